/*
 * Writes pixels to a PNG file through stb_image_write. The bitmap overload picks a path by color
 * space, expanding gray to four bytes per pixel, and the raw overload reorders the bytes and drops
 * the row padding.
 */
#include <Bitmap.h>
#include <PNGWriter.h>

#include <stb_image_write.h>

#include <vector>

status_t write_png_file(const char* path, const uint8* bits, int32 width, int32 height,
                        int32 bytesPerRow, bool keepAlpha)
{
	// Rows may be padded but must hold 4 bytes per pixel.
	if (path == nullptr || bits == nullptr || width <= 0 || height <= 0 || bytesPerRow < width * 4)
		return B_BAD_VALUE;
	int channels = keepAlpha ? 4 : 3;
	std::vector<uint8> out(size_t(width) * height * channels);
	for (int32 y = 0; y < height; y++) {
		const uint8* s = bits + size_t(y) * bytesPerRow;
		// Output rows are tightly packed: at width 3 without alpha, row 1 starts at byte 9.
		uint8* d = &out[size_t(y) * width * channels];
		for (int32 x = 0; x < width; x++, s += 4, d += channels) {
			// The source order is blue, green, red, alpha, while PNG wants red first.
			d[0] = s[2];
			d[1] = s[1];
			d[2] = s[0];
			if (keepAlpha)
				d[3] = s[3];
		}
	}
	if (!stbi_write_png(path, width, height, channels, out.data(), width * channels))
		return B_IO_ERROR;
	return B_OK;
}

status_t write_png_file(const char* path, const BBitmap* bitmap)
{
	if (bitmap == nullptr || !bitmap->IsValid())
		return B_BAD_VALUE;
	const uint8* bits = static_cast<const uint8*>(bitmap->Bits());
	int32 w = bitmap->PixelWidth(), h = bitmap->PixelHeight();
	switch (bitmap->ColorSpace()) {
		case B_RGB32:
		case B_RGBA32:
			return write_png_file(path, bits, w, h, bitmap->BytesPerRow(),
			                      bitmap->ColorSpace() == B_RGBA32);
		case B_GRAY8: {
			std::vector<uint8> bgra(size_t(w) * h * 4);
			for (int32 y = 0; y < h; y++)
				for (int32 x = 0; x < w; x++) {
					uint8 v = bits[size_t(y) * bitmap->BytesPerRow() + x];
					uint8* d = &bgra[(size_t(y) * w + x) * 4];
					d[0] = d[1] = d[2] = v;
					d[3] = 255;
				}
			return write_png_file(path, bgra.data(), w, h, w * 4, false);
		}
		// Other color spaces are refused before anything is written.
		default:
			return B_BAD_VALUE;
	}
}
