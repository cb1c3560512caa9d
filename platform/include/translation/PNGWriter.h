// Writing pixels to PNG files, for tests and for people looking at the
// program's windows and bitmaps.
#ifndef _PNG_WRITER_H
#define _PNG_WRITER_H

#include <GraphicsDefs.h>

class BBitmap;

// Writes a 32-bit buffer (bytes blue, green, red, alpha) as a PNG: RGBA with
// keepAlpha, else RGB without the alpha byte (B_RGB32 and backbuffers).
// Returns B_OK, B_BAD_VALUE or B_IO_ERROR.
status_t write_png_file(const char* path, const uint8* bits, int32 width, int32 height,
                        int32 bytesPerRow, bool keepAlpha);
// A B_RGB32, B_RGBA32 or B_GRAY8 bitmap; alpha is kept for B_RGBA32 only.
status_t write_png_file(const char* path, const BBitmap* bitmap);

#endif
