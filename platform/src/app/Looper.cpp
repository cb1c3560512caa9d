/*
 * Runs a message loop on its own thread and hands queued messages to the handlers attached to it.
 * The lock, the queue and the quit state live in a LooperPort, which can outlast the looper. A
 * looper starts out locked by its creator; Run spawns the thread and releases one level of that
 * lock, after which Loop alternates between waiting for work and dispatching it under the lock.
 * Quit on a running looper and deletion from outside both end the loop through the port's
 * BeginQuit, but differ in which thread deletes the object.
 */
#include <Looper.h>
#include <Message.h>

#include "LooperPort.h"

#include <algorithm>

using BPrivate::LooperPort;

BLooper::BLooper(const char* name, int32 priority, int32 portCapacity)
    : BHandler(name), fPort(std::make_shared<LooperPort>(this)), fCurrentMessage(NULL),
      fDetached(false), fThread(-1), fRunning(false), fPriority(priority), fDestroyedOutside(false)
{
	(void)portCapacity; // the queue grows as needed
	// The creating thread holds the lock until Run, so it can add handlers before any message is
	// dispatched.
	fPort->Lock(B_INFINITE_TIMEOUT);
	SetLooper(this);
	fHandlers.push_back(this);
	BPrivate::RegisterPort(fPort);
}

BLooper::~BLooper()
{
	if (fRunning && !fPort->IsLooperThread() && fThread > 0) {
		// Deleted from outside while running: stop the thread first so it
		// does not outlive the object.
		fDestroyedOutside = true;
		fPort->SetJoined();
		// Gives up the caller's locks at every depth; otherwise the loop could not take the lock
		// to finish, and the wait below would not end.
		fPort->BeginQuit(true);
		wait_for_thread(fThread, NULL);
	}
	for (BHandler* handler : fHandlers)
		handler->SetLooper(NULL);
	fHandlers.clear();
	fPort->MarkDead();
	BPrivate::UnregisterPort(fPort.get());
}

thread_id BLooper::Run()
{
	if (fRunning)
		return B_ALREADY_RUNNING;
	if (fPort->IsQuitting())
		return B_BAD_VALUE;
	thread_id thread = spawn_thread(LoopEntry, Name() ? Name() : "looper", fPriority, this);
	if (thread < 0)
		return thread;
	// Both fields are set before the thread is resumed, because code on the new thread may call
	// Quit at once and depends on them.
	fThread = thread;
	fRunning = true;
	resume_thread(thread);
	if (fPort->IsLockedByCaller())
		fPort->Unlock();
	return thread;
}

int32 BLooper::LoopEntry(void* data)
{
	BLooper* looper = static_cast<BLooper*>(data);
	// This copy keeps the port alive past the delete below, after which WillBeJoined is still
	// asked.
	std::shared_ptr<LooperPort> port = looper->fPort;
	port->SetLooperThread(std::this_thread::get_id());
	looper->Loop();
	// The destructor on another thread is waiting for this one, so only the lock left held by Loop
	// is released and the object is not deleted again.
	if (looper->fDestroyedOutside) {
		port->BeginQuit(true);
		return 0;
	}
	delete looper; // the destructor runs here, with the lock held
	// A looper that quit on its own thread has nobody waiting for it: its
	// thread frees itself when it ends.
	if (!port->WillBeJoined())
		BPrivate::detach_thread(find_thread(NULL));
	return 0;
}

void BLooper::Loop()
{
	for (;;) {
		BPrivate::QueuedMessage work;
		LooperPort::WorkKind kind = fPort->WaitForWork(&work);
		fPort->Lock(B_INFINITE_TIMEOUT, true);
		fPort->BeginWork();
		// Quitting may have begun between WaitForWork and taking the lock, so it is tested again.
		// Loop returns with the lock still held, here and after the dispatch, and LoopEntry deals
		// with it.
		if (kind == LooperPort::kWorkQuit || fPort->IsQuitting())
			return;
		if (kind == LooperPort::kWorkPulse)
			LooperPulse();
		else
			DispatchQueued(work);
		if (fPort->IsQuitting())
			return;
		fPort->Unlock();
	}
}

void BLooper::DispatchQueued(BPrivate::QueuedMessage& queued)
{
	BHandler* target = queued.target ? queued.target : this;
	if (target != this && IndexOf(target) < 0)
		return; // the handler left the looper after the message was posted
	BMessage* previous = fCurrentMessage;
	bool previousDetached = fDetached;
	fCurrentMessage = queued.message.get();
	fDetached = false;
	DispatchMessage(queued.message.get(), target);
	// Ownership went to the caller of DetachCurrentMessage, so the unique_ptr must not free the
	// message.
	if (fDetached)
		queued.message.release();
	fCurrentMessage = previous;
	fDetached = previousDetached;
}

