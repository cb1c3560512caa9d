// BLooper: a thread with a message queue and a recursive lock.
//
// Threads and locks:
// - The constructor leaves the looper locked by the constructing thread.
//   Run() starts the looper's thread and releases that lock (when the
//   caller holds it), so whoever builds a looper has it to itself until Run.
// - Lock is recursive for the holder and blocks other threads. Every message
//   and every pulse is handled on the looper's thread with the lock held.
//   Waiting threads get their turn: a thread that lets go while others wait
//   cannot take the lock back before one of them has had it (so a busy
//   window never starves the timer or a worker).
// - PostMessage queues a copy and returns at once, from any thread, even
//   before Run. Messages are handled in the order they were posted.
// - Quit() must be called with the looper locked (it locks when the caller
//   does not). On the looper's own thread it returns, the current message
//   finishes, then the loop deletes the object and the thread ends. From
//   another thread it drops the queued messages, lets the looper's thread
//   delete the object (so the destructor runs there) and waits for the
//   thread to end; the caller's locks go with the object. A looper that was
//   never Run is deleted at once by the calling thread.
// - Once Quit has begun, Lock from other threads fails (also for threads
//   already waiting), PostMessage returns B_BAD_PORT_ID and the queued
//   messages are dropped.
#ifndef _LOOPER_H
#define _LOOPER_H

#include <Handler.h>
#include <OS.h>

#include <atomic>
#include <memory>
#include <vector>

class BMessage;
class BMessenger;

namespace BPrivate {
class LooperPort;
struct QueuedMessage;
} // namespace BPrivate

class BLooper : public BHandler {
public:
	explicit BLooper(const char* name = NULL, int32 priority = B_NORMAL_PRIORITY,
	                 int32 portCapacity = 200);
	// Deleting a looper yourself is allowed only for one that is not running
	// (or from its own thread); otherwise call Quit.
	virtual ~BLooper();

	// Starts the thread; returns its id (B_ALREADY_RUNNING when it runs).
	virtual thread_id Run();
	virtual void Quit();
	// Called for B_QUIT_REQUESTED aimed at the looper; true lets it quit.
	virtual bool QuitRequested();

	// Queue a copy (the caller keeps message). NULL target: the looper
	// itself. B_MISMATCHED_VALUES for a handler of another looper,
	// B_BAD_PORT_ID once the looper has begun to quit.
	status_t PostMessage(BMessage* message);
	status_t PostMessage(uint32 what);
	status_t PostMessage(BMessage* message, BHandler* target, BHandler* replyTo = NULL);
	status_t PostMessage(uint32 what, BHandler* target, BHandler* replyTo = NULL);

	// On the looper's thread, lock held. The default handles
	// B_QUIT_REQUESTED aimed at the looper (QuitRequested, then Quit when
	// true) and passes everything else to target->MessageReceived.
	virtual void DispatchMessage(BMessage* message, BHandler* target);
	virtual void MessageReceived(BMessage* message);

	// The message being dispatched (NULL outside dispatch); the loop deletes
	// it afterwards unless it was detached, which hands it to the caller.
	BMessage* CurrentMessage() const { return fCurrentMessage; }
	BMessage* DetachCurrentMessage();

	// Handlers (call with the looper locked). The looper is its own first
	// handler. Removing a handler drops the messages queued for it.
	void AddHandler(BHandler* handler);
	bool RemoveHandler(BHandler* handler);
	int32 CountHandlers() const;
	BHandler* HandlerAt(int32 index) const;
	int32 IndexOf(BHandler* handler) const;

	bool Lock();
	void Unlock();
	status_t LockWithTimeout(bigtime_t timeout);
	bool IsLocked() const; // by the calling thread
	// The holder's thread id (0 for a thread not made by spawn_thread, such
	// as the main thread); -1 when unlocked.
	thread_id LockingThread() const;
	int32 CountLocks() const;
	int32 CountLockRequests() const;

	// The looper's thread (-1 before Run; for BApplication the thread that
	// called Run, which may be 0 for the main thread).
	thread_id Thread() const { return fThread; }
	// True when called on the looper's own thread.
	bool IsLooperThread() const;
	int32 CountMessages() const; // queued, not yet dispatched

	// Registry of live loopers.
	static bool IsValid(const BLooper* looper);
	static int32 CountLoopers();
	// The looper whose thread is the calling thread, or NULL.
	static BLooper* LooperForThread();

protected:
	// Timed hook: every interval microseconds (0: never) the looper's thread
	// calls LooperPulse with the lock held, between messages. Settable from
	// any thread; the next call comes one interval after the change.
	void SetPulseInterval(bigtime_t interval);
	bigtime_t PulseInterval() const;
	// On the looper's thread, lock held, at the interval above.
	virtual void LooperPulse();

private:
	friend class BApplication;

	static int32 LoopEntry(void* looper);
	// Handles queued messages and pulses until quitting; returns with the
	// lock held by the looper's thread.
	void Loop();
	void DispatchQueued(BPrivate::QueuedMessage& queued);

	std::shared_ptr<BPrivate::LooperPort> fPort;
	std::vector<BHandler*> fHandlers;
	BMessage* fCurrentMessage;
	bool fDetached;
	thread_id fThread;
	bool fRunning;
	int32 fPriority;
	std::atomic<bool> fDestroyedOutside;
};

#endif
