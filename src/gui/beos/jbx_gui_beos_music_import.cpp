/*
 * Builds the import window and keeps its fields and the candidate records behind the list rows in
 * step. A control's message reaches MessageReceived, which picks a handler; the handler writes the
 * field into the selected records through _Apply. The other way round, a selection change runs
 * LoadMusics, which fills the fields from those records. The drop-down lists come from the
 * library, which is read between YLock and YUnlock, and these lock the main window, not this one.
 * "Ok" hides the window and hands the chosen settings to AddMusics, while the destructor tells the
 * opener that the window is gone. A small modal dialog supplies new name patterns by message.
 */
#include "jbx_gui_beos_music_import.h"

#include "jbx_db_database.h"
#include "jbx_globals.h"
#include "jbx_gui_beos_combo.h"
#include "jbx_gui_beos_messages.h"
#include "jbx_gui_music_search.h"
#include "jbx_mc_musicconverter_new.h"

#include <Alert.h>
#include <Box.h>
#include <Button.h>
#include <CheckBox.h>
#include <InterfaceDefs.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Messenger.h>
#include <PopUpMenu.h>
#include <TextControl.h>
#include <View.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Width kept free for the right column; the constructor and FrameResized both subtract it. A
// window 600 wide leaves the list 600 - 205 - 10 = 385.
const float kRightWidth = 205;
// How long the closing window waits for the main window.
const bigtime_t kMainLockTimeout = 5000000;

// A new BView has a white background, so the panel colour is set by hand.
BView* panel_view(BRect frame, const char* name, uint32 resizingMode)
{
	BView* view = new BView(frame, name, resizingMode, B_WILL_DRAW);
	view->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	return view;
}

// The text is the menu label and also the key by which "Ok" finds the codec's index again, so both
// places must build it here.
YString codec_choice(unsigned index)
{
	return JBXCodecs[index].name + " (" + JBXCodecs[index].extension + ")";
}

// Marks the choice of a fixed combo equal to text, or none.
void set_fixed(YCombo* combo, const char* text)
{
	BMenu* menu = combo->field->Menu();
	// A number outside the menu has no item: the track combo holds 0 to 99, so for track 120 the
	// old mark is taken away instead of leaving the previous song's number marked.
	if (menu->FindItem(text) == nullptr) {
		if (BMenuItem* marked = menu->FindMarked())
			marked->SetMarked(false);
		combo->field->Invalidate();
		return;
	}
	combo->SetText(text);
}

// Null counts as empty text, and text without leading digits gives 0. Parsing stops at the first
// character that is not a digit, so "12a" gives 12.
uint32 number_of(const char* text)
{
	return (uint32)strtoul(text != nullptr ? text : "", nullptr, 10);
}

} // namespace

// #pragma mark - NewFormat

NewFormat::NewFormat(BWindow* owner_, BMessage* reply_)
    : BWindow(BRect(150, 150, 360, 220), "Add new filter", B_FLOATING_WINDOW_LOOK,
              B_MODAL_APP_WINDOW_FEEL, B_NOT_RESIZABLE),
      owner(owner_), reply(reply_), fOwner(owner_)
{
	BView* view = panel_view(Bounds(), "newfilter_view", B_FOLLOW_ALL);
	AddChild(view);
	text = new BTextControl(BRect(10, 10, 200, 30), "tc", "New filter:", "", nullptr);
	text->SetDivider(view->StringWidth("New filter:") + 10);
	view->AddChild(text);
	cancelButton = new BButton(BRect(10, 35, 100, 60), "cancel", "Cancel", new BMessage('can'));
	view->AddChild(cancelButton);
	addButton = new BButton(BRect(110, 35, 200, 60), "add", "Add", new BMessage('add'));
	view->AddChild(addButton);
	text->MakeFocus(true);
}

// The dialog owns reply from the constructor on; "Add" sends only a copy, so it can be deleted
// here on either way out.
NewFormat::~NewFormat()
{
	delete reply;
}

