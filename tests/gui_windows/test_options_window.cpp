// The preferences window on the headless display server, over a real
// library in a temporary home: the controls start from the settings, "Ok"
// writes the settings of the two pages and "Cancel" nothing, "Restore
// settings", the enabling rules, the sort-key lists, "Browse", the check of
// a new library path, and the closing message to the opener.
#include "audio_fixtures.h"
#include "headless_support.h"
#include "library_fixture.h"

#include "jbx_gui_beos_listbox.h"
#include "jbx_gui_beos_messages.h"
#include "jbx_gui_beos_optionswin.h"
#include "jbx_gui_skin.h"
#include "jbx_utils_options.h"

#include <Box.h>
#include <Button.h>
#include <CheckBox.h>
#include <FilePanel.h>
#include <RadioButton.h>
#include <TabView.h>
#include <TextControl.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace cantobox_test;

namespace {

// Kept as a map, so two snapshots of the file compare equal whatever the order of their lines.
// Values stay text, as in the file: "0" and "-1", not numbers.
typedef std::map<std::string, std::string> Settings;

// The settings file as key=value pairs.
Settings FileSettings()
{
	Settings out;
	std::istringstream in(ReadFile(_rootconfig.String()));
	std::string line;
	while (std::getline(in, line)) {
		// The first '=' splits the line, so a value may hold more of them: "a=b=c" gives key "a"
		// and value "b=c". Lines without '=' are skipped, and of a repeated key the last value
		// stays.
		size_t eq = line.find('=');
		if (eq != std::string::npos)
			out[line.substr(0, eq)] = line.substr(eq + 1);
	}
	return out;
}

// Texts of a list's rows from top to bottom. They are copied under the window's lock, because the
// window's thread changes the list; the caller can then compare them without holding it.
std::vector<std::string> Rows(BWindow* window, YListBox* list)
{
	std::vector<std::string> out;
	window->Lock();
	for (YListBoxItem* row : list->itemView->items)
		out.push_back(row->text.String());
	window->Unlock();
	return out;
}

// The test runs in its own thread beside the windows' threads. So input goes through the display
// server, Settle follows before a result is read, and controls are read or set under the window's
// lock. That lock must be free again before a click, or the window could not handle it.
class OptionsWindowTest : public LibraryTest {
protected:
	void SetUp() override
	{
		fOptions->SetStrValue("ShareDir", YString(CANTOBOX_BINARY_DIR) << "/share/jbx/");
		// Both paths are set before the library is opened. This value is also what the path field
		// has to show later, and the library that CheckLibraryPath compares against is the same
		// directory.
		fOptions->SetStrValue("music_db_dir", YString(LibDir().c_str()));
		Open();
		// One real song in the library's tree, so that the library has an
		// artist directory below it.
		std::string artistDir = LibDir() + "/Queen";
		mkdir(artistDir.c_str(), 0755);
		SineParams sine;
		sine.seconds = 0.5;
		sine.tags = {{"artist", "Queen"}, {"title", "Song"}};
		std::string error;
		ASSERT_TRUE(MakeSine(artistDir + "/Song.ogg", sine, &error)) << error;
		ASSERT_NE(Song(Album("Queen", "Album"), "Song", artistDir + "/Song.ogg"), nullptr);

		// The skin's output is captured so that it stays out of the test's log. The pointer is not
		// kept here; TearDown deletes the skin through the global _skin.
		testing::internal::CaptureStdout();
		new JBXSkin();
		testing::internal::GetCapturedStdout();
		opener = new RecordingWindow(BRect(20, 20, 219, 119), "opener");
		opener->Show();
		Settle(opener);
	}
	void TearDown() override
	{
		// A test may end with the preferences window open. It goes before the opener, which it
		// reports to, and the skin goes last, when no window is left to draw with it. Once `gone`
		// is set the window has deleted itself and the pointer must not be used.
		if (window != nullptr && !gone)
			cantobox_test::Close(window);
		cantobox_test::Close(opener);
		delete _skin;
		_skin = nullptr;
	}

