// BTranslationUtils: reading images into bitmaps.
#ifndef _TRANSLATION_UTILS_H
#define _TRANSLATION_UTILS_H

#include <SupportDefs.h>

class BBitmap;

class BTranslationUtils {
public:
	// Decodes the PNG, JPEG, BMP or GIF file at path (chosen by content) into
	// a new bitmap the caller owns: B_RGBA32 when the image has alpha (a PNG
	// with an alpha channel, or any image with a pixel not fully opaque),
	// B_RGB32 with opaque pixels otherwise. Null when the file cannot
	// be read or decoded, is empty or damaged, or is larger than 16384 pixels
	// on a side. Any thread.
	static BBitmap* GetBitmap(const char* path);
	// The same from bytes in memory.
	static BBitmap* GetBitmap(const void* data, size_t length);
};

#endif
