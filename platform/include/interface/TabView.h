// BTabView and BTab: pages behind a row of tabs. Each tab holds one view;
// only the selected tab's view is attached, inside ContainerView().
#ifndef _TAB_VIEW_H
#define _TAB_VIEW_H

#include <String.h>
#include <View.h>

#include <vector>

class BTabView;

#ifndef _BUTTON_WIDTH_DEFINED
#define _BUTTON_WIDTH_DEFINED
// How wide buttons (alert buttons, tabs) are made.
enum button_width { B_WIDTH_AS_USUAL, B_WIDTH_FROM_WIDEST, B_WIDTH_FROM_LABEL };
#endif

class BTab {
public:
	// The tab owns its view (contents may be NULL) and deletes it.
	explicit BTab(BView* contents = NULL);
	virtual ~BTab();

	const char* Label() const;
	// Also the view's name, as BeOS does.
	virtual void SetLabel(const char* label);
	bool IsSelected() const;
	virtual void Select(BView* owner);
	virtual void Deselect();
	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const { return fEnabled; }
	// Replaces (and deletes) the old view.
	virtual void SetView(BView* contents);
	BView* View() const { return fView; }

private:
	friend class BTabView;
	BString fLabel;
	BView* fView;
	bool fEnabled;
	bool fSelected;
	BTabView* fTabView;
};

class BTabView : public BView {
public:
	BTabView(BRect frame, const char* name, button_width width = B_WIDTH_AS_USUAL,
	         uint32 resizingMode = B_FOLLOW_ALL,
	         uint32 flags = B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW | B_NAVIGABLE_JUMP |
	                        B_FRAME_EVENTS | B_NAVIGABLE);
	virtual ~BTabView();

	// Adds a tab for target (tab NULL: a new BTab). The tab takes the view's
	// name as its label when it has none. The first tab added is selected.
	virtual void AddTab(BView* target, BTab* tab = NULL);
	// Removes the tab (the caller owns it then).
	virtual BTab* RemoveTab(int32 index);
	BTab* TabAt(int32 index) const;
	int32 CountTabs() const { return (int32)fTabs.size(); }
	int32 IndexOf(BTab* tab) const;

	virtual void Select(int32 index);
	int32 Selection() const { return fSelection; }

	// The view that holds the selected tab's page.
	BView* ContainerView() const { return fContainer; }
	virtual BRect TabFrame(int32 index) const;
	void SetTabHeight(float height);
	float TabHeight() const { return fTabHeight; }

	virtual void AttachedToWindow();
	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void MakeFocus(bool focus = true);
	virtual void FrameResized(float width, float height);

private:
	std::vector<BTab*> fTabs;
	BView* fContainer;
	int32 fSelection;
	int32 fFocusTab;
	float fTabHeight;
	button_width fTabWidth;
};

#endif