	// The window as the browser view opens it: built with the opener's
	// window locked, then shown.
	JBXBeOSOptionsWin* OpenWindow()
	{
		opener->Lock();
		window = new JBXBeOSOptionsWin(opener);
		gone = false;
		opener->Unlock();
		window->Show();
		Settle(window);
		// Each window has its own pages, so these pointers are renewed at every opening. Those of
		// an earlier window are no longer valid after it has closed.
		gui = window->guiPage;
		library = window->libraryPage;
		return window;
	}
	void ClickView(BView* view)
	{
		Click(ScreenCenter(view));
		Settle(window);
	}
	// Clicks a row of a list (selecting only it).
	void ClickRow(YListBox* list, int row)
	{
		// Rows count from 0 and the click goes to the middle of the row, in whole pixels: with a
		// height of 17, row 2 is hit at 2 * 17 + 17 / 2 = 42. The row has to be in the visible
		// part of the list.
		window->Lock();
		YValidListBox* items = list->itemView;
		BPoint p = items->ConvertToScreen(
		    BPoint(20, (float)(row * (int)items->itemHeight + (int)items->itemHeight / 2)));
		window->Unlock();
		Click(p);
		Settle(window);
	}
	void SelectTab(int32 index)
	{
		// TabFrame is in the tab view's coordinates, hence the conversion to the screen. Index 0
		// is the page with the click, list and window settings, index 1 the Library page.
		window->Lock();
		BRect tab = window->tabView->TabFrame(index);
		BPoint p = window->tabView->ConvertToScreen(
		    BPoint((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2));
		window->Unlock();
		Click(p);
		Settle(window);
	}
	bool Enabled(BControl* control)
	{
		window->Lock();
		bool on = control->IsEnabled();
		window->Unlock();
		return on;
	}
	bool IsOn(BControl* control)
	{
		window->Lock();
		bool on = control->Value() == B_CONTROL_ON;
		window->Unlock();
		return on;
	}
	// Presses a button that ends the window and waits until it is gone.
	bool CloseBy(BView* button)
	{
		// The YOWQ message at the opener is the sign that the window has closed. An old one still
		// counted would end the wait at once, so a test that opens several windows calls
		// opener->Clear() in between. After a timeout `gone` stays false and TearDown closes the
		// window.
		Click(ScreenCenter(button));
		gone = WaitFor([&] { return opener->Count(YOWQ) > 0; });
		return gone;
	}
	// The active window, read under the display server's lock.
	static BPrivate::server_window_id Active()
	{
		// The lock is held just for this one read, so WaitFor can poll it without holding up the
		// server.
		std::lock_guard<std::mutex> guard(Server()->Mutex());
		return Server()->ActiveWindow();
	}
	// Presses "Ok" while the path shown will bring an alert: waits for the
	// alert (the active window then), answers it with Enter, and returns
	// what the window printed meanwhile.
	std::string OkWithAlert()
	{
		// Capturing starts before the click, since the text is printed while the click is being
		// handled.
		testing::internal::CaptureStdout();
		BPrivate::server_window_id before = Active();
		Click(ScreenCenter(window->okButton));
		// The alert is recognised by exclusion: some window is active that was not active before
		// and is neither the preferences window nor the opener. Without an alert no Enter is sent,
		// as it would land in whichever window has the focus.
		bool shown = WaitFor([&] {
			BPrivate::server_window_id now = Active();
			return now != 0 && now != before && now != window->ServerWindow() &&
			       now != opener->ServerWindow();
		});
		EXPECT_TRUE(shown) << "no alert came up";
		if (shown)
			KeyByte(B_ENTER);
		return testing::internal::GetCapturedStdout();
	}

	// Plain pointers that own nothing: a BWindow deletes itself when it quits, and the pages go
	// with their window.
	RecordingWindow* opener = nullptr;
	JBXBeOSOptionsWin* window = nullptr;
	JBXBeOSOptionsWinGui* gui = nullptr;
	JBXBeOSOptionsWinLibrary* library = nullptr;
	bool gone = false;
};

} // namespace

TEST_F(OptionsWindowTest, ControlsStartFromTheSettings)
{
	// In the second case the keys read 6, -1, 3, 6, 42, -1, -1. 6 is Rate and 3 is Version; -1 is
	// skipped, the second 6 is a repeat and 42 lies outside the table, which leaves Rate and
	// Version. The other six names stand in the right list in table order.
	struct Case {
		const char* what;
		Settings settings;
		std::vector<std::string> left, right;
	} cases[] = {
	    {"defaults",
	     {},
	     {"Artist", "Album", "DiscNum", "TrackNum", "Title", "Version"},
	     {"Rate", "Length"}},
	    {"a negative key is skipped, reading goes on; a key given twice counts once",
	     {{"GUI_SHORT_0", "6"},
	      {"GUI_SHORT_1", "-1"},
	      {"GUI_SHORT_2", "3"},
	      {"GUI_SHORT_3", "6"},
	      {"GUI_SHORT_4", "42"},
	      {"GUI_SHORT_5", "-1"},
	      {"GUI_SHORT_6", "-1"},
	      {"GUI_DBCLICK_NOTHING", "1"},
	      {"GUI_DBCLICK_EMPTY", "1"},
	      {"GUI_DBCLICK_INSERT", "1"},
	      {"GUI_DBCLICK_PLAY", "1"},
	      {"GUI_DBCLICK_ONLY_PLAY_WHEN_STOPPED", "1"},
	      {"GUI_DBCLICK_PL_NOTHING", "1"},
	      {"GUI_DBCLICK_PL_NEXT_OR_PLAY", "0"},
	      {"GUI_DBCLICK_PL_START_WHEN_STOPPED", "1"},
	      {"GUI_DBCLICK_PL_ONLY_PLAY_WHEN_STOPPED", "1"},
	      {"GUI_WINDOW_FULLSCREEN", "1"},
	      {"GUI_WINDOW_BORDER", "0"},
	      {"GUI_WINDOW_SAVEPOS", "0"}},
	     {"Rate", "Version"},
	     {"Artist", "Album", "Title", "TrackNum", "DiscNum", "Length"}},
	};
	// The settings stay set from one case to the next, so the case with the defaults has to run
	// first. Leaving by Cancel keeps the window from changing them in between.
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		for (const auto& kv : c.settings)
			_opt->SetStrValue(YString(kv.first.c_str()), YString(kv.second.c_str()));
		OpenWindow();
		EXPECT_EQ(Rows(window, gui->sortList), c.left);
		EXPECT_EQ(Rows(window, gui->columnList), c.right);
		// Compares with the stored setting instead of a fixed value, so the same checks serve the
		// defaults and the changed settings. Any value but 0 counts as on.
		auto expect = [&](BControl* control, const char* key) {
			EXPECT_EQ(IsOn(control), _opt->GI(key) != 0) << key;
		};
		expect(gui->songsNothing, "GUI_DBCLICK_NOTHING");
		expect(gui->songsEmpty, "GUI_DBCLICK_EMPTY");
		expect(gui->songsPlay, "GUI_DBCLICK_PLAY");
		expect(gui->songsOnlyWhenStopped, "GUI_DBCLICK_ONLY_PLAY_WHEN_STOPPED");
		expect(gui->playlistNothing, "GUI_DBCLICK_PL_NOTHING");
		expect(gui->playlistPlay, "GUI_DBCLICK_PL_NEXT_OR_PLAY");
		expect(gui->playlistStartWhenStopped, "GUI_DBCLICK_PL_START_WHEN_STOPPED");
		expect(gui->playlistOnlyWhenStopped, "GUI_DBCLICK_PL_ONLY_PLAY_WHEN_STOPPED");
		expect(gui->windowFullscreen, "GUI_WINDOW_FULLSCREEN");
		expect(gui->windowBorder, "GUI_WINDOW_BORDER");
		expect(gui->windowSavePos, "GUI_WINDOW_SAVEPOS");
		// The two playlist choices share one key: 0 means playlistNext, another value
		// playlistPlay. This is therefore the opposite of the check on playlistPlay above.
		EXPECT_EQ(IsOn(gui->playlistNext), _opt->GI("GUI_DBCLICK_PL_NEXT_OR_PLAY") == 0);
		for (int i = 0; i < 4; i++)
			EXPECT_EQ(IsOn(gui->songsInsert[i]), i == _opt->GI("GUI_DBCLICK_INSERT")) << i;
		window->Lock();
		EXPECT_EQ(std::string(library->pathControl->Text()), LibDir());
		window->Unlock();
		ASSERT_TRUE(CloseBy(window->cancelButton));
		opener->Clear();
	}
}

