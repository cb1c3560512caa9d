#include "jbx_gui_music_search.h"

#include "jbx_db_database.h"
#include "jbx_db_music.h"
#include "jbx_globals.h"
#include "jbx_gui_music_player.h"
#include "jbx_gui_music_playlistbox.h"
#include "jbx_gui_music_searchlistbox.h"
#include "jbx_mp_musicplayer.h"
#include "jbx_utils_options.h"
#include "jbx_utils_splice.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <cstdint>

namespace {

const uint32 kNone = 0xffffffffu;    // no record
const uint32 kMissing = 0xfffffffeu; // a record the table does not hold

std::string lower_key(const YString& text)
{
	std::string key(text.String(), (size_t)text.Length());
	for (char& c : key) {
		if (c >= 'A' && c <= 'Z')
			c = (char)(c - 'A' + 'a');
	}
	return key;
}

void* current_data(YListBox* list)
{
	YValidListBox* view = list->itemView;
	if (view->current < 0 || view->current >= view->CountItems())
		return nullptr;
	return view->items[view->current]->data;
}

YString current_text(YListBox* list)
{
	YValidListBox* view = list->itemView;
	if (view->current < 0 || view->current >= view->CountItems())
		return YString("");
	return view->items[view->current]->text;
}

const YString& display_name(const YString& name)
{
	static const YString unknown("(Unknown)");
	return name.Length() == 0 ? unknown : name;
}

void configure_gaa(JBXGuiMusicGAAListBox* list, const char* title)
{
	YValidListBox* view = list->itemView;
	view->AddColumn(title, 50, true);
	view->showNumbers = false;
	view->multiSelect = false;
	view->sortColumn = 0;
	view->sortDescending = false;
	view->SetDND(true);
}

// Record pointers to dense numbers 0, 1, 2, ... (open addressing).
class PointerIds {
public:
	void Reset(size_t expected)
	{
		size_t size = 16;
		while (size < expected * 2)
			size <<= 1;
		fKeys.assign(size, nullptr);
		fValues.assign(size, 0);
		fCount = 0;
	}
	// The number of p, or kMissing.
	uint32 Find(const void* p) const
	{
		if (p == nullptr || fKeys.empty())
			return kMissing;
		size_t mask = fKeys.size() - 1;
		for (size_t i = _Hash(p) & mask;; i = (i + 1) & mask) {
			if (fKeys[i] == p)
				return fValues[i];
			if (fKeys[i] == nullptr)
				return kMissing;
		}
	}
	// The number of p; a new p gets next and sets added.
	uint32 Insert(const void* p, uint32 next, bool& added)
	{
		if ((fCount + 1) * 2 > fKeys.size())
			_Grow();
		size_t mask = fKeys.size() - 1;
		size_t i = _Hash(p) & mask;
		for (; fKeys[i] != nullptr; i = (i + 1) & mask) {
			if (fKeys[i] == p) {
				added = false;
				return fValues[i];
			}
		}
		fKeys[i] = p;
		fValues[i] = next;
		fCount++;
		added = true;
		return next;
	}

private:
	static size_t _Hash(const void* p)
	{
		uint64 h = (uint64)(uintptr_t)p;
		h ^= h >> 33;
		h *= 0xff51afd7ed558ccdULL;
		h ^= h >> 33;
		return (size_t)h;
	}
	void _Grow()
	{
		std::vector<const void*> keys;
		std::vector<uint32> values;
		keys.swap(fKeys);
		values.swap(fValues);
		Reset(keys.size() < 8 ? 16 : keys.size());
		bool added;
		for (size_t i = 0; i < keys.size(); i++) {
			if (keys[i] != nullptr)
				Insert(keys[i], values[i], added);
		}
	}

	std::vector<const void*> fKeys;
	std::vector<uint32> fValues;
	size_t fCount = 0;
};

// Ranks of texts: equal texts equal ranks, in the order of less.
template <typename Less>
std::vector<uint32> ranks_of(const std::vector<const std::string*>& texts, Less less)
{
	std::vector<uint32> byText(texts.size());
	for (uint32 i = 0; i < (uint32)texts.size(); i++)
		byText[i] = i;
	std::sort(byText.begin(), byText.end(),
	          [&](uint32 a, uint32 b) { return less(*texts[a], *texts[b]); });
	std::vector<uint32> rank(texts.size());
	uint32 r = 0;
	for (size_t i = 0; i < byText.size(); i++) {
		if (i > 0 && less(*texts[byText[i - 1]], *texts[byText[i]]))
			r++;
		rank[byText[i]] = r;
	}
	return rank;
}

bool byte_less(const std::string& a, const std::string& b)
{
	return strcmp(a.c_str(), b.c_str()) < 0;
}

bool plain_less(const std::string& a, const std::string& b)
{
	return a < b;
}

// Sorts by the low bits of first, keeping the order of equal ones.
void radix_sort(std::vector<std::pair<uint64, uint32>>& items, int bits)
{
	const int kDigit = 11;
	std::vector<std::pair<uint64, uint32>> other(items.size());
	std::vector<size_t> counts((size_t)1 << kDigit);
	for (int shift = 0; shift < bits; shift += kDigit) {
		std::fill(counts.begin(), counts.end(), 0);
		uint64 mask = ((uint64)1 << kDigit) - 1;
		for (const auto& item : items)
			counts[(size_t)(item.first >> shift & mask)]++;
		size_t sum = 0;
		for (size_t& count : counts) {
			size_t n = count;
			count = sum;
			sum += n;
		}
		for (const auto& item : items)
			other[counts[(size_t)(item.first >> shift & mask)]++] = item;
		items.swap(other);
	}
}

// The number of the elements of [0, n) not in gone (ascending) for which
// goes_before(position) holds, when it holds for a first part of them.
template <typename Pred>
size_t staying_lower_bound(size_t n, const std::vector<uint32>& gone, Pred goes_before)
{
	// The staying element numbered s is at s plus the number of gone
	// positions before it: those j with gone[j] - j <= s.
	auto position = [&](size_t s) {
		size_t lo = 0, hi = gone.size();
		while (lo < hi) {
			size_t mid = (lo + hi) / 2;
			if ((size_t)gone[mid] - mid <= s)
				lo = mid + 1;
			else
				hi = mid;
		}
		return s + lo;
	};
	size_t lo = 0, hi = n - gone.size();
	while (lo < hi) {
		size_t mid = (lo + hi) / 2;
		if (goes_before(position(mid)))
			lo = mid + 1;
		else
			hi = mid;
	}
	return lo;
}

// A number no earlier call returned.
unsigned long long next_version()
{
	static std::atomic<unsigned long long> last{0};
	return ++last;
}

// Asks memory for the parts of a song that the browser reads.
void prefetch_song(const JBXMusic* song)
{
	const char* p = reinterpret_cast<const char*>(song);
	for (size_t offset = 0; offset < sizeof(JBXMusic); offset += 64)
		__builtin_prefetch(p + offset);
}

// True when song a goes before b in a song index.
const auto before = &YRBTree<JBXMusic>::Before;

// Indexes into JBXOptionsValue::columns.
enum { kArtist, kAlbum, kTitle, kVersion, kTrackNum, kDiscNum, kRate, kLength };

// As ICompare: bytes compared with ASCII letters lowered.
int icompare(const std::string& a, const std::string& b)
{
	size_t n = std::min(a.size(), b.size());
	for (size_t i = 0; i < n; i++) {
		unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
		if (x >= 'A' && x <= 'Z')
			x = (unsigned char)(x - 'A' + 'a');
		if (y >= 'A' && y <= 'Z')
			y = (unsigned char)(y - 'A' + 'a');
		if (x != y)
			return x < y ? -1 : 1;
	}
	return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Places of albums, artists and genres by name, in byte order and ignoring
// case (names equal ignoring case share a place), kept for a state of the
// database's record indexes.
class RecordRanks {
public:
	bool Fits(JBXDataBase* database) const
	{
		return valid && database == db && Counts(database, 0) == changes[0] &&
		       Counts(database, 1) == changes[1] && Counts(database, 2) == changes[2];
	}
	// Every record of the database's indexes.
	void Build(JBXDataBase* database)
	{
		std::vector<JBXAlbum*> albums;
		std::vector<JBXArtist*> artists;
		std::vector<JBXGenre*> genres;
		collect(database->albums, albums);
		collect(database->artists, artists);
		collect(database->genres, genres);
		BuildFrom(albums, artists, genres);
		db = database;
		for (int i = 0; i < 3; i++)
			changes[i] = Counts(database, i);
		valid = true;
	}
	// Only the records given; kept for no state.
	void BuildFrom(const std::vector<JBXAlbum*>& albums, const std::vector<JBXArtist*>& artists,
	               const std::vector<JBXGenre*>& genres)
	{
		valid = false;
		_Rank(albums, albumIds, albumByte, &albumCase);
		_Rank(artists, artistIds, artistByte, &artistCase);
		_Rank(genres, genreIds, genreByte, nullptr);
		albumClasses = 0;
		for (uint32 c : albumCase)
			albumClasses = std::max(albumClasses, c + 1);
		emptyArtist = kNone;
		for (size_t i = 0; i < artists.size(); i++) {
			if (artists[i]->name.Length() == 0)
				emptyArtist = artistCase[i];
		}
	}
	void Invalidate() { valid = false; }

	// The record's place, or kMissing when it is not ranked here.
	uint32 AlbumByte(const JBXAlbum* a) const { return _Of(albumIds, albumByte, a); }
	uint32 AlbumCase(const JBXAlbum* a) const { return _Of(albumIds, albumCase, a); }
	uint32 ArtistByte(const JBXArtist* a) const { return _Of(artistIds, artistByte, a); }
	uint32 ArtistCase(const JBXArtist* a) const { return _Of(artistIds, artistCase, a); }
	uint32 GenreByte(const JBXGenre* g) const { return _Of(genreIds, genreByte, g); }

	// Places ignoring case go from 0 to albumClasses - 1; emptyArtist is the
	// place of the empty artist name, kNone when no artist has it.
	uint32 albumClasses = 0;
	uint32 emptyArtist = kNone;

private:
	template <typename Record> static void collect(YRBTree<Record>* tree, std::vector<Record*>& out)
	{
		for (Node<Record>* n = tree->Min(tree->root); n != nullptr; n = tree->NextItem(n))
			out.push_back(n->item);
	}
	static unsigned long long Counts(JBXDataBase* database, int which)
	{
		return which == 0
		           ? database->albums->Changes()
		           : (which == 1 ? database->artists->Changes() : database->genres->Changes());
	}
	template <typename Record>
	static void _Rank(const std::vector<Record*>& records, PointerIds& ids,
	                  std::vector<uint32>& byte, std::vector<uint32>* ignoringCase)
	{
		ids.Reset(records.size());
		bool added;
		std::vector<const std::string*> texts;
		texts.reserve(records.size());
		for (uint32 i = 0; i < (uint32)records.size(); i++) {
			ids.Insert(records[i], i, added);
			texts.push_back(&records[i]->name.StdString());
		}
		byte = ranks_of(texts, byte_less);
		if (ignoringCase == nullptr)
			return;
		std::vector<std::string> lowered;
		lowered.reserve(records.size());
		for (Record* record : records)
			lowered.push_back(lower_key(record->name));
		for (size_t i = 0; i < records.size(); i++)
			texts[i] = &lowered[i];
		*ignoringCase = ranks_of(texts, plain_less);
	}
	static uint32 _Of(const PointerIds& ids, const std::vector<uint32>& values, const void* p)
	{
		uint32 id = ids.Find(p);
		return id == kMissing ? kMissing : values[id];
	}

	bool valid = false;
	JBXDataBase* db = nullptr;
	unsigned long long changes[3] = {};
	PointerIds albumIds, artistIds, genreIds;
	std::vector<uint32> albumByte, albumCase, artistByte, artistCase, genreByte;
};

} // namespace

class JBXGuiMusicSearch::Browsed {
public:
	// A song with what the lists read of it.
	struct Entry {
		JBXMusic* song;
		uint32 album;
		uint32 genre[3];
		uint32 track, disc, rate, length;
		// The title's rank and the version's number, ignoring case.
		uint32 title, version;
	};

