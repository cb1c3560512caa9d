// The library file "jbx_music_db.rdat": one tagged line per artist, album,
// genre and song, read by Load and rewritten whole by Save.
#include "jbx_db_database.h"

#include "jbx_db_load_index.h"
#include "jbx_utils_file.h"
#include "jbx_utils_options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string_view>
#include <vector>

namespace {

const char* const kFileName = "/jbx_music_db.rdat";

// An owned file descriptor.
class FileHandle {
public:
	explicit FileHandle(int fd = -1) : fFd(fd) {}
	~FileHandle() { Close(); }
	FileHandle(const FileHandle&) = delete;
	FileHandle& operator=(const FileHandle&) = delete;

	int Get() const { return fFd; }
	bool IsValid() const { return fFd >= 0; }
	int Close()
	{
		int result = 0;
		if (fFd >= 0)
			result = ::close(fFd);
		fFd = -1;
		return result;
	}

private:
	int fFd;
};

// An output buffer over a file descriptor that remembers whether any write
// failed (a full disk shows up here).
class FdWriteBuf : public std::streambuf {
public:
	explicit FdWriteBuf(int fd) : fFd(fd), fFailed(false)
	{
		setp(fBuffer, fBuffer + sizeof(fBuffer));
	}
	bool Failed() const { return fFailed; }
	bool Flush()
	{
		WriteOut();
		return !fFailed;
	}

protected:
	int_type overflow(int_type c) override
	{
		if (!WriteOut())
			return traits_type::eof();
		if (!traits_type::eq_int_type(c, traits_type::eof())) {
			*pptr() = traits_type::to_char_type(c);
			pbump(1);
		}
		return traits_type::not_eof(c);
	}
	std::streamsize xsputn(const char* s, std::streamsize n) override
	{
		std::streamsize done = 0;
		while (done < n) {
			std::streamsize room = epptr() - pptr();
			if (room == 0) {
				if (!WriteOut())
					return done;
				continue;
			}
			std::streamsize chunk = n - done < room ? n - done : room;
			std::memcpy(pptr(), s + done, static_cast<size_t>(chunk));
			pbump(static_cast<int>(chunk));
			done += chunk;
		}
		return done;
	}
	int sync() override { return WriteOut() ? 0 : -1; }

private:
	bool WriteOut()
	{
		const char* p = pbase();
		size_t left = static_cast<size_t>(pptr() - pbase());
		while (left > 0 && !fFailed) {
			ssize_t n = ::write(fFd, p, left);
			if (n < 0 && errno == EINTR)
				continue;
			if (n <= 0) {
				fFailed = true;
				break;
			}
			p += n;
			left -= static_cast<size_t>(n);
		}
		setp(fBuffer, fBuffer + sizeof(fBuffer));
		return !fFailed;
	}

