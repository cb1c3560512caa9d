#include "jbx_gui_music_player.h"

#include "jbx_db_database.h"
#include "jbx_db_music.h"
#include "jbx_globals.h"
#include "jbx_gui_music_playlistbox.h"
#include "jbx_mp_musicplayer_beos.h"
#include "jbx_utils_file.h"
#include "jbx_utils_options.h"
#include "jbx_utils_timer.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>

void JBXMPListItem::SetName(const YString& text)
{
	name = text;
	name.ReplaceAll("\r", " ");
	name.ReplaceAll("\n", " ");
}

JBXGuiMusicPlayer::JBXGuiMusicPlayer()
    : nothingPlayable(false), player(nullptr), timer(nullptr), shownList(nullptr),
      playlists(nullptr), currentEntry(nullptr), currentList(nullptr), nextEntry(nullptr),
      nextList(nullptr), nextPinned(false), shuffle(0), repeat(1)
{
	_mp = this;
	playlists = new JBXGuiMusicPLListBox(this, this);
	playlists->itemView->AddColumn("", 15, true);
	playlists->itemView->AddColumn("Playlist", 140, true);
	playlists->itemView->AddColumn("Count", 50, true);
	playlists->itemView->AddColumn("Len.", 70, true);
	player = new JBXMusicPlayerBeOS(this);
}

JBXGuiMusicPlayer::~JBXGuiMusicPlayer()
{
	history.clear();
	delete player;
	player = nullptr;
	// Entries and playlists are plain records; their lists are views, owned
	// by a window while they are in one.
	std::vector<JBXMPListItem*> all(fRemoved);
	if (playlists != nullptr) {
		for (YListBoxItem* row : playlists->itemView->items)
			all.push_back(static_cast<JBXMPListItem*>(row->data));
	}
	for (JBXMPListItem* list : all) {
		if (list == nullptr)
			continue;
		if (list->songs != nullptr) {
			for (YListBoxItem* row : list->songs->itemView->items) {
				delete static_cast<JBXMPLItem*>(row->data);
				row->data = nullptr;
			}
			if (list->songs->Parent() == nullptr && list->songs->Window() == nullptr)
				delete list->songs;
		}
		delete list;
	}
	if (playlists != nullptr) {
		playlists->itemView->Empty();
		if (playlists->Parent() == nullptr && playlists->Window() == nullptr)
			delete playlists;
	}
	if (_mp == this)
		_mp = nullptr;
}

bool JBXGuiMusicPlayer::_EngineLoaded()
{
	return player != nullptr && player->Initalized();
}

JBXMPListItem* JBXGuiMusicPlayer::PlayListOf(JBXGuiMusicSongListBox* list)
{
	if (list == nullptr || playlists == nullptr)
		return nullptr;
	for (YListBoxItem* row : playlists->itemView->items) {
		JBXMPListItem* item = static_cast<JBXMPListItem*>(row->data);
		if (item != nullptr && item->songs == list)
			return item;
	}
	return nullptr;
}

static int position_of(JBXMPListItem* list, JBXMPLItem* entry)
{
	if (list == nullptr || list->songs == nullptr || entry == nullptr)
		return -1;
	std::vector<YListBoxItem*>& items = list->songs->itemView->items;
	for (size_t i = 0; i < items.size(); i++) {
		if (items[i]->data == entry)
			return (int)i;
	}
	return -1;
}

static JBXMPLItem* entry_at(JBXMPListItem* list, int i)
{
	if (list == nullptr || list->songs == nullptr || i < 0 ||
	    i >= list->songs->itemView->CountItems())
		return nullptr;
	return static_cast<JBXMPLItem*>(list->songs->itemView->items[i]->data);
}

static int entry_count(JBXMPListItem* list)
{
	return list != nullptr && list->songs != nullptr ? list->songs->itemView->CountItems() : 0;
}

static void clear_played(JBXMPListItem* list)
{
	for (int i = 0; i < entry_count(list); i++) {
		if (JBXMPLItem* entry = entry_at(list, i))
			entry->played = false;
	}
}

