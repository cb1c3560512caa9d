// The browser logic on a real library with its four real lists in a headless
// window, beside a real player controller for the double clicks.
#include "player_fixture.h"

#include "jbx_gui_music_search.h"
#include "jbx_gui_music_searchlistbox.h"
#include "jbx_utils_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <sstream>

using namespace player_test;

namespace {

// The view is also the browser's controller, as the player view is for the player. The hooks
// answer without a user: the search text comes from a field, alerts are answered with yes and
// location buttons are kept as a list of names.
class TestBrowserView : public BView, public JBXGuiMusicSearch {
public:
	TestBrowserView() : BView(BRect(0, 0, 799, 599), "browser", B_FOLLOW_ALL, B_WILL_DRAW)
	{
		// The four lists are members of the controller base, which is constructed before this body
		// runs, so they can be added as children here.
		AddChild(genreList);
		AddChild(artistList);
		AddChild(albumList);
		AddChild(songList);
	}
	// Setting the field does not tell the controller anything. The tests set it and then call
	// OnSearchChanged.
	YString GetSearchValue() override { return search; }
	bool Alert(YString) override { return true; }
	void AddLocationButton(YString name, JBX_LOCATION) override
	{
		buttons.push_back(name.String());
	}
	// The index counts the added buttons from 0, while the first added location has index 2:
	// removing "CD one" at location 2 erases button 0 and leaves "CD two". An index outside the
	// list is undefined behaviour in erase.
	void RemoveLocationButton(int index) override { buttons.erase(buttons.begin() + index); }

	YString search;
	std::vector<std::string> buttons;
};

// The row texts from top to bottom, with the "(All)" row where the list has one.
std::vector<std::string> Texts(YListBox* list)
{
	std::vector<std::string> out;
	for (YListBoxItem* row : list->itemView->items)
		out.push_back(row->text.String());
	return out;
}

// Reads the titles through the rows' records and not from the row texts. It fits the browser's
// song list only, since the cast takes every row's data for a JBXMusic.
std::vector<std::string> SongTitles(YListBox* list)
{
	std::vector<std::string> out;
	for (YListBoxItem* row : list->itemView->items)
		out.push_back(static_cast<JBXMusic*>(row->data)->title.String());
	return out;
}

// The same for a playlist, whose rows hold entries that point to a song, so one step more is
// needed than in SongTitles.
std::vector<std::string> EntryTitles(JBXGuiMusicSongListBox* list)
{
	std::vector<std::string> out;
	for (YListBoxItem* row : list->itemView->items)
		out.push_back(static_cast<JBXMPLItem*>(row->data)->music->title.String());
	return out;
}

// The first row with this text, or -1 when there is none. Callers must check the result before
// they use it as an index.
int RowOf(YListBox* list, const std::string& text)
{
	for (int i = 0; i < list->itemView->CountItems(); i++)
		if (list->itemView->items[i]->text == text.c_str())
			return i;
	return -1;
}

// Everything the four lists show (texts, records, current rows) and the
// songs each of the genre, artist and album lists hands out.
std::string Shown(JBXGuiMusicSearch* b)
{
	std::ostringstream out;
	for (YListBox* list :
	     {static_cast<YListBox*>(b->genreList), static_cast<YListBox*>(b->artistList),
	      static_cast<YListBox*>(b->albumList), static_cast<YListBox*>(b->songList)}) {
		out << list->itemView->Name() << " at " << list->itemView->current << ":";
		// The record's address is printed beside the text, so two rows that read the same but
		// stand for different records count as a difference. This works because both browsers
		// compared read the same library in the same process.
		for (YListBoxItem* row : list->itemView->items)
			out << " " << row->text.String() << "@" << row->data << (row->selected ? "*" : "");
		out << "\n";
	}
	for (const char* name : {"JBX_MSGENRELIST", "JBX_MSARTISTLIST", "JBX_MSALBUMLIST"}) {
		out << name << ":";
		for (JBXMusic* song : b->GetSelectedMusics(name))
			out << " " << song->title.String();
		out << "\n";
	}
	return out.str();
}

// A library of six songs at location 1 with a browser over it, added to the window that already
// holds the player view. Tests change the library or the browser under the window's lock and then
// compare what the lists show.
class BrowserTest : public PlayerTest {
protected:
	void SetUp() override
	{
		// The base opens the library and the window first. The songs follow, and the browser comes
		// last, because nothing here refreshes it afterwards and tests expect its lists to be
		// filled from the start.
		PlayerTest::SetUp();
		rock = Genre("Rock");
		jazz = Genre("Jazz");
		// "Gold" and "gold" differ only in case and belong to two artists, which tests matching by
		// name. The empty album name is the one shown as "(Unknown)".
		JBXAlbum* gold = Album("Xavier", "Gold");
		JBXAlbum* goldY = Album("Yvonne", "gold");
		JBXAlbum* unknown = Album("Xavier", "");
		JBXAlbum* blue = Album("Yvonne", "Blue");
		// Track 2 is added before track 1, so the expected order can't come from the order of
		// adding. This song is also the only one with two genres.
		Tagged(gold, "x-gold-2", 1, 2, rock, jazz);
		Tagged(gold, "x-gold-1", 1, 1, rock);
		Tagged(gold, "x-gold-disc2", 2, 1, rock);
		Tagged(goldY, "y-gold", 1, 1, jazz);
		Tagged(unknown, "x-unknown", 1, 1, rock);
		Tagged(blue, "y-blue", 1, 1, rock);
		Locked([&] {
			browser = new TestBrowserView();
			window->Back()->AddChild(browser);
			return 0;
		});
	}

