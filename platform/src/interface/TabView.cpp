/*
 * Shows a row of tabs over a page area and keeps the selected tab's view inside a container view.
 * Selecting a tab takes the old tab's view out of fContainer and adds the new one, so only the
 * selected contents are in the view tree. fSelection is the tab on show, or -1 for none, while
 * fFocusTab is the one the keyboard points at. TabFrame computes tab positions on demand, and both
 * drawing and hit testing use it, so the two agree.
 */
#include <TabView.h>

#include <Font.h>
#include <Window.h>

#include "StylePainter.h"

#include <algorithm>
#include <cmath>

using BPrivate::StylePainter;

namespace {
const float kTabsLeft = 6;
const float kPageInset = 3;
} // namespace

// BTab ------------------------------------------------------------------

BTab::BTab(BView* contents) : fView(contents), fEnabled(true), fSelected(false), fTabView(NULL)
{
	if (contents != NULL && contents->Name() != NULL)
		fLabel = contents->Name();
}

// A tab owns its contents. The view leaves its parent before it is deleted, so the parent is not
// left with a dangling child.
BTab::~BTab()
{
	if (fView != NULL) {
		if (fView->Parent() != NULL)
			fView->RemoveSelf();
		delete fView;
	}
}

const char* BTab::Label() const
{
	return fLabel.String();
}

void BTab::SetLabel(const char* label)
{
	fLabel = label != NULL ? label : "";
	if (fView != NULL)
		fView->SetName(fLabel.String());
	if (fTabView != NULL)
		fTabView->Invalidate();
}

bool BTab::IsSelected() const
{
	return fSelected;
}

void BTab::Select(BView* owner)
{
	fSelected = true;
	if (owner != NULL && fView != NULL && fView->Parent() == NULL)
		owner->AddChild(fView);
	if (fView != NULL)
		fView->Show();
}

// Removes the view from the tree but does not delete it; the tab still owns it and Select can add
// it again.
void BTab::Deselect()
{
	fSelected = false;
	if (fView != NULL && fView->Parent() != NULL)
		fView->RemoveSelf();
}

void BTab::SetEnabled(bool enabled)
{
	fEnabled = enabled;
	if (fTabView != NULL)
		fTabView->Invalidate();
}

// Takes ownership of contents and deletes the previous view, so the old pointer is dead
// afterwards. The parent is noted before the removal so that a selected tab can put the new view
// in the same place.
void BTab::SetView(BView* contents)
{
	if (contents == fView)
		return;
	bool selected = fSelected;
	BView* parent = fView != NULL ? fView->Parent() : NULL;
	if (fView != NULL) {
		if (fView->Parent() != NULL)
			fView->RemoveSelf();
		delete fView;
	}
	fView = contents;
	if (selected && parent != NULL && fView != NULL)
		parent->AddChild(fView);
}

// BTabView --------------------------------------------------------------

BTabView::BTabView(BRect frame, const char* name, button_width width, uint32 resizingMode,
                   uint32 flags)
    : BView(frame, name, resizingMode, flags | B_WILL_DRAW | B_FRAME_EVENTS), fContainer(NULL),
      fSelection(-1), fFocusTab(0), fTabWidth(width)
{
	font_height fh;
	GetFontHeight(&fh);
	fTabHeight = ceilf(fh.ascent) + ceilf(fh.descent) + 10;
	BRect b = Bounds();
	fContainer = new BView(
	    BRect(kPageInset, fTabHeight + kPageInset, b.right - kPageInset, b.bottom - kPageInset),
	    "view container", B_FOLLOW_ALL, B_WILL_DRAW);
	fContainer->SetViewColor(StylePainter::Panel());
	AddChild(fContainer);
	SetViewColor(StylePainter::Panel());
}

BTabView::~BTabView()
{
	// Runs before the base class destroys the children. Deselect takes the shown view out of the
	// container first, so it is deleted once, by its tab.
	for (BTab* tab : fTabs) {
		tab->Deselect();
		delete tab;
	}
}

void BTabView::AddTab(BView* target, BTab* tab)
{
	if (tab == NULL)
		tab = new BTab(target);
	else if (target != NULL)
		tab->SetView(target);
	if (tab->fLabel.IsEmpty() && target != NULL && target->Name() != NULL)
		tab->fLabel = target->Name();
	tab->fTabView = this;
	fTabs.push_back(tab);
	// With nothing selected, the first tab is tried. Select refuses a disabled tab, in which case
	// the selection stays at -1.
	if (fSelection < 0)
		Select(0);
	Invalidate();
}

// Hands the tab and its view back to the caller, who then owns them. Removing a tab before the
// selected one shifts fSelection down, so the same tab stays selected.
BTab* BTabView::RemoveTab(int32 index)
{
	if (index < 0 || index >= CountTabs())
		return NULL;
	BTab* tab = fTabs[(size_t)index];
	tab->Deselect();
	tab->fTabView = NULL;
	fTabs.erase(fTabs.begin() + index);
	if (fSelection == index) {
		// Cleared first because Select ignores the current index: removing tab 0 while selected
		// must still select the new tab 0. Removing the last of three selects index 1.
		fSelection = -1;
		if (!fTabs.empty())
			Select(std::min<int32>(index, CountTabs() - 1));
	} else if (fSelection > index) {
		fSelection--;
	}
	Invalidate();
	return tab;
}

