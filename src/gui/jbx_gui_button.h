// YButton: a clickable image. It shows one image of a short cycle of state
// images; each primary click advances to the next state and reports
// YMessageReceived(message, new position) to its handler. It highlights
// while the pointer is over it (holding the pointer capture so that it sees
// the pointer leave), can be shown pressed (marked), and shows its name as
// tool tip. The face is rendered into an offscreen bitmap that becomes the
// view's background.
//
// Threads: window thread, window locked. The state images belong to the
// skin; the button does not free them.
#ifndef JBX_GUI_BUTTON_H
#define JBX_GUI_BUTTON_H

#include "jbx_gui_beos_tooltip.h"
#include "jbx_utils_beos_string.h"
#include "jbx_utils_handler.h"

class BBitmap;

class YButton : public YToolTipView {
public:
	// One state (image), spare never drawn.
	YButton(BRect frame, YString name, YString message, YHandler* handler, BBitmap* image,
	        BBitmap* spare, BRect unused, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP);
	// Two states.
	YButton(BRect frame, YString name, YString message, YHandler* handler, BBitmap* image0,
	        BBitmap* image1, BBitmap* spare, BRect unused,
	        uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP);
	// Three states.
	YButton(BRect frame, YString name, YString message, YHandler* handler, BBitmap* image0,
	        BBitmap* image1, BBitmap* image2, BBitmap* spare, BRect unused,
	        uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP);
	virtual ~YButton();

	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseUp(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void FrameResized(float newWidth, float newHeight) override;

	// Shows state position / the pressed look; no message is sent.
	void SetPos(uint position);
	void SetMarked(bool marked);
	// Renders the face (only in a window).
	void UpdateBitmap(bool hover);

	YString message;
	BBitmap* spare;
	BBitmap* states[4];
	uint32 position;
	YHandler* handler;
	bool marked;
	BBitmap* offscreen;
	BView* drawView;

private:
	void _Init(YString name, BBitmap* const* images, int count);

	bool fHover;
};

#endif
