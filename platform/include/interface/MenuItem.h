// BMenuItem: one entry of a BMenu: a label with an optional message (posted
// to the target when the item is chosen and the menu delivers messages), a
// mark, an enabled state and optionally a submenu. BSeparatorItem is a
// line between groups of items; it can never be chosen.
#ifndef _MENU_ITEM_H
#define _MENU_ITEM_H

#include <Invoker.h>
#include <Message.h>
#include <Messenger.h>
#include <Rect.h>
#include <String.h>

class BMenu;
class BView;

class BMenuItem : public BInvoker {
public:
	// Takes ownership of message (may be NULL).
	BMenuItem(const char* label, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
	// An item that opens submenu (owned by the item).
	explicit BMenuItem(BMenu* submenu, BMessage* message = NULL);
	virtual ~BMenuItem();

	virtual void SetLabel(const char* label);
	const char* Label() const { return fLabel.String(); }

	virtual void SetEnabled(bool enabled);
	// False also while the menu holding it is disabled.
	bool IsEnabled() const;

	// In a radio-mode menu, marking an item unmarks the others.
	virtual void SetMarked(bool marked);
	bool IsMarked() const { return fMarked; }

	virtual void SetShortcut(char shortcut, uint32 modifiers);
	char Shortcut(uint32* modifiers = NULL) const;

	BMenu* Submenu() const { return fSubmenu; }
	// The menu the item is in.
	BMenu* Menu() const { return fMenu; }
	// The item's rectangle in its menu's coordinates (after layout).
	BRect Frame() const { return fFrame; }

	// The message and target are the BInvoker's. Invoke posts a copy of the
	// message with "when", "source" (the item) and "index" added to the
	// target; InvokeWithFallback to fallback when no target was set.
	// B_BAD_VALUE without a message.
	status_t Invoke(BMessage* message = NULL) override;
	status_t InvokeWithFallback(const BMessenger& fallback);

	// Drawing hooks, called by the menu with its view locked.
	virtual void GetContentSize(float* width, float* height);
	virtual void Draw();
	virtual void DrawContent();
	bool IsSelected() const { return fSelected; }

protected:
	BView* MenuView() const;

private:
	friend class BMenu;
	BString fLabel;
	BMenu* fSubmenu;
	BMenu* fMenu;
	BRect fFrame;
	bool fEnabled;
	bool fMarked;
	bool fSelected;
	char fShortcut;
	uint32 fModifiers;
};

class BSeparatorItem : public BMenuItem {
public:
	BSeparatorItem();
	virtual ~BSeparatorItem();
	virtual void SetEnabled(bool enabled);
	virtual void GetContentSize(float* width, float* height);
	virtual void Draw();
};

#endif