	void Build(JBXDataBase* database, int browsed);
	// The table of the songs of whole's table that are in the search result
	// index, cut from it in its order; false (and nothing made) when the
	// index holds songs that whole does not list.
	bool Derive(JBXDataBase* database, Browsed& whole);
	// Whether the table was derived from whole and both still stand.
	bool DerivedFrom(JBXDataBase* database, const Browsed& whole) const;
	// Whether the table was made from the database and index as they are:
	// no song, album, artist or genre added or removed there since.
	bool Fits(JBXDataBase* database, int browsed) const;
	// Brings the table up to date: when it fits, the songs are read again
	// in its order (only what changed is redone), else it is made anew.
	void Refresh(JBXDataBase* database, int browsed);
	// Puts order in the song order of keys (stable over the walk).
	void Order(const std::vector<int>& keys);

	uint32 GenreId(const JBXGenre* genre) const { return genreIds.Find(genre); }
	uint32 AlbumClasses() const { return ranks.albumClasses; }
	uint32 ArtistId(const JBXArtist* artist) const { return artistIds.Find(artist); }
	uint32 AlbumId(const JBXAlbum* album) const { return albumIds.Find(album); }
	// The class of albums named as album ignoring case, or kMissing.
	uint32 NameId(const JBXAlbum* album) const
	{
		uint32 id = AlbumId(album);
		return id != kMissing ? albumName[id] : ranks.AlbumCase(album);
	}
	// The walk positions of the songs of a genre, an artist or a class of
	// album names, in walk order.
	const std::vector<uint32>& ByGenre(uint32 genre) { return _Postings(), byGenre[genre]; }
	const std::vector<uint32>& ByArtist(uint32 artist) { return _Postings(), byArtist[artist]; }
	const std::vector<uint32>& ByName(uint32 name) { return _Postings(), byName[name]; }
	bool Has(const Entry& e, uint32 genre) const
	{
		return e.genre[0] == genre || e.genre[1] == genre || e.genre[2] == genre;
	}
	// f(genre) for each genre of e, once (a genre twice in a song counts once).
	template <typename F> static void EachGenre(const Entry& e, F f)
	{
		for (int slot = 0; slot < 3; slot++) {
			uint32 g = e.genre[slot];
			if (g != kNone && (slot == 0 || g != e.genre[0]) && (slot < 2 || g != e.genre[1]))
				f(g);
		}
	}
	// The rows (records) of the genre, artist and album lists (0, 1, 2) for
	// the walk positions that each gives and shown accepts, for the lists
	// wanted, in the lists' order: names by bytes, equal names as sorted
	// insertion leaves them (the last met first).
	template <typename Each, typename Shown>
	void CollectRows(Each each, Shown shown, const bool (&want)[3], std::vector<void*> (&out)[3]);
	// Those rows with nothing selected, made once per state of the table.
	const std::vector<void*>& AllRows(int list) { return _AllRows(), allRows[list]; }
	// The songs and their track numbers in song-list order, made once per
	// order (call Order first).
	const std::vector<void*>& OrderedSongs() { return _OrderedSongs(), orderedSongs; }
	const std::vector<uint32>& OrderedTracks() { return _OrderedSongs(), orderedTracks; }
	// The contents of AllRows and OrderedSongs (with OrderedTracks) by
	// numbers that no other contents of any table get, and what the last
	// patch changed in OrderedSongs: from contents from to contents to, the
	// old places that went (ascending) and the places of those that came
	// among the others (ascending).
	unsigned long long RowsVersion() { return _AllRows(), rowsVersion; }
	unsigned long long SongsVersion() { return _OrderedSongs(), songsVersion; }
	struct SongsChange {
		unsigned long long from = 0, to = 0;
		std::vector<uint32> gone, put;
	};
	const SongsChange& LastSongsChange() const { return songsChange; }

	JBXDataBase* db = nullptr;
	int index = -1;
	bool built = false;
	// The trees the table was made from and their change counts.
	const void* tree = nullptr;
	unsigned long long changes[4] = {};
	// The live songs with an album, in walk order.
	std::vector<Entry> walk;
	// By album number: the record, its artist's number (kNone without
	// one), its name's class (names equal ignoring case share one) and its
	// name's place in byte order.
	std::vector<JBXAlbum*> albums;
	std::vector<uint32> albumArtist;
	std::vector<uint32> albumName;
	std::vector<uint32> albumByteRank;
	std::vector<JBXArtist*> artists;
	std::vector<uint32> artistByteRank;
	std::vector<JBXGenre*> genres;
	std::vector<uint32> genreByteRank;
	// Walk positions in song-list order, for orderKeys, and each walk
	// position's place in it.
	std::vector<uint32> order;
	std::vector<uint32> orderPlace;
	std::vector<int> orderKeys;
	bool ordered = false;
	// The order's contents by a number no other contents get.
	unsigned long long orderVersion = 0;
	// The walk's contents by a number no other contents of any table get.
	unsigned long long generation = 0;

private:
	// For a derived table: the table it was cut from, that table's
	// generation then, and each song's walk position there.
	const Browsed* parent = nullptr;
	unsigned long long parentGeneration = 0;
	std::vector<uint32> parentPos;
	void _OrderFromParent(const std::vector<int>& keys);
	bool rowsMade = false;
	unsigned long long rowsVersion = 0;
	std::vector<void*> allRows[3];
	// With those rows: the songs of each genre, artist and album name class,
	// and the song first met of each class with its album (the class's row).
	std::vector<uint32> rowSongs[3];
	std::vector<const JBXMusic*> classFirst;
	std::vector<const JBXAlbum*> classAlbum;
	// Whether a class has one album in the table: its row is that album's.
	std::vector<uint8> classSingle;
	void _AllRows();
	// Counts the songs that left or came (by their entries) in rowSongs;
	// false when the rows change with them. firstLeft gets the classes whose
	// first song left: their rows stay only if their new first songs are of
	// the same album.
	bool _RowsStay(const std::vector<Entry>& left, const std::vector<Entry>& come,
	               std::vector<uint32>& firstLeft);
	bool songsMade = false;
	unsigned long long songsVersion = 0;
	SongsChange songsChange;
	// Where each old walk position went in the last patch.
	std::vector<uint32> moveTo;
	std::vector<void*> orderedSongs;
	std::vector<uint32> orderedTracks;
	void _OrderedSongs();
	// Takes in the songs that came into or left the index since the table
	// was read (as its journal tells), without reading the others; false
	// (the table as it was) when that cannot be done.
	bool _Patch(JBXDataBase* database, int browsed);
	// The walk position of the song, or kMissing.
	uint32 _WalkOf(const JBXMusic* song) const;
	PointerIds albumIds, artistIds, genreIds;
	RecordRanks ranks;
	// By artist number, the place ignoring case.
	std::vector<uint32> artistCase;
	// As read when the table was made, for Refresh.
	// Each song as last read, in memory order, with its version.
	struct Seen {
		const JBXMusic* song;
		const JBXAlbum* album;
		JBXGenre* genres[3];
		uint32 track, disc, rate, length;
		// The version's text in seenVersions.
		uint32 versionAt, versionLength;
	};
	std::vector<Seen> seen;
	// Beside each: its walk position.
	std::vector<uint32> seenWalk;
	std::string seenVersions;
	// From the table alone: the song itself is not read (nor its version).
	Seen _Seen(const Entry& e) const
	{
		auto genre = [&](int slot) {
			return e.genre[slot] != kNone ? genres[e.genre[slot]] : nullptr;
		};
		return Seen{e.song,
		            albums[e.album],
		            {genre(0), genre(1), genre(2)},
		            e.track,
		            e.disc,
		            e.rate,
		            e.length,
		            0,
		            0};
	}
	std::string_view _SeenVersion(const Seen& s) const
	{
		return std::string_view(seenVersions.data() + s.versionAt, s.versionLength);
	}
	void _SetSeenVersion(Seen& s, const YString& version)
	{
		const std::string& text = version.StdString();
		s.versionAt = (uint32)seenVersions.size();
		s.versionLength = (uint32)text.size();
		seenVersions += text;
	}
	// Texts replaced since are dropped once they are most of seenVersions.
	void _CompactVersions()
	{
		if (seenVersions.size() <= 4096)
			return;
		size_t live = 0;
		for (const Seen& s : seen)
			live += s.versionLength;
		if (seenVersions.size() <= 2 * live + 4096)
			return;
		std::string texts;
		texts.reserve(live);
		for (Seen& s : seen) {
			uint32 at = (uint32)texts.size();
			texts.append(seenVersions, s.versionAt, s.versionLength);
			s.versionAt = at;
		}
		seenVersions.swap(texts);
	}
	std::vector<std::string> albumNames; // by album number
	std::vector<JBXArtist*> albumArtists;
	std::vector<std::string> artistNames;
	std::vector<std::string> genreNames;
	// Lowered versions to their numbers, and each number's rank.
	std::unordered_map<std::string, uint32> versionIds;
	std::vector<uint32> versionRank;

