// BBox: a frame around a group of views, with an optional label: a text,
// or a view (such as a check box) placed at the top left of the frame.
#ifndef _BOX_H
#define _BOX_H

#include <InterfaceDefs.h>
#include <String.h>
#include <View.h>

class BBox : public BView {
public:
	BBox(BRect frame, const char* name = NULL, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
	     uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP,
	     border_style border = B_FANCY_BORDER);
	virtual ~BBox();

	virtual void SetBorder(border_style border);
	border_style Border() const { return fBorder; }

	// A text label replaces a label view (which is removed and deleted),
	// and the other way round. NULL removes the label.
	void SetLabel(const char* label);
	status_t SetLabel(BView* viewLabel);
	const char* Label() const;
	BView* LabelView() const { return fLabelView; }

	virtual void Draw(BRect updateRect);
	virtual void AttachedToWindow();
	virtual void FrameResized(float width, float height);

private:
	float _TopInset() const;

	border_style fBorder;
	BString fLabel;
	bool fHasLabel;
	BView* fLabelView;
};

#endif
