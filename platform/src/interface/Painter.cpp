/*
 * Draws shapes, text and pixel data into a 32-bit buffer supplied from outside, with bytes in the
 * order blue, green, red, alpha. Coordinates are shifted by the origin and rounded to pixels;
 * shapes then become horizontal spans that end in _FillSpan, which applies buffer bounds,
 * clipping, pattern and drawing mode. Text and bitmaps write their pixels directly, but take the
 * same state and the rects from ClippingRects. The drawing state lives in fState, which PushState
 * and PopState save and restore as a whole. Without a usable target nothing is painted.
 */
#include <Bitmap.h>
#include <Painter.h>

#include "FontEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Slack for floating-point error where a computed edge or angle should fall exactly on a pixel
// centre or a limit.
const double kEpsilon = 1e-6;
// Low enough that the sum or difference of two limited coordinates, at most 2e8, still fits in an
// int32.
const double kCoordLimit = 1e8;

// floor(v + 0.5), with far and invalid values pushed well outside any buffer.
int32 RoundCoord(double v)
{
	// The comparison is negated so that NaN, which fails every ordering test, is caught here as
	// well and does not reach the conversion to int32.
	if (!(v > -kCoordLimit))
		return -int32(kCoordLimit);
	if (!(v < kCoordLimit))
		return int32(kCoordLimit);
	// Halves go up on both sides of zero: 2.5 becomes 3 and -2.5 becomes -2. Shapes therefore keep
	// their size when the origin moves them across zero by whole pixels.
	return int32(std::floor(v + 0.5));
}

// Rounded a * b / 255 without a division, for factors from 0 to 255. For 128 * 128, x is 16512 and
// (16512 + 64) >> 8 gives 64, as 16384 / 255 = 64.25 should.
inline uint8 Mul255(uint32 a, uint32 b)
{
	uint32 x = a * b + 128;
	return uint8((x + (x >> 8)) >> 8);
}

// (s * a + d * (255 - a)) / 255, rounded.
inline uint8 Mix(uint8 s, uint8 d, uint32 a)
{
	uint32 x = uint32(s) * a + uint32(d) * (255 - a) + 128;
	return uint8((x + (x >> 8)) >> 8);
}

// Blue sits in the lowest byte, which on a little-endian machine matches the byte access
// elsewhere, where d[0] is blue and d[3] is alpha.
inline uint32 Pack(uint8 b, uint8 g, uint8 r, uint8 a)
{
	return uint32(b) | (uint32(g) << 8) | (uint32(r) << 16) | (uint32(a) << 24);
}

// The pattern repeats every 8 pixels and is tied to buffer coordinates, not to the shape, so
// neighbouring shapes join without a seam. The highest bit of a byte is the leftmost pixel.
inline bool PatternBit(const pattern& p, int32 x, int32 y)
{
	return (p.data[y & 7] & (0x80 >> (x & 7))) != 0;
}

inline bool IsSolid(const pattern& p, uint8 value)
{
	for (int i = 0; i < 8; i++)
		if (p.data[i] != value)
			return false;
	return true;
}

int64 FloorDiv(int64 a, int64 b)
{
	// Integer division cuts toward zero, so a negative quotient with a remainder is one too high:
	// -7 / 2 yields -3 and is corrected to -4. Line rounding and tile positions depend on this for
	// negative coordinates.
	int64 q = a / b;
	if ((a % b != 0) && ((a < 0) != (b < 0)))
		q--;
	return q;
}

} // namespace

Painter::Painter() = default;

Painter::Painter(uint8* bits, int32 width, int32 height, int32 bytesPerRow)
{
	SetTarget(bits, width, height, bytesPerRow);
}

Painter::Painter(BBitmap* bitmap)
{
	SetTarget(bitmap);
}

void Painter::SetTarget(uint8* bits, int32 width, int32 height, int32 bytesPerRow)
{
	// A row must have room for its pixels at four bytes each. A refused target clears all fields
	// together, and the drawing methods then stop at their test of fBits.
	if (bits == nullptr || width <= 0 || height <= 0 || bytesPerRow < width * 4) {
		fBits = nullptr;
		fWidth = fHeight = fBytesPerRow = 0;
		return;
	}
	fBits = bits;
	fWidth = width;
	fHeight = height;
	fBytesPerRow = bytesPerRow;
}

void Painter::SetTarget(BBitmap* bitmap)
{
	if (bitmap == nullptr || !bitmap->IsValid() ||
	    (bitmap->ColorSpace() != B_RGB32 && bitmap->ColorSpace() != B_RGBA32)) {
		SetTarget(nullptr, 0, 0, 0);
		return;
	}
	SetTarget(static_cast<uint8*>(bitmap->Bits()), bitmap->PixelWidth(), bitmap->PixelHeight(),
	          bitmap->BytesPerRow());
}

void Painter::PushState()
{
	// The copy includes the origin, colours, mode and clip list, so a matching PopState undoes any
	// change to them. A PopState without a saved state is ignored.
	fStack.push_back(fState);
}

void Painter::PopState()
{
	if (fStack.empty())
		return;
	fState = fStack.back();
	fStack.pop_back();
}

void Painter::SetBlendingMode(source_alpha source, alpha_function function)
{
	fState.alphaSource = source;
	fState.alphaFunction = function;
}

// #pragma mark - clipping

void Painter::ClearClipping()
{
	// An empty clip list has two meanings, told apart by clipAll: false means unrestricted, true
	// means that nothing may be painted.
	fState.clip.clear();
	fState.clipAll = false;
}

void Painter::SetClipping(const clipping_rect* rects, int32 count)
{
	// Rects are in buffer coordinates with all four sides included, and inverted ones are dropped.
	// If none is left, even because count is 0, everything is clipped away. The rects must not
	// overlap: _FillSpan paints once per rect, so an inverting fill would cancel itself where two
	// of them meet.
	fState.clip.clear();
	for (int32 i = 0; i < count; i++)
		if (rects[i].left <= rects[i].right && rects[i].top <= rects[i].bottom)
			fState.clip.push_back(rects[i]);
	fState.clipAll = fState.clip.empty();
}

void Painter::SetClipping(const std::vector<clipping_rect>& rects)
{
	SetClipping(rects.data(), int32(rects.size()));
}

std::vector<clipping_rect> Painter::ClippingRects() const
{
	std::vector<clipping_rect> result;
	if (fBits == nullptr || fState.clipAll)
		return result;
	// Cutting each rect to the buffer here lets DrawString and DrawPixels compute pixel addresses
	// without further bounds tests on the destination.
	clipping_rect all = {0, 0, fWidth - 1, fHeight - 1};
	if (fState.clip.empty()) {
		result.push_back(all);
		return result;
	}
	for (const clipping_rect& c : fState.clip) {
		clipping_rect r = {std::max(c.left, all.left), std::max(c.top, all.top),
		                   std::min(c.right, all.right), std::min(c.bottom, all.bottom)};
		if (r.left <= r.right && r.top <= r.bottom)
			result.push_back(r);
	}
	return result;
}