void JBXGuiMusicPlayer::_Redraw(JBXMPListItem* list)
{
	if (shownList != nullptr && list != nullptr && list->songs == shownList)
		shownList->ReDraw();
	if (playlists != nullptr)
		playlists->ReDraw();
}

void JBXGuiMusicPlayer::ChangeCurrentMusic(JBXMPLItem* entry, JBXMPListItem* list)
{
	if (shuffle == 1 && entry != nullptr && (history.empty() || history.back() != entry))
		history.push_back(entry);
	currentEntry = entry;
	currentList = list;
	UpdatePlayer();
	_Redraw(list != nullptr ? list : currentList);
}

void JBXGuiMusicPlayer::ChangeNextMusic(JBXMPLItem* entry, JBXMPListItem* list)
{
	nextEntry = entry;
	nextList = list;
	nextPinned = false;
	_Redraw(list != nullptr ? list : currentList);
}

JBXMusic* JBXGuiMusicPlayer::GetNextMusic()
{
	if (currentList == nullptr)
		currentList = PlayListOf(shownList);
	if (currentList == nullptr) {
		nextEntry = nullptr;
		nextList = nullptr;
		nextPinned = false;
		return nullptr;
	}
	JBXMPLItem* next = nullptr;
	int count = entry_count(currentList);
	if (shuffle != 1) {
		int at = position_of(currentList, currentEntry);
		if (currentEntry == nullptr && count > 0) {
			next = entry_at(currentList, 0);
		} else if (at >= 0 && at < count - 1) {
			next = entry_at(currentList, at + 1);
		} else if (repeat == 2) {
			clear_played(currentList);
			if (count > 0)
				next = entry_at(currentList, 0);
		}
	} else {
		next = GetRandomMusic(currentList);
		if (next == nullptr) {
			clear_played(currentList);
			if (repeat == 2)
				next = GetRandomMusic(currentList);
		}
	}
	nextEntry = next;
	nextList = next != nullptr ? currentList : nullptr;
	nextPinned = false;
	_Redraw(currentList);
	return next != nullptr ? next->music : nullptr;
}

JBXMPLItem* JBXGuiMusicPlayer::GetRandomMusic(JBXMPListItem* list)
{
	if (shownList == nullptr || list == nullptr)
		return nullptr;
	// Candidates: unplayed entries other than the current one, in list order;
	// counted first, then the drawn one is found, without a copy of the list.
	std::vector<YListBoxItem*>& items = list->songs->itemView->items;
	auto candidate = [this](YListBoxItem* row) {
		JBXMPLItem* entry = static_cast<JBXMPLItem*>(row->data);
		return entry != nullptr && !entry->played && entry != currentEntry;
	};
	size_t count = 0;
	for (YListBoxItem* row : items)
		count += candidate(row);
	if (count == 0)
		return nullptr;
	double r = (double)rand();
	size_t index = (size_t)((double)count * r / 2147483647.0);
	if (index >= count)
		index = count - 1;
	for (YListBoxItem* row : items) {
		if (candidate(row) && index-- == 0)
			return static_cast<JBXMPLItem*>(row->data);
	}
	return nullptr;
}

JBXMPLItem* JBXGuiMusicPlayer::GetPrevMusic()
{
	if (currentList == nullptr || currentEntry == nullptr || entry_count(currentList) == 0)
		return nullptr;
	if (shuffle != 1) {
		int at = position_of(currentList, currentEntry);
		return at >= 1 ? entry_at(currentList, at - 1) : nullptr;
	}
	while (history.size() >= 2) {
		JBXMPLItem* candidate = history[history.size() - 2];
		history.pop_back();
		if (position_of(currentList, candidate) >= 0)
			return candidate;
	}
	return nullptr;
}

