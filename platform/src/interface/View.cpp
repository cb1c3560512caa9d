/*
 * Implements the view tree: parent and child links, attachment to a window through a shared
 * ViewHost, geometry, focus, clipping and drawing. AddChild and RemoveChild hand the host to a
 * whole subtree or take it away, and run the attach and detach hooks in a fixed order. A view's
 * frame is in its parent's coordinates, and _HostOrigin sums frames and scroll offsets up to the
 * host's space, where invalidation and painting take place. Drawing calls go through _BeginDraw,
 * which loads the view's state and visible rectangles into the host's painter, and _EndDraw, which
 * reports the clip's bounding box. Cached clip rectangles stay in use until the host's generation
 * changes, so moves, scrolling and tree changes are reported through GeometryChanged.
 */
#include <View.h>

#include "ViewHost.h"

#include <Bitmap.h>
#include <Message.h>
#include <Window.h>
#include <server/DisplayServer.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using BPrivate::ViewHost;

namespace {

// Halves round up on both sides of zero: 2.5 becomes 3 and -2.5 becomes -2.
inline int32 DevCoord(float v)
{
	return (int32)floorf(v + 0.5f);
}

clipping_rect ToDev(BRect r)
{
	clipping_rect c = {DevCoord(r.left), DevCoord(r.top), DevCoord(r.right), DevCoord(r.bottom)};
	return c;
}

// Edges are inclusive, so left equal to right is still one pixel wide.
bool Empty(const clipping_rect& c)
{
	return c.left > c.right || c.top > c.bottom;
}

clipping_rect Intersect(const clipping_rect& a, const clipping_rect& b)
{
	clipping_rect c = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
	                   std::min(a.bottom, b.bottom)};
	return c;
}

// Takes cut out of every rect of region.
void Subtract(std::vector<clipping_rect>& region, const clipping_rect& cut)
{
	if (Empty(cut))
		return;
	std::vector<clipping_rect> out;
	out.reserve(region.size() + 4);
	for (const clipping_rect& r : region) {
		clipping_rect i = Intersect(r, cut);
		if (Empty(i)) {
			out.push_back(r);
			continue;
		}
		// What is left of r forms up to four pieces that do not overlap: full-width strips above
		// and below, then the sides at the height of the cut. Cutting 3..5 by 3..5 out of 0..9 by
		// 0..9 leaves rows 0..2 and 6..9, and columns 0..2 and 6..9 of rows 3..5.
		if (r.top < i.top)
			out.push_back({r.left, r.top, r.right, i.top - 1});
		if (i.bottom < r.bottom)
			out.push_back({r.left, i.bottom + 1, r.right, r.bottom});
		if (r.left < i.left)
			out.push_back({r.left, i.top, i.left - 1, i.bottom});
		if (i.right < r.right)
			out.push_back({i.right + 1, i.top, r.right, i.bottom});
	}
	region.swap(out);
}

// New position of one edge when the parent grows by delta, by its rule.
float FollowEdge(uint32 rule, float value, float delta, bool farEdgeRule)
{
	switch (rule) {
		case _VIEW_RIGHT_:
		case _VIEW_BOTTOM_:
			return value + delta;
		case _VIEW_CENTER_:
			return value + delta / 2;
		case _VIEW_LEFT_ | _VIEW_RIGHT_: // B_FOLLOW_LEFT | B_FOLLOW_RIGHT
			// Following both sides pins the near edge and moves the far one, which stretches the
			// view.
			return farEdgeRule ? value + delta : value;
		default:
			return value;
	}
}

// mode packs one four-bit rule for each edge, from the high end: left, top, right, bottom. With
// the centre rule on both side edges, a parent 20 wider moves each by 10 and the width stays the
// same.
BRect FollowRect(uint32 mode, BRect r, float dw, float dh)
{
	BRect out = r;
	out.left = FollowEdge((mode >> 12) & 0xf, r.left, dw, false);
	out.right = FollowEdge((mode >> 4) & 0xf, r.right, dw, true);
	out.top = FollowEdge((mode >> 8) & 0xf, r.top, dh, false);
	out.bottom = FollowEdge(mode & 0xf, r.bottom, dh, true);
	return out;
}

} // namespace

BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
    : BHandler(name), fHost(nullptr), fParent(nullptr), fAttachedCalled(false),
      fAllAttachedCalled(false), fClipGeneration(0), fFrame(frame), fResizingMode(resizingMode),
      fFlags(flags), fHidden(false), fViewColorSet(false), fViewColor(make_color(255, 255, 255)),
      fEventMask(0), fViewBitmapFollow(0), fViewBitmapOptions(0)
{
}

BView::~BView()
{
	// Detaches from the tree while the children are still linked. By now the derived parts are
	// gone, so the hooks run for this view are BView's own empty ones.
	if (fParent != nullptr)
		fParent->RemoveChild(this);
	// RemoveChild shortens fChildren, so the loop takes the last child until none is left instead
	// of iterating.
	while (!fChildren.empty()) {
		BView* child = fChildren.back();
		RemoveChild(child);
		delete child;
	}
}

void BView::AttachedToWindow() {}
void BView::AllAttached() {}
void BView::DetachedFromWindow() {}
void BView::AllDetached() {}
void BView::Draw(BRect) {}
void BView::MouseDown(BPoint) {}
void BView::MouseUp(BPoint) {}
void BView::MouseMoved(BPoint, uint32, const BMessage*) {}
void BView::KeyUp(const char*, int32) {}
void BView::FrameResized(float, float) {}
void BView::FrameMoved(BPoint) {}
void BView::Pulse() {}
void BView::WindowActivated(bool) {}

void BView::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes > 0 && bytes[0] == B_TAB) {
		if (BWindow* window = Window())
			window->_Navigate((modifiers() & B_SHIFT_KEY) != 0);
	}
}

void BView::MessageReceived(BMessage* message)
{
	BHandler::MessageReceived(message);
}

void BView::MakeFocus(bool focus)
{
	BWindow* window = Window();
	if (window == nullptr)
		return;
	if (focus) {
		if (window->fFocus == this)
			return;
		BView* old = window->fFocus;
		// The new focus is stored before the old view is told, so the old view's MakeFocus(false)
		// finds itself already replaced and does not clear the new one.
		window->fFocus = this;
		if (old != nullptr)
			old->MakeFocus(false);
	} else if (window->fFocus == this) {
		window->fFocus = nullptr;
	}
}

bool BView::IsFocus() const
{
	BWindow* window = Window();
	return window != nullptr && window->fFocus == this;
}

// #pragma mark - tree

BWindow* BView::Window() const
{
	return fHost != nullptr ? fHost->Window() : nullptr;
}

void BView::AddChild(BView* child, BView* before)
{
	// A child that already has a parent is refused, not moved; it has to be removed from there
	// first.
	if (child == nullptr || child->fParent != nullptr || child == this)
		return;
	// A null before, or one that is not a child here, gives end(), so the new child is added last,
	// on top of its siblings.
	auto pos = std::find(fChildren.begin(), fChildren.end(), before);
	fChildren.insert(pos, child);
	child->fParent = this;
	// The parent's colour is copied once, at this moment; later changes to the parent do not reach
	// the child.
	if (!child->fViewColorSet)
		child->fViewColor = fViewColor;
	child->SetNextHandler(this);
	if (fHost != nullptr) {
		// The whole subtree gets its host before a hook runs, so AttachedToWindow can already use
		// Window() and find its children attached.
		child->_Attach(fHost);
		fHost->GeometryChanged();
		child->_CallAttached();
		child->_CallAllAttached();
		child->Invalidate();
	}
}

bool BView::RemoveChild(BView* child)
{
	if (child == nullptr || child->fParent != this)
		return false;
	ViewHost* host = fHost;
	if (host != nullptr) {
		BRect frame = ConvertToParent(child->Frame()); // for the repaint below
		(void)frame;
		// These steps need the child still linked: its position is summed over its parents, the
		// host is reached through its fHost, and the detach hooks can still use Window().
		child->Invalidate();
		child->_CallDetached();
		child->_ForgetSubtree();
	}
	fChildren.erase(std::find(fChildren.begin(), fChildren.end(), child));
	// Cleared before _Detach, which sets the next handler from fParent and so leaves the removed
	// child without one.
	child->fParent = nullptr;
	child->SetNextHandler(nullptr);
	if (host != nullptr) {
		child->_Detach();
		host->GeometryChanged();
	}
	return true;
}

