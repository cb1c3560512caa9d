// Seeking compared with a straight decode: after SeekToTime or SeekToFrame
// the track continues at the frame it reports, at or before the asked one,
// with the samples of a straight decode from there and every remaining frame
// after it. Files of each codec the ffmpeg here encodes, and the shared
// collection of odd files.
#include <MediaFile.h>
#include <MediaTrack.h>

#include "test_support.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace cantobox_test;

namespace {

float SampleAt(const uint8_t* data, uint32 format, size_t index)
{
	switch (format) {
		case media_raw_audio_format::B_AUDIO_SHORT:
			return reinterpret_cast<const int16*>(data)[index] / 32768.0f;
		case media_raw_audio_format::B_AUDIO_INT:
			return reinterpret_cast<const int32*>(data)[index] / 2147483648.0f;
		case media_raw_audio_format::B_AUDIO_FLOAT:
			return reinterpret_cast<const float*>(data)[index];
		case media_raw_audio_format::B_AUDIO_UCHAR:
			return (data[index] - 128) / 128.0f;
	}
	return NAN;
}

// Channel 0 of every frame from the track's position to its end (bounded).
std::vector<float> ReadRest(BMediaTrack* track, const media_format& format)
{
	const media_raw_audio_format& raw = format.u.raw_audio;
	std::vector<uint8_t> buffer(raw.buffer_size);
	std::vector<float> out;
	for (int guard = 0; guard < 200000; guard++) {
		int64 count = 0;
		if (track->ReadFrames(buffer.data(), &count, nullptr) != B_OK || count <= 0)
			break;
		for (int64 i = 0; i < count; i++)
			out.push_back(SampleAt(buffer.data(), raw.format, size_t(i) * raw.channel_count));
	}
	return out;
}

double Energy(const std::vector<float>& s, size_t from, size_t count)
{
	double e = 0;
	for (size_t i = from; i < from + count && i < s.size(); i++)
		e += double(s[i]) * s[i];
	return e;
}

// Sum of squared differences of whole from `from` on and after from `skip`
// on, over length frames; stops once above limit.
double Distance(const std::vector<float>& whole, size_t from, const std::vector<float>& after,
                size_t skip, size_t length, double limit)
{
	double error = 0;
	for (size_t i = 0; i < length && error <= limit; i++) {
		double d = double(whole[from + i]) - after[skip + i];
		error += d * d;
	}
	return error;
}

// Where in the straight decode the samples after a seek come from: the
// offset (within range of guess) at which a window of them, taken a little
// after the seek so that the decoder has settled, matches. False when there
// is too little signal to tell, nothing matches, or the signal repeats so
// that another offset matches nearly as well.
bool FindLanding(const std::vector<float>& whole, const std::vector<float>& after, int64 guess,
                 int64 range, int64* landing)
{
	size_t skip = std::min<size_t>(2048, after.size() / 4);
	size_t length = std::min<size_t>(4096, after.size() - skip);
	if (length < 256)
		return false;
	double energy = Energy(after, skip, length);
	if (energy < 1e-6 * length)
		return false;
	int64 first = std::max<int64>(0, guess - range);
	int64 last = std::min<int64>(guess + range, int64(whole.size()) - int64(skip + length));
	double best = INFINITY;
	int64 bestAt = -1;
	for (int64 at = first; at <= last; at++) {
		double error = Distance(whole, size_t(at) + skip, after, skip, length, best);
		if (error < best) {
			best = error;
			bestAt = at;
		}
	}
	if (bestAt < 0 || best > 0.05 * energy)
		return false;
	double rival = std::max(4 * best, 0.01 * energy);
	for (int64 at = first; at <= last; at++) {
		if (std::llabs(at - bestAt) > 4 &&
		    Distance(whole, size_t(at) + skip, after, skip, length, rival) < rival)
			return false;
	}
	*landing = bestAt;
	return true;
}

struct SeekResult {
	bool fresh = false; // on a file just opened
	bool measured = false;
	int64 asked = 0;
	int64 reported = 0;
	int64 landed = 0;
	int64 delivered = 0;  // frames read after the seek
	int64 remaining = 0;  // frames of the straight decode from the landing on
	double headError = 0; // relative error of the first frames after the seek
};

struct SeekRun {
	bool opened = false;
	int64 frames = 0;
	int rate = 0;
	std::vector<SeekResult> seeks;
};

// Decodes the file straight, then seeks to each asked frame (by time, or by
// frame for the entries marked so) and compares.
void MeasureSeeks(const std::string& path, const std::vector<double>& fractions,
                  const std::vector<bool>& byFrame, SeekRun* result)
{
	SeekRun& run = *result;
	BMediaFile file(path.c_str());
	if (file.InitCheck() != B_OK || file.CountTracks() < 1)
		return;
	BMediaTrack* track = file.TrackAt(0);
	media_format format;
	if (track == nullptr || track->DecodedFormat(&format) != B_OK)
		return;
	run.opened = true;
	run.rate = int(format.u.raw_audio.frame_rate);
	std::vector<float> whole = ReadRest(track, format);
	run.frames = int64(whole.size());
	// Each seek twice: on a file just opened (a demuxer that has not read
	// the file through knows less), and on the track that has decoded it all
	// and made the seeks before.
	for (size_t n = 0; n < 2 * fractions.size(); n++) {
		size_t i = n / 2;
		bool fresh = n % 2 == 0;
		BMediaFile other(path.c_str());
		BMediaTrack* seeking = track;
		if (fresh) {
			seeking = other.TrackAt(0);
			media_format again;
			ASSERT_NE(seeking, nullptr);
			ASSERT_EQ(seeking->DecodedFormat(&again), B_OK);
		}
		SeekResult r;
		r.fresh = fresh;
		r.asked = int64(fractions[i] * double(run.frames));
		if (byFrame[i]) {
			int64 frame = r.asked;
			EXPECT_EQ(seeking->SeekToFrame(&frame, B_MEDIA_SEEK_CLOSEST_BACKWARD), B_OK);
			r.reported = frame;
		} else {
			// The time of the asked frame, rounded up to a whole microsecond
			// so that it does not fall before the frame.
			bigtime_t asked = (r.asked * 1000000 + run.rate - 1) / run.rate;
			bigtime_t time = asked;
			EXPECT_EQ(seeking->SeekToTime(&time, B_MEDIA_SEEK_CLOSEST_BACKWARD), B_OK);
			EXPECT_LE(time, asked);
			EXPECT_EQ(seeking->CurrentTime(), time);
			r.reported = seeking->CurrentFrame();
		}
		std::vector<float> after = ReadRest(seeking, format);
		r.delivered = int64(after.size());
		if (FindLanding(whole, after, r.reported, run.rate, &r.landed)) {
			r.measured = true;
			r.remaining = run.frames - r.landed;
			size_t head = std::min<size_t>(1024, after.size());
			double e = 0;
			for (size_t k = 0; k < head && r.landed + int64(k) < run.frames; k++) {
				double d = double(whole[r.landed + k]) - after[k];
				e += d * d;
			}
			double energy = Energy(after, 0, head);
			r.headError = energy > 0 ? e / energy : 0;
		}
		run.seeks.push_back(r);
	}
}

void PrintRun(const std::string& name, const SeekRun& run)
{
	for (const SeekResult& r : run.seeks) {
		std::string label = name + (r.fresh ? " (opened)" : " (reused)");
		long long beyond = r.delivered - (run.frames - r.reported);
		if (!r.measured) {
			std::printf("%-28s asked %8lld reported %8lld frames after it %+6lld: too little "
			            "signal to compare\n",
			            label.c_str(), (long long)r.asked, (long long)r.reported, beyond);
			continue;
		}
		std::printf("%-28s asked %8lld reported %8lld frames after it %+6lld landed %8lld "
		            "(landed-asked %+6lld, reported-landed %+6lld) extra frames %+6lld head "
		            "error %.4f\n",
		            label.c_str(), (long long)r.asked, (long long)r.reported, beyond,
		            (long long)r.landed, (long long)(r.landed - r.asked),
		            (long long)(r.reported - r.landed), (long long)(r.delivered - r.remaining),
		            r.headError);
	}
}

// The checks every measured seek must pass; slack is how many frames before
// the asked one the landing may be (one codec frame at most).
void CheckRun(const SeekRun& run, int64 slack, double headTolerance)
{
	for (const SeekResult& r : run.seeks) {
		SCOPED_TRACE("asked frame " + std::to_string(r.asked) +
		             (r.fresh ? " on a file just opened" : " on a track that read the file"));
		EXPECT_GE(r.reported, 0);
		EXPECT_LE(r.reported, r.asked);
		EXPECT_EQ(r.delivered, run.frames - r.reported) << "the rest after the reported frame";
		if (!r.measured)
			continue;
		EXPECT_EQ(r.reported, r.landed) << "the reported frame is where reading continues";
		EXPECT_LE(r.landed, r.asked) << "never after the asked frame";
		EXPECT_GE(r.landed, r.asked - slack) << "at most one codec frame before it";
		EXPECT_EQ(r.delivered, r.remaining) << "the rest of the stream, no more, no less";
		EXPECT_LT(r.headError, headTolerance) << "the samples of a straight decode";
	}
}

const std::vector<double> kFractions = {0.1, 0.37, 0.5, 0.7, 0.93, 0.02, 0.0, 0.55};
const std::vector<bool> kByFrame = {false, false, true, false, false, false, false, true};

struct Codec {
	const char* name;
	const char* file;
	std::vector<std::string> args;
	// Relative error allowed in the first frames after a seek (decoders
	// that keep state across frames settle only after a while).
	double headTolerance;
};

} // namespace