	int fFd;
	bool fFailed;
	char fBuffer[1 << 16];
};

// Appends a text value as written inside its quotes: backslashes doubled,
// quotes escaped (the library file's quoting), line breaks written as \\n and
// \\r so that a value never splits its line, and a final "=" written as \\= so
// that no attribute name (NAME=") can be found across the closing quote.
void append_text(std::string& out, const YString& value)
{
	// Bytes that need an escape; most values hold none and are copied whole.
	static const struct Special {
		Special()
		{
			for (bool& b : is)
				b = false;
			is[static_cast<unsigned char>('\\')] = true;
			is[static_cast<unsigned char>('"')] = true;
			is[static_cast<unsigned char>('\n')] = true;
			is[static_cast<unsigned char>('\r')] = true;
		}
		bool is[256];
	} special;
	const char* s = value.String();
	size_t n = static_cast<size_t>(value.Length());
	size_t start = 0;
	for (size_t i = 0; i < n; i++) {
		if (!special.is[static_cast<unsigned char>(s[i])])
			continue;
		out.append(s + start, i - start);
		switch (s[i]) {
			case '\\':
				out.append("\\\\", 2);
				break;
			case '"':
				out.append("\\\"", 2);
				break;
			case '\n':
				out.append("\\n", 2);
				break;
			default:
				out.append("\\r", 2);
				break;
		}
		start = i + 1;
	}
	if (n > start && s[n - 1] == '=') {
		out.append(s + start, n - 1 - start);
		out.append("\\=", 2);
	} else {
		out.append(s + start, n - start);
	}
}

void append_attr(std::string& out, const char* name, const YString& value)
{
	out += ' ';
	out += name;
	out += "=\"";
	append_text(out, value);
	out += '"';
}

template <class N> void append_number(std::string& out, const char* name, N value)
{
	char buffer[32];
	std::to_chars_result r = std::to_chars(buffer, buffer + sizeof(buffer), value);
	out += ' ';
	out += name;
	out += "=\"";
	out.append(buffer, static_cast<size_t>(r.ptr - buffer));
	out += '"';
}

const YString& name_of(const JBXArtist* artist)
{
	static const YString empty;
	return artist ? artist->name : empty;
}

const YString& name_of(const JBXAlbum* album)
{
	static const YString empty;
	return album ? album->name : empty;
}

// The raw (still escaped) values of a fixed set of attributes name="..." in
// one line, as the library file's attribute reader (getparam) gives each: the
// first occurrence of the key anywhere but at the line's first character, up
// to the next quote not escaped by a backslash; empty when missing, empty or
// unclosed; cut at a NUL byte. One pass over the line's quotes finds them
// all, instead of one search of the whole line per attribute.
class AttrSet {
public:
	AttrSet(std::initializer_list<const char*> names)
	{
		for (const char* name : names)
			fNames[fCount++] = std::string_view(name);
		for (size_t i = 0; i < fCount; i++) {
			unsigned char last = static_cast<unsigned char>(fNames[i].back());
			fByLast[last][fByLastCount[last]++] = static_cast<unsigned char>(i);
		}
	}
	size_t Count() const { return fCount; }

	// values receives Count() views into line.
	void Scan(std::string_view line, std::string_view* values) const
	{
		bool found[kMax] = {};
		for (size_t i = 0; i < fCount; i++)
			values[i] = std::string_view();
		size_t left = fCount;
		const char* data = line.data();
		size_t size = line.size();
		// A key ends right before a quote that follows "="; every such
		// quote counts, inside a value or not, as it does for the reader.
		size_t from = 2;
		while (left > 0 && from < size) {
			const char* q = static_cast<const char*>(std::memchr(data + from, '"', size - from));
			if (!q)
				break;
			size_t quote = static_cast<size_t>(q - data);
			from = quote + 1;
			size_t equals = quote - 1;
			if (data[equals] != '=')
				continue;
			unsigned char last = static_cast<unsigned char>(data[equals - 1]);
			for (unsigned char k = 0; k < fByLastCount[last]; k++) {
				size_t i = fByLast[last][k];
				if (found[i])
					continue;
				size_t length = fNames[i].size();
				if (equals < length ||
				    std::memcmp(data + equals - length, fNames[i].data(), length) != 0)
					continue;
				found[i] = true;
				left--;
				if (equals - length != 0)
					values[i] = Value(line, quote + 1);
			}
		}
	}

private:
	static const size_t kMax = 24;

	// The value starting at begin, up to its closing quote: a quote after an
	// even run of backslashes (each pair is one escaped backslash).
	static std::string_view Value(std::string_view line, size_t begin)
	{
		const char* data = line.data();
		size_t from = begin;
		while (from < line.size()) {
			const char* q =
			    static_cast<const char*>(std::memchr(data + from, '"', line.size() - from));
			if (!q)
				break;
			size_t quote = static_cast<size_t>(q - data);
			size_t run = quote;
			while (run > begin && data[run - 1] == '\\')
				run--;
			if (((quote - run) & 1) == 0) {
				std::string_view value = line.substr(begin, quote - begin);
				// The reader's value is a C text: it ends at a NUL byte.
				size_t nul = value.find('\0');
				return nul == std::string_view::npos ? value : value.substr(0, nul);
			}
			from = quote + 1;
		}
		return std::string_view();
	}

