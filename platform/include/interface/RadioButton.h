// BRadioButton: one of a group of exclusive choices. The group is the
// button's siblings: turning one on turns every other radio button with the
// same parent off. Clicking an "on" button changes nothing and sends nothing.
#ifndef _RADIO_BUTTON_H
#define _RADIO_BUTTON_H

#include <MarkControl.h>

class BRadioButton : public BPrivate::MarkControl {
public:
	BRadioButton(BRect frame, const char* name, const char* label, BMessage* message,
	             uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
	             uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	virtual ~BRadioButton();

	// Turning a button on turns its siblings off (without messages).
	virtual void SetValue(int32 value);

protected:
	virtual void Activated();
	virtual void DrawMark(BRect frame, uint32 state);
};

#endif
