#include <Application.h>
#include <Message.h>

#include "LooperPort.h"
#include <server/DisplayServer.h>

#include <cstdlib>
#include <cstring>

BApplication* be_app = NULL;
BMessenger be_app_messenger;

namespace {

// How long quitting waits for a looper locked by a thread that never lets
// go (for example a window built on a thread that has ended).
const bigtime_t kQuitLockTimeout = 2000000;

} // namespace

BApplication::BApplication(const char* signature, status_t* error)
    : BLooper("application"), fSignature(strdup(signature ? signature : "")), fEventSource(NULL),
      fReadyToRunCalled(false)
{
	status_t status = B_OK;
	if (be_app) {
		status = B_ALREADY_RUNNING;
	} else {
		be_app = this;
		be_app_messenger = BMessenger(this);
	}
	if (status == B_OK) {
		// The desktop knows the windows by the signature's last word
		// ("application/x-vnd.Maker.Name" gives "Name").
		const char* name = strrchr(fSignature, '.');
		name = name ? name + 1 : strrchr(fSignature, '/');
		if (name && *name == '/')
			name++;
		if (name && *name)
			BPrivate::DisplayServer::SetApplicationClass(name);
	}
	if (error)
		*error = status;
}

BApplication::~BApplication()
{
	if (be_app == this) {
		be_app = NULL;
		be_app_messenger = BMessenger();
	}
	free(fSignature);
}

thread_id BApplication::Run()
{
	if (fRunning)
		return B_ALREADY_RUNNING;
	fRunning = true;
	fThread = find_thread(NULL);
	fPort->SetLooperThread(std::this_thread::get_id());
	if (fPort->IsLockedByCaller())
		fPort->Unlock();

	fPort->Lock(B_INFINITE_TIMEOUT, true);
	bool quitting = fPort->IsQuitting();
	if (!quitting)
		ReadyToRun();
	fReadyToRunCalled = true;
	quitting = fPort->IsQuitting();
	fPort->Unlock();
	if (!quitting)
		Loop();
	// Loop returns holding the lock; give every level back so that the
	// closing windows never wait for it.
	fPort->BeginQuit(true);

	QuitOtherLoopers();
	if (BPrivate::AppEventSource* source = fEventSource.load())
		source->Shutdown();
	fPort->SetLooperThread(std::thread::id());
	fRunning = false;
	return fThread;
}

void BApplication::QuitOtherLoopers()
{
	std::vector<std::shared_ptr<BPrivate::LooperPort>> closing;
	std::vector<thread_id> threads;
	for (const auto& port : BPrivate::AllPorts()) {
		if (port == fPort)
			continue;
		// Keep the display server's events flowing while waiting: the
		// holder may be a window that is still drawing.
		status_t status;
		bigtime_t giveUp = system_time() + kQuitLockTimeout;
		while ((status = port->Lock(5000)) == B_TIMED_OUT && system_time() < giveUp) {
			if (BPrivate::AppEventSource* source = fEventSource.load())
				source->WaitForEvents(1000);
		}
		if (status != B_OK) {
			// A looper that quits on its own thread is still tearing down:
			// wait for it below, so that its destructor never runs after
			// Run has returned and the program has freed what it uses.
			if (status == B_BAD_VALUE && port->IsAlive())
				closing.push_back(port);
			continue; // gone, or held by a thread that never lets go
		}
		BLooper* looper = port->Looper();
		if (!looper) {
			port->Unlock();
			continue;
		}
		if (!looper->fRunning || looper->fThread <= 0) {
			delete looper; // never run: nothing else owns its thread
			continue;
		}
		threads.push_back(looper->fThread);
		closing.push_back(port);
		port->SetJoined();
		port->BeginQuit(true);
	}
	// Windows may still need the display server while they tear down, so
	// keep its events flowing until every one of them is gone.
	for (;;) {
		bool pending = false;
		for (const auto& port : closing)
			if (port->IsAlive())
				pending = true;
		if (!pending)
			break;
		if (BPrivate::AppEventSource* source = fEventSource.load())
			source->WaitForEvents(5000);
		else
			snooze(1000);
	}
	for (thread_id thread : threads)
		wait_for_thread(thread, NULL);
}

void BApplication::Quit()
{
	// From another thread this also gives up the caller's locks, so that
	// Run's thread can finish.
	fPort->BeginQuit(!fPort->IsLooperThread());
}

bool BApplication::QuitRequested()
{
	return true;
}

void BApplication::ReadyToRun() {}

void BApplication::AboutRequested() {}

void BApplication::DispatchMessage(BMessage* message, BHandler* target)
{
	if (!message)
		return;
	if (!target || target == this) {
		switch (message->what) {
			case B_QUIT_REQUESTED:
				if (QuitRequested())
					Quit();
				return;
			case B_ABOUT_REQUESTED:
				AboutRequested();
				return;
			default:
				break;
		}
	}
	BLooper::DispatchMessage(message, target);
}

void BApplication::MessageReceived(BMessage* message)
{
	BLooper::MessageReceived(message);
}

void BApplication::SetCursor(const void* cursor)
{
	if (BPrivate::AppEventSource* source = fEventSource.load())
		source->SetCursor(cursor);
}

void BApplication::SetEventSource(BPrivate::AppEventSource* source)
{
	fEventSource.store(source);
	fPort->SetEventSource(source);
}
