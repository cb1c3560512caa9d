// BApplication: the program's application looper. Its loop runs on the
// thread that calls Run (the main thread), and drives the display server's
// event source when one is attached (see AppEventSource.h).
#ifndef _APPLICATION_H
#define _APPLICATION_H

#include <AppDefs.h>
#include <AppEventSource.h>
#include <Looper.h>
#include <Messenger.h>

#include <atomic>

class BApplication : public BLooper {
public:
	// Sets be_app and be_app_messenger. Like every looper it starts locked
	// by the constructing thread; Run releases that lock.
	explicit BApplication(const char* signature, status_t* error = NULL);
	virtual ~BApplication();

	// Runs the loop on the calling thread: ReadyToRun once, then the
	// messages, pulses and the event source, until Quit. Returns the
	// calling thread's id (0 for the main thread).
	virtual thread_id Run();
	// On Run's thread: the loop ends after the current message. From
	// another thread: asks the loop to end and returns at once. The object
	// is not deleted (main owns it).
	virtual void Quit();
	// B_QUIT_REQUESTED: when it returns true, every other looper is locked
	// and told to Quit (closing the remaining windows), then the application
	// quits and Run returns.
	virtual bool QuitRequested();
	// On Run's thread, lock held, once at the start of Run.
	virtual void ReadyToRun();
	virtual void AboutRequested();
	virtual void DispatchMessage(BMessage* message, BHandler* target);
	virtual void MessageReceived(BMessage* message);

	// Cursor for the program's windows; given to the event source, if any.
	void SetCursor(const void* cursor);
	void SetCursor(const void* cursor, bool sync)
	{
		(void)sync;
		SetCursor(cursor);
	}
	void HideCursor() {}
	void ShowCursor() {}

	const char* Signature() const { return fSignature; }
	bool IsLaunching() const { return !fReadyToRunCalled; }

	void SetEventSource(BPrivate::AppEventSource* source);
	BPrivate::AppEventSource* EventSource() const { return fEventSource.load(); }

private:
	void QuitOtherLoopers();

	char* fSignature;
	std::atomic<BPrivate::AppEventSource*> fEventSource;
	bool fReadyToRunCalled;
};

extern BApplication* be_app;
extern BMessenger be_app_messenger;

#endif
