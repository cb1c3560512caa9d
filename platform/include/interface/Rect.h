// BRect: a rectangle with inclusive edges. Width() is right - left, so
// (0, 0, 99, 99) covers 100 x 100 pixels. (0, 0, -1, -1) is "no rectangle".
#ifndef _RECT_H
#define _RECT_H

#include <Point.h>

#include <algorithm>

// Stores four independent float edges and derives sizes and corners from them on request.
// Constructors and setters neither sort nor clamp, so edges may be inverted; IsValid is the test
// for that.
class BRect {
public:
	float left;
	float top;
	float right;
	float bottom;

	// Right is below left, so a default rect fails IsValid and its Width() is -1, not 0.
	constexpr BRect() : left(0), top(0), right(-1), bottom(-1) {}
	constexpr BRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
	constexpr BRect(BPoint leftTop, BPoint rightBottom)
	    : left(leftTop.x), top(leftTop.y), right(rightBottom.x), bottom(rightBottom.y)
	{
	}

	void Set(float l, float t, float r, float b)
	{
		left = l;
		top = t;
		right = r;
		bottom = b;
	}

	// One less than the pixels covered: (5, 5, 5, 5) is a single pixel with width 0. Inverted
	// edges give a negative result.
	float Width() const { return right - left; }
	float Height() const { return bottom - top; }
	int32 IntegerWidth() const;
	int32 IntegerHeight() const;
	// Equal edges pass, because a rect one pixel wide or high still covers something.
	bool IsValid() const { return left <= right && top <= bottom; }

	BPoint LeftTop() const { return BPoint(left, top); }
	BPoint RightBottom() const { return BPoint(right, bottom); }
	BPoint LeftBottom() const { return BPoint(left, bottom); }
	BPoint RightTop() const { return BPoint(right, top); }
	// Moves just this corner and so resizes the rect: (0, 0, 9, 9) set to (4, 4) keeps right at 9,
	// and Width() drops from 9 to 5.
	void SetLeftTop(BPoint p)
	{
		left = p.x;
		top = p.y;
	}
	void SetRightBottom(BPoint p)
	{
		right = p.x;
		bottom = p.y;
	}

	BRect& InsetBy(float dx, float dy);
	BRect& InsetBy(BPoint delta) { return InsetBy(delta.x, delta.y); }
	BRect& OffsetBy(float dx, float dy);
	BRect& OffsetBy(BPoint delta) { return OffsetBy(delta.x, delta.y); }
	BRect& OffsetTo(float x, float y);
	BRect& OffsetTo(BPoint p) { return OffsetTo(p.x, p.y); }
	BRect InsetByCopy(float dx, float dy) const;
	BRect OffsetByCopy(float dx, float dy) const;
	BRect OffsetToCopy(float x, float y) const;
	BRect OffsetToCopy(BPoint p) const { return OffsetToCopy(p.x, p.y); }

	bool Contains(BPoint p) const;
	bool Contains(BRect r) const;
	bool Intersects(BRect r) const;

	// Compares edges exactly, so two invalid rects with different edges are unequal.
	bool operator==(const BRect& r) const
	{
		return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
	}
	bool operator!=(const BRect& r) const { return !(*this == r); }
	// Intersection.
	BRect operator&(BRect r) const;
	// Union (smallest rectangle holding both).
	BRect operator|(BRect r) const;
};

#endif
