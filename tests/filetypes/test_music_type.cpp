// YMusicType on real files: recognition, the order of sources, attributes,
// tags, the WAV probe and writing back.
#include "jbx_db_music.h"
#include "jbx_ft_music.h"

#include "audio_fixtures.h"
#include "test_support.h"

#include <Node.h>

#include <fileref.h>
#include <tag.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace cantobox_test;

namespace {

// Encodes a sine of the given length and tags under dir and returns its path. Failures are
// reported with EXPECT, so the path comes back even when encoding failed.
std::string Make(const TempDir& dir, const std::string& name,
                 std::map<std::string, std::string> tags = {}, double seconds = 2.0)
{
	std::string path = dir.File(name), error;
	SineParams params;
	params.seconds = seconds;
	params.tags = tags;
	// A name that hides the format: tell ffmpeg from a temporary name.
	std::string ext = name.substr(name.rfind('.') + 1);
	// The comparison is case-sensitive and looks at the last suffix: "Song.MP3" and "Song.mp3.bak"
	// are both encoded as encode-tmp.mp3 and then renamed, which also frees the temporary name for
	// the next call.
	bool plain = ext == "mp3" || ext == "ogg" || ext == "wav" || ext == "m4a";
	std::string target = plain ? path : dir.File("encode-tmp.mp3");
	EXPECT_TRUE(MakeSine(target, params, &error)) << error;
	if (!plain) {
		EXPECT_EQ(rename(target.c_str(), path.c_str()), 0);
	}
	return path;
}

struct TagsRead {
	std::string title, artist, album;
	unsigned track;
};

// Reads the tags with TagLib directly, so that what YMusicType wrote is checked without
// YMusicType's own reader. A file TagLib cannot open gives empty strings and track 0.
TagsRead ReadTags(const std::string& path)
{
	TagLib::FileRef file(path.c_str());
	TagsRead t{};
	if (!file.isNull() && file.tag() != nullptr) {
		t.title = file.tag()->title().to8Bit(true);
		t.artist = file.tag()->artist().to8Bit(true);
		t.album = file.tag()->album().to8Bit(true);
		t.track = file.tag()->track();
	}
	return t;
}

// GTEST_SKIP returns from the enclosing function, so this has to stand in the test body itself;
// inside a helper it would leave the helper and the test would go on.
#define REQUIRE_XATTRS(dir)                                                                        \
	if (!UserXattrsWork((dir).Path()))                                                             \
	GTEST_SKIP() << "the temporary file system (" << (dir).Path()                                  \
	             << ") has no user extended attributes: attribute case skipped"

// The title carries a version in parentheses and the artist has blanks and a tab around it, so
// reading these tags exercises both the split into "Song" and "Live Mix" and the trimming.
const std::map<std::string, std::string> kTags = {{"title", "Song (Live Mix)"},
                                                  {"artist", "  The Artist\t"},
                                                  {"album", "The Album"},
                                                  {"track", "7"}};

} // namespace

