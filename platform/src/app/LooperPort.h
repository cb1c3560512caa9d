// The shared state of one looper: its lock and its queue. Kept alive by
// messengers and the registry after the looper is deleted, so that posting
// to or locking a dead looper fails cleanly instead of touching freed memory.
#ifndef _LOOPER_PORT_H
#define _LOOPER_PORT_H

#include <AppEventSource.h>
#include <Message.h>
#include <OS.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class BHandler;
class BLooper;

namespace BPrivate {

struct QueuedMessage {
	std::unique_ptr<BMessage> message;
	BHandler* target = NULL; // NULL: the looper itself
};

class LooperPort {
public:
	explicit LooperPort(BLooper* owner);

	// internal: the looper's own thread, which may lock a quitting looper.
	status_t Lock(bigtime_t timeout, bool internal = false);
	void Unlock();
	bool IsLockedByCaller() const;
	int32 CountLocks() const;
	int32 CountLockRequests() const;
	thread_id LockingThread() const;

	// B_BAD_PORT_ID once the looper quits or is gone.
	status_t Post(std::unique_ptr<BMessage> message, BHandler* target);
	void DropMessagesFor(BHandler* target);
	// Queued messages, counting one the looper thread has taken but not yet
	// begun to dispatch (it may be waiting for the lock).
	int32 CountQueued() const;
	// Called by the looper thread once it holds the lock for its work.
	void BeginWork();

	// Starts quitting: later Locks from other threads fail, queued messages
	// are dropped. releaseCaller also gives up every lock the caller holds.
	void BeginQuit(bool releaseCaller);
	// Set by a thread that will wait for the looper thread to end.
	void SetJoined();
	bool WillBeJoined() const;
	bool IsQuitting() const;
	// Called by the looper's destructor: fails every waiter, then waits until
	// no thread is inside Lock any more.
	void MarkDead();
	bool IsAlive() const;
	BLooper* Looper() const; // NULL once gone

	void SetLooperThread(std::thread::id id);
	bool IsLooperThread() const;

	void SetPulseInterval(bigtime_t interval);
	bigtime_t PulseInterval() const;

	void SetEventSource(AppEventSource* source);
	AppEventSource* EventSource() const { return fEventSource.load(); }
	void WakeEventSource();

	enum WorkKind { kWorkMessage, kWorkPulse, kWorkQuit };
	// Looper thread: blocks until a message, a due pulse or quitting; drives
	// the event source while waiting when one is attached.
	WorkKind WaitForWork(QueuedMessage* message);

private:
	bool LockAvailable(bool internal) const;

	mutable std::mutex fMutex;
	std::condition_variable fLockChanged;
	std::condition_variable fQueueChanged;
	std::deque<QueuedMessage> fQueue;
	BLooper* fLooper;
	bool fAlive;
	bool fQuitting;
	bool fJoined = false;
	bool fInFlight = false;
	std::thread::id fOwner;
	thread_id fOwnerId;
	int32 fCount;
	int32 fWaiters;
	std::thread::id fHandoffFrom; // last holder, while others wait
	std::thread::id fLooperThread;
	bigtime_t fPulseInterval;
	bigtime_t fNextPulse;
	bigtime_t fLastPump; // last time the event source was driven
	std::atomic<AppEventSource*> fEventSource;
};

// The registry of live loopers.
void RegisterPort(const std::shared_ptr<LooperPort>& port);
void UnregisterPort(const LooperPort* port);
std::shared_ptr<LooperPort> PortOf(const BLooper* looper);
std::vector<std::shared_ptr<LooperPort>> AllPorts();

} // namespace BPrivate

#endif