void Painter::ClipToRect(BRect rect)
{
	// The rect is given in drawing coordinates but stored in buffer coordinates, so a later change
	// of origin does not move the clipping.
	clipping_rect wanted = {_DevX(rect.left), _DevY(rect.top), _DevX(rect.right),
	                        _DevY(rect.bottom)};
	std::vector<clipping_rect> current;
	if (fState.clip.empty() && !fState.clipAll)
		current.push_back(clipping_rect{0, 0, std::max(fWidth - 1, 0), std::max(fHeight - 1, 0)});
	else
		current = fState.clip;
	std::vector<clipping_rect> result;
	// Intersecting with each current rect means that this call can narrow the clipping but never
	// widen it. If no rect survives, clipAll takes over, as an empty list alone would mean
	// unrestricted.
	for (const clipping_rect& c : current) {
		clipping_rect r = {std::max(c.left, wanted.left), std::max(c.top, wanted.top),
		                   std::min(c.right, wanted.right), std::min(c.bottom, wanted.bottom)};
		if (r.left <= r.right && r.top <= r.bottom)
			result.push_back(r);
	}
	fState.clip = result;
	fState.clipAll = result.empty();
}

int32 Painter::_DevX(float x) const
{
	return RoundCoord(double(x) + double(fState.origin.x));
}

int32 Painter::_DevY(float y) const
{
	return RoundCoord(double(y) + double(fState.origin.y));
}

bool Painter::_ClipRow(int32 y, int32& x0, int32& x1, const clipping_rect& c) const
{
	// Narrows x0 and x1 in place to the part of the row inside the rect. On a false result they
	// may hold an empty range and must not be used.
	if (y < c.top || y > c.bottom)
		return false;
	x0 = std::max(x0, c.left);
	x1 = std::min(x1, c.right);
	return x0 <= x1;
}

// #pragma mark - pixels

void Painter::_BlendPixel(uint8* d, uint8 b, uint8 g, uint8 r, uint8 a, uint32 coverage)
{
	// Coverage scales the alpha, so the edge of a glyph blends in more weakly than its middle;
	// full coverage skips the multiplication.
	uint32 alpha = coverage >= 255 ? a : Mul255(a, coverage);
	if (alpha == 0)
		return;
	// Over a pixel that is not opaque, each colour counts by its share of the resulting alpha.
	// Alpha 128 over d[3] = 128 gives dw = 64 and outA = 192, so blue 200 over blue 100 becomes
	// (25600 + 6400 + 96) / 192 = 167. Over an opaque pixel outA would be 255, and the simpler mix
	// below does the job.
	if (fState.alphaFunction == B_ALPHA_COMPOSITE && d[3] != 255) {
		uint32 da = d[3];
		uint32 outA = alpha + Mul255(da, 255 - alpha);
		if (outA == 0)
			return;
		uint32 dw = Mul255(da, 255 - alpha);
		d[0] = uint8((b * alpha + d[0] * dw + outA / 2) / outA);
		d[1] = uint8((g * alpha + d[1] * dw + outA / 2) / outA);
		d[2] = uint8((r * alpha + d[2] * dw + outA / 2) / outA);
		d[3] = uint8(outA);
		return;
	}
	// Here the destination colour counts in full whatever its own alpha is. The stored alpha can
	// only grow: 128 over 128 gives 128 + 64 = 192.
	d[0] = Mix(b, d[0], alpha);
	d[1] = Mix(g, d[1], alpha);
	d[2] = Mix(r, d[2], alpha);
	d[3] = uint8(alpha + Mul255(d[3], 255 - alpha));
}

namespace {

bool Usable(BRect r)
{
	// Only NaN is refused. Infinite values pass, and RoundCoord limits those that are handed to
	// it.
	return !std::isnan(r.left) && !std::isnan(r.top) && !std::isnan(r.right) &&
	       !std::isnan(r.bottom);
}

bool Usable(BPoint p)
{
	return !std::isnan(p.x) && !std::isnan(p.y);
}

// One pixel of a shape in the channel-combining modes.
inline void CombinePixel(drawing_mode mode, uint8* d, rgb_color c)
{
	uint8 s[3] = {c.blue, c.green, c.red};
	// Just the three colour bytes are combined; the alpha byte d[3] keeps its value.
	for (int i = 0; i < 3; i++) {
		switch (mode) {
			case B_OP_ADD:
				// The sum is formed as an int, so 200 + 100 is cut to 255 and does not wrap round
				// to 44.
				d[i] = uint8(std::min(255, d[i] + s[i]));
				break;
			case B_OP_SUBTRACT:
				d[i] = uint8(std::max(0, d[i] - s[i]));
				break;
			case B_OP_BLEND:
				d[i] = uint8((d[i] + s[i] + 1) / 2);
				break;
			case B_OP_MIN:
				d[i] = std::min(d[i], s[i]);
				break;
			case B_OP_MAX:
				d[i] = std::max(d[i], s[i]);
				break;
			default:
				break;
		}
	}
}

} // namespace

void Painter::_FillSpan(int32 y, int32 x0, int32 x1, const pattern& p)
{
	// x0 and x1 are both included and may lie far outside the buffer. The row is tested and the
	// span cut before any address is formed, which is why the shape methods may pass on spans that
	// reach past the edges.
	if (fBits == nullptr || fState.clipAll || y < 0 || y >= fHeight)
		return;
	x0 = std::max(x0, 0);
	x1 = std::min(x1, fWidth - 1);
	if (x0 > x1)
		return;

	const drawing_mode mode = fState.mode;
	const bool solidHigh = IsSolid(p, 0xff);
	const bool solidLow = IsSolid(p, 0x00);
	const rgb_color high = fState.high;
	const rgb_color low = fState.low;

	auto paint = [&](int32 a, int32 b) {
		uint8* row = fBits + ptrdiff_t(y) * fBytesPerRow;
		uint32* px = reinterpret_cast<uint32*>(row);
		// A uniform pattern settles the colour for the whole run, so the mode is chosen once; the
		// loop further down has to decide for each pixel. Both branches must give the same result
		// for a mode.
		if (solidHigh || solidLow) {
			rgb_color c = solidHigh ? high : low;
			switch (mode) {
				case B_OP_COPY:
					std::fill(px + a, px + b + 1, Pack(c.blue, c.green, c.red, c.alpha));
					return;
				// In this mode, as in B_OP_ERASE and B_OP_INVERT, the low bits of a pattern mean
				// untouched pixels, so an all-low pattern paints nothing.
				case B_OP_OVER:
					if (solidHigh)
						std::fill(px + a, px + b + 1, Pack(c.blue, c.green, c.red, c.alpha));
					return;
				case B_OP_ERASE:
					if (solidHigh)
						std::fill(px + a, px + b + 1,
						          Pack(low.blue, low.green, low.red, low.alpha));
					return;
				case B_OP_INVERT:
					// Flipping the three colour bytes and sparing alpha makes the operation its
					// own inverse: a second call restores the pixels.
					if (solidHigh)
						for (int32 x = a; x <= b; x++)
							px[x] ^= 0x00ffffffu;
					return;
				case B_OP_ALPHA: {
					// A constant alpha comes from the high colour even where the low colour is
					// painted.
					uint8 alpha = fState.alphaSource == B_CONSTANT_ALPHA ? high.alpha : c.alpha;
					// An opaque overlay hides what was there, so the pixels can be filled without
					// reading them.
					if (alpha == 255 && fState.alphaFunction == B_ALPHA_OVERLAY) {
						std::fill(px + a, px + b + 1, Pack(c.blue, c.green, c.red, 255));
						return;
					}
					for (int32 x = a; x <= b; x++)
						_BlendPixel(row + x * 4, c.blue, c.green, c.red, alpha, 255);
					return;
				}
				case B_OP_SELECT:
					return;
				default:
					for (int32 x = a; x <= b; x++)
						CombinePixel(mode, row + x * 4, c);
					return;
			}
		}
		for (int32 x = a; x <= b; x++) {
			bool on = PatternBit(p, x, y);
			uint8* d = row + x * 4;
			switch (mode) {
				case B_OP_COPY:
					px[x] = on ? Pack(high.blue, high.green, high.red, high.alpha)
					           : Pack(low.blue, low.green, low.red, low.alpha);
					break;
				case B_OP_OVER:
					if (on)
						px[x] = Pack(high.blue, high.green, high.red, high.alpha);
					break;
				case B_OP_ERASE:
					if (on)
						px[x] = Pack(low.blue, low.green, low.red, low.alpha);
					break;
				case B_OP_INVERT:
					if (on)
						px[x] ^= 0x00ffffffu;
					break;
				case B_OP_ALPHA: {
					rgb_color c = on ? high : low;
					uint8 alpha = fState.alphaSource == B_CONSTANT_ALPHA ? high.alpha : c.alpha;
					_BlendPixel(d, c.blue, c.green, c.red, alpha, 255);
					break;
				}
				case B_OP_SELECT:
					break;
				default:
					CombinePixel(mode, d, on ? high : low);
					break;
			}
		}
	};

	// clipAll has been handled at the top, so an empty list can only mean unrestricted here.
	if (fState.clip.empty()) {
		paint(x0, x1);
		return;
	}
	for (const clipping_rect& c : fState.clip) {
		// Each rect starts from the full span again, because _ClipRow changes the values it is
		// given.
		int32 a = x0, b = x1;
		if (_ClipRow(y, a, b, c))
			paint(a, b);
	}
}

