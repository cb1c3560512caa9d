// The player view on the headless display server with a real engine (SDL's
// dummy audio driver): the display's texts, the paused time's blinking, the
// popups of both lists and their commands, renaming a playlist by message,
// the sliders' seek and volume, repeat and shuffle, moving the window.
#include "audio_fixtures.h"
#include "controls_test_support.h"
#include "library_fixture.h"

#include "jbx_db_music.h"
#include "jbx_globals.h"
#include "jbx_gui_beos_messages.h"
#include "jbx_gui_beos_music_player.h"
#include "jbx_gui_beos_slider.h"
#include "jbx_gui_button.h"
#include "jbx_gui_music_playlistbox.h"
#include "jbx_mp_musicplayer.h"
#include "jbx_mp_musicplayer_beos.h"
#include "jbx_utils_timer.h"

#include <Menu.h>
#include <MenuItem.h>
#include <Messenger.h>
#include <PopUpMenu.h>
#include <Screen.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace controls_test;

namespace {

// A mono WAV at a low rate: long songs stay small. 16-bit samples, or
// 8-bit ones for the longest songs.
void WriteLongWav(const std::string& path, int seconds, int rate = 8000, int bits = 16)
{
	// A file's size is seconds times rate times bytes per sample: 195 s at 8000 Hz in 16 bits take
	// 3,120,000 bytes, and 6100 s at 1000 Hz in 8 bits take 6,100,000.
	WavParams params;
	params.seconds = seconds;
	params.rate = rate;
	params.channels = 1;
	params.bits = bits;
	params.frequency = 110;
	// An 8-bit sample swings at most 127 around its middle, so a peak of 2000 would not fit; 20
	// keeps the tone quiet but present.
	params.peak = bits == 8 ? 20 : 2000;
	WriteWav(path, params);
}

// The search goes on one character after a hit, so overlapping hits count too: "aa" is found twice
// in "aaa".
int CountOf(const std::string& text, const std::string& what)
{
	int n = 0;
	for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
		n++;
	return n;
}

// The view sits in a shown window that has a thread of its own, so a test touches the view through
// Locked. Mouse, keyboard and waiting helpers are called without the lock, because the window's
// thread has to run for them to have an effect.
class PlayerViewTest : public LibraryTest {
protected:
	void SetUp() override
	{
		// The last argument 0 keeps a driver that the environment has already chosen.
		setenv("SDL_AUDIODRIVER", "dummy", 0);
		Open();
		window = new RecordingWindow(BRect(100, 100, 439, 539), "player view");
		window->Lock();
		view = new JBXGuiBeOSMusicPlayer();
		window->Back()->AddChild(view);
		view->MoveTo(5, 5);
		view->UpdateSize();
		window->Unlock();
		window->Show();
		Settle(window);
	}
	void TearDown() override
	{
		// Stop needs the living view, so it runs before the window is closed and takes its child
		// views with it.
		window->Lock();
		view->Stop();
		window->Unlock();
		controls_test::Close(window);
	}

