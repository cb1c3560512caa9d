#include "jbx_gui_music_player.h"

#include "jbx_db_database.h"
#include "jbx_db_music.h"
#include "jbx_globals.h"
#include "jbx_gui_music_playlistbox.h"
#include "jbx_mp_musicplayer_beos.h"
#include "jbx_utils_file.h"
#include "jbx_utils_options.h"
#include "jbx_utils_timer.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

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

namespace {

// Song pointers by ID in one open-addressing table, built once per load.
class SongsById {
public:
	explicit SongsById(size_t count)
	{
		size_t size = 16;
		while (size < count * 2)
			size *= 2;
		fSlots.assign(size, Slot{0, nullptr});
		fMask = size - 1;
	}
	void Add(JBXMusic* song)
	{
		size_t i = Hash(song->id) & fMask;
		while (fSlots[i].song != nullptr) {
			// The first song of an ID wins, as in a walk of the library.
			if (fSlots[i].id == song->id)
				return;
			i = (i + 1) & fMask;
		}
		fSlots[i] = Slot{song->id, song};
	}
	JBXMusic* Find(uint32 id) const
	{
		for (size_t i = Hash(id) & fMask; fSlots[i].song != nullptr; i = (i + 1) & fMask) {
			if (fSlots[i].id == id)
				return fSlots[i].song;
		}
		return nullptr;
	}

private:
	struct Slot {
		uint32 id;
		JBXMusic* song;
	};
	static size_t Hash(uint32 id) { return (size_t)(id * 2654435761u); }
	std::vector<Slot> fSlots;
	size_t fMask = 0;
};

// The lines of a whole file read at once. Next gives each line without its
// line feed (and a final carriage return); false at the end of the file.
class LineReader {
public:
	explicit LineReader(std::string text) : fText(std::move(text)) {}
	bool Next(std::string& line)
	{
		if (fPos >= fText.size()) {
			fEnd = true;
			return false;
		}
		size_t feed = fText.find('\n', fPos);
		size_t stop = feed == std::string::npos ? fText.size() : feed;
		line.assign(fText, fPos, stop - fPos);
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		fPos = feed == std::string::npos ? fText.size() : feed + 1;
		if (feed == std::string::npos)
			fEnd = true;
		return true;
	}
	// The end was met: by a last line without a line feed, or by a read
	// after the last line.
	bool AtEnd() const { return fEnd; }

private:
	std::string fText;
	size_t fPos = 0;
	bool fEnd = false;
};

long parse_count(const std::string& line)
{
	return strtol(line.c_str(), nullptr, 10);
}

// The number of threads worth starting for work items: the processors this
// process may run on, at most 8, and one per minimum items.
unsigned worker_count(size_t work, size_t minimum)
{
	cpu_set_t set;
	unsigned cpus = 1;
	if (sched_getaffinity(0, sizeof set, &set) == 0)
		cpus = (unsigned)std::max(1, CPU_COUNT(&set));
	else
		cpus = std::max(1u, std::thread::hardware_concurrency());
	unsigned threads = std::min(8u, cpus);
	return (unsigned)std::min<size_t>(threads, std::max<size_t>(1, work / minimum));
}

// Whether the files of songs may be read (what GetAlert asks), asked on a
// few threads while the caller goes on: Start starts them, Join helps with
// what is left, waits, and stores each answer in its song. Until Join the
// songs are only read, so the caller may read them meanwhile.
//
// The songs are taken album by album (an album's files mostly share a
// directory): each group's directory is opened once and its files are asked
// about by name relative to it, so the path is walked once per directory.
// A song outside its group's directory is asked about by its whole path.
class AlertCheck {
public:
	explicit AlertCheck(const std::vector<std::pair<JBXMusic*, bool>>& entries)
	    : fEntries(entries), fAlerts(entries.size(), 0), fNext(0)
	{
	}
	~AlertCheck() { Join(); }
	void Start()
	{
		unsigned threads = worker_count(fEntries.size(), 512);
		for (unsigned t = 1; t < threads; t++) {
			// The first thread groups the songs while the caller goes on;
			// the others wait for the groups. Without another thread Join
			// does the rest.
			try {
				fPool.emplace_back([this, t]() {
					if (t == 1)
						Organize();
					WaitForGroups();
					Work();
				});
			} catch (const std::system_error&) {
				break;
			}
		}
	}
	void Join()
	{
		if (fStored)
			return;
		if (fPool.empty())
			Organize();
		WaitForGroups();
		Work();
		for (std::thread& t : fPool)
			t.join();
		fPool.clear();
		fStored = true;
		for (size_t i = 0; i < fEntries.size(); i++)
			fEntries[i].first->alert = fAlerts[i] != 0;
	}

private:
	// Groups taken at a time by one thread.
	static const size_t kBlock = 8;
	static bool WholePath(const char* path)
	{
		return ::faccessat(AT_FDCWD, path, R_OK, AT_EACCESS) != 0;
	}
	void Check(size_t group)
	{
		size_t first = fGroups[group], last = fGroups[group + 1];
		const std::string& lead = fEntries[fOrder[first]].first->path.text.StdString();
		size_t slash = lead.rfind('/');
		int dir = -1;
		std::string directory;
		if (slash != std::string::npos && slash > 0 && lead[0] == '/') {
			directory = lead.substr(0, slash);
			dir = ::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
		}
		for (size_t k = first; k < last; k++) {
			uint32 i = fOrder[k];
			const std::string& path = fEntries[i].first->path.text.StdString();
			bool inside = dir >= 0 && path.size() > directory.size() + 1 &&
			              path[directory.size()] == '/' &&
			              path.compare(0, directory.size(), directory) == 0 &&
			              path.find('/', directory.size() + 1) == std::string::npos;
			if (inside) {
				const char* name = path.c_str() + directory.size() + 1;
				fAlerts[i] = ::faccessat(dir, name, R_OK, AT_EACCESS) != 0;
			} else {
				fAlerts[i] = WholePath(path.c_str());
			}
		}
		if (dir >= 0)
			::close(dir);
	}
	void Organize()
	{
		std::vector<std::pair<const void*, uint32>> keys(fEntries.size());
		const size_t ahead = 16;
		for (size_t i = 0; i < fEntries.size(); i++) {
			if (i + ahead < fEntries.size())
				__builtin_prefetch(fEntries[i + ahead].first);
			keys[i] = {fEntries[i].first->album, (uint32)i};
		}
		std::sort(keys.begin(), keys.end());
		fOrder.resize(keys.size());
		for (size_t i = 0; i < keys.size(); i++) {
			fOrder[i] = keys[i].second;
			if (i == 0 || keys[i].first != keys[i - 1].first)
				fGroups.push_back(i);
		}
		fGroups.push_back(keys.size());
		std::lock_guard<std::mutex> guard(fLock);
		fReady = true;
		fReadyChanged.notify_all();
	}
	void WaitForGroups()
	{
		std::unique_lock<std::mutex> guard(fLock);
		fReadyChanged.wait(guard, [this]() { return fReady; });
	}
	void Work()
	{
		size_t groups = fGroups.size() - 1;
		for (size_t first; (first = fNext.fetch_add(kBlock)) < groups;) {
			size_t last = std::min(first + kBlock, groups);
			for (size_t g = first; g < last; g++)
				Check(g);
		}
	}
	const std::vector<std::pair<JBXMusic*, bool>>& fEntries;
	std::vector<char> fAlerts;
	// Entry indexes grouped by album; fGroups holds each group's first
	// position in fOrder, and the end.
	std::vector<uint32> fOrder;
	std::vector<size_t> fGroups;
	std::atomic<size_t> fNext;
	std::mutex fLock;
	std::condition_variable fReadyChanged;
	bool fReady = false;
	std::vector<std::thread> fPool;
	bool fStored = false;
};

// Appends the songs to the end of the playlist as the song list's AddMusic
// does one by one (without refreshing their alert flags or redrawing), with
// their played marks; the length text is made once at the end.
void append_entries(JBXMPListItem* list, const std::vector<std::pair<JBXMusic*, bool>>& entries)
{
	YValidListBox* view = list->songs->itemView;
	view->items.reserve(view->items.size() + entries.size());
	// The songs lie anywhere in memory: each one and its title are fetched
	// a few entries ahead.
	const size_t ahead = 16;
	for (size_t i = 0; i < entries.size(); i++) {
		if (i + ahead < entries.size())
			__builtin_prefetch(entries[i + ahead].first);
		if (i + ahead / 2 < entries.size())
			__builtin_prefetch(entries[i + ahead / 2].first->title.String());
		const auto& entry = entries[i];
		JBXMusic* song = entry.first;
		view->InsertItem((uint)view->items.size(), song->title, new JBXMPLItem{song, entry.second},
		                 false);
		list->count += 1;
		list->seconds += (int32)song->length;
		list->bytes += song->size;
	}
	list->songs->SetLength((uint32)std::max<int32>(list->seconds, 0));
}

std::string read_whole_file(const char* path, bool* opened)
{
	std::string text;
	int fd = ::open(path, O_RDONLY | O_CLOEXEC);
	*opened = fd >= 0;
	if (fd < 0)
		return text;
	struct stat st;
	if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
		text.reserve((size_t)st.st_size);
	char buffer[1 << 16];
	for (;;) {
		ssize_t got = ::read(fd, buffer, sizeof buffer);
		if (got < 0 && errno == EINTR)
			continue;
		if (got <= 0)
			break;
		text.append(buffer, (size_t)got);
	}
	::close(fd);
	return text;
}

} // namespace

