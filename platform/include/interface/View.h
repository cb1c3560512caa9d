// BView: a rectangle of a window (or of a bitmap that accepts views) that
// draws and takes input. Views form a tree; each has a frame in its parent's
// coordinates and bounds in its own (the bounds' left top is the scroll
// position).
//
// Threads and locks: every call is made with the owning window (or bitmap)
// locked; the hooks run on the window's thread with the lock held, except
// in views of a bitmap, where they run on the thread holding the bitmap's
// lock. A view that is in no window keeps its geometry and state and draws
// nothing.
//
// Drawing goes to the window's backbuffer through the shared Painter, clipped
// to the view's visible part (children and later siblings left out). Drawn
// outside Draw, it shows on screen as soon as the window's thread is free
// (or at Sync/Flush) and stays until drawn over. Invalidate leads to one
// later Draw(updateRect) for all the rects asked for so far (their union).
#ifndef _VIEW_H
#define _VIEW_H

#include <Font.h>
#include <GraphicsDefs.h>
#include <Handler.h>
#include <InterfaceDefs.h>
#include <Painter.h>
#include <Rect.h>

#include <memory>
#include <vector>

class BBitmap;
class BMessage;
class BWindow;

namespace BPrivate {
class ViewHost;
}

// Resizing modes: what a view's left, top, right and bottom edges follow
// when its parent changes size.
#define _rule_(l, t, r, b) (((l) << 12) | ((t) << 8) | ((r) << 4) | (b))
enum { _VIEW_TOP_ = 1, _VIEW_LEFT_ = 2, _VIEW_BOTTOM_ = 3, _VIEW_RIGHT_ = 4, _VIEW_CENTER_ = 5 };

enum {
	B_FOLLOW_NONE = 0,
	B_FOLLOW_LEFT = _rule_(_VIEW_LEFT_, 0, _VIEW_LEFT_, 0),
	B_FOLLOW_RIGHT = _rule_(_VIEW_RIGHT_, 0, _VIEW_RIGHT_, 0),
	B_FOLLOW_LEFT_RIGHT = _rule_(_VIEW_LEFT_, 0, _VIEW_RIGHT_, 0),
	B_FOLLOW_H_CENTER = _rule_(_VIEW_CENTER_, 0, _VIEW_CENTER_, 0),
	B_FOLLOW_TOP = _rule_(0, _VIEW_TOP_, 0, _VIEW_TOP_),
	B_FOLLOW_BOTTOM = _rule_(0, _VIEW_BOTTOM_, 0, _VIEW_BOTTOM_),
	B_FOLLOW_TOP_BOTTOM = _rule_(0, _VIEW_TOP_, 0, _VIEW_BOTTOM_),
	B_FOLLOW_V_CENTER = _rule_(0, _VIEW_CENTER_, 0, _VIEW_CENTER_),
	B_FOLLOW_ALL_SIDES = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP_BOTTOM,
	B_FOLLOW_ALL = B_FOLLOW_ALL_SIDES
};

// View flags.
enum {
	B_FULL_UPDATE_ON_RESIZE = 0x80000000,
	B_WILL_DRAW = 0x20000000,
	B_PULSE_NEEDED = 0x10000000,
	B_FRAME_EVENTS = 0x08000000,
	B_NAVIGABLE_JUMP = 0x04000000,
	B_NAVIGABLE = 0x02000000,
	B_SUBPIXEL_PRECISE = 0x01000000,
	B_DRAW_ON_CHILDREN = 0x00800000,
	B_INPUT_METHOD_AWARE = 0x00400000
};

// Transit codes of MouseMoved.
enum { B_ENTERED_VIEW = 0, B_INSIDE_VIEW, B_EXITED_VIEW, B_OUTSIDE_VIEW };

// Event masks of SetMouseEventMask.
enum { B_POINTER_EVENTS = 0x00000001, B_KEYBOARD_EVENTS = 0x00000002 };

enum {
	B_LOCK_WINDOW_FOCUS = 0x00000001,
	B_SUSPEND_VIEW_FOCUS = 0x00000002,
	B_NO_POINTER_HISTORY = 0x00000004,
	B_FULL_POINTER_HISTORY = 0x00000008
};

