// A small white B_RGB32 bitmap with a Painter on it, and pixel helpers.
#ifndef PAINTER_TEST_CANVAS_H
#define PAINTER_TEST_CANVAS_H

#include <Bitmap.h>
#include <Painter.h>

#include <string>

// Gives drawing tests a bitmap to paint on and ways to read the result back. The constructor fills
// it with the background and leaves black as the drawing colour. Text and counts rest on IsInk,
// which compares with white, so a canvas made with another background is all ink at first.
// Coordinates are not checked against the size.
struct Canvas {
	BBitmap bitmap;
	Painter painter;

	// BRect edges are inclusive: a width of 10 gives right edge 9.
	Canvas(int32 width, int32 height, rgb_color background = make_color(255, 255, 255))
	    : bitmap(BRect(0, 0, float(width - 1), float(height - 1)), B_RGB32), painter(&bitmap)
	{
		painter.SetHighColor(background);
		painter.FillRect(bitmap.Bounds());
		painter.SetHighColor(make_color(0, 0, 0));
	}

	int32 Width() const { return bitmap.PixelWidth(); }
	int32 Height() const { return bitmap.PixelHeight(); }

	const uint8* At(int32 x, int32 y) const
	{
		return static_cast<const uint8*>(bitmap.Bits()) + y * bitmap.BytesPerRow() + x * 4;
	}
	uint8* At(int32 x, int32 y)
	{
		return static_cast<uint8*>(bitmap.Bits()) + y * bitmap.BytesPerRow() + x * 4;
	}
	rgb_color Pixel(int32 x, int32 y) const
	{
		const uint8* p = At(x, y);
		// Bytes lie in memory as blue, green, red, alpha, hence the reversed indices.
		return make_color(p[2], p[1], p[0], p[3]);
	}
	void SetPixel(int32 x, int32 y, rgb_color c)
	{
		uint8* p = At(x, y);
		p[0] = c.blue;
		p[1] = c.green;
		p[2] = c.red;
		p[3] = c.alpha;
	}
	bool IsInk(int32 x, int32 y) const { return Pixel(x, y) != make_color(255, 255, 255); }
	int32 CountInk() const
	{
		int32 n = 0;
		for (int32 y = 0; y < Height(); y++)
			for (int32 x = 0; x < Width(); x++)
				n += IsInk(x, y);
		return n;
	}
	// Rows as text, '#' for ink, '.' for white: readable in failure messages.
	std::string Picture() const
	{
		std::string s;
		for (int32 y = 0; y < Height(); y++) {
			for (int32 x = 0; x < Width(); x++)
				s += IsInk(x, y) ? '#' : '.';
			s += '\n';
		}
		return s;
	}
};

#endif
