/*
 * Implements an editable multi-line text view with one font and one colour, on top of a
 * TextEditModel that holds the text, the selection and the caret. Key, mouse, clipboard and
 * program calls change the model and then usually go through _Changed, which scrolls the caret
 * into view and asks for a redraw. User edits also call the TextChanged hook, while SetText,
 * Insert and Delete do not. Lines are found by searching for line feeds, without wrapping, and
 * PointAt and OffsetAt translate between byte offsets and view coordinates. Scrolling is kept in
 * fScrollX and fScrollY, apart from the scroll offset of BView, so it does not move Bounds.
 */
#include <TextView.h>

#include <InterfaceDefs.h>
#include <Message.h>
#include <OS.h>
#include <Window.h>
#include <server/DisplayServer.h>

#include "StylePainter.h"
#include "TextEditModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using BPrivate::TextEditModel;

namespace {

// In microseconds, as system_time counts: half a second for each phase.
const bigtime_t kCaretBlink = 500000;

// Bytes from 0x80 up belong to multi-byte characters. Counting them as word bytes keeps
// _SelectWordAt, which steps by single bytes, from stopping inside one.
bool IsWordByte(unsigned char c)
{
	return c >= 0x80 || isalnum(c) || c == '_';
}

} // namespace

BTextView::BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode,
                     uint32 flags)
    : BView(frame, name, resizingMode, flags)
{
	_Init(textRect, NULL, NULL);
}

BTextView::BTextView(BRect frame, const char* name, BRect textRect, const BFont* font,
                     const rgb_color* color, uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags)
{
	_Init(textRect, font, color);
}

// Shared by both constructors. The model has to come first, since the other methods use fModel
// without a check. Setting the view colour also marks it as set, so AddChild does not replace it
// with the parent's.
void BTextView::_Init(BRect textRect, const BFont* font, const rgb_color* color)
{
	fModel.reset(new TextEditModel());
	fModel->SetText("");
	fTextRect = textRect;
	fFont = font != NULL ? BFont(font) : BFont(be_plain_font);
	fTextColor = color != NULL ? *color : make_color(0, 0, 0);
	fEditable = true;
	fSelectable = true;
	fMaxBytes = INT32_MAX;
	fCaretVisible = true;
	fCaretTime = 0;
	fTracking = false;
	fTrackAnchor = 0;
	fScrollX = 0;
	fScrollY = 0;
	SetFont(&fFont);
	SetViewColor(255, 255, 255);
	SetLowColor(255, 255, 255);
}

BTextView::~BTextView() {}

void BTextView::AttachedToWindow()
{
	BView::AttachedToWindow();
	SetFont(&fFont);
	SetLowColor(ViewColor());
}

// Applies to the whole text, and the second argument is ignored. A NULL font or colour keeps the
// current one.
void BTextView::SetFontAndColor(const BFont* font, uint32, const rgb_color* color)
{
	if (font != NULL) {
		fFont = *font;
		SetFont(&fFont);
	}
	if (color != NULL)
		fTextColor = *color;
	_InvalidateAll();
}

float BTextView::LineHeight(int32) const
{
	font_height fh;
	fFont.GetHeight(&fh);
	// Each part is rounded up on its own, which makes the height a whole number: 10.2, 2.6 and 0.3
	// give 11 + 3 + 1 = 15.
	return ceilf(fh.ascent) + ceilf(fh.descent) + ceilf(fh.leading);
}

// Text ------------------------------------------------------------------

void BTextView::SetText(const char* text, int32 length)
{
	fModel->SetText(text, length);
	// Text over the limit loses its end at a character boundary: with a limit of 2, the three
	// bytes of "aé" are cut to "a".
	if (fModel->Length() > fMaxBytes) {
		int32 cut = fModel->Snap(fMaxBytes);
		fModel->Delete(cut, fModel->Length());
	}
	// BeOS leaves the caret at the start after SetText.
	fModel->Select(0, 0);
	fScrollX = fScrollY = 0;
	_Changed();
}

