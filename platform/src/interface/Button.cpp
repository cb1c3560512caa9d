/*
 * Implements a push button and keeps track of each window's default button. The mouse methods
 * share fPressed and the control's tracking state, and a click or key ends in Invoke. A button's
 * own fDefault flag says whether it wants to be the default, while the map sDefaults says which
 * button a window uses; attaching, detaching and MakeDefault carry the flag over to the map.
 */
#include <Button.h>

#include <InterfaceDefs.h>
#include <Window.h>

#include "StylePainter.h"

#include <cmath>
#include <map>
#include <mutex>

using BPrivate::StylePainter;

namespace BPrivate {

// The default button of each window (the window kit keeps no such slot).
namespace {
// Windows run in threads of their own but share this one map, so each access takes the lock.
std::mutex sDefaultLock;
std::map<const BWindow*, BButton*> sDefaults;
} // namespace

BButton* DefaultButtonOf(const BWindow* window)
{
	std::lock_guard<std::mutex> guard(sDefaultLock);
	auto it = sDefaults.find(window);
	return it != sDefaults.end() ? it->second : NULL;
}

static void SetDefaultButtonOf(const BWindow* window, BButton* button, bool on)
{
	std::lock_guard<std::mutex> guard(sDefaultLock);
	if (on) {
		sDefaults[window] = button;
	} else {
		auto it = sDefaults.find(window);
		// Removes the entry only if it still names this button, so a late sign-off cannot drop
		// another button that has taken its place.
		if (it != sDefaults.end() && it->second == button)
			sDefaults.erase(it);
	}
}

// Presses the default button of the window that from is in. It returns false when nothing was
// pressed, which includes a disabled or hidden default and the case where from is the default
// itself.
bool InvokeDefaultButton(BView* from)
{
	if (from == NULL || from->Window() == NULL)
		return false;
	BButton* button = DefaultButtonOf(from->Window());
	if (button == NULL || button == from || !button->IsEnabled() || button->IsHidden())
		return false;
	button->Invoke();
	return true;
}

} // namespace BPrivate

BButton::BButton(BRect frame, const char* name, const char* label, BMessage* message,
                 uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags | B_WILL_DRAW), fDefault(false),
      fPressed(false)
{
}

BButton::~BButton()
{
	if (fDefault && Window() != NULL)
		BPrivate::SetDefaultButtonOf(Window(), this, false);
}

void BButton::DetachedFromWindow()
{
	if (fDefault && Window() != NULL)
		BPrivate::SetDefaultButtonOf(Window(), this, false);
	BControl::DetachedFromWindow();
}

void BButton::AttachedToWindow()
{
	BControl::AttachedToWindow();
	// Enters a button that was made the default before it had a window, as BAlert does.
	if (fDefault && Window() != NULL)
		BPrivate::SetDefaultButtonOf(Window(), this, true);
}

void BButton::Draw(BRect)
{
	uint32 state = 0;
	if (IsEnabled())
		state |= BPrivate::kStateEnabled;
	if (fPressed || Value() == B_CONTROL_ON)
		state |= BPrivate::kStatePressed;
	if (IsFocus())
		state |= BPrivate::kStateFocused;
	if (fDefault)
		state |= BPrivate::kStateDefault;
	SetHighColor(ViewColor());
	FillRect(Bounds());
	StylePainter::DrawButton(this, Bounds(), Label(), state);
}

void BButton::MouseDown(BPoint)
{
	if (!IsEnabled())
		return;
	fPressed = true;
	SetTracking(true);
	SetValue(B_CONTROL_ON);
	// Keeps mouse events coming while the pointer is outside the button, so that MouseMoved can
	// lift it and MouseUp can end the tracking.
	SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
	Invalidate();
}

void BButton::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (!IsTracking())
		return;
	bool inside = Bounds().Contains(where);
	// Redraws only when the pointer crosses the edge, not on each move.
	if (inside != fPressed) {
		fPressed = inside;
		SetValue(inside ? B_CONTROL_ON : B_CONTROL_OFF);
		Invalidate();
	}
}

void BButton::MouseUp(BPoint where)
{
	if (!IsTracking())
		return;
	SetTracking(false);
	bool inside = Bounds().Contains(where);
	fPressed = false;
	SetValue(B_CONTROL_OFF);
	Invalidate();
	// Releasing outside the button cancels the click. The value is already off again by the time
	// the message goes out.
	if (inside && IsEnabled())
		Invoke();
}

void BButton::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes == 1 && (bytes[0] == B_SPACE || bytes[0] == B_ENTER) && IsEnabled()) {
		Invoke();
		return;
	}
	BControl::KeyDown(bytes, numBytes);
}

void BButton::MakeDefault(bool isDefault)
{
	if (isDefault == fDefault)
		return;
	fDefault = isDefault;
	if (Window() != NULL) {
		if (isDefault) {
			// The old default must be looked up before this button is registered, or the lookup
			// would find this button and switch it off again. The nested call clears the old
			// button's flag and map entry and goes no further.
			if (BButton* old = BPrivate::DefaultButtonOf(Window()))
				old->MakeDefault(false);
		}
		BPrivate::SetDefaultButtonOf(Window(), this, isDefault);
	}
	// The frame keeps its size although the preferred size changes with the flag, so resizing is
	// left to the caller.
	Invalidate();
}

void BButton::SetLabel(const char* label)
{
	BControl::SetLabel(label);
}

void BButton::GetPreferredSize(float* width, float* height)
{
	font_height fh;
	GetFontHeight(&fh);
	// A label 40 pixels wide gives 60, which the minimum raises to 75; the result reported is 74.
	float w = ceilf(StringWidth(Label())) + 20;
	if (w < 75)
		w = 75;
	float h = ceilf(fh.ascent) + ceilf(fh.descent) + 10;
	if (fDefault) {
		w += 2 * StylePainter::DefaultButtonInset();
		h += 2 * StylePainter::DefaultButtonInset();
	}
	// Frames count from 0, so a button of w pixels is w - 1 wide.
	if (width != NULL)
		*width = w - 1;
	if (height != NULL)
		*height = h - 1;
}

status_t BButton::Invoke(BMessage* message)
{
	return BControl::Invoke(message);
}
