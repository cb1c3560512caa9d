// A program started by a test as a child process: its standard output and
// error are collected line by line while it runs.
#ifndef CANTOBOX_CHILD_PROCESS_H
#define CANTOBOX_CHILD_PROCESS_H

#include <csignal>
#include <mutex>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace cantobox_test {

class ChildProcess {
public:
	ChildProcess() : fPid(-1), fOut(-1), fStatus(-1) {}
	~ChildProcess()
	{
		Stop();
		if (fReader.joinable())
			fReader.join();
		if (fOut >= 0)
			close(fOut);
	}
	ChildProcess(const ChildProcess&) = delete;
	ChildProcess& operator=(const ChildProcess&) = delete;

	// Starts program (no arguments) in directory cwd ("" keeps the test's).
	bool Start(const std::string& program, const std::string& cwd = "")
	{
		int fds[2];
		if (pipe(fds) != 0)
			return false;
		pid_t pid = fork();
		if (pid < 0)
			return false;
		if (pid == 0) {
			prctl(PR_SET_PDEATHSIG, SIGTERM);
			close(fds[0]);
			dup2(fds[1], 1);
			dup2(fds[1], 2);
			if (!cwd.empty() && chdir(cwd.c_str()) != 0)
				_exit(126);
			execl(program.c_str(), program.c_str(), (char*)nullptr);
			_exit(127);
		}
		close(fds[1]);
		fPid = pid;
		fOut = fds[0];
		fReader = std::thread([this] {
			std::string line;
			char c;
			while (read(fOut, &c, 1) == 1) {
				if (c != '\n') {
					line += c;
					continue;
				}
				std::lock_guard<std::mutex> guard(fLock);
				fLines.push_back(line);
				line.clear();
			}
		});
		return true;
	}

	// The first line beginning with prefix, waiting at most seconds; "" when
	// none came.
	std::string WaitForLine(const std::string& prefix, int seconds = 20)
	{
		for (int i = 0; i < seconds * 50; i++) {
			{
				std::lock_guard<std::mutex> guard(fLock);
				for (const std::string& l : fLines)
					if (l.compare(0, prefix.size(), prefix) == 0)
						return l;
			}
			usleep(20000);
		}
		return "";
	}

	std::string Output()
	{
		std::lock_guard<std::mutex> guard(fLock);
		std::string all;
		for (const std::string& l : fLines)
			all += l + "\n";
		return all;
	}

	bool Running()
	{
		if (fPid <= 0)
			return false;
		int status = 0;
		if (waitpid(fPid, &status, WNOHANG) == 0)
			return true;
		fStatus = status;
		fPid = -1;
		return false;
	}

	// Waits at most seconds for the program to end by itself; its exit code,
	// or -1 when it did not end (it is then killed) or died of a signal.
	int WaitForExit(int seconds = 20)
	{
		for (int i = 0; i < seconds * 50 && Running(); i++)
			usleep(20000);
		if (Running()) {
			Stop();
			return -1;
		}
		return WIFEXITED(fStatus) ? WEXITSTATUS(fStatus) : -1;
	}

	void Stop()
	{
		if (fPid <= 0)
			return;
		kill(fPid, SIGTERM);
		waitpid(fPid, &fStatus, 0);
		fPid = -1;
	}

private:
	pid_t fPid;
	int fOut;
	int fStatus;
	std::thread fReader;
	std::mutex fLock;
	std::vector<std::string> fLines;
};

} // namespace cantobox_test

#endif