TEST(MusicType, TagsFillFilesWithoutAttributes)
{
	TempDir dir;
	for (const char* name : {"a.mp3", "a.ogg"}) {
		SCOPED_TRACE(name);
		std::string path = Make(dir, name, kTags);
		YMusicType m(YPath(path.c_str()));
		EXPECT_TRUE(m.valid);
		EXPECT_EQ(m.type, std::string(name) == "a.mp3" ? JBX_MUSIC_MP3 : JBX_MUSIC_OGG);
		EXPECT_STREQ(m.title.String(), "Song");
		EXPECT_STREQ(m.version.String(), "Live Mix");
		EXPECT_STREQ(m.artist.String(), "The Artist");
		EXPECT_STREQ(m.album.String(), "The Album");
		EXPECT_EQ(m.tracknum, 7);
		EXPECT_EQ(m.length, 2u);
		EXPECT_GT(m.bitrate, 0u);
		EXPECT_EQ(m.samplerate, 44100u);
		EXPECT_EQ(m.channels, 2u);
		struct stat st;
		ASSERT_EQ(stat(path.c_str(), &st), 0);
		EXPECT_EQ(m.size, st.st_size);
	}
	// Ogg Vorbis from the other encoder, with its own comment names.
	std::string raw = Make(dir, "src.wav"), oggenc = dir.File("enc.ogg"), output;
	ASSERT_EQ(RunCommand({"oggenc", "-Q", "-t", "Other (Demo)", "-a", "Enc", "-l", "Alb", "-N", "4",
	                      "-o", oggenc, raw},
	                     &output),
	          0)
	    << output;
	YMusicType o(YPath(oggenc.c_str()));
	EXPECT_TRUE(o.valid);
	EXPECT_STREQ(o.title.String(), "Other");
	EXPECT_STREQ(o.version.String(), "Demo");
	EXPECT_STREQ(o.artist.String(), "Enc");
	EXPECT_EQ(o.tracknum, 4);
	EXPECT_EQ(o.length, 2u);

	// Without a tag title, the title is empty (the import fills it from the
	// name), and the numbers still come from the audio properties.
	std::string bare = Make(dir, "bare.ogg");
	YMusicType b(YPath(bare.c_str()));
	EXPECT_TRUE(b.valid);
	EXPECT_STREQ(b.title.String(), "");
	EXPECT_EQ(b.length, 2u);
}

// The length the tag reader and the media decoder together give: TagLib's
// whole seconds, or the decoder's measure when those are 0.
uint32 FullProbeLength(const std::string& path)
{
	// Average makes TagLib compute the audio properties; lengthInSeconds drops the fraction, so a
	// file under one second gives 0 and goes on to the decoder's measure below.
	TagLib::FileRef file(path.c_str(), true, TagLib::AudioProperties::Average);
	int seconds = file.isNull() || file.audioProperties() == nullptr
	                  ? 0
	                  : file.audioProperties()->lengthInSeconds();
	if (seconds > 0)
		return (uint32)seconds;
	YMusicType probe{YPath(YString(path.c_str()))};
	return probe.GetLength();
}

// The durations crowd around one second, where the whole seconds change between 0 and 1 and the
// source of the length changes with them. The expected value is measured on the same file instead
// of being taken from the requested duration.
TEST(MusicType, ShortFilesGetTheLengthOfTheFullProbe)
{
	TempDir dir;
	for (const char* ext : {"mp3", "ogg"}) {
		for (double seconds : {0.05, 0.2, 0.8, 0.93, 0.99, 1.0, 1.04, 1.6, 2.2}) {
			std::string name = std::to_string(seconds) + "." + ext;
			std::string path = Make(dir, name, kTags, seconds);
			YMusicType music{YPath(YString(path.c_str()))};
			EXPECT_TRUE(music.valid) << name;
			EXPECT_EQ(music.length, FullProbeLength(path)) << name;
		}
	}
}

// The split is expected at the last opening parenthesis, with or without a closing one: "A (x)
// (y)" keeps "A (x)" as the title and gives "y" as the version. Blanks around both parts go, so "
// ( ) " leaves two empty strings.
TEST(MusicType, VersionSplit)
{
	TempDir dir;
	struct {
		const char* tag;
		const char* title;
		const char* version;
	} cases[] = {
	    {"A (x) (y)", "A (x)", "y"}, {"Open (ended", "Open", "ended"},
	    {"Odd) (z", "Odd)", "z"},    {"Plain", "Plain", ""},
	    {" ( ) ", "", ""},
	};
	std::string path = Make(dir, "v.mp3");
	for (auto& c : cases) {
		YMusicType w(YPath(path.c_str()));
		w.title = c.tag;
		// With an empty version nothing is appended to the title, so the tag holds the text of the
		// case with its parentheses as given.
		w.version = "";
		w.WriteTagLib();
		YMusicType r(YPath(path.c_str()));
		// The constructor has already filled both fields; clearing them makes sure that the values
		// checked come from the InitalizeTagLib call.
		r.title = "";
		r.version = "";
		r.InitalizeTagLib(false);
		EXPECT_STREQ(r.title.String(), c.title) << c.tag;
		EXPECT_STREQ(r.version.String(), c.version) << c.tag;
	}
}

