/*
 * Builds the preferences window and carries values between the global settings object _opt and the
 * controls on its two tab pages. Each page fills its controls from _opt, lets the user change them
 * freely, and writes them back in its own Save. Ok runs _Apply, which checks a changed library
 * path first and calls both Save methods only if it passes; Cancel or closing the window leaves
 * _opt as it was. The sort order lives in two list boxes that share one set of keys, and a key
 * moves from one list to the other. The helpers at the top build controls, move rows and compare
 * paths.
 */
#include "jbx_gui_beos_optionswin.h"

#include "jbx_gui_beos_listbox.h"
#include "jbx_gui_beos_messages.h"
#include "jbx_gui_skin.h"
#include "jbx_utils_options.h"

#include <Alert.h>
#include <Bitmap.h>
#include <Box.h>
#include <Button.h>
#include <CheckBox.h>
#include <Entry.h>
#include <FilePanel.h>
#include <Path.h>
#include <RadioButton.h>
#include <StorageDefs.h>
#include <TabView.h>
#include <TextControl.h>

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// Messages of the pages' own controls.
enum : uint32 {
	kSongsNothing = 'oSNo',
	kSongsEmpty = 'oSEm',
	kSongsInsert = 'oSIn',
	kSongsPlay = 'oSPl',
	kSongsOnlyWhenStopped = 'oSOw',
	kToLeft = 'oTLf',
	kToRight = 'oTRg',
	kPlaylistNothing = 'oPNo',
	kPlaylistChoice = 'oPCh',
	kPlaylistCheck = 'oPCk',
	// Both pages use this code for their own restore button. Each button targets its own page, so
	// the two do not mix.
	kRestore = 'oRst',
	kBrowse = 'oBrw',
	kPanelChoice = 'oPnl',
	kOk = 'oOk ',
	kCancel = 'oCnl',
};

// The sort keys the lists offer: the column names before "NULL".
const int kKeyCount = 8;

const char* const kRestartNote = "After change the library path you must restart Cantobox!";

// Name of the setting for one slot of the sort order: slot 3 is "GUI_SHORT_3".
YString ShortKey(int n)
{
	return YString("GUI_SHORT_") << n;
}

// The row data is the number itself, stored in the pointer value, so there is nothing to allocate
// or free and a row can be dropped at any time. Key 0 is therefore a null data pointer and must
// not be taken for "no data".
void* IndexData(int index)
{
	return reinterpret_cast<void*>(static_cast<intptr_t>(index));
}

int DataIndex(void* data)
{
	return static_cast<int>(reinterpret_cast<intptr_t>(data));
}

bool On(BControl* control)
{
	return control->Value() == B_CONTROL_ON;
}

void SetOn(BControl* control, bool on)
{
	control->SetValue(on ? B_CONTROL_ON : B_CONTROL_OFF);
}