// The pointer belongs to the model's string and holds only until the text changes.
const char* BTextView::Text() const
{
	return fModel->Text().c_str();
}

int32 BTextView::TextLength() const
{
	return fModel->Length();
}

char BTextView::ByteAt(int32 offset) const
{
	if (offset < 0 || offset >= fModel->Length())
		return 0;
	return fModel->Text()[(size_t)offset];
}

int32 BTextView::CountLines() const
{
	// An empty text counts as one line, and a trailing line feed opens another.
	return (int32)std::count(fModel->Text().begin(), fModel->Text().end(), '\n') + 1;
}

void BTextView::Insert(const char* text)
{
	Insert(text, text != NULL ? (int32)strlen(text) : 0);
}

void BTextView::Insert(const char* text, int32 length)
{
	if (text == NULL)
		return;
	// A negative length becomes 0, and a NUL byte ends the text early.
	length = (int32)strnlen(text, (size_t)std::max<int32>(length, 0));
	// The selection is about to be replaced, so its bytes count as free: a limit of 10, a length
	// of 8 and 3 selected bytes leave room for 5.
	int32 room =
	    fMaxBytes - (fModel->Length() - (fModel->SelectionEnd() - fModel->SelectionStart()));
	if (length > room) {
		// Cut on a character boundary.
		TextEditModel cut;
		cut.SetText(text, length);
		length = cut.Snap(std::max<int32>(room, 0));
	}
	fModel->ReplaceSelection(text, length);
	_Changed();
}

void BTextView::Insert(int32 offset, const char* text, int32 length)
{
	if (text == NULL)
		return;
	length = (int32)strnlen(text, (size_t)std::max<int32>(length, 0));
	// Nothing is replaced here, so the selection gives no extra room.
	int32 room = fMaxBytes - fModel->Length();
	if (length > room) {
		TextEditModel cut;
		cut.SetText(text, length);
		length = cut.Snap(std::max<int32>(room, 0));
	}
	fModel->InsertAt(offset, text, length);
	_Changed();
}

void BTextView::Delete()
{
	if (!fModel->HasSelection())
		return;
	fModel->ReplaceSelection("", 0);
	_Changed();
}

void BTextView::Delete(int32 start, int32 end)
{
	fModel->Delete(start, end);
	_Changed();
}

// Leaves the scroll position alone, unlike _Changed, so SelectAll does not jump to the end of the
// text.
void BTextView::Select(int32 start, int32 end)
{
	fModel->Select(start, end);
	fCaretVisible = true;
	_InvalidateAll();
}

void BTextView::SelectAll()
{
	Select(0, fModel->Length());
}

void BTextView::GetSelection(int32* start, int32* end) const
{
	if (start != NULL)
		*start = fModel->SelectionStart();
	if (end != NULL)
		*end = fModel->SelectionEnd();
}

int32 BTextView::SelectionCaret() const
{
	return fModel->Caret();
}

void BTextView::MakeEditable(bool editable)
{
	fEditable = editable;
	_InvalidateAll();
}

void BTextView::MakeSelectable(bool selectable)
{
	fSelectable = selectable;
	// A selection the user can no longer change is collapsed to the caret.
	if (!selectable)
		fModel->Select(fModel->Caret(), fModel->Caret());
	_InvalidateAll();
}

// Lowering the limit trims the present text at once. A negative limit counts as 0.
void BTextView::SetMaxBytes(int32 max)
{
	fMaxBytes = max < 0 ? 0 : max;
	if (fModel->Length() > fMaxBytes) {
		fModel->Delete(fModel->Snap(fMaxBytes), fModel->Length());
		_Changed();
	}
}

void BTextView::SetTextRect(BRect rect)
{
	fTextRect = rect;
	ScrollToOffset(fModel->Caret());
	_InvalidateAll();
}

