// A private X server (Xvfb) for tests and benchmarks that need real windows,
// and reading its screen.
#ifndef CANTOBOX_XVFB_SUPPORT_H
#define CANTOBOX_XVFB_SUPPORT_H

#include "test_support.h"

#include <Bitmap.h>
#include <TranslationUtils.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cantobox_test {

// Starts Xvfb on a free display and points DISPLAY at it; stops it when
// the object goes away. Started() is false when no Xvfb could run.
class XvfbServer {
public:
	explicit XvfbServer(const char* screen = "1024x768x24") : fPid(-1)
	{
		if (access("/usr/bin/Xvfb", X_OK) != 0)
			return;
		// Xvfb picks a free display itself and writes its number to the pipe,
		// so tests starting servers at the same time never share one.
		int fds[2];
		if (pipe(fds) != 0)
			return;
		// The child only makes calls that do not allocate.
		std::string fd = std::to_string(fds[1]);
		pid_t pid = fork();
		if (pid < 0) {
			close(fds[0]);
			close(fds[1]);
			return;
		}
		if (pid == 0) {
			// Ends with the test even when the test dies.
			prctl(PR_SET_PDEATHSIG, SIGTERM);
			close(fds[0]);
			int null = open("/dev/null", O_WRONLY);
			if (null >= 0) {
				dup2(null, 1);
				dup2(null, 2);
			}
			execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen,
			      "-nolisten", "tcp", "-ac", (char*)nullptr);
			_exit(127);
		}
		close(fds[1]);
		// The server writes the number and a newline once it accepts clients;
		// one that says nothing for 20 seconds counts as not started.
		std::string number;
		char c;
		struct pollfd waitFor = {fds[0], POLLIN, 0};
		while (poll(&waitFor, 1, 20000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
			number += c;
		close(fds[0]);
		if (number.empty()) {
			kill(pid, SIGTERM);
			waitpid(pid, nullptr, 0);
			return;
		}
		fPid = pid;
		fDisplay = ":" + number;
		setenv("DISPLAY", fDisplay.c_str(), 1);
		std::printf("Xvfb runs on %s\n", fDisplay.c_str());
		std::fflush(stdout);
	}

	~XvfbServer()
	{
		if (fPid > 0) {
			kill(fPid, SIGTERM);
			waitpid(fPid, nullptr, 0);
		}
	}

	bool Started() const { return fPid > 0; }
	const std::string& Display() const { return fDisplay; }

private:
	pid_t fPid;
	std::string fDisplay;
};

// Runs an X client (xdotool, import) for at most 20 seconds, so a stuck
// client fails the test instead of hanging it.
inline int RunBounded(std::vector<std::string> argv)
{
	argv.insert(argv.begin(), {"timeout", "20"});
	return RunCommand(argv);
}

// The colour of the X screen at (x, y) as 0xRRGGBB, or ~0 when no
// screenshot could be taken; the screenshot goes to path.
inline uint32 ScreenColour(const std::string& path, int x, int y)
{
	if (RunBounded({"import", "-window", "root", "png:" + path}) != 0)
		return ~0u;
	std::unique_ptr<BBitmap> shot(BTranslationUtils::GetBitmap(path.c_str()));
	if (!shot || x >= shot->PixelWidth() || y >= shot->PixelHeight())
		return ~0u;
	const uint8* p = (const uint8*)shot->Bits() + y * shot->BytesPerRow() + x * 4;
	return ((uint32)p[2] << 16) | ((uint32)p[1] << 8) | p[0];
}

} // namespace cantobox_test

#endif