void Painter::_FillSpans(const std::vector<Span>& spans, const pattern& p)
{
	for (const Span& s : spans)
		_FillSpan(s.y, s.x0, s.x1, p);
}

void Painter::_FillDevRect(int32 l, int32 t, int32 r, int32 b, const pattern& p)
{
	// Limiting the rows first keeps a rect with far coordinates from looping over millions of rows
	// outside the buffer. The columns are left to _FillSpan.
	t = std::max(t, 0);
	b = std::min(b, fHeight - 1);
	for (int32 y = t; y <= b; y++)
		_FillSpan(y, l, r, p);
}

// #pragma mark - lines

// Pixels of the line from (x0, y0) to (x1, y1), both ends included: one per
// column along a flat line, one per row along a steep one, the other
// coordinate rounded from the exact line. Only the rows and columns inside
// the buffer are produced.
void Painter::_Line(int32 x0, int32 y0, int32 x1, int32 y1, std::vector<Span>& out) const
{
	// 64 bits are needed for the products below: with ends at opposite coordinate limits, 2 * 2e8
	// * 2e8 is 8e16.
	int64 dx = int64(x1) - x0;
	int64 dy = int64(y1) - y0;
	if (std::llabs(dx) >= std::llabs(dy)) {
		// Walking from the smaller coordinate gives the same pixels whichever end the caller names
		// first.
		if (dx < 0) {
			std::swap(x0, x1);
			std::swap(y0, y1);
			dx = -dx;
			dy = -dy;
		}
		// The range is cut to one column beyond each side of the buffer, which _FillSpan removes
		// again, so the cost of a long line depends on the buffer width.
		int64 from = std::max<int64>(x0, -1);
		int64 to = std::min<int64>(x1, fWidth);
		int32 runY = 0;
		int32 runStart = 0;
		bool inRun = false;
		for (int64 x = from; x <= to; x++) {
			// Adding dx before dividing by 2 * dx rounds to the nearest row. From (0, 0) to (4,
			// 2), columns 0 to 4 get rows 0, 1, 1, 2, 2. In this branch dx is 0 only when both
			// ends are the same pixel, and the test avoids dividing by it.
			int32 y = dx == 0 ? y0 : int32(y0 + FloorDiv(2 * (x - x0) * dy + dx, 2 * dx));
			// Neighbouring columns on one row are gathered into a single span; the line in the
			// example above becomes three spans instead of five.
			if (inRun && y == runY)
				continue;
			if (inRun)
				out.push_back(Span{runY, runStart, int32(x - 1)});
			runY = y;
			runStart = int32(x);
			inRun = true;
		}
		if (inRun)
			out.push_back(Span{runY, runStart, int32(to)});
	} else {
		// This branch is taken when dy is larger than dx in size, so dy cannot be 0 and the
		// division below is defined.
		if (dy < 0) {
			std::swap(x0, x1);
			std::swap(y0, y1);
			dx = -dx;
			dy = -dy;
		}
		int64 from = std::max<int64>(y0, -1);
		int64 to = std::min<int64>(y1, fHeight);
		for (int64 y = from; y <= to; y++) {
			int32 x = int32(x0 + FloorDiv(2 * (y - y0) * dx + dy, 2 * dy));
			out.push_back(Span{int32(y), x, x});
		}
	}
}

namespace {

// Scanline filling of a polygon in buffer coordinates: a pixel belongs when
// its centre lies inside (even-odd), edges taken half-open.
void ScanPolygon(const std::vector<std::pair<double, double>>& pts, int32 rowFrom, int32 rowTo,
                 std::vector<std::pair<int32, std::pair<int32, int32>>>& spans)
{
	size_t n = pts.size();
	if (n < 3)
		return;
	double minY = pts[0].second, maxY = pts[0].second;
	for (const auto& p : pts) {
		minY = std::min(minY, p.second);
		maxY = std::max(maxY, p.second);
	}
	// Rows run from the smallest y up to but not including the largest: corners between 2 and 5
	// give rows 2, 3 and 4. The limits are applied before the conversion because a double beyond
	// the int32 range has no defined result.
	int32 y0 = std::max(rowFrom, int32(std::max(-kCoordLimit, std::ceil(minY))));
	int32 y1 = std::min(rowTo, int32(std::min(kCoordLimit, std::ceil(maxY) - 1)));
	std::vector<double> xs;
	for (int32 y = y0; y <= y1; y++) {
		xs.clear();
		for (size_t i = 0; i < n; i++) {
			const auto& a = pts[i];
			const auto& b = pts[(i + 1) % n];
			// Counting an edge at its upper end but not at its lower end makes crossings come in
			// pairs: a corner the outline passes through counts once, a tip twice or not at all.
			// Horizontal edges match neither case, so the division is never by zero.
			if ((a.second <= y && b.second > y) || (b.second <= y && a.second > y)) {
				double t = (y - a.second) / (b.second - a.second);
				xs.push_back(a.first + t * (b.first - a.first));
			}
		}
		std::sort(xs.begin(), xs.end());
		for (size_t i = 0; i + 1 < xs.size(); i += 2) {
			// The left crossing is included and the right one is not: crossings at 1.5 and 4 give
			// pixels 2 and 3. Shapes sharing an edge thus do not both claim its pixels. The
			// epsilon keeps a crossing computed as 2.0000000001 from losing pixel 2.
			double from = std::ceil(xs[i] - kEpsilon);
			double to = std::ceil(xs[i + 1] - kEpsilon) - 1;
			from = std::max(from, -kCoordLimit);
			to = std::min(to, kCoordLimit);
			if (from <= to)
				spans.push_back({y, {int32(from), int32(to)}});
		}
	}
}

} // namespace

