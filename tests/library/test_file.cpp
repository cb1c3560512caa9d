/*
 * Checks that the music library survives its trip through the library file: records are built
 * through the LibraryTest fixture, saved, reopened and compared, as bytes, as counts and as links
 * between songs, albums, artists and genres. Most tests follow one path, with Open loading the
 * file, Album, Genre and Song adding records, Quiet saving, and a second Open reading the result
 * back. Others write the file by hand to feed the loader damaged lines, or make the save fail or
 * die and then look at what is left on disk. The later part mutates record lines at random against
 * reference text functions, and compares the loaded trees with their own searches.
 */
#include "library_fixture.h"

#include "jbx_ft_music.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <cstring>

using cantobox_test::FileExists;
using cantobox_test::ReadFile;
using cantobox_test::WriteFile;
using namespace std::string_literals;

namespace {

// The temporary files of a save beside the library file at path.
int TempFilesBeside(const std::string& path)
{
	// The path must hold a slash, since both the directory and the name are cut at the last one.
	// For /d/lib.rdat the directory is /d and the prefix lib.rdat.tmp, so /d/lib.rdat.tmp-12-1
	// counts and /d/lib.rdat does not.
	std::string dir = path.substr(0, path.rfind('/'));
	std::string prefix = path.substr(path.rfind('/') + 1) + ".tmp";
	int count = 0;
	// With an error code the iterator does not throw when the directory cannot be opened; it is
	// then at its end, and the count stays 0.
	std::error_code ignored;
	for (const auto& entry : std::filesystem::directory_iterator(dir, ignored))
		count += entry.path().filename().string().compare(0, prefix.size(), prefix) == 0;
	return count;
}

// Saves db and returns what the save printed, which is how the tests tell success from failure.
// Google Test allows one stdout capture at a time, so this must not be called while another
// capture is running.
std::string Quiet(JBXDataBase& db)
{
	testing::internal::CaptureStdout();
	db.Save();
	return testing::internal::GetCapturedStdout();
}

// Record totals in the order artists, albums, genres, songs; the brace lists in the tests rely on
// that order.
struct Counts {
	int artists, albums, genres, songs;
	bool operator==(const Counts& o) const
	{
		return artists == o.artists && albums == o.albums && genres == o.genres && songs == o.songs;
	}
};

// Google Test prints a failed comparison through this, so a mismatch reads like 1/1/1/0 instead of
// a dump of raw bytes.
std::ostream& operator<<(std::ostream& out, const Counts& c)
{
	return out << c.artists << "/" << c.albums << "/" << c.genres << "/" << c.songs;
}

Counts CountsOf(JBXDataBase& db)
{
	return {db.artists->count, db.albums->count, db.genres->count, db.musicDBs[1]->count};
}

// The links of a loaded library hold together: every song sits in its album,
// every album in its artist, and the counts agree.
void ExpectConsistent(JBXDataBase& db)
{
	// The ASSERT macros return from this function only, so after a failure here the calling test
	// still runs on.
	int songs = 0;
	YRBTree<JBXMusic>* lib = db.musicDBs[1];
	for (Node<JBXMusic>* n = lib->Min(lib->root); n; n = lib->NextItem(n)) {
		JBXMusic* m = n->item;
		songs++;
		ASSERT_NE(m->album, nullptr);
		ASSERT_NE(m->album->songs->SearchItemPointer(m), nullptr);
		ASSERT_NE(m->album->artist, nullptr);
		ASSERT_NE(m->album->artist->albums->SearchItemPointer(m->album), nullptr);
		for (JBXGenre* g : m->genres) {
			// A song has fixed genre slots, and an unused one is null.
			if (g) {
				ASSERT_NE(g->songs->SearchItemPointer(m), nullptr);
			}
		}
		ASSERT_TRUE(db.HasMusicPath(m->path));
	}
	// A path shared by two songs would pass the lookup above for both, but would leave the path
	// index with fewer entries than there are songs.
	ASSERT_EQ(songs, db.paths.count);
}

// The exact bytes expected for a library of one song, so any change in attribute order, escaping
// or section lines shows up. DISCNUM is 0 because the test sets no disc number, and both dates
// keep just the year.
const char* const kAbbaFile = "# Lyrafold Database File\n"
                              "\n"
                              "# Artists\n"
                              "<ARTIST NAME=\"Abba\">\n"
                              "# Album\n"
                              "<ALBUM NAME=\"Gold\" ARTIST=\"Abba\" DATE=\"1992\">\n"
                              "# Genre\n"
                              "<GENRE NAME=\"Pop\">\n"
                              "# Music\n"
                              "<MUSIC TITLE=\"Dancing Queen\" ALBUM=\"Gold\" ALBUMARTIST=\"Abba\" "
                              "GENRE0=\"Pop\" VERSION=\"\" TYPE=\"2\" TRACKNUM=\"1\" DISCNUM=\"0\" "
                              "CHANNELS=\"2\" SAMPLERATE=\"44100\" BITRATE=\"192\" LENGTH=\"231\" "
                              "SIZE=\"5000000\" PATH=\"/x/dq.mp3\" STARCOUNT=\"4\" DATE=\"1976\" "
                              "ID=\"1\">\n";

} // namespace

// Covers both directions: records built in memory must give kAbbaFile, and loading that file and
// saving again must give the same bytes.
TEST_F(LibraryTest, SaveWritesTheHeaderAndOneTaggedLinePerRecord)
{
	Open();
	JBXAlbum* gold = Album("Abba", "Gold", 1992);
	JBXMusic* m = new JBXMusic(YString("Dancing Queen"), gold, YPath(YString("/x/dq.mp3")));
	m->genres[0] = Genre("Pop");
	m->type = 2;
	m->tracknum = 1;
	m->channels = 2;
	m->samplerate = 44100;
	m->bitrate = 192;
	m->SetLength(231);
	m->size = 5000000;
	m->starcount = 4;
	// The file stores the year alone, and the month comes back as 1, so a date with another month
	// would not survive the reload.
	m->date = YDate(1976, 1, 1);
	m->id = 1;
	Db().AddMusic(m, true, 1, false, nullptr);
	EXPECT_EQ(Quiet(Db()), "SAVE:: BEGIN\nSAVE:: END\n");
	EXPECT_EQ(ReadFile(LibFile()), kAbbaFile);
	struct stat st;
	ASSERT_EQ(stat(LibFile().c_str(), &st), 0);
	// The umask can be read only by setting it, so it is set to 0 and put back at once. With a
	// mask of 022 the expected mode is 0664 & ~022 = 0644.
	mode_t mask = umask(0);
	umask(mask);
	EXPECT_EQ(st.st_mode & 0777, 0664u & ~mask);
	EXPECT_EQ(TempFilesBeside(LibFile()), 0);

	// Read back, it is the same library, and saving again gives the same bytes.
	Open();
	EXPECT_EQ(fLoadOutput, "LOAD DATABASE\nLOAD DATABASE: LOADED!\n");
	JBXMusic* back = Db().FindMusicByID(1);
	ASSERT_NE(back, nullptr);
	// The length text is derived from the 231 seconds in the file: 3 * 60 + 51.
	EXPECT_EQ(back->lengthText, "03:51");
	EXPECT_EQ(back->album->date.year, 1992);
	EXPECT_EQ(back->date.month, 1);
	EXPECT_EQ(back->genres[0]->name, "Pop");
	EXPECT_EQ(back->genres[1], nullptr);
	Quiet(Db());
	EXPECT_EQ(ReadFile(LibFile()), kAbbaFile);
}

