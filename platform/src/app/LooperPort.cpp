/*
 * Implements a looper's recursive lock, its message queue and its quit state, plus a registry that
 * finds a port by looper address. One mutex guards the state of a port except for its atomic event
 * source; fLockChanged wakes threads that want the looper lock, fQueueChanged wakes the loop. Post
 * fills the queue, WaitForWork hands out a message, a due pulse or a quit, and the loop then takes
 * the lock and calls BeginWork. BeginQuit refuses further posts and outside locking, and MarkDead
 * finally cuts the port off from its looper.
 */
#include "LooperPort.h"

#include <algorithm>
#include <chrono>

namespace BPrivate {

namespace {

// Never destroyed: a looper that quit on its own thread may still be
// unregistering itself while the process runs its exit handlers.
std::mutex& gRegistryLock = *new std::mutex;
std::vector<std::shared_ptr<LooperPort>>& gPorts = *new std::vector<std::shared_ptr<LooperPort>>;

// The event source is driven in slices so that a source that misses a wake
// costs at most this much delay.
const bigtime_t kMaxEventWait = 100000;
// While the queue stays busy the event source is still pumped this often.
const bigtime_t kBusyPumpInterval = 10000;

std::chrono::steady_clock::time_point deadline_after(bigtime_t timeout)
{
	return std::chrono::steady_clock::now() + std::chrono::microseconds(timeout);
}

} // namespace

LooperPort::LooperPort(BLooper* owner)
    : fLooper(owner), fAlive(true), fQuitting(false), fOwnerId(-1), fCount(0), fWaiters(0),
      fPulseInterval(0), fNextPulse(0), fLastPump(0), fEventSource(NULL)
{
}

// Wait condition of Lock, evaluated under fMutex. fWaiters already counts the asking thread: if
// the looper thread lets go while one other thread waits and then asks again, it sees 2 > 1 and
// holds back; should the other give up, 1 > 1 is false and it may go on.
bool LooperPort::LockAvailable(bool internal) const
{
	if (!fAlive || (fQuitting && !internal))
		return true; // the caller gives up
	if (fCount > 0)
		return false;
	// A thread that just let go waits until the others had their turn.
	return !(fHandoffFrom == std::this_thread::get_id() && fWaiters > 1);
}

status_t LooperPort::Lock(bigtime_t timeout, bool internal)
{
	std::unique_lock<std::mutex> guard(fMutex);
	std::thread::id self = std::this_thread::get_id();
	// Tested before the quit state, so a thread that already holds the lock can nest further even
	// while the looper quits.
	if (fCount > 0 && fOwner == self) {
		fCount++;
		return B_OK;
	}
	if (!fAlive || (fQuitting && !internal))
		return B_BAD_VALUE;
	fWaiters++;
	bool available = true;
	auto ready = [&] { return LockAvailable(internal); };
	// A negative timeout also waits without limit.
	if (timeout < 0 || timeout >= B_INFINITE_TIMEOUT)
		fLockChanged.wait(guard, ready);
	else
		available = fLockChanged.wait_until(guard, deadline_after(timeout), ready);
	fWaiters--;
	if (!fAlive || (fQuitting && !internal)) {
		fLockChanged.notify_all(); // MarkDead may wait for the last waiter
		return B_BAD_VALUE;
	}
	if (!available) {
		fLockChanged.notify_all(); // a handing-off thread may go now
		return B_TIMED_OUT;
	}
	fHandoffFrom = std::thread::id();
	fOwner = self;
	fOwnerId = find_thread(NULL);
	fCount = 1;
	return B_OK;
}

void LooperPort::Unlock()
{
	std::lock_guard<std::mutex> guard(fMutex);
	// An Unlock from a thread that does not hold the lock is ignored.
	if (fCount == 0 || fOwner != std::this_thread::get_id())
		return;
	if (--fCount == 0) {
		fOwner = std::thread::id();
		fOwnerId = -1;
		// Fairness: the looper thread locks again for every message; without
		// a hand-off it could take the lock back before a waiting thread
		// wakes, starving it while the queue is busy.
		if (fWaiters > 0)
			fHandoffFrom = std::this_thread::get_id();
		fLockChanged.notify_all();
	}
}

bool LooperPort::IsLockedByCaller() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fCount > 0 && fOwner == std::this_thread::get_id();
}