void JBXGuiMusicPlayer::LoadPlayLists()
{
	if (_opt == nullptr)
		return;
	bool opened = false;
	LineReader in(read_whole_file(_opt->GS("playlists_config").String(), &opened));
	if (!opened)
		return;
	// Each value is one whole line; the end of the file ends everything,
	// whatever the counts say.
	size_t librarySize = _db != nullptr ? (size_t)_db->musicDBs[1]->count : 0;
	SongsById byId(librarySize);
	if (_db != nullptr) {
		MusicNode* cursor = _db->FirstMusic(1);
		for (; cursor->node != nullptr; _db->NextMusic(cursor))
			byId.Add(cursor->node->item);
		delete cursor;
	}
	std::string line;
	if (!in.Next(line))
		return;
	long lists = parse_count(line);
	for (long l = 0; l < lists; l++) {
		std::string name;
		if (!in.Next(name))
			return;
		NewPlayList(YString(name.c_str()));
		JBXMPListItem* list = static_cast<JBXMPListItem*>(playlists->itemView->items.back()->data);
		if (!in.Next(line))
			break;
		long entries = parse_count(line);
		std::vector<std::pair<JBXMusic*, bool>> found;
		std::string id, played;
		for (long e = 0; e < entries; e++) {
			if (!in.Next(id))
				break;
			bool mark = in.Next(played) && parse_count(played) != 0;
			uint32 key = (uint32)strtoul(id.c_str(), nullptr, 10);
			if (JBXMusic* song = byId.Find(key))
				found.emplace_back(song, mark);
			else
				list->unknown.push_back(JBXMPLUnknown{key, mark});
		}
		// Whether each song's file opens is asked of the file system on a
		// few threads while the songs are listed; the flags are set before
		// anything is drawn.
		AlertCheck alerts(found);
		alerts.Start();
		append_entries(list, found);
		alerts.Join();
		list->songs->ReDraw();
		if (in.AtEnd())
			break;
	}
	playlists->ReDraw();
}

void JBXGuiMusicPlayer::InsertSongs(JBXGuiMusicSongListBox* list, uint position,
                                    const std::vector<JBXMusic*>& songs)
{
	if (list == nullptr || songs.empty())
		return;
	std::vector<std::pair<JBXMusic*, bool>> entries;
	entries.reserve(songs.size());
	for (JBXMusic* song : songs)
		entries.emplace_back(song, false);
	// The rows are made while the files are checked; the answers are stored
	// in the songs once both are done.
	AlertCheck check(entries);
	check.Start();
	list->AddMusics(position, songs);
	check.Join();
}
