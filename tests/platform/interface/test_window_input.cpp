// Input through the headless server: mouse routing, transit, capture,
// focus and keys, modal windows, stacking, pulses and window threads.
#include "headless_support.h"

#include <Message.h>
#include <Messenger.h>
#include <Application.h>
#include <thread>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

using namespace cantobox_test;

namespace {

// One mouse hook call. transit is filled in only for "moved"; clicks, when and messageWhere only
// for "down", from the message being handled. Elsewhere they keep their defaults.
struct MouseRecord {
	std::string what;
	BPoint where;
	uint32 transit = 0;
	int32 clicks = 0;
	int64 when = 0;
	BPoint messageWhere;
};

// Records what reaches its hooks, and can take the pointer on a press or on entry. The hooks run
// on the window's thread and the lists have no lock of their own, so a test settles the window and
// reads them with the window locked.
class InputView : public BView {
public:
	InputView(BRect frame, const char* name, uint32 flags = B_WILL_DRAW)
	    : BView(frame, name, B_FOLLOW_NONE, flags)
	{
	}
	void MouseDown(BPoint where) override
	{
		MouseRecord r;
		r.what = "down";
		r.where = where;
		BMessage* current = Window()->CurrentMessage();
		// There is no current message when a hook is called directly and not from the window's
		// loop. The record then keeps its defaults.
		if (current != nullptr) {
			current->FindInt32("clicks", &r.clicks);
			current->FindInt64("when", &r.when);
			current->FindPoint("where", &r.messageWhere);
		}
		records.push_back(r);
		// The mask is set inside the hook, while the button is down. A capture begun this way ends
		// with the release of the button.
		if (captureOnDown)
			SetMouseEventMask(B_POINTER_EVENTS);
		uint32 buttons = 0;
		BPoint now;
		// Asks for the button state from within the hook, where the press has to show already.
		GetMouse(&now, &buttons);
		buttonsInDown = buttons;
	}
	void MouseUp(BPoint where) override
	{
		MouseRecord r;
		r.what = "up";
		r.where = where;
		records.push_back(r);
	}
	void MouseMoved(BPoint where, uint32 transit, const BMessage*) override
	{
		MouseRecord r;
		r.what = "moved";
		r.where = where;
		r.transit = transit;
		records.push_back(r);
		// Acts on entry only. With no button down, there is no release to end this capture; it
		// lasts until the mask is set to zero.
		if (captureOnHover && transit == B_ENTERED_VIEW)
			SetMouseEventMask(B_POINTER_EVENTS);
	}
	void KeyDown(const char* bytes, int32 numBytes) override
	{
		// Built with the length, so a character of several bytes is kept as one entry.
		keys.push_back(std::string(bytes, numBytes));
		BView::KeyDown(bytes, numBytes);
	}
	void MakeFocus(bool focus) override
	{
		focusCalls.push_back(focus);
		// The base class does the actual change of focus. Without this call the view would record
		// the request but never become the focus.
		BView::MakeFocus(focus);
	}
	void Pulse() override { pulses++; }
	void MessageReceived(BMessage* message) override
	{
		// Holds only what is not turned into another hook, such as posted messages.
		messages.push_back(message->what);
		BView::MessageReceived(message);
	}
	std::vector<uint32> messages;

	std::vector<MouseRecord> records;
	std::vector<std::string> keys;
	std::vector<bool> focusCalls;
	bool captureOnDown = false;
	bool captureOnHover = false;
	uint32 buttonsInDown = 0;
	// Atomic because the pulse test polls it without locking the window.
	std::atomic<int> pulses{0};
};

// A window at (100, 100) with views "a" (deep inside "outer") and "b".
struct Scene {
	// The window owns the views, so these pointers are valid only until the destructor closes it.
	BWindow* window;
	InputView* outer;
	InputView* a;
	InputView* b;

	Scene()
	{
		window = new BWindow(BRect(100, 100, 399, 299), "input", B_TITLED_WINDOW, 0);
		// On screen outer starts at (110, 110), a at (130, 130) and b at (250, 110). The tests
		// subtract these corners to get the local points they expect.
		outer = new InputView(BRect(10, 10, 109, 109), "outer");
		a = new InputView(BRect(20, 20, 59, 59), "a");
		b = new InputView(BRect(150, 10, 199, 59), "b");
		window->AddChild(outer);
		outer->AddChild(a);
		window->AddChild(b);
		window->Show();
		// Lets the start-up messages drain, so a test begins with an idle window.
		Settle(window);
	}
	~Scene() { Close(window); }

