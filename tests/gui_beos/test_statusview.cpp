// The status window: its rows side by side, the progress bar's pixels, the
// error line for an unknown row, and stop requests that reach the job's
// handler with no looper held.
#include "widget_test_support.h"

#include "jbx_gui_beos_statusview.h"
#include "jbx_gui_button.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace widget_test;

namespace {

// Records stop requests and, like a job would, removes its row in reaction,
// locking the status window itself.
class StopHandler : public YHandler {
public:
	void YMessageReceived(YString name, long value) override
	{
		thread = find_thread(nullptr);
		heldStatusLock = _status_view_looper->IsLocked();
		if (removeOnStop && _status_view_looper->LockWithTimeout(2000000) == B_OK) {
			_status_view->RemoveStatusView(row);
			_status_view_looper->Unlock();
		}
		lastName = name.String();
		lastValue = value;
		count++;
	}
	std::atomic<int> count{0};
	std::atomic<thread_id> thread{-1};
	std::atomic<bool> heldStatusLock{false};
	std::string lastName;
	long lastValue = -1;
	bool removeOnStop = false;
	JBXStatusView::SView* row = nullptr;
};

class StatusViewTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fWindow =
		    new JBXBeOSStatusView(BRect(0, 0, 10, 10), fSkin.Image("top_back"), BRect(0, 0, 0, 41));
		ASSERT_EQ(_status_view, static_cast<JBXStatusView*>(fWindow));
		ASSERT_EQ(_status_view_looper, static_cast<BLooper*>(fWindow));
		// What the browser view does: show and hide once so the thread runs.
		fWindow->Show();
		fWindow->Lock();
		fWindow->Hide();
		fWindow->Unlock();
	}
	void TearDown() override
	{
		MoveMouse(BPoint(1200, 1000));
		Close(fWindow);
		EXPECT_EQ(_status_view, nullptr);
		CloseToolTipWindow();
	}

	JBXStatusView::SView* Add(const char* title, uint32 kind, YHandler* handler = nullptr)
	{
		fWindow->Lock();
		JBXStatusView::SView* row = fWindow->AddStatusView(title, kind, handler);
		fWindow->Unlock();
		return row;
	}
	void Remove(JBXStatusView::SView* row)
	{
		fWindow->Lock();
		fWindow->RemoveStatusView(row);
		fWindow->Unlock();
	}
	BRect RowFrame(JBXStatusView::SView* row)
	{
		fWindow->Lock();
		BRect frame = row->view->Frame();
		fWindow->Unlock();
		return frame;
	}
	bool Shown() { return Server()->IsShown(fWindow->ServerWindow()); }

	SkinEnvironment fSkin;
	JBXBeOSStatusView* fWindow = nullptr;
};

TEST_F(StatusViewTest, TheWindowIsAFixedTitledWindowThatAvoidsTheFront)
{
	fWindow->Lock();
	EXPECT_STREQ(fWindow->Title(), "Status");
	EXPECT_EQ(fWindow->Frame(), BRect(100, 50, 400, 70));
	uint32 flags =
	    B_NOT_RESIZABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE | B_AVOID_FRONT;
	EXPECT_EQ(fWindow->Flags() & flags, flags);
	EXPECT_NE(fWindow->FindView("statuswin_view"), nullptr);
	// The strip: column 0 of the given rows of the image, one pixel wide.
	ASSERT_NE(fWindow->strip, nullptr);
	EXPECT_TRUE(fWindow->ownsStrip);
	EXPECT_EQ(fWindow->strip->Bounds(), BRect(0, 0, 0, 41));
	BBitmap* back = fSkin.Image("top_back");
	ASSERT_NE(back, nullptr);
	for (int32 y : {0, 20, 41})
		EXPECT_EQ(memcmp((const uint8*)fWindow->strip->Bits() + y * fWindow->strip->BytesPerRow(),
		                 (const uint8*)back->Bits() + y * back->BytesPerRow(), 3),
		          0)
		    << "row " << y;
	fWindow->Unlock();
	EXPECT_FALSE(Shown());
}

