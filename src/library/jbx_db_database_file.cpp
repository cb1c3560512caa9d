// The library file "jbx_music_db.rdat": one tagged line per artist, album,
// genre and song, read by Load and rewritten whole by Save.
#include "jbx_db_database.h"

#include "jbx_ft_music.h"
#include "jbx_globals.h"
#include "jbx_utils_options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <streambuf>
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
	explicit FdWriteBuf(int fd) : fFd(fd), fFailed(false) { setp(fBuffer, fBuffer + sizeof(fBuffer)); }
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

// Writes a text value inside its quotes: backslashes doubled, quotes escaped
// (the library file's quoting), line breaks written as \n and \r so that a
// value never splits its line, and a final "=" written as \= so that no
// attribute name (NAME=") can be found across the closing quote.
void write_text(std::ostream& out, const YString& value)
{
	const char* s = value.String();
	size_t n = static_cast<size_t>(value.Length());
	size_t start = 0;
	for (size_t i = 0; i < n; i++) {
		const char* escape = nullptr;
		switch (s[i]) {
			case '\\': escape = "\\\\"; break;
			case '"': escape = "\\\""; break;
			case '\n': escape = "\\n"; break;
			case '\r': escape = "\\r"; break;
			case '=': escape = i + 1 == n ? "\\=" : nullptr; break;
			default: break;
		}
		if (escape) {
			out.write(s + start, static_cast<std::streamsize>(i - start));
			out.write(escape, 2);
			start = i + 1;
		}
	}
	out.write(s + start, static_cast<std::streamsize>(n - start));
}

void write_attr(std::ostream& out, const char* name, const YString& value)
{
	out << ' ' << name << "=\"";
	write_text(out, value);
	out << '"';
}

template <class N> void write_number(std::ostream& out, const char* name, N value)
{
	char buffer[32];
	std::to_chars_result r = std::to_chars(buffer, buffer + sizeof(buffer), value);
	out << ' ' << name << "=\"";
	out.write(buffer, r.ptr - buffer);
	out << '"';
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

// Reverses write_text: \n, \r and \= give their characters back; everything
// else is the library file's unescaping.
YString text_value(const char* name, const YString& line)
{
	YString raw = getparam(YString(name), line);
	const std::string& s = raw.StdString();
	if (s.find('\\') == std::string::npos)
		return raw;
	std::string plain;
	plain.reserve(s.size());
	for (size_t i = 0; i < s.size(); i++) {
		if (s[i] == '\\' && i + 1 < s.size()) {
			char next = s[i + 1];
			if (next == 'n' || next == 'r' || next == '=') {
				plain += next == 'n' ? '\n' : (next == 'r' ? '\r' : '=');
				i++;
				continue;
			}
			plain += s[i];
			plain += next;
			i++;
			continue;
		}
		plain += s[i];
	}
	return replacechars(YString(BString(plain)), false);
}

// Base-10 with leading white space and a sign; stops at the first other
// character; saturates instead of overflowing; no digits gives 0.
int64 number_value(const char* name, const YString& line)
{
	YString raw = getparam(YString(name), line);
	const char* s = raw.String();
	while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r' || *s == '\f' || *s == '\v')
		s++;
	bool negative = false;
	if (*s == '+' || *s == '-') {
		negative = *s == '-';
		s++;
	}
	uint64 value = 0;
	bool saturated = false;
	for (; *s >= '0' && *s <= '9'; s++) {
		uint64 digit = static_cast<uint64>(*s - '0');
		if (value > (static_cast<uint64>(INT64_MAX) - digit) / 10) {
			saturated = true;
			value = static_cast<uint64>(INT64_MAX);
		} else if (!saturated) {
			value = value * 10 + digit;
		}
	}
	int64 v = static_cast<int64>(value);
	return negative ? -v : v;
}

uint32 uint32_value(const char* name, const YString& line)
{
	int64 v = number_value(name, line);
	if (v < 0)
		return 0;
	if (v > static_cast<int64>(UINT32_MAX))
		return UINT32_MAX;
	return static_cast<uint32>(v);
}

int int_value(const char* name, const YString& line)
{
	int64 v = number_value(name, line);
	if (v < INT_MIN)
		return INT_MIN;
	if (v > INT_MAX)
		return INT_MAX;
	return static_cast<int>(v);
}

bool starts_with(const YString& line, const char* tag, int32 length)
{
	return line.Length() >= length && line.ICompare(tag, length) == 0;
}

} // namespace

