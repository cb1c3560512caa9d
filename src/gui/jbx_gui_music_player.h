// The player controller: the named playlists, which entry plays now and
// which next (in order or shuffled, once or repeated), the audio engine, the
// history of shuffled entries for Previous, and the playlists file.
//
// Threads: every operation runs on the main window's thread with the window
// locked; TimerMessage comes from the timer thread with the window locked.
// The file checks of InsertSongs run on threads of their own that read no
// song; their answers reach the window's thread as messages.
#ifndef JBX_GUI_MUSIC_PLAYER_H
#define JBX_GUI_MUSIC_PLAYER_H

#include "jbx_utils_beos_string.h"
#include "jbx_utils_handler.h"

#include <SupportDefs.h>

#include <vector>

class JBXAlertChecks;
class JBXMusic;
class JBXMusicPlayer;
class JBXGuiMusicSongListBox;
class JBXGuiMusicPLListBox;
class YTimer;

// One entry of a playlist; the row data of its song list. Entries are told
// apart by identity, never by their song.
struct JBXMPLItem {
	JBXMusic* music;
	bool played;

	// Entries come by the hundred thousand: they share pooled blocks.
	static void* operator new(size_t size);
	static void operator delete(void* p, size_t size);
};

// A song id of the playlists file that the library did not know when the
// file was read; kept so that it is written back.
struct JBXMPLUnknown {
	uint32 id;
	bool played;
};

// One playlist; the row data of the playlists list.
struct JBXMPListItem {
	YString name;
	JBXGuiMusicSongListBox* songs;
	int32 count;
	int32 seconds;
	uint64 bytes;
	YString lengthText;
	// Entries whose songs the library did not have at load, in file order.
	std::vector<JBXMPLUnknown> unknown;

	// Sets the name with carriage returns and line feeds replaced by blanks
	// (a name is one line of the playlists file).
	void SetName(const YString& text);
};

#define JBX_PLAYER_CODE(a, b, c) (((uint32)(a) << 16) | ((uint32)(b) << 8) | (uint32)(c))

enum JBX_PLAYER_BUTTONS {
	JBX_PLAYER_PREV = JBX_PLAYER_CODE('Y', 'P', 'P'),
	JBX_PLAYER_PLAY = JBX_PLAYER_CODE('Y', 'P', 'Q'),
	JBX_PLAYER_PAUSE = JBX_PLAYER_CODE('Y', 'P', 'R'),
	JBX_PLAYER_STOP = JBX_PLAYER_CODE('Y', 'P', 'S'),
	JBX_PLAYER_NEXT = JBX_PLAYER_CODE('Y', 'P', 'T'),
};

class JBXGuiMusicPlayer : public YHandler {
public:
	// Sets _mp, creates the playlists list and the engine.
	JBXGuiMusicPlayer();
	virtual ~JBXGuiMusicPlayer();

	void ListBoxSelect(YListBox* list, int row, void* data) override;
	void ListBoxDClick(YListBox* list, int row, void* data) override;
	void ListBoxItemMove(YListBox* list, int from, int to, void* data) override;
	bool ListBoxDelete(YListBox* list, int row, void* data) override;
	void ListBoxDeleted(YListBox* list, int row, void* data) override;
	// The end of a song. An end that is no longer the engine's (another song
	// was loaded, or it was stopped, since) is dropped.
	void MusicPlayerExit(void* player) override;
	void TimerMessage(void* timer) override;

	// Saves the playlists; true.
	virtual bool Quit();

	// Implemented by the player view.
	virtual void AddSongList(JBXGuiMusicSongListBox* list) = 0;
	virtual void RemoveSongList(JBXGuiMusicSongListBox* list) = 0;
	virtual void ShowSongList(JBXGuiMusicSongListBox* list, bool show) = 0;
	virtual void UpdatePlayer() = 0;
	virtual uint32 GetVolume() = 0;

	// The end-of-song message's fields: drops an end whose load ("generation")
	// is not the engine's current one, else MusicPlayerExit.
	void MusicPlayerEnd(void* player, int32 generation);

	void NewPlayList(YString name);
	void RemovePlayList(int row);
	void ChangePlayList(JBXGuiMusicSongListBox* list);
	JBXMPListItem* ListItem();
	void ChangeCurrentMusic(JBXMPLItem* entry, JBXMPListItem* list);
	void ChangeNextMusic(JBXMPLItem* entry, JBXMPListItem* list);
	JBXMusic* GetNextMusic();
	JBXMPLItem* GetPrevMusic();
	JBXMPLItem* GetRandomMusic(JBXMPListItem* list);
	void OnPlayerButton(JBX_PLAYER_BUTTONS button);
	void PlayMusic(JBXMPLItem* entry);
	void Stop();
	void SavePlayLists();
	void LoadPlayLists();

	// Drops every entry of song from every playlist (the song leaves the
	// library); one pass over the playlists. A playing entry is stopped.
	void RemoveSong(JBXMusic* song);
	// Inserts entries for songs (each at most once) into list from position
	// on, in order, as the list's AddMusic for each in turn would. In a
	// window it returns once the rows are in: the songs' files are checked
	// on other threads and their alert flags are set on the window's thread
	// when the answers come, then the shown list is redrawn. Elsewhere the
	// flags are set before it returns.
	void InsertSongs(JBXGuiMusicSongListBox* list, uint position,
	                 const std::vector<JBXMusic*>& songs);
	// Sets song's alert flag now (GetAlert); answers still to come for it
	// from earlier InsertSongs are dropped.
	void RefreshAlert(JBXMusic* song);
	// Some answers of InsertSongs are not applied yet.
	bool AlertAnswersPending();
	// Some of those files are still being checked.
	bool AlertChecksRunning();

	// The playlist whose song list is list, or null.
	JBXMPListItem* PlayListOf(JBXGuiMusicSongListBox* list);
	// Set when the last PlayMusic found no playable song in a whole pass.
	bool nothingPlayable;

	JBXMusicPlayer* player;
	YTimer* timer;
	JBXGuiMusicSongListBox* shownList;
	JBXGuiMusicPLListBox* playlists;
	JBXMPLItem* currentEntry;
	JBXMPListItem* currentList;
	JBXMPLItem* nextEntry;
	JBXMPListItem* nextList;
	bool nextPinned;
	int32 shuffle;
	int32 repeat;
	std::vector<JBXMPLItem*> history;

private:
	void _Redraw(JBXMPListItem* list);
	// The next command followed by playing the new current entry, if any
	// (never from nothing, so an ended playlist stays ended).
	void _Advance();
	void _PlayNow(JBXMPLItem* entry, JBXMPListItem* list);
	void _ForgetEntry(JBXMPLItem* entry);
	bool _EngineLoaded();
	// Flags set now for songs: pending answers for them are stale.
	void _NoteChecked(const std::vector<JBXMusic*>& songs);

	// Playlists removed from the list, kept until the controller goes.
	std::vector<JBXMPListItem*> fRemoved;
	// Background file checks of InsertSongs; made on first use.
	JBXAlertChecks* fAlertChecks;
};

#endif