// With what at 0 the box gets no message and clicking it reports nothing. That suits boxes no
// enabling rule depends on, whose state is only read in Save.
BCheckBox* NewCheck(BView* parent, BRect frame, const char* label, uint32 what)
{
	BCheckBox* box = new BCheckBox(frame, "dbclick", label, what ? new BMessage(what) : nullptr,
	                               B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	parent->AddChild(box);
	return box;
}

// Radio buttons with the same parent switch each other off, so buttons of one choice must be added
// to the same box and a box can hold only one such group.
BRadioButton* NewRadio(BView* parent, BRect frame, const char* name, const char* label, uint32 what)
{
	BRadioButton* button =
	    new BRadioButton(frame, name, label, new BMessage(what), B_FOLLOW_LEFT | B_FOLLOW_TOP,
	                     B_WILL_DRAW | B_NAVIGABLE);
	parent->AddChild(button);
	return button;
}

BBox* NewBox(BView* parent, BRect frame, const char* name, const char* label)
{
	BBox* box = new BBox(frame, name, B_FOLLOW_LEFT | B_FOLLOW_TOP,
	                     B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP, B_FANCY_BORDER);
	box->SetLabel(label);
	parent->AddChild(box);
	return box;
}

// Both lists get several selectable rows at once, which the move buttons rely on. The handler may
// be null; only the left list passes one.
YListBox* NewKeyList(BView* parent, const char* name, int32 left, const char* column,
                     YHandler* handler)
{
	YListBox* list =
	    new YListBox(YRect(left, 20, 120, 215), name, handler, B_FOLLOW_LEFT | B_FOLLOW_TOP);
	list->itemView->AddColumn(YString(column), 190, true);
	list->itemView->multiSelect = true;
	parent->AddChild(list);
	return list;
}

// Moves every selected row of from into to; place gives the row's position
// in to (to's row count appends).
template <typename Place> void MoveSelected(YListBox* from, YListBox* to, Place place)
{
	YValidListBox* source = from->itemView;
	YValidListBox* target = to->itemView;
	// The row number advances only past rows that stay. After a removal the next row slides into
	// the same place: with A and B selected in A, B, C, removing A at row 0 makes B row 0, and it
	// is looked at next.
	for (size_t row = 0; row < source->items.size();) {
		YListBoxItem* item = source->items[row];
		if (!item->selected) {
			row++;
			continue;
		}
		// Index and text are taken out before the row is removed, because item is not to be used
		// after that.
		int index = DataIndex(item->data);
		YString text = item->text;
		target->InsertItem(place(target, index), text, IndexData(index), true);
		// If the removal fails, the loop steps over the row; otherwise it would meet the same
		// selected row forever.
		if (!source->RemoveItem((uint)row, false))
			row++;
	}
	// Nothing stays selected (an insert into an empty list selects its
	// first row); the cursors stay on rows that exist.
	for (YValidListBox* list : {source, target}) {
		list->SelectNone();
		if (list->current >= (int32)list->items.size())
			list->current = (int32)list->items.size() - 1;
	}
	from->ReDraw();
	to->ReDraw();
}

// The path with each symbolic link of its existing part resolved, so that
// two names of one directory compare equal.
std::string Resolved(const std::string& normalized)
{
	// realpath fails on a path that does not exist yet, so names are cut off the end until the
	// rest resolves, then put back. With /link pointing to /data and nothing else there,
	// "/link/new/dir" is cut to "/link" with the tail "new/dir" and gives "/data/new/dir".
	std::string head = normalized;
	std::string tail;
	while (!head.empty()) {
		char buffer[PATH_MAX];
		if (::realpath(head.c_str(), buffer) != nullptr) {
			std::string out = buffer;
			// The root already ends in a slash; adding another would give "//name" and spoil the
			// comparison.
			if (!tail.empty())
				out += (out == "/" ? "" : "/") + tail;
			return out;
		}
		size_t slash = head.rfind('/');
		if (slash == std::string::npos)
			break;
		std::string leaf = head.substr(slash + 1);
		tail = tail.empty() ? leaf : leaf + "/" + tail;
		// Cutting "/name" leaves "/", so the root is tried too; if even that fails, head becomes
		// empty and the loop ends.
		head = slash == 0 ? (head == "/" ? "" : "/") : head.substr(0, slash);
	}
	return normalized;
}

// a lies strictly below b.
bool Below(const std::string& a, const std::string& b)
{
	// A shared prefix is not enough: "/music2" starts with "/music" but is not below it, so the
	// next character has to be a slash. The root is an exception, as its slash is part of the
	// prefix. Equal paths give false, and the length test also keeps a[b.size()] inside the
	// string.
	if (a.size() <= b.size() || a.compare(0, b.size(), b) != 0)
		return false;
	return b == "/" || a[b.size()] == '/';
}

} // namespace

// ---------------------------------------------------------------- GUI page

