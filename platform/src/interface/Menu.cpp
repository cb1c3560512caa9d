/*
 * Implements menus: the list of items, their layout and drawing, and the run in which the user
 * chooses one. _Track puts a MenuTracker on the caller's stack, which shows each open menu in a
 * borderless window and blocks in Wait. Meanwhile the root menu's pointer and key hooks pass
 * events to the tracker, which moves the highlight, opens and closes submenus, and calls Finish to
 * wake the caller. The caller then closes the windows, updates a radio menu's mark and, if asked,
 * invokes the item.
 */
#include <Menu.h>

#include <InterfaceDefs.h>
#include <MenuItem.h>
#include <OS.h>
#include <Screen.h>
#include <Window.h>
#include <server/DisplayServer.h>

#include "StylePainter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using BPrivate::StylePainter;

namespace {

const float kFrameInset = 2;  // menu frame and bevel
const float kItemPadding = 6; // above and below an item's text
const float kLabelLeft = 18;  // room for the mark
const float kRightRoom = 24;  // room for the submenu arrow
const float kSeparatorHeight = 8;
const float kStickyDistance = 4; // a release this close to the opening point keeps the menu open

// The borderless window a menu is shown in while the user chooses.
class MenuWindow : public BWindow {
public:
	// The root window alone takes the focus; submenu windows avoid it, so keys keep arriving at
	// the root menu, which passes them to the tracker.
	MenuWindow(BRect frame, bool takesFocus)
	    : BWindow(frame, "menu", B_NO_BORDER_WINDOW_LOOK, B_MODAL_APP_WINDOW_FEEL,
	              B_NOT_MOVABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE |
	                  B_NOT_RESIZABLE | B_WILL_ACCEPT_FIRST_CLICK |
	                  (takesFocus ? 0 : B_AVOID_FOCUS))
	{
	}
	// Closed only by the menu that opened it.
	bool QuitRequested() override { return false; }
};

} // namespace

namespace BPrivate {

// One run of the user choosing from a menu and its submenus. It lives on
// the calling thread's stack; its event handlers run on the root menu
// window's thread (with that window locked), which is the only thread that
// changes it until Finish releases the caller.
class MenuTracker {
public:
	struct Level {
		BMenu* menu;
		MenuWindow* window;
		// Where the window was placed, kept so that hit tests need no window lock.
		BRect screenFrame;
	};

	MenuTracker(BRect stickyRect) : fSticky(stickyRect)
	{
		// Starts at 0, so Wait blocks until Finish releases it.
		fDone = create_sem(0, "menu tracking");
		BPoint where;
		int32 buttons = 0;
		DisplayServer::Default()->GetPointer(&where, &buttons);
		fOpenPoint = where;
		// A button already down means that its release belongs to the click that opened the menu.
		fButtonsAtOpen = buttons != 0;
	}

	~MenuTracker() { delete_sem(fDone); }

	// Opens menu (a level below the current deepest) at screenWhere.
	void Open(BMenu* menu, BPoint screenWhere, float alternativeRight)
	{
		float width, height;
		menu->GetPreferredSize(&width, &height);
		BRect screen = BScreen().Frame();
		BRect frame(screenWhere.x, screenWhere.y, screenWhere.x + width, screenWhere.y + height);
		if (frame.right > screen.right) {
			// A submenu flips to the other side of its parent, a root menu slides back. With
			// alternativeRight 702, width 120 and left 858 the shift is 276, so the submenu spans
			// 582 to 702.
			float shift = alternativeRight >= 0 ? frame.left - (alternativeRight - width)
			                                    : frame.right - screen.right;
			frame.OffsetBy(-shift, 0);
		}
		// The left and top corrections come after the right and bottom ones, so a menu larger than
		// the screen keeps its top left corner visible.
		if (frame.left < screen.left)
			frame.OffsetBy(screen.left - frame.left, 0);
		if (frame.bottom > screen.bottom)
			frame.OffsetBy(0, screen.bottom - frame.bottom);
		if (frame.top < screen.top)
			frame.OffsetBy(0, screen.top - frame.top);

		// Must be read before the level is pushed below.
		bool root = fLevels.empty();
		MenuWindow* window = new MenuWindow(frame, root);
		menu->MoveTo(0, 0);
		menu->ResizeTo(width, height);
		// Set before the window shows, so the first event already finds the tracker.
		menu->fTracker = this;
		menu->fTrackingRoot = root;
		menu->fHighlight = -1;
		window->AddChild(menu);
		fLevels.push_back(Level{menu, window, frame});
		// Focused before it shows (this thread holds the new window until
		// then), so that keys pressed as soon as it is on screen reach it.
		if (root)
			menu->MakeFocus(true);
		window->Show();
		if (root) {
			window->Lock();
			// Hold the pointer: clicks outside the menus close them.
			menu->SetMouseEventMask(B_POINTER_EVENTS, 0);
			window->Unlock();
		}
	}

