// Pixel coverage of the Painter's shapes: inclusive edges, rounding,
// symmetry, clipping, origin and state.
#include "painter_test_canvas.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Draws shapes on small canvases and checks which pixels take ink, by counting them, testing
// chosen points or comparing two canvases. Coordinates name whole pixels and both edges belong to
// the shape, so 0 to 99 covers 100 pixels, and the expected counts follow from that. Shapes drawn
// in invert mode also show whether a pixel is painted twice. The last tests cover origin,
// clipping, saved state and patterns.
const rgb_color kBlack = make_color(0, 0, 0);
const rgb_color kWhite = make_color(255, 255, 255);

TEST(PainterRects, FillRectCoversBothEdges)
{
	Canvas c(120, 120);
	c.painter.FillRect(BRect(0, 0, 99, 99));
	EXPECT_EQ(c.CountInk(), 100 * 100);
	EXPECT_TRUE(c.IsInk(99, 99));
	EXPECT_FALSE(c.IsInk(100, 99));
	EXPECT_FALSE(c.IsInk(99, 100));
}

TEST(PainterRects, FloatCoordinatesRoundHalfUp)
{
	// Edges round to floor(v + 0.5) before the inclusive fill: 2.5 gives 3, 2.49 gives 2 and -0.5
	// gives 0, not -1. A rect from 1.5 to 1.5 is therefore the single pixel (2, 2).
	struct Case {
		BRect rect;
		int32 l, t, r, b;
	} cases[] = {
	    {BRect(0.4f, 0.6f, 2.5f, 3.49f), 0, 1, 3, 3},
	    {BRect(1.5f, 1.5f, 1.5f, 1.5f), 2, 2, 2, 2},
	    {BRect(-0.5f, 2.49f, 0.49f, 2.5f), 0, 2, 0, 3},
	};
	for (const Case& k : cases) {
		Canvas c(8, 8);
		c.painter.FillRect(k.rect);
		for (int32 y = 0; y < 8; y++)
			for (int32 x = 0; x < 8; x++) {
				bool inside = x >= k.l && x <= k.r && y >= k.t && y <= k.b;
				EXPECT_EQ(c.IsInk(x, y), inside) << x << "," << y << "\n" << c.Picture();
			}
	}
}

TEST(PainterRects, InvalidAndFarRectsDrawNothingOrClip)
{
	Canvas c(10, 10);
	c.painter.FillRect(BRect(5, 5, 4, 4));
	c.painter.FillRect(BRect(NAN, 0, 3, 3));
	EXPECT_EQ(c.CountInk(), 0);
	// These values lie far beyond int32, where a direct conversion is undefined, so they have to
	// be limited while still floats.
	c.painter.FillRect(BRect(-1e12f, -1e12f, 1e12f, 1e12f));
	EXPECT_EQ(c.CountInk(), 100);
}

TEST(PainterRects, StrokeRectDrawsTheInclusiveFrame)
{
	Canvas c(12, 12);
	c.painter.StrokeRect(BRect(1, 1, 10, 10));
	// 10 x 10 outer pixels minus the 8 x 8 inside.
	EXPECT_EQ(c.CountInk(), 36) << c.Picture();
	EXPECT_TRUE(c.IsInk(1, 1));
	EXPECT_TRUE(c.IsInk(10, 10));
	EXPECT_TRUE(c.IsInk(1, 10));
	EXPECT_FALSE(c.IsInk(2, 2));
	EXPECT_FALSE(c.IsInk(0, 0));

	Canvas thick(12, 12);
	thick.painter.SetPenSize(3);
	thick.painter.StrokeRect(BRect(2, 2, 9, 9));
	// Band from 1 to 3 on each side: outer 10 x 10 minus inner 4 x 4.
	EXPECT_EQ(thick.CountInk(), 100 - 16) << thick.Picture();
	EXPECT_FALSE(thick.IsInk(4, 4));
	EXPECT_TRUE(thick.IsInk(1, 1));
	EXPECT_TRUE(thick.IsInk(10, 10));
}

TEST(PainterRects, StrokeRectOfOneRowPaintsEachPixelOnce)
{
	Canvas c(10, 4);
	c.painter.SetDrawingMode(B_OP_INVERT);
	c.painter.StrokeRect(BRect(1, 1, 8, 1));
	// Inverted twice would come back white.
	EXPECT_EQ(c.CountInk(), 8) << c.Picture();
}

