// Owned file descriptors and whole-file replacement. Every file that the
// program rewrites (settings, library, playlists, filters, converted songs)
// goes through YAtomicFile, so that a crash, a kill or a full disk leaves
// either the old file or the new one, never a part.
#ifndef JBX_UTILS_FILE_H
#define JBX_UTILS_FILE_H

#include "jbx_utils_beos_string.h"

#include <sys/types.h>

#include <cstddef>
#include <string>

// An open file descriptor, closed when the object goes away.
class YFileDescriptor {
public:
	explicit YFileDescriptor(int fd = -1) : fFd(fd) {}
	~YFileDescriptor();
	YFileDescriptor(YFileDescriptor&& other) noexcept;
	YFileDescriptor& operator=(YFileDescriptor&& other) noexcept;
	YFileDescriptor(const YFileDescriptor&) = delete;
	YFileDescriptor& operator=(const YFileDescriptor&) = delete;

	int Get() const { return fFd; }
	bool IsValid() const { return fFd >= 0; }
	// Gives the descriptor up without closing it.
	int Release();
	// Closes the descriptor now (and takes fd, when given); false when close
	// reported an error, which can mean lost data.
	bool Close();
	void Reset(int fd = -1);

private:
	int fFd;
};

// Writes all of size bytes, retrying after interruptions; false on an error.
bool write_all(int fd, const void* data, size_t size);

// Replaces one file as a whole. Open checks the file and creates a
// temporary file beside it (a unique name, created exclusively); the caller
// writes the new content through Write or FD (or an outside tool writes to
// TempPath); Commit flushes it to disk, renames it over the file and flushes
// the directory.
//
// A symbolic link stays a link: the file it points to is replaced. The old
// file's permission bits (and owner, where the process may set it) carry
// over; a new file gets 0664 less the umask. A file that exists but is not
// a regular file, or that the process may not write, is left alone: Open
// fails. Temporary files of this file left behind by a process that no
// longer runs are removed by Open.
//
// The first failure (of Open, Write, Commit, or one reported through Fail)
// prints failureLine as one line on standard output, removes the temporary
// file and leaves the old file as it was; later calls fail without another
// line. Destroying an uncommitted YAtomicFile removes its temporary file
// and prints nothing.
class YAtomicFile {
public:
	YAtomicFile(const YString& path, const YString& failureLine);
	~YAtomicFile();
	YAtomicFile(const YAtomicFile&) = delete;
	YAtomicFile& operator=(const YAtomicFile&) = delete;

	bool Open();
	// The temporary file's descriptor and path (-1 and empty unless open).
	int FD() const { return fFile.Get(); }
	const YString& TempPath() const { return fTemp; }
	// The file that is replaced: path with its symbolic links followed.
	const YString& Target() const { return fTarget; }

	bool Write(const void* data, size_t size);
	bool Write(const std::string& data) { return Write(data.data(), data.size()); }
	bool Commit();
	// The caller's own write failed: report it and drop the temporary file.
	void Fail();
	// Drops the temporary file silently; the old file stays.
	void Abort();

private:
	bool Report();

	YString fPath;
	YString fFailureLine;
	YString fTarget;
	YString fTemp;
	YFileDescriptor fFile;
	bool fFailed;
	bool fCommitted;
};

// Replaces path by data through YAtomicFile; false (failureLine printed)
// when the file could not be replaced.
bool replace_file_atomically(const YString& path, const std::string& data,
                             const YString& failureLine);

#endif
