/*
 * Forwards the application loop's waits, wakes, shutdown and cursor changes to the default display
 * server through one shared source object.
 */
#include "ServerEventSource.h"

#include <AppEventSource.h>
#include <Application.h>
#include <server/DisplayServer.h>

namespace BPrivate {

namespace {

class DisplayEventSource : public AppEventSource {
public:
	void WaitForEvents(bigtime_t timeout) override
	{
		DisplayServer::Default()->WaitForEvents(timeout);
	}
	void Wake() override { DisplayServer::Default()->Wake(); }
	void Shutdown() override { DisplayServer::Default()->Shutdown(); }
	void SetCursor(const void* cursor) override { DisplayServer::Default()->SetCursor(cursor); }
};

DisplayEventSource sSource;

} // namespace

void attach_display_to_application()
{
	// A source that is already set is kept, so further calls change nothing.
	if (be_app != nullptr && be_app->EventSource() == nullptr)
		be_app->SetEventSource(&sSource);
}

} // namespace BPrivate
