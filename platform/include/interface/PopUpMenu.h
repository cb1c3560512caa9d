// BPopUpMenu: a menu opened at a screen point. Go() is synchronous: the
// calling thread (usually a window's thread, with its window locked) waits
// while the menu takes the pointer and the keyboard in a window of its own;
// it returns the chosen item, or NULL when the user dismissed the menu
// (Escape, a click outside). Disabled items and separators cannot be
// chosen. In radio mode the chosen item becomes marked.
#ifndef _POP_UP_MENU_H
#define _POP_UP_MENU_H

#include <Menu.h>

class BPopUpMenu : public BMenu {
public:
	BPopUpMenu(const char* name, bool radioMode = true, bool labelFromMarked = true,
	           menu_layout layout = B_ITEMS_IN_COLUMN);
	virtual ~BPopUpMenu();

	// deliversMessage: the chosen item's message is posted to its target
	// (or to the calling window). A release of a button held when Go was
	// called does not choose inside clickToOpen (screen coordinates) or
	// right at the opening point, so a click that opened the menu does not
	// also pick its first item. asynchronous is not supported and is
	// treated as synchronous.
	BMenuItem* Go(BPoint screenPoint, bool deliversMessage = false, bool openAnyway = false,
	              bool asynchronous = false);
	BMenuItem* Go(BPoint screenPoint, bool deliversMessage, bool openAnyway, BRect clickToOpen,
	              bool asynchronous = false);

	void SetAsyncAutoDestruct(bool state) { fAutoDestruct = state; }
	bool AsyncAutoDestruct() const { return fAutoDestruct; }

private:
	bool fAutoDestruct;
};

#endif
