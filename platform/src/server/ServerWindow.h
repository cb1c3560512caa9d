// The server's record of one window (private to the server and backends).
#ifndef _SERVER_SERVER_WINDOW_H
#define _SERVER_SERVER_WINDOW_H

#include <server/DisplayServer.h>

namespace BPrivate {

struct DisplayServer::Window {
	server_window_id id = 0;
	ServerWindowClient* client = nullptr;
	ServerWindowParams params;
	bool shown = false;
	float minWidth = 0, maxWidth = 1e6f, minHeight = 0, maxHeight = 1e6f;
	// What the screen shows: the last presented pixels.
	ServerPixels front;
	// Backend bookkeeping: what changed since the backend last looked.
	bool stateChanged = true;
	bool pixelsChanged = false;
	bool raise = false;
	void* native = nullptr; // the backend's own record
};

} // namespace BPrivate

#endif