	// Adds a song record at location 1 without creating its file. Disc and track are written
	// straight into the song after it has joined the library, so a browser that already exists
	// needs a refresh to show them.
	void Tagged(JBXAlbum* album, const char* title, uint32 disc, uint32 track, JBXGenre* g0,
	            JBXGenre* g1 = nullptr)
	{
		JBXMusic* song = Song(album, title, Outside(std::string(title) + ".mp3"), 1, g0, g1);
		song->discnum = disc;
		song->tracknum = track;
	}
	void Select(YListBox* list, const std::string& text)
	{
		// Locked stores the result of the function it is given, so that function can't return
		// void. The comma expression supplies a 0 for it, as the "return 0" lines do elsewhere.
		Locked([&] { return SelectUnlocked(browser, list, text), 0; });
	}
	// Selects a row by its text and then tells the controller, which refills the lists that depend
	// on it. The caller holds the window's lock. A text that isn't listed fails the test and
	// returns, since row -1 would index outside the items.
	static void SelectUnlocked(JBXGuiMusicSearch* b, YListBox* list, const std::string& text)
	{
		int row = RowOf(list, text);
		EXPECT_GE(row, 0) << text;
		if (row < 0)
			return;
		list->itemView->Select(row, false);
		b->ListBoxSelect(list, row, list->itemView->items[row]->data);
	}
	// What a browser made now shows when brought to the same location,
	// search and selections as the browser under test.
	std::string ShownByAFreshBrowser()
	{
		return Locked([&] {
			std::string shown;
			{
				TestBrowserView fresh;
				// Made outside a refresh, its lists learn of their own first
				// rows' selections: one refresh shows them as any refresh does.
				fresh.DatabaseUpdate();
				// The order matters: location, then search, then the selections from genre to
				// album. Each selection refills the lists after it, so an album chosen before its
				// artist could be lost again. Location 1 is where a new browser starts and needs
				// no call.
				fresh.search = browser->search;
				if (browser->location != 1)
					fresh.SetLocation(browser->location);
				if (browser->search.Length() > 0)
					fresh.OnSearchChanged();
				for (auto lists : {std::make_pair(browser->genreList, fresh.genreList),
				                   std::make_pair(browser->artistList, fresh.artistList),
				                   std::make_pair(browser->albumList, fresh.albumList)}) {
					// Row 0 is "(All)", which the fresh browser shows already, and a current row
					// outside the list has no text to look up. Other rows are found by text in the
					// fresh browser's own list, not by number.
					YValidListBox* view = lists.first->itemView;
					if (view->current > 0 && view->current < view->CountItems())
						SelectUnlocked(&fresh, lists.second,
						               view->items[view->current]->text.String());
				}
				shown = Shown(&fresh);
			}
			// This runs after the inner block has destroyed the fresh browser, so the global
			// points to the browser under test again for the steps that follow.
			_ms = browser;
			return shown;
		});
	}
	// The first song of location 1 with this title in the library's order, or null. Callers use
	// the result unchecked, so a title must still exist when a step asks for it. Songs of added
	// locations are not found.
	JBXMusic* Titled(const char* title)
	{
		for (Node<JBXMusic>* n = Db().musicDBs[1]->Min(Db().musicDBs[1]->root); n;
		     n = Db().musicDBs[1]->NextItem(n))
			if (n->item->title == title)
				return n->item;
		return nullptr;
	}