	// Runs f with the window locked.
	template <typename F> void Locked(F f)
	{
		window->Lock();
		// A failed ASSERT inside f returns from f only. The unlock below still runs, and the rest
		// of the test goes on.
		f();
		window->Unlock();
	}
};

} // namespace

TEST(WindowInput, MouseGoesToTheDeepestViewInLocalCoordinates)
{
	Scene s;
	Click(BPoint(100 + 10 + 20 + 5, 100 + 10 + 20 + 7)); // inside a at (5, 7)
	Settle(s.window);
	s.Locked([&] {
		// At least two and not exactly two, because the click may also bring pointer moves along
		// with the press and the release.
		ASSERT_GE(s.a->records.size(), 2u);
		const MouseRecord* down = nullptr;
		for (auto& r : s.a->records)
			if (r.what == "down")
				down = &r;
		ASSERT_NE(down, nullptr);
		EXPECT_EQ(down->where, BPoint(5, 7));
		EXPECT_EQ(down->messageWhere, BPoint(5, 7)) << "CurrentMessage's where is local";
		EXPECT_EQ(down->clicks, 1);
		EXPECT_GT(down->when, 0);
		EXPECT_EQ(s.a->records.back().what, "up");
		// The parent may hear of moves, so only a press is ruled out here.
		for (auto& r : s.outer->records)
			EXPECT_NE(r.what, "down") << "the parent gets nothing";
	});

	// A second click close by is a double click; one far away starts again.
	Click(BPoint(136, 138));
	Click(BPoint(100 + 10 + 5, 100 + 10 + 5)); // outer only
	Settle(s.window);
	s.Locked([&] {
		std::vector<int32> clicks;
		for (auto& r : s.a->records)
			if (r.what == "down")
				clicks.push_back(r.clicks);
		// The list holds the presses of both clicks so far: the count was 1 for the first and
		// became 2 for the one a pixel away.
		EXPECT_EQ(clicks, (std::vector<int32>{1, 2}));
		ASSERT_FALSE(s.outer->records.empty());
		EXPECT_EQ(s.outer->records.back().what, "up");
		EXPECT_EQ(s.outer->records.back().where, BPoint(5, 5));
	});

	// Scrolling the parent moves what is under the pointer.
	s.Locked([&] { s.outer->ScrollTo(0, 20); });
	// On screen this is (25, 5) within outer's frame. The scroll adds 20 down, giving (25, 25) in
	// its coordinates, and a's corner at (20, 20) leaves (5, 5).
	Click(BPoint(100 + 10 + 25, 100 + 10 + 5)); // outer (25, 25): a at (5, 5)
	Settle(s.window);
	s.Locked([&] {
		EXPECT_EQ(s.a->records.back().what, "up");
		EXPECT_EQ(s.a->records.back().where, BPoint(5, 5));
	});
}

TEST(WindowInput, TransitEnteredInsideExited)
{
	Scene s;
	MoveMouse(BPoint(135, 135)); // a
	MoveMouse(BPoint(136, 135)); // a again
	MoveMouse(BPoint(260, 120)); // b
	MoveMouse(BPoint(800, 800)); // off the window
	Settle(s.window);
	s.Locked([&] {
		std::vector<uint32> a, b;
		for (auto& r : s.a->records)
			a.push_back(r.transit);
		for (auto& r : s.b->records)
			b.push_back(r.transit);
		// The exit comes with the move that lands on b, so one pointer move can produce a record
		// in two views.
		EXPECT_EQ(a, (std::vector<uint32>{B_ENTERED_VIEW, B_INSIDE_VIEW, B_EXITED_VIEW}));
		EXPECT_EQ(b, (std::vector<uint32>{B_ENTERED_VIEW, B_EXITED_VIEW}));
		// The exit point is still in b's coordinates, (550, 690), although it is far outside its
		// bounds.
		EXPECT_EQ(s.b->records.back().where, BPoint(800 - 250, 800 - 110));
	});
}

