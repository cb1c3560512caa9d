/*
 * Keeps a value between fMin and fMax and scrolls a target view to match it. Arrows, paging, wheel
 * and thumb dragging all end in SetValue, which clamps and then calls ValueChanged. The part
 * rectangles are computed afresh on each call, so drawing and hit testing share one geometry.
 * fPressed holds the pressed part from MouseDown to MouseUp. While that is an arrow or a page
 * area, a helper thread sends kRepeatStep messages, and MessageReceived does the actual stepping.
 */
#include <ScrollBar.h>

#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <Window.h>

#include "StylePainter.h"

#include <algorithm>
#include <cmath>

using BPrivate::StylePainter;

namespace {
const float kMinThumb = 14;
const float kWheelSteps = 3;
const uint32 kRepeatStep = 'sbrp';
// Both times are in microseconds: about 0.3 s before the first repeat, then about 0.05 s between
// repeats.
const bigtime_t kRepeatDelay = 300000;
const bigtime_t kRepeatInterval = 50000;
} // namespace

// A max below min is raised to min, which gives an empty range. The -1 in fProportion makes
// ThumbFrame derive the thumb size from the target.
BScrollBar::BScrollBar(BRect frame, const char* name, BView* target, float min, float max,
                       orientation direction)
    : BView(frame, name,
            direction == B_VERTICAL ? (B_FOLLOW_RIGHT | B_FOLLOW_TOP_BOTTOM)
                                    : (B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM),
            B_WILL_DRAW | B_FRAME_EVENTS),
      fTarget(target), fOrientation(direction), fMin(min), fMax(std::max(min, max)), fValue(min),
      fSmallStep(1), fLargeStep(10), fProportion(-1), fPressed(kNone), fThumbGrab(0),
      fRepeating(false)
{
	SetViewColor(StylePainter::Panel());
}

BScrollBar::~BScrollBar()
{
	_StopRepeat();
}

void BScrollBar::DetachedFromWindow()
{
	_StopRepeat();
	fPressed = kNone;
	BView::DetachedFromWindow();
}

void BScrollBar::_StartRepeat()
{
	// Assigning to a std::thread that is still joinable ends the program, so the earlier one must
	// be joined first.
	_StopRepeat();
	if (Window() == NULL)
		return;
	fRepeating = true;
	BMessenger target(this);
	// The thread only sends messages and reads fRepeating; it never touches the value or the
	// drawing. It uses this, so it has to be joined before the object goes away.
	fRepeater = std::thread([this, target] {
		bigtime_t wait = kRepeatDelay;
		while (fRepeating.load()) {
			// Sleeping in 10 ms slices lets _StopRepeat return soon instead of waiting out the
			// full delay.
			for (bigtime_t slept = 0; slept < wait && fRepeating.load(); slept += 10000)
				snooze(10000);
			if (!fRepeating.load())
				break;
			BMessage step(kRepeatStep);
			if (target.SendMessage(&step) != B_OK)
				break;
			wait = kRepeatInterval;
		}
	});
}

void BScrollBar::_StopRepeat()
{
	// The flag must be cleared before the join, or the loop would keep running and the join would
	// not return.
	fRepeating = false;
	if (fRepeater.joinable())
		fRepeater.join();
}

void BScrollBar::AttachedToWindow()
{
	BView::AttachedToWindow();
}

void BScrollBar::SetValue(float value)
{
	value = std::max(fMin, std::min(fMax, value));
	if (value == fValue)
		return;
	// Stored before ValueChanged, so a nested call with the same value ends at the test above.
	fValue = value;
	ValueChanged(value);
	Invalidate();
}

void BScrollBar::ValueChanged(float newValue)
{
	if (fTarget == NULL)
		return;
	BRect b = fTarget->Bounds();
	if (fOrientation == B_VERTICAL)
		fTarget->ScrollTo(BPoint(b.left, newValue));
	else
		fTarget->ScrollTo(BPoint(newValue, b.top));
}

void BScrollBar::SetRange(float min, float max)
{
	fMin = min;
	fMax = std::max(min, max);
	float clamped = std::max(fMin, std::min(fMax, fValue));
	// The target scrolls only if the old value fell outside the new range: 80 in a range cut to
	// 0..50 becomes 50.
	if (clamped != fValue) {
		fValue = clamped;
		ValueChanged(clamped);
	}
	Invalidate();
}

