// BTextControl: a label and a one-line text field. The label sits left of
// the divider, the field right of it. The message is sent when the user
// confirms a changed text: Enter, or the focus leaving after a change. The
// modification message (when set) is sent on every edit.
#ifndef _TEXT_CONTROL_H
#define _TEXT_CONTROL_H

#include <Control.h>
#include <TextView.h>

class BTextControl : public BControl {
public:
	BTextControl(BRect frame, const char* name, const char* label, const char* initialText,
	             BMessage* message, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
	             uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	virtual ~BTextControl();

	virtual void SetText(const char* text);
	const char* Text() const;

	virtual void SetModificationMessage(BMessage* message);
	BMessage* ModificationMessage() const { return fModificationMessage; }

	void SetDivider(float position);
	float Divider() const { return fDivider; }

	BTextView* TextView() const { return fText; }

	virtual void SetEnabled(bool enabled);
	virtual void SetLabel(const char* label);
	virtual void MakeFocus(bool focus = true);
	virtual void Draw(BRect updateRect);
	virtual void AttachedToWindow();
	virtual void FrameResized(float width, float height);
	virtual void MouseDown(BPoint where);
	virtual void GetPreferredSize(float* width, float* height);

private:
	friend class BPrivate_TextInput;
	void _Layout();
	void _TextEdited();
	void _Confirm();

	BTextView* fText;
	BMessage* fModificationMessage;
	float fDivider;
	bool fChanged;
};

#endif