void BTextView::TextChanged() {}

// Shows the caret at once, even in the dark half of a blink. It does not call TextChanged; the
// user input paths do that themselves, after this has run.
void BTextView::_Changed()
{
	fCaretVisible = true;
	ScrollToOffset(fModel->Caret());
	_InvalidateAll();
}

void BTextView::_InvalidateAll()
{
	if (Window() != NULL)
		Invalidate();
}

// Geometry --------------------------------------------------------------

int32 BTextView::_LineOf(int32 offset) const
{
	const std::string& text = fModel->Text();
	offset = std::max<int32>(0, std::min<int32>(offset, fModel->Length()));
	return (int32)std::count(text.begin(), text.begin() + offset, '\n');
}

int32 BTextView::_LineStartOffset(int32 line) const
{
	const std::string& text = fModel->Text();
	int32 offset = 0;
	for (int32 i = 0; i < line; i++) {
		size_t next = text.find('\n', (size_t)offset);
		if (next == std::string::npos)
			return fModel->Length();
		offset = (int32)next + 1;
	}
	return offset;
}

// Returns the top of the line at the left edge of the character, in view coordinates with the
// scrolling already taken off.
BPoint BTextView::PointAt(int32 offset, float* height) const
{
	offset = fModel->Snap(offset);
	int32 line = _LineOf(offset);
	int32 start = _LineStartOffset(line);
	float x = fFont.StringWidth(fModel->Text().c_str() + start, offset - start);
	float lh = LineHeight();
	if (height != NULL)
		*height = lh;
	return BPoint(fTextRect.left + x - fScrollX, fTextRect.top + line * lh - fScrollY);
}

// A point above the text gives 0 and one below it the length of the text, whatever its x.
int32 BTextView::OffsetAt(BPoint point) const
{
	float lh = LineHeight();
	int32 line = (int32)floorf((point.y - fTextRect.top + fScrollY) / lh);
	int32 lines = CountLines();
	if (line < 0)
		return 0;
	if (line >= lines)
		return fModel->Length();
	int32 start = _LineStartOffset(line);
	int32 end = fModel->LineEnd(start);
	float x = point.x - fTextRect.left + fScrollX;
	const char* text = fModel->Text().c_str();
	int32 offset = start;
	float left = 0;
	while (offset < end) {
		int32 next = fModel->NextCharacter(offset);
		float right = fFont.StringWidth(text + start, next - start);
		// The middle of a character decides which side is nearer: for one from 0 to 8, an x of 3
		// gives its start and 5 the offset after it. Widths are measured from the line start, so
		// they match what Draw paints.
		if (x < (left + right) / 2)
			return offset;
		left = right;
		offset = next;
	}
	return end;
}

void BTextView::ScrollToOffset(int32 offset)
{
	BPoint p = PointAt(offset);
	// Back to unscrolled coordinates, so it can be compared with fScrollX. With 200 visible, an
	// offset at 250 scrolls to 50, just enough to show it. Going left from a scroll of 150 to an
	// offset at 100 scrolls to 34, which keeps a third of the width in view before the caret.
	float contentX = p.x + fScrollX - fTextRect.left;
	float visibleWidth = Bounds().right - fTextRect.left - 1;
	if (visibleWidth < 1)
		visibleWidth = 1;
	if (contentX - fScrollX > visibleWidth)
		fScrollX = contentX - visibleWidth;
	else if (contentX < fScrollX)
		fScrollX = std::max(0.0f, contentX - floorf(visibleWidth / 3));
	// Everything fits: no sideways scrolling at all.
	const std::string& text = fModel->Text();
	if (text.find('\n') == std::string::npos && fFont.StringWidth(text.c_str()) < visibleWidth)
		fScrollX = 0;
	float lh = LineHeight();
	float contentY = p.y + fScrollY - fTextRect.top;
	float visibleHeight = Bounds().bottom - fTextRect.top + 1;
	if (contentY + lh - fScrollY > visibleHeight)
		fScrollY = std::max(0.0f, contentY + lh - visibleHeight);
	else if (contentY < fScrollY)
		fScrollY = contentY;
	// A text no taller than the view goes back to the top.
	if (CountLines() * lh <= visibleHeight)
		fScrollY = 0;
}

