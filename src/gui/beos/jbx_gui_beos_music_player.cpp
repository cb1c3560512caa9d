/*
 * Ties the player controller to the main window: it lays out the song list above the playlists,
 * turns the engine's state into display texts, and turns buttons, sliders and popup choices into
 * controller calls. UpdatePlayer prepares the texts and then has the top bar redraw from them.
 * Popups run synchronously and the chosen item's label selects the action, so the labels in the
 * Fill methods and in the on_ handlers must match exactly. The top bar, the sliders and the two
 * mode buttons start out null, so each use checks for them first.
 */
#include "jbx_gui_beos_music_player.h"

#include "jbx_db_database.h"
#include "jbx_db_music.h"
#include "jbx_globals.h"
#include "jbx_gui_beos_music_changeinfowin.h"
#include "jbx_gui_beos_music_infowin.h"
#include "jbx_gui_beos_music_top.h"
#include "jbx_gui_beos_rename.h"
#include "jbx_gui_beos_resizeview.h"
#include "jbx_gui_beos_slider.h"
#include "jbx_gui_button.h"
#include "jbx_gui_music_playlistbox.h"
#include "jbx_gui_music_search.h"
#include "jbx_gui_skin.h"
#include "jbx_mp_musicplayer.h"
#include "jbx_utils_options.h"
#include "jbx_utils_timer.h"

#include <Menu.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <Screen.h>
#include <Window.h>

#include <string>

// Layout of the two lists; the skin may replace the space and the height of
// the strip below the playlists.
static int32 player_top = 1;
static int32 player_space = 5;
static int32 bottom_height = 30;
// The shown song list gets the view's height less this value; the playlists share this remainder
// with the gaps and the bottom strip.
static int32 playlist_height = 100;
// Steps of the paused time's blinking: ten refreshes blank, ten marked.
static int32 pause_blink = 0;

namespace {

const float kGripSize = 20;
const char* const kRatings[] = {"Not rate", "1", "2", "3", "4", "5"};

// A missing skin, a missing entry and a null value pointer all give the fallback. The constructor
// passes the current value as fallback, so such a skin changes nothing.
int32 skin_int(const char* name, int32 fallback)
{
	if (_skin == nullptr)
		return fallback;
	auto found = _skin->ints.find(YString(name));
	if (found == _skin->ints.end() || found->second == nullptr)
		return fallback;
	return *found->second;
}

// A rating label's star count, or -1 for any other label.
int rating_of(const YString& label)
{
	// The index in kRatings is the star count: "Not rate" gives 0 and "3" gives 3. The rating
	// submenu is filled from the same table, which keeps both sides in step.
	for (int i = 0; i < 6; i++) {
		if (label == kRatings[i])
			return i;
	}
	return -1;
}

// The item carries no message, because the callers run the menu synchronously and act on the item
// it returns. The menu owns the item once it is added.
BMenuItem* add_item(BMenu* menu, const char* label, bool enabled = true)
{
	BMenuItem* item = new BMenuItem(label, nullptr);
	item->SetEnabled(enabled);
	menu->AddItem(item);
	return item;
}

} // namespace

// Expects seconds of zero or more. With lead ' ', 75 is below 600 and gets a leading "0", then
// "1:" and "15", giving " 01:15"; 45 takes the "0:" branch and gives " 00:45"; 6000 gives "
// 100:00", as minutes are not cut to two digits.
YString jbx_player_time_text(char lead, int64 seconds)
{
	YString text;
	char first[2] = {lead, 0};
	text << first;
	if (seconds < 600)
		text << "0";
	if (seconds < 60)
		text << "0:";
	else
		text << (int)(seconds / 60) << ":";
	int64 rest = seconds % 60;
	if (rest < 10)
		text << "0";
	text << (int)rest;
	return text;
}

JBXGuiBeOSMusicPlayer::JBXGuiBeOSMusicPlayer()
    : JBXGuiMusicPlayer(),
      BView(BRect(0, 0, 320, 400), "JBXMS", B_FOLLOW_RIGHT | B_FOLLOW_TOP_BOTTOM, B_WILL_DRAW),
      shuffleButton(nullptr), repeatButton(nullptr), timeReverse(false), positionSlider(nullptr),
      volumeSlider(nullptr), popup(nullptr), dragging(false), topBar(nullptr), resizeGrip(nullptr)
{
	SetViewColor(221, 221, 221);
	player_space = skin_int("player_space", player_space);
	bottom_height = skin_int("bottom_height", bottom_height);
	AddChild(playlists);
	resizeGrip = new JBXGuiBeOSResizeView(BRect(0, 0, kGripSize - 1, kGripSize - 1));
	AddChild(resizeGrip);
	_PlaceGrip();
	timeReverse = _opt != nullptr && _opt->GI("time_reverse") != 0;
	popup = new BPopUpMenu("player_popup", false, false);
	LoadPlayLists();
	// There is to be at least one playlist; the "Remove list" command keeps to the same rule.
	if (playlists->itemView->CountItems() == 0)
		NewPlayList("Default");
}

