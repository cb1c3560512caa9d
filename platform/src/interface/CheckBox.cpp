#include <CheckBox.h>

#include <InterfaceDefs.h>

#include "StylePainter.h"

#include <cmath>

using BPrivate::StylePainter;

namespace {

// The 12 x 12 box at the left, centred on the label's line.
BRect BoxFrame(BView* view)
{
	font_height fh;
	view->GetFontHeight(&fh);
	float textHeight = ceilf(fh.ascent) + ceilf(fh.descent);
	float baseline = StylePainter::CenteredBaseline(view, view->Bounds());
	float top = floorf(baseline - ceilf(fh.ascent) + (textHeight - 13) / 2);
	return BRect(1, top, 13, top + 12);
}

} // namespace

BCheckBox::BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
                     uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags | B_WILL_DRAW), fPressed(false)
{
}

BCheckBox::~BCheckBox() {}

void BCheckBox::Draw(BRect)
{
	uint32 state = 0;
	if (IsEnabled())
		state |= BPrivate::kStateEnabled;
	if (fPressed)
		state |= BPrivate::kStatePressed;
	if (Value() != B_CONTROL_OFF)
		state |= BPrivate::kStateMarked;
	SetHighColor(ViewColor());
	FillRect(Bounds());
	StylePainter::DrawCheckBox(this, BoxFrame(this), state);
	uint32 labelState = state & BPrivate::kStateEnabled;
	if (IsFocus())
		labelState |= BPrivate::kStateFocused;
	StylePainter::DrawLabel(
	    this, Label(),
	    BPoint(BoxFrame(this).right + 6, StylePainter::CenteredBaseline(this, Bounds())),
	    labelState);
}

void BCheckBox::MouseDown(BPoint)
{
	if (!IsEnabled())
		return;
	fPressed = true;
	SetTracking(true);
	SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
	Invalidate();
}

void BCheckBox::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (!IsTracking())
		return;
	bool inside = Bounds().Contains(where);
	if (inside != fPressed) {
		fPressed = inside;
		Invalidate();
	}
}

void BCheckBox::MouseUp(BPoint where)
{
	if (!IsTracking())
		return;
	SetTracking(false);
	fPressed = false;
	if (Bounds().Contains(where) && IsEnabled()) {
		SetValue(Value() == B_CONTROL_OFF ? B_CONTROL_ON : B_CONTROL_OFF);
		Invoke();
	}
	Invalidate();
}

void BCheckBox::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes == 1 && bytes[0] == B_SPACE && IsEnabled()) {
		SetValue(Value() == B_CONTROL_OFF ? B_CONTROL_ON : B_CONTROL_OFF);
		Invoke();
		return;
	}
	BControl::KeyDown(bytes, numBytes);
}

void BCheckBox::SetValue(int32 value)
{
	BControl::SetValue(value != B_CONTROL_OFF ? B_CONTROL_ON : B_CONTROL_OFF);
}

void BCheckBox::GetPreferredSize(float* width, float* height)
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
