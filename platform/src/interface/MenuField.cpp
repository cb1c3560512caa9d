/*
 * Shows a text label with a button to its right that opens a menu; fDivider is the x position
 * where the button begins. MenuFrame works out the button rectangle afresh from the font, the item
 * labels and the bounds, so drawing, hit testing, opening and the preferred size share one
 * geometry. Mouse and key input both end in _OpenMenu, which lets the menu track and then
 * repaints, since the shown choice may have changed. The field deletes its menu, so the menu must
 * come from new and have no other owner.
 */
#include <MenuField.h>

#include <MenuItem.h>
#include <Window.h>

#include "StylePainter.h"

#include <algorithm>
#include <cmath>

using BPrivate::StylePainter;

BMenuField::BMenuField(BRect frame, const char* name, const char* label, BMenu* menu,
                       uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags | B_WILL_DRAW), fMenu(menu),
      fLabel(label != NULL ? label : ""), fDivider(0), fEnabled(true)
{
	// The divider follows the label just once, here; SetLabel leaves it where it is. A label 50.3
	// wide gives 51 + 8 = 59.
	if (!fLabel.IsEmpty())
		fDivider = ceilf(StringWidth(fLabel.String())) + 8;
}

BMenuField::~BMenuField()
{
	delete fMenu;
}

void BMenuField::SetLabel(const char* label)
{
	fLabel = label != NULL ? label : "";
	Invalidate();
}

void BMenuField::SetDivider(float position)
{
	fDivider = floorf(position);
	Invalidate();
}

void BMenuField::SetEnabled(bool enabled)
{
	if (enabled == fEnabled)
		return;
	fEnabled = enabled;
	if (fMenu != NULL)
		fMenu->SetEnabled(enabled);
	// MakeFocus(false) still works although fEnabled is already false, because its guard refuses
	// just the gaining of focus.
	if (!enabled && IsFocus())
		MakeFocus(false);
	SetFlags(enabled ? (Flags() | B_NAVIGABLE) : (Flags() & ~B_NAVIGABLE));
	Invalidate();
}

BRect BMenuField::MenuFrame() const
{
	BRect b = Bounds();
	font_height fh;
	GetFontHeight(&fh);
	// An ascent of 9.2 and a descent of 2.4 give 10 + 3 + 7 = 20; in a view 26 pixels high the
	// button then starts at (26 - 20) / 2 = 3.
	float h = ceilf(fh.ascent) + ceilf(fh.descent) + 7;
	float top = std::max(0.0f, floorf((b.Height() + 1 - h) / 2));
	float width = 0;
	if (fMenu != NULL) {
		width = ceilf(StringWidth(MenuLabel())) + 28;
		// As wide as the widest choice, within the field.
		for (int32 i = 0; i < fMenu->CountItems(); i++)
			width = std::max(width, ceilf(StringWidth(fMenu->ItemAt(i)->Label())) + 28);
	}
	float right = std::min(b.right, fDivider + std::max(width, 40.0f));
	return BRect(fDivider, top, right, top + h - 1);
}

const char* BMenuField::MenuLabel() const
{
	if (fMenu == NULL)
		return "";
	if (fMenu->IsLabelFromMarked()) {
		// With no marked item the menu's own name serves as the text.
		if (BMenuItem* marked = fMenu->FindMarked())
			return marked->Label();
	}
	return fMenu->Name() != NULL ? fMenu->Name() : "";
}

void BMenuField::AttachedToWindow()
{
	BView::AttachedToWindow();
	if (Parent() != NULL) {
		SetViewColor(Parent()->ViewColor());
		SetLowColor(Parent()->ViewColor());
	}
}

void BMenuField::Draw(BRect)
{
	SetHighColor(ViewColor());
	FillRect(Bounds());
	BRect menuFrame = MenuFrame();
	uint32 state = fEnabled ? BPrivate::kStateEnabled : 0;
	if (IsFocus() && Window() != NULL && Window()->IsActive())
		state |= BPrivate::kStateFocused;
	if (!fLabel.IsEmpty()) {
		StylePainter::DrawLabel(
		    this, fLabel.String(),
		    BPoint(3, StylePainter::CenteredBaseline(this, menuFrame.InsetByCopy(0, 1))),
		    state & BPrivate::kStateEnabled);
	}
	StylePainter::DrawMenuFieldButton(this, menuFrame, MenuLabel(), state);
}

void BMenuField::_OpenMenu()
{
	if (fMenu == NULL || !fEnabled)
		return;
	BRect menuFrame = ConvertToScreen(MenuFrame());
	// The marked choice opens over the button; otherwise the menu drops below.
	BPoint where(menuFrame.left, menuFrame.bottom + 1);
	BMessenger fallback(Window());
	fMenu->_Track(where, true, fallback, menuFrame);
	Invalidate();
}

void BMenuField::MouseDown(BPoint where)
{
	if (!fEnabled || fMenu == NULL)
		return;
	// The button frame starts at fDivider, so this ignores clicks left of the divider, while a
	// click right of it opens the menu even above or below the button.
	if (!MenuFrame().Contains(where) && where.x < fDivider)
		return;
	_OpenMenu();
}

void BMenuField::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes == 1 && (bytes[0] == B_SPACE || bytes[0] == B_ENTER || bytes[0] == B_DOWN_ARROW)) {
		_OpenMenu();
		return;
	}
	BView::KeyDown(bytes, numBytes);
}

void BMenuField::MakeFocus(bool focus)
{
	if (focus && !fEnabled)
		return;
	BView::MakeFocus(focus);
	Invalidate();
}

void BMenuField::GetPreferredSize(float* width, float* height)
{
	BRect menu = MenuFrame();
	if (width != NULL)
		*width = menu.right;
	if (height != NULL)
		*height = menu.Height() + 2;
}
