/*
 * A lock that its owning thread may take repeatedly. fMutex is held just while fOwner and fCount
 * are read or changed, not for as long as the lock is owned; waiting threads sleep on fFree until
 * the count is 0.
 */
#include <Locker.h>

#include <chrono>

BLocker::BLocker() : BLocker("some BLocker") {}

BLocker::BLocker(const char* name) : fName(name), fCount(0) {}

BLocker::~BLocker() {}

bool BLocker::Lock()
{
	std::unique_lock<std::mutex> guard(fMutex);
	std::thread::id self = std::this_thread::get_id();
	// Without this branch a thread that already owns the lock would wait for itself forever.
	if (fCount > 0 && fOwner == self) {
		fCount++;
		return true;
	}
	fFree.wait(guard, [this] { return fCount == 0; });
	fOwner = self;
	fCount = 1;
	return true;
}

status_t BLocker::LockWithTimeout(bigtime_t timeout)
{
	std::unique_lock<std::mutex> guard(fMutex);
	std::thread::id self = std::this_thread::get_id();
	if (fCount > 0 && fOwner == self) {
		fCount++;
		return B_OK;
	}
	// A negative timeout waits without limit, while 0 tests once and gives up.
	if (timeout < 0)
		fFree.wait(guard, [this] { return fCount == 0; });
	else if (!fFree.wait_for(guard, std::chrono::microseconds(timeout),
	                         [this] { return fCount == 0; }))
		return B_TIMED_OUT;
	fOwner = self;
	fCount = 1;
	return B_OK;
}

void BLocker::Unlock()
{
	std::lock_guard<std::mutex> guard(fMutex);
	if (fCount == 0 || fOwner != std::this_thread::get_id())
		return;
	// Two locks need two unlocks: the count goes from 2 to 1 to 0, and only then is a waiter
	// woken. One is enough, since one thread can take the lock.
	if (--fCount == 0) {
		fOwner = std::thread::id();
		fFree.notify_one();
	}
}

bool BLocker::IsLocked() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fCount > 0 && fOwner == std::this_thread::get_id();
}

int32 BLocker::CountLocks() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fCount;
}