TEST(MusicType, RecognitionByExtensionAndMime)
{
	TempDir dir;
	std::string upper = Make(dir, "Song.MP3", kTags);
	std::string bak = Make(dir, "Song.mp3.bak", kTags);
	std::string noext = dir.File("track");
	// The WAV loses its extension, so its type has to come from the content.
	ASSERT_EQ(rename(Make(dir, "t.wav").c_str(), noext.c_str()), 0);
	std::string m4a = Make(dir, "Tune.m4a", kTags);
	std::string text = dir.File("notes.txt");
	WriteFile(text, "hello\n");
	mkdir(dir.File("x.mp3").c_str(), 0755);
	std::string fakeMp3 = dir.File("text.mp3");
	WriteFile(fakeMp3, "this is a text file, not audio\n");
	std::string empty = dir.File("empty.mp3");
	WriteFile(empty, "");
	std::string ape = dir.File("a.ape");
	WriteFile(ape, "MAC \x96\x0f junk that is not a real monkey's audio file");

	// Type and validity are separate results: a directory called x.mp3 and the absent missing.ogg
	// still get the type of their extension but are not valid, while an empty or plain text .mp3
	// file is valid. The title falls back on the file name in some cases, such as "notes" and
	// "Tune", and stays empty in others.
	struct {
		std::string path;
		bool valid;
		JBX_MUSIC_TYPES type;
		const char* title;
	} cases[] = {
	    {upper, true, JBX_MUSIC_MP3, "Song"},
	    {bak, true, JBX_MUSIC_MP3, "Song"}, // by content: audio/x-mpeg
	    {noext, true, JBX_MUSIC_WAV, ""},   // WAV probe: no title
	    {m4a, true, JBX_MUSIC_M4A, "Tune"}, // nothing read
	    {text, false, JBX_MUSIC_NONE, "notes"},
	    {dir.File("x.mp3"), false, JBX_MUSIC_MP3, ""},
	    {fakeMp3, true, JBX_MUSIC_MP3, ""}, // only the extension counts
	    {empty, true, JBX_MUSIC_MP3, ""},
	    {ape, true, JBX_MUSIC_APE, ""},
	    {dir.File("missing.ogg"), false, JBX_MUSIC_OGG, "missing"}, // nothing could be read
	};
	for (auto& c : cases) {
		YMusicType m(YPath(c.path.c_str()));
		EXPECT_EQ(m.valid, c.valid) << c.path;
		EXPECT_EQ(m.type, c.type) << c.path;
		EXPECT_STREQ(m.title.String(), c.title) << c.path;
	}
	YMusicType wav(YPath(noext.c_str()));
	EXPECT_EQ(wav.length, 2u);
	// Two seconds of 44.1 kHz stereo at 16 bits are 2 * 44100 * 4 = 352,800 bytes of samples, so
	// the bound leaves room for small differences in length.
	EXPECT_GT(wav.size, 300000);
	// The file was encoded with kTags, yet artist and length stay at their empty values: an M4A is
	// recognised but its tags are not read.
	YMusicType tune(YPath(m4a.c_str()));
	EXPECT_STREQ(tune.artist.String(), "");
	EXPECT_EQ(tune.length, 0u);

	// The braces matter: with parentheses this line would declare a function instead of an object.
	YMusicType none{YPath()};
	EXPECT_FALSE(none.valid);
	EXPECT_EQ(none.type, JBX_MUSIC_NONE);
}

