/*
 * Holds the windows, focus, pointer and drag state of the process, between window clients and a
 * DisplayBackend. Client calls such as ShowWindow() or Present() change a window, mark it and call
 * WindowsChanged() on the backend. The Input methods take native reports, choose a target window
 * and send it a ServerEvent through _Deliver(). fWindows runs from front to back, and id 0 means
 * no window. Methods with a leading underscore expect fMutex to be held; events are delivered
 * under it, so a client's handler must not call a locking method on the same thread.
 */
#include <server/DisplayServer.h>

#include "ServerWindow.h"

#include <OS.h>
#include <PNGWriter.h>
#include <server/WindowConstants.h>
#include <server/DisplayBackend.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace BPrivate {

namespace {

// In microseconds, so half a second. The distance below is tested on each axis separately.
const bigtime_t kDoubleClickTime = 500000;
const float kDoubleClickDistance = 4;

std::mutex sDefaultLock;
DisplayServer* sDefault = nullptr;
// The application's class and icon live outside the server object, so they can be set before it
// exists and survive DestroyDefault().
std::mutex sApplicationLock;
std::string sApplicationClass;
ServerPixels sApplicationIcon;

} // namespace

// Creation happens under the lock, so concurrent first callers share one server. After
// DestroyDefault() the next call builds a new one, and pointers from before must no longer be
// used.
DisplayServer* DisplayServer::Default()
{
	std::lock_guard<std::mutex> guard(sDefaultLock);
	if (sDefault == nullptr) {
		const char* headless = getenv("CANTOBOX_HEADLESS");
		std::unique_ptr<DisplayBackend> backend;
		// Only the exact value "1" forces headless mode; any other value still tries SDL first.
		if (headless == nullptr || strcmp(headless, "1") != 0) {
			backend = CreateSDLBackend();
			if (!backend)
				fprintf(stdout, "cantobox: no display could be opened, running headless\n");
		}
		if (!backend)
			backend = CreateHeadlessBackend();
		sDefault = new DisplayServer(std::move(backend));
	}
	return sDefault;
}

void DisplayServer::SetApplicationClass(const char* name)
{
	std::lock_guard<std::mutex> guard(sApplicationLock);
	sApplicationClass = name ? name : "";
}

std::string DisplayServer::ApplicationClass()
{
	std::lock_guard<std::mutex> guard(sApplicationLock);
	return sApplicationClass;
}

void DisplayServer::SetApplicationIcon(const ServerPixels& icon)
{
	std::lock_guard<std::mutex> guard(sApplicationLock);
	sApplicationIcon = icon;
}

bool DisplayServer::ApplicationIcon(ServerPixels* icon)
{
	std::lock_guard<std::mutex> guard(sApplicationLock);
	// An icon with no area or with too few pixels counts as not set, and *icon is left untouched.
	// The product is formed in size_t so large sizes do not overflow int32.
	if (sApplicationIcon.width <= 0 || sApplicationIcon.height <= 0 ||
	    sApplicationIcon.pixels.size() <
	        (size_t)sApplicationIcon.width * (size_t)sApplicationIcon.height)
		return false;
	*icon = sApplicationIcon;
	return true;
}

void DisplayServer::DestroyDefault()
{
	std::lock_guard<std::mutex> guard(sDefaultLock);
	delete sDefault;
	sDefault = nullptr;
}

DisplayServer::DisplayServer(std::unique_ptr<DisplayBackend> backend)
    : fBackend(std::move(backend)), fNextId(1), fActive(0), fCapture(0), fButtonCapture(0),
      fPointerWindow(0), fFocusLostBy(0), fButtons(0), fModifiers(0), fLastClickTime(0),
      fLastClickButton(0), fClicks(0), fShutdown(false), fDragClient(nullptr), fDragId(0),
      fNextDragId(1), fDragImageChanged(false)
{
	// Comes last because it hands out this, when all members already have their values.
	fBackend->Attach(this);
}

DisplayServer::~DisplayServer()
{
	// The backend is stopped while the windows and the lock still exist, since it holds a pointer
	// to this server.
	fBackend->Shutdown();
	fBackend.reset();
}