	std::string_view fNames[kMax];
	size_t fCount = 0;
	unsigned char fByLast[256][kMax] = {};
	unsigned char fByLastCount[256] = {};
};

// Reverses write_text in one pass: \\ and \" (the library file's quoting),
// and \n, \r and \= give their characters back; any other backslash stays.
YString unescape(std::string_view raw)
{
	YString result;
	if (raw.find('\\') == std::string_view::npos) {
		// raw holds no NUL (raw_param cuts there), so nothing is cut here.
		result.SetTo(raw.data(), static_cast<int32>(raw.size()));
		return result;
	}
	std::string plain;
	plain.reserve(raw.size());
	for (size_t i = 0; i < raw.size(); i++) {
		char c = raw[i];
		if (c == '\\' && i + 1 < raw.size()) {
			char next = raw[i + 1];
			switch (next) {
				case '\\':
					plain += '\\';
					break;
				case '"':
					plain += '"';
					break;
				case 'n':
					plain += '\n';
					break;
				case 'r':
					plain += '\r';
					break;
				case '=':
					plain += '=';
					break;
				default:
					plain += c;
					plain += next;
					break;
			}
			i++;
			continue;
		}
		plain += c;
	}
	result.SetTo(plain.data(), static_cast<int32>(plain.size()));
	return result;
}

// A text value's characters in scratch, or raw itself when it holds no escape.
std::string_view unescape_view(std::string_view raw, std::string& scratch)
{
	if (raw.find('\\') == std::string_view::npos)
		return raw;
	YString plain = unescape(raw);
	scratch = plain.StdString();
	return scratch;
}

// Base-10 with leading white space and a sign; stops at the first other
// character; saturates instead of overflowing; no digits gives 0.
int64 number_value(std::string_view raw)
{
	size_t i = 0;
	while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t' || raw[i] == '\n' || raw[i] == '\r' ||
	                          raw[i] == '\f' || raw[i] == '\v'))
		i++;
	bool negative = false;
	if (i < raw.size() && (raw[i] == '+' || raw[i] == '-')) {
		negative = raw[i] == '-';
		i++;
	}
	uint64 value = 0;
	for (; i < raw.size() && raw[i] >= '0' && raw[i] <= '9'; i++) {
		uint64 digit = static_cast<uint64>(raw[i] - '0');
		if (value > (static_cast<uint64>(INT64_MAX) - digit) / 10)
			value = static_cast<uint64>(INT64_MAX);
		else
			value = value * 10 + digit;
	}
	int64 v = static_cast<int64>(value);
	return negative ? -v : v;
}

uint32 uint32_value(std::string_view raw)
{
	int64 v = number_value(raw);
	if (v < 0)
		return 0;
	if (v > static_cast<int64>(UINT32_MAX))
		return UINT32_MAX;
	return static_cast<uint32>(v);
}

int int_value(std::string_view raw)
{
	int64 v = number_value(raw);
	if (v < INT_MIN)
		return INT_MIN;
	if (v > INT_MAX)
		return INT_MAX;
	return static_cast<int>(v);
}

bool starts_with(std::string_view line, const char* tag, size_t length)
{
	if (line.size() < length)
		return false;
	for (size_t i = 0; i < length; i++) {
		char a = line[i], b = tag[i];
		if (a >= 'a' && a <= 'z')
			a = static_cast<char>(a - 'a' + 'A');
		if (a != b)
			return false;
	}
	return true;
}

// removecomment on a view: the line without leading and trailing spaces, or
// empty for a comment.
std::string_view trim_comment(std::string_view s)
{
	size_t first = 0;
	while (first < s.size() && s[first] == ' ')
		first++;
	if (first == s.size() || s[first] == '#')
		return std::string_view();
	size_t last = s.size();
	while (last > first && s[last - 1] == ' ')
		last--;
	return s.substr(first, last - first);
}

