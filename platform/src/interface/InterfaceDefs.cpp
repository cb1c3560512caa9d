/*
 * Supplies the fixed interface palette and derives lighter or darker shades from a colour.
 * ui_color is a plain lookup without state, and tint_color works on one channel at a time.
 */
#include <InterfaceDefs.h>

#include <algorithm>

rgb_color ui_color(color_which which)
{
	switch (which) {
		case B_PANEL_BACKGROUND_COLOR:
		case B_MENU_BACKGROUND_COLOR:
		case B_CONTROL_BACKGROUND_COLOR:
			return make_color(216, 216, 216);
		case B_PANEL_TEXT_COLOR:
		case B_DOCUMENT_TEXT_COLOR:
		case B_CONTROL_TEXT_COLOR:
		case B_MENU_ITEM_TEXT_COLOR:
		case B_MENU_SELECTED_ITEM_TEXT_COLOR:
		case B_TOOL_TIP_TEXT_COLOR:
			return make_color(0, 0, 0);
		case B_DOCUMENT_BACKGROUND_COLOR:
		case B_SHINE_COLOR:
			return make_color(255, 255, 255);
		case B_SHADOW_COLOR:
			return make_color(0, 0, 0);
		case B_CONTROL_BORDER_COLOR:
			return make_color(128, 128, 128);
		case B_CONTROL_HIGHLIGHT_COLOR:
			return make_color(102, 152, 203);
		case B_MENU_SELECTION_BACKGROUND_COLOR:
			return make_color(152, 152, 152);
		case B_MENU_SELECTED_BORDER_COLOR:
			return make_color(96, 96, 96);
		case B_KEYBOARD_NAVIGATION_COLOR:
			return make_color(255, 176, 0);
		case B_NAVIGATION_PULSE_COLOR:
			return make_color(255, 216, 0);
		case B_WINDOW_TAB_COLOR:
			return make_color(255, 203, 0);
		case B_DESKTOP_COLOR:
			return make_color(51, 102, 152);
		case B_TOOL_TIP_BACKGROUND_COLOR:
			return make_color(255, 255, 200);
		case B_SUCCESS_COLOR:
			return make_color(0, 160, 0);
		case B_FAILURE_COLOR:
			return make_color(200, 0, 0);
	}
	// Values outside the cases get the same grey as the panel background.
	return make_color(216, 216, 216);
}

// tint < 1 goes towards white, tint > 1 towards black (2.0 is black).
rgb_color tint_color(rgb_color color, float tint)
{
	// Moves a channel by a share of its distance to 255 or 0. For 216, tint 0.5 gives 235.5 and
	// ends as 236, while tint 1.5 gives 108.
	auto channel = [tint](uint8 value) -> uint8 {
		float v;
		if (tint < 1.0f)
			v = value + (255 - value) * (1.0f - tint);
		else
			v = value - value * (tint - 1.0f);
		// Adding 0.5 rounds to nearest; the clamp covers tints that overshoot, such as 3.0.
		return (uint8)std::max(0.0f, std::min(255.0f, v + 0.5f));
	};
	// Alpha is kept as it was.
	return make_color(channel(color.red), channel(color.green), channel(color.blue), color.alpha);
}