bool DisplayServer::IsHeadless() const
{
	return fBackend->IsHeadless();
}

BRect DisplayServer::ScreenFrame()
{
	return fBackend->ScreenFrame();
}

// The pointer belongs to fWindows and is good only while fMutex is held. State that must last,
// such as fCapture, is stored as an id, so a destroyed window simply is not found.
DisplayServer::Window* DisplayServer::_Find(server_window_id id)
{
	for (auto& window : fWindows) {
		if (window->id == id)
			return window.get();
	}
	return nullptr;
}

server_window_id DisplayServer::CreateWindow(ServerWindowClient* client,
                                             const ServerWindowParams& params)
{
	{
		std::lock_guard<std::mutex> guard(fMutex);
		std::unique_ptr<Window> window(new Window);
		window->id = fNextId++;
		window->client = client;
		window->params = params;
		// New windows join at the back; ShowWindow() gives them their place.
		fWindows.push_back(std::move(window));
	}
	fBackend->WindowsChanged();
	return fNextId - 1;
}

void DisplayServer::DestroyWindow(server_window_id id)
{
	// Declared outside the locked block, so a window without a native counterpart is freed after
	// the lock is released.
	std::unique_ptr<Window> gone;
	{
		std::lock_guard<std::mutex> guard(fMutex);
		for (auto it = fWindows.begin(); it != fWindows.end(); ++it) {
			if ((*it)->id == id) {
				gone = std::move(*it);
				fWindows.erase(it);
				break;
			}
		}
		if (!gone)
			return;
		// Unlike hiding, destroying picks no successor and sends no deactivation event to the
		// departing client.
		if (fActive == id)
			fActive = 0;
		if (fCapture == id)
			fCapture = 0;
		if (fButtonCapture == id)
			fButtonCapture = 0;
		if (fPointerWindow == id)
			fPointerWindow = 0;
		// The backend frees its native window in its next Sync; hand it over.
		if (gone->native != nullptr) {
			// The client may be gone before the native window is, and without this pointer
			// _Deliver() sends nothing.
			gone->client = nullptr;
			gone->shown = false;
			gone->stateChanged = true;
			fDead.push_back(std::move(gone));
		}
	}
	fBackend->WindowsChanged();
}

void DisplayServer::SetTitle(server_window_id id, const char* title)
{
	std::lock_guard<std::mutex> guard(fMutex);
	if (Window* window = _Find(id)) {
		window->params.title = title != nullptr ? title : "";
		window->stateChanged = true;
		fBackend->WindowsChanged();
	}
}

void DisplayServer::SetFrame(server_window_id id, BRect frame)
{
	std::lock_guard<std::mutex> guard(fMutex);
	if (Window* window = _Find(id)) {
		// Stored as given: the size limits are not applied, and the client gets no moved or
		// resized event.
		window->params.frame = frame;
		window->stateChanged = true;
		fBackend->WindowsChanged();
	}
}

BRect DisplayServer::Frame(server_window_id id)
{
	std::lock_guard<std::mutex> guard(fMutex);
	if (Window* window = _Find(id))
		return window->params.frame;
	return BRect();
}

void DisplayServer::SetLookFeelFlags(server_window_id id, int32 look, int32 feel, uint32 flags)
{
	std::lock_guard<std::mutex> guard(fMutex);
	if (Window* window = _Find(id)) {
		window->params.look = look;
		window->params.feel = feel;
		window->params.flags = flags;
		window->stateChanged = true;
		// A new feel can put the window in another layer, so it has to be placed again. This also
		// brings it to the front of that layer.
		if (window->shown)
			_Raise(window);
		fBackend->WindowsChanged();
	}
}

void DisplayServer::SetSizeLimits(server_window_id id, float minW, float maxW, float minH,
                                  float maxH)
{
	std::lock_guard<std::mutex> guard(fMutex);
	if (Window* window = _Find(id)) {
		window->minWidth = minW;
		window->maxWidth = maxW;
		window->minHeight = minH;
		window->maxHeight = maxH;
		window->stateChanged = true;
		fBackend->WindowsChanged();
	}
}

