// The view tree, its hooks, geometry, conversions and resizing modes.
#include "headless_support.h"

#include <Message.h>
#include <Screen.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cantobox_test;

namespace {

// The hooks of all TraceViews append here, in call order and without a lock of their own. A test
// that compares the list has to clear it first, since views of other tests write to it too.
std::vector<std::string> gEvents;

// Logs attach and detach hooks by view name and counts frame hooks. The name is the only thing
// that tells views apart in the log, so it must be unique within a test.
class TraceView : public BView {
public:
	TraceView(BRect frame, const char* name, uint32 mode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
	          uint32 flags = B_WILL_DRAW)
	    : BView(frame, name, mode, flags)
	{
	}
	void AttachedToWindow() override { gEvents.push_back(std::string("attached ") + Name()); }
	void AllAttached() override { gEvents.push_back(std::string("all attached ") + Name()); }
	void DetachedFromWindow() override { gEvents.push_back(std::string("detached ") + Name()); }
	void AllDetached() override { gEvents.push_back(std::string("all detached ") + Name()); }
	void FrameResized(float w, float h) override
	{
		resized++;
		lastWidth = w;
		lastHeight = h;
	}
	void FrameMoved(BPoint) override { moved++; }
	int resized = 0;
	int moved = 0;
	// These stay at -1 until FrameResized has run, so an unreported size can't pass for a real
	// one.
	float lastWidth = -1, lastHeight = -1;
};

// Keeps the last size its FrameResized hook received and how often it ran. The hook runs on the
// window's thread, so a test reads the fields with the window locked.
class ResizeWindow : public BWindow {
public:
	ResizeWindow(BRect frame)
	    : BWindow(frame, "resize", B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0)
	{
	}
	void FrameResized(float w, float h) override
	{
		resizedWidth = w;
		resizedHeight = h;
		resizedCount++;
	}
	float resizedWidth = -1, resizedHeight = -1;
	int resizedCount = 0;
};

} // namespace

TEST(ViewTree, AddFindRemoveAndHookOrder)
{
	gEvents.clear();
	BWindow* window = new BWindow(BRect(100, 100, 399, 299), "tree", B_TITLED_WINDOW, 0);
	TraceView* parent = new TraceView(BRect(10, 10, 109, 109), "parent");
	TraceView* child = new TraceView(BRect(5, 5, 24, 24), "child");
	TraceView* grandchild = new TraceView(BRect(1, 1, 4, 4), "grandchild");
	// The tree is put together before it meets a window, so the one AddChild on the window has to
	// attach three levels at once.
	child->AddChild(grandchild);
	parent->AddChild(child);
	EXPECT_TRUE(gEvents.empty()) << "no hooks outside a window";
	EXPECT_EQ(child->Window(), nullptr);

	window->AddChild(parent);
	// Two passes over the tree: AttachedToWindow runs from the parent down, then AllAttached from
	// the deepest view up. By the time a view gets AllAttached, everything below it is attached
	// and notified.
	std::vector<std::string> expected = {"attached parent",     "attached child",
	                                     "attached grandchild", "all attached grandchild",
	                                     "all attached child",  "all attached parent"};
	EXPECT_EQ(gEvents, expected);
	EXPECT_EQ(grandchild->Window(), window);
	EXPECT_EQ(grandchild->Parent(), child);
	EXPECT_EQ(window->CountChildren(), 1);
	EXPECT_EQ(window->ChildAt(0), parent);
	EXPECT_EQ(window->ChildAt(1), nullptr);
	EXPECT_EQ(window->FindView("grandchild"), grandchild);
	EXPECT_EQ(parent->FindView("child"), child);
	EXPECT_EQ(window->FindView("nothing"), nullptr);
	EXPECT_EQ(child->Looper(), window) << "views are handlers of their window";

	gEvents.clear();
	// Only the removed branch is notified, again down and then up. The parent stays in the window
	// and adds no entry.
	EXPECT_TRUE(child->RemoveSelf());
	expected = {"detached child", "detached grandchild", "all detached grandchild",
	            "all detached child"};
	EXPECT_EQ(gEvents, expected);
	EXPECT_EQ(child->Parent(), nullptr);
	EXPECT_EQ(grandchild->Window(), nullptr);
	EXPECT_EQ(child->Looper(), nullptr);
	EXPECT_EQ(window->FindView("grandchild"), nullptr);
	// The child has no parent any more, so a second removal finds nothing to do and reports it.
	EXPECT_FALSE(parent->RemoveChild(child));
	// A removed view belongs to the caller. Deleting it takes the grandchild with it, while the
	// parent goes with the window.
	delete child;
	Close(window);
}

