// A small program to try the widgets by hand (not the application): a list
// of 10,000 songs in columns, two lists to drag rows between, sliders, image
// buttons of the default skin, an edit field, a combo and the status window
// with two progress rows. Every event is written as one line on standard
// output, which is also how the end-to-end test follows it.
#include "jbx_globals.h"
#include "jbx_gui_beos_combo.h"
#include "jbx_gui_beos_listbox.h"
#include "jbx_gui_beos_slider.h"
#include "jbx_gui_beos_statusview.h"
#include "jbx_gui_button.h"
#include "jbx_gui_edit.h"
#include "jbx_gui_skin.h"
#include "jbx_utils_options.h"

#include <Application.h>
#include <Bitmap.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <ScrollView.h>
#include <StringView.h>
#include <View.h>
#include <Window.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Opens a window of widgets over generated songs and prints a line for what the user does with
// them. main creates the options, the application and the skin, then the windows, and blocks in
// Run until the demo window is closed. Sliders and the combo report through BMessages carrying the
// codes below; lists, buttons and the edit field call the window's handler methods; sorts and
// drops are reported by the lists themselves. All of them end in Say. List rows hold plain
// pointers to Song elements in main's vectors, so those must neither grow nor go away while the
// windows live.
const uint32 kVolumeMessage = 'dVol';
const uint32 kPositionMessage = 'dPos';
const uint32 kGenreMessage = 'dGen';

// The flush matters when output goes to a pipe: stdio would otherwise hold lines back until its
// buffer fills, and a reader would wait.
void Say(const std::string& line)
{
	std::printf("%s\n", line.c_str());
	std::fflush(stdout);
}

struct Song {
	std::string artist;
	std::string album;
	std::string title;
	int track;
};

// The seed is fixed, so every call yields the same sequence: MakeSongs(12) equals the first 12
// songs of MakeSongs(10000).
std::vector<Song> MakeSongs(int count)
{
	const char* artists[] = {"Velvet Underground", "Björk",     "Sigur Rós", "Daft Punk",
	                         "Nina Simone",        "Morricone", "Kraftwerk", "Dead Can Dance",
	                         "Ágnes Vanilla",      "abba",      "Zorán",     "Queen"};
	const char* albums[] = {"Loaded",    "Homogenic",    "Ágætis byrjun", "Discovery",
	                        "Pastel",    "The Good One", "Computerwelt",  "Aion",
	                        "Live 1985", "Gold",         "Kettő",         "Jazz"};
	const char* words[] = {"Sweet", "Jane",   "Jóga", "Svefn",          "One",        "More",
	                       "Time",  "Sinner", "Gold", "Taschenrechner", "Saltarello", "Night"};
	std::vector<Song> songs;
	unsigned seed = 12345;
	auto next = [&seed] {
		// Unsigned arithmetic wraps by definition, which the generator relies on. The upper bits
		// are used because the low ones repeat after short periods. The first draw is 21468, and
		// 21468 % 12 = 0 picks "Velvet Underground".
		seed = seed * 1103515245u + 12345u;
		return (seed >> 16) & 0x7fff;
	};
	for (int i = 0; i < count; i++) {
		Song s;
		s.artist = artists[next() % 12];
		s.album = albums[next() % 12];
		s.title = std::string(words[next() % 12]) + " " + words[next() % 12];
		s.track = (int)(next() % 20) + 1;
		songs.push_back(s);
	}
	return songs;
}

