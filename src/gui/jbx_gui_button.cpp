#include "jbx_gui_button.h"

#include <Bitmap.h>
#include <Message.h>
#include <Window.h>

YButton::YButton(BRect frame, YString name, YString message_, YHandler* handler_, BBitmap* image,
                 BBitmap* spare_, BRect unused, uint32 resizingMode)
    : YToolTipView(frame, name.String(), resizingMode, B_WILL_DRAW | B_FRAME_EVENTS),
      message(message_), spare(spare_), position(0), handler(handler_), marked(false),
      offscreen(nullptr), drawView(nullptr), fHover(false)
{
	(void)unused;
	BBitmap* images[] = {image};
	_Init(name, images, 1);
}

YButton::YButton(BRect frame, YString name, YString message_, YHandler* handler_, BBitmap* image0,
                 BBitmap* image1, BBitmap* spare_, BRect unused, uint32 resizingMode)
    : YToolTipView(frame, name.String(), resizingMode, B_WILL_DRAW | B_FRAME_EVENTS),
      message(message_), spare(spare_), position(0), handler(handler_), marked(false),
      offscreen(nullptr), drawView(nullptr), fHover(false)
{
	(void)unused;
	BBitmap* images[] = {image0, image1};
	_Init(name, images, 2);
}

YButton::YButton(BRect frame, YString name, YString message_, YHandler* handler_, BBitmap* image0,
                 BBitmap* image1, BBitmap* image2, BBitmap* spare_, BRect unused,
                 uint32 resizingMode)
    : YToolTipView(frame, name.String(), resizingMode, B_WILL_DRAW | B_FRAME_EVENTS),
      message(message_), spare(spare_), position(0), handler(handler_), marked(false),
      offscreen(nullptr), drawView(nullptr), fHover(false)
{
	(void)unused;
	BBitmap* images[] = {image0, image1, image2};
	_Init(name, images, 3);
}

void YButton::_Init(YString name, BBitmap* const* images, int count)
{
	for (int i = 0; i < 4; i++)
		states[i] = i < count ? images[i] : nullptr;
	states[3] = nullptr;
	SetToolTipText(name.String());
	if (states[0] != nullptr) {
		BRect b = states[0]->Bounds();
		ResizeTo(b.Width() + 6, b.Height() + 6);
	}
}

YButton::~YButton()
{
	// The draw view belongs to the bitmap.
	delete offscreen;
}

void YButton::AttachedToWindow()
{
	if (Parent() != nullptr)
		SetViewColor(Parent()->ViewColor());
	UpdateBitmap(false);
}

void YButton::Draw(BRect updateRect)
{
	(void)updateRect;
}

void YButton::UpdateBitmap(bool hover)
{
	if (Window() == nullptr)
		return;
	fHover = hover;
	ClearViewBitmap();
	delete offscreen;
	offscreen = nullptr;
	drawView = nullptr;

	BRect bounds = Bounds();
	bounds.OffsetTo(0, 0);
	offscreen = new BBitmap(bounds, B_RGB32, true);
	if (!offscreen->IsValid()) {
		delete offscreen;
		offscreen = nullptr;
		return;
	}
	drawView = new BView(bounds, "draw_view", B_FOLLOW_NONE, B_WILL_DRAW);
	offscreen->AddChild(drawView);
	offscreen->Lock();
	drawView->SetDrawingMode(B_OP_ALPHA);
	drawView->SetBlendingMode(B_PIXEL_ALPHA, B_ALPHA_OVERLAY);
	drawView->SetHighColor(ViewColor());
	drawView->FillRect(bounds);
	if (hover) {
		drawView->SetHighColor(240, 240, 240);
		drawView->FillRoundRect(bounds, 4, 4);
		drawView->SetHighColor(153, 153, 153);
		drawView->StrokeRoundRect(bounds, 4, 4);
	}
	if (marked) {
		drawView->SetHighColor(240, 240, 240);
		drawView->FillRoundRect(bounds.InsetByCopy(2, 2), 4, 4);
	}
	if (position < 3 && states[position] != nullptr)
		drawView->DrawBitmap(states[position], BPoint(3, 3));
	drawView->Sync();
	offscreen->Unlock();
	SetViewBitmap(offscreen, bounds, bounds, B_FOLLOW_ALL_SIDES, B_TILE_BITMAP);
	Invalidate();
}

void YButton::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage)
{
	bool active = Window() != nullptr && Window()->IsActive();
	if (active && Bounds().Contains(where)) {
		if (EventMask() == 0)
			SetMouseEventMask(B_POINTER_EVENTS);
		if (!fHover)
			UpdateBitmap(true);
	} else if (Window() != nullptr) {
		// The hover's pointer capture ends outside and whenever another window
		// is active, so that it never takes that window's clicks.
		if (EventMask() != 0)
			SetMouseEventMask(0);
		if (fHover)
			UpdateBitmap(false);
	}
	YToolTipView::MouseMoved(where, transit, dragMessage);
}

void YButton::MouseDown(BPoint where)
{
	int32 buttons = B_PRIMARY_MOUSE_BUTTON;
	if (Window() != nullptr && Window()->CurrentMessage() != nullptr)
		Window()->CurrentMessage()->FindInt32("buttons", &buttons);
	if ((buttons & B_PRIMARY_MOUSE_BUTTON) == 0)
		return;
	// A press the hover capture brought from outside is not a press of this
	// button.
	if (!Bounds().Contains(where)) {
		SetMouseEventMask(0);
		UpdateBitmap(false);
		return;
	}
	position = (position + 1 < 4 && states[position + 1] != nullptr) ? position + 1 : 0;
	SetMouseEventMask(0);
	UpdateBitmap(false);
	if (handler != nullptr)
		handler->YMessageReceived(message, position);
}

void YButton::MouseUp(BPoint where)
{
	MouseMoved(where, B_INSIDE_VIEW, nullptr);
}

void YButton::FrameResized(float newWidth, float newHeight)
{
	YToolTipView::FrameResized(newWidth, newHeight);
	UpdateBitmap(false);
}

void YButton::SetPos(uint newPosition)
{
	position = newPosition;
	UpdateBitmap(false);
}

void YButton::SetMarked(bool newMarked)
{
	marked = newMarked;
	UpdateBitmap(false);
}
