// YStringView: a read-only label and value in one line, 13 pixels high; the
// value is also the tool tip.
#ifndef JBX_GUI_BEOS_STRINGVIEW_H
#define JBX_GUI_BEOS_STRINGVIEW_H

#include "jbx_gui_beos_tooltip.h"
#include "jbx_utils_beos_string.h"

class YStringView : public YToolTipView {
public:
	// A divider of -1: the bold label's width + 5.
	YStringView(BRect frame, YString label, YString value, float divider);

	void Draw(BRect updateRect) override;

	YString label;
	YString value;
	float divider;
};

#endif
