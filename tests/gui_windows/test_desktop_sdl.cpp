// The desktop's view of the program's windows under a private Xvfb: the
// window class the desktop entry names and the program's icon.
#include "jbx_globals.h"
#include "jbx_gui_beos_app.h"
#include "jbx_gui_skin.h"
#include "jbx_utils_options.h"
#include "xvfb_support.h"

#include <Application.h>
#include <View.h>
#include <Window.h>
#include <server/DisplayServer.h>

#include <test_support.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::string Capture(const std::string& command)
{
	std::string out;
	FILE* pipe = popen(("timeout 10 " + command + " 2>&1").c_str(), "r");
	if (pipe == nullptr)
		return out;
	char buffer[4096];
	size_t n;
	while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
		out.append(buffer, n);
	pclose(pipe);
	return out;
}

std::string DesktopEntryValue(const std::string& key)
{
	std::ifstream in(std::string(CANTOBOX_SOURCE_DIR) + "/desktop/cantobox.desktop");
	std::string line;
	while (std::getline(in, line))
		if (line.compare(0, key.size() + 1, key + "=") == 0)
			return line.substr(key.size() + 1);
	return std::string();
}

} // namespace

TEST(DesktopWindow, TheMainWindowCarriesTheEntrysWindowClassTitleAndTheProgramIcon)
{
	unsetenv("CANTOBOX_HEADLESS");
	unsetenv("SDL_VIDEO_X11_WMCLASS");
	setenv("SDL_VIDEODRIVER", "x11", 1);
	xvfb_test::XvfbServer xvfb;
	if (!xvfb.Started())
		GTEST_SKIP() << "Xvfb could not be started here";

	std::string wmClass = DesktopEntryValue("StartupWMClass");
	ASSERT_EQ(wmClass, "Cantobox");
	EXPECT_FALSE(JBXSetApplicationIcon(YString("/nonexistent/icon.png")));

	// The program's own application and main window, with the build tree's
	// share directory: the application sets the icon from there.
	cantobox_test::TempHome home;
	JBXOptions options("/opt/cantobox/cantobox");
	options.SetStrValue("ShareDir", YString(CANTOBOX_BINARY_DIR) << "/share/jbx/");
	testing::internal::CaptureStdout();
	JBXBeOSApp app;
	testing::internal::GetCapturedStdout();
	ASSERT_FALSE(BPrivate::DisplayServer::Default()->IsHeadless());

	std::string classLine, iconLine, nameLine;
	std::thread user([&] {
		for (int i = 0; i < 100 && classLine.find("WM_CLASS(STRING)") == std::string::npos; i++) {
			usleep(50000);
			classLine = Capture("xprop -name Cantobox WM_CLASS");
		}
		nameLine = Capture("xprop -name Cantobox WM_NAME");
		iconLine = Capture("xprop -name Cantobox -notype -f _NET_WM_ICON 32c _NET_WM_ICON");
		be_app->PostMessage(B_QUIT_REQUESTED);
	});
	app.Run();
	user.join();

	EXPECT_NE(nameLine.find("\"Cantobox\""), std::string::npos) << nameLine;
	EXPECT_NE(classLine.find("\"" + wmClass + "\""), std::string::npos) << classLine;
	// _NET_WM_ICON starts with the width and the height of the image.
	EXPECT_EQ(iconLine.compare(0, 24, "_NET_WM_ICON = 128, 128,"), 0) << iconLine.substr(0, 80);
	delete _skin;
	_skin = nullptr;
	_opt = nullptr;
	BPrivate::DisplayServer::DestroyDefault();
}