// The minimum is applied last and wins if the limits cross: with minimum 100 and maximum 50, a
// width of 80 gives 100.
void DisplayServer::_ClampToLimits(Window* window, float* width, float* height)
{
	*width = std::max(window->minWidth, std::min(window->maxWidth, *width));
	*height = std::max(window->minHeight, std::min(window->maxHeight, *height));
}

// Floating windows stay above the others; within a layer the raised window
// goes first.
void DisplayServer::_Raise(Window* window)
{
	auto it =
	    std::find_if(fWindows.begin(), fWindows.end(),
	                 [window](const std::unique_ptr<Window>& w) { return w.get() == window; });
	if (it == fWindows.end())
		return;
	// Only the owning pointer moves, so the caller's Window* stays valid. The erase invalidates
	// iterators, which is why the search for the new place starts afresh.
	std::unique_ptr<Window> held = std::move(*it);
	fWindows.erase(it);
	auto pos = fWindows.begin();
	// Floating and modal windows share the top layer and go to the very front. With F floating,
	// raising B in [F, A, B] gives [F, B, A].
	if (!is_floating_feel(held->params.feel) && !is_modal_feel(held->params.feel)) {
		while (pos != fWindows.end() &&
		       (is_floating_feel((*pos)->params.feel) || is_modal_feel((*pos)->params.feel)))
			++pos;
	}
	fWindows.insert(pos, std::move(held));
	window->raise = true;
	window->stateChanged = true;
}

void DisplayServer::ShowWindow(server_window_id id, bool show)
{
	std::lock_guard<std::mutex> guard(fMutex);
	Window* window = _Find(id);
	// Repeating the current state does nothing, so showing a visible window does not raise it.
	if (window == nullptr || window->shown == show)
		return;
	window->shown = show;
	window->stateChanged = true;
	if (show) {
		if ((window->params.flags & B_AVOID_FRONT) != 0) {
			// Behind every other window of its layer.
			auto it = std::find_if(
			    fWindows.begin(), fWindows.end(),
			    [window](const std::unique_ptr<Window>& w) { return w.get() == window; });
			std::unique_ptr<Window> held = std::move(*it);
			fWindows.erase(it);
			fWindows.push_back(std::move(held));
		} else {
			_Raise(window);
		}
		if ((window->params.flags & (B_AVOID_FOCUS | B_AVOID_FRONT)) == 0)
			_SetActive(window);
	} else {
		// The window is already marked hidden here. If no other window qualifies, next stays null
		// and nothing is active.
		if (fActive == id) {
			// The next shown, focusable window takes over.
			Window* next = nullptr;
			for (auto& w : fWindows) {
				if (w.get() != window && w->shown && (w->params.flags & B_AVOID_FOCUS) == 0) {
					next = w.get();
					break;
				}
			}
			_SetActive(next);
		}
		// _PointerTarget() does not check whether a capturing window is shown, so a capture left
		// here would keep sending pointer events to a hidden window.
		if (fCapture == id)
			fCapture = 0;
		if (fButtonCapture == id)
			fButtonCapture = 0;
	}
	fBackend->WindowsChanged();
}

bool DisplayServer::IsShown(server_window_id id)
{
	std::lock_guard<std::mutex> guard(fMutex);
	Window* window = _Find(id);
	return window != nullptr && window->shown;
}

void DisplayServer::Activate(server_window_id id, bool active)
{
	std::lock_guard<std::mutex> guard(fMutex);
	Window* window = _Find(id);
	if (window == nullptr)
		return;
	if (active) {
		if (!window->shown)
			return;
		// While a modal window is up, asking for another window activates the modal one instead.
		Window* blocker = _ModalBlocker(window);
		if (blocker != nullptr)
			window = blocker;
		if ((window->params.flags & B_AVOID_FRONT) == 0)
			_Raise(window);
		_SetActive(window);
	} else if (fActive == id) {
		// Gives up the focus without choosing a successor, unlike hiding the window.
		_SetActive(nullptr);
	}
	fBackend->WindowsChanged();
}

bool DisplayServer::IsActive(server_window_id id)
{
	std::lock_guard<std::mutex> guard(fMutex);
	return id != 0 && fActive == id;
}

