// BPoint: a position in float coordinates, y downwards.
#ifndef _POINT_H
#define _POINT_H

#include <SupportDefs.h>

// Keeps a pair of floats and does its arithmetic one coordinate at a time. BRect is only declared
// here, since Rect.h includes this header for its corners; ConstrainTo can name the type, but
// calling it needs Rect.h.
class BRect;

class BPoint {
public:
	float x;
	float y;

	constexpr BPoint() : x(0), y(0) {}
	constexpr BPoint(float px, float py) : x(px), y(py) {}

	void Set(float px, float py)
	{
		x = px;
		y = py;
	}
	// Moves the point inside rect when it lies outside.
	void ConstrainTo(BRect rect);

	BPoint operator+(const BPoint& other) const { return BPoint(x + other.x, y + other.y); }
	BPoint operator-(const BPoint& other) const { return BPoint(x - other.x, y - other.y); }
	BPoint operator-() const { return BPoint(-x, -y); }
	BPoint& operator+=(const BPoint& other)
	{
		x += other.x;
		y += other.y;
		return *this;
	}
	BPoint& operator-=(const BPoint& other)
	{
		x -= other.x;
		y -= other.y;
		return *this;
	}
	// Exact float comparison: coordinates that differ only by rounding are unequal.
	bool operator==(const BPoint& other) const { return x == other.x && y == other.y; }
	bool operator!=(const BPoint& other) const { return !(*this == other); }
};

extern const BPoint B_ORIGIN;

#endif
