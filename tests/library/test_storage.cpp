/*
 * Checks where the library keeps song files on disk and how the files follow the songs' data. A
 * place has the form artist/album/artist - track title (version).extension, and the tests compare
 * it with the path the library computes or stores. Three things have to agree after a change: the
 * path in the song record, the paths HasMusicPath knows, and the file itself. Adding a song picks
 * a free place, changing its data can move the file, and removing it deletes the file. Each test
 * calls Open before it uses the library.
 */
#include "library_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

using cantobox_test::FileExists;
using cantobox_test::ReadFile;
using cantobox_test::WriteFile;

namespace {

YPath P(const std::string& s)
{
	return YPath(YString(s.c_str()));
}

} // namespace

TEST_F(LibraryTest, PlaceOfASongFollowsItsData)
{
	Open();
	struct Case {
		// An empty name, "." or ".." becomes Unknown, since the dots would otherwise mean the
		// current or parent directory. A slash inside a name becomes a dash, so that it does not
		// start another directory level.
		const char* artist;
		const char* album;
		// Zero leaves the number out. Others get at least two digits: 5 gives 05, and 123 stays as
		// it is.
		uint32 track;
		const char* title;
		// Goes into parentheses after the title, or is left out when empty. Here ".." may stay, as
		// it is only part of a longer name.
		const char* version;
		// Only the extension is used. Without one the name ends in a bare dot, and for /dir.d/file
		// the text after the last dot is "d/file", whose slash becomes a dash.
		const char* current;
		const char* place; // below the library directory
	} cases[] = {
	    {"Band", "Best", 5, "Song", "Live", "/x/a.mp3", "/Band/Best/Band - 05 Song (Live).mp3"},
	    {"X", "Y", 0, "Intro", "", "/tmp/a.ogg", "/X/Y/X - Intro.ogg"},
	    {"X", "Y", 123, "T", "", "/tmp/noext", "/X/Y/X - 123 T."},
	    {"", "", 0, "T", "", "/a.wav", "/Unknown/Unknown/Unknown - T.wav"},
	    {"AC/DC", "Back/In", 1, "Hells/Bells", "", "/a.mp3",
	     "/AC-DC/Back-In/AC-DC - 01 Hells-Bells.mp3"},
	    {"..", ".", 0, "up", "..", "/a.mp3", "/Unknown/Unknown/Unknown - up (..).mp3"},
	    {"A", "B", 0, "t", "", "/dir.d/file", "/A/B/A - t.d-file"},
	};
	for (const Case& c : cases) {
		JBXArtist artist{YString(c.artist)};
		JBXAlbum album(YString(c.album), &artist, YDate());
		// The song is not added to the library, so it takes up no place for the cases that follow.
		JBXMusic m(YString(c.title), &album, P(c.current));
		m.tracknum = c.track;
		m.version = c.version;
		EXPECT_EQ(Db().GetMusicPath(&m).text, LibDir() + c.place) << c.title;
	}
}

TEST_F(LibraryTest, CollisionsWithLibrarySongsAndForeignFilesGrowTheSuffix)
{
	Open();
	JBXAlbum* album = Album("A", "B", 0, false);
	std::string base = LibDir() + "/A/B/A - 01 T";
	YPath places[3];
	// All three songs have the same data and the test writes no files for them, so it is the paths
	// already held by the library that make the suffix grow.
	for (int i = 0; i < 3; i++) {
		JBXMusic* m = new JBXMusic(YString("T"), album, P("/src/t.mp3"));
		m->tracknum = 1;
		testing::internal::CaptureStdout();
		ASSERT_EQ(Db().AddMusic(m, false, 1, true, &places[i]), 0);
		testing::internal::GetCapturedStdout();
		EXPECT_EQ(m->path.text, places[i].text);
		EXPECT_TRUE(Db().HasMusicPath(places[i]));
	}
	EXPECT_EQ(places[0].text, base + ".mp3");
	EXPECT_EQ(places[1].text, base + "_.mp3");
	EXPECT_EQ(places[2].text, base + "__.mp3");

	// A file the user put at the next place is never chosen (nor overwritten).
	WriteFile(base + "___.mp3", "user's own");
	JBXMusic next(YString("T"), album, P("/src/t.mp3"));
	next.tracknum = 1;
	// No suffix, "_" and "__" are taken by songs and "___" by the foreign file, so the first free
	// place has four underscores. Both the library and the disk have to be asked.
	EXPECT_EQ(Db().GetMusicPath(&next).text, base + "____.mp3");
	EXPECT_EQ(ReadFile(base + "___.mp3"), "user's own");
}

