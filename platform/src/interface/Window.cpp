/*
 * Turns display server events into looper messages and runs a tree of views that draw into a pixel
 * buffer kept in memory. HandleServerEvent() posts each event to the window's own queue, and
 * DispatchMessage() later picks the view and calls its hook. Drawing goes in two steps: invalid
 * areas merge into fUpdateRect, which _DoUpdate() repaints into fBackbuffer, and changed pixels
 * merge into fPresentRect, which _Present() hands to the server. WindowHost is the link by which
 * views and painter reach the window's private methods. Coordinates are window-relative up to
 * delivery, then shifted into the receiving view.
 */
#include <Window.h>

#include "DragState.h"
#include "ServerEventSource.h"
#include "ViewHost.h"

#include <Application.h>
#include <Message.h>
#include <Screen.h>
#include <View.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

using BPrivate::DisplayServer;
using BPrivate::ServerEvent;

namespace {

// The window's own messages.
enum {
	// kMsgUpdate and kMsgPresent are guarded by fUpdatePosted and fPresentPosted, so a burst of
	// requests queues one message of each kind.
	kMsgUpdate = '_UPD',
	kMsgPresent = '_PRS',
	kMsgMouseExited = '_MXT',
};

// A bigtime_t counts microseconds, so this is two pulses a second.
const bigtime_t kDefaultPulseRate = 500000;

// A BRect includes its right and bottom edge, so an extent of 99 covers 100 pixels: floor(99.5) +
// 1. Zero or negative extents still give 1, which keeps the backbuffer from being empty.
int32 PixelSize(float extent)
{
	return std::max(1, (int32)floorf(extent + 0.5f) + 1);
}

// An invalid rect stands for "nothing yet". It has to be passed over, because a plain union would
// stretch the result to take in the empty rect's corner.
BRect Union(BRect a, BRect b)
{
	if (!a.IsValid())
		return b;
	if (!b.IsValid())
		return a;
	return a | b;
}

} // namespace

namespace BPrivate {

// Passes the host calls of views and painter on to the window. It holds a plain pointer and does
// not own the window; the window owns it through fHost.
class WindowHost : public ViewHost {
public:
	explicit WindowHost(BWindow* window) : fWindow(window) {}

	void SetRoot(BView* root) { fRoot = root; }
	BWindow* Window() const override { return fWindow; }
	BPoint ScreenOrigin() const override { return fWindow->fFrame.LeftTop(); }

	// Collects the changed pixels for the next _Present(). Inside an update no message is posted,
	// since _DoUpdate() presents by itself once the tree is drawn.
	void Drawn(const clipping_rect& rect) override
	{
		fWindow->fPresentRect =
		    Union(fWindow->fPresentRect, BRect(rect.left, rect.top, rect.right, rect.bottom));
		if (!fInUpdate)
			fWindow->_RequestPresent();
	}

	void Invalidate(BRect rect) override { fWindow->_InvalidateRect(rect); }
	void Flush() override { fWindow->_Present(); }
	void ViewRemoved(BView* view) override { fWindow->_ViewRemoved(view); }

private:
	BWindow* fWindow;
};

} // namespace BPrivate

BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32 workspace)
    : BLooper(title, B_DISPLAY_PRIORITY)
{
	window_look look = B_TITLED_WINDOW_LOOK;
	window_feel feel = B_NORMAL_WINDOW_FEEL;
	// Types without a case of their own keep the titled look and normal feel set above.
	switch (type) {
		case B_MODAL_WINDOW:
			look = B_MODAL_WINDOW_LOOK;
			feel = B_MODAL_APP_WINDOW_FEEL;
			break;
		case B_DOCUMENT_WINDOW:
			look = B_DOCUMENT_WINDOW_LOOK;
			break;
		case B_BORDERED_WINDOW:
			look = B_BORDERED_WINDOW_LOOK;
			break;
		case B_FLOATING_WINDOW:
			look = B_FLOATING_WINDOW_LOOK;
			feel = B_FLOATING_APP_WINDOW_FEEL;
			break;
		default:
			break;
	}
	_Init(frame, title, look, feel, flags, workspace);
}

BWindow::BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
                 uint32 workspace)
    : BLooper(title, B_DISPLAY_PRIORITY)
{
	_Init(frame, title, look, feel, flags, workspace);
}