TEST_F(StatusViewTest, OneRowThenTwoSideBySideThenTheLeftOverKeepsItsPlace)
{
	JBXStatusView::SView* first = Add("Copying one", 0);
	ASSERT_TRUE(WaitFor([this] { return Shown(); }));
	EXPECT_EQ(first->value, 0u);
	EXPECT_STREQ(first->text.String(), "");
	// One row: from x = 3, window width - 6 wide, 2 below the top and 5
	// above the bottom.
	EXPECT_EQ(RowFrame(first), BRect(3, 2, 297, 15));
	fWindow->Lock();
	EXPECT_STREQ(first->view->ToolTipText(), "Copying one");
	EXPECT_STREQ(first->view->Name(), "status_view");
	YButton* abort = dynamic_cast<YButton*>(first->view->FindView("Abort"));
	ASSERT_NE(abort, nullptr);
	EXPECT_EQ(abort->Frame().LeftTop(), BPoint(294 - 16, 2));
	EXPECT_STREQ(abort->message.String(), "StatusView_Break");
	fWindow->Unlock();

	JBXStatusView::SView* second = Add("Converting two", 3);
	EXPECT_EQ(RowFrame(first), BRect(0, 2, 139, 15));
	EXPECT_EQ(RowFrame(second), BRect(148, 2, 294, 15));
	fWindow->Lock();
	ASSERT_EQ(fWindow->views.size(), 2u);
	EXPECT_EQ(fWindow->views[0], first);
	EXPECT_EQ(fWindow->views[1], second);
	fWindow->Unlock();
	Shot(fWindow, "status_two_rows_empty");

	Remove(first);
	EXPECT_EQ(RowFrame(second), BRect(148, 2, 294, 15));
	EXPECT_TRUE(Shown());
	Remove(second);
	EXPECT_TRUE(WaitFor([this] { return !Shown(); }));
	fWindow->Lock();
	EXPECT_TRUE(fWindow->IsHidden());
	EXPECT_TRUE(fWindow->views.empty());
	fWindow->Unlock();
}

TEST_F(StatusViewTest, RemovingAnUnknownRowPrintsTheErrorLineAndChangesNothing)
{
	JBXStatusView::SView* row = Add("Copying", 0);
	JBXStatusView::SView stranger;
	testing::internal::CaptureStdout();
	Remove(&stranger);
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(out, "ERROR: inline void JBXStatusView::RemoveStatusView(SView *sview)\n");
	fWindow->Lock();
	EXPECT_EQ(fWindow->views.size(), 1u);
	fWindow->Unlock();
	EXPECT_EQ(RowFrame(row), BRect(3, 2, 297, 15));
	EXPECT_TRUE(Shown());
}

// The bar of a single row (W = 294, H = 13): frame from (23, H - 8) to
// (W - 21, H), the filled part from x = 24 to F, the rest to W - 22.
TEST_F(StatusViewTest, BarPixelsAtNoneHalfAndFullProgress)
{
	JBXStatusView::SView* row = Add("Copying", 0);
	const int32 ox = 3, oy = 2, W = 294, H = 13;
	uint32 grey = RGB(153, 153, 153);
	rgb_color s = ui_color(B_MENU_SELECTION_BACKGROUND_COLOR);
	rgb_color m = ui_color(B_MENU_BACKGROUND_COLOR);
	uint32 selected = RGB(s.red, s.green, s.blue), light = RGB(m.red, m.green, m.blue);
	ASSERT_NE(selected, light);

	struct Case {
		uint value;
		int32 filledTo; // last x of the filled part; 23: none
	};
	for (Case c : {Case{0, 23}, Case{50, 50 * (W - 46) / 100 + 24}, Case{100, W - 22}}) {
		fWindow->Lock();
		fWindow->SetStatusValue(row, c.value);
		fWindow->Unlock();
		Settle(fWindow);
		fWindow->Lock();
		fWindow->UpdateIfNeeded();
		fWindow->Unlock();
		EXPECT_EQ(row->value, c.value);
		EXPECT_EQ(ScreenPixel(fWindow, ox + 23, oy + H - 8), grey) << c.value;
		EXPECT_EQ(ScreenPixel(fWindow, ox + W - 21, oy + H), grey) << c.value;
		EXPECT_EQ(ScreenPixel(fWindow, ox + 23, oy + H - 4), grey) << c.value;
		EXPECT_EQ(ScreenPixel(fWindow, ox + W - 21, oy + H - 4), grey) << c.value;
		for (int32 y = H - 7; y <= H - 1; y++) {
			int32 wrong = 0;
			for (int32 x = 24; x <= W - 22; x++) {
				uint32 want = x <= c.filledTo ? selected : light;
				wrong += ScreenPixel(fWindow, ox + x, oy + y) != want;
			}
			EXPECT_EQ(wrong, 0) << "value " << c.value << " row " << y;
		}
		Shot(fWindow, "status_bar_" + std::to_string(c.value));
	}
	// Out of range stays within the bar.
	fWindow->Lock();
	fWindow->SetStatusValue(row, 250);
	EXPECT_EQ(row->value, 100u);
	fWindow->Unlock();
}

