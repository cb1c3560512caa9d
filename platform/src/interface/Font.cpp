/*
 * Keeps a font as family, face and size, cleans up the values in the setters, and measures text
 * with it. Measuring is passed to the shared FontEngine, whose 26.6 fixed-point results become
 * float pixels here. The three global fonts are built during static initialization and published
 * as pointers to constants. TruncateString gathers the advance of each character first, then
 * rebuilds the string around an ellipsis.
 */
#include <Font.h>
#include <String.h>

#include "FontEngine.h"

#include <cmath>
#include <cstring>
#include <string>

using font_engine::FontEngine;

namespace {

BFont MakeFont(font_family_id family, uint16 face, float size)
{
	BFont font;
	font.SetFamily(family);
	font.SetFace(face);
	font.SetSize(size);
	return font;
}

const BFont sPlainFont = MakeFont(B_SANS_FAMILY, B_REGULAR_FACE, B_PLAIN_FONT_SIZE);
const BFont sBoldFont = MakeFont(B_SANS_FAMILY, B_BOLD_FACE, B_PLAIN_FONT_SIZE);
const BFont sFixedFont = MakeFont(B_FIXED_FAMILY, B_REGULAR_FACE, B_FIXED_FONT_SIZE);

} // namespace

const BFont* be_plain_font = &sPlainFont;
const BFont* be_bold_font = &sBoldFont;
const BFont* be_fixed_font = &sFixedFont;

BFont::BFont() : fFamily(B_SANS_FAMILY), fFace(B_REGULAR_FACE), fSize(B_PLAIN_FONT_SIZE) {}

BFont::BFont(const BFont& font) = default;

// Starts from the defaults, so a null pointer gives a plain font.
BFont::BFont(const BFont* font) : BFont()
{
	if (font != nullptr)
		*this = *font;
}

BFont& BFont::operator=(const BFont& font) = default;

void BFont::SetSize(float size)
{
	// NaN, negative sizes and both infinities become 0; the cap below applies to finite sizes.
	if (!std::isfinite(size) || size < 0)
		size = 0;
	fSize = std::min(size, 1000.0f);
}

void BFont::SetFace(uint16 face)
{
	// Storing 0 as the regular face keeps two such fonts equal under operator==.
	fFace = face == 0 ? uint16(B_REGULAR_FACE) : face;
}

float BFont::StringWidth(const char* text) const
{
	return StringWidth(text, -1);
}

float BFont::StringWidth(const char* text, int32 length) const
{
	// The engine counts 64 units to the pixel: a total of 832 gives 13.0.
	return float(FontEngine::Default().Layout(*this, text, length, nullptr)) / 64.0f;
}

void BFont::GetStringWidths(const char* strings[], const int32 lengths[], int32 count,
                            float widths[]) const
{
	// Without a lengths array the strings must end in a NUL, which -1 stands for.
	for (int32 i = 0; i < count; i++)
		widths[i] = StringWidth(strings[i], lengths != nullptr ? lengths[i] : -1);
}

void BFont::GetHeight(font_height* height) const
{
	if (height != nullptr)
		FontEngine::Default().GetHeight(*this, height);
}

void BFont::TruncateString(BString* text, uint32 mode, float width) const
{
	if (text == nullptr)
		return;
	const char* s = text->String();
	int32 length = text->Length();
	std::vector<std::pair<int32, int32>> chars;
	// Entries hold the byte offset where a character starts, so cuts made at them do not split a
	// UTF-8 sequence.
	FontEngine::Default().Advances(*this, s, length, &chars);
	int64 total = 0;
	for (const auto& c : chars)
		total += c.second;
	// Widths are compared in 26.6 units, as the glyphs advance.
	int64 limit = std::isfinite(width) ? int64(std::floor(double(width) * 64.0 + 1e-3)) : 0;
	// The small term added before flooring keeps a product just under a whole unit from losing
	// that unit.
	if (total <= limit)
		return;
	int64 ellipsis = FontEngine::Default().Layout(*this, B_UTF8_ELLIPSIS, -1, nullptr);
	// When not even the ellipsis fits, the text becomes empty.
	if (ellipsis > limit || chars.empty()) {
		*text = "";
		return;
	}
	int64 room = limit - ellipsis;
	int32 count = int32(chars.size());
	// An index equal to count maps to the end of the text, so an untouched tail appends zero
	// bytes.
	auto byteOffset = [&](int32 index) { return index < count ? chars[index].first : length; };
	std::string result;
	if (mode == B_TRUNCATE_BEGINNING) {
		int32 first = count;
		int64 used = 0;
		while (first > 0 && used + chars[first - 1].second <= room)
			used += chars[--first].second;
		result = B_UTF8_ELLIPSIS;
		result.append(s + byteOffset(first), size_t(length - byteOffset(first)));
	} else if (mode == B_TRUNCATE_MIDDLE || mode == B_TRUNCATE_SMART) {
		int32 head = 0, tail = count;
		int64 used = 0;
		bool takeHead = true;
		// Takes characters from the two ends in turn and stops at the first that does not fit.
		// With five advances of 10 and room 30 it keeps two at the head and one at the tail.
		while (head < tail) {
			int32 next = takeHead ? head : tail - 1;
			if (used + chars[next].second > room)
				break;
			used += chars[next].second;
			if (takeHead)
				head++;
			else
				tail--;
			takeHead = !takeHead;
		}
		result.assign(s, size_t(byteOffset(head)));
		result += B_UTF8_ELLIPSIS;
		result.append(s + byteOffset(tail), size_t(length - byteOffset(tail)));
	} else {
		int32 end = 0;
		int64 used = 0;
		while (end < count && used + chars[end].second <= room)
			used += chars[end++].second;
		result.assign(s, size_t(byteOffset(end)));
		result += B_UTF8_ELLIPSIS;
	}
	*text = result.c_str();
}

bool BFont::operator==(const BFont& font) const
{
	return fFamily == font.fFamily && fFace == font.fFace && fSize == font.fSize;
}
