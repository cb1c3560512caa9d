// YTimer: ticks with the looper locked, cooperative Stop, restart.
#include "jbx_utils_timer.h"
#include "test_support.h"

#include <Looper.h>
#include <Message.h>
#include <OS.h>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <dirent.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <string>
#include <mutex>
#include <vector>

namespace {

// Records what each tick looks like from inside the timer's thread. The findings are kept in
// fields under lock, and the test thread checks them later, normally once the timer is stopped.
class TickCounter : public YHandler {
public:
	void TimerMessage(void* timer) override
	{
		std::lock_guard<std::mutex> guard(lock);
		times.push_back(system_time());
		// IsLocked asks whether the calling thread holds the looper, so this shows that the timer
		// took the lock itself. Without a looper the check is skipped and allLocked stays true.
		if (looper && !looper->IsLocked())
			allLocked = false;
		char name[B_OS_NAME_LENGTH] = "";
		get_thread_name(find_thread(NULL), name, sizeof name);
		if (strcmp(name, "JBX_Timer") != 0)
			allNamed = false;
		// On Linux the nice value belongs to a thread, so the thread id is passed to read the
		// timer's own value and not the main thread's.
		nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
		lastTimer = timer;
		// Runs with lock still held, so a callback has to read times directly; calling Ticks()
		// from it would lock the same mutex twice and hang.
		if (onTick)
			onTick();
	}
	size_t Ticks()
	{
		std::lock_guard<std::mutex> guard(lock);
		return times.size();
	}
	// The timeout is in microseconds, five seconds by default. The count is read once more at the
	// end, so a tick arriving just at the deadline still counts.
	bool WaitForTicks(size_t count, bigtime_t timeout = 5000000)
	{
		bigtime_t end = system_time() + timeout;
		while (Ticks() < count && system_time() < end)
			snooze(1000);
		return Ticks() >= count;
	}