TEST(MusicType, MimeAttributeGivesTheType)
{
	TempDir dir;
	REQUIRE_XATTRS(dir);
	struct {
		const char* mime;
		JBX_MUSIC_TYPES type;
	} cases[] = {
	    {"audio/x-wav", JBX_MUSIC_WAV},    {"AUDIO/X-MPEG", JBX_MUSIC_MP3},
	    {"audio/x-vorbis", JBX_MUSIC_OGG}, {"audio/x-aac", JBX_MUSIC_M4A},
	    {"audio/x-ape", JBX_MUSIC_APE},    {"audio/flac", JBX_MUSIC_NONE},
	};
	// Neither the name nor the content says anything about a format here, so the type can come
	// from the MIME attribute alone. The upper-case entry in the table shows that case is ignored.
	std::string path = dir.File("track");
	WriteFile(path, "whatever");
	for (auto& c : cases) {
		ASSERT_EQ(SetFattr(path, "user.mime_type", c.mime), 0);
		YMusicType m(YPath(path.c_str()));
		EXPECT_EQ(m.GetTypeByMime(), c.type) << c.mime;
	}
	YMusicType m(YPath(dir.File("m.m4a").c_str()));
	std::string m4a = Make(dir, "m.m4a");
	ASSERT_EQ(SetFattr(m4a, "user.Audio:Artist", "Someone"), 0);
	YMusicType tune(YPath(m4a.c_str()));
	EXPECT_TRUE(tune.valid);
	EXPECT_STREQ(tune.title.String(), "m");
	EXPECT_STREQ(tune.artist.String(), "") << "m4a files are not read, attributes or not";
}

TEST(MusicType, AttributesWinOverTags)
{
	TempDir dir;
	REQUIRE_XATTRS(dir);
	std::string path = Make(dir, "a.mp3", kTags);
	ASSERT_EQ(SetFattr(path, "user.Audio:Title", "Attr Title (Live)"), 0);
	ASSERT_EQ(SetFattr(path, "user.Audio:Length", "03:07"), 0);
	ASSERT_EQ(SetFattr(path, "user.Audio:Bitrate", "192 kbit"), 0);
	// The value is given as raw bytes in hex: 0c 00 00 00 is the 32-bit number 12 in little-endian
	// order.
	ASSERT_EQ(SetFattr(path, "user.Audio:Track", "0x0c000000"), 0);
	YMusicType m(YPath(path.c_str()));
	EXPECT_TRUE(m.valid);
	EXPECT_STREQ(m.title.String(), "Attr Title (Live)") << "no version split for attributes";
	EXPECT_STREQ(m.version.String(), "");
	// The file's tags do hold an artist. Once attributes are found they replace the tags as a
	// whole, not field by field.
	EXPECT_STREQ(m.artist.String(), "") << "a missing attribute empties the field";
	// "03:07" is 3 * 60 + 7 = 187 seconds.
	EXPECT_EQ(m.length, 187u);
	EXPECT_EQ(m.bitrate, 192u);
	EXPECT_EQ(m.tracknum, 12);
	EXPECT_EQ(m.samplerate, 0u) << "tags were not read";

	// None of these has the two-digit mm:ss form. The reader is expected to succeed all the same
	// and to leave the length alone, which the preset 55 makes visible.
	const char* lengths[] = {"3:07", "103:07", "03:07:00", ""};
	for (const char* text : lengths) {
		ASSERT_EQ(SetFattr(path, "user.Audio:Length", text), 0);
		YMusicType r(YPath(path.c_str()));
		r.length = 55;
		EXPECT_TRUE(r.ReadBeOSAttr());
		EXPECT_EQ(r.length, 55u) << text;
	}

	// 1,023 bytes of text are read; 1,024 and more give the empty text.
	BNode node(path.c_str());
	// The terminating null is written too, so 1,022 characters take 1,023 bytes and still fit,
	// while 1,023 characters take 1,024 and read as empty.
	std::string fits(1022, 'a'), tooLong(1023, 'b');
	node.WriteAttr("Audio:Artist", B_STRING_TYPE, 0, fits.c_str(), fits.size() + 1);
	node.WriteAttr("Audio:Album", B_STRING_TYPE, 0, tooLong.c_str(), tooLong.size() + 1);
	int16 shortTrack = 3;
	node.WriteAttr("Audio:Track", B_INT16_TYPE, 0, &shortTrack, 2);
	YMusicType big(YPath(path.c_str()));
	EXPECT_EQ(big.artist.Length(), 1022);
	EXPECT_STREQ(big.album.String(), "");
	EXPECT_EQ(big.tracknum, 0) << "a track of the wrong type reads as 0";
}

