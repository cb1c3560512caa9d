// The player controller on a real engine (SDL's dummy audio driver) and real
// song lists in a headless window: what plays after what, the marks, the
// previous command, deletes and moves, and the playlists file.
#include "player_fixture.h"

#include "jbx_utils_options.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>

using namespace player_test;

namespace {

// The path is asked from the option store on each call and not kept, so it follows whatever store
// _opt points to when a test runs.
std::string PlaylistsFile()
{
	return _opt->GS("playlists_config").String();
}

using cantobox_test::WaitFor;

TEST_F(PlayerTest, ListOrderPlaysEachOnceAndEndsWithEveryEntryPlayed)
{
	Add({MakeSong("a"), MakeSong("b"), MakeSong("c")});
	EXPECT_EQ(PlayAll(), (std::vector<std::string>{"a", "b", "c"}));
	// Locked hands back the lambda's result, so a lambda with nothing to report still ends in
	// return 0.
	Locked([&] {
		// With repeat off, the end of c leaves neither a current nor a next entry, while the
		// played marks stay set.
		EXPECT_EQ(view->currentEntry, nullptr);
		EXPECT_EQ(view->nextEntry, nullptr);
		for (int i = 0; i < 3; i++)
			EXPECT_TRUE(Entry(i)->played) << i;
		return 0;
	});
}

TEST_F(PlayerTest, RepeatClearsTheMarksAtTheLastEntryAndStartsAgain)
{
	Add({MakeSong("a"), MakeSong("b"), MakeSong("c")});
	Locked([&] { return view->repeat = 2; });
	Locked([&] {
		// Starting at row 2 goes straight to the wrap: c is the last entry, so its start already
		// has to choose a as next.
		view->ListBoxDClick(view->shownList, 2, Entry(2));
		// The last entry is current: the marks are cleared, the first is next.
		EXPECT_EQ(view->nextEntry, Entry(0));
		EXPECT_EQ(view->currentEntry, Entry(2));
		return 0;
	});
	// Here c runs out by itself, so the step to a comes from the end of a song and not from a
	// button.
	ASSERT_TRUE(PlayToEnd());
	Locked([&] {
		EXPECT_EQ(view->currentEntry, Entry(0));
		EXPECT_TRUE(view->player->Playing());
		return 0;
	});
}

TEST_F(PlayerTest, ShufflePlaysEveryEntryOnceAndStopsWithOnlyTheLastMarked)
{
	Add({MakeSong("a"), MakeSong("b"), MakeSong("c"), MakeSong("d"), MakeSong("e")});
	Locked([&] { return view->shuffle = 1; });
	std::vector<std::string> order = PlayAll();
	ASSERT_EQ(order.size(), 5u);
	// The order is random and can't be compared with a fixed list. Five plays with five distinct
	// titles prove that no entry was left out or played twice.
	EXPECT_EQ(std::set<std::string>(order.begin(), order.end()).size(), 5u);
	Locked([&] {
		EXPECT_EQ(view->currentEntry, nullptr);
		// The marks go when the fifth entry starts, and that entry gets its own mark when it ends,
		// so the sum is 0 + 1 and not 5.
		int played = 0;
		for (int i = 0; i < 5; i++)
			played += Entry(i)->played;
		// When the last unplayed entry became current the marks were cleared.
		EXPECT_EQ(played, 1);
		return 0;
	});
}

TEST_F(PlayerTest, ShuffleWithOneEntryHasNoNextEvenWithRepeat)
{
	Add({MakeSong("a")});
	Locked([&] {
		// Repeat would normally supply a next entry after the last one. With shuffle and a single
		// entry the only candidate is the current one, so the list has to end after one play.
		view->shuffle = 1;
		view->repeat = 2;
		return 0;
	});
	EXPECT_EQ(PlayAll(), (std::vector<std::string>{"a"}));
	Locked([&] { return view->nextEntry; });
	EXPECT_EQ(Locked([&] { return view->nextEntry; }), nullptr);
}

TEST_F(PlayerTest, PreviousNeverWrapsInOrderAndWalksBackThroughTheShuffleHistory)
{
	// Songs of 3 seconds, so that none is expected to run out while the buttons are tried.
	Add({MakeSong("a", 3), MakeSong("b", 3), MakeSong("c", 3), MakeSong("d", 3)});
	Locked([&] {
		view->ListBoxDClick(view->shownList, 0, Entry(0));
		// Row 0 has nothing before it, so the command must leave a current and not jump to d.
		view->OnPlayerButton(JBX_PLAYER_PREV);
		EXPECT_EQ(view->currentEntry, Entry(0));
		view->OnPlayerButton(JBX_PLAYER_NEXT);
		view->OnPlayerButton(JBX_PLAYER_PREV);
		EXPECT_EQ(view->currentEntry, Entry(0));

		view->shuffle = 1;
		// The steps made in list order are dropped, so walking back can only meet entries that
		// were played from here on.
		view->history.clear();
		JBXMPLItem* first = Entry(3);
		view->ListBoxDClick(view->shownList, 3, first);
		view->OnPlayerButton(JBX_PLAYER_NEXT);
		// Shuffle picks the entries, so they are remembered by pointer and not by row. The picks
		// after first can be any of the other rows.
		JBXMPLItem* second = view->currentEntry;
		view->OnPlayerButton(JBX_PLAYER_NEXT);
		JBXMPLItem* third = view->currentEntry;
		EXPECT_NE(second, third);
		view->OnPlayerButton(JBX_PLAYER_PREV);
		EXPECT_EQ(view->currentEntry, second);
		// An entry removed from the playlist is skipped and leaves the history.
		view->OnPlayerButton(JBX_PLAYER_NEXT);
		// A playing entry refuses its removal, so playback stops before a row is taken out.
		view->Stop();
		// The row of second depends on the shuffle, so it has to be looked up. After the removal
		// the pointer serves only for comparing and is not dereferenced.
		int row = -1;
		for (int i = 0; i < 4; i++)
			if (Entry(i) == second)
				row = i;
		EXPECT_TRUE(view->shownList->itemView->RemoveItem((uint)row, false));
		EXPECT_EQ(std::count(view->history.begin(), view->history.end(), second), 0);
		// Of the entries behind the current one, second is gone, so one press has to reach first.
		view->OnPlayerButton(JBX_PLAYER_PREV);
		EXPECT_EQ(view->currentEntry, first);
		return 0;
	});
}

TEST_F(PlayerTest, DeletingNextRecomputesItAndThePlayingEntryRefusesItsRemoval)
{
	Add({MakeSong("a", 3), MakeSong("b", 3), MakeSong("c", 3)});
	Locked([&] {
		view->ListBoxDClick(view->shownList, 0, Entry(0));
		EXPECT_EQ(view->nextEntry, Entry(1));
		// Row 0 is playing: the removal reports false and all three rows stay.
		EXPECT_FALSE(view->shownList->itemView->RemoveItem(0, false));
		EXPECT_EQ(view->shownList->itemView->CountItems(), 3);
		// Row 1 is the entry that nextEntry points to. If next were not worked out again, it would
		// still refer to a removed entry; it has to become c.
		EXPECT_TRUE(view->shownList->itemView->RemoveItem(1, false));
		EXPECT_EQ(Title(view->nextEntry), "c");
		// The playlist's totals must follow the removal: from 3 entries and 9 seconds to 2 entries
		// and 6 seconds.
		JBXMPListItem* list = view->PlayListOf(view->shownList);
		EXPECT_EQ(list->count, 2);
		EXPECT_EQ(list->seconds, 6);
		return 0;
	});
}

TEST_F(PlayerTest, MovesMakeTheEntryBehindTheCurrentOneNextUnlessPinnedOrShuffled)
{
	Add({MakeSong("a"), MakeSong("b"), MakeSong("c"), MakeSong("d")});
	Locked([&] {
		// The test reorders the rows itself and then calls ListBoxItemMove with the old row, the
		// new row and the entry. The rows therefore have to be in their new order before each
		// call.
		YValidListBox* rows = view->shownList->itemView;
		view->ChangeCurrentMusic(Entry(0), view->PlayListOf(view->shownList));
		// With a current in list order this makes b next, which gives the first move something to
		// change.
		view->GetNextMusic();
		// d moves behind the current entry.
		std::rotate(rows->items.begin() + 1, rows->items.begin() + 3, rows->items.end());
		view->ListBoxItemMove(view->shownList, 3, 1, Entry(1));
		EXPECT_EQ(Title(view->nextEntry), "d");
		// The current entry moves to the end: next stays.
		std::rotate(rows->items.begin(), rows->items.begin() + 1, rows->items.end());
		view->ListBoxItemMove(view->shownList, 0, 3, Entry(3));
		EXPECT_EQ(Title(view->nextEntry), "d");
		// Pinned: a move leaves it.
		std::rotate(rows->items.begin(), rows->items.begin() + 3, rows->items.end());
		view->nextEntry = Entry(3);
		view->nextPinned = true;
		view->ListBoxItemMove(view->shownList, 3, 0, Entry(0));
		EXPECT_EQ(Title(view->nextEntry), "c");
		view->nextPinned = false;
		// The same move is reported again without the pin. Now shuffle alone has to keep c from
		// being replaced by d.
		view->shuffle = 1;
		view->ListBoxItemMove(view->shownList, 3, 0, Entry(0));
		EXPECT_EQ(Title(view->nextEntry), "c");
		return 0;
	});
	testing::internal::CaptureStdout();
	Locked([&] {
		// A move reported for the list of playlists, and not for a song list, must end in this
		// message. The null entry goes with that call.
		view->ListBoxItemMove(view->playlists, 0, 1, nullptr);
		return 0;
	});
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "HIBA: ListBoxItemMove: lb != _list\n");
}

