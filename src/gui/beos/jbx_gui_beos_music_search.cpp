/*
 * Hosts the genre, artist, album and song lists and opens the windows that work on the songs:
 * import, options, song info and change info. Button presses arrive by name in YMessageReceived,
 * while mount notices, file panel choices and notes from closing windows arrive in
 * MessageReceived. A non-null importWindow or optionsWindow means such a window is open; it bars a
 * second one, and the closing notes YIWQ and YOWQ clear it. Mounted audio discs become locations
 * with one song per track file. Quit() refuses while an import window or status rows remain.
 */
#include "jbx_gui_beos_music_search.h"

#include "jbx_db_database.h"
#include "jbx_db_music.h"
#include "jbx_ft_music.h"
#include "jbx_globals.h"
#include "jbx_gui_beos_music_changeinfowin.h"
#include "jbx_gui_beos_music_import.h"
#include "jbx_gui_beos_music_infowin.h"
#include "jbx_gui_beos_music_top.h"
#include "jbx_gui_beos_optionswin.h"
#include "jbx_gui_beos_statusview.h"
#include "jbx_gui_beos_win.h"
#include "jbx_gui_button.h"
#include "jbx_gui_edit.h"
#include "jbx_gui_music_player.h"
#include "jbx_gui_music_playlistbox.h"
#include "jbx_gui_music_searchlistbox.h"
#include "jbx_gui_skin.h"
#include "jbx_mp_musicplayer.h"
#include "jbx_utils_device.h"

#include <Alert.h>
#include <Directory.h>
#include <Entry.h>
#include <FilePanel.h>
#include <MenuItem.h>
#include <Message.h>
#include <NodeMonitor.h>
#include <Path.h>
#include <PopUpMenu.h>
#include <Screen.h>
#include <VolumeRoster.h>
#include <Window.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

int32 JBXGuiBeOSMusicSearch::space = 5;
int32 JBXGuiBeOSMusicSearch::top_space = 1;

namespace {

// "LOCATION_MSG" + location index + "_" + button position.
bool parse_location(const YString& name, int* index, int* position)
{
	// The caller must have checked the prefix, since the pointer simply skips its length.
	// "LOCATION_MSG3_1" gives index 3 and position 1; a missing number, a missing "_" or trailing
	// characters give false and leave both results untouched.
	const char* text = name.String() + strlen("LOCATION_MSG");
	char* end = nullptr;
	long value = strtol(text, &end, 10);
	if (end == text || *end != '_')
		return false;
	const char* rest = end + 1;
	long at = strtol(rest, &end, 10);
	if (end == rest || *end != '\0')
		return false;
	*index = (int)value;
	*position = (int)at;
	return true;
}

void inform(const char* text)
{
	// Go() without arguments waits for the button, and the alert then deletes itself.
	BAlert* alert = new BAlert("alert", text, "Ok");
	alert->Go();
}

JBXMusicPlayer* engine()
{
	return _mp != nullptr ? _mp->player : nullptr;
}

} // namespace

JBXGuiBeOSMusicSearch::JBXGuiBeOSMusicSearch()
    : JBXGuiMusicSearch(), BView(BRect(0, 0, 500, 400), "JBXMS", B_FOLLOW_ALL, B_WILL_DRAW),
      fullscreenButton(nullptr), searchEdit(nullptr), openPanel(nullptr), optionsWindow(nullptr),
      importWindow(nullptr), statusWindow(nullptr), dragging(false), topBar(nullptr)
{
	SetViewColor(221, 221, 221);
	if (_skin != nullptr) {
		// The value goes into a static member, so it outlives this view and stays in force when a
		// skin has no such entry.
		auto found = _skin->ints.find(YString("list_space"));
		if (found != _skin->ints.end() && found->second != nullptr)
			space = *found->second;
	}
	AddChild(genreList);
	AddChild(artistList);
	AddChild(albumList);
	AddChild(songList);
	statusWindow = new JBXBeOSStatusView(BRect(), jbx_skin_image("top_back"), BRect(0, 0, 0, 41));
	// Shown and hidden once, so that its thread runs; rows show it again.
	fStatusMessenger = BMessenger(statusWindow);
	statusWindow->Show();
	// The window's thread is running after Show(), so hiding it needs its lock.
	if (statusWindow->Lock()) {
		statusWindow->Hide();
		statusWindow->Unlock();
	}
	UpdateSize();
}

