// What a display backend does for the server: show windows, present their
// pixels, read native input and wait for it. Two backends: SDL2 (real
// windows) and headless (in memory; tests inject input through the
// server's Input* calls).
//
// Threads: Sync and Pump run on the thread that runs the application loop
// (the main thread); only they touch native video. WindowsChanged and Wake
// may be called from any thread, with or without the server's mutex.
#ifndef _SERVER_DISPLAY_BACKEND_H
#define _SERVER_DISPLAY_BACKEND_H

#include <Rect.h>
#include <SupportDefs.h>

#include <memory>
#include <string>

namespace BPrivate {

class DisplayServer;

class DisplayBackend {
public:
	virtual ~DisplayBackend() {}

	virtual bool IsHeadless() const = 0;
	virtual void Attach(DisplayServer* server) { fServer = server; }
	virtual BRect ScreenFrame() = 0;

	// Something about the windows changed (state, pixels): wake the loop so
	// that the next Pump shows it.
	virtual void WindowsChanged() { Wake(); }
	// One turn of the loop: apply window changes, present, read input
	// (feeding it to the server) and wait at most timeout microseconds.
	// Returns true when input or a wake came.
	virtual bool Pump(bigtime_t timeout) = 0;
	virtual void Wake() = 0;
	virtual void Shutdown() {}

	// Desktop clipboard. The headless one lives in the server.
	virtual bool HasClipboard() const { return false; }
	virtual std::string ClipboardText() { return std::string(); }
	virtual void SetClipboardText(const std::string&) {}
	virtual void SetCursor(const void*) {}

protected:
	DisplayServer* fServer = nullptr;
};

std::unique_ptr<DisplayBackend> CreateHeadlessBackend();
// Null when SDL video cannot start (no display).
std::unique_ptr<DisplayBackend> CreateSDLBackend();

} // namespace BPrivate

#endif
