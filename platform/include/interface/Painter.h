// Painter: the one software renderer of the interface kit. It draws into a
// 32-bit pixel buffer (bytes blue, green, red, alpha; rows bytesPerRow apart),
// such as a window's backbuffer or a BBitmap, with a drawing state (colours,
// pen, font, mode, origin, clipping) that PushState/PopState save and restore.
//
// Coordinates follow BeOS: a pixel's centre has integer coordinates, a rect's
// right and bottom edges are inclusive, so FillRect(BRect(0, 0, 99, 99)) fills
// 100 x 100 pixels and StrokeLine((0, 0), (R, 0)) lights R + 1 pixels. Local
// coordinates plus the origin give buffer coordinates, rounded half up
// (floor(v + 0.5)). Clipping rects are in buffer coordinates; drawing never
// leaves the buffer.
//
// Modes: B_OP_COPY writes the colour; B_OP_OVER leaves out the low colour of
// patterns and B_TRANSPARENT_32_BIT pixels of bitmaps; B_OP_ERASE draws what
// OVER would draw in the low colour; B_OP_INVERT inverts; B_OP_ALPHA blends by
// the source's alpha (the high colour's alpha for shapes and text, each pixel's
// alpha for bitmaps), so an opaque source is the same as a copy. B_OP_ADD,
// B_OP_SUBTRACT, B_OP_MIN, B_OP_MAX and B_OP_BLEND combine channel by channel.
// Text is always blended by the glyphs' coverage.
//
// A Painter is used by one thread at a time (the one holding the window or
// bitmap lock); it does not own the pixels.
#ifndef _PAINTER_H
#define _PAINTER_H

#include <Font.h>
#include <GraphicsDefs.h>
#include <Rect.h>

#include <vector>

class BBitmap;

class Painter {
public:
	struct State {
		rgb_color high = {0, 0, 0, 255};
		rgb_color low = {255, 255, 255, 255};
		float penSize = 1.0f;
		BFont font;
		drawing_mode mode = B_OP_COPY;
		source_alpha alphaSource = B_PIXEL_ALPHA;
		alpha_function alphaFunction = B_ALPHA_OVERLAY;
		BPoint origin;
		// Empty with clipAll false: the whole buffer.
		std::vector<clipping_rect> clip;
		bool clipAll = false; // true: nothing may be drawn
	};

	Painter();
	Painter(uint8* bits, int32 width, int32 height, int32 bytesPerRow);
	// Draws into a B_RGB32 or B_RGBA32 bitmap (others leave the painter without target).
	explicit Painter(BBitmap* bitmap);

	void SetTarget(uint8* bits, int32 width, int32 height, int32 bytesPerRow);
	void SetTarget(BBitmap* bitmap);
	bool HasTarget() const { return fBits != nullptr; }
	uint8* Bits() const { return fBits; }
	int32 Width() const { return fWidth; }
	int32 Height() const { return fHeight; }
	int32 BytesPerRow() const { return fBytesPerRow; }

	// State.
	void PushState();
	void PopState(); // no-op when nothing was pushed
	const State& CurrentState() const { return fState; }
	void SetState(const State& state) { fState = state; }
	void ResetState() { fState = State(); }

	void SetHighColor(rgb_color color) { fState.high = color; }
	void SetLowColor(rgb_color color) { fState.low = color; }
	rgb_color HighColor() const { return fState.high; }
	rgb_color LowColor() const { return fState.low; }
	void SetPenSize(float size) { fState.penSize = size; }
	float PenSize() const { return fState.penSize; }
	void SetFont(const BFont& font) { fState.font = font; }
	const BFont& Font() const { return fState.font; }
	void SetDrawingMode(drawing_mode mode) { fState.mode = mode; }
	drawing_mode DrawingMode() const { return fState.mode; }
	void SetBlendingMode(source_alpha source, alpha_function function);
	void SetOrigin(BPoint origin) { fState.origin = origin; }
	BPoint Origin() const { return fState.origin; }

	// Clipping in buffer coordinates.
	void ClearClipping();
	void SetClipping(const clipping_rect* rects, int32 count);
	void SetClipping(const std::vector<clipping_rect>& rects);
	// Narrows the current clipping to a rect in local coordinates.
	void ClipToRect(BRect localRect);
	// The rects drawing may touch now, in buffer coordinates.
	std::vector<clipping_rect> ClippingRects() const;