	// Runs f while the window's thread is kept out and hands back its result. The result is stored
	// first, so f must return a value; that is why lambdas with nothing to tell return 0. A gtest
	// ASSERT returns without a value and does not compile in such a lambda, so EXPECT is used
	// there and ASSERT outside. f must not wait for something the window's thread has to do.
	template <typename F> auto Locked(F f)
	{
		window->Lock();
		auto result = f();
		window->Unlock();
		return result;
	}
	// The title is also the file's name, so the titles within one test must differ. The length is
	// set by hand from the same seconds as the file, and the expected times are worked out from
	// it: 195 gives a total of 03:15.
	JBXMusic* MakeSong(const std::string& title, int seconds, int rate = 8000, int bits = 16)
	{
		std::string path = Outside(title + ".wav");
		WriteLongWav(path, seconds, rate, bits);
		JBXMusic* song = Song(Album("The Artist", "The Album"), title.c_str(), path);
		song->type = 0;
		song->SetLength((uint32)seconds);
		return song;
	}
	// The insert position is the list's count, read anew for every song, so the songs keep the
	// order of the vector and the first song added to an empty list is row 0.
	void Add(const std::vector<JBXMusic*>& songs)
	{
		Locked([&] {
			for (JBXMusic* song : songs)
				view->shownList->AddMusic((uint)view->shownList->itemView->CountItems(), song,
				                          true);
			return 0;
		});
	}
	// There is no range check: the row must exist, and the window must be locked. The entry is
	// looked up by row at the moment of the call, so after a removal the same number can mean
	// another song.
	JBXMPLItem* Entry(int row)
	{
		return static_cast<JBXMPLItem*>(view->shownList->itemView->items[row]->data);
	}
	// Selects exactly these rows of the shown list (window locked).
	void SelectRows(const std::vector<int>& rows)
	{
		// The old selection is cleared first, so an empty vector leaves nothing selected.
		YValidListBox* list = view->shownList->itemView;
		list->SelectNone();
		for (int row : rows)
			list->Select(row, true);
	}
	// Plays entry 0 of the shown list, pauses it at the given second.
	void PlayPausedAt(int64 seconds)
	{
		// Play and pause come in separate locked steps, with the check that the song was loaded
		// between them. The ASSERT leaves this helper but not the test that called it.
		Locked([&] {
			view->OnPlayerButton(JBX_PLAYER_PLAY);
			return 0;
		});
		ASSERT_TRUE(Locked([&] { return view->player->Initalized(); }));
		Locked([&] {
			view->OnPlayerButton(JBX_PLAYER_PAUSE);
			// Seek takes milliseconds: second 75 becomes 75000. The song is already paused, so the
			// position stays there for the exact comparisons that follow.
			view->player->Seek((uint64)seconds * 1000);
			// The blinking is followed call by call here.
			view->timer->Stop();
			return 0;
		});
	}
	// label -> enabled, for every item of the popup (and its submenu).
	static std::map<std::string, bool> Items(BMenu* menu)
	{
		// The map sorts by label, so two menus compare equal whatever the order of their items.
		// "Rate" is one entry here; Marked looks at the ratings below it.
		std::map<std::string, bool> out;
		for (int32 i = 0; i < menu->CountItems(); i++) {
			BMenuItem* item = menu->ItemAt(i);
			if (item->Label()[0] == 0)
				continue; // separator
			out[item->Label()] = item->IsEnabled();
		}
		return out;
	}
	static std::string Marked(BMenu* menu)
	{
		// Returns the labels of the marked ratings joined by commas, or an empty text when none is
		// marked. Two marks would give a text such as "3,4", which cannot pass for a single
		// rating, and a missing submenu gives a text that matches no expectation.
		BMenuItem* rate = menu->FindItem("Rate");
		if (rate == nullptr || rate->Submenu() == nullptr)
			return "<no Rate>";
		std::string out;
		BMenu* sub = rate->Submenu();
		for (int32 i = 0; i < sub->CountItems(); i++) {
			if (sub->ItemAt(i)->IsMarked())
				out += std::string(out.empty() ? "" : ",") + sub->ItemAt(i)->Label();
		}
		return out;
	}

	// The windows the display server knows, front first.
	static std::vector<BPrivate::server_window_id> Windows() { return Server()->StackingOrder(); }
	// The shown windows of now that were not in before.
	static std::vector<BPrivate::server_window_id>
	NewWindows(const std::vector<BPrivate::server_window_id>& before)
	{
		// A window that exists but is hidden is left out. The result keeps the server's order,
		// front first.
		std::vector<BPrivate::server_window_id> out;
		for (BPrivate::server_window_id id : Windows()) {
			if (std::find(before.begin(), before.end(), id) == before.end() &&
			    Server()->IsShown(id))
				out.push_back(id);
		}
		return out;
	}
	// Waits (at most 5 s) for count new windows to show.
	static std::vector<BPrivate::server_window_id>
	WaitForNewWindows(const std::vector<BPrivate::server_window_id>& before, size_t count)
	{
		// The result is read again after the wait and may hold fewer windows than count, after a
		// timeout, or more. The caller has to check its size before using an element.
		WaitFor([&] { return NewWindows(before).size() >= count; }, 5000);
		return NewWindows(before);
	}
	// Asks each window to close as its close box would; true when all went.
	static bool CloseWindows(const std::vector<BPrivate::server_window_id>& ids)
	{
		// The requests go out to the whole group before the wait starts, so the windows share one
		// time limit.
		for (BPrivate::server_window_id id : ids)
			Server()->InputCloseRequested(id);
		return WaitFor(
		    [&] {
			    // A window counts as gone when the server no longer lists it; being hidden is not
			    // enough. With no ids the condition holds at once.
			    std::vector<BPrivate::server_window_id> now = Windows();
			    for (BPrivate::server_window_id id : ids) {
				    if (std::find(now.begin(), now.end(), id) != now.end())
					    return false;
			    }
			    return true;
		    },
		    5000);
	}