TEST(WindowInput, CaptureFromMouseDownFollowsThePointerOutsideTheWindowUntilRelease)
{
	Scene s;
	s.Locked([&] { s.a->captureOnDown = true; });
	Press(BPoint(135, 135));
	// The capture is set by the view's MouseDown on the window's thread. Without waiting for it,
	// the next moves could be routed before it is in force.
	Settle(s.window);
	MoveMouse(BPoint(260, 120)); // over b
	MoveMouse(BPoint(900, 700)); // outside the window
	Release();
	MoveMouse(BPoint(265, 125)); // over b, capture over
	Settle(s.window);
	s.Locked([&] {
		std::vector<std::string> seen;
		for (auto& r : s.a->records)
			seen.push_back(r.what + (r.what == "moved" ? std::to_string(r.transit) : ""));
		// Entered, down, exited (pointer left a), outside twice, up outside.
		ASSERT_GE(seen.size(), 5u);
		EXPECT_EQ(s.a->records.back().what, "up");
		// The release carries no position of its own; the last move counts, (900, 700) less a's
		// corner.
		EXPECT_EQ(s.a->records.back().where, BPoint(900 - 130, 700 - 130));
		// Two moves are made away from a, but only one counts here: the move that leaves the view
		// is reported as B_EXITED_VIEW, and B_OUTSIDE_VIEW follows from then on.
		int outside = 0;
		for (auto& r : s.a->records)
			if (r.what == "moved" && r.transit == B_OUTSIDE_VIEW)
				outside++;
		EXPECT_EQ(outside, 1) << "the move over b while captured";
		bool outsideWindow = false;
		for (auto& r : s.a->records)
			if (r.where == BPoint(900 - 130, 700 - 130))
				outsideWindow = true;
		EXPECT_TRUE(outsideWindow);
		EXPECT_EQ(s.a->buttonsInDown, (uint32)B_PRIMARY_MOUSE_BUTTON) << "GetMouse in MouseDown";
		// After the release, b has the pointer again.
		ASSERT_FALSE(s.b->records.empty());
		EXPECT_EQ(s.b->records.back().where, BPoint(265 - 250, 125 - 110));
	});
	// a keeps no capture: its records stop.
	size_t before;
	// Taken after the release, so any later record would mean that a still holds the pointer.
	s.Locked([&] { before = s.a->records.size(); });
	MoveMouse(BPoint(950, 700));
	Settle(s.window);
	s.Locked([&] { EXPECT_EQ(s.a->records.size(), before); });
}

TEST(WindowInput, CaptureFromMouseMovedWithoutButtonsLastsUntilZeroMask)
{
	Scene s;
	s.Locked([&] { s.b->captureOnHover = true; });
	MoveMouse(BPoint(260, 120)); // b entered: it takes the pointer
	// The entry hook has to set its mask before the pointer leaves, or the moves outside the
	// window would not reach b.
	Settle(s.window);
	MoveMouse(BPoint(700, 120)); // outside the window: b is left
	MoveMouse(BPoint(710, 120)); // and still hears of it
	Settle(s.window);
	s.Locked([&] {
		std::vector<uint32> transits;
		for (auto& r : s.b->records)
			transits.push_back(r.transit);
		EXPECT_EQ(transits, (std::vector<uint32>{B_ENTERED_VIEW, B_EXITED_VIEW, B_OUTSIDE_VIEW}));
		EXPECT_EQ(s.b->records.back().where, BPoint(710 - 250, 120 - 110));
		s.b->SetMouseEventMask(0);
		EXPECT_EQ(s.b->EventMask(), 0u);
	});
	// Clearing the view's mask has to end the capture on the server as well, since the server
	// decides where pointer events go.
	EXPECT_FALSE(Server()->HasPointerCapture());
	MoveMouse(BPoint(720, 120));
	Settle(s.window);
	// Still the three records from above: the last move added none.
	s.Locked([&] { EXPECT_EQ(s.b->records.size(), 3u) << "a zero mask ended the capture"; });
}