// True when ConvertPath would leave the text as it is: absolute, no empty
// component, and no "." or ".." before the last component.
bool is_normal_path(std::string_view p)
{
	if (p.size() < 2 || p[0] != '/' || p.back() == '/')
		return false;
	size_t begin = 1;
	for (;;) {
		size_t end = p.find('/', begin);
		if (end == std::string_view::npos)
			return true;
		std::string_view part = p.substr(begin, end - begin);
		if (part.empty() || part == "." || part == "..")
			return false;
		begin = end + 1;
	}
}

// Where the parsers find the records a line names: the database's own
// searches, or the load index while Load runs.
struct DataBaseFinder {
	static YString Text(std::string_view name)
	{
		YString text;
		text.SetTo(name.data(), static_cast<int32>(name.size()));
		return text;
	}
	JBXArtist* Artist(std::string_view name) { return db.FindArtist(Text(name)); }
	JBXAlbum* Album(JBXArtist* artist, std::string_view name)
	{
		return artist->FindAlbum(Text(name));
	}
	JBXGenre* Genre(std::string_view name) { return db.FindGenre(Text(name)); }

	JBXDataBase& db;
};

struct LoadFinder {
	JBXArtist* Artist(std::string_view name) { return index.FindArtist(name); }
	JBXAlbum* Album(JBXArtist* artist, std::string_view name)
	{
		return index.FindAlbum(artist, name);
	}
	JBXGenre* Genre(std::string_view name) { return index.FindGenre(name); }

	JBXLoadIndex& index;
};

bool parse_artist(JBXArtist* artist, std::string_view line)
{
	static const AttrSet attrs{"NAME"};
	std::string_view v[1];
	attrs.Scan(line, v);
	artist->name = unescape(v[0]);
	return true;
}

bool parse_genre(JBXGenre* genre, std::string_view line)
{
	static const AttrSet attrs{"NAME"};
	std::string_view v[1];
	attrs.Scan(line, v);
	genre->name = unescape(v[0]);
	return true;
}

template <class Finder> bool parse_album(JBXAlbum* album, std::string_view line, Finder finder)
{
	static const AttrSet attrs{"NAME", "DATE", "ARTIST"};
	std::string_view v[3];
	attrs.Scan(line, v);
	album->name = unescape(v[0]);
	album->date = YDate(int_value(v[1]), 1, 1, 0, 0);
	std::string scratch;
	JBXArtist* artist = finder.Artist(unescape_view(v[2], scratch));
	if (!artist)
		return false;
	album->artist = artist;
	return true;
}

template <class Finder> bool parse_music(JBXMusic* music, std::string_view line, Finder finder)
{
	enum {
		kTitle,
		kAlbum,
		kAlbumArtist,
		kGenre0,
		kVersion = kGenre0 + 3,
		kType,
		kTrackNum,
		kDiscNum,
		kChannels,
		kSampleRate,
		kBitRate,
		kLength,
		kSize,
		kPath,
		kStarCount,
		kDate,
		kID,
		kCount
	};
	static const AttrSet attrs{"TITLE",    "ALBUM",      "ALBUMARTIST", "GENRE0",   "GENRE1",
	                           "GENRE2",   "VERSION",    "TYPE",        "TRACKNUM", "DISCNUM",
	                           "CHANNELS", "SAMPLERATE", "BITRATE",     "LENGTH",   "SIZE",
	                           "PATH",     "STARCOUNT",  "DATE",        "ID"};
	std::string_view v[kCount];
	attrs.Scan(line, v);
	music->title = unescape(v[kTitle]);
	std::string albumScratch, artistScratch, genreScratch;
	std::string_view albumName = unescape_view(v[kAlbum], albumScratch);
	std::string_view artistName = unescape_view(v[kAlbumArtist], artistScratch);
	for (int i = 0; i < 3; i++) {
		std::string_view name = unescape_view(v[kGenre0 + i], genreScratch);
		music->genres[i] = name.size() > 0 ? finder.Genre(name) : nullptr;
	}
	// One genre in two slots would break the library's links: keep the first.
	for (int i = 1; i < 3; i++) {
		for (int j = 0; j < i; j++) {
			if (music->genres[i] && music->genres[i] == music->genres[j])
				music->genres[i] = nullptr;
		}
	}
	music->version = unescape(v[kVersion]);
	music->type = int_value(v[kType]);
	music->tracknum = uint32_value(v[kTrackNum]);
	music->discnum = uint32_value(v[kDiscNum]);
	music->channels = uint32_value(v[kChannels]);
	music->samplerate = uint32_value(v[kSampleRate]);
	music->bitrate = uint32_value(v[kBitRate]);
	music->SetLength(uint32_value(v[kLength]));
	int64 size = number_value(v[kSize]);
	music->size = size < 0 ? 0 : static_cast<uint64>(size);
	YString path = unescape(v[kPath]);
	if (is_normal_path(path.StdString())) {
		music->path.text = std::move(path);
		music->path.valid = true;
	} else {
		music->path.SetTo(path);
	}
	music->starcount = uint32_value(v[kStarCount]);
	music->date = YDate(int_value(v[kDate]), 1, 1, 0, 0);
	music->id = uint32_value(v[kID]);

	JBXArtist* artist = finder.Artist(artistName);
	if (!artist)
		return false;
	JBXAlbum* album = finder.Album(artist, albumName);
	if (!album)
		return false;
	music->album = album;
	return true;
}

} // namespace