// Shared by both constructors, and dependent on its order: the plain fields come first because
// Bounds() reads fFrame and _SetSize() compares the old buffer size. The host must exist before
// the top view attaches to it, and both before _SetSize() uses them.
void BWindow::_Init(BRect frame, const char* title, window_look look, window_feel feel,
                    uint32 flags, uint32 workspace)
{
	fTitle = strdup(title != nullptr ? title : "");
	fFrame = frame;
	fLook = look;
	fFeel = feel;
	fFlags = flags;
	fWorkspaces = workspace == B_CURRENT_WORKSPACE ? 1 : workspace;
	// Counts hides: 0 or less means shown. Starting at 1 makes a new window hidden until the first
	// Show().
	fShowLevel = 1;
	fStarted = false;
	fActive = false;
	fMinimized = false;
	fPulseRate = 0;
	fMinWidth = 0;
	fMaxWidth = 32768;
	fMinHeight = 0;
	fMaxHeight = 32768;
	fZoomed = false;
	fFocus = nullptr;
	fLastMouseView = nullptr;
	fCaptureView = nullptr;
	fCaptureUntilRelease = false;
	fButtons = 0;
	fBufferWidth = 0;
	fBufferHeight = 0;
	fUpdatePosted = false;
	fPresentPosted = false;
	fUpdatesDisabled = 0;

	DisplayServer* server = DisplayServer::Default();
	BPrivate::attach_display_to_application();

	fHost.reset(new BPrivate::WindowHost(this));
	fTopView = new BView(Bounds(), "top view", B_FOLLOW_ALL, 0);
	fHost->SetRoot(fTopView);
	fTopView->_Attach(fHost.get());

	// Allocates the first backbuffer, since the size fields are still 0. The server is not told
	// because fServerWindow does not exist yet; it gets the frame through params below.
	_SetSize(frame.Width(), frame.Height(), false);

	BPrivate::ServerWindowParams params;
	params.frame = fFrame;
	params.title = fTitle;
	params.look = look;
	params.feel = feel;
	params.flags = flags;
	fServerWindow = server->CreateWindow(this, params);
	SetPulseRate(kDefaultPulseRate);
}

// Tears down from the outside in: server window, views, then host. The host must outlive the
// views, as they report to it while leaving the tree.
BWindow::~BWindow()
{
	DisplayServer::Default()->DestroyWindow(fServerWindow);
	if (fTopView != nullptr) {
		// Children first, with their detach hooks, while the window stands.
		while (fTopView->CountChildren() > 0) {
			// Takes the last child each time and asks for the count again, so children that a
			// detach hook removes are not visited.
			BView* child = fTopView->ChildAt(fTopView->CountChildren() - 1);
			fTopView->RemoveChild(child);
			delete child;
		}
		fTopView->_Detach();
		delete fTopView;
		fTopView = nullptr;
	}
	fHost.reset();
	free(fTitle);
}

// #pragma mark - messages

void BWindow::HandleServerEvent(const ServerEvent& event)
{
	BMessage message;
	switch (event.type) {
		case BPrivate::SERVER_MOUSE_DOWN:
		case BPrivate::SERVER_MOUSE_UP:
		case BPrivate::SERVER_MOUSE_MOVED:
		case BPrivate::SERVER_MOUSE_EXITED:
			// Four mouse events share these fields. The exit code is the starting value and the
			// other three overwrite it.
			message.what = kMsgMouseExited;
			if (event.type == BPrivate::SERVER_MOUSE_DOWN)
				message.what = B_MOUSE_DOWN;
			else if (event.type == BPrivate::SERVER_MOUSE_UP)
				message.what = B_MOUSE_UP;
			else if (event.type == BPrivate::SERVER_MOUSE_MOVED)
				message.what = B_MOUSE_MOVED;
			// Besides giving the time, "when" marks a message as coming from the server.
			// DispatchMessage() relies on that for moves and resizes.
			message.AddInt64("when", event.when);
			message.AddPoint("where", event.windowWhere);
			message.AddPoint("screen_where", event.where);
			message.AddInt32("buttons", event.buttons);
			message.AddInt32("modifiers", (int32)event.modifiers);
			if (event.type == BPrivate::SERVER_MOUSE_DOWN)
				message.AddInt32("clicks", event.clicks);
			// An id of 0 means no drag is going on; _MouseMoved() reads a missing field as 0 too.
			if (event.dragId != 0)
				message.AddInt32("_drag_id", event.dragId);
			break;
		case BPrivate::SERVER_MOUSE_WHEEL:
			message.what = B_MOUSE_WHEEL_CHANGED;
			message.AddInt64("when", event.when);
			message.AddPoint("where", event.windowWhere);
			message.AddFloat("be:wheel_delta_x", event.wheelX);
			message.AddFloat("be:wheel_delta_y", event.wheelY);
			break;
		case BPrivate::SERVER_KEY_DOWN:
		case BPrivate::SERVER_KEY_UP:
			message.what = event.type == BPrivate::SERVER_KEY_DOWN ? B_KEY_DOWN : B_KEY_UP;
			message.AddInt64("when", event.when);
			message.AddString("bytes", event.bytes);
			message.AddInt8("byte", (int8)event.bytes[0]);
			message.AddInt32("key", event.key);
			message.AddInt32("raw_char", event.rawChar);
			message.AddInt32("modifiers", (int32)event.modifiers);
			if (event.repeat)
				message.AddInt32("be:key_repeat", 1);
			break;
		case BPrivate::SERVER_WINDOW_ACTIVATED:
			message.what = B_WINDOW_ACTIVATED;
			message.AddInt64("when", event.when);
			message.AddBool("active", event.active);
			break;
		case BPrivate::SERVER_WINDOW_MOVED:
			message.what = B_WINDOW_MOVED;
			message.AddInt64("when", event.when);
			message.AddPoint("where", event.frame.LeftTop());
			break;
		case BPrivate::SERVER_WINDOW_RESIZED:
			message.what = B_WINDOW_RESIZED;
			message.AddInt64("when", event.when);
			message.AddFloat("width", event.frame.Width());
			message.AddFloat("height", event.frame.Height());
			break;
		case BPrivate::SERVER_CLOSE_REQUESTED:
			message.what = B_QUIT_REQUESTED;
			break;
		case BPrivate::SERVER_ZOOM_REQUESTED:
			message.what = B_ZOOM;
			break;
	}
	PostMessage(&message);
}

