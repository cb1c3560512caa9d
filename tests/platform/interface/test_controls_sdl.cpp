// The SDL backend under a private Xvfb: a pop-up menu opened synchronously
// from a window's thread is chosen from with a real X pointer (xdotool),
// and an alert is answered with a real Escape key.
#include "xvfb_support.h"

#include <Alert.h>
#include <Application.h>
#include <Bitmap.h>
#include <TranslationUtils.h>
#include <MenuItem.h>
#include <PopUpMenu.h>
#include <View.h>
#include <Window.h>
#include <server/DisplayServer.h>

#include <test_support.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

// Opens a menu and an alert from a view's handlers while a second thread plays the user through X.
// The main thread stays in app.Run(); the user thread clicks, picks the second item, sends a
// message that raises the alert, presses Escape and finally asks the application to quit. MenuView
// publishes its progress through atomics that the user thread polls. Both Go() calls block their
// handler until the choice is made, so the results are stored after them.
class MenuView : public BView {
public:
	MenuView(BRect frame) : BView(frame, "menus", B_FOLLOW_ALL, B_WILL_DRAW)
	{
		// The user thread looks for this blue at (100, 100) to tell when the window is on screen
		// and when the menu covers it.
		SetViewColor(0, 0, 255);
	}
	void MouseDown(BPoint where) override
	{
		BPopUpMenu menu("popup", false, false);
		menu.AddItem(new BMenuItem("Import file(s)", NULL));
		menu.AddItem(new BMenuItem("Import directory(s)", NULL));
		menu.AddItem(new BMenuItem("Import audio CD", NULL));
		// Points to a local object, so it is good only while Go() runs and is cleared straight
		// after.
		shown = &menu;
		// Moving up and left by 5 puts the pointer inside the menu: a press at screen (100, 100)
		// opens it at (95, 95).
		BMenuItem* item = menu.Go(ConvertToScreen(where) - BPoint(5, 5));
		shown = nullptr;
		chosen = item != NULL ? item->Label() : "(none)";
		menuDone = true;
	}
	void MessageReceived(BMessage* message) override
	{
		if (message->what == 'alrt') {
			BAlert* alert = new BAlert("alert", "Not found new song.", "Cancel", "Ok");
			alert->SetShortcut(0, B_ESCAPE);
			answer = alert->Go();
			return;
		}
		BView::MessageReceived(message);
	}
	std::atomic<BMenu*> shown{nullptr};
	std::string chosen;
	std::atomic<bool> menuDone{false};
	// -2 is not a button index, so it serves as the mark for no answer yet.
	std::atomic<int32> answer{-2};
};

using cantobox_test::WaitUntil;

} // namespace

TEST(ControlsSDL, PopUpMenuAndAlertUnderXvfb)
{
	// The environment must be set before the application and display server exist, since they
	// choose the backend from it.
	unsetenv("CANTOBOX_HEADLESS");
	setenv("SDL_VIDEODRIVER", "x11", 1);
	cantobox_test::XvfbServer xvfb;
	if (!xvfb.Started())
		GTEST_SKIP() << "Xvfb could not be started here";

	cantobox_test::TempDir dir;
	std::string shot = dir.File("screen.png");
	BApplication app("application/x-vnd.JBX.Test");
	BPrivate::DisplayServer* server = BPrivate::DisplayServer::Default();
	ASSERT_FALSE(server->IsHeadless()) << "SDL opened the display";
	BWindow* window = new BWindow(BRect(40, 40, 339, 239), "Cantobox test", B_TITLED_WINDOW, 0);
	MenuView* view = new MenuView(window->Bounds());
	window->AddChild(view);
	view->MakeFocus(true);
	window->Show();

	bool menuShown = false, alertShown = false;
	std::string chosen;
	int32 answer = -2;
	std::thread user([&] {
		auto run = [](std::vector<std::string> args) { cantobox_test::RunBounded(args); };
		// Wait until X shows the window, then press on it: the menu opens
		// under the pointer, in a window of its own.
		WaitUntil([&] { return cantobox_test::ScreenColour(shot, 100, 100) == 0x0000ff; });
		run({"xdotool", "mousemove", "100", "100", "click", "1"});
		BMenu* menu = NULL;
		menuShown = WaitUntil([&] {
			menu = view->shown.load();
			return menu != NULL && menu->Window() != NULL &&
			       cantobox_test::ScreenColour(shot, 100, 100) != 0x0000ff;
		});
		if (menuShown) {
			BRect frame = menu->ItemAt(1)->Frame();
			BRect where = server->Frame(menu->Window()->ServerWindow());
			// The item's frame is relative to the menu, so the window's screen position is added:
			// 20 pixels in from the item's left edge, halfway down its height.
			int x = (int)(where.left + frame.left + 20);
			int y = (int)(where.top + (frame.top + frame.bottom) / 2);
			run({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"});
		}
		WaitUntil([&] { return view->menuDone.load(); });
		// chosen is a plain string written by a handler that holds the window lock, so it is read
		// under that lock.
		if (window->Lock()) {
			chosen = view->chosen;
			window->Unlock();
		}
		// An alert, answered by Escape.
		window->PostMessage('alrt', view);
		alertShown = WaitUntil([&] {
			std::vector<BPrivate::server_window_id> order = server->StackingOrder();
			return order.size() >= 2 && order.front() != window->ServerWindow() &&
			       server->IsShown(order.front());
		});
		usleep(200000);
		run({"xdotool", "key", "Escape"});
		WaitUntil([&] { return view->answer.load() != -2; });
		answer = view->answer.load();
		// Failed waits only leave their flags false, so the thread still gets here and app.Run()
		// can return.
		be_app->PostMessage(B_QUIT_REQUESTED);
	});
	app.Run();
	// Joining first makes the variables written by the thread readable without a lock.
	user.join();

	EXPECT_TRUE(menuShown) << "the menu's own window appeared under the pointer";
	EXPECT_EQ(chosen, "Import directory(s)");
	EXPECT_TRUE(alertShown);
	EXPECT_EQ(answer, 0) << "Escape pressed the first button";
	BPrivate::DisplayServer::DestroyDefault();
}