JBXGuiBeOSMusicPlayer::~JBXGuiBeOSMusicPlayer()
{
	if (_opt != nullptr)
		_opt->SetIntValue("time_reverse", timeReverse ? 1 : 0);
	// The timer calls into this view, so it goes before the player and the popup it could still
	// reach. The pointers are set to null because the base class destructor runs after this body.
	delete timer;
	timer = nullptr;
	if (player != nullptr)
		player->Stop();
	delete player;
	player = nullptr;
	delete popup;
	popup = nullptr;
	// The lists go with the controller, which finds them outside any view.
	if (shownList != nullptr && shownList->Parent() == this)
		RemoveChild(shownList);
	if (playlists != nullptr && playlists->Parent() == this)
		RemoveChild(playlists);
}

// #pragma mark - controller operations

void JBXGuiBeOSMusicPlayer::AddSongList(JBXGuiMusicSongListBox* list)
{
	// A provisional place: UpdateSize moves the list to the top margin once it is the shown one.
	list->MoveTo(5, 100);
	AddChild(list);
	if (Window() != nullptr) {
		BRect bounds = Bounds();
		list->ResizeTo(bounds.Width() - 2 * player_space + 2, bounds.Height() - playlist_height);
	}
}

void JBXGuiBeOSMusicPlayer::RemoveSongList(JBXGuiMusicSongListBox* list)
{
	RemoveChild(list);
}

void JBXGuiBeOSMusicPlayer::ShowSongList(JBXGuiMusicSongListBox* list, bool show)
{
	if (show) {
		// BView counts Hide() calls and needs as many Show() calls to undo them, so each is made
		// only when the state really changes.
		if (list->IsHidden())
			list->Show();
		if (Window() != nullptr)
			UpdateSize();
	} else if (!list->IsHidden()) {
		list->Hide();
	}
}

// Without a slider the volume is 80. A negative slider value becomes 0 before the cast, which
// would otherwise wrap it to a huge unsigned number.
uint32 JBXGuiBeOSMusicPlayer::GetVolume()
{
	if (volumeSlider == nullptr)
		return 80;
	return volumeSlider->value < 0 ? 0 : (uint32)volumeSlider->value;
}

void JBXGuiBeOSMusicPlayer::UpdatePlayer()
{
	// Without both a current entry and an initialized engine the texts are cleared and the
	// position slider is disabled; the top bar is still told, so it does not keep the last song's
	// data.
	bool loaded = currentEntry != nullptr && player != nullptr && player->Initalized();
	if (!loaded) {
		timeText = "";
		timeDetailText = "";
		artistText = "";
		albumText = "";
		titleText = "";
		if (positionSlider != nullptr)
			positionSlider->SetEnabled(false);
	} else {
		if (positionSlider != nullptr)
			positionSlider->SetEnabled(true);
		JBXMusic* song = currentEntry->music;
		JBXAlbum* album = song->album;
		artistText = album != nullptr && album->artist != nullptr ? album->artist->name : YString();
		albumText = album != nullptr ? album->name : YString();
		titleText = song->title;
		if (song->version.Length() > 0)
			titleText << " (" << song->version << ")";

		// The engine's milliseconds become seconds here. A position outside 0 to length counts as
		// 0, which also keeps the remaining time from exceeding the length.
		int64 p = player->CurrentPos() / 1000;
		int64 length = player->Length() / 1000;
		if (p < 0 || p > length)
			p = 0;
		// The slider works in thousandths of the length: 75 seconds into a song of 300 gives 250.
		// A length of zero gives 0 instead of dividing by it.
		if (positionSlider != nullptr)
			positionSlider->SetValue(length > 0 ? (uint)(p * 1000 / length) : 0);
		YString elapsed = jbx_player_time_text(' ', p);
		YString remaining = jbx_player_time_text('-', length - p);
		if (!timeReverse) {
			timeText = elapsed;
			timeDetailText = remaining;
		} else {
			timeText = remaining;
			timeDetailText = elapsed;
		}
		timeDetailText << "/" << song->lengthText;

		// The counter runs from 1 to 20 and starts over. It advances while playing too, so a pause
		// may begin at any point of the blink. Only the first character changes: "-02:00" shows as
		// " 02:00" for counts 1 to 10 and with a quotation mark in front for 11 to 20.
		pause_blink++;
		if (!player->Playing()) {
			// The whole rest is kept: a song of 100 minutes and more has
			// more than five characters after the first.
			std::string rest = timeText.StdString().substr(1);
			if (pause_blink >= 1 && pause_blink <= 10)
				timeText = YString(" ") << rest.c_str();
			else
				timeText = YString("\"") << rest.c_str();
		}
		if (pause_blink >= 20)
			pause_blink = 0;
	}
	if (topBar != nullptr)
		topBar->UpdateDisplay();
}