// Options of SetViewBitmap.
enum { B_TILE_BITMAP_X = 0x00000001, B_TILE_BITMAP_Y = 0x00000002, B_TILE_BITMAP = 0x00000003 };

class BView : public BHandler {
public:
	BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
	// Deletes the children. Remove the view from its parent first.
	virtual ~BView();

	// Hooks: on the window's thread, window locked.
	// After the view (AttachedToWindow) or its whole subtree (AllAttached,
	// children first) joins a window; before it (DetachedFromWindow) or
	// after its subtree (AllDetached) leaves one.
	virtual void AttachedToWindow();
	virtual void AllAttached();
	virtual void DetachedFromWindow();
	virtual void AllDetached();
	// updateRect in the view's coordinates; the background (view colour,
	// view bitmap) is already painted there.
	virtual void Draw(BRect updateRect);
	// Positions in the view's coordinates. During MouseDown the window's
	// CurrentMessage() holds "when", "where" (view coordinates), "buttons",
	// "modifiers" and "clicks".
	virtual void MouseDown(BPoint where);
	virtual void MouseUp(BPoint where);
	// transit: B_ENTERED_VIEW, B_INSIDE_VIEW, B_EXITED_VIEW, or
	// B_OUTSIDE_VIEW for a view holding the pointer. dragMessage: the
	// message being dragged, or null.
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	// The focus view's keys. The default moves the focus on Tab.
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void KeyUp(const char* bytes, int32 numBytes);
	virtual void MessageReceived(BMessage* message);
	// With B_FRAME_EVENTS: after the view's size or position changed.
	virtual void FrameResized(float newWidth, float newHeight);
	virtual void FrameMoved(BPoint newPosition);
	// With B_PULSE_NEEDED: at the window's pulse rate, even while hidden.
	virtual void Pulse();
	virtual void WindowActivated(bool active);
	// Called to give (true) or take (false) the focus; overrides call this
	// to do the work. The view losing the focus gets MakeFocus(false).
	virtual void MakeFocus(bool focus = true);
	bool IsFocus() const;

	// The tree.
	void AddChild(BView* child, BView* before = nullptr);
	bool RemoveChild(BView* child);
	bool RemoveSelf();
	int32 CountChildren() const { return (int32)fChildren.size(); }
	BView* ChildAt(int32 index) const;
	BView* NextSibling() const;
	BView* PreviousSibling() const;
	BView* Parent() const { return fParent; }
	BWindow* Window() const;
	BView* FindView(const char* name) const;

	// Geometry.
	BRect Bounds() const;
	BRect Frame() const { return fFrame; }
	void MoveBy(float dx, float dy);
	void MoveTo(BPoint where);
	void MoveTo(float x, float y) { MoveTo(BPoint(x, y)); }
	void ResizeBy(float dw, float dh);
	void ResizeTo(float width, float height);
	void ScrollBy(float dx, float dy);
	void ScrollTo(BPoint where);
	void ScrollTo(float x, float y) { ScrollTo(BPoint(x, y)); }
	uint32 ResizingMode() const { return fResizingMode; }
	void SetResizingMode(uint32 mode) { fResizingMode = mode; }
	uint32 Flags() const { return fFlags; }
	void SetFlags(uint32 flags);

	BPoint ConvertToParent(BPoint point) const;
	BRect ConvertToParent(BRect rect) const;
	BPoint ConvertFromParent(BPoint point) const;
	BRect ConvertFromParent(BRect rect) const;
	BPoint ConvertToScreen(BPoint point) const;
	BRect ConvertToScreen(BRect rect) const;
	BPoint ConvertFromScreen(BPoint point) const;
	BRect ConvertFromScreen(BRect rect) const;
	void ConvertToParent(BPoint* point) const { *point = ConvertToParent(*point); }
	void ConvertToParent(BRect* rect) const { *rect = ConvertToParent(*rect); }
	void ConvertFromParent(BPoint* point) const { *point = ConvertFromParent(*point); }
	void ConvertFromParent(BRect* rect) const { *rect = ConvertFromParent(*rect); }
	void ConvertToScreen(BPoint* point) const { *point = ConvertToScreen(*point); }
	void ConvertToScreen(BRect* rect) const { *rect = ConvertToScreen(*rect); }
	void ConvertFromScreen(BPoint* point) const { *point = ConvertFromScreen(*point); }
	void ConvertFromScreen(BRect* rect) const { *rect = ConvertFromScreen(*rect); }

