#include "jbx_utils_timer.h"

#include <Looper.h>

#include <cstdio>

namespace {

// The timer thread waits for the looper lock in slices of this length and
// checks `stopped` between them.
const bigtime_t kLockSlice = 1000;

} // namespace

YTimer::YTimer(uint32 periodMs, YHandler* target, bool flagValue, BLooper* lockLooper)
    : elapsed(0), thread(-1), looper(lockLooper), period(periodMs), handler(target),
      flag(flagValue), stopped(true)
{
}

YTimer::~YTimer()
{
	Stop();
	if (thread > 0 && thread != find_thread(NULL))
		wait_for_thread(thread, NULL); // a thread stopped from its own callback
	handler = NULL;
}

bool YTimer::IsStopped() const
{
	return __atomic_load_n(&stopped, __ATOMIC_ACQUIRE);
}

void YTimer::Start()
{
	if (!IsStopped()) {
		printf("YTIMER HIBA: Újra Startolni akarta\n");
		fflush(stdout);
		return;
	}
	// Stop then Start inside TimerMessage: this thread has not left its loop
	// yet, so it simply goes on ticking instead of gaining a twin.
	if (thread > 0 && thread == find_thread(NULL)) {
		__atomic_store_n(&stopped, false, __ATOMIC_RELEASE);
		return;
	}
	// A thread that stopped itself from its callback may still be on its way out.
	if (thread > 0)
		wait_for_thread(thread, NULL);
	__atomic_store_n(&stopped, false, __ATOMIC_RELEASE);
	thread = spawn_thread(TimerLoop, "JBX_Timer", B_LOW_PRIORITY, this);
	if (thread < 0) {
		__atomic_store_n(&stopped, true, __ATOMIC_RELEASE);
		return;
	}
	resume_thread(thread);
}

void YTimer::Stop()
{
	if (IsStopped())
		return;
	__atomic_store_n(&stopped, true, __ATOMIC_RELEASE);
	if (thread > 0 && thread != find_thread(NULL)) {
		wait_for_thread(thread, NULL);
		thread = -1;
	}
}

int32 YTimer::TimerLoop(void* data)
{
	YTimer* timer = static_cast<YTimer*>(data);
	while (!timer->IsStopped()) {
		timer->elapsed += 1000;
		if (timer->elapsed >= timer->period * 1000) {
			timer->elapsed = 0;
			bool locked = timer->looper == NULL;
			while (!locked && !timer->IsStopped()) {
				status_t status = timer->looper->LockWithTimeout(kLockSlice);
				if (status == B_OK)
					locked = true;
				else if (status != B_TIMED_OUT)
					break; // the looper is quitting: skip this tick
			}
			if (locked) {
				// Stop may have come while the lock was being taken.
				if (!timer->IsStopped() && timer->handler)
					timer->handler->TimerMessage(timer);
				if (timer->looper)
					timer->looper->Unlock();
			}
		}
		snooze(1000);
	}
	return 0;
}
