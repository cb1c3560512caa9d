// The small string functions beside YMusicType.
#include "jbx_ft_music.h"

#include <gtest/gtest.h>

TEST(MusicStrings, RemoveSpace)
{
	struct {
		const char* in;
		const char* out;
	} cases[] = {
	    {"__A_B__", "A B"}, {"   ", ""}, {"", ""}, {"___", ""}, {"\tA ", "\tA"}, {" x y ", "x y"},
	};
	for (auto& c : cases)
		EXPECT_STREQ(removespace(c.in).String(), c.out) << c.in;
}

TEST(MusicStrings, TrackNumber)
{
	struct {
		const char* in;
		int32 out;
	} cases[] = {
	    {"07", 7},  {"7a", -1}, {" 7", -1},   {"", 0},
	    {"+3", -1}, {"-3", -1}, {"123", 123}, {"99999999999999999999", INT32_MAX},
	};
	for (auto& c : cases)
		EXPECT_EQ(totracknum(c.in), c.out) << c.in;
}

TEST(MusicStrings, QuotingRoundTripsThroughALine)
{
	const char* titles[] = {
	    "He said \"hi\" \\o/", "\\",      "\"", "\\\"",           "a\\\\\"b",      "plain",
	    "line\nbreak\r\n",     "ends X=", "=",  "\\n is literal", "\xff\xc3 bytes"};
	for (const char* t : titles) {
		YString line = YString("<SONG ID=\"1\" TITLE=\"") + replacechars(t, true) + "\" X=\"y\">";
		EXPECT_STREQ(replacechars(getparam("TITLE", line), false).String(), t) << t;
	}
	EXPECT_STREQ(replacechars("a\\b\"c", true).String(), "a\\\\b\\\"c");
	// Line breaks and a final "=" are escaped too, so that a value never
	// splits its line or ends like an attribute name.
	EXPECT_STREQ(replacechars("a\nb\rc=", true).String(), "a\\nb\\rc\\=");
	EXPECT_STREQ(replacechars("a=b", true).String(), "a=b");
}

TEST(MusicStrings, GetParam)
{
	YString line = "<ALBUM ALBUMARTIST=\"Who\" ALBUM=\"What\" EMPTY=\"\" OPEN=\"never";
	EXPECT_STREQ(getparam("ALBUM", line).String(), "What");
	EXPECT_STREQ(getparam("ALBUMARTIST", line).String(), "Who");
	EXPECT_STREQ(getparam("EMPTY", line).String(), "");
	EXPECT_STREQ(getparam("OPEN", line).String(), "");
	EXPECT_STREQ(getparam("MISSING", line).String(), "");
	// A key at the very first character does not count.
	EXPECT_STREQ(getparam("A", "A=\"x\" B=\"y\"").String(), "");
	EXPECT_STREQ(getparam("B", "A=\"x\" B=\"y\"").String(), "y");
	// Escaped quotes and backslashes stay in the raw value.
	EXPECT_STREQ(getparam("T", " T=\"a\\\"b\\\\\"").String(), "a\\\"b\\\\");
}
