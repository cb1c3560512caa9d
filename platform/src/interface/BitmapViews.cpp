// Views drawing into a BBitmap built with B_BITMAP_ACCEPTS_VIEWS. The bitmap
// keeps a root view covering its pixels; its children draw straight into
// the bitmap's bits while the bitmap is locked. Nothing is queued, so Sync
// has nothing to wait for.
#include <Bitmap.h>
#include <Locker.h>
#include <View.h>

#include "ViewHost.h"

// Stands in for a window: it owns the root view, the lock and the painter that the bitmap's views
// use. The bitmap holds it through fViewHost and frees it through fViewHostRelease.
class BBitmapViewHost : public BPrivate::ViewHost {
public:
	explicit BBitmapViewHost(BBitmap* bitmap) : fLock("bitmap views")
	{
		BRect bounds(0, 0, bitmap->PixelWidth() - 1, bitmap->PixelHeight() - 1);
		fRoot = new BView(bounds, "bitmap root", B_FOLLOW_ALL, 0);
		fRoot->_Attach(this);
		// Only the 32-bit colour spaces give the painter a target.
		if (bitmap->ColorSpace() == B_RGB32 || bitmap->ColorSpace() == B_RGBA32)
			fPainter.SetTarget(bitmap);
	}

	~BBitmapViewHost() override
	{
		fLock.Lock();
		// Children still attached belong to the bitmap and die with it. Each is unhooked before it
		// is deleted, so the root never holds a dead pointer.
		while (fRoot->CountChildren() > 0) {
			BView* child = fRoot->ChildAt(fRoot->CountChildren() - 1);
			fRoot->RemoveChild(child);
			delete child;
		}
		fRoot->_Detach();
		delete fRoot;
		fLock.Unlock();
	}

	static void Release(BBitmapViewHost* host) { delete host; }

	// Returns the bitmap's host, building it on first demand if create is set. The result is null
	// for a bitmap that failed to initialise or was made without B_BITMAP_ACCEPTS_VIEWS, so
	// callers have to test it.
	static BBitmapViewHost* For(const BBitmap* bitmap, bool create)
	{
		if (bitmap->fViewHost == nullptr && create &&
		    (bitmap->Flags() & B_BITMAP_ACCEPTS_VIEWS) != 0 && bitmap->InitCheck() == B_OK) {
			BBitmap* mutableBitmap = const_cast<BBitmap*>(bitmap);
			mutableBitmap->fViewHost = new BBitmapViewHost(mutableBitmap);
			mutableBitmap->fViewHostRelease = &BBitmapViewHost::Release;
		}
		return bitmap->fViewHost;
	}

	BLocker fLock;
};

// Does nothing if the bitmap takes no views; the view then still belongs to the caller.
void BBitmap::AddChild(BView* view)
{
	if (BBitmapViewHost* host = BBitmapViewHost::For(this, true)) {
		host->fLock.Lock();
		host->Root()->AddChild(view);
		host->fLock.Unlock();
	}
}

// Only unhooks the view; deleting it is then up to the caller.
bool BBitmap::RemoveChild(BView* view)
{
	BBitmapViewHost* host = BBitmapViewHost::For(this, false);
	if (host == nullptr)
		return false;
	host->fLock.Lock();
	bool removed = host->Root()->RemoveChild(view);
	host->fLock.Unlock();
	return removed;
}

int32 BBitmap::CountChildren() const
{
	BBitmapViewHost* host = BBitmapViewHost::For(this, false);
	return host != nullptr ? host->Root()->CountChildren() : 0;
}

BView* BBitmap::ChildAt(int32 index) const
{
	BBitmapViewHost* host = BBitmapViewHost::For(this, false);
	return host != nullptr ? host->Root()->ChildAt(index) : nullptr;
}

BView* BBitmap::FindView(const char* name) const
{
	BBitmapViewHost* host = BBitmapViewHost::For(this, false);
	if (host == nullptr)
		return nullptr;
	// Asks the children rather than the root, so the internal root view is never returned.
	for (int32 i = 0; i < host->Root()->CountChildren(); i++) {
		if (BView* found = host->Root()->ChildAt(i)->FindView(name))
			return found;
	}
	return nullptr;
}

// Walks down from the root, each time into the topmost visible child under the point, until no
// child is hit. The root itself counts as no hit and gives nullptr.
BView* BBitmap::FindView(BPoint point) const
{
	BBitmapViewHost* host = BBitmapViewHost::For(this, false);
	if (host == nullptr)
		return nullptr;
	BView* view = host->Root();
	for (;;) {
		BView* hit = nullptr;
		// Later children lie on top, so they are tried first.
		for (int32 i = view->CountChildren() - 1; i >= 0; i--) {
			BView* child = view->ChildAt(i);
			if (!child->IsHidden(view) && child->Frame().Contains(point)) {
				hit = child;
				break;
			}
		}
		if (hit == nullptr)
			break;
		// The next level compares frames in this child's coordinates: with a child at (10, 10),
		// the point (15, 12) becomes (5, 2).
		point = hit->ConvertFromParent(point);
		view = hit;
	}
	return view == host->Root() ? nullptr : view;
}

bool BBitmap::Lock()
{
	// Creates the host if needed, so locking works before the first AddChild. It returns false for
	// a bitmap that takes no views.
	BBitmapViewHost* host = BBitmapViewHost::For(this, true);
	return host != nullptr && host->fLock.Lock();
}

void BBitmap::Unlock()
{
	if (BBitmapViewHost* host = BBitmapViewHost::For(this, false))
		host->fLock.Unlock();
}

bool BBitmap::IsLocked() const
{
	BBitmapViewHost* host = BBitmapViewHost::For(this, false);
	return host != nullptr && host->fLock.IsLocked();
}