// Handles what is addressed to the window or to no one, and leaves other targets to BLooper.
void BWindow::DispatchMessage(BMessage* message, BHandler* target)
{
	if (message == nullptr)
		return;
	if (target != this && target != nullptr) {
		BLooper::DispatchMessage(message, target);
		return;
	}
	// Must come before the switch: a dropped message may carry any code, and one that equals
	// B_KEY_DOWN, say, would otherwise be taken for input.
	if (message->WasDropped()) {
		_Drop(message);
		return;
	}
	switch (message->what) {
		case B_MOUSE_DOWN:
			_MouseDown(message);
			break;
		case B_MOUSE_UP:
			_MouseUp(message);
			break;
		case B_MOUSE_MOVED:
			_MouseMoved(message);
			break;
		case kMsgMouseExited:
			_MouseExited(message);
			break;
		// The wheel goes to the view under the pointer whether or not another view holds the
		// capture. Unlike the mouse button and move messages, "where" stays in window coordinates
		// here.
		case B_MOUSE_WHEEL_CHANGED: {
			BPoint where;
			message->FindPoint("where", &where);
			BView* view = _ViewAt(where);
			if (view != nullptr)
				view->MessageReceived(message);
			else
				MessageReceived(message);
			break;
		}
		case B_KEY_DOWN:
			_KeyDown(message, true);
			break;
		case B_KEY_UP:
			_KeyDown(message, false);
			break;
		case B_WINDOW_ACTIVATED: {
			bool active = false;
			message->FindBool("active", &active);
			// A repeated state is swallowed, so the hooks run only on a real change. fActive is
			// set before them, so they already see the new state.
			if (active == fActive)
				break;
			fActive = active;
			WindowActivated(active);
			_ActivateViews(fTopView, active);
			break;
		}
		case B_WINDOW_MOVED: {
			BPoint where;
			if (message->FindPoint("where", &where) != B_OK)
				break;
			// A move the program made has been applied already; only the
			// display server's ("when") says where the window went since.
			if (message->HasInt64("when") && where != fFrame.LeftTop()) {
				// Example: MoveTo() to (10, 10) and then (20, 20) queues two messages without
				// "when". Applying the first would throw the window back to (10, 10).
				fFrame.OffsetTo(where);
				fHost->GeometryChanged();
			}
			FrameMoved(where);
			break;
		}
		case B_WINDOW_RESIZED: {
			float width = 0, height = 0;
			if (message->FindFloat("width", &width) != B_OK ||
			    message->FindFloat("height", &height) != B_OK)
				break;
			// Passes false so that a size the server reported is not sent back to it.
			if (message->HasInt64("when") && (width != fFrame.Width() || height != fFrame.Height()))
				_SetSize(width, height, false);
			FrameResized(width, height);
			break;
		}
		case B_ZOOM:
			Zoom();
			break;
		case kMsgUpdate:
			// Cleared before drawing, so that an Invalidate() made from within a Draw() hook posts
			// a fresh message instead of counting on the one being handled.
			fUpdatePosted = false;
			_DoUpdate();
			break;
		case kMsgPresent:
			fPresentPosted = false;
			_Present();
			break;
		default:
			BLooper::DispatchMessage(message, target);
			break;
	}
}