JBXBeOSOptionsWinGui::JBXBeOSOptionsWinGui(BRect frame)
    : BView(frame, "GUI", B_FOLLOW_ALL, B_WILL_DRAW), fMoving(false)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	float W = Bounds().right;
	float H = Bounds().bottom;

	float R = 250;
	songsBox =
	    NewBox(this, BRect(10, 10, 260, 255), "Doubleclick on songs", "Doubleclick on songs");
	songsNothing = NewCheck(songsBox, BRect(10, 25, R - 5, 50), "Do nothing", kSongsNothing);
	songsEmpty =
	    NewCheck(songsBox, BRect(10, 50, R - 5, 75), "Empty playlist and insert", kSongsEmpty);
	const char* insertLabels[4] = {"Insert first to playlist", "Insert last to playlist",
	                               "Insert before selection", "Insert after selection"};
	for (int i = 0; i < 4; i++) {
		YString name = YString("dbclick") << (i + 1);
		songsInsert[i] = NewRadio(songsBox, BRect(10, 75 + 25 * i, R - 5, 100 + 25 * i),
		                          name.String(), insertLabels[i], kSongsInsert);
	}
	songsPlay = NewCheck(songsBox, BRect(10, 190, R - 5, 215), "Play after insert", kSongsPlay);
	songsOnlyWhenStopped = NewCheck(songsBox, BRect(15, 215, R - 5, 240),
	                                "...when player is stopped", kSongsOnlyWhenStopped);

	sortBox = NewBox(this, BRect(270, 10, W - 10, 255), "sort", "Sort songs");
	// This page is passed as the handler so that ListBoxDeleted is called here. The right list
	// gets none.
	sortList = NewKeyList(sortBox, "short_list", 10, "sort", this);
	sortList->itemView->editable = true;
	columnList = NewKeyList(sortBox, "column_list", 175, "columns", nullptr);
	toLeftButton = new BButton(BRect(140, 95, 165, 120), "to_left", "<<", new BMessage(kToLeft));
	sortBox->AddChild(toLeftButton);
	toRightButton =
	    new BButton(BRect(140, 135, 165, 160), "to_right", ">>", new BMessage(kToRight));
	sortBox->AddChild(toRightButton);
	// All the keys start in the right list in ascending order, each with its index as data. Load
	// then moves the chosen ones to the left, so a key sits in one list at a time.
	for (int i = 0; i < kKeyCount; i++)
		columnList->itemView->AddItem(JBXOptionsValue::columns[i], IndexData(i), false);

	playlistBox = NewBox(this, BRect(10, 265, 260, H - 35), "DoubleClick on playlist",
	                     "Doubleclick on playlist");
	playlistNothing =
	    NewCheck(playlistBox, BRect(10, 25, R - 5, 50), "Do nothing", kPlaylistNothing);
	playlistNext = NewRadio(playlistBox, BRect(10, 50, R - 5, 75), "dbclick1",
	                        "Play this song next", kPlaylistChoice);
	playlistStartWhenStopped = NewCheck(playlistBox, BRect(15, 75, R - 5, 100),
	                                    "Start player when stopped", kPlaylistCheck);
	playlistPlay = NewRadio(playlistBox, BRect(10, 100, R - 5, 125), "dbclick2",
	                        "Play selected song", kPlaylistChoice);
	playlistOnlyWhenStopped = NewCheck(playlistBox, BRect(15, 125, R - 5, 150),
	                                   "...when player is stopped", kPlaylistCheck);

	windowBox = NewBox(this, BRect(270, 265, W - 10, H - 35), "Window", "Window");
	float wR = windowBox->Bounds().right;
	// The three window options have no message, since no other control depends on them.
	windowFullscreen = NewCheck(windowBox, BRect(10, 25, wR - 5, 50), "Start in fullscreen", 0);
	windowBorder = NewCheck(windowBox, BRect(10, 50, wR - 5, 75), "Show border after start", 0);
	windowSavePos = NewCheck(windowBox, BRect(10, 75, wR - 5, 100), "Save position on exit", 0);

	restoreButton = new BButton(BRect(5, H - 28, 100, H - 3), "restore", "Restore settings",
	                            new BMessage(kRestore), B_FOLLOW_LEFT | B_FOLLOW_BOTTOM);
	restoreButton->ResizeToPreferred();
	AddChild(restoreButton);

	// This has to come last: it sets every control and moves rows between the two lists, so all of
	// them must exist and the right list must be filled.
	Load();
}

JBXBeOSOptionsWinGui::~JBXBeOSOptionsWinGui() {}

void JBXBeOSOptionsWinGui::AllAttached()
{
	// By now the page and its children belong to the window, which a view needs before it can
	// receive messages as a target.
	BView::AllAttached();
	// Controls deep in boxes report to the page, not to the window.
	BControl* controls[] = {songsNothing,
	                        songsEmpty,
	                        songsInsert[0],
	                        songsInsert[1],
	                        songsInsert[2],
	                        songsInsert[3],
	                        songsPlay,
	                        songsOnlyWhenStopped,
	                        toLeftButton,
	                        toRightButton,
	                        playlistNothing,
	                        playlistNext,
	                        playlistStartWhenStopped,
	                        playlistPlay,
	                        playlistOnlyWhenStopped,
	                        restoreButton};
	for (BControl* control : controls)
		control->SetTarget(this);
	sortList->ResizeTo(120, 215);
	columnList->ResizeTo(120, 215);
}

// "Do nothing" greys out all the other song controls. When it is off, everything is enabled first
// and the two narrower rules then disable what their own boxes rule out, so they must run after
// the general step.
void JBXBeOSOptionsWinGui::_SongsNothingRule()
{
	bool nothing = On(songsNothing);
	songsEmpty->SetEnabled(!nothing);
	songsPlay->SetEnabled(!nothing);
	songsOnlyWhenStopped->SetEnabled(!nothing);
	for (BRadioButton* button : songsInsert)
		button->SetEnabled(!nothing);
	if (!nothing) {
		_SongsEmptyRule();
		_SongsPlayRule();
	}
}