JBXGuiBeOSMusicSearch::~JBXGuiBeOSMusicSearch()
{
	// The view part goes before the logic part: the lists leave the view
	// now, and the logic frees them.
	for (YListBox* list : {static_cast<YListBox*>(genreList), static_cast<YListBox*>(artistList),
	                       static_cast<YListBox*>(albumList), static_cast<YListBox*>(songList)}) {
		if (list != nullptr && list->Parent() == this)
			RemoveChild(list);
	}
	// Mount notices stop before the rest is taken down.
	stop_watching(fMountMessenger);
	delete openPanel;
	openPanel = nullptr;
	// The options window runs on its own thread, so it is asked to quit and not deleted from here.
	if (fOptionsMessenger.IsValid())
		fOptionsMessenger.SendMessage(B_QUIT_REQUESTED);
	// Quit() requires the window's lock and gives it up by deleting the window. LockTarget() goes
	// through the messenger, so it fails cleanly if the window no longer exists.
	if (statusWindow != nullptr && fStatusMessenger.LockTarget())
		statusWindow->Quit();
	statusWindow = nullptr;
}

YString JBXGuiBeOSMusicSearch::GetSearchValue()
{
	return searchEdit != nullptr ? searchEdit->Value() : YString("");
}

bool JBXGuiBeOSMusicSearch::Alert(YString text)
{
	BAlert* alert = new BAlert("title", text.String(), "Cancel", "Remove", nullptr,
	                           B_WIDTH_AS_USUAL, B_OFFSET_SPACING, B_WARNING_ALERT);
	alert->SetShortcut(0, B_ESCAPE);
	// Buttons count from 0, so only "Remove" gives true; Escape stands for "Cancel". The call
	// waits for the answer.
	return alert->Go() == 1;
}

void JBXGuiBeOSMusicSearch::AddLocationButton(YString name, JBX_LOCATION type)
{
	if (topBar != nullptr)
		topBar->AddLocationButton(name, type);
}

void JBXGuiBeOSMusicSearch::RemoveLocationButton(int index)
{
	if (topBar != nullptr)
		topBar->RemoveLocationButton(index);
}

void JBXGuiBeOSMusicSearch::YMessageReceived(YString name, long value)
{
	(void)value;
	if (name == "FULLSCREEN_MSG") {
		BWindow* window = Window();
		if (window == nullptr)
			return;
		// The new state is derived from the window's frame, not from a stored flag: a window that
		// does not yet fill the screen is to be enlarged.
		bool on = window->Frame() != BScreen(window).Frame();
		if (fullscreenButton != nullptr)
			fullscreenButton->SetPos(on ? 1 : 0);
		if (JBXBeOSWin* main = dynamic_cast<JBXBeOSWin*>(window))
			main->SetFullscreen(on);
	} else if (name == "IMPORT_MSG") {
		_RunImportPopup();
	} else if (name == "OPTIONS_MSG") {
		if (optionsWindow == nullptr) {
			JBXBeOSOptionsWin* window = new JBXBeOSOptionsWin(this);
			optionsWindow = window;
			// The messenger is made before Show(), while the window's thread cannot yet have
			// closed and deleted it.
			fOptionsMessenger = BMessenger(window);
			window->Show();
		}
	} else if (name == "SEARCH_EDIT_MSG") {
		OnSearchChanged();
	} else if (strncmp(name.String(), "LOCATION_MSG", strlen("LOCATION_MSG")) == 0) {
		// Malformed names are dropped. Index 1 is accepted in any case, and with three entries in
		// locations so are 2 to 4.
		int index = 0, position = 0;
		if (!parse_location(name, &index, &position))
			return;
		// Only a location that is listed can be browsed.
		if (index != 1 && (index < 2 || index >= 2 + (int)locations.size()))
			return;
		SetLocation(index);
		// The buttons act as a radio group. They are matched by position in the bar, which is
		// separate from the location index.
		for (size_t i = 0; i < locationButtons.size(); i++)
			locationButtons[i]->SetMarked((int)i == position);
	}
}

