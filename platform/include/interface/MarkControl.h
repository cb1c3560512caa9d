// BPrivate::MarkControl: what check boxes and radio buttons share: a 13 x 13
// mark at the left of the label, pressing with the pointer held inside, and
// Space. Subclasses draw their mark and say what a click does.
#ifndef _MARK_CONTROL_H
#define _MARK_CONTROL_H

#include <Control.h>

namespace BPrivate {

class MarkControl : public BControl {
public:
	MarkControl(BRect frame, const char* name, const char* label, BMessage* message,
	            uint32 resizingMode, uint32 flags);
	virtual ~MarkControl();

	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void MouseUp(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void GetPreferredSize(float* width, float* height);

protected:
	// The user clicked the control or pressed Space on it (window thread,
	// window locked).
	virtual void Activated() = 0;
	// Draws the mark into frame with the style painter's state flags.
	virtual void DrawMark(BRect frame, uint32 state) = 0;

private:
	BRect MarkFrame();

	bool fPressed;
};

} // namespace BPrivate

#endif
