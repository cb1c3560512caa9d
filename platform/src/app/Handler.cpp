/*
 * Takes messages for one looper, passes unhandled ones along a chain of next handlers, and lets
 * callers lock that looper through the handler.
 */
#include <Handler.h>
#include <Looper.h>

#include "LooperPort.h"

#include <cstdlib>
#include <cstring>

BHandler::BHandler(const char* name) : fName(NULL), fLooper(NULL), fNextHandler(NULL)
{
	SetName(name);
}

BHandler::~BHandler()
{
	// A looper is also listed as its own handler, hence the self check.
	if (BLooper* looper = fLooper.load())
		if (looper != this)
			looper->RemoveHandler(this);
	free(fName);
}

void BHandler::MessageReceived(BMessage* message)
{
	if (fNextHandler && fNextHandler != this)
		fNextHandler->MessageReceived(message);
}

void BHandler::SetName(const char* name)
{
	free(fName);
	fName = name ? strdup(name) : NULL;
}

const char* BHandler::Name() const
{
	return fName;
}

void BHandler::SetNextHandler(BHandler* handler)
{
	fNextHandler = handler;
}

bool BHandler::LockLooper()
{
	return LockLooperWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t BHandler::LockLooperWithTimeout(bigtime_t timeout)
{
	BLooper* looper = fLooper.load();
	// The looper is looked up by address without being dereferenced, so one that is already gone
	// simply yields no port.
	std::shared_ptr<BPrivate::LooperPort> port = BPrivate::PortOf(looper);
	if (!port)
		return B_BAD_VALUE;
	status_t status = port->Lock(timeout);
	if (status != B_OK)
		return status;
	// The handler may have moved to another looper while this thread waited, so the lock just
	// taken would guard the wrong one.
	if (fLooper.load() != looper) {
		port->Unlock();
		return B_MISMATCHED_VALUES;
	}
	return B_OK;
}

void BHandler::UnlockLooper()
{
	if (BLooper* looper = fLooper.load())
		looper->Unlock();
}
