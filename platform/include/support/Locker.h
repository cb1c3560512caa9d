// BLocker: a recursive lock that any thread may take.
#ifndef _LOCKER_H
#define _LOCKER_H

#include <SupportDefs.h>

#include <condition_variable>
#include <mutex>
#include <thread>

class BLocker {
public:
	BLocker();
	explicit BLocker(const char* name);
	virtual ~BLocker();

	BLocker(const BLocker&) = delete;
	BLocker& operator=(const BLocker&) = delete;

	bool Lock();
	// Waits at most timeout microseconds; B_TIMED_OUT when the lock stayed taken.
	status_t LockWithTimeout(bigtime_t timeout);
	void Unlock();

	bool IsLocked() const; // by the calling thread
	int32 CountLocks() const;
	const char* Name() const { return fName; }

private:
	const char* fName;
	mutable std::mutex fMutex;
	std::condition_variable fFree;
	std::thread::id fOwner;
	int32 fCount;
};

#endif
