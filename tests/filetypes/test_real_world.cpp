// Every file of the shared real-world collection (odd, damaged and hostile
// audio files) through YMusicType, the tag writer and the media decoder:
// recognised or refused, decoded or refused, never a crash, a hang or runaway
// memory. One test case per file.
#include "jbx_ft_music.h"

#include "decode_probe.h"
#include "test_support.h"

#include <fileref.h>

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

using namespace cantobox_test;

namespace {

std::vector<std::string> RealWorldFiles()
{
	std::vector<std::string> names;
	DIR* dir = opendir(RealWorldDataDir().c_str());
	if (dir == nullptr)
		return names;
	while (struct dirent* entry = readdir(dir)) {
		std::string name = entry->d_name;
		if (name != "." && name != "..")
			names.push_back(name);
	}
	closedir(dir);
	std::sort(names.begin(), names.end());
	return names;
}

long PeakKilobytes()
{
	struct rusage usage;
	getrusage(RUSAGE_SELF, &usage);
	return usage.ru_maxrss;
}

// The files, or one empty name that skips when the collection is absent.
std::vector<std::string> RealWorldCases()
{
	std::vector<std::string> names = RealWorldFiles();
	if (names.empty())
		names.push_back("");
	return names;
}

class RealWorld : public ::testing::TestWithParam<std::string> {};

} // namespace

TEST_P(RealWorld, TypedDecodedAndWrittenSafely)
{
	CANTOBOX_NEED_REAL_WORLD(GetParam());
	TempDir dir;
	std::string path = dir.File(GetParam());
	WriteFile(path, ReadFile(RealWorldDataDir() + "/" + GetParam()));
	long before = PeakKilobytes();

	ProbeResult probe = ProbeFile(path, 20000);
	EXPECT_TRUE(probe.bounded) << probe.problem;
	EXPECT_FALSE(probe.truncated) << probe.problem;
	std::printf("%s: %s (type %d), media %s, %lld frames\n", GetParam().c_str(),
	            probe.typed ? "recognised" : "refused", probe.type,
	            probe.decoded ? "decoded" : (probe.opened ? "refused by decoder" : "refused"),
	            static_cast<long long>(probe.frames));

	// Writing into a copy: either the tags are written or the file is left
	// alone, and it can be read again afterwards.
	YMusicType music(YPath(path.c_str()));
	music.title = "Written";
	music.version = "Take 2";
	music.artist = "Someone";
	music.tracknum = 3;
	music.WriteTag();
	YMusicType again(YPath(path.c_str()));
	if (again.valid && (again.type == JBX_MUSIC_MP3 || again.type == JBX_MUSIC_OGG)) {
		// The written title, or the one the file's tags keep where they could
		// not be written (as FFmpeg reads them).
		std::string kept;
		RunCommand({"ffprobe", "-v", "error", "-show_entries",
		            "format_tags=title:stream_tags=title", "-of", "default=nw=1:nk=1", path},
		           &kept);
		std::string title = again.title.String();
		EXPECT_TRUE(title == "Written" || title == "Written (Take 2)" || title.empty() ||
		            (kept.find(title + "\n") == 0 || kept.find("\n" + title + "\n") != kept.npos))
		    << title << " / the file's tags: " << kept;
	}

	EXPECT_LT(PeakKilobytes() - before, 256 * 1024) << "memory grew by more than 256 MiB";
}

INSTANTIATE_TEST_SUITE_P(Files, RealWorld, ::testing::ValuesIn(RealWorldCases()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
	                         if (info.param.empty())
		                         return std::string("CollectionAbsent");
	                         std::string name;
	                         for (char c : info.param)
		                         name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
	                         return name;
                         });

TEST(RealWorldSet, IsComplete)
{
	CANTOBOX_NEED_REAL_WORLD("");
	EXPECT_GT(RealWorldFiles().size(), 50u)
	    << "the shared collection is missing: " << RealWorldDataDir();
}

// Where the tags give no whole second of length, the length is the media
// decoder's, as if it had been asked for every such file.
TEST(RealWorldSet, LengthIsTheTagsOrElseTheMediaDecoders)
{
	CANTOBOX_NEED_REAL_WORLD("");
	TempDir dir;
	int checked = 0;
	for (const std::string& name : RealWorldFiles()) {
		std::string path = dir.File(name);
		WriteFile(path, ReadFile(RealWorldDataDir() + "/" + name));
		YMusicType music{YPath(YString(path.c_str()))};
		if (!music.valid || (music.type != JBX_MUSIC_MP3 && music.type != JBX_MUSIC_OGG &&
		                     music.type != JBX_MUSIC_APE))
			continue;
		TagLib::FileRef file(path.c_str(), true, TagLib::AudioProperties::Average);
		int seconds = file.isNull() || file.audioProperties() == nullptr
		                  ? 0
		                  : file.audioProperties()->lengthInSeconds();
		uint32 expected = seconds > 0 ? (uint32)seconds : music.GetLength();
		EXPECT_EQ(music.length, expected) << name;
		checked++;
	}
	EXPECT_GT(checked, 10);
}
