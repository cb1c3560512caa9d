// BMenu: a list of BMenuItems drawn as a column (or a row) and shown in a
// window of its own while the user chooses (see BPopUpMenu::Go and
// BMenuField). Items belong to the menu and are deleted with it.
//
// Radio mode keeps at most one item marked. "Label from marked" makes a
// menu field (or the superitem) show the marked item's label.
//
// Threads: change the items from the thread that owns the menu (the window
// that holds the field, or the caller of Go) while the menu is not shown.
#ifndef _MENU_H
#define _MENU_H

#include <Messenger.h>
#include <View.h>

#include <vector>

class BMenuItem;

namespace BPrivate {
class MenuTracker;
}

enum menu_layout { B_ITEMS_IN_ROW = 0, B_ITEMS_IN_COLUMN, B_ITEMS_IN_MATRIX };

class BMenu : public BView {
public:
	explicit BMenu(const char* name, menu_layout layout = B_ITEMS_IN_COLUMN);
	virtual ~BMenu();

	bool AddItem(BMenuItem* item);
	bool AddItem(BMenuItem* item, int32 index);
	// Adds an item that opens submenu.
	bool AddItem(BMenu* submenu);
	bool AddItem(BMenu* submenu, int32 index);
	bool AddSeparatorItem();
	// Removes without deleting.
	bool RemoveItem(BMenuItem* item);
	BMenuItem* RemoveItem(int32 index);
	// Removes count items from index; deletes them when deleteItems.
	bool RemoveItems(int32 index, int32 count, bool deleteItems = false);

	int32 CountItems() const { return (int32)fItems.size(); }
	BMenuItem* ItemAt(int32 index) const;
	BMenu* SubmenuAt(int32 index) const;
	int32 IndexOf(BMenuItem* item) const;
	int32 IndexOf(BMenu* submenu) const;
	// Searches this menu and its submenus.
	BMenuItem* FindItem(const char* label) const;
	BMenuItem* FindItem(uint32 command) const;
	BMenuItem* FindMarked() const;
	int32 FindMarkedIndex() const;

	virtual void SetRadioMode(bool on);
	bool IsRadioMode() const { return fRadioMode; }
	virtual void SetLabelFromMarked(bool on);
	bool IsLabelFromMarked() const { return fLabelFromMarked; }

	// Sets the target of every item (not of submenus' items).
	virtual status_t SetTargetForItems(BHandler* target);
	virtual status_t SetTargetForItems(BMessenger messenger);

	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const;

	menu_layout Layout() const { return fLayout; }
	// The item that holds this menu as its submenu, and its menu.
	BMenuItem* Superitem() const { return fSuperitem; }
	BMenu* Supermenu() const;

	// Size the menu needs for its items (and lays them out).
	virtual void GetPreferredSize(float* width, float* height);
	virtual void Draw(BRect updateRect);
	virtual void AttachedToWindow();
	virtual void MouseDown(BPoint where);
	virtual void MouseUp(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void WindowActivated(bool active);

	// The item under point (menu coordinates), or NULL.
	BMenuItem* ItemAtPoint(BPoint point) const;
	int32 HighlightedIndex() const;

protected:
	// Shows the menu with its top left at screenWhere and waits until the
	// user chooses an item (returned) or dismisses it (NULL). Blocks the
	// calling thread; the menu runs in windows of its own. ownerWindow gets
	// the focus back afterwards; fallbackTarget receives item messages of
	// items without a target when deliver is true.
	BMenuItem* _Track(BPoint screenWhere, bool deliver, const BMessenger& fallbackTarget,
	                  BRect stickyRect);

private:
	friend class BMenuItem;
	friend class BMenuField;
	friend class BPrivate::MenuTracker;
	void _Layout();
	void _ItemMarked(BMenuItem* item);
	void _SetHighlight(int32 index);

	std::vector<BMenuItem*> fItems;
	menu_layout fLayout;
	bool fRadioMode;
	bool fLabelFromMarked;
	bool fEnabled;
	bool fLayoutValid;
	BMenuItem* fSuperitem;
	int32 fHighlight;
	float fMaxContentWidth;
	// Set while the menu is shown; only the first menu of a run (which
	// holds the pointer and the keyboard) passes input to the tracker.
	BPrivate::MenuTracker* fTracker;
	bool fTrackingRoot;
};

#endif
