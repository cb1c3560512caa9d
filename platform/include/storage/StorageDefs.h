// Open modes and limits of the Storage Kit. The open modes are the POSIX
// open flags, so they combine with | as on BeOS.
#ifndef _STORAGE_DEFS_H
#define _STORAGE_DEFS_H

#include <SupportDefs.h>

#include <fcntl.h>
#include <limits.h>

#define B_FILE_NAME_LENGTH NAME_MAX + 1
#define B_PATH_NAME_LENGTH PATH_MAX
#define B_ATTR_NAME_LENGTH 256
#define B_MIME_TYPE_LENGTH 256

enum {
	B_READ_ONLY = O_RDONLY,
	B_WRITE_ONLY = O_WRONLY,
	B_READ_WRITE = O_RDWR,
	B_FAIL_IF_EXISTS = O_EXCL,
	B_CREATE_FILE = O_CREAT,
	B_ERASE_FILE = O_TRUNC,
	B_OPEN_AT_END = O_APPEND,
};

#endif
