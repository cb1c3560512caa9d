/*
 * Translates positive errno values into status codes, merging some that callers need not tell
 * apart, such as EACCES with EPERM; a value not listed becomes B_ERROR.
 */
#include <Errors.h>
#include <SupportDefs.h>

status_t errno_to_status(int error)
{
	switch (error) {
		case 0:
			return B_OK;
		case ENOMEM:
			return B_NO_MEMORY;
		case EIO:
			return B_IO_ERROR;
		case EACCES:
		case EPERM:
			return B_PERMISSION_DENIED;
		case ENOENT:
			return B_ENTRY_NOT_FOUND;
		case EEXIST:
			return B_FILE_EXISTS;
		case ENAMETOOLONG:
			return B_NAME_TOO_LONG;
		case ENOTDIR:
			return B_NOT_A_DIRECTORY;
		case ENOTEMPTY:
			return B_DIRECTORY_NOT_EMPTY;
		case ENOSPC:
			return B_DEVICE_FULL;
		case EROFS:
			return B_READ_ONLY_DEVICE;
		case EISDIR:
			return B_IS_A_DIRECTORY;
		case EMFILE:
		case ENFILE:
			return B_NO_MORE_FDS;
		case ELOOP:
			return B_LINK_LIMIT;
		case EINVAL:
			return B_BAD_VALUE;
		case ETIMEDOUT:
			return B_TIMED_OUT;
		case EINTR:
			return B_INTERRUPTED;
		// On Linux EWOULDBLOCK has the same value, so a case of its own would be a duplicate label
		// and fail to compile.
		case EAGAIN:
			return B_WOULD_BLOCK;
		case EBUSY:
			return B_BUSY;
		case ENOTSUP:
			return B_UNSUPPORTED;
		case ENODATA:
			return B_ENTRY_NOT_FOUND;
		case ERANGE:
			return B_BUFFER_OVERFLOW;
		default:
			return B_ERROR;
	}
}