void DisplayServer::_SetActive(Window* window)
{
	server_window_id newId = window != nullptr ? window->id : 0;
	// Activating the active window again sends no events.
	if (newId == fActive)
		return;
	// The old window hears of its loss before the new one hears of its gain. When nothing was
	// active, id 0 finds no window, since ids start at 1.
	if (Window* old = _Find(fActive)) {
		ServerEvent event;
		event.type = SERVER_WINDOW_ACTIVATED;
		event.when = system_time();
		event.active = false;
		_Deliver(old, event);
	}
	fActive = newId;
	if (window != nullptr) {
		window->stateChanged = true;
		ServerEvent event;
		event.type = SERVER_WINDOW_ACTIVATED;
		event.when = system_time();
		event.active = true;
		_Deliver(window, event);
	}
}

void DisplayServer::Present(server_window_id id, const uint32* bits, int32 width, int32 height,
                            int32 bytesPerRow, BRect dirty)
{
	if (bits == nullptr || width <= 0 || height <= 0)
		return;
	std::lock_guard<std::mutex> guard(fMutex);
	Window* window = _Find(id);
	if (window == nullptr)
		return;
	ServerPixels& front = window->front;
	int32 left = 0, top = 0, right = width - 1, bottom = height - 1;
	// After a size change the old pixels no longer line up with the rows, so the buffer is rebuilt
	// and the whole image copied, whatever dirty says. An invalid dirty rectangle also means the
	// whole image.
	if (front.width != width || front.height != height) {
		front.width = width;
		front.height = height;
		front.pixels.assign((size_t)width * height, 0);
	} else if (dirty.IsValid()) {
		// Rounds outwards so partly touched pixels are included, then clips to the image: a span
		// from 10.4 to 19.2 copies columns 10 to 20.
		left = std::max(0, (int32)floorf(dirty.left));
		top = std::max(0, (int32)floorf(dirty.top));
		right = std::min(width - 1, (int32)ceilf(dirty.right));
		bottom = std::min(height - 1, (int32)ceilf(dirty.bottom));
	}
	if (left > right || top > bottom)
		return;
	for (int32 y = top; y <= bottom; y++) {
		// The source advances by bytesPerRow, which may include padding, while front packs its
		// rows at exactly width pixels. Both edges are inclusive, hence the + 1 in the length.
		const uint32* src = (const uint32*)((const uint8*)bits + (size_t)y * bytesPerRow) + left;
		memcpy(&front.pixels[(size_t)y * width + left], src, (size_t)(right - left + 1) * 4);
	}
	window->pixelsChanged = true;
	fBackend->WindowsChanged();
}

void DisplayServer::SetPointerCapture(server_window_id id, bool capture)
{
	std::lock_guard<std::mutex> guard(fMutex);
	// A new capture replaces the old one, but a release counts only from the window that holds it.
	if (capture)
		fCapture = id;
	else if (fCapture == id)
		fCapture = 0;
}

bool DisplayServer::HasPointerCapture()
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fCapture != 0;
}

void DisplayServer::GetPointer(BPoint* screenWhere, int32* buttons)
{
	std::lock_guard<std::mutex> guard(fMutex);
	if (screenWhere != nullptr)
		*screenWhere = fPointer;
	if (buttons != nullptr)
		*buttons = fButtons;
}

uint32 DisplayServer::Modifiers()
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fModifiers;
}

std::string DisplayServer::ClipboardText()
{
	// fClipboard is just the fallback for a backend without a clipboard of its own, so the two are
	// not kept in step. The backend is asked without fMutex held.
	if (fBackend->HasClipboard())
		return fBackend->ClipboardText();
	std::lock_guard<std::mutex> guard(fMutex);
	return fClipboard;
}

void DisplayServer::SetClipboardText(const std::string& text)
{
	if (fBackend->HasClipboard()) {
		fBackend->SetClipboardText(text);
		return;
	}
	std::lock_guard<std::mutex> guard(fMutex);
	fClipboard = text;
}

void DisplayServer::SetCursor(const void* cursor)
{
	fBackend->SetCursor(cursor);
}

