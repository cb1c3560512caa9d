// Tags that TagLib does not see (a second ID3v2 tag, ID3v2 on APE, an Ogg
// file whose first stream is video) are read as FFmpeg's demuxer reads them,
// and the attributes written beside the tags never contradict the tags the
// file keeps. FFmpeg's own reading (ffprobe) is the reference.
#include "jbx_ft_music.h"

#include "audio_fixtures.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <map>

using namespace cantobox_test;

namespace {

// The tags ffprobe reports for path, container first, then the streams; the
// first value of a name wins; names in lower case.
std::map<std::string, std::string> ProbeTags(const std::string& path)
{
	std::string output;
	std::map<std::string, std::string> tags;
	if (RunCommand(
	        {"ffprobe", "-v", "error", "-show_entries", "format_tags", "-of", "default=nw=1", path},
	        &output) != 0)
		return tags;
	std::string streams;
	if (RunCommand(
	        {"ffprobe", "-v", "error", "-show_entries", "stream_tags", "-of", "default=nw=1", path},
	        &streams) == 0)
		output += "\n" + streams;
	size_t at = 0;
	while (at < output.size()) {
		size_t end = output.find('\n', at);
		if (end == std::string::npos)
			end = output.size();
		std::string line = output.substr(at, end - at);
		at = end + 1;
		if (line.compare(0, 4, "TAG:") != 0 || line.find('=') == std::string::npos)
			continue;
		std::string name = line.substr(4, line.find('=') - 4);
		for (char& c : name)
			c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
		tags.emplace(name, line.substr(line.find('=') + 1));
	}
	return tags;
}

int TrackOf(const std::map<std::string, std::string>& tags)
{
	auto it = tags.find("track");
	return it == tags.end() ? 0 : std::atoi(it->second.c_str());
}

std::string Tag(const std::map<std::string, std::string>& tags, const char* name)
{
	auto it = tags.find(name);
	return it == tags.end() ? std::string() : it->second;
}

// An MP3 with two ID3v2 tags: the first holds title, artist and album, the
// second the track number.
std::string TwoId3v2Tags(const TempDir& dir)
{
	std::string first = dir.File("first.mp3"), second = dir.File("second.mp3"), error;
	SineParams params;
	params.seconds = 1;
	params.tags = {{"title", "First Title"}, {"artist", "First Artist"}, {"album", "Album"}};
	EXPECT_TRUE(MakeSine(first, params, &error)) << error;
	params.tags = {{"track", "7/11"}};
	EXPECT_TRUE(MakeSine(second, params, &error)) << error;
	std::string a = ReadFile(first), b = ReadFile(second);
	EXPECT_EQ(a.compare(0, 3, "ID3"), 0);
	// The syncsafe size of the first file's tag, after its 10-byte header.
	size_t size = 10 + ((size_t(a[6] & 0x7f) << 21) | (size_t(a[7] & 0x7f) << 14) |
	                    (size_t(a[8] & 0x7f) << 7) | size_t(a[9] & 0x7f));
	std::string path = dir.File("two-tags.mp3");
	WriteFile(path, a.substr(0, size) + b);
	return path;
}

// An Ogg file whose first stream is video and whose second is Vorbis with a
// title.
std::string VideoFirstOgg(const TempDir& dir)
{
	std::string path = dir.File("video-first.ogg"), output;
	EXPECT_EQ(RunCommand({"ffmpeg",
	                      "-nostdin",
	                      "-v",
	                      "error",
	                      "-y",
	                      "-f",
	                      "lavfi",
	                      "-i",
	                      "testsrc=d=1:s=64x48:r=10",
	                      "-f",
	                      "lavfi",
	                      "-i",
	                      "sine=d=1:sample_rate=44100",
	                      "-map",
	                      "0:v",
	                      "-map",
	                      "1:a",
	                      "-c:v",
	                      "libtheora",
	                      "-c:a",
	                      "libvorbis",
	                      "-metadata:s:a:0",
	                      "TITLE=Paper Boats",
	                      "-metadata:s:a:0",
	                      "ARTIST=The Folders",
	                      path},
	                     &output),
	          0)
	    << output;
	return path;
}

struct FileCase {
	const char* name;
	// A file of the shared collection, or null for a generated one.
	const char* shared;
	std::string (*make)(const TempDir& dir);
	// TagLib can write the file's tags.
	bool writable;
};

const FileCase kCases[] = {
    {"two ID3v2 tags", nullptr, TwoId3v2Tags, true},
    {"video before Vorbis in Ogg", nullptr, VideoFirstOgg, false},
    {"duplicate_id3v2.mp3", "duplicate_id3v2.mp3", nullptr, true},
    {"mac-399-id3v2.ape", "mac-399-id3v2.ape", nullptr, false},
    {"multiplex.ogg", "multiplex.ogg", nullptr, false},
};

// The case's file in dir (a copy for the shared ones).
std::string Make(const FileCase& c, const TempDir& dir)
{
	if (c.make != nullptr)
		return c.make(dir);
	std::string copy = dir.File(c.shared);
	WriteFile(copy, ReadFile(RealWorldDataDir() + "/" + c.shared));
	return copy;
}

class MusicTags : public ::testing::TestWithParam<size_t> {};

} // namespace