TEST_F(OptionsWindowTest, OkWritesTheKeysOfTheControlsAndCancelWritesNothing)
{
	// What the user changes; Cancel must leave the file byte for byte.
	auto change = [&] {
		ClickView(gui->songsInsert[0]); // "Insert first to playlist"
		ClickView(gui->songsPlay);
		// The order counts: this box is grey until songsPlay is on, and a grey control ignores the
		// click. The same holds below for playlistNext and playlistStartWhenStopped.
		ClickView(gui->songsOnlyWhenStopped);
		ClickRow(gui->columnList, 0); // Rate
		ClickView(gui->toLeftButton);
		// Rate was appended at the end of the left list, so Album is still in row 1. The lambda
		// reads `gui` when it is called and so works on whichever window is open then.
		ClickRow(gui->sortList, 1); // Album
		ClickView(gui->toRightButton);
		ClickView(gui->playlistNext);
		ClickView(gui->playlistStartWhenStopped);
		ClickView(gui->windowFullscreen);
		ClickView(gui->windowSavePos);
	};

	OpenWindow();
	// Read after the window has opened, so the comparison covers just the user's changes and
	// Cancel.
	std::string before = ReadFile(_rootconfig.String());
	change();
	EXPECT_EQ(
	    Rows(window, gui->sortList),
	    (std::vector<std::string>{"Artist", "DiscNum", "TrackNum", "Title", "Version", "Rate"}));
	EXPECT_EQ(Rows(window, gui->columnList), (std::vector<std::string>{"Album", "Length"}));
	ASSERT_TRUE(CloseBy(window->cancelButton));
	EXPECT_EQ(ReadFile(_rootconfig.String()), before);
	EXPECT_EQ(opener->Count(YOWQ), 1);

	opener->Clear();
	OpenWindow();
	// The whole file as it was, overlaid below with the keys that "Ok" writes. Comparing complete
	// maps also finds a key that was changed or added without being expected.
	Settings expected = FileSettings();
	change();
	ASSERT_TRUE(CloseBy(window->okButton));
	// The sort keys are places in the table of names. Artist, DiscNum, TrackNum, Title, Version,
	// Rate become 0, 5, 4, 2, 3, 6, and -1 ends the list. Album (1) and Length (7) are in the
	// right list and do not appear.
	Settings written = {
	    {"GUI_DBCLICK_NOTHING", "0"},
	    {"GUI_DBCLICK_INSERT", "0"},
	    {"GUI_DBCLICK_EMPTY", "0"},
	    {"GUI_DBCLICK_PLAY", "1"},
	    {"GUI_DBCLICK_ONLY_PLAY_WHEN_STOPPED", "1"},
	    {"GUI_SHORT_0", "0"},
	    {"GUI_SHORT_1", "5"},
	    {"GUI_SHORT_2", "4"},
	    {"GUI_SHORT_3", "2"},
	    {"GUI_SHORT_4", "3"},
	    {"GUI_SHORT_5", "6"},
	    {"GUI_SHORT_6", "-1"},
	    {"GUI_SHORT_7", "-1"},
	    {"GUI_DBCLICK_PL_NOTHING", "0"},
	    {"GUI_DBCLICK_PL_NEXT_OR_PLAY", "0"},
	    {"GUI_DBCLICK_PL_START_WHEN_STOPPED", "1"},
	    {"GUI_DBCLICK_PL_ONLY_PLAY_WHEN_STOPPED", "0"},
	    {"GUI_WINDOW_FULLSCREEN", "1"},
	    {"GUI_WINDOW_BORDER", "1"},
	    {"GUI_WINDOW_SAVEPOS", "0"},
	    {"music_db_dir", LibDir()},
	};
	for (const auto& kv : written)
		expected[kv.first] = kv.second;
	EXPECT_EQ(FileSettings(), expected);
	EXPECT_EQ(opener->Count(YOWQ), 1);
}

