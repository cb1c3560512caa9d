// BMediaFile and BMediaTrack decoding real encoded sines: sample counts,
// frequency, formats, seeking, and refusal of what is not audio.
#include <MediaFile.h>
#include <MediaTrack.h>

#include "audio_fixtures.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace cantobox_test;

namespace {

// Every frame of a track as float samples (channel-interleaved).
struct Decoded {
	// Must be filled by DecodedFormat before ReadAll, which takes sample type, channel count and
	// buffer size from it.
	media_format format;
	std::vector<float> samples;
	int64 frames = 0;
	int calls = 0;
	// Counted in frames, not bytes.
	size_t largestCall = 0;
};

// Scales one sample to about -1..1. The index counts single samples, so channel c of frame n is at
// n * channels + c. Unsigned bytes are centred on 128: 0 becomes -1 and 128 becomes 0.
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
	// NaN fails every comparison, so an unexpected format makes Frequency and PhaseMatch return 0
	// and their checks fail.
	return NAN;
}

// Reads frames until the end (bounded); appends to out.
void ReadAll(BMediaTrack* track, Decoded* out, int64 maxFrames = INT64_MAX)
{
	const media_raw_audio_format& raw = out->format.u.raw_audio;
	// The masked low bits of the format are the bytes per sample, so stereo shorts give 2 * 2 = 4
	// bytes per frame.
	size_t frameBytes =
	    (raw.format & media_raw_audio_format::B_AUDIO_SIZE_MASK) * raw.channel_count;
	std::vector<uint8_t> buffer(raw.buffer_size);
	// The limit is tested only between calls and whole buffers are kept, so the result can exceed
	// maxFrames by part of a buffer.
	for (int guard = 0; guard < 100000 && out->frames < maxFrames; guard++) {
		// Starts at -1 so that a call that returns B_OK without setting the count ends the loop.
		int64 count = -1;
		media_header header;
		status_t status = track->ReadFrames(buffer.data(), &count, &header);
		if (status != B_OK || count <= 0)
			break;
		out->calls++;
		out->largestCall = std::max(out->largestCall, static_cast<size_t>(count));
		EXPECT_EQ(header.size_used, count * frameBytes);
		for (size_t i = 0; i < static_cast<size_t>(count) * raw.channel_count; i++)
			out->samples.push_back(SampleAt(buffer.data(), raw.format, i));
		out->frames += count;
	}
}

// Frequency of channel 0 from its rising zero crossings.
double Frequency(const std::vector<float>& samples, int channels, double rate)
{
	// Steps through channel 0 and notes the frames of the first and last rising crossing. N
	// crossings enclose N - 1 periods: crossings at frames 100, 200 and 300 at 44100 Hz give 2 *
	// 44100 / 200 = 441 Hz.
	int crossings = 0;
	size_t first = 0, last = 0;
	for (size_t i = channels; i < samples.size(); i += channels) {
		if (samples[i - channels] < 0 && samples[i] >= 0) {
			if (crossings == 0)
				first = i / channels;
			last = i / channels;
			crossings++;
		}
	}
	// One crossing spans no period, and first would equal last in the division below.
	if (crossings < 2)
		return 0;
	return (crossings - 1) * rate / double(last - first);
}

// How well channel 0 from frame `at` on matches a sine of frequency f that
// started at frame 0 (normalised correlation, 1 = same phase).
double PhaseMatch(const std::vector<float>& samples, int channels, int64 at, double f, double rate,
                  size_t count)
{
	// Dividing by both energies cancels the volume, so only shape and phase count. A quarter
	// period of shift gives about 0, an inverted signal -1, and silence or an empty range returns
	// 0.
	double dot = 0, a2 = 0, b2 = 0;
	for (size_t i = 0; i < count && (i + 1) * channels <= samples.size(); i++) {
		double expected = std::sin(2 * M_PI * f * double(at + int64(i)) / rate);
		double got = samples[i * channels];
		dot += expected * got;
		a2 += expected * expected;
		b2 += got * got;
	}
	return a2 > 0 && b2 > 0 ? dot / std::sqrt(a2 * b2) : 0;
}