	// The view belongs to the window as a child; neither pointer may be used once TearDown has
	// closed the window.
	RecordingWindow* window = nullptr;
	JBXGuiBeOSMusicPlayer* view = nullptr;
};

// At 75 s of 195 s the elapsed time is 01:15, the rest is 120 s or 02:00, and the total is 03:15.
// timeReverse decides which of elapsed and rest is the large text; the other goes into the detail
// line before the total.
TEST_F(PlayerViewTest, DisplayTextsOfAPausedSongAndTheirSwapWithTimeReverse)
{
	JBXMusic* song = MakeSong("Song", 195);
	// A version is shown in parentheses after the title.
	song->version = "Live";
	Add({song});
	PlayPausedAt(75);

	Locked([&] {
		view->timeReverse = false;
		view->UpdatePlayer();
		return 0;
	});
	EXPECT_EQ("The Artist", view->artistText.StdString());
	EXPECT_EQ("The Album", view->albumText.StdString());
	EXPECT_EQ("Song (Live)", view->titleText.StdString());
	// Paused: the first character is the blink's (blank or pause mark).
	std::string big = view->timeText.StdString();
	// One leading character and five for "01:15". The size is asserted before the text is taken
	// apart by index.
	ASSERT_EQ(6u, big.size()) << big;
	EXPECT_TRUE(big[0] == ' ' || big[0] == '"') << big;
	EXPECT_EQ("01:15", big.substr(1));
	EXPECT_EQ("-02:00/03:15", view->timeDetailText.StdString());
	// This fixture gives the view no sliders, so the update above has also run without one.
	EXPECT_TRUE(view->positionSlider == nullptr);

	Locked([&] {
		view->timeReverse = true;
		view->UpdatePlayer();
		return 0;
	});
	// The song is still paused, so the first character belongs to the blink and is cut off before
	// comparing.
	EXPECT_EQ("02:00", view->timeText.StdString().substr(1));
	EXPECT_EQ(" 01:15/03:15", view->timeDetailText.StdString());

	// Playing again: the leading characters are the times' own.
	Locked([&] {
		view->OnPlayerButton(JBX_PLAYER_PLAY);
		view->UpdatePlayer();
		return 0;
	});
	// The minus marks the remaining time and the blank the elapsed one. Just the first characters
	// are compared, because the digits may move on while the song plays.
	EXPECT_EQ('-', view->timeText.StdString()[0]) << view->timeText.StdString();
	EXPECT_EQ(' ', view->timeDetailText.StdString()[0]);
	Locked([&] {
		view->timeReverse = false;
		view->UpdatePlayer();
		return 0;
	});
	EXPECT_EQ(' ', view->timeText.StdString()[0]) << view->timeText.StdString();
	EXPECT_EQ('-', view->timeDetailText.StdString()[0]);

	// Stopped: nothing to show.
	Locked([&] {
		// A loaded song is what fills the texts: after Stop the next update empties them.
		view->Stop();
		view->UpdatePlayer();
		return 0;
	});
	EXPECT_EQ("", view->timeText.StdString());
	EXPECT_EQ("", view->timeDetailText.StdString());
	EXPECT_EQ("", view->artistText.StdString());
	EXPECT_EQ("", view->titleText.StdString());
}

TEST(PlayerTimeText, MinutesTakeTwoDigitsAtLeast)
{
	// The minutes are not turned into hours. 599 s are 9 minutes and 59 seconds and get a leading
	// zero, while 6005 s are 100 minutes and 5 seconds and take a third digit.
	struct Case {
		char lead;
		int64 seconds;
		const char* text;
	};
	const Case cases[] = {
	    {' ', 0, " 00:00"},   {' ', 5, " 00:05"},    {' ', 59, " 00:59"},
	    {' ', 60, " 01:00"},  {'-', 75, "-01:15"},   {' ', 599, " 09:59"},
	    {' ', 600, " 10:00"}, {'-', 3599, "-59:59"}, {' ', 6005, " 100:05"},
	};
	for (const Case& c : cases)
		EXPECT_EQ(c.text, jbx_player_time_text(c.lead, c.seconds).StdString()) << c.seconds;
}

TEST_F(PlayerViewTest, PausedTimeOfALongSongKeepsAllItsDigits)
{
	// 101 minutes and 40 seconds, 8-bit at 1 kHz.
	Add({MakeSong("Long", 6100, 1000, 8)});
	PlayPausedAt(6005);
	// Twenty refreshes make one full blink, ten blank and ten marked, so both forms of the first
	// character are met here. Neither may push out a digit of the six-character time.
	Locked([&] {
		for (int i = 0; i < 20; i++) {
			view->UpdatePlayer();
			EXPECT_EQ("100:05", view->timeText.StdString().substr(1));
		}
		// The detail line does use hours for the total: 6100 s are 1:41:40. The rest is 6100 -
		// 6005 = 95 s, or 01:35.
		EXPECT_EQ("-01:35/1:41:40", view->timeDetailText.StdString());
		return 0;
	});
}

TEST_F(PlayerViewTest, PausedTimeBlinksTenRefreshesBlankAndTenMarked)
{
	Add({MakeSong("Song", 195)});
	PlayPausedAt(75);
	std::string firsts;
	Locked([&] {
		// 45 refreshes hold at least three complete runs of ten, wherever in the blink the first
		// one falls.
		for (int i = 0; i < 45; i++) {
			view->UpdatePlayer();
			std::string big = view->timeText.StdString();
			EXPECT_EQ("01:15", big.substr(1));
			firsts += big[0];
		}
		return 0;
	});
	// Runs of one character; every run but the first and last is 10 long.
	std::vector<std::pair<char, int>> runs;
	// The timer may have refreshed the display before PlayPausedAt stopped it, so the blink can
	// start in the middle of a run. Grouping equal neighbours makes the check independent of that
	// start.
	for (char c : firsts) {
		EXPECT_TRUE(c == ' ' || c == '"') << firsts;
		if (runs.empty() || runs.back().first != c)
			runs.push_back({c, 0});
		runs.back().second++;
	}
	// Four runs leave at least two inner ones for the loop below, which skips the first and the
	// last because they can be cut short.
	ASSERT_GE(runs.size(), 4u) << firsts;
	for (size_t i = 1; i + 1 < runs.size(); i++)
		EXPECT_EQ(10, runs[i].second) << "run " << i << " of '" << firsts << "'";
}

TEST_F(PlayerViewTest, SongPopupItemsFollowTheSelection)
{
	JBXMusic* a = MakeSong("A", 3);
	JBXMusic* b = MakeSong("B", 3);
	JBXMusic* c = MakeSong("C", 3);
	// Entry 1 is the one with a rating, so the expected mark tells it from the others, which show
	// "Not rate".
	b->starcount = 3;
	Add({a, b, c});

	// The popup for one selected, unplayed entry with nothing playing, no shuffle and no next
	// entry. The cases below list just what differs from it.
	const std::map<std::string, bool> all = {
	    {"Play now", true},     {"Play next", true}, {"Mark unplayed", false},
	    {"Mark played", false}, {"Rate", true},      {"Get info", true},
	    {"Change info", true},  {"Remove", true},    {"Remove all", true},
	};
	// setup brings the view into the state under test, rows is the selection made after it,
	// changes overrides entries of the common map, and marked is the text expected from Marked.
	struct Case {
		const char* what;
		std::vector<int> rows;
		std::function<void()> setup;
		std::map<std::string, bool> changes;
		const char* marked;
	};
	// Play now, Play next and Get info need exactly one selected entry, so two entries and none
	// give the same popup. Both mark items are then enabled even without shuffle, and no rating is
	// marked.
	std::vector<Case> cases = {
	    {"one entry", {1}, [] {}, {}, "3"},
	    {"one entry, shuffle, played",
	     {1},
	     [&] {
		     // With shuffle on, a single entry is offered the one mark item that would change its
		     // state; with shuffle off it is offered neither.
		     view->shuffle = 1;
		     Entry(1)->played = true;
	     },
	     {{"Mark unplayed", true}},
	     "3"},
	    {"one entry, shuffle, unplayed",
	     {0},
	     [&] { view->shuffle = 1; },
	     {{"Mark played", true}},
	     "Not rate"},
	    {"the next entry",
	     {1},
	     [&] { view->ChangeNextMusic(Entry(1), view->ListItem()); },
	     {{"Play next", false}},
	     "3"},
	    {"the playing entry",
	     {0},
	     [&] {
		     // Nothing is loaded at this point, so Play starts with entry 0. The playing entry is
		     // the one that cannot be removed.
		     view->OnPlayerButton(JBX_PLAYER_PLAY);
		     // ASSERT compiles here because setup returns nothing. A failure ends this lambda, and
		     // the checks of the case still run.
		     ASSERT_TRUE(view->player->Initalized());
		     ASSERT_EQ(Entry(0), view->currentEntry);
	     },
	     {{"Remove", false}},
	     "Not rate"},
	    {"two entries",
	     {0, 2},
	     [] {},
	     {{"Play now", false},
	      {"Play next", false},
	      {"Mark unplayed", true},
	      {"Mark played", true},
	      {"Get info", false}},
	     ""},
	    {"no entry",
	     {},
	     [] {},
	     {{"Play now", false},
	      {"Play next", false},
	      {"Mark unplayed", true},
	      {"Mark played", true},
	      {"Get info", false}},
	     ""},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.what);
		std::map<std::string, bool> expected = all;
		for (const auto& change : test.changes)
			expected[change.first] = change.second;
		Locked([&] {
			// The cases share one view and its three entries. Without this reset the played mark
			// of the second case, or the next entry of the fourth, would show up in later ones.
			view->Stop();
			view->shuffle = 0;
			view->ChangeNextMusic(nullptr, nullptr);
			for (int i = 0; i < 3; i++)
				Entry(i)->played = false;
			// SelectRows comes after setup and starts from no selection, so whatever setup did to
			// the selection does not count.
			test.setup();
			SelectRows(test.rows);
			view->FillSongPopup();
			EXPECT_EQ(expected, Items(view->popup));
			EXPECT_EQ(test.marked, Marked(view->popup));
			return 0;
		});
	}

