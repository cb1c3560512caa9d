// The display server: the one place that knows the screen.
//
// It keeps every window's place, look, feel, stacking and front pixels, turns
// raw pointer and keyboard input into events for the window under the pointer
// (or the one holding the pointer, or the active one for keys), and hands
// those events to the window's client. A backend (SDL2 or headless, see
// DisplayBackend.h) shows the windows and feeds raw input in.
//
// Threads and locks: every call may come from any thread. The server guards
// its state with its own mutex and never takes a window's lock nor waits for
// a window thread. Backend video work (SDL) happens only inside
// WaitForEvents, which BApplication::Run calls on the main thread.
//
// Backend choice: headless when the environment has CANTOBOX_HEADLESS=1, SDL2
// otherwise. The headless screen is 1280 x 1024 unless CANTOBOX_SCREEN_SIZE
// says "WIDTHxHEIGHT".
#ifndef _SERVER_DISPLAY_SERVER_H
#define _SERVER_DISPLAY_SERVER_H

#include <Rect.h>
#include <SupportDefs.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace BPrivate {

class DisplayBackend;

typedef int32 server_window_id;

enum server_event_type {
	SERVER_MOUSE_DOWN,
	SERVER_MOUSE_UP,
	SERVER_MOUSE_MOVED,
	SERVER_MOUSE_EXITED, // the pointer left this window (for B_EXITED_VIEW)
	SERVER_MOUSE_WHEEL,
	SERVER_KEY_DOWN,
	SERVER_KEY_UP,
	SERVER_WINDOW_ACTIVATED, // active tells gained or lost
	SERVER_WINDOW_MOVED,     // frame: the new frame, screen coordinates
	SERVER_WINDOW_RESIZED,   // by the user; frame already within the size limits
	SERVER_CLOSE_REQUESTED,  // the close box
	SERVER_ZOOM_REQUESTED,   // the zoom (maximise) button
};

// One event for one window. Positions are in screen coordinates.
struct ServerEvent {
	server_event_type type = SERVER_MOUSE_MOVED;
	bigtime_t when = 0;
	BPoint where;
	BPoint windowWhere; // where, relative to the window's content area
	int32 buttons = 0;
	uint32 modifiers = 0;
	int32 clicks = 0;
	float wheelX = 0, wheelY = 0;
	char bytes[8] = {};  // UTF-8 of a key, zero-terminated
	int32 key = 0;       // hardware-independent key code
	int32 rawChar = 0;   // the byte without modifiers
	bool repeat = false; // auto-repeated key down
	bool active = false;
	BRect frame;
	// Mouse moves while a drag is under way: non-zero.
	int32 dragId = 0;
};

// The window side of the server. HandleServerEvent runs on the server's
// thread (the main thread with SDL, the injecting test thread headless) with
// the server's mutex held: it must only queue (post a message) and return.
class ServerWindowClient {
public:
	virtual ~ServerWindowClient() {}
	virtual void HandleServerEvent(const ServerEvent& event) = 0;
};

// The drag side of BView::DragMessage. DragDropped runs on the server's thread
// with the server's mutex held when the buttons are released: it must only
// post (to windowUnder's looper, which the client is) and return. The server
// forgets the client right after the call; the client may delete itself then.
class DragClient {
public:
	virtual ~DragClient() {}
	// windowUnder: the program's window under the release point, or null.
	virtual void DragDropped(BPoint screenWhere, ServerWindowClient* windowUnder) = 0;
};

// Window attributes as the interface kit numbers them (Window.h).
struct ServerWindowParams {
	BRect frame; // content area in screen coordinates
	std::string title;
	int32 look = 0;
	int32 feel = 0;
	uint32 flags = 0;
};

// A window's pixels as the screen has them: 32-bit BGRA, width * 4 bytes a row.
struct ServerPixels {
	int32 width = 0;
	int32 height = 0;
	std::vector<uint32> pixels;
};

class DisplayServer {
public:
	// The process's server, made at first use with the backend the
	// environment asks for.
	static DisplayServer* Default();
	// Ends the default server (tests, end of the application).
	static void DestroyDefault();

	// The name the desktop knows the program's windows by (the X11 WM_CLASS,
	// the Wayland app id). Read when a display is opened: set it first.
	static void SetApplicationClass(const char* name);
	static std::string ApplicationClass();
	// The icon that windows made afterwards carry (pixels as ServerPixels).
	static void SetApplicationIcon(const ServerPixels& icon);
	static bool ApplicationIcon(ServerPixels* icon);

	explicit DisplayServer(std::unique_ptr<DisplayBackend> backend);
	~DisplayServer();
	DisplayServer(const DisplayServer&) = delete;
	DisplayServer& operator=(const DisplayServer&) = delete;

	bool IsHeadless() const;
	DisplayBackend* Backend() const { return fBackend.get(); }
	BRect ScreenFrame();