	// Caller's thread: waits for the choice, then closes every window.
	BMenuItem* Wait()
	{
		// A signal can interrupt the wait without a choice having been made, so it is repeated.
		while (acquire_sem(fDone) == B_INTERRUPTED) {
		}
		// Deepest first, so submenus go before the menus they hang from.
		for (auto it = fLevels.rbegin(); it != fLevels.rend(); ++it)
			_CloseLevel(*it);
		fLevels.clear();
		return fResult;
	}

	// Ends the run with item, or with NULL when the user cancels. The first call wins; the result
	// is stored before the semaphore is released, because the caller reads it as soon as it wakes.
	void Finish(BMenuItem* item)
	{
		if (fFinished)
			return;
		fFinished = true;
		fResult = item;
		if (!fLevels.empty())
			fLevels.front().menu->SetMouseEventMask(0, 0);
		release_sem(fDone);
	}

	bool Finished() const { return fFinished; }

	// Pointer events in screen coordinates, on the root window's thread.
	void MouseMoved(BPoint screen)
	{
		if (fFinished)
			return;
		// Once set, fMoved stays set: going back to the opening point does not make the release
		// sticky again.
		if (fabsf(screen.x - fOpenPoint.x) > kStickyDistance ||
		    fabsf(screen.y - fOpenPoint.y) > kStickyDistance)
			fMoved = true;
		int32 level;
		BMenuItem* item = _ItemAt(screen, &level);
		if (level < 0) {
			// Outside every menu: the deepest one loses its highlight.
			_Highlight(fLevels.size() - 1, -1, false);
			return;
		}
		// Resting on the item whose submenu is open keeps that submenu; another spot in the same
		// menu closes the deeper levels.
		bool onOpenParent = item != NULL && item->Submenu() != NULL &&
		                    (size_t)level + 1 < fLevels.size() &&
		                    fLevels[(size_t)level + 1].menu == item->Submenu();
		if (!onOpenParent)
			_CloseBelow(level);
		Level& l = fLevels[(size_t)level];
		// Disabled items and gaps give -1, which clears the highlight.
		int32 index = item != NULL && item->IsEnabled() ? l.menu->IndexOf(item) : -1;
		_Highlight((size_t)level, index, false);
		if (item != NULL && item->Submenu() != NULL && item->IsEnabled())
			_OpenSubmenu((size_t)level, item);
	}

	void MouseDown(BPoint screen)
	{
		if (fFinished)
			return;
		int32 level;
		_ItemAt(screen, &level);
		// A press outside the open menus cancels at once, without waiting for the release.
		if (level < 0)
			Finish(NULL);
		fPressedInside = level >= 0;
	}