	JBXGenre* rock = nullptr;
	JBXGenre* jazz = nullptr;
	// Made in SetUp and shown in the window, so tests use it under the window's lock.
	TestBrowserView* browser = nullptr;
};

// The songs are ordered by artist, album, disc and track. Xavier's unnamed album comes before
// "Gold", and x-gold-disc2 comes after x-gold-2 although its track is 1, because the disc counts
// first.
TEST_F(BrowserTest, ListsShowAllRowsUnknownNamesAndSongsInDiscAndTrackOrder)
{
	Locked([&] {
		EXPECT_EQ(Texts(browser->genreList), (std::vector<std::string>{"(All)", "Jazz", "Rock"}));
		EXPECT_EQ(Texts(browser->artistList),
		          (std::vector<std::string>{"(All)", "Xavier", "Yvonne"}));
		// One "Gold" for both artists; the empty name right after "(All)".
		EXPECT_EQ(Texts(browser->albumList),
		          (std::vector<std::string>{"(All)", "(Unknown)", "Blue", "Gold"}));
		EXPECT_EQ(SongTitles(browser->songList),
		          (std::vector<std::string>{"x-unknown", "x-gold-1", "x-gold-2", "x-gold-disc2",
		                                    "y-blue", "y-gold"}));
		return 0;
	});
	Select(browser->albumList, "(Unknown)");
	Locked([&] {
		EXPECT_EQ(SongTitles(browser->songList), (std::vector<std::string>{"x-unknown"}));
		return 0;
	});
}

// With all artists shown, the one row "Gold" covers Xavier's "Gold" and Yvonne's "gold", which
// gives 3 + 1 songs. With Yvonne selected it covers her album alone.
TEST_F(BrowserTest, AlbumsMatchByNameAcrossArtistsWhenAllArtistsAreShown)
{
	Select(browser->albumList, "Gold");
	Locked([&] {
		EXPECT_EQ(SongTitles(browser->songList),
		          (std::vector<std::string>{"x-gold-1", "x-gold-2", "x-gold-disc2", "y-gold"}));
		return 0;
	});
	// The album row now has Yvonne's own spelling, so the next line has to look for "gold".
	Select(browser->artistList, "Yvonne");
	Select(browser->albumList, "gold");
	Locked([&] {
		EXPECT_EQ(SongTitles(browser->songList), (std::vector<std::string>{"y-gold"}));
		return 0;
	});
}

TEST_F(BrowserTest, TheCascadeKeepsSelectionsByNameOrFallsBackToAll)
{
	// Rock, Yvonne and Blue leave y-blue alone. Under Jazz only x-gold-2 and y-gold remain, so
	// Yvonne is kept, "Blue" is gone and the album list falls back to row 0.
	Select(browser->genreList, "Rock");
	Select(browser->artistList, "Yvonne");
	Select(browser->albumList, "Blue");
	// Jazz: Yvonne has a jazz song but not on "Blue".
	Select(browser->genreList, "Jazz");
	Locked([&] {
		EXPECT_EQ(browser->artistList->itemView->current, RowOf(browser->artistList, "Yvonne"));
		EXPECT_EQ(browser->albumList->itemView->current, 0);
		EXPECT_EQ(SongTitles(browser->songList), (std::vector<std::string>{"y-gold"}));
		return 0;
	});
	// A full refresh keeps the selections too.
	Locked([&] { return browser->DatabaseUpdate(), 0; });
	Locked([&] {
		EXPECT_EQ(browser->genreList->itemView->current, RowOf(browser->genreList, "Jazz"));
		EXPECT_EQ(browser->artistList->itemView->current, RowOf(browser->artistList, "Yvonne"));
		return 0;
	});
}

TEST_F(BrowserTest, SearchNeedsEveryWordAndClearingShowsTheLocationAgain)
{
	// The captured output is dropped at the end. Googletest allows one capture of stdout at a
	// time, so the capture spans the whole block and nothing inside may start another.
	testing::internal::CaptureStdout();
	Locked([&] {
		// Words are split at tabs as well as spaces, match in any case and may be parts of words.
		// "gold" is found in the title and "yvon" in the artist's name, so one song can satisfy
		// the words in different fields.
		browser->search = "GOLD\tyvon";
		browser->OnSearchChanged();
		EXPECT_EQ(SongTitles(browser->songList), (std::vector<std::string>{"y-gold"}));
		// "x-" alone fits four titles; "disc" leaves one of them.
		browser->search = "x- disc";
		browser->OnSearchChanged();
		EXPECT_EQ(SongTitles(browser->songList), (std::vector<std::string>{"x-gold-disc2"}));
		// Several songs found: in song order, with their genres and artists.
		browser->search = "gold";
		browser->OnSearchChanged();
		EXPECT_EQ(SongTitles(browser->songList),
		          (std::vector<std::string>{"x-gold-1", "x-gold-2", "x-gold-disc2", "y-gold"}));
		EXPECT_EQ(Texts(browser->genreList), (std::vector<std::string>{"(All)", "Jazz", "Rock"}));
		EXPECT_EQ(Texts(browser->artistList),
		          (std::vector<std::string>{"(All)", "Xavier", "Yvonne"}));
		// A selection narrows the search's results and not the whole library. Of the four songs
		// found, x-gold-2 has Jazz as its second genre and y-gold as its first.
		SelectUnlocked(browser, browser->genreList, "Jazz");
		EXPECT_EQ(SongTitles(browser->songList), (std::vector<std::string>{"x-gold-2", "y-gold"}));
		EXPECT_EQ(browser->GetSelectedMusics("JBX_MSGENRELIST").size(), 2u);
		SelectUnlocked(browser, browser->genreList, "(All)");
		browser->search = "";
		browser->OnSearchChanged();
		EXPECT_EQ(browser->songList->itemView->CountItems(), 6);
		return 0;
	});
	testing::internal::GetCapturedStdout();
}

TEST_F(BrowserTest, DoubleClicksInsertWhereTheSettingSays)
{
	JBXMusic* p = MakeSong("p");
	JBXMusic* q = MakeSong("q");
	// The results spell out the setting: 0 inserts at the start, 1 at the end, 2 before the
	// selected entry and 3 after it. Without a selected entry, 2 falls back to the start and 3 to
	// the end. The unknown value 7 acts like 0, even with an entry selected.
	struct Case {
		int insert;
		int selected; // entry selected in the playlist, -1 none
		std::vector<std::string> result;
	} cases[] = {
	    {0, -1, {"y-blue", "p", "q"}}, {1, 0, {"p", "q", "y-blue"}}, {2, 1, {"p", "y-blue", "q"}},
	    {2, -1, {"y-blue", "p", "q"}}, {3, 0, {"p", "y-blue", "q"}}, {3, -1, {"p", "q", "y-blue"}},
	    {7, 1, {"y-blue", "p", "q"}},
	};
	// Leaves y-blue as the only row of the song list, so SelectAll below selects exactly one song.
	Select(browser->albumList, "Blue");
	for (const Case& c : cases) {
		_opt->SetIntValue("GUI_DBCLICK_INSERT", c.insert);
		Locked([&] {
			JBXGuiMusicSongListBox* target = view->shownList;
			// The playlist is rebuilt for each case, because the song inserted by the case before
			// would shift the rows. Clearing the selection makes -1 really mean that no entry is
			// selected.
			target->itemView->RemoveAll();
			target->AddMusic(0, p, false);
			target->AddMusic(1, q, false);
			target->itemView->SelectNone();
			if (c.selected >= 0)
				target->itemView->Select(c.selected, false);
			browser->songList->itemView->SelectAll();
			browser->ListBoxDClick(browser->songList, 0,
			                       browser->songList->itemView->items[0]->data);
			EXPECT_EQ(EntryTitles(target), c.result) << c.insert << " " << c.selected;
			return 0;
		});
	}
}

TEST_F(BrowserTest, DoubleClickingAllGenresInsertsEverySongInSongOrderAndCanPlay)
{
	_opt->SetIntValue("GUI_DBCLICK_PLAY", 1);
	Locked([&] {
		browser->genreList->itemView->Select(0, false);
		testing::internal::CaptureStdout();
		// The null record stands for the "(All)" row, so every song of the location is inserted.
		browser->ListBoxDClick(browser->genreList, 0, nullptr);
		testing::internal::GetCapturedStdout();
		EXPECT_EQ(EntryTitles(view->shownList),
		          (std::vector<std::string>{"x-unknown", "x-gold-1", "x-gold-2", "x-gold-disc2",
		                                    "y-blue", "y-gold"}));
		// The files do not exist: playing skipped all of them and stopped.
		EXPECT_FALSE(view->player->Initalized());
		return 0;
	});
	// Without sort keys the songs keep the library's order.
	_opt->SetIntValue("GUI_SHORT_0", -1);
	Locked([&] {
		std::vector<JBXMusic*> songs = browser->GetSelectedMusics("JBX_MSGENRELIST");
		std::vector<std::string> titles;
		for (JBXMusic* s : songs)
			titles.push_back(s->title.String());
		EXPECT_EQ(titles, (std::vector<std::string>{"x-gold-1", "x-gold-2", "x-gold-disc2",
		                                            "x-unknown", "y-blue", "y-gold"}));
		// An unknown list name gives no songs rather than an error.
		EXPECT_TRUE(browser->GetSelectedMusics("nothing").empty());
		return 0;
	});
}

TEST_F(BrowserTest, LocationsAreFoundByIdAfterOthersAreRemoved)
{
	Locked([&] {
		// AddLocation returns an index, which starts at 2 here, while 101 and 202 are ids.
		// Removing a location moves the later ones down by one, so an index kept from before must
		// be looked up again by id.
		int first = browser->AddLocation("CD one", JBX_LOCATION_AUDIOCD, 101);
		int second = browser->AddLocation("CD two", JBX_LOCATION_AUDIOCD, 202);
		EXPECT_EQ(first, 2);
		EXPECT_EQ(second, 3);
		// The song is added before the location is browsed, so that SetLocation finds it.
		Song(Album("Disc", "Two"), "track", Outside("t.wav"), second);
		browser->SetLocation(browser->LocationIndex(202));
		EXPECT_EQ(SongTitles(browser->songList), (std::vector<std::string>{"track"}));
		// The first disc goes: the second one is still browsed, now at index 2.
		browser->RemoveLocation("CD one", JBX_LOCATION_AUDIOCD, 101);
		EXPECT_EQ(browser->buttons, (std::vector<std::string>{"CD two"}));
		EXPECT_EQ(browser->LocationIndex(202), 2);
		EXPECT_EQ(browser->location, 2);
		EXPECT_EQ(SongTitles(browser->songList), (std::vector<std::string>{"track"}));
		// Removing the location being browsed returns the browser to location 1 and its six songs.
		browser->RemoveLocation("CD two", JBX_LOCATION_AUDIOCD, 202);
		EXPECT_EQ(browser->location, 1);
		EXPECT_EQ(browser->songList->itemView->CountItems(), 6);
		// An id that no location has must be accepted quietly; the call only has to return.
		browser->RemoveLocation("gone", JBX_LOCATION_AUDIOCD, 999);
		return 0;
	});
}

TEST_F(BrowserTest, DropsInsertTheBrowserSelectionInOrder)
{
	JBXMusic* p = MakeSong("p");
	JBXMusic* q = MakeSong("q");
	JBXMusic* r = MakeSong("r");
	testing::internal::CaptureStdout();
	Locked([&] {
		JBXGuiMusicSongListBox* target = view->shownList;
		target->AddMusic(0, p, false);
		target->AddMusic(1, q, false);
		target->AddMusic(2, r, false);
		YValidListBox* songs = browser->songList->itemView;
		songs->SelectNone();
		for (int row : {1, 2, 3})
			songs->Select(row, false);
		// Between rows 2 and 3 of the playlist (row height 16).
		EXPECT_TRUE(target->OnDropText(10, 2 * 16 + 3, "JBX_MSMUSICLIST"));
		EXPECT_EQ(EntryTitles(target), (std::vector<std::string>{"p", "q", "x-gold-1", "x-gold-2",
		                                                         "x-gold-disc2", "r"}));
		// The controller keeps its own count for each playlist, which must follow the drop: 3 + 3
		// = 6.
		EXPECT_EQ(view->PlayListOf(target)->count, 6);
		// The album list's selection dropped on a playlist row appends what the
		// song list shows; below the last playlist the drop is refused.
		browser->albumList->itemView->Select(RowOf(browser->albumList, "Blue"), false);
		// The arguments name row 0 and no record although "Blue" is the selected row. The drop
		// adds just y-blue, so it goes by the list's own selection and not by these arguments.
		browser->ListBoxSelect(browser->albumList, 0, nullptr);
		EXPECT_TRUE(view->playlists->OnDropText(10, 5, "JBX_MSALBUMLIST"));
		EXPECT_EQ(EntryTitles(target).back(), "y-blue");
		EXPECT_FALSE(view->playlists->OnDropText(10, 500, "JBX_MSALBUMLIST"));
		// Something that is not a browser list inserts nothing.
		EXPECT_TRUE(target->OnDropText(10, 0, "elsewhere"));
		EXPECT_EQ(target->itemView->CountItems(), 7);
		return 0;
	});
	std::string out = testing::internal::GetCapturedStdout();
	// The drop prints the name of the list it came from. The line is compared as it stands, so
	// changing that output breaks this test.
	EXPECT_NE(out.find("droppoltakidenekem: 'JBX_MSMUSICLIST'\n"), std::string::npos);
}

// Rows keep plain pointers to songs, so a removed song stays in the list until a refresh. The
// browser has to recognise it without reading it: of six selected songs five are handed out, and
// the removed one has an empty column text. The test itself uses the pointer only as a value after
// the removal.
TEST_F(BrowserTest, RemovedSongsAreNeverFollowed)
{
	Locked([&] {
		JBXMusic* song = static_cast<JBXMusic*>(browser->songList->itemView->items[0]->data);
		browser->songList->itemView->SelectAll();
		testing::internal::CaptureStdout();
		Db().RemoveMusic(song);
		testing::internal::GetCapturedStdout();
		// The list still holds the removed song until the next refresh.
		EXPECT_EQ(browser->GetSelectedMusics("JBX_MSMUSICLIST").size(), 5u);
		EXPECT_EQ(browser->songList->GetColumnTitle(0, 0, song), YString(""));
		return 0;
	});
}

// The browser keeps what it read of the library between refreshes and
// redoes only what changed: after each step it shows what a browser made
// afresh shows.
TEST_F(BrowserTest, AfterEveryChangeTheListsEqualThoseOfAFreshBrowser)
{
	// Set by the step that adds the location. It is declared outside the steps because they
	// capture by reference.
	int cd = -1;
	// The steps run in order and build on each other: settings, selections, the search and removed
	// songs carry over. Moving one can make a later Titled return null.
	struct Step {
		const char* what;
		std::function<void()> run;
	} steps[] = {
	    {"selections",
	     [&] {
		     SelectUnlocked(browser, browser->genreList, "Rock");
		     SelectUnlocked(browser, browser->artistList, "Xavier");
		     SelectUnlocked(browser, browser->albumList, "Gold");
	     }},
	    {"a track number",
	     [&] {
		     // Track 3 puts x-gold-1 behind x-gold-2, which has track 2 on the same disc.
		     Db().ChangeMusicTrackNum(Titled("x-gold-1"), 3);
		     browser->DatabaseUpdate();
	     }},
	    {"a rating sorted first",
	     [&] {
		     // The rating is written straight into the song, with no call to the library, so the
		     // refresh itself has to notice it. Sort key 6 is the rating.
		     Titled("x-gold-disc2")->starcount = 4;
		     _opt->SetIntValue("GUI_SHORT_0", 6);
		     browser->DatabaseUpdate();
	     }},
	    {"sort keys changed, then a selection",
	     [&] {
		     // No refresh follows the new keys, version and then title. The selection alone has to
		     // bring the songs into the new order.
		     _opt->SetIntValue("GUI_SHORT_0", 3);
		     _opt->SetIntValue("GUI_SHORT_1", 2);
		     SelectUnlocked(browser, browser->genreList, "(All)");
	     }},
	    {"a version",
	     [&] {
		     Db().ChangeMusicVersion(Titled("x-gold-2"), "Live");
		     browser->DatabaseUpdate();
	     }},
	    {"a song to another album",
	     [&] {
		     Db().ChangeMusicAlbum(Titled("x-gold-1"), Album("Yvonne", "Blue"));
		     browser->DatabaseUpdate();
		     SelectUnlocked(browser, browser->artistList, "Yvonne");
	     }},
	    {"a search",
	     [&] {
		     browser->search = "GOLD";
		     browser->OnSearchChanged();
	     }},
	    {"a rating and a track changed while the search is shown",
	     [&] {
		     // One change bypasses the library and one goes through it, and a single refresh must
		     // take in both without a new search.
		     Titled("x-gold-2")->starcount = 5;
		     Db().ChangeMusicTrackNum(Titled("x-gold-2"), 9);
		     browser->DatabaseUpdate();
	     }},
	    {"a song found by the search removed while the search is shown",
	     [&] {
		     // The song is among the search's results, so the refresh has to drop it from those as
		     // well.
		     Db().RemoveMusic(Titled("x-gold-disc2"));
		     browser->DatabaseUpdate();
	     }},
	    {"the search cleared",
	     [&] {
		     browser->search = "";
		     browser->OnSearchChanged();
		     SelectUnlocked(browser, browser->genreList, "Jazz");
	     }},
	    {"the library's rating and track order after the search",
	     [&] {
		     _opt->SetIntValue("GUI_SHORT_0", 6);
		     _opt->SetIntValue("GUI_SHORT_1", 4);
		     SelectUnlocked(browser, browser->genreList, "(All)");
	     }},
	    {"a song removed",
	     [&] {
		     Db().RemoveMusic(Titled("y-gold"));
		     browser->DatabaseUpdate();
	     }},
	    {"a song added",
	     [&] {
		     // Brings an artist and an album that no list has shown yet, so new rows are needed
		     // besides the new song.
		     Song(Album("Zoe", "moon"), "z-moon", Outside("z.mp3"), 1, rock, jazz);
		     browser->DatabaseUpdate();
		     SelectUnlocked(browser, browser->genreList, "Rock");
	     }},
	    {"a title changed, two songs added and one removed at once",
	     [&] {
		     // Every song shown, sorted by title first, which places the songs
		     // that came by their titles.
		     SelectUnlocked(browser, browser->genreList, "(All)");
		     SelectUnlocked(browser, browser->artistList, "(All)");
		     SelectUnlocked(browser, browser->albumList, "(All)");
		     _opt->SetIntValue("GUI_SHORT_0", 2);
		     browser->DatabaseUpdate();
		     // One refresh has to place a renamed song, now first by title, and two new ones, and
		     // drop a removed one.
		     Db().ChangeMusicTitle(Titled("x-gold-1"), YString("a-first"));
		     Song(Album("Xavier", "Gold"), "x-gold-3", Outside("x3.mp3"), 1, rock);
		     Song(Album("Yvonne", "Blue"), "y-blue-2", Outside("yb2.mp3"), 1, jazz);
		     Db().RemoveMusic(Titled("y-blue"));
		     browser->DatabaseUpdate();
	     }},
	    {"a song of a new title among the others, sorted by title then track",
	     [&] {
		     _opt->SetIntValue("GUI_SHORT_1", 4);
		     browser->DatabaseUpdate();
		     // Between x-gold-2 and x-gold-3 (track 0): the titles after it
		     // are counted one place further.
		     Song(Album("Xavier", "Gold"), "x-gold-2b", Outside("x2b.mp3"), 1, rock)->tracknum = 9;
		     browser->DatabaseUpdate();
	     }},
	    {"a song that comes first in an album name's songs, of another album of that name",
	     [&] {
		     // Two refreshes take the two songs in one at a time. The second title starts with "0"
		     // and so sorts before the other titles, while its album is Yvonne's "gold" and not
		     // Xavier's "Gold".
		     Song(Album("Yvonne", "gold"), "y-gold-2", Outside("yg2.mp3"), 1, rock);
		     browser->DatabaseUpdate();
		     Song(Album("Yvonne", "gold"), "0-first", Outside("y0.mp3"), 1, jazz);
		     browser->DatabaseUpdate();
	     }},
	    {"that first song removed",
	     [&] {
		     Db().RemoveMusic(Titled("0-first"));
		     browser->DatabaseUpdate();
	     }},
	    {"a song of a new version added",
	     [&] {
		     Song(Album("Xavier", "Gold"), "x-gold-4", Outside("x4.mp3"), 1, rock)->version =
		         YString("Demo");
		     browser->DatabaseUpdate();
		     SelectUnlocked(browser, browser->genreList, "Rock");
	     }},
	    {"a location browsed",
	     [&] {
		     cd = browser->AddLocation("CD", JBX_LOCATION_AUDIOCD, 7);
		     // The songs go to the index AddLocation returned, not to the id 7, and are in place
		     // before the location is browsed.
		     Song(Album("Disc", "One"), "d-1", Outside("d1.wav"), cd, jazz);
		     Song(Album("Disc", "One"), "d-2", Outside("d2.wav"), cd, rock);
		     // A song whose album and artist are in none of the library's indexes.
		     static JBXArtist looseArtist(YString("Loose"));
		     // Static, because the song added next points to this album and is still in use after
		     // the step has returned.
		     static JBXAlbum looseAlbum(YString("loose"), &looseArtist, YDate());
		     Song(&looseAlbum, "d-3", Outside("d3.wav"), cd, rock);
		     browser->SetLocation(cd);
		     EXPECT_EQ(Texts(browser->artistList),
		               (std::vector<std::string>{"(All)", "Disc", "Loose"}));
		     EXPECT_EQ(Texts(browser->albumList),
		               (std::vector<std::string>{"(All)", "One", "loose"}));
		     // Rock is still selected.
		     EXPECT_EQ(SongTitles(browser->songList), (std::vector<std::string>{"d-2", "d-3"}));
	     }},
	    {"the location removed", [&] { browser->RemoveLocation("CD", JBX_LOCATION_AUDIOCD, 7); }},
	};
	// The step and the reading of the lists share one lock, so nothing on the window's thread can
	// come between them. The fresh browser is made afterwards from the same library.
	for (const Step& step : steps) {
		std::string shown = Locked([&] {
			step.run();
			return Shown(browser);
		});
		EXPECT_EQ(shown, ShownByAFreshBrowser()) << step.what;
	}
	Locked([&] {
		// The steps did change what is shown: the added artist is listed.
		EXPECT_EQ(Texts(browser->artistList),
		          (std::vector<std::string>{"(All)", "Xavier", "Yvonne", "Zoe"}));
		return 0;
	});
}

// Many random changes of a library large enough that the browser takes
// them in without reading it all again, each followed by a refresh: the
// lists, their rows, current rows and selections, are those of a browser
// made afresh.
TEST_F(BrowserTest, RandomChangesShowWhatAFreshBrowserShows)
{
	// A fixed seed repeats the same run with the same compiler. Another compiler may evaluate the
	// rng calls within one expression in a different order and so make other changes.
	std::mt19937 rng(17);
	// Eight words twice and three digits give 8 * 8 * 3 = 192 titles. Among 400 songs some must
	// share a title, so ties in the sorting are tested too. "amber" and "Amber" differ only in
	// case.
	const char* const words[] = {"amber", "Amber", "blue", "cold", "dawn", "echo", "fire", "zero"};
	const char* const versions[] = {"", "", "", "Live", "live", "Demo"};
	std::vector<JBXAlbum*> albums;
	std::vector<JBXGenre*> genres = {rock, jazz, Genre("Pop"), Genre("Folk")};
	const char* const artistNames[] = {"Xavier", "Yvonne", "Zoe", "Walt"};
	const char* const albumNames[] = {"Gold", "gold", "Blue", "Night", "", "Sea"};
	for (const char* artist : artistNames)
		for (const char* album : albumNames)
			albums.push_back(Album(artist, album));
	std::vector<JBXMusic*> songs;
	int made = 0;
	auto title = [&] {
		return std::string(words[rng() % 8]) + " " + words[rng() % 8] + " " +
		       std::to_string(rng() % 3);
	};
	// The counter gives each song its own path, though titles repeat. About a third of the songs
	// draw a second genre, which can be the same as the first. The remaining fields are set
	// directly, before the next refresh, and the caller holds the lock.
	auto add = [&](JBXAlbum* album) {
		std::string name = title();
		JBXMusic* song = Song(album, name.c_str(), Outside("r" + std::to_string(made++) + ".mp3"),
		                      1, genres[rng() % 4], rng() % 3 == 0 ? genres[rng() % 4] : nullptr);
		song->tracknum = 1 + rng() % 12;
		song->discnum = 1 + rng() % 2;
		song->starcount = rng() % 6;
		songs.push_back(song);
	};
	Locked([&] {
		for (int i = 0; i < 400; i++)
			add(albums[rng() % albums.size()]);
		browser->DatabaseUpdate();
		return 0;
	});
	// Selects a random row, "(All)" included. An empty list is left alone, since a remainder by 0
	// is undefined.
	auto pick = [&](YListBox* list) {
		int rows = list->itemView->CountItems();
		if (rows > 0)
			SelectUnlocked(browser, list, list->itemView->items[rng() % rows]->text.String());
	};
	for (int round = 0; round < 200; round++) {
		std::string shown = Locked([&] {
			for (int change = 1 + (int)(rng() % 4); change > 0; change--) {
				JBXMusic* song = songs[rng() % songs.size()];
				int what = (int)(rng() % 10);
				// A search's results are the songs it found: songs that came
				// or were renamed since are not among them, though a search
				// made now may find them.
				bool searching = browser->search.Length() > 0;
				// Adding, renaming and changing a version become a rating change during a search.
				// Removing stays allowed, as a removed song is in neither browser's results.
				if (searching && (what <= 1 || what == 3 || what == 6))
					what = 4;
				switch (what) {
					case 0:
					case 1:
						add(albums[rng() % albums.size()]);
						break;
					case 2:
						// Keeps at least 300 of the 400 songs, so the library stays large. The
						// song leaves the vector before it leaves the library, so no later round
						// can pick its pointer.
						if (songs.size() > 300) {
							songs.erase(std::find(songs.begin(), songs.end(), song));
							Db().RemoveMusic(song);
						}
						break;
					case 3:
						Db().ChangeMusicTitle(song, YString(title().c_str()));
						break;
					case 4:
						song->starcount = rng() % 6;
						break;
					case 5:
						Db().ChangeMusicTrackNum(song, 1 + rng() % 12);
						break;
					case 6:
						Db().ChangeMusicVersion(song, versions[rng() % 6]);
						break;
					case 7:
						// Often by title first, where titles that came or went
						// count the others' places by title again.
						_opt->SetIntValue("GUI_SHORT_0", rng() % 2 ? 2 : (int)(rng() % 8));
						_opt->SetIntValue("GUI_SHORT_1", (int)(rng() % 8));
						break;
					case 8:
						pick(browser->genreList);
						if (rng() % 2)
							pick(browser->artistList);
						if (rng() % 2)
							pick(browser->albumList);
						break;
					default: {
						// Several songs selected by hand, to be unselected by the refresh.
						YValidListBox* view = browser->songList->itemView;
						// With three or more rows, row 1 and the last row are different ones. The
						// controller isn't told of these selections.
						if (view->CountItems() > 2) {
							view->Select(1, false);
							view->Select(view->CountItems() - 1, false);
						}
						break;
					}
				}
			}
			// About one round in eight changes the search, half the time to a word and half the
			// time to nothing. The refresh below follows in either case.
			if (rng() % 8 == 0) {
				browser->search = rng() % 2 ? words[rng() % 8] : "";
				browser->OnSearchChanged();
			}
			browser->DatabaseUpdate();
			return Shown(browser);
		});
		// Stops at the first round that differs, because later rounds build on the same browser
		// and would mostly repeat the failure.
		ASSERT_EQ(shown, ShownByAFreshBrowser()) << "round " << round;
	}
}

// The song list is in CompareMusic's order (stable over the library's own
// order) for any sort keys, also when the keys' values are too wide to be
// compared all at once.
TEST_F(BrowserTest, SongOrderIsCompareMusicsForAnySortKeys)
{
	Locked([&] {
		// 4294967280, which needs all 32 bits and would be -16 if read as a signed number. Pairs
		// of songs share a value or a rating, so the next key has to decide between them.
		const uint32 huge = 0xfffffff0u;
		Titled("x-gold-1")->tracknum = huge;
		Titled("x-gold-2")->tracknum = huge;
		Titled("y-gold")->starcount = 3;
		Titled("y-blue")->starcount = 3;
		Titled("x-unknown")->SetLength(huge);
		Titled("y-blue")->SetLength(huge);
		Titled("x-gold-disc2")->discnum = huge;
		Db().ChangeMusicVersion(Titled("y-gold"), "b");
		Db().ChangeMusicVersion(Titled("y-blue"), "A");
		return 0;
	});
	// Indexes into the sort key names: artist, album, title, version, track
	// number, disc number, rate, length.
	std::vector<std::vector<int>> cases = {
	    {0, 1, 5, 4, 2, 3}, {4, 7, 5, 6, 3}, {6, 3, 2}, {7, 4, 5, 0}, {3, 6, 1}, {}, {8, 4},
	};
	testing::internal::CaptureStdout();
	for (const std::vector<int>& keys : cases) {
		// All eleven keys are written each time, with -1 for the unused ones. Otherwise the six
		// keys of the first case would still act in the shorter cases after it.
		for (int n = 0; n < 11; n++)
			_opt->SetIntValue(("GUI_SHORT_" + std::to_string(n)).c_str(),
			                  n < (int)keys.size() ? keys[n] : -1);
		Locked([&] {
			browser->DatabaseUpdate();
			std::vector<JBXMusic*> expected;
			for (Node<JBXMusic>* n = Db().musicDBs[1]->Min(Db().musicDBs[1]->root); n;
			     n = Db().musicDBs[1]->NextItem(n))
				expected.push_back(n->item);
			// The library's order is the starting point and the sort is stable, so songs that
			// compare equal stay in that order. With no keys the expected list is the library's
			// order itself.
			std::stable_sort(expected.begin(), expected.end(), [&](JBXMusic* a, JBXMusic* b) {
				return browser->songList->CompareMusic(a, b) < 0;
			});
			std::vector<std::string> titles;
			for (JBXMusic* song : expected)
				titles.push_back(song->title.String());
			EXPECT_EQ(SongTitles(browser->songList), titles) << keys.size();
			return 0;
		});
	}
	testing::internal::GetCapturedStdout();
}

TEST_F(BrowserTest, GenreArtistAndAlbumListsOrderByBytesAfterTheAllRow)
{
	JBXGuiMusicGAAListBox& list = *browser->artistList;
	JBXArtist upper(YString("Zed")), lower(YString("abba")), empty(YString(""));
	// True means that the first record goes before the second. Null stands for the "(All)" row and
	// comes before any name.
	EXPECT_TRUE(list.GetColumnCompare(0, nullptr, &upper));
	// By bytes "Z" is 90 and "a" is 97, so "Zed" comes before "abba"; an order that ignores case
	// would turn them round.
	EXPECT_TRUE(list.GetColumnCompare(0, &upper, &lower));
	EXPECT_FALSE(list.GetColumnCompare(0, &lower, &upper));
	EXPECT_TRUE(list.GetColumnCompare(0, &empty, &upper));
	// The same pair gives true in column 0, so column 1 does not order the rows.
	EXPECT_FALSE(list.GetColumnCompare(1, &upper, &lower));
}

} // namespace