TEST(PainterLines, LengthsAndEndsAreInclusive)
{
	// A line has max(|dx|, |dy|) + 1 pixels, one for each step along its longer axis: (1, 7) to
	// (4, 0) gives 7 + 1 = 8, and a point gives 1.
	struct Case {
		BPoint a, b;
		int32 pixels;
	} cases[] = {
	    {BPoint(0, 0), BPoint(9, 0), 10}, {BPoint(9, 3), BPoint(0, 3), 10},
	    {BPoint(2, 0), BPoint(2, 7), 8},  {BPoint(0, 0), BPoint(7, 7), 8},
	    {BPoint(0, 0), BPoint(9, 4), 10}, {BPoint(1, 7), BPoint(4, 0), 8},
	    {BPoint(3, 3), BPoint(3, 3), 1},
	};
	for (const Case& k : cases) {
		Canvas c(10, 8);
		c.painter.StrokeLine(k.a, k.b);
		EXPECT_EQ(c.CountInk(), k.pixels) << c.Picture();
		EXPECT_TRUE(c.IsInk(int32(k.a.x), int32(k.a.y)));
		EXPECT_TRUE(c.IsInk(int32(k.b.x), int32(k.b.y)));
	}
}

TEST(PainterLines, DirectionDoesNotChangeThePixels)
{
	Canvas forward(20, 10), backward(20, 10);
	forward.painter.StrokeLine(BPoint(1, 2), BPoint(18, 7));
	backward.painter.StrokeLine(BPoint(18, 7), BPoint(1, 2));
	EXPECT_EQ(forward.Picture(), backward.Picture());
}

TEST(PainterLines, ThickLineHasPenWidthAndInclusiveEnds)
{
	Canvas c(12, 12);
	c.painter.SetPenSize(3);
	c.painter.StrokeLine(BPoint(1, 5), BPoint(10, 5));
	// Rows 4 to 6 times columns 1 to 10. The ends are cut flat at the end pixels, not pushed out
	// by half the pen.
	EXPECT_EQ(c.CountInk(), 30) << c.Picture();
	EXPECT_TRUE(c.IsInk(1, 4));
	EXPECT_TRUE(c.IsInk(10, 6));
	EXPECT_FALSE(c.IsInk(0, 5));
	EXPECT_FALSE(c.IsInk(11, 5));
}

TEST(PainterLines, FarLineEndsDoNotHang)
{
	Canvas c(10, 10);
	// Walking these lines pixel by pixel would take two billion steps each. Clipped, they leave a
	// row and a column of 10 that share (5, 5), hence 19.
	c.painter.StrokeLine(BPoint(-1e9f, 5), BPoint(1e9f, 5));
	c.painter.StrokeLine(BPoint(5, -1e9f), BPoint(5, 1e9f));
	EXPECT_EQ(c.CountInk(), 19);
}

// Mirror symmetry of the ink inside rect (l..r, t..b) and nothing outside it.
void ExpectSymmetricInside(const Canvas& c, int32 l, int32 t, int32 r, int32 b)
{
	for (int32 y = 0; y < c.Height(); y++)
		for (int32 x = 0; x < c.Width(); x++) {
			if (x < l || x > r || y < t || y > b) {
				EXPECT_FALSE(c.IsInk(x, y)) << x << "," << y << "\n" << c.Picture();
				continue;
			}
			EXPECT_EQ(c.IsInk(x, y), c.IsInk(l + r - x, y)) << x << "," << y << "\n" << c.Picture();
			EXPECT_EQ(c.IsInk(x, y), c.IsInk(x, t + b - y)) << x << "," << y << "\n" << c.Picture();
		}
}

TEST(PainterEllipses, FilledEllipseIsSymmetricAndTouchesItsRect)
{
	// Even and odd sizes, a single pixel and a shape two columns wide: the centre may fall on a
	// pixel or between two, and both must stay symmetric.
	BRect rects[] = {BRect(2, 3, 21, 14), BRect(1, 1, 10, 10), BRect(3, 2, 17, 12),
	                 BRect(0, 0, 0, 0), BRect(4, 4, 5, 12)};
	for (BRect r : rects) {
		Canvas c(24, 18);
		c.painter.FillEllipse(r);
		int32 l = int32(r.left), t = int32(r.top), rr = int32(r.right), b = int32(r.bottom);
		ExpectSymmetricInside(c, l, t, rr, b);
		// With an even width the centre lies between two columns and the division takes the left
		// one: (2 + 21) / 2 is 11.
		int32 midX = (l + rr) / 2, midY = (t + b) / 2;
		EXPECT_TRUE(c.IsInk(midX, t));
		EXPECT_TRUE(c.IsInk(midX, b));
		EXPECT_TRUE(c.IsInk(l, midY));
		EXPECT_TRUE(c.IsInk(rr, midY));
	}
	Canvas circle(12, 12);
	circle.painter.FillEllipse(BRect(1, 1, 10, 10));
	// Pixel centres inside a circle of radius 5.
	EXPECT_NEAR(circle.CountInk(), M_PI * 25, 8);
	EXPECT_FALSE(circle.IsInk(1, 1));
}

