#include "jbx_gui_music_search.h"

#include "jbx_db_database.h"
#include "jbx_db_music.h"
#include "jbx_globals.h"
#include "jbx_gui_music_player.h"
#include "jbx_gui_music_playlistbox.h"
#include "jbx_gui_music_searchlistbox.h"
#include "jbx_mp_musicplayer.h"
#include "jbx_utils_options.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace {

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

// Appends records in the order the list's sorted insertion would give them.
template <typename Record>
void add_sorted(JBXGuiMusicGAAListBox* list, std::vector<Record*>& records)
{
	std::stable_sort(records.begin(), records.end(), [](const Record* a, const Record* b) {
		return strcmp(a->name.String(), b->name.String()) < 0;
	});
	for (Record* record : records)
		list->itemView->AddItem(display_name(record->name), record, false);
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

// Whether a song of the browsed index is a live library song of genre (any
// when null) and artist (any when null).
bool matches(const JBXMusic* song, const JBXGenre* genre, const JBXArtist* artist)
{
	if (song == nullptr || song->db < 1 || song->album == nullptr)
		return false;
	if (genre != nullptr && !song->HasGenre(genre))
		return false;
	return artist == nullptr || song->album->artist == artist;
}

} // namespace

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

void JBXGuiMusicSearch::Update(YListBox* list)
{
	bool all = list == nullptr;
	bool isGenre = list == genreList, isArtist = list == artistList;
	bool isAlbum = list == albumList, isSong = list == songList;
	printf("update: %d %d %d %d %d\n", all, isGenre, isArtist, isAlbum, isSong);
	fflush(stdout);

	bool rebuildGenres = all;
	bool rebuildArtists = all || isGenre;
	bool rebuildAlbums = all || isGenre || isArtist;
	bool fillSongs = (all && !fSkipSongs) || isAlbum;
	if (rebuildGenres) {
		genreList->itemView->Empty();
		genreList->itemView->AddItem("(All)", nullptr, false);
	}
	if (rebuildArtists) {
		artistList->itemView->Empty();
		artistList->itemView->AddItem("(All)", nullptr, false);
	}
	if (rebuildAlbums) {
		albumList->itemView->Empty();
		albumList->itemView->AddItem("(All)", nullptr, false);
	}
	songList->itemView->Empty();

	// A list rebuilt now counts as "(All)".
	JBXGenre* genre = rebuildGenres ? nullptr : static_cast<JBXGenre*>(current_data(genreList));
	JBXArtist* artist =
	    rebuildArtists ? nullptr : static_cast<JBXArtist*>(current_data(artistList));
	JBXAlbum* album = rebuildAlbums ? nullptr : static_cast<JBXAlbum*>(current_data(albumList));
	bool albumByName = album != nullptr && artistList->itemView->current == 0;
	std::string albumKey = album != nullptr ? lower_key(album->name) : std::string();

	std::vector<JBXGenre*> genres;
	std::vector<JBXArtist*> artists;
	std::vector<JBXAlbum*> albums;
	std::vector<JBXMusic*> songs;
	std::unordered_set<const void*> seen;
	std::unordered_set<std::string> albumNames;
	std::unordered_map<const JBXAlbum*, bool> albumMatches;
	if (_db != nullptr) {
		seen.reserve((size_t)(_db->genres->count + _db->artists->count + _db->albums->count) * 2);
		albumNames.reserve((size_t)_db->albums->count * 2);
	}

	if (_db != nullptr) {
		MusicNode* cursor = _db->FirstMusic(_BrowsedIndex());
		for (; cursor->node != nullptr; _db->NextMusic(cursor)) {
			JBXMusic* song = cursor->node->item;
			if (!matches(song, genre, artist))
				continue;
			if (album != nullptr) {
				if (!albumByName) {
					if (song->album != album)
						continue;
				} else {
					auto known = albumMatches.find(song->album);
					if (known == albumMatches.end())
						known = albumMatches
						            .emplace(song->album, lower_key(song->album->name) == albumKey)
						            .first;
					if (!known->second)
						continue;
				}
			}
			if (rebuildGenres) {
				for (JBXGenre* g : song->genres) {
					if (g != nullptr && seen.insert(g).second)
						genres.push_back(g);
				}
			}
			if (rebuildArtists && song->album->artist != nullptr &&
			    seen.insert(song->album->artist).second)
				artists.push_back(song->album->artist);
			if (rebuildAlbums && seen.insert(song->album).second &&
			    albumNames.insert(lower_key(song->album->name)).second)
				albums.push_back(song->album);
			if (fillSongs)
				songs.push_back(song);
		}
		delete cursor;
	}
	add_sorted(genreList, genres);
	add_sorted(artistList, artists);
	add_sorted(albumList, albums);

	YValidListBox* view = songList->itemView;
	if (view->sortColumn == -1)
		JBXMusicOrder().Sort(songs);
	view->items.reserve(songs.size());
	char number[16];
	for (JBXMusic* song : songs) {
		snprintf(number, sizeof number, "%u", song->tracknum);
		view->AddItem(YString(number), song, false);
	}
	if (all)
		genreList->ReDraw();
	if (view->CountItems() > 0) {
		bool multi = view->multiSelect;
		view->multiSelect = false;
		view->Select(0, true);
		view->multiSelect = multi;
	}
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
	MusicNode* cursor = _db->FirstMusic(_BrowsedIndex());
	for (; cursor->node != nullptr; _db->NextMusic(cursor)) {
		JBXMusic* song = cursor->node->item;
		if (matches(song, genre, artist))
			result.push_back(song);
	}
	delete cursor;
	JBXMusicOrder().Sort(result);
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
	for (JBXMusic* song : songs)
		target->AddMusic(position++, song, false);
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
	fSkipSongs = true;
	Update(nullptr);
	fSkipSongs = false;
	ListBoxSelect(nullptr, 0, nullptr);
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
			entry->music->GetAlert();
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