// Drawing ---------------------------------------------------------------

void BTextView::Draw(BRect)
{
	SetFont(&fFont);
	// A text that fits (after a resize, say) is never drawn scrolled.
	float visibleWidth = Bounds().right - fTextRect.left - 1;
	if (CountLines() * LineHeight() <= Bounds().bottom - fTextRect.top + 1)
		fScrollY = 0;
	if (CountLines() == 1 && fFont.StringWidth(fModel->Text().c_str()) < visibleWidth)
		fScrollX = 0;
	float lh = LineHeight();
	font_height fh;
	fFont.GetHeight(&fh);
	const std::string& text = fModel->Text();
	int32 selStart = fModel->SelectionStart();
	int32 selEnd = fModel->SelectionEnd();
	bool focused = IsFocus() && Window() != NULL && Window()->IsActive();
	rgb_color highlight =
	    focused ? make_color(255, 214, 122) : tint_color(ViewColor(), B_DARKEN_1_TINT);

	int32 lines = CountLines();
	int32 start = 0;
	for (int32 line = 0; line < lines; line++) {
		int32 end = fModel->LineEnd(start);
		float top = fTextRect.top + line * lh - fScrollY;
		if (top > Bounds().bottom)
			break;
		if (top + lh >= Bounds().top) {
			float x0 = fTextRect.left - fScrollX;
			// Selection behind the text.
			int32 a = std::max(selStart, start);
			int32 b = std::min(selEnd, end);
			// A selected line feed has no width of its own, so the highlight runs 4 pixels past
			// the end of the line. This also makes a selected empty line visible.
			bool lineFeedSelected = selStart <= end && selEnd > end;
			if ((a < b || lineFeedSelected) && fSelectable) {
				float l = x0 + fFont.StringWidth(text.c_str() + start, a - start);
				float r = x0 + fFont.StringWidth(text.c_str() + start, b - start) - 1;
				if (lineFeedSelected)
					r += 4;
				SetHighColor(highlight);
				FillRect(BRect(l, top, r, top + lh - 1));
			}
			SetDrawingMode(B_OP_OVER);
			SetHighColor(fTextColor);
			if (end > start)
				DrawString(text.c_str() + start, end - start, BPoint(x0, top + ceilf(fh.ascent)));
			SetDrawingMode(B_OP_COPY);
		}
		// Skips the line feed that ended this line.
		start = end + 1;
	}

	// With a selection the highlight stands in for the caret.
	if (IsFocus() && fEditable && !fModel->HasSelection() && fCaretVisible) {
		BPoint caret = PointAt(fModel->Caret());
		SetHighColor(fTextColor);
		StrokeLine(BPoint(caret.x, caret.y), BPoint(caret.x, caret.y + lh - 1));
	}
}

void BTextView::Pulse()
{
	if (!IsFocus() || !fEditable)
		return;
	bigtime_t now = system_time();
	// The caret flips at the first pulse that comes at least kCaretBlink after the last flip, so
	// the pulse rate also affects the blinking.
	if (now - fCaretTime >= kCaretBlink) {
		fCaretTime = now;
		fCaretVisible = !fCaretVisible;
		_InvalidateAll();
	}
}

void BTextView::MakeFocus(bool focus)
{
	BView::MakeFocus(focus);
	fCaretVisible = true;
	// Restarts the blink, so the caret stays visible for a full phase after the focus arrives.
	fCaretTime = system_time();
	_InvalidateAll();
}

void BTextView::FrameResized(float, float)
{
	ScrollToOffset(fModel->Caret());
	_InvalidateAll();
}

