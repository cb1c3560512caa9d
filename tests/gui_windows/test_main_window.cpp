// The main window on the headless display server (1280 x 1024): saved sizes
// and positions, full screen, border, saving the frame on close, quitting and
// the end of a song that comes while the window closes.
#include "controls_test_support.h"

#include "jbx_globals.h"
#include "jbx_gui_beos_app.h"
#include "jbx_gui_beos_resizeview.h"
#include "jbx_gui_beos_win.h"
#include "jbx_gui_skin.h"
#include "jbx_mp_musicplayer.h"
#include "jbx_utils_options.h"
#include "test_support.h"

#include <Application.h>
#include <Messenger.h>
#include <Screen.h>
#include <View.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace controls_test;

namespace {

// Settings in a temporary home, the build tree's share directory.
class MainWindowTest : public testing::Test {
protected:
	void SetUp() override
	{
		options.reset(new JBXOptions("/opt/cantobox/cantobox"));
		options->SetStrValue("ShareDir", YString(CANTOBOX_BINARY_DIR) << "/share/jbx/");
	}
	void TearDown() override
	{
		delete _skin;
		_skin = nullptr;
		options.reset();
		_opt = nullptr;
	}
	void Saved(double left, double top, double width, double height)
	{
		options->SetDoubleValue("Win_Left", left);
		options->SetDoubleValue("Win_Top", top);
		options->SetDoubleValue("Win_Width", width);
		options->SetDoubleValue("Win_Height", height);
	}
	// A window built from the settings, shown; the caller closes it.
	JBXBeOSWin* Open()
	{
		delete _skin;
		_skin = nullptr;
		testing::internal::CaptureStdout();
		JBXBeOSWin* window = new JBXBeOSWin();
		testing::internal::GetCapturedStdout();
		gone.store(false);
		// Before the main view: children go last first, so the sentinel
		// goes after the views (whose destructors still use the settings).
		window->AddChild(new Sentinel(&gone), window->MainView());
		window->Show();
		Settle(window);
		return window;
	}
	bool WaitUntilGone()
	{
		return WaitFor([&] { return gone.load(); });
	}
	static BRect FrameOf(JBXBeOSWin* window)
	{
		window->Lock();
		BRect frame = window->Frame();
		window->Unlock();
		return frame;
	}
	void CloseAndWait(JBXBeOSWin* window)
	{
		Close(window);
		ASSERT_TRUE(WaitUntilGone());
	}

	cantobox_test::TempHome home;
	std::unique_ptr<JBXOptions> options;
	std::atomic<bool> gone{false};
};

const BRect kScreen(0, 0, 1279, 1023);

} // namespace

TEST_F(MainWindowTest, SavedFramesAreClampedToTheSizeLimitsAndOntoTheScreen)
{
	ASSERT_EQ(BScreen().Frame(), kScreen);
	struct Case {
		const char* what;
		BRect saved; // left, top, width, height
		BRect frame;
	} cases[] = {
	    {"as saved", BRect(120, 80, 900, 600), BRect(120, 80, 1020, 680)},
	    {"too narrow and too low", BRect(100, 100, 600, 300), BRect(100, 100, 850, 650)},
	    {"partly off the right edge", BRect(1000, 500, 800, 550), BRect(1000, 500, 1800, 1050)},
	    {"off every screen to the bottom right", BRect(5000, 3000, 800, 550),
	     BRect(479, 473, 1279, 1023)},
	    {"off every screen to the top left", BRect(-2000, -1500, 800, 550), BRect(0, 0, 800, 550)},
	    {"title bar above the screen", BRect(300, -40, 800, 550), BRect(300, 0, 1100, 550)},
	};
	for (const Case& c : cases) {
		Saved(c.saved.left, c.saved.top, c.saved.right, c.saved.bottom);
		JBXBeOSWin* window = Open();
		EXPECT_EQ(FrameOf(window), c.frame) << c.what;
		window->Lock();
		EXPECT_STREQ(window->Title(), "Cantobox");
		EXPECT_EQ(_jbx_looper, window);
		BView* main = window->FindView("view");
		ASSERT_NE(main, nullptr);
		EXPECT_EQ(main, window->MainView());
		window->Unlock();
		CloseAndWait(window);
	}
}

