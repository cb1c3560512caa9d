/*
 * Checks that BLocker counts nested locks by its owner, keeps other threads out until the last
 * unlock, and loses no update under contention.
 */
#include <Locker.h>
#include <OS.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(BLocker, RecursiveForOwnerExclusiveForOthers)
{
	BLocker lock("test");
	ASSERT_TRUE(lock.Lock());
	ASSERT_TRUE(lock.Lock());
	EXPECT_EQ(lock.CountLocks(), 2);
	// Timeouts are in microseconds: 20 ms here. Joining before the unlocks guarantees the lock is
	// held throughout.
	std::thread other([&] { EXPECT_EQ(lock.LockWithTimeout(20000), B_TIMED_OUT); });
	other.join();
	lock.Unlock();
	lock.Unlock();
	std::thread later([&] {
		EXPECT_EQ(lock.LockWithTimeout(1000000), B_OK);
		lock.Unlock();
	});
	later.join();
}

TEST(BLocker, SerialisesManyThreads)
{
	BLocker lock;
	int counter = 0;
	std::vector<std::thread> threads;
	for (int t = 0; t < 8; t++)
		threads.emplace_back([&] {
			for (int i = 0; i < 10000; i++) {
				lock.Lock();
				// Plain int on purpose: only the lock makes 8 x 10000 increments add up.
				counter++;
				lock.Unlock();
			}
		});
	for (auto& t : threads)
		t.join();
	EXPECT_EQ(counter, 80000);
}