int32 LooperPort::CountLocks() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fCount;
}

int32 LooperPort::CountLockRequests() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fWaiters + (fCount > 0 ? 1 : 0);
}

thread_id LooperPort::LockingThread() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fCount > 0 ? fOwnerId : -1;
}

status_t LooperPort::Post(std::unique_ptr<BMessage> message, BHandler* target)
{
	{
		std::lock_guard<std::mutex> guard(fMutex);
		if (!fAlive || fQuitting)
			return B_BAD_PORT_ID;
		QueuedMessage queued;
		queued.message = std::move(message);
		queued.target = target;
		fQueue.push_back(std::move(queued));
		fQueueChanged.notify_all();
	}
	// Done after fMutex is released, so the source's Wake does not run under it.
	WakeEventSource();
	return B_OK;
}

void LooperPort::DropMessagesFor(BHandler* target)
{
	// Declared before the guard, so it is destroyed after the mutex is released and the message
	// destructors run unlocked.
	std::deque<QueuedMessage> dropped;
	std::lock_guard<std::mutex> guard(fMutex);
	auto keep =
	    std::stable_partition(fQueue.begin(), fQueue.end(), [target](const QueuedMessage& queued) {
		    return queued.target != target;
	    });
	for (auto it = keep; it != fQueue.end(); ++it)
		dropped.push_back(std::move(*it));
	fQueue.erase(keep, fQueue.end());
}

void LooperPort::BeginWork()
{
	std::lock_guard<std::mutex> guard(fMutex);
	fInFlight = false;
}

int32 LooperPort::CountQueued() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	// With two messages queued and one just taken, this stays at 1 + 1 = 2 until BeginWork, then
	// drops to 1.
	return static_cast<int32>(fQueue.size()) + (fInFlight ? 1 : 0);
}

void LooperPort::BeginQuit(bool releaseCaller)
{
	std::deque<QueuedMessage> dropped;
	{
		std::lock_guard<std::mutex> guard(fMutex);
		fQuitting = true;
		fInFlight = false;
		dropped.swap(fQueue);
		// Clears the whole nesting depth at once: a caller that locked three times needs no
		// further Unlock.
		if (releaseCaller && fCount > 0 && fOwner == std::this_thread::get_id()) {
			fCount = 0;
			fOwner = std::thread::id();
			fOwnerId = -1;
		}
		fLockChanged.notify_all();
		fQueueChanged.notify_all();
	}
	WakeEventSource();
}

void LooperPort::SetJoined()
{
	std::lock_guard<std::mutex> guard(fMutex);
	fJoined = true;
}

bool LooperPort::WillBeJoined() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fJoined;
}

bool LooperPort::IsQuitting() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fQuitting;
}

void LooperPort::MarkDead()
{
	std::deque<QueuedMessage> dropped;
	std::unique_lock<std::mutex> guard(fMutex);
	fAlive = false;
	fQuitting = true;
	fLooper = NULL;
	fCount = 0;
	fOwner = std::thread::id();
	fOwnerId = -1;
	dropped.swap(fQueue);
	fLockChanged.notify_all();
	fQueueChanged.notify_all();
	// The wait lets go of fMutex, so the woken threads can leave Lock and count fWaiters down to
	// 0.
	fLockChanged.wait(guard, [this] { return fWaiters == 0; });
}

bool LooperPort::IsAlive() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fAlive;
}

BLooper* LooperPort::Looper() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fLooper;
}

void LooperPort::SetLooperThread(std::thread::id id)
{
	std::lock_guard<std::mutex> guard(fMutex);
	fLooperThread = id;
}

bool LooperPort::IsLooperThread() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	// A default id stands for no thread, so nothing matches before the loop has started.
	return fLooperThread != std::thread::id() && fLooperThread == std::this_thread::get_id();
}