// Input -----------------------------------------------------------------

void BTextView::_MoveVertically(int32 lines, bool extend)
{
	BPoint p = PointAt(fModel->Caret());
	float lh = LineHeight();
	// Aims at the middle of the target line, so rounding cannot pick a neighbour: one line down at
	// a height of 15 adds 22.5 to the top of the caret's line.
	p.y += lines * lh + lh / 2;
	int32 line = _LineOf(fModel->Caret()) + lines;
	int32 offset;
	// Up from the first line goes to the start of the text, down from the last one to its end.
	if (line < 0)
		offset = 0;
	else if (line >= CountLines())
		offset = fModel->Length();
	else
		offset = OffsetAt(p);
	fModel->SetCaret(offset, extend && fSelectable);
}

// Takes in word bytes on both sides of offset: in "foo bar", offset 3 selects "foo". Where neither
// side is a word byte, the one character at offset is selected.
void BTextView::_SelectWordAt(int32 offset)
{
	const std::string& text = fModel->Text();
	int32 start = fModel->Snap(offset);
	int32 end = start;
	while (start > 0 && IsWordByte((unsigned char)text[(size_t)start - 1]))
		start--;
	while (end < fModel->Length() && IsWordByte((unsigned char)text[(size_t)end]))
		end++;
	if (start == end && end < fModel->Length())
		end = fModel->NextCharacter(end);
	fModel->Select(start, end);
}

void BTextView::KeyDown(const char* bytes, int32 numBytes)
{
	if (bytes == NULL || numBytes <= 0)
		return;
	uint32 mods = 0;
	int32 rawChar = 0;
	// The message being handled carries the modifiers that belong to this key, while modifiers()
	// serves only as the fallback.
	if (Window() != NULL && Window()->CurrentMessage() != NULL) {
		BMessage* current = Window()->CurrentMessage();
		mods = (uint32)current->GetInt32("modifiers", (int32)modifiers());
		rawChar = current->GetInt32("raw_char", 0);
	} else {
		mods = modifiers();
	}
	bool shift = (mods & B_SHIFT_KEY) != 0;
	unsigned char c = (unsigned char)bytes[0];

	if ((mods & B_COMMAND_KEY) != 0 && numBytes == 1) {
		int32 letter = rawChar != 0 ? rawChar : c;
		// Without raw_char, control bytes 1 to 26 are turned back into letters: 3 becomes 'c'.
		if (letter >= 1 && letter <= 26 && rawChar == 0)
			letter += 'a' - 1;
		switch (tolower(letter)) {
			case 'a':
				if (fSelectable)
					SelectAll();
				return;
			case 'x':
				Cut();
				return;
			case 'c':
				Copy();
				return;
			case 'v':
				Paste();
				return;
			default:
				break;
		}
	}

	bool changed = false;
	bool moved = true;
	switch (c) {
		case B_LEFT_ARROW:
			fModel->MoveLeft(shift && fSelectable);
			break;
		case B_RIGHT_ARROW:
			fModel->MoveRight(shift && fSelectable);
			break;
		case B_UP_ARROW:
			_MoveVertically(-1, shift);
			break;
		case B_DOWN_ARROW:
			_MoveVertically(1, shift);
			break;
		case B_HOME:
			fModel->MoveHome(shift && fSelectable);
			break;
		case B_END:
			fModel->MoveEnd(shift && fSelectable);
			break;
		case B_BACKSPACE:
			if (!fEditable)
				return;
			// False at the start of the text, which keeps TextChanged from being called.
			changed = fModel->Backspace();
			break;
		case B_DELETE:
			if (!fEditable)
				return;
			changed = fModel->DeleteForward();
			break;
		case B_ENTER:
			if (!fEditable)
				return;
			Insert("\n", 1);
			changed = true;
			moved = false;
			break;
		default:
			// BView::KeyDown turns Tab into focus navigation.
			if (c < 0x20 && numBytes == 1) {
				// Tab, Escape and the other control keys are not text.
				BView::KeyDown(bytes, numBytes);
				return;
			}
			if (!fEditable)
				return;
			// Typing over the limit is dropped whole, not cut as in Insert, so a character goes in
			// complete or not at all.
			if (fModel->Length() - (fModel->SelectionEnd() - fModel->SelectionStart()) + numBytes >
			    fMaxBytes)
				return;
			fModel->ReplaceSelection(bytes, numBytes);
			changed = true;
			break;
	}
	(void)moved;
	_Changed();
	if (changed)
		TextChanged();
}

