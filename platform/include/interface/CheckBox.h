// BCheckBox: a box with a cross and a label. A click (or Space) toggles the
// value between B_CONTROL_OFF and B_CONTROL_ON and invokes.
#ifndef _CHECK_BOX_H
#define _CHECK_BOX_H

#include <MarkControl.h>

class BCheckBox : public BPrivate::MarkControl {
public:
	BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
	          uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
	          uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	virtual ~BCheckBox();

	virtual void SetValue(int32 value);

protected:
	virtual void Activated();
	virtual void DrawMark(BRect frame, uint32 state);
};

#endif
