// The import window on the headless display server, on a real library in a
// temporary directory and real audio files: the enabling rules of the copy,
// convert and tag choices, an audio-CD batch, the data fields of the
// selected rows, name patterns, track numbering, adding and removing a
// pattern through its dialog and alert, and Ok and Cancel with the real
// import worker and encoders.
#include "audio_fixtures.h"
#include "headless_support.h"
#include "library_fixture.h"
#include "volume_fixture.h"

#include "jbx_db_music_import.h"
#include "jbx_ft_music.h"
#include "jbx_globals.h"
#include "jbx_gui_beos_combo.h"
#include "jbx_gui_beos_messages.h"
#include "jbx_gui_beos_music_import.h"
#include "jbx_gui_statusview.h"
#include "jbx_utils_options.h"

#include <Box.h>
#include <Button.h>
#include <CheckBox.h>
#include <Looper.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <PopUpMenu.h>
#include <TextControl.h>

#include <fileref.h>
#include <tag.h>
#include <vorbisproperties.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <sys/stat.h>

using namespace cantobox_test;

namespace {

// The opener: counts the import window's goodbyes.
class Opener : public BLooper {
public:
	Opener() : BLooper("opener") {}
	// Runs on the opener's own thread. A YIWQ message raises the count, and anything else goes on
	// to BLooper.
	void MessageReceived(BMessage* message) override
	{
		if (message->what == YIWQ)
			quits++;
		else
			BLooper::MessageReceived(message);
	}
	// Written by the looper's thread and read by the test's thread, hence atomic. Tests note the
	// value first and wait for the difference.
	std::atomic<int> quits{0};
};

// Stands in for the program around the import window: a main looper, a status looper and an
// opener, each running on its own thread. Tests drive the window with real clicks and keys through
// the helpers below, and read its fields under its lock or after Settle(), once it has handled its
// messages.
class ImportWindowTest : public LibraryTest {
protected:
	void SetUp() override
	{
		Open();
		main = new BLooper("main");
		main->Run();
		// The loopers and the status view are published through the program's globals, so they
		// must be in place before a test creates a window. TearDown() clears these globals again.
		_jbx_looper = main;
		statusLooper = new BLooper("status");
		statusLooper->Run();
		_status_view_looper = statusLooper;
		_status_view = &status;
		opener = new Opener();
		opener->Run();
		in = Outside("in");
		mkdir(in.c_str(), 0755);
	}
	// The order matters: the window goes first, then the import workers are waited for, then the
	// retired imports are freed, and only then do the globals and loopers they may use disappear.
	// Each test has to open a window, because the wait for gone fails after ten seconds otherwise.
	void TearDown() override
	{
		// Skipped when the test has closed the window itself. Such tests set window to nullptr so
		// that the stale pointer is not used here.
		if (window != nullptr && !gone.load())
			cantobox_test::Close(window);
		EXPECT_TRUE(WaitFor([this] { return gone.load(); }, 10000));
		EXPECT_TRUE(WaitFor([] { return JBXDBMusicImport::Running() == 0; }, 60000));
		JBXDBMusicImport::FreeRetired();
		_status_view = nullptr;
		_status_view_looper = nullptr;
		_jbx_looper = nullptr;
		// Quit() must be called with the looper locked and deletes the looper. That is why these
		// objects come from new, and why neither an Unlock() nor a delete follows.
		for (BLooper* l : {(BLooper*)opener, main, statusLooper}) {
			l->Lock();
			l->Quit();
		}
	}

	std::string FiltersFile() { return _opt->GS("filters_config").String(); }

	// A short WAV file in the input directory.
	void Wav(const std::string& name)
	{
		SineParams p;
		p.seconds = 1;
		ASSERT_TRUE(MakeSine(in + "/" + name, p));
	}
	// The title is the file name up to its first dot, so "x.mp3" gets the title "x".
	void Tagged(const std::string& name, const std::string& artist, const std::string& album)
	{
		SineParams p;
		p.seconds = 1;
		p.tags = {{"title", name.substr(0, name.find('.'))}, {"artist", artist}, {"album", album}};
		ASSERT_TRUE(MakeSine(in + "/" + name, p));
	}