// ---- writers

namespace {

std::ostream& put_line(std::ostream& out, const std::string& line)
{
	out.write(line.data(), static_cast<std::streamsize>(line.size()));
	return out;
}

} // namespace

std::ostream& operator<<(std::ostream& out, const JBXArtist& artist)
{
	std::string line = "<ARTIST";
	append_attr(line, "NAME", artist.name);
	line += ">\n";
	return put_line(out, line);
}

std::ostream& operator<<(std::ostream& out, const JBXAlbum& album)
{
	std::string line = "<ALBUM";
	append_attr(line, "NAME", album.name);
	append_attr(line, "ARTIST", name_of(album.artist));
	append_number(line, "DATE", album.date.year);
	line += ">\n";
	return put_line(out, line);
}

std::ostream& operator<<(std::ostream& out, const JBXGenre& genre)
{
	std::string line = "<GENRE";
	append_attr(line, "NAME", genre.name);
	line += ">\n";
	return put_line(out, line);
}

std::ostream& operator<<(std::ostream& out, const JBXMusic& music)
{
	static const char* const genreNames[3] = {"GENRE0", "GENRE1", "GENRE2"};
	std::string line;
	line.reserve(256 + static_cast<size_t>(music.path.text.Length() + music.title.Length()));
	line = "<MUSIC";
	append_attr(line, "TITLE", music.title);
	append_attr(line, "ALBUM", name_of(music.album));
	append_attr(line, "ALBUMARTIST", name_of(music.album ? music.album->artist : nullptr));
	for (int i = 0; i < 3; i++) {
		if (music.genres[i])
			append_attr(line, genreNames[i], music.genres[i]->name);
	}
	append_attr(line, "VERSION", music.version);
	append_number(line, "TYPE", music.type);
	append_number(line, "TRACKNUM", music.tracknum);
	append_number(line, "DISCNUM", music.discnum);
	append_number(line, "CHANNELS", music.channels);
	append_number(line, "SAMPLERATE", music.samplerate);
	append_number(line, "BITRATE", music.bitrate);
	append_number(line, "LENGTH", music.length);
	append_number(line, "SIZE", music.size);
	append_attr(line, "PATH", music.path.text);
	append_number(line, "STARCOUNT", music.starcount);
	append_number(line, "DATE", music.date.year);
	append_number(line, "ID", music.id);
	line += ">\n";
	return put_line(out, line);
}

// ---- parsers

bool jbx_parse_artist(JBXArtist* artist, const YString& line)
{
	return parse_artist(artist, line.StdString());
}

bool jbx_parse_genre(JBXGenre* genre, const YString& line)
{
	return parse_genre(genre, line.StdString());
}

bool jbx_parse_album(JBXAlbum* album, const YString& line, JBXDataBase& db)
{
	return parse_album(album, line.StdString(), DataBaseFinder{db});
}

