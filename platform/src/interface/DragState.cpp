/*
 * Keeps the id and message of one current drag behind a lock, with id 0 for none.
 */
#include "DragState.h"

#include <mutex>

namespace BPrivate {

namespace {
std::mutex sLock;
int32 sDragId = 0;
std::shared_ptr<const BMessage> sMessage;
} // namespace

void set_current_drag_message(int32 dragId, std::shared_ptr<const BMessage> message)
{
	std::lock_guard<std::mutex> guard(sLock);
	sDragId = dragId;
	sMessage = std::move(message);
}

void clear_current_drag_message(int32 dragId)
{
	std::lock_guard<std::mutex> guard(sLock);
	// A late clear must not wipe a newer drag: with 8 current, clearing 7 does nothing.
	if (sDragId == dragId) {
		sDragId = 0;
		sMessage.reset();
	}
}

std::shared_ptr<const BMessage> current_drag_message(int32 dragId)
{
	std::lock_guard<std::mutex> guard(sLock);
	if (dragId == 0 || dragId != sDragId)
		return nullptr;
	return sMessage;
}

} // namespace BPrivate