void JBXGuiMusicPlayer::OnPlayerButton(JBX_PLAYER_BUTTONS button)
{
	switch (button) {
		case JBX_PLAYER_PREV: {
			JBXMPLItem* entry = GetPrevMusic();
			if (entry == nullptr)
				return;
			ChangeCurrentMusic(entry, currentList);
			GetNextMusic();
			if (_EngineLoaded())
				Stop();
			PlayMusic(entry);
			break;
		}
		case JBX_PLAYER_PLAY:
			if (_EngineLoaded()) {
				// Paused: back to playing. Ended: the song counts as stopped,
				// so the current entry (or the next) starts.
				if (player->Playing())
					return;
				if (!player->Ended()) {
					player->Pause();
					UpdatePlayer();
					return;
				}
			}
			if (currentEntry == nullptr)
				OnPlayerButton(JBX_PLAYER_NEXT);
			if (currentEntry != nullptr)
				PlayMusic(currentEntry);
			break;
		case JBX_PLAYER_PAUSE:
			if (player != nullptr)
				player->Pause();
			UpdatePlayer();
			break;
		case JBX_PLAYER_STOP:
			Stop();
			UpdatePlayer();
			break;
		case JBX_PLAYER_NEXT:
			if (nextEntry == nullptr)
				GetNextMusic();
			ChangeCurrentMusic(nextEntry, nextList);
			GetNextMusic();
			if (_EngineLoaded()) {
				Stop();
				if (currentEntry != nullptr)
					PlayMusic(currentEntry);
			}
			break;
	}
}

void JBXGuiMusicPlayer::_Advance()
{
	ChangeCurrentMusic(nextEntry, nextList);
	GetNextMusic();
	if (_EngineLoaded())
		Stop();
	if (currentEntry != nullptr)
		PlayMusic(currentEntry);
}

void JBXGuiMusicPlayer::PlayMusic(JBXMPLItem* entry)
{
	// Unplayable songs are skipped one after another, in a loop: at most one
	// pass over the playlist without a song that opens.
	int failures = 0;
	nothingPlayable = false;
	while (entry != nullptr) {
		Stop();
		JBXMusic* song = entry->music;
		song->GetAlert();
		if (player != nullptr)
			player->SetPath(song->path.Path().String(), (JBX_MUSIC_TYPES)song->type, "", "");
		if (player != nullptr)
			player->SetVolume(GetVolume());
		if (_EngineLoaded()) {
			player->Play();
			if (timer != nullptr)
				timer->Start();
			if (currentList != nullptr && currentList->songs == shownList && shownList != nullptr) {
				int at = position_of(currentList, entry);
				if (at >= 0)
					shownList->itemView->ScrollTo(at);
				shownList->ReDraw();
			}
			UpdatePlayer();
			return;
		}
		entry->played = true;
		JBXMPListItem* list = currentList;
		ChangeCurrentMusic(nullptr, nullptr);
		failures++;
		int limit = std::max(entry_count(nextList != nullptr ? nextList : list), 1);
		if (nextEntry == nullptr || failures >= limit + 1) {
			nothingPlayable = nextEntry != nullptr;
			if (nothingPlayable) {
				printf("Player: no song of the playlist could be opened\n");
				fflush(stdout);
			}
			break;
		}
		// The next command (which only moves the marks with the engine
		// empty), then the play command on the new current entry.
		ChangeCurrentMusic(nextEntry, nextList);
		GetNextMusic();
		entry = currentEntry;
	}
	UpdatePlayer();
}

void JBXGuiMusicPlayer::Stop()
{
	if (!_EngineLoaded())
		return;
	if (timer != nullptr)
		timer->Stop();
	player->Stop();
	UpdatePlayer();
}

void JBXGuiMusicPlayer::MusicPlayerEnd(void* engine, int32 generation)
{
	if (engine != player || player == nullptr || generation != player->Generation())
		return;
	MusicPlayerExit(engine);
}

void JBXGuiMusicPlayer::MusicPlayerExit(void* engine)
{
	// Only the end of what the engine holds now: an end that was overtaken
	// by another load, a stop or a seek back into the song is stale.
	if (engine != player || player == nullptr || !player->Initalized() || !player->Ended())
		return;
	printf("Player::Music Player Exit\n");
	fflush(stdout);
	if (timer != nullptr)
		timer->Stop();
	if (currentEntry != nullptr)
		currentEntry->played = true;
	ChangeCurrentMusic(nullptr, nullptr);
	if (nextEntry != nullptr)
		_Advance();
}

