/*
 * Defines the shared transparent colours and 8x8 fill patterns, and maps a colour space to its
 * bytes per pixel.
 */
#include <GraphicsDefs.h>

const rgb_color B_TRANSPARENT_COLOR = {0x77, 0x74, 0x77, 0x00};
const rgb_color B_TRANSPARENT_32_BIT = {0x77, 0x74, 0x77, 0x00};

const pattern B_SOLID_HIGH = {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}};
const pattern B_SOLID_LOW = {{0, 0, 0, 0, 0, 0, 0, 0}};
const pattern B_MIXED_COLORS = {{0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55}};

int32 bytes_per_pixel_for(color_space space)
{
	switch (space) {
		case B_RGB32:
		case B_RGBA32:
		case B_RGB32_BIG:
		case B_RGBA32_BIG:
			return 4;
		case B_RGB24:
			return 3;
		case B_RGB16:
		case B_RGB15:
		case B_RGBA15:
			return 2;
		case B_CMAP8:
		case B_GRAY8:
			return 1;
		// Callers must expect 0 for a colour space not listed here, for instance before dividing
		// by the result.
		default:
			return 0;
	}
}
