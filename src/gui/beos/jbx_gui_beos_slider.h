// YSliderView: a flat horizontal or vertical bar showing value out of max;
// a press or a drag with the primary button sets the value from the pointer
// and calls target->MessageReceived(message) directly (the receiver reads
// value). SetValue, SetMaxValue and SetEnabled re-render without notifying;
// SetValue does not clamp.
//
// Threads: window thread, window locked.
#ifndef JBX_GUI_BEOS_SLIDER_H
#define JBX_GUI_BEOS_SLIDER_H

#include <View.h>

class BBitmap;
class BHandler;
class BMessage;

class YSliderView : public BView {
public:
	enum { HORIZONTAL = 0, VERTICAL = 1 };

	YSliderView(BRect frame, BMessage* message, int32 orientation,
	            uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW);
	virtual ~YSliderView();

	void AttachedToWindow() override;
	void MouseDown(BPoint where) override;
	void MouseUp(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void FrameResized(float newWidth, float newHeight) override;

	void SetValue(uint value);
	void SetMaxValue(uint max);
	void SetEnabled(bool enabled);
	// The value the pointer at where (view coordinates) stands for.
	int32 ValueAt(BPoint where) const;

	int32 value;
	uint32 max;
	bool enabled;
	int32 orientation;
	BMessage* message;
	BHandler* target;
	bool tracking;
	BBitmap* offscreen;

private:
	void _Render();
	void _SetFromPointer(BPoint where);
};

#endif