void NewFormat::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case 'add': {
			if (owner != nullptr && reply != nullptr) {
				// The caller's message decides what the owner receives (YMIU for the import
				// window); the typed pattern is added to the copy as "new_filter".
				BMessage copy(*reply);
				copy.AddString("new_filter", text->Text());
				fOwner.SendMessage(&copy);
			}
			// Quit called from the window's own thread deletes the window and does not return, so
			// the answer has to be sent before it.
			Quit();
			break;
		}
		case 'can':
			Quit();
			break;
		default:
			BWindow::MessageReceived(message);
	}
}

// #pragma mark - JBXGuiBeOSMusicImport

JBXGuiBeOSMusicImport::JBXGuiBeOSMusicImport(JBXImportSource kind, JBXMusicPlayer* player_,
                                             BHandler* opener_)
    // Opened by the user's own choice: it comes to the front and takes the
    // focus (a window that avoids the front would open behind the main one).
    : BWindow(BRect(100, 100, 700, 635), "JBX_BeOS_IMPORT", B_TITLED_WINDOW, 0,
              B_CURRENT_WORKSPACE),
      JBXGuiMusicImport(kind), player(player_), opener(opener_), currentFilter(nullptr)
{
	if (source == JBX_IMPORT_AUDIOCD)
		SetTitle("Import audio CD to library");
	else if (source == 3 || source == 4)
		SetTitle("Import files to library");
	else
		SetTitle("ERROR: unknown type");

	BRect bounds = Bounds();
	importView = panel_view(bounds, "import_view", B_FOLLOW_ALL);
	AddChild(importView);

	// Name patterns and track numbers.
	advancedBox =
	    new BBox(BRect(5, 7, bounds.Width() - 185 - 25, 95), "advanced_box", B_FOLLOW_LEFT_RIGHT);
	advancedBox->SetLabel("Advanced");
	importView->AddChild(advancedBox);
	// Radio mode moves the mark to whatever item is picked, and that includes the two commands
	// below the patterns. This is why the handlers of those commands mark currentFilter again.
	filterMenu = new BPopUpMenu("Filter", true, true);
	filterField = new BMenuField(BRect(5, 20, 200, 40), "filter", "Filter", filterMenu);
	filterField->SetDivider(advancedBox->StringWidth("Filter") + 10);
	advancedBox->AddChild(filterField);
	setFromFileButton =
	    new BButton(BRect(35, 45, 150, 60), "setfromfile", "Set to selected", new BMessage(YMIO));
	advancedBox->AddChild(setFromFileButton);
	numberAllButton =
	    new BButton(BRect(215, 20, 370, 40), "lntotn_button", "No to tracknum", new BMessage(YMIQ));
	advancedBox->AddChild(numberAllButton);
	numberSelectedButton = new BButton(BRect(215, 50, 370, 70), "lnototno_button",
	                                   "Selected No to tracknum", new BMessage(YMIR));
	advancedBox->AddChild(numberSelectedButton);

	// The candidates.
	importView->AddChild(list);
	list->MoveTo(5, 100);
	list->ResizeTo(bounds.Width() - kRightWidth - 10, bounds.Height() - 110);

	// The right column.
	rightView = panel_view(BRect(bounds.right - kRightWidth, 0, bounds.right, bounds.bottom),
	                       "right_view", B_FOLLOW_RIGHT | B_FOLLOW_TOP_BOTTOM);
	importView->AddChild(rightView);

	convertBox = new BBox(BRect(10, 5, 200, 85), "convert_box");
	convertCheck = new BCheckBox(BRect(0, 0, 60, 25), "copy_check", "Convert", new BMessage(YMIC));
	// Wide enough for its label in our font.
	float checkWidth, checkHeight;
	convertCheck->GetPreferredSize(&checkWidth, &checkHeight);
	if (checkWidth > convertCheck->Bounds().Width())
		convertCheck->ResizeTo(checkWidth, convertCheck->Bounds().Height());
	// The check box itself serves as the label of the box, so it sits in the border above the two
	// combos it switches.
	convertBox->SetLabel(convertCheck);
	rightView->AddChild(convertBox);
	codecCombo = new YCombo(BRect(5, 20, 185, 45), "codec", "Codec", new BMessage(YMIF), false);
	// The codec table ends at the entry with an empty name; the loop under "Ok" relies on the same
	// end mark.
	for (unsigned i = 0; JBXCodecs[i].name.Length() > 0; i++)
		codecCombo->AddItem(codec_choice(i).String());
	codecCombo->SetText(codec_choice(0).String());
	codecCombo->SetEnabled(false);
	convertBox->AddChild(codecCombo);
	bitrateCombo =
	    new YCombo(BRect(5, 46, 185, 66), "bitrate", "Bitrate", new BMessage(YMIG), false);
	for (unsigned i = 0; i < JBX_BITRATES_COUNT; i++)
		bitrateCombo->AddItem(JBXBitrates[i].text.String());
	bitrateCombo->SetText("160 kbit/s");
	bitrateCombo->SetEnabled(false);
	convertBox->AddChild(bitrateCombo);

	float top = convertBox->Frame().bottom + 10;
	dataBox = new BBox(BRect(10, top, 200, top + 250), "data_box");
	dataBox->SetLabel("Data");
	rightView->AddChild(dataBox);
	titleText = new BTextControl(BRect(5, 15, 185, 40), "title", "Title", "", new BMessage(YMID));
	titleText->SetDivider(dataBox->StringWidth("Title") + 5);
	dataBox->AddChild(titleText);
	versionText =
	    new BTextControl(BRect(5, 41, 185, 66), "version", "Version", "", new BMessage(YMIE));
	versionText->SetDivider(dataBox->StringWidth("Version") + 5);
	dataBox->AddChild(versionText);
	artistCombo = new YCombo(BRect(5, 67, 185, 92), "artist", "Artist", new BMessage(YMIH), true);
	dataBox->AddChild(artistCombo);
	albumCombo = new YCombo(BRect(5, 93, 185, 118), "album", "Album", new BMessage(YMII), true);
	dataBox->AddChild(albumCombo);
	for (int i = 0; i < 3; i++) {
		BMessage* changed = new BMessage(YMIJ);
		// The three genre combos share one message code; this field tells on_genre_change which of
		// them was edited.
		changed->AddInt32("genre", i);
		genreCombos[i] =
		    new YCombo(BRect(5, 119 + 26 * i, 185, 144 + 26 * i), "genre", "Genre", changed, true);
		dataBox->AddChild(genreCombos[i]);
	}
	trackCombo =
	    new YCombo(BRect(5, 197, 185, 222), "track", "Track no.", new BMessage(YMIK), false);
	for (int i = 0; i < 100; i++)
		trackCombo->AddItem(YString(i, 0).String());
	trackCombo->SetText("0");
	dataBox->AddChild(trackCombo);
	discCombo = new YCombo(BRect(5, 223, 185, 248), "disc", "Disc no.", new BMessage(YMIL), false);
	for (int i = 0; i < 10; i++)
		discCombo->AddItem(YString(i, 0).String());
	discCombo->SetText("0");
	dataBox->AddChild(discCombo);

	top = dataBox->Frame().bottom + 10;
	libraryBox = new BBox(BRect(10, top, 200, top + 70), "library_box");
	libraryBox->SetLabel("Library");
	rightView->AddChild(libraryBox);
	saveCheck = new BCheckBox(BRect(5, 15, 185, 40), "settag_check", "Save data to file",
	                          new BMessage(YMIM));
	libraryBox->AddChild(saveCheck);
	copyCheck =
	    new BCheckBox(BRect(5, 41, 185, 66), "settag_check", "Copy to library", new BMessage(YMIN));
	libraryBox->AddChild(copyCheck);

	float height = rightView->Bounds().Height();
	float width = rightView->Bounds().Width();
	cancelButton = new BButton(BRect(10, height - 30, width / 2 - 5, height - 10), "cancel_button",
	                           "Cancel", new BMessage(YMIW), B_FOLLOW_LEFT | B_FOLLOW_BOTTOM);
	rightView->AddChild(cancelButton);
	okButton = new BButton(BRect(width / 2 + 5, height - 30, width - 10, height - 10), "ok_button",
	                       "Ok", new BMessage(YMIX), B_FOLLOW_LEFT | B_FOLLOW_BOTTOM);
	rightView->AddChild(okButton);

	UpdateFormat();
	UpdateArtist();
	UpdateGenres();

	// CD tracks are always converted.
	if (source == JBX_IMPORT_AUDIOCD) {
		// SetValue sends no message, so _ConvertChanged has to be called by hand to enable the
		// codec and bitrate combos and to force copying and saving.
		convertCheck->SetValue(B_CONTROL_ON);
		convertCheck->SetEnabled(false);
		_ConvertChanged();
	}

	// The boxes end at 85 + 10 + 250 + 10 + 70 = 425, which makes the least height 465. The
	// buttons follow the bottom edge and start 30 above it, at 435, so they stay clear of the
	// library box.
	float minHeight = libraryBox->Frame().bottom + 40;
	ResizeTo(600, minHeight);
	SetSizeLimits(600, 5000, minHeight, 5000);
}