TEST_F(PlayerTest, UnplayableEntriesEndPlayingInsteadOfLoopingForEver)
{
	// Every file missing, with repeat and shuffle: one pass, then stop.
	Add({MakeSong("x", 1, true), MakeSong("y", 1, true), MakeSong("z", 1, true)});
	// The second round starts with the marks and alerts that the first one left behind, as the
	// playlist is not rebuilt in between.
	for (int shuffle = 0; shuffle <= 1; shuffle++) {
		Locked([&] {
			view->repeat = 2;
			view->shuffle = shuffle;
			testing::internal::CaptureStdout();
			// The search for a playable entry runs inside this call: right after it nothing is
			// current and the player is not initialized. An endless search would show as a test
			// that hangs here. The output is captured only to keep the log quiet.
			view->ListBoxDClick(view->shownList, 0, Entry(0));
			testing::internal::GetCapturedStdout();
			EXPECT_FALSE(view->player->Initalized());
			EXPECT_EQ(view->currentEntry, nullptr);
			return 0;
		});
	}
}

TEST_F(PlayerTest, AMissingLastEntryWithoutRepeatEndsAfterThePlayableOne)
{
	Add({MakeSong("a"), MakeSong("b", 1, true)});
	// Only a is reported as played, although b is tried after it.
	EXPECT_EQ(PlayAll(), (std::vector<std::string>{"a"}));
	Locked([&] {
		EXPECT_FALSE(view->player->Initalized());
		EXPECT_EQ(view->currentEntry, nullptr);
		// An entry whose file is missing still gets its played mark, so it does not stay behind as
		// unplayed. The alert flag belongs to the song, the played mark to the entry.
		EXPECT_TRUE(Entry(1)->played);
		EXPECT_TRUE(Entry(1)->music->alert);
		return 0;
	});
}

