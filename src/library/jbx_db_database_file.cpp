// The library file "jbx_music_db.rdat": one tagged line per artist, album,
// genre and song, read by Load and rewritten whole by Save.
#include "jbx_db_database.h"

#include "jbx_db_escape.h"
#include "jbx_db_load_index.h"
#include "jbx_utils_file.h"
#include "jbx_utils_options.h"

#include <fcntl.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <climits>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <streambuf>
#include <string_view>
#include <thread>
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

void append_text(std::string& out, const YString& value)
{
	jbx_escape_append(out, value.StdString());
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
		const char* data = line.data();
		// Every quote of the line, found in one pass.
		Quotes quotes(line);
		size_t left = fCount;
		// A key ends right before a quote that follows "="; every such
		// quote counts, inside a value or not, as it does for the reader.
		for (size_t j = 0; j < quotes.count && left > 0; j++) {
			size_t quote = quotes.at[j];
			if (quote < 2 || data[quote - 1] != '=')
				continue;
			size_t equals = quote - 1;
			unsigned char last = static_cast<unsigned char>(data[equals - 1]);
			for (unsigned char k = 0; k < fByLastCount[last]; k++) {
				size_t i = fByLast[last][k];
				if (found[i])
					continue;
				size_t length = fNames[i].size();
				if (equals < length || !SameBytes(data + equals - length, fNames[i].data(), length))
					continue;
				found[i] = true;
				left--;
				if (equals - length != 0)
					values[i] = Value(line, quotes, j + 1, quote + 1);
			}
		}
	}

private:
	static const size_t kMax = 24;

	// The positions of the quotes of a line.
	struct Quotes {
		explicit Quotes(std::string_view line)
		{
			const char* data = line.data();
			size_t size = line.size();
			size_t i = 0;
#ifdef __SSE2__
			const __m128i quote = _mm_set1_epi8('"');
			for (; i + 16 <= size; i += 16) {
				__m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
				unsigned mask =
				    static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, quote)));
				while (mask) {
					Add(i + static_cast<size_t>(__builtin_ctz(mask)));
					mask &= mask - 1;
				}
			}
#endif
			for (; i < size; i++) {
				if (data[i] == '"')
					Add(i);
			}
		}
		void Add(size_t position)
		{
			if (count == kLocal && more.empty()) {
				more.assign(local, local + kLocal);
				at = more.data();
			}
			if (count >= kLocal) {
				more.push_back(position);
				at = more.data();
			} else {
				local[count] = position;
			}
			count++;
		}

		static const size_t kLocal = 128;
		size_t local[kLocal];
		std::vector<size_t> more;
		size_t* at = local;
		size_t count = 0;
	};

	static bool SameBytes(const char* a, const char* b, size_t n)
	{
		for (size_t i = 0; i < n; i++) {
			if (a[i] != b[i])
				return false;
		}
		return true;
	}

	// The value that starts at begin, right after the quote quotes[next - 1]:
	// up to the first later quote after an even run of backslashes, as
	// jbx_raw_value finds it.
	static std::string_view Value(std::string_view line, const Quotes& quotes, size_t next,
	                              size_t begin)
	{
		const char* data = line.data();
		for (size_t j = next; j < quotes.count; j++) {
			size_t quote = quotes.at[j];
			size_t run = quote;
			while (run > begin && data[run - 1] == '\\')
				run--;
			if (((quote - run) & 1) == 0) {
				std::string_view value = line.substr(begin, quote - begin);
				size_t nul = value.find('\0');
				return nul == std::string_view::npos ? value : value.substr(0, nul);
			}
		}
		return std::string_view();
	}

	std::string_view fNames[kMax];
	size_t fCount = 0;
	unsigned char fByLast[256][kMax] = {};
	unsigned char fByLastCount[256] = {};
};

YString unescape(std::string_view raw)
{
	YString result;
	if (raw.find('\\') == std::string_view::npos) {
		// raw holds no NUL (jbx_raw_value cuts there), so nothing is cut here.
		result.SetTo(raw.data(), static_cast<int32>(raw.size()));
		return result;
	}
	std::string plain = jbx_unescape(raw);
	result.SetTo(plain.data(), static_cast<int32>(plain.size()));
	return result;
}