TEST(MusicType, NoAttributesMeansTheReaderFails)
{
	TempDir dir;
	std::string path = Make(dir, "a.wav");
	YMusicType m(YPath(path.c_str()));
	// The fields are preset so that the checks below show the failing reader clearing them, not
	// just leaving them empty.
	m.artist = "x";
	m.album = "y";
	m.title = "z";
	m.tracknum = 4;
	m.bitrate = 9;
	EXPECT_FALSE(m.ReadBeOSAttr());
	EXPECT_STREQ(m.artist.String(), "");
	EXPECT_STREQ(m.album.String(), "");
	EXPECT_STREQ(m.title.String(), "");
	EXPECT_EQ(m.tracknum, 0);
	EXPECT_EQ(m.bitrate, 0u);
	// The length comes from the media itself and does not depend on attributes; for the absent
	// file below it is 0.
	EXPECT_EQ(m.GetLength(), 2u);
	YMusicType missing(YPath(dir.File("none.wav").c_str()));
	EXPECT_FALSE(missing.valid);
	EXPECT_EQ(missing.GetLength(), 0u);
}

TEST(MusicType, WriteTagStoresTagsAndAttributes)
{
	TempDir dir;
	bool xattrs = UserXattrsWork(dir.Path());
	if (!xattrs)
		std::printf("no user extended attributes in %s: attribute checks skipped\n",
		            dir.Path().c_str());
	for (const char* name : {"w.mp3", "w.ogg"}) {
		SCOPED_TRACE(name);
		std::string path = Make(dir, name, kTags);
		YMusicType m(YPath(path.c_str()));
		// Title and version are joined into "Song (Live)" when written, and the blanks and the tab
		// around the values are dropped.
		m.title = " Song ";
		m.version = "Live";
		m.artist = "\tArt \"q\" ";
		m.album = "Alb";
		m.tracknum = 5;
		// This deliberately differs from the real two seconds, so that the length read later tells
		// its source: 245 from the attribute "04:05" (4 * 60 + 5), 2 from the audio.
		m.length = 245;
		m.bitrate = 256;
		m.WriteTag();

		TagsRead t = ReadTags(path);
		EXPECT_EQ(t.title, "Song (Live)");
		EXPECT_EQ(t.artist, "Art \"q\"");
		EXPECT_EQ(t.album, "Alb");
		EXPECT_EQ(t.track, 5u);
		if (xattrs) {
			EXPECT_EQ(GetFattr(path, "user.Audio:Title"), "Song (Live)");
			EXPECT_EQ(GetFattr(path, "user.Audio:Artist"), "Art \\\"q\\\"");
			EXPECT_EQ(GetFattr(path, "user.Audio:Length"), "04:05");
			EXPECT_EQ(GetFattr(path, "user.Audio:Bitrate"), "256 kbit");
			EXPECT_EQ(GetFattr(path, "user.Audio:Track", "hex"), "0x05000000");
			YMusicType back(YPath(path.c_str()));
			EXPECT_STREQ(back.title.String(), "Song (Live)");
			EXPECT_STREQ(back.version.String(), "");
			EXPECT_EQ(back.length, 245u);
		}
		// With attributes present the constructor takes the title from them, unsplit. The explicit
		// InitalizeTagLib call then replaces it with the tag's, split into title and version
		// again.
		YMusicType tags(YPath(path.c_str()));
		tags.InitalizeTagLib(false);
		EXPECT_STREQ(tags.title.String(), "Song");
		EXPECT_STREQ(tags.version.String(), "Live");
		EXPECT_EQ(tags.length, 2u) << "the decoder has the last word on the time";

		m.length = 0;
		m.bitrate = 0;
		// A fresh file is needed: the first one already has a bitrate attribute of 256 kbit, which
		// would hide whether a bitrate of 0 is left out. The same object is pointed at it through
		// path, so the other fields are written again unchanged.
		std::string fresh = Make(dir, std::string("z") + name);
		m.path = YPath(fresh.c_str());
		m.WriteTag();
		if (xattrs) {
			EXPECT_EQ(GetFattr(fresh, "user.Audio:Length"), "00:00");
			EXPECT_EQ(GetFattr(fresh, "user.Audio:Bitrate"), "") << "bitrate 0 is not written";
		}
	}
}