	// An empty list: nothing to remove.
	Locked([&] {
		// Remove all spares the playing entry, so the player has to be stopped for the list to
		// become empty.
		view->Stop();
		view->on_pl_popup("Remove all");
		EXPECT_EQ(0, view->shownList->itemView->CountItems());
		view->FillSongPopup();
		EXPECT_FALSE(Items(view->popup).at("Remove all"));
		return 0;
	});
}

TEST_F(PlayerViewTest, RightClickOnASongOpensThePopupAndItsItemActs)
{
	Add({MakeSong("A", 3), MakeSong("B", 3)});
	// Where "Mark played" lies in the menu, laid out as it will be shown.
	BPoint row;
	BRect item;
	Locked([&] {
		// Without shuffle "Mark played" would be disabled for a single entry and the click on it
		// would do nothing.
		view->shuffle = 1;
		SelectRows({1});
		// This filling serves to measure the item. Asking for the preferred size lays the menu
		// out, so that the item's frame is valid before the menu is on the screen.
		view->FillSongPopup();
		float width, height;
		view->popup->GetPreferredSize(&width, &height);
		item = view->popup->FindItem("Mark played")->Frame();
		YValidListBox* list = view->shownList->itemView;
		// One and a half item heights below the top is the middle of row 1: with a height of 20
		// that is y = 30.
		row = list->ConvertToScreen(BPoint(40, list->itemHeight * 1.5f));
		return 0;
	});
	ASSERT_TRUE(item.IsValid());
	Click(row, B_SECONDARY_MOUSE_BUTTON);
	// The menu opens 5 pixels up and left of the pointer.
	BPoint target =
	    row - BPoint(5, 5) + BPoint((item.left + item.right) / 2, (item.top + item.bottom) / 2);
	// The second click has to wait until the menu lies under the target; sent earlier, it would
	// hit the window below.
	EXPECT_TRUE(WaitFor([&] { return Server()->WindowAt(target) != window->ServerWindow(); }));
	Click(target);
	// The menu's choice arrives on another thread, so the flag is polled, and the lock is taken
	// for every look and let go in between.
	EXPECT_TRUE(WaitFor([&] { return Locked([&] { return Entry(1)->played; }); }));
	EXPECT_FALSE(Locked([&] { return Entry(0)->played; }));
}

