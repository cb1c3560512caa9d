// Drawing modes, alpha blending, bitmaps, tiling and text of the Painter.
#include "painter_test_canvas.h"

#include <Font.h>
#include <String.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Draws on small canvases through a painter and compares the pixels with values from the blend
// formula or worked out by hand. Modes and colours stay in force until changed, so they are set
// before the draw they affect. Several bitmap tests code a pixel's position in its colour, which
// makes a wrong offset or phase visible. Text is checked mainly by its bounds and ink, as glyph
// shapes depend on the font.
const rgb_color kWhite = make_color(255, 255, 255);

// Weights both colours by alpha and rounds to the nearest value: s 200, d 100 and a 64 give (12800
// + 19100) / 255 = 125.1, so 125. The weights add up to 255, so the result fits a uint8.
uint8 Expected(uint8 s, uint8 d, uint8 a)
{
	return uint8(std::lround((double(s) * a + double(d) * (255 - a)) / 255.0));
}

TEST(PainterAlpha, ShapeBlendFollowsTheHighColoursAlpha)
{
	// The last two cases sit next to the ends of the alpha range. White at alpha 1 over black must
	// give 1, not 0; red 17 at alpha 254 over 240 gives 4558 / 255 = 17.9, so 18.
	struct Case {
		rgb_color source;
		rgb_color dest;
	} cases[] = {
	    {make_color(0, 0, 0, 128), kWhite},
	    {make_color(200, 10, 90, 64), make_color(100, 250, 0)},
	    {make_color(255, 255, 255, 1), make_color(0, 0, 0)},
	    {make_color(17, 34, 51, 254), make_color(240, 120, 60)},
	};
	for (const Case& k : cases) {
		Canvas c(4, 4, k.dest);
		c.painter.SetDrawingMode(B_OP_ALPHA);
		c.painter.SetHighColor(k.source);
		c.painter.FillRect(BRect(0, 0, 1, 1));
		rgb_color p = c.Pixel(0, 0);
		EXPECT_EQ(p.red, Expected(k.source.red, k.dest.red, k.source.alpha));
		EXPECT_EQ(p.green, Expected(k.source.green, k.dest.green, k.source.alpha));
		EXPECT_EQ(p.blue, Expected(k.source.blue, k.dest.blue, k.source.alpha));
		EXPECT_EQ(c.Pixel(3, 3), k.dest);
	}
}

TEST(PainterAlpha, OpaqueFillEqualsCopyAndTransparentFillDoesNothing)
{
	Canvas alpha(6, 6, make_color(9, 8, 7)), copy(6, 6, make_color(9, 8, 7));
	alpha.painter.SetDrawingMode(B_OP_ALPHA);
	alpha.painter.SetHighColor(make_color(10, 200, 30, 255));
	alpha.painter.FillRoundRect(BRect(0, 0, 5, 5), 2, 2);
	copy.painter.SetHighColor(make_color(10, 200, 30, 255));
	copy.painter.FillRoundRect(BRect(0, 0, 5, 5), 2, 2);
	for (int32 y = 0; y < 6; y++)
		for (int32 x = 0; x < 6; x++)
			EXPECT_EQ(alpha.Pixel(x, y), copy.Pixel(x, y));

	Canvas none(6, 6, make_color(9, 8, 7));
	none.painter.SetDrawingMode(B_OP_ALPHA);
	none.painter.SetHighColor(make_color(255, 0, 0, 0));
	none.painter.FillRect(BRect(0, 0, 5, 5));
	EXPECT_EQ(none.Pixel(3, 3), make_color(9, 8, 7));
}

// A 3 x 1 B_RGBA32 bitmap: transparent red, half green, opaque blue.
BBitmap* AlphaStrip()
{
	BBitmap* b = new BBitmap(BRect(0, 0, 2, 0), B_RGBA32);
	uint8* p = static_cast<uint8*>(b->Bits());
	// Bytes run blue, green, red, alpha. With a single row, padding at the row's end can't matter.
	const uint8 pixels[12] = {0, 0, 255, 0, 0, 255, 0, 128, 255, 0, 0, 255};
	memcpy(p, pixels, 12);
	return b;
}