namespace {

const Codec kCodecs[] = {
    {"pcm_s16le", "a.wav", {"-c:a", "pcm_s16le"}, 1e-9},
    {"pcm_u8", "u8.wav", {"-c:a", "pcm_u8"}, 1e-9},
    {"pcm_s16be aiff", "a.aiff", {}, 1e-9},
    {"pcm_alaw", "alaw.wav", {"-c:a", "pcm_alaw"}, 1e-9},
    {"pcm in au", "a.au", {}, 1e-9},
    {"pcm in w64", "a.w64", {}, 1e-9},
    {"pcm in caf", "a.caf", {}, 1e-9},
    {"alac in caf", "alac.caf", {"-c:a", "alac"}, 1e-9},
    {"adpcm_ms", "adpcm.wav", {"-c:a", "adpcm_ms"}, 1e-3},
    {"flac", "a.flac", {}, 1e-9},
    {"flac in ogg", "f.oga", {"-c:a", "flac"}, 1e-9},
    {"alac", "alac.m4a", {"-c:a", "alac"}, 1e-9},
    {"wavpack", "a.wv", {}, 1e-9},
    {"tta", "a.tta", {}, 1e-9},
    {"mp3 cbr", "cbr.mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}, 1e-3},
    {"mp3 vbr", "vbr.mp3", {"-c:a", "libmp3lame", "-q:a", "4"}, 1e-3},
    {"mp3 vbr without a table of contents",
     "vbr-notoc.mp3",
     {"-c:a", "libmp3lame", "-q:a", "4", "-write_xing", "0"},
     1e-3},
    {"mp2", "a.mp2", {"-c:a", "mp2"}, 1e-3},
    {"vorbis", "a.ogg", {"-c:a", "libvorbis"}, 1e-3},
    {"vorbis in matroska", "v.mka", {"-c:a", "libvorbis"}, 1e-3},
    {"opus", "a.opus", {"-c:a", "libopus"}, 1e-2},
    {"opus in matroska", "o.mka", {"-c:a", "libopus"}, 1e-2},
    {"flac in matroska", "f.mka", {"-c:a", "flac"}, 1e-9},
    // Without noise substitution: its noise comes from a generator whose
    // state differs after a jump, so no two decodes would agree.
    {"aac in mp4", "a.m4a", {"-c:a", "aac", "-aac_pns", "0"}, 1e-3},
    {"aac adts", "a.aac", {"-c:a", "aac", "-aac_pns", "0"}, 1e-3},
    {"ac3", "a.ac3", {}, 1e-3},
    {"ac3 in matroska", "ac3.mka", {"-c:a", "ac3"}, 1e-3},
    {"eac3", "a.eac3", {}, 1e-3},
    {"wmav1", "v1.wma", {"-c:a", "wmav1"}, 1e-3},
    {"wmav2", "v2.wma", {"-c:a", "wmav2"}, 1e-3},
    {"speex", "a.spx", {"-c:a", "libspeex", "-ar", "16000", "-ac", "1"}, 5e-2},
    {"dts", "a.dts", {"-c:a", "dca", "-strict", "-2"}, 1e-3},
};

class SeekCodec : public ::testing::TestWithParam<size_t> {};

} // namespace

TEST_P(SeekCodec, LandsWhereItReports)
{
	const Codec& c = kCodecs[GetParam()];
	TempDir dir;
	std::string path = dir.File(c.file), output;
	// Pink noise: no two stretches alike, so a landing can be told apart
	// from its neighbours.
	std::vector<std::string> argv = {
	    "ffmpeg", "-nostdin", "-v",
	    "error",  "-y",       "-f",
	    "lavfi",  "-i",       "anoisesrc=d=6:c=pink:r=44100:a=0.3:seed=1",
	    "-ac",    "2"};
	argv.insert(argv.end(), c.args.begin(), c.args.end());
	argv.push_back(path);
	if (RunCommand(argv, &output) != 0)
		GTEST_SKIP() << c.name << ": this ffmpeg cannot encode it: " << output;
	SeekRun run;
	MeasureSeeks(path, kFractions, kByFrame, &run);
	ASSERT_TRUE(run.opened);
	EXPECT_GT(run.frames, 5 * run.rate);
	PrintRun(c.name, run);
	CheckRun(run, 0, c.headTolerance);
	for (const SeekResult& r : run.seeks) {
		EXPECT_TRUE(r.measured || r.asked == 0) << "asked frame " << r.asked;
	}
}

INSTANTIATE_TEST_SUITE_P(Codecs, SeekCodec,
                         ::testing::Range<size_t>(0, sizeof kCodecs / sizeof kCodecs[0]),
                         [](const ::testing::TestParamInfo<size_t>& info) {
	                         std::string name;
	                         for (const char* p = kCodecs[info.param].name; *p; p++)
		                         name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
	                         return name;
                         });

TEST(MediaSeek, ShortFilesLandInsideThem)
{
	TempDir dir;
	const struct {
		const char* name;
		const char* seconds;
	} files[] = {{"short.mp3", "0.05"},
	             {"one-frame.mp3", "0.01"},
	             {"short.ogg", "0.05"},
	             {"short.m4a", "0.05"},
	             {"short.ac3", "0.05"}};
	for (const auto& f : files) {
		SCOPED_TRACE(f.name);
		std::string path = dir.File(f.name), output;
		ASSERT_EQ(
		    RunCommand({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
		                std::string("anoisesrc=c=pink:r=44100:a=0.3:seed=1:d=") + f.seconds, path},
		               &output),
		    0)
		    << output;
		BMediaFile file(path.c_str());
		BMediaTrack* track = file.TrackAt(0);
		ASSERT_NE(track, nullptr);
		media_format format;
		ASSERT_EQ(track->DecodedFormat(&format), B_OK);
		std::vector<float> whole = ReadRest(track, format);
		const bigtime_t times[] = {0, 10000, 40000, 1000000};
		for (bigtime_t asked : times) {
			bigtime_t time = asked;
			EXPECT_EQ(track->SeekToTime(&time, B_MEDIA_SEEK_CLOSEST_BACKWARD), B_OK);
			EXPECT_GE(time, 0);
			EXPECT_LE(time, asked);
			int64 frame = track->CurrentFrame();
			EXPECT_GE(frame, 0);
			EXPECT_LE(frame, int64(whole.size()));
			std::vector<float> after = ReadRest(track, format);
			EXPECT_EQ(int64(after.size()), int64(whole.size()) - frame) << asked;
		}
	}
}

TEST(MediaSeek, SeeksBackAfterTheFileIsRenamed)
{
	// The library renames a song's file when its data changes, also while it
	// plays.
	TempDir dir;
	const char* names[] = {"r.ogg", "r.ac3", "r.m4a", "r.wma"};
	for (const char* name : names) {
		SCOPED_TRACE(name);
		std::string path = dir.File(name), output;
		ASSERT_EQ(RunCommand({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
		                      "aevalsrc=0.3*sin(2*PI*(150*t+45*t*t))+0.15*sin(2*PI*1234.567*t):"
		                      "s=44100:d=3",
		                      path},
		                     &output),
		          0)
		    << output;
		BMediaFile file(path.c_str());
		BMediaTrack* track = file.TrackAt(0);
		ASSERT_NE(track, nullptr);
		media_format format;
		ASSERT_EQ(track->DecodedFormat(&format), B_OK);
		std::vector<float> whole = ReadRest(track, format);
		ASSERT_GT(whole.size(), 100000u);
		ASSERT_EQ(rename(path.c_str(), (path + ".moved").c_str()), 0);
		for (int64 asked : {int64(50000), int64(3000), int64(0)}) {
			int64 frame = asked;
			EXPECT_EQ(track->SeekToFrame(&frame), B_OK);
			EXPECT_EQ(frame, asked);
			std::vector<float> after = ReadRest(track, format);
			EXPECT_EQ(int64(after.size()), int64(whole.size()) - frame);
			int64 landing = -1;
			EXPECT_TRUE(FindLanding(whole, after, frame, 44100, &landing));
			EXPECT_EQ(landing, frame);
		}
	}
}

namespace {

std::vector<std::string> RealWorldFiles()
{
	std::vector<std::string> names;
	DIR* dir = opendir(RealWorldDataDir().c_str());
	if (dir == nullptr)
		return names;
	while (struct dirent* entry = readdir(dir)) {
		std::string name = entry->d_name;
		if (name != "." && name != ".." && name != "README.md")
			names.push_back(name);
	}
	closedir(dir);
	std::sort(names.begin(), names.end());
	return names;
}

} // namespace

TEST(MediaSeek, LandsWhereItReportsOnTheSharedCollection)
{
	CANTOBOX_NEED_REAL_WORLD("");
	std::vector<std::string> names = RealWorldFiles();
	int measured = 0;
	for (const std::string& name : names) {
		SCOPED_TRACE(name);
		SeekRun run;
		MeasureSeeks(RealWorldDataDir() + "/" + name, kFractions, kByFrame, &run);
		if (!run.opened)
			continue;
		PrintRun(name, run);
		// Damaged files may hold stretches that decode differently after a
		// jump; what counts is where reading continues.
		CheckRun(run, 0, 0.05);
		for (const SeekResult& r : run.seeks)
			measured += r.measured;
	}
	EXPECT_GT(measured, 50) << "seeks compared with a straight decode";
}