// Runs while the child views still exist, since BWindow deletes them only afterwards. The list has
// to leave the view tree here, or it would be deleted along with it, and the combos can still be
// reached to free their messages.
JBXGuiBeOSMusicImport::~JBXGuiBeOSMusicImport()
{
	// A thread that holds the main window and waits for this window to go
	// (closing it synchronously) would wait for ever on a plain Lock: after
	// a while the refresh is left to the opener.
	if (_jbx_looper != nullptr && _jbx_looper->LockWithTimeout(kMainLockTimeout) == B_OK) {
		if (_ms != nullptr)
			_ms->DatabaseUpdate();
		_Tell(YIWQ);
		_jbx_looper->Unlock();
	} else {
		if (_jbx_looper != nullptr) {
			printf("WARNING: import window closed without refreshing the browser: the main "
			       "window is busy\n");
			fflush(stdout);
		}
		_Tell(YIWQ);
	}
	// The batch frees the list with the candidates still in it.
	if (list != nullptr)
		list->RemoveSelf();
	// A combo does not own its message.
	for (YCombo* combo : {codecCombo, bitrateCombo, artistCombo, albumCombo, genreCombos[0],
	                      genreCombos[1], genreCombos[2], trackCombo, discCombo}) {
		delete combo->message;
		// The combo lives on until the view tree is deleted, so it must not keep a pointer to the
		// freed message.
		combo->message = nullptr;
	}
}