void BWindow::MessageReceived(BMessage* message)
{
	BLooper::MessageReceived(message);
}

bool BWindow::QuitRequested()
{
	return true;
}

// Takes the lock if the caller does not hold it. Hiding comes first because BLooper::Quit() ends
// the looper, and the window must not be touched after that.
void BWindow::Quit()
{
	if (!IsLocked())
		Lock();
	DisplayServer::Default()->ShowWindow(fServerWindow, false);
	BLooper::Quit();
}

void BWindow::FrameResized(float, float) {}
void BWindow::FrameMoved(BPoint) {}
void BWindow::WindowActivated(bool) {}
void BWindow::WorkspacesChanged(uint32, uint32) {}

void BWindow::LooperPulse()
{
	_CallPulse(fTopView);
}

// Calls the view before its children. The list is copied because a Pulse() hook may add or remove
// views, which would upset a loop over fChildren itself; the parent test skips a child that has
// been moved elsewhere.
void BWindow::_CallPulse(BView* view)
{
	if (view == nullptr)
		return;
	if ((view->Flags() & B_PULSE_NEEDED) != 0)
		view->Pulse();
	std::vector<BView*> children = view->fChildren;
	for (BView* child : children) {
		if (child->fParent == view)
			_CallPulse(child);
	}
}

// The view passed in gets no call of its own, so the window's top view is left out and its
// descendants are told, parents first.
void BWindow::_ActivateViews(BView* view, bool active)
{
	std::vector<BView*> children = view->fChildren;
	for (BView* child : children) {
		if (child->fParent != view)
			continue;
		child->WindowActivated(active);
		_ActivateViews(child, active);
	}
}

// #pragma mark - input

BView* BWindow::_ViewAt(BPoint where) const
{
	if (fTopView == nullptr || !Bounds().Contains(where))
		return nullptr;
	BView* view = fTopView;
	BPoint local = where;
	for (;;) {
		BView* hit = nullptr;
		// Backwards, because _DrawTree() paints children first to last and the last one therefore
		// lies on top.
		for (auto it = view->fChildren.rbegin(); it != view->fChildren.rend(); ++it) {
			BView* child = *it;
			if (!child->fHidden && child->fFrame.Contains(local)) {
				hit = child;
				break;
			}
		}
		if (hit == nullptr)
			break;
		local = hit->ConvertFromParent(local);
		view = hit;
	}
	return view == fTopView ? nullptr : view;
}

BView* BWindow::FindView(BPoint point) const
{
	return _ViewAt(point);
}

void BWindow::_MouseDown(BMessage* message)
{
	BPoint where;
	message->FindPoint("where", &where);
	// Stored before the hook runs: if MouseDown() takes the capture, _SetCapture() looks at
	// fButtons to decide whether it ends with the release.
	fButtons = message->GetInt32("buttons", 0);
	BView* view = fCaptureView != nullptr ? fCaptureView : _ViewAt(where);
	if (view == nullptr)
		return;
	BPoint local = where - view->_HostOrigin();
	// The message is changed as well as the argument, so a view that reads "where" from it finds
	// its own coordinates.
	message->ReplacePoint("where", local);
	view->MouseDown(local);
}

void BWindow::_MouseUp(BMessage* message)
{
	BPoint where;
	message->FindPoint("where", &where);
	fButtons = message->GetInt32("buttons", 0);
	BView* view = fCaptureView != nullptr ? fCaptureView : _ViewAt(where);
	if (view != nullptr) {
		BPoint local = where - view->_HostOrigin();
		message->ReplacePoint("where", local);
		view->MouseUp(local);
	}
	// Runs after MouseUp(), so the capturing view still receives the release, and reads
	// fCaptureView afresh because the hook may have changed it. With a second button still down
	// the capture goes on.
	if (fButtons == 0 && fCaptureView != nullptr && fCaptureUntilRelease)
		_SetCapture(fCaptureView, 0);
}

