/*
 * Puts the browser's songs in order and supplies what the list rows compare, show and draw.
 * JBXMusicOrder takes its sort keys from _opt when it is built; Compare applies them to two songs,
 * and Sort reaches the same order for a whole vector through ranks worked out beforehand. The song
 * list uses that order for column -1 and compares single fields for its other columns. Both paths
 * treat a song with db below 1, or without an album or artist, as having an empty name there.
 */
#include "jbx_gui_music_searchlistbox.h"

#include "jbx_db_music.h"
#include "jbx_gui_skin.h"
#include "jbx_utils_options.h"

#include <Bitmap.h>
#include <View.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace {

// Indexes into JBXOptionsValue::columns.
enum { kArtist, kAlbum, kTitle, kVersion, kTrackNum, kDiscNum, kRate, kLength, kNull, kKeyCount };

// Returns a reference, so the empty name has to be a static that outlives the call. The tests run
// from left to right and keep a null album from being followed.
const YString& artist_name(const JBXMusic* song)
{
	static const YString none;
	if (song->db < 1 || song->album == nullptr || song->album->artist == nullptr)
		return none;
	return song->album->artist->name;
}

const YString& album_name(const JBXMusic* song)
{
	static const YString none;
	if (song->db < 1 || song->album == nullptr)
		return none;
	return song->album->name;
}

// Reduces a comparison to -1, 0 or 1, because GetColumnCompare tests CompareMusic for exactly -1.
int sign(int value)
{
	return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// Compares instead of subtracting: as uint32, 1 - 2 would wrap to 4294967295 and look positive.
int compare_unsigned(uint32 a, uint32 b)
{
	return a < b ? -1 : (a > b ? 1 : 0);
}

int compare_key(int key, const JBXMusic* a, const JBXMusic* b)
{
	switch (key) {
		case kArtist:
			return sign(artist_name(a).ICompare(artist_name(b)));
		case kAlbum:
			return sign(album_name(a).ICompare(album_name(b)));
		case kTitle:
			return sign(a->title.ICompare(b->title));
		case kVersion:
			return sign(a->version.ICompare(b->version));
		case kTrackNum:
			return compare_unsigned(a->tracknum, b->tracknum);
		case kDiscNum:
			return compare_unsigned(a->discnum, b->discnum);
		case kRate:
			return compare_unsigned(a->starcount, b->starcount);
		case kLength:
			return compare_unsigned(a->length, b->length);
		// kNull lands here and calls all songs equal, so such a key leaves the decision to the
		// keys after it.
		default:
			return 0;
	}
}

} // namespace

// Without _opt the key list stays empty; Compare then returns 0 for any pair and Sort leaves the
// vector as it is.
JBXMusicOrder::JBXMusicOrder()
{
	if (_opt == nullptr)
		return;
	for (int n = 0; n < 100; n++) {
		char key[32];
		snprintf(key, sizeof key, "GUI_SHORT_%d", n);
		int value = _opt->GI(key);
		// The first value outside 0 to 8 ends the list, so keys numbered after it are not read.
		// kNull (8) is still accepted.
		if (value < 0 || value >= kKeyCount)
			break;
		fKeys.push_back(value);
	}
}

// The first key that differs decides. With keys 0, 1, 4 and two songs of the same artist and
// album, tracks 3 and 5 give -1.
int JBXMusicOrder::Compare(const JBXMusic* a, const JBXMusic* b) const
{
	for (int key : fKeys) {
		int result = compare_key(key, a, b);
		if (result != 0)
			return result;
	}
	return 0;
}