TEST(ViewTree, ChildrenTakeTheParentsViewColourUnlessTheyHaveTheirOwn)
{
	// The parent lives on the stack and owns the children added to it, so they must come from the
	// heap and are not deleted here.
	BView parent(BRect(0, 0, 99, 99), "parent", B_FOLLOW_NONE, 0);
	parent.SetViewColor(216, 216, 216);
	BView* plain = new BView(BRect(0, 0, 9, 9), "plain", B_FOLLOW_NONE, 0);
	BView* own = new BView(BRect(0, 0, 9, 9), "own", B_FOLLOW_NONE, 0);
	// Set before AddChild, so adding the view to a parent must not overwrite a colour it already
	// has.
	own->SetViewColor(10, 20, 30);
	parent.AddChild(plain);
	parent.AddChild(own);
	EXPECT_EQ(plain->ViewColor(), make_color(216, 216, 216));
	EXPECT_EQ(own->ViewColor(), make_color(10, 20, 30));
}

TEST(ViewTree, ConversionsFollowFramesScrollingAndTheWindow)
{
	BWindow* window = new BWindow(BRect(100, 50, 499, 349), "conv", B_TITLED_WINDOW, 0);
	BView* outer = new BView(BRect(20, 30, 219, 229), "outer", B_FOLLOW_NONE, 0);
	BView* inner = new BView(BRect(10, 10, 59, 59), "inner", B_FOLLOW_NONE, 0);
	window->AddChild(outer);
	outer->AddChild(inner);

	EXPECT_EQ(inner->ConvertToParent(BPoint(1, 2)), BPoint(11, 12));
	EXPECT_EQ(inner->ConvertFromParent(BPoint(11, 12)), BPoint(1, 2));
	// The offsets add up along the tree: 100 + 20 + 10 = 130 across and 50 + 30 + 10 = 90 down.
	EXPECT_EQ(inner->ConvertToScreen(BPoint(0, 0)), BPoint(130, 90));
	EXPECT_EQ(inner->ConvertFromScreen(BPoint(130, 90)), BPoint(0, 0));
	EXPECT_EQ(inner->ConvertToScreen(BRect(0, 0, 9, 9)), BRect(130, 90, 139, 99));
	EXPECT_EQ(window->ConvertToScreen(BPoint(5, 5)), BPoint(105, 55));

	// Scrolling changes the origin of the bounds, not the frame. Children move the other way on
	// screen: 130 - 5 = 125 and 90 - 100 = -10, which is above the screen's top edge.
	outer->ScrollTo(5, 100);
	EXPECT_EQ(outer->Bounds(), BRect(5, 100, 204, 299));
	EXPECT_EQ(outer->Frame(), BRect(20, 30, 219, 229));
	EXPECT_EQ(inner->ConvertToScreen(BPoint(0, 0)), BPoint(125, -10));
	outer->ScrollBy(-5, -100);
	EXPECT_EQ(outer->Bounds().LeftTop(), BPoint(0, 0));

	window->MoveTo(200, 200);
	// The size is kept: the window is 400 x 300 pixels, so its far corner lands at 200 + 399 and
	// 200 + 299.
	EXPECT_EQ(window->Frame(), BRect(200, 200, 599, 499));
	EXPECT_EQ(inner->ConvertToScreen(BPoint(0, 0)), BPoint(230, 240));
	// The server keeps a frame of its own, which has to agree with the window's as soon as MoveTo
	// returns.
	EXPECT_EQ(Server()->Frame(window->ServerWindow()), window->Frame());
	Close(window);
}

// One resizing mode with the frame it must lead to. The name labels the view and a failed check.
struct FollowCase {
	const char* name;
	uint32 mode;
	BRect after; // child (10, 10, 49, 29) in a 200 x 100 window grown by 100 x 50
};

