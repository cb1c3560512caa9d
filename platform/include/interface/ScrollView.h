// BScrollView: a frame around a target view with scroll bars on its right
// and bottom edges. The scroll view takes the target's frame, grown by the
// border and the bars; the target is moved inside it. Mouse wheel messages
// that reach the scroll view (or the target, which passes them on) move the
// vertical bar, else the horizontal one.
#ifndef _SCROLL_VIEW_H
#define _SCROLL_VIEW_H

#include <ScrollBar.h>

class BScrollView : public BView {
public:
	BScrollView(const char* name, BView* target, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
	            uint32 flags = 0, bool horizontal = false, bool vertical = false,
	            border_style border = B_FANCY_BORDER);
	virtual ~BScrollView();

	// B_VERTICAL or B_HORIZONTAL; NULL when the view has no such bar.
	BScrollBar* ScrollBar(orientation direction) const;
	BView* Target() const { return fTarget; }

	virtual void SetBorder(border_style border);
	border_style Border() const { return fBorder; }

	virtual void Draw(BRect updateRect);
	virtual void MessageReceived(BMessage* message);
	virtual void FrameResized(float width, float height);
	virtual void AttachedToWindow();

private:
	float _BorderSize() const;

	BView* fTarget;
	BScrollBar* fHorizontal;
	BScrollBar* fVertical;
	border_style fBorder;
};

#endif