TEST_F(PlayerViewTest, RatingThreeEntriesSavesTheLibraryOnce)
{
	JBXMusic* a = MakeSong("A", 3);
	JBXMusic* b = MakeSong("B", 3);
	JBXMusic* c = MakeSong("C", 3);
	JBXMusic* d = MakeSong("D", 3);
	Add({a, b, c, d});
	// Saving the library prints a begin and an end line, so counting them in the captured output
	// counts the saves.
	testing::internal::CaptureStdout();
	Locked([&] {
		SelectRows({0, 1, 3});
		// The command is the label of the chosen item, so "4" is the rating four. Row 2 is left
		// out to show that its song keeps its rating.
		view->on_pl_popup("4");
		return 0;
	});
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(1, CountOf(out, "SAVE:: BEGIN")) << out;
	EXPECT_EQ(1, CountOf(out, "SAVE:: END")) << out;
	EXPECT_EQ(4u, a->starcount);
	EXPECT_EQ(4u, b->starcount);
	EXPECT_EQ(0u, c->starcount);
	EXPECT_EQ(4u, d->starcount);
	EXPECT_TRUE(FileExists(LibFile()));

	// The popup of one of them shows its new rating; "Not rate" clears it.
	Locked([&] {
		SelectRows({1});
		view->FillSongPopup();
		EXPECT_EQ("4", Marked(view->popup));
		// Here the capture just keeps the output of the save out of the test's log; the text is
		// dropped.
		testing::internal::CaptureStdout();
		view->on_pl_popup("Not rate");
		testing::internal::GetCapturedStdout();
		return 0;
	});
	EXPECT_EQ(0u, b->starcount);
	EXPECT_EQ(4u, a->starcount);
}

TEST_F(PlayerViewTest, SongPopupCommandsActOnTheSelectedEntries)
{
	JBXMusic* a = MakeSong("A", 3);
	JBXMusic* b = MakeSong("B", 3);
	JBXMusic* c = MakeSong("C", 3);
	Add({a, b, c});
	Locked([&] {
		SelectRows({0, 2});
		view->on_pl_popup("Mark played");
		EXPECT_TRUE(Entry(0)->played);
		EXPECT_FALSE(Entry(1)->played);
		EXPECT_TRUE(Entry(2)->played);
		view->on_pl_popup("Mark unplayed");
		EXPECT_FALSE(Entry(0)->played);
		EXPECT_FALSE(Entry(2)->played);

		// "Play next" pins the current row's entry as the next one.
		SelectRows({1});
		// Pinning sets two things, the entry and the flag.
		view->on_pl_popup("Play next");
		EXPECT_EQ(Entry(1), view->nextEntry);
		EXPECT_TRUE(view->nextPinned);

		// "Play now" with nothing loaded plays the current row's entry.
		SelectRows({2});
		view->on_pl_popup("Play now");
		EXPECT_TRUE(view->player->Initalized());
		// The null check turns a missing entry into a failed comparison instead of a crash.
		EXPECT_EQ(c, view->currentEntry != nullptr ? view->currentEntry->music : nullptr);

		// The playing entry refuses to go; the others go.
		SelectRows({0, 2});
		view->on_pl_popup("Remove");
		// Entry 2 is playing, so of the two selected rows just row 0 goes. The rest move up: b
		// from row 1 to 0, c from 2 to 1.
		EXPECT_EQ(2, view->shownList->itemView->CountItems());
		EXPECT_EQ(b, Entry(0)->music);
		EXPECT_EQ(c, Entry(1)->music);
		view->on_pl_popup("Remove all");
		EXPECT_EQ(1, view->shownList->itemView->CountItems());
		EXPECT_EQ(c, Entry(0)->music);
		return 0;
	});
}

