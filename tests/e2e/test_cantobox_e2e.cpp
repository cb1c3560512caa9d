// Cantobox end to end: the real program on a private Xvfb with a temporary
// home, driven by a real X pointer and keyboard (xdotool), its sound going to
// SDL's disk driver. A person's first session: import a folder in place,
// browse, search, play, seek, pause, change the volume, switch the window's
// modes, quit; then a second start that finds everything as it was left.
// Screenshots of each step go to build/screenshots/e2e/.
#include "audio_fixtures.h"
#include "child_process.h"
#include "e2e_support.h"
#include "test_support.h"
#include "xvfb_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace cantobox_test;

namespace {

const int kRate = 44100;

// What the disk driver recorded, cut into quarter seconds of the first
// channel: each block's loudness and its tone (from zero crossings).
struct Block {
	double rms;
	double frequency;
};

std::vector<Block> Blocks(const std::string& path)
{
	std::string bytes = ReadFile(path);
	size_t count = bytes.size() / sizeof(float);
	std::vector<float> samples(count);
	if (count > 0)
		std::memcpy(samples.data(), bytes.data(), count * sizeof(float));
	std::vector<Block> blocks;
	const size_t frames = kRate / 4;
	for (size_t start = 0; start + frames * 2 <= count; start += frames * 2) {
		double sum = 0;
		int crossings = 0;
		for (size_t i = 0; i < frames; i++) {
			float s = samples[start + i * 2];
			sum += (double)s * s;
			if (i > 0 && ((samples[start + (i - 1) * 2] < 0) != (s < 0)))
				crossings++;
		}
		blocks.push_back({std::sqrt(sum / frames), crossings / 2.0 * 4.0});
	}
	return blocks;
}

bool IsTone(const Block& b, double frequency)
{
	return b.rms > 0.005 && std::fabs(b.frequency - frequency) < frequency * 0.04;
}

// The first block from index from on that carries the tone; -1 when none.
long FirstTone(const std::vector<Block>& blocks, double frequency, size_t from = 0)
{
	for (size_t i = from; i < blocks.size(); i++)
		if (IsTone(blocks[i], frequency))
			return (long)i;
	return -1;
}

bool WaitForTone(const std::string& audio, double frequency, size_t from, int seconds = 10)
{
	return WaitUntil([&] { return FirstTone(Blocks(audio), frequency, from) >= 0; },
	                 seconds * 1000);
}

// Encodes a tone that changes from first to second halfway through.
bool MakeTwoTones(const std::string& path, int first, int second, double seconds,
                  const std::map<std::string, std::string>& tags)
{
	// Commas inside the expression are escaped from the filter's syntax.
	std::string expr = "0.2*sin(2*PI*t*if(lt(t\\," + std::to_string(seconds / 2) + ")\\," +
	                   std::to_string(first) + "\\," + std::to_string(second) + "))";
	std::vector<std::string> argv = {
	    "ffmpeg", "-nostdin", "-v",
	    "error",  "-y",       "-f",
	    "lavfi",  "-i",       "aevalsrc=" + expr + ":s=44100:c=stereo:d=" + std::to_string(seconds),
	    "-c:a",   "libvorbis"};
	for (const auto& tag : tags) {
		argv.push_back("-metadata");
		argv.push_back(tag.first + "=" + tag.second);
	}
	argv.push_back(path);
	std::string output;
	return RunCommand(argv, &output) == 0;
}

class CantoboxE2E : public testing::Test {
protected:
	void SetUp() override
	{
		if (access("/usr/bin/xdotool", X_OK) != 0 || access("/usr/bin/import", X_OK) != 0)
			GTEST_SKIP() << "xdotool or ImageMagick's import is not installed";
		xvfb.reset(new XvfbServer("1280x1024x24"));
		if (!xvfb->Started())
			GTEST_SKIP() << "Xvfb could not be started here";
		home.reset(new TempHome());
		work.reset(new TempDir());
		incoming = work->Path() + "/Incoming";
		mkdir(incoming.c_str(), 0755);
		audio = home->Home() + "/sound.raw";
		unsetenv("CANTOBOX_HEADLESS");
		unsetenv("CANTOBOX_EXIT_AFTER_START");
		setenv("SDL_VIDEODRIVER", "x11", 1);
		setenv("SDL_AUDIODRIVER", "disk", 1);
		setenv("SDL_DISKAUDIOFILE", audio.c_str(), 1);
	}
	void TearDown() override
	{
		unsetenv("SDL_DISKAUDIOFILE");
		setenv("SDL_AUDIODRIVER", "dummy", 1);
	}

	std::string Binary() const { return std::string(CANTOBOX_BINARY_DIR) + "/cantobox"; }
	std::string ConfigDir() const { return home->ConfigDir() + "/cantobox"; }
	std::string Settings() const { return ReadFile(ConfigDir() + "/cantobox.conf"); }

	std::unique_ptr<XvfbServer> xvfb;
	std::unique_ptr<TempHome> home;
	std::unique_ptr<TempDir> work;
	std::string incoming;
	std::string audio;
};

} // namespace

