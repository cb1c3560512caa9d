// BInvoker: a message and the target it is sent to, the base of the objects
// that send a message when the user acts on them (controls, menu items).
//
// Threads: an invoker is used by the thread that owns the object it is part
// of (for controls and menu items, their window's thread).
#ifndef _INVOKER_H
#define _INVOKER_H

#include <Message.h>
#include <Messenger.h>

class BHandler;
class BLooper;

class BInvoker {
public:
	BInvoker();
	// Takes ownership of message (may be NULL).
	BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper = NULL);
	BInvoker(BMessage* message, BMessenger target);
	virtual ~BInvoker();

	BInvoker(const BInvoker&) = delete;
	BInvoker& operator=(const BInvoker&) = delete;

	// The message: replaced (the old one deleted) and owned.
	virtual status_t SetMessage(BMessage* message);
	BMessage* Message() const { return fMessage; }
	uint32 Command() const { return fMessage != NULL ? fMessage->what : 0; }

	// Where Invoke sends. A handler that is not in a looper yet (a view about
	// to be added) is looked up when the message is sent; a NULL handler with
	// a looper aims at that looper; both NULL: no target.
	virtual status_t SetTarget(const BHandler* handler, const BLooper* looper = NULL);
	virtual status_t SetTarget(BMessenger messenger);
	bool HasTarget() const { return fHasTarget; }
	BHandler* Target(BLooper** looper = NULL) const;
	// The target as it can be reached now (invalid without one).
	BMessenger Messenger() const;

	// Sends a copy of message (or of Message() when NULL) with "when" and
	// "source" added. B_BAD_VALUE without any message, B_BAD_PORT_ID without
	// a target that can be reached.
	virtual status_t Invoke(BMessage* message = NULL);

protected:
	// A copy of message with "when" (now) and "source" added.
	static BMessage Stamped(const BMessage& message, const void* source);
	// Sends message to target; B_BAD_PORT_ID when target cannot be reached.
	static status_t SendTo(const BMessenger& target, BMessage* message);

private:
	BMessage* fMessage;
	BMessenger fMessenger;
	bool fHasTarget;
	const BHandler* fTargetHandler;
};

#endif