// ---- writers

std::ostream& operator<<(std::ostream& out, const JBXArtist& artist)
{
	out << "<ARTIST";
	write_attr(out, "NAME", artist.name);
	out << ">\n";
	return out;
}

std::ostream& operator<<(std::ostream& out, const JBXAlbum& album)
{
	out << "<ALBUM";
	write_attr(out, "NAME", album.name);
	write_attr(out, "ARTIST", name_of(album.artist));
	write_number(out, "DATE", album.date.year);
	out << ">\n";
	return out;
}

std::ostream& operator<<(std::ostream& out, const JBXGenre& genre)
{
	out << "<GENRE";
	write_attr(out, "NAME", genre.name);
	out << ">\n";
	return out;
}

std::ostream& operator<<(std::ostream& out, const JBXMusic& music)
{
	static const char* const genreNames[3] = {"GENRE0", "GENRE1", "GENRE2"};
	out << "<MUSIC";
	write_attr(out, "TITLE", music.title);
	write_attr(out, "ALBUM", name_of(music.album));
	write_attr(out, "ALBUMARTIST", name_of(music.album ? music.album->artist : nullptr));
	for (int i = 0; i < 3; i++) {
		if (music.genres[i])
			write_attr(out, genreNames[i], music.genres[i]->name);
	}
	write_attr(out, "VERSION", music.version);
	write_number(out, "TYPE", music.type);
	write_number(out, "TRACKNUM", music.tracknum);
	write_number(out, "DISCNUM", music.discnum);
	write_number(out, "CHANNELS", music.channels);
	write_number(out, "SAMPLERATE", music.samplerate);
	write_number(out, "BITRATE", music.bitrate);
	write_number(out, "LENGTH", music.length);
	write_number(out, "SIZE", music.size);
	write_attr(out, "PATH", music.path.text);
	write_number(out, "STARCOUNT", music.starcount);
	write_number(out, "DATE", music.date.year);
	write_number(out, "ID", music.id);
	out << ">\n";
	return out;
}

// ---- parsers

bool jbx_parse_artist(JBXArtist* artist, const YString& line)
{
	artist->name = text_value("NAME", line);
	return true;
}

bool jbx_parse_genre(JBXGenre* genre, const YString& line)
{
	genre->name = text_value("NAME", line);
	return true;
}

bool jbx_parse_album(JBXAlbum* album, const YString& line, JBXDataBase& db)
{
	album->name = text_value("NAME", line);
	album->date = YDate(int_value("DATE", line), 1, 1, 0, 0);
	JBXArtist* artist = db.FindArtist(text_value("ARTIST", line));
	if (!artist)
		return false;
	album->artist = artist;
	return true;
}

bool jbx_parse_music(JBXMusic* music, const YString& line, JBXDataBase& db)
{
	static const char* const genreNames[3] = {"GENRE0", "GENRE1", "GENRE2"};
	music->title = text_value("TITLE", line);
	YString albumName = text_value("ALBUM", line);
	YString artistName = text_value("ALBUMARTIST", line);
	for (int i = 0; i < 3; i++) {
		YString name = text_value(genreNames[i], line);
		music->genres[i] = name.Length() > 0 ? db.FindGenre(name) : nullptr;
	}
	// One genre in two slots would break the library's links: keep the first.
	for (int i = 1; i < 3; i++) {
		for (int j = 0; j < i; j++) {
			if (music->genres[i] && music->genres[i] == music->genres[j])
				music->genres[i] = nullptr;
		}
	}
	music->version = text_value("VERSION", line);
	music->type = int_value("TYPE", line);
	music->tracknum = uint32_value("TRACKNUM", line);
	music->discnum = uint32_value("DISCNUM", line);
	music->channels = uint32_value("CHANNELS", line);
	music->samplerate = uint32_value("SAMPLERATE", line);
	music->bitrate = uint32_value("BITRATE", line);
	music->SetLength(uint32_value("LENGTH", line));
	int64 size = number_value("SIZE", line);
	music->size = size < 0 ? 0 : static_cast<uint64>(size);
	music->path.SetTo(text_value("PATH", line));
	music->starcount = uint32_value("STARCOUNT", line);
	music->date = YDate(int_value("DATE", line), 1, 1, 0, 0);
	music->id = uint32_value("ID", line);

	JBXArtist* artist = db.FindArtist(artistName);
	if (!artist)
		return false;
	JBXAlbum* album = artist->FindAlbum(albumName);
	if (!album)
		return false;
	music->album = album;
	return true;
}

