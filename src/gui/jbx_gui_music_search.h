// The browser logic: fills the genre, artist, album and song lists from the
// browsed location and the search text, narrows them from left to right,
// keeps selections by name, inserts double-clicked songs into the shown
// playlist, and keeps the list of locations (audio CDs).
//
// Threads: the main window's thread, with the window locked.
#ifndef JBX_GUI_MUSIC_SEARCH_H
#define JBX_GUI_MUSIC_SEARCH_H

#include "jbx_utils_beos_string.h"
#include "jbx_db_music_import.h"
#include "jbx_utils_handler.h"

#include <algorithm>
#include <memory>
#include <vector>

class JBXMusic;
class JBXGuiMusicGAAListBox;
class JBXGuiMusicMusicListBox;
class YValidListBox;

enum JBX_LOCATION {
	JBX_LOCATION_LIBRARY = 1,
	JBX_LOCATION_AUDIOCD = 3,
	JBX_LOCATION_IPOD = 6,
};

struct JBXLocation {
	JBX_LOCATION type;
	YString name;
	// The caller's identity of the location (a device number); it never
	// changes while the location is listed, unlike its position.
	int id;
};

class JBXGuiMusicSearch : public YHandler, public JBXImportObserver {
public:
	// Sets _ms, creates and configures the four lists, shows the library.
	JBXGuiMusicSearch();
	virtual ~JBXGuiMusicSearch();

	void ListBoxSelect(YListBox* list, int row, void* data) override;
	void ListBoxDClick(YListBox* list, int row, void* data) override;

	// Implemented by the browser view.
	virtual YString GetSearchValue() = 0;
	virtual bool Alert(YString text) = 0;
	virtual void AddLocationButton(YString name, JBX_LOCATION type);
	virtual void RemoveLocationButton(int index);

	void Update(YListBox* list);
	std::vector<JBXMusic*> GetSelectedMusics(YString listName);
	void OnSearchChanged();
	int AddLocation(YString name, JBX_LOCATION type, int id);
	void RemoveLocation(YString name, JBX_LOCATION type, int id);
	void SetLocation(int index);
	void DatabaseUpdate();

	// An import changed the library (DatabaseUpdate) or drops a song (its
	// playlist entries go).
	void ImportLibraryChanged() override;
	void ImportSongRemoved(JBXMusic* song) override;

	// The database index of the location with id (2 + its position), or -1.
	int LocationIndex(int id) const;

	bool updating;
	bool searching;
	JBXGuiMusicMusicListBox* songList;
	JBXGuiMusicGAAListBox* genreList;
	JBXGuiMusicGAAListBox* artistList;
	JBXGuiMusicGAAListBox* albumList;
	int32 location;
	std::vector<JBXLocation> locations;

private:
	// The browsed songs as one flat table, in walk order with what the lists
	// read of them, and in song-list order. A full refresh (Update(nullptr))
	// reads the songs again and redoes only what changed; the selection
	// steps and double clicks use the table as it is, unless songs, albums,
	// artists or genres came or went since (then it is made anew). Every
	// other change of the library is followed by DatabaseUpdate.
	class Browsed;

	// The table for the browsed index; with refresh, brought up to date.
	Browsed& _Browsed(bool refresh);
	void _RefreshPlaylistAlerts();
	int _BrowsedIndex() const;
	void _RestoreSelection(JBXGuiMusicGAAListBox* list, const YString& text);

	// Set while an Update's song list is about to be replaced by a later step.
	bool fSkipSongs = false;
	// Set while ListBoxSelect runs its steps.
	bool fCascade = false;
	// Set while the tables are known to hold the library as it is: a full
	// refresh uses them without reading the songs again.
	bool fBrowsedFresh = false;
	// The search results' table, and the browsed location's, which is kept
	// while a search is shown so that clearing the search only refreshes it.
	std::unique_ptr<Browsed> fBrowsed;
	std::unique_ptr<Browsed> fBrowsedLocation;
	// What each list (genres, artists, albums, songs) was last filled with:
	// the contents' number, the filters and the song list's sorting, and
	// the list's own change count then. A list that would be filled alike is
	// left as it is.
	struct Filled {
		unsigned long long version = 0, order = 0;
		uint32 filter[4] = {};
		int32 sortColumn = -1;
		bool descending = false;
		unsigned long long listChanges = 0;
		bool operator==(const Filled& other) const
		{
			return version == other.version && order == other.order &&
			       std::equal(filter, filter + 4, other.filter) && sortColumn == other.sortColumn &&
			       descending == other.descending;
		}
	};
	Filled fFilled[4];
	// Leaves a kept list as a refill would: its first row selected alone.
	void _SelectFirstAlone(YValidListBox* view);
};

#endif
