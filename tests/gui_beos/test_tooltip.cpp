// The tool tip window: the delay before a tip shows, hiding on leaving,
// its place, size and pixels, and that it never takes the activation.
#include "widget_test_support.h"

#include "jbx_globals.h"
#include "jbx_gui_beos_tooltip.h"

#include <gtest/gtest.h>

using namespace widget_test;

namespace {

class ToolTipTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fWindow = new RecordingWindow(BRect(100, 100, 399, 299), "tips");
		fFirst = new YToolTipView(BRect(10, 10, 109, 59), "first", B_FOLLOW_NONE, B_WILL_DRAW);
		fFirst->SetToolTipText("First tip");
		fSecond = new YToolTipView(BRect(120, 10, 219, 59), "second", B_FOLLOW_NONE, B_WILL_DRAW);
		fSecond->SetToolTipText("A longer second tip");
		fWindow->Back()->AddChild(fFirst);
		fWindow->Back()->AddChild(fSecond);
		fWindow->Show();
		Settle(fWindow);
		ASSERT_TRUE(WaitFor([this] { return fWindow->IsActive(); }));
		ASSERT_NE(_tooltipwin, nullptr);
		fTip = _tooltipwin;
	}
	void TearDown() override
	{
		MoveMouse(BPoint(5, 5));
		Close(fWindow);
		CloseToolTipWindow();
	}

	bool TipShown() { return Server()->IsShown(fTip->ServerWindow()); }

	RecordingWindow* fWindow = nullptr;
	YToolTipView* fFirst = nullptr;
	YToolTipView* fSecond = nullptr;
	YToolTipWin* fTip = nullptr;
};

TEST(ToolTipViewTest, TextStartsEmptyAndIsNeverNull)
{
	{
		YToolTipView view(BRect(0, 0, 9, 9), "v", B_FOLLOW_NONE, 0);
		EXPECT_STREQ(view.ToolTipText(), "");
		view.SetToolTipText("tip");
		EXPECT_STREQ(view.ToolTipText(), "tip");
		view.SetToolTipText(nullptr);
		EXPECT_STREQ(view.ToolTipText(), "");
	}
	CloseToolTipWindow();
}

TEST_F(ToolTipTest, TipWindowIsABorderlessFloatingWindowThatAvoidsFocus)
{
	fTip->Lock();
	EXPECT_STREQ(fTip->Title(), "ToolTipWindow");
	EXPECT_EQ(fTip->Look(), B_NO_BORDER_WINDOW_LOOK);
	EXPECT_EQ(fTip->Feel(), B_FLOATING_ALL_WINDOW_FEEL);
	EXPECT_NE(fTip->Flags() & B_AVOID_FOCUS, 0u);
	EXPECT_NE(fTip->FindView("ToolTipWinView"), nullptr);
	EXPECT_TRUE(fTip->IsHidden());
	fTip->Unlock();
	EXPECT_FALSE(TipShown());
}

TEST_F(ToolTipTest, ShowsAboutASecondAfterRestAndKeepsTheActivationWhereItWas)
{
	BPoint at = ScreenPoint(fFirst, BPoint(30, 20));
	MoveMouse(at - BPoint(1, 0));
	MoveMouse(at);
	bigtime_t rest = system_time();
	Settle(fWindow);
	// Not at once: the tip waits for the pointer to rest.
	snooze(400000);
	EXPECT_FALSE(TipShown());
	ASSERT_TRUE(WaitFor([this] { return TipShown(); }, 3000));
	bigtime_t shownAfter = system_time() - rest;
	EXPECT_GE(shownAfter, 800000);

	// The window under the pointer keeps the activation; the tip is in front.
	EXPECT_TRUE(fWindow->IsActive());
	EXPECT_FALSE(fTip->IsActive());
	EXPECT_EQ(Server()->StackingOrder().front(), fTip->ServerWindow());

	fTip->Lock();
	BRect frame = fTip->Frame();
	float textWidth = fTip->view->StringWidth("First tip");
	EXPECT_STREQ(fTip->text.String(), "First tip");
	fTip->Unlock();
	EXPECT_EQ(frame.LeftTop(), at + BPoint(0, 15));
	EXPECT_FLOAT_EQ(frame.Width(), textWidth + 10);
	EXPECT_FLOAT_EQ(frame.Height(), 15);

	// Black frame, yellow inside, black text from x = 5.
	Settle(fTip);
	EXPECT_EQ(ScreenPixel(fTip, 0, 0), RGB(0, 0, 0));
	EXPECT_EQ(ScreenPixel(fTip, (int32)frame.Width(), 15), RGB(0, 0, 0));
	EXPECT_EQ(ScreenPixel(fTip, 2, 2), RGB(255, 255, 0));
	EXPECT_EQ(ScreenPixel(fTip, 3, 8), RGB(255, 255, 0));
	int32 dark = 0;
	for (int32 x = 5; x < (int32)frame.Width() - 1; x++)
		for (int32 y = 2; y < 14; y++)
			dark += (ScreenPixel(fTip, x, y) >> 16) < 128;
	EXPECT_GT(dark, 20);
	Shot(fTip, "tooltip");

	// A click in the window under the tip leaves the tip without activation.
	Click(ScreenPoint(fWindow->Back(), BPoint(250, 150)));
	Settle(fWindow);
	EXPECT_TRUE(fWindow->IsActive());
	EXPECT_FALSE(fTip->IsActive());
}

