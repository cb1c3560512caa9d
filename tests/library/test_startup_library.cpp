// The real cantobox binary opens the library named by "music_db_dir".
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

using namespace cantobox_test;

namespace {

// Runs the program to its end and returns its exit status. ExitAfterStart comes first because it
// has to take effect before the program is launched.
int Start(std::string* output)
{
	ExitAfterStart();
	return RunCommand({std::string(CANTOBOX_BINARY_DIR) + "/cantobox"}, output);
}

// The -p makes missing parents too and accepts a directory that already exists. A failed ASSERT
// here leaves only this helper, and the calling test goes on.
void Settings(const TempHome& home, const std::string& lines)
{
	ASSERT_EQ(RunCommand({"mkdir", "-p", home.ConfigDir() + "/cantobox"}), 0);
	WriteFile(home.ConfigDir() + "/cantobox/cantobox.conf", lines);
}

} // namespace

TEST(StartupLibrary, LoadsTheLibraryOfTheSetting)
{
	TempHome home;
	std::string lib = home.Home() + "/Elsewhere";
	ASSERT_EQ(mkdir(lib.c_str(), 0775), 0);
	WriteFile(lib + "/jbx_music_db.rdat",
	          "<ARTIST NAME=\"A\">\n<ALBUM NAME=\"B\" ARTIST=\"A\" DATE=\"1\">\n"
	          "<MUSIC TITLE=\"t\" ALBUM=\"B\" ALBUMARTIST=\"A\" PATH=\"/x.mp3\" ID=\"9\">\n");
	// The two trailing slashes must not keep the library from being found. The counter starts at
	// 3, below the song's ID of 9.
	Settings(home, "music_db_dir=" + lib + "//\nmusic_max_id=3\n");
	std::string output;
	EXPECT_EQ(Start(&output), 0) << output;
	// The two lines must be adjacent, so an error printed between them fails the test as well.
	EXPECT_NE(output.find("LOAD DATABASE\nLOAD DATABASE: LOADED!\n"), std::string::npos) << output;
	// The song's ID raised the counter; nothing else was written.
	EXPECT_NE(ReadFile(home.ConfigDir() + "/cantobox/cantobox.conf").find("music_max_id=9\n"),
	          std::string::npos);
	// The default directory is not made when the setting names another one.
	EXPECT_FALSE(FileExists(home.Home() + "/Musics"));
}

TEST(StartupLibrary, WithoutALibraryFileMakesTheDefaultDirectory)
{
	TempHome home;
	std::string output;
	EXPECT_EQ(Start(&output), 0) << output;
	// The missing library file is reported, yet the exit status above is still 0.
	EXPECT_NE(output.find("HIBA Az adatbázis betöltésekor: Nem nyitható meg a file!\n"),
	          std::string::npos)
	    << output;
	struct stat st;
	ASSERT_EQ(stat((home.Home() + "/Musics").c_str(), &st), 0);
	EXPECT_TRUE(S_ISDIR(st.st_mode));
	EXPECT_FALSE(FileExists(home.Home() + "/Musics/jbx_music_db.rdat")); // nothing saved
}

TEST(StartupLibrary, ARelativeSettingStillStarts)
{
	TempHome home;
	Settings(home, "music_db_dir=relative/music\n");
	std::string output;
	EXPECT_EQ(Start(&output), 0) << output;
	EXPECT_NE(output.find("LOAD DATABASE"), std::string::npos) << output;
}

// A display that cannot be opened is said, and the program runs on
// without one instead of failing.
TEST(StartupLibrary, WithoutADisplayItSaysSoAndRunsHeadless)
{
	TempHome home;
	ExitAfterStart();
	unsetenv("CANTOBOX_HEADLESS");
	// Copied into strings, since the pointers from getenv may not survive the changes below. An
	// empty string stands for a variable that was not set.
	std::string display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
	std::string wayland = getenv("WAYLAND_DISPLAY") ? getenv("WAYLAND_DISPLAY") : "";
	// No X server listens on this display (its socket is not there).
	setenv("DISPLAY", ":4021", 1);
	unsetenv("WAYLAND_DISPLAY");
	// Names the driver, so that SDL does not pick another one that could open.
	setenv("SDL_VIDEODRIVER", "x11", 1);
	std::string output;
	int status = RunCommand({std::string(CANTOBOX_BINARY_DIR) + "/cantobox"}, &output);
	// The environment belongs to the whole test process, so it is put back before the checks and
	// later tests do not inherit the dead display.
	unsetenv("SDL_VIDEODRIVER");
	if (display.empty())
		unsetenv("DISPLAY");
	else
		setenv("DISPLAY", display.c_str(), 1);
	if (!wayland.empty())
		setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
	EXPECT_EQ(status, 0) << output;
	EXPECT_NE(output.find("cantobox: the display did not open: "), std::string::npos) << output;
	EXPECT_NE(output.find("cantobox: no display could be opened, running headless\n"),
	          std::string::npos)
	    << output;
	EXPECT_NE(output.find("Cantobox: first frame drawn\n"), std::string::npos) << output;
}