TEST(WindowInput, FocusKeysAndTabNavigation)
{
	BWindow* window = new BWindow(BRect(0, 0, 299, 199), "keys", B_TITLED_WINDOW, 0);
	InputView* one = new InputView(BRect(0, 0, 9, 9), "one", B_NAVIGABLE);
	InputView* plain = new InputView(BRect(20, 0, 29, 9), "plain", 0);
	InputView* two = new InputView(BRect(40, 0, 49, 9), "two", B_NAVIGABLE);
	InputView* hidden = new InputView(BRect(60, 0, 69, 9), "hidden", B_NAVIGABLE);
	window->AddChild(one);
	window->AddChild(plain);
	window->AddChild(two);
	window->AddChild(hidden);
	// Hidden before the window is shown. It is navigable, so only its being hidden can keep Tab
	// from stopping there.
	hidden->Hide();
	window->Show();
	Settle(window);
	// Activation is reported through the window's thread after Show, so it is polled for and not
	// checked at once.
	EXPECT_TRUE(WaitFor([&] { return window->IsActive(); })) << "a shown window is active";

	window->Lock();
	// Showing a window doesn't pick a focus view; it has none until a view asks.
	EXPECT_EQ(window->CurrentFocus(), nullptr);
	one->MakeFocus(true);
	EXPECT_TRUE(one->IsFocus());
	window->Unlock();
	Key("x");
	Key("\xC3\xA9"); // é: UTF-8 bytes as they are
	Key("\x1e");     // B_UP_ARROW
	Settle(window);
	window->Lock();
	EXPECT_EQ(one->keys, (std::vector<std::string>{"x", "\xC3\xA9", "\x1e"}));
	EXPECT_TRUE(plain->keys.empty());
	window->Unlock();

	Key("\t");
	Settle(window);
	window->Lock();
	EXPECT_EQ(window->CurrentFocus(), two) << "Tab skips views that are not navigable";
	// The view losing the focus hears of it through the virtual MakeFocus and not just by a
	// changed state, so an override can react.
	EXPECT_EQ(one->focusCalls, (std::vector<bool>{true, false}))
	    << "MakeFocus(false) reaches the view losing the focus";
	EXPECT_EQ(two->focusCalls, (std::vector<bool>{true}));
	window->Unlock();

	Key("\t");
	Settle(window);
	window->Lock();
	EXPECT_EQ(window->CurrentFocus(), one) << "hidden views are skipped, and it wraps";
	window->Unlock();
	// Going back from the first view wraps to the end, where the hidden view is passed over, and
	// lands on the same view as before.
	Key("\t", B_SHIFT_KEY);
	Settle(window);
	window->Lock();
	EXPECT_EQ(window->CurrentFocus(), two) << "Shift+Tab goes back";
	two->MakeFocus(false);
	EXPECT_EQ(window->CurrentFocus(), nullptr);
	window->Unlock();

	Server()->InputModifiers(B_COMMAND_KEY | B_SHIFT_KEY);
	EXPECT_EQ(modifiers(), (uint32)(B_COMMAND_KEY | B_SHIFT_KEY));
	// The modifier state belongs to the server and not to this window, so it is reset for whatever
	// uses the server next.
	Server()->InputModifiers(0);
	Close(window);
}

TEST(WindowInput, ModalWindowBlocksInputToTheOthers)
{
	Scene s;
	// Gives a the focus in its own window, so the key below would reach it if the modal window
	// didn't take it.
	s.Locked([&] { s.a->MakeFocus(true); });
	BWindow* modal = new BWindow(BRect(500, 500, 699, 599), "modal", B_FLOATING_WINDOW_LOOK,
	                             B_MODAL_APP_WINDOW_FEEL, B_NOT_RESIZABLE | B_NOT_ZOOMABLE);
	InputView* field = new InputView(BRect(0, 0, 199, 99), "field");
	modal->AddChild(field);
	modal->Show();
	Settle(modal);
	modal->Lock();
	field->MakeFocus(true);
	modal->Unlock();

	size_t before;
	// Taken once the modal window is up, so that a single record more, even a move, would show as
	// input leaking through.
	s.Locked([&] { before = s.a->records.size(); });
	Click(BPoint(135, 135)); // on a, behind the modal window
	Key("k");
	// Posted messages still reach the blocked window.
	BMessage ping('ping');
	// Posting goes through the window's queue and not through the server's input routing, which is
	// the only thing a modal window blocks.
	s.window->PostMessage(&ping, s.a);
	Click(BPoint(550, 550));
	// The two windows work on separate threads, so each queue has to be settled by itself.
	Settle(s.window);
	Settle(modal);
	s.Locked([&] {
		EXPECT_EQ(s.a->records.size(), before) << "no mouse input behind the modal window";
		EXPECT_TRUE(s.a->keys.empty()) << "keys go to the modal window";
		EXPECT_EQ(s.a->messages, (std::vector<uint32>{'ping'})) << "posted messages still arrive";
	});
	modal->Lock();
	EXPECT_EQ(field->keys, (std::vector<std::string>{"k"}));
	EXPECT_FALSE(field->records.empty());
	modal->Unlock();
	EXPECT_TRUE(WaitFor([&] { return modal->IsActive(); }));
	// The stacking order lists windows from front to back.
	EXPECT_EQ(Server()->StackingOrder().front(), modal->ServerWindow());

	Close(modal);
	Click(BPoint(135, 135));
	Settle(s.window);
	s.Locked([&] { EXPECT_GT(s.a->records.size(), before) << "input comes back"; });
}