TEST_F(CantoboxE2E, AFirstSessionAndASecondStartThatFindsItAsItWasLeft)
{
	// Two MP3s and two Oggs of two artists; "Blue River" changes its tone
	// halfway, which shows where playing goes after a seek.
	struct Song {
		const char* file;
		const char* title;
		const char* artist;
		const char* album;
		const char* genre;
		const char* track;
		int frequency;
	} songs[] = {
	    {"morning.mp3", "Morning Star", "Alpha Band", "First Light", "Rock", "2", 440},
	    {"evening.mp3", "Evening Tide", "Alpha Band", "First Light", "Rock", "1", 660},
	    {"green.ogg", "Green Field", "Beta Trio", "Second Wind", "Jazz", "2", 880},
	};
	for (const Song& s : songs) {
		SineParams p;
		p.seconds = 20;
		p.frequency = s.frequency;
		p.tags = {{"title", s.title},
		          {"artist", s.artist},
		          {"album", s.album},
		          {"genre", s.genre},
		          {"track", s.track}};
		std::string error;
		ASSERT_TRUE(MakeSine(incoming + "/" + s.file, p, &error)) << error;
	}
	ASSERT_TRUE(MakeTwoTones(incoming + "/blue.ogg", 550, 1100, 20,
	                         {{"title", "Blue River"},
	                          {"artist", "Beta Trio"},
	                          {"album", "Second Wind"},
	                          {"genre", "Jazz"},
	                          {"tracknumber", "1"}}));

	ChildProcess program;
	ASSERT_TRUE(program.Start(Binary(), work->Path()));
	Geometry main = WaitForWindow("Cantobox", kProgramStartSeconds);
	ASSERT_TRUE(main.Valid()) << program.Output();
	EXPECT_EQ(main.x, 100);
	EXPECT_EQ(main.y, 100);
	usleep(500000);
	Shot("01_empty_library");
	// Coordinates inside the window: the main view starts one pixel right.
	auto at = [&](int x, int y) { return std::make_pair(main.x + 1 + x, main.y + y); };

	// Import directory(s) from the import button's popup, then the folder in
	// the file panel (started in the working directory) and Ok.
	auto importButton = at(20, 22);
	Click(importButton.first, importButton.second);
	MenuKeys({"Down", "Down", "Return"});
	Geometry panel = WaitForWindow("Open");
	ASSERT_TRUE(panel.Valid()) << program.Output();
	Focus("Open");
	Keys({"Down"});
	Shot("02_file_panel");
	Click(panel.x + panel.width - 50, panel.y + panel.height - 26);
	usleep(1500000);
	Shot("02b_after_open");
	Geometry import = WaitForWindow("Import files to library");
	ASSERT_TRUE(import.Valid()) << program.Output();
	usleep(300000);
	Shot("03_import_window");
	Click(import.x + import.width - 50, import.y + import.height - 20);
	std::string library = home->Home() + "/Musics/jbx_music_db.rdat";
	ASSERT_TRUE(WaitUntil(
	    [&] {
		    std::string text = ReadFile(library);
		    return text.find("Morning Star") != std::string::npos &&
		           text.find("Evening Tide") != std::string::npos &&
		           text.find("Green Field") != std::string::npos &&
		           text.find("Blue River") != std::string::npos;
	    },
	    30000))
	    << program.Output();
	// In place: the library names the files where they are.
	EXPECT_NE(ReadFile(library).find(incoming + "/blue.ogg"), std::string::npos);
	usleep(1000000);
	Shot("04_imported");

	// Double-click "(All)" of the genres: every song goes into the playlist.
	auto allGenres = at(30, 60);
	DoubleClick(allGenres.first, allGenres.second);
	usleep(300000);

	// Search with two words, then double-click the one song found: it goes
	// into the playlist after its selected entry (the first).
	auto search = at(150, 20);
	Click(search.first, search.second);
	Focus("Cantobox");
	Xdo({"type", "--delay", "60", "river blue"});
	usleep(600000);
	Shot("05_search_two_words");
	auto firstSong = at(100, 322);
	DoubleClick(firstSong.first, firstSong.second);
	usleep(300000);
	Shot("05b_inserted");

	// Double-click that entry (the second) in the playlist: it plays.
	size_t before = Blocks(audio).size();
	auto secondEntry = at(560, 83);
	DoubleClick(secondEntry.first, secondEntry.second);
	if (!WaitForTone(audio, 550, before, 3)) {
		auto play = at(595, 23);
		Click(play.first, play.second);
	}
	Shot("06_playing");
	ASSERT_TRUE(WaitForTone(audio, 550, before)) << program.Output();
	long started = FirstTone(Blocks(audio), 550, before);

	// Seek to three quarters: the second tone comes at once, well before the
	// ten seconds the song would take to reach it.
	auto slider = at(0, 33);
	int sliderLeft = 273, sliderRight = 536;
	Click(main.x + 1 + sliderLeft + (sliderRight - sliderLeft) * 3 / 4, slider.second);
	ASSERT_TRUE(WaitForTone(audio, 1100, (size_t)started)) << program.Output();
	long jumped = FirstTone(Blocks(audio), 1100, (size_t)started);
	EXPECT_LT(jumped - started, 8 * 4) << "quarter seconds from the start to the second tone";
	Shot("07_seeked");

	// Previous plays the entry before (Evening Tide), next comes back.
	size_t mark = Blocks(audio).size();
	auto prev = at(559, 23), next = at(697, 23);
	Click(prev.first, prev.second);
	EXPECT_TRUE(WaitForTone(audio, 660, mark)) << program.Output();
	mark = Blocks(audio).size();
	Click(next.first, next.second);
	EXPECT_TRUE(WaitForTone(audio, 550, mark)) << program.Output();

	// Pause: nothing loud is recorded any more and the time blinks.
	auto pause = at(629, 23);
	Click(pause.first, pause.second);
	usleep(500000);
	mark = Blocks(audio).size();
	Shot("08_paused_a");
	usleep(1000000);
	Shot("08_paused_b");
	usleep(500000);
	std::vector<Block> paused = Blocks(audio);
	for (size_t i = mark; i < paused.size(); i++)
		EXPECT_LT(paused[i].rms, 0.005) << "block " << i << " while paused";
	std::string shotA = ReadFile(ShotDir() + "/08_paused_a.png");
	std::string shotB = ReadFile(ShotDir() + "/08_paused_b.png");
	EXPECT_NE(shotA, shotB) << "the paused time blinks";

	// Play again, then the volume slider near its bottom: quieter.
	auto play = at(595, 23);
	Click(play.first, play.second);
	ASSERT_TRUE(WaitUntil([&] { return Blocks(audio).size() > paused.size() + 4; }, 10000));
	std::vector<Block> loud = Blocks(audio);
	double loudRms = loud.back().rms;
	auto volume = at(787, 36);
	Click(volume.first, volume.second);
	size_t quietFrom = Blocks(audio).size() + 2;
	ASSERT_TRUE(WaitUntil([&] { return Blocks(audio).size() > quietFrom + 2; }, 10000));
	EXPECT_LT(Blocks(audio)[quietFrom + 1].rms, loudRms * 0.5);

	// Shuffle and repeat on; the large time shows the remaining time.
	auto shuffle = at(730, 23), repeat = at(764, 23);
	Click(shuffle.first, shuffle.second);
	Click(repeat.first, repeat.second);
	auto timeArea = at(230, 20);
	Click(timeArea.first, timeArea.second);
	usleep(400000);
	Shot("09_shuffle_repeat_remaining");

	// Full screen covers the screen; again returns to the window.
	auto fullscreen = at(93, 22);
	Click(fullscreen.first, fullscreen.second);
	usleep(500000);
	Geometry full = Window("Cantobox");
	EXPECT_EQ(full.width, 1280);
	EXPECT_EQ(full.height, 1024);
	Shot("10_fullscreen");
	Click(93, 22);
	usleep(500000);
	Geometry windowed = Window("Cantobox");
	EXPECT_EQ(windowed.x, main.x);
	EXPECT_EQ(windowed.width, main.width);

	// The window popup of the top bar: remove the border, then add it back.
	auto display = at(450, 12);
	Click(display.first, display.second, 3);
	MenuKeys({"Down", "Down", "Down", "Down", "Return"});
	usleep(400000);
	Shot("11_no_border");
	Click(display.first, display.second, 3);
	MenuKeys({"Down", "Down", "Down", "Down", "Return"});
	usleep(400000);

	// Move the window, then quit through the popup's "Exit".
	Xdo({"search", "--name", "^Cantobox$", "windowmove", "150", "120"}, 600);
	Click(150 + 1 + 450, 120 + 12, 3);
	MenuKeys({"Up", "Return"});
	EXPECT_EQ(program.WaitForExit(20), 0) << program.Output();

	std::string conf = Settings();
	EXPECT_EQ(SettingsValue(conf, "time_reverse"), "1") << conf;
	EXPECT_EQ(std::atof(SettingsValue(conf, "Win_Left").c_str()), 150.0) << conf;
	EXPECT_EQ(std::atof(SettingsValue(conf, "Win_Top").c_str()), 120.0) << conf;
	std::string playlists = ReadFile(ConfigDir() + "/cantobox_pl.conf");
	EXPECT_EQ(playlists.rfind("1\nDefault\n5\n", 0), 0u) << playlists;

	// The second start: the window where it was left, the library and the
	// playlist as they were.
	ChildProcess again;
	ASSERT_TRUE(again.Start(Binary(), work->Path()));
	Geometry second = WaitForWindow("Cantobox", kProgramStartSeconds);
	ASSERT_TRUE(second.Valid()) << again.Output();
	EXPECT_EQ(second.x, 150);
	EXPECT_EQ(second.y, 120);
	usleep(800000);
	Shot("12_second_start");
	Click(150 + 1 + 450, 120 + 12, 3);
	MenuKeys({"Up", "Return"});
	EXPECT_EQ(again.WaitForExit(20), 0) << again.Output();
	EXPECT_EQ(ReadFile(ConfigDir() + "/cantobox_pl.conf"), playlists);
	EXPECT_EQ(SettingsValue(Settings(), "time_reverse"), "1");
}
