/*
 * Draws a bold label and, from the divider on, a plain value over a grey field, with text
 * positions fixed for the height of 13 that the constructor sets.
 */
#include "jbx_gui_beos_stringview.h"

#include <InterfaceDefs.h>

YStringView::YStringView(BRect frame, YString label_, YString value_, float divider_)
    : YToolTipView(BRect(frame.left, frame.top, frame.right, frame.top + 13), "stringview",
                   B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW),
      label(label_), value(value_), divider(divider_)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	SetToolTipText(value.String());
	if (divider == -1) {
		// Draw uses the bold font for the label, so the width is measured with the same font.
		SetFont(be_bold_font);
		divider = StringWidth(label.String()) + 5;
	}
}

void YStringView::Draw(BRect updateRect)
{
	(void)updateRect;
	SetHighColor(230, 230, 230);
	// The field begins 3 pixels before the value: a divider of 60 starts it at 57.
	FillRect(BRect(divider - 3, 0, Bounds().right, 13));
	SetHighColor(ui_color(B_MENU_ITEM_TEXT_COLOR));
	SetDrawingMode(B_OP_OVER);
	SetFont(be_bold_font);
	DrawString(label.String(), BPoint(0, 11));
	SetFont(be_plain_font);
	DrawString(value.String(), BPoint(divider, 11));
	SetDrawingMode(B_OP_COPY);
}
