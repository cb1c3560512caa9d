// The real cantobox binary opens the library named by "music_db_dir".
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

using namespace cantobox_test;

namespace {

int Start(std::string* output)
{
	ExitAfterStart();
	return RunCommand({std::string(CANTOBOX_BINARY_DIR) + "/cantobox"}, output);
}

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
	Settings(home, "music_db_dir=" + lib + "//\nmusic_max_id=3\n");
	std::string output;
	EXPECT_EQ(Start(&output), 0) << output;
	EXPECT_NE(output.find("LOAD DATABASE\nLOAD DATABASE: LOADED!\n"), std::string::npos) << output;
	// The song's ID raised the counter; nothing else was written.
	EXPECT_NE(ReadFile(home.ConfigDir() + "/cantobox/cantobox.conf").find("music_max_id=9\n"),
	          std::string::npos);
	EXPECT_FALSE(FileExists(home.Home() + "/Musics"));
}

TEST(StartupLibrary, WithoutALibraryFileMakesTheDefaultDirectory)
{
	TempHome home;
	std::string output;
	EXPECT_EQ(Start(&output), 0) << output;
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