void JBXGuiBeOSMusicSearch::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case B_NODE_MONITOR:
			_OnMount(message);
			break;
		case YSE:
		case YSF:
			_ImportPanelChoice(message);
			break;
		case YIWQ: {
			// Only the window it names is gone (a closing window says so
			// twice, the second time perhaps after a new one opened).
			void* window = nullptr;
			// A message without the "window" field is taken to mean the current import window.
			if (message->FindPointer("window", &window) != B_OK || window == importWindow)
				importWindow = nullptr;
			break;
		}
		case YOWQ:
			optionsWindow = nullptr;
			fOptionsMessenger = BMessenger();
			// New sort keys show at once, not at the next selection.
			DatabaseUpdate();
			break;
		case YGIC: {
			// The song the info window showed, whatever is selected now; a
			// song that left the library meanwhile is not changed.
			void* pointer = nullptr;
			JBXMusic* song = message->FindPointer("music", &pointer) == B_OK
			                     ? static_cast<JBXMusic*>(pointer)
			                     : nullptr;
			if (song != nullptr && song->db >= 1)
				OpenChangeInfo(std::vector<JBXMusic*>{song});
			break;
		}
		default:
			BView::MessageReceived(message);
			break;
	}
}

void JBXGuiBeOSMusicSearch::_OnMount(BMessage* message)
{
	int32 opcode = 0;
	if (message->FindInt32("opcode", &opcode) != B_OK)
		return;
	if (opcode == B_DEVICE_MOUNTED) {
		// The field names differ: a mount carries "new device", an unmount "device".
		int32 device = -1;
		if (message->FindInt32("new device", &device) != B_OK)
			return;
		BVolume volume(device);
		if (volume.InitCheck() != B_OK)
			return;
		// Other volumes are mounted too, so the type is examined before one is added as a disc.
		JBXDevice examined(volume);
		if (examined.type == "AUDIO_CD")
			AddAudioCD(volume);
	} else if (opcode == B_DEVICE_UNMOUNTED) {
		int32 device = -1;
		// An unmounted volume can no longer be examined, so this runs for any device and relies on
		// the number to identify the location.
		if (message->FindInt32("device", &device) == B_OK)
			RemoveLocation("UNKNOWN", JBX_LOCATION_AUDIOCD, device);
	}
}

void JBXGuiBeOSMusicSearch::MouseDown(BPoint where)
{
	if (Window() == nullptr)
		return;
	BPoint point;
	uint32 buttons = 0;
	GetMouse(&point, &buttons, false);
	// The buttons recorded in the click's message take precedence, since the live state may have
	// changed by now.
	if (BMessage* current = Window()->CurrentMessage())
		current->FindInt32("buttons", (int32*)&buttons);
	if (buttons & B_PRIMARY_MOUSE_BUTTON) {
		dragging = true;
		// Screen coordinates are needed because the view moves along with the window while it is
		// dragged.
		dragPoint = ConvertToScreen(where);
		SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
	} else if (buttons & B_SECONDARY_MOUSE_BUTTON) {
		JBXGuiBeOSMusicTop::RunWindowPopup(Window(), this, ConvertToScreen(where));
	}
}

void JBXGuiBeOSMusicSearch::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage)
{
	if (dragging && Window() != nullptr) {
		BPoint now = ConvertToScreen(where);
		BWindow* window = Window();
		if (window->Frame() != BScreen(window).Frame())
			window->MoveBy(now.x - dragPoint.x, now.y - dragPoint.y);
		// The point is updated even when a full-screen window stays put, so a later move does not
		// include the distance covered meanwhile.
		dragPoint = now;
	}
	BView::MouseMoved(where, transit, dragMessage);
}

void JBXGuiBeOSMusicSearch::MouseUp(BPoint where)
{
	(void)where;
	dragging = false;
}