void Painter::_ThickLine(BPoint a, BPoint b, std::vector<Span>& out) const
{
	// The origin is added without rounding, so a wide line keeps the exact slope and position its
	// end points describe.
	double ax = double(a.x) + fState.origin.x, ay = double(a.y) + fState.origin.y;
	double bx = double(b.x) + fState.origin.x, by = double(b.y) + fState.origin.y;
	double w = fState.penSize;
	double dx = bx - ax, dy = by - ay;
	double len = std::sqrt(dx * dx + dy * dy);
	// A line of no length has no direction and is treated as horizontal, which makes it a mark one
	// pixel wide and as high as the pen.
	double ux = 1, uy = 0;
	if (len > kEpsilon) {
		ux = dx / len;
		uy = dy / len;
	}
	// Butt ends half a pixel beyond both end points, as a thin line covers
	// them; pixels whose centres fall in the band belong to the line.
	double ex = ux * 0.5, ey = uy * 0.5;
	// Half the pen width on each side, at right angles to the line. For (2, 5) to (8, 5) with a
	// pen of 3, the quad spans x 1.5 to 8.5 and y 3.5 to 6.5, which covers columns 2 to 8 of rows
	// 4 to 6.
	double nx = -uy * w / 2, ny = ux * w / 2;
	std::vector<std::pair<double, double>> quad = {
	    {ax - ex + nx, ay - ey + ny},
	    {bx + ex + nx, by + ey + ny},
	    {bx + ex - nx, by + ey - ny},
	    {ax - ex - nx, ay - ey - ny},
	};
	std::vector<std::pair<int32, std::pair<int32, int32>>> spans;
	ScanPolygon(quad, 0, fHeight - 1, spans);
	for (const auto& s : spans)
		out.push_back(Span{s.first, s.second.first, s.second.second});
}

void Painter::StrokeLine(BPoint start, BPoint end, const pattern& p)
{
	if (fBits == nullptr || !Usable(start) || !Usable(end))
		return;
	std::vector<Span> spans;
	// Pens up to 1.5 take the one-pixel path on rounded end points; wider ones are filled as a
	// quad.
	if (fState.penSize <= 1.5f)
		_Line(_DevX(start.x), _DevY(start.y), _DevX(end.x), _DevY(end.y), spans);
	else
		_ThickLine(start, end, spans);
	_FillSpans(spans, p);
}

// #pragma mark - rects

bool Painter::_DeviceRect(BRect rect, int32* l, int32* t, int32* r, int32* b) const
{
	// On this early return the four outputs are not set, so callers must test the result before
	// using them.
	if (fBits == nullptr || !Usable(rect))
		return false;
	*l = _DevX(rect.left);
	*t = _DevY(rect.top);
	*r = _DevX(rect.right);
	*b = _DevY(rect.bottom);
	// Both sides belong to the rect, so equal left and right still mean one column. A rect turned
	// inside out reports false.
	return *l <= *r && *t <= *b;
}

void Painter::FillRect(BRect rect, const pattern& p)
{
	int32 l, t, r, b;
	if (!_DeviceRect(rect, &l, &t, &r, &b))
		return;
	_FillDevRect(l, t, r, b, p);
}

void Painter::InvertRect(BRect rect)
{
	// Only the mode is changed and put back, so clipping and origin still apply; a second call on
	// the same rect restores the pixels.
	drawing_mode old = fState.mode;
	fState.mode = B_OP_INVERT;
	FillRect(rect, B_SOLID_HIGH);
	fState.mode = old;
}

void Painter::StrokeRect(BRect rect, const pattern& p)
{
	int32 l, t, r, b;
	if (!_DeviceRect(rect, &l, &t, &r, &b))
		return;
	// The pen is centred on the rect's edge pixels, with an odd pixel going right and down: a
	// width of 3 splits into lo = 1 and hi = 1, a width of 2 into lo = 0 and hi = 1.
	int32 w = std::max(1, RoundCoord(fState.penSize));
	int32 lo = (w - 1) / 2, hi = w - 1 - lo;
	int32 L = l - lo, T = t - lo, R = r + hi, B = b + hi;
	// When opposite sides touch or overlap there is no hole left. One solid fill then avoids
	// painting pixels twice, which would show when blending or inverting.
	if (b - lo <= t + hi || r - lo <= l + hi) {
		_FillDevRect(L, T, R, B, p);
		return;
	}
	// The top and bottom strips take the corners, and the side strips fill just the rows between
	// them, so the four do not overlap.
	_FillDevRect(L, T, R, t + hi, p);
	_FillDevRect(L, b - lo, R, B, p);
	_FillDevRect(L, t + hi + 1, l + hi, b - lo - 1, p);
	_FillDevRect(r - lo, t + hi + 1, R, b - lo - 1, p);
}

// #pragma mark - round rects and ellipses

// Rows of a rect with elliptic corners of radii xr, yr (in pixels), all in
// buffer coordinates; a pixel belongs when its centre lies inside. The shape
// is symmetric: both corners of a row share one centre distance.
void Painter::_RoundRectSpans(int32 l, int32 t, int32 r, int32 b, float xr, float yr,
                              std::vector<Span>& out) const
{
	double width = double(r) - l + 1, height = double(b) - t + 1;
	// Radii beyond half the size are cut, so the corners meet in the middle at most; a full
	// ellipse is the case where both meet exactly.
	double rx = std::min(double(xr), width / 2), ry = std::min(double(yr), height / 2);
	// One row beyond the buffer is kept at the top and bottom. The outline code compares each row
	// with its neighbours and would otherwise take the buffer's edge for the edge of the shape.
	int32 rowFrom = std::max(t, -1), rowTo = std::min(b, fHeight);
	if (!(rx > 0) || !(ry > 0)) {
		for (int32 y = rowFrom; y <= rowTo; y++)
			out.push_back(Span{y, l, r});
		return;
	}
	// Pixel centres lie on whole numbers, so the shape's border is half a pixel further out. For a
	// circle over pixels 0 to 4 the radius is 2.5 and the centre 2; row 0 has dy = 2 and dx = 2.5
	// * 0.6 = 1.5, so it starts at 0.5, rounded up to pixel 1, and ends at pixel 3.
	double topCentre = t - 0.5 + ry, bottomCentre = b + 0.5 - ry;
	double leftCentre = l - 0.5 + rx;
	for (int32 y = rowFrom; y <= rowTo; y++) {
		double dy = 0;
		if (y < topCentre)
			dy = topCentre - y;
		else if (y > bottomCentre)
			dy = y - bottomCentre;
		int32 x0 = l;
		if (dy > 0) {
			double q = 1 - (dy / ry) * (dy / ry);
			if (q < 0)
				continue;
			double dx = rx * std::sqrt(q);
			x0 = int32(std::ceil(leftCentre - dx - kEpsilon));
		}
		// The right end mirrors the left one and is not computed separately, so rounding cannot
		// make the shape lopsided.
		int32 x1 = int32(int64(l) + r - x0);
		if (x0 > x1) {
			// A narrow shape still shows its middle pixel(s) in every row.
			x0 = int32(FloorDiv(int64(l) + r, 2));
			// With l + r = 7 the middle is pixels 3 and 4, with l + r = 8 it is pixel 4 alone.
			// FloorDiv keeps this right left of zero too.
			x1 = int32(int64(l) + r - x0);
		}
		out.push_back(Span{y, x0, x1});
	}
}

