// BRadioButton: one of a group of exclusive choices. The group is the
// button's siblings: turning one on turns every other radio button with the
// same parent off. Clicking an "on" button changes nothing and sends nothing.
#ifndef _RADIO_BUTTON_H
#define _RADIO_BUTTON_H

#include <Control.h>

class BRadioButton : public BControl {
public:
	BRadioButton(BRect frame, const char* name, const char* label, BMessage* message,
	             uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
	             uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	virtual ~BRadioButton();

	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void MouseUp(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	virtual void KeyDown(const char* bytes, int32 numBytes);
	// Turning a button on turns its siblings off (without messages).
	virtual void SetValue(int32 value);
	virtual void GetPreferredSize(float* width, float* height);

private:
	bool fPressed;
};

#endif
