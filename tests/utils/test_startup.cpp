// The real cantobox binary started with a temporary home.
#include "test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace cantobox_test;

namespace {

std::string BinaryDir()
{
	char buffer[PATH_MAX];
	return realpath(CANTOBOX_BINARY_DIR, buffer) ? buffer : CANTOBOX_BINARY_DIR;
}

// Runs argv from directory cwd and checks the settings file it leaves.
void StartAndCheck(const std::vector<std::string>& argv, const std::string& cwd)
{
	TempHome h;
	ExitAfterStart();
	char* old = getcwd(nullptr, 0);
	ASSERT_EQ(chdir(cwd.c_str()), 0);
	std::string output;
	int status = RunCommand(argv, &output);
	ASSERT_EQ(chdir(old), 0);
	free(old);
	EXPECT_EQ(status, 0) << output;
	std::string install = BinaryDir() + "/";
	std::string conf = ReadFile(h.ConfigDir() + "/cantobox/cantobox.conf");
	EXPECT_NE(conf.find("InstallDir=" + install + "\n"), std::string::npos) << conf;
	EXPECT_NE(conf.find("ShareDir=" + install + "share/jbx/\n"), std::string::npos) << conf;
	EXPECT_NE(conf.find("TempDir=/tmp/\n"), std::string::npos) << conf;
	// The share tree really is there.
	EXPECT_TRUE(FileExists(install + "share/jbx"));
}

} // namespace

TEST(Startup, AbsolutePath)
{
	TempDir elsewhere;
	StartAndCheck({BinaryDir() + "/cantobox"}, elsewhere.Path());
}

TEST(Startup, RelativePath)
{
	StartAndCheck({"../cantobox"}, BinaryDir() + "/share");
}

TEST(Startup, BareNameFoundThroughPath)
{
	TempDir elsewhere;
	std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
	setenv("PATH", (BinaryDir() + ":" + oldPath).c_str(), 1);
	StartAndCheck({"cantobox"}, elsewhere.Path());
	setenv("PATH", oldPath.c_str(), 1);
}

TEST(Startup, KeepsEarlierSettings)
{
	TempHome h;
	std::string dir = h.ConfigDir() + "/cantobox";
	ASSERT_EQ(RunCommand({"mkdir", "-p", dir}), 0);
	WriteFile(dir + "/cantobox.conf", "InstallDir=/stale/\nmusic_db_dir=/data/m\r\nlast=1");
	std::string output;
	ExitAfterStart();
	EXPECT_EQ(RunCommand({BinaryDir() + "/cantobox"}, &output), 0) << output;
	std::string conf = ReadFile(dir + "/cantobox.conf");
	// The directories are brought up to date, the other settings are kept, and
	// the main window's frame and the time display are saved when it closes.
	EXPECT_EQ(conf, "InstallDir=" + BinaryDir() + "/\nShareDir=" + BinaryDir() +
	                    "/share/jbx/\nTempDir=/tmp/\nWin_Height=550.000000\nWin_Left=100.000000\n"
	                    "Win_Top=100.000000\nWin_Width=800.000000\nlast=1\nmusic_db_dir=/data/m\n"
	                    "time_reverse=0\n");
}
