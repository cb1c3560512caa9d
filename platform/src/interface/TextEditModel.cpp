/*
 * Edits a UTF-8 string by byte offsets while keeping an anchor and a caret in step with the text.
 * Calls that change the text or the selection pass incoming offsets through Snap, which clamps
 * them and moves them off the middle of a character. ReplaceSelection is built from Delete and
 * InsertAt, which both shift the anchor and the caret. Redrawing and change notices are left to
 * the caller.
 */
#include "TextEditModel.h"

#include <cstring>

namespace BPrivate {

namespace {

bool IsContinuation(unsigned char c)
{
	return (c & 0xc0) == 0x80;
}

} // namespace

void TextEditModel::SetText(const char* text, int32 length)
{
	if (text == nullptr)
		fText.clear();
	else if (length < 0)
		fText.assign(text);
	else
		fText.assign(text, strnlen(text, (size_t)length));
	fAnchor = fCaret = Length();
}

std::string TextEditModel::SelectedText() const
{
	return fText.substr(SelectionStart(), SelectionEnd() - SelectionStart());
}

int32 TextEditModel::Clamp(int32 offset) const
{
	if (offset < 0)
		return 0;
	if (offset > Length())
		return Length();
	return offset;
}

// Length of the character that starts at offset: a well-formed UTF-8
// sequence, or one byte for anything else.
int32 TextEditModel::CharLengthAt(int32 offset) const
{
	const unsigned char* s = (const unsigned char*)fText.data();
	int32 n = Length();
	if (offset >= n)
		return 0;
	unsigned char c = s[offset];
	int32 len = 1;
	// Lead bytes 0xc0, 0xc1 and 0xf5 upward match no range and count as one byte.
	if (c >= 0xc2 && c <= 0xdf)
		len = 2;
	else if (c >= 0xe0 && c <= 0xef)
		len = 3;
	else if (c >= 0xf0 && c <= 0xf4)
		len = 4;
	// A sequence cut off by the end of the text counts byte by byte.
	if (offset + len > n)
		return 1;
	for (int32 i = 1; i < len; i++) {
		if (!IsContinuation(s[offset + i]))
			return 1;
	}
	return len;
}

// For the two bytes of "é", offset 1 moves back to 0 because the sequence at 0 reaches past it,
// while offset 2 stays.
int32 TextEditModel::Snap(int32 offset) const
{
	offset = Clamp(offset);
	// Walk back over at most three continuation bytes to the start of a
	// sequence that really covers offset.
	for (int32 back = 1; back <= 3 && offset - back >= 0; back++) {
		int32 start = offset - back;
		if (!IsContinuation((unsigned char)fText[start])) {
			if (start + CharLengthAt(start) > offset)
				return start;
			break;
		}
	}
	return offset;
}

int32 TextEditModel::NextCharacter(int32 offset) const
{
	offset = Snap(offset);
	if (offset >= Length())
		return Length();
	return offset + CharLengthAt(offset);
}

int32 TextEditModel::PreviousCharacter(int32 offset) const
{
	offset = Snap(offset);
	if (offset <= 0)
		return 0;
	return Snap(offset - 1);
}

int32 TextEditModel::LineStart(int32 offset) const
{
	offset = Clamp(offset);
	while (offset > 0 && fText[offset - 1] != '\n')
		offset--;
	return offset;
}

int32 TextEditModel::LineEnd(int32 offset) const
{
	offset = Clamp(offset);
	while (offset < Length() && fText[offset] != '\n')
		offset++;
	return offset;
}

int32 TextEditModel::CountCharacters() const
{
	int32 count = 0;
	// Ends because NextCharacter advances by at least one byte before the end of the text.
	for (int32 i = 0; i < Length(); i = NextCharacter(i))
		count++;
	return count;
}

// Swapped ends are put in order, so the caret always lands on the higher one.
void TextEditModel::Select(int32 start, int32 end)
{
	start = Snap(start);
	end = Snap(end);
	if (end < start)
		std::swap(start, end);
	fAnchor = start;
	fCaret = end;
}

void TextEditModel::SetCaret(int32 offset, bool extend)
{
	fCaret = Snap(offset);
	if (!extend)
		fAnchor = fCaret;
}

void TextEditModel::InsertAt(int32 offset, const char* text, int32 length)
{
	if (text == nullptr)
		return;
	size_t n = length < 0 ? strlen(text) : strnlen(text, (size_t)length);
	if (n == 0)
		return;
	offset = Snap(offset);
	fText.insert((size_t)offset, text, n);
	// A position exactly at offset moves too: a caret at 3 goes to 5 when two bytes are inserted
	// at 3.
	if (fAnchor >= offset)
		fAnchor += (int32)n;
	if (fCaret >= offset)
		fCaret += (int32)n;
}

// text must not point into the model's own string, since Delete changes that before the insertion.
// With "X" over 1..3 of "abcd" the text becomes "aXd" and the caret 2.
void TextEditModel::ReplaceSelection(const char* text, int32 length)
{
	int32 start = SelectionStart();
	Delete(start, SelectionEnd());
	fAnchor = fCaret = start;
	InsertAt(start, text, length);
	// InsertAt moved the caret past the new text because it sat at start.
	fAnchor = fCaret;
}

void TextEditModel::Delete(int32 start, int32 end)
{
	start = Snap(start);
	end = Snap(end);
	if (end < start)
		std::swap(start, end);
	if (start == end)
		return;
	fText.erase((size_t)start, (size_t)(end - start));
	// After removing 2..4, position 5 becomes 3, position 3 falls back to 2 and position 1 stays.
	auto shift = [&](int32 p) {
		if (p >= end)
			return p - (end - start);
		if (p > start)
			return start;
		return p;
	};
	fAnchor = shift(fAnchor);
	fCaret = shift(fCaret);
}

// Returns whether anything was removed, so the caller knows if the text changed.
bool TextEditModel::Backspace()
{
	if (HasSelection()) {
		ReplaceSelection("", 0);
		return true;
	}
	if (fCaret == 0)
		return false;
	int32 prev = PreviousCharacter(fCaret);
	Delete(prev, fCaret);
	return true;
}

bool TextEditModel::DeleteForward()
{
	if (HasSelection()) {
		ReplaceSelection("", 0);
		return true;
	}
	if (fCaret >= Length())
		return false;
	Delete(fCaret, NextCharacter(fCaret));
	return true;
}

void TextEditModel::MoveLeft(bool extend)
{
	// Without extend, a selection only collapses to its left edge; the caret goes no further.
	if (HasSelection() && !extend) {
		fAnchor = fCaret = SelectionStart();
		return;
	}
	SetCaret(PreviousCharacter(fCaret), extend);
}

void TextEditModel::MoveRight(bool extend)
{
	if (HasSelection() && !extend) {
		fAnchor = fCaret = SelectionEnd();
		return;
	}
	SetCaret(NextCharacter(fCaret), extend);
}

void TextEditModel::MoveHome(bool extend)
{
	SetCaret(LineStart(fCaret), extend);
}

void TextEditModel::MoveEnd(bool extend)
{
	SetCaret(LineEnd(fCaret), extend);
}

} // namespace BPrivate
