/*
 * Wraps a target view in a border with optional scroll bars. FrameAround sizes the outer view from
 * the target's frame, and the constructor then places target and bars in local coordinates using
 * the same border and bar sizes, so the two calculations must stay in step. Scrolling itself is
 * left to the bars, which get the target as theirs; wheel messages are passed on to one of them.
 */
#include <ScrollView.h>

#include <Message.h>

#include "StylePainter.h"

using BPrivate::StylePainter;

namespace {

float BorderSize(border_style border)
{
	switch (border) {
		case B_PLAIN_BORDER:
			return 1;
		case B_FANCY_BORDER:
			return 2;
		default:
			return 0;
	}
}

BRect FrameAround(BView* target, bool horizontal, bool vertical, border_style border)
{
	BRect frame = target != NULL ? target->Frame() : BRect(0, 0, 99, 99);
	float b = BorderSize(border);
	// Negative insets grow the frame. A target of 0..99 each way with a fancy border becomes
	// -2..101, and a vertical bar then moves the right edge to 115.
	frame.InsetBy(-b, -b);
	if (vertical)
		frame.right += B_V_SCROLL_BAR_WIDTH;
	if (horizontal)
		frame.bottom += B_H_SCROLL_BAR_HEIGHT;
	return frame;
}

} // namespace

BScrollView::BScrollView(const char* name, BView* target, uint32 resizingMode, uint32 flags,
                         bool horizontal, bool vertical, border_style border)
    : BView(FrameAround(target, horizontal, vertical, border), name, resizingMode,
            flags | B_WILL_DRAW | B_FRAME_EVENTS),
      fTarget(target), fHorizontal(NULL), fVertical(NULL), fBorder(border)
{
	float b = BorderSize(border);
	BRect bounds = Bounds();
	if (target != NULL) {
		// The target's old position went into the outer frame, so inside this view it starts right
		// after the border.
		target->MoveTo(b, b);
		AddChild(target);
	}
	// Bars are 14 pixels thick and lie inside the border.
	if (vertical) {
		// Continuing that example, the bounds run to 117 across, so the bar covers 102..115,
		// directly beside the target at 2..101. A horizontal bar shortens this one to leave the
		// corner free.
		BRect r(bounds.right - b - (B_V_SCROLL_BAR_WIDTH - 1), b, bounds.right - b,
		        bounds.bottom - b - (horizontal ? B_H_SCROLL_BAR_HEIGHT : 0));
		fVertical = new BScrollBar(r, "_VSB_", target, 0, 1000, B_VERTICAL);
		AddChild(fVertical);
	}
	if (horizontal) {
		BRect r(b, bounds.bottom - b - (B_H_SCROLL_BAR_HEIGHT - 1),
		        bounds.right - b - (vertical ? B_V_SCROLL_BAR_WIDTH : 0), bounds.bottom - b);
		fHorizontal = new BScrollBar(r, "_HSB_", target, 0, 1000, B_HORIZONTAL);
		AddChild(fHorizontal);
	}
	SetViewColor(StylePainter::Panel());
}

BScrollView::~BScrollView() {}

BScrollBar* BScrollView::ScrollBar(orientation direction) const
{
	// Gives NULL for a direction whose bar was not requested.
	return direction == B_VERTICAL ? fVertical : fHorizontal;
}

float BScrollView::_BorderSize() const
{
	return BorderSize(fBorder);
}

void BScrollView::SetBorder(border_style border)
{
	// Keep the bars and the target where they are; only the frame changes
	// its look (the layout was fixed at construction).
	fBorder = border;
	Invalidate();
}

void BScrollView::AttachedToWindow()
{
	BView::AttachedToWindow();
}

void BScrollView::FrameResized(float, float)
{
	Invalidate();
}

void BScrollView::Draw(BRect)
{
	BRect b = Bounds();
	StylePainter::DrawScrollViewFrame(this, b, fBorder);
	if (fVertical != NULL && fHorizontal != NULL) {
		// The corner between the two bars.
		float s = _BorderSize();
		SetHighColor(StylePainter::Panel());
		FillRect(BRect(b.right - s - (B_V_SCROLL_BAR_WIDTH - 1),
		               b.bottom - s - (B_H_SCROLL_BAR_HEIGHT - 1), b.right - s, b.bottom - s));
	}
}

void BScrollView::MessageReceived(BMessage* message)
{
	if (message->what == B_MOUSE_WHEEL_CHANGED) {
		float dx = 0, dy = 0;
		message->FindFloat("be:wheel_delta_x", &dx);
		message->FindFloat("be:wheel_delta_y", &dy);
		BScrollBar* bar = fVertical;
		// The vertical bar comes first. The horizontal one takes over when there is no vertical
		// bar or the wheel moved purely sideways.
		if (bar == NULL || (dy == 0 && dx != 0 && fHorizontal != NULL))
			bar = fHorizontal;
		if (bar != NULL) {
			bar->MessageReceived(message);
			return;
		}
	}
	// Reached for other messages, and for wheel messages when the view has no bars.
	BView::MessageReceived(message);
}
