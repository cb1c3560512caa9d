// BWindow: a window of the program. It is a looper: its own thread, started
// by the first Show(), handles its messages and the user's input for its
// views. Until that first Show the constructing thread holds its lock.
//
// Threads and locks: call with the window locked (Lock/Unlock from any
// thread). Hooks run on the window's thread with the lock held. The display
// server only posts to the window; it never takes its lock.
//
// Geometry: Frame() is the content area in screen coordinates, Bounds() the
// same size at (0, 0). Resizes by the program and by the user are clamped to
// the size limits; views follow their resizing modes; FrameResized comes
// afterwards, on the window's thread.
#ifndef _WINDOW_H
#define _WINDOW_H

#include <InterfaceDefs.h>
#include <Looper.h>
#include <Rect.h>
#include <server/WindowConstants.h>
#include <server/DisplayServer.h>

#include <atomic>
#include <memory>
#include <vector>

class BView;
class BMessage;

namespace BPrivate {
class ViewHost;
class WindowHost;
} // namespace BPrivate

class BWindow : public BLooper, public BPrivate::ServerWindowClient {
public:
	BWindow(BRect frame, const char* title, window_type type, uint32 flags,
	        uint32 workspace = B_CURRENT_WORKSPACE);
	BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
	        uint32 workspace = B_CURRENT_WORKSPACE);
	// Runs on the window's thread (through Quit): views are detached and
	// deleted, then the window leaves the screen.
	virtual ~BWindow();

	// Hooks, on the window's thread with the lock held.
	virtual void DispatchMessage(BMessage* message, BHandler* target);
	virtual void MessageReceived(BMessage* message);
	virtual bool QuitRequested();
	virtual void Quit();
	virtual void FrameResized(float newWidth, float newHeight);
	virtual void FrameMoved(BPoint newPosition);
	virtual void WindowActivated(bool active);
	virtual void WorkspacesChanged(uint32 oldWorkspaces, uint32 newWorkspaces);
	// The zoom button, or Zoom(): toggles between the screen's frame and
	// the frame before. The default moves and resizes the window.
	virtual void Zoom(BPoint origin, float width, float height);
	void Zoom();
	virtual void Show();
	virtual void Hide();
	bool IsHidden() const;

	// Views (children of the window's top view).
	void AddChild(BView* child, BView* before = nullptr);
	bool RemoveChild(BView* child);
	int32 CountChildren() const;
	BView* ChildAt(int32 index) const;
	BView* FindView(const char* name) const;
	BView* FindView(BPoint point) const; // the deepest shown view there
	BView* CurrentFocus() const { return fFocus; }
	BView* LastMouseMovedView() const { return fLastMouseView; }
	// Draws now what Invalidate asked for (window locked, any thread).
	void UpdateIfNeeded();
	void DisableUpdates() { fUpdatesDisabled++; }
	void EnableUpdates();

	// Geometry.
	BRect Frame() const { return fFrame; }
	BRect Bounds() const;
	void MoveTo(BPoint where);
	void MoveTo(float x, float y) { MoveTo(BPoint(x, y)); }
	void MoveBy(float dx, float dy);
	void ResizeTo(float width, float height);
	void ResizeBy(float dw, float dh);
	void SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight);
	void GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight, float* maxHeight);
	BPoint ConvertToScreen(BPoint point) const;
	BRect ConvertToScreen(BRect rect) const;
	BPoint ConvertFromScreen(BPoint point) const;
	BRect ConvertFromScreen(BRect rect) const;

	// Title, look, feel, flags.
	void SetTitle(const char* title);
	const char* Title() const;
	window_look Look() const { return fLook; }
	status_t SetLook(window_look look);
	window_feel Feel() const { return fFeel; }
	status_t SetFeel(window_feel feel);
	uint32 Flags() const { return fFlags; }
	status_t SetFlags(uint32 flags);
	window_type Type() const;
	uint32 Workspaces() const { return fWorkspaces; }
	void SetWorkspaces(uint32 workspaces);

	void Activate(bool active = true);
	// Readable without the lock (tests poll it).
	bool IsActive() const { return fActive.load(); }
	bool IsFront() const;
	void Minimize(bool minimize);

	// Pulses reach the B_PULSE_NEEDED views every rate microseconds (0:
	// none), hidden or not.
	void SetPulseRate(bigtime_t rate);
	bigtime_t PulseRate() const { return fPulseRate; }

	// The window's id on the display server (tests, drag and drop).
	BPrivate::server_window_id ServerWindow() const { return fServerWindow; }

	// Called by the display server (see DisplayServer.h).
	void HandleServerEvent(const BPrivate::ServerEvent& event) override;

protected:
	void LooperPulse() override;

private:
	friend class BView;
	friend class BPrivate::WindowHost;

	void _Init(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
	           uint32 workspace);
	void _SetSize(float width, float height, bool tellServer);
	void _InvalidateRect(BRect windowRect);
	void _RequestPresent();
	void _Present();
	void _DoUpdate();
	void _DrawTree(BView* view, BRect update);
	void _ViewRemoved(BView* view);
	BView* _ViewAt(BPoint windowWhere) const;
	void _MouseDown(BMessage* message);
	void _MouseUp(BMessage* message);
	void _MouseMoved(BMessage* message);
	void _MouseExited(BMessage* message);
	void _KeyDown(BMessage* message, bool down);
	void _Navigate(bool backwards);
	void _Drop(BMessage* message);
	void _CallPulse(BView* view);
	void _SetCapture(BView* view, uint32 mask);
	void _ActivateViews(BView* view, bool active);

	std::unique_ptr<BPrivate::WindowHost> fHost;
	BView* fTopView;
	BPrivate::server_window_id fServerWindow;
	char* fTitle;
	BRect fFrame;
	window_look fLook;
	window_feel fFeel;
	uint32 fFlags;
	uint32 fWorkspaces;
	int32 fShowLevel; // > 0: hidden
	bool fStarted;
	std::atomic<bool> fActive;
	bool fMinimized;
	bigtime_t fPulseRate;
	float fMinWidth, fMaxWidth, fMinHeight, fMaxHeight;
	BRect fPreZoomFrame;
	bool fZoomed;

	// Input.
	BView* fFocus;
	BView* fLastMouseView;
	BView* fCaptureView;
	bool fCaptureUntilRelease;
	int32 fButtons;

	// Drawing.
	std::vector<uint32> fBackbuffer;
	int32 fBufferWidth, fBufferHeight;
	BRect fUpdateRect;  // window coordinates; invalid: nothing to update
	BRect fPresentRect; // backbuffer rect drawn since the last present
	bool fUpdatePosted;
	bool fPresentPosted;
	int32 fUpdatesDisabled;
};

#endif
