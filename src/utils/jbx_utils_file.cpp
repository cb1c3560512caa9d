/*
 * Replaces a file so that a reader finds either the old content or the new, never a half-written
 * mix. Open creates a temporary file beside the target, Write fills it, and Commit syncs, closes
 * and renames it over the target; the calls must come in that order. A failed step prints the
 * failure line, removes the temporary file and makes the later steps fail too. Destroying the
 * object without a successful Commit also removes the temporary file.
 */
#include "jbx_utils_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string DirectoryOf(const std::string& path)
{
	size_t slash = path.rfind('/');
	if (slash == std::string::npos)
		return ".";
	return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path)
{
	size_t slash = path.rfind('/');
	return slash == std::string::npos ? path : path.substr(slash + 1);
}

// path with the symbolic links of its last component followed (a link to a
// file that does not exist yet gives the path where it would be).
std::string FollowLinks(std::string path)
{
	// The limit ends a cycle of links; the stat in Open then fails on the returned path and the
	// write is refused.
	for (int hops = 0; hops < 40; hops++) {
		struct stat st;
		if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
			return path;
		char link[PATH_MAX];
		ssize_t n = ::readlink(path.c_str(), link, sizeof(link) - 1);
		if (n <= 0)
			return path;
		std::string to(link, static_cast<size_t>(n));
		// A relative link counts from the directory holding it: "/cfg/a" pointing to "b" gives
		// "/cfg/b".
		path = to[0] == '/' ? to : DirectoryOf(path) + "/" + to;
	}
	return path;
}

// "<base>.tmp-<pid>-<n>": the pid, or 0 when name is not such a name.
long TempOwner(const std::string& name, const std::string& base)
{
	// With base "songs", "songs.tmp-812-3" gives 812, while "songs.tmp-812" and "songs.tmp-812-3x"
	// give 0. The strict match keeps the cleanup away from files that merely look similar.
	std::string prefix = base + ".tmp-";
	if (name.compare(0, prefix.size(), prefix) != 0)
		return 0;
	const char* p = name.c_str() + prefix.size();
	char* end = nullptr;
	long pid = std::strtol(p, &end, 10);
	if (end == p || *end != '-' || pid <= 0)
		return 0;
	const char* q = end + 1;
	std::strtoul(q, &end, 10);
	if (end == q || *end != '\0')
		return 0;
	return pid;
}

// Removes the temporary files of base in dir whose writer no longer runs.
void RemoveStaleTemps(const std::string& dir, const std::string& base)
{
	DIR* d = ::opendir(dir.c_str());
	if (!d)
		return;
	long self = static_cast<long>(::getpid());
	while (struct dirent* entry = ::readdir(d)) {
		long pid = TempOwner(entry->d_name, base);
		// Files of this process may still be in use by another YAtomicFile. A pid above INT_MAX
		// could change in the cast to pid_t and name some other process.
		if (pid == 0 || pid == self || pid > INT_MAX)
			continue;
		// Signal 0 sends nothing and only tests for the process. A failure other than ESRCH, such
		// as a lack of permission, means it may be running, so its file stays.
		if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
			::unlinkat(::dirfd(d), entry->d_name, 0);
	}
	::closedir(d);
}

std::atomic<unsigned> sTempCounter{0};

} // namespace

YFileDescriptor::~YFileDescriptor()
{
	Close();
}

YFileDescriptor::YFileDescriptor(YFileDescriptor&& other) noexcept : fFd(other.Release()) {}

YFileDescriptor& YFileDescriptor::operator=(YFileDescriptor&& other) noexcept
{
	if (this != &other)
		Reset(other.Release());
	return *this;
}

int YFileDescriptor::Release()
{
	int fd = fFd;
	fFd = -1;
	return fd;
}

bool YFileDescriptor::Close()
{
	// Ownership is given up before closing, so a failed close is not repeated on a number that may
	// already be reused.
	int fd = Release();
	return fd < 0 || ::close(fd) == 0;
}

void YFileDescriptor::Reset(int fd)
{
	Close();
	fFd = fd;
}

bool write_all(int fd, const void* data, size_t size)
{
	const char* bytes = static_cast<const char*>(data);
	size_t done = 0;
	while (done < size) {
		ssize_t n = ::write(fd, bytes + done, size - done);
		if (n < 0) {
			if (errno == EINTR)
				continue;
			return false;
		}
		// A write may take only part of the data, say 4096 of 10000 bytes; the next round
		// continues from there.
		done += static_cast<size_t>(n);
	}
	return true;
}

