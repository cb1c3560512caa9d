/*
 * Shows a piece of text over a background colour taken from the parent view. The setters store the
 * new value and invalidate, and Draw then works out the text's position afresh from the current
 * bounds and font.
 */
#include <StringView.h>

#include "StylePainter.h"

#include <cmath>

using BPrivate::StylePainter;

BStringView::BStringView(BRect frame, const char* name, const char* text, uint32 resizingMode,
                         uint32 flags)
    : BView(frame, name, resizingMode, flags | B_WILL_DRAW), fText(text != NULL ? text : ""),
      fAlign(B_ALIGN_LEFT)
{
}

BStringView::~BStringView() {}

void BStringView::SetText(const char* text)
{
	fText = text != NULL ? text : "";
	Invalidate();
}

void BStringView::SetAlignment(alignment flag)
{
	fAlign = flag;
	Invalidate();
}

void BStringView::AttachedToWindow()
{
	BView::AttachedToWindow();
	if (Parent() != NULL) {
		SetViewColor(Parent()->ViewColor());
		SetLowColor(Parent()->ViewColor());
	}
}

void BStringView::Draw(BRect)
{
	if (fText.IsEmpty())
		return;
	BRect b = Bounds();
	float width = StringWidth(fText.String());
	float x = b.left;
	// The + 1 counts the inclusive right edge: bounds 0 to 99 hold 100 pixels, so text 40 wide
	// starts at 30 when centred and at 60 when right aligned.
	if (fAlign == B_ALIGN_CENTER)
		x = floorf(b.left + (b.Width() + 1 - width) / 2);
	else if (fAlign == B_ALIGN_RIGHT)
		x = b.right + 1 - width;
	SetDrawingMode(B_OP_OVER);
	SetHighColor(ui_color(B_PANEL_TEXT_COLOR));
	DrawString(fText.String(), BPoint(x, StylePainter::CenteredBaseline(this, b)));
	SetDrawingMode(B_OP_COPY);
}

void BStringView::GetPreferredSize(float* width, float* height)
{
	font_height fh;
	GetFontHeight(&fh);
	// Either pointer may be NULL.
	if (width != NULL)
		*width = ceilf(StringWidth(fText.String()));
	if (height != NULL)
		*height = ceilf(fh.ascent) + ceilf(fh.descent) + ceilf(fh.leading);
}

void BStringView::ResizeToPreferred()
{
	float w, h;
	GetPreferredSize(&w, &h);
	ResizeTo(w, h);
}