TEST(ViewTree, ResizingModesOnWindowResize)
{
	// A view that follows one far edge moves by the whole growth, 10 + 100 = 110. One that follows
	// both edges stretches, 49 + 100 = 149. A centred one moves by half, 10 + 50 = 60 across or 10
	// + 25 = 35 down. An axis the mode doesn't mention stays at its near edge. The order matters,
	// because index 7, "all", is used by number below.
	const FollowCase cases[] = {
	    {"none", B_FOLLOW_NONE, BRect(10, 10, 49, 29)},
	    {"left top", B_FOLLOW_LEFT | B_FOLLOW_TOP, BRect(10, 10, 49, 29)},
	    {"right", B_FOLLOW_RIGHT, BRect(110, 10, 149, 29)},
	    {"bottom", B_FOLLOW_BOTTOM, BRect(10, 60, 49, 79)},
	    {"right bottom", B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, BRect(110, 60, 149, 79)},
	    {"left right", B_FOLLOW_LEFT_RIGHT, BRect(10, 10, 149, 29)},
	    {"top bottom", B_FOLLOW_TOP_BOTTOM, BRect(10, 10, 49, 79)},
	    {"all", B_FOLLOW_ALL, BRect(10, 10, 149, 79)},
	    {"h center", B_FOLLOW_H_CENTER, BRect(60, 10, 99, 29)},
	    {"v center", B_FOLLOW_V_CENTER, BRect(10, 35, 49, 54)},
	    {"left right + bottom", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM, BRect(10, 60, 149, 79)},
	    {"left | right", B_FOLLOW_LEFT | B_FOLLOW_RIGHT, BRect(10, 10, 149, 29)},
	};
	ResizeWindow* window = new ResizeWindow(BRect(0, 0, 199, 99));
	std::vector<TraceView*> views;
	for (const FollowCase& c : cases) {
		// FrameResized is delivered only to views with B_FRAME_EVENTS, so without the flag the
		// counters checked below would stay 0.
		TraceView* view = new TraceView(BRect(10, 10, 49, 29), c.name, c.mode, B_FRAME_EVENTS);
		window->AddChild(view);
		views.push_back(view);
	}
	// A grandchild follows its parent's change, not the window's.
	TraceView* nested = new TraceView(BRect(30, 5, 39, 9), "nested", B_FOLLOW_RIGHT, 0);
	// Its parent grows from 40 to 140 pixels across, so following the right edge moves it from 30
	// to 130. Its top stays at 5.
	views[7]->AddChild(nested);

	// The window's loop isn't running yet, so the children's frames and hooks are handled within
	// this call and can be checked right after it.
	window->ResizeTo(299, 149);
	for (size_t i = 0; i < views.size(); i++) {
		EXPECT_EQ(views[i]->Frame(), cases[i].after) << cases[i].name;
		// Width and Height are differences of coordinates: the starting frame has 49 - 10 = 39 and
		// 29 - 10 = 19. A view that only moved must not get FrameResized.
		bool sizeChanged = cases[i].after.Width() != 39 || cases[i].after.Height() != 19;
		EXPECT_EQ(views[i]->resized, sizeChanged ? 1 : 0) << cases[i].name;
	}
	EXPECT_EQ(nested->Frame(), BRect(130, 5, 139, 9));
	EXPECT_EQ(nested->resized, 0) << "no B_FRAME_EVENTS, no hook";
	EXPECT_EQ(views[7]->lastWidth, 139);
	EXPECT_EQ(views[7]->lastHeight, 69);

	// The window's own hook comes on its thread.
	window->Show();
	// The window's own FrameResized waits in its queue until the loop runs, so it is seen only
	// after Show and a settled queue.
	Settle(window);
	window->Lock();
	EXPECT_EQ(window->resizedCount, 1);
	EXPECT_EQ(window->resizedWidth, 299);
	EXPECT_EQ(window->resizedHeight, 149);
	window->Unlock();
	Close(window);
}

TEST(ViewTree, SizeLimitsClampProgramAndUserResizes)
{
	ResizeWindow* window = new ResizeWindow(BRect(50, 50, 849, 599));
	TraceView* all = new TraceView(BRect(0, 0, 799, 549), "all", B_FOLLOW_ALL, B_FRAME_EVENTS);
	window->AddChild(all);
	window->SetSizeLimits(750, 2000, 400, 1500);
	// Both values are below the limits, so 500 becomes 750 and 300 becomes 400. The view filled
	// the window exactly and has to follow the clamped size, not the requested one.
	window->ResizeTo(500, 300); // a saved size below the minimum
	EXPECT_EQ(window->Frame().Width(), 750);
	EXPECT_EQ(window->Frame().Height(), 400);
	EXPECT_EQ(all->Frame(), BRect(0, 0, 750, 400));
	window->Show();
	Settle(window);

	// The user drags the window's edge beyond the limits.
	Server()->InputWindowResized(window->ServerWindow(), 3000, 900);
	Settle(window);
	window->Lock();
	// Each axis is clamped by itself: 3000 is cut to 2000, while 900 is within 400 to 1500 and
	// stays. The corner at (50, 50) doesn't move, so the far edges are 2050 and 950.
	EXPECT_EQ(window->Frame(), BRect(50, 50, 2050, 950));
	EXPECT_EQ(all->Frame(), BRect(0, 0, 2000, 900));
	EXPECT_EQ(window->resizedWidth, 2000);
	window->Unlock();

	// A window that is not resizable keeps its size.
	BWindow* fixed = new BWindow(BRect(0, 0, 99, 99), "fixed", B_TITLED_WINDOW, B_NOT_RESIZABLE);
	fixed->Show();
	Server()->InputWindowResized(fixed->ServerWindow(), 300, 300);
	// Gives the window's thread time to handle the request, so an unchanged frame means it was
	// refused and not just late.
	Settle(fixed);
	fixed->Lock();
	EXPECT_EQ(fixed->Frame(), BRect(0, 0, 99, 99));
	fixed->Unlock();
	Close(fixed);

	// And moves it.
	Server()->InputWindowMoved(window->ServerWindow(), BPoint(10, 20));
	Settle(window);
	window->Lock();
	EXPECT_EQ(window->Frame().LeftTop(), BPoint(10, 20));
	window->Unlock();
	Close(window);
}

