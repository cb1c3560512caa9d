// The audio engine on SDL's disk audio driver: songs are decoded through the
// sound player and read back from what was played.
#include "audio_fixtures.h"
#include "disk_audio.h"
#include "test_support.h"

#include "jbx_mp_musicplayer_beos.h"

#include <Application.h>
#include <MediaFile.h>
#include <MediaTrack.h>
#include <Message.h>
#include <OS.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <dirent.h>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace cantobox_test;

namespace {

// The WAV files written here use this rate, so expected frames follow from it: 1234 ms is 1234 *
// 44100 / 1000 = frame 54419 (rounded down).
const int kRate = 44100;

// --- Test files -----------------------------------------------------------

void PutLE(std::string& out, uint32 value, int bytes)
{
	// The lowest byte goes first, as WAV wants it: 44100 is 0xAC44 and in four bytes becomes 44 AC
	// 00 00.
	for (int i = 0; i < bytes; i++)
		out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// A PCM WAV file of interleaved samples (8-bit unsigned or 16-bit signed).
void WriteWav(const std::string& path, int channels, int bits, const std::string& data)
{
	// The size after "RIFF" leaves out the first 8 bytes of the file. What remains is "WAVE" (4),
	// the fmt chunk (8 + 16) and the data chunk's header (8), which makes 36, plus the samples.
	std::string out = "RIFF";
	PutLE(out, static_cast<uint32>(36 + data.size()), 4);
	out += "WAVEfmt ";
	PutLE(out, 16, 4);
	PutLE(out, 1, 2);
	PutLE(out, channels, 2);
	PutLE(out, kRate, 4);
	PutLE(out, kRate * channels * bits / 8, 4);
	PutLE(out, channels * bits / 8, 2);
	PutLE(out, bits, 2);
	out += "data";
	PutLE(out, static_cast<uint32>(data.size()), 4);
	out += data;
	WriteFile(path, out);
}

void WriteWav16(const std::string& path, const std::vector<int16>& stereo)
{
	// The samples are copied in the machine's own byte order, which is the WAV order on a
	// little-endian machine.
	WriteWav(path, 2, 16,
	         std::string(reinterpret_cast<const char*>(stereo.data()), stereo.size() * 2));
}

// Stereo frames that count: frame n holds n in its two channels (low and
// high 16 bits), so only frame 0 is silent and every frame says where in the
// song it comes from.
std::vector<int16> CounterFrames(int frames)
{
	std::vector<int16> samples;
	for (int n = 0; n < frames; n++) {
		// Frame 70000 is 0x11170, so the left sample holds 0x1170 (4464) and the right one holds
		// 1. The number survives playback only at unity gain, so tests that use this song set
		// volume 80.
		samples.push_back(static_cast<int16>(n & 0xffff));
		samples.push_back(static_cast<int16>(n >> 16));
	}
	return samples;
}

int32 FrameNumber(const std::vector<int16>& samples, size_t frame)
{
	// Both halves pass through uint16 before they are joined. Frame 40000 is stored as -25536, and
	// without the cast its sign bits would spill over the high half.
	return static_cast<uint16>(samples[2 * frame]) |
	       (static_cast<int32>(static_cast<uint16>(samples[2 * frame + 1])) << 16);
}

// A stereo 440 Hz sine at half of full scale.
std::vector<int16> LoudSine(double seconds)
{
	std::vector<int16> samples;
	int frames = static_cast<int>(seconds * kRate);
	for (int n = 0; n < frames; n++) {
		// Half of full scale leaves room to test both directions: a gain of 1 or less stays in
		// range, while the gain of 8 at volume 100 drives the peaks to 131072, far past 32767.
		int16 s = static_cast<int16>(std::lrint(16384 * std::sin(2 * M_PI * 440.0 * n / kRate)));
		samples.push_back(s);
		samples.push_back(s);
	}
	return samples;
}

// --- The application that receives the end messages ------------------------

struct EndMessage {
	// Used as an identity to compare with the engine's address.
	void* player;
	int32 generation;
	// The whole message is kept because IsCurrentEnd() is later asked about it, possibly after the
	// engine has moved on to another song.
	BMessage message;
};

// Runs the test body on a thread of its own (standing for the main window)
// while the application's loop receives what the engine posts.
class EndRecorder : public BApplication {
public:
	EndRecorder() : BApplication("application/x-vnd.JBX.Cantobox") {}

	void ReadyToRun() override
	{
		// Started from ReadyToRun(), so the application is already running when the body begins to
		// wait for messages. A failed ASSERT in the body just returns from it, so the quit request
		// below is still posted and Run() can finish.
		fWorker = std::thread([this] {
			fBody(*this);
			PostMessage(B_QUIT_REQUESTED);
		});
	}
	void MessageReceived(BMessage* message) override
	{
		if (message->what != MUSIC_END_MSG) {
			BApplication::MessageReceived(message);
			return;
		}
		EndMessage end = {NULL, -1, *message};
		message->FindPointer("player", &end.player);
		message->FindInt32("generation", &end.generation);
		// This runs on the application's thread while the body reads the list on the worker, so
		// the append happens under the lock.
		std::lock_guard<std::mutex> guard(fLock);
		fEnds.push_back(end);
		fChanged.notify_all();
	}

	// Waits up to timeoutMs for the count-th end message.
	bool WaitForEnds(size_t count, int timeoutMs = 10000)
	{
		// The count is a total since the application started, not a number of new messages. An end
		// that came before the call satisfies it at once, and so does a surplus one, so tests that
		// must rule out duplicates compare Ends().size() afterwards.
		std::unique_lock<std::mutex> guard(fLock);
		return fChanged.wait_for(guard, std::chrono::milliseconds(timeoutMs),
		                         [&] { return fEnds.size() >= count; });
	}
	std::vector<EndMessage> Ends()
	{
		// Returns a copy, so the caller can look through it while further ends arrive.
		std::lock_guard<std::mutex> guard(fLock);
		return fEnds;
	}

	static void Run(std::function<void(EndRecorder&)> body)
	{
		// The application lives just for this call, which lets a test call Run() several times in
		// turn. The body is set before the loop starts, because ReadyToRun() hands it to the
		// worker. The base class's Run() needs its qualified name since this static one hides it.
		EndRecorder app;
		app.fBody = std::move(body);
		app.BApplication::Run();
		// The worker's last act is to post the quit request, so the join is short. It must come
		// before app is destroyed, as the worker uses its members.
		app.fWorker.join();
	}

private:
	std::function<void(EndRecorder&)> fBody;
	std::thread fWorker;
	// Guards fEnds, and fChanged waits on it. fBody needs no lock: it is set before the worker
	// exists.
	std::mutex fLock;
	std::condition_variable fChanged;
	std::vector<EndMessage> fEnds;
};

// Loads, plays to the end and stops; false when something did not happen.
void PlayToEnd(JBXMusicPlayerBeOS& engine, EndRecorder& app, const std::string& path, uint32 volume)
{
	// Ends of earlier songs stay in the list, so the wait below asks for one more than there were.
	// The ASSERTs leave just this function; the caller carries on.
	size_t before = app.Ends().size();
	engine.SetPath(path.c_str(), JBX_MUSIC_NONE, "", "");
	ASSERT_TRUE(engine.Initalized()) << path;
	engine.SetVolume(volume);
	engine.Play();
	EXPECT_TRUE(engine.Playing());
	ASSERT_TRUE(app.WaitForEnds(before + 1)) << "no end message for " << path;
	// Checked straight after the message arrives: the engine must have changed its state by the
	// time the end can be seen.
	EXPECT_FALSE(engine.Playing());
	EXPECT_TRUE(engine.Ended());
	engine.Stop();
}

// The non-silent stereo frames of what was played, as runs of consecutive
// frame numbers of a counter song: {first frame number, count} each.
std::vector<std::pair<int32, int32>> CounterRuns(const std::vector<int16>& samples,
                                                 std::vector<size_t>* gaps = nullptr)
{
	// Frames 0 1 2 3 0 0 4 5 give the runs {1, 3} and {4, 2} and the gap 2. Silence starts a new
	// run even when the numbering goes on, which is how a pause shows up; a jump without silence
	// starts one too, with gap 0. Silence before the first run or after the last is not reported.
	std::vector<std::pair<int32, int32>> runs;
	size_t frames = samples.size() / 2;
	size_t silent = 0;
	for (size_t f = 0; f < frames; f++) {
		int32 n = FrameNumber(samples, f);
		if (n == 0) {
			silent++;
			continue;
		}
		// The number expected next is the run's first plus its count: a run {1, 3} goes on with 4.
		if (!runs.empty() && silent == 0 && runs.back().first + runs.back().second == n) {
			runs.back().second++;
		} else {
			if (!runs.empty() && gaps != nullptr)
				gaps->push_back(silent);
			runs.push_back({n, 1});
		}
		silent = 0;
	}
	return runs;
}

} // namespace

// --- Decoding real files ---------------------------------------------------

class PlaysSine : public ::testing::TestWithParam<const char*> {};

TEST_P(PlaysSine, AtItsFrequencyAndLengthAndPostsOneEnd)
{
	TempDir dir;
	std::string path = dir.File(std::string("sine.") + GetParam());
	SineParams params;
	params.seconds = 1.0;
	std::string error;
	ASSERT_TRUE(MakeSine(path, params, &error)) << error;

	// The decoded format, and the peak of channel 0 as the decoder gives it.
	media_format decoded;
	double sourcePeak = 0;
	{
		BMediaFile file(path.c_str());
		ASSERT_EQ(file.InitCheck(), B_OK);
		// Asks for raw audio and leaves the rest open; DecodedFormat() fills in the sample format,
		// rate and buffer size the decoder will deliver.
		decoded.type = B_MEDIA_RAW_AUDIO;
		BMediaTrack* track = file.TrackAt(0);
		ASSERT_EQ(track->DecodedFormat(&decoded), B_OK);
		std::vector<char> buffer(decoded.u.raw_audio.buffer_size);
		int64 frames = 0;
		while (track->ReadFrames(buffer.data(), &frames) == B_OK && frames > 0) {
			// Index 2 * f is channel 0 of an interleaved stereo frame; the channel count is
			// asserted after the loop. Integer samples are divided by their full scale to be
			// comparable with floats. An unknown format leaves v at 0, which the peak check below
			// turns into a failure.
			for (int64 f = 0; f < frames; f++) {
				double v = 0;
				if (decoded.u.raw_audio.format == media_raw_audio_format::B_AUDIO_FLOAT)
					v = reinterpret_cast<float*>(buffer.data())[2 * f];
				else if (decoded.u.raw_audio.format == media_raw_audio_format::B_AUDIO_SHORT)
					v = reinterpret_cast<int16*>(buffer.data())[2 * f] / 32768.0;
				else if (decoded.u.raw_audio.format == media_raw_audio_format::B_AUDIO_INT)
					v = reinterpret_cast<int32*>(buffer.data())[2 * f] / 2147483648.0;
				sourcePeak = std::max(sourcePeak, std::fabs(v));
			}
		}
	}
	ASSERT_GT(sourcePeak, 0.05);
	const media_raw_audio_format& raw = decoded.u.raw_audio;
	ASSERT_EQ(raw.channel_count, 2u);

	// Declared outside Run(), so the samples are read after playback is over and the engine is
	// gone.
	DiskAudio disk;
	EndRecorder::Run([&](EndRecorder& app) {
		JBXMusicPlayerBeOS engine(NULL);
		int32 load = 0;
		engine.SetPath(path.c_str(), JBX_MUSIC_NONE, "", "");
		ASSERT_TRUE(engine.Initalized());
		load = engine.Generation();
		// The margin of 60 ms leaves room for the padding a lossy encoder may add.
		EXPECT_NEAR(engine.Length(), 1000, 60);
		engine.SetVolume(80);
		engine.Play();
		ASSERT_TRUE(app.WaitForEnds(1));
		EXPECT_FALSE(engine.Playing());
		EXPECT_NEAR(engine.CurrentPos(), engine.Length(), 1);
		// Leaves time for a second end message, which the exact count below would catch.
		snooze(300000);
		std::vector<EndMessage> ends = app.Ends();
		ASSERT_EQ(ends.size(), 1u);
		EXPECT_EQ(ends[0].player, &engine);
		EXPECT_EQ(ends[0].generation, load);
		engine.Stop();
	});

	// Channel 0 of what was played, as floats.
	std::vector<double> left;
	// The bytes played are read in the format the decoder reported and scaled as sourcePeak was,
	// so the two peaks can be compared directly.
	if (raw.format == media_raw_audio_format::B_AUDIO_FLOAT) {
		std::vector<float> s = disk.Samples<float>();
		for (size_t i = 0; i < s.size(); i += 2)
			left.push_back(s[i]);
	} else if (raw.format == media_raw_audio_format::B_AUDIO_SHORT) {
		std::vector<int16> s = disk.Samples<int16>();
		for (size_t i = 0; i < s.size(); i += 2)
			left.push_back(s[i] / 32768.0);
	} else if (raw.format == media_raw_audio_format::B_AUDIO_INT) {
		std::vector<int32> s = disk.Samples<int32>();
		for (size_t i = 0; i < s.size(); i += 2)
			left.push_back(s[i] / 2147483648.0);
	} else {
		FAIL() << "unexpected decoded format 0x" << std::hex << raw.format;
	}
	// Cuts off the silence around the song, including faint codec noise under 1e-3, so that the
	// length and frequency are measured on the sine alone.
	long first = FirstWhere(left, [](double v) { return std::fabs(v) > 1e-3; });
	ASSERT_GE(first, 0) << "nothing but silence was played";
	long last = static_cast<long>(left.size()) - 1;
	while (last > first && std::fabs(left[last]) <= 1e-3)
		last--;
	double seconds = (last - first + 1) / double(raw.frame_rate);
	EXPECT_NEAR(seconds, 1.0, 0.02);

	// A rise through zero happens once per cycle, so one second at 440 Hz gives about 440 of them.
	// Playback at a wrong rate would change both this figure and the length.
	int crossings = 0;
	double peak = 0;
	for (long i = first + 1; i <= last; i++) {
		if (left[i - 1] < 0 && left[i] >= 0)
			crossings++;
		peak = std::max(peak, std::fabs(left[i]));
	}
	EXPECT_NEAR(crossings / seconds, 440.0, 3.0);
	// The default volume plays at unity.
	EXPECT_NEAR(peak, sourcePeak, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Formats, PlaysSine, ::testing::Values("wav", "mp3", "ogg"));

TEST(MusicPlayer, VolumeScalesEverySampleAndSaturatesWithoutWrapping)
{
	TempDir dir;
	std::string path = dir.File("loud.wav");
	std::vector<int16> source = LoudSine(0.4);
	WriteWav16(path, source);
	for (uint32 volume : {80u, 40u, 100u}) {
		SCOPED_TRACE("volume " + std::to_string(volume));
		float gain = JBXMusicPlayerBeOS::GainForVolume(volume);
		// A new recording for each volume, since the comparison starts from the first non-zero
		// sample in it.
		DiskAudio disk;
		EndRecorder::Run([&](EndRecorder& app) {
			JBXMusicPlayerBeOS engine(NULL);
			PlayToEnd(engine, app, path, volume);
		});
		std::vector<int16> played = disk.Samples<int16>();
		long first = FirstWhere(played, [](int16 s) { return s != 0; });
		ASSERT_GE(first, 0);
		// The source's frame 0 is silent: the output starts at its frame 1.
		first -= first % 2;
		ASSERT_GE(played.size(), size_t(first) + source.size() - 2);
		int wrong = 0, wrapped = 0;
		int16 top = 0, bottom = 0;
		// Starts at 2 to skip the silent frame 0, so source[2] is compared with played[first].
		for (size_t i = 2; i < source.size(); i++) {
			int16 got = played[first + i - 2];
			double expected = std::min(32767.0, std::max(-32768.0, source[i] * double(gain)));
			// Unity gain must give back the exact samples. Other gains may be off by one, which
			// allows for rounding either way.
			if (std::fabs(got - expected) > (gain == 1.0f ? 0.0 : 1.0))
				wrong++;
			// A wrapped sample changes its sign: 5000 * 8 = 40000 would come out as -25536 in 16
			// bits instead of 32767.
			if ((got > 0 && source[i] < 0) || (got < 0 && source[i] > 0))
				wrapped++;
			top = std::max(top, got);
			bottom = std::min(bottom, got);
		}
		EXPECT_EQ(wrong, 0);
		EXPECT_EQ(wrapped, 0);
		if (volume == 100) {
			EXPECT_EQ(top, 32767);
			EXPECT_EQ(bottom, -32768);
		}
	}
}

TEST(MusicPlayer, VolumeCurvePlaysTheDefaultAtUnityAndOnlyTheTopAmplifies)
{
	// The rows fit (v / 80)² up to 80, so 20 gives 1/16, and 8^((v - 80) / 20) above it, so 90
	// gives √8 = 2.8284. The row for 250 checks that values over 100 count as 100.
	struct {
		uint32 volume;
		float gain;
	} table[] = {{0, 0.0f},     {20, 0.0625f}, {40, 0.25f}, {80, 1.0f},
	             {90, 2.8284f}, {100, 8.0f},   {250, 8.0f}};
	for (auto row : table)
		EXPECT_NEAR(JBXMusicPlayerBeOS::GainForVolume(row.volume), row.gain, 1e-3) << row.volume;
	// Exact, unlike the table check: a gain of 0.9999 would pass there but alter samples, and the
	// counter songs rely on getting theirs back unchanged.
	EXPECT_EQ(JBXMusicPlayerBeOS::GainForVolume(80), 1.0f);
	float previous = 0;
	for (uint32 v = 0; v <= 100; v++) {
		float gain = JBXMusicPlayerBeOS::GainForVolume(v);
		EXPECT_GE(gain, previous) << v;
		if (v <= 80) {
			EXPECT_LE(gain, 1.0f) << v;
		}
		previous = gain;
	}

	// Volume() reads the gain × 100, and 0 without a song.
	TempDir dir;
	std::string path = dir.File("short.wav");
	WriteWav16(path, LoudSine(0.1));
	DiskAudio disk;
	JBXMusicPlayerBeOS engine(NULL);
	// A volume set on an empty engine still reads as 0. No song is played in this test, so it
	// needs no application to receive an end.
	engine.SetVolume(50);
	EXPECT_EQ(engine.Volume(), 0u);
	engine.SetPath(path.c_str(), JBX_MUSIC_WAV, "", "");
	ASSERT_TRUE(engine.Initalized());
	engine.SetVolume(80);
	EXPECT_EQ(engine.Volume(), 100u);
	engine.SetVolume(40);
	EXPECT_EQ(engine.Volume(), 25u);
	engine.Stop();
	EXPECT_EQ(engine.Volume(), 0u);
}

TEST(MusicPlayer, PauseGivesSilenceAndLosesNothing)
{
	TempDir dir;
	std::string path = dir.File("counter.wav");
	// 66150 frames, enough to pass 65536 and so use the high half of the counter too.
	const int frames = kRate * 3 / 2;
	WriteWav16(path, CounterFrames(frames));
	DiskAudio disk;
	EndRecorder::Run([&](EndRecorder& app) {
		JBXMusicPlayerBeOS engine(NULL);
		engine.Pause(); // nothing loaded: nothing happens
		EXPECT_FALSE(engine.Playing());
		engine.SetPath(path.c_str(), JBX_MUSIC_WAV, "", "");
		ASSERT_TRUE(engine.Initalized());
		engine.SetVolume(80);
		engine.Play();
		// Pausing at about 400 ms leaves over a second of song for the second run.
		ASSERT_TRUE(WaitUntil([&] { return engine.CurrentPos() >= 400; }, 10000));
		engine.Pause();
		EXPECT_FALSE(engine.Playing());
		snooze(50000); // a buffer under way may still move the position
		int64 paused = engine.CurrentPos();
		snooze(400000);
		EXPECT_EQ(engine.CurrentPos(), paused);
		EXPECT_TRUE(engine.Initalized());
		engine.Pause(); // a second pause resumes
		EXPECT_TRUE(engine.Playing());
		ASSERT_TRUE(app.WaitForEnds(1));
		// Time for a stray second end, for instance one caused by the pause.
		snooze(200000);
		EXPECT_EQ(app.Ends().size(), 1u);
		engine.Stop();
	});
	std::vector<size_t> gaps;
	auto runs = CounterRuns(disk.Samples<int16>(), &gaps);
	// Two runs, 1..k and k+1..end, with the pause's silence between them.
	ASSERT_EQ(runs.size(), 2u);
	// The first run starts at 1 because frame 0 is silent. The next run must start exactly where
	// this one stopped: a higher number would mean lost frames, a lower one repeated frames.
	EXPECT_EQ(runs[0].first, 1);
	EXPECT_EQ(runs[1].first, runs[0].first + runs[0].second);
	// The last frame is frames - 1, so first plus count equals frames when the song was played
	// out.
	EXPECT_EQ(runs[1].first + runs[1].second, frames);
	ASSERT_EQ(gaps.size(), 1u);
	// The pause lasts at least 450 ms, but just 300 ms (13230 frames) of silence is demanded,
	// which leaves a margin for buffering.
	EXPECT_GE(gaps[0], size_t(kRate * 3 / 10));
}

TEST(MusicPlayer, SeekLandsAtTheAskedTimeWhileOtherThreadsReadThePosition)
{
	TempDir dir;
	std::string path = dir.File("counter.wav");
	const int frames = kRate * 3;
	WriteWav16(path, CounterFrames(frames));
	DiskAudio disk;
	EndRecorder::Run([&](EndRecorder& app) {
		JBXMusicPlayerBeOS engine(NULL);
		engine.SetPath(path.c_str(), JBX_MUSIC_WAV, "", "");
		ASSERT_TRUE(engine.Initalized());
		EXPECT_EQ(engine.Length(), 3000);

		// The display reads the position from another thread all along.
		std::atomic<bool> done{false};
		// Counted here and checked once at the end, so the polling thread makes no assertions
		// itself.
		std::atomic<int> outside{0};
		std::thread display([&] {
			while (!done) {
				int64 pos = engine.CurrentPos();
				int64 length = engine.Length();
				if (pos < 0 || pos > length)
					outside++;
				snooze(500);
			}
		});

		engine.Seek(1234);
		// Before Play() the position can come just from the seek. It may fall up to 10 ms early
		// but not late, so no part of the song after the asked time is skipped.
		EXPECT_LE(engine.CurrentPos(), 1234);
		EXPECT_GE(engine.CurrentPos(), 1224);
		engine.SetVolume(80);
		engine.Play();
		ASSERT_TRUE(WaitUntil([&] { return engine.CurrentPos() >= 1500; }, 10000));
		// This seek happens during playback, so in the recording the numbers jump and a second run
		// begins.
		engine.Seek(2500);
		ASSERT_TRUE(app.WaitForEnds(1));
		EXPECT_EQ(engine.CurrentPos(), 3000);
		// The thread uses the engine and both atomics by reference, so it is joined while they
		// exist. It is also joined before Stop(): position and length come from two calls, and a
		// stop between them could pair an old position with an emptied engine.
		done = true;
		display.join();
		EXPECT_EQ(outside.load(), 0);
		engine.Stop();
		EXPECT_FALSE(engine.Initalized());
	});
	auto runs = CounterRuns(disk.Samples<int16>());
	ASSERT_EQ(runs.size(), 2u);
	// At or at most 10 ms before the asked times.
	EXPECT_LE(runs[0].first, 54419);
	// 441 frames are 10 ms, so the run may start from 53978 to 54419.
	EXPECT_GE(runs[0].first, 54419 - kRate / 100);
	// The second seek came after the position had reached 1500 ms, so the frames up to 66150 must
	// have been played by then.
	EXPECT_GE(runs[0].first + runs[0].second, 1500 * kRate / 1000);
	EXPECT_LE(runs[1].first, 110250);
	EXPECT_GE(runs[1].first, 110250 - kRate / 100);
	EXPECT_EQ(runs[1].first + runs[1].second, frames);
}

TEST(MusicPlayer, EndedSongStaysEndedAndEachLoadIsTaggedApart)
{
	TempDir dir;
	std::string shortSong = dir.File("short.wav");
	std::string longSong = dir.File("long.wav");
	WriteWav16(shortSong, LoudSine(0.3));
	WriteWav16(longSong, LoudSine(5.0));
	DiskAudio disk;
	EndRecorder::Run([&](EndRecorder& app) {
		JBXMusicPlayerBeOS engine(NULL);
		engine.SetPath(shortSong.c_str(), JBX_MUSIC_WAV, "", "");
		ASSERT_TRUE(engine.Initalized());
		// Kept to show later that an end is matched by its load, not by its path: this same file
		// is loaded again as the third song.
		int32 first = engine.Generation();
		engine.Play();
		ASSERT_TRUE(app.WaitForEnds(1));
		// Play and Pause do not wake an ended song into a silent "playing".
		engine.Play();
		EXPECT_FALSE(engine.Playing());
		engine.Pause();
		EXPECT_FALSE(engine.Playing());
		EXPECT_TRUE(engine.Ended());
		EXPECT_TRUE(engine.Initalized());
		snooze(300000);
		EXPECT_EQ(app.Ends().size(), 1u);

		// A new load while another song plays: the first one never ends.
		engine.SetPath(longSong.c_str(), JBX_MUSIC_WAV, "", "");
		ASSERT_TRUE(engine.Initalized());
		EXPECT_NE(engine.Generation(), first);
		EXPECT_FALSE(engine.Ended());
		engine.Play();
		// Far less than the song's 5 seconds, so the load that follows replaces a song in
		// mid-play.
		snooze(200000);
		engine.SetPath(shortSong.c_str(), JBX_MUSIC_WAV, "", "");
		ASSERT_TRUE(engine.Initalized());
		int32 third = engine.Generation();
		engine.Play();
		ASSERT_TRUE(app.WaitForEnds(2));
		// Gives a late end of the replaced song time to show up. The two generations checked below
		// prove that both ends came from the short song.
		snooze(300000);
		std::vector<EndMessage> ends = app.Ends();
		ASSERT_EQ(ends.size(), 2u);
		EXPECT_EQ(ends[0].generation, first);
		EXPECT_EQ(ends[1].generation, third);
		EXPECT_EQ(ends[1].player, &engine);

		// The last end belongs to the song the engine holds; the first is stale.
		EXPECT_TRUE(engine.IsCurrentEnd(&ends[1].message));
		EXPECT_FALSE(engine.IsCurrentEnd(&ends[0].message));
		// The generation alone is not enough: an end must also name the engine that is asked.
		JBXMusicPlayerBeOS other(NULL);
		EXPECT_FALSE(other.IsCurrentEnd(&ends[1].message));
		// The right player without a generation is refused as well.
		BMessage bare(MUSIC_END_MSG);
		bare.AddPointer("player", &engine);
		EXPECT_FALSE(engine.IsCurrentEnd(&bare));

		// A stopped engine is empty and stays so; the end it posted is stale.
		engine.Stop();
		// Stop() changes the generation too, which makes an end still waiting in a queue stale.
		EXPECT_NE(engine.Generation(), third);
		EXPECT_FALSE(engine.IsCurrentEnd(&ends[1].message));
		engine.Stop();
		EXPECT_FALSE(engine.Initalized());
		EXPECT_FALSE(engine.Ended());
		engine.Play();
		engine.Pause();
		EXPECT_FALSE(engine.Playing());
		EXPECT_EQ(engine.CurrentPos(), 0);
	});
}

TEST(MusicPlayer, EightBitSongIsPaddedWithItsOwnSilence)
{
	TempDir dir;
	std::string path = dir.File("u8.wav");
	const int frames = kRate / 4; // ends in a partly filled buffer
	// A constant 0x90 lies just off the middle of unsigned 8-bit audio, whose silence is 0x80.
	// Padding with zero bytes, right for signed formats, would be a loud click here and is counted
	// in other.
	WriteWav(path, 1, 8, std::string(frames, '\x90'));
	DiskAudio disk;
	EndRecorder::Run([&](EndRecorder& app) {
		JBXMusicPlayerBeOS engine(NULL);
		PlayToEnd(engine, app, path, 80);
	});
	std::string bytes = disk.Bytes();
	size_t song = 0, other = 0;
	for (char c : bytes) {
		if (c == '\x90')
			song++;
		else if (c != '\x80')
			other++;
	}
	EXPECT_EQ(song, size_t(frames));
	EXPECT_EQ(other, 0u);
}

TEST(MusicPlayer, RefusesWhatItCannotLoad)
{
	TempDir dir;
	WriteFile(dir.File("text.mp3"), "not a song at all\n");
	DiskAudio disk;
	JBXMusicPlayerBeOS engine(NULL);
	int32 generation = engine.Generation();
	// A missing file, a text file with a song's extension and a directory fail in different ways
	// but must leave the engine equally empty.
	for (std::string path : {dir.File("missing.ogg"), dir.File("text.mp3"), dir.Path()}) {
		engine.SetPath(path.c_str(), JBX_MUSIC_NONE, "", "");
		EXPECT_FALSE(engine.Initalized()) << path;
		// A refused load still counts as a load, so an end from before it cannot be taken for a
		// current one.
		EXPECT_NE(engine.Generation(), generation);
		generation = engine.Generation();
		EXPECT_EQ(engine.Length(), 0);
		engine.Play();
		engine.Pause();
		engine.Seek(90000);
		EXPECT_FALSE(engine.Playing());
	}
	engine.SetPath(NULL, JBX_MUSIC_NONE, NULL, NULL);
	EXPECT_FALSE(engine.Initalized());
	engine.Stop();

	// A good song without a sound device cannot be loaded either.
	std::string song = dir.File("song.wav");
	WriteWav16(song, LoudSine(0.1));
	// Loading the song once with a working device shows that the refusal below is due to the
	// driver and not to the file.
	engine.SetPath(song.c_str(), JBX_MUSIC_WAV, "", "");
	EXPECT_TRUE(engine.Initalized());
	engine.Stop();
	// Set after Stop(), so the next load has to open a device again and meets the unknown driver.
	setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
	engine.SetPath(song.c_str(), JBX_MUSIC_WAV, "", "");
	EXPECT_FALSE(engine.Initalized());
	EXPECT_FALSE(engine.Playing());
	engine.Play();
	EXPECT_FALSE(engine.Playing());
	engine.Stop();
}

TEST(MusicPlayer, OddRealWorldFilesLoadOrAreRefusedAndEndOnce)
{
	std::string data = RealWorldDataDir();
	DIR* directory = opendir(data.c_str());
	if (directory == NULL) {
		GTEST_SKIP() << "no real-world test data at " << data;
	}
	std::vector<std::string> files;
	while (dirent* entry = readdir(directory)) {
		std::string name = entry->d_name;
		if (name != "." && name != ".." && name != "README.md")
			files.push_back(data + "/" + name);
	}
	closedir(directory);
	// readdir() returns names in no fixed order; sorting makes the run and its output repeatable.
	std::sort(files.begin(), files.end());

	DiskAudio disk;
	EndRecorder::Run([&](EndRecorder& app) {
		JBXMusicPlayerBeOS engine(NULL);
		size_t expected = 0;
		for (const std::string& path : files) {
			SCOPED_TRACE(path);
			engine.SetPath(path.c_str(), JBX_MUSIC_NONE, "", "");
			// A refusal is allowed for these files. It is printed and left out of the expected
			// number of ends.
			if (!engine.Initalized()) {
				std::printf("refused: %s\n", path.c_str());
				continue;
			}
			// Only the last moments: the point is the end, not the music.
			if (engine.Length() > 100)
				engine.Seek(engine.Length() - 100);
			engine.Play();
			expected++;
			// The wait is for the running total. A song that ended twice would satisfy the next
			// wait too early, and the equality after the loop catches that.
			ASSERT_TRUE(app.WaitForEnds(expected, 15000));
			EXPECT_FALSE(engine.Playing());
		}
		engine.Stop();
		snooze(200000);
		EXPECT_EQ(app.Ends().size(), expected);
		// Keeps the test from passing when nearly everything is refused.
		EXPECT_GT(expected, 10u);
		std::printf("%zu of %zu real-world files played to their end\n", expected, files.size());
	});
}
