#include "jbx_mc_tool_process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Moves fd to a number of at least 10 (so the dup2 calls of the child cannot
// overwrite one another), keeping close-on-exec.
int lift_fd(int fd)
{
	if (fd < 0 || fd >= 10)
		return fd;
	int lifted = fcntl(fd, F_DUPFD_CLOEXEC, 10);
	close(fd);
	return lifted;
}

void close_fd(int& fd)
{
	if (fd >= 0)
		close(fd);
	fd = -1;
}

} // namespace

JBXToolProcess::JBXToolProcess()
    : fPid(-1), fReaped(true), fErrorFD(-1), fStatusFD(-1), fWaitStatus(-1)
{
}

JBXToolProcess::~JBXToolProcess()
{
	close_fd(fErrorFD);
	bool running;
	{
		std::lock_guard<std::mutex> guard(fLock);
		running = !fReaped;
	}
	if (running) {
		Signal(SIGKILL);
		Wait();
	}
	close_fd(fStatusFD);
}

YString JBXToolProcess::Script(const std::vector<YString>& stages)
{
	// Each shell catches SIGTERM (a caught signal is reset for the tools it
	// starts), so that a stop ends the tools while every shell stays to reap
	// its own child: no process of the job is left to init.
	YString script("trap : TERM; ");
	for (size_t i = 0; i < stages.size(); i++) {
		if (i > 0)
			script << " | ";
		// The tool itself does not get descriptor 3.
		script << "{ trap : TERM; " << stages[i] << " 3>&-; echo \"" << static_cast<int>(i + 1)
		       << " $?\" >&3; }";
	}
	return script;
}

bool JBXToolProcess::Start(const char* script, bool quietOutput)
{
	if (fPid > 0)
		return false;
	int errorPipe[2], statusPipe[2];
	if (pipe2(errorPipe, O_CLOEXEC) != 0)
		return false;
	if (pipe2(statusPipe, O_CLOEXEC) != 0) {
		close(errorPipe[0]);
		close(errorPipe[1]);
		return false;
	}
	for (int* fd : {&errorPipe[0], &errorPipe[1], &statusPipe[0], &statusPipe[1]})
		*fd = lift_fd(*fd);
	int devNull = lift_fd(open("/dev/null", O_RDWR | O_CLOEXEC));
	if (errorPipe[0] < 0 || errorPipe[1] < 0 || statusPipe[0] < 0 || statusPipe[1] < 0 ||
	    devNull < 0) {
		for (int fd : {errorPipe[0], errorPipe[1], statusPipe[0], statusPipe[1], devNull})
			if (fd >= 0)
				close(fd);
		return false;
	}

	std::lock_guard<std::mutex> guard(fLock);
	pid_t pid = fork();
	if (pid == 0) {
		// Only async-signal-safe calls from here on.
		setpgid(0, 0);
		sigset_t none;
		sigemptyset(&none);
		sigprocmask(SIG_SETMASK, &none, nullptr);
		struct sigaction dfl;
		memset(&dfl, 0, sizeof(dfl));
		dfl.sa_handler = SIG_DFL;
		for (int sig : {SIGPIPE, SIGTERM, SIGINT, SIGQUIT, SIGHUP, SIGXFSZ})
			sigaction(sig, &dfl, nullptr);
		if (dup2(devNull, 0) < 0 || (quietOutput && dup2(devNull, 1) < 0) ||
		    dup2(errorPipe[1], 2) < 0 || dup2(statusPipe[1], 3) < 0)
			_exit(127);
		// Nothing else of the program reaches the tools.
		close_range(4, ~0U, 0);
		execl("/bin/sh", "sh", "-c", script, static_cast<char*>(nullptr));
		_exit(127);
	}
	close(errorPipe[1]);
	close(statusPipe[1]);
	close(devNull);
	if (pid < 0) {
		close(errorPipe[0]);
		close(statusPipe[0]);
		return false;
	}
	// Also here, so that a signal sent before the child ran reaches the group.
	setpgid(pid, pid);
	fPid = pid;
	fReaped = false;
	fErrorFD = errorPipe[0];
	fStatusFD = statusPipe[0];
	return true;
}

void JBXToolProcess::Signal(int sig)
{
	std::lock_guard<std::mutex> guard(fLock);
	if (fPid > 0 && !fReaped) {
		// The group exists once the child or the parent has set it.
		if (kill(-fPid, sig) != 0)
			kill(fPid, sig);
	}
}

bool JBXToolProcess::Wait()
{
	close_fd(fErrorFD);
	{
		std::lock_guard<std::mutex> guard(fLock);
		if (fPid <= 0 || fReaped)
			return fWaitStatus == 0;
	}
	int status = 0;
	pid_t result;
	do
		result = waitpid(fPid, &status, 0);
	while (result < 0 && errno == EINTR);
	{
		std::lock_guard<std::mutex> guard(fLock);
		fReaped = true;
		fWaitStatus = result == fPid ? status : -1;
	}
	// Every writer of the record pipe is gone once its reader sees the end;
	// a tool that left a process behind keeps it open, so do not wait for it.
	if (fStatusFD >= 0) {
		int flags = fcntl(fStatusFD, F_GETFL);
		fcntl(fStatusFD, F_SETFL, flags | O_NONBLOCK);
		char buffer[256];
		ssize_t count;
		while (fRecords.size() < 4096 && ((count = read(fStatusFD, buffer, sizeof(buffer))) > 0 ||
		                                  (count < 0 && errno == EINTR)))
			if (count > 0)
				fRecords.append(buffer, static_cast<size_t>(count));
		close_fd(fStatusFD);
	}
	return WIFEXITED(fWaitStatus) && WEXITSTATUS(fWaitStatus) == 0 && fWaitStatus != -1;
}

bool JBXToolProcess::StagesSucceeded(int stages) const
{
	std::vector<int> seen(static_cast<size_t>(stages) + 1, 0);
	size_t start = 0;
	while (start < fRecords.size()) {
		size_t end = fRecords.find('\n', start);
		if (end == std::string::npos)
			return false;
		std::string record = fRecords.substr(start, end - start);
		start = end + 1;
		char* rest = nullptr;
		long stage = strtol(record.c_str(), &rest, 10);
		if (rest == record.c_str() || *rest != ' ' || stage < 1 || stage > stages)
			return false;
		const char* statusText = rest + 1;
		long status = strtol(statusText, &rest, 10);
		if (rest == statusText || *rest != '\0' || status != 0)
			return false;
		seen[static_cast<size_t>(stage)]++;
	}
	for (int stage = 1; stage <= stages; stage++)
		if (seen[static_cast<size_t>(stage)] != 1)
			return false;
	return true;
}
