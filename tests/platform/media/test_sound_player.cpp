// BSoundPlayer on SDL's disk audio driver: what the buffer function delivers
// is what comes out, scaled by the gain and held at full scale.
#include "disk_audio.h"

#include <OS.h>
#include <SoundPlayer.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>

using cantobox_test::DiskAudio;
using cantobox_test::FirstWhere;

namespace {

// The buffer function repeats four samples: +0.6, -0.6, +0.1 and -0.1 of full
// scale (the centre is 0x80 for unsigned bytes).
const double kPattern[4] = {0.6, -0.6, 0.1, -0.1};

// The limits are doubles, which hold the 32-bit extremes exactly, so one calculation serves all
// four sample types.
struct FormatCase {
	const char* name;
	uint32 format;
	double fullScale; // largest positive value
	double lowest;    // most negative value
	double centre;
};

// The first test picks entries by index and pairs each with a C++ type, so the order here must
// match its calls.
const FormatCase kFormats[] = {
    {"uchar", media_raw_audio_format::B_AUDIO_UCHAR, 255, 0, 128},
    {"short", media_raw_audio_format::B_AUDIO_SHORT, 32767, -32768, 0},
    {"int", media_raw_audio_format::B_AUDIO_INT, 2147483647.0, -2147483648.0, 0},
    {"float", media_raw_audio_format::B_AUDIO_FLOAT, 1.0, -1.0, 0},
};

double Encoded(const FormatCase& f, double level)
{
	if (f.format == media_raw_audio_format::B_AUDIO_FLOAT)
		return static_cast<float>(level);
	// The 255 of unsigned bytes is counted from 0 and not from the centre, hence a span of its
	// own.
	double span = f.format == media_raw_audio_format::B_AUDIO_UCHAR ? 127.0 : f.fullScale;
	return std::round(f.centre + level * span);
}

// The pattern restarts with each buffer. It runs on without a break because a buffer of 2048
// samples is a multiple of four.
template <typename T> void FillPattern(void* buffer, size_t size, const FormatCase& f)
{
	T* samples = static_cast<T*>(buffer);
	for (size_t i = 0; i < size / sizeof(T); i++)
		samples[i] = static_cast<T>(Encoded(f, kPattern[i % 4]));
}

// The counters are atomic because the test thread polls them while the player calls the buffer
// function.
struct PatternSource {
	const FormatCase* format;
	std::atomic<int> calls{0};
	std::atomic<size_t> lastSize{0};
};

void PatternBuffer(void* cookie, void* buffer, size_t size, const media_raw_audio_format& format)
{
	PatternSource* source = static_cast<PatternSource*>(cookie);
	// Counted before the buffer is filled: when the count reaches 12, the twelfth buffer may still
	// be in the making.
	source->calls++;
	source->lastSize = size;
	EXPECT_EQ(format.format, source->format->format);
	switch (format.format) {
		case media_raw_audio_format::B_AUDIO_UCHAR:
			FillPattern<uint8>(buffer, size, *source->format);
			break;
		case media_raw_audio_format::B_AUDIO_SHORT:
			FillPattern<int16>(buffer, size, *source->format);
			break;
		case media_raw_audio_format::B_AUDIO_INT:
			FillPattern<int32>(buffer, size, *source->format);
			break;
		case media_raw_audio_format::B_AUDIO_FLOAT:
			FillPattern<float>(buffer, size, *source->format);
			break;
	}
}

media_raw_audio_format StereoFormat(uint32 sampleFormat)
{
	media_raw_audio_format format = media_raw_audio_format::wildcard;
	format.format = sampleFormat;
	format.channel_count = 2;
	format.frame_rate = 44100;
	format.byte_order = B_MEDIA_HOST_ENDIAN;
	// The masked bits are the bytes per sample, so a buffer holds 1024 stereo frames in every
	// format: 4096 bytes for shorts, 8192 for floats.
	format.buffer_size = 1024 * 2 * (sampleFormat & media_raw_audio_format::B_AUDIO_SIZE_MASK);
	return format;
}

// Plays the pattern with gain for about 0.3 s and returns the samples from
// the first one the buffer function delivered on.
template <typename T>
std::vector<T> PlayPattern(const FormatCase& f, float gain, PatternSource* source)
{
	DiskAudio disk;
	source->format = &f;
	{
		media_raw_audio_format format = StereoFormat(f.format);
		BSoundPlayer player(&format, "pattern", PatternBuffer, NULL, source);
		EXPECT_EQ(player.InitCheck(), B_OK);
		// Set before Start, so that no sample goes out at another gain.
		player.SetVolume(gain);
		EXPECT_EQ(player.Start(), B_OK);
		// Five seconds at most. Running out of time is not reported here; CheckScaled finds the
		// count too low.
		bigtime_t deadline = system_time() + 5000000;
		while (source->calls.load() < 12 && system_time() < deadline)
			snooze(5000);
		player.Stop(true, true);
	}
	// Read after the block, when the player is gone.
	std::vector<T> samples = disk.Samples<T>();
	T silence = static_cast<T>(f.centre);
	// The pattern's first sample stays off the centre at every gain tested, so the result starts
	// at pattern index 0 and CheckScaled can use i % 4. When only silence came out, the empty
	// result fails the size check there.
	long first = FirstWhere(samples, [&](T s) { return s != silence; });
	if (first < 0)
		return {};
	return std::vector<T>(samples.begin() + first, samples.end());
}

template <typename T> void CheckScaled(const FormatCase& f, float gain)
{
	SCOPED_TRACE(std::string(f.name) + " gain " + std::to_string(gain));
	PatternSource source;
	std::vector<T> played = PlayPattern<T>(f, gain, &source);
	ASSERT_GE(source.calls.load(), 12);
	EXPECT_EQ(source.lastSize.load(), StereoFormat(f.format).buffer_size);
	// Ten whole buffers at least, each 2048 samples of the pattern.
	ASSERT_GE(played.size(), size_t(10 * 2048));
	bool isFloat = f.format == media_raw_audio_format::B_AUDIO_FLOAT;
	int wrong = 0;
	for (size_t i = 0; i < 10 * 2048; i++) {
		double input = Encoded(f, kPattern[i % 4]);
		// Exactly the input at unity; scaled, then held at full scale (never
		// wrapped) otherwise.
		double expected = f.centre + (input - f.centre) * gain;
		// At gain 2 the short 19660 becomes 39320 and is held at 32767, while 3277 becomes 6554
		// and passes. The byte 52 becomes 128 - 152 = -24 and is held at 0.
		expected = std::min(std::max(expected, f.lowest), f.fullScale);
		double got = static_cast<double>(played[i]);
		// Scaled integers may be off by one step, which leaves the way of rounding open; unity
		// gain must not change a sample.
		double tolerance = gain == 1.0f ? 0.0 : isFloat ? 1e-6 : 1.0;
		if (std::fabs(got - expected) > tolerance) {
			// Prints the first three mismatches only, but counts them all.
			if (wrong++ < 3)
				ADD_FAILURE() << "sample " << i << ": " << got << " instead of " << expected;
		}
	}
	EXPECT_EQ(wrong, 0);
}

} // namespace

