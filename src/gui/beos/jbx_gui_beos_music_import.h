// The import window: the candidates of an import batch in a list, the data
// of the selected candidates for editing, name patterns (the "Filter" menu),
// track numbering, the copy / convert / tag choices, and Ok, which hands the
// candidates to an import worker. NewFormat is the small dialog that asks
// for a new name pattern.
//
// Threads: everything runs on the window's thread; library reads lock the
// main window (_jbx_looper). Messages to the opener are posted to its looper.
#ifndef JBX_GUI_BEOS_MUSIC_IMPORT_H
#define JBX_GUI_BEOS_MUSIC_IMPORT_H

#include "jbx_gui_music_import.h"

#include <Messenger.h>
#include <Window.h>

class BBox;
class BButton;
class BCheckBox;
class BMenuField;
class BMenuItem;
class BPopUpMenu;
class BTextControl;
class BView;
class JBXMusicPlayer;
class YCombo;

// Message codes of the import window's controls.
enum : uint32 {
	YMIC = 'YMIC', // "Convert" toggled
	YMIF = 'YMIF', // target format changed
	YMIG = 'YMIG', // bit rate changed
	YMID = 'YMID', // title edited
	YMIE = 'YMIE', // version edited
	YMIH = 'YMIH', // artist edited
	YMII = 'YMII', // album edited
	YMIJ = 'YMIJ', // a genre edited
	YMIK = 'YMIK', // track number edited
	YMIL = 'YMIL', // disc number edited
	YMIM = 'YMIM', // "Save data to file" toggled
	YMIN = 'YMIN', // "Copy to library" toggled
	YMIO = 'YMIO', // apply the chosen pattern to the selected rows
	YMIQ = 'YMIQ', // number all rows
	YMIR = 'YMIR', // number the selected rows
	YMIS = 'YMIS', // a pattern chosen in the menu
	YMIT = 'YMIT', // open the new-pattern dialog
	YMIU = 'YMIU', // the dialog's reply: STRING "new_filter"
	YMIV = 'YMIV', // remove the chosen pattern
	YMIW = 'YMIW', // "Cancel"
	YMIX = 'YMIX', // "Ok"
};

// Asks for a new pattern; "Add" posts a copy of reply with the text under
// "new_filter" to the owner, then the dialog closes.
class NewFormat : public BWindow {
public:
	// Takes ownership of reply.
	NewFormat(BWindow* owner, BMessage* reply);
	~NewFormat() override;

	void MessageReceived(BMessage* message) override;

	BWindow* owner;
	BMessage* reply;
	BTextControl* text;
	BButton* cancelButton;
	BButton* addButton;

private:
	// The owner may close before the dialog: replies go through this.
	BMessenger fOwner;
};

class JBXGuiBeOSMusicImport : public BWindow, public JBXGuiMusicImport {
public:
	JBXGuiBeOSMusicImport(JBXImportSource source, JBXMusicPlayer* player, BHandler* opener);
	// Refreshes the browser with the main window locked and tells the
	// opener (again) that the window is gone.
	~JBXGuiBeOSMusicImport() override;

	void MessageReceived(BMessage* message) override;
	bool QuitRequested() override;
	void FrameResized(float width, float height) override;
	// Fills the data fields from the selected candidates.
	virtual void LoadMusics();

	void ListBoxSelectChanged(YListBox* list) override;
	// Tells the opener and closes the window.
	void YQuit() override;
	void YLock() override;
	void YUnlock() override;

	// The rows in the list.
	int32 CandidateCount();

	void UpdateFormat();
	void UpdateArtist();
	void UpdateAlbum();
	void UpdateGenres();

	void on_title_change();
	void on_version_change();
	void on_artist_change();
	void on_album_change();
	// which: the genre combo edited (0 to 2), -1 for all three.
	void on_genre_change(int which = -1);
	void on_track_change();
	void on_disc_change();

	JBXMusicPlayer* player;
	BHandler* opener;
	BMenuItem* currentFilter;

	BView* importView;
	BBox* advancedBox;
	BMenuField* filterField;
	BPopUpMenu* filterMenu;
	BButton* setFromFileButton;
	BButton* numberAllButton;
	BButton* numberSelectedButton;
	BView* rightView;
	BBox* convertBox;
	BCheckBox* convertCheck;
	YCombo* codecCombo;
	YCombo* bitrateCombo;
	BBox* dataBox;
	BTextControl* titleText;
	BTextControl* versionText;
	YCombo* artistCombo;
	YCombo* albumCombo;
	YCombo* genreCombos[3];
	YCombo* trackCombo;
	YCombo* discCombo;
	BBox* libraryBox;
	BCheckBox* saveCheck;
	BCheckBox* copyCheck;
	BButton* cancelButton;
	BButton* okButton;

private:
	// The candidates of the selected rows in row order, with their rows.
	std::vector<std::pair<uint, JBXMIMusic*>> _Selected();
	// The rows an edit applies to: the one selected row, or every selected.
	template <typename F> void _Apply(F change);
	void _ConvertChanged();
	void _CopyChanged();
	void _NumberRows(bool selectedOnly);
	void _RemoveFilter();
	void _Tell(uint32 what);
};

#endif