void JBXGuiMusicPlayer::TimerMessage(void* which)
{
	if (which == timer && timer != nullptr)
		UpdatePlayer();
}

void JBXGuiMusicPlayer::NewPlayList(YString name)
{
	JBXMPListItem* list = new JBXMPListItem();
	list->SetName(name);
	list->songs = nullptr;
	list->count = 0;
	list->seconds = 0;
	list->bytes = 0;
	list->lengthText = "00:00";
	list->songs = new JBXGuiMusicSongListBox(list, this);
	YValidListBox* view = list->songs->itemView;
	view->AddColumn(" ", 15, false);
	view->AddColumn("Song", 204, true);
	view->AddColumn("Len.", 45, true);
	view->showNumbers = true;
	view->editable = true;
	view->multiSelect = true;
	view->SetItemHeight(16);
	view->SetFontSize(9);
	list->songs->ReDraw();
	playlists->itemView->AddItem(list->name, list, true);
	ChangePlayList(list->songs);
	playlists->itemView->Select(playlists->itemView->CountItems() - 1, true);
	currentList = list;
}

void JBXGuiMusicPlayer::ChangePlayList(JBXGuiMusicSongListBox* list)
{
	if (list == shownList)
		return;
	if (shownList != nullptr) {
		ShowSongList(shownList, false);
		RemoveSongList(shownList);
	}
	shownList = list;
	if (list != nullptr) {
		AddSongList(list);
		ShowSongList(list, true);
	}
}

JBXMPListItem* JBXGuiMusicPlayer::ListItem()
{
	YValidListBox* view = playlists->itemView;
	if (view->current < 0 || view->current >= view->CountItems())
		return nullptr;
	return static_cast<JBXMPListItem*>(view->items[view->current]->data);
}

void JBXGuiMusicPlayer::_ForgetEntry(JBXMPLItem* entry)
{
	history.erase(std::remove(history.begin(), history.end(), entry), history.end());
	if (currentEntry == entry)
		currentEntry = nullptr;
	if (nextEntry == entry) {
		nextEntry = nullptr;
		nextList = nullptr;
		nextPinned = false;
	}
}

void JBXGuiMusicPlayer::RemoveSong(JBXMusic* song)
{
	if (song == nullptr || playlists == nullptr)
		return;
	if (currentEntry != nullptr && currentEntry->music == song && _EngineLoaded())
		Stop();
	for (YListBoxItem* row : playlists->itemView->items) {
		JBXMPListItem* list = static_cast<JBXMPListItem*>(row->data);
		if (list == nullptr || list->songs == nullptr)
			continue;
		std::vector<YListBoxItem*>& items = list->songs->itemView->items;
		size_t kept = 0;
		bool changed = false;
		for (size_t i = 0; i < items.size(); i++) {
			JBXMPLItem* entry = static_cast<JBXMPLItem*>(items[i]->data);
			if (entry != nullptr && entry->music == song) {
				_ForgetEntry(entry);
				list->songs->RemovedMusic(song);
				delete entry;
				delete items[i];
				changed = true;
				continue;
			}
			items[kept++] = items[i];
		}
		items.resize(kept);
		if (changed) {
			YValidListBox* view = list->songs->itemView;
			if (view->current >= view->CountItems())
				view->current = view->CountItems() - 1;
			list->songs->ReDraw();
		}
	}
	if (nextEntry == nullptr)
		GetNextMusic();
	playlists->ReDraw();
}

void JBXGuiMusicPlayer::RemovePlayList(int row)
{
	YValidListBox* view = playlists->itemView;
	if (row < 0 || row >= view->CountItems())
		return;
	JBXMPListItem* list = static_cast<JBXMPListItem*>(view->items[row]->data);
	view->RemoveItem((uint)row, true);
	if (list != nullptr) {
		// No mark may point into a playlist that is gone.
		for (int i = 0; i < entry_count(list); i++)
			_ForgetEntry(entry_at(list, i));
		if (currentList == list)
			currentList = nullptr;
		if (nextList == list) {
			nextEntry = nullptr;
			nextList = nullptr;
			nextPinned = false;
		}
		fRemoved.push_back(list);
	}
	if (view->CountItems() > 0) {
		view->Select(0, true);
		ListBoxSelect(playlists, 0, view->items[0]->data);
	}
	playlists->ReDraw();
}

