/*
 * A check box with two states: Activated() flips the value before it invokes, so the message
 * carries the new state.
 */
#include <CheckBox.h>

#include "StylePainter.h"

BCheckBox::BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
                     uint32 resizingMode, uint32 flags)
    : MarkControl(frame, name, label, message, resizingMode, flags)
{
}

BCheckBox::~BCheckBox() {}

void BCheckBox::SetValue(int32 value)
{
	// Any value other than B_CONTROL_OFF is stored as on, so 5 becomes B_CONTROL_ON.
	BControl::SetValue(value != B_CONTROL_OFF ? B_CONTROL_ON : B_CONTROL_OFF);
}

void BCheckBox::Activated()
{
	SetValue(Value() == B_CONTROL_OFF ? B_CONTROL_ON : B_CONTROL_OFF);
	Invoke();
}

void BCheckBox::DrawMark(BRect frame, uint32 state)
{
	BPrivate::StylePainter::DrawCheckBox(this, frame, state);
}
