// The preferences window: the "GUI" page (double-click actions, the order of
// the song list's sort keys, the main window's start options) and the
// "Library" page (the library path). The settings change only at "Ok".
//
// Threads: the window runs its own thread; the pages run on it with the
// window locked. When the window goes away it posts YOWQ to its opener
// through a messenger: it never calls into the opener's window.
#ifndef JBX_GUI_BEOS_OPTIONSWIN_H
#define JBX_GUI_BEOS_OPTIONSWIN_H

#include "jbx_utils_beos_string.h"
#include "jbx_utils_handler.h"

#include <Messenger.h>
#include <View.h>
#include <Window.h>

class BBox;
class BButton;
class BCheckBox;
class BFilePanel;
class BHandler;
class BRadioButton;
class BTabView;
class BTextControl;
class YListBox;

// The page is the left list's handler: a key deleted from it (Delete) goes
// back into the right list instead of vanishing from both.
class JBXBeOSOptionsWinGui : public BView, public YHandler {
public:
	explicit JBXBeOSOptionsWinGui(BRect frame);
	~JBXBeOSOptionsWinGui() override;

	// Settings into the controls, then every enabling rule.
	void Load();
	// The controls into the settings.
	void Save();

	// "<<": the selected rows of the right list to the end of the left one.
	void MoveToLeft();
	// ">>": the selected rows of the left list back into the right one, which
	// stays in ascending key order.
	void MoveToRight();

	void MessageReceived(BMessage* message) override;
	void AllAttached() override;
	void ListBoxDeleted(YListBox* listBox, int formerRow, void* data) override;

	BButton* restoreButton;
	BBox* songsBox;
	BCheckBox* songsNothing;
	BRadioButton* songsInsert[4];
	BCheckBox* songsEmpty;
	BCheckBox* songsPlay;
	BCheckBox* songsOnlyWhenStopped;
	BBox* sortBox;
	// Rows carry the key's index into JBXOptionsValue::columns as their data.
	YListBox* sortList;
	YListBox* columnList;
	BButton* toLeftButton;
	BButton* toRightButton;
	BBox* playlistBox;
	BCheckBox* playlistNothing;
	BRadioButton* playlistNext;
	BCheckBox* playlistStartWhenStopped;
	BRadioButton* playlistPlay;
	BCheckBox* playlistOnlyWhenStopped;
	BBox* windowBox;
	BCheckBox* windowFullscreen;
	BCheckBox* windowBorder;
	BCheckBox* windowSavePos;

private:
	void _SongsNothingRule();
	void _SongsEmptyRule();
	void _SongsPlayRule();
	void _PlaylistNothingRule();
	void _PlaylistChoiceRule();
	// The row place in the right list that keeps it in key order.
	uint _RightPlace(int index) const;

	// Set while "<<" and ">>" move rows, whose removal is no deletion.
	bool fMoving;
};

class JBXBeOSOptionsWinLibrary : public BView {
public:
	explicit JBXBeOSOptionsWinLibrary(BRect frame);
	~JBXBeOSOptionsWinLibrary() override;

	// The stored library path into the text control.
	void Load();
	// The text control's text into "music_db_dir".
	void Save();
	// The typed path, or empty when it names the stored one.
	YString ChangedPath() const;

	// Whether path may become the library directory in place of oldPath:
	// an absolute path of a directory that exists or can be made, writable,
	// neither inside the old library nor holding it, and storable in the
	// settings file. On refusal *reason says why.
	static bool CheckLibraryPath(YString path, YString oldPath, YString* reason);

	void MessageReceived(BMessage* message) override;
	void Draw(BRect updateRect) override;
	void AttachedToWindow() override;

	BTextControl* pathControl;
	BButton* browseButton;
	BButton* restoreButton;
	BFilePanel* panel;
};

class JBXBeOSOptionsWin : public BWindow {
public:
	// Builds and fills the window; the opener (may be null) shows it and is
	// told by YOWQ when it goes away.
	explicit JBXBeOSOptionsWin(BHandler* opener);
	~JBXBeOSOptionsWin() override;

	void MessageReceived(BMessage* message) override;
	bool QuitRequested() override;
	// Tells the opener (once) and quits.
	void Quit() override;
	void Zoom(BPoint origin, float width, float height) override;

	BHandler* opener;
	BTabView* tabView;
	JBXBeOSOptionsWinGui* guiPage;
	JBXBeOSOptionsWinLibrary* libraryPage;
	BButton* okButton;
	BButton* cancelButton;

private:
	// "Ok": checks the library path, saves both pages. False when the path
	// was refused (the window then stays open on the "Library" page).
	bool _Apply();

	BMessenger fOpener;
	bool fNotified;
};

#endif