void JBXGuiMusicPlayer::ListBoxSelect(YListBox* list, int row, void* data)
{
	(void)row;
	if (list == playlists && data != nullptr)
		ChangePlayList(static_cast<JBXMPListItem*>(data)->songs);
}

void JBXGuiMusicPlayer::_PlayNow(JBXMPLItem* entry, JBXMPListItem* list)
{
	ChangeCurrentMusic(entry, list);
	if (_EngineLoaded())
		Stop();
	GetNextMusic();
	PlayMusic(entry);
}

void JBXGuiMusicPlayer::ListBoxDClick(YListBox* list, int row, void* data)
{
	(void)row;
	if (list == nullptr || list != shownList || data == nullptr || _opt == nullptr)
		return;
	if (_opt->GI("GUI_DBCLICK_PL_NOTHING") != 0)
		return;
	JBXMPLItem* entry = static_cast<JBXMPLItem*>(data);
	JBXMPListItem* playlist = PlayListOf(shownList);
	bool loaded = _EngineLoaded();
	if (_opt->GI("GUI_DBCLICK_PL_NEXT_OR_PLAY") == 0) {
		if (_opt->GI("GUI_DBCLICK_PL_START_WHEN_STOPPED") == 0 || loaded)
			ChangeNextMusic(entry, playlist);
		else
			_PlayNow(entry, playlist);
		return;
	}
	if (_opt->GI("GUI_DBCLICK_PL_ONLY_PLAY_WHEN_STOPPED") != 0 && loaded)
		return;
	_PlayNow(entry, playlist);
}

void JBXGuiMusicPlayer::ListBoxItemMove(YListBox* list, int from, int to, void* data)
{
	(void)from;
	(void)to;
	(void)data;
	if (list != shownList || list == nullptr) {
		printf("HIBA: ListBoxItemMove: lb != _list\n");
		fflush(stdout);
		return;
	}
	if (shuffle == 1 || nextPinned)
		return;
	JBXMPListItem* playlist = PlayListOf(shownList);
	int at = position_of(playlist, currentEntry);
	if (at >= 0 && at < entry_count(playlist) - 1)
		ChangeNextMusic(entry_at(playlist, at + 1), nextList);
}

bool JBXGuiMusicPlayer::ListBoxDelete(YListBox* list, int row, void* data)
{
	(void)row;
	if (list == playlists)
		return true;
	return !(data == currentEntry && _EngineLoaded());
}

void JBXGuiMusicPlayer::ListBoxDeleted(YListBox* list, int row, void* data)
{
	(void)row;
	if (list == playlists || data == nullptr)
		return;
	JBXGuiMusicSongListBox* songs = static_cast<JBXGuiMusicSongListBox*>(list);
	JBXMPLItem* entry = static_cast<JBXMPLItem*>(data);
	songs->RemovedMusic(entry->music);
	history.erase(std::remove(history.begin(), history.end(), entry), history.end());
	bool wasNext = entry == nextEntry;
	bool wasCurrent = entry == currentEntry;
	if (wasNext) {
		nextEntry = nullptr;
		GetNextMusic();
	}
	if (wasCurrent) {
		currentEntry = nullptr;
		if (!wasNext) {
			// The entry after the removed one is already the next entry.
			currentEntry = nextEntry;
			currentList = nextList != nullptr ? nextList : currentList;
		}
		GetNextMusic();
	}
	delete entry;
	playlists->ReDraw();
}

bool JBXGuiMusicPlayer::Quit()
{
	SavePlayLists();
	return true;
}