	uint32 _VersionId(const YString& version);
	void _RankVersions();
	bool postings = false;
	std::vector<std::vector<uint32>> byGenre, byArtist, byName;
	void _Postings();
	// use(songs) for each of byGenre, byArtist and byName that lists e.
	template <typename Use> void _PostingsOf(const Entry& e, Use use)
	{
		EachGenre(e, [&](uint32 g) { use(byGenre[g]); });
		if (albumArtist[e.album] != kNone)
			use(byArtist[albumArtist[e.album]]);
		use(byName[albumName[e.album]]);
	}
	void _Sort(const std::vector<int>& keys);
	// Moves the songs of reorder to their places (moved: whether one's key
	// changed); false when their keys no longer fit the packing.
	bool _Move(bool& moved);
	// e's sort key packed as packedKey's are; false when a value does not
	// fit its width.
	bool _Pack(const Entry& e, uint64& key) const;
	// Where the songs at walk positions (their packed keys set) go in the
	// order without the places gone: (place among the others, position),
	// ascending, as jbx_splice takes them.
	std::vector<std::pair<uint32, uint32>> _Places(const std::vector<uint32>& gone,
	                                               const std::vector<uint32>& positions) const;
	uint32 _Value(int key, const Entry& e) const;
	// The values of key for each of entries.
	void _Column(int key, const std::vector<Entry>& entries, std::vector<uint32>& values) const;
	// use(get) with get the reader of key's value from an entry.
	template <typename Use> auto _WithKey(int key, Use use) const;
	// By album number, the artist's place ignoring case (for sorting).
	std::vector<uint32> albumArtistRank;
	// The packed sort key of each walk position and the width of each key
	// in it; allPacked when every key is in it.
	std::vector<uint64> packedKey;
	std::vector<int> packedWidth;
	bool allPacked = false;
	// Walk positions whose keys changed since the order was made, or all.
	std::vector<uint32> reorder;
	bool reorderAll = true;

