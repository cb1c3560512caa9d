// BTextView: editable, selectable UTF-8 text with a caret. Lines break only
// at line feeds (no word wrapping); a view whose text rect is wider than the
// view scrolls its text sideways to keep the caret visible.
//
// Keys: arrows, Home, End, Backspace, Delete, Shift with any of the moving
// keys to select, Command+A/X/C/V for select all, cut, copy and paste with
// the desktop clipboard. Mouse: a press places the caret, dragging selects,
// Shift+press extends, a double click selects a word.
//
// Threads: the window's thread with the window locked. KeyDown may be
// overridden; subclasses call BTextView::KeyDown for the keys they keep.
#ifndef _TEXT_VIEW_H
#define _TEXT_VIEW_H

#include <Font.h>
#include <View.h>

#include <memory>

namespace BPrivate {
class TextEditModel;
}

class BTextView : public BView {
public:
	// textRect: where the text lies, in the view's coordinates.
	BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode,
	          uint32 flags = B_WILL_DRAW | B_PULSE_NEEDED);
	BTextView(BRect frame, const char* name, BRect textRect, const BFont* font,
	          const rgb_color* color, uint32 resizingMode, uint32 flags);
	virtual ~BTextView();

	virtual void AttachedToWindow();
	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void MouseUp(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void MakeFocus(bool focus = true);
	virtual void Pulse();
	virtual void MessageReceived(BMessage* message);
	virtual void FrameResized(float width, float height);

	// Text. Offsets are in bytes and always land on character boundaries.
	void SetText(const char* text, int32 length = -1);
	const char* Text() const;
	int32 TextLength() const;
	// Inserts at the caret (replacing the selection), or at offset.
	void Insert(const char* text);
	void Insert(const char* text, int32 length);
	void Insert(int32 offset, const char* text, int32 length);
	// Deletes the selection, or [start, end).
	void Delete();
	void Delete(int32 start, int32 end);
	char ByteAt(int32 offset) const;
	int32 CountLines() const;

	// Selection.
	void Select(int32 start, int32 end);
	void SelectAll();
	void GetSelection(int32* start, int32* end) const;

	void MakeEditable(bool editable = true);
	bool IsEditable() const { return fEditable; }
	void MakeSelectable(bool selectable = true);
	bool IsSelectable() const { return fSelectable; }
	// At most this many bytes of text (typing and pasting stop there).
	void SetMaxBytes(int32 max);
	int32 MaxBytes() const { return fMaxBytes; }

	void SetTextRect(BRect rect);
	BRect TextRect() const { return fTextRect; }
	void SetFontAndColor(const BFont* font, uint32 properties = 0, const rgb_color* color = NULL);
	float LineHeight(int32 line = 0) const;

	// Clipboard (the desktop's).
	virtual void Cut();
	virtual void Copy();
	virtual void Paste();
	bool AcceptsPaste() const { return fEditable; }

	// The offset nearest a point (view coordinates), and the caret's
	// position for an offset (left of the character, on its line's top).
	int32 OffsetAt(BPoint point) const;
	BPoint PointAt(int32 offset, float* height = NULL) const;

	void ScrollToOffset(int32 offset);
	void ScrollToSelection() { ScrollToOffset(SelectionCaret()); }

protected:
	// Called after every change of the text made by the user or the
	// program; BTextControl listens here.
	virtual void TextChanged();
	int32 SelectionCaret() const;

private:
	void _Init(BRect textRect, const BFont* font, const rgb_color* color);
	void _Changed();
	void _InvalidateAll();
	int32 _LineOf(int32 offset) const;
	int32 _LineStartOffset(int32 line) const;
	void _MoveVertically(int32 lines, bool extend);
	void _SelectWordAt(int32 offset);

	std::unique_ptr<BPrivate::TextEditModel> fModel;
	BRect fTextRect;
	BFont fFont;
	rgb_color fTextColor;
	bool fEditable;
	bool fSelectable;
	int32 fMaxBytes;
	bool fCaretVisible;
	bigtime_t fCaretTime;
	bool fTracking;
	int32 fTrackAnchor;
	float fScrollX;
	float fScrollY;
};

#endif