// With the playlist emptied first, the place to insert at has no meaning, so the four choices are
// greyed out. This does not look at "Do nothing", which is why callers must apply that rule
// afterwards.
void JBXBeOSOptionsWinGui::_SongsEmptyRule()
{
	bool empty = On(songsEmpty);
	for (BRadioButton* button : songsInsert)
		button->SetEnabled(!empty);
}

void JBXBeOSOptionsWinGui::_SongsPlayRule()
{
	songsOnlyWhenStopped->SetEnabled(On(songsPlay));
}

// Works like the rule for songs: enable or disable all, then let the choice between the two radio
// buttons narrow it down.
void JBXBeOSOptionsWinGui::_PlaylistNothingRule()
{
	bool nothing = On(playlistNothing);
	playlistOnlyWhenStopped->SetEnabled(!nothing);
	playlistStartWhenStopped->SetEnabled(!nothing);
	playlistNext->SetEnabled(!nothing);
	playlistPlay->SetEnabled(!nothing);
	if (!nothing)
		_PlaylistChoiceRule();
}

// Each of the two checkboxes belongs to one radio button, so exactly one of them is enabled here.
void JBXBeOSOptionsWinGui::_PlaylistChoiceRule()
{
	bool play = On(playlistPlay);
	playlistOnlyWhenStopped->SetEnabled(play);
	playlistStartWhenStopped->SetEnabled(!play);
}

// Returns the place just after the last row with a smaller key. With keys 0, 2 and 5 on the right,
// key 3 gets place 2, between 2 and 5; an empty list or the smallest key gives 0.
uint JBXBeOSOptionsWinGui::_RightPlace(int index) const
{
	const std::vector<YListBoxItem*>& rows = columnList->itemView->items;
	uint place = 0;
	for (size_t row = 0; row < rows.size(); row++)
		if (DataIndex(rows[row]->data) < index)
			place = (uint)row + 1;
	return place;
}

// Rows are appended in the order they have on the right, not the order they were clicked:
// selecting 4 and then 1 adds 1 before 4. To get another order they must be moved one by one, as
// Load does.
void JBXBeOSOptionsWinGui::MoveToLeft()
{
	fMoving = true;
	MoveSelected(columnList, sortList,
	             [](YValidListBox* target, int) { return (uint)target->items.size(); });
	fMoving = false;
}

// The place is worked out anew for each row, since every insert shifts the rows after it. fMoving
// must be set throughout: a ListBoxDeleted call during the move would otherwise put the same key
// into the right list a second time.
void JBXBeOSOptionsWinGui::MoveToRight()
{
	fMoving = true;
	MoveSelected(sortList, columnList,
	             [this](YValidListBox*, int index) { return _RightPlace(index); });
	fMoving = false;
}

void JBXBeOSOptionsWinGui::ListBoxDeleted(YListBox* listBox, int formerRow, void* data)
{
	(void)formerRow;
	if (fMoving || listBox != sortList)
		return;
	int index = DataIndex(data);
	// The index is used to look up the column name, so a value outside the table must stop here.
	if (index < 0 || index >= kKeyCount)
		return;
	columnList->itemView->InsertItem(_RightPlace(index), JBXOptionsValue::columns[index], data,
	                                 true);
	// The insert can select a row by itself, and a later "<<" would then move a key the user never
	// picked.
	columnList->itemView->SelectNone();
	columnList->ReDraw();
}