TEST(PainterEllipses, StrokedEllipseIsTheFilledOnesBorder)
{
	Canvas fill(24, 18), ring(24, 18);
	BRect r(2, 3, 21, 14);
	fill.painter.FillEllipse(r);
	ring.painter.StrokeEllipse(r);
	ExpectSymmetricInside(ring, 2, 3, 21, 14);
	EXPECT_FALSE(ring.IsInk(11, 8));
	for (int32 y = 0; y < 18; y++) {
		// The outermost filled pixels of each row must be ring pixels; a first of -1 means an
		// empty row.
		int32 first = -1, last = -1;
		for (int32 x = 0; x < 24; x++) {
			if (ring.IsInk(x, y)) {
				EXPECT_TRUE(fill.IsInk(x, y));
			}
			if (fill.IsInk(x, y)) {
				if (first < 0)
					first = x;
				last = x;
			}
		}
		if (first >= 0) {
			EXPECT_TRUE(ring.IsInk(first, y));
			EXPECT_TRUE(ring.IsInk(last, y));
		}
	}
	// Every ring pixel has a ring neighbour (no lone pixels, no gaps).
	for (int32 y = 0; y < 18; y++)
		for (int32 x = 0; x < 24; x++) {
			if (!ring.IsInk(x, y))
				continue;
			// A pixel in a closed ring touches at least two others, diagonals included; one at the
			// edge of a gap may touch just one.
			int32 neighbours = 0;
			for (int32 dy = -1; dy <= 1; dy++)
				for (int32 dx = -1; dx <= 1; dx++)
					if ((dx || dy) && x + dx >= 0 && x + dx < 24 && y + dy >= 0 && y + dy < 18)
						neighbours += ring.IsInk(x + dx, y + dy);
			EXPECT_GE(neighbours, 2) << x << "," << y << "\n" << ring.Picture();
		}
}

TEST(PainterRoundRects, CornersAreCutAndTheRestIsFull)
{
	Canvas c(22, 12);
	c.painter.FillRoundRect(BRect(1, 1, 20, 10), 4, 4);
	ExpectSymmetricInside(c, 1, 1, 20, 10);
	EXPECT_FALSE(c.IsInk(1, 1));
	EXPECT_FALSE(c.IsInk(20, 10));
	EXPECT_TRUE(c.IsInk(10, 1));
	// A radius of 4 takes rows 1 to 4 and 7 to 10, so rows 5 and 6 run the full width.
	EXPECT_TRUE(c.IsInk(1, 5));
	for (int32 x = 1; x <= 20; x++)
		EXPECT_TRUE(c.IsInk(x, 5)) << c.Picture();

	Canvas square(22, 12), plain(22, 12);
	square.painter.FillRoundRect(BRect(1, 1, 20, 10), 0, 0);
	plain.painter.FillRect(BRect(1, 1, 20, 10));
	EXPECT_EQ(square.Picture(), plain.Picture());
}

TEST(PainterRoundRects, StrokeFollowsTheFilledShapesEdge)
{
	Canvas c(22, 12);
	c.painter.StrokeRoundRect(BRect(1, 1, 20, 10), 4, 4);
	ExpectSymmetricInside(c, 1, 1, 20, 10);
	EXPECT_TRUE(c.IsInk(10, 1));
	EXPECT_TRUE(c.IsInk(10, 10));
	EXPECT_TRUE(c.IsInk(1, 5));
	EXPECT_TRUE(c.IsInk(20, 5));
	EXPECT_FALSE(c.IsInk(10, 5));
	EXPECT_FALSE(c.IsInk(1, 1));
}

TEST(PainterArcs, ArcsStayInTheirQuadrant)
{
	Canvas fill(21, 21);
	fill.painter.FillArc(BRect(0, 0, 20, 20), 0, 90);
	int32 ink = 0;
	for (int32 y = 0; y < 21; y++)
		for (int32 x = 0; x < 21; x++)
			if (fill.IsInk(x, y)) {
				ink++;
				// Angles count in degrees from the right, counterclockwise, so 0 to 90 is the top
				// right quarter around (10, 10).
				EXPECT_TRUE(x >= 10 && y <= 10) << x << "," << y << "\n" << fill.Picture();
			}
	EXPECT_GT(ink, 60);
	Canvas stroke(21, 21);
	// Starts at the left and sweeps 90 degrees down to the bottom.
	stroke.painter.StrokeArc(BRect(0, 0, 20, 20), 180, 90);
	EXPECT_TRUE(stroke.IsInk(0, 10));
	EXPECT_TRUE(stroke.IsInk(10, 20));
	EXPECT_FALSE(stroke.IsInk(20, 10));
	EXPECT_FALSE(stroke.IsInk(10, 0));
}

