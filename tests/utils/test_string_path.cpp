/*
 * Compares results of the string and path helpers with literal expected values, mostly at the
 * edges: empty text, numbers wider than their field, bytes that cannot be converted, paths that
 * climb above the root. The path cases build on the string ones, since a YPath is made from a
 * YString and its parts are compared as text. Each test sets up its own objects, so their order
 * does not matter. The last one also needs a real file, which it puts in a temporary directory.
 */
#include "jbx_utils_beos_string.h"
#include "jbx_utils_path.h"
#include "test_support.h"

#include <UTF8.h>

#include <gtest/gtest.h>

#include <sstream>

TEST(YString, TrimsBlanksOnBothEnds)
{
	EXPECT_EQ(YString(" \t  \t").RemoveSpace(), "");
	EXPECT_EQ(YString(" a b ").RemoveSpace(), "a b");
	EXPECT_EQ(YString("\tx\t").RemoveSpace(), "x");
	YString s("  keep  ");
	EXPECT_EQ(s.ToRemoveSpace(), "keep");
	EXPECT_EQ(s, "keep");
}

TEST(YString, NumberWithWidth)
{
	// Short numbers are filled with leading zeros up to width, so 7 at width 2 gives 07; a longer
	// one such as 123 is not cut, and a width of 0 or -1 adds nothing.
	struct Case {
		int value, width;
		const char* text;
	} cases[] = {{7, 2, "07"},  {0, 2, "00"},    {42, -1, "42"}, {5, 2, "05"},
	             {12, 2, "12"}, {123, 2, "123"}, {-3, 0, "-3"},  {9, 0, "9"}};
	for (const Case& c : cases)
		EXPECT_EQ(YString(c.value, c.width), c.text) << c.value << "," << c.width;
}

TEST(YString, ReplaceAndCase)
{
	YString s("a_b_c");
	EXPECT_EQ(s.Replace("_", " ", true), "a b c");
	YString t("aaa");
	EXPECT_EQ(t.Replace("a", "aa", true), "aaaaaa"); // no rescanning
	YString u("x-y-z");
	EXPECT_EQ(u.Replace("-", "+", false), "x+y-z");
	EXPECT_EQ(YString("AbC\xc3\x89").Lower(), "abc\xc3\x89"); // only ASCII letters change
	EXPECT_EQ(YString("abc").Upper(), "ABC");
	EXPECT_EQ(YString("").Lower(), "");
}

TEST(YString, DoubleAndIntAppend)
{
	YString s;
	EXPECT_EQ(s.SetDouble(800), "800.000000");
	YString n("n=");
	n << 12 << YString("/") << -4;
	EXPECT_EQ(n, "n=12/-4");
	EXPECT_EQ(YString("ab") + "cd" + YString("ef"), "abcdef");
}

TEST(YString, EncodedSubstitutesMissingCharacters)
{
	// "é" exists in ISO 8859-1, "€" does not.
	YString s("\xc3\xa9\xe2\x82\xac");
	YString iso = s.Encoded(B_ISO1_CONVERSION);
	// Five UTF-8 bytes, two for é and three for €, come down to one byte per character.
	ASSERT_EQ(iso.Length(), 2);
	EXPECT_EQ(static_cast<unsigned char>(iso[0]), 0xe9);
	EXPECT_EQ(static_cast<unsigned char>(iso[1]), 0x1a);
	EXPECT_EQ(YString("").Encoded(B_ISO1_CONVERSION), "");
	// ASCII clears the top bit of each byte.
	YString ascii = YString("A\xc3\xa9").ASCII();
	ASSERT_EQ(ascii.Length(), 2);
	EXPECT_EQ(ascii[0], 'A');
	// 0xe9 with the top bit cleared is 0x69, the letter i.
	EXPECT_EQ(static_cast<unsigned char>(ascii[1]), 0xe9 & 0x7f);
	// Invalid UTF-8 bytes become the substitute, never a crash.
	YString bad("\xff\xfe"
	            "a");
	EXPECT_EQ(bad.Encoded(B_ISO1_CONVERSION), "\x1a\x1a"
	                                          "a");
}

