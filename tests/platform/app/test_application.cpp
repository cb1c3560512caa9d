// BApplication: the loop on the calling thread, quitting, the event source.
#include "app_test_helpers.h"
#include "test_support.h"

#include <Application.h>

#include <gtest/gtest.h>

#include <atomic>

namespace {

const char* const kSignature = "application/x-vnd.JBX.Cantobox";

class TestApp : public BApplication {
public:
	TestApp() : BApplication(kSignature) {}

	void ReadyToRun() override
	{
		readyCalls++;
		readyLocked = IsLocked();
		readyOnRunThread = std::this_thread::get_id() == runThread;
		if (onReady)
			onReady();
	}
	void DispatchMessage(BMessage* message, BHandler* target) override
	{
		dispatched.push_back(message->what);
		if (message->what == 'MEND') {
			forwarded++; // what the program does with its end-of-song message
			return;
		}
		BApplication::DispatchMessage(message, target);
	}
	void MessageReceived(BMessage* message) override
	{
		received.push_back(message->what);
		receivedLocked = IsLocked();
		if (onSlow)
			onSlow();
	}
	bool QuitRequested() override
	{
		quitAsks++;
		return allowQuit;
	}

	std::thread::id runThread = std::this_thread::get_id();
	std::function<void()> onReady;
	std::function<void()> onSlow; // runs after each received message
	int readyCalls = 0;
	bool readyLocked = false;
	bool readyOnRunThread = false;
	std::vector<uint32> dispatched;
	std::vector<uint32> received;
	bool receivedLocked = false;
	int forwarded = 0;
	int quitAsks = 0;
	bool allowQuit = true;
};

TEST(Application, RunsOnTheCallingThreadUntilQuitRequested)
{
	TestApp app;
	EXPECT_EQ(be_app, &app);
	EXPECT_STREQ(app.Signature(), kSignature);
	EXPECT_TRUE(be_app_messenger.IsValid());
	EXPECT_TRUE(app.IsLaunching());

	std::thread sender;
	app.onReady = [&] {
		sender = std::thread([] {
			be_app->PostMessage('MEND');
			BMessage m('HELO');
			be_app_messenger.SendMessage(&m);
			be_app->PostMessage(B_QUIT_REQUESTED);
		});
	};
	app.Run();
	sender.join();
	EXPECT_FALSE(app.IsLaunching());
	EXPECT_EQ(app.readyCalls, 1);
	EXPECT_TRUE(app.readyLocked);
	EXPECT_TRUE(app.readyOnRunThread);
	EXPECT_EQ(app.forwarded, 1);
	EXPECT_EQ(app.received, std::vector<uint32>({'HELO'}));
	EXPECT_TRUE(app.receivedLocked);
	EXPECT_EQ(app.quitAsks, 1);
	EXPECT_FALSE(be_app_messenger.IsValid());
	EXPECT_EQ(be_app->PostMessage('LATE'), B_BAD_PORT_ID);
}

TEST(Application, QuittingClosesTheOtherLoopers)
{
	TestApp app;
	auto runningJournal = std::make_shared<Journal>();
	auto busyJournal = std::make_shared<Journal>();
	auto idleJournal = std::make_shared<Journal>();
	auto* running = new RecordingLooper(runningJournal, "running");
	auto* busy = new RecordingLooper(busyJournal, "busy");
	auto* neverRun = new RecordingLooper(idleJournal, "never run");
	neverRun->Unlock(); // built, never shown
	running->Run();
	busy->onMessage = [](BMessage*) { snooze(20000); };
	busy->Run();
	for (int i = 0; i < 50; i++)
		busy->PostMessage('SLOW');
	BMessenger toRunning(running);

	app.onReady = [&] { be_app->PostMessage(B_QUIT_REQUESTED); };
	app.Run();

	EXPECT_TRUE(runningJournal->destroyed);
	EXPECT_TRUE(busyJournal->destroyed);
	EXPECT_TRUE(idleJournal->destroyed);
	EXPECT_NE(runningJournal->destroyedOn, std::this_thread::get_id())
	    << "a window's destructor runs on its own thread";
	EXPECT_LT(busyJournal->Count(), 50u) << "queued messages are dropped at quit";
	EXPECT_FALSE(toRunning.IsValid());
	EXPECT_EQ(BLooper::CountLoopers(), 1); // the application itself
}

// Like the main window: it agrees to quit, asks the application to quit too,
// and then tears down on its own thread, slowly.
class SelfQuittingLooper : public RecordingLooper {
public:
	using RecordingLooper::RecordingLooper;
	~SelfQuittingLooper() override { snooze(100000); }
	bool QuitRequested() override
	{
		be_app->PostMessage(B_QUIT_REQUESTED);
		return true;
	}
};

TEST(Application, RunWaitsForALooperThatQuitsOnItsOwnToFinishTearingDown)
{
	TestApp app;
	auto journal = std::make_shared<Journal>();
	auto* window = new SelfQuittingLooper(journal, "main window");
	window->Run();
	app.onReady = [&] { window->PostMessage(B_QUIT_REQUESTED); };
	app.Run();
	// The destructor has run to its end before Run returned: the program may
	// free what that destructor uses right after Run.
	std::lock_guard<std::mutex> guard(journal->lock);
	EXPECT_TRUE(journal->destroyed);
	EXPECT_EQ(BLooper::CountLoopers(), 1);
}

TEST(Application, QuitDoesNotHangOnALooperThatIsNeverLetGo)
{
	TestApp app;
	auto journal = std::make_shared<Journal>();
	auto* stuck = new RecordingLooper(journal, "stuck");
	stuck->Run();
	std::atomic<bool> locked{false};
	std::atomic<bool> appDone{false};
	std::thread holder([&] {
		ASSERT_TRUE(stuck->Lock());
		locked = true;
		cantobox_test::WaitUntil([&] { return appDone.load(); }, 60000);
		stuck->Quit(); // still ours: quit it now
	});
	ASSERT_TRUE(cantobox_test::WaitUntil([&] { return locked.load(); }))
	    << "the holder never took the looper's lock";
	app.PostMessage(B_QUIT_REQUESTED);
	app.Run(); // gives up on the held looper after a while
	EXPECT_FALSE(journal->destroyed);
	appDone = true;
	holder.join();
	EXPECT_TRUE(journal->destroyed);
}

TEST(Application, RefusedQuitKeepsRunningAndQuitFromAnotherThreadEndsIt)
{
	TestApp app;
	app.allowQuit = false;
	std::thread other;
	std::atomic<bool> asked{false};
	app.onReady = [&] {
		other = std::thread([&] {
			be_app->PostMessage(B_QUIT_REQUESTED);
			while (true) {
				ASSERT_TRUE(be_app->Lock());
				bool done = static_cast<TestApp*>(be_app)->quitAsks == 1;
				be_app->Unlock();
				if (done)
					break;
				snooze(1000);
			}
			be_app->PostMessage('STIL');
			snooze(20000);
			asked = true;
			ASSERT_TRUE(be_app->Lock());
			be_app->Quit(); // lets go of our lock too
		});
	};
	app.Run();
	other.join();
	EXPECT_TRUE(asked.load());
	EXPECT_EQ(app.quitAsks, 1);
	EXPECT_EQ(app.received, std::vector<uint32>({'STIL'}));
}

// An event source that blocks on its own condition until woken, the way a
// display server's event wait does.
class FakeEventSource : public BPrivate::AppEventSource {
public:
	void WaitForEvents(bigtime_t timeout) override
	{
		std::unique_lock<std::mutex> guard(lock);
		waits++;
		if (timeout == 0)
			pollingWaits++;
		if (std::this_thread::get_id() != mainThread)
			wrongThread = true;
		if (be_app && be_app->IsLocked())
			calledLocked = true;
		changed.wait_for(guard, std::chrono::microseconds(timeout), [&] { return woken; });
		woken = false;
	}
	void Wake() override
	{
		std::lock_guard<std::mutex> guard(lock);
		wakes++;
		woken = true;
		changed.notify_all();
	}
	void Shutdown() override { shutdowns++; }
	void SetCursor(const void* cursor) override { lastCursor = cursor; }