TEST_F(MainWindowTest, FullScreenCoversTheScreenAndLeavesForTheSavedFrame)
{
	Saved(150, 120, 900, 600);
	options->SetIntValue("GUI_WINDOW_FULLSCREEN", 1);
	JBXBeOSWin* window = Open();
	EXPECT_EQ(FrameOf(window), kScreen);
	window->Lock();
	window->SetFullscreen(false);
	window->Unlock();
	EXPECT_EQ(FrameOf(window), BRect(150, 120, 1050, 720));
	// Closing in full screen keeps the position saved before.
	window->Lock();
	window->MoveTo(200, 210);
	window->SetFullscreen(true);
	window->Unlock();
	EXPECT_EQ(FrameOf(window), kScreen);
	CloseAndWait(window);
	EXPECT_EQ(options->GD("Win_Left"), 150);
	EXPECT_EQ(options->GD("Win_Top"), 120);

	// A frame saved at the screen's full size comes back 25 pixels in.
	Saved(0, 0, 1279, 1023);
	options->SetIntValue("GUI_WINDOW_FULLSCREEN", 1);
	window = Open();
	window->Lock();
	window->SetFullscreen(false);
	window->Unlock();
	EXPECT_EQ(FrameOf(window), BRect(25, 25, 1254, 998));
	CloseAndWait(window);
}

TEST_F(MainWindowTest, ClosingSavesTheFrameOnlyWhenAsked)
{
	for (int savePos : {1, 0}) {
		Saved(100, 100, 800, 600);
		options->SetIntValue("GUI_WINDOW_SAVEPOS", savePos);
		JBXBeOSWin* window = Open();
		window->Lock();
		window->MoveTo(230, 140);
		window->ResizeTo(910, 620);
		window->Unlock();
		CloseAndWait(window);
		EXPECT_EQ(options->GD("Win_Left"), savePos ? 230 : 100) << savePos;
		EXPECT_EQ(options->GD("Win_Top"), savePos ? 140 : 100) << savePos;
		EXPECT_EQ(options->GD("Win_Width"), savePos ? 910 : 800) << savePos;
		EXPECT_EQ(options->GD("Win_Height"), savePos ? 620 : 600) << savePos;
	}
	// The saved frame reopens the window where it was.
	options->SetIntValue("GUI_WINDOW_SAVEPOS", 1);
	Saved(100, 100, 800, 600);
	JBXBeOSWin* window = Open();
	window->Lock();
	window->MoveTo(300, 200);
	window->Unlock();
	CloseAndWait(window);
	window = Open();
	EXPECT_EQ(FrameOf(window), BRect(300, 200, 1100, 800));
	CloseAndWait(window);
}

TEST_F(MainWindowTest, BorderOffLeavesAOnePixelFrameAndOnTakesItBack)
{
	Saved(100, 100, 800, 600);
	options->SetIntValue("GUI_WINDOW_BORDER", 0);
	JBXBeOSWin* window = Open();
	window->Lock();
	EXPECT_EQ(window->Look(), B_NO_BORDER_WINDOW_LOOK);
	EXPECT_EQ(window->MainView()->Frame(), BRect(1, 1, 799, 599));
	window->SetBorder(true);
	EXPECT_EQ(window->Look(), B_TITLED_WINDOW_LOOK);
	EXPECT_EQ(window->MainView()->Frame(), BRect(1, 0, 800, 599));
	// The main view follows a resize with either look.
	window->SetBorder(false);
	window->ResizeTo(1000, 700);
	window->Unlock();
	Settle(window);
	window->Lock();
	EXPECT_EQ(window->MainView()->Frame(), BRect(1, 1, 999, 699));
	window->Unlock();
	CloseAndWait(window);
}

namespace {

// Asks its window to quit from its own handler and goes on afterwards.
class QuittingView : public BView {
public:
	QuittingView(std::atomic<int>* after)
	    : BView(BRect(0, 0, 10, 10), "quitter", B_FOLLOW_NONE, 0), fAfter(after)
	{
	}
	void MessageReceived(BMessage* message) override
	{
		if (message->what != 'quit') {
			BView::MessageReceived(message);
			return;
		}
		static_cast<JBXBeOSWin*>(Window())->PostQuitRequest();
		// Still attached: the window closes once this handler has returned.
		fAfter->store(Window() != nullptr && Window()->FindView("quitter") == this ? 1 : -1);
	}

private:
	std::atomic<int>* fAfter;
};

} // namespace

