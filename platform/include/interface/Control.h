// BControl: the base of the standard controls. It keeps a value, a label
// and the enabled state; its BInvoker keeps the message, and Invoke() posts a
// copy of it to the target: the window the control is in, unless SetTarget
// chose another handler or messenger.
//
// Threads: every call runs on the window's thread with the window locked
// (or before the control is attached). SetValue never sends the message;
// the user's actions do, through Invoke.
#ifndef _CONTROL_H
#define _CONTROL_H

#include <Invoker.h>
#include <Message.h>
#include <Messenger.h>
#include <View.h>

enum { B_CONTROL_OFF = 0, B_CONTROL_ON = 1 };

class BControl : public BView, public BInvoker {
public:
	// Takes ownership of message (may be NULL).
	BControl(BRect frame, const char* name, const char* label, BMessage* message,
	         uint32 resizingMode, uint32 flags);
	virtual ~BControl();

	virtual void SetLabel(const char* label);
	const char* Label() const;

	virtual void SetValue(int32 value);
	int32 Value() const { return fValue; }

	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const { return fEnabled; }

	// The target, and the window the control is in while none was set.
	BHandler* Target(BLooper** looper = NULL) const;
	BMessenger Messenger() const;

	// Posts a copy of message (or of Message() when NULL) with "when",
	// "source" (the control) and "be:value" added. B_BAD_VALUE without any
	// message.
	virtual status_t Invoke(BMessage* message = NULL);

	virtual void AttachedToWindow();
	virtual void MakeFocus(bool focus = true);
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void MouseDown(BPoint where);
	virtual void MouseUp(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);

	virtual void GetPreferredSize(float* width, float* height);
	virtual void ResizeToPreferred();

protected:
	// For subclasses that redraw when the value changes without Invalidate
	// doing it twice.
	void SetValueNoUpdate(int32 value) { fValue = value; }
	bool IsTracking() const { return fTracking; }
	void SetTracking(bool tracking) { fTracking = tracking; }

private:
	BString fLabel;
	int32 fValue;
	bool fEnabled;
	bool fTracking;
	bool fNavigable;
};

#endif
