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
#include <iostream>
#include <unordered_set>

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

} // namespace

JBXDataBase::JBXDataBase(YPath directory)
    : dir(directory), albums(new YRBTree<JBXAlbum>(false)), artists(new YRBTree<JBXArtist>(false)),
      genres(new YRBTree<JBXGenre>(false)), paths(true), artistCursor(nullptr), artistRestart(true),
      albumCursor(nullptr), albumRestart(true), fLoading(false), fLoadedMaxId(0),
      fLoadIndex(nullptr)
{
	_db = this;
	AddMusicDB();
	AddMusicDB();
	Load();
}

JBXDataBase::~JBXDataBase()
{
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
	for (Node<YPath>* n = paths.Min(paths.root); n; n = paths.NextItem(n))
		delete n->item;
}

// ---- song indexes

int JBXDataBase::AddMusicDB()
{
	musicDBs.push_back(new YRBTree<JBXMusic>(false));
	return static_cast<int>(musicDBs.size()) - 1;
}

void JBXDataBase::RemoveMusicDB(int index)
{
	if (index < 0 || index >= static_cast<int>(musicDBs.size()))
		return;
	YRBTree<JBXMusic>* tree = musicDBs[index];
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
		std::cout << "ERROR: JBXDataBase::AddMusic: no new song ID left (music_max_id is "
		          << INT_MAX << "), not added: " << music->path.text << std::endl;
		delete music;
		return JBX_NO_ID_LEFT;
	}
	if (copy) {
		YPath place = GetMusicPath(music);
		*target = place;
		music->path = place;
		YPath* entry = new YPath(place);
		if (!paths.AddItem(entry))
			delete entry;
	} else if (index == 1) {
		YPath* entry = new YPath(music->path);
		bool added = fLoadIndex ? fLoadIndex->AddPath(entry) : paths.AddItem(entry) != nullptr;
		if (!added) {
			delete entry;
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
		musicDBs[index]->AddItem(music);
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

	Node<YPath>* entry = paths.SearchItem(&music->path);
	if (entry) {
		YPath* p = entry->item;
		paths.RemoveItem(p);
		delete p;
	}

	musicDBs[1]->RemoveItem(music);
	musicDBs[0]->RemoveItem(music);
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

void JBXDataBase::SearchMusic(YString query, int index, YRBTree<JBXMusic>* result, bool clear)
{
	std::cout << "JBXDataBase::SearchMusic Start" << std::endl;
	if (!result)
		result = musicDBs[0];
	if (clear) {
		while (result->root != result->nil)
			result->Remove(result->root);
	}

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
	// artist and album: testing each text on its own is the same test.
	MusicNode* cursor = FirstMusic(index);
	for (; cursor->node; NextMusic(cursor)) {
		JBXMusic* song = cursor->node->item;
		if (song == nullptr)
			continue;
		const std::string& title = song->title.StdString();
		const JBXAlbum* album = song->album;
		static const std::string empty;
		const std::string& albumName = album ? album->name.StdString() : empty;
		const std::string& artistName =
		    album && album->artist ? album->artist->name.StdString() : empty;
		bool match = true;
		for (const std::string& w : words) {
			if (!contains_lowered(title, w) && !contains_lowered(artistName, w) &&
			    !contains_lowered(albumName, w)) {
				match = false;
				break;
			}
		}
		if (match)
			result->AddItem(song);
	}
	delete cursor;
	std::cout << "JBXDataBase::SearchMusic END" << std::endl;
}