	void MouseUp(BPoint screen)
	{
		if (fFinished)
			return;
		int32 level;
		BMenuItem* item = _ItemAt(screen, &level);
		// Read before fReleased is set, so just the first release can be sticky.
		bool firstRelease = !fReleased;
		fReleased = true;
		// The release of the click that opened the menu chooses nothing.
		bool sticky = firstRelease && fButtonsAtOpen &&
		              (!fMoved || (fSticky.IsValid() && fSticky.Contains(screen)));
		// Lets the user click to open and click again to choose. The release counts as part of the
		// opening click if the pointer stayed within 4 pixels on both axes, or if it ends inside a
		// valid sticky rectangle.
		if (sticky) {
			_Recapture();
			return;
		}
		// Disabled items, separators and items with a submenu do not end the run.
		if (item != NULL && item->IsEnabled() && item->Submenu() == NULL &&
		    dynamic_cast<BSeparatorItem*>(item) == NULL) {
			Finish(item);
			return;
		}
		// Covers press, drag out and release with one button hold. If the last press was inside a
		// menu, letting go outside leaves the menus open.
		if (level < 0 && !fPressedInside) {
			Finish(NULL);
			return;
		}
		_Recapture();
	}

	void KeyDown(const char* bytes, int32 numBytes)
	{
		if (fFinished || numBytes < 1)
			return;
		// Keys act on the deepest open menu, although the root window receives them.
		size_t deepest = fLevels.size() - 1;
		Level& l = fLevels[deepest];
		switch (bytes[0]) {
			case B_ESCAPE:
				Finish(NULL);
				break;
			case B_DOWN_ARROW:
			case B_UP_ARROW: {
				int32 step = bytes[0] == B_DOWN_ARROW ? 1 : -1;
				int32 count = l.menu->CountItems();
				int32 index = l.menu->fHighlight;
				// At most count steps, so a menu without a selectable item ends the search with
				// its highlight unchanged.
				for (int32 n = 0; n < count; n++) {
					// Wraps at both ends: up from index 0 of 5 gives (0 - 1 + 5) % 5 = 4. Without
					// a highlight, down begins at the first item and up at the last.
					index = index < 0 ? (step > 0 ? 0 : count - 1) : (index + step + count) % count;
					BMenuItem* item = l.menu->ItemAt(index);
					if (item->IsEnabled() && dynamic_cast<BSeparatorItem*>(item) == NULL) {
						_Highlight(deepest, index, false);
						break;
					}
				}
				break;
			}
			case B_RIGHT_ARROW: {
				// With no highlight the index is -1 and ItemAt returns NULL.
				BMenuItem* item = l.menu->ItemAt(l.menu->fHighlight);
				if (item != NULL && item->Submenu() != NULL && item->IsEnabled()) {
					_OpenSubmenu(deepest, item);
					// The new submenu is now the deepest level, so this down arrow highlights its
					// first selectable item. Opening appends to fLevels, which can move its
					// elements, so l must not be used after it.
					char down = B_DOWN_ARROW;
					KeyDown(&down, 1);
				}
				break;
			}
			case B_LEFT_ARROW:
				// Closes the deepest submenu; the root menu stays open.
				if (deepest > 0)
					_CloseBelow((int32)deepest - 1);
				break;
			case B_ENTER:
			case B_SPACE: {
				BMenuItem* item = l.menu->ItemAt(l.menu->fHighlight);
				if (item == NULL || !item->IsEnabled())
					break;
				if (item->Submenu() != NULL) {
					_OpenSubmenu(deepest, item);
					char down = B_DOWN_ARROW;
					KeyDown(&down, 1);
				} else {
					Finish(item);
				}
				break;
			}
			default:
				break;
		}
	}

private:
	BMenuItem* _ItemAt(BPoint screen, int32* level)
	{
		// Deepest first, because a submenu overlaps its parent and lies on top there.
		for (int32 i = (int32)fLevels.size() - 1; i >= 0; i--) {
			Level& l = fLevels[(size_t)i];
			if (l.screenFrame.Contains(screen)) {
				*level = i;
				// The menu sits at the window's origin, so subtracting the frame's corner gives
				// menu coordinates. Level is set even if no item is hit, which tells a gap in a
				// menu from a point outside.
				return l.menu->ItemAtPoint(screen - l.screenFrame.LeftTop());
			}
		}
		*level = -1;
		return NULL;
	}