int32 JBXGuiBeOSMusicImport::CandidateCount()
{
	return list->itemView->CountItems();
}

void JBXGuiBeOSMusicImport::_Tell(uint32 what)
{
	if (opener == nullptr)
		return;
	// Says which window goes: a late word from an earlier window must not
	// end the opener's record of a newer one.
	BMessage message(what);
	// The class has more than one base, so the address is taken as that of the BWindow part; a
	// receiver must compare it with a BWindow pointer. When this is sent from the destructor the
	// pointer is good for comparing only.
	message.AddPointer("window", static_cast<BWindow*>(this));
	BMessenger(opener).SendMessage(&message);
}

// The opener need not be told here, because the destructor sends YIWQ however the window ends.
bool JBXGuiBeOSMusicImport::QuitRequested()
{
	return true;
}

// For closing the window from outside. Quit needs the window locked and takes the lock away with
// the window, so no Unlock follows. The destructor sends YIWQ too, so the opener can get it twice
// for the same window.
void JBXGuiBeOSMusicImport::YQuit()
{
	_Tell(YIWQ);
	if (Lock())
		Quit();
}

// Locks the main window, which guards the library. Looper locks nest, but each YLock needs its
// YUnlock on the same thread. Without a main window both do nothing.
void JBXGuiBeOSMusicImport::YLock()
{
	if (_jbx_looper != nullptr)
		_jbx_looper->Lock();
}