namespace {

// A song with its sort keys at hand: artists and albums by rank (their names
// in ICompare order, equal names equal ranks), so that sorting many songs
// touches their records once instead of at every comparison.
struct Keyed {
	uint32 artist;
	uint32 album;
	const JBXMusic* song;
};

// Maps each distinct record to the rank of its name; records is sorted and stripped of duplicates
// on the way. Three records named A, A and B get ranks 0, 0 and 1: the rank rises only where the
// name differs from the one before.
template <typename Name>
std::unordered_map<const void*, uint32> ranks(std::vector<const void*>& records, Name name)
{
	// std::unique drops only neighbouring duplicates, so the pointers are sorted by address first.
	std::sort(records.begin(), records.end());
	records.erase(std::unique(records.begin(), records.end()), records.end());
	std::stable_sort(records.begin(), records.end(),
	                 [&](const void* a, const void* b) { return name(a).ICompare(name(b)) < 0; });
	std::unordered_map<const void*, uint32> rank;
	rank.reserve(records.size());
	uint32 r = 0;
	for (size_t i = 0; i < records.size(); i++) {
		if (i > 0 && name(records[i - 1]).ICompare(name(records[i])) != 0)
			r++;
		rank[records[i]] = r;
	}
	return rank;
}

} // namespace

// Must agree with Compare: the lambdas below repeat the conditions of artist_name and album_name,
// with a null record standing for the empty name. Null and a record whose name is empty therefore
// share a rank.
void JBXMusicOrder::Sort(std::vector<JBXMusic*>& songs) const
{
	if (fKeys.empty() || songs.size() < 2)
		return;
	static const YString none;
	auto artistOf = [](const JBXMusic* s) -> const void* {
		return s->db >= 1 && s->album != nullptr ? (const void*)s->album->artist : nullptr;
	};
	auto albumOf = [](const JBXMusic* s) -> const void* {
		return s->db >= 1 ? (const void*)s->album : nullptr;
	};
	std::vector<const void*> artists, albums;
	artists.reserve(songs.size());
	albums.reserve(songs.size());
	for (const JBXMusic* s : songs) {
		artists.push_back(artistOf(s));
		albums.push_back(albumOf(s));
	}
	auto artistRank = ranks(artists, [](const void* a) -> const YString& {
		return a != nullptr ? static_cast<const JBXArtist*>(a)->name : none;
	});
	auto albumRank = ranks(albums, [](const void* a) -> const YString& {
		return a != nullptr ? static_cast<const JBXAlbum*>(a)->name : none;
	});
	std::vector<Keyed> keyed;
	keyed.reserve(songs.size());
	for (const JBXMusic* s : songs)
		keyed.push_back(Keyed{artistRank[artistOf(s)], albumRank[albumOf(s)], s});
	// Ranks replace the name comparisons for artist and album; the other keys go through
	// compare_key as in Compare. The stable sort is what keeps equal songs in their given order.
	std::stable_sort(keyed.begin(), keyed.end(), [this](const Keyed& a, const Keyed& b) {
		for (int key : fKeys) {
			int result;
			if (key == kArtist)
				result = compare_unsigned(a.artist, b.artist);
			else if (key == kAlbum)
				result = compare_unsigned(a.album, b.album);
			else
				result = compare_key(key, a.song, b.song);
			if (result != 0)
				return result < 0;
		}
		// Equal songs must give false in both directions, as std::stable_sort requires of its
		// comparison.
		return false;
	});
	// The const_cast only undoes the const added by Keyed; the pointers came from this same vector
	// of non-const songs.
	for (size_t i = 0; i < keyed.size(); i++)
		songs[i] = const_cast<JBXMusic*>(keyed[i].song);
}

JBXGuiMusicGAAListBox::JBXGuiMusicGAAListBox(const char* name, YHandler* handler)
    : YListBox(YRect(0, 0, 150, 150), name, handler, 0)
{
}

// Genres, artists and albums share their first member, the name.
static const YString* record_name(const char* list, void* data)
{
	// The list's name is the only clue to the type behind data, so a list created under another
	// name gets null and its rows are not ordered.
	if (strcmp(list, "JBX_MSGENRELIST") == 0)
		return &static_cast<JBXGenre*>(data)->name;
	if (strcmp(list, "JBX_MSARTISTLIST") == 0)
		return &static_cast<JBXArtist*>(data)->name;
	if (strcmp(list, "JBX_MSALBUMLIST") == 0)
		return &static_cast<JBXAlbum*>(data)->name;
	return nullptr;
}