// The big list: four columns of songs, sortable by a header click.
class SongList : public YListBox {
public:
	SongList(YRect frame, const char* name, YHandler* handler)
	    : YListBox(frame, name, handler, B_FOLLOW_LEFT | B_FOLLOW_TOP_BOTTOM)
	{
	}
	// The list sorts by header clicks, so a compare answers whether a sorts
	// after b: every column sorts ascending at the first click.
	bool GetColumnCompare(int column, void* a, void* b) override
	{
		const Song* x = (const Song*)a;
		const Song* y = (const Song*)b;
		// The comparison is strict, so equal rows answer false both ways round. strcasecmp ignores
		// case for ASCII but goes by bytes: "abba" sorts before "Björk", while "Ágnes Vanilla"
		// lands after "Zorán" because its first UTF-8 byte is above every ASCII letter.
		switch (column) {
			case 0:
				return strcasecmp(x->artist.c_str(), y->artist.c_str()) > 0;
			case 1:
				return strcasecmp(x->album.c_str(), y->album.c_str()) > 0;
			case 2:
				return strcasecmp(x->title.c_str(), y->title.c_str()) > 0;
			case 3:
				// Compared as numbers, so track 9 comes before track 10.
				return x->track > y->track;
			default:
				return false;
		}
	}
	YString GetColumnTitle(uint row, uint column, void* data) override
	{
		const Song* s = (const Song*)data;
		// A row without a Song behind it gets its text from the base class.
		if (s == nullptr)
			return YListBox::GetColumnTitle(row, column, data);
		switch (column) {
			case 0:
				return YString(s->artist.c_str());
			case 1:
				return YString(s->album.c_str());
			case 2:
				return YString(s->title.c_str());
			default:
				return YString(std::to_string(s->track).c_str());
		}
	}
	// Called after every sort: say how the list is ordered now.
	void ReDraw() override
	{
		YListBox::ReDraw();
		YValidListBox* v = itemView;
		// A redraw may have other causes, such as a drop, so a line is printed only when column or
		// direction differs from the last one reported.
		if (v->sortColumn != fSaidColumn || v->sortDescending != fSaidDescending) {
			fSaidColumn = v->sortColumn;
			fSaidDescending = v->sortDescending;
			std::string first =
			    v->items.empty()
			        ? ""
			        : GetColumnTitle(0, (uint)v->sortColumn, v->items[0]->data).String();
			Say("sorted " + std::string(itemView->Name()) + " by column " +
			    std::to_string(v->sortColumn) + (v->sortDescending ? " descending" : " ascending") +
			    ", first: " + first);
		}
	}

private:
	// No column has the number -1, so a first ascending sort by column 0 still counts as a change.
	int32 fSaidColumn = -1;
	bool fSaidDescending = false;
};

// The two small lists: rows dragged from one land in the other at the row
// under the drop; rows dragged from the song list are copied in.
class DropList : public SongList {
public:
	DropList(YRect frame, const char* name, YHandler* handler) : SongList(frame, name, handler) {}
	bool OnDropText(int x, int y, YString text) override
	{
		(void)x;
		// The dragged text is the name of the source list, so list names must stay distinct. A
		// list dropped on itself matches neither pointer and is ignored.
		YListBox* from = nullptr;
		if (other != nullptr && text == other->itemView->Name())
			from = other;
		else if (songs != nullptr && text == songs->itemView->Name())
			from = songs;
		if (from == nullptr) {
			Say("drop of \"" + std::string(text.String()) + "\" ignored");
			return false;
		}
		YValidListBox* source = from->itemView;
		YValidListBox* target = itemView;
		// Negative y becomes 0 before the cast, which would otherwise make it huge; the row is
		// capped at the count, meaning append. With rows 20 high and 6 present, y = 50 gives row 2
		// and y = 500 gives 6, not 25.
		uint at = std::min((uint)std::max(y, 0) / target->itemHeight, (uint)target->CountItems());
		int moved = 0;
		for (int32 row = 0; row < source->CountItems(); row++) {
			YListBoxItem* item = source->items[row];
			if (!item->selected)
				continue;
			// Adding moved keeps the dragged rows in their source order. The new row shares the
			// Song pointer; no Song is copied.
			target->InsertItem(at + moved, item->text, item->data, false);
			moved++;
		}
		// Removal runs from the last row up because it shifts the rows behind it: going forward
		// with rows 1 and 2 selected, removing 1 would move 2 into its place and the loop would
		// step over it.
		if (from == other) {
			// Moved, not copied: the rows leave the other list.
			for (int32 row = source->CountItems() - 1; row >= 0; row--)
				if (source->items[row]->selected)
					source->RemoveItem((uint)row, false);
			// The selected rows have just left, so row 0 is selected instead, if there is one.
			if (source->CountItems() > 0) {
				source->SelectNone();
				source->Select(0, false);
			}
			from->ReDraw();
		}
		ReDraw();
		Say("moved " + std::to_string(moved) + " rows from " + source->Name() + " to " +
		    target->Name() + " (" + source->Name() + ": " + std::to_string(source->CountItems()) +
		    " rows, " + target->Name() + ": " + std::to_string(target->CountItems()) + " rows)");
		return true;
	}

	// Set by DemoWindow once all three lists exist; until then they are null, which OnDropText
	// checks for.
	YListBox* other = nullptr;
	YListBox* songs = nullptr;
};

