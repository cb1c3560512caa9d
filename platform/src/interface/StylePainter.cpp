/*
 * Paints the pieces of the interface controls into a view the caller supplies, from a small set of
 * greys and the system's ui_color values. Nothing is kept between calls: a control's condition
 * comes in as a mask of control_state bits, and the methods that take it test the bits they need.
 * The larger methods build on Line, DrawBevel, DrawArrow and DrawFocusLine, and place centred text
 * with CenteredBaseline. Methods that change the view hold a StateSaver, so they nest without
 * disturbing the caller's colours or drawing mode.
 */
#include "StylePainter.h"

#include <Font.h>
#include <View.h>

#include <cmath>
#include <cstring>

namespace BPrivate {

namespace {

rgb_color Grey(uint8 level)
{
	return make_color(level, level, level);
}

// Blends each channel linearly, from a at t = 0 to b at t = 1, dropping the fraction. The
// subtraction is done in int, so b may be the darker one: 200 towards 96 at 0.5 gives 148.
rgb_color Mix(rgb_color a, rgb_color b, float t)
{
	return make_color((uint8)(a.red + (b.red - a.red) * t),
	                  (uint8)(a.green + (b.green - a.green) * t),
	                  (uint8)(a.blue + (b.blue - a.blue) * t));
}

// Leaves color behind as the view's high colour. Callers therefore keep a StateSaver open around
// it and set the colour again before drawing in another one.
void Line(BView* view, float x0, float y0, float x1, float y1, rgb_color color)
{
	view->SetHighColor(color);
	view->StrokeLine(BPoint(x0, y0), BPoint(x1, y1));
}

// Scoped state: every drawing call restores what it changed.
struct StateSaver {
	// Must outlive the saver, since the destructor pops the state on every way out of the scope,
	// early returns included.
	BView* view;
	explicit StateSaver(BView* v) : view(v) { view->PushState(); }
	~StateSaver() { view->PopState(); }
};

} // namespace

// The colours that the interface kit names come from ui_color, so that
// controls match the program's own drawing (progress bars, panels).
rgb_color StylePainter::Panel()
{
	return ui_color(B_PANEL_BACKGROUND_COLOR);
}

rgb_color StylePainter::Light()
{
	return Grey(255);
}

rgb_color StylePainter::Shadow()
{
	return Grey(152);
}

rgb_color StylePainter::DarkShadow()
{
	return Grey(108);
}

rgb_color StylePainter::Frame()
{
	return Grey(96);
}

rgb_color StylePainter::Focus()
{
	// The keyboard focus mark: yellow-orange.
	return ui_color(B_KEYBOARD_NAVIGATION_COLOR);
}

rgb_color StylePainter::Text(bool enabled)
{
	return enabled ? Grey(0) : Grey(152);
}

rgb_color StylePainter::FieldBackground(bool enabled)
{
	return enabled ? Grey(255) : Grey(232);
}

rgb_color StylePainter::MenuBackground()
{
	return ui_color(B_MENU_BACKGROUND_COLOR);
}

rgb_color StylePainter::MenuSelection()
{
	return ui_color(B_MENU_SELECTION_BACKGROUND_COLOR);
}

rgb_color StylePainter::Mark(bool enabled)
{
	return enabled ? make_color(27, 27, 60) : Grey(152);
}

// Rounds ascent and descent up separately and ignores the leading. For a rect with rows 0 to 19,
// an ascent of 9.3 and a descent of 2.4, the text takes 10 + 3 = 13 of 20 rows, starts at row 3
// and gets baseline 12. The floor puts an odd spare row below the text.
float StylePainter::CenteredBaseline(BView* view, BRect rect)
{
	font_height fh;
	view->GetFontHeight(&fh);
	float textHeight = ceilf(fh.ascent) + ceilf(fh.descent);
	float top = rect.top + floorf((rect.Height() + 1 - textHeight) / 2);
	return top + ceilf(fh.ascent) - 1;
}

// The four lines meet without overlapping, so no corner is painted twice. The top-left colour owns
// the bottom-left and top-right corners as well as its own, and the other colour owns just the
// bottom-right one. Passing raised as false swaps the two colours, so callers give light and dark
// in the same order either way.
void StylePainter::DrawBevel(BView* view, BRect r, bool raised, rgb_color light, rgb_color dark)
{
	StateSaver saver(view);
	rgb_color tl = raised ? light : dark;
	rgb_color br = raised ? dark : light;
	Line(view, r.left, r.bottom, r.left, r.top, tl);
	Line(view, r.left + 1, r.top, r.right, r.top, tl);
	Line(view, r.right, r.top + 1, r.right, r.bottom, br);
	Line(view, r.right - 1, r.bottom, r.left + 1, r.bottom, br);
}

// Works from the outside in: the optional default ring, the face, the outline, the bevel and
// finally the label. After the ring is drawn, r is the ordinary button's rectangle and everything
// later is placed relative to it.
void StylePainter::DrawButton(BView* view, BRect frame, const char* label, uint32 state)
{
	StateSaver saver(view);
	bool enabled = (state & kStateEnabled) != 0;
	bool pressed = (state & kStatePressed) != 0;
	BRect r = frame;
	if ((state & kStateDefault) != 0) {
		// The default button: a heavy dark ring around the ordinary face.
		view->SetHighColor(Panel());
		view->FillRect(r);
		rgb_color ring = enabled ? DarkShadow() : Shadow();
		view->SetHighColor(ring);
		view->StrokeRect(r);
		view->StrokeRect(r.InsetByCopy(1, 1));
		// The two ring strokes take pixels 0 and 1 and the inset is 3, so one pixel of panel
		// colour stays visible between the ring and the button's outline.
		r.InsetBy(DefaultButtonInset(), DefaultButtonInset());
	}
	rgb_color face = pressed ? Grey(168) : (enabled ? Grey(232) : Grey(224));
	view->SetHighColor(face);
	// The edge pixels are skipped because the outline and the four corner pixels drawn next cover
	// them.
	view->FillRect(r.InsetByCopy(1, 1));

	// Outline with the corner pixels left out, for the slightly rounded look.
	rgb_color outline = enabled ? Frame() : Shadow();
	// Halfway between outline and panel, which softens the corners that the outline lines leave
	// free.
	rgb_color corner = Mix(outline, Panel(), 0.5f);
	Line(view, r.left + 1, r.top, r.right - 1, r.top, outline);
	Line(view, r.left + 1, r.bottom, r.right - 1, r.bottom, outline);
	Line(view, r.left, r.top + 1, r.left, r.bottom - 1, outline);
	Line(view, r.right, r.top + 1, r.right, r.bottom - 1, outline);
	view->SetHighColor(corner);
	view->FillRect(BRect(r.left, r.top, r.left, r.top));
	view->FillRect(BRect(r.right, r.top, r.right, r.top));
	view->FillRect(BRect(r.left, r.bottom, r.left, r.bottom));
	view->FillRect(BRect(r.right, r.bottom, r.right, r.bottom));

	BRect inner = r.InsetByCopy(1, 1);
	if (pressed) {
		// Raised is false, so the darker 120 goes to the top and left and the face looks pushed
		// in.
		DrawBevel(view, inner, false, Grey(208), Grey(120));
	} else {
		DrawBevel(view, inner, true, Light(), enabled ? Grey(168) : Grey(200));
		// A second, paler line above the bevel's bottom edge makes the shading there fade over two
		// rows.
		Line(view, inner.left + 1, inner.bottom - 1, inner.right - 1, inner.bottom - 1,
		     enabled ? Grey(208) : Grey(216));
	}

	if (label != NULL && label[0] != '\0') {
		float width = view->StringWidth(label);
		float x = floorf(r.left + (r.Width() + 1 - width) / 2);
		float y = CenteredBaseline(view, r);
		// The label moves down and right by one pixel while pressed. The focus line is placed from
		// the same x and y, so it moves along.
		if (pressed) {
			x += 1;
			y += 1;
		}
		view->SetDrawingMode(B_OP_OVER);
		view->SetLowColor(face);
		view->SetHighColor(Text(enabled));
		view->DrawString(label, BPoint(x, y));
		// A disabled button never shows the focus mark, even when the focused bit is set.
		if ((state & kStateFocused) != 0 && enabled)
			DrawFocusLine(view, x, x + width - 1, y + 2);
	}
}

void StylePainter::DrawFocusLine(BView* view, float left, float right, float y)
{
	// Its own saver lets callers draw the mark in the middle of their work without losing their
	// high colour.
	StateSaver saver(view);
	Line(view, left, y, right, y, Focus());
}

// Expects the finished baseline and does no centring itself. A NULL or empty label draws nothing,
// so there is no focus mark either, and a disabled label is greyed and never underlined.
void StylePainter::DrawLabel(BView* view, const char* label, BPoint baseline, uint32 state)
{
	if (label == NULL || label[0] == '\0')
		return;
	StateSaver saver(view);
	bool enabled = (state & kStateEnabled) != 0;
	view->SetDrawingMode(B_OP_OVER);
	view->SetHighColor(Text(enabled));
	view->DrawString(label, baseline);
	if ((state & kStateFocused) != 0 && enabled) {
		float width = view->StringWidth(label);
		DrawFocusLine(view, baseline.x, baseline.x + width - 1, baseline.y + 2);
	}
}

void StylePainter::DrawCheckBox(BView* view, BRect box, uint32 state)
{
	StateSaver saver(view);
	bool enabled = (state & kStateEnabled) != 0;
	bool pressed = (state & kStatePressed) != 0;
	// Sunken double bevel around a white well.
	DrawBevel(view, box, false, Light(), Shadow());
	// Each layer sits one pixel further in. For a box from 0 to 12, inner runs from 1 to 11, the
	// well from 2 to 10 and the cross from 3 to 9, which leaves a pixel of well around the cross.
	BRect inner = box.InsetByCopy(1, 1);
	DrawBevel(view, inner, false, enabled ? Grey(232) : Grey(216),
	          enabled ? DarkShadow() : Shadow());
	BRect well = inner.InsetByCopy(1, 1);
	view->SetHighColor(pressed ? Grey(200) : FieldBackground(enabled));
	view->FillRect(well);
	if ((state & kStateMarked) != 0) {
		// A cross two pixels thick over the well.
		BRect m = well.InsetByCopy(1, 1);
		view->SetHighColor(Mark(enabled));
		// Each diagonal is stroked once corner to corner and again shifted by a pixel to either
		// side. The shifted strokes are shortened at their ends so that they stay inside m.
		view->StrokeLine(m.LeftTop(), m.RightBottom());
		view->StrokeLine(BPoint(m.left + 1, m.top), BPoint(m.right, m.bottom - 1));
		view->StrokeLine(BPoint(m.left, m.top + 1), BPoint(m.right - 1, m.bottom));
		view->StrokeLine(m.LeftBottom(), m.RightTop());
		view->StrokeLine(BPoint(m.left + 1, m.bottom), BPoint(m.right, m.top + 1));
		view->StrokeLine(BPoint(m.left, m.bottom - 1), BPoint(m.right - 1, m.top));
	}
}

void StylePainter::DrawRadioButton(BView* view, BRect circle, uint32 state)
{
	StateSaver saver(view);
	bool enabled = (state & kStateEnabled) != 0;
	bool pressed = (state & kStatePressed) != 0;
	// A sunken ring: dark on the upper left, light on the lower right,
	// around a white well with a darker inner edge at the top left.
	view->SetHighColor(pressed ? Grey(200) : FieldBackground(enabled));
	view->FillEllipse(circle);
	// The order matters: the full light circle goes down first, and the dark arc then covers its
	// upper left half. Angles run counterclockwise from three o'clock, so 45 and 180 span 45 to
	// 225 degrees.
	view->SetHighColor(Light());
	view->StrokeEllipse(circle);
	view->SetHighColor(Shadow());
	view->StrokeArc(circle, 45, 180);
	BRect well = circle.InsetByCopy(1, 1);
	view->SetHighColor(enabled ? DarkShadow() : Shadow());
	// Spans 60 to 210 degrees, a little less than the outer arc, so that the inner edge ends
	// before the ring turns light.
	view->StrokeArc(well, 60, 150);
	if ((state & kStateMarked) != 0) {
		view->SetHighColor(Mark(enabled));
		// The dot is three pixels inside the outer circle: for a circle from 0 to 12 it fills 3 to
		// 9.
		view->FillEllipse(well.InsetByCopy(2, 2));
	}
}

// Draws only the two-pixel border and leaves the interior to the caller. Both branches use the
// same two pixels, so gaining or losing focus does not shift the text area. The focus mark needs
// the enabled bit too.
void StylePainter::DrawTextFieldFrame(BView* view, BRect rect, uint32 state)
{
	StateSaver saver(view);
	bool enabled = (state & kStateEnabled) != 0;
	if ((state & kStateFocused) != 0 && enabled) {
		// The focus mark replaces the inner bevel.
		DrawBevel(view, rect, false, Light(), Shadow());
		view->SetHighColor(Focus());
		view->StrokeRect(rect.InsetByCopy(1, 1));
	} else {
		DrawBevel(view, rect, false, Light(), Shadow());
		DrawBevel(view, rect.InsetByCopy(1, 1), false, enabled ? Grey(232) : Grey(216),
		          enabled ? DarkShadow() : Shadow());
	}
}

void StylePainter::DrawBoxFrame(BView* view, BRect r, border_style border)
{
	if (border == B_NO_BORDER)
		return;
	StateSaver saver(view);
	if (border == B_PLAIN_BORDER) {
		view->SetHighColor(Shadow());
		view->StrokeRect(r);
		return;
	}
	// Fancy: an etched line, dark then light.
	view->SetHighColor(Shadow());
	// The dark rectangle stops one pixel short on the right and bottom to leave room for the light
	// lines there. On the top and left the light lines run just inside it instead, so all four
	// sides read as a groove lit from the upper left.
	view->StrokeRect(BRect(r.left, r.top, r.right - 1, r.bottom - 1));
	view->SetHighColor(Light());
	view->StrokeLine(BPoint(r.left + 1, r.top + 1), BPoint(r.right - 2, r.top + 1));
	view->StrokeLine(BPoint(r.left + 1, r.top + 1), BPoint(r.left + 1, r.bottom - 2));
	view->StrokeLine(BPoint(r.left, r.bottom), BPoint(r.right, r.bottom));
	view->StrokeLine(BPoint(r.right, r.top), BPoint(r.right, r.bottom));
}

// The border's thickness depends on the style: none takes no pixels, plain takes one, and the
// remaining case takes two, a sunken bevel with a dark line inside it.
void StylePainter::DrawScrollViewFrame(BView* view, BRect r, border_style border)
{
	if (border == B_NO_BORDER)
		return;
	StateSaver saver(view);
	if (border == B_PLAIN_BORDER) {
		view->SetHighColor(Frame());
		view->StrokeRect(r);
		return;
	}
	DrawBevel(view, r, false, Light(), Shadow());
	view->SetHighColor(Frame());
	view->StrokeRect(r.InsetByCopy(1, 1));
}

void StylePainter::DrawTab(BView* view, BRect f, const char* label, uint32 state, bool first)
{
	StateSaver saver(view);
	bool selected = (state & kStateMarked) != 0;
	bool enabled = (state & kStateEnabled) != 0;
	BRect r = f;
	// An unselected tab starts two rows lower, so the selected one stands out above its
	// neighbours.
	if (!selected)
		r.top += 2;
	// Slanted sides, BeOS style.
	float slant = 6;
	// Listed from bottom left over the top to bottom right, which the strokes below rely on. The
	// bottom edge is filled but never stroked, so a selected tab in the panel colour runs into the
	// page without a line between them.
	BPoint shape[4] = {BPoint(r.left, r.bottom), BPoint(r.left + slant, r.top),
	                   BPoint(r.right - slant, r.top), BPoint(r.right, r.bottom)};
	view->SetHighColor(selected ? Panel() : Grey(200));
	view->FillPolygon(shape, 4);
	view->SetHighColor(Light());
	view->StrokeLine(shape[0], shape[1]);
	view->StrokeLine(shape[1], shape[2]);
	view->SetHighColor(Frame());
	// Starts one pixel right of and below the top corner, so the light top line keeps its last
	// pixel.
	view->StrokeLine(BPoint(shape[2].x + 1, shape[2].y + 1), shape[3]);
	(void)first;
	if (label != NULL) {
		float width = view->StringWidth(label);
		float x = floorf(r.left + (r.Width() + 1 - width) / 2);
		float y = CenteredBaseline(view, BRect(r.left, r.top + 1, r.right, r.bottom));
		view->SetDrawingMode(B_OP_OVER);
		view->SetHighColor(Text(enabled));
		view->DrawString(label, BPoint(x, y));
		// Unlike on buttons and labels, the mark also shows on a disabled tab. The arrow keys in
		// BTabView can move the focus onto one, and the user has to see where it is.
		if ((state & kStateFocused) != 0)
			DrawFocusLine(view, x, x + width - 1, y + 2);
	}
}

// The gap belongs to the selected tab's bottom edge and is left out of the light top line. When
// gapLeft and gapRight both equal r.left, the left piece is skipped and the right piece runs the
// whole way, giving an unbroken top.
void StylePainter::DrawTabPage(BView* view, BRect r, float gapLeft, float gapRight)
{
	StateSaver saver(view);
	view->SetHighColor(Light());
	if (gapLeft > r.left)
		view->StrokeLine(BPoint(r.left, r.top), BPoint(gapLeft, r.top));
	// Ends at r.right - 1 because the right column, drawn in the frame colour, owns the top-right
	// corner.
	if (gapRight < r.right)
		view->StrokeLine(BPoint(gapRight, r.top), BPoint(r.right - 1, r.top));
	view->StrokeLine(BPoint(r.left, r.top), BPoint(r.left, r.bottom - 1));
	view->SetHighColor(Frame());
	view->StrokeLine(BPoint(r.right, r.top), BPoint(r.right, r.bottom));
	view->StrokeLine(BPoint(r.left, r.bottom), BPoint(r.right, r.bottom));
	view->SetHighColor(Shadow());
	view->StrokeLine(BPoint(r.right - 1, r.top + 1), BPoint(r.right - 1, r.bottom - 1));
	view->StrokeLine(BPoint(r.left + 1, r.bottom - 1), BPoint(r.right - 1, r.bottom - 1));
}

void StylePainter::DrawScrollBarTrack(BView* view, BRect r, bool enabled)
{
	StateSaver saver(view);
	view->SetHighColor(enabled ? Grey(184) : Grey(208));
	view->FillRect(r);
	// Darkening just the top and left edges makes the track look sunken beneath the thumb.
	view->SetHighColor(enabled ? Grey(152) : Grey(200));
	view->StrokeLine(r.LeftTop(), r.RightTop());
	view->StrokeLine(r.LeftTop(), r.LeftBottom());
}

// The size is fixed and the rect only supplies the centre, floored to whole pixels. In a rect from
// 0 to 14 both ways the centre is 7, so a right arrow has its tip at (9, 7) and its base at x = 6
// from y = 4 to 10.
void StylePainter::DrawArrow(BView* view, BRect r, arrow_direction direction, rgb_color color)
{
	StateSaver saver(view);
	float cx = floorf((r.left + r.right) / 2);
	float cy = floorf((r.top + r.bottom) / 2);
	float s = 3;
	BPoint a, b, c;
	switch (direction) {
		case kArrowLeft:
			a = BPoint(cx - 2, cy);
			b = BPoint(cx + 1, cy - s);
			c = BPoint(cx + 1, cy + s);
			break;
		case kArrowRight:
			a = BPoint(cx + 2, cy);
			b = BPoint(cx - 1, cy - s);
			c = BPoint(cx - 1, cy + s);
			break;
		case kArrowUp:
			a = BPoint(cx, cy - 2);
			b = BPoint(cx - s, cy + 1);
			c = BPoint(cx + s, cy + 1);
			break;
		case kArrowDown:
		// Shares the down case so that the three points are set for any value.
		default:
			a = BPoint(cx, cy + 2);
			b = BPoint(cx - s, cy - 1);
			c = BPoint(cx + s, cy - 1);
			break;
	}
	view->SetHighColor(color);
	view->FillTriangle(a, b, c);
}

void StylePainter::DrawScrollBarArrow(BView* view, BRect r, arrow_direction direction, uint32 state)
{
	StateSaver saver(view);
	bool enabled = (state & kStateEnabled) != 0;
	bool pressed = (state & kStatePressed) != 0;
	view->SetHighColor(pressed ? Grey(168) : Grey(224));
	view->FillRect(r);
	view->SetHighColor(Frame());
	view->StrokeRect(r);
	// Raised until pressed, then the same two colours swap sides.
	DrawBevel(view, r.InsetByCopy(1, 1), !pressed, Light(), Grey(168));
	DrawArrow(view, r, direction, enabled ? Grey(40) : Grey(152));
}

void StylePainter::DrawScrollBarThumb(BView* view, BRect r, bool vertical, uint32 state)
{
	StateSaver saver(view);
	bool enabled = (state & kStateEnabled) != 0;
	view->SetHighColor(enabled ? Grey(224) : Grey(216));
	view->FillRect(r);
	view->SetHighColor(enabled ? Frame() : Shadow());
	view->StrokeRect(r);
	// Width is right minus left, so the test asks for at least four pixels each way. A smaller
	// thumb gets only its outline.
	if (r.Width() > 2 && r.Height() > 2)
		DrawBevel(view, r.InsetByCopy(1, 1), true, Light(), Grey(168));
	if (!enabled)
		return;
	// Three grip lines in the middle, when there is room.
	float cx = floorf((r.left + r.right) / 2);
	float cy = floorf((r.top + r.bottom) / 2);
	// Each grip is a dark line with a light one right after it. A vertical thumb from 0 to 20 has
	// cy = 10, which puts dark lines on rows 7, 10 and 13 and light ones on 8, 11 and 14.
	for (int i = -1; i <= 1; i++) {
		float d = i * 3;
		if (vertical && r.Height() > 14) {
			Line(view, r.left + 3, cy + d, r.right - 3, cy + d, Grey(152));
			Line(view, r.left + 3, cy + d + 1, r.right - 3, cy + d + 1, Light());
		} else if (!vertical && r.Width() > 14) {
			Line(view, cx + d, r.top + 3, cx + d, r.bottom - 3, Grey(152));
			Line(view, cx + d + 1, r.top + 3, cx + d + 1, r.bottom - 3, Light());
		}
	}
}

void StylePainter::DrawMenuBackground(BView* view, BRect b)
{
	StateSaver saver(view);
	view->SetHighColor(MenuBackground());
	view->FillRect(b);
	view->SetHighColor(Frame());
	view->StrokeRect(b);
	// The outline and this bevel take the outer two pixels on each side, so items drawn there
	// would cover them.
	DrawBevel(view, b.InsetByCopy(1, 1), true, Light(), Grey(168));
}

// Lays the item out in fixed columns: the check mark from 4 to 13 pixels in, the label at 18, and
// the shortcut and submenu arrow measured from the right edge. The whole frame is filled first, so
// redrawing an item removes its earlier highlight.
void StylePainter::DrawMenuItem(BView* view, BRect f, const char* label, uint32 state,
                                bool hasSubmenu, char shortcut)
{
	StateSaver saver(view);
	bool enabled = (state & kStateEnabled) != 0;
	// A disabled item keeps the plain menu background even under the pointer or keyboard
	// selection.
	bool highlighted = (state & kStateHighlighted) != 0 && enabled;
	rgb_color back = highlighted ? MenuSelection() : MenuBackground();
	view->SetHighColor(back);
	view->FillRect(f);
	float y = CenteredBaseline(view, f);
	if ((state & kStateMarked) != 0) {
		// A check mark left of the label.
		float x = f.left + 4;
		float my = floorf((f.top + f.bottom) / 2);
		view->SetHighColor(enabled ? Grey(0) : Grey(152));
		view->StrokeLine(BPoint(x, my), BPoint(x + 3, my + 3));
		view->StrokeLine(BPoint(x + 3, my + 3), BPoint(x + 9, my - 3));
		// Repeats the same two strokes one pixel higher to make the mark thicker.
		view->StrokeLine(BPoint(x, my - 1), BPoint(x + 3, my + 2));
		view->StrokeLine(BPoint(x + 3, my + 2), BPoint(x + 9, my - 4));
	}
	view->SetDrawingMode(B_OP_OVER);
	view->SetHighColor(Text(enabled));
	if (label != NULL)
		view->DrawString(label, BPoint(f.left + 18, y));
	if (shortcut != 0) {
		char text[4] = {'^', shortcut, 0, 0};
		float w = view->StringWidth(text);
		// Right-aligned by its measured width. With a submenu it ends 18 pixels from the edge,
		// four short of the arrow's rect, which begins at 14; without one it ends at 6.
		view->DrawString(text, BPoint(f.right - w - (hasSubmenu ? 18 : 6), y));
	}
	if (hasSubmenu)
		DrawArrow(view, BRect(f.right - 14, f.top, f.right - 4, f.bottom), kArrowRight,
		          Text(enabled));
}

// Fills the background first, then etches a dark line with a light one below it. For a frame with
// rows 0 to 7 these are rows 3 and 4.
void StylePainter::DrawMenuSeparator(BView* view, BRect f)
{
	StateSaver saver(view);
	view->SetHighColor(MenuBackground());
	view->FillRect(f);
	float y = floorf((f.top + f.bottom) / 2);
	Line(view, f.left + 2, y, f.right - 2, y, Shadow());
	Line(view, f.left + 2, y + 1, f.right - 2, y + 1, Light());
}

void StylePainter::DrawMenuFieldButton(BView* view, BRect r, const char* label, uint32 state)
{
	StateSaver saver(view);
	bool enabled = (state & kStateEnabled) != 0;
	// Raised face with a drop shadow below and right.
	view->SetHighColor(enabled ? Grey(224) : Grey(216));
	// The last column and row stay out of the face and are used by the shadow lines, which start
	// one pixel in so that the shadow looks offset.
	view->FillRect(BRect(r.left, r.top, r.right - 1, r.bottom - 1));
	view->SetHighColor(enabled ? Frame() : Shadow());
	view->StrokeRect(BRect(r.left, r.top, r.right - 1, r.bottom - 1));
	view->SetHighColor(Shadow());
	view->StrokeLine(BPoint(r.left + 1, r.bottom), BPoint(r.right, r.bottom));
	view->StrokeLine(BPoint(r.right, r.top + 1), BPoint(r.right, r.bottom));
	DrawBevel(view, BRect(r.left + 1, r.top + 1, r.right - 2, r.bottom - 2), true, Light(),
	          Grey(176));
	// Ends at r.bottom - 1 like the face, so the arrow is centred on the face and not on face plus
	// shadow. The label's rect below does the same.
	BRect arrow(r.right - 14, r.top, r.right - 3, r.bottom - 1);
	DrawArrow(view, arrow, kArrowDown, enabled ? Grey(40) : Grey(152));
	if (label != NULL) {
		BRect text(r.left + 6, r.top, r.right - 16, r.bottom - 1);
		float y = CenteredBaseline(view, text);
		view->SetDrawingMode(B_OP_OVER);
		view->SetHighColor(Text(enabled));
		view->DrawString(label, BPoint(text.left, y));
		if ((state & kStateFocused) != 0 && enabled) {
			float w = view->StringWidth(label);
			DrawFocusLine(view, text.left, text.left + w - 1, y + 2);
		}
	}
}

// Zero and negative types draw nothing. Types 2, 3 and 4 have their own look, while 1 and anything
// above 4 fall through to the blue disc with an "i".
void StylePainter::DrawAlertIcon(BView* view, BPoint lt, int32 type)
{
	if (type <= 0)
		return;
	StateSaver saver(view);
	// Edges are inclusive, so adding 31 gives 32 pixels.
	BRect r(lt.x, lt.y, lt.x + 31, lt.y + 31);
	const char* glyph = "i";
	rgb_color fill = make_color(64, 108, 200);
	switch (type) {
		case 2: // idea
			fill = make_color(255, 214, 0);
			glyph = "!";
			break;
		case 3: { // warning: a yellow triangle
			BPoint t[3] = {BPoint(r.left + 15.5f, r.top + 1), BPoint(r.right, r.bottom - 1),
			               BPoint(r.left, r.bottom - 1)};
			view->SetHighColor(make_color(255, 200, 0));
			view->FillTriangle(t[0], t[1], t[2]);
			view->SetHighColor(Grey(40));
			view->StrokeTriangle(t[0], t[1], t[2]);
			// This exclamation mark is made of two rectangles instead of a glyph: a bar 4 wide and
			// 12 high, then a 4 by 4 dot. The 14 pixels left free on either side centre it in 32.
			view->FillRect(BRect(r.left + 14, r.top + 10, r.left + 17, r.top + 21));
			view->FillRect(BRect(r.left + 14, r.top + 24, r.left + 17, r.top + 27));
			return;
		}
		case 4: // stop
			fill = make_color(216, 40, 32);
			glyph = "!";
			break;
		default:
			break;
	}
	view->SetHighColor(fill);
	view->FillEllipse(r);
	view->SetHighColor(Grey(40));
	view->StrokeEllipse(r);
	BFont font;
	// Keeps the view's own font so that it can be put back after the large bold glyph is drawn.
	view->GetFont(&font);
	BFont big(be_bold_font);
	big.SetSize(22);
	view->SetFont(&big);
	view->SetDrawingMode(B_OP_OVER);
	view->SetHighColor(Light());
	float w = view->StringWidth(glyph);
	// Centred across the 32 pixels by its measured width, so a glyph 10 wide starts 11 in. The
	// baseline is a fixed 24 rows down, matched to the size 22 set above.
	view->DrawString(glyph, BPoint(floorf(r.left + (32 - w) / 2), r.top + 24));
	view->SetFont(&font);
}

} // namespace BPrivate