void Painter::_StrokeShape(int32 l, int32 t, int32 r, int32 b, float xr, float yr, const pattern& p)
{
	std::vector<Span> outer;
	_RoundRectSpans(l, t, r, b, xr, yr, outer);
	if (outer.empty())
		return;
	std::vector<Span> result;
	float pen = std::max(1.0f, std::round(fState.penSize));
	if (pen <= 1.0f) {
		// Pixels of the shape that touch the outside on one of their four sides.
		auto spanOf = [&](int32 y, int32& a, int32& c) {
			// Rows are stored in ascending order, so the index follows from the distance to the
			// first row; the comparison of y confirms that the entry really is the wanted row.
			int32 index = y - outer.front().y;
			if (index < 0 || index >= int32(outer.size()) || outer[index].y != y)
				return false;
			a = outer[index].x0;
			c = outer[index].x1;
			return true;
		};
		for (const Span& s : outer) {
			int32 a1 = 0, b1 = 0, a2 = 0, b2 = 0;
			bool above = spanOf(s.y - 1, a1, b1);
			bool below = spanOf(s.y + 1, a2, b2);
			// A row with nothing above or below it is all border, so the whole span is kept.
			if (!above || !below || s.y - 1 < t || s.y + 1 > b) {
				result.push_back(s);
				continue;
			}
			// From from to to lie the pixels with filled neighbours on all four sides, and these
			// are left out. In the five-pixel circle row 1 covers 0 to 4 below a top row of 1 to
			// 3, so from = 1 and to = 3 leave pixels 0 and 4.
			int32 from = std::max({s.x0 + 1, a1, a2});
			int32 to = std::min({s.x1 - 1, b1, b2});
			if (from > to) {
				result.push_back(s);
				continue;
			}
			result.push_back(Span{s.y, s.x0, from - 1});
			result.push_back(Span{s.y, to + 1, s.x1});
		}
	} else {
		// A wider pen grows inward: the stroke is the outer shape minus the same shape inset by
		// the pen width with radii reduced to match. If the inset leaves no room, inner stays
		// empty and the shape is filled solid.
		int32 in = int32(pen);
		std::vector<Span> inner;
		if (r - l + 1 > 2 * in && b - t + 1 > 2 * in)
			_RoundRectSpans(l + in, t + in, r - in, b - in, std::max(0.0f, xr - in),
			                std::max(0.0f, yr - in), inner);
		size_t k = 0;
		for (const Span& s : outer) {
			// Both lists are sorted by row, so k only moves forward and one pass pairs them up.
			while (k < inner.size() && inner[k].y < s.y)
				k++;
			if (k < inner.size() && inner[k].y == s.y) {
				if (inner[k].x0 > s.x0)
					result.push_back(Span{s.y, s.x0, inner[k].x0 - 1});
				if (inner[k].x1 < s.x1)
					result.push_back(Span{s.y, inner[k].x1 + 1, s.x1});
			} else {
				result.push_back(s);
			}
		}
	}
	for (Span& s : result)
		if (s.x0 <= s.x1)
			_FillSpan(s.y, s.x0, s.x1, p);
}

void Painter::FillRoundRect(BRect rect, float xRadius, float yRadius, const pattern& p)
{
	int32 l, t, r, b;
	if (!_DeviceRect(rect, &l, &t, &r, &b))
		return;
	std::vector<Span> spans;
	_RoundRectSpans(l, t, r, b, xRadius, yRadius, spans);
	_FillSpans(spans, p);
}

void Painter::StrokeRoundRect(BRect rect, float xRadius, float yRadius, const pattern& p)
{
	int32 l, t, r, b;
	if (!_DeviceRect(rect, &l, &t, &r, &b))
		return;
	_StrokeShape(l, t, r, b, xRadius, yRadius, p);
}

void Painter::FillEllipse(BRect rect, const pattern& p)
{
	int32 l, t, r, b;
	if (!_DeviceRect(rect, &l, &t, &r, &b))
		return;
	std::vector<Span> spans;
	// An ellipse is a round rect whose radii are half its width and height, so nothing straight is
	// left between the corners.
	_RoundRectSpans(l, t, r, b, float(r - l + 1) / 2, float(b - t + 1) / 2, spans);
	_FillSpans(spans, p);
}

void Painter::StrokeEllipse(BRect rect, const pattern& p)
{
	int32 l, t, r, b;
	if (!_DeviceRect(rect, &l, &t, &r, &b))
		return;
	_StrokeShape(l, t, r, b, float(r - l + 1) / 2, float(b - t + 1) / 2, p);
}

void Painter::FillEllipse(BPoint center, float xRadius, float yRadius, const pattern& p)
{
	// The box includes both ends, so with whole numbers a radius of 2 round centre 10 covers
	// pixels 8 to 12, five in all.
	FillEllipse(
	    BRect(center.x - xRadius, center.y - yRadius, center.x + xRadius, center.y + yRadius), p);
}

void Painter::StrokeEllipse(BPoint center, float xRadius, float yRadius, const pattern& p)
{
	StrokeEllipse(
	    BRect(center.x - xRadius, center.y - yRadius, center.x + xRadius, center.y + yRadius), p);
}

// #pragma mark - arcs

void Painter::_Arc(BRect rect, float start, float span, bool fill, const pattern& p)
{
	int32 l, t, r, b;
	if (!std::isfinite(start) || !std::isfinite(span) || !_DeviceRect(rect, &l, &t, &r, &b))
		return;
	double from = start, extent = span;
	// A negative sweep is turned into the same arc run forwards: start 30 with span -60 becomes
	// -30 with extent 60, and the start is then brought to 330.
	if (extent < 0) {
		from += extent;
		extent = -extent;
	}
	// Taken from the extent before any reduction, since a full turn would otherwise look like a
	// sweep of 0 degrees.
	bool whole = extent >= 360;
	from = std::fmod(from, 360.0);
	if (from < 0)
		from += 360;
	std::vector<Span> shape;
	float xr = float(r - l + 1) / 2, yr = float(b - t + 1) / 2;
	if (fill) {
		_RoundRectSpans(l, t, r, b, xr, yr, shape);
	} else {
		// The outline: pixels touching the outside on one of their sides.
		std::vector<Span> outer;
		_RoundRectSpans(l, t, r, b, xr, yr, outer);
		for (size_t i = 0; i < outer.size(); i++) {
			const Span& s = outer[i];
			// The tests on i come first, so that outer[i - 1] and outer[i + 1] are read only where
			// they exist.
			bool edge = i == 0 || i + 1 == outer.size() || outer[i - 1].y != s.y - 1 ||
			            outer[i + 1].y != s.y + 1 || s.y == t || s.y == b;
			if (edge) {
				shape.push_back(s);
				continue;
			}
			int32 from2 = std::max({s.x0 + 1, outer[i - 1].x0, outer[i + 1].x0});
			int32 to2 = std::min({s.x1 - 1, outer[i - 1].x1, outer[i + 1].x1});
			if (from2 > to2) {
				shape.push_back(s);
				continue;
			}
			shape.push_back(Span{s.y, s.x0, from2 - 1});
			shape.push_back(Span{s.y, to2 + 1, s.x1});
		}
	}
	double cx = (double(l) + r) / 2, cy = (double(t) + b) / 2;
	auto inside = [&](int32 x, int32 y) {
		if (whole)
			return true;
		// y grows downwards, so cy - y turns the axis round: angles run counterclockwise from the
		// right, with 90 at the top.
		double angle = std::atan2(cy - y, x - cx) * 180.0 / M_PI;
		if (angle < 0)
			angle += 360;
		// Measuring from the start of the arc handles sweeps across 0. With from = 330 and extent
		// = 60, angle 10 gives 40 and is inside, while angle 40 gives 70 and is outside.
		double rel = angle - from;
		if (rel < 0)
			rel += 360;
		return rel <= extent + kEpsilon;
	};
	for (const Span& s : shape) {
		if (s.y < 0 || s.y >= fHeight || s.x0 > s.x1)
			continue;
		int32 x0 = std::max(s.x0, 0), x1 = std::min(s.x1, fWidth - 1);
		int32 runStart = -1;
		// The loop goes one pixel past the end, where in is false, so that a run still open there
		// gets painted. The value -1 can mark no run because x0 is at least 0.
		for (int32 x = x0; x <= x1 + 1; x++) {
			bool in = x <= x1 && inside(x, s.y);
			if (in && runStart < 0)
				runStart = x;
			if (!in && runStart >= 0) {
				_FillSpan(s.y, runStart, x - 1, p);
				runStart = -1;
			}
		}
	}
}