namespace {

// WriteTag on a file of a type it does not write changes neither the file
// nor its attributes.
void ExpectWriteTagLeavesAlone(const TempDir& dir, const std::string& path)
{
	// The whole content is compared, so a rewritten header or an appended tag is noticed as well
	// as changed audio.
	std::string before = ReadFile(path);
	YMusicType m(YPath(path.c_str()));
	m.title = "Changed";
	m.artist = "Changed";
	m.tracknum = 9;
	m.WriteTag();
	EXPECT_EQ(ReadFile(path), before) << path;
	if (UserXattrsWork(dir.Path())) {
		EXPECT_EQ(GetFattr(path, "user.Audio:Title"), "") << path;
	}
}

} // namespace

TEST(MusicType, WriteTagLeavesOtherTypesAlone)
{
	TempDir dir;
	std::string wav = Make(dir, "a.wav", kTags), m4a = Make(dir, "a.m4a", kTags);
	std::string junkApe = dir.File("junk.ape");
	WriteFile(junkApe, "MAC junk");
	// A WAV that only carries the name of a Monkey's Audio file.
	std::string named = dir.File("named.ape");
	ASSERT_EQ(rename(Make(dir, "n.wav").c_str(), named.c_str()), 0);
	for (const std::string& path : {wav, m4a, junkApe, named})
		ExpectWriteTagLeavesAlone(dir, path);
}

TEST(MusicType, WriteTagLeavesATaggedMonkeysAudioFileAlone)
{
	CANTOBOX_NEED_REAL_WORLD("mac-399-tagged.ape");
	TempDir dir;
	std::string ape = dir.File("tagged.ape");
	WriteFile(ape, ReadFile(RealWorldDataDir() + "/mac-399-tagged.ape"));
	// An empty copy would be equal before and after WriteTag and let the test pass without having
	// checked a tagged file.
	ASSERT_FALSE(ReadFile(ape).empty());
	ExpectWriteTagLeavesAlone(dir, ape);
}

TEST(MusicType, FromLibrarySong)
{
	JBXArtist artist("The Artist");
	JBXAlbum album("The Album", &artist, YDate(2001, 1, 1));
	// The test creates no file at this path; the values expected below are the ones set on the
	// song, with album and artist names reached through its album.
	JBXMusic song("Title", &album, YPath("/music/a.ogg"));
	song.type = JBX_MUSIC_OGG;
	song.version = "Live";
	song.length = 100;
	song.size = 12345;
	song.bitrate = 160;
	song.samplerate = 48000;
	song.channels = 1;
	song.tracknum = 3;
	YMusicType m(&song);
	EXPECT_TRUE(m.valid);
	EXPECT_STREQ(m.path.Path().String(), "/music/a.ogg");
	EXPECT_EQ(m.type, JBX_MUSIC_OGG);
	EXPECT_STREQ(m.title.String(), "Title");
	EXPECT_STREQ(m.version.String(), "Live");
	EXPECT_STREQ(m.album.String(), "The Album");
	EXPECT_STREQ(m.artist.String(), "The Artist");
	EXPECT_EQ(m.length, 100u);
	EXPECT_EQ(m.size, 12345);
	EXPECT_EQ(m.bitrate, 160u);
	EXPECT_EQ(m.samplerate, 48000u);
	EXPECT_EQ(m.channels, 1u);
	EXPECT_EQ(m.tracknum, 3);

	// Without an album set, the artist name has to come out empty instead of being looked up
	// through a missing album; the song still counts as valid.
	JBXMusic orphan;
	YMusicType o(&orphan);
	EXPECT_TRUE(o.valid);
	EXPECT_STREQ(o.artist.String(), "");
	// The cast selects the constructor that takes a song, which must accept null and give an
	// invalid object.
	YMusicType n(static_cast<JBXMusic*>(nullptr));
	EXPECT_FALSE(n.valid);
}