void JBXGuiBeOSMusicImport::YUnlock()
{
	if (_jbx_looper != nullptr)
		_jbx_looper->Unlock();
}

void JBXGuiBeOSMusicImport::FrameResized(float width, float height)
{
	// Same sums as in the constructor: at the least size of 600 by 465 the list becomes 385 by
	// 355. The right column needs no code, as it follows the window by its resizing mode.
	list->ResizeTo(width - kRightWidth - 10, height - 110);
	list->MoveTo(5, 100);
}

// Pairs each selected candidate with its row index, in list order; _Apply needs the index to
// redraw the row. Rows without data are left out. The indexes hold only as long as the rows do not
// move.
std::vector<std::pair<uint, JBXMIMusic*>> JBXGuiBeOSMusicImport::_Selected()
{
	std::vector<std::pair<uint, JBXMIMusic*>> selected;
	const std::vector<YListBoxItem*>& rows = list->itemView->items;
	for (size_t i = 0; i < rows.size(); i++)
		if (rows[i]->selected && rows[i]->data != nullptr)
			selected.emplace_back((uint)i, static_cast<JBXMIMusic*>(rows[i]->data));
	return selected;
}

void JBXGuiBeOSMusicImport::ListBoxSelectChanged(YListBox* changed)
{
	if (changed != list)
		return;
	size_t count = _Selected().size();
	// Title and track number belong to a single song, so they are closed to editing for several
	// rows. With nothing selected both stay as they were.
	if (count == 1) {
		titleText->SetEnabled(true);
		trackCombo->SetEnabled(true);
	} else if (count > 1) {
		titleText->SetEnabled(false);
		trackCombo->SetEnabled(false);
	}
	LoadMusics();
}

void JBXGuiBeOSMusicImport::LoadMusics()
{
	// The lists are refilled on each selection change, so they follow changes in the library. This
	// comes before the texts are set because it clears the combos, and it happens even when
	// nothing is selected.
	UpdateArtist();
	UpdateGenres();
	std::vector<std::pair<uint, JBXMIMusic*>> selected = _Selected();
	if (selected.empty())
		return;
	// A field shows what every selected candidate shares.
	auto shared = [&](auto field) {
		// Compares each selected row with the first one: artists "A", "A", "B" give an empty
		// field, "A", "A" give "A".
		YString value = field(selected.front().second);
		for (const auto& s : selected)
			if (field(s.second) != value)
				return YString("");
		return value;
	};
	versionText->SetText(shared([](JBXMIMusic* c) { return c->version; }).String());
	artistCombo->SetText(shared([](JBXMIMusic* c) { return c->artist; }).String());
	// Has to stand between the two SetText calls: it looks up the albums of the artist just shown,
	// and it clears the combo that the album is then written to.
	UpdateAlbum();
	albumCombo->SetText(shared([](JBXMIMusic* c) { return c->album; }).String());
	for (int i = 0; i < 3; i++)
		genreCombos[i]->SetText(shared([i](JBXMIMusic* c) { return c->genres[i]; }).String());
	if (selected.size() == 1) {
		titleText->SetText(selected.front().second->title.String());
		set_fixed(trackCombo, YString((int)selected.front().second->tracknum, 0).String());
	} else {
		titleText->SetText("");
		set_fixed(trackCombo, "0");
	}
	set_fixed(discCombo, YString((int)selected.front().second->disc, 0).String());
}

