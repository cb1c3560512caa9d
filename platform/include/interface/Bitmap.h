// BBitmap: an image in memory. 32-bit pixels store bytes blue, green, red,
// alpha; rows are BytesPerRow() apart (a multiple of four). The pixel at
// Bounds().LeftTop() is the first one of Bits().
//
// A bitmap built with acceptsViews (B_BITMAP_ACCEPTS_VIEWS) takes child views
// that draw into its pixels between Lock() and Unlock(). That part belongs to
// the window kit and lives in BitmapViews.cpp (AddChild, RemoveChild,
// CountChildren, ChildAt, FindView, Lock, Unlock, IsLocked); it keeps its state
// in fViewHost and releases it through fViewHostRelease when the bitmap goes.
#ifndef _BITMAP_H
#define _BITMAP_H

#include <GraphicsDefs.h>
#include <Rect.h>

class BView;
class BBitmapViewHost;

enum {
	B_BITMAP_CLEAR_TO_WHITE = 0x00000001,
	B_BITMAP_ACCEPTS_VIEWS = 0x00000002,
	B_BITMAP_IS_AREA = 0x00000004,
	B_BITMAP_IS_LOCKED = 0x00000008,
	B_BITMAP_IS_CONTIGUOUS = 0x00000010,
	B_BITMAP_IS_OFFSCREEN = 0x00000020,
	B_BITMAP_WILL_OVERLAY = 0x00000040,
	B_BITMAP_RESERVE_OVERLAY_CHANNEL = 0x00000080,
	B_BITMAP_NO_SERVER_LINK = 0x00000100,
};

const int32 B_ANY_BYTES_PER_ROW = -1;

class BBitmap {
public:
	// Pixels start as zero bytes (or white with B_BITMAP_CLEAR_TO_WHITE).
	BBitmap(BRect bounds, color_space space, bool acceptsViews = false,
	        bool needsContiguous = false);
	BBitmap(BRect bounds, uint32 flags, color_space space, int32 bytesPerRow = B_ANY_BYTES_PER_ROW);
	// A copy of source's pixels, bounds and colour space.
	BBitmap(const BBitmap* source, bool acceptsViews = false, bool needsContiguous = false);
	BBitmap(const BBitmap& source);
	BBitmap& operator=(const BBitmap&) = delete;
	virtual ~BBitmap();

	// B_OK, B_BAD_VALUE for unusable bounds or colour space, B_NO_MEMORY.
	status_t InitCheck() const { return fInitStatus; }
	bool IsValid() const { return fInitStatus == B_OK; }

	void* Bits() const { return fBits; }
	int32 BitsLength() const { return fBitsLength; }
	int32 BytesPerRow() const { return fBytesPerRow; }
	BRect Bounds() const { return fBounds; }
	color_space ColorSpace() const { return fSpace; }
	uint32 Flags() const { return fFlags; }
	// Width and height in pixels.
	int32 PixelWidth() const { return fWidth; }
	int32 PixelHeight() const { return fHeight; }

	// Copies length bytes of data in colour space space into the pixels from
	// byte offset on (only the same space, or B_RGB32/B_RGBA32 into either).
	void SetBits(const void* data, int32 length, int32 offset, color_space space);

	// Views drawing into the bitmap (BitmapViews.cpp, window kit).
	void AddChild(BView* view);
	bool RemoveChild(BView* view);
	int32 CountChildren() const;
	BView* ChildAt(int32 index) const;
	BView* FindView(const char* name) const;
	BView* FindView(BPoint point) const;
	bool Lock();
	void Unlock();
	bool IsLocked() const;

private:
	friend class BBitmapViewHost;

	void _Init(BRect bounds, uint32 flags, color_space space, int32 bytesPerRow);

	uint8* fBits = nullptr;
	int32 fBitsLength = 0;
	int32 fBytesPerRow = 0;
	int32 fWidth = 0;
	int32 fHeight = 0;
	BRect fBounds;
	color_space fSpace = B_NO_COLOR_SPACE;
	uint32 fFlags = 0;
	status_t fInitStatus = B_NO_INIT;

	BBitmapViewHost* fViewHost = nullptr;
	void (*fViewHostRelease)(BBitmapViewHost* host) = nullptr;
};

#endif
