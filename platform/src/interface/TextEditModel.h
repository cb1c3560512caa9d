// The editing state behind BTextView: the text, the selection and the caret,
// with every offset a byte offset that lies on a UTF-8 character boundary.
// Plain data, no drawing and no locking: the owning view calls it from its
// window's thread.
#ifndef _TEXT_EDIT_MODEL_H
#define _TEXT_EDIT_MODEL_H

#include <SupportDefs.h>

#include <string>

namespace BPrivate {

class TextEditModel {
public:
	TextEditModel() = default;

	const std::string& Text() const { return fText; }
	int32 Length() const { return (int32)fText.size(); }

	// Replaces the whole text; the caret goes to the end, nothing selected.
	void SetText(const char* text, int32 length = -1);

	// Selection [start, end), start <= end. The caret is the end that moves
	// when the selection is extended.
	int32 SelectionStart() const { return fAnchor < fCaret ? fAnchor : fCaret; }
	int32 SelectionEnd() const { return fAnchor < fCaret ? fCaret : fAnchor; }
	int32 Caret() const { return fCaret; }
	bool HasSelection() const { return fAnchor != fCaret; }
	std::string SelectedText() const;

	// Offsets are clamped to the text and moved back to a character start.
	void Select(int32 start, int32 end);
	void SelectAll() { Select(0, Length()); }
	// Puts the caret at offset; with extend the anchor stays where it was.
	void SetCaret(int32 offset, bool extend);

	// Inserts at offset (clamped, snapped); the selection shifts with it.
	void InsertAt(int32 offset, const char* text, int32 length = -1);
	// Types text over the selection; the caret ends after the new text.
	void ReplaceSelection(const char* text, int32 length = -1);
	// Removes [start, end).
	void Delete(int32 start, int32 end);
	// The Backspace key: the selection, else the character before the caret.
	bool Backspace();
	// The Delete key: the selection, else the character after the caret.
	bool DeleteForward();

	// Caret movement by one character, to the line start or line end.
	void MoveLeft(bool extend);
	void MoveRight(bool extend);
	void MoveHome(bool extend);
	void MoveEnd(bool extend);

	// Character boundaries around offset. Bytes that do not form valid
	// UTF-8 count as one character each.
	int32 PreviousCharacter(int32 offset) const;
	int32 NextCharacter(int32 offset) const;
	int32 Snap(int32 offset) const;
	int32 LineStart(int32 offset) const;
	int32 LineEnd(int32 offset) const;

	// Number of characters (not bytes) in the text.
	int32 CountCharacters() const;

private:
	int32 Clamp(int32 offset) const;
	int32 CharLengthAt(int32 offset) const;

	std::string fText;
	int32 fAnchor = 0;
	int32 fCaret = 0;
};

} // namespace BPrivate

#endif
