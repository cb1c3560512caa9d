/*
 * Implements a menu entry that keeps its label, shortcut and state, measures and draws itself in
 * the menu holding it, and sends a message when invoked. fMenu points back to that menu and is
 * NULL while the item is in none, so changes are stored first and a repaint is requested just when
 * the menu is in a window. Both ways of invoking send a stamped copy of the message.
 * BSeparatorItem reuses this as a disabled entry with no label.
 */
#include <MenuItem.h>

#include <Menu.h>
#include <OS.h>

#include "StylePainter.h"

#include <cmath>

using BPrivate::StylePainter;

BMenuItem::BMenuItem(const char* label, BMessage* message, char shortcut, uint32 modifiers)
    : BInvoker(message, NULL, NULL), fLabel(label != NULL ? label : ""), fSubmenu(NULL),
      fMenu(NULL), fEnabled(true), fMarked(false), fSelected(false), fShortcut(shortcut),
      fModifiers(modifiers)
{
}

BMenuItem::BMenuItem(BMenu* submenu, BMessage* message)
    : BInvoker(message, NULL, NULL),
      fLabel(submenu != NULL && submenu->Name() != NULL ? submenu->Name() : ""), fSubmenu(submenu),
      fMenu(NULL), fEnabled(true), fMarked(false), fSelected(false), fShortcut(0), fModifiers(0)
{
	// Links the submenu back to its item. The item also owns the submenu and deletes it in the
	// destructor.
	if (submenu != NULL)
		submenu->fSuperitem = this;
}

BMenuItem::~BMenuItem()
{
	// Leaving the menu first keeps it from holding a pointer to a deleted item.
	if (fMenu != NULL)
		fMenu->RemoveItem(this);
	delete fSubmenu;
}

void BMenuItem::SetLabel(const char* label)
{
	fLabel = label != NULL ? label : "";
	if (fMenu != NULL) {
		// The label width feeds the menu's layout, so the layout becomes stale even while the menu
		// is off screen.
		fMenu->fLayoutValid = false;
		if (fMenu->Window() != NULL)
			fMenu->Invalidate();
	}
}

void BMenuItem::SetEnabled(bool enabled)
{
	fEnabled = enabled;
	if (fMenu != NULL && fMenu->Window() != NULL)
		fMenu->Invalidate();
}

bool BMenuItem::IsEnabled() const
{
	if (!fEnabled)
		return false;
	return fMenu == NULL || fMenu->IsEnabled();
}

void BMenuItem::SetMarked(bool marked)
{
	fMarked = marked;
	// The menu hears about marking but not about unmarking, and fMarked is already set when it
	// does.
	if (marked && fMenu != NULL)
		fMenu->_ItemMarked(this);
	if (fMenu != NULL && fMenu->Window() != NULL)
		fMenu->Invalidate();
}

void BMenuItem::SetShortcut(char shortcut, uint32 modifiers)
{
	fShortcut = shortcut;
	fModifiers = modifiers;
}

char BMenuItem::Shortcut(uint32* modifiers) const
{
	if (modifiers != NULL)
		*modifiers = fModifiers;
	return fShortcut;
}

status_t BMenuItem::Invoke(BMessage* message)
{
	if (message == NULL)
		return InvokeWithFallback(BMessenger());
	if (!HasTarget())
		return B_BAD_PORT_ID;
	BMessage copy = Stamped(*message, this);
	return SendTo(Messenger(), &copy);
}

status_t BMenuItem::InvokeWithFallback(const BMessenger& fallback)
{
	if (Message() == NULL)
		return B_BAD_VALUE;
	BMessage copy = Stamped(*Message(), this);
	// The index goes into the copy, so repeated invocations do not pile up fields in the stored
	// message; -1 means the item is in no menu.
	copy.AddInt32("index", fMenu != NULL ? fMenu->IndexOf(this) : -1);
	return SendTo(HasTarget() ? Messenger() : fallback, &copy);
}

BView* BMenuItem::MenuView() const
{
	return fMenu;
}

void BMenuItem::GetContentSize(float* width, float* height)
{
	BView* view = MenuView();
	font_height fh;
	if (view != NULL) {
		view->GetFontHeight(&fh);
		if (width != NULL)
			*width = ceilf(view->StringWidth(fLabel.String()));
	} else {
		be_plain_font->GetHeight(&fh);
		if (width != NULL)
			*width = ceilf(be_plain_font->StringWidth(fLabel.String()));
	}
	if (height != NULL)
		*height = ceilf(fh.ascent) + ceilf(fh.descent);
}

void BMenuItem::Draw()
{
	DrawContent();
}

void BMenuItem::DrawContent()
{
	BView* view = MenuView();
	if (view == NULL)
		return;
	uint32 state = 0;
	if (IsEnabled())
		state |= BPrivate::kStateEnabled;
	if (fMarked)
		state |= BPrivate::kStateMarked;
	if (fSelected)
		state |= BPrivate::kStateHighlighted;
	StylePainter::DrawMenuItem(view, fFrame, fLabel.String(), state, fSubmenu != NULL, fShortcut);
}

// BSeparatorItem --------------------------------------------------------

BSeparatorItem::BSeparatorItem() : BMenuItem("", NULL)
{
	// The base version is called by name because the override below ignores its argument.
	BMenuItem::SetEnabled(false);
}

BSeparatorItem::~BSeparatorItem() {}

void BSeparatorItem::SetEnabled(bool) {}

void BSeparatorItem::GetContentSize(float* width, float* height)
{
	if (width != NULL)
		*width = 0;
	if (height != NULL)
		*height = 3;
}

void BSeparatorItem::Draw()
{
	if (BView* view = MenuView())
		StylePainter::DrawMenuSeparator(view, Frame());
}
