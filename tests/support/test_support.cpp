/*
 * Gives tests a private place to work in and ways to run commands, wait and find shared data. The
 * classes change something in the constructor (a directory, the environment, the thread's
 * capabilities) and put it back in the destructor, so objects of one class must end in the reverse
 * order of their creation. The environment belongs to the whole process, while capabilities belong
 * to one thread, so WithoutFileOverride must end on the thread that made it. Setup that fails
 * throws, which fails the test at once, and the destructors ignore errors.
 */
#include "test_support.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace cantobox_test {

TempDir::TempDir()
{
	const char* base = std::getenv("TMPDIR");
	std::string pattern = std::string(base && *base ? base : "/tmp") + "/cantobox-test-XXXXXX";
	// mkdtemp() replaces the six X in place, so it needs a writable, null-terminated copy of the
	// pattern.
	std::vector<char> buffer(pattern.begin(), pattern.end());
	buffer.push_back('\0');
	if (!mkdtemp(buffer.data()))
		throw std::runtime_error("mkdtemp failed");
	fPath = buffer.data();
}

TempDir::~TempDir()
{
	// The calls below report errors here instead of throwing, which a destructor must not do.
	std::error_code ignored;
	// Make everything removable again, then remove it.
	for (auto it = std::filesystem::recursive_directory_iterator(
	         fPath, std::filesystem::directory_options::skip_permission_denied, ignored);
	     it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
		// chmod() follows links, so without this test a link could change the mode of a file
		// outside the tree. A directory is opened up here before the iterator descends into it on
		// the next increment.
		if (!it->is_symlink(ignored))
			chmod(it->path().c_str(), 0700);
	}
	// The iterator does not visit the top directory itself.
	chmod(fPath.c_str(), 0700);
	std::filesystem::remove_all(fPath, ignored);
}

TempHome::TempHome()
{
	const char* home = std::getenv("HOME");
	const char* xdg = std::getenv("XDG_CONFIG_HOME");
	// The flags tell an unset variable from an empty one, so the destructor can unset it again
	// instead of leaving it as "".
	fHadHome = home != nullptr;
	fHadXdg = xdg != nullptr;
	if (home)
		fOldHome = home;
	if (xdg)
		fOldXdg = xdg;
	setenv("HOME", fDir.Path().c_str(), 1);
	setenv("XDG_CONFIG_HOME", ConfigDir().c_str(), 1);
}

TempHome::~TempHome()
{
	if (fHadHome)
		setenv("HOME", fOldHome.c_str(), 1);
	else
		unsetenv("HOME");
	if (fHadXdg)
		setenv("XDG_CONFIG_HOME", fOldXdg.c_str(), 1);
	else
		unsetenv("XDG_CONFIG_HOME");
}

