// The desktop's view of the program's windows under a private Xvfb: the
// window class the desktop entry names and the program's icon.
#include "jbx_gui_beos_app.h"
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

TEST(DesktopWindow, CarriesTheEntrysWindowClassAndTheProgramIcon)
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
	ASSERT_TRUE(
	    JBXSetApplicationIcon(YString(CANTOBOX_BINARY_DIR "/share/jbx/icons/cantobox.png")));

	BApplication app("application/x-vnd.JBX.Cantobox");
	ASSERT_FALSE(BPrivate::DisplayServer::Default()->IsHeadless());
	BWindow* window = new BWindow(BRect(40, 40, 339, 239), "Cantobox", B_TITLED_WINDOW, 0);
	window->AddChild(new BView(window->Bounds(), "view", B_FOLLOW_ALL, B_WILL_DRAW));
	window->Show();

	std::string classLine, iconLine;
	std::thread user([&] {
		for (int i = 0; i < 100 && classLine.find("WM_CLASS(STRING)") == std::string::npos; i++) {
			usleep(50000);
			classLine = Capture("xprop -name Cantobox WM_CLASS");
		}
		iconLine = Capture("xprop -name Cantobox -notype -f _NET_WM_ICON 32c _NET_WM_ICON");
		be_app->PostMessage(B_QUIT_REQUESTED);
	});
	app.Run();
	user.join();

	EXPECT_NE(classLine.find("\"" + wmClass + "\""), std::string::npos) << classLine;
	// _NET_WM_ICON starts with the width and the height of the image.
	EXPECT_EQ(iconLine.compare(0, 24, "_NET_WM_ICON = 128, 128,"), 0) << iconLine.substr(0, 80);
	BPrivate::DisplayServer::DestroyDefault();
}
