/*
 * Draws a frame around its children with an optional label, either text or a view, set into the
 * top line. Setting one kind replaces the other, and _TopInset moves the line down to the label's
 * middle for Draw.
 */
#include <Box.h>

#include <Font.h>

#include "StylePainter.h"

#include <cmath>

using BPrivate::StylePainter;

namespace {
const float kLabelLeft = 10;
}

BBox::BBox(BRect frame, const char* name, uint32 resizingMode, uint32 flags, border_style border)
    : BView(frame, name, resizingMode, flags | B_WILL_DRAW | B_FRAME_EVENTS), fBorder(border),
      fHasLabel(false), fLabelView(NULL)
{
	SetFont(be_bold_font);
}

BBox::~BBox() {}

void BBox::SetBorder(border_style border)
{
	fBorder = border;
	Invalidate();
}

void BBox::SetLabel(const char* label)
{
	// The box owns its label view, so replacing it deletes it.
	if (fLabelView != NULL) {
		RemoveChild(fLabelView);
		delete fLabelView;
		fLabelView = NULL;
	}
	// Keeps NULL apart from an empty string: Label returns NULL for the first and "" for the
	// second.
	fHasLabel = label != NULL;
	fLabel = label != NULL ? label : "";
	Invalidate();
}

status_t BBox::SetLabel(BView* viewLabel)
{
	// Setting the same view again has to stop here, or the next call would delete it.
	if (viewLabel == fLabelView)
		return B_OK;
	SetLabel((const char*)NULL);
	if (viewLabel != NULL) {
		fLabelView = viewLabel;
		fLabelView->MoveTo(kLabelLeft, 0);
		AddChild(fLabelView);
	}
	Invalidate();
	return B_OK;
}

const char* BBox::Label() const
{
	return fHasLabel ? fLabel.String() : NULL;
}

float BBox::_TopInset() const
{
	// The frame's top line runs through the middle of the label.
	if (fLabelView != NULL)
		return floorf(fLabelView->Frame().Height() / 2);
	if (fHasLabel) {
		font_height fh;
		GetFontHeight(&fh);
		// An ascent of 10.2 and a descent of 3 round up to 11 + 3, which puts the line at 7.
		return floorf((ceilf(fh.ascent) + ceilf(fh.descent)) / 2);
	}
	return 0;
}

void BBox::AttachedToWindow()
{
	BView::AttachedToWindow();
	if (Parent() != NULL) {
		// Draw erases the line behind the text with the view colour, so it has to match the
		// parent's.
		SetViewColor(Parent()->ViewColor());
		SetLowColor(Parent()->ViewColor());
	}
}

void BBox::FrameResized(float, float)
{
	// The frame follows the bounds, so a new size needs a full redraw; B_FRAME_EVENTS in the
	// constructor makes this hook run.
	Invalidate();
}

void BBox::Draw(BRect)
{
	BRect frame = Bounds();
	frame.top += _TopInset();
	StylePainter::DrawBoxFrame(this, frame, fBorder);
	if (fHasLabel && !fLabel.IsEmpty()) {
		font_height fh;
		GetFontHeight(&fh);
		float width = StringWidth(fLabel.String());
		// Clear the frame line behind the text.
		SetHighColor(ViewColor());
		FillRect(
		    BRect(kLabelLeft - 2, 0, kLabelLeft + width + 1, ceilf(fh.ascent) + ceilf(fh.descent)));
		StylePainter::DrawLabel(this, fLabel.String(), BPoint(kLabelLeft, ceilf(fh.ascent)),
		                        BPrivate::kStateEnabled);
	}
}