TEST_F(PlayerTest, AStaleEndMessageIsDropped)
{
	// Only a is short. The longer b has to be still playing when the late message is handed over.
	Add({MakeSong("a"), MakeSong("b", 3), MakeSong("c", 3)});
	// The comma expression gives the lambda a value to return after the double click.
	Locked([&] { return view->ListBoxDClick(view->shownList, 0, Entry(0)), 0; });
	// Each poll takes the lock anew and lets it go, so the window is not held while a plays to its
	// end.
	ASSERT_TRUE(controls_test::WaitFor(
	    [&] { return Locked([&] { return view->player->Ended(); }); }, 5000));
	Locked([&] {
		// Read before Next is pressed, so the number belongs to the run of a. Starting b begins
		// another run, and that difference is what tells the late message apart.
		int32 ended = view->player->Generation();
		// The user pressed Next before the end message was handled.
		view->OnPlayerButton(JBX_PLAYER_NEXT);
		EXPECT_EQ(Title(view->currentEntry), "b");
		// Delivers the end of a by hand while b plays. If it were taken for the end of b, then b
		// would be marked as played and c would start.
		view->MusicPlayerEnd(view->player, ended);
		EXPECT_EQ(Title(view->currentEntry), "b");
		EXPECT_FALSE(Entry(1)->played);
		EXPECT_TRUE(view->player->Playing());
		return 0;
	});
}

