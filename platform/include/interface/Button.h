// BButton: a labelled push button. A press shows it pushed; releasing the
// primary button over it invokes. Space or Enter invokes a focused button;
// Enter anywhere in the window invokes the default button.
#ifndef _BUTTON_H
#define _BUTTON_H

#include <Control.h>

class BButton : public BControl {
public:
	BButton(BRect frame, const char* name, const char* label, BMessage* message,
	        uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
	        uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	virtual ~BButton();

	virtual void Draw(BRect updateRect);
	// Subclasses may override MouseDown to act on the press itself.
	virtual void MouseDown(BPoint where);
	virtual void MouseUp(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void AttachedToWindow();
	virtual void DetachedFromWindow();

	// The default button is drawn with a heavier frame and is invoked by
	// Enter in the window's other controls and text fields. One per window.
	virtual void MakeDefault(bool isDefault);
	bool IsDefault() const { return fDefault; }

	virtual void SetLabel(const char* label);
	virtual void GetPreferredSize(float* width, float* height);
	virtual status_t Invoke(BMessage* message = NULL);

private:
	bool fDefault;
	bool fPressed;
};

#endif