bool BView::RemoveSelf()
{
	return fParent != nullptr && fParent->RemoveChild(this);
}

BView* BView::ChildAt(int32 index) const
{
	if (index < 0 || index >= (int32)fChildren.size())
		return nullptr;
	return fChildren[index];
}

// Later siblings lie above earlier ones, as _ClipRects takes them, so this is the view just above.
BView* BView::NextSibling() const
{
	if (fParent == nullptr)
		return nullptr;
	auto& siblings = fParent->fChildren;
	auto it = std::find(siblings.begin(), siblings.end(), this);
	return it != siblings.end() && it + 1 != siblings.end() ? *(it + 1) : nullptr;
}

BView* BView::PreviousSibling() const
{
	if (fParent == nullptr)
		return nullptr;
	auto& siblings = fParent->fChildren;
	auto it = std::find(siblings.begin(), siblings.end(), this);
	return it != siblings.end() && it != siblings.begin() ? *(it - 1) : nullptr;
}

// Searches depth first, starting with this view itself, and returns the first match.
BView* BView::FindView(const char* name) const
{
	if (name == nullptr)
		return nullptr;
	if (Name() != nullptr && strcmp(Name(), name) == 0)
		return const_cast<BView*>(this);
	for (BView* child : fChildren) {
		if (BView* found = child->FindView(name))
			return found;
	}
	return nullptr;
}

void BView::_Attach(ViewHost* host)
{
	fHost = host;
	if (BWindow* window = host->Window()) {
		window->AddHandler(this);
		// Messages a view does not handle climb from parent to parent, and from the topmost view
		// to the window.
		SetNextHandler(fParent != nullptr ? (BHandler*)fParent : (BHandler*)window);
	}
	for (BView* child : fChildren)
		child->_Attach(host);
}

void BView::_Detach()
{
	for (BView* child : fChildren)
		child->_Detach();
	if (BWindow* window = fHost != nullptr ? fHost->Window() : nullptr) {
		window->RemoveHandler(this);
		SetNextHandler(fParent);
	}
	fHost = nullptr;
	// Resetting both flags lets the hooks run again when the view is attached the next time.
	fAttachedCalled = false;
	fAllAttachedCalled = false;
}

void BView::_CallAttached()
{
	if (fAttachedCalled || fHost == nullptr)
		return;
	fAttachedCalled = true;
	AttachedToWindow();
	// Works on a copy, because a hook may add or remove children and upset the iteration. A child
	// no longer under this view is skipped, and one added meanwhile was served by AddChild.
	std::vector<BView*> children = fChildren;
	for (BView* child : children) {
		if (child->fParent == this)
			child->_CallAttached();
	}
}

// Goes through the children first, so a view's AllAttached runs after those of its subtree, the
// reverse of _CallAttached.
void BView::_CallAllAttached()
{
	if (fAllAttachedCalled || fHost == nullptr)
		return;
	fAllAttachedCalled = true;
	std::vector<BView*> children = fChildren;
	for (BView* child : children) {
		if (child->fParent == this)
			child->_CallAllAttached();
	}
	AllAttached();
}

// DetachedFromWindow runs from the top down and AllDetached from the bottom up, while the views
// still have their host.
void BView::_CallDetached()
{
	DetachedFromWindow();
	std::vector<BView*> children = fChildren;
	for (BView* child : children)
		child->_CallDetached();
	AllDetached();
}

// Has to run before _Detach clears fHost, or the host would not be told.
void BView::_ForgetSubtree()
{
	if (fHost != nullptr)
		fHost->ViewRemoved(this);
	for (BView* child : fChildren)
		child->_ForgetSubtree();
}

// #pragma mark - geometry

BRect BView::Bounds() const
{
	// The scroll offset is the top left corner: a view scrolled by (0, 20) shows its content from
	// y = 20 on.
	return BRect(fScroll.x, fScroll.y, fScroll.x + fFrame.Width(), fScroll.y + fFrame.Height());
}