void LooperPort::SetPulseInterval(bigtime_t interval)
{
	std::lock_guard<std::mutex> guard(fMutex);
	fPulseInterval = interval > 0 ? interval : 0;
	fNextPulse = fPulseInterval > 0 ? system_time() + fPulseInterval : 0;
	fQueueChanged.notify_all();
}

bigtime_t LooperPort::PulseInterval() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fPulseInterval;
}

void LooperPort::SetEventSource(AppEventSource* source)
{
	fEventSource.store(source);
	// Without a source, WaitForWork goes from reading fEventSource to waiting without letting go
	// of fMutex. Taking the mutex here means the notification cannot fall between the two and get
	// lost.
	std::lock_guard<std::mutex> guard(fMutex);
	fQueueChanged.notify_all();
}

void LooperPort::WakeEventSource()
{
	if (AppEventSource* source = fEventSource.load())
		source->Wake();
}

LooperPort::WorkKind LooperPort::WaitForWork(QueuedMessage* message)
{
	std::unique_lock<std::mutex> guard(fMutex);
	for (;;) {
		if (fQuitting)
			return kWorkQuit;
		AppEventSource* source = fEventSource.load();
		if (source && !fQueue.empty() && system_time() - fLastPump > kBusyPumpInterval) {
			// A flood of messages must not starve the display server's events.
			fLastPump = system_time();
			// Released so that other threads can post while the source runs. Anything may have
			// changed by the time it is taken again, hence the restart from the top.
			guard.unlock();
			source->WaitForEvents(0);
			guard.lock();
			continue;
		}
		if (!fQueue.empty()) {
			*message = std::move(fQueue.front());
			fQueue.pop_front();
			fInFlight = true;
			return kWorkMessage;
		}
		bigtime_t now = system_time();
		bigtime_t wait = B_INFINITE_TIMEOUT;
		// Reached only with an empty queue, so messages go ahead of a due pulse.
		if (fPulseInterval > 0) {
			if (now >= fNextPulse) {
				// Late pulses are not caught up: the next one is a full
				// interval away.
				fNextPulse += fPulseInterval;
				// With an interval of 100 and a pulse due at 1000, arriving at 1030 makes the next
				// one 1100; arriving at 1350 finds 1100 already past and sets 1450.
				if (fNextPulse <= now)
					fNextPulse = now + fPulseInterval;
				return kWorkPulse;
			}
			wait = fNextPulse - now;
		}
		if (source) {
			guard.unlock();
			source->WaitForEvents(std::min(wait, kMaxEventWait));
			guard.lock();
			fLastPump = system_time();
			continue;
		}
		// Either wait can end without new work; the loop then just tests everything again.
		if (wait == B_INFINITE_TIMEOUT)
			fQueueChanged.wait(guard);
		else
			fQueueChanged.wait_until(guard, deadline_after(wait));
	}
}

void RegisterPort(const std::shared_ptr<LooperPort>& port)
{
	std::lock_guard<std::mutex> guard(gRegistryLock);
	gPorts.push_back(port);
}

void UnregisterPort(const LooperPort* port)
{
	std::lock_guard<std::mutex> guard(gRegistryLock);
	gPorts.erase(std::remove_if(gPorts.begin(), gPorts.end(),
	                            [port](const std::shared_ptr<LooperPort>& entry) {
		                            return entry.get() == port;
	                            }),
	             gPorts.end());
}

std::shared_ptr<LooperPort> PortOf(const BLooper* looper)
{
	if (!looper)
		return nullptr;
	std::lock_guard<std::mutex> guard(gRegistryLock);
	// Looper() takes the port's mutex inside the registry lock, so the registry must not be
	// entered while holding a port's mutex, or two threads could deadlock.
	for (const auto& port : gPorts)
		if (port->Looper() == looper)
			return port;
	return nullptr;
}

std::vector<std::shared_ptr<LooperPort>> AllPorts()
{
	std::lock_guard<std::mutex> guard(gRegistryLock);
	// Handing out a copy lets callers walk the list without the registry lock and keeps each port
	// alive meanwhile.
	return gPorts;
}

} // namespace BPrivate