TEST_F(MainWindowTest, AQuitFromAViewsOwnHandlerClosesAfterTheHandlerReturns)
{
	Saved(100, 100, 800, 600);
	JBXBeOSWin* window = Open();
	std::atomic<int> after(0);
	QuittingView* view = new QuittingView(&after);
	window->Lock();
	window->MainView()->AddChild(view);
	window->Unlock();
	BMessenger(view, window).SendMessage('quit');
	ASSERT_TRUE(WaitUntilGone());
	EXPECT_EQ(after.load(), 1);
}

TEST_F(MainWindowTest, AnEndOfSongWhileTheWindowClosesReachesNoDeletedWindow)
{
	Saved(100, 100, 800, 600);
	delete _skin;
	_skin = nullptr;
	testing::internal::CaptureStdout();
	JBXBeOSApp app;
	testing::internal::GetCapturedStdout();
	JBXBeOSWin* window = app.MainWindow();
	ASSERT_NE(window, nullptr);
	EXPECT_EQ(_jbx_looper, window);
	window->Lock();
	window->AddChild(new Sentinel(&gone), window->MainView());
	window->Unlock();
	BMessenger windowMessenger(window);
	std::thread engine([&] {
		// Ends of songs keep coming from the engine's side while the window
		// is asked to quit; the window's quit then ends the application.
		BMessage end(MUSIC_END_MSG);
		end.AddPointer("player", nullptr);
		end.AddInt32("generation", 1);
		windowMessenger.SendMessage(B_QUIT_REQUESTED);
		for (int i = 0; i < 2000 && windowMessenger.IsValid(); i++)
			be_app->PostMessage(&end);
		for (int i = 0; i < 50; i++)
			be_app->PostMessage(&end);
	});
	app.Run();
	engine.join();
	EXPECT_TRUE(WaitUntilGone());
}

TEST_F(MainWindowTest, TheResizeGripDragsTheBottomRightCornerExceptInFullScreen)
{
	Saved(100, 100, 800, 600);
	options->SetIntValue("GUI_WINDOW_BORDER", 0);
	JBXBeOSWin* window = Open();
	window->Lock();
	BRect bounds = window->MainView()->Bounds();
	JBXGuiBeOSResizeView* grip = new JBXGuiBeOSResizeView(
	    BRect(bounds.right - 15, bounds.bottom - 15, bounds.right, bounds.bottom));
	window->MainView()->AddChild(grip);
	window->Unlock();
	Settle(window);

	// The secondary button does not grab.
	BPoint start = ScreenCenter(grip);
	Press(start, B_SECONDARY_MOUSE_BUTTON);
	MoveMouse(start + BPoint(40, 30));
	Release(B_SECONDARY_MOUSE_BUTTON);
	Settle(window);
	EXPECT_EQ(FrameOf(window), BRect(100, 100, 900, 700));

	// Dragging by (60, 50), then below the smallest size: the corner follows,
	// the size limits hold.
	start = ScreenCenter(grip);
	Press(start);
	Settle(window);
	window->Lock();
	EXPECT_TRUE(grip->IsDragging());
	window->Unlock();
	MoveMouse(start + BPoint(60, 50));
	Settle(window);
	// The grip's corner is one pixel inside the window's (the border-less
	// frame): the window's size follows the grip's corner.
	EXPECT_EQ(FrameOf(window), BRect(100, 100, 959, 749));
	MoveMouse(start - BPoint(300, 300));
	Settle(window);
	EXPECT_EQ(FrameOf(window), BRect(100, 100, 850, 650));
	Release();
	Settle(window);
	window->Lock();
	EXPECT_FALSE(grip->IsDragging());
	window->Unlock();
	// The layout kept the grip in the corner of the main view.
	window->Lock();
	bounds = window->MainView()->Bounds();
	EXPECT_EQ(grip->Frame().RightBottom(), bounds.RightBottom());
	window->Unlock();

	// In full screen a drag changes nothing.
	window->Lock();
	window->SetFullscreen(true);
	window->Unlock();
	Settle(window);
	start = ScreenCenter(grip);
	Press(start);
	MoveMouse(start - BPoint(100, 100));
	Release();
	Settle(window);
	EXPECT_EQ(FrameOf(window), kScreen);
	CloseAndWait(window);
}