TEST(PainterBitmaps, AlphaModeBlendsEachPixelByItsOwnAlpha)
{
	std::unique_ptr<BBitmap> strip(AlphaStrip());
	Canvas c(3, 1, make_color(100, 100, 100));
	c.painter.SetDrawingMode(B_OP_ALPHA);
	c.painter.DrawBitmap(strip.get(), BPoint(0, 0));
	EXPECT_EQ(c.Pixel(0, 0), make_color(100, 100, 100));
	rgb_color half = c.Pixel(1, 0);
	EXPECT_EQ(half.green, Expected(255, 100, 128));
	EXPECT_EQ(half.red, Expected(0, 100, 128));
	EXPECT_EQ(c.Pixel(2, 0), make_color(0, 0, 255));

	Canvas copy(3, 1, make_color(100, 100, 100));
	copy.painter.DrawBitmap(strip.get(), BPoint(0, 0));
	// Without alpha mode the source pixel replaces the old one whole, its alpha byte included,
	// even when that is 0.
	EXPECT_EQ(copy.Pixel(0, 0), make_color(255, 0, 0, 0));
	EXPECT_EQ(copy.Pixel(1, 0), make_color(0, 255, 0, 128));
}

TEST(PainterBitmaps, OverLeavesOutTheTransparentColour)
{
	BBitmap b(BRect(0, 0, 1, 0), B_RGB32);
	uint8* p = static_cast<uint8*>(b.Bits());
	// The first pixel is the transparent colour in blue, green, red, alpha order; the second reads
	// back as red 30, green 20, blue 10.
	const uint8 pixels[8] = {0x77, 0x74, 0x77, 0x00, 10, 20, 30, 255};
	memcpy(p, pixels, 8);
	Canvas c(2, 1, make_color(1, 2, 3));
	c.painter.SetDrawingMode(B_OP_OVER);
	c.painter.DrawBitmap(&b, BPoint(0, 0));
	EXPECT_EQ(c.Pixel(0, 0), make_color(1, 2, 3));
	EXPECT_EQ(c.Pixel(1, 0), make_color(30, 20, 10));
	EXPECT_EQ(B_TRANSPARENT_32_BIT, make_color(0x77, 0x74, 0x77, 0));
}

TEST(PainterBitmaps, SourceAndDestinationRectsAndScaling)
{
	BBitmap b(BRect(10, 20, 13, 23), B_RGB32);
	for (int32 y = 0; y < 4; y++)
		for (int32 x = 0; x < 4; x++) {
			uint8* p = static_cast<uint8*>(b.Bits()) + y * b.BytesPerRow() + x * 4;
			// Blue holds the column and green the row in steps of 60, so a colour names its source
			// pixel: index (1, 2) has blue 60, green 120.
			p[0] = uint8(x * 60);
			p[1] = uint8(y * 60);
			p[2] = 7;
			p[3] = 255;
		}
	// Bitmap coordinates: (11, 21) is the pixel at index (1, 1).
	Canvas c(10, 10);
	c.painter.DrawBitmap(&b, BRect(11, 21, 12, 22), BRect(5, 5, 6, 6));
	EXPECT_EQ(c.Pixel(5, 5), make_color(7, 60, 60));
	EXPECT_EQ(c.Pixel(6, 6), make_color(7, 120, 120));
	EXPECT_EQ(c.CountInk(), 4);

	Canvas scaled(10, 10);
	// Two source pixels stretch over four, so each fills a 2 x 2 block without blending: x 3 reads
	// column 3 / 2 = 1, blue 60.
	scaled.painter.DrawBitmap(&b, BRect(10, 20, 11, 21), BRect(0, 0, 3, 3));
	for (int32 y = 0; y < 4; y++)
		for (int32 x = 0; x < 4; x++)
			EXPECT_EQ(scaled.Pixel(x, y), make_color(7, uint8(y / 2 * 60), uint8(x / 2 * 60)));
	EXPECT_EQ(scaled.CountInk(), 16);

	// Partly off the buffer, and off the bitmap: only what exists is drawn.
	Canvas edge(10, 10);
	// The point places the bitmap's top left corner, whatever its bounds. Of columns 8 to 11 and
	// rows -2 to 1, two each are on the canvas.
	edge.painter.DrawBitmap(&b, BPoint(8, -2));
	EXPECT_EQ(edge.CountInk(), 2 * 2);
	// The source rect starts two pixels before the bitmap on both axes. Cutting that part off must
	// not shift the rest: (2, 2) still shows bitmap pixel (10, 20).
	edge.painter.DrawBitmap(&b, BRect(8, 18, 13, 23), BRect(0, 0, 5, 5));
	EXPECT_EQ(edge.Pixel(2, 2), make_color(7, 0, 0));
	EXPECT_FALSE(edge.IsInk(1, 1));
}

