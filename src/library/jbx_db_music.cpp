/*
 * Implements the song, artist, album and genre records and the key comparison that orders them in
 * their trees. An artist holds a tree of albums; an album and a genre each hold a tree of songs,
 * made in the constructor and deleted in the destructor. Adding or removing changes that one tree
 * only: the back links, a song's album and genre slots or an album's artist, are the caller's to
 * keep in step.
 */
#include "jbx_db_music.h"

#include "jbx_utils_rbtree.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace {

inline unsigned char lower_ascii(unsigned char c)
{
	return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

} // namespace

int jbx_key_compare(const BString& a, const BString& b)
{
	const std::string& x = a.StdString();
	const std::string& y = b.StdString();
	size_t n = x.size() < y.size() ? x.size() : y.size();
	const char* s = x.data();
	const char* t = y.data();
	for (size_t i = 0; i < n; i++) {
		// Equal bytes are equal lowered too: only a difference needs lowering.
		if (s[i] == t[i])
			continue;
		// Compared as unsigned, so bytes from 0x80 up (UTF-8 text) sort after ASCII even where
		// char is signed.
		unsigned char p = lower_ascii(static_cast<unsigned char>(s[i]));
		unsigned char q = lower_ascii(static_cast<unsigned char>(t[i]));
		if (p != q)
			return p < q ? -1 : 1;
	}
	// One key is a prefix of the other, so the shorter sorts first: "Abba" (4) comes before "ABBA
	// Gold" (9).
	if (x.size() == y.size())
		return 0;
	return x.size() < y.size() ? -1 : 1;
}

// ---- JBXMusic

JBXMusic::JBXMusic()
    : alert(false), type(0), db(-1), album(nullptr), length(0), lengthText("00:00"), size(0),
      bitrate(0), samplerate(0), channels(0), tracknum(0), discnum(0), starcount(0),
      date(2004, 1, 1, 0, 0), genres{nullptr, nullptr, nullptr}, id(0)
{
}

// Sets the link to the album but does not enter the song in the album's tree. The length text
// stays empty until SetLength is called.
JBXMusic::JBXMusic(YString title_, JBXAlbum* album_, YPath path_) : JBXMusic()
{
	title = title_;
	album = album_;
	path.text = path_.text;
	path.valid = path_.valid;
	lengthText = "";
}

JBXMusic::~JBXMusic() {}

void* JBXMusic::operator new(size_t size)
{
	static_assert(alignof(JBXMusic) <= 8, "pool blocks are 8-byte aligned");
	return YFixedPool<sizeof(JBXMusic)>::Allocate(size);
}

void JBXMusic::operator delete(void* p, size_t size)
{
	YFixedPool<sizeof(JBXMusic)>::Free(p, size);
}

// A missing file raises the alert too. AT_EACCESS checks with the effective user ID, as opening
// the file would.
bool JBXMusic::GetAlert()
{
	// Whether the file may be opened for reading, asked without opening it:
	// nothing can block on a FIFO in its place, and many songs can be asked
	// about from several threads without contending for descriptors.
	alert = ::faccessat(AT_FDCWD, path.text.String(), R_OK, AT_EACCESS) != 0;
	return alert;
}

// For example, 3725 gives 1 hour and rest 125, so "1:02:05"; 59 gives "00:59".
void JBXMusic::SetLength(uint32 seconds)
{
	// "H:MM:SS" from one hour on, else "MM:SS"; written by hand, as every
	// loaded song comes through here.
	length = seconds;
	// The largest uint32 gives 1193046 hours, 13 characters in all, so the buffer cannot overflow.
	char buffer[32];
	char* p = buffer;
	uint32 hours = seconds / 3600;
	uint32 rest = seconds % 3600;
	if (hours > 0) {
		char digits[16];
		int n = 0;
		for (uint32 h = hours; h > 0; h /= 10)
			digits[n++] = static_cast<char>('0' + h % 10);
		while (n > 0)
			*p++ = digits[--n];
		*p++ = ':';
	}
	uint32 minutes = rest / 60, secs = rest % 60;
	*p++ = static_cast<char>('0' + minutes / 10);
	*p++ = static_cast<char>('0' + minutes % 10);
	*p++ = ':';
	*p++ = static_cast<char>('0' + secs / 10);
	*p++ = static_cast<char>('0' + secs % 10);
	// The buffer has no terminating zero, so the length must be passed.
	lengthText.SetTo(buffer, static_cast<int32>(p - buffer));
}

bool JBXMusic::HasGenre(const JBXGenre* genre) const
{
	for (JBXGenre* slot : genres) {
		if (slot == genre)
			return true;
	}
	return false;
}

// ---- JBXArtist

JBXArtist::JBXArtist(YString name_) : name(name_), albums(new YRBTree<JBXAlbum>(false)) {}

JBXArtist::~JBXArtist()
{
	delete albums;
}

void JBXArtist::AddAlbum(JBXAlbum* album)
{
	albums->AddItem(album);
}

void JBXArtist::RemoveAlbum(JBXAlbum* album)
{
	albums->RemoveItem(album);
}

JBXAlbum* JBXArtist::FindAlbum(YString key)
{
	Node<JBXAlbum>* node = albums->SearchItem(key);
	return node ? node->item : nullptr;
}

// Adds up the counts the song trees keep, so no song is visited.
int JBXArtist::ItemCount() const
{
	int total = 0;
	for (Node<JBXAlbum>* n = albums->Min(albums->root); n; n = albums->NextItem(n))
		total += n->item->songs->count;
	return total;
}

// ---- JBXAlbum

JBXAlbum::JBXAlbum() : artist(nullptr), songs(new YRBTree<JBXMusic>(false)) {}

JBXAlbum::JBXAlbum(YString name_, JBXArtist* artist_, YDate date_)
    : name(name_), artist(artist_), date(date_), songs(new YRBTree<JBXMusic>(false))
{
}

JBXAlbum::~JBXAlbum()
{
	delete songs;
}

// The tree is ordered by title: take a song out before changing its title, or searches may miss
// it.
void JBXAlbum::AddMusic(JBXMusic* music)
{
	songs->AddItem(music);
}

void JBXAlbum::RemoveMusic(JBXMusic* music)
{
	songs->RemoveItem(music);
}

// ---- JBXGenre

JBXGenre::JBXGenre(YString name_) : name(name_), songs(new YRBTree<JBXMusic>(false)) {}

JBXGenre::~JBXGenre()
{
	delete songs;
}

// HasGenre reads the song's slots, not this tree.
void JBXGenre::AddMusic(JBXMusic* music)
{
	songs->AddItem(music);
}

void JBXGenre::RemoveMusic(JBXMusic* music)
{
	songs->RemoveItem(music);
}
