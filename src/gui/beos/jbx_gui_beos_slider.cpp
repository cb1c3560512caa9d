/*
 * Shows a value as a filled bar and lets the pointer set it. Pointer events go through
 * _SetFromPointer, which converts the position with ValueAt, calls the target and renders; the
 * setters change one field and render. _Render paints the whole bar into an offscreen bitmap and
 * installs that as the view's background, so there is no Draw method.
 */
#include "jbx_gui_beos_slider.h"

#include <Bitmap.h>
#include <Handler.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <Window.h>

#include <algorithm>
#include <cmath>

namespace {

const rgb_color kBarColor = {115, 120, 184, 255};

} // namespace

YSliderView::YSliderView(BRect frame, BMessage* message_, int32 orientation_, uint32 resizingMode,
                         uint32 flags)
    : BView(frame, "sliderview", resizingMode, flags), value(0), max(100), enabled(true),
      orientation(orientation_), message(message_), target(nullptr), tracking(false),
      offscreen(nullptr)
{
}

YSliderView::~YSliderView()
{
	delete offscreen;
}

void YSliderView::AttachedToWindow()
{
	if (Parent() != nullptr)
		SetViewColor(Parent()->ViewColor());
	_Render();
}

void YSliderView::FrameResized(float newWidth, float newHeight)
{
	BView::FrameResized(newWidth, newHeight);
	_Render();
}

void YSliderView::_Render()
{
	// Setters may run before the view is attached; they then store their field, and
	// AttachedToWindow renders it later.
	if (Window() == nullptr)
		return;
	// The view lets go of the old bitmap before that bitmap is deleted.
	ClearViewBitmap();
	delete offscreen;
	BRect bounds = Bounds();
	bounds.OffsetTo(0, 0);
	offscreen = new BBitmap(bounds, B_RGB32, true);
	if (!offscreen->IsValid()) {
		delete offscreen;
		// Null keeps the destructor and the next _Render from deleting the same bitmap twice.
		offscreen = nullptr;
		return;
	}
	BView* draw = new BView(bounds, "draw_view", B_FOLLOW_NONE, B_WILL_DRAW);
	offscreen->AddChild(draw);
	offscreen->Lock();
	float W = bounds.Width(), H = bounds.Height();
	draw->SetHighColor(ViewColor());
	draw->FillRect(bounds);
	draw->SetHighColor(ui_color(B_MENU_ITEM_TEXT_COLOR));
	draw->StrokeRect(bounds);
	// A maximum of 0 would divide by zero; it shows an empty bar.
	double share = max > 0 ? (double)value / (double)max : 0;
	if (enabled && orientation == HORIZONTAL) {
		// Fills from the left inside the one-pixel frame: W 102, value 50 and max 100 give end 50.
		// A value above max is cut off at W - 1 by the next line.
		float end = (float)floor((W - 2) * share);
		end = std::min(end, W - 1);
		if (end >= 1) {
			draw->SetHighColor(kBarColor);
			draw->FillRect(BRect(1, 1, end, H - 1));
		}
	} else if (enabled) {
		// Fills from the bottom up, so a larger value starts higher: H 102, value 25 and max 100
		// give floor(75) + 1 = 76, filling rows 76 to 101.
		float start = max > 0 ? (float)floor((H - 2) * ((double)max - value) / max) + 1 : H;
		start = std::max(start, 1.0f);
		if (start <= H - 1) {
			draw->SetHighColor(kBarColor);
			draw->FillRect(BRect(1, start, W - 1, H - 1));
		}
	}
	// Waits until the drawing has reached the bitmap before the view uses it.
	draw->Sync();
	offscreen->Unlock();
	SetViewBitmap(offscreen, bounds, bounds, B_FOLLOW_ALL_SIDES, B_TILE_BITMAP);
	Invalidate();
}

int32 YSliderView::ValueAt(BPoint where) const
{
	BRect bounds = Bounds();
	float W = bounds.Width(), H = bounds.Height();
	float x = where.x - bounds.left, y = where.y - bounds.top;
	if (orientation == HORIZONTAL) {
		if (x < 0)
			return 0;
		if (x > W || W <= 0)
			return (int32)max;
		// Fractions are cut off: max 200, W 100 and x 25 give 50. Positions outside the view were
		// answered above with 0 or max.
		return (int32)((double)max * x / W);
	}
	if (y < 0)
		return (int32)max;
	if (y > H || H <= 0)
		return 0;
	// The top stands for max and the bottom for 0: max 200, H 100 and y 25 give 150.
	return (int32)((double)max * (1.0 - (double)y / H));
}

void YSliderView::_SetFromPointer(BPoint where)
{
	// The value is set before the call because the receiver reads it. Rendering comes last, so a
	// value the receiver changes in that call is what gets shown.
	value = ValueAt(where);
	if (target != nullptr && message != nullptr)
		target->MessageReceived(message);
	_Render();
}

void YSliderView::MouseDown(BPoint where)
{
	// A press with no current message counts as a primary press; MouseMoved starts from 0 instead,
	// so a move without one does not change the value.
	int32 buttons = B_PRIMARY_MOUSE_BUTTON;
	if (Window() == nullptr)
		return;
	if (Window()->CurrentMessage() != nullptr)
		Window()->CurrentMessage()->FindInt32("buttons", &buttons);
	if ((buttons & B_PRIMARY_MOUSE_BUTTON) == 0 || !enabled)
		return;
	SetMouseEventMask(B_POINTER_EVENTS);
	tracking = true;
	_SetFromPointer(where);
}

void YSliderView::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage)
{
	if (tracking) {
		int32 buttons = 0;
		if (Window() != nullptr && Window()->CurrentMessage() != nullptr)
			Window()->CurrentMessage()->FindInt32("buttons", &buttons);
		if ((buttons & B_PRIMARY_MOUSE_BUTTON) != 0) {
			_SetFromPointer(where);
			return;
		}
	}
	BView::MouseMoved(where, transit, dragMessage);
}

void YSliderView::MouseUp(BPoint where)
{
	(void)where;
	if (tracking)
		SetMouseEventMask(0);
	tracking = false;
}

void YSliderView::SetValue(uint newValue)
{
	value = (int32)newValue;
	_Render();
}

void YSliderView::SetMaxValue(uint newMax)
{
	// The value is left alone, so it may now exceed max; it is then drawn as a full bar.
	max = newMax;
	_Render();
}

void YSliderView::SetEnabled(bool newEnabled)
{
	enabled = newEnabled;
	_Render();
}
