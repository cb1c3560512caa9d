// The look of the standard controls, in one place: bevels, frames, focus
// marks, button faces, check marks, tabs, scroll bars, menus and icons, in
// the BeOS style (panel grey, light top-left and dark bottom-right edges, a
// yellow-orange focus mark). Every standard control draws through these
// calls, so the look changes here and nowhere else.
//
// Each call draws into view (locked, in its window's thread), leaves the
// view's drawing state as it found it, and takes rectangles in the view's
// coordinates with inclusive edges.
#ifndef _STYLE_PAINTER_H
#define _STYLE_PAINTER_H

#include <GraphicsDefs.h>
#include <InterfaceDefs.h>
#include <Rect.h>

class BView;

namespace BPrivate {

enum control_state {
	kStateEnabled = 0x01,
	kStatePressed = 0x02,
	kStateFocused = 0x04,
	kStateDefault = 0x08,
	kStateMarked = 0x10,
	kStateHighlighted = 0x20
};

enum arrow_direction { kArrowLeft, kArrowRight, kArrowUp, kArrowDown };

class StylePainter {
public:
	// Colours of the look.
	static rgb_color Panel();
	static rgb_color Light();
	static rgb_color Shadow();
	static rgb_color DarkShadow();
	static rgb_color Frame();
	static rgb_color Focus();
	static rgb_color Text(bool enabled);
	static rgb_color FieldBackground(bool enabled);
	static rgb_color MenuBackground();
	static rgb_color MenuSelection();
	static rgb_color Mark(bool enabled);

	// A one-pixel bevel: light top-left, dark bottom-right (raised) or the
	// other way (sunken).
	static void DrawBevel(BView* view, BRect rect, bool raised, rgb_color light, rgb_color dark);

	// A push button filling frame; label centred.
	static void DrawButton(BView* view, BRect frame, const char* label, uint32 state);
	// Extra room a default button's heavier frame takes on each side.
	static float DefaultButtonInset() { return 3; }

	// Check box square (13 x 13 usually) and its cross.
	static void DrawCheckBox(BView* view, BRect box, uint32 state);
	// Radio button circle and its dot.
	static void DrawRadioButton(BView* view, BRect circle, uint32 state);
	// A control's label at baseline point; the focus mark underlines it.
	static void DrawLabel(BView* view, const char* label, BPoint baseline, uint32 state);
	static void DrawFocusLine(BView* view, float left, float right, float y);

	// The sunken white frame of a text field; interior is rect inset by 2.
	static void DrawTextFieldFrame(BView* view, BRect rect, uint32 state);

	// Box borders; top is where the frame's top line runs (below the label).
	static void DrawBoxFrame(BView* view, BRect rect, border_style border);
	// Scroll view frame (plain: one dark line; fancy: a sunken bevel).
	static void DrawScrollViewFrame(BView* view, BRect rect, border_style border);

	// One tab of a tab view; the selected tab joins the page below it.
	static void DrawTab(BView* view, BRect frame, const char* label, uint32 state, bool first);
	// The page frame under the tabs, leaving the selected tab's bottom open
	// between gapLeft and gapRight.
	static void DrawTabPage(BView* view, BRect rect, float gapLeft, float gapRight);

	// Scroll bar parts.
	static void DrawScrollBarTrack(BView* view, BRect rect, bool enabled);
	static void DrawScrollBarArrow(BView* view, BRect rect, arrow_direction direction,
	                               uint32 state);
	static void DrawScrollBarThumb(BView* view, BRect rect, bool vertical, uint32 state);

	// Menus.
	static void DrawMenuBackground(BView* view, BRect bounds);
	static void DrawMenuItem(BView* view, BRect frame, const char* label, uint32 state,
	                         bool hasSubmenu, char shortcut);
	static void DrawMenuSeparator(BView* view, BRect frame);
	// A menu field's pop-up button with the current choice.
	static void DrawMenuFieldButton(BView* view, BRect rect, const char* label, uint32 state);

	// Alert icons (32 x 32 at leftTop): info, idea, warning, stop.
	static void DrawAlertIcon(BView* view, BPoint leftTop, int32 type);

	// A small filled triangle pointing in direction inside rect.
	static void DrawArrow(BView* view, BRect rect, arrow_direction direction, rgb_color color);

	// Baseline that centres the view's current font vertically in rect.
	static float CenteredBaseline(BView* view, BRect rect);
};

} // namespace BPrivate

#endif
