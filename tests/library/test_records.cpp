/*
 * Exercises the song, album, artist and genre records directly, with no library object around
 * them. The records are linked by raw pointers: a song to its album, an album to its artist, and
 * an album's tree to the songs added. The tests therefore keep the records in place for as long as
 * something points at them. Only the last test works with a real file.
 */
#include "jbx_db_music.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using cantobox_test::TempDir;
using cantobox_test::WriteFile;

TEST(Records, InitialValues)
{
	JBXMusic m;
	EXPECT_EQ(m.path.text, "");
	EXPECT_FALSE(m.alert);
	EXPECT_EQ(m.type, 0);
	EXPECT_EQ(m.db, -1);
	EXPECT_EQ(m.album, nullptr);
	EXPECT_EQ(m.lengthText, "00:00");
	EXPECT_EQ(m.date.year, 2004);
	EXPECT_EQ(m.date.month, 1);
	EXPECT_EQ(m.date.day, 1);
	EXPECT_EQ(m.date.extra1, 0);
	EXPECT_EQ(m.date.extra2, 0);
	for (JBXGenre* g : m.genres)
		EXPECT_EQ(g, nullptr);

	JBXAlbum a;
	// An album's date starts at all zeros, while a song's starts at 1 January 2004.
	EXPECT_EQ(a.date.year, 0);
	EXPECT_EQ(a.date.month, 0);
	EXPECT_EQ(a.date.day, 0);
	EXPECT_EQ(a.artist, nullptr);
	EXPECT_EQ(a.songs->count, 0);

	JBXMusic t(YString("Title"), &a, YPath(YString("/x/y.mp3")));
	EXPECT_EQ(t.title, "Title");
	EXPECT_EQ(t.album, &a);
	EXPECT_EQ(t.path.text, "/x/y.mp3");
	EXPECT_EQ(t.lengthText, ""); // stays empty until SetLength
}

TEST(Records, OrderingIgnoresAsciiCaseOnly)
{
	JBXMusic a, b, c;
	a.title = "Yesterday";
	b.title = "yesterday";
	c.title = "Zebra";
	EXPECT_TRUE(a == b);
	EXPECT_FALSE(a < b);
	EXPECT_FALSE(b < a);
	EXPECT_TRUE(a < c);
	EXPECT_TRUE(a == YString("YESTERDAY"));
	// A mere prefix is not equal, so the length counts too.
	EXPECT_TRUE(a != YString("Yesterda"));
	EXPECT_TRUE(a < YString("z"));
	// Non-ASCII bytes are compared as they are: É (C3 89) and é (C3 A9) differ.
	JBXGenre e1(YString("\xc3\x89t\xc3\xa9")), e2(YString("\xc3\xa9t\xc3\xa9"));
	EXPECT_FALSE(e1 == e2);
	EXPECT_TRUE(e1 < e2);
	// "_" (0x5F) sorts after upper-case letters but before lowered ones.
	JBXArtist u(YString("_x")), l(YString("Ab"));
	EXPECT_TRUE(u < l);
}

TEST(Records, SongTreeKeepsEqualTitlesByAddress)
{
	JBXAlbum album;
	JBXMusic m[2];
	m[0].title = "Yesterday";
	m[1].title = "yesterday";
	// Added in reverse, so insertion order alone could not give the expected result. The titles
	// compare equal, and the address decides: m[0] lies below m[1] in the array.
	album.AddMusic(&m[1]);
	album.AddMusic(&m[0]);
	ASSERT_EQ(album.songs->count, 2);
	Node<JBXMusic>* n = album.songs->Min(album.songs->root);
	EXPECT_EQ(n->item, &m[0]);
	EXPECT_EQ(album.songs->NextItem(n)->item, &m[1]);
	album.RemoveMusic(&m[0]);
	EXPECT_EQ(album.songs->count, 1);
}

TEST(Records, FindAlbumAndItemCount)
{
	JBXArtist artist(YString("Beatles"));
	JBXAlbum abbey(YString("Abbey Road"), &artist, YDate(1969, 1, 1));
	JBXAlbum help(YString("Help"), &artist, YDate());
	artist.AddAlbum(&abbey);
	artist.AddAlbum(&help);
	EXPECT_EQ(artist.FindAlbum(YString("abbey road")), &abbey);
	EXPECT_EQ(artist.FindAlbum(YString("abbey")), nullptr);
	// Sized up front, because the albums keep pointers to the elements and a growing vector would
	// move them.
	std::vector<JBXMusic> songs(13);
	for (int i = 0; i < 13; i++) {
		songs[i].title = YString(i, 2);
		(i < 10 ? abbey : help).AddMusic(&songs[i]);
	}
	EXPECT_EQ(artist.ItemCount(), 13);
	// Takes the three songs 10 to 12 out of the sum: 13 - 3 = 10.
	artist.RemoveAlbum(&help);
	EXPECT_EQ(artist.ItemCount(), 10);
	EXPECT_EQ(artist.FindAlbum(YString("HELP")), nullptr);
}

TEST(Records, HasGenre)
{
	JBXGenre pop(YString("Pop")), rock(YString("Rock"));
	JBXMusic m;
	// Null asks for an empty slot: true while one of the three is null, false once all are filled,
	// even if a genre appears twice.
	EXPECT_TRUE(m.HasGenre(nullptr));
	m.genres[2] = &pop;
	EXPECT_TRUE(m.HasGenre(&pop));
	EXPECT_FALSE(m.HasGenre(&rock));
	EXPECT_TRUE(m.HasGenre(nullptr));
	m.genres[0] = &rock;
	m.genres[1] = &rock;
	EXPECT_FALSE(m.HasGenre(nullptr));
}

TEST(Records, SetLength)
{
	// Hours appear from 3600 seconds on, without padding: 3725 = 1 * 3600 + 2 * 60 + 5 gives
	// 1:02:05.
	struct Case {
		uint32 seconds;
		const char* text;
	} cases[] = {{0, "00:00"},      {59, "00:59"},       {65, "01:05"},
	             {600, "10:00"},    {3599, "59:59"},     {3600, "1:00:00"},
	             {3725, "1:02:05"}, {36000, "10:00:00"}, {4294967295u, "1193046:28:15"}};
	JBXMusic m;
	for (const Case& c : cases) {
		m.SetLength(c.seconds);
		EXPECT_EQ(m.length, c.seconds);
		EXPECT_EQ(m.lengthText, c.text) << c.seconds;
	}
}

TEST(Records, GetAlertFollowsTheFile)
{
	TempDir dir;
	JBXMusic m;
	m.path = YPath(YString(dir.File("song.mp3").c_str()));
	WriteFile(dir.File("song.mp3"), "x");
	EXPECT_FALSE(m.GetAlert());
	unlink(dir.File("song.mp3").c_str());
	EXPECT_TRUE(m.GetAlert());
	EXPECT_TRUE(m.alert);
	WriteFile(dir.File("song.mp3"), "y");
	EXPECT_FALSE(m.GetAlert());
	EXPECT_FALSE(m.alert);
	// A FIFO in place of the song is reachable and must not block.
	unlink(dir.File("song.mp3").c_str());
	// Opening a FIFO for reading normally waits for a writer, and there is none here, so a plain
	// open would hang the test.
	ASSERT_EQ(mkfifo(dir.File("song.mp3").c_str(), 0644), 0);
	EXPECT_FALSE(m.GetAlert());
}
