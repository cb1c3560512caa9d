// The SDL2 backend: one SDL window per program window, shown through its
// window surface. Only the thread that pumps (the application's main
// thread) calls SDL video; other threads leave requests in the server's
// records or in this backend's own fields and wake the pump.
#include <server/DisplayBackend.h>
#include <server/DisplayServer.h>

#include "ServerWindow.h"

#include <AppDefs.h>
#include <server/InputDefs.h>
#include <OS.h>
#include <server/WindowConstants.h>

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace BPrivate {

namespace {

int (*sPreviousXErrorHandler)(Display*, XErrorEvent*) = nullptr;

// SDL wakes its waiting event loop from other threads by sending an event to
// one of our windows over a second connection to the X server. When the
// loop has just destroyed that window over the first connection, the server
// answers BadWindow, and Xlib's default handler would end the process.
// Nothing is lost then: the window is gone. Other errors go on as before.
int IgnoreEventsForGoneWindows(Display* display, XErrorEvent* error)
{
	if (error->error_code == BadWindow && error->request_code == X_SendEvent)
		return 0;
	return sPreviousXErrorHandler != nullptr ? sPreviousXErrorHandler(display, error) : 0;
}

struct SDLWindowDeleter {
	void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
typedef std::unique_ptr<SDL_Window, SDLWindowDeleter> SDLWindowHandle;

struct SDLCursorDeleter {
	void operator()(SDL_Cursor* cursor) const { SDL_FreeCursor(cursor); }
};
typedef std::unique_ptr<SDL_Cursor, SDLCursorDeleter> SDLCursorHandle;

// The native side of one window.
struct NativeWindow {
	SDLWindowHandle window;
	uint32 sdlId = 0;
	server_window_id id = 0;
	bool shown = false;
	bool resizable = false;
	bool bordered = true;
	bool onTop = false;
	std::string title;
	BRect frame;
};

uint32 ModifiersFrom(Uint16 mod)
{
	uint32 m = 0;
	if (mod & KMOD_LSHIFT)
		m |= B_SHIFT_KEY | B_LEFT_SHIFT_KEY;
	if (mod & KMOD_RSHIFT)
		m |= B_SHIFT_KEY | B_RIGHT_SHIFT_KEY;
	if (mod & KMOD_LCTRL)
		m |= B_COMMAND_KEY | B_LEFT_COMMAND_KEY;
	if (mod & KMOD_RCTRL)
		m |= B_COMMAND_KEY | B_RIGHT_COMMAND_KEY;
	if (mod & KMOD_LALT)
		m |= B_OPTION_KEY | B_LEFT_OPTION_KEY;
	if (mod & KMOD_RALT)
		m |= B_OPTION_KEY | B_RIGHT_OPTION_KEY;
	if (mod & KMOD_GUI)
		m |= B_CONTROL_KEY;
	if (mod & KMOD_CAPS)
		m |= B_CAPS_LOCK;
	if (mod & KMOD_NUM)
		m |= B_NUM_LOCK;
	return m;
}

// The single byte of a key that makes no text, or 0.
char SpecialKeyByte(SDL_Keycode sym)
{
	switch (sym) {
		case SDLK_UP:
			return B_UP_ARROW;
		case SDLK_DOWN:
			return B_DOWN_ARROW;
		case SDLK_LEFT:
			return B_LEFT_ARROW;
		case SDLK_RIGHT:
			return B_RIGHT_ARROW;
		case SDLK_HOME:
			return B_HOME;
		case SDLK_END:
			return B_END;
		case SDLK_PAGEUP:
			return B_PAGE_UP;
		case SDLK_PAGEDOWN:
			return B_PAGE_DOWN;
		case SDLK_DELETE:
			return B_DELETE;
		case SDLK_INSERT:
			return B_INSERT;
		case SDLK_RETURN:
		case SDLK_KP_ENTER:
			return B_ENTER;
		case SDLK_ESCAPE:
			return B_ESCAPE;
		case SDLK_TAB:
			return B_TAB;
		case SDLK_BACKSPACE:
			return B_BACKSPACE;
		default:
			if (sym >= SDLK_F1 && sym <= SDLK_F12)
				return B_FUNCTION_KEY;
			return 0;
	}
}

class SDLBackend : public DisplayBackend {
public:
	SDLBackend()
	    : fWakeEvent((Uint32)-1), fWakePending(false), fCursorRequest(nullptr),
	      fCursorChanged(false), fClipboardSet(false), fClipboardWanted(false),
	      fClipboardAnswered(false), fDown(false), fPendingKey(0)
	{
	}

	~SDLBackend() override { Shutdown(); }

	bool Init()
	{
		SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
		SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
		SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "1");
		SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
		SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
		// Windows show pixels drawn by the CPU: the window surface goes to
		// the display directly (X11 shared memory), not through OpenGL, whose
		// software rasterizer races with itself on machines without a GPU.
		// SDL_FRAMEBUFFER_ACCELERATION in the environment still decides.
		SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
		// The window class the desktop entry names (StartupWMClass); one the
		// user set in the environment stays.
		std::string windowClass = DisplayServer::ApplicationClass();
		if (!windowClass.empty()) {
			setenv("SDL_VIDEO_X11_WMCLASS", windowClass.c_str(), 0);
			setenv("SDL_VIDEO_WAYLAND_WMCLASS", windowClass.c_str(), 0);
		}
		// A display server busy with many clients may refuse a connection
		// for a moment: a few tries before giving up.
		bool opened = false;
		for (int attempt = 0; attempt < 5 && !opened; attempt++) {
			if (attempt > 0)
				std::this_thread::sleep_for(std::chrono::milliseconds(200));
			opened = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
		}
		if (!opened) {
			fprintf(stdout, "cantobox: the display did not open: %s\n", SDL_GetError());
			fflush(stdout);
			return false;
		}
		const char* driver = SDL_GetCurrentVideoDriver();
		if (driver != nullptr && std::strcmp(driver, "x11") == 0 &&
		    sPreviousXErrorHandler == nullptr)
			sPreviousXErrorHandler = XSetErrorHandler(IgnoreEventsForGoneWindows);
		fWakeEvent = SDL_RegisterEvents(1);
		fVideoThread = std::this_thread::get_id();
		SDL_StartTextInput();
		SDL_Rect bounds;
		if (SDL_GetDisplayBounds(0, &bounds) == 0)
			fScreen = BRect(bounds.x, bounds.y, bounds.x + bounds.w - 1, bounds.y + bounds.h - 1);
		else
			fScreen = BRect(0, 0, 1279, 1023);
		return true;
	}

	bool IsHeadless() const override { return false; }
	BRect ScreenFrame() override { return fScreen; }

	void Wake() override
	{
		if (fDown || fWakeEvent == (Uint32)-1)
			return;
		// One pending wake is enough.
		if (fWakePending.exchange(true))
			return;
		SDL_Event event;
		memset(&event, 0, sizeof(event));
		event.type = fWakeEvent;
		SDL_PushEvent(&event);
	}

	bool Pump(bigtime_t timeout) override
	{
		if (fDown)
			return false;
		fVideoThread = std::this_thread::get_id();
		_Sync();
		int waitMs;
		if (timeout >= B_INFINITE_TIMEOUT / 2)
			waitMs = -1;
		else
			waitMs = (int)std::min<bigtime_t>(timeout / 1000, 1 << 30);
		// A held pointer outside our windows is only seen by polling.
		bool polling = fServer->HasPointerCapture();
		if (polling && (waitMs < 0 || waitMs > 15))
			waitMs = 15;
		SDL_Event event;
		bool got =
		    waitMs < 0 ? SDL_WaitEvent(&event) != 0 : SDL_WaitEventTimeout(&event, waitMs) != 0;
		if (got) {
			_Handle(event);
			while (SDL_PollEvent(&event))
				_Handle(event);
		}
		if (polling)
			_PollGlobalPointer();
		_FlushPendingKey();
		_Sync();
		return got;
	}

	void Shutdown() override
	{
		if (fDown)
			return;
		fDown = true;
		// A backend whose start failed was never attached to a server.
		if (fServer != nullptr) {
			std::lock_guard<std::mutex> guard(fServer->Mutex());
			for (auto& window : fServer->Windows())
				window->native = nullptr;
			for (auto& window : fServer->DeadWindows())
				window->native = nullptr;
			fServer->DeadWindows().clear();
		}
		fNative.clear();
		fDrag.reset();
		fCursor.reset();
		SDL_StopTextInput();
		// SDL video stays initialised: quitting it unloads the X libraries it
		// opened, and the process ends after the application anyway.
	}

	bool HasClipboard() const override { return true; }

	std::string ClipboardText() override
	{
		if (fDown)
			return fClipboard;
		if (std::this_thread::get_id() == fVideoThread) {
			_ApplyClipboard();
			return _ReadClipboard();
		}
		// Ask the pump; it answers within a turn unless the loop is not
		// running, in which case the last text set here will do.
		std::unique_lock<std::mutex> lock(fClipboardLock);
		fClipboardWanted = true;
		fClipboardAnswered = false;
		lock.unlock();
		Wake();
		lock.lock();
		fClipboardCond.wait_for(lock, std::chrono::milliseconds(300),
		                        [this] { return fClipboardAnswered; });
		fClipboardWanted = false;
		return fClipboard;
	}

	void SetClipboardText(const std::string& text) override
	{
		{
			std::lock_guard<std::mutex> guard(fClipboardLock);
			fClipboard = text;
			fClipboardSet = true;
		}
		Wake();
	}

	void SetCursor(const void* cursor) override
	{
		{
			std::lock_guard<std::mutex> guard(fCursorLock);
			fCursorRequest = cursor;
			fCursorChanged = true;
		}
		Wake();
	}

private:
	std::string _ReadClipboard()
	{
		char* text = SDL_GetClipboardText();
		std::string result = text != nullptr ? text : "";
		SDL_free(text);
		std::lock_guard<std::mutex> guard(fClipboardLock);
		fClipboard = result;
		return result;
	}

	void _ApplyClipboard()
	{
		std::string text;
		{
			std::lock_guard<std::mutex> guard(fClipboardLock);
			if (!fClipboardSet)
				return;
			fClipboardSet = false;
			text = fClipboard;
		}
		SDL_SetClipboardText(text.c_str());
	}

	// Brings the native windows in line with the server's records.
	void _Sync()
	{
		fWakePending = false;
		_ApplyClipboard();
		{
			bool wanted;
			{
				std::lock_guard<std::mutex> guard(fClipboardLock);
				wanted = fClipboardWanted && !fClipboardAnswered;
			}
			if (wanted) {
				_ReadClipboard();
				std::lock_guard<std::mutex> guard(fClipboardLock);
				fClipboardAnswered = true;
				fClipboardCond.notify_all();
			}
		}
		{
			std::lock_guard<std::mutex> guard(fCursorLock);
			if (fCursorChanged) {
				fCursorChanged = false;
				SDL_SystemCursor kind = SDL_SYSTEM_CURSOR_ARROW;
				if (fCursorRequest == B_HAND_CURSOR)
					kind = SDL_SYSTEM_CURSOR_HAND;
				else if (fCursorRequest == B_I_BEAM_CURSOR)
					kind = SDL_SYSTEM_CURSOR_IBEAM;
				fCursor.reset(SDL_CreateSystemCursor(kind));
				if (fCursor)
					SDL_SetCursor(fCursor.get());
			}
		}

		std::lock_guard<std::mutex> guard(fServer->Mutex());
		for (auto& dead : fServer->DeadWindows()) {
			NativeWindow* native = (NativeWindow*)dead->native;
			if (native != nullptr)
				fNative.erase(native->sdlId);
		}
		fServer->DeadWindows().clear();

		// Back to front, so that raising keeps the server's order.
		auto& windows = fServer->Windows();
		for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
			DisplayServer::Window* window = it->get();
			NativeWindow* native = (NativeWindow*)window->native;
			if (native == nullptr) {
				if (!window->shown)
					continue;
				native = _Create(window);
				if (native == nullptr)
					continue;
			}
			if (window->stateChanged)
				_Update(window, native);
			if (window->pixelsChanged)
				_Blit(window, native);
		}
		_SyncDrag();
	}

	NativeWindow* _Create(DisplayServer::Window* window)
	{
		const ServerWindowParams& params = window->params;
		Uint32 flags = SDL_WINDOW_HIDDEN;
		// Borderless windows that must not take the focus (tool tips, menus)
		// are kept out of the window manager's hands.
		if (params.look == B_NO_BORDER_WINDOW_LOOK && (params.flags & B_AVOID_FOCUS) != 0)
			flags |= SDL_WINDOW_TOOLTIP | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR;
		int w = (int)(params.frame.Width() + 1.5f), h = (int)(params.frame.Height() + 1.5f);
		SDL_Window* sdl =
		    SDL_CreateWindow(params.title.c_str(), (int)params.frame.left, (int)params.frame.top,
		                     std::max(1, w), std::max(1, h), flags);
		if (sdl == nullptr)
			return nullptr;
		ServerPixels icon;
		if (DisplayServer::ApplicationIcon(&icon)) {
			// 32-bit words 0xAARRGGBB, as ARGB8888 has them.
			SDL_Surface* surface =
			    SDL_CreateRGBSurfaceWithFormatFrom(icon.pixels.data(), icon.width, icon.height, 32,
			                                       icon.width * 4, SDL_PIXELFORMAT_ARGB8888);
			if (surface != nullptr) {
				SDL_SetWindowIcon(sdl, surface);
				SDL_FreeSurface(surface);
			}
		}
		std::unique_ptr<NativeWindow> native(new NativeWindow);
		native->window.reset(sdl);
		native->sdlId = SDL_GetWindowID(sdl);
		native->id = window->id;
		native->title = params.title;
		native->frame = params.frame;
		NativeWindow* result = native.get();
		fNative[native->sdlId] = std::move(native);
		window->native = result;
		window->stateChanged = true;
		window->pixelsChanged = true;
		return result;
	}

	void _Update(DisplayServer::Window* window, NativeWindow* native)
	{
		window->stateChanged = false;
		const ServerWindowParams& params = window->params;
		SDL_Window* sdl = native->window.get();
		if (native->title != params.title) {
			native->title = params.title;
			SDL_SetWindowTitle(sdl, params.title.c_str());
		}
		bool bordered =
		    params.look != B_NO_BORDER_WINDOW_LOOK && params.look != B_BORDERED_WINDOW_LOOK;
		if (bordered != native->bordered) {
			native->bordered = bordered;
			SDL_SetWindowBordered(sdl, bordered ? SDL_TRUE : SDL_FALSE);
		}
		bool resizable = (params.flags & B_NOT_RESIZABLE) == 0 && bordered;
		if (resizable != native->resizable) {
			native->resizable = resizable;
			SDL_SetWindowResizable(sdl, resizable ? SDL_TRUE : SDL_FALSE);
		}
		bool onTop = is_floating_feel(params.feel) || is_modal_feel(params.feel);
		if (onTop != native->onTop) {
			native->onTop = onTop;
			SDL_SetWindowAlwaysOnTop(sdl, onTop ? SDL_TRUE : SDL_FALSE);
		}
		SDL_SetWindowMinimumSize(sdl, std::max(1, (int)(window->minWidth + 1)),
		                         std::max(1, (int)(window->minHeight + 1)));
		SDL_SetWindowMaximumSize(sdl, (int)std::min(16384.0f, window->maxWidth + 1),
		                         (int)std::min(16384.0f, window->maxHeight + 1));
		if (native->frame != params.frame) {
			if (native->frame.LeftTop() != params.frame.LeftTop())
				SDL_SetWindowPosition(sdl, (int)params.frame.left, (int)params.frame.top);
			if (native->frame.Width() != params.frame.Width() ||
			    native->frame.Height() != params.frame.Height())
				SDL_SetWindowSize(sdl, (int)(params.frame.Width() + 1.5f),
				                  (int)(params.frame.Height() + 1.5f));
			native->frame = params.frame;
		}
		if (window->shown != native->shown) {
			native->shown = window->shown;
			if (window->shown) {
				SDL_ShowWindow(sdl);
				window->pixelsChanged = true;
			} else {
				SDL_HideWindow(sdl);
			}
		}
		if (window->raise && window->shown) {
			window->raise = false;
			if ((params.flags & B_AVOID_FOCUS) == 0)
				SDL_RaiseWindow(sdl);
		}
	}

	// Without a window manager SDL gives the keyboard to every window it
	// maps; a window that avoids the focus hands it back to the active one.
	// With the server's mutex held.
	void _RestoreFocus(DisplayServer::Window* except)
	{
		server_window_id active = fServer->ActiveWindow();
		for (auto& w : fServer->Windows()) {
			if (w->id != active || w.get() == except || !w->shown || w->native == nullptr)
				continue;
			SDL_SetWindowInputFocus(((NativeWindow*)w->native)->window.get());
		}
	}

	void _Blit(DisplayServer::Window* window, NativeWindow* native)
	{
		window->pixelsChanged = false;
		if (!native->shown || window->front.width <= 0)
			return;
		SDL_Surface* surface = SDL_GetWindowSurface(native->window.get());
		if (surface == nullptr)
			return;
		int w = std::min(surface->w, (int)window->front.width);
		int h = std::min(surface->h, (int)window->front.height);
		SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ARGB8888, window->front.pixels.data(),
		                  window->front.width * 4, surface->format->format, surface->pixels,
		                  surface->pitch);
		SDL_UpdateWindowSurface(native->window.get());
	}

	void _SyncDrag()
	{
		BPoint leftTop;
		bool changed = false;
		const ServerPixels* image = fServer->DragImage(&leftTop, &changed);
		if (!changed)
			return;
		if (image == nullptr) {
			fDrag.reset();
			return;
		}
		if (!fDrag || fDragWidth != image->width || fDragHeight != image->height) {
			fDrag.reset(SDL_CreateWindow("drag", (int)leftTop.x, (int)leftTop.y, image->width,
			                             image->height,
			                             SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP |
			                                 SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_TOOLTIP));
			fDragWidth = image->width;
			fDragHeight = image->height;
			if (!fDrag)
				return;
			SDL_SetWindowOpacity(fDrag.get(), 0.75f);
		}
		SDL_SetWindowPosition(fDrag.get(), (int)leftTop.x, (int)leftTop.y);
		SDL_Surface* surface = SDL_GetWindowSurface(fDrag.get());
		if (surface != nullptr) {
			SDL_ConvertPixels(std::min(surface->w, (int)image->width),
			                  std::min(surface->h, (int)image->height), SDL_PIXELFORMAT_ARGB8888,
			                  image->pixels.data(), image->width * 4, surface->format->format,
			                  surface->pixels, surface->pitch);
			SDL_UpdateWindowSurface(fDrag.get());
		}
	}

	server_window_id _IdOf(uint32 sdlId)
	{
		auto it = fNative.find(sdlId);
		return it != fNative.end() ? it->second->id : 0;
	}

	BPoint _ScreenPoint(uint32 sdlId, int x, int y)
	{
		auto it = fNative.find(sdlId);
		if (it == fNative.end())
			return BPoint(x, y);
		int wx = 0, wy = 0;
		SDL_GetWindowPosition(it->second->window.get(), &wx, &wy);
		return BPoint(wx + x, wy + y);
	}

	void _PollGlobalPointer()
	{
		int x = 0, y = 0;
		Uint32 buttons = SDL_GetGlobalMouseState(&x, &y);
		(void)buttons;
		fServer->InputMouseMoved(BPoint(x, y), 0);
	}

	static int32 ButtonFrom(Uint8 button)
	{
		switch (button) {
			case SDL_BUTTON_LEFT:
				return B_PRIMARY_MOUSE_BUTTON;
			case SDL_BUTTON_RIGHT:
				return B_SECONDARY_MOUSE_BUTTON;
			case SDL_BUTTON_MIDDLE:
				return B_TERTIARY_MOUSE_BUTTON;
			default:
				return 0;
		}
	}

	// A key that should bring text waits for its SDL_TEXTINPUT; one that
	// gets none is dropped (modifier keys and the like).
	void _FlushPendingKey() { fPendingKey = 0; }

	void _Handle(const SDL_Event& event)
	{
		if (event.type == fWakeEvent)
			return;

		switch (event.type) {
			case SDL_MOUSEMOTION:
				fServer->InputModifiers(ModifiersFrom(SDL_GetModState()));
				fServer->InputMouseMoved(
				    _ScreenPoint(event.motion.windowID, event.motion.x, event.motion.y),
				    _IdOf(event.motion.windowID));
				break;
			case SDL_MOUSEBUTTONDOWN:
			case SDL_MOUSEBUTTONUP: {
				int32 button = ButtonFrom(event.button.button);
				if (button == 0)
					break;
				server_window_id id = _IdOf(event.button.windowID);
				fServer->InputModifiers(ModifiersFrom(SDL_GetModState()));
				fServer->InputMouseMoved(
				    _ScreenPoint(event.button.windowID, event.button.x, event.button.y), id);
				fServer->InputMouseButton(button, event.type == SDL_MOUSEBUTTONDOWN, id);
				break;
			}
			case SDL_MOUSEWHEEL: {
				float dx = (float)event.wheel.x, dy = (float)-event.wheel.y;
				if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
					dx = -dx;
					dy = -dy;
				}
				fServer->InputWheel(dx, dy, _IdOf(event.wheel.windowID));
				break;
			}
			case SDL_KEYDOWN:
			case SDL_KEYUP: {
				// The modifiers as they were at this key, not as they are now:
				// the queue may be read after they were let go.
				uint32 mods = ModifiersFrom((SDL_Keymod)event.key.keysym.mod);
				fServer->InputModifiers(mods);
				bool down = event.type == SDL_KEYDOWN;
				SDL_Keycode sym = event.key.keysym.sym;
				int32 key = (int32)event.key.keysym.scancode;
				char special = SpecialKeyByte(sym);
				char bytes[8] = {};
				if (special != 0) {
					bytes[0] = special;
				} else if ((mods & (B_COMMAND_KEY | B_CONTROL_KEY)) != 0 && sym > 0 && sym < 128 &&
				           sym >= 32) {
					// With Ctrl held no text comes: the key's own character.
					bytes[0] = (char)sym;
				} else {
					if (down)
						fPendingKey = key;
					else if (fLastText.count(key) != 0)
						strncpy(bytes, fLastText[key].c_str(), sizeof(bytes) - 1);
					else
						break;
					if (down)
						break; // the SDL_TEXTINPUT brings the bytes
				}
				if (!down)
					fLastText.erase(key);
				fServer->InputKey(down, bytes, key, (unsigned char)bytes[0], event.key.repeat != 0);
				break;
			}
			case SDL_TEXTINPUT: {
				int32 key = fPendingKey;
				fPendingKey = 0;
				fLastText[key] = event.text.text;
				fServer->InputKey(true, event.text.text, key, (unsigned char)event.text.text[0]);
				break;
			}
			case SDL_WINDOWEVENT: {
				server_window_id id = _IdOf(event.window.windowID);
				if (id == 0)
					break;
				switch (event.window.event) {
					case SDL_WINDOWEVENT_MOVED: {
						auto it = fNative.find(event.window.windowID);
						if (it != fNative.end())
							it->second->frame.OffsetTo(event.window.data1, event.window.data2);
						fServer->InputWindowMoved(id,
						                          BPoint(event.window.data1, event.window.data2));
						break;
					}
					case SDL_WINDOWEVENT_SIZE_CHANGED: {
						auto it = fNative.find(event.window.windowID);
						if (it != fNative.end()) {
							BRect& frame = it->second->frame;
							frame.right = frame.left + event.window.data1 - 1;
							frame.bottom = frame.top + event.window.data2 - 1;
						}
						fServer->InputWindowResized(id, event.window.data1 - 1,
						                            event.window.data2 - 1);
						std::lock_guard<std::mutex> guard(fServer->Mutex());
						for (auto& window : fServer->Windows()) {
							if (window->id == id)
								window->pixelsChanged = true;
						}
						break;
					}
					case SDL_WINDOWEVENT_EXPOSED: {
						std::lock_guard<std::mutex> guard(fServer->Mutex());
						for (auto& window : fServer->Windows()) {
							if (window->id == id)
								window->pixelsChanged = true;
						}
						break;
					}
					case SDL_WINDOWEVENT_FOCUS_GAINED: {
						fServer->InputWindowFocus(id, true);
						// A window that avoids the focus hands the keyboard
						// back to the active window, and its state and pixels
						// go out once more: without a window manager, what
						// reached it right after mapping does not show.
						std::lock_guard<std::mutex> guard(fServer->Mutex());
						for (auto& window : fServer->Windows()) {
							if (window->id == id && (window->params.flags & B_AVOID_FOCUS) != 0) {
								_RestoreFocus(window.get());
								window->stateChanged = true;
								window->pixelsChanged = true;
							}
						}
						break;
					}
					case SDL_WINDOWEVENT_FOCUS_LOST:
						fServer->InputWindowFocus(id, false);
						break;
					case SDL_WINDOWEVENT_CLOSE:
						fServer->InputCloseRequested(id);
						break;
					case SDL_WINDOWEVENT_MAXIMIZED:
						SDL_RestoreWindow(SDL_GetWindowFromID(event.window.windowID));
						fServer->InputZoomRequested(id);
						break;
					case SDL_WINDOWEVENT_LEAVE:
						if (!fServer->HasPointerCapture())
							_PollGlobalPointer();
						break;
					default:
						break;
				}
				break;
			}
			default:
				break;
		}
	}

	Uint32 fWakeEvent;
	std::atomic<bool> fWakePending;
	std::thread::id fVideoThread;
	BRect fScreen;
	std::map<uint32, std::unique_ptr<NativeWindow>> fNative;

	std::mutex fCursorLock;
	const void* fCursorRequest;
	bool fCursorChanged;
	SDLCursorHandle fCursor;

	std::mutex fClipboardLock;
	std::condition_variable fClipboardCond;
	std::string fClipboard;
	bool fClipboardSet;
	bool fClipboardWanted;
	bool fClipboardAnswered;

	SDLWindowHandle fDrag;
	int32 fDragWidth = 0, fDragHeight = 0;

	std::atomic<bool> fDown;
	int32 fPendingKey;
	std::map<int32, std::string> fLastText; // key up brings the bytes of its key down
};

} // namespace

std::unique_ptr<DisplayBackend> CreateSDLBackend()
{
	std::unique_ptr<SDLBackend> backend(new SDLBackend);
	if (!backend->Init())
		return nullptr;
	return std::unique_ptr<DisplayBackend>(backend.release());
}

} // namespace BPrivate
