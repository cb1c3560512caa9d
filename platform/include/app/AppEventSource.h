// The hook through which BApplication::Run, on the main thread, drives the
// display server's event pump.
//
// Contract:
// - Attach with be_app->SetEventSource(source) before or during Run (any
//   thread). BApplication does not own the source; it must outlive Run.
// - Run calls WaitForEvents on its own (main) thread, without the
//   application lock, whenever its queue is empty: pump the platform's
//   events and return within timeout microseconds (B_INFINITE_TIMEOUT:
//   no limit), earlier when Wake is called. While the queue stays busy it
//   is also called with timeout 0 about every 10 ms: pump what is pending
//   and return. At quit, while the remaining windows close, it is called
//   with short timeouts until they are gone.
// - Wake may be called from any thread, at any time, when a message is
//   posted to the application or the application is asked to quit. A Wake
//   that comes before WaitForEvents starts must make that next
//   WaitForEvents return promptly (remember it, e.g. a pushed user event).
// - Shutdown is called once on the main thread after the application has
//   quit and every other looper is gone, before Run returns.
// - SetCursor is called from any thread that calls BApplication::SetCursor.
// - The source must not wait for a window's thread or take a window's lock;
//   window threads may post to it but never wait for the main thread.
#ifndef _APP_EVENT_SOURCE_H
#define _APP_EVENT_SOURCE_H

#include <SupportDefs.h>

namespace BPrivate {

class AppEventSource {
public:
	virtual ~AppEventSource() {}
	virtual void WaitForEvents(bigtime_t timeout) = 0;
	virtual void Wake() = 0;
	virtual void Shutdown() {}
	virtual void SetCursor(const void* cursor) { (void)cursor; }
};

} // namespace BPrivate

#endif
