// The library browser area of the main window: the genre, artist and album
// lists above the song list. The platform side of the browser logic: it
// answers the song list's popup, the top bar's tool and location buttons,
// the import file panels and the mounting of audio CDs, opens the import,
// preferences, song info and change-info windows, and owns the status window
// of long jobs.
//
// Threads: the main window's thread, with the window locked.
#ifndef JBX_GUI_BEOS_MUSIC_SEARCH_H
#define JBX_GUI_BEOS_MUSIC_SEARCH_H

#include "jbx_gui_beos_messages.h"
#include "jbx_gui_music_search.h"
#include "jbx_utils_beos_string.h"

#include <Messenger.h>
#include <View.h>
#include <Volume.h>

#include <vector>

class BFilePanel;
class BPopUpMenu;
class BWindow;
class JBXBeOSStatusView;
class JBXGuiBeOSMusicTop;
class YButton;
class YEdit;

class JBXGuiBeOSMusicSearch : public JBXGuiMusicSearch, public BView {
public:
	JBXGuiBeOSMusicSearch();
	~JBXGuiBeOSMusicSearch() override;

	YString GetSearchValue() override;
	bool Alert(YString text) override;
	void AddLocationButton(YString name, JBX_LOCATION type) override;
	void RemoveLocationButton(int index) override;

	void ListBoxRightClick(YListBox* list) override;
	void YMessageReceived(YString name, long value) override;

	void MessageReceived(BMessage* message) override;
	void MouseDown(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void MouseUp(BPoint where) override;
	void AllAttached() override;
	void Draw(BRect updateRect) override;
	void AttachedToWindow() override;

	void UpdateSize();
	void FindDevices();
	void AddAudioCD(BVolume volume);
	void on_search_popup(YString label);
	// False while a job runs or an import window is open.
	bool Quit();

	// The song info window of song and the change-info window of songs (all
	// rows selected), opened and shown.
	virtual BWindow* OpenSongInfo(JBXMusic* song);
	virtual BWindow* OpenChangeInfo(std::vector<JBXMusic*> songs);

	// The song list's popup with each item enabled as the selection allows;
	// the caller owns it.
	BPopUpMenu* BuildSearchPopup();

	// Gaps between the lists (the skin's "list_space" replaces space) and
	// above them.
	static int32 space;
	static int32 top_space;

	YButton* fullscreenButton;
	YEdit* searchEdit;
	BFilePanel* openPanel;
	BWindow* optionsWindow;
	BWindow* importWindow;
	JBXBeOSStatusView* statusWindow;
	std::vector<YButton*> locationButtons;
	YString lastDirectory;
	bool dragging;
	BPoint dragPoint;
	JBXGuiBeOSMusicTop* topBar;

private:
	void _RunImportPopup();
	void _OpenPanel(uint32 flavors, uint32 what);
	void _ImportPanelChoice(BMessage* message);
	void _ImportAudioCD();
	// Closes an import window that was never shown.
	void _CloseImportWindow();
	void _RemoveFromLibrary();
	void _PlayNow();
	void _OnMount(BMessage* message);
	// The mouse position in screen coordinates, 5 pixels up and left.
	BPoint _PopupPoint();

	// The preferences window's messenger: it stays safe to use while the
	// window goes away on its own thread.
	BMessenger fOptionsMessenger;
	// This view as the target of mount watching.
	BMessenger fMountMessenger;
	// The status window may already be gone when the view goes (the
	// application closes every window at quit): reached through this.
	BMessenger fStatusMessenger;
};

#endif