TEST_P(MusicTags, TagsTheTagLibraryMissesAreReadAsTheDemuxerReadsThem)
{
	const FileCase& c = kCases[GetParam()];
	if (c.shared != nullptr)
		CANTOBOX_NEED_REAL_WORLD(c.shared);
	TempDir dir;
	std::string path = Make(c, dir);
	std::map<std::string, std::string> expected = ProbeTags(path);
	ASSERT_FALSE(Tag(expected, "title").empty()) << "ffprobe reads a title";
	YMusicType music{YPath(path.c_str())};
	EXPECT_TRUE(music.valid);
	EXPECT_EQ(std::string(music.title.String()), Tag(expected, "title"));
	EXPECT_EQ(std::string(music.artist.String()), Tag(expected, "artist"));
	EXPECT_EQ(std::string(music.album.String()), Tag(expected, "album"));
	EXPECT_EQ(music.tracknum, TrackOf(expected));
}

TEST_P(MusicTags, WrittenAttributesAgreeWithTheTagsTheFileKeeps)
{
	const FileCase& c = kCases[GetParam()];
	if (c.shared != nullptr)
		CANTOBOX_NEED_REAL_WORLD(c.shared);
	TempDir dir;
	if (!UserXattrsWork(dir.Path()))
		GTEST_SKIP() << "the temporary file system (" << dir.Path()
		             << ") has no user extended attributes: attribute case skipped";
	std::string path = Make(c, dir);
	YMusicType music{YPath(path.c_str())};
	music.title = "Written";
	music.version = "Take 2";
	music.artist = "Someone";
	music.album = "";
	music.tracknum = 0;
	music.WriteTag();

	// What the file now keeps, and what its attributes say.
	std::map<std::string, std::string> kept = ProbeTags(path);
	YMusicType again{YPath(path.c_str())};
	if (music.type != JBX_MUSIC_OGG && music.type != JBX_MUSIC_MP3) {
		EXPECT_TRUE(GetFattr(path, "user.Audio:Title").empty()) << "nothing is written";
		return;
	}
	std::string title = Tag(kept, "title");
	if (c.writable) {
		EXPECT_EQ(title, "Written (Take 2)");
	}
	EXPECT_EQ(std::string(again.title.String()), title.empty() ? "Written (Take 2)" : title);
	std::string artist = Tag(kept, "artist");
	EXPECT_EQ(std::string(again.artist.String()), artist.empty() ? "Someone" : artist);
	EXPECT_EQ(std::string(again.album.String()), Tag(kept, "album"));
	EXPECT_EQ(again.tracknum, TrackOf(kept));
}

INSTANTIATE_TEST_SUITE_P(Files, MusicTags,
                         ::testing::Range<size_t>(0, sizeof kCases / sizeof kCases[0]),
                         [](const ::testing::TestParamInfo<size_t>& info) {
	                         std::string name;
	                         for (const char* p = kCases[info.param].name; *p; p++)
		                         name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
	                         return name;
                         });