bool DisplayServer::WaitForEvents(bigtime_t timeout)
{
	// Must run without fMutex: the Input methods lock it themselves, so a backend may call them
	// from inside the pump.
	return fBackend->Pump(timeout);
}

void DisplayServer::Wake()
{
	fBackend->Wake();
}

void DisplayServer::Shutdown()
{
	fBackend->Shutdown();
}

DisplayServer::Window* DisplayServer::_WindowAt(BPoint where)
{
	// The first hit is the topmost window, because the list runs from front to back.
	for (auto& window : fWindows) {
		if (window->shown && window->params.frame.Contains(where))
			return window.get();
	}
	return nullptr;
}

// The modal window that keeps input from target, if any.
DisplayServer::Window* DisplayServer::_ModalBlocker(Window* target)
{
	// A modal window is not blocked, even by another modal one. A null target goes on to the
	// search, which InputKey() relies on.
	if (target != nullptr && is_modal_feel(target->params.feel))
		return nullptr;
	for (auto& window : fWindows) {
		if (window->shown && is_modal_feel(window->params.feel))
			return window.get();
	}
	return nullptr;
}

DisplayServer::Window* DisplayServer::_PointerTarget(server_window_id hint)
{
	// An explicit capture comes first, then the window holding the pressed button, then the hint,
	// then a hit test. A capturing window gets the pointer even when it lies outside its frame.
	if (fCapture != 0) {
		if (Window* window = _Find(fCapture))
			return window;
	}
	if (fButtonCapture != 0) {
		if (Window* window = _Find(fButtonCapture))
			return window;
	}
	if (hint != 0) {
		Window* window = _Find(hint);
		// A hint may be out of date, so it counts only if that window is shown and lies under the
		// pointer.
		if (window != nullptr && window->shown && window->params.frame.Contains(fPointer))
			return window;
	}
	return _WindowAt(fPointer);
}

void DisplayServer::_Deliver(Window* window, const ServerEvent& event)
{
	if (window == nullptr || window->client == nullptr)
		return;
	ServerEvent local = event;
	// Each receiver needs its own offset: the pointer at (110, 60) over a window at (100, 50)
	// becomes (10, 10).
	local.windowWhere = event.where - window->params.frame.LeftTop();
	window->client->HandleServerEvent(local);
}

void DisplayServer::_MouseEvent(server_event_type type, server_window_id hint)
{
	ServerEvent event;
	event.type = type;
	event.when = system_time();
	event.where = fPointer;
	event.buttons = fButtons;
	event.modifiers = fModifiers;
	event.clicks = fClicks;
	event.dragId = fDragId;

	Window* target = _PointerTarget(hint);
	// A capture bypasses the modal check, so a press already under way still gets its moves and
	// its release when a modal window opens meanwhile.
	bool captured = fCapture != 0 || fButtonCapture != 0;
	if (!captured && target != nullptr && _ModalBlocker(target) != nullptr)
		target = nullptr;

	server_window_id targetId = target != nullptr ? target->id : 0;
	// The window being left is told before the new one gets the event. Moving onto empty or
	// blocked ground counts as leaving too, and clearing fPointerWindow makes that happen just
	// once.
	if (fPointerWindow != 0 && fPointerWindow != targetId) {
		ServerEvent exited = event;
		exited.type = SERVER_MOUSE_EXITED;
		_Deliver(_Find(fPointerWindow), exited);
	}
	fPointerWindow = targetId;
	_Deliver(target, event);
}

void DisplayServer::InputMouseMoved(BPoint where, server_window_id hint)
{
	std::lock_guard<std::mutex> guard(fMutex);
	// A report of the same position is dropped, so clients see no move events without movement.
	if (where == fPointer)
		return;
	fPointer = where;
	if (fDragId != 0 && fDragImage.width > 0)
		fDragImageChanged = true;
	_MouseEvent(SERVER_MOUSE_MOVED, hint);
}