void JBXGuiBeOSMusicSearch::AllAttached()
{
	BView::AllAttached();
	// The library button is added before any disc's. Watching starts before FindDevices, so a disc
	// mounted in between is not missed; if both report it, AddAudioCD drops the second report.
	AddLocationButton("Library", JBX_LOCATION_LIBRARY);
	// The messenger can be made only now, as it needs the window as its looper.
	fMountMessenger = BMessenger(this, Window());
	watch_node(nullptr, B_WATCH_MOUNT, fMountMessenger);
	FindDevices();
}

void JBXGuiBeOSMusicSearch::Draw(BRect updateRect)
{
	(void)updateRect;
}

void JBXGuiBeOSMusicSearch::AttachedToWindow() {}

void JBXGuiBeOSMusicSearch::UpdateSize()
{
	// Example for bounds of 500 by 400, space 5 and top_space 1: c is 160, h is 197 and each upper
	// list is 192 high. The genres span 4 to 165, the artists 171 to 330 and the albums 336 to
	// 495. The songs start at 199 and reach the bottom at 400.
	BRect bounds = Bounds();
	float W = bounds.Width(), H = bounds.Height();
	float c = (W - 4 * space) / 3;
	float h = (H - top_space - space) / 2;
	float listHeight = h - space;

	genreList->MoveTo(space - 1, top_space);
	genreList->ResizeTo(c + 1, listHeight);
	float artistLeft = genreList->Frame().right + space + 1;
	artistList->MoveTo(artistLeft, top_space);
	artistList->ResizeTo(c - 1, listHeight);
	float albumLeft = artistList->Frame().right + space + 1;
	albumList->MoveTo(albumLeft, top_space);
	// The last column takes whatever width is left, so its right edge lines up with the song
	// list's.
	albumList->ResizeTo(W - space - albumLeft, listHeight);
	songList->MoveTo(space - 1, h + top_space + 1);
	songList->ResizeTo(W - 2 * space + 1, H - (h + top_space + 1));
}

void JBXGuiBeOSMusicSearch::FindDevices()
{
	BVolumeRoster roster;
	BVolume volume;
	while (roster.GetNextVolume(&volume) == B_OK) {
		JBXDevice examined(volume);
		if (examined.type == "AUDIO_CD")
			AddAudioCD(volume);
	}
}

void JBXGuiBeOSMusicSearch::AddAudioCD(BVolume volume)
{
	// Without a database there is nowhere to put the songs.
	if (_db == nullptr)
		return;
	// A disc seen at start and announced by its mount too is listed once.
	if (LocationIndex((int)volume.Device()) >= 0)
		return;
	JBXDevice device(volume);
	int index = AddLocation("Audio CD", JBX_LOCATION_AUDIOCD, (int)volume.Device());

	// The artist is looked up before a new one is made, and then the album under that artist, so a
	// second disc shares the pair of the first.
	JBXArtist* artist = _db->FindArtist(YString(""));
	if (artist == nullptr) {
		artist = new JBXArtist(YString(""));
		_db->AddArtist(artist, false);
	}
	JBXAlbum* album = _db->FindAlbum(YString(""), artist);
	if (album == nullptr) {
		album = new JBXAlbum(YString(""), artist, YDate(2004, 1, 1));
		_db->AddAlbum(album, false);
	}

	// The songs are the track files listed, however many raw tracks the
	// disc reports.
	std::vector<YString> tracks = device.Tracks();
	for (size_t i = 0; i < tracks.size(); i++) {
		char title[32];
		// Titles and track numbers follow the order of the files, counted from 1: the first is
		// "Track 01", the twelfth "Track 12".
		snprintf(title, sizeof title, "Track %02u", (unsigned)(i + 1));
		YPath path(tracks[i]);
		JBXMusic* song = new JBXMusic(YString(title), album, path);
		YMusicType data(path);
		// A file whose data cannot be read is still listed, only without type, length and size
		// being set from it.
		if (data.valid) {
			song->type = data.type;
			song->SetLength(data.length);
			song->size = (uint64)data.size;
		}
		song->tracknum = (uint32)(i + 1);
		_db->AddMusic(song, false, index, false, nullptr);
	}
	// The lists are refreshed once, after the last song.
	DatabaseUpdate();
}

