/*
 * Wraps one POSIX file descriptor together with its open mode and status. The constructors and the
 * other SetTo() forms hand a path to SetTo(path), which closes the old file first and keeps the
 * new descriptor only once all its checks have passed. A negative fFd means nothing is open, and
 * the I/O calls then return B_NO_INIT. System errors come back as a status through the same return
 * value as counts and positions.
 */
#include <File.h>

#include <AudioCD.h>
#include <Entry.h>

#include <fcntl.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

BFile::BFile() : fFd(-1), fMode(0), fStatus(B_NO_INIT) {}

BFile::BFile(const char* path, uint32 openMode) : fFd(-1), fMode(0), fStatus(B_NO_INIT)
{
	SetTo(path, openMode);
}

BFile::BFile(const entry_ref* ref, uint32 openMode) : fFd(-1), fMode(0), fStatus(B_NO_INIT)
{
	SetTo(ref, openMode);
}

BFile::BFile(const BEntry* entry, uint32 openMode) : fFd(-1), fMode(0), fStatus(B_NO_INIT)
{
	SetTo(entry, openMode);
}

BFile::~BFile()
{
	Unset();
}

status_t BFile::SetTo(const char* path, uint32 openMode)
{
	Unset();
	if (path == nullptr || *path == '\0')
		return fStatus = B_BAD_VALUE;
	int fd;
	// A signal can interrupt open(), which is no failure. The 0666 matters only when the mode
	// creates the file, and the umask still reduces it.
	do
		fd = open(path, static_cast<int>(openMode) | O_CLOEXEC, 0666);
	while (fd < 0 && errno == EINTR);
	if (fd < 0)
		return fStatus = errno_to_status(errno);
	struct stat st;
	// Opening a directory for reading succeeds on POSIX systems, so the type has to be checked on
	// the open descriptor.
	if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
		close(fd);
		return fStatus = B_IS_A_DIRECTORY;
	}
	// An audio disc's track is read from the disc when first opened.
	if ((openMode & O_ACCMODE) != O_WRONLY) {
		status_t status = BPrivate::ReadAudioDiscTrack(st.st_dev, st.st_ino);
		if (status != B_OK) {
			// fFd is not set yet, so Unset() would not close this descriptor later.
			close(fd);
			return fStatus = status;
		}
	}
	fFd = fd;
	fMode = openMode;
	return fStatus = B_OK;
}

status_t BFile::SetTo(const entry_ref* ref, uint32 openMode)
{
	if (ref == nullptr) {
		Unset();
		return fStatus = B_BAD_VALUE;
	}
	return SetTo(ref->path(), openMode);
}

status_t BFile::SetTo(const BEntry* entry, uint32 openMode)
{
	if (entry == nullptr || entry->InitCheck() != B_OK) {
		Unset();
		return fStatus = B_BAD_VALUE;
	}
	return SetTo(entry->EntryPath(), openMode);
}

void BFile::Unset()
{
	if (fFd >= 0)
		close(fFd);
	fFd = -1;
	fMode = 0;
	fStatus = B_NO_INIT;
}

bool BFile::IsReadable() const
{
	// The access mode is a value under O_ACCMODE, not a set of bits: O_RDONLY is 0 on Linux and
	// cannot be tested with a plain "and".
	return fFd >= 0 && (fMode & O_ACCMODE) != O_WRONLY;
}

bool BFile::IsWritable() const
{
	return fFd >= 0 && (fMode & O_ACCMODE) != O_RDONLY;
}

status_t BFile::GetSize(off_t* size) const
{
	if (size == nullptr)
		return B_BAD_VALUE;
	if (fFd < 0)
		return B_NO_INIT;
	struct stat st;
	if (fstat(fFd, &st) != 0)
		return errno_to_status(errno);
	*size = st.st_size;
	return B_OK;
}

status_t BFile::SetSize(off_t size)
{
	if (fFd < 0)
		return B_NO_INIT;
	if (ftruncate(fFd, size) != 0)
		return errno_to_status(errno);
	return B_OK;
}

ssize_t BFile::Read(void* buffer, size_t size)
{
	if (fFd < 0)
		return B_NO_INIT;
	if (buffer == nullptr && size > 0)
		return B_BAD_VALUE;
	// Only an interrupted call is repeated. A short count is returned as it is, so a caller that
	// needs the full size must loop.
	ssize_t n;
	do
		n = read(fFd, buffer, size);
	while (n < 0 && errno == EINTR);
	return n < 0 ? errno_to_status(errno) : n;
}

ssize_t BFile::Write(const void* buffer, size_t size)
{
	if (fFd < 0)
		return B_NO_INIT;
	if (buffer == nullptr && size > 0)
		return B_BAD_VALUE;
	ssize_t n;
	do
		n = write(fFd, buffer, size);
	while (n < 0 && errno == EINTR);
	return n < 0 ? errno_to_status(errno) : n;
}

ssize_t BFile::ReadAt(off_t position, void* buffer, size_t size)
{
	if (fFd < 0)
		return B_NO_INIT;
	if (buffer == nullptr && size > 0)
		return B_BAD_VALUE;
	// pread() leaves the file position alone, so this can be mixed with Read() and Seek().
	ssize_t n;
	do
		n = pread(fFd, buffer, size, position);
	while (n < 0 && errno == EINTR);
	return n < 0 ? errno_to_status(errno) : n;
}

ssize_t BFile::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (fFd < 0)
		return B_NO_INIT;
	if (buffer == nullptr && size > 0)
		return B_BAD_VALUE;
	ssize_t n;
	do
		n = pwrite(fFd, buffer, size, position);
	while (n < 0 && errno == EINTR);
	return n < 0 ? errno_to_status(errno) : n;
}

off_t BFile::Seek(off_t position, uint32 seekMode)
{
	if (fFd < 0)
		return B_NO_INIT;
	off_t result = lseek(fFd, position, static_cast<int>(seekMode));
	return result < 0 ? errno_to_status(errno) : result;
}

off_t BFile::Position() const
{
	if (fFd < 0)
		return B_NO_INIT;
	off_t result = lseek(fFd, 0, SEEK_CUR);
	return result < 0 ? errno_to_status(errno) : result;
}

status_t BFile::Sync()
{
	if (fFd < 0)
		return B_NO_INIT;
	return fsync(fFd) == 0 ? B_OK : errno_to_status(errno);
}