	// The window with the input directory's files, shown.
	void OpenWindow(JBXImportSource source = JBX_IMPORT_FILES, bool withFiles = true)
	{
		// What is printed while the window is built and the files are read is dropped, to keep the
		// test log short.
		testing::internal::CaptureStdout();
		window = new JBXGuiBeOSMusicImport(source, nullptr, opener);
		// The sentinel tells through gone when the window has been destroyed. A test that opens
		// several windows must reset gone before each one, or its wait for the next window would
		// succeed at once.
		window->AddChild(new Sentinel(&gone));
		if (withFiles)
			window->AddDir(YString(in.c_str()));
		// The capture ends before the window is shown, so that a test can start one of its own
		// afterwards.
		testing::internal::GetCapturedStdout();
		window->Show();
		Settle(window);
	}
	// The index is the position in the list, and the result is the window's own object, not a
	// copy. The pointer is valid only while the window lives.
	JBXMIMusic* Row(int i)
	{
		return static_cast<JBXMIMusic*>(window->list->itemView->items[i]->data);
	}
	void Select(std::vector<int> rows)
	{
		window->Lock();
		// Cleared first, so that the given rows are the whole selection whatever was selected
		// before.
		window->list->itemView->SelectNone();
		for (int r : rows)
			window->list->itemView->Select(r, true);
		window->Unlock();
		// The data fields follow the selection, so the window gets time to refill them before a
		// test reads them.
		Settle(window);
	}
	void Post(uint32 what)
	{
		window->PostMessage(what);
		Settle(window);
	}
	// Settles the window after the click, so it must not be used on a button that closes the
	// window. Those tests call Click() directly and wait for gone.
	void ClickOn(BView* view)
	{
		Click(ScreenCenter(view));
		Settle(window);
	}
	// Types text into a text field and confirms it with Enter.
	void TypeInto(BTextControl* field, const std::string& text)
	{
		ClickOn(field->TextView());
		window->Lock();
		// With the old text selected, the first key typed replaces it instead of adding to it.
		field->TextView()->SelectAll();
		window->Unlock();
		for (char c : text)
			KeyByte(c);
		KeyByte(B_ENTER);
		Settle(window);
	}
	// The copy, convert and tag choices as text.
	std::string Choices()
	{
		// One lock around all the reads gives a consistent snapshot of the five controls.
		window->Lock();
		auto state = [](BCheckBox* box) {
			return std::string(box->Value() == B_CONTROL_ON ? "on " : "off ") +
			       (box->IsEnabled() ? "enabled" : "disabled");
		};
		bool codec = window->codecCombo->field->IsEnabled();
		bool bitrate = window->bitrateCombo->field->IsEnabled();
		// The codec and bit rate fields are expected to switch together. If only one is enabled
		// the text says "mixed", which matches no expectation and so shows up in the failure
		// message.
		std::string text = "convert " + state(window->convertCheck) + ", codecs " +
		                   (codec && bitrate     ? "enabled"
		                    : !codec && !bitrate ? "disabled"
		                                         : "mixed") +
		                   ", copy " + state(window->copyCheck) + ", save " +
		                   state(window->saveCheck);
		window->Unlock();
		return text;
	}
	// A window other than those in before that is shown and active.
	BPrivate::server_window_id
	WaitForNewWindow(const std::vector<BPrivate::server_window_id>& before)
	{
		// Stays 0 when no such window appears in time, so callers test the result against 0. The
		// list in before has to be taken ahead of the action that opens the window.
		BPrivate::server_window_id found = 0;
		WaitFor([&] {
			// Being shown is not enough: the window must also be active, since the callers go on
			// to send it keys.
			for (BPrivate::server_window_id id : Server()->StackingOrder())
				if (std::find(before.begin(), before.end(), id) == before.end() &&
				    Server()->IsShown(id) && Server()->IsActive(id))
					found = id;
			return found != 0;
		});
		return found;
	}
	// Opens the "Filter" menu with a click and chooses an item by the
	// keyboard: Up ups times from none highlighted (1: the last item;
	// separators are skipped), then Enter. The menu's window, or 0 when it
	// did not open.
	BPrivate::server_window_id ChooseFromFilterMenu(int ups)
	{
		std::vector<BPrivate::server_window_id> before = Server()->StackingOrder();
		// Only the position is read under the lock. It is released before the click, because the
		// window needs its own lock to handle the click and open the menu.
		window->Lock();
		BRect button = window->filterField->MenuFrame();
		BPoint where = window->filterField->ConvertToScreen(
		    BPoint((button.left + button.right) / 2, (button.top + button.bottom) / 2));
		window->Unlock();
		Click(where);
		BPrivate::server_window_id menu = WaitForNewWindow(before);
		if (menu == 0)
			return 0;
		// With the items "%t", "%n. %t", separator, "Add new filter", "Remove selected", one Up
		// reaches "Remove selected", two reach "Add new filter" and three reach "%n. %t".
		for (int i = 0; i < ups; i++)
			KeyByte(B_UP_ARROW);
		KeyByte(B_ENTER);
		// The menu has to be off the screen before the caller continues, or its later keys could
		// still go to the menu.
		if (!WaitFor([&] { return !Server()->IsShown(menu); })) {
			// Close it, or the window stays blocked in the menu.
			KeyByte(B_ESCAPE);
			WaitFor([&] { return !Server()->IsShown(menu); });
			ADD_FAILURE() << "the menu did not take the keys";
			return 0;
		}
		return menu;
	}
	std::string FieldLabel()
	{
		window->Lock();
		std::string label = window->filterField->MenuLabel();
		window->Unlock();
		return label;
	}
	std::vector<std::string> MenuLabels()
	{
		std::vector<std::string> labels;
		window->Lock();
		for (int32 i = 0; i < window->filterMenu->CountItems(); i++) {
			BMenuItem* item = window->filterMenu->ItemAt(i);
			// Separators are recognised by their type and written as "--", so an expected list
			// shows their place too.
			labels.push_back(dynamic_cast<BSeparatorItem*>(item) ? "--" : item->Label());
		}
		window->Unlock();
		return labels;
	}
	// Walks the library under the main looper's lock. The cursor is the caller's to delete, while
	// the songs stay the library's. An empty library gives a cursor without a node, and so an
	// empty list.
	std::vector<JBXMusic*> Songs()
	{
		std::vector<JBXMusic*> songs;
		main->Lock();
		MusicNode* cursor = Db().FirstMusic(1);
		for (; cursor->node != nullptr; Db().NextMusic(cursor))
			songs.push_back(cursor->node->item);
		delete cursor;
		main->Unlock();
		return songs;
	}

