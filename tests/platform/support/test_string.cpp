/*
 * Checks BString's searching, comparing, copying and editing, mostly at the edges: offsets past
 * the end, lengths beyond the text, and null input.
 */
#include <String.h>

#include <gtest/gtest.h>

TEST(BString, SearchAndCompare)
{
	BString s("Hello hello");
	EXPECT_EQ(s.FindFirst("llo"), 2);
	// The offset is where the search starts, but the result still counts from the beginning of the
	// string.
	EXPECT_EQ(s.FindFirst("llo", 3), 8);
	EXPECT_EQ(s.FindFirst('h'), 6);
	EXPECT_EQ(s.FindFirst(BString("x")), B_ERROR);
	EXPECT_EQ(s.FindLast("llo"), 8);
	EXPECT_EQ(s.IFindFirst("HELLO"), 0);
	EXPECT_EQ(s.IFindFirst("HELLO", 1), 6);
	EXPECT_EQ(s.FindFirst("o", 100), B_ERROR);
	EXPECT_EQ(BString("abc").Compare("abd"), -1);
	EXPECT_EQ(BString("abc").Compare("abd", 2), 0);
	EXPECT_EQ(BString("ABC").ICompare("abc"), 0);
	EXPECT_EQ(BString("ABCx").ICompare("abcy", 3), 0);
	EXPECT_LT(BString("ab").ICompare("abc"), 0);
	EXPECT_TRUE(BString("B") < BString("a"));    // byte order
	EXPECT_TRUE(BString("\x80") > BString("a")); // unsigned bytes
}

TEST(BString, EditingAndBounds)
{
	BString s("abcdef");
	BString part;
	s.CopyInto(part, 2, 3);
	EXPECT_EQ(part, "cde");
	// A length past the end is cut to what is there; a start past the end, as below, gives an
	// empty string.
	s.CopyInto(part, 4, 100);
	EXPECT_EQ(part, "ef");
	s.CopyInto(part, 10, 2);
	EXPECT_EQ(part, "");
	// Source and destination are the same object, so the piece must be taken before the old text
	// is given up.
	s.CopyInto(s, 1, 2);
	EXPECT_EQ(s, "bc");

	BString t;
	t += "x";
	t += 'y';
	t.Append("zzzz", 2);
	EXPECT_EQ(t, "xyzz");
	EXPECT_EQ(t[1], 'y');
	// Reading past the end gives 0.
	EXPECT_EQ(t[99], 0);
	t.ReplaceAll("z", "Q").ToLower();
	EXPECT_EQ(t, "xyqq");
	t.ToUpper();
	EXPECT_EQ(t, "XYQQ");
	BString n;
	n << "v" << int32(-5) << ' ' << uint64(7);
	EXPECT_EQ(n, "v-5 7");
	BString null(static_cast<const char*>(nullptr));
	EXPECT_EQ(null.Length(), 0);
}
