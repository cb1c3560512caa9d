// End to end: a real SDL window on a private Xvfb draws, takes an xdotool
// click and key, and the X server's screenshot shows the expected pixels.
#include "xvfb_support.h"

#include <Application.h>
#include <Bitmap.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <TranslationUtils.h>
#include <View.h>
#include <Window.h>
#include <server/DisplayServer.h>

#include <test_support.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>
#include <thread>

namespace {

// Shows a window on a private X server, drives it from a second thread with xdotool and reads the
// colours back from the screen. The view answers a click by turning green and the r key by turning
// red, and stores clicks and keys in the test's own variables. The main thread runs the
// application loop until the helper posts the quit message; the stored values are checked after
// the helper has been joined.
class PaintView : public BView {
public:
	PaintView(BRect frame, BPoint* downAt, std::vector<std::string>* keys,
	          std::vector<int32>* clicks)
	    : BView(frame, "paint", B_FOLLOW_ALL, B_WILL_DRAW), fDownAt(downAt), fKeys(keys),
	      fClicks(clicks)
	{
		SetViewColor(0, 0, 255);
	}
	void MouseDown(BPoint where) override
	{
		*fDownAt = where;
		fClicks->push_back(Window()->CurrentMessage()->GetInt32("clicks", 0));
		SetViewColor(0, 255, 0);
		Invalidate();
	}
	void KeyDown(const char* bytes, int32 numBytes) override
	{
		std::string key(bytes, numBytes);
		if (modifiers() & B_COMMAND_KEY)
			key = "command+" + key;
		fKeys->push_back(key);
		if (numBytes == 1 && bytes[0] == 'r') {
			// Drawn outside Draw, at once.
			SetHighColor(255, 0, 0);
			FillRect(Bounds());
		}
	}
	// The test's: the view goes with its window.
	BPoint* fDownAt;
	std::vector<std::string>* fKeys;
	std::vector<int32>* fClicks;
};

// Polls up to 100 times with 50 ms pauses, so a failure takes at least five seconds, as the screen
// changes some time after the event. The last colour read stays in seen for the failure message.
bool WaitForColour(const std::string& path, int x, int y, uint32 colour, uint32* seen)
{
	for (int i = 0; i < 100; i++) {
		*seen = cantobox_test::ScreenColour(path, x, y);
		if (*seen == colour)
			return true;
		usleep(50000);
	}
	return false;
}

} // namespace

TEST(SDLWindow, DrawsTakesAClickAndAKeyUnderXvfb)
{
	// Both variables have to be set before the application and the display server come up.
	unsetenv("CANTOBOX_HEADLESS");
	setenv("SDL_VIDEODRIVER", "x11", 1);
	cantobox_test::XvfbServer xvfb;
	if (!xvfb.Started())
		GTEST_SKIP() << "Xvfb could not be started here";
	cantobox_test::TempDir dir;
	std::string shot = dir.File("screen.png");

	BApplication app("application/x-vnd.JBX.Test");
	ASSERT_FALSE(BPrivate::DisplayServer::Default()->IsHeadless()) << "SDL opened the display";
	BWindow* window = new BWindow(BRect(40, 40, 239, 189), "Cantobox test", B_TITLED_WINDOW, 0);
	BPoint downAt(-1, -1);
	std::vector<std::string> keys;
	std::vector<int32> clicks;
	PaintView* view = new PaintView(window->Bounds(), &downAt, &keys, &clicks);
	window->AddChild(view);
	view->MakeFocus(true);
	window->Show();
	// A tool tip: no border, above everything, never focused.
	BWindow* tip = new BWindow(BRect(300, 40, 349, 69), "tip", B_NO_BORDER_WINDOW_LOOK,
	                           B_FLOATING_ALL_WINDOW_FEEL, B_AVOID_FOCUS);
	BView* tipView = new BView(tip->Bounds(), "tip view", B_FOLLOW_ALL, B_WILL_DRAW);
	tipView->SetViewColor(255, 255, 0);
	tip->AddChild(tipView);
	tip->Show();

	uint32 blue = 0, green = 0, red = 0;
	bool sawBlue = false, sawGreen = false, sawRed = false, sawTip = false;
	uint32 tipColour = 0;
	std::string clipboard;
	std::thread user([&] {
		sawBlue = WaitForColour(shot, 100, 100, 0x0000ff, &blue);
		sawTip = WaitForColour(shot, 320, 50, 0xffff00, &tipColour);
		// Input is sent only once the window is seen on screen, since an earlier click could miss
		// it.
		if (sawBlue) {
			cantobox_test::RunBounded({"xdotool", "mousemove", "100", "100", "click", "1"});
			sawGreen = WaitForColour(shot, 100, 100, 0x00ff00, &green);
			cantobox_test::RunBounded({"xdotool", "key", "r"});
			// A different point from the click, as FillRect covers the whole view.
			sawRed = WaitForColour(shot, 150, 120, 0xff0000, &red);
			// Keys that make no text arrive as single bytes; Ctrl is Command.
			cantobox_test::RunBounded({"xdotool", "key", "Up", "Return", "BackSpace", "Escape",
			                           "Delete", "Home", "ctrl+a", "shift+b"});
			usleep(600000); // past the double-click time of the first click
			cantobox_test::RunBounded({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"});
			usleep(300000);
		}
		// The desktop clipboard, from a thread that is not the pump's.
		BPrivate::DisplayServer::Default()->SetClipboardText("Cantobox \xE2\x99\xAA");
		clipboard = BPrivate::DisplayServer::Default()->ClipboardText();
		// Posted even when no colour was seen, or Run would keep waiting and the test would hang.
		be_app->PostMessage(B_QUIT_REQUESTED);
	});
	app.Run();
	// The thread writes the captured locals, so they may be read only after this.
	user.join();

	EXPECT_TRUE(sawBlue) << "the window's view colour on screen; saw " << std::hex << blue;
	EXPECT_TRUE(sawTip) << "the tool tip window shows; saw " << std::hex << tipColour;
	EXPECT_TRUE(sawGreen) << "the click redrew the view; saw " << std::hex << green;
	EXPECT_TRUE(sawRed) << "the key drew outside Draw; saw " << std::hex << red;
	EXPECT_EQ(clipboard, "Cantobox \xE2\x99\xAA");
	std::vector<std::string> expectedKeys = {"r",    "\x1e", "\n",        "\x08", "\x1b",
	                                         "\x7f", "\x01", "command+a", "B"};
	EXPECT_EQ(keys, expectedKeys);
	// One click turns the view green, then the quick pair counts 1 and 2.
	EXPECT_EQ(clicks, (std::vector<int32>{1, 1, 2})) << "the second quick click is a double click";
	// The window starts at (40, 40), so 100 - 40 = 60; the later double click hits the same spot.
	EXPECT_EQ(downAt, BPoint(60, 60)) << "screen (100, 100) in the view's coordinates";
	BPrivate::DisplayServer::DestroyDefault();
}