// Two bases for two routes: BWindow receives the BMessages, YHandler the direct callbacks.
class DemoWindow : public BWindow, public YHandler {
public:
	DemoWindow(std::vector<Song>& songs, std::vector<Song>& few)
	    : BWindow(BRect(40, 40, 1039, 739), "Cantobox widgets", B_TITLED_WINDOW_LOOK,
	              B_NORMAL_WINDOW_FEEL, 0)
	{
		BView* back = new BView(Bounds(), "back", B_FOLLOW_ALL, B_WILL_DRAW);
		back->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
		AddChild(back);

		// Image buttons of the default skin.
		float x = 10;
		const char* names[][2] = {{"player_prev", "Previous"},   {"player_play", "Play"},
		                          {"player_stop", "Stop"},       {"player_next", "Next"},
		                          {"player_shuffle", "Shuffle"}, {"player_repeat", "Repeat"}};
		for (auto& n : names) {
			// A missing image drops its button without leaving a gap, since x moves only after a
			// button is added. The slider, edit field and combo are placed from the final x and
			// shift along.
			BBitmap* image = Image(n[0]);
			if (image == nullptr)
				continue;
			BRect b = image->Bounds();
			YButton* button;
			// Only the play button takes a second image, and only if the skin has one; otherwise
			// it is built like the rest.
			if (std::string(n[0]) == "player_play" && Image("player_pause") != nullptr)
				button = new YButton(BRect(x, 6, x + b.Width(), 6 + b.Height()), n[1], n[1], this,
				                     image, Image("player_pause"), nullptr, BRect());
			else
				button = new YButton(BRect(x, 6, x + b.Width(), 6 + b.Height()), n[1], n[1], this,
				                     image, nullptr, BRect());
			back->AddChild(button);
			x += b.Width() + 6;
		}

		// Sliders: a volume bar and a position bar.
		fVolume = new YSliderView(BRect(x + 10, 12, x + 160, 24), new BMessage(kVolumeMessage),
		                          YSliderView::HORIZONTAL);
		fVolume->target = this;
		fVolume->SetMaxValue(100);
		fVolume->SetValue(60);
		back->AddChild(fVolume);
		fPosition = new YSliderView(BRect(985, 50, 995, 690), new BMessage(kPositionMessage),
		                            YSliderView::VERTICAL, B_FOLLOW_RIGHT | B_FOLLOW_TOP_BOTTOM);
		fPosition->target = this;
		fPosition->SetMaxValue(1000);
		fPosition->SetValue(250);
		back->AddChild(fPosition);

		// An edit field and a combo.
		fEdit = new YEdit(BRect(x + 180, 8, x + 380, 27), "SEARCH_MSG", this);
		back->AddChild(fEdit);
		fCombo = new YCombo(BRect(x + 400, 4, x + 640, 29), "genre",
		                    "Genre:", new BMessage(kGenreMessage), true);
		for (const char* g : {"Rock", "Jazz", "Electronic", "Folk", "Classical"})
			fCombo->AddItem(g);
		back->AddChild(fCombo);

		// The big list.
		fSongs = new SongList(YRect(10, 50, 600, 640), "JBX_DEMO_SONGS", this);
		YValidListBox* v = fSongs->itemView;
		// The order of these calls sets the column numbers that SongList switches on; change both
		// together.
		v->AddColumn("Artist", 150, true);
		v->AddColumn("Album", 150, true);
		v->AddColumn("Title", 180, true);
		v->AddColumn("Track", 50, true);
		v->sortable = true;
		v->multiSelect = true;
		v->SetDND(true);
		// The loop variable must be a reference, as its address is stored in the row.
		for (Song& s : songs)
			v->AddItem(s.title.c_str(), &s, false);
		back->AddChild(fSongs);

		// Two lists to drag between.
		fLeft = new DropList(YRect(620, 50, 355, 310), "JBX_DEMO_LEFT", this);
		fRight = new DropList(YRect(620, 370, 355, 320), "JBX_DEMO_RIGHT", this);
		fLeft->other = fRight;
		fRight->other = fLeft;
		fLeft->songs = fRight->songs = fSongs;
		for (DropList* l : {fLeft, fRight}) {
			l->itemView->AddColumn("Artist", 170, true);
			l->itemView->AddColumn("Album", 150, true);
			l->itemView->multiSelect = true;
			l->itemView->SetDND(true);
			// Only these two accept drops; the song list is just a source.
			l->itemView->SetDNDReceive(true);
		}
		// Of the 12 songs, the first 6 go left and the other 6 right.
		for (size_t i = 0; i < few.size(); i++)
			(i < 6 ? fLeft : fRight)->itemView->AddItem(few[i].title.c_str(), &few[i], false);
		back->AddChild(fLeft);
		back->AddChild(fRight);
		fSongs->itemView->MakeFocus(true);
	}

