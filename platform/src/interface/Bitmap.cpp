/*
 * Allocates and fills the pixel memory of a bitmap. All constructors lead to _Init, which checks
 * the geometry, works out the row length and sets fInitStatus to B_OK only once the memory exists.
 * Copying and SetBits rely on that status before they touch fBits.
 */
#include <Bitmap.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

const int32 kMaxSide = 32768;
const int64 kMaxBytes = int64(1) << 30;

} // namespace

BBitmap::BBitmap(BRect bounds, color_space space, bool acceptsViews, bool needsContiguous)
{
	uint32 flags = (acceptsViews ? B_BITMAP_ACCEPTS_VIEWS : 0) |
	               (needsContiguous ? B_BITMAP_IS_CONTIGUOUS : 0);
	_Init(bounds, flags, space, B_ANY_BYTES_PER_ROW);
}

BBitmap::BBitmap(BRect bounds, uint32 flags, color_space space, int32 bytesPerRow)
{
	_Init(bounds, flags, space, bytesPerRow);
}

BBitmap::BBitmap(const BBitmap* source, bool acceptsViews, bool needsContiguous)
{
	if (source == nullptr || !source->IsValid()) {
		fInitStatus = B_BAD_VALUE;
		return;
	}
	uint32 flags = (acceptsViews ? B_BITMAP_ACCEPTS_VIEWS : 0) |
	               (needsContiguous ? B_BITMAP_IS_CONTIGUOUS : 0);
	// Passing on the source's row length makes both buffers equally long, so one memcpy copies
	// them. Views attached to the source are not carried over.
	_Init(source->fBounds, flags, source->fSpace, source->fBytesPerRow);
	if (IsValid())
		memcpy(fBits, source->fBits, fBitsLength);
}

BBitmap::BBitmap(const BBitmap& source) : BBitmap(&source, false, false) {}

BBitmap::~BBitmap()
{
	// The host's views draw into fBits, so it goes before the memory does.
	if (fViewHost != nullptr && fViewHostRelease != nullptr)
		fViewHostRelease(fViewHost);
	free(fBits);
}

void BBitmap::_Init(BRect bounds, uint32 flags, color_space space, int32 bytesPerRow)
{
	fBounds = bounds;
	fSpace = space;
	fFlags = flags;
	int32 bpp = bytes_per_pixel_for(space);
	if (space == B_GRAY1)
		bpp = 0;
	if (!std::isfinite(bounds.left) || !std::isfinite(bounds.top) || !std::isfinite(bounds.right) ||
	    !std::isfinite(bounds.bottom) || !bounds.IsValid() || (bpp == 0 && space != B_GRAY1)) {
		fInitStatus = B_BAD_VALUE;
		return;
	}
	// Both edges count, so 0 to 9 is 10 pixels. The small tolerance keeps rounding from losing
	// one: a sum of 9.99999 still gives 10.
	double w = std::floor(bounds.right - bounds.left + 1.0 + 1e-4);
	double h = std::floor(bounds.bottom - bounds.top + 1.0 + 1e-4);
	if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) {
		fInitStatus = B_BAD_VALUE;
		return;
	}
	fWidth = int32(w);
	fHeight = int32(h);
	int32 minRow = space == B_GRAY1 ? (fWidth + 7) / 8 : fWidth * bpp;
	// Rows are padded to a multiple of four bytes: 10 one-bit pixels need 2 bytes and take 4.
	minRow = (minRow + 3) & ~3;
	if (bytesPerRow == B_ANY_BYTES_PER_ROW)
		bytesPerRow = minRow;
	if (bytesPerRow < minRow) {
		fInitStatus = B_BAD_VALUE;
		return;
	}
	// Computed in 64 bits, since 32768 by 32768 at four bytes a pixel is 4 GiB. The limit below
	// also makes the length fit the int32 fBitsLength.
	int64 length = int64(bytesPerRow) * fHeight;
	if (length > kMaxBytes) {
		fInitStatus = B_NO_MEMORY;
		return;
	}
	fBits = static_cast<uint8*>(calloc(size_t(length), 1));
	if (fBits == nullptr) {
		fInitStatus = B_NO_MEMORY;
		return;
	}
	if (flags & B_BITMAP_CLEAR_TO_WHITE)
		memset(fBits, 0xff, size_t(length));
	fBytesPerRow = bytesPerRow;
	fBitsLength = int32(length);
	fInitStatus = B_OK;
}

void BBitmap::SetBits(const void* data, int32 length, int32 offset, color_space space)
{
	if (!IsValid() || data == nullptr || length <= 0 || offset < 0 || offset >= fBitsLength)
		return;
	bool compatible = space == fSpace || ((space == B_RGB32 || space == B_RGBA32) &&
	                                      (fSpace == B_RGB32 || fSpace == B_RGBA32));
	if (!compatible)
		return;
	// Cuts the copy off at the end of the buffer: 100 bytes at offset 20 of 64 copy only 44. The
	// bytes go in as they are, so data must already use this bitmap's row length.
	int32 count = length < fBitsLength - offset ? length : fBitsLength - offset;
	memcpy(fBits + offset, data, size_t(count));
}