// #pragma mark - layout

void JBXGuiBeOSMusicPlayer::UpdateSize()
{
	// With bounds of 320 by 400 and the default spacings, the song list is 311 wide and runs from
	// 1 to 301. The playlists then start at 301 + 5 + 1 = 307 and are 400 - 30 - 307 = 63 high.
	BRect bounds = Bounds();
	float width = bounds.Width() - 2 * player_space + 1;
	float songsBottom = player_top;
	if (shownList != nullptr) {
		shownList->MoveTo(player_space, player_top);
		shownList->ResizeTo(width, bounds.Height() - playlist_height);
		songsBottom = shownList->Frame().bottom;
	}
	float top = songsBottom + player_space + 1;
	playlists->MoveTo(player_space, top);
	float height = bounds.bottom - bottom_height - top;
	// In a low window the remainder turns negative; the playlists then get height 0. The grip is
	// placed last because it takes its position from their new frame.
	playlists->ResizeTo(width, height < 0 ? 0 : height);
	_PlaceGrip();
}

void JBXGuiBeOSMusicPlayer::_PlaceGrip()
{
	// In the strip below the playlists, its right edge on theirs.
	if (resizeGrip == nullptr)
		return;
	BRect list = playlists->Frame();
	resizeGrip->MoveTo(list.right - kGripSize + 1, list.bottom + 1);
}

// #pragma mark - named messages

void JBXGuiBeOSMusicPlayer::YMessageReceived(YString name, long value)
{
	(void)value;
	if (name == "JBX_PLAYER_PREV")
		OnPlayerButton(JBX_PLAYER_PREV);
	else if (name == "JBX_PLAYER_PLAY")
		OnPlayerButton(JBX_PLAYER_PLAY);
	else if (name == "JBX_PLAYER_PAUSE")
		OnPlayerButton(JBX_PLAYER_PAUSE);
	else if (name == "JBX_PLAYER_STOP")
		OnPlayerButton(JBX_PLAYER_STOP);
	else if (name == "JBX_PLAYER_NEXT")
		OnPlayerButton(JBX_PLAYER_NEXT);
	else if (name == "JBX_PLAYER_REPEAT")
		_ToggleRepeat();
	else if (name == "JBX_PLAYER_SHUFFLE")
		_ToggleShuffle();
}

void JBXGuiBeOSMusicPlayer::_ToggleRepeat()
{
	// The button's mark decides when there is a button, otherwise the field does. In repeat, 2
	// stands for on and 1 for off. The mark is flipped only at the end, since the branches work
	// from the old state.
	bool marked = repeatButton != nullptr ? repeatButton->marked : repeat == 2;
	if (marked) {
		if (repeatButton != nullptr)
			repeatButton->SetToolTipText("None repeat");
		repeat = 1;
	} else {
		if (repeatButton != nullptr)
			repeatButton->SetToolTipText("Repeat");
		repeat = 2;
	}
	if (repeatButton != nullptr)
		repeatButton->SetMarked(!marked);
	// The next entry is chosen again so that one picked under the old mode does not linger.
	GetNextMusic();
}

void JBXGuiBeOSMusicPlayer::_ToggleShuffle()
{
	// Works like _ToggleRepeat, but here 1 stands for on and 0 for off.
	bool marked = shuffleButton != nullptr ? shuffleButton->marked : shuffle == 1;
	if (marked) {
		if (shuffleButton != nullptr)
			shuffleButton->SetToolTipText("None shuffle");
		shuffle = 0;
	} else {
		if (shuffleButton != nullptr)
			shuffleButton->SetToolTipText("Shuffle");
		shuffle = 1;
	}
	if (shuffleButton != nullptr)
		shuffleButton->SetMarked(!marked);
	GetNextMusic();
}

