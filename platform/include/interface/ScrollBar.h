// BScrollBar: a bar that scrolls its target view. The value is where the
// target's bounds start (top for a vertical bar, left for a horizontal
// one); it is clamped to the range, and setting it scrolls the target.
// Arrows step by the small step, the track by the large step (both repeat
// while held), the thumb drags, and the mouse wheel steps by three small
// steps.
#ifndef _SCROLL_BAR_H
#define _SCROLL_BAR_H

#include <InterfaceDefs.h>
#include <View.h>

#include <atomic>
#include <thread>

// Thickness of a scroll bar.
#define B_V_SCROLL_BAR_WIDTH 14.0f
#define B_H_SCROLL_BAR_HEIGHT 14.0f

class BScrollBar : public BView {
public:
	BScrollBar(BRect frame, const char* name, BView* target, float min, float max,
	           orientation direction);
	virtual ~BScrollBar();

	void SetValue(float value);
	float Value() const { return fValue; }
	// Called after the value changed; the default scrolls the target.
	virtual void ValueChanged(float newValue);

	void SetRange(float min, float max);
	void GetRange(float* min, float* max) const;
	void SetSteps(float smallStep, float largeStep);
	void GetSteps(float* smallStep, float* largeStep) const;
	// Visible part of the whole (0 to 1): the thumb's length.
	void SetProportion(float proportion);
	float Proportion() const { return fProportion; }

	void SetTarget(BView* target);
	BView* Target() const { return fTarget; }
	orientation Orientation() const { return fOrientation; }

	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void MouseUp(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	virtual void MessageReceived(BMessage* message);
	virtual void Pulse();
	virtual void AttachedToWindow();
	virtual void DetachedFromWindow();

	// Layout, in the bar's coordinates (for tests and the style painter).
	BRect ThumbFrame() const;
	BRect DecrementArrowFrame() const;
	BRect IncrementArrowFrame() const;

private:
	enum { kNone, kDecrement, kIncrement, kPageUp, kPageDown, kThumb };
	BRect _TrackFrame() const;
	void _Step(int32 part);
	void _StartRepeat();
	void _StopRepeat();

	BView* fTarget;
	orientation fOrientation;
	float fMin, fMax, fValue;
	float fSmallStep, fLargeStep;
	float fProportion;
	int32 fPressed;
	float fThumbGrab;
	// Held arrows and track repeat: a small thread posts steps to the bar
	// while the button is down.
	std::thread fRepeater;
	std::atomic<bool> fRepeating;
};

#endif