YString removecomment(YString line)
{
	const std::string& s = line.StdString();
	size_t first = 0;
	while (first < s.size() && s[first] == ' ')
		first++;
	if (first == s.size() || s[first] == '#')
		return YString();
	size_t last = s.size();
	while (last > first && s[last - 1] == ' ')
		last--;
	if (first == 0 && last == s.size())
		return line;
	return YString(BString(s.substr(first, last - first)));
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
			const char* newline =
				static_cast<const char*>(std::memchr(begin, '\n', static_cast<size_t>(end - begin)));
			if (!newline && !atEnd) {
				pending.append(begin, end);
				break;
			}
			const char* stop = newline ? newline : end;
			YString line;
			if (pending.empty()) {
				line = YString(BString(std::string(begin, stop)));
			} else {
				pending.append(begin, stop);
				line = YString(BString(pending));
				pending.clear();
			}
			begin = newline ? newline + 1 : end;
			line = removecomment(line);

			if (starts_with(line, "<ARTIST ", 8)) {
				JBXArtist* artist = new JBXArtist(YString());
				jbx_parse_artist(artist, line);
				if (AddArtist(artist, true) != 0)
					delete artist;
			} else if (starts_with(line, "<ALBUM ", 7)) {
				JBXAlbum* album = new JBXAlbum();
				if (!jbx_parse_album(album, line, *this) || AddAlbum(album, true) != 0)
					delete album;
			} else if (starts_with(line, "<GENRE ", 7)) {
				JBXGenre* genre = new JBXGenre(YString());
				jbx_parse_genre(genre, line);
				if (!genres->AddItem(genre))
					delete genre;
			} else if (starts_with(line, "<MUSIC ", 7)) {
				JBXMusic* music = new JBXMusic();
				if (jbx_parse_music(music, line, *this))
					AddMusic(music, true, 1, false, nullptr);
				else
					delete music;
			}
			if (!newline)
				break;
		}
	}
	fLoading = false;
	if (_opt && fLoadedMaxId > 0 && static_cast<int>(fLoadedMaxId) > _opt->GI("music_max_id"))
		_opt->SetIntValue("music_max_id", static_cast<int>(fLoadedMaxId));
	std::cout << "LOAD DATABASE: LOADED!" << std::endl;
}

void JBXDataBase::Save()
{
	std::cout << "SAVE:: BEGIN" << std::endl;
	YString name = dir.text + kFileName;
	// The new file is written beside the old one and replaces it by rename
	// once it is complete and on disk: a crash, a kill or a full disk never
	// leaves a half-written library.
	// One fixed name: a temporary file left by a killed save is simply
	// overwritten by the next one.
	YString temp = name + ".tmp";
	FileHandle file(::open(temp.String(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0664));
	if (!file.IsValid()) {
		std::cout << "HIBA Az adatbázis elmentésekor: Nem nyitható meg a file!" << std::endl;
		return;
	}

	bool ok;
	{
		FdWriteBuf buffer(file.Get());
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
	ok = ok && ::fsync(file.Get()) == 0;
	ok = file.Close() == 0 && ok;
	ok = ok && ::rename(temp.String(), name.String()) == 0;
	if (!ok) {
		::unlink(temp.String());
		std::cout << "HIBA Az adatbázis elmentésekor: Nem nyitható meg a file!" << std::endl;
		return;
	}
	// The rename itself reaches the disk with the directory.
	FileHandle directory(::open(dir.text.Length() > 0 ? dir.text.String() : "/",
		O_RDONLY | O_DIRECTORY | O_CLOEXEC));
	if (directory.IsValid())
		::fsync(directory.Get());
	std::cout << "SAVE:: END" << std::endl;
}