TEST(WindowInput, FloatingStaysAboveAndAvoidFrontStaysBehind)
{
	BWindow* normal = new BWindow(BRect(0, 0, 199, 199), "normal", B_TITLED_WINDOW, 0);
	BWindow* floating = new BWindow(BRect(50, 50, 149, 149), "tip", B_NO_BORDER_WINDOW_LOOK,
	                                B_FLOATING_ALL_WINDOW_FEEL, B_AVOID_FOCUS);
	BWindow* status = new BWindow(BRect(20, 20, 179, 99), "status", B_TITLED_WINDOW_LOOK,
	                              B_NORMAL_WINDOW_FEEL, B_AVOID_FRONT | B_NOT_CLOSABLE);
	floating->Show();
	normal->Show();
	// Shown last, yet it has to end up behind the normal window because of B_AVOID_FRONT.
	status->Show();
	Settle(normal);
	auto order = Server()->StackingOrder();
	ASSERT_EQ(order.size(), 3u);
	EXPECT_EQ(order[0], floating->ServerWindow());
	EXPECT_EQ(order[1], normal->ServerWindow());
	EXPECT_EQ(order[2], status->ServerWindow());
	EXPECT_TRUE(WaitFor([&] { return normal->IsActive(); }));
	EXPECT_FALSE(floating->IsActive()) << "B_AVOID_FOCUS";
	// The point lies in all three frames, so the answer depends on the stacking order alone.
	EXPECT_EQ(Server()->WindowAt(BPoint(60, 60)), floating->ServerWindow());

	// Activating brings a window forward only among its own kind; the floating one stays in front.
	normal->Activate();
	EXPECT_EQ(Server()->StackingOrder()[0], floating->ServerWindow());
	// The close box of a B_NOT_CLOSABLE window does nothing.
	Server()->InputCloseRequested(status->ServerWindow());
	Settle(status);
	EXPECT_TRUE(Server()->IsShown(status->ServerWindow()));
	Close(status);
	Close(floating);
	Close(normal);
}

namespace {

// Reports through pointers, because the window deletes itself and can't be asked afterwards. The
// variables belong to the test and have to outlive the window.
class CloseWindow : public BWindow {
public:
	CloseWindow(std::atomic<thread_id>* destroyedOn, std::atomic<bool>* asked)
	    : BWindow(BRect(0, 0, 99, 99), "close", B_TITLED_WINDOW, 0), fDestroyedOn(destroyedOn),
	      fAsked(asked)
	{
	}
	// Run by whichever thread deletes the window, which is what the test wants to know.
	~CloseWindow() override { *fDestroyedOn = find_thread(NULL); }
	bool QuitRequested() override
	{
		*fAsked = true;
		// True lets the window go on to quit and delete itself; false would keep it open.
		return true;
	}
	std::atomic<thread_id>* fDestroyedOn;
	std::atomic<bool>* fAsked;
};

} // namespace