	void Show();
	void Hide();
	bool IsHidden() const; // also when an ancestor is hidden
	bool IsHidden(const BView* lookingFrom) const;

	// Input.
	// The pointer in the view's coordinates and the buttons held now.
	void GetMouse(BPoint* location, uint32* buttons, bool checkMessageQueue = true);
	// B_POINTER_EVENTS: every pointer event (MouseMoved, MouseUp) comes to
	// this view, also outside it and outside the window. Set while a button
	// is down it ends with the release; set with no button it lasts until a
	// zero mask.
	status_t SetMouseEventMask(uint32 mask, uint32 options = 0);
	uint32 EventMask() const { return fEventMask; }

	// Drag and drop (DragAndDrop.cpp). The view's window shows image
	// (taken over; may be null) with offset under the pointer; on release,
	// message goes to the view under the pointer, in any window of the
	// program, with "_drop_point_" in screen coordinates.
	void DragMessage(BMessage* message, BBitmap* image, drawing_mode dragMode, BPoint offset,
	                 BHandler* replyTo = nullptr);
	void DragMessage(BMessage* message, BBitmap* image, BPoint offset, BHandler* replyTo = nullptr);
	void DragMessage(BMessage* message, BRect dragRect, BHandler* replyTo = nullptr);

	// Drawing state.
	void SetViewColor(rgb_color color);
	void SetViewColor(uint8 r, uint8 g, uint8 b, uint8 a = 255)
	{
		SetViewColor(make_color(r, g, b, a));
	}
	rgb_color ViewColor() const { return fViewColor; }
	void SetHighColor(rgb_color color) { fState.high = color; }
	void SetHighColor(uint8 r, uint8 g, uint8 b, uint8 a = 255)
	{
		SetHighColor(make_color(r, g, b, a));
	}
	rgb_color HighColor() const { return fState.high; }
	void SetLowColor(rgb_color color) { fState.low = color; }
	void SetLowColor(uint8 r, uint8 g, uint8 b, uint8 a = 255)
	{
		SetLowColor(make_color(r, g, b, a));
	}
	rgb_color LowColor() const { return fState.low; }
	void SetDrawingMode(drawing_mode mode) { fState.mode = mode; }
	drawing_mode DrawingMode() const { return fState.mode; }
	void SetBlendingMode(source_alpha source, alpha_function function);
	void SetPenSize(float size) { fState.penSize = size; }
	float PenSize() const { return fState.penSize; }
	void MovePenTo(BPoint where) { fPenLocation = where; }
	void MovePenTo(float x, float y) { fPenLocation = BPoint(x, y); }
	void MovePenBy(float dx, float dy) { fPenLocation += BPoint(dx, dy); }
	BPoint PenLocation() const { return fPenLocation; }
	void SetFont(const BFont* font, uint32 mask = 0xffffffff);
	void SetFontSize(float size);
	void GetFont(BFont* font) const;
	float StringWidth(const char* text) const;
	float StringWidth(const char* text, int32 length) const;
	void GetFontHeight(font_height* height) const;
	void TruncateString(BString* text, uint32 mode, float width) const;
	void PushState();
	void PopState();