// Gives the place of this view's point (0, 0) in the host. A view at (10, 5) scrolled by (0, 20),
// in an unscrolled parent at (100, 100), gives (110, 85).
BPoint BView::_HostOrigin() const
{
	BPoint origin = fFrame.LeftTop() - fScroll;
	for (const BView* v = fParent; v != nullptr; v = v->fParent)
		origin += v->fFrame.LeftTop() - v->fScroll;
	return origin;
}

// MoveTo, ResizeTo and the parent's resizing all end here. The old area is invalidated while
// fFrame still holds it, the new one after the children have followed.
void BView::_SetFrame(BRect frame)
{
	BRect old = fFrame;
	if (old == frame)
		return;
	if (fParent != nullptr && fHost != nullptr)
		Invalidate(); // where it was
	fFrame = frame;
	if (fHost != nullptr)
		fHost->GeometryChanged();
	float dw = frame.Width() - old.Width();
	float dh = frame.Height() - old.Height();
	// A plain move leaves the children alone, since their frames are relative to this view.
	// Resizing adjusts them even without a host.
	if (dw != 0 || dh != 0) {
		std::vector<BView*> children = fChildren;
		for (BView* child : children)
			child->_ParentResized(dw, dh);
	}
	if (fHost != nullptr) {
		Invalidate();
		// The frame hooks are called only for views with B_FRAME_EVENTS, after the whole subtree
		// has its new geometry.
		if ((fFlags & B_FRAME_EVENTS) != 0) {
			if (old.LeftTop() != frame.LeftTop())
				FrameMoved(frame.LeftTop());
			if (dw != 0 || dh != 0)
				FrameResized(frame.Width(), frame.Height());
		}
	}
}

void BView::_ParentResized(float dw, float dh)
{
	_SetFrame(FollowRect(fResizingMode, fFrame, dw, dh));
}

void BView::MoveBy(float dx, float dy)
{
	_SetFrame(fFrame.OffsetByCopy(dx, dy));
}

void BView::MoveTo(BPoint where)
{
	_SetFrame(fFrame.OffsetToCopy(where));
}

void BView::ResizeBy(float dw, float dh)
{
	ResizeTo(fFrame.Width() + dw, fFrame.Height() + dh);
}

// Sizes are distances between inclusive edges, so a width of 9 covers ten pixels.
void BView::ResizeTo(float width, float height)
{
	BRect frame = fFrame;
	frame.right = frame.left + width;
	frame.bottom = frame.top + height;
	_SetFrame(frame);
}

void BView::ScrollBy(float dx, float dy)
{
	ScrollTo(fScroll + BPoint(dx, dy));
}

void BView::ScrollTo(BPoint where)
{
	if (where == fScroll)
		return;
	fScroll = where;
	if (fHost != nullptr) {
		fHost->GeometryChanged();
		Invalidate();
	}
}

void BView::SetFlags(uint32 flags)
{
	fFlags = flags;
}

// The corner of the bounds lands on the corner of the frame: with a frame at (10, 5) and a scroll
// of (0, 20), point (0, 20) becomes (10, 5).
BPoint BView::ConvertToParent(BPoint point) const
{
	return point - fScroll + fFrame.LeftTop();
}

BRect BView::ConvertToParent(BRect rect) const
{
	BPoint d = fFrame.LeftTop() - fScroll;
	return rect.OffsetByCopy(d.x, d.y);
}

BPoint BView::ConvertFromParent(BPoint point) const
{
	return point + fScroll - fFrame.LeftTop();
}

BRect BView::ConvertFromParent(BRect rect) const
{
	BPoint d = fScroll - fFrame.LeftTop();
	return rect.OffsetByCopy(d.x, d.y);
}

BPoint BView::ConvertToScreen(BPoint point) const
{
	// Without a host the result is relative to the topmost view of the tree.
	BPoint screen = fHost != nullptr ? fHost->ScreenOrigin() : B_ORIGIN;
	return point + _HostOrigin() + screen;
}

BRect BView::ConvertToScreen(BRect rect) const
{
	BPoint d = ConvertToScreen(B_ORIGIN);
	return rect.OffsetByCopy(d.x, d.y);
}