void JBXBeOSOptionsWinGui::Load()
{
	SetOn(songsNothing, _opt->GI("GUI_DBCLICK_NOTHING") != 0);
	SetOn(songsEmpty, _opt->GI("GUI_DBCLICK_EMPTY") != 0);
	SetOn(songsPlay, _opt->GI("GUI_DBCLICK_PLAY") != 0);
	SetOn(songsOnlyWhenStopped, _opt->GI("GUI_DBCLICK_ONLY_PLAY_WHEN_STOPPED") != 0);
	// A stored value outside 0 to 3 leaves all four radio buttons off.
	int insert = _opt->GI("GUI_DBCLICK_INSERT");
	if (insert >= 0 && insert < 4)
		SetOn(songsInsert[insert], true);
	else
		for (BRadioButton* button : songsInsert)
			SetOn(button, false);
	// The order matters: the "Do nothing" rule comes last because the other two would enable
	// controls again that it has to keep grey.
	_SongsEmptyRule();
	_SongsPlayRule();
	_SongsNothingRule();

	// All keys go back to the right first, so Load gives the same result whatever the user had
	// moved before.
	sortList->itemView->SelectAll();
	MoveToRight();
	// The keys are moved singly to keep their stored order. With slots 5 and 2 the left list
	// becomes 5, 2; selecting both at once would give 2, 5. A negative slot is skipped. An index
	// that matches no row on the right, such as one stored twice, selects nothing and so moves
	// nothing.
	for (int n = 0; n < kKeyCount; n++) {
		int index = _opt->GI(ShortKey(n));
		if (index < 0)
			continue;
		YValidListBox* right = columnList->itemView;
		for (size_t row = 0; row < right->items.size(); row++)
			right->items[row]->selected = DataIndex(right->items[row]->data) == index;
		MoveToLeft();
	}

	SetOn(playlistNothing, _opt->GI("GUI_DBCLICK_PL_NOTHING") != 0);
	// Switching one radio button on switches the other off, so only one is set. Any value but 0
	// means playing the selected song.
	if (_opt->GI("GUI_DBCLICK_PL_NEXT_OR_PLAY") == 0)
		SetOn(playlistNext, true);
	else
		SetOn(playlistPlay, true);
	SetOn(playlistStartWhenStopped, _opt->GI("GUI_DBCLICK_PL_START_WHEN_STOPPED") != 0);
	SetOn(playlistOnlyWhenStopped, _opt->GI("GUI_DBCLICK_PL_ONLY_PLAY_WHEN_STOPPED") != 0);
	SetOn(windowFullscreen, _opt->GI("GUI_WINDOW_FULLSCREEN") != 0);
	SetOn(windowBorder, _opt->GI("GUI_WINDOW_BORDER") != 0);
	SetOn(windowSavePos, _opt->GI("GUI_WINDOW_SAVEPOS") != 0);
	_PlaylistNothingRule();
}

void JBXBeOSOptionsWinGui::Save()
{
	_opt->SetIntValue("GUI_DBCLICK_NOTHING", On(songsNothing));
	// Stays 0, the first choice, when no radio button is on.
	int insert = 0;
	for (int i = 0; i < 4; i++)
		if (On(songsInsert[i]))
			insert = i;
	_opt->SetIntValue("GUI_DBCLICK_INSERT", insert);
	_opt->SetIntValue("GUI_DBCLICK_EMPTY", On(songsEmpty));
	_opt->SetIntValue("GUI_DBCLICK_PLAY", On(songsPlay));
	_opt->SetIntValue("GUI_DBCLICK_ONLY_PLAY_WHEN_STOPPED", On(songsOnlyWhenStopped));

	const std::vector<YListBoxItem*>& rows = sortList->itemView->items;
	// Each filled slot also marks the following one as empty with -1, and the next round
	// overwrites that mark if there is another row. Rows 5 and 2 end as 5, 2 and then -1 in the
	// rest. With all eight keys on the left, the last round puts -1 into slot 8, which Load does
	// not read.
	for (int n = 0; n < kKeyCount; n++) {
		if ((size_t)n < rows.size()) {
			_opt->SetIntValue(ShortKey(n), DataIndex(rows[n]->data));
			_opt->SetIntValue(ShortKey(n + 1), -1);
		} else {
			_opt->SetIntValue(ShortKey(n), -1);
		}
	}

	_opt->SetIntValue("GUI_DBCLICK_PL_NOTHING", On(playlistNothing));
	_opt->SetIntValue("GUI_DBCLICK_PL_NEXT_OR_PLAY", On(playlistPlay) ? 1 : 0);
	_opt->SetIntValue("GUI_DBCLICK_PL_START_WHEN_STOPPED", On(playlistStartWhenStopped));
	_opt->SetIntValue("GUI_DBCLICK_PL_ONLY_PLAY_WHEN_STOPPED", On(playlistOnlyWhenStopped));
	_opt->SetIntValue("GUI_WINDOW_FULLSCREEN", On(windowFullscreen));
	_opt->SetIntValue("GUI_WINDOW_BORDER", On(windowBorder));
	_opt->SetIntValue("GUI_WINDOW_SAVEPOS", On(windowSavePos));
}

