// Hands the display server to the application's loop as its event source.
#ifndef _INTERFACE_SERVER_EVENT_SOURCE_H
#define _INTERFACE_SERVER_EVENT_SOURCE_H

namespace BPrivate {

// Makes be_app's Run drive the default display server, once be_app exists
// and has no event source yet. Any thread; called when windows are made.
void attach_display_to_application();

} // namespace BPrivate

#endif