// True means a goes before b; a row without data goes ahead of rows with data. Names are compared
// byte by byte with strcmp, so "Z" comes before "a".
bool JBXGuiMusicGAAListBox::GetColumnCompare(int column, void* a, void* b)
{
	if (a == nullptr)
		return true;
	if (b == nullptr)
		return false;
	if (column != 0)
		return false;
	const YString* nameA = record_name(itemView->Name(), a);
	const YString* nameB = record_name(itemView->Name(), b);
	if (nameA == nullptr || nameB == nullptr)
		return false;
	return strcmp(nameA->String(), nameB->String()) < 0;
}

JBXGuiMusicMusicListBox::JBXGuiMusicMusicListBox(YHandler* handler)
    : YListBox(YRect(0, 0, 500, 200), "JBX_MSMUSICLIST", handler, 0)
{
}

// Reads the settings again at every call, so a changed key counts at once. For many songs, build
// one JBXMusicOrder and use its Sort.
int JBXGuiMusicMusicListBox::CompareMusic(JBXMusic* a, JBXMusic* b)
{
	return JBXMusicOrder().Compare(a, b);
}

// The direction depends on the column: the text columns 0 to 3 answer true when a's text is the
// greater, columns 4 and 5 when a's number is the smaller, and -1 when a comes first by the
// settings' keys.
bool JBXGuiMusicMusicListBox::GetColumnCompare(int column, void* a, void* b)
{
	JBXMusic* songA = static_cast<JBXMusic*>(a);
	JBXMusic* songB = static_cast<JBXMusic*>(b);
	if (songA == nullptr || songB == nullptr)
		return false;
	switch (column) {
		case 0:
			return artist_name(songA).ICompare(artist_name(songB)) > 0;
		case 1:
			return album_name(songA).ICompare(album_name(songB)) > 0;
		case 2:
			return songA->title.ICompare(songB->title) > 0;
		case 3:
			return songA->version.ICompare(songB->version) > 0;
		case 4:
			return songA->tracknum < songB->tracknum;
		case 5:
			return songA->length < songB->length;
		case -1:
			return CompareMusic(songA, songB) == -1;
		default:
			return false;
	}
}

YString JBXGuiMusicMusicListBox::GetColumnTitle(uint row, uint column, void* data)
{
	(void)row;
	JBXMusic* song = static_cast<JBXMusic*>(data);
	if (song == nullptr)
		return YString("");
	// Sixteen bytes hold the largest uint32, ten digits, and its terminating null.
	char number[16];
	switch (column) {
		case 0:
			return artist_name(song);
		case 1:
			return album_name(song);
		case 2:
			return song->title;
		case 3:
			return song->version;
		case 4:
			snprintf(number, sizeof number, "%u", song->tracknum);
			return YString(number);
		case 5:
			return song->lengthText;
		// Column 6 has no text either; GetColumnDraw paints its stars.
		default:
			return YString("");
	}
}

void JBXGuiMusicMusicListBox::GetColumnDraw(uint row, uint column, void* data, YRect cell,
                                            BView* view)
{
	if (column != 6) {
		YListBox::GetColumnDraw(row, column, data, cell, view);
		return;
	}
	JBXMusic* song = static_cast<JBXMusic*>(data);
	if (song == nullptr || song->starcount == 0)
		return;
	BBitmap* star = jbx_skin_image("music_star");
	if (star == nullptr)
		return;
	BRect bounds = star->Bounds();
	// The right edge of a BRect is inclusive: a star 16 pixels wide has bounds 0 to 15 and a step
	// of 15, so neighbours overlap by one pixel column.
	float step = bounds.right - bounds.left;
	// The mode is put back after the loop, so that later drawing in this view is not blended by
	// accident.
	drawing_mode mode = view->DrawingMode();
	view->SetDrawingMode(B_OP_ALPHA);
	// A damaged rating must not draw for ever: stars stop at the cell's edge.
	float right = (float)(cell.left + cell.width);
	for (uint32 i = 0; i < song->starcount; i++) {
		float x = (float)cell.left + 5 + i * step;
		// The first star is drawn whatever the cell's width, and a step of 0 stops after it. With
		// left 0, width 60 and step 15, stars start at 5, 20, 35 and 50; 65 is past the edge and
		// ends the loop.
		if (i > 0 && (step <= 0 || x > right))
			break;
		view->DrawBitmap(star, BPoint(x, (float)cell.top + 3));
	}
	view->SetDrawingMode(mode);
}