void DisplayServer::InputMouseButton(int32 button, bool down, server_window_id hint)
{
	std::lock_guard<std::mutex> guard(fMutex);
	if (down) {
		fButtons |= button;
		bigtime_t now = system_time();
		float dx = fPointer.x - fLastClickWhere.x, dy = fPointer.y - fLastClickWhere.y;
		// Each press is compared with the one before, not with the first of the series, so a third
		// quick press counts 3. Another button, a longer pause or a larger distance starts again
		// at 1.
		if (button == fLastClickButton && now - fLastClickTime <= kDoubleClickTime &&
		    fabsf(dx) <= kDoubleClickDistance && fabsf(dy) <= kDoubleClickDistance)
			fClicks++;
		else
			fClicks = 1;
		fLastClickTime = now;
		fLastClickWhere = fPointer;
		fLastClickButton = button;

		Window* target = _PointerTarget(hint);
		// While a capture is held, further presses neither change the stacking nor move the focus.
		if (fCapture == 0 && fButtonCapture == 0 && target != nullptr) {
			if (Window* blocker = _ModalBlocker(target)) {
				// A click on a blocked window brings the modal one forward.
				_Raise(blocker);
				_SetActive(blocker);
				fBackend->WindowsChanged();
				// The press itself is swallowed and captures nothing. Its bit stays in fButtons,
				// so the matching release is still accepted later.
				return;
			}
			if ((target->params.flags & B_AVOID_FRONT) == 0 && fWindows.front().get() != target) {
				_Raise(target);
				fBackend->WindowsChanged();
			}
			if ((target->params.flags & B_AVOID_FOCUS) == 0)
				_SetActive(target);
		}
		// The first button pressed ties the pointer to its window; further buttons leave that
		// unchanged.
		if (fButtonCapture == 0 && target != nullptr)
			fButtonCapture = target->id;
		_MouseEvent(SERVER_MOUSE_DOWN, hint);
	} else {
		// A release whose press was not seen here is ignored.
		if ((fButtons & button) == 0)
			return;
		fButtons &= ~button;
		// The drop runs before the release is delivered, so the SERVER_MOUSE_UP event already
		// carries drag id 0.
		if (fButtons == 0 && fDragId != 0)
			_Drop();
		_MouseEvent(SERVER_MOUSE_UP, hint);
		// Cleared only after delivery, so the release reaches the window that got the press. With
		// two buttons down, the capture lasts until both are up.
		if (fButtons == 0)
			fButtonCapture = 0;
	}
}

void DisplayServer::InputWheel(float dx, float dy, server_window_id hint)
{
	std::lock_guard<std::mutex> guard(fMutex);
	Window* target = _PointerTarget(hint);
	// Unlike other pointer events, the wheel is withheld from a blocked window even if it holds a
	// capture.
	if (target == nullptr || _ModalBlocker(target) != nullptr)
		return;
	ServerEvent event;
	event.type = SERVER_MOUSE_WHEEL;
	event.when = system_time();
	event.where = fPointer;
	event.modifiers = fModifiers;
	event.wheelX = dx;
	event.wheelY = dy;
	_Deliver(target, event);
}

void DisplayServer::InputKey(bool down, const char* bytes, int32 key, int32 rawChar, bool repeat)
{
	std::lock_guard<std::mutex> guard(fMutex);
	Window* target = _Find(fActive);
	// With nothing active, target is null and a shown modal window still receives the keys.
	if (Window* blocker = _ModalBlocker(target))
		target = blocker;
	if (target == nullptr)
		return;
	ServerEvent event;
	event.type = down ? SERVER_KEY_DOWN : SERVER_KEY_UP;
	event.when = system_time();
	event.where = fPointer;
	event.modifiers = fModifiers;
	event.key = key;
	event.rawChar = rawChar;
	event.repeat = repeat;
	if (bytes != nullptr)
		strncpy(event.bytes, bytes, sizeof(event.bytes) - 1);
	_Deliver(target, event);
}

void DisplayServer::InputModifiers(uint32 modifiers)
{
	std::lock_guard<std::mutex> guard(fMutex);
	// Sends no event of its own; later pointer and key events carry the new value.
	fModifiers = modifiers;
}