void JBXGuiBeOSMusicImport::UpdateArtist()
{
	artistCombo->Clear();
	if (_db == nullptr)
		return;
	YLock();
	// The position of the walk is kept in _db, not here, so the lock is held from FirstArtist to
	// the last NextArtist.
	_db->FirstArtist();
	bool first = true;
	while (JBXArtist* artist = _db->NextArtist()) {
		// Only a nameless artist at the very start of the walk is left out of the list.
		if (!(first && artist->name.Length() == 0))
			artistCombo->AddItem(artist->name.String());
		first = false;
	}
	YUnlock();
}

void JBXGuiBeOSMusicImport::UpdateAlbum()
{
	albumCombo->Clear();
	if (_db == nullptr)
		return;
	YLock();
	// Offers only the albums of the artist now in the artist combo. For a name the library does
	// not know, the list stays empty.
	if (JBXArtist* artist = _db->FindArtist(YString(artistCombo->GetText()))) {
		_db->FirstAlbum(artist);
		while (JBXAlbum* album = _db->NextAlbum(artist))
			albumCombo->AddItem(album->name.String());
	}
	YUnlock();
}

void JBXGuiBeOSMusicImport::UpdateGenres()
{
	for (YCombo* combo : genreCombos)
		combo->Clear();
	if (_db == nullptr)
		return;
	YLock();
	// Walks the genre tree from its smallest node upwards, giving each genre to all three combos.
	for (Node<JBXGenre>* n = _db->genres->Min(_db->genres->root); n != nullptr;
	     n = _db->genres->NextItem(n))
		for (YCombo* combo : genreCombos)
			combo->AddItem(n->item->name.String());
	YUnlock();
}

void JBXGuiBeOSMusicImport::UpdateFormat()
{
	// RemoveItem only detaches an item, so it is deleted here. The rest move up, which makes index
	// 0 right each time until patterns, separator and commands are gone.
	while (filterMenu->CountItems() > 0)
		delete filterMenu->RemoveItem((int32)0);
	// It pointed at one of the items just deleted. The loop sets it to the first pattern, so a
	// rebuild after adding a pattern goes back to the first one; with no patterns it stays null.
	currentFilter = nullptr;
	for (const YString& pattern : formats) {
		BMenuItem* item = new BMenuItem(pattern.String(), new BMessage(YMIS));
		item->SetTarget(this);
		filterMenu->AddItem(item);
		if (currentFilter == nullptr) {
			currentFilter = item;
			item->SetMarked(true);
		}
	}
	filterMenu->AddSeparatorItem();
	BMenuItem* add = new BMenuItem("Add new filter", new BMessage(YMIT));
	add->SetTarget(this);
	filterMenu->AddItem(add);
	BMenuItem* remove = new BMenuItem("Remove selected", new BMessage(YMIV));
	remove->SetTarget(this);
	filterMenu->AddItem(remove);
	filterField->Invalidate();
}

// Runs change on the record of each selected row and redraws just that row. With nothing selected
// it does nothing.
template <typename F> void JBXGuiBeOSMusicImport::_Apply(F change)
{
	for (const auto& s : _Selected()) {
		change(s.second);
		list->DrawItem(s.first);
	}
}

void JBXGuiBeOSMusicImport::on_title_change()
{
	YString value = YString(titleText->Text()).RemoveSpace();
	// The title belongs to one song.
	if (_Selected().size() == 1)
		_Apply([&](JBXMIMusic* c) { c->title = value; });
}

void JBXGuiBeOSMusicImport::on_version_change()
{
	YString value = YString(versionText->Text()).RemoveSpace();
	_Apply([&](JBXMIMusic* c) { c->version = value; });
}

void JBXGuiBeOSMusicImport::on_artist_change()
{
	// UpdateAlbum clears the album combo, so its text is saved first and put back afterwards.
	// Editing the artist thus offers new albums but leaves the album field and the records' albums
	// alone.
	YString album = albumCombo->GetText();
	UpdateAlbum();
	albumCombo->SetText(album.String());
	YString value = YString(artistCombo->GetText()).RemoveSpace();
	_Apply([&](JBXMIMusic* c) { c->artist = value; });
}