void Painter::StrokeArc(BRect rect, float startAngle, float arcAngle, const pattern& p)
{
	_Arc(rect, startAngle, arcAngle, false, p);
}

void Painter::FillArc(BRect rect, float startAngle, float arcAngle, const pattern& p)
{
	_Arc(rect, startAngle, arcAngle, true, p);
}

// #pragma mark - polygons

void Painter::_Polygon(const BPoint* points, int32 count, bool fill, bool closed, const pattern& p)
{
	if (fBits == nullptr || points == nullptr || count <= 0)
		return;
	// One NaN point drops the whole polygon, since leaving out a single corner would draw a
	// different shape.
	for (int32 i = 0; i < count; i++)
		if (!Usable(points[i]))
			return;
	std::vector<int32> xs(count), ys(count);
	int32 minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
	for (int32 i = 0; i < count; i++) {
		xs[i] = _DevX(points[i].x);
		ys[i] = _DevY(points[i].y);
		minX = std::min(minX, xs[i]);
		maxX = std::max(maxX, xs[i]);
		minY = std::min(minY, ys[i]);
		maxY = std::max(maxY, ys[i]);
	}
	// A mask over the visible part of the bounding box, so that every pixel
	// is painted once even where the outline and the inside meet.
	int32 bx0 = std::max(minX, 0), bx1 = std::min(maxX, fWidth - 1);
	int32 by0 = std::max(minY, 0), by1 = std::min(maxY, fHeight - 1);
	if (bx0 > bx1 || by0 > by1)
		return;
	// The mask is limited to the part of the box inside the buffer, so far corners cannot make it
	// larger than the buffer.
	int32 mw = bx1 - bx0 + 1, mh = by1 - by0 + 1;
	std::vector<uint8> mask(size_t(mw) * mh, 0);
	// Marks an inclusive run in buffer coordinates and cuts it to the mask first; ScanPolygon and
	// _Line may both deliver spans that reach beyond it.
	auto mark = [&](int32 y, int32 a, int32 b) {
		if (y < by0 || y > by1)
			return;
		a = std::max(a, bx0);
		b = std::min(b, bx1);
		if (a <= b)
			memset(&mask[size_t(y - by0) * mw + (a - bx0)], 1, size_t(b - a + 1));
	};
	// The rounded corners are used here too, so the inside agrees with the outline. ScanPolygon
	// leaves out right and bottom edges, and the outline marked below adds them.
	if (fill && count >= 3) {
		std::vector<std::pair<double, double>> pts;
		for (int32 i = 0; i < count; i++)
			pts.push_back({double(xs[i]), double(ys[i])});
		std::vector<std::pair<int32, std::pair<int32, int32>>> spans;
		ScanPolygon(pts, by0, by1, spans);
		for (const auto& s : spans)
			mark(s.first, s.second.first, s.second.second);
	}
	std::vector<Span> outline;
	// Four points make four edges when closed and three when open. A single open point makes none,
	// and the degenerate line below still shows it as one pixel.
	int32 edges = closed ? count : count - 1;
	if (count == 1)
		_Line(xs[0], ys[0], xs[0], ys[0], outline);
	for (int32 i = 0; i < edges; i++) {
		int32 j = (i + 1) % count;
		_Line(xs[i], ys[i], xs[j], ys[j], outline);
	}
	for (const Span& s : outline)
		mark(s.y, s.x0, s.x1);
	// Each row of the mask is read back as runs of marked pixels, so pattern, mode and clipping
	// are applied in _FillSpan as for other shapes.
	for (int32 y = 0; y < mh; y++) {
		const uint8* row = &mask[size_t(y) * mw];
		int32 x = 0;
		while (x < mw) {
			if (!row[x]) {
				x++;
				continue;
			}
			int32 s = x;
			while (x < mw && row[x])
				x++;
			_FillSpan(by0 + y, bx0 + s, bx0 + x - 1, p);
		}
	}
}

void Painter::StrokePolygon(const BPoint* points, int32 count, bool closed, const pattern& p)
{
	_Polygon(points, count, false, closed, p);
}

void Painter::FillPolygon(const BPoint* points, int32 count, const pattern& p)
{
	_Polygon(points, count, true, true, p);
}

void Painter::StrokeTriangle(BPoint p1, BPoint p2, BPoint p3, const pattern& p)
{
	BPoint pts[3] = {p1, p2, p3};
	_Polygon(pts, 3, false, true, p);
}

void Painter::FillTriangle(BPoint p1, BPoint p2, BPoint p3, const pattern& p)
{
	BPoint pts[3] = {p1, p2, p3};
	_Polygon(pts, 3, true, true, p);
}

// #pragma mark - text

BPoint Painter::DrawString(const char* text, BPoint where, int32 length)
{
	if (text == nullptr || !Usable(where))
		return where;
	std::vector<std::pair<const font_engine::Glyph*, int64>> glyphs;
	// Offsets and the total advance are in 64ths of a pixel: an advance of 640 moves the pen by
	// 10.
	int64 advance = font_engine::FontEngine::Default().Layout(fState.font, text, length, &glyphs);
	BPoint end(where.x + float(advance) / 64.0f, where.y);
	// The end position is returned even when nothing can be painted, so callers can go on placing
	// text after it.
	if (fBits == nullptr || fState.clipAll)
		return end;

	// The pen position stays unrounded and each glyph is rounded from it separately, so rounding
	// errors do not add up along the string.
	double penX = double(where.x) + fState.origin.x;
	int32 baseline = _DevY(where.y);
	const rgb_color high = fState.high;
	const rgb_color low = fState.low;
	const drawing_mode mode = fState.mode;
	// Outside B_OP_ALPHA the ink's own alpha is ignored, and coverage alone decides how strongly a
	// pixel is painted.
	uint8 alpha = mode == B_OP_ALPHA ? high.alpha : 255;
	rgb_color ink = mode == B_OP_ERASE ? low : high;

	std::vector<clipping_rect> clips = ClippingRects();
	for (const auto& item : glyphs) {
		const font_engine::Glyph* g = item.first;
		if (g->width == 0)
			continue;
		// A pen at 10.3 with an offset of 416 / 64 = 6.5 gives 16.8, so the glyph is placed from
		// pixel 17 plus its left bearing.
		int32 gx = RoundCoord(penX + double(item.second) / 64.0) + g->left;
		int32 gy = baseline - g->top;
		for (const clipping_rect& c : clips) {
			int32 x0 = std::max(gx, c.left), x1 = std::min(gx + g->width - 1, c.right);
			int32 y0 = std::max(gy, c.top), y1 = std::min(gy + g->height - 1, c.bottom);
			for (int32 y = y0; y <= y1; y++) {
				// Coverage is indexed from the glyph's own corner and not from the clipped one, so
				// a glyph cut on its left or top still shows the right part.
				const uint8* cov = &g->coverage[size_t(y - gy) * g->width];
				uint8* row = fBits + ptrdiff_t(y) * fBytesPerRow;
				for (int32 x = x0; x <= x1; x++) {
					uint32 coverage = cov[x - gx];
					if (coverage == 0)
						continue;
					uint8* d = row + x * 4;
					if (mode == B_OP_INVERT) {
						// A pixel cannot be inverted in part, so coverage of at least half counts
						// as inside.
						if (coverage >= 128) {
							d[0] = uint8(~d[0]);
							d[1] = uint8(~d[1]);
							d[2] = uint8(~d[2]);
						}
						continue;
					}
					_BlendPixel(d, ink.blue, ink.green, ink.red, alpha, coverage);
				}
			}
		}
	}
	return end;
}