	void _Highlight(size_t level, int32 index, bool keep)
	{
		if (keep || level >= fLevels.size())
			return;
		Level& l = fLevels[level];
		// An unchanged highlight needs neither the window lock nor a redraw.
		if (l.menu->fHighlight == index)
			return;
		if (l.window->Lock()) {
			l.menu->_SetHighlight(index);
			l.window->Unlock();
		}
	}

	// Opens the submenu of item beside its level, after closing a different one that may be open
	// there. If it is open already, nothing happens, so repeated pointer moves do not make it
	// flicker.
	void _OpenSubmenu(size_t level, BMenuItem* item)
	{
		if (fLevels.size() > level + 1 && fLevels[level + 1].menu == item->Submenu())
			return;
		_CloseBelow((int32)level);
		Level& l = fLevels[level];
		BRect itemFrame = item->Frame().OffsetByCopy(l.screenFrame.left, l.screenFrame.top);
		// Raised by the frame inset so that the first item lines up with its parent: an item at 40
		// puts the window at 38 and the first item at 38 + 2. The two windows overlap by 2 pixels.
		Open(item->Submenu(), BPoint(l.screenFrame.right - 2, itemFrame.top - kFrameInset),
		     l.screenFrame.left + 2);
	}

	// Closes every level deeper than level.
	void _CloseBelow(int32 level)
	{
		// Level itself stays open; -1 would close the root as well.
		while ((int32)fLevels.size() > level + 1) {
			_CloseLevel(fLevels.back());
			fLevels.pop_back();
		}
	}

	void _CloseLevel(Level& l)
	{
		if (!l.window->Lock())
			return;
		// The menu is reset and taken out of the window before Quit, which destroys the window and
		// the views still in it. This way the menu survives and can be opened again.
		l.menu->_SetHighlight(-1);
		l.menu->fTracker = NULL;
		l.menu->fTrackingRoot = false;
		l.window->RemoveChild(l.menu);
		// Quit closes the window directly, without asking QuitRequested, which refuses. It also
		// ends the lock taken above, so no Unlock follows.
		l.window->Quit();
	}

	// Asks for pointer events again after a release that leaves the menus open, so that a later
	// click outside still reaches the tracker.
	void _Recapture()
	{
		if (!fLevels.empty())
			fLevels.front().menu->SetMouseEventMask(B_POINTER_EVENTS, 0);
	}

	// Open menus from the root at the front to the deepest submenu at the back.
	std::vector<Level> fLevels;
	sem_id fDone;
	BMenuItem* fResult = NULL;
	bool fFinished = false;
	// Screen area in which the opening click may be released without choosing; an invalid
	// rectangle switches this off.
	BRect fSticky;
	BPoint fOpenPoint;
	bool fButtonsAtOpen = false;
	bool fMoved = false;
	bool fReleased = false;
	// Whether the latest press hit a menu; false until there is one, as when the button was
	// already down at opening.
	bool fPressedInside = false;
};

} // namespace BPrivate

BMenu::BMenu(const char* name, menu_layout layout)
    : BView(BRect(0, 0, 10, 10), name, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW), fLayout(layout),
      fRadioMode(false), fLabelFromMarked(false), fEnabled(true), fLayoutValid(false),
      fSuperitem(NULL), fHighlight(-1), fMaxContentWidth(0), fTracker(NULL), fTrackingRoot(false)
{
	SetFont(be_plain_font);
	SetViewColor(StylePainter::MenuBackground());
}

// The menu owns its items and deletes them. The item that holds this menu as its submenu has its
// pointer cleared, so it is not left pointing at a destroyed menu.
BMenu::~BMenu()
{
	for (BMenuItem* item : fItems) {
		item->fMenu = NULL;
		delete item;
	}
	fItems.clear();
	if (fSuperitem != NULL && fSuperitem->fSubmenu == this)
		fSuperitem->fSubmenu = NULL;
}

bool BMenu::AddItem(BMenuItem* item)
{
	return AddItem(item, CountItems());
}