TEST_F(PlayerViewTest, PlaylistPopupAndRemoveListNeedsASecondList)
{
	Add({MakeSong("A", 3)});
	Locked([&] {
		EXPECT_EQ(1, view->playlists->itemView->CountItems());
		view->FillListPopup();
		std::map<std::string, bool> single = {
		    {"Add list", true}, {"Rename list", true}, {"Remove list", false}};
		EXPECT_EQ(single, Items(view->popup));
		// The command is called past the disabled menu item: on_list_popup itself must refuse to
		// remove the last list.
		view->on_list_popup("Remove list");
		EXPECT_EQ(1, view->playlists->itemView->CountItems());

		view->on_list_popup("Add list");
		EXPECT_EQ(2, view->playlists->itemView->CountItems());
		// Adding a list also makes it the current one, which ListItem returns.
		EXPECT_EQ("New playlist", view->ListItem()->name.StdString());
		view->FillListPopup();
		EXPECT_TRUE(Items(view->popup).at("Remove list"));

		// The list that plays cannot go while it plays.
		view->playlists->itemView->Select(0, true);
		// Playing from the first list makes it the current list of the player, and that blocks its
		// removal although a second list exists.
		view->ChangeCurrentMusic(Entry(0), view->ListItem());
		view->PlayMusic(Entry(0));
		EXPECT_TRUE(view->player->Initalized());
		EXPECT_EQ(view->ListItem(), view->currentList);
		view->FillListPopup();
		EXPECT_FALSE(Items(view->popup).at("Remove list"));
		view->Stop();
		view->FillListPopup();
		EXPECT_TRUE(Items(view->popup).at("Remove list"));
		// The first list is still selected, so it is the one that goes and the added one remains.
		view->on_list_popup("Remove list");
		EXPECT_EQ(1, view->playlists->itemView->CountItems());
		EXPECT_EQ("New playlist", view->ListItem()->name.StdString());
		return 0;
	});
}

TEST_F(PlayerViewTest, RenameMessageRenamesTheCurrentPlaylist)
{
	Locked([&] {
		view->NewPlayList("Second");
		// The rename goes to the selected list, so the first one is selected again after the
		// second was made.
		view->playlists->itemView->Select(0, true);
		return 0;
	});
	BMessenger messenger(view);
	BMessage rename(JBX_RENAME_LIST_MSG);
	// The line break has to become a space, since a name takes one row of the list; the quotes
	// stay.
	rename.AddString("new_name", "Road \"trip\"\nmix");
	ASSERT_EQ(B_OK, messenger.SendMessage(&rename));
	// A message without the name changes nothing.
	BMessage empty(JBX_RENAME_LIST_MSG);
	// Sent after the good message, so a wrongly accepted empty name would overwrite the new one
	// and be seen below.
	ASSERT_EQ(B_OK, messenger.SendMessage(&empty));
	Settle(window);
	Locked([&] {
		YValidListBox* lists = view->playlists->itemView;
		auto name = [&](int row) {
			return static_cast<JBXMPListItem*>(lists->items[row]->data)->name.StdString();
		};
		EXPECT_EQ("Road \"trip\" mix", name(0));
		EXPECT_EQ("Second", name(1));
		// The name is kept twice, in the playlist and as the text of its row, and the rename must
		// reach both.
		EXPECT_EQ("Road \"trip\" mix", lists->items[0]->text.StdString());
		return 0;
	});
}