TEST(ViewTree, FullScreenByFrameAndZoom)
{
	BRect screen = BScreen().Frame();
	EXPECT_EQ(screen, BRect(0, 0, 1279, 1023));
	BWindow* window = new BWindow(BRect(100, 100, 499, 399), "zoom", B_TITLED_WINDOW, 0);
	window->MoveTo(screen.LeftTop());
	// The frame's Width is 1279 for 1280 pixels, which is just what ResizeTo expects. Adding one
	// would reach past the screen.
	window->ResizeTo(screen.Width(), screen.Height());
	EXPECT_EQ(window->Frame(), screen);
	// Brings back a smaller frame, so that the first Zoom has something to enlarge and a frame to
	// remember for the second one.
	window->ResizeTo(399, 299);
	window->MoveTo(100, 100);
	window->Zoom();
	EXPECT_EQ(window->Frame(), screen);
	// Zoom toggles: on a window that already has the zoomed frame it restores the frame from
	// before.
	window->Zoom();
	EXPECT_EQ(window->Frame(), BRect(100, 100, 499, 399));
	Close(window);
}

TEST(ViewTree, ShowHideAndHiddenAncestors)
{
	BWindow* window = new BWindow(BRect(0, 0, 99, 99), "hide", B_TITLED_WINDOW, 0);
	BView* parent = new BView(BRect(0, 0, 49, 49), "p", B_FOLLOW_NONE, 0);
	BView* child = new BView(BRect(0, 0, 9, 9), "c", B_FOLLOW_NONE, 0);
	window->AddChild(parent);
	parent->AddChild(child);
	EXPECT_TRUE(window->IsHidden());
	EXPECT_TRUE(child->IsHidden()) << "the window is not shown yet";
	window->Show();
	// From Show on the window has its own running thread, so the test locks it before touching
	// views.
	window->Lock();
	EXPECT_FALSE(window->IsHidden());
	EXPECT_FALSE(child->IsHidden());
	parent->Hide();
	EXPECT_TRUE(child->IsHidden());
	// Asked relative to the parent, the child counts as visible: the parent's own Hide is left
	// out, and the child itself was not hidden.
	EXPECT_FALSE(child->IsHidden(parent));
	parent->Show();
	EXPECT_FALSE(child->IsHidden());
	window->Hide();
	EXPECT_TRUE(window->IsHidden());
	// Checked under the lock with no waiting, so Hide has to reach the server before it returns.
	EXPECT_FALSE(Server()->IsShown(window->ServerWindow()));
	window->Show();
	EXPECT_TRUE(Server()->IsShown(window->ServerWindow()));
	window->Unlock();
	Close(window);
}

TEST(ViewTree, WindowFeelBits)
{
	// The top bar's "Always on top" test reads bits 2 and 4.
	EXPECT_EQ(B_NORMAL_WINDOW_FEEL & (2 | 4), 0);
	EXPECT_NE(B_FLOATING_ALL_WINDOW_FEEL & (2 | 4), 0);
	EXPECT_EQ(B_AVOID_FRONT, 0x80);
	BWindow* window = new BWindow(BRect(0, 0, 99, 99), "feel", B_NO_BORDER_WINDOW_LOOK,
	                              B_NORMAL_WINDOW_FEEL, B_NOT_RESIZABLE);
	window->SetFeel(B_FLOATING_ALL_WINDOW_FEEL);
	EXPECT_EQ(window->Feel(), B_FLOATING_ALL_WINDOW_FEEL);
	window->SetLook(B_TITLED_WINDOW_LOOK);
	EXPECT_EQ(window->Look(), B_TITLED_WINDOW_LOOK);
	window->SetTitle("Renamed");
	EXPECT_STREQ(window->Title(), "Renamed");
	// A bit mask of workspaces, not an index. The value is kept as given, although there is only
	// one workspace.
	window->SetWorkspaces(4);
	EXPECT_EQ(window->Workspaces(), 4u);
	EXPECT_EQ(count_workspaces(), 1);
	Close(window);
}
