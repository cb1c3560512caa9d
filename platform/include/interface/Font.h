// BFont: a typeface (sans, sans bold, monospace and their faces) at a size,
// rendered with FreeType from fonts found through fontconfig. Metrics and text
// widths are in pixels. BFont is a small value; the font files and the glyph
// cache behind it are shared and safe to use from every thread.
#ifndef _FONT_H
#define _FONT_H

#include <SupportDefs.h>

class BString;

struct font_height {
	float ascent;
	float descent;
	float leading;
};

enum {
	B_TRUNCATE_END = 0,
	B_TRUNCATE_BEGINNING = 1,
	B_TRUNCATE_MIDDLE = 2,
	B_TRUNCATE_SMART = 3,
};

// Face bits.
enum {
	B_ITALIC_FACE = 0x0001,
	B_UNDERSCORE_FACE = 0x0002,
	B_NEGATIVE_FACE = 0x0004,
	B_OUTLINED_FACE = 0x0008,
	B_STRIKEOUT_FACE = 0x0010,
	B_BOLD_FACE = 0x0020,
	B_REGULAR_FACE = 0x0040,
};

// Which families the layer offers.
enum font_family_id {
	B_SANS_FAMILY = 0,  // Liberation Sans (Helvetica metrics)
	B_FIXED_FAMILY = 1, // Liberation Mono (or DejaVu Sans Mono)
};

// Sizes of the three standard fonts.
const float B_PLAIN_FONT_SIZE = 12.0f;
const float B_FIXED_FONT_SIZE = 12.0f;

// Characters of the ellipsis put in by TruncateString ("…", UTF-8).
#define B_UTF8_ELLIPSIS "\xE2\x80\xA6"

class BFont {
public:
	// A copy of be_plain_font (once the standard fonts exist; before, sans 12).
	BFont();
	BFont(const BFont& font);
	BFont(const BFont* font);
	BFont& operator=(const BFont& font);

	void SetSize(float size);
	float Size() const { return fSize; }
	// B_BOLD_FACE chooses the bold typeface; B_REGULAR_FACE the regular one.
	void SetFace(uint16 face);
	uint16 Face() const { return fFace; }
	void SetFamily(font_family_id family) { fFamily = family; }
	font_family_id Family() const { return fFamily; }
	bool IsFixed() const { return fFamily == B_FIXED_FAMILY; }

	// Width of UTF-8 text as DrawString advances it; length in bytes
	// (-1: up to the terminating zero). Invalid bytes count as U+FFFD.
	float StringWidth(const char* text) const;
	float StringWidth(const char* text, int32 length) const;
	void GetStringWidths(const char* strings[], const int32 lengths[], int32 count,
	                     float widths[]) const;
	void GetHeight(font_height* height) const;

	// Shortens *text to at most width pixels, putting "…" where characters
	// were taken out: at the end (B_TRUNCATE_END), the beginning, or the
	// middle (B_TRUNCATE_MIDDLE and B_TRUNCATE_SMART). A text that fits stays;
	// when not even "…" fits, the text becomes empty.
	void TruncateString(BString* text, uint32 mode, float width) const;

	bool operator==(const BFont& font) const;
	bool operator!=(const BFont& font) const { return !(*this == font); }

private:
	font_family_id fFamily;
	uint16 fFace;
	float fSize;
};

extern const BFont* be_plain_font;
extern const BFont* be_bold_font;
extern const BFont* be_fixed_font;

#endif