// Sends up to three calls: exit to the view left, entry or inside to the view below the pointer,
// and one to the capturing view if it has had neither.
void BWindow::_MouseMoved(BMessage* message)
{
	BPoint where;
	message->FindPoint("where", &where);
	fButtons = message->GetInt32("buttons", 0);
	// Held in a shared pointer for the whole method, as the hooks are given the bare pointer.
	std::shared_ptr<const BMessage> drag =
	    BPrivate::current_drag_message(message->GetInt32("_drag_id", 0));

	// Works from the original window point each time, because the message's own "where" has
	// already been rewritten for the previous receiver.
	auto deliver = [&](BView* view, uint32 transit) {
		BPoint local = where - view->_HostOrigin();
		message->ReplacePoint("where", local);
		view->MouseMoved(local, transit, drag.get());
	};

	BView* under = _ViewAt(where);
	BView* exited = nullptr;
	if (under != fLastMouseView) {
		exited = fLastMouseView;
		// Set before the exit hook, so that _ViewRemoved() can clear it if the hook removes the
		// view about to be entered.
		fLastMouseView = under;
		if (exited != nullptr)
			deliver(exited, B_EXITED_VIEW);
		// The hook may have removed views.
		under = fLastMouseView;
		if (under != nullptr)
			deliver(under, B_ENTERED_VIEW);
	} else if (under != nullptr) {
		deliver(under, B_INSIDE_VIEW);
	}
	BView* capture = fCaptureView;
	if (capture != nullptr && capture != fLastMouseView && capture != exited) {
		BPoint local = where - capture->_HostOrigin();
		// Inside is possible although another view was hit, for instance when a child covers the
		// capturing view at that point.
		deliver(capture, capture->Bounds().Contains(local) ? B_INSIDE_VIEW : B_OUTSIDE_VIEW);
	}
}

void BWindow::_MouseExited(BMessage* message)
{
	BPoint where;
	message->FindPoint("where", &where);
	BView* view = fLastMouseView;
	fLastMouseView = nullptr;
	if (view != nullptr) {
		BPoint local = where - view->_HostOrigin();
		message->ReplacePoint("where", local);
		view->MouseMoved(local, B_EXITED_VIEW, nullptr);
	}
}

// The focus view gets every key, Tab included. Only without a focus does Tab, or Shift-Tab for
// backwards, pick one here.
void BWindow::_KeyDown(BMessage* message, bool down)
{
	const char* bytes = nullptr;
	if (message->FindString("bytes", &bytes) != B_OK || bytes == nullptr)
		bytes = "";
	int32 length = (int32)strlen(bytes);
	if (fFocus != nullptr) {
		if (down)
			fFocus->KeyDown(bytes, length);
		else
			fFocus->KeyUp(bytes, length);
	} else if (down && length > 0 && bytes[0] == B_TAB) {
		_Navigate((message->GetInt32("modifiers", 0) & B_SHIFT_KEY) != 0);
	}
}

// Lists views in tree order, parent before children. A hidden view drops out with its whole
// subtree, even if it is not navigable itself.
static void CollectNavigable(BView* view, std::vector<BView*>& out)
{
	for (int32 i = 0; i < view->CountChildren(); i++) {
		BView* child = view->ChildAt(i);
		if (child->IsHidden(nullptr))
			continue;
		if ((child->Flags() & B_NAVIGABLE) != 0)
			out.push_back(child);
		CollectNavigable(child, out);
	}
}

void BWindow::_Navigate(bool backwards)
{
	std::vector<BView*> views;
	CollectNavigable(fTopView, views);
	if (views.empty())
		return;
	auto it = std::find(views.begin(), views.end(), fFocus);
	int32 count = (int32)views.size();
	int32 index;
	if (it == views.end())
		index = backwards ? count - 1 : 0;
	else
		index = ((int32)(it - views.begin()) + (backwards ? count - 1 : 1)) % count;
	views[index]->MakeFocus(true);
}

// The drop point is in screen coordinates, so the window's corner is taken off before the search.
void BWindow::_Drop(BMessage* message)
{
	BPoint screen = message->DropPoint();
	BView* view = _ViewAt(screen - fFrame.LeftTop());
	if (view != nullptr)
		view->MessageReceived(message);
	else
		MessageReceived(message);
}

// A mask with B_POINTER_EVENTS takes the capture, even from another view. One without it releases,
// but only if this view is the holder, so a view cannot end someone else's capture.
void BWindow::_SetCapture(BView* view, uint32 mask)
{
	if ((mask & B_POINTER_EVENTS) != 0) {
		fCaptureView = view;
		// A capture taken during a press ends when the last button is released; one taken with no
		// button down lasts until it is given up or the view leaves.
		fCaptureUntilRelease = fButtons != 0;
		DisplayServer::Default()->SetPointerCapture(fServerWindow, true);
	} else if (fCaptureView == view) {
		fCaptureView = nullptr;
		fCaptureUntilRelease = false;
		view->fEventMask = 0;
		DisplayServer::Default()->SetPointerCapture(fServerWindow, false);
	}
}

// Drops the window's bare pointers to a view that is leaving the tree. The capture goes through
// _SetCapture() so that the server lets go of the pointer too.
void BWindow::_ViewRemoved(BView* view)
{
	if (fFocus == view)
		fFocus = nullptr;
	if (fLastMouseView == view)
		fLastMouseView = nullptr;
	if (fCaptureView == view)
		_SetCapture(view, 0);
}