TEST(PainterBitmaps, TilingRepeatsFromThePhaseInEveryDirection)
{
	BBitmap tile(BRect(0, 0, 2, 1), B_RGB32);
	for (int32 y = 0; y < 2; y++)
		for (int32 x = 0; x < 3; x++) {
			uint8* p = static_cast<uint8*>(tile.Bits()) + y * tile.BytesPerRow() + x * 4;
			p[0] = uint8(x);
			p[1] = uint8(y);
			p[2] = 99;
			p[3] = 255;
		}
	for (BPoint phase : {BPoint(0, 0), BPoint(1, 1), BPoint(-4, 7)}) {
		Canvas c(12, 10);
		c.painter.TileBitmap(&tile, tile.Bounds(), BRect(1, 1, 10, 8), phase);
		for (int32 y = 0; y < 10; y++)
			for (int32 x = 0; x < 12; x++) {
				if (x < 1 || x > 10 || y < 1 || y > 8) {
					EXPECT_FALSE(c.IsInk(x, y));
					continue;
				}
				// In C++ the result of % keeps the sign, so adding the tile size brings it back
				// into range: for y 2 and phase 7, -5 % 2 is -1, which becomes 1.
				int32 tx = ((x - int32(phase.x)) % 3 + 3) % 3;
				int32 ty = ((y - int32(phase.y)) % 2 + 2) % 2;
				EXPECT_EQ(c.Pixel(x, y), make_color(99, uint8(ty), uint8(tx)))
				    << x << "," << y << " phase " << phase.x;
			}
	}
}

TEST(PainterBitmaps, OnePixelTilesAndAlphaTilesFollowTheMode)
{
	BBitmap dot(BRect(0, 0, 0, 0), B_RGBA32);
	uint8* p = static_cast<uint8*>(dot.Bits());
	p[0] = 0;
	p[1] = 0;
	p[2] = 255;
	p[3] = 128;
	Canvas copy(40, 30), alpha(40, 30);
	copy.painter.TileBitmap(&dot, dot.Bounds(), BRect(0, 0, 39, 29), BPoint(3, 3));
	alpha.painter.SetDrawingMode(B_OP_ALPHA);
	alpha.painter.TileBitmap(&dot, dot.Bounds(), BRect(5, 5, 34, 24), BPoint(0, 0));
	for (int32 y = 0; y < 30; y++)
		for (int32 x = 0; x < 40; x++) {
			EXPECT_EQ(copy.Pixel(x, y), make_color(255, 0, 0, 128));
			bool inside = x >= 5 && x <= 34 && y >= 5 && y <= 24;
			EXPECT_EQ(alpha.Pixel(x, y),
			          inside ? make_color(255, Expected(0, 255, 128), Expected(0, 255, 128))
			                 : kWhite);
		}
	// With an origin and a clipping rect, as a view draws its background.
	BBitmap tile(BRect(0, 0, 1, 0), B_RGB32);
	uint8* t = static_cast<uint8*>(tile.Bits());
	t[2] = 10;
	t[6] = 20;
	Canvas view(20, 10);
	view.painter.SetOrigin(BPoint(5, 2));
	// The clip is in canvas coordinates and doesn't move with the origin: the tiled rect lands on
	// columns 5 to 19 and is cut after 9.
	clipping_rect clip = {0, 0, 9, 9};
	view.painter.SetClipping(&clip, 1);
	view.painter.TileBitmap(&tile, tile.Bounds(), BRect(0, 0, 14, 7), BPoint(0, 0));
	for (int32 x = 0; x < 20; x++) {
		bool inside = x >= 5 && x <= 9;
		EXPECT_EQ(view.Pixel(x, 4).red, inside ? ((x - 5) % 2 ? 20 : 10) : 255) << x;
	}
	EXPECT_EQ(view.Pixel(6, 1), kWhite);
}