TEST_F(LibraryTest, DirectoriesAreMadeWhenAddingAndRemovedWhenEmpty)
{
	Open();
	// The mask can only be read by setting it, so it is set to 0 and put back at once.
	mode_t mask = umask(0);
	umask(mask);
	Album("AC/DC", "Live", 0, false);
	Album("", "", 0, false);
	struct stat st;
	ASSERT_EQ(stat((LibDir() + "/AC-DC/Live").c_str(), &st), 0);
	// With a mask of 022, for example, 0774 becomes 0754.
	EXPECT_EQ(st.st_mode & 0777, 0774u & ~mask);
	EXPECT_TRUE(FileExists(LibDir() + "/Unknown/Unknown"));
	// Loading (as from the library file) makes none.
	Album("Quiet", "Q", 0, true);
	EXPECT_FALSE(FileExists(LibDir() + "/Quiet"));

	// An album directory holding a foreign file stays, and so does its artist.
	JBXAlbum* live = Db().FindAlbum(YString("Live"), nullptr);
	JBXMusic* m = Song(live, "s", LibDir() + "/AC-DC/Live/s.mp3");
	WriteFile(LibDir() + "/AC-DC/Live/s.mp3", "x");
	WriteFile(LibDir() + "/AC-DC/Live/cover.jpg", "y");
	testing::internal::CaptureStdout();
	Db().RemoveMusic(m);
	testing::internal::GetCapturedStdout();
	EXPECT_FALSE(FileExists(LibDir() + "/AC-DC/Live/s.mp3"));
	EXPECT_TRUE(FileExists(LibDir() + "/AC-DC/Live/cover.jpg"));
	// The artist record goes with its last song, even though its directory has to stay for the
	// cover.
	EXPECT_EQ(Db().FindArtist(YString("AC/DC")), nullptr);
}

TEST_F(LibraryTest, ChangingDataMovesFilesInsideTheLibraryOnly)
{
	Open();
	JBXAlbum* album = Album("A", "B", 0, false);
	std::string start = LibDir() + "/A/B/A - T.mp3";
	WriteFile(start, "song");
	// The file already lies where its data would put it, so a later move can only come from the
	// change being tested.
	JBXMusic* m = Song(album, "T", start);
	WriteFile(Outside("out.mp3"), "outside");
	JBXMusic* out = Song(album, "O", Outside("out.mp3"));

	// The disc number is not part of the place: the file stays.
	Db().ChangeMusicDiscNum(m, 2);
	EXPECT_EQ(m->path.text, start);
	EXPECT_TRUE(FileExists(start));

	// The track goes from 0 to 7, which adds "07 " to the name. The file moves, the new path is
	// registered and the old one is let go.
	Db().ChangeMusicTrackNum(m, 7);
	std::string moved = LibDir() + "/A/B/A - 07 T.mp3";
	EXPECT_EQ(m->path.text, moved);
	EXPECT_EQ(ReadFile(moved), "song");
	EXPECT_FALSE(FileExists(start));
	EXPECT_TRUE(Db().HasMusicPath(P(moved)));
	EXPECT_FALSE(Db().HasMusicPath(P(start)));

	// A new album read from the library file has no directory yet: the move
	// makes it.
	JBXAlbum* other = Album("C", "D", 0, true);
	Db().ChangeMusicAlbum(m, other);
	EXPECT_EQ(m->path.text, LibDir() + "/C/D/C - 07 T.mp3");
	EXPECT_EQ(ReadFile(m->path.text.String()), "song");

	// This file lies outside the library directory, so the new title changes the record but not
	// the file's name.
	Db().ChangeMusicTitle(out, YString("Renamed"));
	EXPECT_EQ(out->path.text, Outside("out.mp3"));
	EXPECT_EQ(ReadFile(Outside("out.mp3")), "outside");
}

TEST_F(LibraryTest, AFailedMoveKeepsTheOldPath)
{
	Open();
	JBXAlbum* album = Album("A", "B", 0, false);
	std::string start = LibDir() + "/A/B/missing.mp3"; // no file there
	JBXMusic* m = Song(album, "T", start);
	testing::internal::CaptureStdout();
	// The new version asks for the place "A - T (Live).mp3", but there is no file to move. The
	// song must keep its old path, and the new one must not stay reserved.
	Db().ChangeMusicVersion(m, YString("Live"));
	std::string said = testing::internal::GetCapturedStdout();
	EXPECT_EQ(m->path.text, start);
	EXPECT_TRUE(Db().HasMusicPath(P(start)));
	EXPECT_FALSE(Db().HasMusicPath(P(LibDir() + "/A/B/A - T (Live).mp3")));
	// One newline means that the failure is reported exactly once.
	EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
	EXPECT_NE(said.find("ChangeMusicPath: cannot move '" + start + "'"), std::string::npos) << said;
}