TEST(SoundPlayer, GainScalesEverySampleAndSaturatesAtFullScale)
{
	// At 0.5 nothing reaches full scale; at 2 and 8 the 0.6 samples do and the 0.1 samples do not,
	// so each run of these two covers both cases.
	for (float gain : {1.0f, 0.5f, 2.0f, 8.0f}) {
		CheckScaled<uint8>(kFormats[0], gain);
		CheckScaled<int16>(kFormats[1], gain);
		CheckScaled<int32>(kFormats[2], gain);
		CheckScaled<float>(kFormats[3], gain);
	}
}

TEST(SoundPlayer, RefusesFormatsItCannotPlayAndFillsWildFields)
{
	DiskAudio disk;
	// Each refused row differs from a playable one in a single field. The last row leaves every
	// field at zero for the player to fill.
	struct Case {
		uint32 format;
		uint32 channels;
		float rate;
		uint32 byteOrder;
		status_t expected;
	} cases[] = {
	    {media_raw_audio_format::B_AUDIO_DOUBLE, 2, 44100, B_MEDIA_HOST_ENDIAN, B_MEDIA_BAD_FORMAT},
	    {0x77, 2, 44100, B_MEDIA_HOST_ENDIAN, B_MEDIA_BAD_FORMAT},
	    {media_raw_audio_format::B_AUDIO_SHORT, 9, 44100, B_MEDIA_HOST_ENDIAN, B_MEDIA_BAD_FORMAT},
	    {media_raw_audio_format::B_AUDIO_SHORT, 2, -5, B_MEDIA_HOST_ENDIAN, B_MEDIA_BAD_FORMAT},
	    {media_raw_audio_format::B_AUDIO_SHORT, 2, 44100,
	     B_MEDIA_HOST_ENDIAN == B_MEDIA_LITTLE_ENDIAN ? uint32(B_MEDIA_BIG_ENDIAN)
	                                                  : uint32(B_MEDIA_LITTLE_ENDIAN),
	     B_MEDIA_BAD_FORMAT},
	    {media_raw_audio_format::B_AUDIO_SHORT, 1, 8000, B_MEDIA_HOST_ENDIAN, B_OK},
	    {0, 0, 0, 0, B_OK},
	};
	for (const Case& c : cases) {
		media_raw_audio_format format = media_raw_audio_format::wildcard;
		format.format = c.format;
		format.channel_count = c.channels;
		format.frame_rate = c.rate;
		format.byte_order = c.byteOrder;
		BSoundPlayer player(&format, "check");
		EXPECT_EQ(player.InitCheck(), c.expected) << "format 0x" << std::hex << c.format;
		if (c.expected == B_OK) {
			EXPECT_NE(player.Format().format, 0u);
			EXPECT_NE(player.Format().channel_count, 0u);
			EXPECT_GT(player.Format().frame_rate, 0.0f);
			EXPECT_GT(player.Format().buffer_size, 0u);
			// This player was given no buffer function, and Start has to succeed all the same.
			EXPECT_EQ(player.Start(), B_OK);
		} else {
			EXPECT_NE(player.Start(), B_OK);
		}
	}
	// The volume is a gain held to 0..8.
	media_raw_audio_format format = StereoFormat(media_raw_audio_format::B_AUDIO_SHORT);
	BSoundPlayer player(&format);
	EXPECT_FLOAT_EQ(player.Volume(), 1.0f);
	player.SetVolume(20.0f);
	EXPECT_FLOAT_EQ(player.Volume(), 8.0f);
	player.SetVolume(-1.0f);
	EXPECT_FLOAT_EQ(player.Volume(), 0.0f);
	// NaN compares false with any bound, so a range check made of two plain comparisons would let
	// it through.
	player.SetVolume(NAN);
	EXPECT_FLOAT_EQ(player.Volume(), 0.0f);
}