	BLooper* looper = NULL;
	std::mutex lock;
	std::vector<bigtime_t> times;
	bool allLocked = true;
	bool allNamed = true;
	int nice = 0;
	void* lastTimer = NULL;
	std::function<void()> onTick;
};

// A running looper for the timer to lock, quit when the test ends.
class TimerLooper {
public:
	TimerLooper() : looper(new BLooper("timer test")) { looper->Run(); }
	// Quit needs the looper locked and deletes it, hence no delete here. The tests declare this
	// object before their YTimer, so the timer is destroyed first.
	~TimerLooper()
	{
		if (looper->Lock())
			looper->Quit();
	}
	BLooper* looper;
};

// Threads of this process whose name is "JBX_Timer", from /proc.
int CountTimerThreads()
{
	int count = 0;
	DIR* tasks = opendir("/proc/self/task");
	if (!tasks)
		return -1;
	while (struct dirent* entry = readdir(tasks)) {
		if (entry->d_name[0] == '.')
			continue;
		std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
		std::string name;
		// A thread may end between the directory read and this one; the read then fails and the
		// thread is simply not counted.
		if (std::getline(comm, name) && name == "JBX_Timer")
			count++;
	}
	closedir(tasks);
	return count;
}

TEST(YTimer, StartsStoppedAndTicksWithTheLooperLocked)
{
	TimerLooper window;
	TickCounter counter;
	counter.looper = window.looper;
	YTimer timer(10, &counter, true, window.looper);
	EXPECT_TRUE(timer.stopped);
	EXPECT_EQ(timer.elapsed, 0u);
	EXPECT_EQ(timer.period, 10u);
	EXPECT_TRUE(timer.flag);
	EXPECT_EQ(timer.handler, &counter);
	EXPECT_EQ(timer.looper, window.looper);
	// Three whole periods of 10 ms, enough for a wrongly running timer to show itself.
	snooze(30000);
	EXPECT_EQ(counter.Ticks(), 0u) << "ticks before Start";

	timer.Start();
	EXPECT_FALSE(timer.stopped);
	EXPECT_GT(timer.thread, 0);
	ASSERT_TRUE(counter.WaitForTicks(8));
	timer.Stop();
	EXPECT_TRUE(timer.stopped);

	std::lock_guard<std::mutex> guard(counter.lock);
	EXPECT_TRUE(counter.allLocked);
	EXPECT_TRUE(counter.allNamed);
	EXPECT_GT(counter.nice, 0) << "the timer runs below normal priority";
	EXPECT_EQ(counter.lastTimer, &timer);
	// The loop counts ten sleeps of at least 1 ms between ticks.
	for (size_t i = 1; i < counter.times.size(); i++)
		EXPECT_GE(counter.times[i] - counter.times[i - 1], 9500) << "tick " << i;
}

TEST(YTimer, SecondStartComplainsAndStartsNothing)
{
	TickCounter counter;
	YTimer timer(5, &counter, false, NULL);
	timer.Start();
	thread_id first = timer.thread;
	// Only the second Start is captured, so the comparison below covers its message alone.
	testing::internal::CaptureStdout();
	timer.Start();
	std::string output = testing::internal::GetCapturedStdout();
	EXPECT_EQ(output, "YTIMER HIBA: Újra Startolni akarta\n");
	EXPECT_EQ(timer.thread, first);
	ASSERT_TRUE(counter.WaitForTicks(2));
	timer.Stop();
	timer.Stop(); // a second Stop does nothing
	EXPECT_TRUE(timer.stopped);
}

TEST(YTimer, StopByTheLockHolderWhileTheTimerWaitsForTheLock)
{
	TimerLooper window;
	TickCounter counter;
	counter.looper = window.looper;
	YTimer timer(2, &counter, true, window.looper);
	// Locked before Start, so that no tick can get through before Stop is called.
	ASSERT_TRUE(window.looper->Lock());
	timer.Start();
	snooze(50000); // the timer is due and now waits for our lock
	EXPECT_EQ(counter.Ticks(), 0u);
	timer.Stop(); // must return although the timer thread wants our lock
	window.looper->Unlock();
	// With the lock free again, a tick still pending would have fifteen periods of 2 ms to arrive.
	snooze(30000);
	EXPECT_EQ(counter.Ticks(), 0u) << "a tick came after Stop returned";
}

// Starts and stops the timer from its own message thread, which holds the looper's lock while
// handling a message. ticksAtStop is written before stopped is set, so a test that has seen
// stopped may read it.
class StoppingLooper : public BLooper {
public:
	StoppingLooper() : BLooper("stopper") {}
	void MessageReceived(BMessage* message) override
	{
		if (message->what == 'STOP') {
			timer->Stop();
			ticksAtStop = counter->Ticks();
			stopped = true;
		} else if (message->what == 'STRT') {
			timer->Start();
		}
	}
	YTimer* timer = NULL;
	TickCounter* counter = NULL;
	size_t ticksAtStop = 0;
	std::atomic<bool> stopped{false};
};

TEST(YTimer, StopFromTheLoopersOwnMessageHandling)
{
	auto* window = new StoppingLooper;
	TickCounter counter;
	counter.looper = window;
	YTimer timer(1, &counter, true, window);
	// Both pointers are set before Run, so no message can be handled while they are still NULL.
	window->timer = &timer;
	window->counter = &counter;
	window->Run();
	// Whether a tick is just waiting for the lock when Stop comes depends on timing, so the
	// exchange is repeated.
	for (int round = 0; round < 20; round++) {
		window->stopped = false;
		window->PostMessage('STRT');
		size_t before = counter.Ticks();
		ASSERT_TRUE(counter.WaitForTicks(before + 2));
		window->PostMessage('STOP');
		ASSERT_TRUE(cantobox_test::WaitUntil([&] { return window->stopped.load(); }))
		    << "round " << round << ": the timer was never stopped";
		snooze(5000);
		ASSERT_TRUE(window->Lock());
		EXPECT_EQ(counter.Ticks(), window->ticksAtStop) << "round " << round;
		window->Unlock();
	}
	EXPECT_TRUE(counter.allLocked);
	ASSERT_TRUE(window->Lock());
	window->Quit();
}

TEST(YTimer, RestartResumesThePeriodWhereItStopped)
{
	TickCounter counter;
	YTimer timer(1000, &counter, false, NULL);
	timer.Start();
	snooze(50000);
	timer.Stop();
	uint32 kept = timer.elapsed;
	EXPECT_GT(kept, 0u);
	// elapsed counts microseconds while the period is given in milliseconds: 1000 ms is 1000000
	// here.
	EXPECT_LT(kept, 1000000u);
	EXPECT_EQ(counter.Ticks(), 0u);
	snooze(20000);
	EXPECT_EQ(timer.elapsed, kept) << "the count moved while stopped";

	// As if stopped 100 ms before its tick: the restart ticks after that
	// rest (100 sleeps), far sooner than a whole period (1000 sleeps).
	timer.elapsed = 900000;
	bigtime_t restart = system_time();
	timer.Start();
	ASSERT_TRUE(counter.WaitForTicks(1));
	bigtime_t firstTick;
	{
		std::lock_guard<std::mutex> guard(counter.lock);
		firstTick = counter.times[0] - restart;
	}
	timer.Stop();
	// 1000000 less 900000 leaves 100000 microseconds; 5 ms of slack is allowed below that, and the
	// upper limit still lies under a full period.
	EXPECT_GE(firstTick, 95000);
	EXPECT_LT(firstTick, 900000);
	EXPECT_LT(timer.elapsed, 900000u) << "the tick starts a new period";
}

TEST(YTimer, StopInsideTheCallbackAndDestroyWhileRunning)
{
	TickCounter counter;
	YTimer timer(2, &counter, false, NULL);
	counter.onTick = [&] {
		// The tick's time is stored before onTick is called, so the size is already 3 during the
		// third tick.
		if (counter.times.size() == 3)
			timer.Stop();
	};
	timer.Start();
	ASSERT_TRUE(counter.WaitForTicks(3));
	snooze(30000);
	EXPECT_EQ(counter.Ticks(), 3u);
	EXPECT_TRUE(timer.stopped);
	counter.onTick = nullptr;
	timer.Start(); // restarting after a self-stop works
	// Three ticks are on record from before, so this waits for two new ones.
	ASSERT_TRUE(counter.WaitForTicks(5));
	timer.Stop();

	TickCounter other;
	{
		YTimer running(1, &other, false, NULL);
		running.Start();
		ASSERT_TRUE(other.WaitForTicks(2));
	} // the destructor stops the thread
	size_t after = other.Ticks();
	snooze(20000);
	EXPECT_EQ(other.Ticks(), after);

	YTimer silent(1, NULL, false, NULL); // no handler: runs quietly
	silent.Start();
	snooze(10000);
	silent.Stop();
}

TEST(YTimer, RestartInsideTheCallbackKeepsOneThreadAtThePeriod)
{
	TimerLooper window;
	TickCounter counter;
	counter.looper = window.looper;
	YTimer timer(10, &counter, true, window.looper);
	thread_id inCallback = -1;
	counter.onTick = [&] {
		// Restarts twice from within a tick, so a thread left over from either restart would show
		// in the count or in the spacing below.
		if (counter.times.size() == 2 || counter.times.size() == 4) {
			timer.Stop();
			timer.Start();
			inCallback = find_thread(NULL);
		}
	};
	timer.Start();
	ASSERT_TRUE(counter.WaitForTicks(12));
	EXPECT_EQ(CountTimerThreads(), 1);
	EXPECT_FALSE(timer.stopped);
	EXPECT_EQ(timer.thread, inCallback) << "the ticking thread is the one Stop must end";
	timer.Stop();
	EXPECT_EQ(CountTimerThreads(), 0) << "Stop left a timer thread behind";

	// Taken only after Stop, since a tick needs this mutex too and could not finish while the test
	// held it.
	std::lock_guard<std::mutex> guard(counter.lock);
	EXPECT_TRUE(counter.allLocked);
	// Two threads would interleave their ticks closer than the period.
	for (size_t i = 1; i < counter.times.size(); i++)
		EXPECT_GE(counter.times[i] - counter.times[i - 1], 9500) << "tick " << i;
}

} // namespace