TEST_F(OptionsWindowTest, AllEightKeysOrNoneEndTheListWithMinusOne)
{
	// The cases build on each other. The first moves the six default keys to the right and saves
	// an empty list; the second then finds eight names on the right, in table order, and moves
	// them over, which gives 0 to 7 with the end marker at GUI_SHORT_8.
	struct Case {
		const char* what;
		bool allLeft;
		Settings expected;
	} cases[] = {
	    {"empty left list",
	     false,
	     {{"GUI_SHORT_0", "-1"},
	      {"GUI_SHORT_1", "-1"},
	      {"GUI_SHORT_2", "-1"},
	      {"GUI_SHORT_3", "-1"},
	      {"GUI_SHORT_4", "-1"},
	      {"GUI_SHORT_5", "-1"},
	      {"GUI_SHORT_6", "-1"},
	      {"GUI_SHORT_7", "-1"}}},
	    {"all eight keys",
	     true,
	     {{"GUI_SHORT_0", "0"},
	      {"GUI_SHORT_1", "1"},
	      {"GUI_SHORT_2", "2"},
	      {"GUI_SHORT_3", "3"},
	      {"GUI_SHORT_4", "4"},
	      {"GUI_SHORT_5", "5"},
	      {"GUI_SHORT_6", "6"},
	      {"GUI_SHORT_7", "7"},
	      {"GUI_SHORT_8", "-1"}}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		OpenWindow();
		window->Lock();
		(c.allLeft ? gui->columnList : gui->sortList)->itemView->SelectAll();
		window->Unlock();
		ClickView(c.allLeft ? gui->toLeftButton : gui->toRightButton);
		EXPECT_EQ(Rows(window, c.allLeft ? gui->columnList : gui->sortList).size(), 0u);
		ASSERT_TRUE(CloseBy(window->okButton));
		Settings file = FileSettings();
		// A key that is missing from the file reads as an empty string here and so fails the
		// comparison.
		for (const auto& kv : c.expected)
			EXPECT_EQ(file[kv.first], kv.second) << kv.first;
		// The keys after the end marker are not written.
		EXPECT_EQ(file.count("GUI_SHORT_9"), 0u);
		opener->Clear();
	}
	// Reopened, the window shows what was saved last.
	OpenWindow();
	EXPECT_EQ(Rows(window, gui->sortList).size(), 8u);
	EXPECT_EQ(Rows(window, gui->columnList).size(), 0u);
}

TEST_F(OptionsWindowTest, MovingAKeyBackKeepsTheRightListInTableOrder)
{
	OpenWindow();
	ClickRow(gui->columnList, 0); // Rate
	ClickView(gui->toLeftButton);
	EXPECT_EQ(Rows(window, gui->columnList), std::vector<std::string>{"Length"});
	// Six default keys fill rows 0 to 5, so the appended Rate is in row 6. Going back it must land
	// before Length, not after it.
	ClickRow(gui->sortList, 6); // Rate, appended last
	ClickView(gui->toRightButton);
	EXPECT_EQ(Rows(window, gui->columnList), (std::vector<std::string>{"Rate", "Length"}));
	// Two at once, from the middle and the start of the left list.
	window->Lock();
	// Set directly, because ClickRow leaves just one row selected. Artist and Title must then be
	// sorted in ahead of Rate and Length, though they arrive last.
	gui->sortList->itemView->items[0]->selected = true; // Artist
	gui->sortList->itemView->items[4]->selected = true; // Title
	window->Unlock();
	ClickView(gui->toRightButton);
	EXPECT_EQ(Rows(window, gui->columnList),
	          (std::vector<std::string>{"Artist", "Title", "Rate", "Length"}));
	EXPECT_EQ(Rows(window, gui->sortList),
	          (std::vector<std::string>{"Album", "DiscNum", "TrackNum", "Version"}));
	// Delete in the left list gives the key back to the right list.
	ClickRow(gui->sortList, 2); // TrackNum
	// Delete acts on the row selected by the click before it, which also gives the list the
	// keyboard.
	KeyByte(B_DELETE);
	Settle(window);
	EXPECT_EQ(Rows(window, gui->sortList),
	          (std::vector<std::string>{"Album", "DiscNum", "Version"}));
	EXPECT_EQ(Rows(window, gui->columnList),
	          (std::vector<std::string>{"Artist", "Title", "TrackNum", "Rate", "Length"}));
}

TEST_F(OptionsWindowTest, RestoreSettingsShowsTheStoredValuesAgain)
{
	OpenWindow();
	ClickView(gui->songsEmpty);
	ClickView(gui->songsInsert[1]);
	ClickRow(gui->sortList, 0);
	ClickView(gui->toRightButton);
	ClickView(gui->playlistNext);
	ClickView(gui->windowBorder);
	ClickView(gui->restoreButton);
	EXPECT_EQ(
	    Rows(window, gui->sortList),
	    (std::vector<std::string>{"Artist", "Album", "DiscNum", "TrackNum", "Title", "Version"}));
	EXPECT_EQ(Rows(window, gui->columnList), (std::vector<std::string>{"Rate", "Length"}));
	EXPECT_FALSE(IsOn(gui->songsEmpty));
	EXPECT_TRUE(IsOn(gui->songsInsert[3]));
	EXPECT_FALSE(IsOn(gui->songsInsert[1]));
	EXPECT_TRUE(IsOn(gui->playlistPlay));
	EXPECT_TRUE(IsOn(gui->windowBorder));
	// The grey states have to be worked out again as well: "Empty playlist and insert" was on and
	// had greyed the insert places.
	for (int i = 0; i < 4; i++)
		EXPECT_TRUE(Enabled(gui->songsInsert[i])) << i;

	// The Library page has a restore button of its own, which brings back the path from the
	// settings.
	SelectTab(1);
	window->Lock();
	library->pathControl->SetText("/somewhere/else");
	window->Unlock();
	ClickView(library->restoreButton);
	window->Lock();
	EXPECT_EQ(std::string(library->pathControl->Text()), LibDir());
	window->Unlock();
}

TEST_F(OptionsWindowTest, EnablingRulesFollowTheControls)
{
	OpenWindow();
	// The controls that songsNothing greys directly. songsOnlyWhenStopped is left out because it
	// also depends on songsPlay and is checked by itself.
	BControl* songOthers[] = {gui->songsEmpty,     gui->songsPlay,      gui->songsInsert[0],
	                          gui->songsInsert[1], gui->songsInsert[2], gui->songsInsert[3]};
	// Defaults: play after insert is off, so its sub-option is grey.
	EXPECT_FALSE(Enabled(gui->songsOnlyWhenStopped));
	ClickView(gui->songsPlay);
	EXPECT_TRUE(Enabled(gui->songsOnlyWhenStopped));

	ClickView(gui->songsNothing);
	for (BControl* c : songOthers)
		EXPECT_FALSE(Enabled(c)) << c->Label();
	EXPECT_FALSE(Enabled(gui->songsOnlyWhenStopped));
	// A grey control does not react to the mouse.
	ClickView(gui->songsEmpty);
	EXPECT_FALSE(IsOn(gui->songsEmpty));

	ClickView(gui->songsNothing);
	EXPECT_TRUE(Enabled(gui->songsEmpty));
	EXPECT_TRUE(Enabled(gui->songsOnlyWhenStopped));
	// Switching songsNothing on and off must not simply enable the whole group. The states are
	// worked out again from the other controls, and songsEmpty still holds the insert places grey.
	ClickView(gui->songsEmpty);
	ClickView(gui->songsNothing);
	ClickView(gui->songsNothing);
	// Off again with "Empty playlist and insert" on: the insert places stay grey.
	for (int i = 0; i < 4; i++)
		EXPECT_FALSE(Enabled(gui->songsInsert[i])) << i;
	EXPECT_TRUE(Enabled(gui->songsEmpty));
	EXPECT_TRUE(Enabled(gui->songsPlay));
	ClickView(gui->songsEmpty);
	for (int i = 0; i < 4; i++)
		EXPECT_TRUE(Enabled(gui->songsInsert[i])) << i;

	// Playlist group: "Play selected song" (default) greys "Start player when
	// stopped"; "Play this song next" the other one.
	EXPECT_TRUE(Enabled(gui->playlistOnlyWhenStopped));
	EXPECT_FALSE(Enabled(gui->playlistStartWhenStopped));
	ClickView(gui->playlistNext);
	EXPECT_FALSE(Enabled(gui->playlistOnlyWhenStopped));
	EXPECT_TRUE(Enabled(gui->playlistStartWhenStopped));
	ClickView(gui->playlistNothing);
	// The casts give the braced list a single element type, whatever classes the controls have.
	for (BControl* c :
	     {(BControl*)gui->playlistNext, (BControl*)gui->playlistPlay,
	      (BControl*)gui->playlistStartWhenStopped, (BControl*)gui->playlistOnlyWhenStopped})
		EXPECT_FALSE(Enabled(c)) << c->Label();
	// The choice made before survives: playlistNext is still on, so playlistStartWhenStopped comes
	// back enabled and playlistOnlyWhenStopped stays grey.
	ClickView(gui->playlistNothing);
	EXPECT_TRUE(Enabled(gui->playlistNext));
	EXPECT_TRUE(Enabled(gui->playlistPlay));
	EXPECT_FALSE(Enabled(gui->playlistOnlyWhenStopped));
	EXPECT_TRUE(Enabled(gui->playlistStartWhenStopped));
	// The window group has no rules.
	EXPECT_TRUE(Enabled(gui->windowFullscreen));
}

TEST_F(OptionsWindowTest, ALibraryPathIsCheckedBeforeItIsTaken)
{
	TempDir other;
	WriteFile(other.File("a file"), "x");
	mkdir(other.File("exists").c_str(), 0755);
	mkdir(other.File("read-only").c_str(), 0555);
	// Two links whose names lie outside the library. One leads into it and must be judged by its
	// target; the other leads to nothing.
	ASSERT_EQ(symlink((LibDir() + "/Queen").c_str(), other.File("link-inside").c_str()), 0);
	ASSERT_EQ(symlink(other.File("gone").c_str(), other.File("dangling").c_str()), 0);
	std::string lib = LibDir();
	// Refused are paths inside the library, directories that contain it, files, relative paths and
	// links of the two kinds above. lib + "-old" begins with the same text but is a neighbour, so
	// comparing plain prefixes would be wrong. A line break would put a second key=value line into
	// the settings file.
	struct Case {
		std::string path;
		bool ok;
	} cases[] = {
	    {other.File("exists"), true},
	    {other.File("new"), true},
	    {other.File("new/deeper/still"), true},
	    {lib, true}, // unchanged
	    {lib + "-old", true},
	    {fTemp.Path() + "/Musicsx/y", true},
	    {other.File("it's \"$HOME\" `id` $(id)"), true},
	    {other.File("a file"), false},
	    {other.File("a file/below"), false},
	    {lib + "/Queen", false},
	    {lib + "/not yet", false},
	    {lib + "/../Musics/Queen/", false},
	    {other.File("link-inside"), false},
	    {other.File("link-inside/new"), false},
	    {other.File("dangling"), false},
	    {other.File("dangling/new"), false},
	    {fTemp.Path(), false},
	    {"/", false},
	    {"", false},
	    {"relative/dir", false},
	    {other.File("line\nmusic_max_id=0"), false},
	    {other.File("trailing "), false},
	};
	for (const Case& c : cases) {
		YString reason;
		bool ok = JBXBeOSOptionsWinLibrary::CheckLibraryPath(YString(c.path.c_str()),
		                                                     YString(lib.c_str()), &reason);
		EXPECT_EQ(ok, c.ok) << c.path << ": " << reason.String();
		// The reason is filled in exactly when the path is refused, so the caller has something to
		// show.
		EXPECT_EQ(reason.Length() > 0, !c.ok) << c.path;
	}
	// Nothing was made by checking.
	EXPECT_FALSE(FileExists(other.File("new")));
	{
		// Mode 0555 does not stop a process that may override file permissions, as root does. So
		// these two checks run without that right, which returns at the end of the block.
		WithoutFileOverride asUser;
		YString reason;
		EXPECT_FALSE(JBXBeOSOptionsWinLibrary::CheckLibraryPath(
		    YString(other.File("read-only/sub").c_str()), YString(lib.c_str()), &reason));
		EXPECT_FALSE(JBXBeOSOptionsWinLibrary::CheckLibraryPath(
		    YString(other.File("read-only").c_str()), YString(lib.c_str()), &reason));
	}
}

TEST_F(OptionsWindowTest, OkRefusesABadLibraryPathAndTakesAGoodOneForTheNextStart)
{
	TempDir other;
	WriteFile(other.File("a file"), "x");
	OpenWindow();
	SelectTab(1);
	window->Lock();
	// A change on the other page shows that a refused path holds back the settings of both pages.
	// Later, with a good path, this same change must reach the file.
	gui->songsPlay->SetValue(B_CONTROL_ON);
	library->pathControl->SetText(other.File("a file").c_str());
	window->Unlock();
	std::string before = ReadFile(_rootconfig.String());

	std::string out = OkWithAlert();
	EXPECT_NE(out.find("ERROR: library path not changed: '" + other.File("a file") + "'"),
	          std::string::npos)
	    << out;
	Settle(window);
	// Nothing saved, the window still open on the Library page with the text.
	EXPECT_EQ(ReadFile(_rootconfig.String()), before);
	EXPECT_EQ(opener->Count(YOWQ), 0);
	window->Lock();
	EXPECT_EQ(window->tabView->Selection(), 1);
	EXPECT_EQ(std::string(library->pathControl->Text()), other.File("a file"));
	window->Unlock();

	// Typed by the user, key by key.
	std::string wanted = other.File("New Library $x");
	window->Lock();
	library->pathControl->SetText("");
	window->Unlock();
	// The click gives the text field the keyboard focus; without it the keys would go elsewhere.
	ClickView(library->pathControl->TextView());
	for (char c : wanted)
		KeyByte(c);
	Settle(window);
	window->Lock();
	EXPECT_EQ(std::string(library->pathControl->Text()), wanted);
	window->Unlock();
	// A good path brings an alert too, because it counts from the next start. The window closes
	// once that is answered, so the wait for YOWQ follows here instead of in CloseBy.
	out = OkWithAlert();
	EXPECT_NE(out.find("used from the next start"), std::string::npos) << out;
	gone = WaitFor([&] { return opener->Count(YOWQ) == 1; });
	ASSERT_TRUE(gone);
	Settings file = FileSettings();
	EXPECT_EQ(file["music_db_dir"], wanted);
	EXPECT_EQ(file["GUI_DBCLICK_PLAY"], "1");
	// The running library stays where it was until the next start, which
	// reads the new path.
	EXPECT_FALSE(FileExists(wanted));
	{
		// A second options object reads the file as a new start of the program would.
		JBXOptions restarted(YString("/usr/local/bin/cantobox"));
		EXPECT_EQ(std::string(restarted.GS("music_db_dir").String()), wanted);
	}
	// `restarted` ended with its block. The global pointer is set to the fixture's settings again,
	// which the window's and the library's code go on using.
	_opt = fOptions.get();
}

TEST_F(OptionsWindowTest, BrowseShowsDirectoriesAndPutsTheChoiceIntoTheField)
{
	TempDir other;
	mkdir(other.File("Alpha").c_str(), 0755);
	mkdir(other.File("Beta").c_str(), 0755);
	WriteFile(other.File("song.ogg"), "x");
	OpenWindow();
	SelectTab(1);
	window->Lock();
	library->pathControl->SetText(other.File("Alpha").c_str());
	window->Unlock();
	ClickView(library->browseButton);
	window->Lock();
	BFilePanel* panel = library->panel;
	window->Unlock();
	ASSERT_NE(panel, nullptr);
	ASSERT_TRUE(WaitFor([&] { return panel->IsShowing(); }));
	EXPECT_EQ(panel->NodeFlavors(), (uint32)B_DIRECTORY_NODE);
	BWindow* panelWindow = panel->Window();
	Settle(panelWindow);
	// The panel opens in the parent of the directory in the field, so that Alpha itself appears as
	// a row.
	entry_ref shown;
	panel->GetPanelDirectory(&shown);
	EXPECT_STREQ(shown.path(), other.Path().c_str());
	BView* list = panelWindow->FindView("file_list");
	ASSERT_NE(list, nullptr);
	panelWindow->Lock();
	font_height fh;
	list->GetFontHeight(&fh);
	// The height of a row in the panel's list, worked out from its font: an ascent of 11.2 and a
	// descent of 2.6 give 12 + 3 + 4 = 19. The middle of row 1 is then at 19 + 9.5 = 28.5. Alpha
	// is row 0, Beta row 1.
	float h = ceilf(fh.ascent) + ceilf(fh.descent) + 4;
	BPoint row1 = list->ConvertToScreen(BPoint(40, h + h / 2));
	panelWindow->Unlock();
	Click(row1); // Beta
	Click(ScreenCenter(panelWindow->FindView("open")));
	// The choice reaches the field by a message to the window. The lock is taken and released in
	// each round, so the window can handle that message between two looks.
	ASSERT_TRUE(WaitFor([&] {
		window->Lock();
		std::string text = library->pathControl->Text();
		window->Unlock();
		return text == other.File("Beta");
	}));
	EXPECT_TRUE(WaitFor([&] { return !panel->IsShowing(); }));

	// A choice without a usable reference leaves the text as it is.
	BMessage empty(B_REFS_RECEIVED);
	// `empty` has no "refs" field at all, while this one carries a reference that names no file.
	BMessage unresolved(B_REFS_RECEIVED);
	entry_ref nowhere;
	unresolved.AddRef("refs", &nowhere);
	for (BMessage* choice : {&empty, &unresolved}) {
		BMessenger(library).SendMessage(choice);
		Settle(window);
		window->Lock();
		EXPECT_EQ(std::string(library->pathControl->Text()), other.File("Beta"));
		window->Unlock();
	}
}

TEST_F(OptionsWindowTest, TheOpenerHearsOfEveryWayOfClosingOnce)
{
	const char* ways[] = {"Ok", "Cancel", "close box"};
	for (const char* way : ways) {
		SCOPED_TRACE(way);
		OpenWindow();
		std::string w = way;
		if (w == "Ok")
			Click(ScreenCenter(window->okButton));
		else if (w == "Cancel")
			Click(ScreenCenter(window->cancelButton));
		else
			BMessenger(window).SendMessage(B_QUIT_REQUESTED);
		// Waits for the first message, then lets the opener catch up before counting. Checking for
		// exactly one at once could miss a second message still on its way.
		gone = WaitFor([&] { return opener->Count(YOWQ) >= 1; });
		ASSERT_TRUE(gone);
		Settle(opener);
		EXPECT_EQ(opener->Count(YOWQ), 1);
		opener->Clear();
	}
}

TEST_F(OptionsWindowTest, Screenshots)
{
	OpenWindow();
	ClickView(gui->songsPlay);
	std::string shot = Screenshot(window, "preferences_gui", "windows");
	EXPECT_TRUE(FileExists(shot));
	SelectTab(1);
	shot = Screenshot(window, "preferences_library", "windows");
	EXPECT_TRUE(FileExists(shot));
	// The warning icon of the skin is drawn on the Library page.
	window->Lock();
	// From the page's coordinates to the screen and then relative to the window's corner, which is
	// what ScreenPixel is given. A colour other than the panel background shows that something was
	// drawn there.
	BPoint icon = library->ConvertToScreen(BPoint(116, 116)) - window->Frame().LeftTop();
	window->Unlock();
	rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
	EXPECT_NE(ScreenPixel(window, (int32)icon.x, (int32)icon.y),
	          RGB(panel.red, panel.green, panel.blue));
}

TEST_F(OptionsWindowTest, AnotherSpellingOfTheStoredPathClosesWithoutAQuestion)
{
	OpenWindow();
	// "/./" at the end names the same directory in other letters. If the texts were compared, an
	// alert would come up and CloseBy would time out. The setting still takes the spelling as
	// typed.
	std::string spelled = LibDir() + "/./";
	window->Lock();
	library->pathControl->SetText(spelled.c_str());
	window->Unlock();
	testing::internal::CaptureStdout();
	ASSERT_TRUE(CloseBy(window->okButton));
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(out.find("library path"), std::string::npos) << out;
	EXPECT_EQ(FileSettings()["music_db_dir"], spelled);
}