void WriteFile(const std::string& path, const std::string& content)
{
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	if (!out)
		throw std::runtime_error("cannot write " + path);
	out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string ReadFile(const std::string& path)
{
	// A file that cannot be opened reads as "", the same as an empty one; FileExists() tells them
	// apart.
	std::ifstream in(path, std::ios::binary);
	std::ostringstream data;
	data << in.rdbuf();
	return data.str();
}

bool FileExists(const std::string& path)
{
	struct stat st;
	// stat() follows links, so a link whose target is missing counts as absent.
	return stat(path.c_str(), &st) == 0;
}

int RunCommand(const std::vector<std::string>& argv, std::string* output)
{
	// Made before the fork: the child of a threaded process may not allocate
	// (another thread may have held the allocator's lock at the fork).
	std::vector<char*> args;
	for (const std::string& arg : argv)
		args.push_back(const_cast<char*>(arg.c_str()));
	// execvp() finds the end of the list by this null. The pointers lead into argv, which must
	// hold at least the program's name.
	args.push_back(nullptr);
	// Close-on-exec, so a child started by another thread meanwhile does not
	// keep this pipe open (its reader would wait for that child's end).
	int pipeFds[2];
	if (pipe2(pipeFds, O_CLOEXEC) != 0)
		return -1;
	pid_t pid = fork();
	if (pid < 0) {
		close(pipeFds[0]);
		close(pipeFds[1]);
		return -1;
	}
	if (pid == 0) {
		// The copies made by dup2() lack the close-on-exec flag, so they survive the exec while
		// both original pipe ends close.
		dup2(pipeFds[1], 1);
		dup2(pipeFds[1], 2);
		int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
		if (devNull >= 0)
			dup2(devNull, 0);
		execvp(args[0], args.data());
		// 127 is what a shell returns for a command it cannot find. _exit() skips the exit
		// handlers and the stdio buffers inherited from the parent.
		_exit(127);
	}
	// While the parent held this end open, the read loop would not see the end of the output.
	close(pipeFds[1]);
	std::string collected;
	char buffer[4096];
	ssize_t n;
	// The pipe is emptied before waiting: a child with more output than the pipe holds would
	// block, and waitpid() with it.
	while ((n = read(pipeFds[0], buffer, sizeof(buffer))) > 0)
		collected.append(buffer, static_cast<size_t>(n));
	close(pipeFds[0]);
	int status = 0;
	while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
	}
	if (output)
		*output = collected;
	// A child killed by a signal gives 128 plus its number, as in a shell: SIGKILL (9) gives 137.
	return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
	auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
	while (!condition()) {
		// The last look after the deadline counts a condition that came true while this thread
		// slept too long.
		if (std::chrono::steady_clock::now() > end)
			return condition();
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	return true;
}

std::string RealWorldDataDir()
{
	const char* dir = std::getenv("CANTOBOX_TESTDATA_DIR");
	return std::string(dir && *dir ? dir : CANTOBOX_TESTDATA_DIR) + "/real-world";
}

std::string RealWorldAbsence(const std::string& file)
{
	struct stat st;
	std::string dir = RealWorldDataDir();
	if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
		return "not tested: the shared real-world collection is absent (" + dir +
		       "; set CANTOBOX_TESTDATA_DIR)";
	if (!file.empty() && stat((dir + "/" + file).c_str(), &st) != 0)
		return "not tested: " + file + " is absent from the shared collection " + dir;
	return "";
}

bool TestDataRequired()
{
	const char* value = std::getenv("CANTOBOX_REQUIRE_TESTDATA");
	return value && std::string(value) == "1";
}

namespace {

bool GetCaps(__user_cap_data_struct data[2])
{
	// Version 3 of this interface spreads the capabilities over two 32-bit words, hence the array
	// of two; pid 0 means the calling thread.
	__user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
	return syscall(SYS_capget, &header, data) == 0;
}

bool SetCaps(__user_cap_data_struct data[2])
{
	__user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
	return syscall(SYS_capset, &header, data) == 0;
}

} // namespace

WithoutFileOverride::WithoutFileOverride() : fOldEffective{0, 0}, fChanged(false)
{
	__user_cap_data_struct data[2] = {};
	if (!GetCaps(data))
		return;
	fOldEffective[0] = data[0].effective;
	fOldEffective[1] = data[1].effective;
	// The three have the numbers 1, 2 and 3, so the mask is 2 + 4 + 8 = 14 and lies wholly in the
	// first word.
	const unsigned drop =
	    (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);
	if ((data[0].effective & drop) == 0)
		return;
	// Only the effective set shrinks. The permitted set keeps the rights, which is what lets the
	// destructor raise them again.
	data[0].effective &= ~drop;
	if (!SetCaps(data))
		throw std::runtime_error("capset failed");
	fChanged = true;
}

WithoutFileOverride::~WithoutFileOverride()
{
	if (!fChanged)
		return;
	// The current sets are read again so that just the effective words are replaced.
	__user_cap_data_struct data[2] = {};
	if (GetCaps(data)) {
		data[0].effective = fOldEffective[0];
		data[1].effective = fOldEffective[1];
		SetCaps(data);
	}
}

} // namespace cantobox_test