namespace {

// A buffer function that takes its time, to catch a stop that does not wait.
struct SlowSource {
	std::atomic<int> calls{0};
	std::atomic<bool> inside{false};
	std::atomic<int> notified{0};
	std::atomic<int> started{0};
	std::atomic<int> stopped{0};
};

void SlowBuffer(void* cookie, void* buffer, size_t size, const media_raw_audio_format&)
{
	SlowSource* source = static_cast<SlowSource*>(cookie);
	// Raised before the sleep and lowered after the last write, so a false value after a stop
	// means that no call is still using the buffer.
	source->inside = true;
	source->calls++;
	// 20 ms, against the 23 ms that 1024 frames last at 44100 Hz: a call is in progress most of
	// the time, and a stop is likely to meet one.
	snooze(20000);
	std::memset(buffer, 0x11, size);
	source->inside = false;
}

void CountingNotifier(void* cookie, sound_player_notification what, ...)
{
	SlowSource* source = static_cast<SlowSource*>(cookie);
	// Counts every kind of notification, so that the test without a device can demand none at all.
	source->notified++;
	if (what == B_STARTED)
		source->started++;
	if (what == B_STOPPED)
		source->stopped++;
}

bool WaitForCalls(const SlowSource& source, int calls)
{
	bigtime_t deadline = system_time() + 5000000;
	while (source.calls.load() < calls && system_time() < deadline)
		snooze(2000);
	// Reads the count again, so a call that arrives just at the deadline still counts.
	return source.calls.load() >= calls;
}

} // namespace