TEST(PainterModes, InvertEraseAndChannelModes)
{
	Canvas c(4, 1, make_color(10, 100, 200));
	c.painter.SetDrawingMode(B_OP_INVERT);
	c.painter.FillRect(BRect(0, 0, 0, 0));
	EXPECT_EQ(c.Pixel(0, 0), make_color(245, 155, 55));
	c.painter.SetDrawingMode(B_OP_ERASE);
	c.painter.SetLowColor(make_color(1, 2, 3));
	c.painter.FillRect(BRect(1, 0, 1, 0));
	EXPECT_EQ(c.Pixel(1, 0), make_color(1, 2, 3));
	c.painter.SetDrawingMode(B_OP_ADD);
	c.painter.SetHighColor(make_color(100, 200, 100));
	c.painter.FillRect(BRect(2, 0, 2, 0));
	// Sums stop at 255: green and blue would both reach 300.
	EXPECT_EQ(c.Pixel(2, 0), make_color(110, 255, 255));
	c.painter.SetDrawingMode(B_OP_SUBTRACT);
	c.painter.FillRect(BRect(3, 0, 3, 0));
	// The high colour is still (100, 200, 100). Differences stop at 0, so just blue keeps
	// something.
	EXPECT_EQ(c.Pixel(3, 0), make_color(0, 0, 100));
}

// #pragma mark - text

TEST(PainterText, DrawStringInksInsideItsAdvanceAndReturnsTheEnd)
{
	Canvas c(120, 30);
	c.painter.SetFont(*be_plain_font);
	const char* text = "Hillo Wörld";
	float width = be_plain_font->StringWidth(text);
	font_height h;
	be_plain_font->GetHeight(&h);
	BPoint end = c.painter.DrawString(text, BPoint(10, 20));
	EXPECT_FLOAT_EQ(end.x, 10 + width);
	EXPECT_FLOAT_EQ(end.y, 20);
	// Without any ink these start values would pass all four bounds checks below; the partial and
	// CountInk checks catch an empty canvas.
	int32 minX = 1000, maxX = -1, minY = 1000, maxY = -1;
	bool partial = false;
	for (int32 y = 0; y < 30; y++)
		for (int32 x = 0; x < 120; x++)
			if (c.IsInk(x, y)) {
				minX = std::min(minX, x);
				maxX = std::max(maxX, x);
				minY = std::min(minY, y);
				maxY = std::max(maxY, y);
				rgb_color p = c.Pixel(x, y);
				partial = partial || (p.red > 0 && p.red < 255);
			}
	EXPECT_GE(minX, 10);
	EXPECT_LE(maxX, int32(std::ceil(10 + width)));
	EXPECT_GE(minY, int32(std::floor(20 - h.ascent)) - 1);
	EXPECT_LE(maxY, 20);
	EXPECT_TRUE(partial) << "anti-aliased edges expected";
	EXPECT_GT(c.CountInk(), 50);
}

TEST(PainterText, ColourAlphaAndBrokenText)
{
	Canvas red(60, 20);
	red.painter.SetHighColor(make_color(255, 0, 0));
	red.painter.DrawString("Mmm", BPoint(2, 15));
	bool found = false;
	for (int32 y = 0; y < 20; y++)
		for (int32 x = 0; x < 60; x++) {
			rgb_color p = red.Pixel(x, y);
			// Red over white keeps red at 255 for any coverage, while green and blue fall
			// together, so an edge may be pink but no other hue.
			EXPECT_EQ(p.red, 255);
			EXPECT_EQ(p.green, p.blue);
			found = found || p == make_color(255, 0, 0);
		}
	EXPECT_TRUE(found);

	Canvas invisible(60, 20);
	invisible.painter.SetDrawingMode(B_OP_ALPHA);
	invisible.painter.SetHighColor(make_color(0, 0, 0, 0));
	invisible.painter.DrawString("Mmm", BPoint(2, 15));
	EXPECT_EQ(invisible.CountInk(), 0);

	Canvas broken(60, 20);
	// A two-byte lead followed by an invalid byte, then a three-byte sequence cut short by the
	// terminator. The end must lie past the A, so broken bytes still advance it.
	const char bad[] = {'A', char(0xC3), char(0xFF), char(0xE2), char(0x82), 0};
	BPoint end = broken.painter.DrawString(bad, BPoint(2, 15));
	EXPECT_GT(end.x, 2 + be_plain_font->StringWidth("A"));
	EXPECT_GT(broken.CountInk(), 0);
	EXPECT_EQ(broken.painter.DrawString("", BPoint(3, 3)), BPoint(3, 3));
	EXPECT_EQ(broken.painter.DrawString(nullptr, BPoint(3, 3)), BPoint(3, 3));
	// A length cuts the text.
	EXPECT_FLOAT_EQ(broken.painter.DrawString("AB", BPoint(0, 15), 1).x,
	                be_plain_font->StringWidth("A"));
}

} // namespace
