// BHandler: an object that receives messages in a looper.
#ifndef _HANDLER_H
#define _HANDLER_H

#include <SupportDefs.h>

#include <atomic>

class BLooper;
class BMessage;

class BHandler {
public:
	explicit BHandler(const char* name = NULL);
	// Removes the handler from its looper (call with the looper locked).
	virtual ~BHandler();

	BHandler(const BHandler&) = delete;
	BHandler& operator=(const BHandler&) = delete;

	// Called by the looper's thread with the looper locked, through
	// DispatchMessage; program code may also call it directly on its own
	// thread. The default passes the message to the next handler, if any.
	virtual void MessageReceived(BMessage* message);

	// The looper the handler was added to, or NULL.
	BLooper* Looper() const { return fLooper.load(); }

	void SetName(const char* name);
	const char* Name() const;

	void SetNextHandler(BHandler* handler);
	BHandler* NextHandler() const { return fNextHandler; }

	// Locks the handler's looper; false when there is none or it is gone.
	bool LockLooper();
	status_t LockLooperWithTimeout(bigtime_t timeout);
	void UnlockLooper();

private:
	friend class BLooper;
	void SetLooper(BLooper* looper) { fLooper.store(looper); }

	char* fName;
	std::atomic<BLooper*> fLooper; // written with the looper locked, read anywhere
	BHandler* fNextHandler;
};

#endif
