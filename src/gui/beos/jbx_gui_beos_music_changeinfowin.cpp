/*
 * Edits the data of several songs at once in a window that works on copies. Each song is copied
 * into a record, the list shows one row per record, and the fields beside it load from the
 * selected rows. A changed field sends a message, whose handler writes the value to the selected
 * records and redraws their rows. The library stays untouched until the change button writes every
 * record back, refreshes the main window's views and saves the database. The library and its songs
 * are shared with the main window, so they are read and written under its lock.
 */
#include "jbx_gui_beos_music_changeinfowin.h"

#include "jbx_db_database.h"
#include "jbx_db_music.h"
#include "jbx_ft_music.h"
#include "jbx_globals.h"
#include "jbx_gui_beos_combo.h"
#include "jbx_gui_music_player.h"
#include "jbx_gui_music_playlistbox.h"
#include "jbx_gui_music_search.h"

#include <Box.h>
#include <Button.h>
#include <InterfaceDefs.h>
#include <Looper.h>
#include <TextControl.h>

#include <cstdlib>
#include <cstring>

namespace {

// Holds the main window's lock while it lives (no lock without a main
// window).
class MainWindowLock {
public:
	// fLocked is false both without a looper and when Lock() fails, so the destructor unlocks only
	// what was really taken. A looper counts nested locks of one thread, so a holder may call a
	// method that takes the lock again.
	MainWindowLock() : fLocked(_jbx_looper != nullptr && _jbx_looper->Lock()) {}
	~MainWindowLock()
	{
		if (fLocked)
			_jbx_looper->Unlock();
	}
	// A copy would unlock a second time for a single Lock().
	MainWindowLock(const MainWindowLock&) = delete;
	MainWindowLock& operator=(const MainWindowLock&) = delete;

private:
	bool fLocked;
};

YString decimal(uint32 value)
{
	YString text;
	text << (int)value;
	return text;
}

// Reads the leading decimal digits. Null, empty and negative texts all give 0: "12" gives 12, "-3"
// gives 0.
uint32 base10(const char* text)
{
	if (text == nullptr)
		return 0;
	long value = strtol(text, nullptr, 10);
	return value > 0 ? (uint32)value : 0;
}

const float kLabelGap = 5;

} // namespace

// #pragma mark - JBXMCMusic

JBXMCMusic::JBXMCMusic(JBXMusic* song)
    : tracknum(song->tracknum), discnum(song->discnum), starcount(song->starcount), music(song)
{
	fileName = song->path.FileName(false);
	title = song->title;
	version = song->version;
	// A song reaches its artist only through its album, so without an album both texts stay empty.
	if (song->album != nullptr) {
		album = song->album->name;
		if (song->album->artist != nullptr)
			artist = song->album->artist->name;
	}
	for (int i = 0; i < 3; i++) {
		if (song->genres[i] != nullptr)
			genres[i] = song->genres[i]->name;
	}
}