TEST(MusicType, OddNamesAndHostileContent)
{
	TempDir dir;
	// The name holds quotes, a dollar sign, a backtick, a line break and a byte that is not valid
	// UTF-8, and the tags must still be read through it.
	std::string odd = Make(dir, "q\"$`x\nname\xff.mp3", kTags);
	YMusicType m(YPath(odd.c_str()));
	EXPECT_TRUE(m.valid);
	EXPECT_STREQ(m.artist.String(), "The Artist");

	// Truncated files: recognised by name, read as far as they go.
	for (const char* name : {"t.mp3", "t.ogg"}) {
		std::string path = Make(dir, name, kTags);
		std::string data = ReadFile(path);
		// Ten bytes is just the ID3v2 header of the MP3 and less than one Ogg page header. Each
		// cut is taken from the full data kept in memory, so the cuts do not add up. What remains
		// readable varies, so validity alone is checked.
		for (size_t cut : {size_t(10), size_t(200), data.size() / 2}) {
			WriteFile(path, data.substr(0, cut));
			YMusicType t(YPath(path.c_str()));
			EXPECT_TRUE(t.valid) << name << " cut at " << cut;
		}
	}

	// A 100 KB title and invalid UTF-8 written into the tag and read back.
	std::string path = Make(dir, "long.mp3");
	YMusicType w(YPath(path.c_str()));
	// This goes through the tag alone: as an attribute, a text over the limit of 1,023 bytes would
	// read back empty.
	w.title = std::string(100000, 't').c_str();
	w.artist = "bad \xff\xfe utf8";
	w.WriteTagLib();
	YMusicType r(YPath(path.c_str()));
	EXPECT_EQ(r.title.Length(), 100000);
	// Each of the two bad bytes becomes its own replacement character, U+FFFD, which is three
	// bytes long in UTF-8.
	EXPECT_STREQ(r.artist.String(), "bad \xef\xbf\xbd\xef\xbf\xbd utf8")
	    << "invalid bytes are replaced, the rest is kept";

	// A pipe named like a song must not block the reader.
	std::string fifo = dir.File("pipe.mp3");
	// Opening a pipe for reading normally waits for a writer, and none ever comes here, so a
	// reader that opened it that way would hang the test instead of failing it.
	ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
	YMusicType p(YPath(fifo.c_str()));
	EXPECT_FALSE(p.valid);
	// WAV files have a probe of their own, so the pipe is tried under that extension too.
	std::string wavFifo = dir.File("pipe.wav");
	ASSERT_EQ(mkfifo(wavFifo.c_str(), 0644), 0);
	EXPECT_FALSE(YMusicType(YPath(wavFifo.c_str())).valid);

	// Root can read a file whatever its permission bits say, so the check below would fail there.
	// The return ends the whole test, so cases that root can run belong above it.
	if (geteuid() == 0) {
		std::printf("running as root: the unreadable-file case cannot be made\n");
		return;
	}
	std::string locked = Make(dir, "locked.mp3", kTags);
	chmod(locked.c_str(), 0);
	YMusicType l(YPath(locked.c_str()));
	EXPECT_FALSE(l.valid);
}