void BScrollBar::GetRange(float* min, float* max) const
{
	if (min != NULL)
		*min = fMin;
	if (max != NULL)
		*max = fMax;
}

void BScrollBar::SetSteps(float smallStep, float largeStep)
{
	fSmallStep = smallStep;
	fLargeStep = largeStep;
}

void BScrollBar::GetSteps(float* smallStep, float* largeStep) const
{
	if (smallStep != NULL)
		*smallStep = fSmallStep;
	if (largeStep != NULL)
		*largeStep = fLargeStep;
}

void BScrollBar::SetProportion(float proportion)
{
	// The clamp turns negative input into 0, so after one call the automatic size chosen by -1
	// cannot be selected again.
	fProportion = std::max(0.0f, std::min(1.0f, proportion));
	Invalidate();
}

void BScrollBar::SetTarget(BView* target)
{
	fTarget = target;
}

// Layout ----------------------------------------------------------------

BRect BScrollBar::DecrementArrowFrame() const
{
	// The arrow is a square as long as the bar is thick, placed at the top or left end.
	BRect b = Bounds();
	if (fOrientation == B_VERTICAL)
		return BRect(b.left, b.top, b.right, b.top + b.Width());
	return BRect(b.left, b.top, b.left + b.Height(), b.bottom);
}

BRect BScrollBar::IncrementArrowFrame() const
{
	BRect b = Bounds();
	if (fOrientation == B_VERTICAL)
		return BRect(b.left, b.bottom - b.Width(), b.right, b.bottom);
	return BRect(b.right - b.Height(), b.top, b.right, b.bottom);
}

BRect BScrollBar::_TrackFrame() const
{
	BRect b = Bounds();
	BRect dec = DecrementArrowFrame();
	BRect inc = IncrementArrowFrame();
	// Rectangle edges are inclusive, hence the 1 pixel offsets. For a vertical bar with bounds
	// 0..13 by 0..199 the arrows cover 0..13 and 186..199, leaving 14..185 for the track.
	if (fOrientation == B_VERTICAL)
		return BRect(b.left, dec.bottom + 1, b.right, inc.top - 1);
	return BRect(dec.right + 1, b.top, inc.left - 1, b.bottom);
}

BRect BScrollBar::ThumbFrame() const
{
	BRect track = _TrackFrame();
	bool vertical = fOrientation == B_VERTICAL;
	float length = (vertical ? track.Height() : track.Width()) + 1;
	// The default rectangle is invalid, which callers take to mean that there is no thumb.
	if (length <= 0 || fMax <= fMin)
		return BRect();
	float proportion = fProportion;
	if (proportion < 0) {
		// Visible part of the target against the whole scrolled length.
		float visible = 0;
		if (fTarget != NULL)
			visible = (vertical ? fTarget->Bounds().Height() : fTarget->Bounds().Width()) + 1;
		proportion = visible > 0 ? visible / (visible + fMax - fMin) : 0.1f;
	}
	// With a track of 200, 100 visible and a range of 0..300, the proportion is 100 / 400, so the
	// thumb is 50 long. At value 150 it starts at 150 * 150 / 300 = 75.
	float thumb = std::max(kMinThumb, floorf(length * proportion));
	if (thumb > length)
		thumb = length;
	float start = floorf((length - thumb) * (fValue - fMin) / (fMax - fMin));
	if (vertical)
		return BRect(track.left, track.top + start, track.right, track.top + start + thumb - 1);
	return BRect(track.left + start, track.top, track.left + start + thumb - 1, track.bottom);
}

// Drawing ---------------------------------------------------------------

void BScrollBar::Draw(BRect)
{
	bool enabled = fMax > fMin;
	bool vertical = fOrientation == B_VERTICAL;
	StylePainter::DrawScrollBarTrack(this, _TrackFrame(), enabled);
	uint32 base = enabled ? BPrivate::kStateEnabled : 0;
	StylePainter::DrawScrollBarArrow(this, DecrementArrowFrame(),
	                                 vertical ? BPrivate::kArrowUp : BPrivate::kArrowLeft,
	                                 base | (fPressed == kDecrement ? BPrivate::kStatePressed : 0));
	StylePainter::DrawScrollBarArrow(this, IncrementArrowFrame(),
	                                 vertical ? BPrivate::kArrowDown : BPrivate::kArrowRight,
	                                 base | (fPressed == kIncrement ? BPrivate::kStatePressed : 0));
	BRect thumb = ThumbFrame();
	if (thumb.IsValid())
		StylePainter::DrawScrollBarThumb(this, thumb, vertical, base);
}