	BLooper* main = nullptr;
	BLooper* statusLooper = nullptr;
	Opener* opener = nullptr;
	JBXStatusView status;
	std::string in;
	JBXGuiBeOSMusicImport* window = nullptr;
	// Set when the window is destroyed, on whatever thread that happens, and polled by the test.
	std::atomic<bool> gone{false};
};

TEST_F(ImportWindowTest, ConvertCopyAndSaveEnableEachOtherAsClicked)
{
	Wav("a.wav");
	OpenWindow();
	EXPECT_STREQ(window->Title(), "Import files to library");
	EXPECT_EQ(Choices(),
	          "convert off enabled, codecs disabled, copy off enabled, save off enabled");
	// The steps build on each other: each starts from the state the previous one left. The clicks
	// on a disabled box, the second and the fourth, must change nothing.
	struct Step {
		const char* click;
		const char* after;
	} steps[] = {
	    {"convert", "convert on enabled, codecs enabled, copy on disabled, save on disabled"},
	    {"copy", "convert on enabled, codecs enabled, copy on disabled, save on disabled"},
	    {"convert", "convert off enabled, codecs disabled, copy on enabled, save on disabled"},
	    {"save", "convert off enabled, codecs disabled, copy on enabled, save on disabled"},
	    {"copy", "convert off enabled, codecs disabled, copy off enabled, save on enabled"},
	    {"save", "convert off enabled, codecs disabled, copy off enabled, save off enabled"},
	    {"copy", "convert off enabled, codecs disabled, copy on enabled, save on disabled"},
	};
	// Convert forces copy on and locks it. Switching convert off again leaves copy ticked but
	// free, and save stays disabled until copy is off.
	for (const Step& step : steps) {
		BCheckBox* box = std::string(step.click) == "convert" ? window->convertCheck
		                 : std::string(step.click) == "copy"  ? window->copyCheck
		                                                      : window->saveCheck;
		ClickOn(box);
		EXPECT_EQ(Choices(), step.after) << "after a click on " << step.click;
	}
}

TEST_F(ImportWindowTest, AnAudioCDWindowAlwaysConverts)
{
	// Replaces the system's mount table for this test with one that holds a single CD mount, so no
	// drive is needed.
	MountTableFixture mounts;
	std::string cd = mounts.MakeDir("disc");
	mounts.MakeDir("disc/cdda");
	mounts.MakeDir("disc/wav");
	// The numbers 11 and 0 appear again in the mount line below and tie that mount to this block
	// device.
	mounts.AddBlockDevice(11, 0, "ata/block/sr0", "1");
	mounts.WriteTable(MountTableFixture::Line(1, 11, 0, "/", cd, "ro", "cdda", "/dev/sr0"));
	SineParams p;
	p.seconds = 0.5;
	for (int i = 1; i <= 3; i++)
		ASSERT_TRUE(MakeSine(cd + "/wav/Track " + std::to_string(i) + ".wav", p));
	// No directory is added here: the window has to find the three tracks by itself through the
	// mount table.
	OpenWindow(JBX_IMPORT_AUDIOCD, false);
	EXPECT_STREQ(window->Title(), "Import audio CD to library");
	window->Lock();
	EXPECT_EQ(window->CandidateCount(), 3);
	EXPECT_STREQ(window->codecCombo->GetText(), "FFMPEG MP3 (mp3)");
	EXPECT_STREQ(window->bitrateCombo->GetText(), "160 kbit/s");
	window->Unlock();
	EXPECT_EQ(Choices(), "convert on disabled, codecs enabled, copy on disabled, save on disabled");
	// The box is disabled, so the click must leave all the choices as they were.
	ClickOn(window->convertCheck);
	EXPECT_EQ(Choices(), "convert on disabled, codecs enabled, copy on disabled, save on disabled");
	Screenshot(window, "import_audio_cd", "windows");
}

TEST_F(ImportWindowTest, TheDataFieldsShowWhatTheSelectedRowsShareAndEditThem)
{
	Tagged("x.mp3", "Same", "First");
	Tagged("y.mp3", "Same", "Second");
	Tagged("z.mp3", "Other", "First");
	// The library offers its names as choices.
	Album("", "Loose");
	Album("Same", "Old");
	Album("Zappa", "Hot");
	Genre("Rock");
	Genre("Jazz");
	OpenWindow();
	ASSERT_EQ(window->CandidateCount(), 3);

	// Rows 0 and 1 share the artist "Same" but differ in album and title, so only the artist is
	// shown.
	Select({0, 1});
	window->Lock();
	auto choices = [](YCombo* combo) {
		std::vector<std::string> labels;
		for (int32 i = 0; i < combo->popup->CountItems(); i++)
			labels.push_back(combo->popup->ItemAt(i)->Label());
		return labels;
	};
	// The album's empty artist name is not offered as a choice.
	EXPECT_EQ(choices(window->artistCombo), (std::vector<std::string>{"Same", "Zappa"}));
	// The album choices are limited to the artist in the field: "Old" belongs to "Same", while
	// "Hot" and "Loose" belong to others.
	EXPECT_EQ(choices(window->albumCombo), (std::vector<std::string>{"Old"}));
	// Rock was added first, so the expected order shows that the choices are sorted.
	for (YCombo* genre : window->genreCombos)
		EXPECT_EQ(choices(genre), (std::vector<std::string>{"Jazz", "Rock"}));
	EXPECT_STREQ(window->artistCombo->GetText(), "Same");
	EXPECT_STREQ(window->albumCombo->GetText(), "");
	EXPECT_STREQ(window->titleText->Text(), "");
	// A title and a track number belong to a single song, so both fields are locked while several
	// rows are selected.
	EXPECT_FALSE(window->titleText->IsEnabled());
	EXPECT_FALSE(window->trackCombo->field->IsEnabled());
	window->Unlock();

	// Typing an album sets it on both rows, blanks trimmed.
	TypeInto(window->albumCombo->text, "  Joint ");
	EXPECT_EQ(Row(0)->album, YString("Joint"));
	EXPECT_EQ(Row(1)->album, YString("Joint"));
	EXPECT_EQ(Row(2)->album, YString("First"));
	window->Lock();
	// The list must show the new album as well, not just hold it in the row's data.
	EXPECT_EQ(window->list->GetColumnTitle(1, 4, Row(1)), YString("Joint"));
	window->Unlock();

	// The third row has another artist, so nothing is shared any more and the artist field goes
	// empty.
	Select({0, 1, 2});
	window->Lock();
	EXPECT_STREQ(window->artistCombo->GetText(), "");
	EXPECT_FALSE(window->titleText->IsEnabled());
	window->Unlock();

	// One row: its title and track number, editable.
	Select({2});
	window->Lock();
	EXPECT_STREQ(window->titleText->Text(), "z");
	EXPECT_STREQ(window->artistCombo->GetText(), "Other");
	EXPECT_TRUE(window->titleText->IsEnabled());
	EXPECT_TRUE(window->trackCombo->field->IsEnabled());
	window->Unlock();
	TypeInto(window->titleText, "Zed");
	EXPECT_EQ(Row(2)->title, YString("Zed"));
	EXPECT_EQ(Row(1)->title, YString("y"));
	// A genre edit sets that genre only: a second genre that the rows do
	// not share (shown empty) stays as it was.
	Select({0, 1});
	// Typed in lower case on purpose: the field shows "Rock" below, the spelling the library
	// already has.
	TypeInto(window->genreCombos[0]->text, "rock");
	Select({0});
	TypeInto(window->genreCombos[1]->text, "Blues");
	Select({0, 1});
	window->Lock();
	EXPECT_STREQ(window->genreCombos[0]->GetText(), "Rock");
	EXPECT_STREQ(window->genreCombos[1]->GetText(), "");
	window->Unlock();
	TypeInto(window->genreCombos[0]->text, "Jazz");
	for (int row : {0, 1})
		EXPECT_EQ(Row(row)->genres[0], YString("Jazz")) << row;
	EXPECT_EQ(Row(0)->genres[1], YString("Blues"));
	EXPECT_EQ(Row(1)->genres[1], YString(""));
	EXPECT_EQ(Row(2)->genres[0], YString(""));
}

TEST_F(ImportWindowTest, TheMarkedPatternFillsTheSelectedRows)
{
	// The first line is the pattern marked at the start. With it "Alpha - One.wav" is split at the
	// hyphen into the artist "Alpha " and the title " One".
	WriteFile(FiltersFile(), "%a - %t\n%n - %a - %t\n");
	for (const char* name : {"Alpha - One.wav", "Beta - Two.wav", "Gamma - Three.wav"})
		Wav(name);
	OpenWindow();
	ASSERT_EQ(window->CandidateCount(), 3);
	EXPECT_EQ(MenuLabels(), (std::vector<std::string>{"%a - %t", "%n - %a - %t", "--",
	                                                  "Add new filter", "Remove selected"}));
	// Remembered before the click, to show that a row outside the selection is left alone.
	YString middleArtist = Row(1)->artist;
	Select({0, 2});
	ClickOn(window->setFromFileButton);
	// The values keep the blanks around the separator.
	EXPECT_EQ(Row(0)->artist, YString("Alpha "));
	EXPECT_EQ(Row(0)->title, YString(" One"));
	EXPECT_EQ(Row(2)->artist, YString("Gamma "));
	EXPECT_EQ(Row(2)->title, YString(" Three"));
	EXPECT_EQ(Row(1)->artist, middleArtist);
	window->Lock();
	// The two selected rows now have different artists, so the shared field is empty.
	EXPECT_STREQ(window->artistCombo->GetText(), "");
	window->Unlock();
	Select({0});
	Screenshot(window, "import_window", "windows");
}

TEST_F(ImportWindowTest, TrackNumbersFollowTheRowsOrTheSelection)
{
	for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav"})
		Wav(name);
	OpenWindow();
	ASSERT_EQ(window->CandidateCount(), 5);
	auto numbers = [this] {
		std::vector<uint32> n;
		for (int i = 0; i < 5; i++)
			n.push_back(Row(i)->tracknum);
		return n;
	};
	ClickOn(window->numberAllButton);
	EXPECT_EQ(numbers(), (std::vector<uint32>{1, 2, 3, 4, 5}));
	// Numbering the selection counts from 1 in list order and keeps the other numbers: row 1 gets
	// 1 and row 3 gets 2, so 1 2 3 4 5 becomes 1 1 3 2 5. Duplicates are accepted.
	Select({1, 3});
	ClickOn(window->numberSelectedButton);
	EXPECT_EQ(numbers(), (std::vector<uint32>{1, 1, 3, 2, 5}));
	Select({3});
	window->Lock();
	EXPECT_STREQ(window->trackCombo->GetText(), "2");
	window->Unlock();
}

TEST_F(ImportWindowTest, APatternIsAddedThroughItsDialogAndRemovedAfterTheAlert)
{
	WriteFile(FiltersFile(), "%t\n");
	Wav("a.wav");
	OpenWindow();
	// "Add new filter": the second item from the bottom.
	std::vector<BPrivate::server_window_id> before = Server()->StackingOrder();
	BPrivate::server_window_id menu = ChooseFromFilterMenu(2);
	ASSERT_NE(menu, 0u) << "the menu did not open";
	// The menu's window is added to the known ones, so that it cannot be mistaken for the dialog.
	before.push_back(menu);
	BPrivate::server_window_id dialog = WaitForNewWindow(before);
	ASSERT_NE(dialog, 0u) << "no dialog came up";
	Settle(window);
	// The field still shows the pattern, not the command.
	EXPECT_STREQ(FieldLabel().c_str(), "%t");
	BRect frame = Server()->Frame(dialog);
	// The clicks below aim at fixed offsets inside the dialog, so its size is checked first. After
	// a change of its layout the offsets have to follow.
	EXPECT_EQ(frame.Width(), 210);
	EXPECT_EQ(frame.Height(), 70);
	Click(BPoint(frame.left + 150, frame.top + 20));
	for (char c : std::string("%n. %t"))
		KeyByte(c);
	std::string shot = std::string(CANTOBOX_BINARY_DIR) + "/screenshots/windows";
	mkdir((std::string(CANTOBOX_BINARY_DIR) + "/screenshots").c_str(), 0755);
	mkdir(shot.c_str(), 0755);
	snooze(300000); // the dialog's thread draws what was typed
	Server()->WriteWindowPNG(dialog, (shot + "/new_filter.png").c_str());
	Click(BPoint(frame.left + 155, frame.top + 47)); // "Add"
	// Add works across threads, so the test waits for the file itself. The new pattern goes after
	// the existing one, each on its own line.
	ASSERT_TRUE(WaitFor([&] { return ReadFile(FiltersFile()) == "%t\n%n. %t\n"; }))
	    << ReadFile(FiltersFile());
	Settle(window);
	EXPECT_EQ(MenuLabels(), (std::vector<std::string>{"%t", "%n. %t", "--", "Add new filter",
	                                                  "Remove selected"}));
	EXPECT_FALSE(Server()->IsShown(dialog));

	// The new pattern chosen (up past the commands and the separator), then
	// removed with the last item, "Remove selected".
	ASSERT_NE(ChooseFromFilterMenu(3), 0u);
	Settle(window);
	EXPECT_STREQ(FieldLabel().c_str(), "%n. %t");
	before = Server()->StackingOrder();
	menu = ChooseFromFilterMenu(1);
	ASSERT_NE(menu, 0u);
	// As with the dialog: without the menu in the list, the wait could end on the menu instead of
	// the alert.
	before.push_back(menu);
	ASSERT_NE(WaitForNewWindow(before), 0u) << "no alert came up";
	KeyByte(B_ENTER); // "Remove"
	ASSERT_TRUE(WaitFor([&] { return ReadFile(FiltersFile()) == "%t\n"; }))
	    << ReadFile(FiltersFile());
	Settle(window);
	EXPECT_EQ(MenuLabels(),
	          (std::vector<std::string>{"%t", "--", "Add new filter", "Remove selected"}));
	// Removing the marked pattern moves the mark to the one that is left, in the field as well as
	// in currentFilter.
	EXPECT_STREQ(FieldLabel().c_str(), "%t");
	window->Lock();
	ASSERT_NE(window->currentFilter, nullptr);
	EXPECT_STREQ(window->currentFilter->Label(), "%t");
	window->Unlock();

	// The last one: the menu keeps its commands, the file is empty.
	before = Server()->StackingOrder();
	// Sent straight to the window, so there is no menu to add to before. The alert is answered
	// before the window is settled.
	window->PostMessage(YMIV);
	ASSERT_NE(WaitForNewWindow(before), 0u) << "no alert came up";
	KeyByte(B_ENTER);
	ASSERT_TRUE(WaitFor([&] { return ReadFile(FiltersFile()).empty(); }))
	    << ReadFile(FiltersFile());
	Settle(window);
	EXPECT_EQ(MenuLabels(), (std::vector<std::string>{"--", "Add new filter", "Remove selected"}));
	window->Lock();
	// With no pattern left nothing is marked, so currentFilter may be null and has to be tested
	// before use.
	EXPECT_EQ(window->currentFilter, nullptr);
	EXPECT_TRUE(window->formats.empty());
	window->Unlock();
}

TEST_F(ImportWindowTest, ThePatternDialogOutlivingItsWindowClosesQuietly)
{
	WriteFile(FiltersFile(), "%t\n");
	Wav("a.wav");
	OpenWindow();
	std::vector<BPrivate::server_window_id> before = Server()->StackingOrder();
	Post(YMIT);
	BPrivate::server_window_id dialog = WaitForNewWindow(before);
	ASSERT_NE(dialog, 0u) << "no dialog came up";
	// The window is destroyed while its dialog is still open. The dialog must then close on "Add"
	// without reaching for the window, and the typed pattern must not get into the file.
	cantobox_test::Close(window);
	window = nullptr;
	ASSERT_TRUE(gone.load());
	BRect frame = Server()->Frame(dialog);
	Click(BPoint(frame.left + 150, frame.top + 20));
	KeyByte('x');
	Click(BPoint(frame.left + 155, frame.top + 47)); // "Add"
	EXPECT_TRUE(WaitFor([&] { return !Server()->IsShown(dialog); }));
	EXPECT_EQ(ReadFile(FiltersFile()), "%t\n");
}

TEST_F(ImportWindowTest, OkImportsInPlaceOrConvertedWithTheRealEncoders)
{
	// No blanks around the hyphen, so "Band0-Opening.wav" gives exactly the artist "Band0" and the
	// title "Opening".
	WriteFile(FiltersFile(), "%a-%t\n");
	struct Case {
		const char* codec; // "" imports in place
		const char* bitrate;
		int kbits;
		const char* extension;
		JBX_MUSIC_TYPES type;
	} cases[] = {
	    {"", "", 0, "wav", JBX_MUSIC_WAV},
	    {"Vorbis OGG (ogg)", " 96 kbit/s", 96, "ogg", JBX_MUSIC_OGG},
	    {"FFMPEG MP3 (mp3)", "192 kbit/s", 192, "mp3", JBX_MUSIC_MP3},
	};
	int round = 0;
	for (const Case& c : cases) {
		SCOPED_TRACE(c.extension);
		// The counter rises after the name is made, so the first round uses the artist "Band0" and
		// the folder "in1". The artist tells the rounds apart in the shared library.
		std::string artist = "Band" + std::to_string(round++);
		// Each round its own input folder: the sources of a conversion stay
		// outside the library.
		in = Outside("in" + std::to_string(round));
		mkdir(in.c_str(), 0755);
		Wav(artist + "-Opening.wav");
		Wav(artist + "-Closing.wav");
		// Still true from the previous round's window, which would end the wait below too early.
		gone = false;
		int quits = opener->quits.load();
		OpenWindow();
		ASSERT_EQ(window->CandidateCount(), 2);
		window->Lock();
		window->list->itemView->SelectAll();
		window->Unlock();
		ClickOn(window->setFromFileButton);
		// An empty codec leaves convert off, and the files are then imported where they are.
		if (c.codec[0] != 0) {
			ClickOn(window->convertCheck);
			window->Lock();
			window->codecCombo->SetText(c.codec);
			window->bitrateCombo->SetText(c.bitrate);
			window->Unlock();
		}
		testing::internal::CaptureStdout();
		// Ok closes the window: nothing of it is touched after the click.
		Click(ScreenCenter(window->okButton));
		ASSERT_TRUE(WaitFor([this] { return gone.load(); }, 10000));
		ASSERT_TRUE(WaitFor([] { return JBXDBMusicImport::Running() == 0; }, 60000));
		testing::internal::GetCapturedStdout();
		window = nullptr;
		// Closing alone sends one goodbye, as the closing tests below show. With an import there
		// are two.
		EXPECT_TRUE(WaitFor([&] { return opener->quits.load() == quits + 2; }));

		int found = 0;
		for (JBXMusic* song : Songs()) {
			// The library keeps the songs of the earlier rounds, so they are passed over here.
			if (song->album->artist->name != YString(artist.c_str()))
				continue;
			found++;
			std::string path = song->path.text.String();
			EXPECT_EQ(path.substr(path.size() - 3), c.extension);
			EXPECT_EQ(song->type, c.type);
			struct stat st;
			EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
			if (c.codec[0] == 0) {
				// A comparison of the first characters only: the path must start with the input
				// folder, the slash included.
				EXPECT_EQ(path.compare(0, in.size() + 1, in + "/"), 0) << path;
				continue;
			}
			// A converted song must lie in the library directory, away from its source.
			EXPECT_EQ(path.compare(0, LibDir().size() + 1, LibDir() + "/"), 0) << path;
			TagLib::FileRef file(path.c_str());
			ASSERT_FALSE(file.isNull()) << path;
			EXPECT_EQ(file.tag()->artist().to8Bit(true), artist);
			EXPECT_EQ(file.tag()->title().to8Bit(true), song->title.String());
			// The chosen bit rate reached the encoder (Vorbis: its nominal rate,
			// in bit/s).
			int kbits = file.audioProperties()->bitrate();
			if (auto* vorbis = dynamic_cast<TagLib::Vorbis::Properties*>(file.audioProperties()))
				kbits = vorbis->bitrateNominal() / 1000;
			// The real rate may differ by an eighth: 12 for 96 kbit/s and 24 for 192 kbit/s.
			EXPECT_NEAR(kbits, c.kbits, c.kbits / 8) << path;
		}
		EXPECT_EQ(found, 2);
	}
	// Three rounds of two songs each, none lost or entered twice.
	EXPECT_EQ(Songs().size(), 6u);
}

TEST_F(ImportWindowTest, TheTitleNamesTheSourceAndItOpensInFront)
{
	struct Case {
		int source;
		const char* title;
	} cases[] = {
	    {3, "Import files to library"}, {4, "Import files to library"}, {1, "ERROR: unknown type"}};
	for (const Case& c : cases) {
		gone = false;
		// The cast passes plain numbers as sources. Source 1 gets the error title, yet the window
		// must still open and close normally.
		OpenWindow((JBXImportSource)c.source, false);
		EXPECT_STREQ(window->Title(), c.title);
		// It opens in front of the main window, with the focus.
		EXPECT_TRUE(WaitFor([this] { return window->IsActive(); }));
		cantobox_test::Close(window);
		window = nullptr;
		EXPECT_TRUE(gone.load());
	}
}

TEST_F(ImportWindowTest, TheListFollowsTheWindowWithinItsSizeLimits)
{
	Wav("a.wav");
	OpenWindow();
	window->Lock();
	float minWidth, maxWidth, minHeight, maxHeight;
	window->GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
	EXPECT_EQ(minWidth, 600);
	EXPECT_EQ(maxWidth, 5000);
	// The least height is not a constant: it follows the bottom of libraryBox, so the right column
	// always fits.
	EXPECT_EQ(minHeight, window->libraryBox->Frame().bottom + 40);
	EXPECT_EQ(maxHeight, 5000);
	window->Unlock();
	// The second size lies below the minimum in both directions and must be held at the limits.
	// The first and third test growing and shrinking.
	struct Case {
		float width, height;
	} cases[] = {{900, 700}, {300, 200}, {640, 480}};
	for (const Case& c : cases) {
		window->Lock();
		window->ResizeTo(c.width, c.height);
		window->Unlock();
		Settle(window);
		window->Lock();
		BRect bounds = window->Bounds();
		BRect list = window->list->Frame();
		BRect column = window->rightView->Frame();
		// One unit of slack below the minimum of 600, and likewise for the height.
		EXPECT_GE(bounds.Width(), 599);
		EXPECT_GE(bounds.bottom, window->libraryBox->Frame().bottom + 39);
		EXPECT_EQ(list.LeftTop(), BPoint(5, 100));
		// The list ends 5 units left of the right column, with a tolerance for rounding.
		EXPECT_NEAR(list.right, column.left - 5, 1.5) << c.width;
		EXPECT_NEAR(list.bottom, bounds.bottom - 10, 1.5) << c.height;
		EXPECT_NEAR(column.right, bounds.right, 1.5);
		window->Unlock();
	}
}

TEST_F(ImportWindowTest, ClosingWhileHoldingTheMainWindowDoesNotHang)
{
	Wav("a.wav");
	OpenWindow();
	int quits = opener->quits.load();
	// As a main window would that closes the import window synchronously.
	main->Lock();
	testing::internal::CaptureStdout();
	cantobox_test::Close(window);
	std::string out = testing::internal::GetCapturedStdout();
	main->Unlock();
	window = nullptr;
	EXPECT_TRUE(gone.load());
	EXPECT_NE(out.find("import window closed without refreshing the browser"), std::string::npos)
	    << out;
	EXPECT_TRUE(WaitFor([&] { return opener->quits.load() == quits + 1; }));
}

TEST_F(ImportWindowTest, AnEmptyWindowIsClosedByItsOpenerWithoutBeingShown)
{
	int quits = opener->quits.load();
	// As the browser view does on the main window's thread, that window
	// locked: nothing found, so the window is closed at once.
	main->Lock();
	testing::internal::CaptureStdout();
	window = new JBXGuiBeOSMusicImport(JBX_IMPORT_FILES, nullptr, opener);
	// Here the window is built by hand and not by OpenWindow(), which would show it.
	window->AddChild(new Sentinel(&gone));
	window->AddDir(YString(in.c_str()));
	int32 count = window->CandidateCount();
	// In the Be API a window is locked by its creating thread until its first Show(), so Quit()
	// needs no Lock() before it.
	window->Quit();
	std::string out = testing::internal::GetCapturedStdout();
	main->Unlock();
	window = nullptr;
	EXPECT_EQ(count, 0);
	EXPECT_TRUE(gone.load());
	// The notice of the previous test must not appear: with no files found there is nothing to
	// refresh.
	EXPECT_EQ(out.find("import window closed without refreshing"), std::string::npos) << out;
	EXPECT_TRUE(WaitFor([&] { return opener->quits.load() == quits + 1; }));
}

TEST_F(ImportWindowTest, CancelAndOkOnAnEmptyListImportNothing)
{
	// Cancel is tried with one file in the list, Ok with none. In both cases no import may start
	// and the library stays empty.
	struct Case {
		bool files;
		bool ok;
	} cases[] = {{true, false}, {false, true}};
	Wav("a.wav");
	for (const Case& c : cases) {
		gone = false;
		int quits = opener->quits.load();
		OpenWindow(JBX_IMPORT_FILES, c.files);
		ASSERT_EQ(window->CandidateCount(), c.files ? 1 : 0);
		// The window closes itself: nothing of it is touched after the click.
		Click(ScreenCenter(c.ok ? window->okButton : window->cancelButton));
		ASSERT_TRUE(WaitFor([this] { return gone.load(); }, 10000));
		window = nullptr;
		EXPECT_TRUE(WaitFor([&] { return opener->quits.load() > quits; }));
		EXPECT_EQ(JBXDBMusicImport::Running(), 0);
		EXPECT_TRUE(Songs().empty());
	}
}

} // namespace