void JBXGuiBeOSMusicImport::on_album_change()
{
	YString value = YString(albumCombo->GetText()).RemoveSpace();
	_Apply([&](JBXMIMusic* c) { c->album = value; });
}

// A value of 0 to 2 writes that one genre into the selected records; a negative value writes all
// three.
void JBXGuiBeOSMusicImport::on_genre_change(int which)
{
	// Only the edited genre: the others may show "" for rows that differ.
	for (int i = 0; i < 3; i++) {
		if (which >= 0 && which != i)
			continue;
		YString value = YString(genreCombos[i]->GetText()).RemoveSpace();
		_Apply([&](JBXMIMusic* c) { c->genres[i] = value; });
	}
}

void JBXGuiBeOSMusicImport::on_track_change()
{
	uint32 value = number_of(trackCombo->GetText());
	if (_Selected().size() == 1)
		_Apply([&](JBXMIMusic* c) { c->tracknum = value; });
}

void JBXGuiBeOSMusicImport::on_disc_change()
{
	uint32 value = number_of(discCombo->GetText());
	_Apply([&](JBXMIMusic* c) { c->disc = value; });
}

// Converting implies copying, so "Copy to library" is switched on and locked. Switching "Convert"
// off unlocks it but leaves it ticked. _CopyChanged comes last because it reads the copy box as
// set here.
void JBXGuiBeOSMusicImport::_ConvertChanged()
{
	bool convert = convertCheck->Value() == B_CONTROL_ON;
	codecCombo->SetEnabled(convert);
	bitrateCombo->SetEnabled(convert);
	if (convert) {
		copyCheck->SetValue(B_CONTROL_ON);
		saveCheck->SetValue(B_CONTROL_ON);
	}
	copyCheck->SetEnabled(!convert);
	_CopyChanged();
}

void JBXGuiBeOSMusicImport::_CopyChanged()
{
	bool copy = copyCheck->Value() == B_CONTROL_ON;
	// Copying writes the data into the copies anyway.
	if (copy)
		saveCheck->SetValue(B_CONTROL_ON);
	// Unticking the copy box only unlocks "Save data to file"; its tick stays until the user
	// removes it.
	saveCheck->SetEnabled(!copy);
}

void JBXGuiBeOSMusicImport::_NumberRows(bool selectedOnly)
{
	const std::vector<YListBoxItem*>& rows = list->itemView->items;
	uint32 number = 1;
	for (size_t i = 0; i < rows.size(); i++) {
		if (rows[i]->data == nullptr)
			continue;
		if (selectedOnly && !rows[i]->selected)
			continue;
		// With selectedOnly the selected rows are counted through: rows 2, 4 and 5 get 1, 2 and 3.
		// Otherwise a row gets its place in the list, so row 5 gets 5 even if a row above it has
		// no data and was skipped.
		static_cast<JBXMIMusic*>(rows[i]->data)->tracknum = selectedOnly ? number++ : (uint32)i + 1;
	}
	list->ReDraw();
	LoadMusics();
}

void JBXGuiBeOSMusicImport::_RemoveFilter()
{
	if (currentFilter == nullptr)
		return;
	// Picking "Remove selected" moved the mark onto that command, so it is put back on the pattern
	// that is about to go.
	currentFilter->SetMarked(true);
	BAlert* alert = new BAlert("remove_format", "Are you sure?", "Cancel", "Remove", nullptr,
	                           B_WIDTH_AS_USUAL, B_INFO_ALERT);
	// Go waits for a button and returns its index: 0 for "Cancel", 1 for "Remove". The alert
	// deletes itself, so the pointer must not be used afterwards.
	if (alert->Go() == 1) {
		// Copied now because the label text belongs to the item deleted two lines on, and it is
		// still needed to find the pattern in formats.
		YString label = currentFilter->Label();
		filterMenu->RemoveItem(currentFilter);
		delete currentFilter;
		currentFilter = nullptr;
		for (size_t i = 0; i < formats.size(); i++) {
			if (formats[i] == label) {
				formats.erase(formats.begin() + (long)i);
				// Stops after one match, so if the same pattern was added twice, one entry
				// remains.
				break;
			}
		}
		// Item 0 is a pattern only while formats has entries; without them the separator stands
		// first.
		if (!formats.empty()) {
			currentFilter = filterMenu->ItemAt(0);
			currentFilter->SetMarked(true);
		}
		filterField->Invalidate();
		SaveFormat();
	}
	Activate();
}

