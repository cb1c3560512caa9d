// BFont metrics, widths and truncation.
#include <Font.h>
#include <String.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Walks the string one character at a time: the lead byte gives the length, and each byte after it
// must have the form 10xxxxxx.
bool ValidUTF8(const std::string& s)
{
	size_t i = 0;
	while (i < s.size()) {
		unsigned char c = s[i];
		// The shifts leave just the marker bits: 0xE2 >> 4 is 14, so three bytes. A continuation
		// byte in lead position, such as 0x82, matches nothing and gives 0.
		size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
		// The length test also catches a character cut off at the end, before the loop below reads
		// past the string.
		if (n == 0 || i + n > s.size())
			return false;
		for (size_t k = 1; k < n; k++)
			if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
				return false;
		i += n;
	}
	return true;
}

TEST(Font, StandardFontsDifferAsTheyShould)
{
	const char* text = "The quick brown fox";
	EXPECT_GT(be_bold_font->StringWidth(text), be_plain_font->StringWidth(text));
	EXPECT_TRUE(be_fixed_font->IsFixed());
	EXPECT_FLOAT_EQ(be_fixed_font->StringWidth("iiii"), be_fixed_font->StringWidth("MMMM"));
	EXPECT_LT(be_plain_font->StringWidth("iiii"), be_plain_font->StringWidth("MMMM"));
	EXPECT_EQ(be_plain_font->Size(), 12.0f);
	EXPECT_NE(*be_plain_font, *be_bold_font);
	BFont copy(be_bold_font);
	EXPECT_EQ(copy, *be_bold_font);
	EXPECT_EQ(copy.Face() & B_BOLD_FACE, B_BOLD_FACE);
}

TEST(Font, WidthsAddUpAndScaleWithSize)
{
	BFont font;
	EXPECT_EQ(font.StringWidth(""), 0.0f);
	EXPECT_EQ(font.StringWidth(nullptr), 0.0f);
	// This holds only if no kerning is applied between the V and the A where the two halves meet.
	EXPECT_FLOAT_EQ(font.StringWidth("AVAV"), 2 * font.StringWidth("AV"));
	EXPECT_FLOAT_EQ(font.StringWidth("Hello", 2), font.StringWidth("He"));
	float small = font.StringWidth("Scaling text");
	font.SetSize(24);
	// Doubling assumes that a default BFont has size 12. The tolerance is a tenth of the small
	// width, or 5% of the expected one.
	EXPECT_NEAR(font.StringWidth("Scaling text"), 2 * small, 0.1 * small);
	font.SetSize(-3);
	EXPECT_EQ(font.Size(), 0.0f);
	EXPECT_EQ(font.StringWidth("x"), 0.0f);
}

TEST(Font, HeightFollowsTheSize)
{
	BFont font;
	font.SetSize(20);
	font_height h;
	font.GetHeight(&h);
	EXPECT_GT(h.ascent, 14);
	EXPECT_LT(h.ascent, 20);
	EXPECT_GT(h.descent, 2);
	EXPECT_LT(h.descent, 7);
	EXPECT_GE(h.leading, 0);
	EXPECT_NEAR(h.ascent + h.descent + h.leading, 23, 2);
}

TEST(Font, TruncateEndKeepsTheLongestFittingStart)
{
	const BFont& font = *be_plain_font;
	const std::string text = "A rather long title of a song";
	float full = font.StringWidth(text.c_str());
	struct Case {
		// The widths cover an exact fit, room to spare, just too narrow, two short ones, and room
		// for the ellipsis alone, which leaves an empty prefix.
		float width;
	} cases[] = {{full}, {full + 5}, {full - 1}, {60}, {25}, {font.StringWidth("…")}};
	for (const Case& k : cases) {
		BString s(text.c_str());
		font.TruncateString(&s, B_TRUNCATE_END, k.width);
		std::string r = s.String();
		EXPECT_LE(font.StringWidth(r.c_str()), k.width) << r;
		if (k.width >= full) {
			EXPECT_EQ(r, text);
			continue;
		}
		// The ellipsis takes three bytes in UTF-8. A shorter result would make the size() - 3
		// below wrap around, so the test stops here.
		ASSERT_GE(r.size(), 3u);
		EXPECT_EQ(r.substr(r.size() - 3), "…");
		std::string prefix = r.substr(0, r.size() - 3);
		EXPECT_EQ(text.compare(0, prefix.size(), prefix), 0);
		// One more character would not fit.
		std::string longer = text.substr(0, prefix.size() + 1) + "…";
		EXPECT_GT(font.StringWidth(longer.c_str()), k.width) << r;
	}
	BString tiny("Hello");
	// A width too small even for the ellipsis gives an empty string.
	font.TruncateString(&tiny, B_TRUNCATE_END, 2);
	EXPECT_STREQ(tiny.String(), "");
}

TEST(Font, TruncationNeverCutsACharacter)
{
	const BFont& font = *be_bold_font;
	const std::string text = "Ünïcödé ☃ 日本語 Ελληνικά";
	for (uint32 mode : {B_TRUNCATE_END, B_TRUNCATE_BEGINNING, B_TRUNCATE_MIDDLE}) {
		// Small steps make the cut fall at many places in a text that mixes one-, two- and
		// three-byte characters.
		for (float width = 5; width < font.StringWidth(text.c_str()); width += 3) {
			BString s(text.c_str());
			font.TruncateString(&s, mode, width);
			EXPECT_TRUE(ValidUTF8(s.String())) << s.String();
			EXPECT_LE(font.StringWidth(s.String()), width);
		}
	}
	BString begin("abcdefghijklmnop");
	font.TruncateString(&begin, B_TRUNCATE_BEGINNING, font.StringWidth("…nop"));
	EXPECT_STREQ(begin.String(), "…nop");
	BString middle("abcdefghijklmnop");
	font.TruncateString(&middle, B_TRUNCATE_MIDDLE, font.StringWidth("ab…op") + 0.5f);
	EXPECT_STREQ(middle.String(), "ab…op");
}

TEST(Font, InvalidUTF8IsMeasuredAsReplacementCharacters)
{
	const BFont& font = *be_plain_font;
	const char bad[] = {char(0xFF), 0};
	// An 'a' followed by the first two bytes of a three-byte character.
	const char cut[] = {'a', char(0xE2), char(0x82), 0};
	EXPECT_FLOAT_EQ(font.StringWidth(bad), font.StringWidth("\xEF\xBF\xBD"));
	EXPECT_GT(font.StringWidth(cut), font.StringWidth("a"));
	BString s(cut);
	// Text that fits comes back byte for byte; the replacement characters count for measuring but
	// are not written into the string.
	font.TruncateString(&s, B_TRUNCATE_END, 1000);
	EXPECT_STREQ(s.String(), cut);
}

} // namespace