// #pragma mark - views

void BWindow::AddChild(BView* child, BView* before)
{
	fTopView->AddChild(child, before);
}

bool BWindow::RemoveChild(BView* child)
{
	return fTopView->RemoveChild(child);
}

int32 BWindow::CountChildren() const
{
	return fTopView->CountChildren();
}

BView* BWindow::ChildAt(int32 index) const
{
	return fTopView->ChildAt(index);
}

// Starts at the children, so the internal top view cannot be found by its name.
BView* BWindow::FindView(const char* name) const
{
	for (BView* child : fTopView->fChildren) {
		if (BView* found = child->FindView(name))
			return found;
	}
	return nullptr;
}

// Keeps a single bounding rect, not a region: (0, 0, 10, 10) and (90, 90, 100, 100) together
// repaint (0, 0, 100, 100).
void BWindow::_InvalidateRect(BRect rect)
{
	rect = rect & Bounds();
	if (!rect.IsValid())
		return;
	fUpdateRect = Union(fUpdateRect, rect);
	if (!fUpdatePosted) {
		fUpdatePosted = true;
		PostMessage(kMsgUpdate);
	}
}

void BWindow::_RequestPresent()
{
	if (!fPresentPosted) {
		fPresentPosted = true;
		PostMessage(kMsgPresent);
	}
}

// Paints a view, then its children over it. The update rect is in window coordinates, while Draw()
// gets the overlap in the view's: with origin (20, 20) and update (10, 10, 50, 50), a large
// unscrolled view is asked for (0, 0, 30, 30). Children are visited even if the parent itself had
// nothing to draw.
void BWindow::_DrawTree(BView* view, BRect update)
{
	if (view->IsHidden(nullptr))
		return;
	BPoint origin = view->_HostOrigin();
	BRect visible = view->Bounds().OffsetByCopy(origin.x, origin.y) & update;
	if (visible.IsValid()) {
		if (Painter* painter = view->_BeginDraw()) {
			// The background is painted for every view; B_WILL_DRAW governs only the Draw() hook.
			view->_DrawBackground(painter);
			if ((view->Flags() & B_WILL_DRAW) != 0)
				view->Draw(visible.OffsetByCopy(-origin.x, -origin.y));
		}
	}
	std::vector<BView*> children = view->fChildren;
	for (BView* child : children) {
		if (child->Parent() == view)
			_DrawTree(child, update);
	}
}

void BWindow::_DoUpdate()
{
	// While updates are disabled the rect is kept, and EnableUpdates() takes it up again.
	if (fUpdatesDisabled > 0 || !fUpdateRect.IsValid())
		return;
	BRect update = fUpdateRect & Bounds();
	// Emptied before drawing, so that areas invalidated by the hooks gather for the next round
	// instead of being wiped afterwards.
	fUpdateRect = BRect();
	if (!update.IsValid())
		return;
	// Whole pixels: what the painter touches for this rect.
	update.left = floorf(update.left);
	update.top = floorf(update.top);
	update.right = ceilf(update.right);
	update.bottom = ceilf(update.bottom);
	fHost->fInUpdate = true;
	fHost->fUpdateRect = update;
	_DrawTree(fTopView, update);
	fHost->fInUpdate = false;
	fPresentRect = Union(fPresentRect, update);
	_Present();
}

// Draws at once instead of waiting for the queue. A kMsgUpdate already posted then finds an empty
// rect and does nothing.
void BWindow::UpdateIfNeeded()
{
	_DoUpdate();
}

void BWindow::EnableUpdates()
{
	// Disabling nests, so only the call that brings the count to 0 acts, and surplus calls are
	// ignored. The rect is invalidated again because its message may have been used up while
	// updates were off.
	if (fUpdatesDisabled > 0 && --fUpdatesDisabled == 0 && fUpdateRect.IsValid())
		_RequestPresent(), _InvalidateRect(fUpdateRect);
}

void BWindow::_Present()
{
	if (!fPresentRect.IsValid() || fBackbuffer.empty())
		return;
	// The row length is in bytes, at four per pixel. The rect is emptied only after it has been
	// handed over.
	DisplayServer::Default()->Present(fServerWindow, fBackbuffer.data(), fBufferWidth,
	                                  fBufferHeight, fBufferWidth * 4, fPresentRect);
	fPresentRect = BRect();
}

// #pragma mark - show and hide

