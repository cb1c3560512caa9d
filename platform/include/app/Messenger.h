// BMessenger: an address of a handler in a looper, safe to keep after the
// looper is gone (it then stops being valid). Any thread may use it.
#ifndef _MESSENGER_H
#define _MESSENGER_H

#include <SupportDefs.h>

#include <memory>

class BHandler;
class BLooper;
class BMessage;

namespace BPrivate {
class LooperPort;
}

class BMessenger {
public:
	BMessenger();
	// Aims at handler in its looper, or at looper itself when handler is
	// NULL. *result: B_OK, or B_BAD_HANDLER / B_BAD_VALUE.
	BMessenger(const BHandler* handler, const BLooper* looper = NULL, status_t* result = NULL);
	BMessenger(const BMessenger& other);
	BMessenger& operator=(const BMessenger& other);
	~BMessenger();

	bool operator==(const BMessenger& other) const;
	bool operator!=(const BMessenger& other) const { return !(*this == other); }

	// True while the target's looper exists and has not quit.
	bool IsValid() const;
	// The target handler (the looper itself when it is the target); *looper
	// gets the looper. Both NULL when the looper is gone.
	BHandler* Target(BLooper** looper) const;
	bool IsTargetLocal() const { return true; }

	// Queue a copy of message (the caller keeps it); B_BAD_PORT_ID when the
	// looper is gone.
	status_t SendMessage(BMessage* message, BHandler* replyTo = NULL) const;
	status_t SendMessage(uint32 what, BHandler* replyTo = NULL) const;

	// Lock the target's looper; false (B_BAD_PORT_ID) when it is gone or
	// quits while waiting.
	bool LockTarget() const;
	status_t LockTargetWithTimeout(bigtime_t timeout) const;

private:
	std::shared_ptr<BPrivate::LooperPort> fPort;
	BHandler* fHandler;
};

#endif