TEST_F(PlayerTest, PlayAfterTheLastSongStartsAgainInsteadOfAMutePlayingState)
{
	Add({MakeSong("a")});
	EXPECT_EQ(PlayAll(), (std::vector<std::string>{"a"}));
	Locked([&] {
		// After the last song nothing is current, so Play has no entry to resume and must choose
		// one and really start it.
		view->OnPlayerButton(JBX_PLAYER_PLAY);
		EXPECT_TRUE(view->player->Playing());
		EXPECT_EQ(Title(view->currentEntry), "a");
		return 0;
	});
}

TEST_F(PlayerTest, RemovingAPlaylistClearsTheMarksThatPointIntoIt)
{
	Add({MakeSong("a", 3), MakeSong("b", 3)});
	Locked([&] {
		view->ListBoxDClick(view->shownList, 0, Entry(0));
		// Fetched before NewPlayList, because shownList refers to the new playlist afterwards.
		JBXMPListItem* removed = view->PlayListOf(view->shownList);
		view->NewPlayList("Second");
		// Set by hand so that currentList surely points to the playlist about to go, whatever
		// NewPlayList left in it.
		view->currentList = removed;
		EXPECT_EQ(view->playlists->itemView->CountItems(), 2);
		// Entries and list go together, so each pointer into them has to be reset here; one left
		// behind would refer to something removed. The history holds entry pointers too.
		view->RemovePlayList(0);
		EXPECT_EQ(view->currentEntry, nullptr);
		EXPECT_EQ(view->nextEntry, nullptr);
		EXPECT_EQ(view->nextList, nullptr);
		EXPECT_EQ(view->currentList, nullptr);
		EXPECT_TRUE(view->history.empty());
		EXPECT_EQ(view->playlists->itemView->CountItems(), 1);
		EXPECT_EQ(view->PlayListOf(view->shownList)->name, YString("Second"));
		return 0;
	});
}

TEST_F(PlayerTest, PlaylistsFileRoundTripKeepsNamesMarksAndUnknownSongs)
{
	JBXMusic* a = MakeSong("a");
	JBXMusic* b = MakeSong("b");
	// The song a is in the list twice. Marks belong to entries and not to songs, so each
	// occurrence is saved with a mark of its own.
	Add({a, b, a});
	Locked([&] {
		Entry(1)->played = true;
		view->PlayListOf(view->shownList)->SetName("  with  spaces ");
		// A name takes one line in the file. A line feed or carriage return inside it would shift
		// all lines that follow, so both are written as spaces.
		view->NewPlayList("line\nfeed\r");
		view->shownList->AddMusic(0, b, false);
		view->SavePlayLists();
		return 0;
	});
	std::string saved = cantobox_test::ReadFile(PlaylistsFile());
	// The file holds the number of playlists, then for each one its name, its number of entries,
	// and two lines per entry: the song's id and the played mark as 0 or 1. Blanks around and
	// inside a name are kept.
	std::string expected = "2\n  with  spaces \n3\n" + std::to_string(a->id) + "\n0\n" +
	                       std::to_string(b->id) + "\n1\n" + std::to_string(a->id) +
	                       "\n0\nline feed \n1\n" + std::to_string(b->id) + "\n0\n";
	EXPECT_EQ(saved, expected);

	// A library that lost b (say, on a disk that is not mounted): its
	// entries are kept and written back.
	std::string withUnknown = "1\nlist\n3\n" + std::to_string(a->id) + "\n1\n999999\n1\n" +
	                          std::to_string(b->id) + "\n0\n";
	cantobox_test::WriteFile(PlaylistsFile(), withUnknown);
	Locked([&] {
		// Both playlists go first, so that what is shown afterwards comes from the file alone.
		view->RemovePlayList(1);
		view->RemovePlayList(0);
		view->LoadPlayLists();
		JBXMPListItem* list = view->PlayListOf(view->shownList);
		EXPECT_EQ(list->name, YString("list"));
		EXPECT_EQ(list->count, 2);
		EXPECT_TRUE(Entry(0)->played);
		EXPECT_FALSE(Entry(1)->played);
		view->SavePlayLists();
		return 0;
	});
	// The unknown entry survives with its mark but loses its place: it stood second and is written
	// behind the known entries. The count is still 3.
	EXPECT_EQ(cantobox_test::ReadFile(PlaylistsFile()), "1\nlist\n3\n" + std::to_string(a->id) +
	                                                        "\n1\n" + std::to_string(b->id) +
	                                                        "\n0\n999999\n1\n");
}

