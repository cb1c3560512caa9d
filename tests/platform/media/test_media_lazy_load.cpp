// The decoder libraries join the process when the first media file is
// opened, not before; the file then opens and decodes through them.
#include <MediaFile.h>
#include <MediaTrack.h>

#include "audio_fixtures.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using namespace cantobox_test;

namespace {

// Whether a library whose file name starts with prefix is mapped into this
// process.
bool Mapped(const std::string& prefix)
{
	std::ifstream maps("/proc/self/maps");
	std::string line;
	while (std::getline(maps, line)) {
		size_t slash = line.rfind('/');
		if (slash != std::string::npos && line.compare(slash + 1, prefix.size(), prefix) == 0)
			return true;
	}
	return false;
}

} // namespace

TEST(MediaLazyLoad, DecoderLibrariesLoadWithTheFirstFile)
{
	TempDir dir;
	SineParams params;
	params.seconds = 1;
	std::string path = dir.File("first.wav"), error;
	ASSERT_TRUE(MakeSine(path, params, &error)) << error;

	for (const char* library : {"libavformat.so", "libavcodec.so", "libswresample.so"})
		EXPECT_FALSE(Mapped(library)) << library << " before any media file";

	BMediaFile file(path.c_str());
	ASSERT_EQ(file.InitCheck(), B_OK);
	for (const char* library : {"libavformat.so", "libavcodec.so", "libswresample.so"})
		EXPECT_TRUE(Mapped(library)) << library << " after the first media file";

	BMediaTrack* track = file.TrackAt(0);
	ASSERT_NE(track, nullptr);
	media_format format;
	ASSERT_EQ(track->DecodedFormat(&format), B_OK);
	std::vector<char> buffer(format.u.raw_audio.buffer_size > 0 ? format.u.raw_audio.buffer_size
	                                                            : 65536);
	int64 frames = 0, total = 0;
	// Bounded: a track that never ends stops at ten times its length.
	while (total <= 10 * 44100 && track->ReadFrames(buffer.data(), &frames) == B_OK && frames > 0)
		total += frames;
	EXPECT_EQ(total, 44100);
}
