// Helpers for the window and view tests: the headless display server, input
// injection in screen coordinates, waiting for a window's thread, pixels.
#ifndef CANTOBOX_WINDOW_TEST_SUPPORT_H
#define CANTOBOX_WINDOW_TEST_SUPPORT_H

#include <OS.h>
#include <View.h>
#include <Window.h>
#include <server/DisplayServer.h>

#include <cstdlib>
#include <functional>

namespace window_test {

// Before any server exists: every test program here runs headless.
inline const bool kHeadless = (setenv("CANTOBOX_HEADLESS", "1", 1), true);

inline BPrivate::DisplayServer* Server()
{
	return BPrivate::DisplayServer::Default();
}

// Waits until the window's thread has handled everything queued so far
// (and whatever that queued in turn).
inline void Settle(BWindow* window)
{
	for (int i = 0; i < 5000; i++) {
		window->Lock();
		bool idle = window->CountMessages() == 0;
		window->Unlock();
		if (idle)
			return;
		snooze(1000);
	}
}

// Polls until condition() holds (at most about two seconds).
inline bool WaitFor(const std::function<bool()>& condition)
{
	for (int i = 0; i < 2000; i++) {
		if (condition())
			return true;
		snooze(1000);
	}
	return condition();
}

inline void MoveMouse(BPoint screen)
{
	Server()->InputMouseMoved(screen);
}

inline void Click(BPoint screen, int32 button = B_PRIMARY_MOUSE_BUTTON)
{
	Server()->InputMouseMoved(screen);
	Server()->InputMouseButton(button, true);
	Server()->InputMouseButton(button, false);
}

inline void Press(BPoint screen, int32 button = B_PRIMARY_MOUSE_BUTTON)
{
	Server()->InputMouseMoved(screen);
	Server()->InputMouseButton(button, true);
}

inline void Release(int32 button = B_PRIMARY_MOUSE_BUTTON)
{
	Server()->InputMouseButton(button, false);
}

inline void Key(const char* bytes, uint32 modifiers = 0)
{
	Server()->InputModifiers(modifiers);
	Server()->InputKey(true, bytes, 0, (unsigned char)bytes[0]);
	Server()->InputKey(false, bytes, 0, (unsigned char)bytes[0]);
	Server()->InputModifiers(0);
}

// The pixel the screen shows at window coordinates (x, y) as 0xRRGGBB.
inline uint32 ScreenPixel(BWindow* window, int32 x, int32 y)
{
	BPrivate::ServerPixels pixels;
	if (!Server()->WindowPixels(window->ServerWindow(), &pixels) || x < 0 || y < 0 ||
	    x >= pixels.width || y >= pixels.height)
		return 0xdeadbeef;
	return pixels.pixels[(size_t)y * pixels.width + x] & 0xffffff;
}

inline uint32 RGB(uint8 r, uint8 g, uint8 b)
{
	return ((uint32)r << 16) | ((uint32)g << 8) | b;
}

// Ends a window from the test's thread (destructor on the window's thread).
inline void Close(BWindow* window)
{
	if (window->Lock())
		window->Quit();
}

} // namespace window_test

#endif
