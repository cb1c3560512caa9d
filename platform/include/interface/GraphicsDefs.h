// Colours, colour spaces, drawing modes and patterns of the interface kit.
#ifndef _GRAPHICS_DEFS_H
#define _GRAPHICS_DEFS_H

#include <SupportDefs.h>

struct rgb_color {
	uint8 red;
	uint8 green;
	uint8 blue;
	uint8 alpha;

	rgb_color& set_to(uint8 r, uint8 g, uint8 b, uint8 a = 255)
	{
		red = r;
		green = g;
		blue = b;
		alpha = a;
		return *this;
	}
	bool operator==(const rgb_color& o) const
	{
		return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
	}
	bool operator!=(const rgb_color& o) const { return !(*this == o); }
};

inline rgb_color make_color(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255)
{
	rgb_color c = {red, green, blue, alpha};
	return c;
}

// The colour that B_OP_OVER leaves out of 32-bit bitmaps (stored blue 0x77,
// green 0x74, red 0x77, alpha 0x00).
extern const rgb_color B_TRANSPARENT_COLOR;
extern const rgb_color B_TRANSPARENT_32_BIT;
const uint32 B_TRANSPARENT_MAGIC_RGBA32 = 0x00777477;
const uint8 B_TRANSPARENT_MAGIC_CMAP8 = 0xff;

// Pixel layouts. 32-bit spaces store bytes blue, green, red, alpha.
enum color_space {
	B_NO_COLOR_SPACE = 0x0000,
	B_RGB32 = 0x0008,
	B_RGBA32 = 0x2008,
	B_RGB24 = 0x0003,
	B_RGB16 = 0x0005,
	B_RGB15 = 0x0010,
	B_RGBA15 = 0x2010,
	B_CMAP8 = 0x0004,
	B_GRAY8 = 0x0002,
	B_GRAY1 = 0x0001,
	B_RGB32_BIG = 0x1008,
	B_RGBA32_BIG = 0x3008,
};

// How a drawing operation combines its colour with the pixels below.
enum drawing_mode {
	B_OP_COPY,
	B_OP_OVER,
	B_OP_ERASE,
	B_OP_INVERT,
	B_OP_ADD,
	B_OP_SUBTRACT,
	B_OP_BLEND,
	B_OP_MIN,
	B_OP_MAX,
	B_OP_SELECT,
	B_OP_ALPHA,
};

// B_OP_ALPHA's source of alpha and its way of combining.
enum source_alpha { B_PIXEL_ALPHA = 0, B_CONSTANT_ALPHA };
enum alpha_function { B_ALPHA_OVERLAY = 0, B_ALPHA_COMPOSITE };

// An 8 x 8 pattern: a set bit draws the high colour, a clear bit the low one.
// The first byte is the top row; the highest bit is the leftmost pixel.
struct pattern {
	uint8 data[8];
};

extern const pattern B_SOLID_HIGH;
extern const pattern B_SOLID_LOW;
extern const pattern B_MIXED_COLORS;

inline bool operator==(const pattern& a, const pattern& b)
{
	for (int i = 0; i < 8; i++)
		if (a.data[i] != b.data[i])
			return false;
	return true;
}
inline bool operator!=(const pattern& a, const pattern& b)
{
	return !(a == b);
}

// Integer rectangle in pixel coordinates, edges inclusive.
struct clipping_rect {
	int32 left;
	int32 top;
	int32 right;
	int32 bottom;
};

// Bytes per pixel of a colour space (0 for packed 1-bit and unknown spaces).
int32 bytes_per_pixel_for(color_space space);

#endif
