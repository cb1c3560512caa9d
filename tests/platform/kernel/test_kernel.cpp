/*
 * Exercises the threads, semaphores, atomics and clock of the kernel calls with real concurrency.
 * Thread functions report back through a shared run counter, the string passed as their data, or
 * their return value, and the tests compare these with what the calls report. Sleeps give other
 * threads time to act, so the checks after them depend on timing.
 */
#include <OS.h>

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<int> gRuns{0};

int32 count_and_name(void* data)
{
	gRuns++;
	char name[32] = {};
	pthread_getname_np(pthread_self(), name, sizeof(name));
	*static_cast<std::string*>(data) = name;
	return 42;
}

int32 count_and_name_slow(void*)
{
	snooze(20000);
	return 1;
}

} // namespace

TEST(Threads, SpawnWaitsForResumeAndReturnsValue)
{
	// The counter is file-wide, so it starts from zero here to make the later 0 and 1 exact.
	gRuns = 0;
	std::string seenName;
	thread_id id = spawn_thread(count_and_name, "Convert_WAV2MP3", B_DISPLAY_PRIORITY, &seenName);
	ASSERT_GT(id, 0);
	snooze(20000);
	EXPECT_EQ(gRuns.load(), 0) << "a spawned thread must wait for resume_thread";
	char name[64];
	ASSERT_EQ(get_thread_name(id, name, sizeof(name)), B_OK);
	EXPECT_STREQ(name, "Convert_WAV2MP3");
	ASSERT_EQ(resume_thread(id), B_OK);
	status_t result = 0;
	ASSERT_EQ(wait_for_thread(id, &result), B_OK);
	EXPECT_EQ(result, 42);
	EXPECT_EQ(gRuns.load(), 1);
	EXPECT_EQ(seenName, "Convert_WAV2MP3"); // the 15 bytes Linux keeps
	// The first wait used up the thread, so its id must be unknown now.
	EXPECT_EQ(wait_for_thread(id, &result), B_BAD_THREAD_ID);
	EXPECT_EQ(resume_thread(9999999), B_BAD_THREAD_ID);
}

int32 quick(void*)
{
	return 7;
}

TEST(Threads, DetachedThreadsFreeThemselves)
{
	char name[B_OS_NAME_LENGTH];
	// Detached while running, and detached after it ended.
	thread_id running =
	    spawn_thread(count_and_name_slow, "detach_early", B_NORMAL_PRIORITY, nullptr);
	thread_id ended = spawn_thread(quick, "detach_late", B_NORMAL_PRIORITY, nullptr);
	ASSERT_GT(running, 0);
	ASSERT_GT(ended, 0);
	resume_thread(ended);
	resume_thread(running);
	EXPECT_EQ(BPrivate::detach_thread(running), B_OK);
	// 50 ms outlasts the 20 ms sleep in the slow thread and lets the quick one finish, so the next
	// detach meets an ended thread.
	snooze(50000);
	EXPECT_EQ(BPrivate::detach_thread(ended), B_OK);
	for (thread_id id : {running, ended}) {
		bool gone = false;
		// Freeing happens at its own pace, so this polls for about two seconds.
		for (int i = 0; i < 2000 && !gone; i++) {
			gone = get_thread_name(id, name, sizeof(name)) != B_OK;
			snooze(1000);
		}
		EXPECT_TRUE(gone) << id;
		EXPECT_EQ(wait_for_thread(id, nullptr), B_BAD_THREAD_ID);
	}
}

TEST(Semaphores, CountingLockAcrossThreads)
{
	sem_id sem = create_sem(0, "jbx_sem");
	ASSERT_GT(sem, 0);
	EXPECT_EQ(acquire_sem_etc(sem, 1, B_RELATIVE_TIMEOUT, 10000), B_TIMED_OUT);
	std::atomic<int> acquired{0};
	std::vector<std::thread> waiters;
	for (int i = 0; i < 4; i++)
		waiters.emplace_back([&] {
			if (acquire_sem(sem) == B_OK)
				acquired++;
		});
	snooze(20000);
	EXPECT_EQ(acquired.load(), 0);
	// Three units for four waiters leave exactly one blocked for delete_sem to wake.
	release_sem_etc(sem, 3, 0);
	snooze(50000);
	EXPECT_EQ(acquired.load(), 3);
	// Deleting wakes the last waiter with an error.
	EXPECT_EQ(delete_sem(sem), B_OK);
	for (auto& t : waiters)
		t.join();
	EXPECT_EQ(acquired.load(), 3);
	EXPECT_EQ(acquire_sem(sem), B_BAD_SEM_ID);
	EXPECT_EQ(release_sem(sem), B_BAD_SEM_ID);
}

TEST(Atomics, ReturnPreviousValue)
{
	int32 value = 5;
	EXPECT_EQ(atomic_add(&value, 3), 5);
	EXPECT_EQ(value, 8);
	EXPECT_EQ(atomic_add(&value, -8), 8);
	// The sum was 8 - 8 = 0, so or gives 6, and 6 & 2 leaves 2.
	EXPECT_EQ(atomic_or(&value, 6), 0);
	EXPECT_EQ(atomic_and(&value, 2), 6);
	EXPECT_EQ(value, 2);
	int32 shared = 0;
	std::vector<std::thread> threads;
	for (int t = 0; t < 8; t++)
		threads.emplace_back([&] {
			for (int i = 0; i < 10000; i++)
				atomic_add(&shared, 1);
		});
	for (auto& t : threads)
		t.join();
	// 8 threads times 10000 additions; a lost update would give less.
	EXPECT_EQ(shared, 80000);
}

TEST(Time, SnoozeAndClock)
{
	bigtime_t start = system_time();
	snooze(10000);
	bigtime_t elapsed = system_time() - start;
	EXPECT_GE(elapsed, 10000);
}
