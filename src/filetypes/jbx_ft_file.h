// Small helpers shared by the readers and writers of YMusicType.
#ifndef JBX_FT_FILE_H
#define JBX_FT_FILE_H

#include "jbx_utils_beos_string.h"

#include <SupportDefs.h>

// Size of the regular file at path, opened for reading without blocking on
// special files (a pipe or device named like a song must not hang the
// import). False when it is missing, unreadable or not a regular file.
bool jbx_ft_regular_file_size(const char* path, int64* size);

// text with every byte that is not part of valid UTF-8 replaced by U+FFFD
// (TagLib drops a whole string it cannot convert).
YString jbx_ft_valid_utf8(const YString& text);

#endif