BPoint BView::ConvertFromScreen(BPoint point) const
{
	return point - ConvertToScreen(B_ORIGIN);
}

BRect BView::ConvertFromScreen(BRect rect) const
{
	BPoint d = ConvertToScreen(B_ORIGIN);
	return rect.OffsetByCopy(-d.x, -d.y);
}

void BView::Show()
{
	if (!fHidden)
		return;
	fHidden = false;
	if (fHost != nullptr) {
		fHost->GeometryChanged();
		Invalidate();
	}
}

void BView::Hide()
{
	if (fHidden)
		return;
	// Marks the area for repainting, so that what lies behind the view shows up.
	if (fHost != nullptr)
		Invalidate();
	fHidden = true;
	if (fHost != nullptr)
		fHost->GeometryChanged();
}

// Checks this view and its ancestors but stops before lookingFrom, whose own hidden state does not
// count.
bool BView::IsHidden(const BView* lookingFrom) const
{
	for (const BView* v = this; v != nullptr && v != lookingFrom; v = v->fParent) {
		if (v->fHidden)
			return true;
	}
	return false;
}

bool BView::IsHidden() const
{
	if (IsHidden(nullptr))
		return true;
	BWindow* window = Window();
	return window != nullptr && window->IsHidden();
}

// Unlike IsHidden(), this leaves the window's own state out.
bool BView::_IsVisibleInTree() const
{
	return !IsHidden(nullptr);
}

// #pragma mark - input

void BView::GetMouse(BPoint* location, uint32* buttons, bool)
{
	BPoint screen;
	int32 held = 0;
	// Without a window the pointer is not asked for; the caller gets the origin and no buttons.
	if (Window() != nullptr)
		BPrivate::DisplayServer::Default()->GetPointer(&screen, &held);
	if (location != nullptr)
		*location = Window() != nullptr ? ConvertFromScreen(screen) : B_ORIGIN;
	if (buttons != nullptr)
		*buttons = (uint32)held;
}

// Needs a window, since the window keeps the capture. The second argument is ignored.
status_t BView::SetMouseEventMask(uint32 mask, uint32)
{
	BWindow* window = Window();
	if (window == nullptr)
		return B_ERROR;
	fEventMask = mask;
	window->_SetCapture(this, mask);
	return B_OK;
}

// #pragma mark - state

void BView::SetViewColor(rgb_color color)
{
	// Does not repaint by itself. Once a colour is set here, AddChild no longer passes the
	// parent's down.
	fViewColor = color;
	fViewColorSet = true;
}

void BView::SetBlendingMode(source_alpha source, alpha_function function)
{
	fState.alphaSource = source;
	fState.alphaFunction = function;
}

void BView::SetFont(const BFont* font, uint32 mask)
{
	if (font == nullptr)
		return;
	// Other masks copy the whole font.
	if (mask == 0x2) // size only
		fState.font.SetSize(font->Size());
	else
		fState.font = *font;
}

void BView::SetFontSize(float size)
{
	fState.font.SetSize(size);
}

void BView::GetFont(BFont* font) const
{
	if (font != nullptr)
		*font = fState.font;
}

float BView::StringWidth(const char* text) const
{
	return text != nullptr ? fState.font.StringWidth(text) : 0;
}

float BView::StringWidth(const char* text, int32 length) const
{
	return text != nullptr ? fState.font.StringWidth(text, length) : 0;
}

void BView::GetFontHeight(font_height* height) const
{
	fState.font.GetHeight(height);
}

void BView::TruncateString(BString* text, uint32 mode, float width) const
{
	fState.font.TruncateString(text, mode, width);
}

void BView::PushState()
{
	// The origin field is free to carry the pen, because _BeginDraw fills in the real origin in
	// its own copy of the state.
	Painter::State saved = fState;
	saved.origin = fPenLocation; // the pen travels with the state
	fStateStack.push_back(saved);
}

void BView::PopState()
{
	// A call without a matching PushState changes nothing.
	if (fStateStack.empty())
		return;
	fState = fStateStack.back();
	fPenLocation = fState.origin;
	fState.origin = B_ORIGIN;
	fStateStack.pop_back();
}

