// The change-info window: edits title, version, artist, album, genres,
// rating, track and disc number of library songs. It works on one row
// record per song and changes nothing until "Change", which writes every row
// into the library (moving the files of songs inside the library to their
// new places), tags those files and saves the library file.
//
// Threads: the window runs on its own thread. Every library read and change
// (and the refresh of the browser and player views after "Change") happens
// with the main window (_jbx_looper) locked.
#ifndef JBX_GUI_BEOS_MUSIC_CHANGEINFOWIN_H
#define JBX_GUI_BEOS_MUSIC_CHANGEINFOWIN_H

#include "jbx_gui_beos_listbox.h"
#include "jbx_utils_beos_string.h"
#include "jbx_utils_handler.h"

#include <Message.h>
#include <Window.h>

#include <memory>
#include <vector>

class BBox;
class BButton;
class BHandler;
class BTextControl;
class JBXMusic;
class YCombo;

enum : uint32 {
	YGCT = 'YGCT',       // "Title" edited
	YGCU = 'YGCU',       // "Version" edited
	YGCV = 'YGCV',       // "Artist" edited
	YGCW = 'YGCW',       // "Album" edited
	YGCX = 'YGCX',       // one of the "Genre" combos edited
	YGCY = 'YGCY',       // "Rate" chosen
	YGCZ = 'YGCZ',       // "Track no." chosen
	YGCDisc = 'YGC[',    // "Disc no." chosen
	YGCCancel = 'YGC\\', // "Cancel": close without changes
	YGCChange = 'YGC]',  // "Change": write every row, close
};

// One row: a copy of a song's editable data. music is not owned.
struct JBXMCMusic {
	explicit JBXMCMusic(JBXMusic* song);

	// Writes the row into the library and, for a song whose file lies inside
	// the library directory, the new data into the file's tags and
	// attributes. Locks _jbx_looper. A song that has left the library since
	// the row was made (db < 1) is skipped: its links are not followed.
	// false when skipped.
	bool SaveData();

	YString fileName;
	YString title;
	YString version;
	YString artist;
	YString album;
	YString genres[3];
	uint32 tracknum;
	uint32 discnum;
	uint32 starcount;
	JBXMusic* music;
};

// The rows of the window, in the order given; the row data is a JBXMCMusic.
class JBXMusicChangeList : public YListBox {
public:
	JBXMusicChangeList(YRect frame, const char* name, YHandler* handler, uint32 resizingMode);
	~JBXMusicChangeList() override;

	YString GetColumnTitle(uint row, uint column, void* data) override;
};

class JBXBeOSMusicChangeInfoWin : public BWindow, public YHandler {
public:
	JBXBeOSMusicChangeInfoWin(BHandler* opener, std::vector<JBXMusic*> musics);
	// Deletes the list, then frees the row records.
	~JBXBeOSMusicChangeInfoWin() override;

	// Selects every row; the openers call it before Show().
	void SelectAllRows();

	void MessageReceived(BMessage* message) override;
	void FrameResized(float width, float height) override;
	// Fills the fields from the selected rows.
	virtual void LoadMusics();

	void ListBoxSelectChanged(YListBox* listBox) override;

	void UpdateArtist();
	void UpdateAlbum();
	void UpdateGenres();

	void on_title_change();
	void on_version_change();
	void on_artist_change();
	void on_album_change();
	void on_genre_change();
	void on_star_change();
	void on_track_change();
	void on_disc_change();

	BHandler* opener;
	std::vector<JBXMusic*> musics;
	JBXMusicChangeList* list;
	BView* view;
	BBox* dataBox;
	BTextControl* titleText;
	BTextControl* versionText;
	YCombo* artistCombo;
	YCombo* albumCombo;
	YCombo* genreCombos[3];
	YCombo* starCombo;
	YCombo* trackCombo;
	YCombo* discCombo;
	BButton* cancelButton;
	BButton* changeButton;

private:
	// The rows the edits go to: the current row when one row is selected,
	// else every selected row.
	std::vector<int32> _EditedRows() const;
	std::vector<JBXMCMusic*> _SelectedRecords() const;
	JBXMCMusic* _Record(int32 row) const;
	void _ChangeAll();
	// Takes the focus from a field of the "Data" box, which confirms a text
	// typed without Enter; false when no such field had it.
	bool _EndTextEdit();

	// Every row record made, owned here; rows the user deleted stay until the
	// window goes.
	std::vector<std::unique_ptr<JBXMCMusic>> fRecords;
	// The combos' messages (the combos do not own them).
	std::vector<std::unique_ptr<BMessage>> fComboMessages;
};

#endif