// Input -----------------------------------------------------------------

void BScrollBar::_Step(int32 part)
{
	switch (part) {
		case kDecrement:
			SetValue(fValue - fSmallStep);
			break;
		case kIncrement:
			SetValue(fValue + fSmallStep);
			break;
		case kPageUp:
			SetValue(fValue - fLargeStep);
			break;
		case kPageDown:
			SetValue(fValue + fLargeStep);
			break;
		default:
			break;
	}
}

void BScrollBar::MouseDown(BPoint where)
{
	if (fMax <= fMin)
		return;
	bool vertical = fOrientation == B_VERTICAL;
	BRect thumb = ThumbFrame();
	if (DecrementArrowFrame().Contains(where))
		fPressed = kDecrement;
	else if (IncrementArrowFrame().Contains(where))
		fPressed = kIncrement;
	else if (thumb.IsValid() && thumb.Contains(where)) {
		fPressed = kThumb;
		// Remembers where inside the thumb the press landed, so that dragging does not make the
		// thumb jump to the pointer.
		fThumbGrab = vertical ? where.y - thumb.top : where.x - thumb.left;
	} else if (thumb.IsValid()) {
		bool before = vertical ? where.y < thumb.top : where.x < thumb.left;
		fPressed = before ? kPageUp : kPageDown;
	} else {
		return;
	}
	// Keeps pointer events coming after the mouse leaves the bar, so a drag goes on and the
	// release is seen.
	SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
	// The first step happens at once, ahead of the repeat delay. For kThumb this call does
	// nothing.
	_Step(fPressed);
	if (fPressed != kThumb)
		_StartRepeat();
	Invalidate();
}

void BScrollBar::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (fPressed != kThumb)
		return;
	bool vertical = fOrientation == B_VERTICAL;
	BRect track = _TrackFrame();
	BRect thumb = ThumbFrame();
	float length = vertical ? track.Height() + 1 : track.Width() + 1;
	float thumbLength = vertical ? thumb.Height() + 1 : thumb.Width() + 1;
	float room = length - thumbLength;
	// A thumb that fills the track leaves no room to drag, and the division below would be by
	// zero.
	if (room <= 0)
		return;
	float pos = (vertical ? where.y - track.top : where.x - track.left) - fThumbGrab;
	// Inverse of the placement in ThumbFrame: with room 150 and range 0..300, position 75 gives
	// 150. Positions outside the track are clamped by SetValue.
	float value = fMin + roundf(pos / room * (fMax - fMin));
	SetValue(value);
}

void BScrollBar::MouseUp(BPoint)
{
	_StopRepeat();
	if (fPressed == kNone)
		return;
	fPressed = kNone;
	Invalidate();
}

void BScrollBar::Pulse() {}

void BScrollBar::MessageReceived(BMessage* message)
{
	if (message->what == kRepeatStep) {
		// A step sent just before the release can still arrive after MouseUp; it is dropped here.
		if (fPressed == kNone || fPressed == kThumb)
			return;
		BPoint where;
		uint32 buttons = 0;
		GetMouse(&where, &buttons, false);
		BRect part = fPressed == kDecrement   ? DecrementArrowFrame()
		             : fPressed == kIncrement ? IncrementArrowFrame()
		                                      : _TrackFrame();
		// Paging stops once the thumb has reached the pointer.
		BRect thumb = ThumbFrame();
		bool pastThumb = (fPressed == kPageUp || fPressed == kPageDown) && thumb.Contains(where);
		// Outside the pressed part the steps pause, but the thread runs on, so they resume when
		// the pointer returns.
		if (part.Contains(where) && !pastThumb)
			_Step(fPressed);
		return;
	}
	if (message->what == B_MOUSE_WHEEL_CHANGED) {
		float dx = 0, dy = 0;
		message->FindFloat("be:wheel_delta_x", &dx);
		message->FindFloat("be:wheel_delta_y", &dy);
		// The bar prefers the delta of its own axis and falls back to the other. A delta of 1 with
		// a small step of 1 moves the value by 3.
		float delta = fOrientation == B_VERTICAL ? (dy != 0 ? dy : dx) : (dx != 0 ? dx : dy);
		if (delta != 0)
			SetValue(fValue + delta * fSmallStep * kWheelSteps);
		return;
	}
	BView::MessageReceived(message);
}