void JBXBeOSOptionsWinGui::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case kSongsNothing:
			_SongsNothingRule();
			break;
		case kSongsEmpty:
			_SongsEmptyRule();
			break;
		case kSongsPlay:
			_SongsPlayRule();
			break;
		// These controls change nothing else on the page; Save reads their state later.
		case kSongsInsert:
		case kSongsOnlyWhenStopped:
		case kPlaylistCheck:
			break;
		case kPlaylistNothing:
			_PlaylistNothingRule();
			break;
		case kPlaylistChoice:
			_PlaylistChoiceRule();
			break;
		case kToLeft:
			MoveToLeft();
			break;
		case kToRight:
			MoveToRight();
			break;
		// Puts the stored settings back into the controls and drops edits made since; _opt itself
		// is not changed.
		case kRestore:
			Load();
			break;
		default:
			BView::MessageReceived(message);
	}
}

// ------------------------------------------------------------ Library page

JBXBeOSOptionsWinLibrary::JBXBeOSOptionsWinLibrary(BRect frame)
    : BView(frame, "GUI", B_FOLLOW_ALL, B_WILL_DRAW), panel(nullptr)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	float H = Bounds().bottom;

	pathControl = new BTextControl(BRect(100, 35, 400, 50), "tc", "Library path",
	                               _opt->GS("music_db_dir").String(), nullptr);
	pathControl->SetDivider(pathControl->StringWidth("Library path") + 20);
	// Tall enough for the font; the top edge stays.
	float height = 0;
	pathControl->GetPreferredSize(nullptr, &height);
	if (height > pathControl->Bounds().Height())
		pathControl->ResizeTo(pathControl->Bounds().Width(), height);
	AddChild(pathControl);

	browseButton = new BButton(BRect(420, 30, 480, 50), "browse", "Browse", new BMessage(kBrowse));
	// The preferred size is only used to enlarge the button, so a small font leaves the given
	// frame as it is.
	float bw = 0, bh = 0;
	browseButton->GetPreferredSize(&bw, &bh);
	if (bh > browseButton->Bounds().Height())
		browseButton->ResizeTo(browseButton->Bounds().Width(), bh);
	if (bw > browseButton->Bounds().Width())
		browseButton->ResizeTo(bw, browseButton->Bounds().Height());
	AddChild(browseButton);

	restoreButton = new BButton(BRect(5, H - 28, 100, H - 3), "restore", "Restore settings",
	                            new BMessage(kRestore), B_FOLLOW_LEFT | B_FOLLOW_BOTTOM);
	restoreButton->ResizeToPreferred();
	AddChild(restoreButton);
}

JBXBeOSOptionsWinLibrary::~JBXBeOSOptionsWinLibrary()
{
	// The file panel is a window of its own, not a child view, so the page has to delete it. It is
	// null if Browse was never pressed.
	delete panel;
}

void JBXBeOSOptionsWinLibrary::AttachedToWindow()
{
	// Without these targets the buttons would report to the window, which handles neither Browse
	// nor Restore.
	BView::AttachedToWindow();
	browseButton->SetTarget(this);
	restoreButton->SetTarget(this);
}

void JBXBeOSOptionsWinLibrary::Load()
{
	pathControl->SetText(_opt->GS("music_db_dir").String());
}

void JBXBeOSOptionsWinLibrary::Save()
{
	_opt->SetStrValue("music_db_dir", YString(pathControl->Text()));
}

YString JBXBeOSOptionsWinLibrary::ChangedPath() const
{
	YString typed(pathControl->Text());
	YString stored = _opt->GS("music_db_dir");
	if (typed == stored)
		return YString();
	// Another spelling of the same place ("/a/b/", "/a/./b") is no change.
	bool plain = typed.StdString().find_first_of("\n\r") == std::string::npos;
	// Text with a line break skips this comparison and counts as a change, so that
	// CheckLibraryPath gets to refuse it.
	if (plain && !stored.StdString().empty() &&
	    BPath::Normalize(typed.StdString()) == BPath::Normalize(stored.StdString()))
		return YString();
	return typed;
}