// Writes this record to its song and, for a file in the library, to the file's tag. Returns false
// and changes nothing when there is no database or the song's db number is below 1. The lock is
// held throughout, so the lookups and the additions that depend on them belong together.
bool JBXMCMusic::SaveData()
{
	MainWindowLock lock;
	if (_db == nullptr || music->db < 1)
		return false;

	// The artist must be settled before the album, since albums are looked up by name and artist.
	JBXArtist* newArtist = _db->FindArtist(artist);
	if (newArtist == nullptr) {
		newArtist = new JBXArtist(artist);
		_db->AddArtist(newArtist, false);
	}
	// Changing the artist moves the song to another album object instead of renaming the artist.
	// If a song on album X by A gets artist B, the album X by B is looked up, and created if
	// missing; the album X by A is not edited.
	JBXAlbum* newAlbum = _db->FindAlbum(album, newArtist);
	if (newAlbum == nullptr) {
		newAlbum = new JBXAlbum(album, newArtist, YDate(2004, 1, 1, 0, 0));
		_db->AddAlbum(newAlbum, false);
	}
	JBXGenre* newGenres[3] = {nullptr, nullptr, nullptr};
	for (int i = 0; i < 3; i++) {
		// An empty genre text that finds nothing leaves its slot null and creates no genre. Each
		// new genre is added before the next slot is looked up, so a name entered twice can be
		// found the second time.
		newGenres[i] = _db->FindGenre(genres[i]);
		if (newGenres[i] == nullptr && !genres[i].IsEmpty()) {
			newGenres[i] = new JBXGenre(genres[i]);
			_db->AddGenre(newGenres[i]);
		}
	}

	_db->ChangeMusicTitle(music, title);
	_db->ChangeMusicVersion(music, version);
	_db->ChangeMusicAlbum(music, newAlbum);
	_db->ChangeMusicTrackNum(music, tracknum);
	_db->ChangeMusicDiscNum(music, discnum);
	music->starcount = starcount;
	// All three genre slots are passed as changed, even those the user left alone.
	bool changed[3] = {true, true, true};
	_db->ChangeMusicGenre(music, newGenres, changed);

	// Only files the library keeps get the new data; a song added in place
	// elsewhere (even in a sibling directory whose name starts with the
	// library's) keeps its file as it is.
	if (_db->IsInLibrary(music->path)) {
		// Comes after the changes above, because the tag is built from the song's current fields.
		YMusicType file(music);
		file.WriteTag();
	}
	return true;
}

// #pragma mark - JBXMusicChangeList

JBXMusicChangeList::JBXMusicChangeList(YRect frame, const char* name, YHandler* handler,
                                       uint32 resizingMode)
    : YListBox(frame, name, handler, resizingMode)
{
	// The order of these calls gives the column numbers that GetColumnTitle switches on, from 0
	// for the file name to 7 for the disc. Change both together.
	itemView->AddColumn("filename", 160, true);
	itemView->AddColumn("title", 160, true);
	itemView->AddColumn("version", 60, true);
	itemView->AddColumn("artist", 100, true);
	itemView->AddColumn("album", 100, true);
	itemView->AddColumn("length", 55, true);
	itemView->AddColumn("track", 40, true);
	itemView->AddColumn("disc", 30, true);
	itemView->editable = true;
	itemView->multiSelect = true;
}

JBXMusicChangeList::~JBXMusicChangeList() {}

// Supplies the cell texts straight from the record, so an edited record only needs its row
// redrawn. Null data gives an empty text.
YString JBXMusicChangeList::GetColumnTitle(uint row, uint column, void* data)
{
	(void)row;
	const JBXMCMusic* record = static_cast<const JBXMCMusic*>(data);
	if (record == nullptr)
		return YString();
	switch (column) {
		case 0:
			return record->fileName;
		case 1:
			return record->title;
		case 2:
			return record->version;
		case 3:
			return record->artist;
		case 4:
			return record->album;
		case 5:
			// The song object outlives its removal from the library.
			return record->music->lengthText;
		case 6:
			return decimal(record->tracknum);
		case 7:
			return decimal(record->discnum);
		default:
			return YString();
	}
}

// #pragma mark - JBXBeOSMusicChangeInfoWin