// #pragma mark - drawing

void BView::_ClipRects(std::vector<clipping_rect>& rects) const
{
	rects.clear();
	if (fHost == nullptr || IsHidden(nullptr))
		return;
	// The cached list holds while the host's generation is the same. Hiding is tested before this,
	// on every call.
	if (fClipGeneration == fHost->Generation()) {
		rects = fClipCache;
	} else {
		BPoint origin = _HostOrigin();
		clipping_rect visible = ToDev(Bounds().OffsetByCopy(origin.x, origin.y));
		// Within every ancestor.
		BPoint parentOrigin = origin + fScroll - fFrame.LeftTop();
		// Each step adds the scroll offset and takes off the frame's corner, undoing one step of
		// _HostOrigin: (110, 85) from the example there becomes (100, 100), the origin of the
		// parent.
		for (const BView* v = fParent; v != nullptr; v = v->fParent) {
			clipping_rect pr = ToDev(v->Bounds().OffsetByCopy(parentOrigin.x, parentOrigin.y));
			visible = Intersect(visible, pr);
			parentOrigin = parentOrigin + v->fScroll - v->fFrame.LeftTop();
		}
		if (!Empty(visible))
			rects.push_back(visible);
		// Children and the siblings above cover parts of it.
		if ((fFlags & B_DRAW_ON_CHILDREN) == 0) {
			// Child frames are in this view's coordinates, so adding the origin is enough.
			for (const BView* child : fChildren) {
				if (!child->fHidden)
					Subtract(rects, ToDev(child->fFrame.OffsetByCopy(origin.x, origin.y)));
			}
		}
		const BView* level = this;
		BPoint levelParentOrigin = origin + fScroll - fFrame.LeftTop();
		// Climbs the tree: siblings after the view in its parent's list lie above it, and so do
		// those of each ancestor. It stops early once nothing is left to cover.
		while (level->fParent != nullptr && !rects.empty()) {
			const BView* parent = level->fParent;
			auto it = std::find(parent->fChildren.begin(), parent->fChildren.end(), level);
			for (++it; it != parent->fChildren.end(); ++it) {
				if (!(*it)->fHidden) {
					Subtract(rects, ToDev((*it)->fFrame.OffsetByCopy(levelParentOrigin.x,
					                                                 levelParentOrigin.y)));
				}
			}
			levelParentOrigin = levelParentOrigin + parent->fScroll - parent->fFrame.LeftTop();
			level = parent;
		}
		// Stored before the update rectangle is applied, so the cache stays usable for drawing
		// outside that update.
		fClipCache = rects;
		fClipGeneration = fHost->Generation();
	}
	if (fHost->fInUpdate) {
		clipping_rect update = ToDev(fHost->fUpdateRect);
		std::vector<clipping_rect> clipped;
		for (const clipping_rect& r : rects) {
			clipping_rect i = Intersect(r, update);
			if (!Empty(i))
				clipped.push_back(i);
		}
		rects.swap(clipped);
	}
}

// Returns the shared painter set up for this view, or null when there is no host, no target or
// nothing visible. _EndDraw may follow only a non-null result, as it uses fHost without a check.
Painter* BView::_BeginDraw()
{
	if (fHost == nullptr)
		return nullptr;
	Painter& painter = fHost->GetPainter();
	if (!painter.HasTarget())
		return nullptr;
	std::vector<clipping_rect> rects;
	_ClipRects(rects);
	if (rects.empty())
		return nullptr;
	Painter::State state = fState;
	state.origin = _HostOrigin();
	state.clip.swap(rects);
	state.clipAll = false;
	painter.SetState(state);
	return &painter;
}

// Reports the box around the visible rectangles, not the shape just drawn, so the area may be
// larger than what was touched.
void BView::_EndDraw()
{
	Painter& painter = fHost->GetPainter();
	const std::vector<clipping_rect>& rects = painter.CurrentState().clip;
	if (rects.empty())
		return;
	clipping_rect box = rects[0];
	for (const clipping_rect& r : rects) {
		box.left = std::min(box.left, r.left);
		box.top = std::min(box.top, r.top);
		box.right = std::max(box.right, r.right);
		box.bottom = std::max(box.bottom, r.bottom);
	}
	fHost->Drawn(box);
}

