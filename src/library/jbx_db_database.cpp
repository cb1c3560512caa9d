#include "jbx_db_database.h"

#include "jbx_db_load_index.h"
#include "jbx_utils_options.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <iostream>
#include <string_view>
#include <unordered_set>
#include <vector>

JBXDataBase* _db = nullptr;

namespace {

// Ends the process after a programming error, with the line on standard
// output. No exit handlers run: other threads may still use what they free.
[[noreturn]] void misuse(const char* line)
{
	std::cout << line << std::endl;
	std::fflush(nullptr);
	::_exit(1);
}

inline unsigned char lower_ascii(unsigned char c)
{
	return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// True when the lowered word occurs in text ignoring ASCII case.
bool contains_lowered(const std::string& text, const std::string& word)
{
	size_t n = word.size();
	if (n == 0)
		return true;
	if (text.size() < n)
		return false;
	const unsigned char* t = reinterpret_cast<const unsigned char*>(text.data());
	const unsigned char first = static_cast<unsigned char>(word[0]);
	size_t last = text.size() - n;
	for (size_t i = 0; i <= last; i++) {
		if (lower_ascii(t[i]) != first)
			continue;
		size_t j = 1;
		while (j < n && lower_ascii(t[i + j]) == static_cast<unsigned char>(word[j]))
			j++;
		if (j == n)
			return true;
	}
	return false;
}

uint64 album_hash(const JBXAlbum* album)
{
	uint64 h = reinterpret_cast<uintptr_t>(album) * 0x9e3779b97f4a7c15ull;
	return h ^ (h >> 32);
}

// Which words of a search occur in the artist's or the album's name of an
// album, one bit per word (the first 64 words), worked out once per album.
class AlbumWords {
public:
	AlbumWords(const std::vector<std::string>& words, int albums)
	    : fWords(words), fMasked(words.size() < 64 ? words.size() : 64)
	{
		fTable.Reserve(static_cast<size_t>(albums));
	}

	size_t Masked() const { return fMasked; }

	// Reads the album's entry ahead of Of: the reads of a batch of songs
	// wait for the memory together instead of one after the other.
	uintptr_t Touch(const JBXAlbum* album) const
	{
		return reinterpret_cast<uintptr_t>(fTable.Home(album_hash(album)).album);
	}

	uint64 Of(const JBXAlbum* album)
	{
		if (fMasked == 0 || !album)
			return 0;
		uint64 hash = album_hash(album);
		Slot* slot = fTable.Probe(hash, [album](const Slot& s) { return s.album == album; });
		if (slot->album)
			return slot->found;
		*slot = Slot{hash, album, Compute(album)};
		fTable.Taken();
		return slot->found;
	}

	// The bits of the words in the album's texts.
	uint64 Compute(const JBXAlbum* album) const
	{
		uint64 found = 0;
		for (size_t w = 0; w < fMasked; w++) {
			if (Contains(album, fWords[w]))
				found |= static_cast<uint64>(1) << w;
		}
		return found;
	}

	static bool Contains(const JBXAlbum* album, const std::string& word)
	{
		if (!album)
			return word.empty();
		if (contains_lowered(album->name.StdString(), word))
			return true;
		return album->artist && contains_lowered(album->artist->name.StdString(), word);
	}

private:
	struct Slot {
		uint64 hash = 0;
		const JBXAlbum* album = nullptr;
		uint64 found = 0;
		bool Used() const { return album != nullptr; }
	};

	const std::vector<std::string>& fWords;
	size_t fMasked;
	JBXOpenTable<Slot> fTable;
};

} // namespace

// The songs of one song index in its order, with their titles lowered in one
// text and a number for each album, so that a search reads memory from front
// to back instead of following each song's links. The database tells it of
// each song it adds to, removes from or moves within the index and of each
// song that changes its album; those few are brought up to date at the next
// search. Any other change of the index tree (seen by its change count) has
// it built again.
class JBXSearchCache {
public:
	const YRBTree<JBXMusic>* tree = nullptr;
	unsigned long long treeChanges = 0;
	std::vector<JBXMusic*> songs;
	std::vector<uint32> album; // of each song, in albums
	std::vector<const JBXAlbum*> albums;
	std::vector<size_t> begin;  // of each song's title in titles
	std::vector<uint32> length; // of each song's title
	std::string titles;
	// True while songs holds the tree's songs in its order, as read from
	// it; songs put in their places since are in the cache's own order.
	bool inTreeOrder = false;
	// The words of the last search over the cache and the positions in
	// songs of its matches; cleared whenever songs changes.
	std::vector<std::string> lastWords;
	std::vector<uint32> lastMatches;
	bool lastValid = false;

