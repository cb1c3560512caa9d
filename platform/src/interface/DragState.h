// The message being dragged, for the MouseMoved calls of every window while
// a drag is under way. Set and cleared by BView::DragMessage's code
// (DragAndDrop.cpp); read by window threads. Thread-safe.
#ifndef _INTERFACE_DRAG_STATE_H
#define _INTERFACE_DRAG_STATE_H

#include <Message.h>

#include <memory>

namespace BPrivate {

// dragId: what DisplayServer::BeginDrag returned.
void set_current_drag_message(int32 dragId, std::shared_ptr<const BMessage> message);
void clear_current_drag_message(int32 dragId);
// The message of drag dragId, or null when it is not the current one.
std::shared_ptr<const BMessage> current_drag_message(int32 dragId);

} // namespace BPrivate

#endif