// Takes ownership on success. A null item, one that is already in a menu, or an index outside 0 to
// CountItems() gives false, and the item stays with the caller.
bool BMenu::AddItem(BMenuItem* item, int32 index)
{
	if (item == NULL || item->fMenu != NULL || index < 0 || index > CountItems())
		return false;
	fItems.insert(fItems.begin() + index, item);
	item->fMenu = this;
	// In radio mode a marked newcomer takes the mark from the others, so it must already be in the
	// list.
	if (item->IsMarked())
		_ItemMarked(item);
	fLayoutValid = false;
	if (Window() != NULL)
		Invalidate();
	return true;
}

bool BMenu::AddItem(BMenu* submenu)
{
	return AddItem(submenu, CountItems());
}

bool BMenu::AddItem(BMenu* submenu, int32 index)
{
	if (submenu == NULL)
		return false;
	BMenuItem* item = new BMenuItem(submenu);
	if (!AddItem(item, index)) {
		// Cut the link before deleting the wrapper item, so that the caller still holds its
		// submenu after a refusal.
		item->fSubmenu = NULL;
		delete item;
		return false;
	}
	return true;
}

bool BMenu::AddSeparatorItem()
{
	return AddItem(new BSeparatorItem());
}

// Takes the item out without deleting it; it then belongs to the caller.
bool BMenu::RemoveItem(BMenuItem* item)
{
	auto it = std::find(fItems.begin(), fItems.end(), item);
	if (it == fItems.end())
		return false;
	int32 index = (int32)(it - fItems.begin());
	fItems.erase(it);
	item->fMenu = NULL;
	item->fSelected = false;
	// Keeps the highlight on the same item: with 3 highlighted, removing item 1 makes it 2.
	if (fHighlight == index)
		fHighlight = -1;
	else if (fHighlight > index)
		fHighlight--;
	fLayoutValid = false;
	if (Window() != NULL)
		Invalidate();
	return true;
}

BMenuItem* BMenu::RemoveItem(int32 index)
{
	BMenuItem* item = ItemAt(index);
	if (item != NULL)
		RemoveItem(item);
	return item;
}

bool BMenu::RemoveItems(int32 index, int32 count, bool deleteItems)
{
	// The whole range is checked first, so a bad one removes nothing.
	if (index < 0 || count < 0 || index + count > CountItems())
		return false;
	for (int32 i = 0; i < count; i++) {
		// The index stays the same because later items move down after each removal.
		BMenuItem* item = RemoveItem(index);
		if (deleteItems)
			delete item;
	}
	return true;
}

BMenuItem* BMenu::ItemAt(int32 index) const
{
	if (index < 0 || index >= CountItems())
		return NULL;
	return fItems[(size_t)index];
}

BMenu* BMenu::SubmenuAt(int32 index) const
{
	BMenuItem* item = ItemAt(index);
	return item != NULL ? item->Submenu() : NULL;
}

int32 BMenu::IndexOf(BMenuItem* item) const
{
	auto it = std::find(fItems.begin(), fItems.end(), item);
	return it == fItems.end() ? -1 : (int32)(it - fItems.begin());
}

int32 BMenu::IndexOf(BMenu* submenu) const
{
	for (size_t i = 0; i < fItems.size(); i++) {
		if (fItems[i]->Submenu() == submenu)
			return (int32)i;
	}
	return -1;
}

// Searches depth first: an item is compared before the contents of its submenu, and those before
// the next item. Separators do not match.
BMenuItem* BMenu::FindItem(const char* label) const
{
	if (label == NULL)
		return NULL;
	for (BMenuItem* item : fItems) {
		if (strcmp(item->Label(), label) == 0 && dynamic_cast<BSeparatorItem*>(item) == NULL)
			return item;
		if (item->Submenu() != NULL) {
			if (BMenuItem* found = item->Submenu()->FindItem(label))
				return found;
		}
	}
	return NULL;
}

// Same order as the search by label; items without a message are passed over, but their submenus
// are still searched.
BMenuItem* BMenu::FindItem(uint32 command) const
{
	for (BMenuItem* item : fItems) {
		if (item->Message() != NULL && item->Message()->what == command)
			return item;
		if (item->Submenu() != NULL) {
			if (BMenuItem* found = item->Submenu()->FindItem(command))
				return found;
		}
	}
	return NULL;
}