// #pragma mark - messages

void JBXGuiBeOSMusicPlayer::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case YPPS:
			// The inverse of the slider value set in UpdatePlayer: seconds times thousandths are
			// milliseconds, so 300 seconds at value 250 seek to 75000. The product is formed in 64
			// bits, and a negative slider value counts as 0.
			if (player != nullptr && player->Initalized() && positionSlider != nullptr) {
				uint64 seconds = (uint64)(player->Length() / 1000);
				int32 value = positionSlider->value < 0 ? 0 : positionSlider->value;
				player->Seek(seconds * (uint64)value);
			}
			break;
		case YPPT:
			if (player != nullptr && player->Initalized() && volumeSlider != nullptr)
				player->SetVolume(GetVolume());
			break;
		case JBX_RENAME_LIST_MSG: {
			const char* name = nullptr;
			if (message->FindString("new_name", &name) != B_OK || name == nullptr)
				break;
			RenameList(YString(name));
			break;
		}
		case YGIC: {
			void* pointer = nullptr;
			if (message->FindPointer("music", &pointer) != B_OK || pointer == nullptr)
				break;
			// The song the info window shows; one that left the library since
			// is not offered for changes.
			JBXMusic* song = static_cast<JBXMusic*>(pointer);
			if (song->db < 1)
				break;
			OpenChangeInfo(std::vector<JBXMusic*>{song});
			break;
		}
		default:
			BView::MessageReceived(message);
	}
}

void JBXGuiBeOSMusicPlayer::RenameList(YString name)
{
	YValidListBox* view = playlists->itemView;
	JBXMPListItem* list = ListItem();
	if (list == nullptr)
		return;
	list->SetName(name);
	// The row takes its text from the playlist, not from the argument, so it shows the name as
	// SetName() left it.
	view->items[view->current]->text = list->name;
	playlists->DrawItem((uint)view->current);
}

// #pragma mark - list callbacks

void JBXGuiBeOSMusicPlayer::ListBoxDClick(YListBox* list, int row, void* data)
{
	// A double click on the playlists means renaming and does not reach the base class; any other
	// list keeps the base behaviour.
	if (list == playlists) {
		OpenRename();
		return;
	}
	JBXGuiMusicPlayer::ListBoxDClick(list, row, data);
}

BPoint JBXGuiBeOSMusicPlayer::_PopupPoint()
{
	BPoint where(0, 0);
	if (Window() != nullptr) {
		BMessage* current = Window()->CurrentMessage();
		// The click's own position is preferred, as the pointer may have moved since. The shift by
		// 5 opens the menu with the pointer just inside it.
		if (current != nullptr && current->FindPoint("screen_where", &where) == B_OK)
			return where - BPoint(5, 5);
		uint32 buttons = 0;
		GetMouse(&where, &buttons, false);
		where = ConvertToScreen(where);
	}
	return where - BPoint(5, 5);
}

void JBXGuiBeOSMusicPlayer::ListBoxRightClick(YListBox* list)
{
	if (list == nullptr || popup == nullptr)
		return;
	if (list == shownList) {
		FillSongPopup();
		// Go() blocks until the menu closes and returns null when nothing was chosen.
		BMenuItem* chosen = popup->Go(_PopupPoint(), false, true);
		if (chosen != nullptr)
			on_pl_popup(YString(chosen->Label()));
	} else if (list == playlists) {
		FillListPopup();
		BMenuItem* chosen = popup->Go(_PopupPoint(), false, true);
		if (chosen != nullptr)
			on_list_popup(YString(chosen->Label()));
	}
}

