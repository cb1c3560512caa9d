// The tool tip through the SDL backend under a private Xvfb: the tip shows
// on the X screen after the pointer rests, the window under the pointer
// keeps the keyboard, and the tip goes when the pointer leaves the view.
#include "xvfb_screenshot.h"
#include "xvfb_support.h"

#include "jbx_globals.h"
#include "jbx_gui_beos_tooltip.h"

#include <Application.h>
#include <OS.h>
#include <Window.h>
#include <server/DisplayServer.h>

#include <test_support.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace {

class KeyTipView : public YToolTipView {
public:
	KeyTipView(BRect frame) : YToolTipView(frame, "keytip", B_FOLLOW_NONE, B_WILL_DRAW)
	{
		SetViewColor(0, 0, 255);
		SetToolTipText("A tip under X");
	}
	void KeyDown(const char* bytes, int32 numBytes) override
	{
		if (numBytes == 1 && bytes[0] == 'k')
			keys++;
		YToolTipView::KeyDown(bytes, numBytes);
	}
	std::atomic<int> keys{0};
};

// Polls for at most 20 seconds of wall time (a screenshot may take long on
// a loaded machine, so a count of tries is no bound).
bool WaitUntil(const std::function<bool()>& condition)
{
	bigtime_t end = system_time() + 20000000;
	while (system_time() < end) {
		if (condition())
			return true;
		usleep(25000);
	}
	return condition();
}

} // namespace

TEST(ToolTipSDL, TipShowsWithoutTakingTheKeyboardAndGoesOnLeaving)
{
	unsetenv("CANTOBOX_HEADLESS");
	setenv("SDL_VIDEODRIVER", "x11", 1);
	xvfb_test::XvfbServer xvfb;
	if (!xvfb.Started())
		GTEST_SKIP() << "Xvfb could not be started here";

	cantobox_test::TempDir dir;
	std::string shot = dir.File("screen.png");
	BApplication app("application/x-vnd.JBX.Test");
	BPrivate::DisplayServer* server = BPrivate::DisplayServer::Default();
	ASSERT_FALSE(server->IsHeadless()) << "SDL opened the display";
	BWindow* window = new BWindow(BRect(40, 40, 339, 239), "Cantobox tips", B_TITLED_WINDOW, 0);
	BView* back = new BView(window->Bounds(), "back", B_FOLLOW_ALL, B_WILL_DRAW);
	back->SetViewColor(0, 255, 0);
	window->AddChild(back);
	KeyTipView* view = new KeyTipView(BRect(0, 0, 149, 199));
	back->AddChild(view);
	view->MakeFocus(true);
	window->Show();

	bool windowShown = false, tipShown = false, tipGone = false, keptKeyboard = false;
	bool tipInactive = false, keyBefore = false, keyAfter = false;
	std::thread user([&] {
		auto run = [](std::vector<std::string> args) { xvfb_test::RunBounded(args); };
		windowShown =
		    WaitUntil([&] { return xvfb_test::ScreenColour(shot, 100, 100) == 0x0000ff; });
		// A key before any tip: the window has the keyboard.
		run({"xdotool", "mousemove", "290", "190"});
		run({"xdotool", "key", "k"});
		keyBefore = WaitUntil([&] { return view->keys.load() == 1; });
		run({"xdotool", "mousemove", "99", "100"});
		run({"xdotool", "mousemove", "100", "100"});
		// The tip: at the pointer + (0, 15), yellow inside a black frame.
		tipShown = WaitUntil([&] { return xvfb_test::ScreenColour(shot, 102, 118) == 0xffff00; });
		YToolTipWin* tip = _tooltipwin;
		tipInactive = tip != nullptr && !tip->IsActive();
		run({"xdotool", "key", "k"});
		keptKeyboard = WaitUntil([&] { return view->keys.load() == 2; });
		// Onto the window's green background: the tip goes.
		run({"xdotool", "mousemove", "290", "190"});
		tipGone = WaitUntil([&] { return xvfb_test::ScreenColour(shot, 102, 118) == 0x0000ff; });
		// And still has it once the tip is gone.
		run({"xdotool", "key", "k"});
		keyAfter = WaitUntil([&] { return view->keys.load() == 3; });
		be_app->PostMessage(B_QUIT_REQUESTED);
	});
	app.Run();
	user.join();

	EXPECT_TRUE(windowShown);
	EXPECT_TRUE(keyBefore);
	EXPECT_TRUE(tipShown) << "the tip appeared on the X screen";
	EXPECT_TRUE(tipInactive);
	EXPECT_TRUE(keptKeyboard) << "the key went to the window under the pointer";
	EXPECT_TRUE(tipGone);
	EXPECT_TRUE(keyAfter);
}