	// Primitives, in the view's coordinates.
	void StrokeLine(BPoint start, BPoint end, const pattern& p = B_SOLID_HIGH);
	// From the pen position; the pen moves to end.
	void StrokeLine(BPoint end, const pattern& p = B_SOLID_HIGH);
	void StrokeRect(BRect rect, const pattern& p = B_SOLID_HIGH);
	void FillRect(BRect rect, const pattern& p = B_SOLID_HIGH);
	void InvertRect(BRect rect);
	void StrokeRoundRect(BRect rect, float xRadius, float yRadius, const pattern& p = B_SOLID_HIGH);
	void FillRoundRect(BRect rect, float xRadius, float yRadius, const pattern& p = B_SOLID_HIGH);
	void StrokeEllipse(BRect rect, const pattern& p = B_SOLID_HIGH);
	void FillEllipse(BRect rect, const pattern& p = B_SOLID_HIGH);
	void StrokeEllipse(BPoint center, float xRadius, float yRadius,
	                   const pattern& p = B_SOLID_HIGH);
	void FillEllipse(BPoint center, float xRadius, float yRadius, const pattern& p = B_SOLID_HIGH);
	void StrokeArc(BRect rect, float startAngle, float arcAngle, const pattern& p = B_SOLID_HIGH);
	void FillArc(BRect rect, float startAngle, float arcAngle, const pattern& p = B_SOLID_HIGH);
	void StrokeTriangle(BPoint p1, BPoint p2, BPoint p3, const pattern& p = B_SOLID_HIGH);
	void FillTriangle(BPoint p1, BPoint p2, BPoint p3, const pattern& p = B_SOLID_HIGH);
	void StrokePolygon(const BPoint* points, int32 count, bool closed = true,
	                   const pattern& p = B_SOLID_HIGH);
	void FillPolygon(const BPoint* points, int32 count, const pattern& p = B_SOLID_HIGH);
	// Baseline at where (or at the pen); the pen moves past the text.
	void DrawString(const char* text, BPoint where);
	void DrawString(const char* text, int32 length, BPoint where);
	void DrawString(const char* text);
	void DrawString(const char* text, int32 length);
	void DrawBitmap(const BBitmap* bitmap, BPoint where);
	void DrawBitmap(const BBitmap* bitmap);
	void DrawBitmap(const BBitmap* bitmap, BRect destination);
	void DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination);
	void DrawBitmapAsync(const BBitmap* bitmap, BPoint where) { DrawBitmap(bitmap, where); }
	void DrawBitmapAsync(const BBitmap* bitmap, BRect source, BRect destination)
	{
		DrawBitmap(bitmap, source, destination);
	}

	// Background image under Draw: a copy of source of bitmap, placed at
	// destination (following the view's sides as follow says) or tiled over
	// the whole view with B_TILE_BITMAP. The view keeps its own copy.
	void SetViewBitmap(const BBitmap* bitmap, BRect source, BRect destination,
	                   uint32 followFlags = B_FOLLOW_LEFT | B_FOLLOW_TOP,
	                   uint32 options = B_TILE_BITMAP);
	void SetViewBitmap(const BBitmap* bitmap, uint32 followFlags = B_FOLLOW_LEFT | B_FOLLOW_TOP,
	                   uint32 options = B_TILE_BITMAP);
	void ClearViewBitmap();

	void Invalidate(BRect rect);
	void Invalidate();
	// Puts what was drawn on screen now (Flush) and waits for it (Sync).
	void Flush() const;
	void Sync() const;

private:
	friend class BWindow;
	friend class BPrivate::ViewHost;
	friend class BBitmapViewHost;

	void _Attach(BPrivate::ViewHost* host);
	void _Detach();
	void _CallAttached();
	void _CallAllAttached();
	void _CallDetached();
	void _ForgetSubtree();
	void _ParentResized(float dw, float dh);
	void _SetFrame(BRect frame);
	BPoint _HostOrigin() const;
	bool _IsVisibleInTree() const;
	// Prepares the host's painter for this view; false when nothing can
	// be drawn.
	Painter* _BeginDraw();
	void _EndDraw();
	void _ClipRects(std::vector<clipping_rect>& rects) const;
	void _DrawBackground(Painter* painter);

	BPrivate::ViewHost* fHost;
	BView* fParent;
	bool fAttachedCalled;
	bool fAllAttachedCalled;
	// Visible part in host pixels, cached per host geometry generation.
	mutable std::vector<clipping_rect> fClipCache;
	mutable uint32 fClipGeneration;
	std::vector<BView*> fChildren;
	BRect fFrame;
	BPoint fScroll;
	uint32 fResizingMode;
	uint32 fFlags;
	bool fHidden;
	bool fViewColorSet;
	rgb_color fViewColor;
	Painter::State fState;
	std::vector<Painter::State> fStateStack;
	BPoint fPenLocation;
	uint32 fEventMask;
	std::unique_ptr<BBitmap> fViewBitmap;
	BRect fViewBitmapSource;
	BRect fViewBitmapDestination;
	BRect fViewBitmapBounds; // the view's bounds when the bitmap was set
	uint32 fViewBitmapFollow;
	uint32 fViewBitmapOptions;
};

#endif