TEST(WindowInput, CloseBoxAsksQuitRequestedAndTheDestructorRunsOnTheWindowThread)
{
	std::atomic<thread_id> destroyedOn{-1};
	std::atomic<bool> asked{false};
	CloseWindow* window = new CloseWindow(&destroyedOn, &asked);
	window->Show();
	// Fetched before the close request, since the window pointer must not be used once the window
	// may have deleted itself.
	thread_id windowThread = window->Thread();
	ASSERT_GT(windowThread, 0);
	Server()->InputCloseRequested(window->ServerWindow());
	// No thread has the id -1, so any other value means the destructor ran. QuitRequested runs
	// before it, so the flag checked next is already set.
	EXPECT_TRUE(WaitFor([&] { return destroyedOn.load() != -1; }));
	EXPECT_TRUE(asked.load());
	EXPECT_EQ(destroyedOn.load(), windowThread);
	EXPECT_TRUE(Server()->StackingOrder().empty()) << "the window left the screen";
	// Nobody waits for a window that closed itself: its thread ends and frees itself.
	char name[B_OS_NAME_LENGTH];
	EXPECT_TRUE(WaitFor([&] { return get_thread_name(windowThread, name, sizeof(name)) != B_OK; }))
	    << "its thread ends";
}

TEST(WindowInput, PulsesReachPulseViewsAlsoWhileHidden)
{
	BWindow* window = new BWindow(BRect(0, 0, 99, 99), "pulse", B_TITLED_WINDOW, 0);
	InputView* pulsing = new InputView(BRect(0, 0, 9, 9), "pulsing", B_PULSE_NEEDED);
	InputView* quiet = new InputView(BRect(0, 0, 9, 9), "quiet", 0);
	window->AddChild(pulsing);
	window->AddChild(quiet);
	// The rate is in microseconds: one pulse every 10 ms.
	window->SetPulseRate(10000);
	window->Show();
	window->Lock();
	window->Hide();
	window->Unlock();
	EXPECT_TRUE(WaitFor([&] { return pulsing->pulses.load() >= 5; }))
	    << "pulses keep coming while hidden";
	EXPECT_EQ(quiet->pulses.load(), 0);
	window->Lock();
	window->SetPulseRate(0);
	window->Unlock();
	// Lets a pulse that was already on its way arrive before the count is taken. The 50 ms after
	// that would hold five more pulses at the old rate.
	snooze(30000);
	int now = pulsing->pulses.load();
	snooze(50000);
	EXPECT_EQ(pulsing->pulses.load(), now) << "rate 0 stops them";
	Close(window);
}

namespace {

// Answers every 'ping' with a 'pong' to its peer, counting on its own thread.
class PingWindow : public BWindow {
public:
	// Each 'ping' below the limit is answered with another 'ping' to the peer, its count one
	// higher, so a single message bounces between the two windows until the count reaches 200.
	PingWindow(const char* name, BRect frame) : BWindow(frame, name, B_TITLED_WINDOW, 0) {}
	void MessageReceived(BMessage* message) override
	{
		if (message->what != 'ping') {
			BWindow::MessageReceived(message);
			return;
		}
		// find_thread(NULL) is the calling thread. A window's messages have to be handled on that
		// window's own thread.
		if (find_thread(NULL) != Thread())
			wrongThread = true;
		int32 count = message->GetInt32("count", 0);
		received++;
		// The message with count 200 is received but not answered, which ends the exchange.
		if (count < 200) {
			BMessage next('ping');
			next.AddInt32("count", count + 1);
			peer.SendMessage(&next);
		}
	}
	BMessenger peer;
	std::atomic<int> received{0};
	std::atomic<bool> wrongThread{false};
};

} // namespace

TEST(WindowInput, TwoWindowsOnTwoThreadsPostToEachOther)
{
	PingWindow* left = new PingWindow("left", BRect(0, 0, 99, 99));
	PingWindow* right = new PingWindow("right", BRect(200, 0, 299, 99));
	// Both peers are set before the loops start, so the threads never see a messenger that isn't
	// set yet.
	left->peer = BMessenger(right);
	right->peer = BMessenger(left);
	left->Show();
	right->Show();
	EXPECT_NE(left->Thread(), right->Thread());
	BMessage first('ping');
	first.AddInt32("count", 0);
	left->PostMessage(&first);
	// Counts 0 to 200 make 201 messages. Left starts and gets the even counts, 101 of them; right
	// gets the 100 odd ones. Nothing follows the last, so the sum stays put once it is reached.
	EXPECT_TRUE(WaitFor([&] { return left->received + right->received == 201; }));
	EXPECT_EQ(left->received.load(), 101);
	EXPECT_EQ(right->received.load(), 100);
	EXPECT_FALSE(left->wrongThread.load());
	EXPECT_FALSE(right->wrongThread.load());
	Close(left);
	Close(right);
}