// #pragma mark - bitmaps

namespace {

// Reads a pixel of the supported formats as separate colour and alpha values. The bits are
// borrowed, and Get does no bounds test: the caller must check both coordinates first.
struct SourcePixels {
	const uint8* bits;
	int32 width;
	int32 height;
	int32 bytesPerRow;
	color_space space;

	void Get(int32 x, int32 y, uint8* b, uint8* g, uint8* r, uint8* a) const
	{
		const uint8* row = bits + ptrdiff_t(y) * bytesPerRow;
		// The single byte goes into all three channels; the transparency test for B_CMAP8 in
		// DrawPixels relies on finding it in b.
		if (space == B_GRAY8 || space == B_CMAP8) {
			*b = *g = *r = row[x];
			*a = 255;
			return;
		}
		const uint8* s = row + x * 4;
		*b = s[0];
		*g = s[1];
		*r = s[2];
		*a = space == B_RGBA32 ? s[3] : 255;
	}
};

} // namespace

void Painter::DrawPixels(const uint8* bits, int32 width, int32 height, int32 bytesPerRow,
                         color_space space, BRect source, BRect destination)
{
	if (fBits == nullptr || fState.clipAll || bits == nullptr || width <= 0 || height <= 0 ||
	    !Usable(source) || !Usable(destination))
		return;
	if (space != B_RGB32 && space != B_RGBA32 && space != B_GRAY8 && space != B_CMAP8)
		return;
	SourcePixels src = {bits, width, height, bytesPerRow, space};
	// Source coordinates are pixel indexes and ignore the origin; the destination is shifted by
	// it.
	int32 sl = RoundCoord(source.left), st = RoundCoord(source.top);
	int32 sr = RoundCoord(source.right), sb = RoundCoord(source.bottom);
	int32 dl = _DevX(destination.left), dt = _DevY(destination.top);
	int32 dr = _DevX(destination.right), db = _DevY(destination.bottom);
	if (sl > sr || st > sb || dl > dr || db < dt)
		return;
	// Sizes are kept in 64 bits because the scaling formula multiplies two of them.
	int64 sw = int64(sr) - sl + 1, sh = int64(sb) - st + 1;
	int64 dw = int64(dr) - dl + 1, dh = int64(db) - dt + 1;
	bool scaled = sw != dw || sh != dh;

	const drawing_mode mode = fState.mode;
	const rgb_color low = fState.low;
	std::vector<clipping_rect> clips = ClippingRects();
	for (const clipping_rect& c : clips) {
		int32 y0 = std::max(dt, c.top), y1 = std::min(db, c.bottom);
		int32 x0 = std::max(dl, c.left), x1 = std::min(dr, c.right);
		for (int32 y = y0; y <= y1; y++) {
			// Each destination pixel takes the source pixel under its centre. Two rows stretched
			// to four give 2 / 8, 6 / 8, 10 / 8 and 14 / 8, thus rows 0, 0, 1, 1. Rows outside the
			// source are skipped and leave the target as it was.
			int64 sy = scaled ? st + ((2 * (int64(y) - dt) + 1) * sh) / (2 * dh) : st + (y - dt);
			if (sy < 0 || sy >= height)
				continue;
			uint8* row = fBits + ptrdiff_t(y) * fBytesPerRow;
			// The whole visible run must lie inside the source row, since the fast loops do not
			// test each pixel; otherwise the general loop below does.
			if (!scaled && (space == B_RGB32 || space == B_RGBA32) && x0 <= x1 &&
			    sl + (int64(x0) - dl) >= 0 && sl + (int64(x1) - dl) < width) {
				// One for one from 32-bit pixels: the common cases without
				// the per-pixel dispatch.
				const uint8* from = bits + ptrdiff_t(sy) * bytesPerRow + (sl + (x0 - dl)) * 4;
				uint8* to = row + x0 * 4;
				int32 count = x1 - x0 + 1;
				if (mode == B_OP_COPY) {
					if (space == B_RGBA32) {
						memcpy(to, from, size_t(count) * 4);
					} else {
						const uint32* f = reinterpret_cast<const uint32*>(from);
						uint32* t = reinterpret_cast<uint32*>(to);
						// B_RGB32 carries no alpha, so the fourth byte is set to opaque, the same
						// value that Get reports on the slower path.
						for (int32 i = 0; i < count; i++)
							t[i] = f[i] | 0xff000000u;
					}
					continue;
				}
				// Gives the same result as _BlendPixel for pixel alpha with overlay, with
				// shortcuts for fully clear and fully opaque pixels.
				if (mode == B_OP_ALPHA && fState.alphaSource == B_PIXEL_ALPHA &&
				    fState.alphaFunction == B_ALPHA_OVERLAY) {
					for (int32 i = 0; i < count; i++, from += 4, to += 4) {
						uint32 a = space == B_RGBA32 ? from[3] : 255;
						if (a == 0)
							continue;
						if (a == 255) {
							memcpy(to, from, 3);
							to[3] = 255;
							continue;
						}
						to[0] = Mix(from[0], to[0], a);
						to[1] = Mix(from[1], to[1], a);
						to[2] = Mix(from[2], to[2], a);
						to[3] = uint8(a + Mul255(to[3], 255 - a));
					}
					continue;
				}
			}
			for (int32 x = x0; x <= x1; x++) {
				int64 sx =
				    scaled ? sl + ((2 * (int64(x) - dl) + 1) * sw) / (2 * dw) : sl + (x - dl);
				if (sx < 0 || sx >= width)
					continue;
				uint8 b, g, r, a;
				src.Get(int32(sx), int32(sy), &b, &g, &r, &a);
				uint8* d = row + x * 4;
				// The transparent colour is recognised by its three colour bytes alone. B_OP_COPY
				// and B_OP_ALPHA do not consult it: the first copies each pixel as it is, the
				// second goes by alpha.
				bool transparent = (space == B_RGB32 || space == B_RGBA32) &&
				                   b == B_TRANSPARENT_32_BIT.blue &&
				                   g == B_TRANSPARENT_32_BIT.green && r == B_TRANSPARENT_32_BIT.red;
				if (space == B_CMAP8)
					transparent = b == B_TRANSPARENT_MAGIC_CMAP8;
				switch (mode) {
					case B_OP_COPY:
						d[0] = b;
						d[1] = g;
						d[2] = r;
						d[3] = a;
						break;
					case B_OP_OVER:
						if (!transparent) {
							d[0] = b;
							d[1] = g;
							d[2] = r;
							d[3] = a;
						}
						break;
					case B_OP_ERASE:
						if (!transparent) {
							d[0] = low.blue;
							d[1] = low.green;
							d[2] = low.red;
							d[3] = low.alpha;
						}
						break;
					case B_OP_INVERT:
						if (!transparent) {
							d[0] = uint8(~d[0]);
							d[1] = uint8(~d[1]);
							d[2] = uint8(~d[2]);
						}
						break;
					case B_OP_ALPHA: {
						// With a constant alpha the high colour's alpha fades the whole image
						// evenly, and the alpha stored in the pixels is not used.
						uint8 alpha =
						    fState.alphaSource == B_CONSTANT_ALPHA ? fState.high.alpha : a;
						_BlendPixel(d, b, g, r, alpha, 255);
						break;
					}
					case B_OP_SELECT:
						break;
					default:
						if (!transparent)
							CombinePixel(mode, d, make_color(r, g, b, a));
						break;
				}
			}
		}
	}
}