	// Shapes (local coordinates).
	void StrokeLine(BPoint start, BPoint end, const pattern& p = B_SOLID_HIGH);
	void StrokeRect(BRect rect, const pattern& p = B_SOLID_HIGH);
	void FillRect(BRect rect, const pattern& p = B_SOLID_HIGH);
	void InvertRect(BRect rect);
	void StrokeRoundRect(BRect rect, float xRadius, float yRadius, const pattern& p = B_SOLID_HIGH);
	void FillRoundRect(BRect rect, float xRadius, float yRadius, const pattern& p = B_SOLID_HIGH);
	void StrokeEllipse(BRect rect, const pattern& p = B_SOLID_HIGH);
	void FillEllipse(BRect rect, const pattern& p = B_SOLID_HIGH);
	void StrokeEllipse(BPoint center, float xRadius, float yRadius,
	                   const pattern& p = B_SOLID_HIGH);
	void FillEllipse(BPoint center, float xRadius, float yRadius, const pattern& p = B_SOLID_HIGH);
	// Angles in degrees, 0 at three o'clock, counter-clockwise.
	void StrokeArc(BRect rect, float startAngle, float arcAngle, const pattern& p = B_SOLID_HIGH);
	void FillArc(BRect rect, float startAngle, float arcAngle, const pattern& p = B_SOLID_HIGH);
	void StrokeTriangle(BPoint p1, BPoint p2, BPoint p3, const pattern& p = B_SOLID_HIGH);
	void FillTriangle(BPoint p1, BPoint p2, BPoint p3, const pattern& p = B_SOLID_HIGH);
	// Even-odd filling; the outline's pixels are part of the fill.
	void StrokePolygon(const BPoint* points, int32 count, bool closed = true,
	                   const pattern& p = B_SOLID_HIGH);
	void FillPolygon(const BPoint* points, int32 count, const pattern& p = B_SOLID_HIGH);

	// Text in the high colour with the state's font, baseline starting at
	// where. length in bytes (-1: to the terminating zero). Returns the
	// point where the next character would start.
	BPoint DrawString(const char* text, BPoint where, int32 length = -1);

	// Bitmaps: source in the bitmap's own coordinates, destination local;
	// a destination of another size scales (nearest pixel).
	void DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination);
	void DrawBitmap(const BBitmap* bitmap, BPoint where);
	// Any pixel buffer (B_RGB32, B_RGBA32 or B_GRAY8); source rect in its
	// pixel coordinates (0, 0 is the first pixel).
	void DrawPixels(const uint8* bits, int32 width, int32 height, int32 bytesPerRow,
	                color_space space, BRect source, BRect destination);
	// Fills destination (local) with copies of source of the bitmap, one of
	// them with its top left at phase (local), the others in every direction.
	void TileBitmap(const BBitmap* bitmap, BRect source, BRect destination, BPoint phase);

private:
	struct Span {
		int32 y, x0, x1;
	};

	int32 _DevX(float x) const;
	int32 _DevY(float y) const;
	// The rect in device pixels; false when there is nothing to draw.
	bool _DeviceRect(BRect rect, int32* l, int32* t, int32* r, int32* b) const;
	// Paints the pixels from x0 to x1 of row y (buffer coordinates, clipped
	// here) with the pattern in the current mode.
	void _FillSpan(int32 y, int32 x0, int32 x1, const pattern& p);
	void _FillSpans(const std::vector<Span>& spans, const pattern& p);
	void _FillDevRect(int32 l, int32 t, int32 r, int32 b, const pattern& p);
	void _Line(int32 x0, int32 y0, int32 x1, int32 y1, std::vector<Span>& out) const;
	void _ThickLine(BPoint a, BPoint b, std::vector<Span>& out) const;
	void _RoundRectSpans(int32 l, int32 t, int32 r, int32 b, float xr, float yr,
	                     std::vector<Span>& out) const;
	void _StrokeShape(int32 l, int32 t, int32 r, int32 b, float xr, float yr, const pattern& p);
	void _Polygon(const BPoint* points, int32 count, bool fill, bool closed, const pattern& p);
	void _Arc(BRect rect, float start, float span, bool fill, const pattern& p);
	bool _ClipRow(int32 y, int32& x0, int32& x1, const clipping_rect& c) const;
	void _BlendPixel(uint8* d, uint8 b, uint8 g, uint8 r, uint8 a, uint32 coverage);

	uint8* fBits = nullptr;
	int32 fWidth = 0;
	int32 fHeight = 0;
	int32 fBytesPerRow = 0;
	State fState;
	std::vector<State> fStack;
};

#endif
