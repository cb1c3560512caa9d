// BStringView: one line of text that cannot be edited, aligned left, in the
// middle or right within the view's bounds.
#ifndef _STRING_VIEW_H
#define _STRING_VIEW_H

#include <InterfaceDefs.h>
#include <String.h>
#include <View.h>

class BStringView : public BView {
public:
	BStringView(BRect frame, const char* name, const char* text,
	            uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW);
	virtual ~BStringView();

	void SetText(const char* text);
	const char* Text() const { return fText.String(); }
	void SetAlignment(alignment flag);
	alignment Alignment() const { return fAlign; }

	virtual void AttachedToWindow();
	virtual void Draw(BRect updateRect);
	virtual void GetPreferredSize(float* width, float* height);
	virtual void ResizeToPreferred();

private:
	BString fText;
	alignment fAlign;
};

#endif