TEST_F(PlayerTest, DamagedPlaylistsFilesLoadWhatIsThereAndStop)
{
	JBXMusic* a = MakeSong("a");
	std::string id = std::to_string(a->id);
	// Counts that are empty, zero, not a number or negative give no playlist. Counts far too large
	// stop at the end of the data: 2000000000 playlists load one, 999999999 entries load two, the
	// second without a mark line. The explicit length of 12 keeps the zero byte inside the name,
	// where a plain literal would end.
	struct Case {
		std::string content;
		int playlists;
		int entries; // of the last playlist
	} cases[] = {
	    {"", 0, 0},
	    {"0\n", 0, 0},
	    {"junk\nname\n", 0, 0},
	    {"-4\nname\n", 0, 0},
	    {"2000000000\nfirst\n1\n" + id + "\n0\n", 1, 1},
	    {"1\nhuge\n999999999\n" + id + "\n0\n" + id, 1, 2},
	    {std::string("1\nbin\0ary\n1\n", 12) + id + "\n1\n", 1, 1},
	};
	for (const Case& c : cases) {
		cantobox_test::WriteFile(PlaylistsFile(), c.content);
		Locked([&] {
			// Playlists of the previous case are removed, so that the count below belongs to this
			// file only.
			while (view->playlists->itemView->CountItems() > 0)
				view->RemovePlayList(0);
			view->LoadPlayLists();
			EXPECT_EQ(view->playlists->itemView->CountItems(), c.playlists) << c.content;
			// The shown list is read only where the file gave a playlist to show.
			if (c.playlists > 0) {
				EXPECT_EQ(view->shownList->itemView->CountItems(), c.entries) << c.content;
			}
			return 0;
		});
	}
}

TEST_F(PlayerTest, TenThousandEntriesSaveAndLoad)
{
	JBXMusic* a = MakeSong("a");
	JBXMusic* b = MakeSong("b");
	Locked([&] {
		// Even rows get a and odd rows b, so row 9999 must hold b. This shows that the order
		// survives as well as the count.
		for (int i = 0; i < 10000; i++)
			view->shownList->AddMusic((uint)i, i % 2 ? b : a, false);
		view->SavePlayLists();
		view->RemovePlayList(0);
		view->LoadPlayLists();
		EXPECT_EQ(view->shownList->itemView->CountItems(), 10000);
		EXPECT_EQ(view->PlayListOf(view->shownList)->count, 10000);
		EXPECT_EQ(Entry(9999)->music, b);
		return 0;
	});
}