TEST_F(PlayerViewTest, DoubleClickOnAPlaylistOpensTheRenameDialogThatRenamesIt)
{
	auto before = Windows();
	Locked([&] {
		YValidListBox* lists = view->playlists->itemView;
		view->ListBoxDClick(view->playlists, 0, lists->items[0]->data);
		return 0;
	});
	auto opened = WaitForNewWindows(before, 1);
	// The next line reads opened[0], so the test must end here when no dialog came.
	ASSERT_EQ(1u, opened.size());
	BRect frame = Server()->Frame(opened[0]);
	// The name is selected: typing replaces it.
	Type({"M", "i", "x", " ", "2"});
	// Its "Change" button.
	Click(BPoint(frame.left + 155, frame.top + 47));
	// Waits for a change from the first list's initial name and compares the exact text
	// afterwards, so a wrong name is reported at once as itself and not as a timeout.
	EXPECT_TRUE(
	    WaitFor([&] { return Locked([&] { return view->ListItem()->name != "Default"; }); }));
	Settle(window);
	EXPECT_EQ("Mix 2", Locked([&] { return view->ListItem()->name.StdString(); }));
	EXPECT_TRUE(WaitFor([&] { return NewWindows(before).empty(); }, 5000));
}

TEST_F(PlayerViewTest, InfoWindowsOpenForTheSelectedEntriesAndTheSongAMessageNames)
{
	JBXMusic* a = MakeSong("A", 3);
	JBXMusic* b = MakeSong("B", 3);
	JBXMusic* c = MakeSong("C", 3);
	Add({a, b, c});

	// One song info window per selected entry.
	auto before = Windows();
	Locked([&] {
		SelectRows({0, 2});
		view->on_pl_popup("Get info");
		return 0;
	});
	auto opened = WaitForNewWindows(before, 2);
	EXPECT_EQ(2u, opened.size());
	EXPECT_TRUE(CloseWindows(opened));

	// One change-info window for all of them.
	Locked([&] {
		// Rows 0 and 2 are still selected from the step before, yet one window has to serve both.
		view->on_pl_popup("Change info");
		return 0;
	});
	opened = WaitForNewWindows(before, 1);
	EXPECT_EQ(1u, opened.size());
	EXPECT_TRUE(CloseWindows(opened));

	// The song info window's "Change" names its song; a song that left the
	// library since gets none.
	BMessenger messenger(view);
	BMessage change(YGIC);
	// The message carries the song as a bare pointer, so the receiver has to find out whether the
	// library still holds it.
	change.AddPointer("music", b);
	ASSERT_EQ(B_OK, messenger.SendMessage(&change));
	opened = WaitForNewWindows(before, 1);
	EXPECT_EQ(1u, opened.size());
	EXPECT_TRUE(CloseWindows(opened));

	Locked([&] {
		testing::internal::CaptureStdout();
		Db().RemoveMusic(c);
		testing::internal::GetCapturedStdout();
		return 0;
	});
	// The song object is still there after its removal; a db below 1 is what tells that it left
	// the library.
	ASSERT_LT(c->db, 1);
	BMessage gone(YGIC);
	gone.AddPointer("music", c);
	ASSERT_EQ(B_OK, messenger.SendMessage(&gone));
	// That no window comes cannot be waited for, so the message is given time to be handled before
	// looking.
	Settle(window);
	EXPECT_TRUE(NewWindows(before).empty());
}

TEST_F(PlayerViewTest, SlidersSeekAndSetTheVolumeOfALoadedSong)
{
	Add({MakeSong("Song", 195)});
	// The sliders only point to their messages.
	BMessage seek(YPPS), loudness(YPPT);
	YSliderView* position = new YSliderView(BRect(0, 0, 100, 5), &seek, YSliderView::HORIZONTAL);
	YSliderView* volume = new YSliderView(BRect(0, 10, 5, 50), &loudness, YSliderView::VERTICAL);
	Locked([&] {
		window->Back()->AddChild(position);
		window->Back()->AddChild(volume);
		// The position slider counts thousandths of the song.
		position->SetMaxValue(1000);
		position->target = view;
		volume->target = view;
		volume->SetValue(80);
		view->positionSlider = position;
		view->volumeSlider = volume;
		return 0;
	});
	PlayPausedAt(0);
	Locked([&] {
		view->UpdatePlayer();
		EXPECT_TRUE(position->enabled);
		position->SetValue(500);
		// The slider's message is passed straight to the view, so its effect can be checked on the
		// next line without waiting.
		view->MessageReceived(position->message);
		// Half of 195 s.
		EXPECT_EQ(97, view->player->CurrentPos() / 1000);
		view->UpdatePlayer();
		// The slider is set from whole seconds: 97 * 1000 / 195 is 497, not the 500 it was put on.
		EXPECT_EQ(497, position->value);
		EXPECT_EQ("01:37", view->timeText.StdString().substr(1));

		volume->SetValue(30);
		view->MessageReceived(volume->message);
		// The engine reports its gain in hundredths.
		EXPECT_EQ((uint32)(JBXMusicPlayerBeOS::GainForVolume(30) * 100.0f), view->player->Volume());
		volume->SetValue(100);
		view->MessageReceived(volume->message);
		EXPECT_EQ((uint32)(JBXMusicPlayerBeOS::GainForVolume(100) * 100.0f),
		          view->player->Volume());

		// Nothing loaded: the sliders do nothing.
		view->Stop();
		// The update, not Stop alone, is followed by the check that the slider is disabled. The
		// message sent below must then neither load a song nor move the position.
		view->UpdatePlayer();
		EXPECT_FALSE(position->enabled);
		position->SetValue(900);
		view->MessageReceived(position->message);
		EXPECT_FALSE(view->player->Initalized());
		EXPECT_EQ(0, view->player->CurrentPos());
		return 0;
	});
}