TEST_F(LibraryTest, SongsNamedTheSameDoNotSwapFiles)
{
	// Changing one song to the same data as another puts it beside, never on top.
	Open();
	JBXAlbum* album = Album("A", "B", 0, false);
	std::string first = LibDir() + "/A/B/A - T.mp3";
	std::string second = LibDir() + "/A/B/A - U.mp3";
	WriteFile(first, "one");
	WriteFile(second, "two");
	Song(album, "T", first);
	JBXMusic* u = Song(album, "U", second);
	// The new title asks for "A - T.mp3", which the first song holds, so the file gets the suffix
	// instead of replacing it.
	Db().ChangeMusicTitle(u, YString("T"));
	EXPECT_EQ(u->path.text, LibDir() + "/A/B/A - T_.mp3");
	EXPECT_EQ(ReadFile(first), "one");
	EXPECT_EQ(ReadFile(u->path.text.String()), "two");
	// Renaming back frees the suffix again.
	Db().ChangeMusicTitle(u, YString("U"));
	// The first rename let go of "A - U.mp3", so the song returns there without a suffix.
	EXPECT_EQ(u->path.text, second);
}

namespace {

// True when text is whole UTF-8 (no character cut in two).
bool IsUtf8(const std::string& text)
{
	for (size_t i = 0; i < text.size();) {
		unsigned char c = static_cast<unsigned char>(text[i]);
		// The top bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes; 0xE6 >> 4
		// is 14, so three; 0xF0 >> 3 is 30, so four. A continuation byte in this position gives 0
		// and is refused.
		size_t length = c < 0x80         ? 1
		                : (c >> 5) == 6  ? 2
		                : (c >> 4) == 14 ? 3
		                : (c >> 3) == 30 ? 4
		                                 : 0;
		// Catches a character cut off at the end: E6 BC announces three bytes, but only two are
		// there.
		if (length == 0 || i + length > text.size())
			return false;
		for (size_t k = 1; k < length; k++) {
			if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
				return false;
		}
		i += length;
	}
	return true;
}

std::string Repeat(const std::string& piece, size_t times)
{
	std::string out;
	for (size_t i = 0; i < times; i++)
		out += piece;
	return out;
}

// The components of path below directory.
std::vector<std::string> ComponentsBelow(const std::string& directory, const std::string& path)
{
	std::vector<std::string> parts;
	// The slash is part of the comparison, so that /lib2/a does not count as below /lib. A path
	// outside gives an empty list, which fails the callers' size checks.
	if (path.compare(0, directory.size() + 1, directory + "/") != 0)
		return parts;
	size_t start = directory.size() + 1;
	for (size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1)
		parts.push_back(path.substr(start, slash - start));
	parts.push_back(path.substr(start));
	return parts;
}

} // namespace

