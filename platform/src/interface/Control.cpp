#include <Control.h>

#include <Looper.h>
#include <OS.h>
#include <Window.h>

BControl::BControl(BRect frame, const char* name, const char* label, BMessage* message,
                   uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags), fLabel(label != NULL ? label : ""),
      fValue(B_CONTROL_OFF), fEnabled(true), fTracking(false), fNavigable(false), fMessage(message),
      fHasTarget(false), fTargetHandler(NULL)
{
}

BControl::~BControl()
{
	delete fMessage;
}

void BControl::SetLabel(const char* label)
{
	fLabel = label != NULL ? label : "";
	Invalidate();
}

const char* BControl::Label() const
{
	return fLabel.String();
}

void BControl::SetValue(int32 value)
{
	if (value == fValue)
		return;
	fValue = value;
	Invalidate();
}

void BControl::SetEnabled(bool enabled)
{
	if (enabled == fEnabled)
		return;
	fEnabled = enabled;
	if (!enabled && IsFocus())
		MakeFocus(false);
	// Keyboard navigation skips disabled controls.
	if (!enabled) {
		fNavigable = (Flags() & B_NAVIGABLE) != 0;
		SetFlags(Flags() & ~B_NAVIGABLE);
	} else if (fNavigable) {
		SetFlags(Flags() | B_NAVIGABLE);
	}
	Invalidate();
}

status_t BControl::SetMessage(BMessage* message)
{
	if (message != fMessage)
		delete fMessage;
	fMessage = message;
	return B_OK;
}

status_t BControl::SetTarget(const BHandler* handler, const BLooper* looper)
{
	if (handler == NULL && looper == NULL) {
		fHasTarget = false;
		fTargetHandler = NULL;
		fMessenger = BMessenger();
		return B_OK;
	}
	// A handler that is not in a looper yet (a view about to be added) is
	// resolved when the message is sent.
	fHasTarget = true;
	fTargetHandler = handler;
	status_t result = B_OK;
	if (handler == NULL || handler->Looper() != NULL || looper != NULL)
		fMessenger = BMessenger(handler, looper, &result);
	else
		fMessenger = BMessenger();
	return B_OK;
}

status_t BControl::SetTarget(BMessenger messenger)
{
	fHasTarget = true;
	fTargetHandler = NULL;
	fMessenger = messenger;
	return B_OK;
}

BHandler* BControl::Target(BLooper** looper) const
{
	if (!fHasTarget) {
		if (looper != NULL)
			*looper = Window();
		return const_cast<BControl*>(this)->Window();
	}
	if (fTargetHandler != NULL && !fMessenger.IsValid()) {
		if (looper != NULL)
			*looper = fTargetHandler->Looper();
		return const_cast<BHandler*>(fTargetHandler);
	}
	return fMessenger.Target(looper);
}

BMessenger BControl::Messenger() const
{
	if (fHasTarget && fTargetHandler != NULL && !fMessenger.IsValid() &&
	    fTargetHandler->Looper() != NULL)
		return BMessenger(fTargetHandler);
	if (!fHasTarget && Window() != NULL)
		return BMessenger(Window());
	return fMessenger;
}

status_t BControl::Invoke(BMessage* message)
{
	BMessage* source = message != NULL ? message : fMessage;
	if (source == NULL)
		return B_BAD_VALUE;
	BMessage copy(*source);
	copy.AddInt64("when", system_time());
	copy.AddPointer("source", this);
	copy.AddInt32("be:value", fValue);
	BMessenger target = Messenger();
	if (!target.IsValid())
		return B_BAD_PORT_ID;
	return target.SendMessage(&copy);
}

void BControl::AttachedToWindow()
{
	if (Parent() != NULL) {
		SetViewColor(Parent()->ViewColor());
		SetLowColor(Parent()->ViewColor());
	}
	BView::AttachedToWindow();
}

void BControl::MakeFocus(bool focus)
{
	if (focus && !fEnabled)
		return;
	// Losing the focus, the window has already moved it on.
	BView::MakeFocus(focus);
	Invalidate();
}

namespace BPrivate {
bool InvokeDefaultButton(BView* from);
}

void BControl::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes == 1 && bytes[0] == B_ENTER && BPrivate::InvokeDefaultButton(this))
		return;
	BView::KeyDown(bytes, numBytes);
}

void BControl::MouseDown(BPoint where)
{
	BView::MouseDown(where);
}

void BControl::MouseUp(BPoint where)
{
	BView::MouseUp(where);
}

void BControl::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage)
{
	BView::MouseMoved(where, transit, dragMessage);
}

void BControl::GetPreferredSize(float* width, float* height)
{
	if (width != NULL)
		*width = Bounds().Width();
	if (height != NULL)
		*height = Bounds().Height();
}

void BControl::ResizeToPreferred()
{
	float width, height;
	GetPreferredSize(&width, &height);
	ResizeTo(width, height);
}