	// Windows. The client must stay valid until DestroyWindow returns.
	server_window_id CreateWindow(ServerWindowClient* client, const ServerWindowParams& params);
	void DestroyWindow(server_window_id id);
	void SetTitle(server_window_id id, const char* title);
	// Program moves and resizes; the frame is already clamped by the window.
	void SetFrame(server_window_id id, BRect frame);
	BRect Frame(server_window_id id);
	void SetLookFeelFlags(server_window_id id, int32 look, int32 feel, uint32 flags);
	void SetSizeLimits(server_window_id id, float minW, float maxW, float minH, float maxH);
	void ShowWindow(server_window_id id, bool show);
	bool IsShown(server_window_id id);
	void Activate(server_window_id id, bool active);
	bool IsActive(server_window_id id);
	// Copies the dirty part of a window's backbuffer to the screen.
	void Present(server_window_id id, const uint32* bits, int32 width, int32 height,
	             int32 bytesPerRow, BRect dirty);
	// Pointer capture: every pointer event goes to this window, wherever
	// the pointer is, until released.
	void SetPointerCapture(server_window_id id, bool capture);
	bool HasPointerCapture();

	// Input state.
	void GetPointer(BPoint* screenWhere, int32* buttons);
	uint32 Modifiers();

	// Small desktop services.
	std::string ClipboardText();
	void SetClipboardText(const std::string& text);
	// One of AppDefs.h's cursors (B_HAND_CURSOR, B_I_BEAM_CURSOR); null: the arrow.
	void SetCursor(const void* cursor);

	// The application's event loop (BApplication::Run on the main thread):
	// does the backend's work, waits at most timeout microseconds for input
	// or a Wake, and returns true when something happened.
	bool WaitForEvents(bigtime_t timeout);
	void Wake();
	void Shutdown();

	// Raw input from a backend (or a test), in screen coordinates.
	// hintWindow: the window the backend saw it in (0 when unknown).
	void InputMouseMoved(BPoint where, server_window_id hintWindow = 0);
	void InputMouseButton(int32 button, bool down, server_window_id hintWindow = 0);
	void InputWheel(float dx, float dy, server_window_id hintWindow = 0);
	void InputKey(bool down, const char* bytes, int32 key, int32 rawChar, bool repeat = false);
	void InputModifiers(uint32 modifiers);
	// The window manager or the user acted on a window.
	void InputWindowMoved(server_window_id id, BPoint leftTop);
	void InputWindowResized(server_window_id id, float width, float height);
	void InputWindowFocus(server_window_id id, bool focused);
	void InputCloseRequested(server_window_id id);
	void InputZoomRequested(server_window_id id);

	// Headless and tests: a copy of what the screen shows of a window, the
	// topmost visible window at a point, the stacking order front first.
	bool WindowPixels(server_window_id id, ServerPixels* out);
	server_window_id WindowAt(BPoint screenWhere);
	std::vector<server_window_id> StackingOrder();
	// Writes what the window shows to a PNG file.
	status_t WriteWindowPNG(server_window_id id, const char* path);

	// Drag and drop. Shows image (may be empty) with its point offset under
	// the pointer until the buttons are released, then calls
	// client->DragDropped. With no button down the drop happens at once.
	// Mouse moves to windows carry a non-zero dragId meanwhile. Returns the
	// drag's id.
	int32 BeginDrag(DragClient* client, const ServerPixels& image, BPoint offset);
	// Ends a drag without a drop (the client is not called).
	void CancelDrag(int32 dragId);
	bool IsDragging();
	// Headless and tests: where the drag image is shown (false when none).
	bool DragImageFrame(BRect* screenFrame);

	struct Window;

private:
	Window* _Find(server_window_id id);
	Window* _WindowAt(BPoint where);
	Window* _ModalBlocker(Window* target);
	Window* _PointerTarget(server_window_id hint);
	void _Deliver(Window* window, const ServerEvent& event);
	void _SetActive(Window* window);
	void _Raise(Window* window);
	void _MouseEvent(server_event_type type, server_window_id hint);
	void _ClampToLimits(Window* window, float* width, float* height);
	void _Drop();

	std::unique_ptr<DisplayBackend> fBackend;
	std::mutex fMutex;
	std::vector<std::unique_ptr<Window>> fWindows; // stacking order, front first
	server_window_id fNextId;
	server_window_id fActive;
	server_window_id fCapture;       // explicit capture (event mask)
	server_window_id fButtonCapture; // implicit capture while a button is down
	server_window_id fPointerWindow; // the window the pointer was last in
	server_window_id fFocusLostBy;   // the active window the native focus left last
	BPoint fPointer;
	int32 fButtons;
	uint32 fModifiers;
	// Click counting.
	bigtime_t fLastClickTime;
	BPoint fLastClickWhere;
	int32 fLastClickButton;
	int32 fClicks;
	std::string fClipboard;
	bool fShutdown;
	// Closed windows whose native side the backend still has to free.
	std::vector<std::unique_ptr<Window>> fDead;
	// The drag under way.
	DragClient* fDragClient;
	int32 fDragId;
	int32 fNextDragId;
	ServerPixels fDragImage;
	BPoint fDragOffset;
	bool fDragImageChanged;

public:
	// For backends (with Mutex() held): the windows front first, closed
	// windows awaiting their native cleanup, the drag image.
	std::mutex& Mutex() { return fMutex; }
	std::vector<std::unique_ptr<Window>>& Windows() { return fWindows; }
	std::vector<std::unique_ptr<Window>>& DeadWindows() { return fDead; }
	server_window_id ActiveWindow() const { return fActive; }
	const ServerPixels* DragImage(BPoint* leftTop, bool* changed);
};

} // namespace BPrivate

#endif