void BWindow::Show()
{
	fShowLevel--;
	if (fShowLevel == 0) {
		DisplayServer::Default()->ShowWindow(fServerWindow, true);
		_InvalidateRect(Bounds());
	}
	if (!fStarted) {
		fStarted = true;
		Run();
	}
}

void BWindow::Hide()
{
	fShowLevel++;
	if (fShowLevel == 1)
		DisplayServer::Default()->ShowWindow(fServerWindow, false);
}

bool BWindow::IsHidden() const
{
	return fShowLevel > 0;
}

// Uses the same count as Hide() and Show(), so a window that was already hidden stays hidden when
// it is restored.
void BWindow::Minimize(bool minimize)
{
	if (minimize == fMinimized)
		return;
	fMinimized = minimize;
	if (minimize)
		Hide();
	else
		Show();
}

void BWindow::Activate(bool active)
{
	DisplayServer::Default()->Activate(fServerWindow, active);
}

bool BWindow::IsFront() const
{
	std::vector<BPrivate::server_window_id> order = DisplayServer::Default()->StackingOrder();
	for (BPrivate::server_window_id id : order) {
		if (DisplayServer::Default()->IsShown(id))
			return id == fServerWindow;
	}
	return false;
}

// #pragma mark - geometry

BRect BWindow::Bounds() const
{
	return BRect(0, 0, fFrame.Width(), fFrame.Height());
}

// Takes extents, not pixel counts, and applies no size limits; ResizeTo() does that. The buffer is
// replaced only if the pixel size changes, but the layout and a full repaint follow either way.
void BWindow::_SetSize(float width, float height, bool tellServer)
{
	fFrame.right = fFrame.left + width;
	fFrame.bottom = fFrame.top + height;
	int32 pixelWidth = PixelSize(width), pixelHeight = PixelSize(height);
	if (pixelWidth != fBufferWidth || pixelHeight != fBufferHeight) {
		std::vector<uint32> buffer((size_t)pixelWidth * pixelHeight, 0xffd8d8d8);
		// Keep what was drawn where it still fits, until the redraw.
		for (int32 y = 0; y < std::min(pixelHeight, fBufferHeight); y++) {
			memcpy(&buffer[(size_t)y * pixelWidth], &fBackbuffer[(size_t)y * fBufferWidth],
			       (size_t)std::min(pixelWidth, fBufferWidth) * 4);
		}
		fBackbuffer.swap(buffer);
		fBufferWidth = pixelWidth;
		fBufferHeight = pixelHeight;
		// Must follow the swap: the painter's old target is freed when this block ends.
		fHost->GetPainter().SetTarget((uint8*)fBackbuffer.data(), fBufferWidth, fBufferHeight,
		                              fBufferWidth * 4);
	}
	fHost->GeometryChanged();
	fTopView->_SetFrame(Bounds());
	if (tellServer)
		DisplayServer::Default()->SetFrame(fServerWindow, fFrame);
	_InvalidateRect(Bounds());
}

// Takes effect at once; the posted message, sent without "when", only brings about the
// FrameMoved() call. Nothing is repainted, since the contents are relative to the window, but
// cached geometry depends on the screen position.
void BWindow::MoveTo(BPoint where)
{
	if (where == fFrame.LeftTop())
		return;
	fFrame.OffsetTo(where);
	fHost->GeometryChanged();
	DisplayServer::Default()->SetFrame(fServerWindow, fFrame);
	BMessage moved(B_WINDOW_MOVED);
	moved.AddPoint("where", where);
	PostMessage(&moved);
}

void BWindow::MoveBy(float dx, float dy)
{
	MoveTo(fFrame.LeftTop() + BPoint(dx, dy));
}

void BWindow::ResizeTo(float width, float height)
{
	width = std::max(fMinWidth, std::min(fMaxWidth, width));
	height = std::max(fMinHeight, std::min(fMaxHeight, height));
	if (width == fFrame.Width() && height == fFrame.Height())
		return;
	_SetSize(width, height, true);
	BMessage resized(B_WINDOW_RESIZED);
	resized.AddFloat("width", width);
	resized.AddFloat("height", height);
	PostMessage(&resized);
}

void BWindow::ResizeBy(float dw, float dh)
{
	ResizeTo(fFrame.Width() + dw, fFrame.Height() + dh);
}

void BWindow::SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight)
{
	// Keeps 0 <= minimum <= maximum. A minimum of 100 with a maximum of 50 gives 100 for both.
	fMinWidth = std::max(0.0f, minWidth);
	fMaxWidth = std::max(fMinWidth, maxWidth);
	fMinHeight = std::max(0.0f, minHeight);
	fMaxHeight = std::max(fMinHeight, maxHeight);
	DisplayServer::Default()->SetSizeLimits(fServerWindow, fMinWidth, fMaxWidth, fMinHeight,
	                                        fMaxHeight);
	// Brings the present size within the new limits, and does nothing if it already fits.
	ResizeTo(fFrame.Width(), fFrame.Height());
}