	bool QuitRequested() override
	{
		// The status window would otherwise keep the application running after this one closes.
		be_app->PostMessage(B_QUIT_REQUESTED);
		return true;
	}

	void MessageReceived(BMessage* message) override
	{
		switch (message->what) {
			case kVolumeMessage:
				Say("volume " + std::to_string(fVolume->value));
				return;
			case kPositionMessage:
				Say("position " + std::to_string(fPosition->value));
				return;
			case kGenreMessage:
				Say(std::string("genre ") + fCombo->GetText());
				return;
		}
		// Everything else must reach BWindow, which handles the system's own messages.
		BWindow::MessageReceived(message);
	}

	// Handler callbacks.
	void ListBoxSelect(YListBox* list, int row, void*) override
	{
		Say(std::string("select ") + list->itemView->Name() + " " + std::to_string(row));
	}
	void ListBoxDClick(YListBox* list, int row, void*) override
	{
		Say(std::string("double click ") + list->itemView->Name() + " " + std::to_string(row));
	}
	void ListBoxRightClick(YListBox* list) override
	{
		Say(std::string("right click ") + list->itemView->Name());
	}
	void YMessageReceived(YString name, long value) override
	{
		if (name == "SEARCH_MSG")
			Say(std::string("search \"") + fEdit->Value().String() + "\"");
		else
			Say(std::string("button ") + name.String() + " " + std::to_string(value));
	}

private:
	// The bitmap still belongs to the skin, so callers must not delete it. Null means no skin or
	// no such image.
	static BBitmap* Image(const char* name)
	{
		if (_skin == nullptr)
			return nullptr;
		auto found = _skin->images.find(YString(name));
		return found != _skin->images.end() ? found->second : nullptr;
	}

	SongList* fSongs;
	DropList* fLeft;
	DropList* fRight;
	YSliderView* fVolume;
	YSliderView* fPosition;
	YEdit* fEdit;
	YCombo* fCombo;
};

} // namespace

int main(int argc, char** argv)
{
	YString start(argc > 0 && argv[0] != nullptr ? argv[0] : "");
	JBXOptions* options = new JBXOptions(start);
	BApplication* app = new BApplication("application/x-vnd.JBX.CantoboxDemo");
	JBXSkin* skin = new JBXSkin();

	std::vector<Song> songs = MakeSongs(10000);
	std::vector<Song> few = MakeSongs(12);
	DemoWindow* window = new DemoWindow(songs, few);
	window->Show();

	// The status window with two progress rows.
	BBitmap* strip = nullptr;
	auto found = skin->images.find(YString("top_back"));
	if (found != skin->images.end())
		strip = found->second;
	JBXBeOSStatusView* status = new JBXBeOSStatusView(
	    BRect(), strip, strip != nullptr ? BRect(0, 0, 0, 41) : BRect(0, 0, -1, -1));
	// The first Show starts the window's message loop; Hide then takes it off the screen.
	status->Show();
	status->Hide();
	// Below the demo window rather than over its buttons.
	if (status->Lock()) {
		status->MoveTo(40, 770);
		status->Unlock();
	}
	if (status->Lock()) {
		JBXStatusView::SView* copy = status->AddStatusView("Copy: Sweet Jane.ogg", 0, nullptr);
		status->SetStatusText(copy, "Copying 1 of 2");
		status->SetStatusValue(copy, 35);
		JBXStatusView::SView* convert = status->AddStatusView("Convert: Jóga.mp3", 3, nullptr);
		status->SetStatusText(convert, "Converting to Ogg Vorbis");
		status->SetStatusValue(convert, 80);
		status->Unlock();
	}
	// Comes after both windows and the progress rows are set up, so a reader of the output can
	// wait for it.
	Say("ready");

	app->Run();
	// Torn down in reverse order of creation, after Run has returned.
	delete app;
	delete skin;
	delete options;
	return 0;
}
