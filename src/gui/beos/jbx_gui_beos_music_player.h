// The player area of the main window: the shown playlist's song list above
// the list of playlists. The platform side of the player controller: it
// answers the player buttons, sliders and list popups, and prepares the
// texts the top bar's display shows.
//
// Threads: the main window's thread, with the window locked (the timer locks
// the window before it calls in).
#ifndef JBX_GUI_BEOS_MUSIC_PLAYER_H
#define JBX_GUI_BEOS_MUSIC_PLAYER_H

#include "jbx_gui_beos_messages.h"
#include "jbx_gui_music_player.h"
#include "jbx_utils_beos_string.h"

#include <View.h>

#include <vector>

class BPopUpMenu;
class JBXGuiBeOSResizeView;
class JBXMusic;
class JBXGuiBeOSMusicTop;
class YButton;
class YSliderView;

class JBXGuiBeOSMusicPlayer : public JBXGuiMusicPlayer, public BView {
public:
	JBXGuiBeOSMusicPlayer();
	~JBXGuiBeOSMusicPlayer() override;

	void AddSongList(JBXGuiMusicSongListBox* list) override;
	void RemoveSongList(JBXGuiMusicSongListBox* list) override;
	void ShowSongList(JBXGuiMusicSongListBox* list, bool show) override;
	void UpdatePlayer() override;
	uint32 GetVolume() override;

	void ListBoxDClick(YListBox* list, int row, void* data) override;
	void ListBoxRightClick(YListBox* list) override;
	void YMessageReceived(YString name, long value) override;

	void MessageReceived(BMessage* message) override;
	void MouseDown(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void MouseUp(BPoint where) override;
	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;
	void AllAttached() override;

	void UpdateSize();
	void on_pl_popup(YString label);
	// The playlists list's popup commands ("Add list", "Rename list",
	// "Remove list").
	void on_list_popup(YString label);
	// Empty popup and fill it for the shown song list's selection, or for
	// the playlists list; ListBoxRightClick then opens it.
	void FillSongPopup();
	void FillListPopup();
	// The playlist in the current row of the playlists list takes name.
	void RenameList(YString name);

	YButton* shuffleButton;
	YButton* repeatButton;
	YString timeText;
	YString timeDetailText;
	YString artistText;
	YString albumText;
	YString titleText;
	bool timeReverse;
	YSliderView* positionSlider;
	YSliderView* volumeSlider;
	BPopUpMenu* popup;
	bool dragging;
	BPoint dragPoint;
	JBXGuiBeOSMusicTop* topBar;
	JBXGuiBeOSResizeView* resizeGrip;

private:
	void _PlaceGrip();
	void _ToggleRepeat();
	void _ToggleShuffle();
	BPoint _PopupPoint();
	void OpenRename();
	void OpenSongInfo(JBXMusic* song);
	void OpenChangeInfo(const std::vector<JBXMusic*>& songs);
};

// A time of the display: lead, then minutes (two digits at least) and
// seconds, as " 01:15" or "-02:00".
YString jbx_player_time_text(char lead, int64 seconds);

#endif