TEST_F(PlayerTest, ALoadedPlaylistEqualsTheSameEntriesAddedOneByOne)
{
	// Songs with and without their file, one album's songs in several
	// directories (one missing, one reached through a link), many times over
	// (enough entries to be checked on several threads), with their alert
	// flags stale.
	std::vector<JBXMusic*> songs = {MakeSong("here", 3), MakeSong("gone", 2, true),
	                                MakeSong("long", 125)};
	// A size that is not zero on a song without a file. Whatever adding one by one makes of it,
	// loading must reach the same byte total.
	songs[1]->size = 7;
	ASSERT_EQ(mkdir(Outside("real").c_str(), 0755), 0);
	ASSERT_EQ(symlink(Outside("real").c_str(), Outside("linked").c_str()), 0);
	WriteSineWav(Outside("real/through link.wav"), 0.1);
	JBXAlbum* album = Album("Artist", "Album");
	songs.push_back(Song(album, "through link", Outside("linked/through link.wav")));
	songs.push_back(Song(album, "no directory", Outside("nowhere/x.wav")));
	songs.push_back(Song(album, "directory", Outside("real")));
	struct Row {
		JBXMusic* music;
		bool played;
		std::string text;
	};
	std::vector<Row> expected;
	JBXMPListItem built = Locked([&] {
		for (int i = 0; i < 3000; i++) {
			// With six songs, i * 7 leaves the same remainder as i, so the songs take turns and
			// each fills 500 of the 3000 rows. Every fifth row is marked, so each song occurs with
			// and without a mark.
			JBXMusic* song = songs[(i * 7) % songs.size()];
			view->shownList->AddMusic((uint)i, song, false);
			Entry(i)->played = i % 5 == 0;
			expected.push_back(Row{song, i % 5 == 0, song->title.String()});
		}
		view->SavePlayLists();
		// A copy by value, because the list it is taken from is removed on the next line.
		JBXMPListItem copy = *view->PlayListOf(view->shownList);
		view->RemovePlayList(0);
		return copy;
	});
	std::vector<bool> alerts;
	Locked([&] {
		for (JBXMusic* song : songs) {
			alerts.push_back(song->alert);
			// Each flag is turned to the wrong value, so a load that trusted the old flags instead
			// of checking the files would be caught below.
			song->alert = !song->alert;
		}
		return 0;
	});
	// The second and fifth songs have no file. A path that names a directory counts as present,
	// and so does one through a link.
	EXPECT_EQ(alerts, (std::vector<bool>{false, true, false, false, true, false}));

	Locked([&] {
		view->LoadPlayLists();
		JBXMPListItem* list = view->PlayListOf(view->shownList);
		EXPECT_EQ(list->count, built.count);
		EXPECT_EQ(list->seconds, built.seconds);
		EXPECT_EQ(list->bytes, built.bytes);
		EXPECT_EQ(list->lengthText, built.lengthText);
		YValidListBox* rows = view->shownList->itemView;
		EXPECT_EQ(rows->CountItems(), (int)expected.size());
		// The comparison stops at the first row that differs, so a failure names one row instead
		// of printing thousands.
		size_t same = 0;
		for (; same < expected.size() && same < rows->items.size(); same++) {
			JBXMPLItem* entry = static_cast<JBXMPLItem*>(rows->items[same]->data);
			if (entry->music != expected[same].music || entry->played != expected[same].played ||
			    rows->items[same]->text != YString(expected[same].text.c_str()))
				break;
		}
		EXPECT_EQ(same, expected.size()) << "the first differing row";
		return 0;
	});
	// Loading must have turned the inverted flags back to what adding one by one had found.
	Locked([&] {
		for (size_t i = 0; i < songs.size(); i++)
			EXPECT_EQ(songs[i]->alert, alerts[i]) << songs[i]->title.String();
		return 0;
	});
}

TEST_F(PlayerTest, InsertedSongsEqualTheSameSongsAddedOneByOne)
{
	// Present and missing files, enough songs to be checked on several
	// threads, inserted into the middle of a playlist, into an empty one and
	// past its end; the songs' alert flags stale beforehand. Compared once
	// the answers of the background checks are in.
	std::vector<JBXMusic*> base = {MakeSong("here", 3), MakeSong("gone", 2, true),
	                               MakeSong("long", 125)};
	std::vector<JBXMusic*> songs;
	JBXAlbum* album = Album("Artist", "Many");
	// One index in three makes a new missing song, 2000 in all; the others repeat "here" and
	// "long".
	for (int i = 0; i < 6000; i++)
		songs.push_back(i % 3 == 1 ? Song(album, ("missing " + std::to_string(i)).c_str(),
		                                  Outside("nowhere/" + std::to_string(i) + ".wav"))
		                           : base[(size_t)i % 3 == 0 ? 0 : 2]);
	// Each song at most once.
	std::sort(songs.begin(), songs.end());
	// unique drops only neighbours that are equal, so the pointers are sorted first. What remains
	// is 2000 missing songs and the two present ones. Both ways of adding use this same order.
	songs.erase(std::unique(songs.begin(), songs.end()), songs.end());
	struct Case {
		const char* what;
		int before;
		uint position;
	} cases[] = {{"middle", 4, 2}, {"empty", 0, 0}, {"past the end", 3, 99}};
	for (const Case& c : cases) {
		auto fill = [&](JBXGuiMusicSongListBox* list, bool batch) {
			list->itemView->RemoveAll();
			JBXMPListItem* pl = list->playlist;
			// The totals are zeroed together with the rows; otherwise the second fill would add to
			// those of the first.
			pl->count = 0, pl->seconds = 0, pl->bytes = 0;
			for (int i = 0; i < c.before; i++)
				list->AddMusic((uint)i, base[(size_t)i % base.size()], false);
			// A song with a path starts without an alert, so the missing ones carry a wrong flag
			// until their check is done.
			for (JBXMusic* song : songs)
				song->alert = song->path.text.String()[0] == '\0';
			if (batch) {
				view->InsertSongs(list, c.position, songs);
			} else {
				// The position grows with each song, which keeps them in the order of the vector.
				// In the last case it starts at 99 in a list of 3 rows.
				uint at = c.position;
				for (JBXMusic* song : songs)
					list->AddMusic(at++, song, false);
			}
		};
		// A snapshot by value, because the second fill empties the list that the first result came
		// from.
		struct Seen {
			std::vector<std::pair<JBXMusic*, std::string>> rows;
			int current;
			int32 count, seconds;
			uint64 bytes;
			std::string length;
			std::vector<bool> alerts;
		};
		auto seen = [&](JBXGuiMusicSongListBox* list) {
			Seen s;
			for (YListBoxItem* row : list->itemView->items)
				s.rows.emplace_back(static_cast<JBXMPLItem*>(row->data)->music, row->text.String());
			s.current = list->itemView->current;
			s.count = list->playlist->count;
			s.seconds = list->playlist->seconds;
			s.bytes = list->playlist->bytes;
			s.length = list->playlist->lengthText.String();
			for (JBXMusic* song : songs)
				s.alerts.push_back(song->alert);
			return s;
		};
		Seen one = Locked([&] {
			fill(view->shownList, false);
			return seen(view->shownList);
		});
		Locked([&] {
			fill(view->shownList, true);
			return 0;
		});
		// The list is in a window: the answers come on its thread.
		ASSERT_TRUE(AnswersApplied()) << c.what;
		Seen batch = Locked([&] { return seen(view->shownList); });
		EXPECT_EQ(batch.rows, one.rows) << c.what;
		EXPECT_EQ(batch.current, one.current) << c.what;
		EXPECT_EQ(batch.count, one.count) << c.what;
		EXPECT_EQ(batch.seconds, one.seconds) << c.what;
		EXPECT_EQ(batch.bytes, one.bytes) << c.what;
		EXPECT_EQ(batch.length, one.length) << c.what;
		EXPECT_EQ(batch.alerts, one.alerts) << c.what;
		// Guards against an empty proof: if no song had an alert, equal flags would say nothing
		// about the checks.
		EXPECT_NE(std::count(one.alerts.begin(), one.alerts.end(), true), 0) << c.what;
	}
}