TEST(YString, ReadsLinesFromStream)
{
	std::istringstream in("ab\ncd");
	YString a, b, c("keep");
	in >> a;
	EXPECT_EQ(a, "ab");
	EXPECT_FALSE(in.eof());
	in >> b;
	EXPECT_EQ(b, "cd");
	// The last line has no newline, so reading it runs into the end; the next read finds nothing
	// and leaves c as it was.
	EXPECT_TRUE(in.eof());
	in >> c;
	EXPECT_EQ(c, "keep");

	// The explicit length 4 keeps the nul byte, which would otherwise end the text at x.
	std::istringstream nul(std::string("x\0y\n", 4));
	YString withNul;
	nul >> withNul;
	EXPECT_EQ(withNul.Length(), 3);
}

TEST(YPath, Normalises)
{
	struct Case {
		const char* in;
		const char* out;
		bool valid;
	} cases[] = {
	    {"music", "music", false},
	    {"", "", false},
	    {"/../a", "/../a", false},
	    {"/a/../..", "/..", true},
	    {"/", "", true},
	    {"//a/b", "/a/b", true},
	    {"/boot", "/boot", true},
	    {"/boot//home/./music/../Musics/", "/boot/home/Musics", true},
	    {"/a/b/.", "/a/b/.", true},
	};
	for (const Case& c : cases) {
		YPath p{YString(c.in)};
		EXPECT_EQ(p.Path(), c.out) << c.in;
		EXPECT_EQ(p.valid, c.valid) << c.in;
	}
	// A long chain of ".." climbing above the root fails without harm.
	YString deep("/a");
	for (int i = 0; i < 10000; i++)
		deep += "/..";
	EXPECT_FALSE(YPath(deep).valid);
}

TEST(YPath, Components)
{
	EXPECT_EQ(YPath(YString("/a/b.mp3")).FileName(true), "b.mp3");
	EXPECT_EQ(YPath(YString("/a/b.mp3")).FileName(false), "b");
	EXPECT_EQ(YPath(YString("/a/.x")).FileName(false), "");
	EXPECT_EQ(YPath(YString("/song")).FileName(true), "");
	EXPECT_EQ(YPath(YString("/dir.d/file")).Extension(), "d/file");
	EXPECT_EQ(YPath(YString("/a/b")).Extension(), "");
	EXPECT_EQ(YPath(YString("/boot/home/x")).Directory(), "/boot/home");
	// Set directly, because the constructor would drop the trailing slash, as the Normalises cases
	// show.
	YPath trailing;
	trailing.text = "/a/b/";
	EXPECT_EQ(trailing.Directory(), "");
	// Ancestors come outermost first, without the root and without the path itself.
	std::vector<YString> dirs = YPath(YString("/a/b/c")).Directorys();
	ASSERT_EQ(dirs.size(), 2u);
	EXPECT_EQ(dirs[0], "/a");
	EXPECT_EQ(dirs[1], "/a/b");
	EXPECT_TRUE(YPath(YString("/a")).Directorys().empty());
}

TEST(YPath, SubDirAndExistence)
{
	YPath lib(YString("/lib"));
	EXPECT_TRUE(lib.IsSubDir(YPath(YString("/lib"))));
	EXPECT_FALSE(lib.IsSubDir(YPath(YString("/li"))));
	EXPECT_TRUE(YPath(YString("/music/a")).IsSubDir(YPath(YString("/music/ab"))));

	cantobox_test::TempDir dir;
	YPath missing(YString(dir.File("nothing").c_str()));
	EXPECT_FALSE(missing.FileExists());
	cantobox_test::WriteFile(dir.File("f"), "x");
	YPath present(YString(dir.File("f").c_str()));
	EXPECT_TRUE(present.FileExists());
}
