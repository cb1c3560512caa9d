/*
 * Addresses a message target as a looper's port plus an optional handler. The constructor resolves
 * both, the SendMessage overloads end in one Post on that port, and the locking calls go through
 * the same port. A messenger with no port is the unset state, for which sending a message or
 * locking with a timeout reports B_BAD_PORT_ID.
 */
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>

#include "LooperPort.h"

BMessenger::BMessenger() : fHandler(NULL) {}

BMessenger::BMessenger(const BHandler* handler, const BLooper* looper, status_t* result)
    : fHandler(NULL)
{
	status_t status = B_OK;
	if (handler) {
		BLooper* owner = handler->Looper();
		// A handler must already belong to a looper, and a looper passed with it must be that same
		// one.
		if (!owner || (looper && looper != owner)) {
			status = B_MISMATCHED_VALUES;
		} else {
			fPort = BPrivate::PortOf(owner);
			// NULL in fHandler stands for the looper itself; Target turns it back into the looper.
			if (handler != owner)
				fHandler = const_cast<BHandler*>(handler);
		}
	} else if (looper) {
		fPort = BPrivate::PortOf(looper);
	}
	if (status == B_OK && !fPort)
		status = B_BAD_HANDLER;
	if (status != B_OK) {
		fPort.reset();
		fHandler = NULL;
	}
	if (result)
		*result = status;
}

BMessenger::BMessenger(const BMessenger& other) : fPort(other.fPort), fHandler(other.fHandler) {}

BMessenger& BMessenger::operator=(const BMessenger& other)
{
	fPort = other.fPort;
	fHandler = other.fHandler;
	return *this;
}

BMessenger::~BMessenger() {}

bool BMessenger::operator==(const BMessenger& other) const
{
	return fPort == other.fPort && fHandler == other.fHandler;
}

bool BMessenger::IsValid() const
{
	return fPort && fPort->IsAlive() && !fPort->IsQuitting();
}

BHandler* BMessenger::Target(BLooper** looper) const
{
	BLooper* owner = fPort ? fPort->Looper() : NULL;
	if (looper)
		*looper = owner;
	if (!owner)
		return NULL;
	return fHandler ? fHandler : owner;
}

status_t BMessenger::SendMessage(BMessage* message, BHandler* replyTo) const
{
	(void)replyTo;
	if (!message)
		return B_BAD_VALUE;
	if (!fPort)
		return B_BAD_PORT_ID;
	// Posts a copy, so the caller keeps its own message; that is why the overload below can pass a
	// local.
	return fPort->Post(std::make_unique<BMessage>(*message), fHandler);
}

status_t BMessenger::SendMessage(uint32 what, BHandler* replyTo) const
{
	BMessage message(what);
	return SendMessage(&message, replyTo);
}

bool BMessenger::LockTarget() const
{
	return LockTargetWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t BMessenger::LockTargetWithTimeout(bigtime_t timeout) const
{
	if (!fPort)
		return B_BAD_PORT_ID;
	status_t status = fPort->Lock(timeout, fPort->IsLooperThread());
	return status == B_BAD_VALUE ? B_BAD_PORT_ID : status;
}