void DisplayServer::InputWindowMoved(server_window_id id, BPoint leftTop)
{
	std::lock_guard<std::mutex> guard(fMutex);
	Window* window = _Find(id);
	// A report that only repeats the known position, for example after SetFrame(), does not reach
	// the client.
	if (window == nullptr || window->params.frame.LeftTop() == leftTop)
		return;
	window->params.frame.OffsetTo(leftTop);
	ServerEvent event;
	event.type = SERVER_WINDOW_MOVED;
	event.when = system_time();
	event.frame = window->params.frame;
	_Deliver(window, event);
}

void DisplayServer::InputWindowResized(server_window_id id, float width, float height)
{
	std::lock_guard<std::mutex> guard(fMutex);
	Window* window = _Find(id);
	if (window == nullptr)
		return;
	BRect& frame = window->params.frame;
	// A locked dimension is put back to its present value before the limits are applied.
	if ((window->params.flags & B_NOT_RESIZABLE) != 0) {
		width = frame.Width();
		height = frame.Height();
	}
	if ((window->params.flags & B_NOT_H_RESIZABLE) != 0)
		width = frame.Width();
	if ((window->params.flags & B_NOT_V_RESIZABLE) != 0)
		height = frame.Height();
	_ClampToLimits(window, &width, &height);
	// With a maximum width of 400 and a frame already that wide, a native resize to 500 clamps
	// back to 400 and lands here: the client hears nothing, and the window is marked for the
	// backend again.
	if (frame.Width() == width && frame.Height() == height) {
		// The backend may show another size than the limits allow.
		window->stateChanged = true;
		fBackend->WindowsChanged();
		return;
	}
	// BRect measures width as right minus left, so nothing is subtracted here.
	frame.right = frame.left + width;
	frame.bottom = frame.top + height;
	ServerEvent event;
	event.type = SERVER_WINDOW_RESIZED;
	event.when = system_time();
	event.frame = frame;
	_Deliver(window, event);
}

void DisplayServer::InputWindowFocus(server_window_id id, bool focused)
{
	std::lock_guard<std::mutex> guard(fMutex);
	Window* window = _Find(id);
	if (window == nullptr)
		return;
	if (focused) {
		if ((window->params.flags & B_AVOID_FOCUS) != 0) {
			// A window that avoids the focus (a tool tip) never becomes
			// active; the window the native focus left for it stays so.
			Window* left = _Find(fFocusLostBy);
			// Requiring fActive to be 0 keeps a tool tip from taking the focus back from a window
			// activated since.
			if (left != nullptr && left->shown && fActive == 0)
				_SetActive(left);
			return;
		}
		// Native focus on a blocked window is passed to the modal one, which is also raised.
		if (Window* blocker = _ModalBlocker(window)) {
			_Raise(blocker);
			window = blocker;
			fBackend->WindowsChanged();
		}
		_SetActive(window);
	} else if (fActive == id) {
		// Remembered for the case where a focus-avoiding window gains the native focus next:
		// window A loses it, the tip gains it, and A is made active again.
		fFocusLostBy = id;
		_SetActive(nullptr);
	}
}

void DisplayServer::InputCloseRequested(server_window_id id)
{
	std::lock_guard<std::mutex> guard(fMutex);
	Window* window = _Find(id);
	// Closing is only requested: the window stays until DestroyWindow() is called.
	if (window == nullptr || (window->params.flags & B_NOT_CLOSABLE) != 0 ||
	    _ModalBlocker(window) != nullptr)
		return;
	ServerEvent event;
	event.type = SERVER_CLOSE_REQUESTED;
	event.when = system_time();
	_Deliver(window, event);
}

void DisplayServer::InputZoomRequested(server_window_id id)
{
	std::lock_guard<std::mutex> guard(fMutex);
	Window* window = _Find(id);
	if (window == nullptr || (window->params.flags & B_NOT_ZOOMABLE) != 0 ||
	    _ModalBlocker(window) != nullptr)
		return;
	ServerEvent event;
	event.type = SERVER_ZOOM_REQUESTED;
	event.when = system_time();
	_Deliver(window, event);
}