TEST_F(PlayerViewTest, RepeatAndShuffleButtonsToggle)
{
	YButton* repeat = new YButton(BRect(0, 60, 20, 80), "None repeat", "JBX_PLAYER_REPEAT", view,
	                              nullptr, nullptr, BRect());
	YButton* shuffle = new YButton(BRect(30, 60, 50, 80), "None shuffle", "JBX_PLAYER_SHUFFLE",
	                               view, nullptr, nullptr, BRect());
	Locked([&] {
		window->Back()->AddChild(repeat);
		window->Back()->AddChild(shuffle);
		// The view reaches the buttons through these two pointers and sets their mark and tip when
		// the state changes.
		view->repeatButton = repeat;
		view->shuffleButton = shuffle;
		return 0;
	});
	// A step lists the whole state after its press, and the state carries over to the next one. So
	// the table also shows that repeat leaves shuffle alone and the other way round: repeat goes
	// 2, 2, 1, 1 while shuffle goes 0, 1, 1, 0.
	struct Step {
		const char* message;
		int32 repeat, shuffle;
		bool repeatMarked, shuffleMarked;
		const char* repeatTip;
		const char* shuffleTip;
	};
	const Step steps[] = {
	    {"JBX_PLAYER_REPEAT", 2, 0, true, false, "Repeat", "None shuffle"},
	    {"JBX_PLAYER_SHUFFLE", 2, 1, true, true, "Repeat", "Shuffle"},
	    {"JBX_PLAYER_REPEAT", 1, 1, false, true, "None repeat", "Shuffle"},
	    {"JBX_PLAYER_SHUFFLE", 1, 0, false, false, "None repeat", "None shuffle"},
	};
	for (const Step& step : steps) {
		SCOPED_TRACE(step.message);
		Locked([&] {
			view->YMessageReceived(step.message, 0);
			EXPECT_EQ(step.repeat, view->repeat);
			EXPECT_EQ(step.shuffle, view->shuffle);
			EXPECT_EQ(step.repeatMarked, repeat->marked);
			EXPECT_EQ(step.shuffleMarked, shuffle->marked);
			EXPECT_STREQ(step.repeatTip, repeat->ToolTipText());
			EXPECT_STREQ(step.shuffleTip, shuffle->ToolTipText());
			return 0;
		});
	}
}

TEST_F(PlayerViewTest, DraggingTheBackgroundMovesTheWindowUnlessFullScreen)
{
	// A point of the view's own background, below the playlists, left of the grip.
	BPoint start = Locked([&] {
		// The frame is in the view's own coordinates, since the playlists are its child, and is
		// turned into a screen point for the mouse.
		BRect lists = view->playlists->Frame();
		return view->ConvertToScreen(BPoint(lists.left + 20, lists.bottom + 12));
	});
	BRect before = Locked([&] { return window->Frame(); });
	Press(start);
	Settle(window);
	// The drag goes in two steps, both measured from the press. If the offsets were added up, the
	// window would end at 15 + 30 = 45 pixels to the right instead of 30.
	MoveMouse(start + BPoint(15, 8));
	Settle(window);
	MoveMouse(start + BPoint(30, 20));
	Settle(window);
	Release();
	Settle(window);
	BRect after = Locked([&] { return window->Frame(); });
	EXPECT_EQ(before.left + 30, after.left);
	EXPECT_EQ(before.top + 20, after.top);
	EXPECT_FALSE(view->dragging);

	// Full screen: the window stays.
	BRect screen = BScreen(window).Frame();
	Locked([&] {
		// No mode is switched here: a frame equal to the screen's is enough to count as full
		// screen.
		window->MoveTo(screen.left, screen.top);
		window->ResizeTo(screen.Width(), screen.Height());
		return 0;
	});
	Settle(window);
	// The window has moved and grown, so the starting point is worked out again.
	start = Locked([&] {
		BRect lists = view->playlists->Frame();
		return view->ConvertToScreen(BPoint(lists.left + 20, lists.bottom + 12));
	});
	Press(start);
	Settle(window);
	MoveMouse(start + BPoint(30, 20));
	Settle(window);
	Release();
	Settle(window);
	EXPECT_EQ(screen, Locked([&] { return window->Frame(); }));

	// A press in the top-left corner of the view switches the large time.
	bool reverse = Locked([&] { return view->timeReverse; });
	Click(Locked([&] { return view->ConvertToScreen(BPoint(2, 30)); }));
	Settle(window);
	EXPECT_NE(reverse, Locked([&] { return view->timeReverse; }));
}

} // namespace