TEST_F(PlayerTest, ALateAnswerDoesNotUndoACheckMadeSinceTheInsert)
{
	// The background check of an inserted song answered, but the answer has
	// not reached the window's thread yet, when the song is checked again
	// (its file having appeared or disappeared since) by another insert of
	// either kind, or leaves the library; the late answer must not undo
	// that.
	enum Then { kAddOne, kInsert, kRemove };
	struct Case {
		const char* what;
		bool present; // at the insert
		Then then;
	} cases[] = {{"appears, added one by one", false, kAddOne},
	             {"disappears, added one by one", true, kAddOne},
	             {"appears, inserted again", false, kInsert},
	             {"disappears, inserted again", true, kInsert},
	             {"removed from the library", true, kRemove}};
	for (const Case& c : cases) {
		JBXMusic* song = MakeSong(std::string("late ") + c.what, 0.15, !c.present);
		// Kept as a copy, so that the file can be created or deleted by name later.
		std::string path = song->path.text.String();
		Locked([&] {
			JBXGuiMusicSongListBox* list = view->shownList;
			// The flag before the insert: the opposite of its answer.
			song->alert = c.present;
			view->InsertSongs(list, 0, {song});
			// The check threads need no lock: their answer waits for this
			// thread to let the window go.
			EXPECT_TRUE(WaitFor([&] { return !view->AlertChecksRunning(); })) << c.what;
			EXPECT_TRUE(view->AlertAnswersPending()) << c.what;
			if (c.then == kRemove) {
				view->RemoveSong(song);
				return 0;
			}
			if (c.present)
				unlink(path.c_str());
			else
				WriteSineWav(path, 0.15);
			// The song goes in a second time, behind the existing rows; this is the newer check
			// that has to win.
			uint end = (uint)list->itemView->CountItems();
			if (c.then == kInsert)
				view->InsertSongs(list, end, {song});
			else
				list->AddMusic(end, song, false);
			return 0;
		});
		ASSERT_TRUE(AnswersApplied()) << c.what;
		Locked([&] {
			// The file as the second check found it, or the flag as the
			// removal left it.
			EXPECT_EQ(song->alert, c.present) << c.what;
			return 0;
		});
	}
}