// Only looks at the file system and creates nothing. The cheap tests on the text come first; the
// later steps rely on a path that is not empty and is absolute.
bool JBXBeOSOptionsWinLibrary::CheckLibraryPath(YString path, YString oldPath, YString* reason)
{
	auto refuse = [&](const char* why) {
		if (reason != nullptr)
			*reason = why;
		return false;
	};
	const std::string& text = path.StdString();
	if (text.empty())
		return refuse("the path is empty");
	if (text.find('\n') != std::string::npos || text.find('\r') != std::string::npos)
		return refuse("the path holds a line break");
	if (text.front() == ' ' || text.back() == ' ')
		return refuse("the path begins or ends with a space");
	if (text.front() != '/')
		return refuse("the path is not absolute");

	// Both paths are resolved so that a link cannot hide that one lies in the other. If /link
	// points to the old library /data/music, "/link/new" becomes "/data/music/new" and is refused.
	// Two names of the same directory pass both tests below.
	std::string wanted = Resolved(BPath::Normalize(text));
	std::string old = oldPath.StdString().empty() ? std::string()
	                                              : Resolved(BPath::Normalize(oldPath.StdString()));
	if (!old.empty() && Below(wanted, old))
		return refuse("the path lies inside the current library");
	if (!old.empty() && Below(old, wanted))
		return refuse("the path holds the current library");

	// The directory itself, or the nearest part of it that exists, which a
	// new directory is then made in.
	std::string probe = wanted;
	struct stat st;
	while (::stat(probe.c_str(), &st) != 0) {
		// Only a missing name or a file in the middle of the path leads on to the parent. Other
		// errors, such as a denied search, say nothing about what exists and end the check.
		if (errno != ENOENT && errno != ENOTDIR)
			return refuse("the path cannot be reached");
		struct stat link;
		// stat follows links and lstat does not. If only lstat succeeds, the name is taken by a
		// link whose target is missing.
		if (errno == ENOENT && ::lstat(probe.c_str(), &link) == 0)
			return refuse("the path is a link to nowhere");
		// For "/data/new/dir" with only /data present, probe goes to "/data/new" and then "/data".
		// The climb ends at "/" at the latest.
		size_t slash = probe.rfind('/');
		probe = slash == 0 ? "/" : probe.substr(0, slash);
	}
	// For "/data/file/x", where file is a plain file, the climb stops at "/data/file". Comparing
	// probe with wanted tells whether the path itself or a part of it is at fault.
	if (!S_ISDIR(st.st_mode))
		return refuse(probe == wanted ? "the path is not a directory"
		                              : "a part of the path is not a directory");
	// Making entries in a directory takes both write and search permission. AT_EACCESS tests with
	// the effective user and group, which are the ones that count when files are really created.
	if (::faccessat(AT_FDCWD, probe.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
		return refuse(probe == wanted ? "the directory is not writable"
		                              : "the directory cannot be created");
	return true;
}

void JBXBeOSOptionsWinLibrary::Draw(BRect updateRect)
{
	(void)updateRect;
	// Without the skin image only the text is drawn. Alpha mode is needed for the image's
	// transparent parts and is switched back before the text.
	if (BBitmap* warning = jbx_skin_image("warning_32")) {
		SetDrawingMode(B_OP_ALPHA);
		DrawBitmap(warning, BPoint(100, 100));
		SetDrawingMode(B_OP_COPY);
	}
	SetHighColor(0, 0, 0);
	DrawString(kRestartNote, BPoint(140, 120));
}

void JBXBeOSOptionsWinLibrary::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case kBrowse: {
			// A panel from an earlier Browse is replaced, so that the new one starts from the path
			// now in the text field.
			delete panel;
			BMessenger target(this);
			BMessage choice(kPanelChoice);
			panel = new BFilePanel(B_OPEN_PANEL, &target, nullptr, B_DIRECTORY_NODE, true, &choice,
			                       nullptr, true, true);
			// It opens beside the path shown, when that place exists.
			std::string shown = BPath::Normalize(pathControl->Text());
			// Takes the parent of the path shown: "/data/music" opens "/data". For "/music"
			// nothing is left before the slash, so the root is used.
			std::string start = shown.empty() ? std::string() : shown.substr(0, shown.rfind('/'));
			struct stat st;
			if (start.empty())
				start = "/";
			if (::stat(start.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
				panel->SetPanelDirectory(start.c_str());
			panel->Show();
			break;
		}
		case kPanelChoice:
		case B_REFS_RECEIVED: {
			entry_ref ref;
			// The panel allows several directories to be selected, but only the first one is
			// taken.
			if (message->FindRef("refs", &ref) != B_OK)
				break;
			BPath path(&ref);
			if (path.InitCheck() == B_OK && path.Path() != nullptr)
				pathControl->SetText(path.Path());
			break;
		}
		case kRestore:
			Load();
			break;
		default:
			BView::MessageReceived(message);
	}
}

// ------------------------------------------------------------------ window

JBXBeOSOptionsWin::JBXBeOSOptionsWin(BHandler* openerHandler)
    : BWindow(BRect(100, 100, 700, 625), "Preferences", B_TITLED_WINDOW_LOOK,
              B_MODAL_APP_WINDOW_FEEL, B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_AVOID_FOCUS),
      opener(openerHandler), fNotified(false)
{
	// The messenger can be tested for validity later, even if the opener has gone by then, which
	// the plain pointer cannot.
	if (opener != nullptr)
		fOpener = BMessenger(opener);

	BView* back = new BView(Bounds(), "opt_view", B_FOLLOW_ALL, B_WILL_DRAW);
	back->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	AddChild(back);
	BRect b = back->Bounds();

	tabView = new BTabView(BRect(5, 5, b.right - 5, b.bottom - 30), "tabview");
	back->AddChild(tabView);
	BRect page = tabView->ContainerView()->Bounds();
	guiPage = new JBXBeOSOptionsWinGui(page);
	libraryPage = new JBXBeOSOptionsWinLibrary(page);
	BTab* guiTab = new BTab();
	// A tab takes its label from the name of its view, so the view must be added before SetLabel.
	// Both pages start with the same name and get their own here.
	tabView->AddTab(guiPage, guiTab);
	guiTab->SetLabel("GUI");
	BTab* libraryTab = new BTab();
	tabView->AddTab(libraryPage, libraryTab);
	libraryTab->SetLabel("Library");
	tabView->Select(0);

	okButton = new BButton(BRect(b.right - 80, b.bottom - 28, b.right - 5, b.bottom - 3), "ok",
	                       "Ok", new BMessage(kOk), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
	cancelButton =
	    new BButton(BRect(b.right - 180, b.bottom - 28, b.right - 105, b.bottom - 3), "calcel",
	                "Cancel", new BMessage(kCancel), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
	okButton->ResizeToPreferred();
	cancelButton->ResizeToPreferred();
	back->AddChild(okButton);
	back->AddChild(cancelButton);
}

JBXBeOSOptionsWin::~JBXBeOSOptionsWin() {}

bool JBXBeOSOptionsWin::_Apply()
{
	YString typed(libraryPage->pathControl->Text());
	// This must be asked before libraryPage->Save, because afterwards the stored path equals the
	// typed one and no change would be seen.
	YString changed = libraryPage->ChangedPath();
	if (changed.Length() > 0) {
		YString reason;
		if (!JBXBeOSOptionsWinLibrary::CheckLibraryPath(changed, _opt->GS("music_db_dir"),
		                                                &reason)) {
			printf("ERROR: library path not changed: '%s': %s\n", typed.String(), reason.String());
			fflush(stdout);
			// Brings the "Library" page to the front, so the refused path is visible behind the
			// alert.
			tabView->Select(1);
			YString text = YString("The library path cannot be changed to \"")
			               << typed << "\": " << reason << ".";
			BAlert* alert = new BAlert("Preferences", text.String(), "Ok", nullptr, nullptr,
			                           B_WIDTH_AS_USUAL, B_WARNING_ALERT);
			alert->SetShortcut(0, B_ESCAPE);
			// Go without an argument waits until the alert is closed, and the alert then deletes
			// itself.
			alert->Go();
			return false;
		}
	}
	// Nothing is saved before this point, so a refused path also holds back the changes on the
	// "GUI" page.
	guiPage->Save();
	libraryPage->Save();
	if (changed.Length() > 0) {
		printf("The library path is now '%s'; it is used from the next start.\n", typed.String());
		fflush(stdout);
		BAlert* alert =
		    new BAlert("Preferences", "The new library path is used after a restart of Cantobox.",
		               "Ok", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
		alert->SetShortcut(0, B_ESCAPE);
		alert->Go();
	}
	return true;
}

void JBXBeOSOptionsWin::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case kOk:
			// After a refusal the window stays open with all the edits still in its controls.
			if (_Apply())
				Quit();
			break;
		case kCancel:
			Quit();
			break;
		default:
			BWindow::MessageReceived(message);
	}
}

// Agreeing here makes the close button lead to Quit without _Apply, just like Cancel.
bool JBXBeOSOptionsWin::QuitRequested()
{
	return true;
}

void JBXBeOSOptionsWin::Quit()
{
	// The opener is told first because BWindow::Quit destroys this object, and no member may be
	// used after it. The flag keeps the message from being sent twice. With no opener, or one that
	// has gone, the messenger is not valid and nothing is sent.
	if (!fNotified) {
		fNotified = true;
		if (fOpener.IsValid())
			fOpener.SendMessage(YOWQ);
	}
	BWindow::Quit();
}

// Child 0 is the background view from the constructor, which holds the tabs and both buttons.
void JBXBeOSOptionsWin::Zoom(BPoint origin, float width, float height)
{
	(void)origin;
	(void)width;
	(void)height;
	// The window keeps its size; the views are drawn again.
	if (ChildAt(0) != nullptr)
		ChildAt(0)->Invalidate();
}