YAtomicFile::YAtomicFile(const YString& path, const YString& failureLine)
    : fPath(path), fFailureLine(failureLine), fFailed(false), fCommitted(false)
{
}

YAtomicFile::~YAtomicFile()
{
	if (!fCommitted)
		Abort();
}

bool YAtomicFile::Report()
{
	// Abort sets fFailed, so the line is printed for the first failure only.
	if (!fFailed) {
		std::fputs(fFailureLine.String(), stdout);
		std::fputc('\n', stdout);
		std::fflush(stdout);
	}
	Abort();
	return false;
}

void YAtomicFile::Abort()
{
	fFailed = true;
	fFile.Close();
	if (fTemp.Length() > 0)
		::unlink(fTemp.String());
	fTemp = "";
}

void YAtomicFile::Fail()
{
	Report();
}

bool YAtomicFile::Open()
{
	if (fFailed || fCommitted || fFile.IsValid())
		return Report();
	// A rename would replace a symbolic link itself, so the file it leads to is made the target
	// and the link survives.
	std::string target = FollowLinks(fPath.StdString());
	fTarget = YString(target.c_str());

	bool hadFile = false;
	struct stat old;
	if (::stat(target.c_str(), &old) == 0) {
		if (!S_ISREG(old.st_mode))
			return Report();
		// The old file must be one the process may write, as when it would
		// be rewritten in place.
		YFileDescriptor probe(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
		// The probe opens without truncating, and fstat takes owner and mode from the file
		// actually opened.
		if (!probe.IsValid() || ::fstat(probe.Get(), &old) != 0)
			return Report();
		hadFile = true;
	} else if (errno != ENOENT) {
		return Report();
	}

	std::string dir = DirectoryOf(target);
	std::string base = BaseOf(target);
	RemoveStaleTemps(dir, base);
	// The temporary file shares the target's directory because a rename cannot cross file systems.
	std::string prefix = dir + "/" + base + ".tmp-" + std::to_string(::getpid()) + "-";
	for (int attempt = 0; attempt < 100 && !fFile.IsValid(); attempt++) {
		std::string temp = prefix + std::to_string(++sTempCounter);
		int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0664);
		if (fd >= 0) {
			fFile.Reset(fd);
			fTemp = YString(temp.c_str());
		} else if (errno != EEXIST) {
			break;
		}
	}
	if (!fFile.IsValid())
		return Report();
	if (hadFile) {
		struct stat now;
		if (::fstat(fFile.Get(), &now) == 0 &&
		    (now.st_uid != old.st_uid || now.st_gid != old.st_gid)) {
			// Only where allowed (root, or a group of the user's own).
			if (::fchown(fFile.Get(), old.st_uid, old.st_gid) != 0)
				(void)::fchown(fFile.Get(), static_cast<uid_t>(-1), old.st_gid);
		}
		// The mode is set after the owner, since a change of owner can clear the set-user-ID and
		// set-group-ID bits.
		if (::fchmod(fFile.Get(), old.st_mode & 07777) != 0)
			return Report();
	}
	return true;
}

bool YAtomicFile::Write(const void* data, size_t size)
{
	if (fFailed || !fFile.IsValid())
		return Report();
	if (!write_all(fFile.Get(), data, size))
		return Report();
	return true;
}

bool YAtomicFile::Commit()
{
	if (fFailed || !fFile.IsValid())
		return Report();
	// The data must reach the disk before the rename, or a power loss could leave the target name
	// on an incomplete file.
	if (::fsync(fFile.Get()) != 0 || !fFile.Close())
		return Report();
	if (::rename(fTemp.String(), fTarget.String()) != 0)
		return Report();
	fTemp = "";
	fCommitted = true;
	// The rename itself reaches the disk with the directory.
	YFileDescriptor dir(
	    ::open(DirectoryOf(fTarget.StdString()).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
	// The new content is already in place, so the result stays true whatever happens here.
	if (dir.IsValid())
		::fsync(dir.Get());
	return true;
}

bool replace_file_atomically(const YString& path, const std::string& data,
                             const YString& failureLine)
{
	YAtomicFile file(path, failureLine);
	return file.Open() && file.Write(data) && file.Commit();
}