// Copies the pixels under the lock, so the caller can work on them while new ones are presented.
bool DisplayServer::WindowPixels(server_window_id id, ServerPixels* out)
{
	std::lock_guard<std::mutex> guard(fMutex);
	Window* window = _Find(id);
	if (window == nullptr)
		return false;
	*out = window->front;
	return true;
}

server_window_id DisplayServer::WindowAt(BPoint where)
{
	std::lock_guard<std::mutex> guard(fMutex);
	Window* window = _WindowAt(where);
	return window != nullptr ? window->id : 0;
}

status_t DisplayServer::WriteWindowPNG(server_window_id id, const char* path)
{
	ServerPixels pixels;
	// The file is encoded from this private copy, so fMutex is not held during the write.
	if (!WindowPixels(id, &pixels) || pixels.width <= 0)
		return B_BAD_VALUE;
	return write_png_file(path, (const uint8*)pixels.pixels.data(), pixels.width, pixels.height,
	                      pixels.width * 4, false);
}

std::vector<server_window_id> DisplayServer::StackingOrder()
{
	std::lock_guard<std::mutex> guard(fMutex);
	std::vector<server_window_id> order;
	for (auto& window : fWindows)
		order.push_back(window->id);
	return order;
}

int32 DisplayServer::BeginDrag(DragClient* client, const ServerPixels& image, BPoint offset)
{
	std::lock_guard<std::mutex> guard(fMutex);
	// The client of a replaced drag gets no DragDropped() call.
	if (fDragId != 0)
		fDragClient = nullptr; // a new drag replaces the old one
	fDragClient = client;
	fDragId = fNextDragId++;
	fDragImage = image;
	fDragOffset = offset;
	fDragImageChanged = true;
	// Kept aside because _Drop() resets fDragId to 0.
	int32 id = fDragId;
	// With no button down there is no release left to end the drag, so it drops at once, and the
	// client is called before this method returns the id.
	if (fButtons == 0)
		_Drop();
	fBackend->WindowsChanged();
	return id;
}

void DisplayServer::_Drop()
{
	// The drag state is cleared before the client is called, so it is over whether or not there is
	// someone to tell.
	DragClient* client = fDragClient;
	fDragClient = nullptr;
	fDragId = 0;
	fDragImage = ServerPixels();
	fDragImageChanged = true;
	fBackend->WindowsChanged();
	if (client == nullptr)
		return;
	// Uses the plain hit test, since on a button release fButtonCapture still names the window
	// where the press began. Over no window, the client receives a null target.
	Window* under = _WindowAt(fPointer);
	client->DragDropped(fPointer, under != nullptr ? under->client : nullptr);
}

void DisplayServer::CancelDrag(int32 dragId)
{
	std::lock_guard<std::mutex> guard(fMutex);
	// An id from an earlier drag cannot cancel the current one. Zero is refused separately because
	// it equals fDragId when no drag is on.
	if (dragId == 0 || dragId != fDragId)
		return;
	fDragClient = nullptr;
	fDragId = 0;
	fDragImage = ServerPixels();
	fDragImageChanged = true;
	fBackend->WindowsChanged();
}

bool DisplayServer::IsDragging()
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fDragId != 0;
}

bool DisplayServer::DragImageFrame(BRect* screenFrame)
{
	std::lock_guard<std::mutex> guard(fMutex);
	if (fDragId == 0 || fDragImage.width <= 0)
		return false;
	// The offset is the pointer's place within the image. Edges are inclusive: an image 32 wide
	// with its left at 100 ends at 131.
	BPoint leftTop = fPointer - fDragOffset;
	*screenFrame = BRect(leftTop.x, leftTop.y, leftTop.x + fDragImage.width - 1,
	                     leftTop.y + fDragImage.height - 1);
	return true;
}

const ServerPixels* DisplayServer::DragImage(BPoint* leftTop, bool* changed)
{
	*changed = fDragImageChanged;
	// Reading consumes the flag, so each change is reported once. After a drag ends, the next call
	// reports a change together with a null image, which tells the caller to remove it.
	fDragImageChanged = false;
	*leftTop = fPointer - fDragOffset;
	return fDragId != 0 && fDragImage.width > 0 ? &fDragImage : nullptr;
}

} // namespace BPrivate