TEST_F(StatusViewTest, TwoRowsWithTextAndProgress)
{
	JBXStatusView::SView* a = Add("Copying", 0);
	JBXStatusView::SView* b = Add("Converting", 3);
	fWindow->Lock();
	fWindow->SetStatusText(a, "Artist - A song title that is far too long to fit in the row");
	fWindow->SetStatusValue(a, 30);
	fWindow->SetStatusText(b, "Short");
	fWindow->SetStatusValue(b, 75);
	EXPECT_STREQ(a->text.String(), "Artist - A song title that is far too long to fit in the row");
	fWindow->Unlock();
	Shot(fWindow, "status_two_rows");
	// The long text is cut to W - 44 (W = 139): nothing of it right of the
	// abort area's left end, in the text band above the bar.
	int32 textPixels = 0, beyond = 0;
	for (int32 y = 2; y <= 2 + 4; y++)
		for (int32 x = 0; x <= 139; x++) {
			uint32 p = ScreenPixel(fWindow, x, y);
			bool dark = ((p >> 16) & 0xff) < 110 && ((p >> 8) & 0xff) < 110;
			textPixels += dark && x > 16;
			beyond += dark && x > 139 - 21;
		}
	EXPECT_GT(textPixels, 20);
	EXPECT_EQ(beyond, 0);
}

TEST_F(StatusViewTest, StopRequestsReachTheHandlerWithNoLooperHeld)
{
	StopHandler handler;
	JBXStatusView::SView* row = Add("Copying", 0, &handler);
	handler.row = row;
	handler.removeOnStop = true;
	ASSERT_TRUE(WaitFor([this] { return Shown(); }));
	Settle(fWindow);
	fWindow->Activate();
	ASSERT_TRUE(WaitFor([this] { return fWindow->IsActive(); }));

	// The abort button at the row's right end.
	fWindow->Lock();
	BPoint button = row->view->ConvertToScreen(BPoint(294 - 16 + 5, 6));
	fWindow->Unlock();
	Click(button);
	ASSERT_TRUE(WaitFor([&] { return handler.count.load() == 1; }));
	EXPECT_EQ(handler.lastName, "StatusView_Break");
	EXPECT_EQ(handler.lastValue, 0);
	EXPECT_NE(handler.thread.load(), fWindow->Thread());
	EXPECT_FALSE(handler.heldStatusLock.load());
	// The handler removed its row from its own thread: the window hides.
	EXPECT_TRUE(WaitFor([this] { return !Shown(); }));
	fWindow->Lock();
	EXPECT_TRUE(fWindow->views.empty());
	fWindow->Unlock();
}

TEST_F(StatusViewTest, APressInTheRightmostTwentyPixelsAsksToStopARowWithoutHandlerDoesNot)
{
	StopHandler handler;
	JBXStatusView::SView* quiet = Add("Quiet", 0);
	JBXStatusView::SView* row = Add("Copying", 0, &handler);
	Settle(fWindow);
	fWindow->Activate();
	ASSERT_TRUE(WaitFor([this] { return fWindow->IsActive(); }));
	fWindow->Lock();
	BPoint left = row->view->ConvertToScreen(BPoint(40, 6));
	BPoint edge = row->view->ConvertToScreen(BPoint(row->view->Bounds().right - 18, 6));
	BPoint quietEdge = quiet->view->ConvertToScreen(BPoint(quiet->view->Bounds().right - 18, 6));
	fWindow->Unlock();
	Click(left);
	Click(quietEdge);
	Settle(fWindow);
	snooze(100000);
	EXPECT_EQ(handler.count.load(), 0);
	Click(edge);
	ASSERT_TRUE(WaitFor([&] { return handler.count.load() == 1; }));
	EXPECT_EQ(handler.lastName, "StatusView_Break");
}

TEST_F(StatusViewTest, ARequestForARowRemovedMeanwhileIsDropped)
{
	StopHandler handler;
	JBXStatusView::SView* row = Add("Copying", 0, &handler);
	JBXStatusView::SView* other = Add("Other", 0, &handler);
	fWindow->Lock();
	// Both asked for, then the first removed before the break thread can
	// look at it (it needs the window's lock).
	fWindow->PostBreak(row);
	fWindow->RemoveStatusView(row);
	fWindow->PostBreak(other);
	fWindow->Unlock();
	ASSERT_TRUE(WaitFor([&] { return handler.count.load() == 1; }));
	snooze(100000);
	EXPECT_EQ(handler.count.load(), 1);
}

} // namespace

namespace {

// A handler that takes its time: FlushBreaks waits for it to finish.
class SlowHandler : public YHandler {
public:
	void YMessageReceived(YString name, long value) override
	{
		(void)name;
		(void)value;
		entered = true;
		snooze(200000);
		finished = true;
	}
	std::atomic<bool> entered{false};
	std::atomic<bool> finished{false};
};

TEST_F(StatusViewTest, FlushBreaksWaitsForARequestBeingDelivered)
{
	SlowHandler handler;
	JBXStatusView::SView* row = Add("Copying", 0, &handler);
	fWindow->Lock();
	fWindow->PostBreak(row);
	fWindow->Unlock();
	ASSERT_TRUE(WaitFor([&] { return handler.entered.load(); }));
	fWindow->FlushBreaks();
	EXPECT_TRUE(handler.finished.load());
}

} // namespace