void JBXGuiMusicPlayer::SavePlayLists()
{
	if (_opt == nullptr)
		return;
	YString path = _opt->GS("playlists_config");
	std::string out;
	std::vector<JBXMPListItem*> lists;
	for (YListBoxItem* row : playlists->itemView->items)
		lists.push_back(static_cast<JBXMPListItem*>(row->data));
	out += std::to_string(lists.size()) + "\n";
	for (JBXMPListItem* list : lists) {
		out += list->name.String();
		out += "\n";
		int count = entry_count(list);
		out += std::to_string(count + (int)list->unknown.size()) + "\n";
		for (int i = 0; i < count; i++) {
			JBXMPLItem* entry = entry_at(list, i);
			out += std::to_string(entry->music->id) + "\n";
			out += entry->played ? "1\n" : "0\n";
		}
		for (const JBXMPLUnknown& kept : list->unknown) {
			out += std::to_string(kept.id) + "\n";
			out += kept.played ? "1\n" : "0\n";
		}
	}
	YAtomicFile file(path, YString("ERROR: Can not save the playlists: '") + path + "'");
	if (!file.Open() || !file.Write(out))
		return;
	file.Commit();
}

static void refresh_alerts(const std::vector<std::pair<JBXMusic*, bool>>& entries)
{
	std::vector<JBXMusic*> songs;
	std::unordered_set<JBXMusic*> seen;
	for (const auto& entry : entries) {
		if (seen.insert(entry.first).second)
			songs.push_back(entry.first);
	}
	std::atomic<size_t> next(0);
	auto check = [&]() {
		for (size_t i; (i = next++) < songs.size();)
			songs[i]->GetAlert();
	};
	unsigned threads = std::min(8u, std::max(1u, std::thread::hardware_concurrency()));
	threads = (unsigned)std::min<size_t>(threads, std::max<size_t>(1, songs.size() / 256));
	std::vector<std::thread> pool;
	for (unsigned t = 1; t < threads; t++)
		pool.emplace_back(check);
	check();
	for (std::thread& t : pool)
		t.join();
}

static long parse_count(const std::string& line)
{
	char* end = nullptr;
	long value = strtol(line.c_str(), &end, 10);
	return value;
}

void JBXGuiMusicPlayer::LoadPlayLists()
{
	if (_opt == nullptr)
		return;
	std::ifstream in(_opt->GS("playlists_config").String(), std::ios::binary);
	if (!in.is_open())
		return;
	// Each value is one whole line; the end of the file ends everything,
	// whatever the counts say.
	auto next = [&in](std::string& line) -> bool {
		if (!std::getline(in, line))
			return false;
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		return true;
	};
	std::unordered_map<uint32, JBXMusic*> byId;
	if (_db != nullptr) {
		byId.reserve((size_t)_db->musicDBs[1]->count);
		MusicNode* cursor = _db->FirstMusic(1);
		for (; cursor->node != nullptr; _db->NextMusic(cursor))
			byId.emplace(cursor->node->item->id, cursor->node->item);
		delete cursor;
	}
	std::string line;
	if (!next(line))
		return;
	long lists = parse_count(line);
	for (long l = 0; l < lists; l++) {
		std::string name;
		if (!next(name))
			return;
		NewPlayList(YString(name.c_str()));
		JBXMPListItem* list = static_cast<JBXMPListItem*>(playlists->itemView->items.back()->data);
		if (!next(line))
			break;
		long entries = parse_count(line);
		std::vector<std::pair<JBXMusic*, bool>> found;
		for (long e = 0; e < entries; e++) {
			std::string id, played;
			if (!next(id))
				break;
			bool mark = next(played) && parse_count(played) != 0;
			uint32 key = (uint32)strtoul(id.c_str(), nullptr, 10);
			auto song = byId.find(key);
			if (song == byId.end())
				list->unknown.push_back(JBXMPLUnknown{key, mark});
			else
				found.emplace_back(song->second, mark);
		}
		// Whether each song's file opens is asked of the file system for all
		// of them at once, on a few threads, before they are listed.
		refresh_alerts(found);
		uint inserted = 0;
		for (const auto& entry : found) {
			list->songs->AddMusic(inserted, entry.first, false, false);
			if (JBXMPLItem* item = entry_at(list, (int)inserted))
				item->played = entry.second;
			inserted++;
		}
		list->songs->ReDraw();
		if (in.eof())
			break;
	}
	playlists->ReDraw();
}
