// YTimer: a periodic timer thread that calls a YHandler's TimerMessage with
// a looper locked. The loop counts its own 1 ms sleeps, so ticks never come
// closer together than the period.
//
// Start and Stop are called from the thread that holds the looper's lock
// (the window thread, inside its message handling), or from any thread that
// does not hold it. Stop is cooperative: the timer thread waits for the
// looper lock in short slices and gives up once it sees `stopped`, so Stop
// never waits on a thread that waits for the caller's lock. When Stop
// returns, no further TimerMessage comes. Stop from inside TimerMessage
// (on the timer's own thread) ends the thread after the callback; Stop and
// then Start inside it keep that one thread running.
#ifndef JBX_UTILS_TIMER_H
#define JBX_UTILS_TIMER_H

#include "jbx_utils_handler.h"

#include <OS.h>

class BLooper;

class YTimer {
public:
	YTimer(uint32 period, YHandler* handler, bool flag, BLooper* looper);
	virtual ~YTimer();

	void Start();
	void Stop();

	uint32 elapsed;    // microseconds since the last tick
	thread_id thread;  // the timer thread while running
	BLooper* looper;   // locked around every callback
	uint32 period;     // milliseconds
	YHandler* handler; // receives TimerMessage; may be null
	bool flag;         // stored, not interpreted
	bool stopped;      // true when no timer thread runs

private:
	static int32 TimerLoop(void* timer);
	bool IsStopped() const;
};

#endif