	bool IsFor(const YRBTree<JBXMusic>* t) const
	{
		return tree == t && treeChanges == t->Changes();
	}

	// Around each change the database makes to tree on behalf of song.
	void WillChange(const YRBTree<JBXMusic>* t)
	{
		if (t == tree && t->Changes() != treeChanges)
			tree = nullptr; // changed by someone else meanwhile
	}
	void Changed(const YRBTree<JBXMusic>* t, JBXMusic* song)
	{
		if (t != tree)
			return;
		treeChanges = t->Changes();
		Note(song);
	}
	// The song's title, album or place may have changed.
	void Note(JBXMusic* song)
	{
		if (tree)
			fNoted.push_back(song);
	}

	// Brings the noted songs up to date, or builds the whole again when they
	// are many.
	void Update(YRBTree<JBXMusic>* t)
	{
		if (fNoted.empty())
			return;
		std::sort(fNoted.begin(), fNoted.end(), std::less<JBXMusic*>());
		fNoted.erase(std::unique(fNoted.begin(), fNoted.end()), fNoted.end());
		if (fNoted.size() > 64 || titles.size() > 2 * fLive + 4096) {
			Build(t);
			return;
		}
		inTreeOrder = false;
		lastValid = false;
		for (JBXMusic* song : fNoted) {
			for (size_t i = 0; i < songs.size(); i++) {
				if (songs[i] != song)
					continue;
				fLive -= length[i];
				songs.erase(songs.begin() + static_cast<long>(i));
				album.erase(album.begin() + static_cast<long>(i));
				begin.erase(begin.begin() + static_cast<long>(i));
				length.erase(length.begin() + static_cast<long>(i));
				break;
			}
			if (t->SearchItemPointer(song))
				Insert(song);
		}
		fNoted.clear();
	}

	void Build(YRBTree<JBXMusic>* t)
	{
		tree = t;
		treeChanges = t->Changes();
		inTreeOrder = true;
		lastValid = false;
		fNoted.clear();
		fLive = 0;
		songs.clear();
		album.clear();
		albums.clear();
		begin.clear();
		length.clear();
		titles.clear();
		fNumbers = JBXOpenTable<Number>();
		fNumbers.Reserve(static_cast<size_t>(t->count) / 8);
		songs.reserve(static_cast<size_t>(t->count));
		album.reserve(static_cast<size_t>(t->count));
		begin.reserve(static_cast<size_t>(t->count));
		length.reserve(static_cast<size_t>(t->count));
		for (Node<JBXMusic>* n = t->Min(t->root); n; n = t->NextItem(n)) {
			JBXMusic* song = n->item;
			if (!song)
				continue;
			songs.push_back(song);
			album.push_back(NumberOf(song->album));
			begin.push_back(AppendTitle(song));
			length.push_back(static_cast<uint32>(song->title.Length()));
		}
	}

	std::string_view Title(size_t i) const
	{
		return std::string_view(titles.data() + begin[i], length[i]);
	}

private:
	// Appends the song's lowered title to titles; returns where it begins.
	size_t AppendTitle(const JBXMusic* song)
	{
		const std::string& title = song->title.StdString();
		size_t at = titles.size();
		titles.resize(at + title.size());
		for (size_t i = 0; i < title.size(); i++)
			titles[at + i] = static_cast<char>(lower_ascii(static_cast<unsigned char>(title[i])));
		fLive += title.size();
		return at;
	}

	// Puts song in its place: by lowered title, then by address, as the tree.
	void Insert(JBXMusic* song)
	{
		size_t at = AppendTitle(song);
		uint32 size = static_cast<uint32>(song->title.Length());
		std::string_view key(titles.data() + at, size);
		size_t low = 0, high = songs.size();
		while (low < high) {
			size_t mid = low + (high - low) / 2;
			int c = Title(mid).compare(key);
			if (c < 0 || (c == 0 && std::less<JBXMusic*>()(songs[mid], song)))
				low = mid + 1;
			else
				high = mid;
		}
		long pos = static_cast<long>(low);
		songs.insert(songs.begin() + pos, song);
		album.insert(album.begin() + pos, NumberOf(song->album));
		begin.insert(begin.begin() + pos, at);
		length.insert(length.begin() + pos, size);
	}

	std::vector<JBXMusic*> fNoted;
	size_t fLive = 0; // bytes of titles still in use

