// The player's two lists: the entries of one playlist with their markers
// (JBXGuiMusicSongListBox) and the list of playlists with their counters
// (JBXGuiMusicPLListBox). Both take songs dropped from the browser.
#ifndef JBX_GUI_MUSIC_PLAYLISTBOX_H
#define JBX_GUI_MUSIC_PLAYLISTBOX_H

#include "jbx_gui_beos_listbox.h"

#include <vector>

class BBitmap;
class JBXMusic;
class JBXGuiMusicPlayer;
struct JBXMPListItem;

class JBXGuiMusicSongListBox : public YListBox {
public:
	JBXGuiMusicSongListBox(JBXMPListItem* playlist, YHandler* handler);

	// Inserts a new entry for song at position (0 to the number of rows)
	// and counts it in the playlist. The song's alert flag is refreshed
	// unless the caller just did (refreshAlert false).
	void AddMusic(uint position, JBXMusic* song, bool redraw, bool refreshAlert = true);
	// The same for several songs at once, without redrawing or refreshing
	// their alert flags; the length text is made once.
	void AddMusics(uint position, const std::vector<JBXMusic*>& songs);
	// Takes a removed entry's song out of the playlist's counters.
	void RemovedMusic(JBXMusic* song);
	void SetLength(uint32 seconds);

	YString GetColumnTitle(uint row, uint column, void* data) override;
	void GetColumnDraw(uint row, uint column, void* data, YRect cell, BView* view) override;
	bool OnDropText(int x, int y, YString text) override;

	JBXMPListItem* playlist;
	BBitmap* alertImage;
	BBitmap* nextImage;
	BBitmap* currentImage;
	BBitmap* playedImage;
};

class JBXGuiMusicPLListBox : public YListBox {
public:
	JBXGuiMusicPLListBox(JBXGuiMusicPlayer* controller, YHandler* handler);

	YString GetColumnTitle(uint row, uint column, void* data) override;
	bool OnDropText(int x, int y, YString text) override;

	JBXGuiMusicPlayer* controller;
};

// "1h 01:01", "03:05", "00:00": a playlist's length text.
YString jbx_playlist_length_text(uint32 seconds);

#endif
