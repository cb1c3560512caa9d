/*
 * Common behaviour for controls that show a small mark beside a label. Mouse and key hooks keep
 * the pressed state and end in Activated(), while Draw turns the state into flags and calls
 * DrawMark for the mark itself. A press starts tracking, and moves and releases are ignored
 * without it.
 */
#include <MarkControl.h>

#include <InterfaceDefs.h>

#include "StylePainter.h"

#include <cmath>

namespace BPrivate {

MarkControl::MarkControl(BRect frame, const char* name, const char* label, BMessage* message,
                         uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags | B_WILL_DRAW), fPressed(false)
{
}

MarkControl::~MarkControl() {}

// The mark sits at the left, centred on the label's line.
BRect MarkControl::MarkFrame()
{
	font_height fh;
	GetFontHeight(&fh);
	float textHeight = ceilf(fh.ascent) + ceilf(fh.descent);
	float baseline = StylePainter::CenteredBaseline(this, Bounds());
	// With baseline 12, ascent 11 and descent 3 the top is floor(12 - 11 + 0.5) = 1. The mark
	// covers 13 pixels, as both edges count.
	float top = floorf(baseline - ceilf(fh.ascent) + (textHeight - 13) / 2);
	return BRect(1, top, 13, top + 12);
}

void MarkControl::Draw(BRect)
{
	uint32 state = 0;
	if (IsEnabled())
		state |= kStateEnabled;
	if (fPressed)
		state |= kStatePressed;
	if (Value() != B_CONTROL_OFF)
		state |= kStateMarked;
	SetHighColor(ViewColor());
	FillRect(Bounds());
	BRect mark = MarkFrame();
	DrawMark(mark, state);
	uint32 labelState = state & kStateEnabled;
	if (IsFocus())
		labelState |= kStateFocused;
	StylePainter::DrawLabel(this, Label(),
	                        BPoint(mark.right + 6, StylePainter::CenteredBaseline(this, Bounds())),
	                        labelState);
}

void MarkControl::MouseDown(BPoint)
{
	if (!IsEnabled())
		return;
	fPressed = true;
	SetTracking(true);
	SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
	Invalidate();
}

void MarkControl::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (!IsTracking())
		return;
	bool inside = Bounds().Contains(where);
	// Redraws just when the pointer crosses the border, so the mark shows whether a release would
	// count.
	if (inside != fPressed) {
		fPressed = inside;
		Invalidate();
	}
}

void MarkControl::MouseUp(BPoint where)
{
	if (!IsTracking())
		return;
	// The press is fully undone before Activated() runs, and a release outside the bounds ends
	// here without activating.
	SetTracking(false);
	fPressed = false;
	Invalidate();
	if (Bounds().Contains(where) && IsEnabled())
		Activated();
}

void MarkControl::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes == 1 && bytes[0] == B_SPACE && IsEnabled()) {
		Activated();
		return;
	}
	BControl::KeyDown(bytes, numBytes);
}

// The label starts at 13 + 6, matching Draw, with 3 pixels spare. The height is at least 16 pixel
// rows, returned less 1 because it is a distance between edges.
void MarkControl::GetPreferredSize(float* width, float* height)
{
	font_height fh;
	GetFontHeight(&fh);
	float h = ceilf(fh.ascent) + ceilf(fh.descent) + 4;
	if (h < 16)
		h = 16;
	if (width != NULL)
		*width = 13 + 6 + ceilf(StringWidth(Label())) + 3;
	if (height != NULL)
		*height = h - 1;
}

} // namespace BPrivate