void Painter::DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination)
{
	if (bitmap == nullptr || !bitmap->IsValid())
		return;
	BRect bounds = bitmap->Bounds();
	// Bitmap coordinates to pixel indexes; a source beyond the bitmap is cut
	// and the destination with it, one pixel for one.
	BRect s = source.OffsetByCopy(-bounds.left, -bounds.top);
	BRect d = destination;
	float sw = s.Width(), sh = s.Height();
	bool sameSize = std::fabs(sw - d.Width()) < 0.5f && std::fabs(sh - d.Height()) < 0.5f;
	if (sameSize) {
		float maxX = float(bitmap->PixelWidth() - 1), maxY = float(bitmap->PixelHeight() - 1);
		// A source from -3 to 6 drawn to 10 to 19 becomes 0 to 6 drawn to 13 to 19. Moving both by
		// the same amount keeps the sizes equal, so DrawPixels does not start scaling.
		if (s.left < 0) {
			d.left -= s.left;
			s.left = 0;
		}
		if (s.top < 0) {
			d.top -= s.top;
			s.top = 0;
		}
		if (s.right > maxX) {
			d.right -= s.right - maxX;
			s.right = maxX;
		}
		if (s.bottom > maxY) {
			d.bottom -= s.bottom - maxY;
			s.bottom = maxY;
		}
	} else {
		s.left = std::max(s.left, 0.0f);
		s.top = std::max(s.top, 0.0f);
		s.right = std::min(s.right, float(bitmap->PixelWidth() - 1));
		s.bottom = std::min(s.bottom, float(bitmap->PixelHeight() - 1));
	}
	// A source wholly outside the bitmap has been cut to an inverted rect by now and ends here.
	if (!s.IsValid() || !d.IsValid())
		return;
	DrawPixels(static_cast<const uint8*>(bitmap->Bits()), bitmap->PixelWidth(),
	           bitmap->PixelHeight(), bitmap->BytesPerRow(), bitmap->ColorSpace(), s, d);
}

void Painter::DrawBitmap(const BBitmap* bitmap, BPoint where)
{
	if (bitmap == nullptr || !bitmap->IsValid())
		return;
	BRect bounds = bitmap->Bounds();
	// The destination has as many pixels as the bitmap, so the call above treats it as unscaled.
	DrawBitmap(bitmap, bounds,
	           BRect(where.x, where.y, where.x + float(bitmap->PixelWidth() - 1),
	                 where.y + float(bitmap->PixelHeight() - 1)));
}

void Painter::TileBitmap(const BBitmap* bitmap, BRect source, BRect destination, BPoint phase)
{
	if (fBits == nullptr || bitmap == nullptr || !bitmap->IsValid())
		return;
	BRect bounds = bitmap->Bounds();
	int32 sl = RoundCoord(source.left - bounds.left), st = RoundCoord(source.top - bounds.top);
	int32 sr = RoundCoord(source.right - bounds.left), sb = RoundCoord(source.bottom - bounds.top);
	sl = std::max(sl, 0);
	st = std::max(st, 0);
	sr = std::min(sr, bitmap->PixelWidth() - 1);
	sb = std::min(sb, bitmap->PixelHeight() - 1);
	if (sl > sr || st > sb)
		return;
	int32 tw = sr - sl + 1, th = sb - st + 1;
	int32 dl = _DevX(destination.left), dt = _DevY(destination.top);
	int32 dr = _DevX(destination.right), db = _DevY(destination.bottom);
	// The phase is a point where a tile corner falls; the grid of tiles extends from it in all
	// directions.
	int32 px = _DevX(phase.x), py = _DevY(phase.y);
	// Cutting the destination to the buffer first means that the work depends on the visible area
	// and not on the size asked for.
	dl = std::max(dl, 0);
	dt = std::max(dt, 0);
	dr = std::min(dr, fWidth - 1);
	db = std::min(db, fHeight - 1);
	if (dl > dr || dt > db)
		return;
	// The first tile whose right and bottom edges reach the visible area.
	int64 startX = px + FloorDiv(int64(dl) - px, tw) * tw;
	// The start lies at or before the area's edge, less than one tile away. With px = 10, tiles 8
	// wide and dl = 0, FloorDiv(-10, 8) is -2 and startX is -6, so the first tile covers -6 to 1.
	int64 startY = py + FloorDiv(int64(dt) - py, th) * th;
	// Saved so that the narrower clipping below can be undone. A return added after this point
	// needs its own PopState.
	PushState();
	// The values are already buffer coordinates, and ClipToRect adds the origin again, so it is
	// taken off first. The DrawPixels calls below do the same.
	ClipToRect(BRect(float(dl) - fState.origin.x, float(dt) - fState.origin.y,
	                 float(dr) - fState.origin.x, float(db) - fState.origin.y));
	BPoint origin = fState.origin;
	color_space space = bitmap->ColorSpace();
	if (space == B_RGB32 || space == B_RGBA32) {
		// One band of tiles across the whole width, then that band drawn
		// once per tile row: a few calls even for one-pixel tiles.
		int32 dw = dr - dl + 1;
		// The column of the tile that falls on the left edge: with startX = -6 and dl = 0 the band
		// begins with tile column 6 and returns to column 0 after the last one.
		int32 offset = int32(int64(dl) - startX);
		std::vector<uint32> band(size_t(dw) * th);
		for (int32 ty = 0; ty < th; ty++) {
			const uint8* row = static_cast<const uint8*>(bitmap->Bits()) +
			                   ptrdiff_t(st + ty) * bitmap->BytesPerRow();
			const uint32* from = reinterpret_cast<const uint32*>(row) + sl;
			uint32* to = &band[size_t(ty) * dw];
			int32 tx = offset;
			for (int32 x = 0; x < dw; x++) {
				to[x] = from[tx];
				if (++tx == tw)
					tx = 0;
			}
		}
		// The band is as wide as the visible area, so it needs no horizontal shift. The first and
		// last bands may reach past the top and bottom, and the clipping cuts them.
		for (int64 y = startY; y <= db; y += th) {
			float lx = float(dl) - origin.x, ly = float(y) - origin.y;
			DrawPixels(reinterpret_cast<const uint8*>(band.data()), dw, th, dw * 4, space,
			           BRect(0, 0, float(dw - 1), float(th - 1)),
			           BRect(lx, ly, lx + float(dw - 1), ly + float(th - 1)));
		}
		PopState();
		return;
	}
	// Other formats are drawn tile by tile. Whole tiles are passed on even at the border, where
	// the clipping trims them; shortening the rects instead would start scaling in DrawPixels.
	for (int64 y = startY; y <= db; y += th) {
		for (int64 x = startX; x <= dr; x += tw) {
			float lx = float(x) - origin.x, ly = float(y) - origin.y;
			DrawPixels(static_cast<const uint8*>(bitmap->Bits()), bitmap->PixelWidth(),
			           bitmap->PixelHeight(), bitmap->BytesPerRow(), bitmap->ColorSpace(),
			           BRect(float(sl), float(st), float(sr), float(sb)),
			           BRect(lx, ly, lx + float(tw - 1), ly + float(th - 1)));
		}
	}
	PopState();
}
