// The resize grip of a window without a border: dragging it moves the
// window's bottom-right corner with the pointer.
#ifndef JBX_GUI_BEOS_RESIZEVIEW_H
#define JBX_GUI_BEOS_RESIZEVIEW_H

#include <Point.h>
#include <View.h>

class JBXGuiBeOSResizeView : public BView {
public:
	explicit JBXGuiBeOSResizeView(BRect frame);

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void MouseUp(BPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void AttachedToWindow() override;

	bool IsDragging() const { return dragging; }

private:
	bool dragging;
	// From the pointer to the view's bottom-right corner.
	BPoint grabOffset;
};

#endif
