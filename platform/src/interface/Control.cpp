/*
 * Keeps the label, value and enabled state of a control, asks for a redraw when they are set, and
 * turns an invocation into a message. Invoke() adds the value to a copy of the message and sends
 * it through Messenger(), which falls back to the control's own window when no target is set, as
 * Target() does.
 */
#include <Control.h>

#include <Looper.h>
#include <OS.h>
#include <Window.h>

BControl::BControl(BRect frame, const char* name, const char* label, BMessage* message,
                   uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags), BInvoker(message, NULL, NULL),
      fLabel(label != NULL ? label : ""), fValue(B_CONTROL_OFF), fEnabled(true), fTracking(false),
      fNavigable(false)
{
}

BControl::~BControl() {}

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
	// This return also protects fNavigable: a second disable would find B_NAVIGABLE already
	// cleared and record false, and enabling would not bring it back.
	if (enabled == fEnabled)
		return;
	fEnabled = enabled;
	if (!enabled && IsFocus())
		MakeFocus(false);
	// Keyboard navigation skips disabled controls.
	if (!enabled) {
		// Remembered so that enabling restores the flag only to a control that had it.
		fNavigable = (Flags() & B_NAVIGABLE) != 0;
		SetFlags(Flags() & ~B_NAVIGABLE);
	} else if (fNavigable) {
		SetFlags(Flags() | B_NAVIGABLE);
	}
	Invalidate();
}

BHandler* BControl::Target(BLooper** looper) const
{
	if (!HasTarget()) {
		if (looper != NULL)
			*looper = Window();
		return Window();
	}
	return BInvoker::Target(looper);
}

BMessenger BControl::Messenger() const
{
	if (!HasTarget())
		return Window() != NULL ? BMessenger(Window()) : BMessenger();
	return BInvoker::Messenger();
}

status_t BControl::Invoke(BMessage* message)
{
	const BMessage* source = message != NULL ? message : Message();
	if (source == NULL)
		return B_BAD_VALUE;
	// The value goes into a copy, so repeated invocations do not pile up be:value fields in the
	// stored message.
	BMessage copy = Stamped(*source, this);
	copy.AddInt32("be:value", fValue);
	return SendTo(Messenger(), &copy);
}

void BControl::AttachedToWindow()
{
	// The parent's colour becomes view and low colour, so the control blends into its background.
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
	// Enter goes to the default button first; the key counts as handled only when that call
	// returns true.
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