// Skips the call, and with it the evaluation of the arguments, when nothing can be drawn. The loop
// around it makes the macro a single statement.
#define DRAW_WITH(call)                                                                            \
	do {                                                                                           \
		if (Painter* painter = _BeginDraw()) {                                                     \
			painter->call;                                                                         \
			_EndDraw();                                                                            \
		}                                                                                          \
	} while (0)

void BView::StrokeLine(BPoint start, BPoint end, const pattern& p)
{
	DRAW_WITH(StrokeLine(start, end, p));
	// The pen moves even when the line was clipped away, so a chain of lines continues from the
	// right place.
	fPenLocation = end;
}

void BView::StrokeLine(BPoint end, const pattern& p)
{
	StrokeLine(fPenLocation, end, p);
}

void BView::StrokeRect(BRect rect, const pattern& p)
{
	DRAW_WITH(StrokeRect(rect, p));
}

void BView::FillRect(BRect rect, const pattern& p)
{
	DRAW_WITH(FillRect(rect, p));
}

void BView::InvertRect(BRect rect)
{
	DRAW_WITH(InvertRect(rect));
}

void BView::StrokeRoundRect(BRect rect, float xRadius, float yRadius, const pattern& p)
{
	DRAW_WITH(StrokeRoundRect(rect, xRadius, yRadius, p));
}

void BView::FillRoundRect(BRect rect, float xRadius, float yRadius, const pattern& p)
{
	DRAW_WITH(FillRoundRect(rect, xRadius, yRadius, p));
}

void BView::StrokeEllipse(BRect rect, const pattern& p)
{
	DRAW_WITH(StrokeEllipse(rect, p));
}

void BView::FillEllipse(BRect rect, const pattern& p)
{
	DRAW_WITH(FillEllipse(rect, p));
}

void BView::StrokeEllipse(BPoint center, float xRadius, float yRadius, const pattern& p)
{
	DRAW_WITH(StrokeEllipse(center, xRadius, yRadius, p));
}

void BView::FillEllipse(BPoint center, float xRadius, float yRadius, const pattern& p)
{
	DRAW_WITH(FillEllipse(center, xRadius, yRadius, p));
}

void BView::StrokeArc(BRect rect, float startAngle, float arcAngle, const pattern& p)
{
	DRAW_WITH(StrokeArc(rect, startAngle, arcAngle, p));
}

void BView::FillArc(BRect rect, float startAngle, float arcAngle, const pattern& p)
{
	DRAW_WITH(FillArc(rect, startAngle, arcAngle, p));
}

void BView::StrokeTriangle(BPoint p1, BPoint p2, BPoint p3, const pattern& p)
{
	DRAW_WITH(StrokeTriangle(p1, p2, p3, p));
}

void BView::FillTriangle(BPoint p1, BPoint p2, BPoint p3, const pattern& p)
{
	DRAW_WITH(FillTriangle(p1, p2, p3, p));
}

void BView::StrokePolygon(const BPoint* points, int32 count, bool closed, const pattern& p)
{
	DRAW_WITH(StrokePolygon(points, count, closed, p));
}

void BView::FillPolygon(const BPoint* points, int32 count, const pattern& p)
{
	DRAW_WITH(FillPolygon(points, count, p));
}

void BView::DrawString(const char* text, int32 length, BPoint where)
{
	if (text == nullptr)
		return;
	if (Painter* painter = _BeginDraw()) {
		fPenLocation = painter->DrawString(text, where, length);
		_EndDraw();
	} else {
		// Nothing could be drawn, but the pen still advances by the measured width, so text drawn
		// after this starts in the same place.
		fPenLocation = where + BPoint(fState.font.StringWidth(text, length), 0);
	}
}

void BView::DrawString(const char* text, BPoint where)
{
	DrawString(text, -1, where);
}

void BView::DrawString(const char* text)
{
	DrawString(text, -1, fPenLocation);
}

void BView::DrawString(const char* text, int32 length)
{
	DrawString(text, length, fPenLocation);
}