	std::mutex lock;
	std::condition_variable changed;
	bool woken = false;
	int waits = 0;
	int pollingWaits = 0;
	int wakes = 0;
	std::atomic<int> shutdowns{0};
	bool wrongThread = false;
	bool calledLocked = false;
	const void* lastCursor = NULL;
	std::thread::id mainThread = std::this_thread::get_id();
};

TEST(Application, DrivesTheEventSourceAndWakesItForMessages)
{
	FakeEventSource source;
	TestApp app;
	app.SetEventSource(&source);
	EXPECT_EQ(app.EventSource(), &source);
	app.SetCursor(B_HAND_CURSOR);
	EXPECT_EQ(source.lastCursor, B_HAND_CURSOR);

	bigtime_t roundTrip = 0;
	std::thread other;
	app.onReady = [&] {
		other = std::thread([&] {
			snooze(50000); // let the loop settle into the source's wait
			// Every post must wake the wait at once: 20 round trips, each
			// waiting for the loop to answer, far below the source's timeout.
			bigtime_t start = system_time();
			for (int i = 0; i < 20; i++) {
				be_app->PostMessage('PING');
				while (true) {
					ASSERT_TRUE(be_app->Lock());
					size_t seen = static_cast<TestApp*>(be_app)->received.size();
					be_app->Unlock();
					if (seen == size_t(i + 1))
						break;
					snooze(200);
				}
			}
			roundTrip = system_time() - start;
			be_app->PostMessage(B_QUIT_REQUESTED);
		});
	};
	app.Run();
	other.join();
	EXPECT_EQ(app.received.size(), 20u);
	EXPECT_GT(source.waits, 0);
	EXPECT_GE(source.wakes, 20);
	EXPECT_FALSE(source.wrongThread);
	EXPECT_FALSE(source.calledLocked);
	EXPECT_EQ(source.shutdowns.load(), 1);
	// The loop caps each wait at 100 ms; twenty missed wakes would need 2 s.
	EXPECT_LT(roundTrip, 1500000);
}

TEST(Application, ABusyQueueStillLetsTheEventSourcePump)
{
	FakeEventSource source;
	TestApp app;
	app.SetEventSource(&source);
	for (int i = 0; i < 40; i++)
		app.PostMessage('SLOW');
	app.PostMessage(B_QUIT_REQUESTED);
	// Each message takes 2 ms: 80 ms of uninterrupted work.
	app.onSlow = [] { snooze(2000); };
	app.Run();
	EXPECT_EQ(app.received.size(), 40u);
	EXPECT_GE(source.pollingWaits, 3) << "events were not pumped while messages kept coming";
}

TEST(Application, QuitBeforeRunReturnsAtOnce)
{
	TestApp app;
	app.PostMessage(B_QUIT_REQUESTED);
	app.Run();
	EXPECT_EQ(app.readyCalls, 1);
	EXPECT_EQ(app.quitAsks, 1);
}

} // namespace