JBXBeOSMusicChangeInfoWin::JBXBeOSMusicChangeInfoWin(BHandler* opener_,
                                                     std::vector<JBXMusic*> musics_)
    : BWindow(BRect(150, 150, 750, 476), "Change song informations", B_FLOATING_WINDOW_LOOK,
              B_MODAL_APP_WINDOW_FEEL, 0, B_CURRENT_WORKSPACE),
      opener(opener_), musics(std::move(musics_)), list(nullptr), view(nullptr), dataBox(nullptr),
      titleText(nullptr), versionText(nullptr), artistCombo(nullptr),
      albumCombo(nullptr), genreCombos{nullptr, nullptr, nullptr}, starCombo(nullptr),
      trackCombo(nullptr), discCombo(nullptr), cancelButton(nullptr), changeButton(nullptr)
{
	BRect bounds = Bounds();
	float W = bounds.Width();
	float H = bounds.Height();

	view = new BView(bounds, "changeinfo_view", B_FOLLOW_ALL, B_WILL_DRAW);
	view->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	AddChild(view);

	// The window is the list's handler, which is how selection changes reach ListBoxSelectChanged.
	// The list starts with an empty frame and is placed by the two calls below; later FrameResized
	// sets its width.
	list = new JBXMusicChangeList(YRect(), "change_info_list", this, 0);
	list->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	view->AddChild(list);
	list->MoveTo(5, 5);
	list->ResizeTo(W - 175, 313);

	dataBox = new BBox(BRect(W - 165, 5, W - 5, 286), "data_box", B_FOLLOW_RIGHT | B_FOLLOW_TOP);
	dataBox->SetLabel("Data");
	view->AddChild(dataBox);

	titleText = new BTextControl(BRect(5, 15, 155, 40), "title", "Title", "", new BMessage(YGCT));
	titleText->SetDivider(titleText->StringWidth("Title") + kLabelGap);
	dataBox->AddChild(titleText);
	versionText =
	    new BTextControl(BRect(5, 41, 155, 66), "version", "Version", "", new BMessage(YGCU));
	versionText->SetDivider(versionText->StringWidth("Version") + kLabelGap);
	dataBox->AddChild(versionText);

	auto combo = [this](BRect frame, const char* name, const char* label, uint32 what,
	                    bool editable) {
		// The window keeps the message alive and the combo gets only a bare pointer to it, whereas
		// the text controls take over theirs. The message stays at its address when the container
		// grows.
		fComboMessages.emplace_back(new BMessage(what));
		YCombo* made = new YCombo(frame, name, label, fComboMessages.back().get(), editable);
		dataBox->AddChild(made);
		return made;
	};
	artistCombo = combo(BRect(5, 67, 155, 92), "artist_combo", "Artist", YGCV, true);
	albumCombo = combo(BRect(5, 93, 155, 118), "album_combo", "Album", YGCW, true);
	// The rows are 26 apart: the third genre box (i = 2) spans 171 to 196, and the rating follows
	// at 197. All three share the code YGCX.
	for (int i = 0; i < 3; i++)
		genreCombos[i] =
		    combo(BRect(5, 119 + 26 * i, 155, 144 + 26 * i), "genre_combo", "Genre", YGCX, true);
	starCombo = combo(BRect(5, 197, 155, 222), "star_combo", "Rate", YGCY, false);
	for (uint32 i = 0; i <= 5; i++)
		starCombo->AddItem(decimal(i).String());
	trackCombo = combo(BRect(5, 223, 155, 248), "track_combo", "Track no.", YGCZ, false);
	for (uint32 i = 0; i <= 99; i++)
		trackCombo->AddItem(decimal(i).String());
	discCombo = combo(BRect(5, 249, 155, 274), "disc_combo", "Disc no.", YGCDisc, false);
	for (uint32 i = 0; i <= 9; i++)
		discCombo->AddItem(decimal(i).String());

	cancelButton = new BButton(BRect(W - 165, H - 30, W - 87, H - 10), "cancel_button", "Cancel",
	                           new BMessage(YGCCancel), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
	view->AddChild(cancelButton);
	changeButton = new BButton(BRect(W - 83, H - 30, W - 5, H - 10), "change_button", "Change",
	                           new BMessage(YGCChange), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
	view->AddChild(changeButton);

	// The album choices are not filled here, because they depend on the artist; on_artist_change
	// fills them.
	UpdateArtist();
	UpdateGenres();

	{
		// Songs belong to the library, so they are copied under the main window's lock. Null
		// entries are skipped and get no row.
		MainWindowLock lock;
		for (JBXMusic* song : musics) {
			if (song == nullptr)
				continue;
			fRecords.emplace_back(new JBXMCMusic(song));
		}
	}
	// The rows carry no text of their own, only a pointer to a record that fRecords owns. A record
	// must therefore stay alive as long as its row.
	for (const std::unique_ptr<JBXMCMusic>& record : fRecords)
		list->itemView->AddItem(YString(), record.get(), true);

	// Equal minimum and maximum heights leave only the width adjustable.
	SetSizeLimits(400, 5000, H, H);
}

// Members are destroyed before the BWindow base deletes its remaining views, so the list is
// deleted here by hand while fRecords still exists.
JBXBeOSMusicChangeInfoWin::~JBXBeOSMusicChangeInfoWin()
{
	// The list goes before the row records it shows.
	if (list != nullptr) {
		// Cleared first so that the list has no handler to call in this half-destroyed window.
		// RemoveSelf then detaches the list, so the base destructor does not delete it again.
		list->itemView->handler = nullptr;
		list->RemoveSelf();
		delete list;
		list = nullptr;
	}
}

// Takes the window's lock, which list operations require, so other threads may call it. Does
// nothing when the lock fails.
void JBXBeOSMusicChangeInfoWin::SelectAllRows()
{
	if (Lock()) {
		list->itemView->SelectAll();
		Unlock();
	}
}

// Gives null for a row outside the list. The change handlers use the result unchecked, because
// _EditedRows returns only rows that exist.
JBXMCMusic* JBXBeOSMusicChangeInfoWin::_Record(int32 row) const
{
	if (row < 0 || row >= list->itemView->CountItems())
		return nullptr;
	return static_cast<JBXMCMusic*>(list->itemView->items[row]->data);
}

std::vector<JBXMCMusic*> JBXBeOSMusicChangeInfoWin::_SelectedRecords() const
{
	std::vector<JBXMCMusic*> out;
	for (YListBoxItem* item : list->itemView->items) {
		if (item->selected)
			out.push_back(static_cast<JBXMCMusic*>(item->data));
	}
	return out;
}

// The rows an edit applies to, in ascending order; none when nothing is selected.
std::vector<int32> JBXBeOSMusicChangeInfoWin::_EditedRows() const
{
	std::vector<int32> rows;
	YValidListBox* items = list->itemView;
	uint selected = items->SelectCount();
	if (selected == 1) {
		// The current row can differ from the selected one. If current is 3 but only row 7 is
		// selected, the check fails and FirstSelected supplies 7.
		int32 row = items->current;
		if (row < 0 || row >= items->CountItems() || !items->items[row]->selected)
			row = items->FirstSelected();
		if (row >= 0)
			rows.push_back(row);
	} else if (selected > 1) {
		for (int32 row = 0; row < items->CountItems(); row++) {
			if (items->items[row]->selected)
				rows.push_back(row);
		}
	}
	return rows;
}

void JBXBeOSMusicChangeInfoWin::ListBoxSelectChanged(YListBox* listBox)
{
	(void)listBox;
	// Title and track number can be edited only for a single song. With nothing selected, the
	// fields keep their previous state.
	uint selected = list->itemView->SelectCount();
	if (selected == 1) {
		titleText->SetEnabled(true);
		trackCombo->SetEnabled(true);
	} else if (selected > 1) {
		titleText->SetEnabled(false);
		trackCombo->SetEnabled(false);
	}
	LoadMusics();
}

// Fills the fields from the selected records. With no selection only the choices are refreshed and
// the texts stay as they are.
void JBXBeOSMusicChangeInfoWin::LoadMusics()
{
	UpdateArtist();
	UpdateGenres();

	std::vector<JBXMCMusic*> records = _SelectedRecords();
	if (records.empty())
		return;

	// The value every selected row shares, else the empty text.
	auto shared = [&records](YString JBXMCMusic::*field) {
		// The early return above guarantees a first record. The comparison is exact, including
		// case: "live" and "Live" give an empty text.
		const YString& first = records.front()->*field;
		for (const JBXMCMusic* record : records) {
			if (strcmp((record->*field).String(), first.String()) != 0)
				return YString();
		}
		return first;
	};
	versionText->SetText(shared(&JBXMCMusic::version).String());
	artistCombo->SetText(shared(&JBXMCMusic::artist).String());
	albumCombo->SetText(shared(&JBXMCMusic::album).String());
	for (int i = 0; i < 3; i++) {
		// Genres are compared slot by slot, so the same two genres in swapped slots leave both
		// boxes empty.
		YString value = records.front()->genres[i];
		for (const JBXMCMusic* record : records) {
			if (strcmp(record->genres[i].String(), value.String()) != 0) {
				value = YString();
				break;
			}
		}
		genreCombos[i]->SetText(value.String());
	}

	if (records.size() == 1) {
		titleText->SetText(records.front()->title.String());
		trackCombo->SetText(decimal(records.front()->tracknum).String());
		starCombo->SetText(decimal(records.front()->starcount).String());
	} else {
		titleText->SetText("");
		trackCombo->SetText("0");
		starCombo->SetText("0");
	}
	discCombo->SetText(decimal(records.front()->discnum).String());
}

void JBXBeOSMusicChangeInfoWin::UpdateArtist()
{
	// FirstArtist and NextArtist walk a position kept in the database, so the lock must cover the
	// whole loop.
	MainWindowLock lock;
	artistCombo->Clear();
	if (_db == nullptr)
		return;
	_db->FirstArtist();
	bool first = true;
	while (JBXArtist* artist = _db->NextArtist()) {
		// An artist with an empty name is left out only when it comes first.
		if (!(first && artist->name.IsEmpty()))
			artistCombo->AddItem(artist->name.String());
		first = false;
	}
}

void JBXBeOSMusicChangeInfoWin::UpdateAlbum()
{
	MainWindowLock lock;
	albumCombo->Clear();
	if (_db == nullptr)
		return;
	JBXArtist* artist = _db->FindArtist(YString(artistCombo->GetText()));
	// A name the library does not know, such as one just typed, leaves the album choices empty.
	if (artist == nullptr)
		return;
	_db->FirstAlbum(artist);
	while (JBXAlbum* album = _db->NextAlbum(artist))
		albumCombo->AddItem(album->name.String());
}

void JBXBeOSMusicChangeInfoWin::UpdateGenres()
{
	MainWindowLock lock;
	for (YCombo* combo : genreCombos)
		combo->Clear();
	if (_db == nullptr)
		return;
	YRBTree<JBXGenre>* tree = _db->genres;
	for (Node<JBXGenre>* n = tree->Min(tree->root); n != nullptr; n = tree->NextItem(n)) {
		for (YCombo* combo : genreCombos)
			combo->AddItem(n->item->name.String());
	}
}

void JBXBeOSMusicChangeInfoWin::on_title_change()
{
	YString value = YString(titleText->Text()).RemoveSpace();
	for (int32 row : _EditedRows()) {
		_Record(row)->title = value;
		list->DrawItem((uint)row);
	}
}

void JBXBeOSMusicChangeInfoWin::on_version_change()
{
	YString value = YString(versionText->Text()).RemoveSpace();
	for (int32 row : _EditedRows()) {
		_Record(row)->version = value;
		list->DrawItem((uint)row);
	}
}

void JBXBeOSMusicChangeInfoWin::on_artist_change()
{
	// Refreshes the album choices for the new artist; the records' album texts are not changed.
	UpdateAlbum();
	YString value = YString(artistCombo->GetText()).RemoveSpace();
	for (int32 row : _EditedRows()) {
		_Record(row)->artist = value;
		list->DrawItem((uint)row);
	}
}

void JBXBeOSMusicChangeInfoWin::on_album_change()
{
	YString value = YString(albumCombo->GetText()).RemoveSpace();
	for (int32 row : _EditedRows()) {
		_Record(row)->album = value;
		list->DrawItem((uint)row);
	}
}

void JBXBeOSMusicChangeInfoWin::on_genre_change()
{
	YString values[3];
	// The shared message code does not tell which box changed, so all three are read and written.
	for (int i = 0; i < 3; i++)
		values[i] = YString(genreCombos[i]->GetText()).RemoveSpace();
	for (int32 row : _EditedRows()) {
		JBXMCMusic* record = _Record(row);
		for (int i = 0; i < 3; i++)
			record->genres[i] = values[i];
		list->DrawItem((uint)row);
	}
}

void JBXBeOSMusicChangeInfoWin::on_star_change()
{
	uint32 value = base10(starCombo->GetText());
	for (int32 row : _EditedRows()) {
		_Record(row)->starcount = value;
		list->DrawItem((uint)row);
	}
}

void JBXBeOSMusicChangeInfoWin::on_track_change()
{
	uint32 value = base10(trackCombo->GetText());
	for (int32 row : _EditedRows()) {
		_Record(row)->tracknum = value;
		list->DrawItem((uint)row);
	}
}

void JBXBeOSMusicChangeInfoWin::on_disc_change()
{
	uint32 value = base10(discCombo->GetText());
	for (int32 row : _EditedRows()) {
		_Record(row)->discnum = value;
		list->DrawItem((uint)row);
	}
}

// Takes the focus from a field inside the data box and tells whether it did. The focused view may
// be nested deeper, hence the walk up through the parents. A BTextControl that loses focus with an
// altered text sends its message.
bool JBXBeOSMusicChangeInfoWin::_EndTextEdit()
{
	BView* focus = CurrentFocus();
	if (focus == nullptr)
		return false;
	for (BView* v = focus; v != nullptr; v = v->Parent()) {
		if (v == dataBox) {
			focus->MakeFocus(false);
			return true;
		}
	}
	return false;
}

// Saves every row, selected or not. The views are refreshed and the database is saved once, after
// the last row.
void JBXBeOSMusicChangeInfoWin::_ChangeAll()
{
	for (int32 row = 0; row < list->itemView->CountItems(); row++)
		_Record(row)->SaveData();
	{
		MainWindowLock lock;
		if (_ms != nullptr)
			_ms->DatabaseUpdate();
		if (_mp != nullptr && _mp->shownList != nullptr)
			_mp->shownList->ReDraw();
		if (_db != nullptr)
			_db->Save();
	}
	// Called on the window's own thread, Quit does not return. The block above must end first, or
	// the main window's lock would never be released.
	Quit();
}

void JBXBeOSMusicChangeInfoWin::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case YGCT:
			on_title_change();
			break;
		case YGCU:
			on_version_change();
			break;
		case YGCV:
			on_artist_change();
			break;
		case YGCW:
			on_album_change();
			break;
		case YGCX:
			on_genre_change();
			break;
		case YGCY:
			on_star_change();
			break;
		case YGCZ:
			on_track_change();
			break;
		case YGCDisc:
			on_disc_change();
			break;
		case YGCCancel:
			// The edits live only in the records, so leaving here drops them.
			Quit();
			break;
		case YGCChange:
			// A text still being typed is confirmed first (its message goes
			// into the queue); the change then comes after it.
			if (_EndTextEdit())
				PostMessage(YGCChange);
			else
				_ChangeAll();
			break;
		default:
			BWindow::MessageReceived(message);
	}
}

void JBXBeOSMusicChangeInfoWin::FrameResized(float width, float height)
{
	BWindow::FrameResized(width, height);
	// Only the width follows the window; the list keeps its height.
	list->ResizeTo(width - 176, list->Bounds().Height());
}