namespace {

// Keeps the dropped messages, with their point and text, and passes the rest on to BView.
class DropTarget : public BView {
public:
	DropTarget(BRect frame) : BView(frame, "target", B_FOLLOW_NONE, 0) {}
	void MessageReceived(BMessage* message) override
	{
		if (message->WasDropped()) {
			dropped.push_back(message->what);
			dropPoint = message->DropPoint();
			text = message->GetString("dnd_message", "");
			return;
		}
		BView::MessageReceived(message);
	}
	std::vector<uint32> dropped;
	BPoint dropPoint;
	std::string text;
};

// What DragMessage's code does at the drop: post the marked message to the
// window under the pointer.
class PostingDragClient : public BPrivate::DragClient {
public:
	explicit PostingDragClient(const BMessage& message) : fMessage(message) {}
	void DragDropped(BPoint where, BPrivate::ServerWindowClient* under) override
	{
		droppedAt = where;
		// The result is null when there is nothing under the pointer or when it isn't a BWindow.
		// The drop is then only noted.
		BWindow* window = dynamic_cast<BWindow*>(under);
		if (window != nullptr) {
			BMessage copy(fMessage);
			// Has to come before posting: the mark makes WasDropped true, and the point decides
			// which view of the window gets the message.
			BPrivate::SetMessageDropped(&copy, where);
			window->PostMessage(&copy);
		}
		// Set last, so whoever sees it true also finds droppedAt filled in.
		done = true;
	}
	BMessage fMessage;
	BPoint droppedAt;
	std::atomic<bool> done{false};
};

} // namespace

TEST(WindowInput, DropGoesToTheViewUnderTheReleasePointInAnotherWindow)
{
	Scene s;
	BWindow* other = new BWindow(BRect(600, 100, 799, 299), "other", B_TITLED_WINDOW, 0);
	DropTarget* target = new DropTarget(BRect(50, 50, 99, 99));
	other->AddChild(target);
	other->Show();
	Settle(other);

	// The drag starts with the button down, pressed in the first window, and ends with its release
	// over the other.
	Press(BPoint(135, 135));
	BMessage drag('YLDM');
	drag.AddString("dnd_message", "songs");
	// The server calls back into this object, so it must outlive the drag. It does: the drag is
	// over when Release returns.
	PostingDragClient client(drag);
	BPrivate::ServerPixels image;
	image.width = 8;
	image.height = 6;
	image.pixels.assign(48, 0xff00ff00);
	int32 id = Server()->BeginDrag(&client, image, BPoint(1, 1));
	EXPECT_GT(id, 0);
	EXPECT_TRUE(Server()->IsDragging());
	MoveMouse(BPoint(670, 170));
	BRect shown;
	ASSERT_TRUE(Server()->DragImageFrame(&shown));
	// The offset (1, 1) is the spot of the image held under the pointer: 670 - 1 = 669 and 170 - 1
	// = 169. With 8 x 6 pixels the last ones are 676 and 174.
	EXPECT_EQ(shown, BRect(669, 169, 676, 174)) << "the image sits at its offset under the pointer";
	Release();
	// Not polled, as the client is called before Release returns. Only the message it posts needs
	// the settling below.
	EXPECT_TRUE(client.done.load());
	EXPECT_FALSE(Server()->IsDragging());
	EXPECT_EQ(client.droppedAt, BPoint(670, 170));
	Settle(other);
	other->Lock();
	EXPECT_EQ(target->dropped, (std::vector<uint32>{'YLDM'}));
	// The drop point stays in screen coordinates; within the target it would be (20, 20).
	EXPECT_EQ(target->dropPoint, BPoint(670, 170));
	EXPECT_EQ(target->text, "songs");
	other->Unlock();
	Close(other);
}

