// A private X server (Xvfb) for tests and benchmarks that need real windows.
#ifndef CANTOBOX_XVFB_SUPPORT_H
#define CANTOBOX_XVFB_SUPPORT_H

#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace xvfb_test {

// Starts Xvfb on a free display and points DISPLAY at it; stops it when
// the object goes away. Started() is false when no Xvfb could run.
class XvfbServer {
public:
	explicit XvfbServer(const char* screen = "1024x768x24") : fPid(-1)
	{
		if (access("/usr/bin/Xvfb", X_OK) != 0)
			return;
		for (int display = 91; display < 160; display++) {
			std::string lock = "/tmp/.X" + std::to_string(display) + "-lock";
			std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
			struct stat st;
			if (stat(lock.c_str(), &st) == 0 || stat(socket.c_str(), &st) == 0)
				continue;
			std::string name = ":" + std::to_string(display);
			pid_t pid = fork();
			if (pid == 0) {
				// Ends with the test even when the test dies.
				prctl(PR_SET_PDEATHSIG, SIGTERM);
				int null = open("/dev/null", O_WRONLY);
				if (null >= 0) {
					dup2(null, 1);
					dup2(null, 2);
				}
				execl("/usr/bin/Xvfb", "Xvfb", name.c_str(), "-screen", "0", screen,
					"-nolisten", "tcp", "-ac", (char*)nullptr);
				_exit(127);
			}
			if (pid < 0)
				return;
			// Ready once its socket exists; gone if another server won the number.
			for (int i = 0; i < 500; i++) {
				if (stat(socket.c_str(), &st) == 0) {
					fPid = pid;
					fDisplay = name;
					setenv("DISPLAY", name.c_str(), 1);
					usleep(100000);
					return;
				}
				int status;
				if (waitpid(pid, &status, WNOHANG) == pid)
					break;
				usleep(10000);
			}
			if (fPid < 0) {
				kill(pid, SIGTERM);
				waitpid(pid, nullptr, 0);
			}
		}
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

} // namespace xvfb_test

#endif