void JBXGuiBeOSMusicPlayer::FillSongPopup()
{
	// The popup is reused, so the old items are removed and deleted first; a submenu goes with its
	// item.
	popup->RemoveItems(0, popup->CountItems(), true);
	YValidListBox* view = shownList != nullptr ? shownList->itemView : nullptr;
	JBXMPLItem* entry = nullptr;
	// entry is set only for a selection of exactly one row. With none or several it stays null,
	// and the conditions below test "one" before they look into it.
	if (view != nullptr && view->SelectCount() == 1) {
		int row = view->FirstSelected();
		if (row >= 0 && row < view->CountItems())
			entry = static_cast<JBXMPLItem*>(view->items[row]->data);
	}
	bool one = entry != nullptr;
	bool loaded = player != nullptr && player->Initalized();

	add_item(popup, "Play now", one);
	add_item(popup, "Play next", one && entry != nextEntry);
	popup->AddSeparatorItem();
	// For a single row these two exclude each other and need shuffle mode, where the played flag
	// is offered for change. For any other selection both are enabled.
	add_item(popup, "Mark unplayed", !one || (shuffle == 1 && entry->played));
	add_item(popup, "Mark played", !one || (shuffle == 1 && !entry->played));
	BMenu* rate = new BMenu("Rate");
	rate->SetRadioMode(false);
	for (int i = 0; i < 6; i++) {
		BMenuItem* item = add_item(rate, kRatings[i]);
		if (one && entry->music != nullptr && entry->music->starcount == (uint32)i)
			item->SetMarked(true);
	}
	popup->AddItem(rate);
	popup->AddSeparatorItem();
	add_item(popup, "Get info", one);
	add_item(popup, "Change info");
	popup->AddSeparatorItem();
	// A single entry that is current while the engine is loaded cannot be removed from here.
	add_item(popup, "Remove", !one || !(entry == currentEntry && loaded));
	add_item(popup, "Remove all", view != nullptr && view->CountItems() > 0);
}

void JBXGuiBeOSMusicPlayer::FillListPopup()
{
	popup->RemoveItems(0, popup->CountItems(), true);
	add_item(popup, "Add list");
	add_item(popup, "Rename list");
	popup->AddSeparatorItem();
	// The last playlist must stay, and so must the one being played from while the engine is
	// loaded.
	bool single = playlists->itemView->CountItems() <= 1;
	bool playing = player != nullptr && player->Initalized() && ListItem() != nullptr &&
	               ListItem() == currentList;
	add_item(popup, "Remove list", !single && !playing);
}

void JBXGuiBeOSMusicPlayer::on_list_popup(YString label)
{
	if (label == "Add list") {
		NewPlayList("New playlist");
	} else if (label == "Rename list") {
		OpenRename();
	} else if (label == "Remove list") {
		// The same rules as the menu item's.
		if (playlists->itemView->CountItems() <= 1)
			return;
		if (player != nullptr && player->Initalized() && ListItem() == currentList)
			return;
		RemovePlayList(playlists->itemView->current);
	}
}

void JBXGuiBeOSMusicPlayer::on_pl_popup(YString label)
{
	if (shownList == nullptr)
		return;
	YValidListBox* view = shownList->itemView;
	int rating = rating_of(label);
	bool getInfo = label == "Get info";
	// Rows are visited from last to first so that a removal does not shift those still to come.
	// The bound is tested again in case a removal took more than one row.
	for (int row = view->CountItems() - 1; row >= 0; row--) {
		if (row >= view->CountItems() || !view->items[row]->selected)
			continue;
		JBXMPLItem* entry = static_cast<JBXMPLItem*>(view->items[row]->data);
		if (label == "Remove") {
			view->RemoveItem((uint)row, true);
		} else if (label == "Mark played" || label == "Mark unplayed") {
			if (entry != nullptr)
				entry->played = label == "Mark played";
			shownList->DrawItem((uint)row);
		} else if (rating >= 0) {
			// The rating is stored in the song itself, not in the playlist entry, so it is saved
			// with the library after the loop.
			if (entry != nullptr && entry->music != nullptr)
				entry->music->starcount = (uint32)rating;
		} else if (getInfo) {
			if (entry != nullptr && entry->music != nullptr)
				OpenSongInfo(entry->music);
		}
	}
	// Gathered in a separate pass, so that one window opens for all selected songs instead of one
	// per row.
	if (label == "Change info") {
		std::vector<JBXMusic*> songs;
		for (int row = view->CountItems() - 1; row >= 0; row--) {
			if (!view->items[row]->selected)
				continue;
			JBXMPLItem* entry = static_cast<JBXMPLItem*>(view->items[row]->data);
			if (entry != nullptr && entry->music != nullptr)
				songs.push_back(entry->music);
		}
		if (!songs.empty())
			OpenChangeInfo(songs);
	}
	// The browser refresh and the save happen once per command, not once per row.
	if (rating >= 0) {
		if (_ms != nullptr)
			_ms->DatabaseUpdate();
		if (_db != nullptr)
			_db->Save();
		shownList->ReDraw();
	}
	if (label == "Play next" || label == "Play now") {
		// These two commands act on the current row, not on the selection; the bounds check covers
		// an empty list and a current row of -1.
		if (view->current < 0 || view->current >= view->CountItems())
			return;
		JBXMPLItem* entry = static_cast<JBXMPLItem*>(view->items[view->current]->data);
		ChangeNextMusic(entry, ListItem());
		// The entry is already set as next at this point. "Play next" pins it there, while "Play
		// now" skips ahead to it when a song is loaded, or starts playback when none is.
		if (label == "Play next") {
			nextPinned = true;
		} else if (player != nullptr && player->Initalized()) {
			OnPlayerButton(JBX_PLAYER_NEXT);
		} else {
			OnPlayerButton(JBX_PLAYER_PLAY);
		}
	}
	if (label == "Remove all") {
		for (int row = view->CountItems() - 1; row >= 0; row--)
			view->RemoveItem((uint)row, true);
	}
}