TEST_F(LibraryTest, TextValuesSurviveTheFileThroughEitherReader)
{
	// Each value comes back the same through the loader and through the
	// text functions (getparam, then replacechars) on the written lines, and
	// is written as replacechars escapes it.
	const char* texts[] = {
	    "a \"quoted\" \\ back\\slash",
	    "ends with a backslash\\",
	    "\\\"",
	    "line\nbreak and\r\ncarriage return",
	    "literal \\n and \\r stay literal",
	    "\xff\xfe invalid UTF-8 \xc3",
	    " ALBUM=\"fake\" NAME=\"x\" >",
	    "ends like an attribute PATH=", // must not be taken for the PATH attribute
	    "=",
	    "\\=",
	};
	// Each text is used as title, version, artist, album and genre name and as the end of the
	// path, so the escaping of each attribute meets each awkward value.
	for (const char* text : texts) {
		SCOPED_TRACE(text);
		// Without this the next Open would load the records of the previous text, and the line
		// count of ten and the song count of one would fail.
		unlink(LibFile().c_str());
		Open();
		JBXAlbum* album = Album(text, text, 2001);
		JBXMusic* m =
		    new JBXMusic(YString(text), album, YPath(YString((std::string("/p/") + text).c_str())));
		m->version = text;
		m->genres[1] = Genre(text);
		m->size = 5000000000ull; // more than 2 GiB
		Db().AddMusic(m, true, 1, false, nullptr);
		Quiet(Db());
		std::string file = ReadFile(LibFile());
		// Ten lines: header, blank, four section lines and four records.
		EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 10);
		std::string path = std::string("/p/") + text;
		const struct {
			const char* tag;
			const char* attribute;
			std::string value;
		} values[] = {
		    {"<ARTIST ", "NAME", text},       {"<ALBUM ", "NAME", text},
		    {"<ALBUM ", "ARTIST", text},      {"<GENRE ", "NAME", text},
		    {"<MUSIC ", "TITLE", text},       {"<MUSIC ", "ALBUM", text},
		    {"<MUSIC ", "ALBUMARTIST", text}, {"<MUSIC ", "GENRE1", text},
		    {"<MUSIC ", "VERSION", text},     {"<MUSIC ", "PATH", path},
		};
		std::istringstream lines(file);
		std::string line;
		int checked = 0;
		while (std::getline(lines, line)) {
			for (const auto& v : values) {
				// The tag is compared with its trailing space, and only at the start of the line,
				// so a tag inside a value, or a longer tag name, does not match.
				if (line.compare(0, strlen(v.tag), v.tag) != 0)
					continue;
				YString yline{BString(line)};
				EXPECT_EQ(replacechars(getparam(YString(v.attribute), yline), false).StdString(),
				          v.value)
				    << v.tag << v.attribute;
				// The leading space ties the match to a whole attribute name; without it ARTIST
				// would also be found inside ALBUMARTIST.
				std::string written = std::string(" ") + v.attribute + "=\"" +
				                      replacechars(YString(BString(v.value)), true).StdString() +
				                      "\"";
				EXPECT_NE(line.find(written), std::string::npos) << v.tag << v.attribute;
				checked++;
			}
		}
		// One check for the artist line, two for the album, one for the genre and six for the
		// song. A record line missing from the file would otherwise skip its checks without a
		// failure.
		EXPECT_EQ(checked, 10);
		Open();
		ASSERT_EQ(Db().musicDBs[1]->count, 1);
		JBXMusic* back = Db().musicDBs[1]->Min(Db().musicDBs[1]->root)->item;
		EXPECT_EQ(back->title, text);
		EXPECT_EQ(back->version, text);
		EXPECT_EQ(back->album->name, text);
		EXPECT_EQ(back->album->artist->name, text);
		EXPECT_EQ(back->genres[1]->name, text);
		EXPECT_EQ(back->genres[0], nullptr);
		EXPECT_EQ(back->path.text, std::string("/p/") + text);
		EXPECT_EQ(back->size, 5000000000ull);
	}
}

TEST_F(LibraryTest, LoaderSkipsCommentsAndOrphansAndIgnoresTagCase)
{
	// The result is ignored on purpose of the setup: the directory may or may not be there yet,
	// and WriteFile needs it before the first Open.
	mkdir(LibDir().c_str(), 0775);
	WriteFile(
	    LibFile(),
	    "   # <ARTIST NAME=\"Commented\">\n"
	    "\n"
	    "   <artist NAME=\"Abba\">   \n"
	    "<Album NAME=\"Gold\" ARTIST=\"abba\" DATE=\"1992\">\n"
	    "<ALBUM NAME=\"Orphan\" ARTIST=\"Nobody\" DATE=\"1\">\n"
	    "<genre NAME=\"Pop\">\n"
	    "<music TITLE=\"lower tag\" ALBUM=\"gold\" ALBUMARTIST=\"ABBA\" PATH=\"/a//b/./c.mp3\" "
	    "ID=\"3\">\n"
	    "<MUSIC TITLE=\"no artist\" ALBUM=\"Gold\" ALBUMARTIST=\"Nobody\" PATH=\"/d.mp3\">\n"
	    "<MUSIC TITLE=\"no album\" ALBUM=\"Silver\" ALBUMARTIST=\"Abba\" PATH=\"/e.mp3\">\n"
	    "<MUSIC TITLE=\"same path\" ALBUM=\"Gold\" ALBUMARTIST=\"Abba\" PATH=\"/a/b/c.mp3\">\n"
	    "<MUSIC TITLE=\"unknown genre\" ALBUM=\"Gold\" ALBUMARTIST=\"Abba\" GENRE2=\"Jazz\" "
	    "GENRE0=\"pop\" PATH=\"/f.mp3\">\n"
	    "\t<MUSIC TITLE=\"tab before\" ALBUM=\"Gold\" ALBUMARTIST=\"Abba\" PATH=\"/g.mp3\">\n");
	Open();
	EXPECT_NE(fLoadOutput.find(" WARNING: JBXDataBase::AddMusic JBX_IS_EXISTS: /a/b/c.mp3\n"),
	          std::string::npos);
	// Two songs remain. The ones naming an unknown artist or album are dropped, the one titled
	// "same path" collides with /a//b/./c.mp3 once that is normalised to /a/b/c.mp3, and the
	// tab-indented line is not taken as a record, although leading spaces are accepted. The album
	// of "Nobody" is dropped as well.
	EXPECT_EQ(CountsOf(Db()), (Counts{1, 1, 1, 2}));
	JBXMusic* lower = Db().FindMusicByID(3);
	ASSERT_NE(lower, nullptr);
	EXPECT_EQ(lower->title, "lower tag");
	EXPECT_EQ(lower->path.text, "/a/b/c.mp3");
	EXPECT_EQ(lower->lengthText, "00:00");
	// The remaining song has no ID attribute, so its ID is 0. Its unknown genre Jazz leaves slot 2
	// null and does not cost the song its place.
	JBXMusic* genre = Db().FindMusicByID(0);
	ASSERT_NE(genre, nullptr);
	EXPECT_EQ(genre->genres[0]->name, "Pop");
	EXPECT_EQ(genre->genres[2], nullptr);
	ExpectConsistent(Db());
}