// Each component of a place that would exceed the 255 bytes a directory
// entry may hold is cut at a character boundary; the collision suffix and the
// extension stay whole at the end of the file name.
TEST_F(LibraryTest, LongNamesAreShortenedToOneDirectoryEntryEach)
{
	Open();
	const std::string kanji = "\xe6\xbc\xa2"; // three bytes
	struct Case {
		std::string artist, album, title, version;
		const char* current;
	} cases[] = {
	    {"Band", "Best", Repeat("Long title ", 30), "", "/src/a.mp3"},
	    {"Band", "Best", Repeat(kanji, 100), "", "/src/a.ogg"},
	    // The cut falls at each offset inside a character.
	    {"Band", "Best", "x" + Repeat(kanji, 100), "Live", "/src/a.flac"},
	    {"Band", "Best", "xy" + Repeat(kanji, 100), "", "/src/a.flac"},
	    {Repeat(kanji, 90), Repeat("\xc3\xa9", 140), Repeat("\xf0\x9f\x8e\xb5", 70), "",
	     "/src/a.wav"},
	    {Repeat("A", 300), "B", "t", Repeat("v", 300), "/src/a.mp3"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.title.substr(0, 24));
		JBXAlbum* album = Album(c.artist.c_str(), c.album.c_str(), 0, false);
		std::string extension = YPath(YString(c.current)).Extension().StdString();
		std::vector<std::string> names;
		// The copies share all their data, so the expected suffix grows with the counter: none,
		// "_", "__".
		for (int copy = 0; copy < 3; copy++) {
			JBXMusic* m = new JBXMusic(YString(c.title.c_str()), album, P(c.current));
			m->version = c.version.c_str();
			YPath place;
			testing::internal::CaptureStdout();
			ASSERT_EQ(Db().AddMusic(m, false, 1, true, &place), 0);
			testing::internal::GetCapturedStdout();
			std::vector<std::string> parts = ComponentsBelow(LibDir(), place.text.StdString());
			ASSERT_EQ(parts.size(), 3u) << place.text;
			const std::string originals[2] = {c.artist, c.album};
			for (int level = 0; level < 2; level++) {
				const std::string& part = parts[level];
				if (originals[level].size() <= 255) {
					EXPECT_EQ(part, originals[level]);
				} else {
					EXPECT_EQ(part, originals[level].substr(0, part.size()));
					// A character has at most four bytes, so stopping at a boundary gives up at
					// most three of the 255. 90 characters of three bytes are cut to 255, 140 of
					// two bytes to 254, and 70 of four bytes to 252.
					EXPECT_GE(part.size(), 252u);
					EXPECT_LE(part.size(), 255u);
				}
				EXPECT_TRUE(IsUtf8(part));
			}
			const std::string& file = parts[2];
			EXPECT_GE(file.size(), 252u);
			EXPECT_LE(file.size(), 255u);
			EXPECT_TRUE(IsUtf8(file)) << file;
			std::string tail = std::string(copy, '_') + "." + extension;
			// Ensures that there is a byte before the tail, which the last check on the name
			// reads.
			ASSERT_GE(file.size(), tail.size() + 1);
			std::string lead = parts[0] + " - ";
			// A long artist may not fit whole: 255 bytes plus " - " make 258, but at most 251 are
			// left beside ".wav". Only the part that has room is compared.
			size_t shared = std::min(lead.size(), file.size() - tail.size());
			EXPECT_EQ(file.substr(0, shared), lead.substr(0, shared));
			EXPECT_EQ(file.substr(file.size() - tail.size()), tail);
			// None of the names used here contains an underscore, so one in front of the tail
			// would mean a longer suffix than this copy should have.
			EXPECT_NE(file[file.size() - tail.size() - 1], '_') << "the suffix is not whole";
			// The file can be made where the copy job writes it.
			WriteFile(place.text.StdString(), "song " + std::to_string(copy));
			EXPECT_EQ(ReadFile(place.text.StdString()), "song " + std::to_string(copy));
			names.push_back(file);
		}
		// The suffix must take its room from the title. If it were cut off along with the excess,
		// the copies would share one name.
		EXPECT_NE(names[0], names[1]);
		EXPECT_NE(names[1], names[2]);
	}
}

TEST_F(LibraryTest, ALongNewTitleMovesTheFileToAShortenedName)
{
	Open();
	// 6 + 300 bytes: cut to 255, between two characters.
	std::string artist = "\xe6\x9d\xb1\xe4\xba\xac" + Repeat("\xe6\xbc\xa2", 100);
	JBXAlbum* album = Album(artist.c_str(), "B", 0, false);
	// 255 is a multiple of three and every character here has three bytes, so this plain cut falls
	// between two characters.
	std::string albumDir = LibDir() + "/" + artist.substr(0, 255) + "/B";
	struct stat st;
	ASSERT_EQ(stat(albumDir.c_str(), &st), 0) << "no album directory below the shortened artist";

	std::string start = albumDir + "/short.mp3";
	WriteFile(start, "song");
	JBXMusic* m = Song(album, "short", start);
	// The new title has 20 * 16 = 320 bytes, too long for a file name even without the artist.
	Db().ChangeMusicTitle(m, YString(Repeat("Very long title ", 20).c_str()));
	ASSERT_NE(m->path.text, start) << "the move failed";
	EXPECT_EQ(ReadFile(m->path.text.StdString()), "song");
	EXPECT_FALSE(FileExists(start));
	std::vector<std::string> parts = ComponentsBelow(LibDir(), m->path.text.StdString());
	ASSERT_EQ(parts.size(), 3u);
	// The file name begins with the shortened artist; nothing of the title fits.
	EXPECT_EQ(parts[2], artist.substr(0, 249) + ".mp3");
	EXPECT_TRUE(Db().HasMusicPath(m->path));
}