void JBXGuiBeOSMusicImport::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case YMIC:
			_ConvertChanged();
			break;
		case YMIN:
			_CopyChanged();
			break;
		// Nothing to do at once: these choices are read from the controls at "Ok".
		case YMIF:
		case YMIG:
		case YMIM:
			break;
		case YMID:
			on_title_change();
			break;
		case YMIE:
			on_version_change();
			break;
		case YMIH:
			on_artist_change();
			break;
		case YMII:
			on_album_change();
			break;
		case YMIJ: {
			int32 which = -1;
			// A missing or out-of-range index becomes -1, so genreCombos is never indexed by a bad
			// value and all three genres are written.
			if (message->FindInt32("genre", &which) != B_OK || which < 0 || which > 2)
				which = -1;
			on_genre_change(which);
			break;
		}
		case YMIK:
			on_track_change();
			break;
		case YMIL:
			on_disc_change();
			break;
		case YMIO: {
			BMenuItem* marked = filterMenu->FindMarked();
			if (marked != nullptr) {
				// The menu item holds only its text, so the index that SetSelectedFromFormat needs
				// is found by comparing labels.
				YString label = marked->Label();
				for (size_t i = 0; i < formats.size(); i++)
					if (formats[i] == label)
						SetSelectedFromFormat((unsigned)i);
			}
			list->ReDraw();
			LoadMusics();
			break;
		}
		case YMIQ:
			_NumberRows(false);
			break;
		case YMIR:
			_NumberRows(true);
			break;
		case YMIS:
			currentFilter = filterMenu->FindMarked();
			break;
		case YMIT: {
			if (currentFilter != nullptr) {
				currentFilter->SetMarked(true);
				filterField->Invalidate();
			}
			// The dialog takes over the YMIU message and runs in its own thread. Show does not
			// wait for an answer; a new pattern arrives later as the YMIU case below.
			NewFormat* dialog = new NewFormat(this, new BMessage(YMIU));
			dialog->Show();
			break;
		}
		case YMIU: {
			const char* pattern = nullptr;
			// An empty pattern would not survive the filters file.
			if (message->FindString("new_filter", &pattern) == B_OK && pattern != nullptr &&
			    YString(pattern).RemoveSpace().Length() > 0) {
				formats.push_back(YString(pattern));
				SaveFormat();
				UpdateFormat();
			}
			Activate();
			break;
		}
		case YMIV:
			_RemoveFilter();
			break;
		case YMIW:
			Quit();
			break;
		case YMIX: {
			// The window is hidden, not closed, so its controls can still be read below.
			Hide();
			// Turns the combo's text back into an index into JBXCodecs; if no entry matches, it
			// stays at 0. The bitrate below is found the same way.
			unsigned codec = 0;
			YString codecText = codecCombo->GetText();
			for (unsigned i = 0; JBXCodecs[i].name.Length() > 0; i++)
				if (codec_choice(i) == codecText) {
					codec = i;
					break;
				}
			unsigned bitrate = 0;
			YString bitrateText = bitrateCombo->GetText();
			for (unsigned i = 0; i < JBX_BITRATES_COUNT; i++)
				if (JBXBitrates[i].text == bitrateText) {
					bitrate = i;
					break;
				}
			AddMusics(copyCheck->Value() == B_CONTROL_ON, convertCheck->Value() == B_CONTROL_ON,
			          saveCheck->Value() == B_CONTROL_ON, codec, bitrate);
			break;
		}
		default:
			BWindow::MessageReceived(message);
	}
}
