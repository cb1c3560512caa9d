// BLooper and BHandler: thread, queue, recursive lock, quitting.
#include "app_test_helpers.h"
#include "test_support.h"

#include <Handler.h>
#include <Messenger.h>

#include <gtest/gtest.h>

#include <atomic>
#include <map>

namespace {

std::shared_ptr<Journal> NewJournal()
{
	return std::make_shared<Journal>();
}

// A looper that quit on its own thread frees its thread: the kernel forgets it.
bool ThreadGoesAway(thread_id thread)
{
	char name[B_OS_NAME_LENGTH];
	for (int i = 0; i < 5000; i++) {
		// The name lookup serves only as a probe for whether the thread still exists. With 5000
		// tries and 1 ms between them, the wait gives up after about five seconds.
		if (get_thread_name(thread, name, sizeof(name)) != B_OK)
			return true;
		snooze(1000);
	}
	return false;
}

// Quits a running looper from the test thread.
void QuitLooper(BLooper* looper)
{
	// Quit is called with the lock held. A failed ASSERT returns from this helper only, so the
	// calling test would carry on. After Quit the looper pointer must not be followed; tests look
	// at the journal or a messenger instead.
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
}

TEST(Looper, BuilderHoldsTheLockUntilRun)
{
	auto journal = NewJournal();
	auto* looper = new RecordingLooper(journal);
	EXPECT_TRUE(looper->IsLocked());
	EXPECT_EQ(looper->CountLocks(), 1);

	// A plain variable is enough here, because join() completes the other thread's write before
	// the test reads it.
	status_t fromOther = B_OK;
	// The timeout is in microseconds, so the other thread tries for 20 ms and fails, since the
	// building thread still holds the one lock level it got from construction.
	std::thread([&] { fromOther = looper->LockWithTimeout(20000); }).join();
	EXPECT_EQ(fromOther, B_TIMED_OUT);

	// Messages posted before Run wait for it.
	BMessage early('ERLY');
	ASSERT_EQ(looper->PostMessage(&early), B_OK);
	EXPECT_EQ(looper->CountMessages(), 1);

	thread_id thread = looper->Run();
	EXPECT_GT(thread, 0);
	EXPECT_EQ(looper->Thread(), thread);
	// Run gave up the builder's lock, so the count that was 1 above no longer belongs to this
	// thread. From here on the looper may only be touched through Lock or the message queue.
	EXPECT_FALSE(looper->IsLocked());
	EXPECT_EQ(looper->Run(), B_ALREADY_RUNNING);
	ASSERT_TRUE(journal->WaitFor([&] { return journal->codes.size() == 1; }));
	EXPECT_EQ(journal->codes[0], uint32('ERLY'));

	std::thread([&] {
		fromOther = looper->LockWithTimeout(1000000);
		if (fromOther == B_OK)
			looper->Unlock();
	}).join();
	EXPECT_EQ(fromOther, B_OK);
	QuitLooper(looper);
	EXPECT_TRUE(journal->destroyed);
}

TEST(Looper, LockIsRecursiveAndExclusive)
{
	auto journal = NewJournal();
	auto* looper = new RecordingLooper(journal);
	looper->Run();
	ASSERT_TRUE(looper->Lock());
	ASSERT_TRUE(looper->Lock());
	// A zero timeout still succeeds, because the thread that owns the lock only goes one level
	// deeper and has nothing to wait for.
	ASSERT_EQ(looper->LockWithTimeout(0), B_OK);
	EXPECT_EQ(looper->CountLocks(), 3);
	EXPECT_TRUE(looper->IsLocked());
	EXPECT_EQ(looper->LockingThread(), find_thread(NULL));

	std::atomic<int> state{0};
	std::thread other([&] {
		// IsLocked answers for the calling thread: it is false here although the test thread holds
		// three levels at this moment.
		EXPECT_FALSE(looper->IsLocked());
		EXPECT_EQ(looper->LockWithTimeout(30000), B_TIMED_OUT);
		// State 1 means the timed try has failed and the blocking Lock comes next; state 2 is set
		// only once that Lock returns. The test thread reads these steps to tell waiting from
		// owning.
		state = 1;
		EXPECT_TRUE(looper->Lock()); // blocks until the test thread lets go
		state = 2;
		looper->Unlock();
	});
	ASSERT_TRUE(cantobox_test::WaitUntil([&] { return state.load() != 0; }))
	    << "the other thread never tried the lock";
	looper->Unlock();
	looper->Unlock();
	// Three levels less two leaves one. The 30 ms pause gives the other thread time to get in
	// wrongly, which would show as state 2.
	snooze(30000);
	EXPECT_EQ(state.load(), 1) << "another thread got the lock while one level was still held";
	EXPECT_EQ(looper->CountLocks(), 1);
	looper->Unlock();
	other.join();
	EXPECT_EQ(state.load(), 2);
	EXPECT_EQ(looper->CountLocks(), 0);
	EXPECT_EQ(looper->LockingThread(), -1);
	looper->Unlock(); // unlocking without the lock is ignored
	EXPECT_EQ(looper->CountLocks(), 0);
	QuitLooper(looper);
}

TEST(Looper, MessagesRunInOrderOnTheLooperThreadWithTheLockHeld)
{
	auto journal = NewJournal();
	auto* looper = new RecordingLooper(journal);
	looper->Run();
	for (int64 i = 0; i < 100; i++) {
		BMessage m('SEQ ');
		m.AddInt64("value", i);
		ASSERT_EQ(looper->PostMessage(&m), B_OK);
		// Changed only after posting: if the queue shared the caller's message instead of copying
		// it, the journal would hold -5 where it should hold i.
		m.ReplaceInt64("value", -5); // the queued copy is unaffected
	}
	ASSERT_EQ(looper->PostMessage('LAST'), B_OK);
	// 100 numbered messages and the closing 'LAST' make 101 codes.
	ASSERT_TRUE(journal->WaitFor([&] { return journal->codes.size() == 101; }));
	for (int64 i = 0; i < 100; i++)
		EXPECT_EQ(journal->values[i], i);
	EXPECT_EQ(journal->codes[100], uint32('LAST'));
	for (size_t i = 0; i < 101; i++) {
		EXPECT_TRUE(journal->lockedWhenCalled[i]);
		EXPECT_TRUE(journal->onLooperThread[i]);
	}
	// The test thread runs no looper, so the lookup for the calling thread finds none.
	EXPECT_EQ(BLooper::LooperForThread(), nullptr);
	QuitLooper(looper);
}

TEST(Looper, ManySendersKeepTheirOwnOrder)
{
	auto journal = NewJournal();
	auto* looper = new RecordingLooper(journal);
	looper->Run();
	const int kSenders = 8;
	const int kEach = 2000;
	std::vector<std::thread> senders;
	std::atomic<int> failures{0};
	for (int s = 0; s < kSenders; s++) {
		// The sender number s is captured by value, because the loop changes it while earlier
		// threads are still running; the rest is shared by reference and outlives the joins below.
		senders.emplace_back([&, s] {
			BMessenger messenger(looper);
			for (int i = 0; i < kEach; i++) {
				BMessage m('MANY');
				// Packs sender and index into one number: sender 3 with index 17 gives 3000017,
				// which splits back into 3 and 17. This works while kEach stays below 1000000.
				m.AddInt64("value", int64(s) * 1000000 + i);
				// Even indexes go through the looper and odd ones through a messenger, so both
				// ways of sending must feed one queue in the same order.
				status_t status = (i % 2) ? messenger.SendMessage(&m) : looper->PostMessage(&m);
				if (status != B_OK)
					failures++;
			}
		});
	}
	for (auto& t : senders)
		t.join();
	EXPECT_EQ(failures.load(), 0);
	ASSERT_TRUE(
	    journal->WaitFor([&] { return journal->codes.size() == size_t(kSenders * kEach); }, 20000));
	std::map<int64, int64> next;
	// Senders may interleave freely, but each one's indexes must count up from 0. A sender not yet
	// seen starts at 0 in the map, so a lost, repeated or swapped message fails at the first wrong
	// index.
	for (int64 value : journal->values) {
		int64 sender = value / 1000000;
		int64 index = value % 1000000;
		ASSERT_EQ(index, next[sender]) << "sender " << sender;
		next[sender] = index + 1;
	}
	EXPECT_EQ(next.size(), size_t(kSenders));
	QuitLooper(looper);
}

TEST(Looper, QuitFromItsOwnThreadDropsQueuedMessages)
{
	auto journal = NewJournal();
	auto* looper = new RecordingLooper(journal);
	std::thread::id looperThread;
	// The callback uses this test's local variables by reference, so the test must not end before
	// the looper is gone; the wait for destroyed below sees to that.
	looper->onMessage = [&](BMessage* m) {
		if (m->what == 'STOP') {
			looperThread = std::this_thread::get_id();
			// Queue more behind us; none of them may run.
			for (int i = 0; i < 50; i++)
				looper->PostMessage('LATE');
			looper->Quit();
		}
	};
	// Messages carrying nested data, so that a leak would show.
	for (int i = 0; i < 10; i++) {
		BMessage m('EARL');
		BMessage nested('NEST');
		nested.AddString("blob", std::string(1000, 'x').c_str());
		m.AddMessage("nested", &nested);
		looper->PostMessage(&m);
	}
	// Everything is queued before Run, which fixes the order: ten 'EARL', then 'STOP', then a
	// hundred 'AFTR'. Only the first eleven may be recorded, as Quit runs inside 'STOP'.
	looper->PostMessage('STOP');
	for (int i = 0; i < 100; i++)
		looper->PostMessage('AFTR');
	// Made while the looper is alive. Later it can tell that the looper is gone without following
	// the dead pointer.
	BMessenger messenger(looper);
	thread_id thread = looper->Run();
	ASSERT_TRUE(journal->WaitFor([&] { return journal->destroyed; }));
	EXPECT_TRUE(ThreadGoesAway(thread)); // the thread ends and is freed
	std::lock_guard<std::mutex> guard(journal->lock);
	ASSERT_EQ(journal->codes.size(), 11u);
	EXPECT_EQ(journal->codes.back(), uint32('STOP'));
	// A looper that quits from its own handler is destroyed on that same thread, with its lock
	// still held.
	EXPECT_EQ(journal->destroyedOn, looperThread);
	EXPECT_TRUE(journal->destroyedLocked);
	EXPECT_FALSE(messenger.IsValid());
	EXPECT_FALSE(BLooper::IsValid(looper));
}

TEST(Looper, QuitFromAnotherThreadWhileTheLooperWaitsForTheLock)
{
	auto journal = NewJournal();
	auto* looper = new RecordingLooper(journal);
	std::thread::id looperThread;
	looper->onMessage = [&](BMessage*) {
		looperThread = std::this_thread::get_id();
		snooze(2000);
	};
	looper->Run();
	ASSERT_TRUE(looper->Lock());
	ASSERT_TRUE(looper->Lock());
	for (int i = 0; i < 500; i++)
		looper->PostMessage('WAIT');
	snooze(20000); // the looper thread is now blocked on our lock
	// The looper thread needs the lock to call a handler, so none of the 500 messages has run
	// while this thread holds it.
	EXPECT_EQ(journal->Count(), 0u);
	looper->Quit(); // must not deadlock, though we hold two levels
	std::lock_guard<std::mutex> guard(journal->lock);
	// Checked straight after Quit with no waiting: a Quit from another thread returns only once
	// the looper has been destroyed. The destruction itself happens on a different thread than the
	// caller's.
	EXPECT_TRUE(journal->destroyed);
	EXPECT_EQ(journal->codes.size(), 0u);
	EXPECT_NE(journal->destroyedOn, std::this_thread::get_id());
	EXPECT_TRUE(journal->destroyedLocked);
}

TEST(Looper, QuitWhileBusyAndWhileOthersWaitForTheLock)
{
	auto journal = NewJournal();
	auto* looper = new RecordingLooper(journal);
	// Tells the test that the looper thread is inside a handler, and so holds the lock, before the
	// two competing threads start.
	std::atomic<bool> inHandler{false};
	looper->onMessage = [&](BMessage*) {
		inHandler = true;
		snooze(50000);
	};
	looper->Run();
	BMessenger messenger(looper);
	looper->PostMessage('BUSY');
	for (int i = 0; i < 100; i++)
		looper->PostMessage('MORE');
	ASSERT_TRUE(cantobox_test::WaitUntil([&] { return inHandler.load(); }))
	    << "the looper never began the busy message";

	// A second thread queues for the lock behind us; it must give up
	// when the looper goes away.
	std::atomic<int> waiterResult{-1};
	std::thread quitter([&] {
		ASSERT_TRUE(looper->Lock()); // waits for the busy handler
		looper->Quit();
	});
	std::thread waiter([&] {
		// Gives the quitter 10 ms to get in line first, well within the 50 ms handler. The order
		// is likely but not certain, so the test accepts both outcomes.
		snooze(10000);
		// Goes through the messenger rather than the looper pointer, which may be dead by now. The
		// result is 0 if the looper went away during the wait and 1 if the lock was won.
		waiterResult = messenger.LockTarget() ? 1 : 0;
		if (waiterResult == 1) {
			// Got it before the quitter: the looper must still be alive.
			BLooper* target = NULL;
			messenger.Target(&target);
			ASSERT_NE(target, nullptr);
			// Without this release the quitter would wait for the lock forever and the joins would
			// hang.
			target->Unlock();
		}
	});
	quitter.join();
	waiter.join();
	EXPECT_TRUE(journal->destroyed);
	EXPECT_FALSE(messenger.IsValid());
	EXPECT_NE(waiterResult.load(), -1);
}

TEST(Looper, NeverRunLooperQuitsAtOnce)
{
	auto journal = NewJournal();
	auto* looper = new RecordingLooper(journal);
	looper->PostMessage('NONE');
	// No extra Lock is needed, because the builder's lock is still held. With no looper thread to
	// hand over to, the looper is destroyed right here on the calling thread, and the queued
	// message never runs.
	looper->Quit();
	EXPECT_TRUE(journal->destroyed);
	EXPECT_EQ(journal->destroyedOn, std::this_thread::get_id());
	EXPECT_EQ(journal->Count(), 0u);
}

TEST(Looper, QuitRequestedDecides)
{
	auto journal = NewJournal();
	auto* looper = new RecordingLooper(journal);
	looper->allowQuit = false;
	BMessenger messenger(looper);
	thread_id thread = looper->Run();
	looper->PostMessage(B_QUIT_REQUESTED);
	// Queued behind the refused quit request, so its arrival proves that the looper survived the
	// refusal.
	looper->PostMessage('ALIV');
	ASSERT_TRUE(journal->WaitFor([&] { return journal->codes.size() == 1; }));
	EXPECT_EQ(journal->codes[0], uint32('ALIV')); // B_QUIT_REQUESTED is not passed on
	EXPECT_TRUE(messenger.IsValid());
	// The looper thread holds this lock while it handles messages, so the flag cannot change in
	// the middle of a decision.
	ASSERT_TRUE(looper->Lock());
	looper->allowQuit = true;
	looper->Unlock();
	messenger.SendMessage(B_QUIT_REQUESTED);
	ASSERT_TRUE(journal->WaitFor([&] { return journal->destroyed; }));
	EXPECT_TRUE(ThreadGoesAway(thread));
	EXPECT_FALSE(messenger.IsValid());
}

class CountingHandler : public BHandler {
public:
	explicit CountingHandler(const char* name) : BHandler(name) {}
	void MessageReceived(BMessage* message) override
	{
		// The list has no lock of its own. It is written with the looper locked, so a test should
		// lock the looper before reading it while the looper runs.
		received.push_back(message->what);
		onLooperLocked = Looper() && Looper()->IsLocked();
		BHandler::MessageReceived(message); // passes on to the next handler
	}
	std::vector<uint32> received;
	bool onLooperLocked = false;
};

TEST(Looper, HandlersTargetsAndTheNextHandlerChain)
{
	auto journal = NewJournal();
	auto* looper = new RecordingLooper(journal);
	CountingHandler first("first");
	CountingHandler second("second");
	CountingHandler stranger("stranger");
	EXPECT_STREQ(first.Name(), "first");
	looper->AddHandler(&first);
	looper->AddHandler(&second);
	EXPECT_EQ(first.Looper(), looper);
	// The looper is its own first handler at index 0, so adding two gives three, with second at
	// index 2.
	EXPECT_EQ(looper->CountHandlers(), 3);
	EXPECT_EQ(looper->HandlerAt(0), looper);
	EXPECT_EQ(looper->IndexOf(&second), 2);
	// CountingHandler passes each message on, so 'ONE ' sent to first reaches second too. That is
	// why second ends up with both codes and first with one.
	first.SetNextHandler(&second);
	EXPECT_EQ(first.NextHandler(), &second);

	EXPECT_EQ(looper->PostMessage('ONE ', &first), B_OK);
	BMessenger toSecond(&second);
	EXPECT_TRUE(toSecond.IsValid());
	BLooper* targetLooper = NULL;
	EXPECT_EQ(toSecond.Target(&targetLooper), &second);
	EXPECT_EQ(targetLooper, looper);
	EXPECT_EQ(toSecond.SendMessage('TWO '), B_OK);
	// The stranger was never added to this looper, so posting to it is refused at once instead of
	// failing later in the queue.
	EXPECT_EQ(looper->PostMessage('NOPE', &stranger), B_MISMATCHED_VALUES);
	status_t result = B_OK;
	BMessenger bad(&stranger, NULL, &result);
	EXPECT_NE(result, B_OK);
	EXPECT_FALSE(bad.IsValid());
	EXPECT_EQ(bad.SendMessage('NOPE'), B_BAD_PORT_ID);

	looper->Run();
	ASSERT_TRUE(looper->Lock());
	// Serves as a marker: it is queued behind 'ONE ' and 'TWO ', so once the journal has it, both
	// handlers have finished their messages.
	looper->PostMessage('SYNC');
	looper->Unlock();
	ASSERT_TRUE(journal->WaitFor([&] { return journal->codes.size() == 1; }));
	ASSERT_TRUE(looper->Lock());
	EXPECT_EQ(first.received, std::vector<uint32>({'ONE '}));
	EXPECT_EQ(second.received, std::vector<uint32>({'ONE ', 'TWO '}));
	EXPECT_TRUE(second.onLooperLocked);

	// Messages still queued for a removed handler are dropped.
	for (int i = 0; i < 20; i++)
		looper->PostMessage('GONE', &second);
	// The lock has been held since before the 'GONE' messages were posted, so none can have been
	// delivered yet. Releasing it earlier would let some reach the handler and spoil the count
	// below.
	EXPECT_TRUE(looper->RemoveHandler(&second));
	EXPECT_FALSE(looper->RemoveHandler(&second));
	EXPECT_EQ(second.Looper(), nullptr);
	EXPECT_FALSE(second.LockLooper());
	// Another marker: when it arrives, the looper is past the twenty dropped messages, and second
	// must still have just two.
	looper->PostMessage('END ');
	looper->Unlock();
	ASSERT_TRUE(journal->WaitFor([&] { return journal->codes.size() == 2; }));
	EXPECT_EQ(second.received.size(), 2u);

	EXPECT_TRUE(first.LockLooper());
	EXPECT_TRUE(looper->IsLocked());
	first.UnlockLooper();
	QuitLooper(looper);
	EXPECT_EQ(first.Looper(), nullptr); // handlers are let go, not deleted
	EXPECT_FALSE(first.LockLooper());
}

TEST(Looper, DeletingAHandlerRemovesIt)
{
	auto journal = NewJournal();
	auto* looper = new RecordingLooper(journal);
	auto* handler = new CountingHandler("temporary");
	looper->AddHandler(handler);
	looper->PostMessage('LOST', handler);
	delete handler; // with the looper locked (still the builder's lock)
	// Only the looper itself is left in its handler list, so the message queued for the deleted
	// handler has nowhere to go.
	EXPECT_EQ(looper->CountHandlers(), 1);
	looper->PostMessage('KEPT');
	looper->Run();
	ASSERT_TRUE(journal->WaitFor([&] { return journal->codes.size() == 1; }));
	EXPECT_EQ(journal->codes[0], uint32('KEPT'));
	QuitLooper(looper);
}

class DetachingLooper : public BLooper {
public:
	void MessageReceived(BMessage* message) override
	{
		sawCurrent = CurrentMessage() == message;
		// Detaching hands the message over to kept, which deletes it later. Otherwise it would not
		// live on after this call, and CurrentMessage is null from then on.
		if (message->what == 'KEEP')
			kept.reset(DetachCurrentMessage());
		afterDetach = CurrentMessage();
	}
	bool sawCurrent = false;
	// Starts as a non-null marker that is never followed, so finding null later proves that
	// MessageReceived ran and stored it.
	BMessage* afterDetach = reinterpret_cast<BMessage*>(1);
	std::unique_ptr<BMessage> kept;
};

TEST(Looper, DetachedCurrentMessageOutlivesDispatch)
{
	auto* looper = new DetachingLooper;
	EXPECT_EQ(looper->CurrentMessage(), nullptr);
	BMessage m('KEEP');
	m.AddString("payload", "still here");
	looper->PostMessage(&m);
	looper->Run();
	// This looper has no journal to wait on, so the test polls for up to about a second, reading
	// kept only under the looper's lock.
	for (int i = 0; i < 500; i++) {
		snooze(2000);
		if (looper->Lock()) {
			bool done = looper->kept != nullptr;
			looper->Unlock();
			if (done)
				break;
		}
	}
	ASSERT_TRUE(looper->Lock());
	ASSERT_NE(looper->kept, nullptr);
	EXPECT_TRUE(looper->sawCurrent);
	EXPECT_EQ(looper->afterDetach, nullptr);
	EXPECT_STREQ(looper->kept->GetString("payload", ""), "still here");
	EXPECT_EQ(looper->CurrentMessage(), nullptr);
	looper->Quit();
}

TEST(Looper, MessengerToADeadLooper)
{
	auto journal = NewJournal();
	auto* looper = new RecordingLooper(journal);
	looper->Run();
	BMessenger messenger(looper);
	BMessenger copy = messenger;
	EXPECT_TRUE(copy == messenger);
	EXPECT_TRUE(messenger.IsValid());
	EXPECT_TRUE(BLooper::IsValid(looper));
	// Compared as a difference, since other loopers may exist in the process.
	int32 before = BLooper::CountLoopers();
	QuitLooper(looper);
	EXPECT_EQ(BLooper::CountLoopers(), before - 1);
	EXPECT_FALSE(messenger.IsValid());
	EXPECT_EQ(messenger.SendMessage('DEAD'), B_BAD_PORT_ID);
	EXPECT_FALSE(messenger.LockTarget());
	EXPECT_EQ(messenger.LockTargetWithTimeout(1000), B_BAD_PORT_ID);
	// Preset to a non-null marker, so the null check below shows that Target cleared it rather
	// than left it alone.
	BLooper* target = reinterpret_cast<BLooper*>(1);
	EXPECT_EQ(messenger.Target(&target), nullptr);
	EXPECT_EQ(target, nullptr);
	BMessenger empty;
	EXPECT_FALSE(empty.IsValid());
	EXPECT_EQ(empty.SendMessage('NONE'), B_BAD_PORT_ID);
}

TEST(Looper, PulsesComeOnTheLooperThreadWithTheLockHeld)
{
	auto journal = NewJournal();
	auto* looper = new RecordingLooper(journal);
	looper->StartPulses(10000);
	looper->Run();
	ASSERT_TRUE(journal->WaitFor([&] { return journal->pulses >= 5; }));
	// Messages still flow between pulses.
	looper->PostMessage('MID ');
	ASSERT_TRUE(journal->WaitFor([&] { return journal->codes.size() == 1; }));
	ASSERT_TRUE(looper->Lock());
	// Pulses run with the looper locked, so none can slip in between clearing the interval and
	// reading the count into seen. Reading after Unlock could miss or add one.
	looper->StartPulses(0);
	int seen;
	{
		std::lock_guard<std::mutex> guard(journal->lock);
		seen = journal->pulses;
		EXPECT_TRUE(journal->pulseLocked);
	}
	looper->Unlock();
	// 60 ms is six of the old 10 ms intervals, long enough for a timer that is still running to
	// show itself.
	snooze(60000);
	{
		std::lock_guard<std::mutex> guard(journal->lock);
		EXPECT_EQ(journal->pulses, seen) << "pulses after the interval was cleared";
	}
	QuitLooper(looper);
}

TEST(Looper, PulsesKeepTheirPaceAndNeverBunch)
{
	auto journal = NewJournal();
	auto* looper = new RecordingLooper(journal);
	looper->StartPulses(20000);
	looper->Run();
	bigtime_t start = system_time();
	ASSERT_TRUE(journal->WaitFor([&] { return journal->pulses >= 10; }));
	bigtime_t spent = system_time() - start;
	// Ten pulses at 20 ms need at least ~180 ms; far more means the timer
	// drifted badly.
	EXPECT_GE(spent, 180000);
	// Ten pulses have nine gaps, and 9 times 20000 microseconds is the lower bound of 180000;
	// bunched pulses would finish sooner. The upper bound is loose, to allow for a busy machine.
	EXPECT_LT(spent, 2000000);
	QuitLooper(looper);
}

} // namespace