// Each case is loaded, counted, checked for sound links, saved and loaded again. The loader has to
// finish with its success message whatever the content is.
TEST_F(LibraryTest, BadInputIsDroppedOrTolerated)
{
	// These lines alone load as 1/1/1/0, so a case built on them shows in the last number whether
	// its song was kept.
	const std::string head = "<ARTIST NAME=\"A\">\n<ALBUM NAME=\"B\" ARTIST=\"A\" DATE=\"1\">\n"
	                         "<GENRE NAME=\"G\">\n";
	auto song = [](const std::string& attrs) {
		return "<MUSIC TITLE=\"t\" ALBUM=\"B\" ALBUMARTIST=\"A\" " + attrs + ">\n";
	};
	// The expected counts pin down the tolerance. A tag needs a space after its name, so <MUSIC>
	// is ignored while "<MUSIC >" is a song with empty names. A missing closing quote or bracket
	// is accepted, a repeated artist or album line makes a second record, and a song may lack a
	// path. A NUL before a tag hides that line, which is why those literals carry the s suffix
	// that keeps their NUL bytes.
	struct Case {
		const char* what;
		std::string content;
		Counts counts;
	} cases[] = {
	    {"empty file", "", {0, 0, 0, 0}},
	    {"only comments", "#\n# x\n  #\n", {0, 0, 0, 0}},
	    {"truncated song", head + "<MUSIC TITLE=\"t\" ALBUM=\"B\" ALBUMART", {1, 1, 1, 0}},
	    {"truncated value", head + "<MUSIC TITLE=\"t\" ALBUM=\"B\" ALBUMARTIST=\"A", {1, 1, 1, 0}},
	    {"no closing quote", "<ARTIST NAME=\"A>\n", {1, 0, 0, 0}},
	    {"no closing bracket",
	     head + "<MUSIC TITLE=\"t\" ALBUM=\"B\" ALBUMARTIST=\"A\" PATH=\"/p\"\n",
	     {1, 1, 1, 1}},
	    {"unknown tags",
	     "<ARTISTS NAME=\"A\">\n<PLAYLIST NAME=\"x\">\n<MUSIC>\n<ALBUM>\n<>\n<\n",
	     {0, 0, 0, 0}},
	    // empty names find each other: the song's album is the album named ""
	    {"tag without attributes", "<ARTIST >\n<GENRE >\n<ALBUM >\n<MUSIC >\n", {1, 1, 1, 1}},
	    {"duplicate artists and albums", head + head + song("PATH=\"/p\""), {2, 2, 2, 1}},
	    {"song of an unknown album",
	     head + "<MUSIC TITLE=\"t\" ALBUM=\"X\" ALBUMARTIST=\"A\">\n",
	     {1, 1, 1, 0}},
	    {"absurd numbers",
	     head + song("TRACKNUM=\"-5\" DISCNUM=\"99999999999999999999\" LENGTH=\"4294967296\" "
	                 "SIZE=\"-1\" BITRATE=\"+12x\" SAMPLERATE=\"  44100\" TYPE=\"-2147483649\" "
	                 "DATE=\"123456789012\" ID=\"18446744073709551616\" STARCOUNT=\"x9\""),
	     {1, 1, 1, 1}},
	    {"NUL bytes",
	     head + "<MUSIC TITLE=\"a\0b\" ALBUM=\"B\" ALBUMARTIST=\"A\">\n"s +
	         "\0<ARTIST NAME=\"N\">\n"s,
	     {1, 1, 1, 1}},
	    {"invalid UTF-8", head + song("PATH=\"/\xff\xfe\"") + "\xff\xfe\xfd\n", {1, 1, 1, 1}},
	    {"CRLF line ends",
	     "<ARTIST NAME=\"A\">\r\n<ALBUM NAME=\"B\" ARTIST=\"A\" DATE=\"1\">\r\n<GENRE "
	     "NAME=\"G\">\r\n"
	     "<MUSIC TITLE=\"t\" ALBUM=\"B\" ALBUMARTIST=\"A\" PATH=\"/p\">\r\n",
	     {1, 1, 1, 1}},
	    {"escapes at odd places",
	     head + song("PATH=\"/a\\\\\" TITLE=\"\\\"") + "<ARTIST NAME=\"\\\n",
	     {2, 1, 1, 1}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		mkdir(LibDir().c_str(), 0775);
		WriteFile(LibFile(), c.content);
		Open();
		// The success message is 23 characters long. Only the end is compared because warnings
		// about single lines may be printed before it.
		EXPECT_EQ(fLoadOutput.substr(fLoadOutput.size() - 23), "LOAD DATABASE: LOADED!\n");
		EXPECT_EQ(CountsOf(Db()), c.counts);
		ExpectConsistent(Db());
		// What was read can be written and read again.
		EXPECT_EQ(Quiet(Db()), "SAVE:: BEGIN\nSAVE:: END\n");
		Counts first = CountsOf(Db());
		Open();
		EXPECT_EQ(CountsOf(Db()).songs, first.songs);
	}
}

// Numbers in the file are cut to the range of their field and never make the loader drop the song.
TEST_F(LibraryTest, AbsurdNumbersAreClamped)
{
	mkdir(LibDir().c_str(), 0775);
	WriteFile(
	    LibFile(),
	    "<ARTIST NAME=\"A\">\n<ALBUM NAME=\"B\" ARTIST=\"A\" DATE=\"-7\">\n"
	    "<MUSIC TITLE=\"t\" ALBUM=\"B\" ALBUMARTIST=\"A\" TRACKNUM=\"-5\" "
	    "DISCNUM=\"99999999999999999999\" LENGTH=\"4294967296\" SIZE=\"18446744073709551615\" "
	    "BITRATE=\"+12x\" SAMPLERATE=\"  44100\" TYPE=\"-3\" ID=\"4294967295\">\n");
	Open();
	JBXMusic* m = Db().musicDBs[1]->Min(Db().musicDBs[1]->root)->item;
	// Unsigned fields take a negative number as 0 and anything above their range as the maximum:
	// LENGTH 4294967296 is one more than a uint32 holds. SIZE stops at INT64_MAX, not at the
	// uint64 maximum. Reading skips leading spaces, accepts a plus sign and stops at the first
	// character that is not a digit, so "+12x" gives 12. TYPE and the year are signed and keep
	// their minus.
	EXPECT_EQ(m->tracknum, 0u);
	EXPECT_EQ(m->discnum, UINT32_MAX);
	EXPECT_EQ(m->length, UINT32_MAX);
	EXPECT_EQ(m->size, static_cast<uint64>(INT64_MAX));
	EXPECT_EQ(m->bitrate, 12u);
	EXPECT_EQ(m->samplerate, 44100u);
	EXPECT_EQ(m->type, -3);
	EXPECT_EQ(m->album->date.year, -7);
	EXPECT_EQ(m->id, 4294967295u);
	// The int counter stops at its end instead of wrapping, and no new
	// song can take an ID that is already given.
	EXPECT_EQ(_opt->GI("music_max_id"), INT_MAX);
	// With the counter at INT_MAX there is no next ID, so Song has to give null, and the library
	// must still hold just the loaded song.
	EXPECT_EQ(Song(m->album, "new", Outside("n")), nullptr);
	EXPECT_EQ(_opt->GI("music_max_id"), INT_MAX);
	EXPECT_EQ(Titles(Db().musicDBs[1]), "t");
}

TEST_F(LibraryTest, AHundredMegabyteLineIsRead)
{
	mkdir(LibDir().c_str(), 0775);
	{
		// The inner block frees this string before Open, so the test does not hold its own 100 MiB
		// while the loader reads the file.
		std::string big(100 * 1024 * 1024, 'x');
		WriteFile(LibFile(), "<ARTIST NAME=\"A\">\n<ARTIST NAME=\"" + big + "\">\n<JUNK " + big +
		                         "\n<ARTIST NAME=\"C\">\n");
	}
	Open();
	// A, the huge name and C. The unknown JUNK line is as long and must be skipped whole, and
	// finding C shows that reading goes on in the right place after both long lines.
	EXPECT_EQ(Db().artists->count, 3);
	EXPECT_NE(Db().FindArtist(YString("C")), nullptr);
}

TEST_F(LibraryTest, ADirectoryInPlaceOfTheFile)
{
	mkdir(LibDir().c_str(), 0775);
	mkdir(LibFile().c_str(), 0775);
	// A file inside shows later whether the save cleared or replaced the directory.
	WriteFile(LibFile() + "/keep", "k");
	Open();
	EXPECT_EQ(fLoadOutput,
	          "LOAD DATABASE\nHIBA Az adatbázis betöltésekor: Nem nyitható meg a file!\n");
	// A failed load still leaves a library that takes new records; without one to write, the
	// failing save would prove less.
	Album("A", "B");
	EXPECT_EQ(Quiet(Db()),
	          "SAVE:: BEGIN\nHIBA Az adatbázis elmentésekor: Nem nyitható meg a file!\n");
	EXPECT_EQ(ReadFile(LibFile() + "/keep"), "k");
	EXPECT_EQ(TempFilesBeside(LibFile()), 0);
}

TEST_F(LibraryTest, AFailedSaveLeavesThePreviousFile)
{
	Open();
	Album("A", "B");
	Quiet(Db());
	std::string before = ReadFile(LibFile());
	// This album exists only in memory when the save fails. The successful save further down must
	// contain it, so a failed save may not lose or reset anything in the library.
	Album("C", "D");
	// The library directory vanished: nothing can be written.
	std::string moved = fTemp.Path() + "/moved";
	ASSERT_EQ(rename(LibDir().c_str(), moved.c_str()), 0);
	EXPECT_EQ(Quiet(Db()),
	          "SAVE:: BEGIN\nHIBA Az adatbázis elmentésekor: Nem nyitható meg a file!\n");
	ASSERT_EQ(rename(moved.c_str(), LibDir().c_str()), 0);
	EXPECT_EQ(ReadFile(LibFile()), before);
	// A stale temporary file from a killed save does not get in the way.
	WriteFile(LibFile() + ".tmp-2147483647-1", "half a libr");
	// The successful save removes the stale temporary file too, as the count of zero below
	// requires.
	EXPECT_EQ(Quiet(Db()), "SAVE:: BEGIN\nSAVE:: END\n");
	EXPECT_NE(ReadFile(LibFile()).find("\"C\""), std::string::npos);
	EXPECT_EQ(TempFilesBeside(LibFile()), 0);
}

TEST_F(LibraryTest, SaveKeepsTheModeAndTheLinkOfTheLibraryFile)
{
	Open();
	Album("A", "B");
	Quiet(Db());
	// 0600 differs from the mode a newly created library file gets, 0664 less the umask, so the
	// check below fails if the save gives its result a fresh mode.
	ASSERT_EQ(chmod(LibFile().c_str(), 0600), 0);
	Album("C", "D");
	EXPECT_EQ(Quiet(Db()), "SAVE:: BEGIN\nSAVE:: END\n");
	struct stat st;
	ASSERT_EQ(stat(LibFile().c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 07777, 0600u);

	// The library file is a link to a file elsewhere: the link stays and its
	// target gets the library.
	std::string real = Outside("real.rdat");
	ASSERT_EQ(rename(LibFile().c_str(), real.c_str()), 0);
	ASSERT_EQ(symlink(real.c_str(), LibFile().c_str()), 0);
	Album("E", "F");
	EXPECT_EQ(Quiet(Db()), "SAVE:: BEGIN\nSAVE:: END\n");
	// lstat looks at the link itself, while the later stat on real looks at the file that received
	// the data. A save that renamed its result over the link would turn it into a regular file and
	// leave the target old.
	ASSERT_EQ(lstat(LibFile().c_str(), &st), 0);
	EXPECT_TRUE(S_ISLNK(st.st_mode));
	EXPECT_NE(ReadFile(real).find("\"E\""), std::string::npos);
	ASSERT_EQ(stat(real.c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 07777, 0600u);
	EXPECT_EQ(TempFilesBeside(LibFile()), 0);
	// The link and its target need not share a directory, so leftovers are looked for beside both.
	EXPECT_EQ(TempFilesBeside(real), 0);
}

TEST_F(LibraryTest, AReadOnlyLibraryFileIsNotReplaced)
{
	Open();
	Album("A", "B");
	Quiet(Db());
	std::string before = ReadFile(LibFile());
	// Renaming a new file over this one would need no more than a writable directory, so the
	// refusal expected below has to come from the save respecting the mode of the file itself.
	ASSERT_EQ(chmod(LibFile().c_str(), 0444), 0);
	Album("C", "D");
	std::string out;
	{
		// A privileged process may write a file despite mode 0444, which would make the save
		// succeed. The block ends the guard right after the save, before the checks.
		cantobox_test::WithoutFileOverride asAnyUser;
		out = Quiet(Db());
	}
	EXPECT_EQ(out, "SAVE:: BEGIN\nHIBA Az adatbázis elmentésekor: Nem nyitható meg a file!\n");
	EXPECT_EQ(ReadFile(LibFile()), before);
	struct stat st;
	ASSERT_EQ(stat(LibFile().c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 07777, 0444u);
	EXPECT_EQ(TempFilesBeside(LibFile()), 0);
}

TEST_F(LibraryTest, AFullDiskLeavesThePreviousFile)
{
	// A small file system to fill: only possible where tmpfs can be mounted.
	std::string mount = fTemp.Path() + "/small";
	mkdir(mount.c_str(), 0755);
	std::string options = "size=64k";
	if (cantobox_test::RunCommand({"mount", "-t", "tmpfs", "-o", options, "tmpfs", mount}) != 0)
		GTEST_SKIP() << "cannot mount a small tmpfs here (needs privileges)";
	// Unmounts on each way out of the test body, a failed ASSERT included, so no mount is left
	// inside the temporary directory.
	struct Unmount {
		std::string path;
		~Unmount() { cantobox_test::RunCommand({"umount", path}); }
	} unmount{mount};
	testing::internal::CaptureStdout();
	// The helpers now work on a library inside the small mount. The capture around it swallows
	// what the loading prints.
	fDb.reset(new JBXDataBase(YPath(YString(mount.c_str()))));
	testing::internal::GetCapturedStdout();
	Album("A", "B");
	Quiet(Db());
	std::string before = ReadFile(mount + "/jbx_music_db.rdat");
	JBXAlbum* album = Album("C", "D");
	// 200 titles of over 1000 characters need more than 200000 bytes, well above the 64 KiB of the
	// mount, while the first save with its single album fits.
	std::string title(1000, 't');
	for (int i = 0; i < 200; i++)
		Song(album, (title + std::to_string(i)).c_str(), "/p/" + std::to_string(i));
	EXPECT_EQ(Quiet(Db()),
	          "SAVE:: BEGIN\nHIBA Az adatbázis elmentésekor: Nem nyitható meg a file!\n");
	EXPECT_EQ(ReadFile(mount + "/jbx_music_db.rdat"), before);
	EXPECT_EQ(TempFilesBeside(mount + "/jbx_music_db.rdat"), 0);
	// The library goes before the unmount object does, since locals are destroyed only after this
	// statement.
	fDb.reset();
}

// Child processes save the library over and over and are killed at a random moment, and the parent
// then reads the file. A large library makes a save long enough for a kill to land inside it.
TEST_F(LibraryTest, AKillDuringSaveNeverLosesTheLibrary)
{
	Open();
	const int kSongs = 5000;
	_opt->SetIntValue("music_max_id", kSongs); // no settings write per song below
	for (int i = 0; i < 40; i++)
		Album(("Artist " + std::to_string(i)).c_str(), ("Album " + std::to_string(i)).c_str());
	for (int i = 0; i < kSongs; i++) {
		// Songs are dealt round the 40 albums, 125 to each. The album is looked up without an
		// artist, which is enough because the album names differ.
		std::string n = std::to_string(i);
		JBXAlbum* album =
		    Db().FindAlbum(YString(("Album " + std::to_string(i % 40)).c_str()), nullptr);
		JBXMusic* m = new JBXMusic(
		    YString(("Some fairly long song title number " + n).c_str()), album,
		    YPath(
		        YString(("/home/user/Music/Some Artist/Some Album/" + n + " - song.mp3").c_str())));
		// IDs run from 1 to 5000, matching the counter set above.
		m->id = static_cast<uint32>(i + 1);
		Db().AddMusic(m, true, 1, false, nullptr); // as if loaded: no settings write per song
	}
	Quiet(Db());
	std::string reference = ReadFile(LibFile());
	std::mt19937 random(12345);
	// The child never changes the library, so the old file and a finished new one have the same
	// bytes. Anything other than the reference is therefore a half-written or missing file.
	for (int round = 0; round < 12; round++) {
		// Text still buffered at the fork would be copied into the child and could be printed
		// twice.
		fflush(stdout);
		pid_t child = fork();
		ASSERT_GE(child, 0);
		if (child == 0) {
			// Keeps the messages of the endless saves out of the test output. The child never
			// leaves its loop, so it cannot return into the test framework, and only the signal
			// ends it.
			int null = open("/dev/null", O_WRONLY);
			dup2(null, 1);
			for (;;)
				_db->Save();
		}
		// Waits between 1 and about 41 milliseconds, so kills fall at different points of a save.
		usleep(1000 + random() % 40000);
		kill(child, SIGKILL);
		int status = 0;
		waitpid(child, &status, 0);
		// Shows that the child was still running when killed; one that had exited by itself would
		// have tested nothing.
		ASSERT_TRUE(WIFSIGNALED(status));
		// What is on disk is the whole library, every time.
		ASSERT_EQ(ReadFile(LibFile()), reference) << "round " << round;
	}
	// The next save clears what the killed saves left.
	EXPECT_EQ(Quiet(Db()), "SAVE:: BEGIN\nSAVE:: END\n");
	EXPECT_EQ(TempFilesBeside(LibFile()), 0);
	Open();
	EXPECT_EQ(Db().musicDBs[1]->count, kSongs);
}

// ---- randomised mutation of the line parsers

namespace {

// Returns a copy of s with one to six random edits. The result may be empty and may hold NUL
// bytes, line breaks and invalid UTF-8.
std::string Mutate(std::string s, std::mt19937& random)
{
	static const char interesting[] = {'"',  '\\', '=',  '<',    '>', ' ',
	                                   '\0', '\n', '\r', '\xff', 'A'};
	int edits = 1 + random() % 6;
	for (int e = 0; e < edits; e++) {
		// The position may equal the length, which lets inserts append. For such a position the
		// byte flip wraps to the first byte, and erase removes nothing, which the standard allows.
		size_t at = s.empty() ? 0 : random() % (s.size() + 1);
		switch (random() % 7) {
			case 0: // flip a byte
				if (!s.empty())
					s[at % s.size()] = static_cast<char>(random());
				break;
			case 1: // insert an interesting byte
				// The array is a list of characters without a terminator, so its size is the
				// number of choices.
				s.insert(at, 1, interesting[random() % sizeof(interesting)]);
				break;
			case 2: // cut the line
				s.resize(at);
				break;
			case 3: // delete a stretch
				s.erase(at, random() % 20);
				break;
			case 4: // duplicate a stretch
				if (at < s.size())
					s.insert(at, s.substr(at, random() % 40));
				break;
			case 5: // an attribute name somewhere
				s.insert(at, random() % 2 ? "ALBUM=\"" : " PATH=\"x\\\"");
				break;
			default: // a number that overflows
				s.insert(at, "99999999999999999999");
				break;
		}
	}
	return s;
}

// The reading the library file's text functions give (getparam, then
// replacechars): the parsers must agree with it on any line.
YString ReferenceText(const char* name, const YString& line)
{
	return replacechars(getparam(YString(name), line), false);
}

// strtoll gives 0 for text without a number and stops at the limits of long long, so
// 99999999999999999999 becomes LLONG_MAX and is then cut to UINT32_MAX, while -5 becomes 0.
uint32 ReferenceUint32(const char* name, const YString& line)
{
	long long v = std::strtoll(getparam(YString(name), line).String(), nullptr, 10);
	return v < 0 ? 0
	             : (v > static_cast<long long>(UINT32_MAX) ? UINT32_MAX : static_cast<uint32>(v));
}

// Compares a parsed song with the reference readings of the same line; raw, the line before
// comment removal, is printed on failure so the input can be repeated.
void ExpectSameAsReference(const JBXMusic& m, const YString& line, const std::string& raw)
{
	ASSERT_EQ(m.title, ReferenceText("TITLE", line)) << raw;
	ASSERT_EQ(m.version, ReferenceText("VERSION", line)) << raw;
	// The reference text goes through YPath as well, because the path is normalised there and the
	// raw attribute could differ from m.path.
	YPath path(ReferenceText("PATH", line));
	ASSERT_EQ(m.path.text, path.text) << raw;
	ASSERT_EQ(m.path.valid, path.valid) << raw;
	ASSERT_EQ(m.tracknum, ReferenceUint32("TRACKNUM", line)) << raw;
	ASSERT_EQ(m.length, ReferenceUint32("LENGTH", line)) << raw;
	ASSERT_EQ(m.id, ReferenceUint32("ID", line)) << raw;
}

// Albums and genres are compared by address, which works because both songs are resolved against
// the same library. Dates are compared by year, the part the file stores.
bool SameSong(const JBXMusic& a, const JBXMusic& b)
{
	return a.title == b.title && a.version == b.version && a.album == b.album &&
	       a.path.text == b.path.text && a.type == b.type && a.length == b.length &&
	       a.lengthText == b.lengthText && a.size == b.size && a.bitrate == b.bitrate &&
	       a.samplerate == b.samplerate && a.channels == b.channels && a.tracknum == b.tracknum &&
	       a.discnum == b.discnum && a.starcount == b.starcount && a.date.year == b.date.year &&
	       a.id == b.id && a.genres[0] == b.genres[0] && a.genres[1] == b.genres[1] &&
	       a.genres[2] == b.genres[2];
}

} // namespace

// The first part mutates single record lines and checks the parsers against the reference
// functions; the second loads whole files made of such lines.
TEST_F(LibraryTest, FuzzLineParsers)
{
	const char* env = std::getenv("CANTOBOX_FUZZ_SECONDS");
	// An unset or empty variable means 20 seconds, split into 14 for the line parsers and 6 for
	// whole files.
	double seconds = env && *env ? std::atof(env) : 20.0;
	Open();
	JBXAlbum* gold = Album("Abba", "Gold", 1992);
	Album("Beatles", "Help", 1965);
	Genre("Pop");
	Genre("Rock");
	Genre("Jazz");
	// This song is never added to the library; it serves only to produce a line with quotes,
	// backslashes, an escaped line break, a size beyond 32 bits and two genres around an empty
	// slot.
	JBXMusic seed(YString("Dancing \"Queen\" \\ x"), gold, YPath(YString("/music/a b/\"q\".mp3")));
	seed.genres[0] = Db().FindGenre(YString("Pop"));
	seed.genres[2] = Db().FindGenre(YString("Jazz"));
	seed.version = "Live\nat home";
	seed.size = 1ull << 40;
	seed.SetLength(3725);
	seed.id = 77;
	std::ostringstream lines;
	// Each record is written as one line, since the line break in the version is escaped, so
	// splitting at line ends gives whole seed lines.
	lines << seed << *gold << *gold->artist << *seed.genres[0];
	std::vector<std::string> seeds;
	std::istringstream split(lines.str());
	for (std::string line; std::getline(split, line);)
		seeds.push_back(line);

	// Each run gets a different seed, so the raw line attached to the assertions is the means to
	// repeat a failure.
	std::mt19937 random(std::random_device{}());
	auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds * 0.7);
	long rounds = 0;
	while (std::chrono::steady_clock::now() < end) {
		std::string raw = Mutate(seeds[random() % seeds.size()], random);
		YString line = removecomment(YString(BString(raw)));
		JBXMusic m;
		JBXAlbum album;
		JBXArtist artist{YString()};
		JBXGenre genre{YString()};
		bool parsed = jbx_parse_music(&m, line, Db());
		// Runs before the parser's answer is looked at: the compared fields must be filled even
		// for a song that is refused, for example because its album is unknown.
		ExpectSameAsReference(m, line, raw);
		if (parsed) {
			// What the parser accepted, the writer writes and the parser reads
			// back the same.
			std::ostringstream out;
			out << m;
			std::string written = out.str();
			// The first line break has to be the last byte, which means that the record takes
			// exactly one line whatever its values contain.
			ASSERT_EQ(written.find('\n'), written.size() - 1) << raw;
			JBXMusic again;
			ASSERT_TRUE(jbx_parse_music(&again, YString(BString(written)), Db())) << raw;
			ASSERT_TRUE(SameSong(m, again)) << raw;
		}
		jbx_parse_album(&album, line, Db());
		ASSERT_EQ(album.name, ReferenceText("NAME", line)) << raw;
		jbx_parse_artist(&artist, line);
		jbx_parse_genre(&genre, line);
		std::ostringstream out;
		out << album << artist << genre;
		std::string written = out.str();
		// One line each for album, artist and genre. A line break from the mutated name that was
		// written unescaped would raise the count.
		ASSERT_EQ(std::count(written.begin(), written.end(), '\n'), 3) << raw;
		JBXArtist back{YString()};
		jbx_parse_artist(&back, YString(BString(written.substr(written.find("<ARTIST")))));
		ASSERT_EQ(back.name, artist.name) << raw;
		rounds++;
	}

	// Whole files of mutated lines load into a consistent library.
	end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds * 0.3);
	long files = 0;
	while (std::chrono::steady_clock::now() < end) {
		std::string content;
		int n = 1 + random() % 30;
		for (int i = 0; i < n; i++) {
			const std::string& s = seeds[random() % seeds.size()];
			// About two lines in three stay unchanged, so files hold enough valid artists and
			// albums for songs to link to. About one in eight ends in CRLF.
			content += (random() % 3 ? s : Mutate(s, random)) + (random() % 8 ? "\n" : "\r\n");
		}
		WriteFile(LibFile(), content);
		// The seeds are plain text, so this part needs nothing from the records that the first
		// part was parsed against.
		Open();
		ExpectConsistent(Db());
		Quiet(Db());
		files++;
	}
	RecordProperty("rounds", static_cast<int>(rounds));
	RecordProperty("files", static_cast<int>(files));
	// A time limit so small that no line was tried must not pass as success.
	EXPECT_GT(rounds, 0);
}

namespace {

// Every red-black and link invariant of tree, its count, and that its walk is
// strictly ascending by key, then by address. Returns the black height.
template <class T>
int CheckNodes(const YRBTree<T>& tree, Node<T>* n, Node<T>* parent, int* nodes, bool* ok)
{
	// The sentinel stands for each missing child and counts as one black level, so a lone black
	// root has height 2.
	if (n == tree.nil)
		return 1;
	(*nodes)++;
	// The link to the parent is checked from the child's side; a red node under a red parent
	// breaks the colour rule.
	if (n->parent != parent || (n->red && parent && parent->red))
		*ok = false;
	int left = CheckNodes(tree, n->left, n, nodes, ok);
	int right = CheckNodes(tree, n->right, n, nodes, ok);
	// Both sides must have the same number of black nodes. After a mismatch the walk goes on with
	// the left height, so the node count stays complete.
	if (left != right)
		*ok = false;
	return left + (n->red ? 0 : 1);
}

template <class T> void CheckTree(const YRBTree<T>& tree, const char* what)
{
	// An empty tree has the sentinel as its root, so the root is never null here. The sentinel
	// must stay black and point to itself, or walks that reach it would run on into real nodes.
	bool ok = !tree.root->red && tree.nil->left == tree.nil && tree.nil->right == tree.nil &&
	          !tree.nil->red;
	int nodes = 0;
	CheckNodes(tree, tree.root, static_cast<Node<T>*>(nullptr), &nodes, &ok);
	EXPECT_TRUE(ok) << what << ": red-black or link invariant broken";
	EXPECT_EQ(nodes, tree.count) << what;
	T* last = nullptr;
	for (Node<T>* n = tree.Min(tree.root); n; n = tree.NextItem(n)) {
		if (last) {
			int c = YRBTreeOrder<T>::Compare(*last, *n->item);
			// Equal keys are allowed only in a tree that is not unique, and then the addresses
			// must ascend. std::less is used because a plain < between unrelated pointers has no
			// guaranteed order.
			EXPECT_TRUE(c < 0 || (c == 0 && !tree.unique && std::less<T*>()(last, n->item)))
			    << what << ": out of order";
		}
		last = n->item;
	}
}

// The names a song line uses for its records, in the spelling of that line, kept so that the same
// search can be repeated after the load.
struct LineNames {
	std::string artist, album, genres[3];
};

} // namespace

// Load builds its indexes through lookups and ordered fills of its own; the
// result must be what the trees and their searches give: valid trees in their
// order, each song on the album and genres the searches find for its names.
class LibraryLoad : public LibraryTest {
protected:
	// songs song lines, each padded by padding bytes (a large file is read by
	// several threads).
	void AgreesWithTheTreeSearches(uint32 songs, size_t padding);
};

void LibraryLoad::AgreesWithTheTreeSearches(uint32 songs, size_t padding)
{
	// A fixed seed gives the same file in each run on the same library implementation.
	std::mt19937 rng(11);
	// Titles that differ only in case, long ones that differ only in their last letter, and an
	// empty one force the order to settle near ties.
	const char* titles[] = {"a",
	                        "A",
	                        "b",
	                        "Love",
	                        "love",
	                        "LOVE",
	                        "Night",
	                        "This title is longer than sixteen A",
	                        "this title is longer than sixteen a",
	                        "This title is longer than sixteen B",
	                        ""};
	// The first three pairs are equal except for case, and the artist Nobody has no line, so that
	// album and its songs must be dropped.
	const char* albums[][2] = {{"Gold", "Abba"},    {"gold", "ABBA"}, {"Gold", "abba"},
	                           {"Arrival", "Abba"}, {"Zed", "Other"}, {"None", "Nobody"}};
	const char* genres[] = {"Pop", "pop", "Rock", "", "Jazz"};
	std::vector<std::string> lines = {"<ARTIST NAME=\"Abba\">",  "<ARTIST NAME=\"ABBA\">",
	                                  "<ARTIST NAME=\"Other\">", "<GENRE NAME=\"Pop\">",
	                                  "<GENRE NAME=\"POP\">",    "<GENRE NAME=\"Rock\">"};
	for (auto& a : albums)
		lines.push_back("<ALBUM NAME=\""s + a[0] + "\" ARTIST=\"" + a[1] + "\" DATE=\"1970\">");
	std::map<uint32, LineNames> names;
	// IDs start at 1, so element 0 stays unused.
	std::vector<std::string> paths(songs + 1);
	std::string pad(padding, 'v');
	for (uint32 id = 1; id <= songs; id++) {
		LineNames n;
		auto& a = albums[rng() % 6];
		n.album = a[0];
		n.artist = a[1];
		std::string line = "<MUSIC TITLE=\""s + titles[rng() % 11] + "\" ALBUM=\"" + n.album +
		                   "\" ALBUMARTIST=\"" + n.artist + "\"";
		for (int g = 0; g < 3; g++) {
			n.genres[g] = genres[rng() % 5];
			line += " GENRE" + std::to_string(g) + "=\"" + n.genres[g] + "\"";
		}
		// Some paths repeat: the later song is dropped.
		// Long shared parts, so that the path order takes several 16-byte steps.
		uint32 r = static_cast<uint32>(rng() % (songs - songs / 12));
		// The number r alone decides the whole path, so equal numbers give equal paths. With 600
		// songs there are 550 possible numbers, and at least 50 songs repeat a path.
		std::string path = "/m/"s + (r % 3 ? "X" : "Y") + "/a rather long shared directory name/" +
		                   (r % 2 ? "and another level/" : "") + std::to_string(r) + ".mp3";
		// A few songs are on an album whose line comes amid the songs: only
		// the songs after it are read.
		if (id % 7 == 0) {
			n = LineNames();
			n.album = "Late";
			n.artist = "Other";
			line = "<MUSIC TITLE=\"late\" ALBUM=\"Late\" ALBUMARTIST=\"Other\"";
		}
		line += " VERSION=\"" + pad + "\" PATH=\"" + path + "\" ID=\"" + std::to_string(id) + "\">";
		lines.push_back(line);
		// Keyed by ID, not by position, because the lines are shuffled below.
		names[id] = n;
		paths[id] = path;
	}
	// First the lines in a random order (as a hand-edited file may be), then
	// as Save writes them (by title).
	std::shuffle(lines.begin() + 6 + 6, lines.end(), rng);
	// The first 12 lines are the artists, genres and albums, which stay in front of the songs;
	// this album goes halfway into the song lines after them.
	lines.insert(lines.begin() + 12 + (lines.size() - 12) / 2,
	             "<ALBUM NAME=\"Late\" ARTIST=\"Other\" DATE=\"1999\">");
	// What a reading in file order keeps: a known artist and album, a path
	// not taken by an earlier song.
	std::set<std::string> seenPaths;
	size_t expected = 0;
	bool late = false;
	for (const std::string& l : lines) {
		if (l.rfind("<ALBUM NAME=\"Late\"", 0) == 0)
			late = true;
		size_t at = l.find(" ID=\"");
		if (l.rfind("<MUSIC ", 0) != 0 || at == std::string::npos)
			continue;
		uint32 id = static_cast<uint32>(std::stoul(l.substr(at + 5)));
		const LineNames& n = names[id];
		if (n.artist == "Nobody" || (n.album == "Late" && !late))
			continue;
		// A path is claimed only by a song that passed the checks above. A dropped song must not
		// block a later one with the same path, or the expected count would be too low.
		if (seenPaths.insert(paths[id]).second)
			expected++;
	}
	std::filesystem::create_directories(LibDir());
	std::string text;
	for (const std::string& l : lines)
		text += l + "\n";
	WriteFile(LibFile(), text);

	// The save at the end of the first round writes the file that the second round reads, so the
	// same checks cover the shuffled lines and the order of a real save.
	for (int round = 0; round < 2; round++) {
		SCOPED_TRACE(round == 0 ? "shuffled file" : "saved file");
		JBXDataBase& db = Open();
		YRBTree<JBXMusic>* lib = db.musicDBs[1];
		EXPECT_EQ(lib->count, static_cast<int>(expected));
		EXPECT_EQ(db.paths.count, static_cast<int>(expected));
		CheckTree(*lib, "library");
		CheckTree(db.paths, "paths");
		CheckTree(*db.artists, "artists");
		CheckTree(*db.albums, "albums");
		CheckTree(*db.genres, "genres");
		int inAlbums = 0;
		for (Node<JBXAlbum>* n = db.albums->Min(db.albums->root); n; n = db.albums->NextItem(n)) {
			CheckTree(*n->item->songs, "album songs");
			inAlbums += n->item->songs->count;
		}
		// Together with the album lookup of each song below, equal sums show that no album holds a
		// song that the library lacks.
		EXPECT_EQ(inAlbums, lib->count);
		for (Node<JBXGenre>* n = db.genres->Min(db.genres->root); n; n = db.genres->NextItem(n))
			CheckTree(*n->item->songs, "genre songs");
		for (Node<JBXMusic>* n = lib->Min(lib->root); n; n = lib->NextItem(n)) {
			JBXMusic* m = n->item;
			const LineNames& want = names[m->id];
			JBXArtist* artist = db.FindArtist(YString(want.artist.c_str()));
			ASSERT_NE(artist, nullptr);
			// A line naming "gold" may be linked to the album "Gold", and the save then writes the
			// name of the record. The original spelling is lost after the first round, so the
			// second compares without case and searches by the saved names.
			if (round == 0) {
				EXPECT_EQ(m->album, db.FindAlbum(YString(want.album.c_str()), artist)) << m->id;
			} else {
				// Saved by name: the same search from the saved names.
				EXPECT_EQ(m->album->name.ICompare(want.album.c_str()), 0);
				EXPECT_EQ(m->album,
				          db.FindAlbum(m->album->name, db.FindArtist(m->album->artist->name)));
			}
			EXPECT_NE(m->album->songs->SearchItemPointer(m), nullptr);
			for (JBXGenre* g : m->genres) {
				if (g) {
					EXPECT_NE(g->songs->SearchItemPointer(m), nullptr);
				}
			}
			if (round == 0) {
				// An empty genre name stands for no genre and must leave the slot null.
				JBXGenre* first = want.genres[0].empty()
				                      ? nullptr
				                      : db.FindGenre(YString(want.genres[0].c_str()));
				EXPECT_EQ(m->genres[0], first) << m->id;
			}
		}
		Quiet(db);
	}
}

TEST_F(LibraryTest, AppendedSongsLoadWithTheirNewAndKnownRecords)
{
	Open();
	JBXGenre* rock = Genre("Rock");
	Song(Album("Old", "First"), "kept", Outside("kept.mp3"), 1, rock);
	// Puts Old, First and Rock into the file, so that the second appended song refers to records
	// the file already has.
	testing::internal::CaptureStdout();
	Db().Save();
	testing::internal::GetCapturedStdout();
	// New artist, album and genre; then a song of records the file has.
	JBXMusic* fresh = Song(Album("New", "Second"), "fresh", Outside("fresh.mp3"), 1, Genre("Jazz"));
	JBXMusic* known = Song(Album("Old", "First"), "known", Outside("known.mp3"), 1, rock);
	fresh->size = 1234;
	EXPECT_TRUE(Db().AppendMusic(fresh));
	EXPECT_TRUE(Db().AppendMusic(known));
	Close();
	Open();
	EXPECT_EQ(Titles(Db().musicDBs[1]), "fresh,kept,known");
	JBXArtist* artist = Db().FindArtist("New");
	ASSERT_NE(artist, nullptr);
	JBXAlbum* album = Db().FindAlbum("Second", artist);
	ASSERT_NE(album, nullptr);
	EXPECT_EQ(album->songs->count, 1);
	JBXAlbum* first = Db().FindAlbum("First", Db().FindArtist("Old"));
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(first->songs->count, 2);
	// Rock and Jazz. A repeated genre line loads as a second record, so writing Rock again with
	// the appended song would give three.
	EXPECT_EQ(Db().genres->count, 2);
	EXPECT_EQ(Db().FindGenre("Rock")->songs->count, 2);
	MusicNode* cursor = Db().FirstMusic(1);
	// The size is read first because the caller has to delete the cursor.
	uint64 size = cursor->node->item->size;
	delete cursor;
	EXPECT_EQ(size, 1234u);
	// A file that cannot be written says so and keeps what it had.
	chmod(LibFile().c_str(), 0444);
	// A privileged user can write the file despite its mode, and the refusal cannot be tested
	// then.
	if (access(LibFile().c_str(), W_OK) != 0) {
		testing::internal::CaptureStdout();
		EXPECT_FALSE(Db().AppendMusic(
		    Db().FindAlbum("Second", Db().FindArtist("New"))
		        ->songs->Min(Db().FindAlbum("Second", Db().FindArtist("New"))->songs->root)
		        ->item));
		EXPECT_NE(testing::internal::GetCapturedStdout().find("HIBA"), std::string::npos);
	}
}

TEST_F(LibraryLoad, AgreesWithTheTreeSearches)
{
	AgreesWithTheTreeSearches(600, 0);
}

TEST_F(LibraryLoad, AgreesWithTheTreeSearchesOnAFileReadByManyThreads)
{
	// About 12 MiB: its songs are read by several threads.
	AgreesWithTheTreeSearches(30000, 200);
}