TEST(PainterPolygons, TriangleIncludesItsOutline)
{
	Canvas c(12, 12);
	c.painter.FillTriangle(BPoint(1, 1), BPoint(10, 1), BPoint(1, 10));
	EXPECT_TRUE(c.IsInk(1, 1));
	EXPECT_TRUE(c.IsInk(10, 1));
	EXPECT_TRUE(c.IsInk(1, 10));
	EXPECT_TRUE(c.IsInk(5, 5));
	// The long side runs along x + y = 11 and is included; (7, 7) lies past it.
	EXPECT_FALSE(c.IsInk(7, 7));
	// Rows 1..10 hold 10, 9, ... 1 pixels.
	EXPECT_EQ(c.CountInk(), 55) << c.Picture();

	Canvas mode(12, 12);
	mode.painter.SetDrawingMode(B_OP_INVERT);
	BPoint square[4] = {BPoint(2, 2), BPoint(8, 2), BPoint(8, 8), BPoint(2, 8)};
	mode.painter.FillPolygon(square, 4);
	// The outline and the inside must not overlap, or pixels inverted twice would go missing from
	// the 7 x 7.
	EXPECT_EQ(mode.CountInk(), 49) << mode.Picture();
}

TEST(PainterState, OriginClippingAndStateRestore)
{
	Canvas c(20, 20);
	c.painter.PushState();
	c.painter.SetOrigin(BPoint(10, 5));
	c.painter.SetHighColor(make_color(255, 0, 0));
	c.painter.FillRect(BRect(0, 0, 0, 0));
	EXPECT_EQ(c.Pixel(10, 5), make_color(255, 0, 0));
	// The clip rect follows the origin and becomes columns 10 to 13 and rows 5 to 8. The next fill
	// spans the whole canvas, so the ink shows the clip's 16 pixels.
	c.painter.ClipToRect(BRect(0, 0, 3, 3));
	c.painter.FillRect(BRect(-10, -5, 9, 14));
	EXPECT_EQ(c.CountInk(), 16);
	c.painter.PopState();
	EXPECT_EQ(c.painter.HighColor(), kBlack);
	EXPECT_EQ(c.painter.Origin(), BPoint(0, 0));
	// (0, 0) is outside the old clip, so this also shows that PopState lifted it.
	c.painter.FillRect(BRect(0, 0, 0, 0));
	EXPECT_EQ(c.Pixel(0, 0), kBlack);
	c.painter.PopState(); // nothing pushed: harmless
}

TEST(PainterState, ClippingRectsLimitEveryVerb)
{
	Canvas c(20, 10);
	clipping_rect rects[2] = {{0, 0, 4, 9}, {10, 0, 12, 9}};
	c.painter.SetClipping(rects, 2);
	c.painter.FillRect(BRect(0, 0, 19, 9));
	EXPECT_EQ(c.CountInk(), 80);
	for (int32 y = 0; y < 10; y++) {
		EXPECT_FALSE(c.IsInk(5, y));
		EXPECT_FALSE(c.IsInk(13, y));
	}
	Canvas none(10, 10);
	// An empty list means that nothing may be drawn, not that clipping is off; ClearClipping does
	// the latter.
	none.painter.SetClipping(nullptr, 0);
	none.painter.FillRect(BRect(0, 0, 9, 9));
	none.painter.StrokeLine(BPoint(0, 0), BPoint(9, 9));
	none.painter.DrawString("Hello", BPoint(0, 9));
	EXPECT_EQ(none.CountInk(), 0);
	none.painter.ClearClipping();
	none.painter.FillRect(BRect(0, 0, 9, 9));
	EXPECT_EQ(none.CountInk(), 100);
}

TEST(PainterPatterns, MixedColorsInCopyAndOver)
{
	Canvas copy(8, 8, make_color(0, 0, 255));
	copy.painter.SetLowColor(kWhite);
	copy.painter.FillRect(BRect(0, 0, 7, 7), B_MIXED_COLORS);
	Canvas over(8, 8, make_color(0, 0, 255));
	over.painter.SetLowColor(kWhite);
	over.painter.SetDrawingMode(B_OP_OVER);
	over.painter.FillRect(BRect(0, 0, 7, 7), B_MIXED_COLORS);
	for (int32 y = 0; y < 8; y++)
		for (int32 x = 0; x < 8; x++) {
			// The pattern takes the high colour where x + y is even. Copy paints the other pixels
			// with the low colour; over leaves them alone.
			bool high = (x + y) % 2 == 0;
			EXPECT_EQ(copy.Pixel(x, y), high ? kBlack : kWhite);
			EXPECT_EQ(over.Pixel(x, y), high ? kBlack : make_color(0, 0, 255));
		}
	Canvas low(4, 4);
	low.painter.SetLowColor(make_color(1, 2, 3));
	low.painter.FillRect(BRect(0, 0, 3, 3), B_SOLID_LOW);
	EXPECT_EQ(low.Pixel(2, 2), make_color(1, 2, 3));
}

} // namespace
