#include <RadioButton.h>

#include <InterfaceDefs.h>

#include "StylePainter.h"

#include <cmath>

using BPrivate::StylePainter;

namespace {

BRect CircleFrame(BView* view)
{
	font_height fh;
	view->GetFontHeight(&fh);
	float textHeight = ceilf(fh.ascent) + ceilf(fh.descent);
	float baseline = StylePainter::CenteredBaseline(view, view->Bounds());
	float top = floorf(baseline - ceilf(fh.ascent) + (textHeight - 13) / 2);
	return BRect(1, top, 13, top + 12);
}

} // namespace

BRadioButton::BRadioButton(BRect frame, const char* name, const char* label, BMessage* message,
                           uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags | B_WILL_DRAW), fPressed(false)
{
}

BRadioButton::~BRadioButton() {}

void BRadioButton::Draw(BRect)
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
	StylePainter::DrawRadioButton(this, CircleFrame(this), state);
	uint32 labelState = state & BPrivate::kStateEnabled;
	if (IsFocus())
		labelState |= BPrivate::kStateFocused;
	StylePainter::DrawLabel(
	    this, Label(),
	    BPoint(CircleFrame(this).right + 6, StylePainter::CenteredBaseline(this, Bounds())),
	    labelState);
}

void BRadioButton::SetValue(int32 value)
{
	value = value != B_CONTROL_OFF ? B_CONTROL_ON : B_CONTROL_OFF;
	if (value == B_CONTROL_ON && Parent() != NULL) {
		// One on per parent: the siblings go off.
		for (int32 i = 0; BView* child = Parent()->ChildAt(i); i++) {
			if (child == this)
				continue;
			if (BRadioButton* other = dynamic_cast<BRadioButton*>(child))
				other->BControl::SetValue(B_CONTROL_OFF);
		}
	}
	BControl::SetValue(value);
}

void BRadioButton::MouseDown(BPoint)
{
	if (!IsEnabled())
		return;
	fPressed = true;
	SetTracking(true);
	SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
	Invalidate();
}

void BRadioButton::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (!IsTracking())
		return;
	bool inside = Bounds().Contains(where);
	if (inside != fPressed) {
		fPressed = inside;
		Invalidate();
	}
}

void BRadioButton::MouseUp(BPoint where)
{
	if (!IsTracking())
		return;
	SetTracking(false);
	fPressed = false;
	Invalidate();
	if (Bounds().Contains(where) && IsEnabled() && Value() == B_CONTROL_OFF) {
		SetValue(B_CONTROL_ON);
		Invoke();
	}
}

void BRadioButton::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes == 1 && bytes[0] == B_SPACE && IsEnabled()) {
		if (Value() == B_CONTROL_OFF) {
			SetValue(B_CONTROL_ON);
			Invoke();
		}
		return;
	}
	BControl::KeyDown(bytes, numBytes);
}

void BRadioButton::GetPreferredSize(float* width, float* height)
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
