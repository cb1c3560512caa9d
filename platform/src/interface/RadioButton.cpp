/*
 * Keeps one radio button on among siblings under the same parent. Activated goes through SetValue,
 * which clears the others before storing its own value.
 */
#include <RadioButton.h>

#include "StylePainter.h"

BRadioButton::BRadioButton(BRect frame, const char* name, const char* label, BMessage* message,
                           uint32 resizingMode, uint32 flags)
    : MarkControl(frame, name, label, message, resizingMode, flags)
{
}

BRadioButton::~BRadioButton() {}

void BRadioButton::SetValue(int32 value)
{
	// Folds nonzero input to B_CONTROL_ON, so 5 counts as on.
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

void BRadioButton::Activated()
{
	// Activating a button that is already on neither clears it nor invokes again.
	if (Value() == B_CONTROL_OFF) {
		SetValue(B_CONTROL_ON);
		Invoke();
	}
}

void BRadioButton::DrawMark(BRect frame, uint32 state)
{
	BPrivate::StylePainter::DrawRadioButton(this, frame, state);
}
