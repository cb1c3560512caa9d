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

// Title, artist, album and track of a file's tags, as they stand in the file
// (no version split off the title); found when some tag holds one of them.
struct jbx_ft_tags {
	YString title;
	YString artist;
	YString album;
	int32 track = 0;
	bool found = false;

	bool Complete() const
	{
		return !title.IsEmpty() && !artist.IsEmpty() && !album.IsEmpty() && track > 0;
	}
};

// Fills what tags still lacks from the tags the media decoder's demuxer reads
// (it sees what TagLib misses: a second ID3v2 tag, ID3v2 on APE, an Ogg file
// whose first stream is video). Texts are trimmed and valid UTF-8.
void jbx_ft_fill_media_tags(const char* path, jbx_ft_tags* tags);

// The tags of the file at path: TagLib's, completed by the demuxer's.
jbx_ft_tags jbx_ft_read_tags(const char* path);

#endif