BMenuItem* BMenu::FindMarked() const
{
	for (BMenuItem* item : fItems) {
		if (item->IsMarked())
			return item;
	}
	return NULL;
}

int32 BMenu::FindMarkedIndex() const
{
	for (size_t i = 0; i < fItems.size(); i++) {
		if (fItems[i]->IsMarked())
			return (int32)i;
	}
	return -1;
}

void BMenu::SetRadioMode(bool on)
{
	fRadioMode = on;
	if (on) {
		// Keep only the first marked item.
		BMenuItem* marked = FindMarked();
		if (marked != NULL)
			_ItemMarked(marked);
	}
}

void BMenu::SetLabelFromMarked(bool on)
{
	fLabelFromMarked = on;
	// Showing the marked item as the label needs a single mark. Switching this off leaves radio
	// mode on.
	if (on)
		SetRadioMode(true);
}

// Clears the other marks by writing fMarked directly and does not redraw. Outside radio mode
// several items may stay marked.
void BMenu::_ItemMarked(BMenuItem* marked)
{
	if (!fRadioMode)
		return;
	for (BMenuItem* item : fItems) {
		if (item != marked && item->fMarked) {
			item->fMarked = false;
		}
	}
}

// Goes on after a failure, so the remaining items still get the target; the last error is
// returned.
status_t BMenu::SetTargetForItems(BHandler* target)
{
	status_t result = B_OK;
	for (BMenuItem* item : fItems) {
		status_t r = item->SetTarget(target);
		if (r != B_OK)
			result = r;
	}
	return result;
}

status_t BMenu::SetTargetForItems(BMessenger messenger)
{
	for (BMenuItem* item : fItems)
		item->SetTarget(messenger);
	return B_OK;
}

void BMenu::SetEnabled(bool enabled)
{
	fEnabled = enabled;
	if (Window() != NULL)
		Invalidate();
}

// Follows the chain of parent menus upwards, so disabling one menu also disables the submenus
// below it.
bool BMenu::IsEnabled() const
{
	if (!fEnabled)
		return false;
	if (fSuperitem != NULL && fSuperitem->Menu() != NULL)
		return fSuperitem->Menu()->IsEnabled();
	return true;
}

BMenu* BMenu::Supermenu() const
{
	return fSuperitem != NULL ? fSuperitem->Menu() : NULL;
}

// Gives each item its frame, in one column of equal widths or in one row. Frames include both
// edges, hence the -1: with a text height of 14 an item is 20 high, so the first covers 2 to 21
// and the next starts at 22.
void BMenu::_Layout()
{
	font_height fh;
	GetFontHeight(&fh);
	float textHeight = ceilf(fh.ascent) + ceilf(fh.descent);
	float maxWidth = 0;
	for (BMenuItem* item : fItems) {
		float w = 0, h = 0;
		item->GetContentSize(&w, &h);
		maxWidth = std::max(maxWidth, w);
	}
	fMaxContentWidth = maxWidth;
	// Content 40 wide gives 18 + 40 + 24 = 82; narrow menus are widened to 60.
	float itemWidth = std::max(kLabelLeft + maxWidth + kRightRoom, 60.0f);
	float y = kFrameInset;
	float x = kFrameInset;
	for (BMenuItem* item : fItems) {
		bool separator = dynamic_cast<BSeparatorItem*>(item) != NULL;
		float h = separator ? kSeparatorHeight : textHeight + kItemPadding;
		if (fLayout == B_ITEMS_IN_ROW) {
			float w = 0;
			item->GetContentSize(&w, NULL);
			// In a row an item is as wide as its content plus 16, without the room for mark and
			// arrow.
			w = separator ? kSeparatorHeight : w + 16;
			item->fFrame =
			    BRect(x, kFrameInset, x + w - 1, kFrameInset + textHeight + kItemPadding - 1);
			x += w;
		} else {
			item->fFrame = BRect(kFrameInset, y, kFrameInset + itemWidth - 1, y + h - 1);
			y += h;
		}
	}
	fLayoutValid = true;
}