TEST_F(ToolTipTest, MovingToAnotherTipViewChangesTheTextWithoutHiding)
{
	MoveMouse(ScreenPoint(fFirst, BPoint(30, 20)));
	ASSERT_TRUE(WaitFor([this] { return TipShown(); }, 3000));
	BPoint second = ScreenPoint(fSecond, BPoint(10, 20));
	MoveMouse(second);
	Settle(fWindow);
	fTip->Lock();
	EXPECT_STREQ(fTip->text.String(), "A longer second tip");
	EXPECT_EQ(fTip->Frame().LeftTop(), second + BPoint(0, 15));
	fTip->Unlock();
	// Still shown through more than the hiding delay.
	snooze(400000);
	EXPECT_TRUE(TipShown());
}

TEST_F(ToolTipTest, LeavingTheViewHidesTheTipWithinAFifthOfASecond)
{
	MoveMouse(ScreenPoint(fFirst, BPoint(30, 20)));
	ASSERT_TRUE(WaitFor([this] { return TipShown(); }, 3000));
	// Onto the window's background, which shows no tip.
	MoveMouse(ScreenPoint(fFirst, BPoint(-5, 20)));
	bigtime_t left = system_time();
	ASSERT_TRUE(WaitFor([this] { return !TipShown(); }, 3000));
	// Well before the showing delay.
	EXPECT_LT(system_time() - left, 900000);
	fTip->Lock();
	EXPECT_FALSE(fTip->visible);
	EXPECT_EQ(fTip->PulseRate(), 200000);
	fTip->Unlock();
}

TEST_F(ToolTipTest, AViewWithoutTextShowsNoTip)
{
	fWindow->Lock();
	fFirst->SetToolTipText("");
	fWindow->Unlock();
	MoveMouse(ScreenPoint(fFirst, BPoint(30, 20)));
	snooze(1500000);
	EXPECT_FALSE(TipShown());
}

} // namespace

namespace {

// What a desktop without a window manager does when the tip is mapped: the
// native focus leaves the window for the tip.
TEST_F(ToolTipTest, NativeFocusMovingToTheTipLeavesTheWindowActive)
{
	MoveMouse(ScreenPoint(fFirst, BPoint(30, 20)));
	ASSERT_TRUE(WaitFor([this] { return TipShown(); }, 3000));
	Server()->InputWindowFocus(fWindow->ServerWindow(), false);
	Server()->InputWindowFocus(fTip->ServerWindow(), true);
	Settle(fWindow);
	EXPECT_TRUE(fWindow->IsActive());
	EXPECT_FALSE(fTip->IsActive());
}

} // namespace

namespace {

// The first tool tip view starts the tip window's thread; a process that
// then simply ends (no application object to quit its windows) must end
// cleanly, every time.
TEST(ToolTipExitTest, AProcessEndingWithTheTipWindowRunningEndsCleanly)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	for (int i = 0; i < 8; i++) {
		EXPECT_EXIT(
		    {
			    YToolTipView view(BRect(0, 0, 9, 9), "v", B_FOLLOW_NONE, 0);
			    exit(0);
		    },
		    ::testing::ExitedWithCode(0), "");
	}
}

} // namespace
