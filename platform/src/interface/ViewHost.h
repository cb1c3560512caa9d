// What a view tree draws into: a window's backbuffer or a bitmap's pixels.
// Private to the interface kit.
#ifndef _INTERFACE_VIEW_HOST_H
#define _INTERFACE_VIEW_HOST_H

#include <Painter.h>
#include <Rect.h>

#include <vector>

class BView;
class BWindow;

namespace BPrivate {

class ViewHost {
public:
	virtual ~ViewHost() {}

	// The root of the tree; its frame is the host's bounds.
	BView* Root() const { return fRoot; }
	Painter& GetPainter() { return fPainter; }
	// The window, or null for a bitmap.
	virtual BWindow* Window() const { return nullptr; }
	// Where the host's (0, 0) is on screen.
	virtual BPoint ScreenOrigin() const { return B_ORIGIN; }
	// Pixels changed in rect (buffer coordinates).
	virtual void Drawn(const clipping_rect&) {}
	// Asks for a later Draw of rect (host coordinates).
	virtual void Invalidate(BRect) {}
	virtual void Flush() {}
	// A view is leaving the tree (focus, pointer and capture forget it).
	virtual void ViewRemoved(BView*) {}

	// Geometry of some view changed: cached clipping is stale.
	void GeometryChanged() { fGeneration++; }
	uint32 Generation() const { return fGeneration; }

	// Set while Draw runs for an update: the rect being updated (host
	// coordinates), which also clips.
	bool fInUpdate = false;
	BRect fUpdateRect;
	// The view the painter is prepared for (and at which generation).
	const BView* fPreparedView = nullptr;
	uint32 fPreparedGeneration = 0;

protected:
	BView* fRoot = nullptr;
	Painter fPainter;
	uint32 fGeneration = 1;
};

} // namespace BPrivate

#endif