bool jbx_parse_music(JBXMusic* music, const YString& line, JBXDataBase& db)
{
	return parse_music(music, line.StdString(), DataBaseFinder{db});
}

YString removecomment(YString line)
{
	std::string_view trimmed = trim_comment(line.StdString());
	if (trimmed.size() == static_cast<size_t>(line.Length()))
		return line;
	return YString(BString(std::string(trimmed)));
}

// ---- Load and Save

void JBXDataBase::Load()
{
	std::cout << "LOAD DATABASE" << std::endl;
	YString name = dir.text + kFileName;
	// Non-blocking open, and only a regular file counts: a FIFO or a
	// directory in its place is as good as no file.
	FileHandle file(::open(name.String(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
	struct stat st;
	if (!file.IsValid() || ::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
		CreateMusicDB();
		std::cout << "HIBA Az adatbázis betöltésekor: Nem nyitható meg a file!" << std::endl;
		return;
	}
	int flags = ::fcntl(file.Get(), F_GETFL);
	if (flags >= 0)
		::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK);

	fLoading = true;
	fLoadedMaxId = 0;
	JBXLoadIndex index(paths);
	for (Node<JBXArtist>* n = artists->Min(artists->root); n; n = artists->NextItem(n)) {
		index.AddArtist(n->item);
		YRBTree<JBXAlbum>* own = n->item->albums;
		for (Node<JBXAlbum>* m = own->Min(own->root); m; m = own->NextItem(m)) {
			if (m->item->artist == n->item)
				index.AddAlbum(m->item);
		}
	}
	for (Node<JBXGenre>* n = genres->Min(genres->root); n; n = genres->NextItem(n))
		index.AddGenre(n->item);
	// A song line takes about 400 bytes.
	index.Reserve(static_cast<size_t>(st.st_size / 400) + 16);
	fLoadIndex = &index;
	LoadFinder finder{index};
	std::vector<char> storage(1 << 16);
	char* buffer = storage.data();
	std::string pending;
	bool atEnd = false;
	while (!atEnd) {
		ssize_t n = ::read(file.Get(), buffer, storage.size());
		if (n < 0 && errno == EINTR)
			continue;
		const char* begin = buffer;
		const char* end = buffer + (n > 0 ? n : 0);
		if (n <= 0)
			atEnd = true;
		// Hand out every complete line; the rest waits for more input (at the
		// end of input it is the last line).
		while (begin < end || (atEnd && !pending.empty())) {
			const char* newline = begin < end ? static_cast<const char*>(std::memchr(
			                                        begin, '\n', static_cast<size_t>(end - begin)))
			                                  : nullptr;
			if (!newline && !atEnd) {
				pending.append(begin, end);
				break;
			}
			const char* stop = newline ? newline : end;
			std::string_view raw;
			if (pending.empty()) {
				raw = std::string_view(begin, static_cast<size_t>(stop - begin));
			} else {
				pending.append(begin, stop);
				raw = pending;
			}
			begin = newline ? newline + 1 : end;
			std::string_view line = trim_comment(raw);

			if (starts_with(line, "<ARTIST ", 8)) {
				JBXArtist* artist = new JBXArtist(YString());
				parse_artist(artist, line);
				if (AddArtist(artist, true) != 0)
					delete artist;
				else
					index.AddArtist(artist);
			} else if (starts_with(line, "<ALBUM ", 7)) {
				JBXAlbum* album = new JBXAlbum();
				if (!parse_album(album, line, finder) || AddAlbum(album, true) != 0)
					delete album;
				else
					index.AddAlbum(album);
			} else if (starts_with(line, "<GENRE ", 7)) {
				JBXGenre* genre = new JBXGenre(YString());
				parse_genre(genre, line);
				if (!genres->AddItem(genre))
					delete genre;
				else
					index.AddGenre(genre);
			} else if (starts_with(line, "<MUSIC ", 7)) {
				JBXMusic* music = new JBXMusic();
				if (parse_music(music, line, finder))
					AddMusic(music, true, 1, false, nullptr);
				else
					delete music;
			}
			pending.clear();
			if (!newline)
				break;
		}
	}
	fLoadIndex = nullptr;
	index.Finish();
	fLoading = false;
	if (_opt && fLoadedMaxId > 0 && static_cast<int>(fLoadedMaxId) > _opt->GI("music_max_id"))
		_opt->SetIntValue("music_max_id", static_cast<int>(fLoadedMaxId));
	MarkRecordsWritten();
	std::cout << "LOAD DATABASE: LOADED!" << std::endl;
}

void JBXDataBase::MarkRecordsWritten()
{
	fWritten.clear();
	for (Node<JBXArtist>* n = artists->Min(artists->root); n; n = artists->NextItem(n))
		fWritten.insert(n->item);
	for (Node<JBXAlbum>* n = albums->Min(albums->root); n; n = albums->NextItem(n))
		fWritten.insert(n->item);
	for (Node<JBXGenre>* n = genres->Min(genres->root); n; n = genres->NextItem(n))
		fWritten.insert(n->item);
}

bool JBXDataBase::AppendMusic(JBXMusic* music)
{
	if (music == nullptr || music->db != 1)
		return false;
	// The song's artist, album and genres go before it: a reader takes each
	// line in turn, and a record it already has is kept as it is.
	// Only records the file does not hold yet: a reader would take a second
	// line of the same album or genre for a record of its own.
	std::ostringstream lines;
	std::vector<const void*> added;
	auto once = [&](const void* record) {
		if (record == nullptr || fWritten.count(record) != 0 ||
		    std::find(added.begin(), added.end(), record) != added.end())
			return false;
		added.push_back(record);
		return true;
	};
	if (music->album != nullptr) {
		if (once(music->album->artist))
			lines << *music->album->artist;
		if (once(music->album))
			lines << *music->album;
	}
	for (JBXGenre* genre : music->genres) {
		if (once(genre))
			lines << *genre;
	}
	lines << *music;
	std::string text = lines.str();
	YString name = dir.text + kFileName;
	YFileDescriptor fd(::open(name.String(), O_WRONLY | O_APPEND | O_CLOEXEC));
	// No library file yet: the caller writes it whole.
	if (!fd.IsValid() && errno == ENOENT)
		return false;
	if (!fd.IsValid() || !write_all(fd.Get(), text.data(), text.size()) || ::fsync(fd.Get()) != 0 ||
	    !fd.Close()) {
		std::cout << "HIBA Az adatbázis elmentésekor: Nem nyitható meg a file!" << std::endl;
		return false;
	}
	fWritten.insert(added.begin(), added.end());
	return true;
}

void JBXDataBase::Save()
{
	std::cout << "SAVE:: BEGIN" << std::endl;
	YString name = dir.text + kFileName;
	// The new file replaces the old one only once it is complete and on
	// disk, keeping its mode and a symbolic link; a library file the process
	// may not write stays as it is.
	YAtomicFile file(name, "HIBA Az adatbázis elmentésekor: Nem nyitható meg a file!");
	if (!file.Open())
		return;

	bool ok;
	{
		FdWriteBuf buffer(file.FD());
		std::ostream out(&buffer);
		out << "# Lyrafold Database File\n\n# Artists\n";
		for (Node<JBXArtist>* n = artists->Min(artists->root); n; n = artists->NextItem(n))
			out << *n->item;
		out << "# Album\n";
		for (Node<JBXAlbum>* n = albums->Min(albums->root); n; n = albums->NextItem(n))
			out << *n->item;
		out << "# Genre\n";
		for (Node<JBXGenre>* n = genres->Min(genres->root); n; n = genres->NextItem(n))
			out << *n->item;
		out << "# Music\n";
		YRBTree<JBXMusic>* songs = musicDBs[1];
		for (Node<JBXMusic>* n = songs->Min(songs->root); n; n = songs->NextItem(n))
			out << *n->item;
		ok = buffer.Flush() && !out.bad();
	}
	if (!ok) {
		file.Fail();
		return;
	}
	if (!file.Commit())
		return;
	MarkRecordsWritten();
	std::cout << "SAVE:: END" << std::endl;
}