BPoint JBXGuiBeOSMusicSearch::_PopupPoint()
{
	BPoint point;
	uint32 buttons = 0;
	// Uses the pointer's present position, not a click's, because the import button reaches this
	// code by name without a mouse message.
	GetMouse(&point, &buttons, false);
	point = ConvertToScreen(point);
	point.x -= 5;
	point.y -= 5;
	return point;
}

void JBXGuiBeOSMusicSearch::_RunImportPopup()
{
	if (Window() == nullptr)
		return;
	BPopUpMenu* menu = new BPopUpMenu("import_popup", false, false);
	menu->AddItem(new BMenuItem("Import file(s)", nullptr));
	menu->AddItem(new BMenuItem("Import directory(s)", nullptr));
	menu->AddItem(new BMenuItem("Import audio CD", nullptr));
	BMenuItem* chosen = menu->Go(_PopupPoint(), false, true);
	// The item belongs to the menu, so its label is taken before the menu is deleted.
	YString label = chosen != nullptr ? YString(chosen->Label()) : YString("");
	delete menu;
	if (label == "Import file(s)")
		_OpenPanel(B_FILE_NODE, YSE);
	else if (label == "Import directory(s)")
		_OpenPanel(B_DIRECTORY_NODE, YSF);
	else if (label == "Import audio CD")
		_ImportAudioCD();
}

void JBXGuiBeOSMusicSearch::_ImportAudioCD()
{
	if (importWindow != nullptr)
		return;
	JBXGuiBeOSMusicImport* window = new JBXGuiBeOSMusicImport(JBX_IMPORT_AUDIOCD, engine(), this);
	importWindow = window;
	// The candidates are counted before Show(), so an empty window never appears and can still be
	// closed on this thread.
	if (window->CandidateCount() == 0) {
		_CloseImportWindow();
		inform("Not found audio CD.");
		return;
	}
	window->Show();
}

void JBXGuiBeOSMusicSearch::_CloseImportWindow()
{
	// Never shown: it goes on this thread, which holds the main window's
	// lock its destructor takes.
	if (importWindow != nullptr && importWindow->Lock())
		importWindow->Quit();
	importWindow = nullptr;
}

void JBXGuiBeOSMusicSearch::_OpenPanel(uint32 flavors, uint32 what)
{
	// Only one panel is kept; opening another replaces it. The code in what returns with the
	// chosen "refs" and leads to _ImportPanelChoice.
	delete openPanel;
	BMessenger target(this);
	BMessage message(what);
	openPanel = new BFilePanel(B_OPEN_PANEL, &target, nullptr, flavors, true, &message, nullptr,
	                           true, true);
	if (lastDirectory.Length() > 0)
		openPanel->SetPanelDirectory(lastDirectory.String());
	openPanel->Show();
}

void JBXGuiBeOSMusicSearch::_ImportPanelChoice(BMessage* message)
{
	// A choice made while another import is open is dropped.
	if (importWindow != nullptr)
		return;
	JBXGuiBeOSMusicImport* window = new JBXGuiBeOSMusicImport(JBX_IMPORT_FILES, engine(), this);
	importWindow = window;
	// Held while the candidates are added and counted, and released before the window is either
	// closed or shown.
	window->Lock();
	entry_ref ref;
	for (int32 i = 0; message->FindRef("refs", i, &ref) == B_OK; i++) {
		// Links are not followed: a link to a directory is handled as a file entry.
		BEntry entry(&ref, false);
		BPath path;
		if (entry.InitCheck() != B_OK || !entry.Exists() || entry.GetPath(&path) != B_OK)
			continue;
		BEntry parent;
		BPath parentPath;
		// Each usable entry overwrites the directory, so the next panel opens at the parent of the
		// last one.
		if (entry.GetParent(&parent) == B_OK && parent.GetPath(&parentPath) == B_OK)
			lastDirectory = parentPath.Path();
		if (entry.IsDirectory())
			window->AddDir(YString(path.Path()));
		else
			window->AddFile(YPath(YString(path.Path())));
	}
	bool empty = window->CandidateCount() == 0;
	window->Unlock();
	if (empty) {
		_CloseImportWindow();
		inform("Not found new song.");
	} else {
		window->Show();
	}
	// The panel has served its purpose and a new one is made for the next import.
	delete openPanel;
	openPanel = nullptr;
}