// A text value's characters in scratch, or raw itself when it holds no escape.
std::string_view unescape_view(std::string_view raw, std::string& scratch)
{
	if (raw.find('\\') == std::string_view::npos)
		return raw;
	scratch = jbx_unescape(raw);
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

// One per thread: the index is only read, the scratch text is its own.
struct LoadFinder {
	explicit LoadFinder(const JBXLoadIndex& i) : index(i) {}
	JBXArtist* Artist(std::string_view name) { return index.FindArtist(name, scratch); }
	JBXAlbum* Album(JBXArtist* artist, std::string_view name)
	{
		return index.FindAlbum(artist, name, scratch);
	}
	JBXGenre* Genre(std::string_view name) { return index.FindGenre(name, scratch); }

	const JBXLoadIndex& index;
	std::string scratch;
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

template <class Finder> bool parse_album(JBXAlbum* album, std::string_view line, Finder& finder)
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

template <class Finder> bool parse_music(JBXMusic* music, std::string_view line, Finder& finder)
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

// How many threads read a library file of that size: one for a small file
// (no thread is started), else one per 4 MiB up to the processors there are
// (at most 8).
unsigned load_threads(uint64 bytes)
{
	unsigned cores = std::thread::hardware_concurrency();
	if (cores > 8)
		cores = 8;
	uint64 wanted = bytes / (4u << 20);
	if (wanted < 2 || cores < 2)
		return 1;
	return static_cast<unsigned>(wanted < cores ? wanted : cores);
}

// Reads each song line into a new song of the library (music null when the
// line names no known artist or album), threads at a time, each thread a
// stretch of lines. done(from, to) is called on this thread for each stretch
// in file order once its lines are read, while later stretches are still
// being read by the other threads.
template <class Done>
void parse_songs(const std::vector<std::string_view>& lines,
                 std::vector<JBXLoadIndex::Prepared>& songs, const JBXLoadIndex& index,
                 YRBTree<JBXMusic>* library, unsigned threads, Done done)
{
	auto stretch = [&](size_t from, size_t to) {
		LoadFinder finder(index);
		for (size_t i = from; i < to; i++) {
			JBXMusic* music = new JBXMusic();
			if (parse_music(music, lines[i], finder)) {
				music->db = 1;
				index.Prepare(music, library, songs[i]);
			} else {
				delete music;
				songs[i].music = nullptr;
			}
		}
	};
	size_t count = lines.size();
	if (threads < 2 || count < 2048) {
		stretch(0, count);
		done(0, count);
		return;
	}
	// Stretches of 1024 lines go to whichever thread is free: a thread that
	// gets less of the processor does less. This thread hands the stretches
	// on in order as they are read, and reads one itself whenever the next
	// in order is not ready.
	const size_t kStretch = 1024;
	const size_t stretches = (count + kStretch - 1) / kStretch;
	std::unique_ptr<bool[]> ready(new bool[stretches]());
	std::mutex readyLock;
	std::condition_variable readyChanged;
	std::atomic<size_t> next{0};
	auto readOne = [&](size_t s) {
		stretch(s * kStretch, std::min(count, (s + 1) * kStretch));
		{
			std::lock_guard<std::mutex> hold(readyLock);
			ready[s] = true;
		}
		readyChanged.notify_all();
	};
	auto work = [&]() {
		for (size_t s = next.fetch_add(1); s < stretches; s = next.fetch_add(1))
			readOne(s);
	};
	std::vector<std::thread> helpers;
	for (unsigned t = 1; t < threads; t++)
		helpers.push_back(JBXLoadIndex::StartThread(work));
	for (size_t s = 0; s < stretches; s++) {
		for (;;) {
			{
				std::lock_guard<std::mutex> hold(readyLock);
				if (ready[s])
					break;
			}
			size_t mine = next.fetch_add(1);
			if (mine < stretches) {
				readOne(mine);
				continue;
			}
			// Every stretch is taken: the one wanted is being read.
			std::unique_lock<std::mutex> hold(readyLock);
			readyChanged.wait(hold, [&] { return ready[s]; });
			break;
		}
		done(s * kStretch, std::min(count, (s + 1) * kStretch));
	}
	for (std::thread& helper : helpers) {
		if (helper.joinable())
			helper.join();
	}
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
	DataBaseFinder finder{db};
	return parse_album(album, line.StdString(), finder);
}

bool jbx_parse_music(JBXMusic* music, const YString& line, JBXDataBase& db)
{
	DataBaseFinder finder{db};
	return parse_music(music, line.StdString(), finder);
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
	// A song line takes 250 to 400 bytes: room for the shorter costs only
	// address space, growing costs a copy of all read so far.
	index.Reserve(static_cast<size_t>(st.st_size / 250) + 16);
	fLoadIndex = &index;
	LoadFinder finder(index);
	const unsigned threads = load_threads(static_cast<uint64>(st.st_size));

	// Song lines waiting to be read, in file order. They are read together
	// (by several threads on a large file) and added in their order before
	// any other kind of line, so that each song sees exactly the records of
	// the lines before it.
	std::vector<std::string_view> songLines;
	std::vector<JBXLoadIndex::Prepared> parsed;
	// Room for the song lines of a full buffer, so that a batch never moves
	// the songs read before it; a file of shorter lines makes it grow.
	parsed.reserve((threads > 1 ? (8u << 20) : (1u << 16)) / 256);
	index.AddTree(musicDBs[1]);
	auto addSongs = [&]() {
		parsed.resize(songLines.size());
		// As AddMusic(song, loading, 1, no copy, no target) with the index's
		// help: the path registered or the song refused, the ID counter
		// raised, while later lines are read; then the songs put into their
		// trees (at the end), in the same order.
		parse_songs(songLines, parsed, index, musicDBs[1], threads, [&](size_t from, size_t to) {
			for (size_t i = from; i < to; i++) {
				JBXLoadIndex::Prepared& song = parsed[i];
				JBXMusic* music = song.music;
				if (!music)
					continue;
				if (!index.AddPreparedPath(song)) {
					std::cout << " WARNING: JBXDataBase::AddMusic JBX_IS_EXISTS: "
					          << music->path.text << std::endl;
					delete music;
					song.music = nullptr;
					continue;
				}
				RaiseMaxId(song.id);
			}
		});
		for (const JBXLoadIndex::Prepared& song : parsed) {
			if (song.music)
				index.AddPreparedSongs(song);
		}
		songLines.clear();
		// On a large file the paths read so far are sorted while reading
		// goes on.
		if (threads > 1)
			index.SortPathsSoFar();
	};

	// The buffer holds whole lines from its start up to filled; a line
	// longer than the buffer makes it grow.
	std::vector<char> buffer(threads > 1 ? (8u << 20) : (1u << 16));
	size_t filled = 0;
	bool atEnd = false;
	while (!atEnd) {
		if (filled == buffer.size())
			buffer.resize(buffer.size() * 2);
		ssize_t n = ::read(file.Get(), buffer.data() + filled, buffer.size() - filled);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			atEnd = true;
		else
			filled += static_cast<size_t>(n);
		if (!atEnd && filled < buffer.size())
			continue;
		// Hand out every complete line; the rest waits for more input (at
		// the end of input it is the last line).
		const char* begin = buffer.data();
		const char* end = buffer.data() + filled;
		while (begin < end) {
			const char* newline = static_cast<const char*>(
			    std::memchr(begin, '\n', static_cast<size_t>(end - begin)));
			if (!newline && !atEnd)
				break;
			const char* stop = newline ? newline : end;
			std::string_view line =
			    trim_comment(std::string_view(begin, static_cast<size_t>(stop - begin)));
			begin = newline ? newline + 1 : end;

			if (starts_with(line, "<MUSIC ", 7)) {
				songLines.push_back(line);
				continue;
			}
			bool artist = starts_with(line, "<ARTIST ", 8);
			bool album = !artist && starts_with(line, "<ALBUM ", 7);
			bool genre = !artist && !album && starts_with(line, "<GENRE ", 7);
			if ((artist || album || genre) && !songLines.empty())
				addSongs();
			if (artist) {
				JBXArtist* record = new JBXArtist(YString());
				parse_artist(record, line);
				if (AddArtist(record, true) != 0)
					delete record;
				else
					index.AddArtist(record);
			} else if (album) {
				JBXAlbum* record = new JBXAlbum();
				if (!parse_album(record, line, finder) || AddAlbum(record, true) != 0) {
					delete record;
				} else {
					index.AddAlbum(record);
					index.AddTree(record->songs);
				}
			} else if (genre) {
				JBXGenre* record = new JBXGenre(YString());
				parse_genre(record, line);
				if (!genres->AddItem(record)) {
					delete record;
				} else {
					index.AddGenre(record);
					index.AddTree(record->songs);
				}
			}
		}
		// The waiting song lines point into the buffer: read them before the
		// rest of the buffer moves to its front.
		if (!songLines.empty())
			addSongs();
		size_t rest = static_cast<size_t>(end - begin);
		std::memmove(buffer.data(), begin, rest);
		filled = rest;
	}
	fLoadIndex = nullptr;
	index.Finish(threads);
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
