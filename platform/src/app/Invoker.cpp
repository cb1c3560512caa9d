/*
 * Keeps an owned template message and a destination, and sends a stamped copy there on request.
 * The target is held either as a messenger or, for a handler not yet attached to a looper, as the
 * bare handler, which is resolved at sending time. Invoke picks the message, stamps a copy and
 * passes it to whatever Messenger returns.
 */
#include <Invoker.h>

#include <Handler.h>
#include <Looper.h>
#include <OS.h>

BInvoker::BInvoker() : fMessage(NULL), fHasTarget(false), fTargetHandler(NULL) {}

BInvoker::BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper)
    : fMessage(message), fHasTarget(false), fTargetHandler(NULL)
{
	SetTarget(handler, looper);
}

BInvoker::BInvoker(BMessage* message, BMessenger target)
    : fMessage(message), fMessenger(target), fHasTarget(true), fTargetHandler(NULL)
{
}

BInvoker::~BInvoker()
{
	delete fMessage;
}

status_t BInvoker::SetMessage(BMessage* message)
{
	// Setting the same message again must not free it, since it stays in use.
	if (message != fMessage)
		delete fMessage;
	fMessage = message;
	return B_OK;
}

status_t BInvoker::SetTarget(const BHandler* handler, const BLooper* looper)
{
	fHasTarget = handler != NULL || looper != NULL;
	fTargetHandler = looper == NULL ? handler : NULL;
	fMessenger = BMessenger();
	status_t result = B_OK;
	// A handler with no looper cannot be addressed yet: the messenger stays invalid, B_OK is
	// returned, and Messenger tries again later from fTargetHandler.
	if (fHasTarget && (handler == NULL || handler->Looper() != NULL || looper != NULL))
		fMessenger = BMessenger(handler, looper, &result);
	return result;
}

status_t BInvoker::SetTarget(BMessenger messenger)
{
	fHasTarget = true;
	fTargetHandler = NULL;
	fMessenger = messenger;
	return B_OK;
}

BHandler* BInvoker::Target(BLooper** looper) const
{
	if (fTargetHandler != NULL && !fMessenger.IsValid()) {
		if (looper != NULL)
			*looper = fTargetHandler->Looper();
		return const_cast<BHandler*>(fTargetHandler);
	}
	return fMessenger.Target(looper);
}

BMessenger BInvoker::Messenger() const
{
	if (fHasTarget && fTargetHandler != NULL && !fMessenger.IsValid() &&
	    fTargetHandler->Looper() != NULL)
		return BMessenger(fTargetHandler);
	return fMessenger;
}

status_t BInvoker::Invoke(BMessage* message)
{
	const BMessage* source = message != NULL ? message : fMessage;
	if (source == NULL)
		return B_BAD_VALUE;
	// The stored message stays unstamped, so repeated calls do not pile up extra "when" and
	// "source" items in it.
	BMessage copy = Stamped(*source, this);
	return SendTo(Messenger(), &copy);
}

BMessage BInvoker::Stamped(const BMessage& message, const void* source)
{
	BMessage copy(message);
	copy.AddInt64("when", system_time());
	copy.AddPointer("source", source);
	return copy;
}

status_t BInvoker::SendTo(const BMessenger& target, BMessage* message)
{
	if (!target.IsValid())
		return B_BAD_PORT_ID;
	return target.SendMessage(message);
}
