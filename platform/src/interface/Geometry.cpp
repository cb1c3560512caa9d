/*
 * Point and rectangle arithmetic on float edges. The plain methods change the rectangle and return
 * it for chaining, while the Copy forms do the same work on a copy. Edges count as part of the
 * rectangle.
 */
#include <Rect.h>

#include <cmath>

const BPoint B_ORIGIN(0, 0);

void BPoint::ConstrainTo(BRect rect)
{
	// The lower bound is applied last, so left and top win if the rectangle is inverted.
	x = std::max(std::min(x, rect.right), rect.left);
	y = std::max(std::min(y, rect.bottom), rect.top);
}

int32 BRect::IntegerWidth() const
{
	// Rounds up: a span of 10.2 gives 11.
	return static_cast<int32>(std::ceil(right - left));
}

int32 BRect::IntegerHeight() const
{
	return static_cast<int32>(std::ceil(bottom - top));
}

BRect& BRect::InsetBy(float dx, float dy)
{
	left += dx;
	right -= dx;
	top += dy;
	bottom -= dy;
	return *this;
}

BRect& BRect::OffsetBy(float dx, float dy)
{
	left += dx;
	right += dx;
	top += dy;
	bottom += dy;
	return *this;
}

BRect& BRect::OffsetTo(float x, float y)
{
	// The far edges are set first, while Width() and Height() can still use the old left and top.
	right = x + Width();
	bottom = y + Height();
	left = x;
	top = y;
	return *this;
}

BRect BRect::InsetByCopy(float dx, float dy) const
{
	BRect copy(*this);
	return copy.InsetBy(dx, dy);
}

BRect BRect::OffsetByCopy(float dx, float dy) const
{
	BRect copy(*this);
	return copy.OffsetBy(dx, dy);
}

BRect BRect::OffsetToCopy(float x, float y) const
{
	BRect copy(*this);
	return copy.OffsetTo(x, y);
}

bool BRect::Contains(BPoint p) const
{
	return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
}

bool BRect::Contains(BRect r) const
{
	return r.left >= left && r.right <= right && r.top >= top && r.bottom <= bottom;
}

bool BRect::Intersects(BRect r) const
{
	if (!IsValid() || !r.IsValid())
		return false;
	// Rectangles that share just an edge do intersect.
	return !(r.left > right || r.right < left || r.top > bottom || r.bottom < top);
}

BRect BRect::operator&(BRect r) const
{
	// Without overlap the result is inverted, with left > right or top > bottom.
	return BRect(std::max(left, r.left), std::max(top, r.top), std::min(right, r.right),
	             std::min(bottom, r.bottom));
}

BRect BRect::operator|(BRect r) const
{
	return BRect(std::min(left, r.left), std::min(top, r.top), std::max(right, r.right),
	             std::max(bottom, r.bottom));
}
