// The thread hand-offs of the controls, in a form the ThreadSanitizer run
// can check: a pop-up menu and an alert run synchronously from a window's
// thread while the test's thread types, and a drag crosses two windows.
// The test thread reads only the display server and values it guards.
#include "headless_support.h"

#include <Alert.h>
#include <Bitmap.h>
#include <MenuItem.h>
#include <PopUpMenu.h>

#include <gtest/gtest.h>

#include <atomic>

using namespace cantobox_test;

namespace {

// Runs a blocking menu, a blocking alert and repeated drags on window threads while the test's
// thread supplies the input. AskingWindow handles each request inside MessageReceived, stores the
// answer under its mutex and then raises done. The test posts a request, waits until another
// window is in front, types, waits for done and reads Result(). The drag test needs only an atomic
// counter, raised on the receiving window's thread.
class AskingWindow : public RecordingWindow {
public:
	AskingWindow() : RecordingWindow(BRect(100, 100, 299, 199)) {}
	void MessageReceived(BMessage* message) override
	{
		if (message->what == 'menu') {
			BPopUpMenu menu("popup", false, false);
			for (const char* label : {"Add list", "Rename list", "Remove list"})
				menu.AddItem(new BMenuItem(label, NULL));
			BMenuItem* item = menu.Go(BPoint(500, 500));
			// Taken after Go() returns, so the mutex is not held while waiting for the user. The
			// menu is still alive here, which keeps the item and its label valid.
			std::lock_guard<std::mutex> guard(lock);
			result = item != NULL ? item->Label() : "(none)";
			// Set after result, so a thread that sees true finds the new text in Result().
			done = true;
			return;
		}
		if (message->what == 'alrt') {
			BAlert* alert = new BAlert("remove_format", "Are you sure?", "Cancel", "Remove");
			alert->SetShortcut(0, B_ESCAPE);
			int32 answer = alert->Go();
			std::lock_guard<std::mutex> guard(lock);
			result = std::to_string(answer);
			done = true;
			return;
		}
		RecordingWindow::MessageReceived(message);
	}
	std::string Result()
	{
		std::lock_guard<std::mutex> guard(lock);
		return result;
	}
	std::mutex lock;
	std::string result;
	std::atomic<bool> done{false};
};

// True once a window other than notThis is in front.
bool OtherWindowInFront(BWindow* notThis)
{
	std::vector<BPrivate::server_window_id> order = Server()->StackingOrder();
	// An empty list is tested first because front() on it is undefined. Being in front is not
	// enough: the window must be shown too.
	return !order.empty() && order.front() != notThis->ServerWindow() &&
	       Server()->IsShown(order.front());
}

} // namespace

TEST(ControlThreads, MenuAndAlertFromAWindowThread)
{
	AskingWindow* window = new AskingWindow();
	window->Show();
	Settle(window);

	window->PostMessage('menu');
	ASSERT_TRUE(WaitFor([&] { return OtherWindowInFront(window); }));
	snooze(50000);
	// Nothing is selected at first, so the first Down reaches "Add list" and the second "Rename
	// list".
	KeyByte(B_DOWN_ARROW);
	KeyByte(B_DOWN_ARROW);
	KeyByte(B_ENTER);
	ASSERT_TRUE(WaitFor([&] { return window->done.load(); }));
	EXPECT_EQ(window->Result(), "Rename list");

	// Cleared before posting; otherwise the wait below could end at once on the menu's old flag.
	window->done = false;
	window->PostMessage('alrt');
	ASSERT_TRUE(WaitFor([&] { return OtherWindowInFront(window); }));
	snooze(50000);
	KeyByte(B_ESCAPE);
	ASSERT_TRUE(WaitFor([&] { return window->done.load(); }));
	// Escape is the shortcut of button 0, so the index arrives as the text "0".
	EXPECT_EQ(window->Result(), "0");
	Close(window);
}

namespace {

class Source : public BView {
public:
	Source(BRect frame) : BView(frame, "source", B_FOLLOW_NONE, B_WILL_DRAW) {}
	void MouseDown(BPoint) override
	{
		BMessage message('YLDM');
		message.AddString("dnd_message", "list");
		// DragMessage() takes over the bitmap, so it is not deleted here.
		DragMessage(&message, new BBitmap(BRect(0, 0, 7, 7), B_RGBA32), B_OP_ALPHA, BPoint(3, 3));
	}
};

class Target : public BView {
public:
	Target(BRect frame) : BView(frame, "target", B_FOLLOW_NONE, B_WILL_DRAW) {}
	void MessageReceived(BMessage* message) override
	{
		// The same code sent without a drag is not counted but goes on to BView.
		if (message->what == 'YLDM' && message->WasDropped())
			drops++;
		else
			BView::MessageReceived(message);
	}
	std::atomic<int32> drops{0};
};

} // namespace

TEST(ControlThreads, RepeatedDragsBetweenWindows)
{
	RecordingWindow* from = new RecordingWindow(BRect(100, 100, 299, 299), "from");
	RecordingWindow* to = new RecordingWindow(BRect(400, 100, 599, 299), "to");
	Source* source = new Source(BRect(10, 10, 60, 60));
	Target* target = new Target(BRect(10, 10, 150, 150));
	from->Back()->AddChild(source);
	to->Back()->AddChild(target);
	from->Show();
	to->Show();
	Settle(from);
	Settle(to);
	BPoint start = ScreenCenter(source);
	BPoint end = ScreenCenter(target);
	for (int i = 0; i < 5; i++) {
		Press(start);
		// The drag begins in MouseDown on the source window's thread; moving before that has run
		// could release the button with no drag under way.
		Settle(from);
		MoveMouse(end);
		Release();
		// Waiting for this drop before the next press keeps drags from overlapping; after the
		// third round the count must be exactly 3.
		ASSERT_TRUE(WaitFor([&] { return target->drops.load() == i + 1; }));
	}
	Close(from);
	Close(to);
}