// The caller owns the returned menu. "Play now" and "Get info" need exactly one selected row,
// whereas "Remove from library" needs at least one selected song whose db is 1.
BPopUpMenu* JBXGuiBeOSMusicSearch::BuildSearchPopup()
{
	int selected = 0;
	bool inLibrary = false;
	for (YListBoxItem* row : songList->itemView->items) {
		if (!row->selected)
			continue;
		selected++;
		JBXMusic* song = static_cast<JBXMusic*>(row->data);
		inLibrary = inLibrary || (song != nullptr && song->db == 1);
	}
	bool one = selected == 1;
	BPopUpMenu* menu = new BPopUpMenu("search_popup", false, false);
	BMenuItem* play = new BMenuItem("Play now", nullptr);
	play->SetEnabled(one);
	menu->AddItem(play);
	menu->AddSeparatorItem();
	BMenuItem* info = new BMenuItem("Get info", nullptr);
	info->SetEnabled(one);
	menu->AddItem(info);
	menu->AddItem(new BMenuItem("Change info", nullptr));
	menu->AddSeparatorItem();
	BMenuItem* remove = new BMenuItem("Remove from library", nullptr);
	remove->SetEnabled(inLibrary);
	menu->AddItem(remove);
	return menu;
}

void JBXGuiBeOSMusicSearch::ListBoxRightClick(YListBox* list)
{
	// Only the song list has a popup; right clicks on the three other lists do nothing here.
	if (list != songList || Window() == nullptr)
		return;
	BPopUpMenu* menu = BuildSearchPopup();
	BMenuItem* chosen = menu->Go(_PopupPoint(), false, true);
	YString label = chosen != nullptr ? YString(chosen->Label()) : YString("");
	delete menu;
	if (label.Length() > 0)
		on_search_popup(label);
}

void JBXGuiBeOSMusicSearch::on_search_popup(YString label)
{
	if (label == "Remove from library") {
		if (Alert("Are you sure, to remove song from the library?"))
			_RemoveFromLibrary();
	} else if (label == "Play now") {
		_PlayNow();
	} else if (label == "Get info") {
		YValidListBox* view = songList->itemView;
		// The info window follows the current row, not the selection, and the check covers a list
		// without one.
		if (view->current >= 0 && view->current < view->CountItems()) {
			JBXMusic* song = static_cast<JBXMusic*>(view->items[view->current]->data);
			if (song != nullptr)
				OpenSongInfo(song);
		}
	} else if (label == "Change info") {
		std::vector<JBXMusic*> songs = GetSelectedMusics("JBX_MSMUSICLIST");
		if (!songs.empty())
			OpenChangeInfo(songs);
	}
}

// Once shown, the window runs on its own thread and deletes itself on closing, so the returned
// pointer is good only while it stays open.
BWindow* JBXGuiBeOSMusicSearch::OpenSongInfo(JBXMusic* song)
{
	JBXBeOSMusicInfoWin* window = new JBXBeOSMusicInfoWin(this, song);
	window->Show();
	return window;
}

BWindow* JBXGuiBeOSMusicSearch::OpenChangeInfo(std::vector<JBXMusic*> songs)
{
	JBXBeOSMusicChangeInfoWin* window = new JBXBeOSMusicChangeInfoWin(this, songs);
	// Selected before Show(), while no other thread uses the window's list.
	window->SelectAllRows();
	window->Show();
	return window;
}