TEST(SoundPlayer, StopAndDeleteWaitForTheBufferFunction)
{
	DiskAudio disk;
	media_raw_audio_format format = StereoFormat(media_raw_audio_format::B_AUDIO_SHORT);
	// Declared outside the block because the player may use it until its destructor returns.
	SlowSource source;
	{
		BSoundPlayer player(&format, "slow", SlowBuffer, CountingNotifier, &source);
		ASSERT_EQ(player.InitCheck(), B_OK);
		EXPECT_EQ(player.Start(), B_OK);
		EXPECT_TRUE(player.IsPlaying());
		ASSERT_TRUE(WaitForCalls(source, 3));
		player.Stop(true, true);
		EXPECT_FALSE(source.inside.load());
		EXPECT_FALSE(player.IsPlaying());
		int calls = source.calls.load();
		// Long enough for about four buffers, so a player still running would show in the count.
		snooze(100000);
		EXPECT_EQ(source.calls.load(), calls);

		// Without data the player plays silence and leaves the function alone.
		player.SetHasData(false);
		EXPECT_EQ(player.Start(), B_OK);
		snooze(100000);
		EXPECT_EQ(source.calls.load(), calls);
		player.SetHasData(true);
		ASSERT_TRUE(WaitForCalls(source, calls + 2));
		// Two starts and one stop so far: switching the data off and on must not notify of either.
		EXPECT_EQ(source.started.load(), 2);
		EXPECT_EQ(source.stopped.load(), 1);
	}
	// Deleting a running player stopped it and waited.
	EXPECT_FALSE(source.inside.load());
	// The second stop comes from the destructor, as the player was still running at the end of the
	// block.
	EXPECT_EQ(source.stopped.load(), 2);
	int calls = source.calls.load();
	snooze(50000);
	EXPECT_EQ(source.calls.load(), calls);
}

TEST(SoundPlayer, DeliversTheBufferFunctionsBytesInOrder)
{
	// A counter across buffers shows that nothing is dropped or repeated
	// when the device's period differs from the buffer size.
	DiskAudio disk;
	media_raw_audio_format format = StereoFormat(media_raw_audio_format::B_AUDIO_INT);
	// 1000 frames, or 2000 samples.
	format.buffer_size = 1000 * 2 * 4; // not a power of two
	struct Counter {
		// Starts at 1 because 0 is silence, which marks both ends of the counted run below.
		std::atomic<int32> next{1};
	} counter;
	auto fill = [](void* cookie, void* buffer, size_t size, const media_raw_audio_format&) {
		Counter* c = static_cast<Counter*>(cookie);
		int32* samples = static_cast<int32*>(buffer);
		for (size_t i = 0; i < size / 4; i++)
			samples[i] = c->next++;
	};
	{
		BSoundPlayer player(&format, "counter", fill, NULL, &counter);
		ASSERT_EQ(player.InitCheck(), B_OK);
		player.Start();
		bigtime_t deadline = system_time() + 5000000;
		// Reached during the fifteenth buffer of 2000 samples.
		while (counter.next.load() < 30000 && system_time() < deadline)
			snooze(5000);
		player.Stop();
	}
	std::vector<int32> samples = disk.Samples<int32>();
	long first = FirstWhere(samples, [](int32 s) { return s != 0; });
	ASSERT_GE(first, 0);
	long n = 0;
	// The first sample found must be 1, so a loss at the very start shows as well.
	for (long i = first; i < long(samples.size()) && samples[i] != 0; i++, n++)
		ASSERT_EQ(samples[i], n + 1) << "at sample " << n;
	// All but what the stop dropped (at most a buffer and a device period).
	EXPECT_GE(n, 30000 - 2000 - 2 * 1024);
	// The counter holds the next value to give out, so one less is the number of samples
	// delivered: after fifteen buffers it stands at 30001.
	EXPECT_LE(n, counter.next.load() - 1);
}

TEST(SoundPlayer, WithoutASoundDeviceInitCheckFailsAndNothingRuns)
{
	// Must be set before the player is made. The checks below are all EXPECT, so a failure does
	// not skip the unsetenv at the end and leave later tests without a device.
	setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
	media_raw_audio_format format = StereoFormat(media_raw_audio_format::B_AUDIO_SHORT);
	SlowSource source;
	{
		BSoundPlayer player(&format, "nowhere", SlowBuffer, CountingNotifier, &source);
		EXPECT_NE(player.InitCheck(), B_OK);
		EXPECT_NE(player.Start(), B_OK);
		EXPECT_FALSE(player.IsPlaying());
		// Stopping a player that never started has to return, and without a notification.
		player.Stop();
	}
	EXPECT_EQ(source.calls.load(), 0);
	EXPECT_EQ(source.notified.load(), 0);
	unsetenv("SDL_AUDIODRIVER");
}