TEST_F(PlayerTest, ClosingThePlayerWithChecksPendingStopsThem)
{
	// Linux lists one entry per thread of the process in this directory. Names that begin with a
	// dot are the directory itself and its parent.
	auto threads = [] {
		int n = 0;
		if (DIR* dir = opendir("/proc/self/task")) {
			while (dirent* e = readdir(dir))
				n += e->d_name[0] != '.';
			closedir(dir);
		}
		return n;
	};
	std::vector<JBXMusic*> songs;
	JBXAlbum* album = Album("Artist", "Pending");
	// The songs spread over 50 directories that are not created, so there is plenty left to check
	// when the window closes.
	for (int i = 0; i < 20000; i++)
		songs.push_back(
		    Song(album, ("pending " + std::to_string(i)).c_str(),
		         Outside("dir" + std::to_string(i % 50) + "/" + std::to_string(i) + ".wav")));
	// Counted before the second window exists, so its thread and those of its player have to be
	// gone again for the numbers to match.
	int before = threads();
	auto* other = new controls_test::RecordingWindow(BRect(60, 60, 459, 359), "other");
	auto* player = new TestPlayerView();
	other->Lock();
	other->Back()->AddChild(player);
	player->NewPlayList("Other");
	other->Unlock();
	other->Show();
	controls_test::Settle(other);
	other->Lock();
	player->InsertSongs(player->shownList, 0, songs);
	EXPECT_EQ(player->shownList->itemView->CountItems(), 20000);
	// Nothing can be applied while this thread holds the window.
	EXPECT_TRUE(player->AlertAnswersPending());
	// Quit is called with the lock held and has no Unlock after it, because the window deletes
	// itself and takes its child view along. Neither pointer may be used from here on.
	other->Quit();
	// The window and its player are gone, and so are their threads.
	EXPECT_TRUE(WaitFor([&] { return threads() == before; }));
	// The controller of the other window was _mp; the fixture's is again.
	_mp = view;
}

TEST_F(PlayerTest, SongListShowsMarkersAndCounters)
{
	JBXMusic* a = MakeSong("a", 3);
	JBXMusic* b = MakeSong("b", 3);
	a->version = "live";
	// 185 seconds are 3 * 60 + 5, shown as 03:05 below.
	a->SetLength(185);
	Add({a, b});
	Locked([&] {
		JBXMPListItem* list = view->PlayListOf(view->shownList);
		EXPECT_EQ(list->count, 2);
		JBXGuiMusicSongListBox* songs = view->shownList;
		EXPECT_EQ(songs->GetColumnTitle(0, 1, Entry(0)), YString("Artist - a (live)"));
		EXPECT_EQ(songs->GetColumnTitle(0, 2, Entry(0)), YString("03:05"));
		view->ListBoxDClick(songs, 0, Entry(0));
		EXPECT_EQ(songs->GetColumnTitle(0, 0, Entry(0)), YString("Current"));
		EXPECT_EQ(songs->GetColumnTitle(1, 0, Entry(1)), YString("Next"));
		view->Stop();
		Entry(0)->played = true;
		// The same played entry shows no marker in list order and "Played" under shuffle, so the
		// text depends on the mode as well as on the mark.
		EXPECT_EQ(songs->GetColumnTitle(0, 0, Entry(0)), YString(""));
		view->shuffle = 1;
		EXPECT_EQ(songs->GetColumnTitle(0, 0, Entry(0)), YString("Played"));
		EXPECT_EQ(view->playlists->GetColumnTitle(0, 0, list), YString("="));
		EXPECT_EQ(view->playlists->GetColumnTitle(0, 2, list), YString("2"));
		return 0;
	});
}

TEST(PlaylistLength, FormatsHoursMinutesAndSeconds)
{
	// Hours appear without padding and only when there are some, while minutes and seconds keep
	// two digits: 3661 is 3600 + 60 + 1, hence 1h 01:01.
	struct {
		uint32 seconds;
		const char* text;
	} cases[] = {{0, "00:00"},   {59, "00:59"},      {61, "01:01"},
	             {600, "10:00"}, {3661, "1h 01:01"}, {36000, "10h 00:00"}};
	for (auto& c : cases)
		EXPECT_EQ(jbx_playlist_length_text(c.seconds), YString(c.text)) << c.seconds;
}

} // namespace
