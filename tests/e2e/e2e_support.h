// Helpers of the end-to-end tests: the real program on a private Xvfb,
// driven with xdotool; screenshots of the whole screen go to
// build/screenshots/e2e/.
#pragma once

#include "test_support.h"
#include "xvfb_support.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace cantobox_test {

inline std::string ShotDir()
{
	std::string dir = std::string(CANTOBOX_BINARY_DIR) + "/screenshots";
	mkdir(dir.c_str(), 0755);
	dir += "/e2e";
	mkdir(dir.c_str(), 0755);
	return dir;
}

inline void Shot(const std::string& name)
{
	RunBounded({"import", "-window", "root", "png:" + ShotDir() + "/" + name + ".png"});
}

inline void Xdo(std::vector<std::string> args, int settleMs = 250)
{
	args.insert(args.begin(), "xdotool");
	RunBounded(args);
	usleep(settleMs * 1000);
}

inline std::string XdoOutput(std::vector<std::string> args)
{
	args.insert(args.begin(), {"timeout", "20", "xdotool"});
	std::string out;
	if (RunCommand(args, &out) != 0)
		return "";
	return out;
}

struct Geometry {
	int x = -1, y = -1, width = 0, height = 0;
	bool Valid() const { return width > 0; }
};

inline Geometry GeometryOf(const std::string& id)
{
	Geometry g;
	std::istringstream shell(XdoOutput({"getwindowgeometry", "--shell", id}));
	std::string line;
	while (std::getline(shell, line)) {
		size_t eq = line.find('=');
		if (eq == std::string::npos)
			continue;
		int value = std::atoi(line.c_str() + eq + 1);
		std::string key = line.substr(0, eq);
		if (key == "X")
			g.x = value;
		else if (key == "Y")
			g.y = value;
		else if (key == "WIDTH")
			g.width = value;
		else if (key == "HEIGHT")
			g.height = value;
	}
	return g;
}

// The geometries of every visible window whose title is exactly title.
inline std::vector<Geometry> Windows(const std::string& title)
{
	std::vector<Geometry> found;
	std::istringstream list(XdoOutput({"search", "--onlyvisible", "--name", "^" + title + "$"}));
	std::string id;
	while (list >> id) {
		Geometry g = GeometryOf(id);
		if (g.Valid())
			found.push_back(g);
	}
	return found;
}

// The geometry of the visible window whose title is exactly title.
inline Geometry Window(const std::string& title)
{
	std::istringstream list(XdoOutput({"search", "--onlyvisible", "--name", "^" + title + "$"}));
	std::string id;
	if (!(list >> id))
		return Geometry();
	return GeometryOf(id);
}

// A program starting on a machine busy with other tests (two cores, the
// encoders of another run) may take long before its first window shows.
const int kProgramStartSeconds = 60;

inline Geometry WaitForWindow(const std::string& title, int seconds = 20)
{
	Geometry g;
	WaitUntil(
	    [&] {
		    g = Window(title);
		    return g.Valid();
	    },
	    seconds * 1000);
	return g;
}

inline void Click(int x, int y, int button = 1)
{
	Xdo({"mousemove", std::to_string(x), std::to_string(y)}, 150);
	Xdo({"click", std::to_string(button)});
}

inline void DoubleClick(int x, int y)
{
	Xdo({"mousemove", std::to_string(x), std::to_string(y)}, 150);
	Xdo({"click", "--repeat", "2", "--delay", "80", "1"});
}

// What a window manager does on a click: the window takes the keyboard
// focus (Xvfb has no window manager).
inline void Focus(const std::string& title)
{
	Xdo({"search", "--onlyvisible", "--name", "^" + title + "$", "windowfocus", "--sync"}, 150);
}

// A popup menu is a window of its own: keys go to it once it is there, and
// the next step waits until it has gone (else that step's menu may be taken
// for this one).
inline void MenuKeys(const std::vector<std::string>& keys)
{
	WaitForWindow("menu", 10);
	for (const std::string& key : keys)
		Xdo({"key", key}, 150);
	WaitUntil([] { return !Window("menu").Valid(); }, 10000);
}

inline void Keys(const std::vector<std::string>& keys)
{
	for (const std::string& key : keys)
		Xdo({"key", key}, 150);
}

inline std::string SettingsValue(const std::string& conf, const std::string& key)
{
	std::istringstream in(conf);
	std::string line;
	while (std::getline(in, line))
		if (line.compare(0, key.size() + 1, key + "=") == 0)
			return line.substr(key.size() + 1);
	return "";
}

} // namespace cantobox_test