namespace {

// Keeps the activation changes in order and notes a zoom request.
class HookWindow : public BWindow {
public:
	HookWindow(BRect frame) : BWindow(frame, "hooks", B_TITLED_WINDOW, 0) {}
	void WindowActivated(bool active) override { activations.push_back(active); }
	void Zoom(BPoint origin, float width, float height) override
	{
		zoomed = true;
		// The base class does the resizing. Without it the hook would be seen but the frame would
		// not change.
		BWindow::Zoom(origin, width, height);
	}
	std::vector<bool> activations;
	bool zoomed = false;
};

class WheelView : public BView {
public:
	WheelView(BRect frame) : BView(frame, "wheel", B_FOLLOW_NONE, 0) {}
	void MessageReceived(BMessage* message) override
	{
		if (message->what == B_MOUSE_WHEEL_CHANGED) {
			// Stays 0 if the message has no such field.
			float dy = 0;
			message->FindFloat("be:wheel_delta_y", &dy);
			wheel.push_back(dy);
			return;
		}
		BView::MessageReceived(message);
	}
	void KeyUp(const char* bytes, int32 numBytes) override
	{
		keyUps.push_back(std::string(bytes, numBytes));
	}
	void WindowActivated(bool active) override { activations.push_back(active); }
	std::vector<float> wheel;
	std::vector<std::string> keyUps;
	std::vector<bool> activations;
};

} // namespace

TEST(WindowInput, WheelKeyUpActivationAndZoomReachTheirHooks)
{
	HookWindow* window = new HookWindow(BRect(0, 0, 199, 199));
	WheelView* view = new WheelView(BRect(10, 10, 59, 59));
	window->AddChild(view);
	view->MakeFocus(true);
	window->Show();
	BWindow* other = new BWindow(BRect(300, 0, 399, 99), "other", B_TITLED_WINDOW, 0);
	// Explains the middle entry of the activations below: active when shown, inactive now, and
	// active again after Activate.
	other->Show(); // takes the activation away
	Settle(window);

	MoveMouse(BPoint(20, 20));
	// The wheel goes to the view under the pointer, not to the focus view. That is why the pointer
	// is moved first, and why the -1 sent from (150, 150) must not show up in the view's list.
	Server()->InputWheel(0, 3);
	MoveMouse(BPoint(150, 150)); // outside the view: the window gets it
	Server()->InputWheel(0, -1);
	// Keys go to the active window, so it has to be made active again before the key is sent.
	window->Activate();
	Settle(window);
	Key("q");
	Server()->InputZoomRequested(window->ServerWindow());
	Settle(window);
	window->Lock();
	EXPECT_EQ(view->wheel, (std::vector<float>{3}));
	// The focus view hears the release of the key as well, with the same bytes as the press.
	EXPECT_EQ(view->keyUps, (std::vector<std::string>{"q"}));
	EXPECT_EQ(window->activations, (std::vector<bool>{true, false, true}));
	EXPECT_EQ(view->activations, window->activations) << "views hear it too";
	EXPECT_TRUE(window->zoomed);
	EXPECT_EQ(window->Frame(), BRect(0, 0, 1279, 1023));
	window->Unlock();
	Close(other);
	Close(window);
}

TEST(WindowInput, ApplicationRunDrivesTheServerAndQuittingClosesTheWindows)
{
	BApplication app("application/x-vnd.JBX.Test");
	std::atomic<thread_id> destroyedOn{-1};
	std::atomic<bool> asked{false};
	CloseWindow* window = new CloseWindow(&destroyedOn, &asked);
	// This needs the application to exist before the window, so the order of the two declarations
	// matters.
	EXPECT_NE(app.EventSource(), nullptr) << "the first window hands the server to the loop";
	window->Show();
	// Run blocks the test's own thread, so the request to quit has to come from another. It waits
	// until the window is active, so there is an open window left to close.
	std::thread quitter([&] {
		WaitFor([&] { return window->IsActive(); });
		be_app->PostMessage(B_QUIT_REQUESTED);
	});
	app.Run();
	// The thread uses local variables by reference and has to end before they do.
	quitter.join();
	// Checked without waiting: Run returns only after the remaining window has been destroyed.
	EXPECT_NE(destroyedOn.load(), -1) << "the remaining window was closed";
	EXPECT_TRUE(Server()->StackingOrder().empty());
}