	void _Counts(JBXDataBase* database, int browsed, const void*& t,
	             unsigned long long (&c)[4]) const;
	// Begins a table for the index: everything made from it is to be made.
	void _Start(JBXDataBase* database, int browsed);
};

void JBXGuiMusicSearch::Browsed::_Counts(JBXDataBase* database, int browsed, const void*& t,
                                         unsigned long long (&c)[4]) const
{
	t = nullptr;
	c[0] = c[1] = c[2] = c[3] = 0;
	if (database == nullptr)
		return;
	if (browsed >= 0 && browsed < (int)database->musicDBs.size()) {
		t = database->musicDBs[browsed];
		c[0] = database->musicDBs[browsed]->Changes();
	}
	c[1] = database->albums->Changes();
	c[2] = database->artists->Changes();
	c[3] = database->genres->Changes();
}

bool JBXGuiMusicSearch::Browsed::Fits(JBXDataBase* database, int browsed) const
{
	if (!built || database != db || browsed != index)
		return false;
	const void* t;
	unsigned long long c[4];
	_Counts(database, browsed, t, c);
	if (t != tree || !std::equal(c, c + 4, changes))
		return false;
	return parent == nullptr ||
	       (parent->Fits(database, parent->index) && parent->generation == parentGeneration);
}

bool JBXGuiMusicSearch::Browsed::DerivedFrom(JBXDataBase* database, const Browsed& whole) const
{
	return parent == &whole && Fits(database, 0);
}

bool JBXGuiMusicSearch::Browsed::Derive(JBXDataBase* database, Browsed& whole)
{
	if (database == nullptr || database != whole.db || !whole.built || database->musicDBs.empty())
		return false;
	// The result index holds the matches in the order of the index searched:
	// each is found by one pass over whole's walk.
	YRBTree<JBXMusic>* results = database->musicDBs[0];
	std::vector<uint32> positions;
	positions.reserve((size_t)results->count);
	size_t j = 0, n = whole.walk.size();
	for (Node<JBXMusic>* r = results->Min(results->root); r != nullptr; r = results->NextItem(r)) {
		while (j < n && whole.walk[j].song != r->item)
			j++;
		if (j == n)
			return false;
		positions.push_back((uint32)j++);
	}
	_Start(database, 0);
	parent = &whole;
	parentGeneration = whole.generation;
	parentPos.swap(positions);
	walk.resize(parentPos.size());
	for (size_t k = 0; k < parentPos.size(); k++)
		walk[k] = whole.walk[parentPos[k]];
	albums = whole.albums;
	albumArtist = whole.albumArtist;
	albumName = whole.albumName;
	albumByteRank = whole.albumByteRank;
	artists = whole.artists;
	artistByteRank = whole.artistByteRank;
	genres = whole.genres;
	genreByteRank = whole.genreByteRank;
	albumIds = whole.albumIds;
	artistIds = whole.artistIds;
	genreIds = whole.genreIds;
	ranks = whole.ranks;
	artistCase = whole.artistCase;
	versionRank = whole.versionRank;
	// What only a table read from the songs uses.
	seen.clear();
	seenWalk.clear();
	seenVersions.clear();
	albumNames.clear();
	albumArtists.clear();
	artistNames.clear();
	genreNames.clear();
	versionIds.clear();
	return true;
}

uint32 JBXGuiMusicSearch::Browsed::_WalkOf(const JBXMusic* song) const
{
	auto at =
	    std::lower_bound(seen.begin(), seen.end(), song, [](const Seen& s, const JBXMusic* p) {
		    return std::less<const JBXMusic*>()(s.song, p);
	    });
	return at != seen.end() && at->song == song ? seenWalk[(size_t)(at - seen.begin())] : kMissing;
}

bool JBXGuiMusicSearch::Browsed::_Patch(JBXDataBase* database, int browsed)
{
	if (!built || parent != nullptr || database != db || browsed != index || database == nullptr ||
	    browsed < 0 || browsed >= (int)database->musicDBs.size())
		return false;
	const void* t;
	unsigned long long c[4];
	_Counts(database, browsed, t, c);
	// Albums, artists or genres that came or went change more than songs.
	if (t != tree || !std::equal(c + 1, c + 4, changes + 1))
		return false;
	YRBTree<JBXMusic>* songs = database->musicDBs[browsed];
	std::vector<JBXMusic*> moved;
	if (!songs->JournalSince(changes[0], moved))
		return false;
	std::sort(moved.begin(), moved.end(), std::less<JBXMusic*>());
	moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
	if (moved.size() > std::max<size_t>(64, walk.size() / 256))
		return false;

	// Every moved song leaves its place; those in the index now come back
	// at theirs (a changed title moves a song).
	std::vector<uint32> gone, leftAt;
	std::vector<Entry> leftEntries, cameEntries;
	for (JBXMusic* song : moved) {
		uint32 w = _WalkOf(song);
		if (w != kMissing) {
			gone.push_back(w);
			leftAt.push_back(w);
			leftEntries.push_back(walk[w]);
		}
	}
	std::sort(gone.begin(), gone.end());
	for (JBXMusic* song : moved) {
		if (song->db < 1 || song->album == nullptr || songs->SearchItemPointer(song) == nullptr)
			continue;
		Entry e;
		e.song = song;
		e.album = albumIds.Find(song->album);
		if (e.album == kMissing)
			return false;
		for (int k = 0; k < 3; k++) {
			e.genre[k] = song->genres[k] != nullptr ? genreIds.Find(song->genres[k]) : kNone;
			if (e.genre[k] == kMissing)
				return false;
		}
		e.track = song->tracknum;
		e.disc = song->discnum;
		e.rate = song->starcount;
		e.length = song->length;
		e.title = 0;
		e.version = 0;
		cameEntries.push_back(e);
	}
	std::vector<uint32> firstLeft;
	bool rowsStay = _RowsStay(leftEntries, cameEntries, firstLeft);

	// Each song that came goes before the first staying song that sorts
	// after it.
	size_t oldSize = walk.size();
	std::vector<std::pair<uint32, Entry>> put;
	for (const Entry& e : cameEntries) {
		size_t at = staying_lower_bound(oldSize, gone,
		                                [&](size_t w) { return before(walk[w].song, e.song); });
		put.emplace_back((uint32)at, e);
	}
	std::sort(put.begin(), put.end(), [](const auto& a, const auto& b) {
		return a.first != b.first ? a.first < b.first : before(a.second.song, b.second.song);
	});
	// Where each song that came now is, and where each old position went.
	std::vector<uint32> cameAt(put.size());
	for (size_t j = 0; j < put.size(); j++)
		cameAt[j] = put[j].first + (uint32)j;
	moveTo.resize(oldSize);
	for (uint32 i = 0, g = 0, p = 0, stay = 0; i < (uint32)oldSize; i++) {
		if (g < gone.size() && gone[g] == i) {
			g++;
			moveTo[i] = kMissing;
			continue;
		}
		while (p < put.size() && put[p].first <= stay)
			p++;
		moveTo[i] = stay++ + p;
	}
	// Before the first change positions stay, after the last one they all
	// move by as many as came less those that left.
	uint32 headTo = 0, tailFrom = (uint32)oldSize;
	int64 movedBy = (int64)put.size() - (int64)gone.size();
	while (headTo < oldSize && moveTo[headTo] == headTo)
		headTo++;
	while (tailFrom > headTo && moveTo[tailFrom - 1] != kMissing &&
	       (int64)moveTo[tailFrom - 1] == (int64)(tailFrom - 1) + movedBy)
		tailFrom--;
	auto newPosition = [&](uint32 w) {
		if (w < headTo)
			return w;
		return w >= tailFrom ? (uint32)((int64)w + movedBy) : moveTo[w];
	};
	// The walk, and the packed keys beside it, in one pass.
	bool keepOrder = ordered && allPacked && order.size() == oldSize &&
	                 packedKey.size() == oldSize && orderPlace.size() == oldSize;
	if (keepOrder) {
		std::vector<std::pair<uint32, uint64>> keysPut;
		for (const auto& one : put)
			keysPut.emplace_back(one.first, 0);
		jbx_splice(packedKey, gone, keysPut);
	}
	jbx_splice(walk, gone, put);

	// Title ranks counted again from the first change on, comparing titles
	// only beside a song that came; the packed keys of songs whose rank
	// moved take it in.
	std::vector<std::pair<int, int>> titleParts; // shift, width
	if (keepOrder) {
		int shift = 0;
		for (size_t col = orderKeys.size(); col-- > 0;) {
			if (orderKeys[col] == kTitle)
				titleParts.emplace_back(shift, packedWidth[col]);
			shift += packedWidth[col];
		}
	}
	bool fits = true;
	size_t first = walk.size();
	if (!gone.empty())
		first = std::min<size_t>(first, gone[0]);
	if (!cameAt.empty())
		first = std::min<size_t>(first, cameAt[0]);
	// Past the last change the ranks move as they did: once one is as it
	// was, so are the rest.
	size_t last = first;
	if (!cameAt.empty())
		last = std::max<size_t>(last, cameAt.back());
	if (!gone.empty() && (size_t)gone.back() + 1 < oldSize)
		last = std::max<size_t>(last, moveTo[gone.back() + 1]);
	uint32 rank = first > 0 ? walk[first - 1].title : 0, previousRank = rank;
	bool previousCame = false;
	size_t p =
	    (size_t)(std::lower_bound(cameAt.begin(), cameAt.end(), (uint32)first) - cameAt.begin());
	for (size_t i = first; i < walk.size(); i++) {
		bool came = p < cameAt.size() && cameAt[p] == i;
		if (came)
			p++;
		uint32 was = walk[i].title;
		if (i > last && !previousCame && rank + (was != previousRank ? 1 : 0) == was)
			break;
		if (i > 0) {
			bool same;
			if (came || previousCame) {
				const std::string& a = walk[i - 1].song->title.StdString();
				const std::string& b = walk[i].song->title.StdString();
				same = a.size() == b.size() && icompare(a, b) == 0;
			} else {
				same = was == previousRank;
			}
			rank += same ? 0 : 1;
		}
		previousRank = was;
		previousCame = came;
		walk[i].title = rank;
		if (keepOrder && !came && rank != was) {
			uint64& key = packedKey[i];
			for (const auto& part : titleParts) {
				uint64 mask = (((uint64)1 << part.second) - 1) << part.first;
				if (part.second < 32 && (rank >> part.second) != 0)
					fits = false;
				key = (key & ~mask) | ((uint64)rank << part.first);
			}
		}
	}
	bool newVersions = false;
	for (uint32 i : cameAt) {
		size_t known = versionIds.size();
		walk[i].version = _VersionId(walk[i].song->version);
		newVersions = newVersions || versionIds.size() != known;
	}
	if (newVersions)
		_RankVersions();
	// The class of albums whose first song left has its first song found
	// again (the class's row is that song's album).
	for (uint32 name : firstLeft) {
		auto at = std::find_if(walk.begin(), walk.end(),
		                       [&](const Entry& e) { return albumName[e.album] == name; });
		rowsStay = rowsStay && at != walk.end() && albums[at->album] == classAlbum[name];
		if (at != walk.end())
			classFirst[name] = at->song;
	}

	// The song order of the songs that stayed holds (their keys keep their
	// order: the title ranks were only counted again); those that came are
	// put in their places. New versions move others: then all is sorted.
	bool keptOrder = false, songsKept = false;
	if (keepOrder && !newVersions) {
		for (uint32 i : cameAt)
			fits = _Pack(walk[i], packedKey[i]) && fits;
	}
	if (keepOrder && !newVersions && fits) {
		// The order, and the song list made from it, lose the songs that
		// left and take those that came, at the places their keys give
		// among the others; what changed is kept for the list.
		bool listed = songsMade && orderedSongs.size() == order.size();
		std::vector<uint32> goneAt;
		for (uint32 w : gone)
			goneAt.push_back(orderPlace[w]);
		std::sort(goneAt.begin(), goneAt.end());
		for (uint32& w : order)
			w = newPosition(w);
		std::vector<std::pair<uint32, uint32>> placed = _Places(goneAt, cameAt);
		// Old places before the first change stay, from the last one on
		// they move by as many as came less those that left.
		size_t oldCount = order.size();
		size_t placeHead = oldCount, placeTail = 0;
		if (!goneAt.empty()) {
			placeHead = goneAt[0];
			placeTail = (size_t)goneAt.back() + 1;
		}
		if (!placed.empty()) {
			placeHead = std::min<size_t>(placeHead, placed[0].first);
			placeTail = std::max<size_t>(placeTail, placed.back().first + goneAt.size());
		}
		placeTail = std::min(placeTail, oldCount);
		int64 placesBy = (int64)placed.size() - (int64)goneAt.size();
		if (listed) {
			std::vector<std::pair<uint32, void*>> songsPut;
			std::vector<std::pair<uint32, uint32>> tracksPut;
			for (const auto& one : placed) {
				songsPut.emplace_back(one.first, walk[one.second].song);
				tracksPut.emplace_back(one.first, walk[one.second].track);
			}
			jbx_splice(orderedSongs, goneAt, songsPut);
			jbx_splice(orderedTracks, goneAt, tracksPut);
			songsChange.from = songsVersion;
			songsChange.gone = goneAt;
			songsChange.put.clear();
			for (const auto& one : placed)
				songsChange.put.push_back(one.first);
			songsVersion = next_version();
			songsChange.to = songsVersion;
			songsKept = true;
		}
		jbx_splice(order, goneAt, placed);
		// Each walk position's place: moved along with the walk, then the
		// places after the changes moved and those between them set anew.
		std::vector<std::pair<uint32, uint32>> placesPut;
		for (const auto& one : put)
			placesPut.emplace_back(one.first, 0);
		jbx_splice(orderPlace, gone, placesPut);
		if (placesBy != 0) {
			for (uint32& place : orderPlace) {
				if (place >= placeTail)
					place = (uint32)((int64)place + placesBy);
			}
		}
		size_t setTo = std::min(order.size(), (size_t)((int64)placeTail + placesBy));
		for (size_t k = std::min(placeHead, order.size()); k < setTo; k++)
			orderPlace[order[k]] = (uint32)k;
		orderVersion = next_version();
		keptOrder = true;
	}

	// What was read of the songs, in memory order, for the next refresh.
	auto byAddress = [](const Seen& s, const JBXMusic* song) {
		return std::less<const JBXMusic*>()(s.song, song);
	};
	std::vector<uint32> goneSeen;
	for (const Entry& e : leftEntries)
		goneSeen.push_back(
		    (uint32)(std::lower_bound(seen.begin(), seen.end(), e.song, byAddress) - seen.begin()));
	std::sort(goneSeen.begin(), goneSeen.end());
	// A song that came goes before the first staying one at a higher address.
	std::vector<std::pair<uint32, Seen>> seenPut;
	std::vector<std::pair<uint32, uint32>> walkPut;
	std::vector<uint32> byPlace(cameAt);
	std::sort(byPlace.begin(), byPlace.end(), [&](uint32 a, uint32 b) {
		return std::less<const JBXMusic*>()(walk[a].song, walk[b].song);
	});
	for (uint32 i : byPlace) {
		Seen one = _Seen(walk[i]);
		_SetSeenVersion(one, walk[i].song->version);
		size_t at = (size_t)(std::lower_bound(seen.begin(), seen.end(), walk[i].song, byAddress) -
		                     seen.begin());
		at -= (size_t)(std::lower_bound(goneSeen.begin(), goneSeen.end(), (uint32)at) -
		               goneSeen.begin());
		seenPut.emplace_back((uint32)at, one);
		walkPut.emplace_back((uint32)at, i);
	}
	for (uint32& w : seenWalk)
		w = newPosition(w);
	jbx_splice(seen, goneSeen, seenPut);
	jbx_splice(seenWalk, goneSeen, walkPut);

	// The songs of each genre, artist and album name: without those that
	// left, their positions moved as the walk's, with those that came.
	if (postings) {
		for (size_t j = 0; j < leftEntries.size(); j++) {
			_PostingsOf(leftEntries[j], [&](std::vector<uint32>& songs) {
				auto at = std::lower_bound(songs.begin(), songs.end(), leftAt[j]);
				if (at != songs.end() && *at == leftAt[j])
					songs.erase(at);
			});
		}
		for (auto* family : {&byGenre, &byArtist, &byName}) {
			for (std::vector<uint32>& songs : *family) {
				auto at = std::lower_bound(songs.begin(), songs.end(), headTo);
				for (; at != songs.end() && (movedBy != 0 || *at < tailFrom); ++at)
					*at = newPosition(*at);
			}
		}
		for (uint32 i : cameAt) {
			_PostingsOf(walk[i], [&](std::vector<uint32>& songs) {
				songs.insert(std::lower_bound(songs.begin(), songs.end(), i), i);
			});
		}
	}
	_CompactVersions();
	changes[0] = c[0];
	rowsMade = rowsStay;
	if (!songsKept)
		songsMade = false;
	reorder.clear();
	if (!keptOrder) {
		ordered = false;
		reorderAll = true;
	}
	generation = next_version();
	return true;
}

void JBXGuiMusicSearch::Browsed::_OrderFromParent(const std::vector<int>& keys)
{
	// The parent's order with only these songs is theirs: stable over the
	// walk, which keeps the parent's order too.
	Browsed& whole = *const_cast<Browsed*>(parent);
	whole.Order(keys);
	std::vector<uint32> place(whole.walk.size(), kNone);
	for (uint32 k = 0; k < (uint32)parentPos.size(); k++)
		place[parentPos[k]] = k;
	order.clear();
	order.reserve(walk.size());
	for (uint32 i : whole.order) {
		if (place[i] != kNone)
			order.push_back(place[i]);
	}
}

template <typename Each, typename Shown>
void JBXGuiMusicSearch::Browsed::CollectRows(Each each, Shown shown, const bool (&want)[3],
                                             std::vector<void*> (&out)[3])
{
	// Records as first met in the walk, then in the list's order.
	struct Row {
		uint32 rank;
		uint32 met;
		void* record;
	};
	std::vector<Row> rows[3];
	std::vector<uint8> genreSeen(want[0] ? genres.size() : 0);
	std::vector<uint8> artistSeen(want[1] ? artists.size() : 0);
	std::vector<uint8> nameSeen(want[2] ? AlbumClasses() : 0);
	each([&](uint32 i) {
		const Entry& e = walk[i];
		if (!shown(e))
			return;
		if (want[0]) {
			for (uint32 g : e.genre) {
				if (g != kNone && !genreSeen[g]) {
					genreSeen[g] = 1;
					rows[0].push_back(Row{genreByteRank[g], (uint32)rows[0].size(), genres[g]});
				}
			}
		}
		uint32 a = albumArtist[e.album];
		if (want[1] && a != kNone && !artistSeen[a]) {
			artistSeen[a] = 1;
			rows[1].push_back(Row{artistByteRank[a], (uint32)rows[1].size(), artists[a]});
		}
		uint32 name = albumName[e.album];
		if (want[2] && !nameSeen[name]) {
			nameSeen[name] = 1;
			rows[2].push_back(Row{albumByteRank[e.album], (uint32)rows[2].size(), albums[e.album]});
		}
	});
	for (int l = 0; l < 3; l++) {
		std::sort(rows[l].begin(), rows[l].end(), [](const Row& x, const Row& y) {
			return x.rank != y.rank ? x.rank < y.rank : x.met > y.met;
		});
		out[l].clear();
		out[l].reserve(rows[l].size());
		for (const Row& row : rows[l])
			out[l].push_back(row.record);
	}
}

void JBXGuiMusicSearch::Browsed::_AllRows()
{
	if (rowsMade)
		return;
	rowsMade = true;
	rowsVersion = next_version();
	const bool want[3] = {true, true, true};
	rowSongs[0].assign(genres.size(), 0);
	rowSongs[1].assign(artists.size(), 0);
	rowSongs[2].assign(AlbumClasses(), 0);
	classFirst.assign(AlbumClasses(), nullptr);
	classAlbum.assign(AlbumClasses(), nullptr);
	std::vector<uint32> classAlbums(AlbumClasses());
	for (size_t a = 0; a < albums.size(); a++)
		classAlbums[albumName[a]]++;
	classSingle.assign(AlbumClasses(), 0);
	for (size_t c = 0; c < classAlbums.size(); c++)
		classSingle[c] = classAlbums[c] == 1;
	CollectRows(
	    [&](auto take) {
		    for (uint32 i = 0; i < (uint32)walk.size(); i++) {
			    const Entry& e = walk[i];
			    EachGenre(e, [&](uint32 g) { rowSongs[0][g]++; });
			    if (albumArtist[e.album] != kNone)
				    rowSongs[1][albumArtist[e.album]]++;
			    uint32 name = albumName[e.album];
			    if (rowSongs[2][name]++ == 0) {
				    classFirst[name] = e.song;
				    classAlbum[name] = albums[e.album];
			    }
			    take(i);
		    }
	    },
	    [](const Entry&) { return true; }, want, allRows);
}

bool JBXGuiMusicSearch::Browsed::_RowsStay(const std::vector<Entry>& left,
                                           const std::vector<Entry>& come,
                                           std::vector<uint32>& firstLeft)
{
	if (!rowsMade)
		return false;
	bool stay = true;
	// A row stays while its count neither falls to 0 nor rises from it.
	auto count = [&](const Entry& e, int by) {
		auto add = [&](uint32& n) {
			n += (uint32)by;
			stay = stay && n != 0 && !(by > 0 && n == 1);
		};
		EachGenre(e, [&](uint32 g) { add(rowSongs[0][g]); });
		if (albumArtist[e.album] != kNone)
			add(rowSongs[1][albumArtist[e.album]]);
		add(rowSongs[2][albumName[e.album]]);
	};
	// The row of a class of several albums is its first song's album: when
	// that song leaves, the caller finds the class's first song again.
	firstLeft.clear();
	for (const Entry& e : left) {
		count(e, -1);
		uint32 name = albumName[e.album];
		if (!classSingle[name] && classFirst[name] == e.song) {
			if (std::find(firstLeft.begin(), firstLeft.end(), name) == firstLeft.end())
				firstLeft.push_back(name);
			classFirst[name] = nullptr;
		}
	}
	stay = stay && firstLeft.size() <= 8;
	for (const Entry& e : come) {
		count(e, 1);
		uint32 name = albumName[e.album];
		if (stay && !classSingle[name] && classFirst[name] != nullptr &&
		    before(e.song, classFirst[name])) {
			stay = albums[e.album] == classAlbum[name];
			classFirst[name] = e.song;
		}
	}
	if (!stay)
		firstLeft.clear();
	return stay;
}

void JBXGuiMusicSearch::Browsed::_OrderedSongs()
{
	if (songsMade)
		return;
	songsMade = true;
	// Made anew alike (a rating changed, say), the contents keep their number.
	bool same = songsVersion != 0 && orderedSongs.size() == order.size();
	orderedSongs.resize(order.size());
	orderedTracks.resize(order.size());
	for (size_t k = 0; k < order.size(); k++) {
		const Entry& e = walk[order[k]];
		same = same && orderedSongs[k] == e.song && orderedTracks[k] == e.track;
		orderedSongs[k] = e.song;
		orderedTracks[k] = e.track;
	}
	if (!same)
		songsVersion = next_version();
}

uint32 JBXGuiMusicSearch::Browsed::_VersionId(const YString& version)
{
	if (version.StdString().empty())
		return 0;
	std::string lowered = lower_key(version);
	auto known = versionIds.find(lowered);
	if (known == versionIds.end())
		known = versionIds.emplace(std::move(lowered), (uint32)versionIds.size()).first;
	return known->second;
}

void JBXGuiMusicSearch::Browsed::_RankVersions()
{
	std::vector<const std::string*> texts(versionIds.size());
	for (const auto& version : versionIds)
		texts[version.second] = &version.first;
	versionRank = ranks_of(texts, plain_less);
}

void JBXGuiMusicSearch::Browsed::_Postings()
{
	if (postings)
		return;
	postings = true;
	byGenre.assign(genres.size(), {});
	byArtist.assign(artists.size(), {});
	byName.assign(ranks.albumClasses, {});
	for (uint32 i = 0; i < (uint32)walk.size(); i++)
		_PostingsOf(walk[i], [&](std::vector<uint32>& songs) { songs.push_back(i); });
}

void JBXGuiMusicSearch::Browsed::Refresh(JBXDataBase* database, int browsed)
{
	if (parent != nullptr) {
		// A derived table is cut again when the table it came from changed.
		Browsed& whole = *const_cast<Browsed*>(parent);
		whole.Refresh(database, whole.index);
		if (!Fits(database, browsed) && !Derive(database, whole))
			Build(database, browsed);
		return;
	}
	if (!Fits(database, browsed) && !_Patch(database, browsed))
		return Build(database, browsed);
	// Renamed records are rare: they make the table and the places anew.
	for (size_t g = 0; g < genres.size(); g++) {
		if (genres[g]->name.StdString() != genreNames[g])
			return ranks.Invalidate(), Build(database, browsed);
	}
	for (size_t a = 0; a < artists.size(); a++) {
		if (artists[a]->name.StdString() != artistNames[a])
			return ranks.Invalidate(), Build(database, browsed);
	}
	for (size_t a = 0; a < albums.size(); a++) {
		if (albums[a]->artist != albumArtists[a] || albums[a]->name.StdString() != albumNames[a])
			return ranks.Invalidate(), Build(database, browsed);
	}
	bool changed = false, versionsChanged = false;
	// In the songs' memory order, which the memory reads ahead, beside what
	// was read of them last time.
	const size_t kAhead = 8;
	for (size_t k = 0; k < seen.size(); k++) {
		if (k + kAhead < seen.size())
			prefetch_song(seen[k + kAhead].song);
		Seen& was = seen[k];
		const JBXMusic* song = was.song;
		// A song that left, or moved to an album or genre the table does not
		// know, changes more than this pass redoes.
		if (song->db < 1 || song->album == nullptr)
			return Build(database, browsed);
		bool same = song->album == was.album && song->tracknum == was.track &&
		            song->discnum == was.disc && song->starcount == was.rate &&
		            song->length == was.length &&
		            std::equal(was.genres, was.genres + 3, song->genres);
		bool sameVersion = std::string_view(song->version.StdString()) == _SeenVersion(was);
		if (same && sameVersion)
			continue;
		Entry& e = walk[seenWalk[k]];
		if (song->album != was.album) {
			uint32 album = albumIds.Find(song->album);
			if (album == kMissing)
				return Build(database, browsed);
			e.album = album;
			postings = false;
			rowsMade = false;
		}
		for (int slot = 0; slot < 3; slot++) {
			JBXGenre* genre = song->genres[slot];
			uint32 g = genre != nullptr ? genreIds.Find(genre) : kNone;
			if (g == kMissing)
				return Build(database, browsed);
			if (e.genre[slot] != g)
				postings = false, rowsMade = false;
			e.genre[slot] = g;
		}
		// The song list shows track numbers: the rest shows through the song.
		if (e.track != song->tracknum)
			songsMade = false;
		e.track = song->tracknum;
		e.disc = song->discnum;
		e.rate = song->starcount;
		e.length = song->length;
		Seen now = _Seen(e);
		now.versionAt = was.versionAt;
		now.versionLength = was.versionLength;
		if (!sameVersion) {
			_SetSeenVersion(now, song->version);
			e.version = _VersionId(song->version);
			versionsChanged = true;
		}
		was = now;
		reorder.push_back(seenWalk[k]);
		changed = true;
	}
	// New versions move the places of others: everything is sorted anew.
	if (versionsChanged) {
		_CompactVersions();
		_RankVersions();
		reorderAll = true;
	}
	if (changed) {
		ordered = false;
		generation = next_version();
	}
}

void JBXGuiMusicSearch::Browsed::_Start(JBXDataBase* database, int browsed)
{
	db = database;
	index = browsed;
	built = true;
	ordered = false;
	postings = false;
	rowsMade = false;
	songsMade = false;
	generation = next_version();
	reorder.clear();
	reorderAll = true;
	_Counts(database, browsed, tree, changes);
}

void JBXGuiMusicSearch::Browsed::Build(JBXDataBase* database, int browsed)
{
	_Start(database, browsed);
	parent = nullptr;
	parentPos.clear();
	// By walk position, where its version's text lies in seenVersions.
	std::vector<std::pair<uint32, uint32>> versions;
	walk.clear();
	seen.clear();
	seenWalk.clear();
	seenVersions.clear();
	albums.clear();
	albumArtist.clear();
	albumName.clear();
	artists.clear();
	genres.clear();
	if (db == nullptr)
		return;
	if (browsed >= 0 && browsed < (int)db->musicDBs.size())
		walk.reserve((size_t)db->musicDBs[browsed]->count);
	albumIds.Reset((size_t)db->albums->count);
	artistIds.Reset((size_t)db->artists->count);
	genreIds.Reset((size_t)db->genres->count);
	// Titles come in the walk's order (that of the song indexes); versions
	// are numbered as met, then ranked.
	const std::string* previousTitle = nullptr;
	versionIds.clear();
	versionIds.emplace(std::string(), 0);
	auto take = [&](JBXMusic* song) {
		if (song->db < 1 || song->album == nullptr)
			return;
		Entry e;
		e.song = song;
		e.track = song->tracknum;
		e.disc = song->discnum;
		e.rate = song->starcount;
		e.length = song->length;
		const std::string& version = song->version.StdString();
		versions.emplace_back((uint32)seenVersions.size(), (uint32)version.size());
		seenVersions += version;
		// The index keeps titles in order: only neighbours of one length
		// can be equal ignoring case.
		const std::string& title = song->title.StdString();
		e.title = 0;
		if (previousTitle != nullptr) {
			bool same =
			    previousTitle->size() == title.size() && icompare(*previousTitle, title) == 0;
			e.title = walk.back().title + (same ? 0 : 1);
		}
		previousTitle = &title;
		e.version = _VersionId(song->version);
		bool added;
		e.album = albumIds.Insert(song->album, (uint32)albums.size(), added);
		if (added) {
			JBXAlbum* album = song->album;
			albums.push_back(album);
			uint32 artist = kNone;
			if (album->artist != nullptr) {
				artist = artistIds.Insert(album->artist, (uint32)artists.size(), added);
				if (added)
					artists.push_back(album->artist);
			}
			albumArtist.push_back(artist);
		}
		for (int k = 0; k < 3; k++) {
			JBXGenre* genre = song->genres[k];
			e.genre[k] = kNone;
			if (genre != nullptr) {
				e.genre[k] = genreIds.Insert(genre, (uint32)genres.size(), added);
				if (added)
					genres.push_back(genre);
			}
		}
		walk.push_back(e);
	};
	// Songs go in batches: the songs of a batch, then their titles and
	// albums, are asked of memory at once (each is a cache miss on a large
	// library), then taken in order.
	const size_t kBatch = 64;
	JBXMusic* batch[kBatch];
	size_t inBatch = 0;
	MusicNode* cursor = db->FirstMusic(browsed);
	for (;; db->NextMusic(cursor)) {
		JBXMusic* song = cursor->node != nullptr ? cursor->node->item : nullptr;
		if (song != nullptr) {
			prefetch_song(song);
			batch[inBatch++] = song;
		}
		if (inBatch == kBatch || (cursor->node == nullptr && inBatch > 0)) {
			for (size_t i = 0; i < inBatch; i++) {
				__builtin_prefetch(batch[i]->title.String());
				__builtin_prefetch(batch[i]->album);
			}
			for (size_t i = 0; i < inBatch; i++)
				take(batch[i]);
			inBatch = 0;
		}
		if (cursor->node == nullptr)
			break;
	}
	delete cursor;

	_RankVersions();
	std::vector<std::pair<uint64, uint32>> addresses(walk.size());
	uintptr_t lowest = UINTPTR_MAX, highest = 0;
	for (const Entry& e : walk) {
		lowest = std::min(lowest, (uintptr_t)e.song);
		highest = std::max(highest, (uintptr_t)e.song);
	}
	int addressBits = 0;
	while (addressBits < 64 && ((uint64)(highest - lowest) >> addressBits) != 0)
		addressBits++;
	for (uint32 i = 0; i < (uint32)walk.size(); i++)
		addresses[i] = {(uint64)((uintptr_t)walk[i].song - lowest), i};
	radix_sort(addresses, addressBits);
	seen.resize(walk.size());
	seenWalk.resize(walk.size());
	for (size_t k = 0; k < addresses.size(); k++) {
		uint32 i = addresses[k].second;
		seen[k] = _Seen(walk[i]);
		seenWalk[k] = i;
		seen[k].versionAt = versions[i].first;
		seen[k].versionLength = versions[i].second;
	}
	albumNames.clear();
	albumArtists.clear();
	for (JBXAlbum* album : albums) {
		albumNames.push_back(album->name.StdString());
		albumArtists.push_back(album->artist);
	}
	artistNames.clear();
	for (JBXArtist* artist : artists)
		artistNames.push_back(artist->name.StdString());
	genreNames.clear();
	for (JBXGenre* genre : genres)
		genreNames.push_back(genre->name.StdString());

	// Places by name from every record of the library, or from these alone
	// when some are not in its indexes.
	if (!ranks.Fits(db))
		ranks.Build(db);
	auto place = [&]() {
		albumName.resize(albums.size());
		albumByteRank.resize(albums.size());
		artistByteRank.resize(artists.size());
		artistCase.resize(artists.size());
		genreByteRank.resize(genres.size());
		bool all = true;
		for (size_t a = 0; a < albums.size(); a++) {
			albumName[a] = ranks.AlbumCase(albums[a]);
			albumByteRank[a] = ranks.AlbumByte(albums[a]);
			all = all && albumName[a] != kMissing;
		}
		for (size_t a = 0; a < artists.size(); a++) {
			artistCase[a] = ranks.ArtistCase(artists[a]);
			artistByteRank[a] = ranks.ArtistByte(artists[a]);
			all = all && artistCase[a] != kMissing;
		}
		for (size_t g = 0; g < genres.size(); g++) {
			genreByteRank[g] = ranks.GenreByte(genres[g]);
			all = all && genreByteRank[g] != kMissing;
		}
		return all;
	};
	if (!place()) {
		ranks.BuildFrom(albums, artists, genres);
		place();
	}
}

void JBXGuiMusicSearch::Browsed::Order(const std::vector<int>& keys)
{
	if (ordered && keys == orderKeys)
		return;
	bool moved = true;
	if (parent != nullptr) {
		_OrderFromParent(keys);
	} else {
		// A few songs whose keys changed move to their new places; anything
		// more is sorted anew.
		bool few = !reorderAll && keys == orderKeys && allPacked && order.size() == walk.size() &&
		           reorder.size() <= std::max<size_t>(8, walk.size() / 1024);
		if (!few || !_Move(moved))
			_Sort(keys);
		reorder.clear();
		reorderAll = false;
	}
	ordered = true;
	orderKeys = keys;
	if (!moved)
		return;
	songsMade = false;
	orderVersion = next_version();
	orderPlace.resize(order.size());
	for (uint32 k = 0; k < (uint32)order.size(); k++)
		orderPlace[order[k]] = k;
}

bool JBXGuiMusicSearch::Browsed::_Move(bool& moved)
{
	std::sort(reorder.begin(), reorder.end());
	reorder.erase(std::unique(reorder.begin(), reorder.end()), reorder.end());
	std::vector<uint64> keys(reorder.size());
	moved = false;
	for (size_t j = 0; j < reorder.size(); j++) {
		if (!_Pack(walk[reorder[j]], keys[j]))
			return moved = true, false;
		moved = moved || keys[j] != packedKey[reorder[j]];
	}
	if (!moved)
		return true;
	// Out of the order and back at their places, in one pass.
	std::vector<uint32> gone;
	for (uint32 i : reorder)
		gone.push_back(orderPlace[i]);
	std::sort(gone.begin(), gone.end());
	for (size_t j = 0; j < reorder.size(); j++)
		packedKey[reorder[j]] = keys[j];
	std::vector<std::pair<uint32, uint32>> placed = _Places(gone, reorder);
	jbx_splice(order, gone, placed);
	return true;
}

bool JBXGuiMusicSearch::Browsed::_Pack(const Entry& e, uint64& key) const
{
	key = 0;
	for (size_t c = 0; c < orderKeys.size(); c++) {
		uint32 v = _Value(orderKeys[c], e);
		if (packedWidth[c] < 32 && (v >> packedWidth[c]) != 0)
			return false;
		key = (key << packedWidth[c]) | v;
	}
	return true;
}

std::vector<std::pair<uint32, uint32>>
JBXGuiMusicSearch::Browsed::_Places(const std::vector<uint32>& gone,
                                    const std::vector<uint32>& positions) const
{
	auto less = [&](uint32 x, uint32 y) {
		return packedKey[x] != packedKey[y] ? packedKey[x] < packedKey[y] : x < y;
	};
	std::vector<std::pair<uint32, uint32>> placed;
	for (uint32 i : positions) {
		size_t at =
		    staying_lower_bound(order.size(), gone, [&](size_t k) { return less(order[k], i); });
		placed.emplace_back((uint32)at, i);
	}
	std::sort(placed.begin(), placed.end(), [&](const auto& a, const auto& b) {
		return a.first != b.first ? a.first < b.first : less(a.second, b.second);
	});
	return placed;
}

template <typename Use> auto JBXGuiMusicSearch::Browsed::_WithKey(int key, Use use) const
{
	switch (key) {
		case kArtist:
			return use([this](const Entry& e) { return albumArtistRank[e.album]; });
		case kAlbum:
			return use([this](const Entry& e) { return albumName[e.album]; });
		case kTitle:
			return use([](const Entry& e) { return e.title; });
		case kVersion:
			return use([this](const Entry& e) { return versionRank[e.version]; });
		case kTrackNum:
			return use([](const Entry& e) { return e.track; });
		case kDiscNum:
			return use([](const Entry& e) { return e.disc; });
		case kRate:
			return use([](const Entry& e) { return e.rate; });
		case kLength:
			return use([](const Entry& e) { return e.length; });
		default:
			return use([](const Entry&) { return (uint32)0; });
	}
}

void JBXGuiMusicSearch::Browsed::_Column(int key, const std::vector<Entry>& entries,
                                         std::vector<uint32>& values) const
{
	values.resize(entries.size());
	_WithKey(key, [&](auto get) {
		for (size_t i = 0; i < entries.size(); i++)
			values[i] = get(entries[i]);
		return 0;
	});
}

uint32 JBXGuiMusicSearch::Browsed::_Value(int key, const Entry& e) const
{
	return _WithKey(key, [&](auto get) { return (uint32)get(e); });
}

void JBXGuiMusicSearch::Browsed::_Sort(const std::vector<int>& keys)
{
	allPacked = false;
	size_t n = walk.size();
	order.resize(n);
	for (uint32 i = 0; i < (uint32)n; i++)
		order[i] = i;
	if (keys.empty() || n < 2)
		return;

	// Artists and albums by their places ignoring case (ICompare is a byte
	// comparison of the ASCII-lowered texts). An album without an artist
	// sorts as the empty artist name: before every other one.
	albumArtistRank.resize(albums.size());
	uint32 noArtist = ranks.emptyArtist != kNone ? ranks.emptyArtist + 1 : 0;
	for (size_t a = 0; a < albums.size(); a++) {
		uint32 artist = albumArtist[a];
		albumArtistRank[a] = artist != kNone ? artistCase[artist] + 1 : noArtist;
	}

	auto value = [&](int key, const Entry& e) { return _Value(key, e); };
	auto compare = [&](int key, const Entry& a, const Entry& b) {
		uint32 x = value(key, a), y = value(key, b);
		return x < y ? -1 : (x > y ? 1 : 0);
	};

	auto column = [&](int key) {
		std::vector<uint32> values;
		_Column(key, walk, values);
		return values;
	};

	// The leading keys packed into one 64-bit key, as many as fit; the rest
	// decide among songs whose packed keys are equal.
	std::vector<std::pair<uint64, uint32>> packed(n);
	for (uint32 i = 0; i < (uint32)n; i++)
		packed[i] = {0, i};
	int bits = 0;
	size_t rest = 0;
	packedWidth.clear();
	for (; rest < keys.size(); rest++) {
		std::vector<uint32> values = column(keys[rest]);
		uint32 most = 0;
		for (uint32 v : values)
			most = std::max(most, v);
		int width = 0;
		while (width < 32 && (most >> width) != 0)
			width++;
		if (bits + width > 64)
			break;
		for (size_t i = 0; i < n; i++)
			packed[i].first = (packed[i].first << width) | values[i];
		bits += width;
		packedWidth.push_back(width);
	}
	allPacked = rest == keys.size();
	packedKey.resize(n);
	for (size_t i = 0; i < n; i++)
		packedKey[i] = packed[i].first;
	radix_sort(packed, bits);
	for (size_t i = 0; i < n; i++)
		order[i] = packed[i].second;
	if (rest == keys.size())
		return;
	// Runs of equal packed keys, by the remaining keys.
	for (size_t i = 0; i < n;) {
		size_t j = i + 1;
		while (j < n && packed[j].first == packed[i].first)
			j++;
		if (j - i > 1) {
			std::stable_sort(order.begin() + (long)i, order.begin() + (long)j,
			                 [&](uint32 a, uint32 b) {
				                 for (size_t k = rest; k < keys.size(); k++) {
					                 int r = compare(keys[k], walk[a], walk[b]);
					                 if (r != 0)
						                 return r < 0;
				                 }
				                 return false;
			                 });
		}
		i = j;
	}
}

JBXGuiMusicSearch::JBXGuiMusicSearch()
    : updating(false), searching(false), songList(nullptr), genreList(nullptr), artistList(nullptr),
      albumList(nullptr), location(1)
{
	_ms = this;
	JBXDBMusicImport::SetObserver(this);
	songList = new JBXGuiMusicMusicListBox(this);
	genreList = new JBXGuiMusicGAAListBox("JBX_MSGENRELIST", this);
	artistList = new JBXGuiMusicGAAListBox("JBX_MSARTISTLIST", this);
	albumList = new JBXGuiMusicGAAListBox("JBX_MSALBUMLIST", this);
	configure_gaa(genreList, "Genre");
	configure_gaa(artistList, "Artist");
	configure_gaa(albumList, "Album");
	static const char* songTitles[7] = {"Artist", "Album",  "Title", "Version",
	                                    "Track",  "Length", "Rate"};
	static const int defaults[7] = {120, 150, 150, 50, 40, 100, 100};
	YValidListBox* view = songList->itemView;
	for (int i = 0; i < 7; i++) {
		char key[32];
		snprintf(key, sizeof key, "SEARCH_WIDTH_%d", i + 1);
		int width = _opt != nullptr ? _opt->GI(key) : defaults[i];
		if (width <= 0 || width > 65535)
			width = defaults[i];
		view->AddColumn(songTitles[i], (uint16)width, true);
	}
	view->showNumbers = true;
	view->multiSelect = true;
	view->sortColumn = -1;
	view->sortDescending = false;
	view->sortable = true;
	view->SetDND(true);
	Update(nullptr);
}

JBXGuiMusicSearch::~JBXGuiMusicSearch()
{
	// Lists that never joined a window are ours to free.
	for (YListBox* list : {static_cast<YListBox*>(songList), static_cast<YListBox*>(genreList),
	                       static_cast<YListBox*>(artistList), static_cast<YListBox*>(albumList)}) {
		if (list != nullptr && list->Parent() == nullptr && list->Window() == nullptr)
			delete list;
	}
	if (_ms == this) {
		_ms = nullptr;
		JBXDBMusicImport::SetObserver(nullptr);
	}
}

void JBXGuiMusicSearch::AddLocationButton(YString name, JBX_LOCATION type)
{
	(void)name;
	(void)type;
}

void JBXGuiMusicSearch::RemoveLocationButton(int index)
{
	(void)index;
}

int JBXGuiMusicSearch::_BrowsedIndex() const
{
	return searching ? 0 : location;
}

JBXGuiMusicSearch::Browsed& JBXGuiMusicSearch::_Browsed(bool refresh)
{
	int browsed = _BrowsedIndex();
	auto bring = [&](std::unique_ptr<Browsed>& slot, int index) -> Browsed& {
		if (!slot)
			slot.reset(new Browsed());
		if (refresh)
			slot->Refresh(_db, index);
		else if (!slot->Fits(_db, index))
			slot->Build(_db, index);
		return *slot;
	};
	if (browsed != 0)
		return bring(fBrowsedLocation, browsed);
	// The search results are songs of the browsed location: their table is
	// cut from the location's, unless they are not all listed there (the
	// location changed since the search, or songs left).
	Browsed& whole = bring(fBrowsedLocation, location);
	if (!fBrowsed)
		fBrowsed.reset(new Browsed());
	Browsed& results = *fBrowsed;
	if (results.DerivedFrom(_db, whole) || results.Derive(_db, whole))
		return results;
	return bring(fBrowsed, 0);
}

void JBXGuiMusicSearch::Update(YListBox* list)
{
	bool all = list == nullptr;
	bool isGenre = list == genreList, isArtist = list == artistList;
	bool isAlbum = list == albumList, isSong = list == songList;
	printf("update: %d %d %d %d %d\n", all, isGenre, isArtist, isAlbum, isSong);
	fflush(stdout);

	// A full refresh rereads the songs; the steps after it use its table.
	Browsed& b = _Browsed(all && !fBrowsedFresh);
	bool rebuildGenres = all;
	bool rebuildArtists = all || isGenre;
	bool rebuildAlbums = all || isGenre || isArtist;
	bool fillSongs = (all && !fSkipSongs) || isAlbum;

	// A list rebuilt now counts as "(All)".
	JBXGenre* genre = rebuildGenres ? nullptr : static_cast<JBXGenre*>(current_data(genreList));
	JBXArtist* artist =
	    rebuildArtists ? nullptr : static_cast<JBXArtist*>(current_data(artistList));
	JBXAlbum* album = rebuildAlbums ? nullptr : static_cast<JBXAlbum*>(current_data(albumList));
	bool albumByName = album != nullptr && artistList->itemView->current == 0;
	uint32 genreId = genre != nullptr ? b.GenreId(genre) : kNone;
	uint32 artistId = artist != nullptr ? b.ArtistId(artist) : kNone;
	uint32 albumId = kNone;
	if (album != nullptr)
		albumId = albumByName ? b.NameId(album) : b.AlbumId(album);
	// The songs to look at: those of the narrowest filter's record.
	static const std::vector<uint32> kNoSongs;
	const std::vector<uint32>* candidates = nullptr;
	if (genreId == kMissing || artistId == kMissing || albumId == kMissing)
		candidates = &kNoSongs;
	else if (albumId != kNone)
		candidates = &b.ByName(albumByName ? albumId : b.albumName[albumId]);
	else if (artistId != kNone)
		candidates = &b.ByArtist(artistId);
	else if (genreId != kNone)
		candidates = &b.ByGenre(genreId);
	auto each = [&](auto take) {
		if (candidates == nullptr) {
			for (uint32 i = 0; i < (uint32)b.walk.size(); i++)
				take(i);
		} else {
			for (uint32 i : *candidates)
				take(i);
		}
	};
	auto shown = [&](const Browsed::Entry& e) {
		if (genreId != kNone && !b.Has(e, genreId))
			return false;
		if (artistId != kNone && b.albumArtist[e.album] != artistId)
			return false;
		if (albumId != kNone && (albumByName ? b.albumName[e.album] : e.album) != albumId)
			return false;
		return true;
	};

	// In a cascade, the next step rebuilds the lists right of its list
	// again: they are left to it.
	const bool want[3] = {rebuildGenres, rebuildArtists && !(fCascade && all),
	                      rebuildAlbums && !(fCascade && (all || isGenre))};
	const bool rebuild[3] = {rebuildGenres, rebuildArtists, rebuildAlbums};
	bool unfiltered = genreId == kNone && artistId == kNone && albumId == kNone;
	Filled shows;
	if (!unfiltered) {
		shows.filter[0] = genreId;
		shows.filter[1] = artistId;
		shows.filter[2] = albumId;
		shows.filter[3] = albumByName ? 1 : 0;
	}
	if (want[0] || want[1] || want[2])
		shows.version = unfiltered ? b.RowsVersion() : b.generation;
	JBXGuiMusicGAAListBox* const gaa[3] = {genreList, artistList, albumList};
	bool refill[3] = {};
	for (int which = 0; which < 3; which++) {
		YValidListBox* view = gaa[which]->itemView;
		// Left to the next step: as it was, or emptied outside a cascade.
		if (rebuild[which] && !want[which] && !fCascade) {
			view->Clear();
			view->AddItem("(All)", nullptr, false);
			fFilled[which] = Filled();
		}
		if (!want[which])
			continue;
		refill[which] =
		    !(fFilled[which] == shows && fFilled[which].listChanges == view->ContentChanges());
		if (!refill[which])
			_SelectFirstAlone(view);
	}
	std::vector<void*> collected[3];
	const bool collect[3] = {refill[0], refill[1], refill[2]};
	if (!unfiltered && (collect[0] || collect[1] || collect[2]))
		b.CollectRows(each, shown, collect, collected);
	auto fill = [&](int which, auto name) {
		if (!refill[which])
			return;
		const std::vector<void*>& data = unfiltered ? b.AllRows(which) : collected[which];
		YValidListBox* view = gaa[which]->itemView;
		view->Clear();
		view->AddItem("(All)", nullptr, false);
		// Already in the list's order: appended as they are.
		int32 sortColumn = view->sortColumn;
		view->sortColumn = -1;
		view->AddItems(data, [&](size_t i, YString& text) { text = display_name(name(data[i])); });
		view->sortColumn = sortColumn;
		fFilled[which] = shows;
		fFilled[which].listChanges = view->ContentChanges();
	};
	fill(0, [](void* r) -> const YString& { return static_cast<JBXGenre*>(r)->name; });
	fill(1, [](void* r) -> const YString& { return static_cast<JBXArtist*>(r)->name; });
	fill(2, [](void* r) -> const YString& { return static_cast<JBXAlbum*>(r)->name; });

	YValidListBox* view = songList->itemView;
	if (!fillSongs && !fCascade && !fSkipSongs) {
		view->Clear();
		fFilled[3] = Filled();
	}
	if (fillSongs) {
		auto trackText = [](uint32 track, YString& text) {
			char number[16];
			auto end = std::to_chars(number, number + sizeof number, track);
			text.SetTo(number, (int32)(end.ptr - number));
		};
		Filled songsShow = shows;
		songsShow.sortColumn = view->sortColumn;
		songsShow.descending = view->sortDescending;
		bool whole = view->sortColumn == -1 && candidates == nullptr;
		if (view->sortColumn == -1)
			b.Order(JBXMusicOrder().Keys());
		// The whole song list is the table's song order; other lists are
		// the shown songs, by the order or sorted by the list.
		songsShow.version = whole ? b.SongsVersion() : b.generation;
		songsShow.order = whole || view->sortColumn != -1 ? 0 : b.orderVersion;
		Filled& was = fFilled[3];
		bool untouched = was.listChanges == view->ContentChanges();
		const Browsed::SongsChange& change = b.LastSongsChange();
		if (untouched && was == songsShow) {
			_SelectFirstAlone(view);
		} else if (untouched && whole && was.version == change.from &&
		           songsShow.version == change.to) {
			// A patch's few songs that left or came (the numbers are of
			// whole song lists alone).
			const std::vector<void*>& songs = b.OrderedSongs();
			const std::vector<uint32>& tracks = b.OrderedTracks();
			std::vector<std::pair<uint32, void*>> put;
			std::vector<uint32> places;
			for (size_t j = 0; j < change.put.size(); j++) {
				places.push_back(change.put[j] + (uint32)j);
				put.emplace_back(change.put[j], songs[places.back()]);
			}
			view->Splice(change.gone, put,
			             [&](size_t j, YString& text) { trackText(tracks[places[j]], text); });
			_SelectFirstAlone(view);
		} else {
			view->Clear();
			std::vector<void*> songs;
			std::vector<uint32> tracks;
			auto add = [&](uint32 i) {
				const Browsed::Entry& e = b.walk[i];
				if (shown(e)) {
					songs.push_back(e.song);
					tracks.push_back(e.track);
				}
			};
			const std::vector<void*>* listed = &songs;
			const std::vector<uint32>* numbers = &tracks;
			if (view->sortColumn != -1) {
				each(add);
			} else if (whole) {
				listed = &b.OrderedSongs();
				numbers = &b.OrderedTracks();
			} else {
				// The few songs shown, put in the song-list order.
				std::vector<uint32> places;
				for (uint32 i : *candidates) {
					if (shown(b.walk[i]))
						places.push_back(b.orderPlace[i]);
				}
				std::sort(places.begin(), places.end());
				for (uint32 place : places)
					add(b.order[place]);
			}
			view->AddItems(*listed,
			               [&](size_t i, YString& text) { trackText((*numbers)[i], text); });
			if (view->CountItems() > 0)
				_SelectFirstAlone(view);
		}
		was = songsShow;
		was.listChanges = view->ContentChanges();
	}
	if (all)
		genreList->ReDraw();
}

void JBXGuiMusicSearch::_SelectFirstAlone(YValidListBox* view)
{
	if (view->CountItems() > 0)
		view->SelectAlone(0, true);
}

void JBXGuiMusicSearch::_RestoreSelection(JBXGuiMusicGAAListBox* list, const YString& text)
{
	YValidListBox* view = list->itemView;
	int row = 0;
	for (int32 i = 0; i < view->CountItems(); i++) {
		if (strcmp(view->items[i]->text.String(), text.String()) == 0) {
			row = i;
			break;
		}
	}
	view->Select(row, false);
}

void JBXGuiMusicSearch::ListBoxSelect(YListBox* list, int row, void* data)
{
	(void)row;
	(void)data;
	if (updating || (list != nullptr && list == songList))
		return;
	if (list != nullptr && list != genreList && list != artistList && list != albumList)
		return;
	updating = true;
	fCascade = true;
	YString genreText = current_text(genreList);
	YString artistText = current_text(artistList);
	YString albumText = current_text(albumList);
	// From a full refresh the cascade ends with the album step, which fills
	// the song list: the first step need not fill it too.
	fSkipSongs = list == nullptr;
	Update(list);
	fSkipSongs = false;
	if (list == nullptr) {
		_RestoreSelection(genreList, genreText);
		list = genreList;
		Update(genreList);
		genreList->ReDraw();
	}
	if (list == genreList) {
		_RestoreSelection(artistList, artistText);
		list = artistList;
		Update(artistList);
		artistList->ReDraw();
	}
	if (list == artistList) {
		_RestoreSelection(albumList, albumText);
		Update(albumList);
		albumList->ReDraw();
	}
	songList->ReDraw();
	fCascade = false;
	updating = false;
}

std::vector<JBXMusic*> JBXGuiMusicSearch::GetSelectedMusics(YString listName)
{
	std::vector<JBXMusic*> result;
	YValidListBox* songs = songList->itemView;
	if (listName == "JBX_MSMUSICLIST" || listName == "JBX_MSALBUMLIST") {
		bool selectedOnly = listName == "JBX_MSMUSICLIST";
		for (YListBoxItem* row : songs->items) {
			JBXMusic* song = static_cast<JBXMusic*>(row->data);
			if (song != nullptr && song->db >= 1 && (!selectedOnly || row->selected))
				result.push_back(song);
		}
		return result;
	}
	bool byArtist = listName == "JBX_MSARTISTLIST";
	if (!byArtist && listName != "JBX_MSGENRELIST")
		return result;
	JBXGenre* genre = static_cast<JBXGenre*>(current_data(genreList));
	JBXArtist* artist = byArtist ? static_cast<JBXArtist*>(current_data(artistList)) : nullptr;
	if (_db == nullptr)
		return result;
	Browsed& b = _Browsed(false);
	b.Order(JBXMusicOrder().Keys());
	uint32 genreId = genre != nullptr ? b.GenreId(genre) : kNone;
	uint32 artistId = artist != nullptr ? b.ArtistId(artist) : kNone;
	result.reserve(b.walk.size());
	for (uint32 i : b.order) {
		const Browsed::Entry& e = b.walk[i];
		if (genreId != kNone && !b.Has(e, genreId))
			continue;
		if (artistId != kNone && b.albumArtist[e.album] != artistId)
			continue;
		result.push_back(e.song);
	}
	return result;
}

void JBXGuiMusicSearch::ListBoxDClick(YListBox* list, int row, void* data)
{
	printf("JBXGuiMusicSearch::ListBoxDClick: %p %d\n", (void*)list, list == albumList ? 1 : 0);
	fflush(stdout);
	if (_opt == nullptr || _opt->GI("GUI_DBCLICK_NOTHING") != 0)
		return;
	if (list == songList && (row < 0 || data == nullptr))
		return;
	if (list == nullptr || _mp == nullptr || _mp->shownList == nullptr)
		return;
	JBXGuiMusicSongListBox* target = _mp->shownList;
	YValidListBox* view = target->itemView;
	uint position = 0;
	if (_opt->GI("GUI_DBCLICK_EMPTY") != 0) {
		view->RemoveAll();
		position = 0;
	} else {
		uint count = (uint)view->CountItems();
		switch (_opt->GI("GUI_DBCLICK_INSERT")) {
			case 1:
				position = count;
				break;
			case 2: {
				int first = view->FirstSelected();
				position = first < 0 ? 0 : (uint)first;
				break;
			}
			case 3: {
				int last = view->LastSelected();
				position = last < 0 || (uint)last + 1 > count ? count : (uint)last + 1;
				break;
			}
			default:
				position = 0;
				break;
		}
	}
	std::vector<JBXMusic*> songs = GetSelectedMusics(YString(list->itemView->Name()));
	uint first = position;
	_mp->InsertSongs(target, position, songs);
	if (_opt->GI("GUI_DBCLICK_PLAY") != 0 && !songs.empty()) {
		bool loaded = _mp->player != nullptr && _mp->player->Initalized();
		if (!(loaded && _opt->GI("GUI_DBCLICK_ONLY_PLAY_WHEN_STOPPED") != 0)) {
			JBXMPLItem* entry = static_cast<JBXMPLItem*>(view->items[first]->data);
			_mp->ChangeCurrentMusic(entry, _mp->ListItem());
			if (loaded)
				_mp->Stop();
			_mp->PlayMusic(entry);
		}
	}
	if (_mp->shuffle != 1 || _mp->nextEntry == nullptr)
		_mp->GetNextMusic();
	target->ReDraw();
	if (_mp->playlists != nullptr)
		_mp->playlists->ReDraw();
}

void JBXGuiMusicSearch::OnSearchChanged()
{
	YString text = GetSearchValue();
	if (text.Length() == 0) {
		searching = false;
	} else {
		searching = true;
		if (_db != nullptr)
			_db->SearchMusic(text, location, nullptr, true);
	}
	// The library is as the tables last read it (each change of it is
	// followed by DatabaseUpdate, which reads it again): they serve as they
	// are, and the search results' table is cut from the location's.
	fBrowsedFresh = true;
	fSkipSongs = true;
	Update(nullptr);
	fSkipSongs = false;
	ListBoxSelect(nullptr, 0, nullptr);
	fBrowsedFresh = false;
	artistList->ReDraw();
	albumList->ReDraw();
	songList->ReDraw();
}

void JBXGuiMusicSearch::SetLocation(int index)
{
	printf("_location %d\nOnDatabaseUpdate\n", (int)location);
	fflush(stdout);
	location = index;
	ListBoxSelect(nullptr, 0, nullptr);
}

void JBXGuiMusicSearch::DatabaseUpdate()
{
	printf("OnDatabaseUpdate\n");
	fflush(stdout);
	ListBoxSelect(nullptr, 0, nullptr);
}

void JBXGuiMusicSearch::_RefreshPlaylistAlerts()
{
	if (_mp == nullptr || _mp->shownList == nullptr)
		return;
	for (YListBoxItem* row : _mp->shownList->itemView->items) {
		JBXMPLItem* entry = static_cast<JBXMPLItem*>(row->data);
		if (entry != nullptr && entry->music != nullptr)
			_mp->RefreshAlert(entry->music);
	}
	_mp->shownList->ReDraw();
}

int JBXGuiMusicSearch::AddLocation(YString name, JBX_LOCATION type, int id)
{
	locations.push_back(JBXLocation{type, name, id});
	AddLocationButton(name, type);
	_RefreshPlaylistAlerts();
	return _db != nullptr ? _db->AddMusicDB() : -1;
}

int JBXGuiMusicSearch::LocationIndex(int id) const
{
	for (size_t i = 0; i < locations.size(); i++) {
		if (locations[i].id == id)
			return 2 + (int)i;
	}
	return -1;
}

void JBXGuiMusicSearch::RemoveLocation(YString name, JBX_LOCATION type, int id)
{
	(void)name;
	(void)type;
	int index = LocationIndex(id);
	if (index < 0)
		return;
	int i = index - 2;
	locations.erase(locations.begin() + i);
	RemoveLocationButton(i);
	if (_db != nullptr)
		_db->RemoveMusicDB(index);
	// Later locations move down by one, and so does the browsed one.
	if (location == index)
		location = 1;
	else if (location > index)
		location--;
	printf("OnDatabaseUpdate\n");
	fflush(stdout);
	ListBoxSelect(nullptr, 0, nullptr);
	_RefreshPlaylistAlerts();
}

void JBXGuiMusicSearch::ImportLibraryChanged()
{
	DatabaseUpdate();
}

void JBXGuiMusicSearch::ImportSongRemoved(JBXMusic* song)
{
	if (_mp != nullptr)
		_mp->RemoveSong(song);
}