// #pragma mark - windows opened from here

void JBXGuiBeOSMusicPlayer::OpenRename()
{
	JBXMPListItem* list = ListItem();
	if (list == nullptr)
		return;
	(new JBXBeOSRename(list->name, this, new BMessage(JBX_RENAME_LIST_MSG)))->Show();
}

void JBXGuiBeOSMusicPlayer::OpenSongInfo(JBXMusic* song)
{
	(new JBXBeOSMusicInfoWin(this, song))->Show();
}

void JBXGuiBeOSMusicPlayer::OpenChangeInfo(const std::vector<JBXMusic*>& songs)
{
	// The rows are selected before Show() starts the window's own thread, so nothing else is using
	// its list yet.
	JBXBeOSMusicChangeInfoWin* window = new JBXBeOSMusicChangeInfoWin(this, songs);
	window->SelectAllRows();
	window->Show();
}

// #pragma mark - view hooks

void JBXGuiBeOSMusicPlayer::AttachedToWindow()
{
	BView::AttachedToWindow();
	// The timer needs the window, which does not exist in the constructor. The null test prevents
	// a second timer if the view is attached again.
	if (timer == nullptr)
		timer = new YTimer(100, this, false, Window());
}

void JBXGuiBeOSMusicPlayer::Draw(BRect updateRect)
{
	(void)updateRect;
}

void JBXGuiBeOSMusicPlayer::AllAttached() {}

void JBXGuiBeOSMusicPlayer::MouseDown(BPoint where)
{
	if (Window() == nullptr)
		return;
	BMessage* current = Window()->CurrentMessage();
	int32 buttons = current != nullptr ? current->GetInt32("buttons", 0) : 0;
	// An exact comparison: the primary button together with another one is ignored, as is a
	// message without the field.
	if (buttons != B_PRIMARY_MOUSE_BUTTON)
		return;
	// A click in the top left corner, up to 80 across and 50 down, swaps elapsed and remaining
	// time instead of starting a drag.
	if (BRect(0, 0, 80, 50).Contains(where)) {
		timeReverse = !timeReverse;
		UpdatePlayer();
		Invalidate();
		return;
	}
	dragging = true;
	// Pointer events keep coming until the button is released, even when the pointer leaves the
	// view.
	SetMouseEventMask(B_POINTER_EVENTS);
	BPoint screen;
	if (current == nullptr || current->FindPoint("screen_where", &screen) != B_OK)
		screen = ConvertToScreen(where);
	// Kept in screen coordinates, because view coordinates move along with the dragged window.
	dragPoint = screen;
}

void JBXGuiBeOSMusicPlayer::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage)
{
	(void)transit;
	(void)dragMessage;
	if (!dragging || Window() == nullptr)
		return;
	BMessage* current = Window()->CurrentMessage();
	BPoint screen;
	if (current == nullptr || current->FindPoint("screen_where", &screen) != B_OK)
		screen = ConvertToScreen(where);
	// A window that fills the screen is not dragged.
	if (Window()->Frame() == BScreen(Window()).Frame())
		return;
	// Each move covers only the step since the last one: from (100, 100) to (110, 95) shifts the
	// window by (10, -5), and dragPoint then takes the new position.
	Window()->MoveBy(screen.x - dragPoint.x, screen.y - dragPoint.y);
	dragPoint = screen;
}

void JBXGuiBeOSMusicPlayer::MouseUp(BPoint where)
{
	(void)where;
	dragging = false;
}