void BLooper::Quit()
{
	if (!fPort->IsLockedByCaller() && !Lock())
		return; // already quitting or gone
	if (!fRunning) {
		delete this;
		return;
	}
	// The looper thread cannot wait for itself: it marks the port, keeps the lock, and Loop
	// returns once the current dispatch is over.
	if (fPort->IsLooperThread()) {
		fPort->BeginQuit(false);
		return;
	}
	// The looper's thread deletes the object (and may drop the port) as soon
	// as the lock is free: work on local copies from here on.
	std::shared_ptr<LooperPort> port = fPort;
	thread_id thread = fThread;
	port->SetJoined();
	port->BeginQuit(true);
	wait_for_thread(thread, NULL);
}

bool BLooper::QuitRequested()
{
	return true;
}

status_t BLooper::PostMessage(BMessage* message)
{
	return PostMessage(message, this, NULL);
}

status_t BLooper::PostMessage(uint32 what)
{
	BMessage message(what);
	return PostMessage(&message, this, NULL);
}

status_t BLooper::PostMessage(BMessage* message, BHandler* target, BHandler* replyTo)
{
	(void)replyTo;
	if (!message)
		return B_BAD_VALUE;
	if (target && target != this && target->Looper() != this)
		return B_MISMATCHED_VALUES;
	// The queue gets its own copy, so the caller keeps the original. The looper as target is
	// stored as NULL, which DispatchQueued turns back into this.
	return fPort->Post(std::make_unique<BMessage>(*message), target == this ? NULL : target);
}

status_t BLooper::PostMessage(uint32 what, BHandler* target, BHandler* replyTo)
{
	BMessage message(what);
	return PostMessage(&message, target, replyTo);
}

void BLooper::DispatchMessage(BMessage* message, BHandler* target)
{
	if (!message)
		return;
	if (!target)
		target = this;
	if (message->what == B_QUIT_REQUESTED && target == this) {
		if (QuitRequested())
			Quit();
		return;
	}
	target->MessageReceived(message);
}

void BLooper::MessageReceived(BMessage* message)
{
	BHandler::MessageReceived(message);
}

BMessage* BLooper::DetachCurrentMessage()
{
	BMessage* message = fCurrentMessage;
	if (message)
		fDetached = true;
	// A second call during the same dispatch therefore returns NULL.
	fCurrentMessage = NULL;
	return message;
}

void BLooper::AddHandler(BHandler* handler)
{
	if (!handler || handler->Looper() == this)
		return;
	if (handler->Looper())
		return; // belongs to another looper
	handler->SetLooper(this);
	fHandlers.push_back(handler);
}

bool BLooper::RemoveHandler(BHandler* handler)
{
	if (!handler || handler == this)
		return false;
	auto it = std::find(fHandlers.begin(), fHandlers.end(), handler);
	if (it == fHandlers.end())
		return false;
	fHandlers.erase(it);
	handler->SetLooper(NULL);
	// Messages still queued for the handler must go, since it may be in the middle of its own
	// destructor.
	fPort->DropMessagesFor(handler);
	return true;
}

int32 BLooper::CountHandlers() const
{
	return static_cast<int32>(fHandlers.size());
}

BHandler* BLooper::HandlerAt(int32 index) const
{
	if (index < 0 || index >= CountHandlers())
		return NULL;
	return fHandlers[index];
}

int32 BLooper::IndexOf(BHandler* handler) const
{
	auto it = std::find(fHandlers.begin(), fHandlers.end(), handler);
	return it == fHandlers.end() ? -1 : static_cast<int32>(it - fHandlers.begin());
}

bool BLooper::Lock()
{
	return fPort->Lock(B_INFINITE_TIMEOUT, fPort->IsLooperThread()) == B_OK;
}

void BLooper::Unlock()
{
	fPort->Unlock();
}

status_t BLooper::LockWithTimeout(bigtime_t timeout)
{
	return fPort->Lock(timeout, fPort->IsLooperThread());
}

bool BLooper::IsLocked() const
{
	return fPort->IsLockedByCaller();
}

thread_id BLooper::LockingThread() const
{
	return fPort->LockingThread();
}

int32 BLooper::CountLocks() const
{
	return fPort->CountLocks();
}

int32 BLooper::CountLockRequests() const
{
	return fPort->CountLockRequests();
}

bool BLooper::IsLooperThread() const
{
	return fPort->IsLooperThread();
}

int32 BLooper::CountMessages() const
{
	return fPort->CountQueued();
}

bool BLooper::IsValid(const BLooper* looper)
{
	std::shared_ptr<LooperPort> port = BPrivate::PortOf(looper);
	return port && port->IsAlive();
}

int32 BLooper::CountLoopers()
{
	return static_cast<int32>(BPrivate::AllPorts().size());
}

BLooper* BLooper::LooperForThread()
{
	for (const auto& port : BPrivate::AllPorts())
		if (port->IsLooperThread())
			return port->Looper();
	return NULL;
}

void BLooper::SetPulseInterval(bigtime_t interval)
{
	fPort->SetPulseInterval(interval);
}

bigtime_t BLooper::PulseInterval() const
{
	return fPort->PulseInterval();
}

void BLooper::LooperPulse() {}