struct Case {
	const char* name;
	const char* codec;
	uint32 format;
	int channels;
	// Allowed difference of the decoded frame count from the exact one.
	int64 countSlack;
};

} // namespace

TEST(MediaDecode, SinesDecodeExactly)
{
	TempDir dir;
	// 24-bit input is expected as 32-bit integers and 64-bit floats as 32-bit ones. The slack is 0
	// even for the lossy codecs, so the padding their encoders add must not show up in the frame
	// count.
	const Case cases[] = {
	    {"s16.wav", "pcm_s16le", media_raw_audio_format::B_AUDIO_SHORT, 2, 0},
	    {"u8.wav", "pcm_u8", media_raw_audio_format::B_AUDIO_UCHAR, 1, 0},
	    {"s24.wav", "pcm_s24le", media_raw_audio_format::B_AUDIO_INT, 2, 0},
	    {"f64.wav", "pcm_f64le", media_raw_audio_format::B_AUDIO_FLOAT, 1, 0},
	    {"a.mp3", "libmp3lame", media_raw_audio_format::B_AUDIO_FLOAT, 2, 0},
	    {"a.ogg", "libvorbis", media_raw_audio_format::B_AUDIO_FLOAT, 2, 0},
	    {"a.m4a", "aac", media_raw_audio_format::B_AUDIO_FLOAT, 2, 0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		SineParams params;
		params.codec = c.codec;
		params.channels = c.channels;
		std::string path = dir.File(c.name), error;
		ASSERT_TRUE(MakeSine(path, params, &error)) << error;

		entry_ref ref;
		ref.set_path(path.c_str());
		BMediaFile file(&ref);
		ASSERT_EQ(file.InitCheck(), B_OK);
		ASSERT_EQ(file.CountTracks(), 1);
		BMediaTrack* track = file.TrackAt(0);
		ASSERT_NE(track, nullptr);
		ASSERT_EQ(track->InitCheck(), B_OK);
		// Microseconds, with 60 ms of leeway for the length the container reports; the decoded
		// frame count below gets none.
		EXPECT_NEAR(track->Duration(), 2000000, 60000);

		Decoded d;
		d.format.type = B_MEDIA_RAW_AUDIO;
		// A wildcard leaves each field open, so DecodedFormat makes the choice that the checks
		// below examine.
		d.format.u.raw_audio = media_raw_audio_format::wildcard;
		ASSERT_EQ(track->DecodedFormat(&d.format), B_OK);
		const media_raw_audio_format& raw = d.format.u.raw_audio;
		EXPECT_EQ(raw.format, c.format);
		EXPECT_EQ(raw.channel_count, static_cast<uint32>(c.channels));
		EXPECT_EQ(raw.frame_rate, 44100.0f);
		ASSERT_GT(raw.buffer_size, 0u);
		size_t frameBytes = (raw.format & 0xf) * raw.channel_count;
		EXPECT_EQ(raw.buffer_size % frameBytes, 0u);

		EXPECT_EQ(track->CurrentTime(), 0);
		ReadAll(track, &d);
		EXPECT_LE(d.largestCall, raw.buffer_size / frameBytes) << "at most one buffer per call";
		EXPECT_NEAR(d.frames, 88200, c.countSlack);
		// One frame at 44100 Hz lasts about 22.7 microseconds, so 30 allows an error of one frame
		// but not two.
		EXPECT_NEAR(track->CurrentTime(), 2000000, 30);
		EXPECT_NEAR(Frequency(d.samples, c.channels, 44100), 440.0, 0.5);
		EXPECT_GT(PhaseMatch(d.samples, c.channels, 0, 440, 44100, 44100), 0.99)
		    << "decoding starts at the first sample";

		// Starts at 99 so that the 0 checked below must come from ReadFrames at the end of the
		// track.
		int64 count = 99;
		std::vector<uint8_t> buffer(raw.buffer_size);
		EXPECT_NE(track->ReadFrames(buffer.data(), &count, nullptr), B_OK);
		EXPECT_EQ(count, 0);
	}
}

TEST(MediaDecode, SeekLandsAtOrBeforeTheTime)
{
	TempDir dir;
	const char* names[] = {"s.wav", "s.mp3", "s.ogg", "s.m4a"};
	for (const char* name : names) {
		SCOPED_TRACE(name);
		SineParams params;
		params.seconds = 4;
		params.channels = 1;
		std::string path = dir.File(name), error;
		ASSERT_TRUE(MakeSine(path, params, &error)) << error;
		BMediaFile file(path.c_str());
		BMediaTrack* track = file.TrackAt(0);
		ASSERT_NE(track, nullptr);
		Decoded whole;
		ASSERT_EQ(track->DecodedFormat(&whole.format), B_OK) << "a cleared format is fully wild";
		ReadAll(track, &whole);
		// No tolerance: this straight decode is the reference that the seeks below index by
		// absolute frame.
		ASSERT_NEAR(whole.frames, 4 * 44100, 0);

		// Mixes forward and backward jumps, the very start and a repeated time, so a result that
		// depends on the previous position shows up. 100 microseconds is 4.41 frames and should
		// land on frame 4, at about 90.7.
		const bigtime_t times[] = {1000000, 2345678, 100, 0, 3000000, 1000000};
		for (bigtime_t asked : times) {
			// SeekToTime writes the time it reached back into its argument, so it gets a copy and
			// the request stays available for comparison.
			bigtime_t time = asked;
			ASSERT_EQ(track->SeekToTime(&time, B_MEDIA_SEEK_CLOSEST_BACKWARD), B_OK) << asked;
			EXPECT_LE(time, asked);
			EXPECT_GT(time, asked - 23) << "exact to the frame";
			EXPECT_EQ(track->CurrentTime(), time);
			int64 at = track->CurrentFrame();
			Decoded after;
			// Both decodes need the same sample layout to be compared one by one.
			after.format = whole.format;
			// The latest seek, to 3 s, is frame 132300, so 4096 more frames stay well inside the
			// 176400 of the reference.
			ReadAll(track, &after, 4096);
			ASSERT_GE(after.frames, 4096);
			// The samples after the seek are those of a straight decode at
			// that frame (lossy decoders may differ in the last bits).
			double dot = 0, a2 = 0, b2 = 0, worst = 0;
			for (size_t i = 0; i < 4096; i++) {
				double a = whole.samples[at + i], b = after.samples[i];
				dot += a * b;
				a2 += a * a;
				b2 += b * b;
				worst = std::max(worst, std::fabs(a - b));
			}
			// Tight enough to catch a single frame of offset: at 440 Hz that is about 0.063
			// radians, whose cosine is 0.998.
			EXPECT_GT(dot / std::sqrt(a2 * b2), 0.999) << "at " << time;
			EXPECT_LT(worst, 0.02) << "at " << time;
			// PCM loses nothing, so here the samples must be identical.
			if (std::string(name) == "s.wav") {
				EXPECT_EQ(worst, 0.0);
			}
		}
		// 60 s lies far beyond the 4 s track. The seek must still succeed, and reading afterwards
		// must come to an end instead of returning B_OK forever.
		bigtime_t past = 60000000;
		EXPECT_EQ(track->SeekToTime(&past, B_MEDIA_SEEK_CLOSEST_BACKWARD), B_OK);
		EXPECT_LE(past, 60000000);
		std::vector<uint8_t> buffer(whole.format.u.raw_audio.buffer_size);
		int64 count = 0;
		int reads = 0;
		while (track->ReadFrames(buffer.data(), &count, nullptr) == B_OK && reads < 1000)
			reads++;
		EXPECT_LT(reads, 1000);
	}
}

TEST(MediaDecode, RequestedFormatAndBufferSizeAreKept)
{
	TempDir dir;
	std::string path = dir.File("r.mp3"), error;
	SineParams params;
	params.seconds = 1;
	ASSERT_TRUE(MakeSine(path, params, &error)) << error;
	BMediaFile file(path.c_str());
	BMediaTrack* track = file.TrackAt(0);
	ASSERT_NE(track, nullptr);
	Decoded d;
	// Only sample type and buffer size are asked for; the other fields stay as the cleared format
	// has them, for the decoder to fill.
	d.format.type = B_MEDIA_RAW_AUDIO;
	d.format.u.raw_audio.format = media_raw_audio_format::B_AUDIO_SHORT;
	d.format.u.raw_audio.buffer_size = 1000;
	ASSERT_EQ(track->DecodedFormat(&d.format), B_OK);
	EXPECT_EQ(d.format.u.raw_audio.format, uint32(media_raw_audio_format::B_AUDIO_SHORT));
	EXPECT_EQ(d.format.u.raw_audio.buffer_size, 1000u - 1000u % 4);
	ReadAll(track, &d);
	EXPECT_EQ(d.frames, 44100);
	// 1000 bytes at 4 bytes per stereo frame hold 250 frames.
	EXPECT_LE(d.largestCall, 250u);
	EXPECT_NEAR(Frequency(d.samples, 2, 44100), 440.0, 0.5);

	// An audio track must turn down a request for video output.
	media_format video;
	video.type = B_MEDIA_RAW_VIDEO;
	EXPECT_NE(track->DecodedFormat(&video), B_OK);
}

TEST(MediaDecode, NonAudioIsRefused)
{
	TempDir dir;
	// The names promise audio but the contents are empty, plain words, or playlists that point to
	// another local file. A missing file and a directory join them below, and all must fail alike
	// with no tracks.
	WriteFile(dir.File("empty.mp3"), "");
	WriteFile(dir.File("text.mp3"), "This is not audio at all, only words.\n");
	WriteFile(dir.File("list.m3u8"), "#EXTM3U\n#EXTINF:1,\nfile:///etc/passwd\n");
	WriteFile(dir.File("concat.txt"), "ffconcat version 1.0\nfile /etc/passwd\n");
	const std::string paths[] = {dir.File("empty.mp3"),   dir.File("text.mp3"),
	                             dir.File("list.m3u8"),   dir.File("concat.txt"),
	                             dir.File("missing.mp3"), dir.Path()};
	for (const std::string& path : paths) {
		BMediaFile file(path.c_str());
		EXPECT_NE(file.InitCheck(), B_OK) << path;
		EXPECT_EQ(file.CountTracks(), 0) << path;
		EXPECT_EQ(file.TrackAt(0), nullptr) << path;
	}
	// The cast selects the entry_ref constructor, as a bare nullptr would also fit the path one.
	BMediaFile none(static_cast<const entry_ref*>(nullptr));
	EXPECT_NE(none.InitCheck(), B_OK);
}

TEST(MediaDecode, TracksAreTheAudioStreamsOnly)
{
	TempDir dir;
	std::string art = dir.File("art.png"), path = dir.File("cover.mp3"), output;
	ASSERT_EQ(RunCommand({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
	                      "color=c=red:s=32x32", "-frames:v", "1", art},
	                     &output),
	          0)
	    << output;
	// Maps both inputs, so the file carries the picture as a video stream beside the one-second
	// sine. Only the sine may count as a track.
	ASSERT_EQ(RunCommand({"ffmpeg",
	                      "-nostdin",
	                      "-v",
	                      "error",
	                      "-i",
	                      art,
	                      "-f",
	                      "lavfi",
	                      "-i",
	                      "sine=frequency=440:duration=1",
	                      "-map",
	                      "0",
	                      "-map",
	                      "1",
	                      "-c:v",
	                      "copy",
	                      "-disposition:v",
	                      "attached_pic",
	                      "-id3v2_version",
	                      "3",
	                      path},
	                     &output),
	          0)
	    << output;
	BMediaFile file(path.c_str());
	ASSERT_EQ(file.InitCheck(), B_OK);
	EXPECT_EQ(file.CountTracks(), 1);
	BMediaTrack* track = file.TrackAt(0);
	ASSERT_NE(track, nullptr);
	Decoded d;
	ASSERT_EQ(track->DecodedFormat(&d.format), B_OK);
	ReadAll(track, &d);
	EXPECT_EQ(d.frames, 44100);
	EXPECT_EQ(file.ReleaseTrack(track), B_OK);
	// The track was already handed back, so a second release must be refused.
	EXPECT_NE(file.ReleaseTrack(track), B_OK);
	EXPECT_NE(file.TrackAt(0), nullptr) << "a released track can be taken again";
	EXPECT_EQ(file.TrackAt(1), nullptr);
	EXPECT_EQ(file.TrackAt(-1), nullptr);
}