// Lays the items out afresh, then adds the frame inset to the furthest right and bottom edges. An
// empty menu still gets a small area.
void BMenu::GetPreferredSize(float* width, float* height)
{
	_Layout();
	float w = 0, h = 0;
	for (BMenuItem* item : fItems) {
		w = std::max(w, item->fFrame.right);
		h = std::max(h, item->fFrame.bottom);
	}
	if (fItems.empty()) {
		w = kFrameInset + 60;
		h = kFrameInset + 4;
	}
	if (width != NULL)
		*width = w + kFrameInset;
	if (height != NULL)
		*height = h + kFrameInset;
}

BMenuItem* BMenu::ItemAtPoint(BPoint point) const
{
	// Items may have changed since the last layout, which would leave their frames out of date.
	if (!fLayoutValid)
		const_cast<BMenu*>(this)->_Layout();
	for (BMenuItem* item : fItems) {
		if (item->fFrame.Contains(point))
			return item;
	}
	return NULL;
}

int32 BMenu::HighlightedIndex() const
{
	return fHighlight;
}

// Moves the selected flag from the old item to the new one. Either index may be -1, since ItemAt
// returns NULL for it.
void BMenu::_SetHighlight(int32 index)
{
	if (BMenuItem* old = ItemAt(fHighlight))
		old->fSelected = false;
	fHighlight = index;
	if (BMenuItem* item = ItemAt(index))
		item->fSelected = true;
	if (Window() != NULL)
		Invalidate();
}

void BMenu::AttachedToWindow()
{
	BView::AttachedToWindow();
	_Layout();
}

void BMenu::Draw(BRect)
{
	if (!fLayoutValid)
		_Layout();
	StylePainter::DrawMenuBackground(this, Bounds());
	for (BMenuItem* item : fItems)
		item->Draw();
}

void BMenu::MouseDown(BPoint where)
{
	// The root menu captures the pointer, so it alone reports to the tracker. Screen coordinates
	// let the tracker compare the point with every open window.
	if (fTracker != NULL && fTrackingRoot)
		fTracker->MouseDown(ConvertToScreen(where));
}

void BMenu::MouseUp(BPoint where)
{
	if (fTracker != NULL && fTrackingRoot)
		fTracker->MouseUp(ConvertToScreen(where));
}

void BMenu::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (fTracker != NULL && fTrackingRoot)
		fTracker->MouseMoved(ConvertToScreen(where));
}

void BMenu::KeyDown(const char* bytes, int32 numBytes)
{
	// While tracking, keys go to the tracker and not on to BView.
	if (fTracker != NULL && fTrackingRoot) {
		fTracker->KeyDown(bytes, numBytes);
		return;
	}
	BView::KeyDown(bytes, numBytes);
}

void BMenu::WindowActivated(bool active)
{
	// Focus changes do not end the menu (window managers move the focus
	// as they like); a click outside it or Escape does.
	BView::WindowActivated(active);
}

// Shows the menu at a screen point, blocks until the user chooses or cancels, and returns the item
// or NULL. The calling thread must be free to wait.
BMenuItem* BMenu::_Track(BPoint screenWhere, bool deliver, const BMessenger& fallbackTarget,
                         BRect stickyRect)
{
	// A menu that is being tracked or already sits in a window cannot be opened a second time.
	if (fTracker != NULL || Window() != NULL)
		return NULL;
	BPrivate::MenuTracker tracker(stickyRect);
	tracker.Open(this, screenWhere, -1);
	BMenuItem* chosen = tracker.Wait();
	if (chosen == NULL)
		return NULL;
	// The item may come from a submenu, so radio mode is taken from the menu that holds it.
	BMenu* menu = chosen->Menu();
	if (menu != NULL && menu->IsRadioMode())
		chosen->SetMarked(true);
	// Marked before it is invoked, so the mark is already set when the message goes out. Without
	// deliver the caller just gets the item.
	if (deliver)
		chosen->InvokeWithFallback(fallbackTarget);
	return chosen;
}