void BWindow::GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight, float* maxHeight)
{
	if (minWidth != nullptr)
		*minWidth = fMinWidth;
	if (maxWidth != nullptr)
		*maxWidth = fMaxWidth;
	if (minHeight != nullptr)
		*minHeight = fMinHeight;
	if (maxHeight != nullptr)
		*maxHeight = fMaxHeight;
}

// fFrame is in screen coordinates: with its corner at (100, 50), the window point (5, 5) is (105,
// 55) on screen.
BPoint BWindow::ConvertToScreen(BPoint point) const
{
	return point + fFrame.LeftTop();
}

BRect BWindow::ConvertToScreen(BRect rect) const
{
	return rect.OffsetByCopy(fFrame.left, fFrame.top);
}

BPoint BWindow::ConvertFromScreen(BPoint point) const
{
	return point - fFrame.LeftTop();
}

BRect BWindow::ConvertFromScreen(BRect rect) const
{
	return rect.OffsetByCopy(-fFrame.left, -fFrame.top);
}

void BWindow::Zoom(BPoint origin, float width, float height)
{
	MoveTo(origin);
	ResizeTo(width, height);
}

// Toggles between the screen's frame and the one saved before zooming. The size still passes
// through ResizeTo(), so limits may keep the window smaller than the screen.
void BWindow::Zoom()
{
	if (fZoomed && fPreZoomFrame.IsValid()) {
		fZoomed = false;
		Zoom(fPreZoomFrame.LeftTop(), fPreZoomFrame.Width(), fPreZoomFrame.Height());
		return;
	}
	BRect screen = BScreen(this).Frame();
	fPreZoomFrame = fFrame;
	fZoomed = true;
	Zoom(screen.LeftTop(), screen.Width(), screen.Height());
}

// #pragma mark - title, look, feel

void BWindow::SetTitle(const char* title)
{
	free(fTitle);
	fTitle = strdup(title != nullptr ? title : "");
	SetName(fTitle);
	DisplayServer::Default()->SetTitle(fServerWindow, fTitle);
}

// The string belongs to the window and is valid until the next SetTitle() or the window's end.
const char* BWindow::Title() const
{
	return fTitle;
}

status_t BWindow::SetLook(window_look look)
{
	fLook = look;
	// The server takes look, feel and flags in one call, so each of the three setters sends the
	// other two unchanged.
	DisplayServer::Default()->SetLookFeelFlags(fServerWindow, fLook, fFeel, fFlags);
	return B_OK;
}

status_t BWindow::SetFeel(window_feel feel)
{
	fFeel = feel;
	DisplayServer::Default()->SetLookFeelFlags(fServerWindow, fLook, fFeel, fFlags);
	return B_OK;
}

status_t BWindow::SetFlags(uint32 flags)
{
	fFlags = flags;
	DisplayServer::Default()->SetLookFeelFlags(fServerWindow, fLook, fFeel, fFlags);
	return B_OK;
}

// Worked out from the look, as the type given to the constructor is not kept. The feel matters
// only for the titled look, where anything but a normal feel gives B_UNTYPED_WINDOW.
window_type BWindow::Type() const
{
	switch (fLook) {
		case B_TITLED_WINDOW_LOOK:
			return fFeel == B_NORMAL_WINDOW_FEEL ? B_TITLED_WINDOW : B_UNTYPED_WINDOW;
		case B_DOCUMENT_WINDOW_LOOK:
			return B_DOCUMENT_WINDOW;
		case B_MODAL_WINDOW_LOOK:
			return B_MODAL_WINDOW;
		case B_BORDERED_WINDOW_LOOK:
			return B_BORDERED_WINDOW;
		case B_FLOATING_WINDOW_LOOK:
			return B_FLOATING_WINDOW;
		default:
			return B_UNTYPED_WINDOW;
	}
}

// Only records the mask and calls the hook, and only for a real change.
void BWindow::SetWorkspaces(uint32 workspaces)
{
	if (workspaces == B_CURRENT_WORKSPACE || workspaces == fWorkspaces)
		return;
	uint32 old = fWorkspaces;
	fWorkspaces = workspaces;
	WorkspacesChanged(old, workspaces);
}

// Zero or a negative rate is stored as 0.
void BWindow::SetPulseRate(bigtime_t rate)
{
	fPulseRate = rate > 0 ? rate : 0;
	SetPulseInterval(fPulseRate);
}