BTab* BTabView::TabAt(int32 index) const
{
	if (index < 0 || index >= CountTabs())
		return NULL;
	return fTabs[(size_t)index];
}

int32 BTabView::IndexOf(BTab* tab) const
{
	auto it = std::find(fTabs.begin(), fTabs.end(), tab);
	return it == fTabs.end() ? -1 : (int32)(it - fTabs.begin());
}

void BTabView::Select(int32 index)
{
	if (index < 0 || index >= CountTabs() || index == fSelection)
		return;
	if (!fTabs[(size_t)index]->IsEnabled())
		return;
	if (BTab* old = TabAt(fSelection))
		old->Deselect();
	fSelection = index;
	fFocusTab = index;
	fTabs[(size_t)index]->Select(fContainer);
	Invalidate();
}

void BTabView::SetTabHeight(float height)
{
	fTabHeight = height;
	BRect b = Bounds();
	fContainer->MoveTo(kPageInset, fTabHeight + kPageInset);
	// Same geometry as in the constructor: the inset on both sides, and the tab row taken off the
	// height.
	fContainer->ResizeTo(b.Width() - 2 * kPageInset, b.Height() - fTabHeight - 2 * kPageInset);
	Invalidate();
}

// Walks from the left, since each position depends on the widths before it. With the fixed width
// of 100, tab 0 covers 6 to 105 and tab 1 covers 100 to 199, sharing the six pixels of their
// slants. A bad index, including a selection of -1, gives an empty rect.
BRect BTabView::TabFrame(int32 index) const
{
	if (index < 0 || index >= CountTabs())
		return BRect();
	float widest = 0;
	if (fTabWidth == B_WIDTH_FROM_WIDEST) {
		for (BTab* tab : fTabs)
			widest = std::max(widest, StringWidth(tab->Label()));
	}
	float left = kTabsLeft;
	for (int32 i = 0; i <= index; i++) {
		float width = 100;
		if (fTabWidth == B_WIDTH_FROM_WIDEST)
			width = ceilf(widest) + 30;
		else if (fTabWidth == B_WIDTH_FROM_LABEL)
			width = ceilf(StringWidth(fTabs[(size_t)i]->Label())) + 30;
		if (i == index)
			return BRect(left, 0, left + width - 1, fTabHeight - 1);
		// Neighbouring tabs overlap by their slanted sides.
		left += width - 6;
	}
	return BRect();
}

void BTabView::AttachedToWindow()
{
	BView::AttachedToWindow();
}

void BTabView::FrameResized(float, float)
{
	Invalidate();
}

void BTabView::Draw(BRect)
{
	BRect b = Bounds();
	SetHighColor(ViewColor());
	FillRect(BRect(b.left, b.top, b.right, fTabHeight - 1));
	BRect selected = TabFrame(fSelection);
	// The page's top line shares the tabs' bottom row, so the page is drawn before them. With no
	// selection both gap ends are b.left and the line is unbroken.
	StylePainter::DrawTabPage(this, BRect(b.left, fTabHeight - 1, b.right, b.bottom),
	                          selected.IsValid() ? selected.left : b.left,
	                          selected.IsValid() ? selected.right : b.left);
	// Unselected tabs first, the selected one last so it lies on top.
	bool focused = IsFocus() && Window() != NULL && Window()->IsActive();
	for (int32 pass = 0; pass < 2; pass++) {
		for (int32 i = 0; i < CountTabs(); i++) {
			bool isSelected = i == fSelection;
			if (isSelected != (pass == 1))
				continue;
			uint32 state = 0;
			if (fTabs[(size_t)i]->IsEnabled())
				state |= BPrivate::kStateEnabled;
			if (isSelected)
				state |= BPrivate::kStateMarked;
			if (focused && i == fFocusTab)
				state |= BPrivate::kStateFocused;
			StylePainter::DrawTab(this, TabFrame(i), fTabs[(size_t)i]->Label(), state, i == 0);
		}
	}
}

void BTabView::MouseDown(BPoint where)
{
	if (where.y >= fTabHeight)
		return;
	// The selected tab lies on top of its neighbours.
	if (TabFrame(fSelection).Contains(where))
		return;
	// Where two unselected tabs overlap, the lower index wins.
	for (int32 i = 0; i < CountTabs(); i++) {
		if (TabFrame(i).Contains(where)) {
			Select(i);
			return;
		}
	}
}

// The arrows only move the focus mark, stopping at either end; space or enter then selects that
// tab. Other keys go on to BView.
void BTabView::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes == 1 && CountTabs() > 0) {
		switch (bytes[0]) {
			case B_LEFT_ARROW:
				fFocusTab = std::max<int32>(0, fFocusTab - 1);
				Invalidate();
				return;
			case B_RIGHT_ARROW:
				fFocusTab = std::min<int32>(CountTabs() - 1, fFocusTab + 1);
				Invalidate();
				return;
			case B_SPACE:
			case B_ENTER:
				Select(fFocusTab);
				return;
			default:
				break;
		}
	}
	BView::KeyDown(bytes, numBytes);
}

void BTabView::MakeFocus(bool focus)
{
	BView::MakeFocus(focus);
	// Starts again from the selected tab whenever focus changes, or from 0 when there is none.
	fFocusTab = std::max<int32>(fSelection, 0);
	Invalidate();
}
