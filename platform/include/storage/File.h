// BFile: a regular file opened for reading and/or writing (the copy job of
// the converter). One descriptor, owned; not copyable. Not thread-safe: one
// thread uses a BFile at a time.
#ifndef _FILE_H
#define _FILE_H

#include <EntryRef.h>
#include <StorageDefs.h>

#include <stdio.h>

class BEntry;

class BFile {
public:
	BFile();
	// openMode: B_READ_ONLY, B_WRITE_ONLY or B_READ_WRITE, with any of
	// B_CREATE_FILE, B_ERASE_FILE, B_FAIL_IF_EXISTS, B_OPEN_AT_END.
	BFile(const char* path, uint32 openMode);
	BFile(const entry_ref* ref, uint32 openMode);
	BFile(const BEntry* entry, uint32 openMode);
	virtual ~BFile();

	BFile(const BFile&) = delete;
	BFile& operator=(const BFile&) = delete;

	status_t SetTo(const char* path, uint32 openMode);
	status_t SetTo(const entry_ref* ref, uint32 openMode);
	status_t SetTo(const BEntry* entry, uint32 openMode);
	void Unset();
	// B_OK when open; otherwise the error of the last SetTo (B_NO_INIT when
	// never set).
	status_t InitCheck() const { return fStatus; }

	bool IsReadable() const;
	bool IsWritable() const;

	status_t GetSize(off_t* size) const;
	status_t SetSize(off_t size);

	// One read or write system call (retried on EINTR): the number of bytes
	// transferred, which may be fewer than asked (0 at the end of the file),
	// or a negative error.
	ssize_t Read(void* buffer, size_t size);
	ssize_t Write(const void* buffer, size_t size);
	ssize_t ReadAt(off_t position, void* buffer, size_t size);
	ssize_t WriteAt(off_t position, const void* buffer, size_t size);

	// seekMode: SEEK_SET, SEEK_CUR or SEEK_END. Returns the new position or a
	// negative error.
	off_t Seek(off_t position, uint32 seekMode);
	off_t Position() const;

	// Flushes written data to the device.
	status_t Sync();

	int FD() const { return fFd; }

private:
	int fFd;
	uint32 fMode;
	status_t fStatus;
};

#endif
