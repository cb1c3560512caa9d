// Helpers for the tests of windows, views and controls on the headless
// display server: user input in screen coordinates, waiting for window
// threads (every wait has a time limit), a window that records what reaches
// it, pixels and screenshots into the build tree.
#ifndef CANTOBOX_HEADLESS_SUPPORT_H
#define CANTOBOX_HEADLESS_SUPPORT_H

#include "test_support.h"

#include <InterfaceDefs.h>
#include <Message.h>
#include <OS.h>
#include <PNGWriter.h>
#include <View.h>
#include <Window.h>
#include <server/DisplayServer.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace cantobox_test {

// Every test program here runs headless; set before the server exists.
inline const bool kHeadless = (setenv("CANTOBOX_HEADLESS", "1", 1), true);

inline BPrivate::DisplayServer* Server()
{
	return BPrivate::DisplayServer::Default();
}

// Waits until the window's thread has handled what is queued (and what that
// queued in turn): the queue must be seen empty three times in a row. A
// window that is still busy after five seconds fails the test.
inline bool Settle(BWindow* window)
{
	bigtime_t end = system_time() + 5000000;
	for (int idle = 0; idle < 3;) {
		if (!window->Lock())
			return true; // gone: nothing left to wait for
		bool empty = window->CountMessages() == 0;
		window->Unlock();
		idle = empty ? idle + 1 : 0;
		if (system_time() > end) {
			ADD_FAILURE() << "the window's thread did not settle within 5 s";
			return false;
		}
		snooze(500);
	}
	return true;
}

// Polls until condition() holds, at most ms milliseconds.
inline bool WaitFor(const std::function<bool()>& condition, int ms = 3000)
{
	return WaitUntil(condition, ms);
}

inline void MoveMouse(BPoint screen)
{
	Server()->InputMouseMoved(screen);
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

inline void Click(BPoint screen, int32 button = B_PRIMARY_MOUSE_BUTTON)
{
	Press(screen, button);
	Release(button);
}

// One key press; bytes is the UTF-8 (or the single key byte).
inline void Key(const char* bytes, uint32 modifiers = 0)
{
	Server()->InputModifiers(modifiers);
	Server()->InputKey(true, bytes, 0, (unsigned char)bytes[0]);
	Server()->InputKey(false, bytes, 0, (unsigned char)bytes[0]);
	Server()->InputModifiers(0);
}

inline void KeyByte(char byte, uint32 modifiers = 0)
{
	char bytes[2] = {byte, 0};
	Key(bytes, modifiers);
}

inline void Type(const std::vector<std::string>& keys)
{
	for (const std::string& k : keys)
		Key(k.c_str());
}

// A view's point in screen coordinates (locks the view's window).
inline BPoint ScreenPoint(BView* view, BPoint local)
{
	BPoint p;
	view->Window()->Lock();
	p = view->ConvertToScreen(local);
	view->Window()->Unlock();
	return p;
}

inline BPoint ScreenCenter(BView* view)
{
	view->Window()->Lock();
	BRect b = view->Bounds();
	BPoint p = view->ConvertToScreen(
	    BPoint(floorf((b.left + b.right) / 2), floorf((b.top + b.bottom) / 2)));
	view->Window()->Unlock();
	return p;
}

// A view that says when it is deleted. A window deletes its views last
// first: added before the window's other views, it goes after them, so once
// it is gone the window's thread touches nothing of the test's any more.
class Sentinel : public BView {
public:
	explicit Sentinel(std::atomic<bool>* gone)
	    : BView(BRect(0, 0, 0, 0), "sentinel", B_FOLLOW_NONE, 0), fGone(gone)
	{
	}
	~Sentinel() override { fGone->store(true); }

private:
	std::atomic<bool>* fGone;
};

// A window that keeps a copy of each message its MessageReceived gets.
class RecordingWindow : public BWindow {
public:
	RecordingWindow(BRect frame, const char* title = "test")
	    : BWindow(frame, title, B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0)
	{
		BView* back = new BView(Bounds(), "back", B_FOLLOW_ALL, B_WILL_DRAW);
		back->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
		AddChild(back);
		fBack = back;
	}
	BView* Back() const { return fBack; }

	void MessageReceived(BMessage* message) override
	{
		{
			std::lock_guard<std::mutex> guard(fLock);
			fMessages.push_back(*message);
		}
		BWindow::MessageReceived(message);
	}

	std::vector<BMessage> Messages()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fMessages;
	}
	int32 Count(uint32 what)
	{
		std::lock_guard<std::mutex> guard(fLock);
		int32 n = 0;
		for (const BMessage& m : fMessages)
			n += m.what == what;
		return n;
	}
	void Clear()
	{
		std::lock_guard<std::mutex> guard(fLock);
		fMessages.clear();
	}

private:
	BView* fBack;
	std::mutex fLock;
	std::vector<BMessage> fMessages;
};

inline void Close(BWindow* window)
{
	if (window->Lock())
		window->Quit();
}

// Writes what the screen shows of the window to
// build/screenshots/<folder>/<name>.png and returns the path.
inline std::string Screenshot(BWindow* window, const std::string& name,
                              const std::string& folder = "controls")
{
	std::string dir = std::string(CANTOBOX_BINARY_DIR) + "/screenshots";
	mkdir(dir.c_str(), 0755);
	dir += "/" + folder;
	mkdir(dir.c_str(), 0755);
	Settle(window);
	window->Lock();
	window->UpdateIfNeeded();
	window->Unlock();
	std::string path = dir + "/" + name + ".png";
	BPrivate::ServerPixels pixels;
	if (Server()->WindowPixels(window->ServerWindow(), &pixels)) {
		// What the screen shows is opaque.
		for (uint32& p : pixels.pixels)
			p |= 0xff000000u;
		write_png_file(path.c_str(), (const uint8*)pixels.pixels.data(), pixels.width,
		               pixels.height, pixels.width * 4, false);
	}
	return path;
}

// The pixel the screen shows at window coordinates as 0xRRGGBB.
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

// How many pixels of the window's rect (window coordinates) have colour.
inline int32 CountColor(BWindow* window, BRect rect, uint32 color)
{
	BPrivate::ServerPixels pixels;
	if (!Server()->WindowPixels(window->ServerWindow(), &pixels))
		return -1;
	int32 n = 0;
	for (int32 y = (int32)rect.top; y <= (int32)rect.bottom && y < pixels.height; y++)
		for (int32 x = (int32)rect.left; x <= (int32)rect.right && x < pixels.width; x++)
			n += (pixels.pixels[(size_t)y * pixels.width + x] & 0xffffff) == color;
	return n;
}

} // namespace cantobox_test

#endif