void BTextView::MouseDown(BPoint where)
{
	if (!fSelectable && !fEditable)
		return;
	if (!IsFocus())
		MakeFocus(true);
	int32 clicks = 1;
	uint32 mods = modifiers();
	if (Window() != NULL && Window()->CurrentMessage() != NULL) {
		clicks = Window()->CurrentMessage()->GetInt32("clicks", 1);
		mods = (uint32)Window()->CurrentMessage()->GetInt32("modifiers", (int32)mods);
	}
	int32 offset = OffsetAt(where);
	bool word = false;
	// A double click starts no tracking, so moving the mouse afterwards keeps the word selected.
	if (clicks >= 2 && fSelectable) {
		_SelectWordAt(offset);
		fTrackAnchor = fModel->SelectionStart();
		word = true;
	} else if ((mods & B_SHIFT_KEY) != 0 && fSelectable) {
		// Extends from the present anchor; a drag that follows pivots on the end opposite the
		// caret.
		fModel->SetCaret(offset, true);
		fTrackAnchor = fModel->Caret() == fModel->SelectionEnd() ? fModel->SelectionStart()
		                                                         : fModel->SelectionEnd();
	} else {
		fModel->SetCaret(offset, false);
		fTrackAnchor = offset;
	}
	fTracking = fSelectable && !word;
	// Keeps the moves and the release coming when the pointer leaves the view.
	if (fTracking)
		SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
	_Changed();
}

void BTextView::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (!fTracking)
		return;
	int32 offset = OffsetAt(where);
	// Plants the anchor with an empty selection first, because Select would put the caret on the
	// higher end. Dragging from 5 back to 2 thus gives anchor 5 and caret 2.
	fModel->Select(fTrackAnchor, fTrackAnchor);
	fModel->SetCaret(offset, true);
	_Changed();
}

void BTextView::MouseUp(BPoint where)
{
	if (!fTracking)
		return;
	// Takes in the release point, which may lie beyond the last move.
	MouseMoved(where, B_INSIDE_VIEW, NULL);
	fTracking = false;
}

// Clipboard -------------------------------------------------------------

void BTextView::Copy()
{
	// With nothing selected the clipboard keeps its content.
	if (!fModel->HasSelection())
		return;
	BPrivate::DisplayServer::Default()->SetClipboardText(fModel->SelectedText());
}

void BTextView::Cut()
{
	if (!fModel->HasSelection())
		return;
	// A view that is not editable still copies; only the removal is skipped.
	Copy();
	if (!fEditable)
		return;
	fModel->ReplaceSelection("", 0);
	_Changed();
	TextChanged();
}

void BTextView::Paste()
{
	if (!fEditable)
		return;
	std::string text = BPrivate::DisplayServer::Default()->ClipboardText();
	if (text.empty())
		return;
	int32 before = fModel->Length();
	Insert(text.c_str(), (int32)text.size());
	if (fModel->Length() != before || !text.empty())
		TextChanged();
}

void BTextView::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case B_CUT:
			Cut();
			break;
		case B_COPY:
			Copy();
			break;
		case B_PASTE:
			Paste();
			break;
		case B_SELECT_ALL:
			if (fSelectable)
				SelectAll();
			break;
		default:
			BView::MessageReceived(message);
			break;
	}
}