void JBXGuiBeOSMusicSearch::_RemoveFromLibrary()
{
	if (_db == nullptr)
		return;
	std::vector<JBXMusic*> chosen;
	std::unordered_set<JBXMusic*> leaving;
	for (YListBoxItem* row : songList->itemView->items) {
		JBXMusic* song = static_cast<JBXMusic*>(row->data);
		// insert() reports whether the song was new, so a song on two rows enters chosen once. The
		// set serves the fast lookups in the playlists, the vector keeps the row order.
		if (row->selected && song != nullptr && song->db == 1 && leaving.insert(song).second)
			chosen.push_back(song);
	}
	if (chosen.empty())
		return;

	// One pass over every playlist; rows go from last to first through the
	// list, whose handler refuses the entry that is playing.
	std::unordered_set<JBXMusic*> kept;
	if (_mp != nullptr && _mp->playlists != nullptr) {
		for (YListBoxItem* playlistRow : _mp->playlists->itemView->items) {
			JBXMPListItem* playlist = static_cast<JBXMPListItem*>(playlistRow->data);
			if (playlist == nullptr || playlist->songs == nullptr)
				continue;
			YValidListBox* view = playlist->songs->itemView;
			bool changed = false;
			for (int32 row = view->CountItems() - 1; row >= 0; row--) {
				JBXMPLItem* entry = static_cast<JBXMPLItem*>(view->items[row]->data);
				if (entry == nullptr || leaving.count(entry->music) == 0)
					continue;
				// Taken before the removal, after which the entry may no longer be used.
				JBXMusic* song = entry->music;
				// A refused row puts its song into kept, and that song then stays in the library,
				// so the playlist does not hold an entry for a removed song.
				if (view->RemoveItem((uint)row, false))
					changed = true;
				else
					kept.insert(song);
			}
			if (changed) {
				// Brings the current row back into range: with current 4 and two rows left it
				// becomes 1, and with none left -1.
				if (view->current >= view->CountItems())
					view->current = view->CountItems() - 1;
				playlist->songs->ReDraw();
			}
		}
	}
	for (JBXMusic* song : chosen) {
		if (kept.count(song) == 0)
			_db->RemoveMusic(song);
	}
	// One save and one refresh serve the whole selection.
	_db->Save();
	DatabaseUpdate();
}

void JBXGuiBeOSMusicSearch::_PlayNow()
{
	std::vector<JBXMusic*> songs = GetSelectedMusics("JBX_MSMUSICLIST");
	if (songs.empty() || _mp == nullptr || _mp->shownList == nullptr)
		return;
	JBXGuiMusicSongListBox* target = _mp->shownList;
	YValidListBox* view = target->itemView;
	// The songs go in after the last selected row, so row 2 gives position 3; without a selection
	// they go to the end of the list.
	int last = view->LastSelected();
	uint position = last < 0 ? (uint)view->CountItems() : (uint)last + 1;
	uint first = position;
	_mp->InsertSongs(target, position, songs);
	// The first inserted song is the one to play. The early return on an empty selection ensures
	// that something was inserted.
	JBXMPLItem* entry = static_cast<JBXMPLItem*>(view->items[first]->data);
	// The new entry becomes current before the loaded song is stopped and playback starts.
	_mp->ChangeCurrentMusic(entry, _mp->ListItem());
	if (_mp->player != nullptr && _mp->player->Initalized())
		_mp->Stop();
	_mp->PlayMusic(entry);
	// In shuffle mode an existing next entry is kept; otherwise the successor is chosen anew to
	// follow the song just started.
	if (_mp->shuffle != 1 || _mp->nextEntry == nullptr)
		_mp->GetNextMusic();
	target->ReDraw();
	if (_mp->playlists != nullptr)
		_mp->playlists->ReDraw();
}

bool JBXGuiBeOSMusicSearch::Quit()
{
	if (importWindow != nullptr)
		return false;
	// The rows belong to the status window's thread, so they are looked at only under its lock,
	// and the result is kept in busy for use after unlocking.
	if (statusWindow != nullptr && statusWindow->Lock()) {
		bool busy = !statusWindow->views.empty();
		statusWindow->Unlock();
		if (busy)
			return false;
	}
	// The options window is closed only when nothing stands in the way of quitting. Clearing the
	// messenger keeps the destructor from sending a second request.
	if (optionsWindow != nullptr) {
		fOptionsMessenger.SendMessage(B_QUIT_REQUESTED);
		fOptionsMessenger = BMessenger();
		optionsWindow = nullptr;
	}
	return true;
}
