// The widget demo end to end: real SDL windows on a private Xvfb, driven by
// a real X pointer (xdotool). A header click sorts the song list and a drag
// moves a row from one list to the other; the demo reports both on its
// standard output, and screenshots go to build/screenshots/demo/.
#include "child_process.h"
#include "xvfb_support.h"

#include <OS.h>

#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string ShotDir()
{
	std::string dir = std::string(CANTOBOX_BINARY_DIR) + "/screenshots";
	mkdir(dir.c_str(), 0755);
	dir += "/demo";
	mkdir(dir.c_str(), 0755);
	return dir;
}

void Xdo(std::vector<std::string> args)
{
	args.insert(args.begin(), "xdotool");
	cantobox_test::RunBounded(args);
	usleep(150000);
}

} // namespace

TEST(DemoSDL, AClickSortsAndADragMovesRowsBetweenLists)
{
	cantobox_test::XvfbServer xvfb("1280x1024x24");
	if (!xvfb.Started())
		GTEST_SKIP() << "Xvfb could not be started here";
	if (access("/usr/bin/xdotool", X_OK) != 0)
		GTEST_SKIP() << "xdotool is not installed";
	cantobox_test::TempHome home;
	unsetenv("CANTOBOX_HEADLESS");
	setenv("SDL_VIDEODRIVER", "x11", 1);
	setenv("SDL_AUDIODRIVER", "dummy", 1);

	cantobox_test::ChildProcess demo;
	ASSERT_TRUE(demo.Start(std::string(CANTOBOX_BINARY_DIR) + "/cantobox_demo"));
	ASSERT_NE(demo.WaitForLine("ready"), "") << demo.Output();

	// The window's content starts at (40, 40); the song list at (10, 50)
	// in it, its header on top, then the rows.
	std::string dir = ShotDir();
	std::string probe = dir + "/probe.png";
	bool shown = false;
	for (int i = 0; i < 100 && !shown; i++) {
		shown = cantobox_test::ScreenColour(probe, 40 + 10 + 25, 40 + 50 + 5) == 0xd8d8d8;
		if (!shown)
			usleep(100000);
	}
	ASSERT_TRUE(shown) << "the song list's header is on the X screen";
	unlink(probe.c_str());
	cantobox_test::RunBounded({"import", "-window", "root", "png:" + dir + "/demo_start.png"});

	// Title header: after the number column (37) and two columns of 150.
	Xdo({"mousemove", "450", "97"});
	Xdo({"click", "1"});
	std::string sorted = demo.WaitForLine("sorted JBX_DEMO_SONGS");
	EXPECT_EQ(sorted.rfind("sorted JBX_DEMO_SONGS by column 2 ascending, first: ", 0), 0u)
	    << demo.Output();
	EXPECT_NE(sorted.find("first: Gold"), std::string::npos) << sorted;
	usleep(300000);
	cantobox_test::RunBounded({"import", "-window", "root", "png:" + dir + "/demo_sorted.png"});

	// Drag the first row of the upper small list into the lower one. The
	// upper list's rows start at y 40 + 50 + 16, the lower one's at
	// 40 + 370 + 16.
	Xdo({"mousemove", "760", "115"});
	Xdo({"mousedown", "1"});
	Xdo({"mousemove", "765", "118"});
	Xdo({"mousemove", "765", "300"});
	Xdo({"mousemove", "760", "440"});
	Xdo({"mouseup", "1"});
	std::string moved = demo.WaitForLine("moved");
	EXPECT_EQ(moved, "moved 1 rows from JBX_DEMO_LEFT to JBX_DEMO_RIGHT (JBX_DEMO_LEFT: 5 rows, "
	                 "JBX_DEMO_RIGHT: 7 rows)")
	    << demo.Output();
	usleep(300000);
	cantobox_test::RunBounded({"import", "-window", "root", "png:" + dir + "/demo_dragged.png"});
	EXPECT_TRUE(demo.Running()) << demo.Output();
	demo.Stop();
}