void BView::DrawBitmap(const BBitmap* bitmap, BPoint where)
{
	if (bitmap == nullptr)
		return;
	DRAW_WITH(DrawBitmap(bitmap, where));
}

void BView::DrawBitmap(const BBitmap* bitmap)
{
	DrawBitmap(bitmap, fPenLocation);
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect destination)
{
	if (bitmap == nullptr)
		return;
	// The source is the whole bitmap, moved to the origin; the destination may differ from it in
	// size.
	BRect source = bitmap->Bounds().OffsetToCopy(B_ORIGIN);
	DRAW_WITH(DrawBitmap(bitmap, source, destination));
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination)
{
	if (bitmap == nullptr)
		return;
	DRAW_WITH(DrawBitmap(bitmap, source, destination));
}

void BView::SetViewBitmap(const BBitmap* bitmap, BRect source, BRect destination,
                          uint32 followFlags, uint32 options)
{
	// A missing or unusable bitmap takes the present one away.
	if (bitmap == nullptr || bitmap->InitCheck() != B_OK) {
		ClearViewBitmap();
		return;
	}
	// The view holds a BBitmap of its own, so the pointer passed in is not kept.
	fViewBitmap.reset(new BBitmap(bitmap));
	fViewBitmapSource = source;
	fViewBitmapDestination = destination;
	// Remembers the size at this moment, from which _DrawBackground works out how far the view has
	// grown.
	fViewBitmapBounds = Bounds();
	fViewBitmapFollow = followFlags;
	fViewBitmapOptions = options;
	Invalidate();
}

void BView::SetViewBitmap(const BBitmap* bitmap, uint32 followFlags, uint32 options)
{
	// Tested before Bounds() is called on it below.
	if (bitmap == nullptr) {
		ClearViewBitmap();
		return;
	}
	BRect all = bitmap->Bounds().OffsetToCopy(B_ORIGIN);
	SetViewBitmap(bitmap, all, all, followFlags, options);
}

void BView::ClearViewBitmap()
{
	if (!fViewBitmap)
		return;
	fViewBitmap.reset();
	Invalidate();
}

// Paints the view colour and the view bitmap under Draw (painter prepared).
void BView::_DrawBackground(Painter* painter)
{
	BRect bounds = Bounds();
	// With the transparent colour nothing is filled, and earlier content stays under the drawing.
	if (fViewColor != B_TRANSPARENT_COLOR) {
		painter->SetDrawingMode(B_OP_COPY);
		painter->SetHighColor(fViewColor);
		painter->FillRect(bounds);
	}
	if (fViewBitmap) {
		painter->SetDrawingMode(B_OP_COPY);
		if ((fViewBitmapOptions & B_TILE_BITMAP) != 0) {
			painter->TileBitmap(fViewBitmap.get(), fViewBitmapSource, bounds,
			                    fViewBitmapDestination.LeftTop());
		} else {
			// The bitmap follows the view's growth by the same rules as a child view: set at a
			// width of 100 and drawn at 140, one that follows the right side sits 40 further
			// right.
			float dw = bounds.Width() - fViewBitmapBounds.Width();
			float dh = bounds.Height() - fViewBitmapBounds.Height();
			BRect destination = FollowRect(fViewBitmapFollow, fViewBitmapDestination, dw, dh);
			painter->DrawBitmap(fViewBitmap.get(), fViewBitmapSource, destination);
		}
	}
	// Gives the painter back the view's own mode and colour, which Draw expects.
	painter->SetDrawingMode(fState.mode);
	painter->SetHighColor(fState.high);
}

void BView::Invalidate(BRect rect)
{
	// Empty rectangles and detached views are ignored, so callers may invalidate at any time.
	if (fHost == nullptr || !rect.IsValid())
		return;
	BPoint origin = _HostOrigin();
	fHost->Invalidate(rect.OffsetByCopy(origin.x, origin.y));
}

void BView::Invalidate()
{
	Invalidate(Bounds());
}

void BView::Flush() const
{
	if (fHost != nullptr)
		fHost->Flush();
}

void BView::Sync() const
{
	if (fHost != nullptr)
		fHost->Flush();
}
