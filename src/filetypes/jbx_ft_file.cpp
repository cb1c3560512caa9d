/*
 * Checks that a path is a regular file and gives its size, and repairs text that is not valid
 * UTF-8.
 */
#include "jbx_ft_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool jbx_ft_regular_file_size(const char* path, int64* size)
{
	int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0)
		return false;
	struct stat st;
	// Asked of the open descriptor, not the path, so type and size belong to the file that was
	// opened.
	bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
	close(fd);
	if (ok)
		*size = st.st_size;
	return ok;
}

YString jbx_ft_valid_utf8(const YString& text)
{
	const std::string& s = text.StdString();
	std::string out;
	out.reserve(s.size());
	size_t i = 0;
	while (i < s.size()) {
		unsigned char c = static_cast<unsigned char>(s[i]);
		size_t need = 0;
		uint32 min = 0, code = 0;
		if (c < 0x80) {
			out += static_cast<char>(c);
			i++;
			continue;
		} else if ((c & 0xe0) == 0xc0) {
			need = 1;
			min = 0x80;
			code = c & 0x1f;
		} else if ((c & 0xf0) == 0xe0) {
			need = 2;
			min = 0x800;
			code = c & 0x0f;
		} else if ((c & 0xf8) == 0xf0) {
			need = 3;
			min = 0x10000;
			code = c & 0x07;
		}
		bool ok = need > 0;
		for (size_t k = 1; ok && k <= need; k++) {
			if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80)
				ok = false;
			else
				code = (code << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
		}
		// Rejects overlong forms (c0 80 would decode to 0, below 0x80), values above the Unicode
		// range and surrogates.
		if (ok && (code < min || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)))
			ok = false;
		if (ok) {
			out.append(s, i, need + 1);
			i += need + 1;
		} else {
			out += "\xef\xbf\xbd";
			// Only one byte is skipped, so the next one is judged afresh: e2 82 41 gives two
			// replacement characters and then "A".
			i++;
		}
	}
	return YString(out);
}