	// Album numbers by the album's address.
	struct Number {
		uint64 hash = 0;
		const JBXAlbum* album = nullptr;
		uint32 number = 0;
		bool used = false;
		bool Used() const { return used; }
	};
	uint32 NumberOf(const JBXAlbum* a)
	{
		uint64 hash = album_hash(a);
		Number* slot = fNumbers.Probe(hash, [a](const Number& n) { return n.album == a; });
		if (slot->used)
			return slot->number;
		*slot = Number{hash, a, static_cast<uint32>(albums.size()), true};
		fNumbers.Taken();
		albums.push_back(a);
		return slot->number;
	}

	JBXOpenTable<Number> fNumbers;
};

JBXDataBase::JBXDataBase(YPath directory)
    : dir(directory), albums(new YRBTree<JBXAlbum>(false)), artists(new YRBTree<JBXArtist>(false)),
      genres(new YRBTree<JBXGenre>(false)), paths(true), artistCursor(nullptr), artistRestart(true),
      albumCursor(nullptr), albumRestart(true), fLoading(false), fLoadedMaxId(0),
      fLoadIndex(nullptr), fSearchCache(nullptr)
{
	_db = this;
	AddMusicDB();
	AddMusicDB();
	Load();
}

JBXDataBase::~JBXDataBase()
{
	delete fSearchCache;
	// Every song once added, wherever it is now: the library, a location, or
	// retired after a removal. Index 0 only repeats songs of the others.
	std::unordered_set<JBXMusic*> songs(fRetired.begin(), fRetired.end());
	for (size_t i = 1; i < musicDBs.size(); i++) {
		YRBTree<JBXMusic>* tree = musicDBs[i];
		for (Node<JBXMusic>* n = tree->Min(tree->root); n; n = tree->NextItem(n))
			songs.insert(n->item);
	}
	for (YRBTree<JBXMusic>* tree : musicDBs)
		delete tree;
	musicDBs.clear();
	for (JBXMusic* song : songs)
		delete song;

	for (Node<JBXAlbum>* n = albums->Min(albums->root); n; n = albums->NextItem(n))
		delete n->item;
	for (Node<JBXArtist>* n = artists->Min(artists->root); n; n = artists->NextItem(n))
		delete n->item;
	for (Node<JBXGenre>* n = genres->Min(genres->root); n; n = genres->NextItem(n))
		delete n->item;
	delete albums;
	delete artists;
	delete genres;
	// paths holds the songs' own path members: nothing more to free.
}

// ---- song indexes

int JBXDataBase::AddMusicDB()
{
	musicDBs.push_back(new YRBTree<JBXMusic>(false));
	// The browser brings its tables up to date by the songs that came or
	// went since it last read an index.
	musicDBs.back()->KeepJournal(4096);
	return static_cast<int>(musicDBs.size()) - 1;
}

void JBXDataBase::RemoveMusicDB(int index)
{
	if (index < 0 || index >= static_cast<int>(musicDBs.size()))
		return;
	YRBTree<JBXMusic>* tree = musicDBs[index];
	// A later index may come at the same address: the search cache forgets
	// this one.
	if (fSearchCache && fSearchCache->tree == tree)
		fSearchCache->tree = nullptr;
	// The songs stay alive (playlists may hold them) until the database goes.
	if (index != 0) {
		for (Node<JBXMusic>* n = tree->Min(tree->root); n; n = tree->NextItem(n)) {
			n->item->db = -1;
			Retire(n->item);
		}
	}
	while (tree->root != tree->nil)
		tree->Remove(tree->root);
	delete tree;
	musicDBs.erase(musicDBs.begin() + index);
	for (size_t i = index; i < musicDBs.size(); i++) {
		YRBTree<JBXMusic>* moved = musicDBs[i];
		for (Node<JBXMusic>* n = moved->Min(moved->root); n; n = moved->NextItem(n))
			n->item->db = static_cast<int>(i);
	}
}

void JBXDataBase::Retire(JBXMusic* music)
{
	fRetired.push_back(music);
}

// ---- adding

int JBXDataBase::AddArtist(JBXArtist* artist, bool loading)
{
	if (!artists->AddItem(artist))
		return JBX_IS_EXISTS;
	if (!loading)
		MakeDir(dir.text + "/" + ArtistDirName(artist));
	return 0;
}

int JBXDataBase::AddAlbum(JBXAlbum* album, bool loading)
{
	if (!albums->AddItem(album))
		return JBX_IS_EXISTS;
	if (!loading)
		MakeDir(dir.text + "/" + ArtistDirName(album->artist) + "/" + AlbumDirName(album));
	if (album->artist)
		album->artist->AddAlbum(album);
	return 0;
}

int JBXDataBase::AddGenre(JBXGenre* genre)
{
	genres->AddItem(genre);
	return 0;
}

int JBXDataBase::AddMusic(JBXMusic* music, bool loading, int index, bool copy, YPath* target)
{
	if (index < 0 || index >= static_cast<int>(musicDBs.size()))
		misuse("ERROR: AddMusic:: bad music_db");
	music->db = index;
	if (copy && !target)
		misuse("ERROR: AddMusic:: copy && !path");
	// IDs are never reused: with the counter at its end no song can be added.
	if (!loading && _opt && !IdLeft()) {
		YString shown = music->path.text;
		shown.ReplaceAll("\n", "\\n");
		std::cout << "ERROR: JBXDataBase::AddMusic: no new song ID left (music_max_id is "
		          << INT_MAX << "), not added: " << shown << std::endl;
		delete music;
		return JBX_NO_ID_LEFT;
	}
	if (copy) {
		YPath place = GetMusicPath(music);
		*target = place;
		music->path = place;
		RegisterPath(music);
	} else if (index == 1) {
		bool added = fLoadIndex ? fLoadIndex->AddPath(&music->path) : RegisterPath(music);
		if (!added) {
			std::cout << " WARNING: JBXDataBase::AddMusic JBX_IS_EXISTS: " << music->path.text
			          << std::endl;
			delete music;
			return JBX_IS_EXISTS;
		}
	}

	if (fLoadIndex) {
		// Load puts the songs into their trees at its end, in order.
		fLoadIndex->AddSong(musicDBs[index], music);
		if (music->album)
			fLoadIndex->AddSong(music->album->songs, music);
		for (JBXGenre* genre : music->genres) {
			if (genre)
				fLoadIndex->AddSong(genre->songs, music);
		}
	} else {
		if (fSearchCache)
			fSearchCache->WillChange(musicDBs[index]);
		musicDBs[index]->AddItem(music);
		if (fSearchCache)
			fSearchCache->Changed(musicDBs[index], music);
		if (music->album)
			music->album->AddMusic(music);
		for (JBXGenre* genre : music->genres) {
			if (genre)
				genre->AddMusic(music);
		}
	}

	if (loading) {
		RaiseMaxId(music->id);
	} else if (_opt) {
		music->id = NextId();
	}
	return 0;
}

bool JBXDataBase::RegisterPath(JBXMusic* music)
{
	return paths.AddItem(&music->path) != nullptr;
}

void JBXDataBase::UnregisterPath(JBXMusic* music)
{
	// Only the song's own entry: another song may hold the same text.
	paths.RemoveItem(&music->path);
}

// IDs are handed out from blocks reserved in "music_max_id": the setting
// always lies at or above every ID given, so a crash never leads to an ID
// being given twice, and the settings file is written once per block rather
// than once per song. An ID of a block a crash cut short is never used.
static const int kIdBlock = 256;

bool JBXDataBase::OwnBlock() const
{
	return fIdNext != 0 && fIdNext <= fIdReserved &&
	       _opt->GI("music_max_id") == static_cast<int>(fIdReserved);
}

bool JBXDataBase::IdLeft() const
{
	return OwnBlock() || _opt->GI("music_max_id") < INT_MAX;
}

uint32 JBXDataBase::NextId()
{
	if (!OwnBlock()) {
		int base = std::max(_opt->GI("music_max_id"), 0);
		int top = base > INT_MAX - kIdBlock ? INT_MAX : base + kIdBlock;
		_opt->SetIntValue("music_max_id", top);
		fIdNext = static_cast<uint32>(base) + 1;
		fIdReserved = static_cast<uint32>(top);
	}
	return fIdNext++;
}

void JBXDataBase::RaiseMaxId(uint32 id)
{
	uint32 capped = id > static_cast<uint32>(INT_MAX) ? static_cast<uint32>(INT_MAX) : id;
	if (fLoading) {
		// Load writes the settings once, at its end.
		if (capped > fLoadedMaxId)
			fLoadedMaxId = capped;
		return;
	}
	if (_opt && static_cast<int>(capped) > _opt->GI("music_max_id"))
		_opt->SetIntValue("music_max_id", static_cast<int>(capped));
}

// ---- removing

void JBXDataBase::RemoveMusic(JBXMusic* music)
{
	if (music->db < 1 || music->db >= static_cast<int>(musicDBs.size()))
		misuse("HIBA: Nem lehet számot törölni, rossz music_db!!!");
	if (music->db != 1)
		misuse("RemoveMusic:: Minek?");

	if (IsInLibrary(music->path)) {
		std::cout << "Unlink: '" << music->path.text << "'" << std::endl;
		::unlink(music->path.text.String());
	} else {
		std::cout << " Nem unlink" << std::endl;
	}

	UnregisterPath(music);

	for (int i : {1, 0}) {
		if (fSearchCache)
			fSearchCache->WillChange(musicDBs[i]);
		musicDBs[i]->RemoveItem(music);
		if (fSearchCache)
			fSearchCache->Changed(musicDBs[i], music);
	}
	JBXAlbum* album = music->album;
	if (album) {
		album->RemoveMusic(music);
		if (album->songs->count == 0)
			RemoveAlbum(album);
	}
	for (int i = 0; i < 3; i++) {
		JBXGenre* genre = music->genres[i];
		if (!genre)
			continue;
		bool seen = false;
		for (int j = 0; j < i; j++)
			seen = seen || music->genres[j] == genre;
		if (seen)
			continue;
		genre->RemoveMusic(music);
		if (genre->songs->count == 0)
			RemoveGenre(genre);
	}
	// The song is in no index now; a second removal is caught above instead
	// of following links to records that may be gone.
	music->db = -1;
	Retire(music);
}

void JBXDataBase::RemoveAlbum(JBXAlbum* album)
{
	fWritten.erase(album);
	if (album->songs->count > 0)
		misuse("HIBA: Olyan Albumot töröltetsz, aminek még van száma!!!");
	JBXArtist* artist = album->artist;
	if (artist)
		artist->RemoveAlbum(album);
	albums->RemoveItem(album);
	if (albumCursor && albumCursor->item == album)
		albumCursor = nullptr;
	RemoveDir(dir.text + "/" + ArtistDirName(artist) + "/" + AlbumDirName(album));
	if (artist && artist->albums->count == 0)
		RemoveArtist(artist);
	delete album;
}

void JBXDataBase::RemoveArtist(JBXArtist* artist)
{
	fWritten.erase(artist);
	if (artist->albums->count > 0)
		misuse("HIBA: Olyan Artistot töröltetsz, aminek még van albuma!!!");
	artists->RemoveItem(artist);
	if (artistCursor && artistCursor->item == artist)
		artistCursor = nullptr;
	RemoveDir(dir.text + "/" + ArtistDirName(artist));
	delete artist;
}

void JBXDataBase::RemoveGenre(JBXGenre* genre)
{
	fWritten.erase(genre);
	if (genre->songs->count > 0)
		misuse("HIBA: Olyan Genret töröltetsz, aminek még van száma!!!");
	genres->RemoveItem(genre);
	delete genre;
}

// ---- changing

void JBXDataBase::ChangeMusicTitle(JBXMusic* music, YString title)
{
	if (music->title.StdString() == title.StdString())
		return;
	bool indexed = music->db >= 0 && music->db < static_cast<int>(musicDBs.size());
	if (fSearchCache) {
		if (indexed)
			fSearchCache->WillChange(musicDBs[music->db]);
		fSearchCache->WillChange(musicDBs[0]);
	}
	if (indexed)
		musicDBs[music->db]->RemoveItem(music);
	// A search result keeps its place in the result index too.
	bool found = music->db != 0 && musicDBs[0]->RemoveItem(music);
	if (music->album)
		music->album->RemoveMusic(music);
	for (JBXGenre* genre : music->genres) {
		if (genre)
			genre->RemoveMusic(music);
	}
	music->title = title;
	if (indexed)
		musicDBs[music->db]->AddItem(music);
	if (found)
		musicDBs[0]->AddItem(music);
	if (fSearchCache) {
		if (indexed)
			fSearchCache->Changed(musicDBs[music->db], music);
		fSearchCache->Changed(musicDBs[0], music);
	}
	if (music->album)
		music->album->AddMusic(music);
	for (JBXGenre* genre : music->genres) {
		if (genre)
			genre->AddMusic(music);
	}
	if (IsInLibrary(music->path))
		ChangeMusicPath(music);
}

void JBXDataBase::ChangeMusicVersion(JBXMusic* music, YString version)
{
	if (music->version.StdString() == version.StdString())
		return;
	music->version = version;
	if (IsInLibrary(music->path))
		ChangeMusicPath(music);
}

void JBXDataBase::ChangeMusicAlbum(JBXMusic* music, JBXAlbum* album)
{
	if (music->album == album)
		return;
	JBXAlbum* old = music->album;
	if (old)
		old->RemoveMusic(music);
	music->album = album;
	if (fSearchCache)
		fSearchCache->Note(music);
	if (album)
		album->AddMusic(music);
	if (IsInLibrary(music->path))
		ChangeMusicPath(music);
	if (old && old->songs->count == 0)
		RemoveAlbum(old);
}

void JBXDataBase::ChangeMusicGenre(JBXMusic* music, JBXGenre* newGenres[3], bool changed[3])
{
	std::cout << "ChangeMusicGenre: " << std::endl;
	JBXGenre* resulting[3];
	for (int i = 0; i < 3; i++)
		resulting[i] = changed[i] ? newGenres[i] : music->genres[i];

	for (int i = 0; i < 3; i++) {
		JBXGenre* g = music->genres[i];
		if (!changed[i] || !g)
			continue;
		// The song left g: forget g in every slot that held it, so that no
		// slot keeps a genre that no longer holds the song or is gone.
		for (int j = i; j < 3; j++) {
			if (music->genres[j] == g && changed[j])
				music->genres[j] = nullptr;
		}
		g->RemoveMusic(music);
		bool kept = g->songs->count > 0;
		for (int j = 0; j < 3 && !kept; j++)
			kept = resulting[j] == g;
		if (!kept) {
			for (int j = 0; j < 3; j++) {
				if (music->genres[j] == g)
					music->genres[j] = nullptr;
			}
			genres->RemoveItem(g);
			delete g;
		}
	}
	for (int i = 0; i < 3; i++) {
		if (!changed[i])
			newGenres[i] = music->genres[i];
	}

	for (int i = 0; i < 3; i++) {
		bool duplicate = false;
		for (int j = 0; j < i; j++)
			duplicate = duplicate || newGenres[j] == newGenres[i];
		if (duplicate) {
			// An earlier slot already holds that genre (or nothing): this
			// slot's previous genre may have lost the song or be gone.
			music->genres[i] = nullptr;
			continue;
		}
		music->genres[i] = newGenres[i];
		if (newGenres[i] && changed[i])
			newGenres[i]->AddMusic(music);
	}
	// The caller sees the set the song ended with.
	for (int i = 0; i < 3; i++)
		newGenres[i] = music->genres[i];
}

void JBXDataBase::ChangeMusicTrackNum(JBXMusic* music, uint32 number)
{
	if (music->tracknum == number)
		return;
	music->tracknum = number;
	if (IsInLibrary(music->path))
		ChangeMusicPath(music);
}

void JBXDataBase::ChangeMusicDiscNum(JBXMusic* music, uint32 number)
{
	if (music->discnum == number)
		return;
	music->discnum = number;
	if (IsInLibrary(music->path))
		ChangeMusicPath(music);
}

// ---- finding and iterating

JBXArtist* JBXDataBase::FindArtist(YString name)
{
	Node<JBXArtist>* n = artists->SearchItem(name);
	return n ? n->item : nullptr;
}

JBXAlbum* JBXDataBase::FindAlbum(YString name, JBXArtist* artist)
{
	if (artist)
		return artist->FindAlbum(name);
	Node<JBXAlbum>* n = albums->SearchItem(name);
	return n ? n->item : nullptr;
}

JBXGenre* JBXDataBase::FindGenre(YString name)
{
	Node<JBXGenre>* n = genres->SearchItem(name);
	return n ? n->item : nullptr;
}

JBXMusic* JBXDataBase::FindMusicByID(uint32 id)
{
	YRBTree<JBXMusic>* tree = musicDBs[1];
	for (Node<JBXMusic>* n = tree->Min(tree->root); n; n = tree->NextItem(n)) {
		if (n->item->id == id)
			return n->item;
	}
	return nullptr;
}

void JBXDataBase::FirstArtist()
{
	artistRestart = true;
}

JBXArtist* JBXDataBase::NextArtist()
{
	if (artistRestart) {
		artistCursor = artists->Min(artists->root);
		artistRestart = false;
	} else if (artistCursor) {
		artistCursor = artists->NextItem(artistCursor);
	}
	return artistCursor ? artistCursor->item : nullptr;
}

void JBXDataBase::FirstAlbum(JBXArtist*)
{
	albumRestart = true;
}

JBXAlbum* JBXDataBase::NextAlbum(JBXArtist* artist)
{
	YRBTree<JBXAlbum>* tree = artist ? artist->albums : albums;
	if (albumRestart) {
		albumCursor = tree->Min(tree->root);
		albumRestart = false;
	} else if (albumCursor) {
		albumCursor = tree->NextItem(albumCursor);
	}
	return albumCursor ? albumCursor->item : nullptr;
}

MusicNode* JBXDataBase::FirstMusic(int index)
{
	MusicNode* cursor = new MusicNode;
	cursor->all = index == -1;
	if (!cursor->all) {
		cursor->db = index;
		if (index >= 0 && index < static_cast<int>(musicDBs.size()))
			cursor->node = musicDBs[index]->Min(musicDBs[index]->root);
		return cursor;
	}
	for (size_t i = 1; i < musicDBs.size(); i++)
		cursor->cursors.push_back(musicDBs[i]->Min(musicDBs[i]->root));
	return NextMusic(cursor);
}

MusicNode* JBXDataBase::NextMusic(MusicNode* cursor)
{
	if (!cursor->all) {
		if (cursor->node && cursor->db >= 0 && cursor->db < static_cast<int>(musicDBs.size()))
			cursor->node = musicDBs[cursor->db]->NextItem(cursor->node);
		else
			cursor->node = nullptr;
		return cursor;
	}
	int best = -1;
	for (size_t i = 0; i < cursor->cursors.size(); i++) {
		Node<JBXMusic>* n = cursor->cursors[i];
		if (!n)
			continue;
		if (best < 0 || *n->item < *cursor->cursors[best]->item)
			best = static_cast<int>(i);
	}
	if (best < 0) {
		cursor->node = nullptr;
		return cursor;
	}
	cursor->node = cursor->cursors[best];
	size_t tree = static_cast<size_t>(best) + 1;
	cursor->cursors[best] =
	    tree < musicDBs.size() ? musicDBs[tree]->NextItem(cursor->node) : nullptr;
	return cursor;
}

namespace {

// SearchMusic over FirstMusic(index) and its links (index -1: every index).
void search_by_walk(JBXDataBase& db, int index, const std::vector<std::string>& words,
                    AlbumWords& albumWords, size_t masked, uint64 everyWord,
                    std::vector<JBXMusic*>& matches)
{
	std::string lowered;
	auto test = [&](JBXMusic* song) {
		uint64 found = albumWords.Of(song->album);
		bool match = true;
		if (found != everyWord || masked < words.size()) {
			// The title lowered once, then each missing word looked up in it.
			const std::string& title = song->title.StdString();
			lowered.resize(title.size());
			for (size_t i = 0; i < title.size(); i++)
				lowered[i] = static_cast<char>(lower_ascii(static_cast<unsigned char>(title[i])));
			std::string_view text(lowered);
			for (size_t i = 0; i < masked && match; i++) {
				if ((found >> i & 1) == 0)
					match = text.find(words[i]) != std::string_view::npos;
			}
			for (size_t i = masked; i < words.size() && match; i++)
				match = text.find(words[i]) != std::string_view::npos ||
				        albumWords.Contains(song->album, words[i]);
		}
		if (match)
			matches.push_back(song);
	};
	// Songs go in batches: the titles and albums' entries of a whole batch are
	// read from memory at once (on a large library each is a cache miss), then
	// the batch is tested.
	const size_t kBatch = 32;
	JBXMusic* batch[kBatch];
	size_t inBatch = 0;
	volatile uintptr_t touched = 0;
	MusicNode* cursor = db.FirstMusic(index);
	for (;; db.NextMusic(cursor)) {
		JBXMusic* song = cursor->node ? cursor->node->item : nullptr;
		if (song)
			batch[inBatch++] = song;
		if (inBatch == kBatch || (!cursor->node && inBatch > 0)) {
			uintptr_t sum = 0;
			for (size_t i = 0; i < inBatch; i++) {
				sum += albumWords.Touch(batch[i]->album);
				sum += static_cast<unsigned char>(batch[i]->title.String()[0]);
			}
			touched = sum;
			for (size_t i = 0; i < inBatch; i++)
				test(batch[i]);
			inBatch = 0;
		}
		if (!cursor->node)
			break;
	}
	delete cursor;
	(void)touched;
}

// Puts the matches, in the order of a walk, into result; inTreeOrder when
// they are known to be in the tree's order already.
void fill_search_result(YRBTree<JBXMusic>* result, std::vector<JBXMusic*>& matches,
                        bool inTreeOrder)
{
	if (result->count == 0 && inTreeOrder) {
		result->FillSorted(matches.data(), matches.size());
	} else if (result->count == 0) {
		// The walk gives the songs in title order; the tree wants equal titles
		// by address too (the merged walk of every index does not).
		auto before = &YRBTree<JBXMusic>::Before;
		if (!std::is_sorted(matches.begin(), matches.end(), before))
			std::sort(matches.begin(), matches.end(), before);
		matches.erase(std::unique(matches.begin(), matches.end()), matches.end());
		result->FillSorted(matches.data(), matches.size());
	} else {
		for (JBXMusic* song : matches)
			result->AddItem(song);
	}
}

} // namespace

void JBXDataBase::SearchMusic(YString query, int index, YRBTree<JBXMusic>* result, bool clear)
{
	std::cout << "JBXDataBase::SearchMusic Start" << std::endl;
	if (!result)
		result = musicDBs[0];
	if (clear)
		result->RemoveAll();

	std::vector<std::string> words;
	std::string word;
	for (char c : query.StdString()) {
		if (c == ' ' || c == '\t') {
			if (!word.empty())
				words.push_back(word);
			word.clear();
		} else {
			word += static_cast<char>(lower_ascii(static_cast<unsigned char>(c)));
		}
	}
	if (!word.empty())
		words.push_back(word);

	// A word holds no blank, so it cannot span the blanks that join title,
	// artist and album: testing each text on its own is the same test. The
	// artist and album part is the same for every song of an album: it is
	// tested once per album, and each song then tests only its title for the
	// words its album lacks.
	AlbumWords albumWords(words, albums->count);
	const size_t masked = albumWords.Masked();
	const uint64 everyWord =
	    masked == 64 ? ~static_cast<uint64>(0) : (static_cast<uint64>(1) << masked) - 1;
	std::vector<JBXMusic*> matches;
	bool inTreeOrder = false;
	if (index >= 0 && index < static_cast<int>(musicDBs.size())) {
		// One index: through its cache, built again when the index changed.
		YRBTree<JBXMusic>* tree = musicDBs[index];
		if (!fSearchCache)
			fSearchCache = new JBXSearchCache;
		if (!fSearchCache->IsFor(tree))
			fSearchCache->Build(tree);
		else
			fSearchCache->Update(tree);
		JBXSearchCache& cache = *fSearchCache;
		inTreeOrder = cache.inTreeOrder;
		std::vector<uint64> albumFound(cache.albums.size());
		for (size_t a = 0; a < cache.albums.size(); a++)
			albumFound[a] = albumWords.Compute(cache.albums[a]);
		// When each word of the last search lies within a word of this one,
		// only the last matches can match.
		bool narrower = cache.lastValid;
		for (size_t l = 0; l < cache.lastWords.size() && narrower; l++) {
			narrower = std::any_of(words.begin(), words.end(), [&](const std::string& w) {
				return w.find(cache.lastWords[l]) != std::string::npos;
			});
		}
		// The title's words are tried rarest first (as found in the first
		// songs), so that most songs fail at the first word.
		std::vector<size_t> tried(masked);
		for (size_t w = 0; w < masked; w++)
			tried[w] = w;
		if (masked > 1) {
			std::vector<size_t> hits(masked);
			size_t sample = std::min<size_t>(cache.songs.size(), 256);
			for (size_t i = 0; i < sample; i++) {
				for (size_t w = 0; w < masked; w++)
					hits[w] += cache.Title(i).find(words[w]) != std::string_view::npos;
			}
			std::stable_sort(tried.begin(), tried.end(),
			                 [&](size_t a, size_t b) { return hits[a] < hits[b]; });
		}
		std::vector<uint32> found;
		auto test = [&](uint32 i) {
			uint64 inAlbum = albumFound[cache.album[i]];
			if (inAlbum != everyWord || masked != words.size()) {
				std::string_view text = cache.Title(i);
				for (size_t w : tried) {
					if ((inAlbum >> w & 1) == 0 && text.find(words[w]) == std::string_view::npos)
						return;
				}
				for (size_t w = masked; w < words.size(); w++) {
					if (text.find(words[w]) == std::string_view::npos &&
					    !AlbumWords::Contains(cache.albums[cache.album[i]], words[w]))
						return;
				}
			}
			found.push_back(i);
		};
		if (narrower) {
			found.reserve(cache.lastMatches.size());
			for (uint32 i : cache.lastMatches)
				test(i);
		} else {
			found.reserve(cache.songs.size());
			for (uint32 i = 0; i < (uint32)cache.songs.size(); i++)
				test(i);
		}
		matches.reserve(found.size());
		for (uint32 i : found)
			matches.push_back(cache.songs[i]);
		cache.lastWords = words;
		cache.lastMatches.swap(found);
		cache.lastValid = true;
	} else {
		search_by_walk(*this, index, words, albumWords, masked, everyWord, matches);
	}
	fill_search_result(result, matches, inTreeOrder);
	std::cout << "JBXDataBase::SearchMusic END" << std::endl;
}
