// The browser view on the headless display server, beside a player view, on
// a real library: the layout of its four lists, audio CDs coming and going
// through a mount table of the test's own, the song list's popup and its
// actions, the window dragged by its background, and the quit question.
#include "headless_support.h"
#include "player_fixture.h"
#include "volume_fixture.h"

#include "audio_fixtures.h"
#include "jbx_gui_beos_music_changeinfowin.h"
#include "jbx_gui_beos_music_import.h"
#include "jbx_gui_beos_music_infowin.h"
#include "jbx_gui_beos_music_player.h"
#include "jbx_gui_beos_music_search.h"
#include "jbx_gui_beos_music_top.h"
#include "jbx_gui_beos_optionswin.h"
#include "jbx_gui_beos_statusview.h"
#include "jbx_gui_beos_win.h"
#include "jbx_gui_button.h"
#include "jbx_gui_edit.h"
#include "jbx_gui_music_searchlistbox.h"
#include "jbx_gui_skin.h"

#include <Entry.h>
#include <FilePanel.h>
#include <MenuItem.h>
#include <Messenger.h>
#include <Path.h>
#include <PopUpMenu.h>
#include <Screen.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace cantobox_test;
using player_test::WriteSineWav;

namespace {

// The confirmation answered by the test; everything else is the real view.
class AnsweredBrowser : public JBXGuiBeOSMusicSearch {
public:
	// Records the question and returns the preset answer, so no alert opens and a test can call
	// the removal while holding the window's lock. The real alert is tested through a qualified
	// call to the base class.
	bool Alert(YString text) override
	{
		asked.push_back(text.String());
		return answer;
	}
	// Opens the real window and keeps its pointer. Entries stay in the vector after a window has
	// closed, so a test closes each of them once.
	BWindow* OpenSongInfo(JBXMusic* song) override
	{
		infoWindows.push_back(JBXGuiBeOSMusicSearch::OpenSongInfo(song));
		return infoWindows.back();
	}
	BWindow* OpenChangeInfo(std::vector<JBXMusic*> songs) override
	{
		changeWindows.push_back(JBXGuiBeOSMusicSearch::OpenChangeInfo(songs));
		return changeWindows.back();
	}

	// Read at the moment Alert is called, so a test sets it before it triggers the action that
	// asks.
	bool answer = true;
	// Grows with each question and is not cleared between steps; a check of the whole vector also
	// proves how often the user was asked.
	std::vector<std::string> asked;
	// The windows opened, for the test to look into and close.
	std::vector<BWindow*> infoWindows;
	std::vector<BWindow*> changeWindows;
};

// Titles in row order. The rows belong to the window, so the caller holds its lock; the cast is
// right for the browser's song list, whose rows point straight at songs.
std::vector<std::string> SongTitles(YListBox* list)
{
	std::vector<std::string> out;
	for (YListBoxItem* row : list->itemView->items)
		out.push_back(static_cast<JBXMusic*>(row->data)->title.String());
	return out;
}

// A playlist row points at an entry, which in turn points at the song, so the same song may appear
// several times. Using SongTitles on such a list would cast the entry to the wrong type.
std::vector<std::string> EntryTitles(JBXGuiMusicSongListBox* list)
{
	std::vector<std::string> out;
	for (YListBoxItem* row : list->itemView->items)
		out.push_back(static_cast<JBXMPLItem*>(row->data)->music->title.String());
	return out;
}

// The active window, read under the display server's lock.
BPrivate::server_window_id Active()
{
	std::lock_guard<std::mutex> guard(Server()->Mutex());
	return Server()->ActiveWindow();
}

// Fixture for one browser view in a window. SetUp prepares options, skin and mount table; a test
// then adds its songs and calls Build, or writes a disc into the table first when the view should
// find it at its start. Build is left to the test for that reason, and the pointers below stay
// null until it ran.
class BrowserViewTest : public LibraryTest {
protected:
	void SetUp() override
	{
		// The last argument 0 keeps a driver that is already set in the environment.
		setenv("SDL_AUDIODRIVER", "dummy", 0);
		// The share directory has to be known before the skin is constructed. The new object is
		// reached through _skin, which TearDown deletes.
		fOptions->SetStrValue("ShareDir", YString(CANTOBOX_BINARY_DIR) << "/share/jbx/");
		new JBXSkin();
		Open();
		// An empty mount table with a CD drive in it: only what a test
		// mounts is there.
		rootMount = mounts.MakeDir("mnt/root");
		mounts.AddBlockDevice(8, 0, "pci0/ata1/block/sda", "0");
		// Device 11:0 is the drive that DiscLine mounts from; its number comes back as the id of
		// the CD's location.
		mounts.AddBlockDevice(11, 0, "pci0/ata2/block/sr0", "1");
		// Kept as a member because every later table starts with it: rootLine plus DiscLine means
		// a disc is in, rootLine alone means it was ejected.
		rootLine = MountTableFixture::Line(1, 8, 0, "/", rootMount, "rw", "ext4", "/dev/sda");
		mounts.WriteTable(rootLine);
	}
	void TearDown() override
	{
		// Null in a test that did not call Build, such as the one that makes a real main window of
		// its own.
		if (window != nullptr) {
			window->Lock();
			player->Stop();
			window->Unlock();
			cantobox_test::Close(window);
		}
		// This pointed at the window closed above, so it must not last into the next test. The
		// skin follows after the window, so that the views go first.
		_jbx_looper = nullptr;
		delete _skin;
		_skin = nullptr;
	}

	// The window as the main window lays it out: the top bar across the
	// top, the browser view at the left, the player view at the right.
	void Build()
	{
		// BRect edges are inclusive: 40 to 1039 is 1000 pixels, a width of 999. The browser takes
		// columns 0 to 679 and the player 680 to 999; both start at y = 42 and end at 42 + 657 =
		// 699, the window's height.
		window = new RecordingWindow(BRect(40, 40, 1039, 739), "browser");
		// Held until all views are attached and _jbx_looper is set, and let go before Settle,
		// which needs the window's thread to get on with its work.
		window->Lock();
		browser = new AnsweredBrowser();
		player = new JBXGuiBeOSMusicPlayer();
		// The top bar takes both views in its constructor, so they must exist first; their
		// pointers back to it can be set only afterwards.
		top = new JBXGuiBeOSMusicTop(BRect(0, 0, 999, 42), browser, player);
		browser->topBar = top;
		player->topBar = top;
		browser->MoveTo(0, 42);
		browser->ResizeTo(679, 657);
		player->MoveTo(680, 42);
		player->ResizeTo(319, 657);
		window->Back()->AddChild(browser);
		window->Back()->AddChild(player);
		window->Back()->AddChild(top);
		// The lists inside get their places here, from the size given above, so this follows
		// ResizeTo.
		browser->UpdateSize();
		player->UpdateSize();
		_jbx_looper = window;
		window->Unlock();
		window->Show();
		Settle(window);
	}

	// Runs f under the window's lock and returns its result by value. f must return something, so
	// lambdas that only check end in "return 0" or use the comma operator. For the same reason
	// they use EXPECT: a failing ASSERT does a plain return, which does not compile in them.
	// Waiting for the window's thread belongs outside, since it cannot take the lock meanwhile.
	template <typename F> auto Locked(F f)
	{
		window->Lock();
		auto result = f();
		window->Unlock();
		return result;
	}

	// Makes a playable library song. The title is also the file name, so two songs of one test
	// need different titles. The 1 passed to Song is the library's location; songs on a CD pass
	// that location's id instead.
	JBXMusic* Wav(const char* artist, const char* album, const char* title,
	              JBXGenre* genre = nullptr)
	{
		std::string path = Outside(std::string(title) + ".wav");
		WriteSineWav(path, 0.3);
		JBXMusic* song = Song(Album(artist, album), title, path, 1, genre);
		song->type = JBX_MUSIC_WAV;
		// Set by hand: the file itself runs for only 0.3 seconds, short enough to write quickly.
		song->SetLength(1);
		return song;
	}

	// A mounted audio CD: wavCount WAV tracks and cddaCount raw entries.
	std::string MakeDisc(const std::string& name, int wavCount, int cddaCount)
	{
		// The two counts are separate so that a test can make them disagree and see which
		// directory the songs are taken from.
		std::string disc = mounts.MakeDir("mnt/" + name);
		mounts.MakeDir("mnt/" + name + "/wav");
		mounts.MakeDir("mnt/" + name + "/cdda");
		for (int i = 1; i <= wavCount; i++) {
			char name[32];
			snprintf(name, sizeof name, "/wav/Track %02d.wav", i);
			// Two seconds, which the audio CD test expects back as a length of 2 and a size above
			// 200000 bytes.
			WriteSineWav(disc + name, 2.0);
		}
		for (int i = 1; i <= cddaCount; i++) {
			char name[32];
			snprintf(name, sizeof name, "/cdda/Track %02d.cdda", i);
			WriteFile(disc + name, "raw");
		}
		return disc;
	}
	std::string DiscLine(const std::string& disc)
	{
		// Mount number 2 beside the root's 1, on device 11:0, the drive added in SetUp.
		return MountTableFixture::Line(2, 11, 0, "/", disc, "ro", "cdda", "/dev/sr0");
	}

	// Sets the flag on every row, so earlier selections are cleared and an empty vector selects
	// nothing. A title that is not listed is passed over silently. The list's current row is left
	// as it was, and the lock is taken here.
	void SelectOnly(const std::vector<std::string>& titles)
	{
		Locked([&] {
			for (YListBoxItem* row : browser->songList->itemView->items) {
				std::string title = static_cast<JBXMusic*>(row->data)->title.String();
				row->selected = std::find(titles.begin(), titles.end(), title) != titles.end();
			}
			return 0;
		});
	}

	MountTableFixture mounts;
	std::string rootMount, rootLine;
	RecordingWindow* window = nullptr;
	JBXGuiBeOSMusicPlayer* player = nullptr;
	JBXGuiBeOSMusicTop* top = nullptr;
	AnsweredBrowser* browser = nullptr;
};

TEST_F(BrowserViewTest, TheFourListsFillTheViewWithTheSkinsSpacing)
{
	Wav("Ann", "One", "a1");
	Build();
	struct Case {
		float width, height;
	} cases[] = {{679, 699}, {500, 400}, {1203, 871}};
	// All three sizes run on the same view, so each case also checks that a new size replaces the
	// old layout.
	for (const Case& c : cases) {
		Locked([&] {
			browser->ResizeTo(c.width, c.height);
			browser->UpdateSize();
			const float s = 5, top = 1;
			// For 500 x 400: col = (500 - 20) / 3 = 160 and half = (400 - 1 - 5) / 2 = 197. The
			// genre list is then (4, 1, 165, 193), the artist list runs from 171 to 330, the album
			// list from 336 to 495, and the songs fill (4, 199, 495, 400).
			float col = (c.width - 4 * s) / 3, half = (c.height - top - s) / 2;
			BRect genre = browser->genreList->Frame(), artist = browser->artistList->Frame(),
			      album = browser->albumList->Frame(), songs = browser->songList->Frame();
			EXPECT_EQ(genre, BRect(s - 1, top, s - 1 + col + 1, top + half - s)) << c.width;
			EXPECT_EQ(artist.left, genre.right + s + 1);
			// Compared as floats because col need not be whole: a width of 679 gives 659 / 3.
			EXPECT_FLOAT_EQ(artist.Width(), col - 1);
			EXPECT_EQ(album.left, artist.right + s + 1);
			EXPECT_EQ(album.right, c.width - s);
			EXPECT_EQ(artist.top, top);
			EXPECT_EQ(album.bottom, genre.bottom);
			EXPECT_EQ(songs, BRect(s - 1, half + top + 1, s - 1 + c.width - 2 * s + 1, c.height));
			return 0;
		});
	}
}

TEST_F(BrowserViewTest, AnAudioCDIsALocationOfItsListedTracksUntilItIsEjected)
{
	Wav("Ann", "One", "a1");
	Wav("Ann", "Two", "a2");
	// The raw tracks and the WAV files do not agree in number: the songs
	// are the WAV files listed, in both directions.
	struct Case {
		const char* when;
		int wavs, raws;
	} cases[] = {{"mounted before the view", 3, 2}, {"mounted while shown", 2, 4}};
	// Both rounds share one window, built in the first. The second therefore also proves that a
	// disc is noticed after an earlier one has been ejected.
	for (const Case& c : cases) {
		SCOPED_TRACE(c.when);
		bool before = std::string(c.when) == "mounted before the view";
		// Each round has a directory of its own; otherwise the third WAV file of the first disc
		// would still lie in the second, which has two.
		std::string disc = MakeDisc(before ? "DiscA" : "DiscB", c.wavs, c.raws);
		if (before)
			mounts.WriteTable(rootLine + DiscLine(disc));
		if (window == nullptr)
			Build();
		if (!before)
			mounts.WriteTable(rootLine + DiscLine(disc));
		// Takes and drops the lock on each try, so the window's thread can add the location in
		// between.
		ASSERT_TRUE(WaitFor([&] { return Locked([&] { return browser->locations.size() == 1; }); }))
		    << "no location for the disc";
		Locked([&] {
			EXPECT_EQ(browser->locations[0].type, JBX_LOCATION_AUDIOCD);
			EXPECT_EQ(browser->locations[0].name, "Audio CD");
			// The id is the device number of the mount, 11:0 here, and not the location's number,
			// which is 2 below.
			EXPECT_EQ(browser->locations[0].id, (int)makedev(11, 0));
			EXPECT_EQ(browser->locationButtons.size(), 2u) << "library and CD";
			return 0;
		});
		// The CD's button in the top bar.
		YButton* button = Locked([&] { return browser->locationButtons.back(); });
		Click(ScreenCenter(button));
		Settle(window);
		Locked([&] {
			// The library is location 1 and has a button but no entry in locations. The CD gets 2
			// in both rounds, so the number is free again once a disc is gone.
			EXPECT_EQ(browser->location, 2);
			EXPECT_TRUE(button->marked);
			EXPECT_FALSE(browser->locationButtons[0]->marked);
			// The CD holds 3 WAV and 2 raw tracks in the first round, 2 and 4 in the second: a
			// list built from the raw entries would have the wrong length both times. The "0" in
			// front of the number works for fewer than ten tracks.
			std::vector<std::string> expected;
			for (int i = 1; i <= c.wavs; i++)
				expected.push_back("Track 0" + std::to_string(i));
			EXPECT_EQ(SongTitles(browser->songList), expected);
			for (YListBoxItem* row : browser->songList->itemView->items) {
				JBXMusic* song = static_cast<JBXMusic*>(row->data);
				EXPECT_EQ(song->album->name, "");
				EXPECT_EQ(song->album->artist->name, "");
				EXPECT_EQ(song->version, "");
				EXPECT_EQ(song->db, 2);
				EXPECT_EQ(song->length, 2u) << "from the WAV file";
				EXPECT_GT(song->size, 200000u);
			}
			EXPECT_EQ(static_cast<JBXMusic*>(browser->songList->itemView->items[1]->data)->path,
			          YPath(YString((disc + "/wav/Track 02.wav").c_str())));
			EXPECT_EQ(static_cast<JBXMusic*>(browser->songList->itemView->items[1]->data)->tracknum,
			          2u);
			return 0;
		});
		if (!before)
			Screenshot(window, "browser_view_audio_cd", "windows");
		// Ejected while shown: back to the library.
		mounts.WriteTable(rootLine);
		// No click is needed here: losing the disc whose songs are shown must by itself bring the
		// view back to location 1.
		ASSERT_TRUE(WaitFor([&] { return Locked([&] { return browser->locations.empty(); }); }))
		    << "the disc's location stayed";
		Locked([&] {
			EXPECT_EQ(browser->location, 1);
			EXPECT_EQ(browser->locationButtons.size(), 1u);
			EXPECT_EQ(SongTitles(browser->songList), (std::vector<std::string>{"a1", "a2"}));
			return 0;
		});
	}
}

TEST_F(BrowserViewTest, TheSongPopupEnablesItsItemsByTheSelection)
{
	Wav("Ann", "One", "a1");
	Wav("Ann", "One", "a2");
	Build();
	// Adds the location directly, without a mounted disc; the returned id is what ties the two
	// songs below to it. Their files are not written, as this test plays nothing.
	int cd = Locked([&] { return browser->AddLocation("Audio CD", JBX_LOCATION_AUDIOCD, 77); });
	Song(Album("", ""), "Track 01", Outside("t1.wav"), cd);
	Song(Album("", ""), "Track 02", Outside("t2.wav"), cd);
	// The rules behind the table: "Play now" and "Get info" need exactly one selected song,
	// "Change info" is enabled even with none, and "Remove from library" needs at least one song
	// and is off for a CD.
	struct Case {
		int location;
		std::vector<std::string> selected;
		bool play, info, change, remove;
	} cases[] = {
	    {1, {}, false, false, true, false},
	    {1, {"a1"}, true, true, true, true},
	    {1, {"a1", "a2"}, false, false, true, true},
	    {cd, {"Track 01"}, true, true, true, false},
	    {cd, {"Track 01", "Track 02"}, false, false, true, false},
	};
	for (const Case& c : cases) {
		Locked([&] { return browser->SetLocation(c.location), 0; });
		// Comes after SetLocation, because changing the location changes which rows there are to
		// select.
		SelectOnly(c.selected);
		Locked([&] {
			BPopUpMenu* menu = browser->BuildSearchPopup();
			std::vector<std::string> labels;
			for (int32 i = 0; i < menu->CountItems(); i++)
				labels.push_back(menu->ItemAt(i)->Label());
			// The empty labels are the two separators.
			EXPECT_EQ(labels, (std::vector<std::string>{"Play now", "", "Get info", "Change info",
			                                            "", "Remove from library"}));
			std::string which = c.selected.empty() ? "none" : c.selected[0];
			EXPECT_EQ(menu->FindItem("Play now")->IsEnabled(), c.play) << which;
			EXPECT_EQ(menu->FindItem("Get info")->IsEnabled(), c.info) << which;
			EXPECT_EQ(menu->FindItem("Change info")->IsEnabled(), c.change) << which;
			EXPECT_EQ(menu->FindItem("Remove from library")->IsEnabled(), c.remove) << which;
			// The popup was built but not opened, and the test disposes of it.
			delete menu;
			return 0;
		});
	}
}

TEST_F(BrowserViewTest, RemoveFromLibraryTakesEveryEntryInOnePassAndSparesWhatPlays)
{
	JBXMusic* a = Wav("Ann", "One", "a");
	JBXMusic* b = Wav("Ann", "One", "b");
	JBXMusic* c = Wav("Bob", "Two", "c");
	Wav("Bob", "Two", "d");
	Build();
	JBXMPListItem* first = nullptr;
	JBXMPListItem* second = nullptr;
	Locked([&] {
		first = player->ListItem();
		// A new playlist becomes the current one, so ListItem gives a different list before and
		// after this call.
		player->NewPlayList("Second");
		second = player->ListItem();
		// a twice in the first list and once in the second; b in both.
		first->songs->AddMusic(0, a, false);
		first->songs->AddMusic(1, b, false);
		first->songs->AddMusic(2, a, false);
		second->songs->AddMusic(0, b, false);
		second->songs->AddMusic(1, a, false);
		// b plays from the first list.
		JBXMPLItem* playing = static_cast<JBXMPLItem*>(first->songs->itemView->items[1]->data);
		// The entry, not just the song, is made current: the same song in another row or list does
		// not count as playing.
		player->ChangeCurrentMusic(playing, first);
		player->PlayMusic(playing);
		EXPECT_TRUE(player->player->Initalized());
		return 0;
	});
	// Puts all four songs into the file now. The later search for "c" in it would prove nothing if
	// the song had not been saved before its removal.
	_db->Save();

	// Cancelled: nothing changes.
	browser->answer = false;
	// "d" is left out in each selection of this test, as the song that must survive.
	SelectOnly({"a", "b", "c"});
	Locked([&] { return browser->on_search_popup("Remove from library"), 0; });
	EXPECT_EQ(browser->asked,
	          (std::vector<std::string>{"Are you sure, to remove song from the library?"}));
	Locked([&] {
		EXPECT_EQ(EntryTitles(first->songs), (std::vector<std::string>{"a", "b", "a"}));
		EXPECT_EQ(SongTitles(browser->songList), (std::vector<std::string>{"a", "b", "c", "d"}));
		return 0;
	});

	browser->answer = true;
	SelectOnly({"a", "b", "c"});
	// Removing prints to standard output; the text is captured and dropped to keep it out of the
	// test's log.
	testing::internal::CaptureStdout();
	Locked([&] { return browser->on_search_popup("Remove from library"), 0; });
	testing::internal::GetCapturedStdout();
	Locked([&] {
		// a goes from both lists; b keeps only its playing entry, and stays.
		EXPECT_EQ(EntryTitles(first->songs), (std::vector<std::string>{"b"}));
		EXPECT_EQ(EntryTitles(second->songs), (std::vector<std::string>{}));
		// b's playing entry moved from row 1 to row 0 when the a before it went. The player must
		// still point at that same entry, so it cannot rely on a row number.
		EXPECT_EQ(player->currentEntry,
		          static_cast<JBXMPLItem*>(first->songs->itemView->items[0]->data));
		EXPECT_TRUE(player->player->Initalized()) << "still playing";
		// A removed song is told by db = -1. The test reads a and c after their removal, so the
		// objects have to live on.
		EXPECT_EQ(a->db, -1);
		EXPECT_EQ(c->db, -1);
		EXPECT_EQ(b->db, 1);
		EXPECT_EQ(SongTitles(browser->songList), (std::vector<std::string>{"b", "d"}));
		return 0;
	});
	// Saved at once.
	std::string saved = ReadFile(LibFile());
	// The quotes are part of the search, so that the single letter does not match inside another
	// word. Finding "d" shows that the file was written and is not empty.
	EXPECT_EQ(saved.find("\"c\""), std::string::npos) << saved;
	EXPECT_NE(saved.find("\"d\""), std::string::npos) << saved;

	// Once stopped, b can go too.
	Locked([&] { return player->Stop(), 0; });
	SelectOnly({"b"});
	testing::internal::CaptureStdout();
	Locked([&] { return browser->on_search_popup("Remove from library"), 0; });
	testing::internal::GetCapturedStdout();
	Locked([&] {
		EXPECT_EQ(EntryTitles(first->songs), (std::vector<std::string>{}));
		EXPECT_EQ(b->db, -1);
		EXPECT_EQ(SongTitles(browser->songList), (std::vector<std::string>{"d"}));
		return 0;
	});
}

// Runs f on a thread of its own with the window locked (as a tool button's
// message would) while the test answers the menus and alerts it opens, one
// after the other, with keys: each stage waits for a new active window and
// types its keys. Returns how many of the stages' windows came up in time.
int AnswerInStages(BWindow* window, const std::function<void()>& f,
                   const std::vector<std::vector<char>>& stages)
{
	std::atomic<bool> done{false};
	// Windows that do not count as new: the main window, and 0 for no active window. Each answered
	// window is added, so the focus falling back to an earlier one between two stages is not taken
	// for the next stage.
	std::vector<BPrivate::server_window_id> seen{window->ServerWindow(), 0};
	// f does not return until its menu or alert is answered, so it needs a thread of its own while
	// this one types. It refers to locals of this function, which is why the thread is joined
	// before returning.
	std::thread asking([&] {
		window->Lock();
		f();
		window->Unlock();
		done = true;
	});
	int answered = 0;
	for (const std::vector<char>& keys : stages) {
		BPrivate::server_window_id found = 0;
		bool shown = WaitFor([&] {
			found = Active();
			return std::find(seen.begin(), seen.end(), found) == seen.end();
		});
		// Stops at the first window that does not come up. The count then falls short of the
		// number of stages, which is how the caller learns of it.
		if (!shown)
			break;
		seen.push_back(found);
		// Gives the window a tenth of a second after its activation before the first key arrives.
		snooze(100000);
		for (char key : keys)
			KeyByte(key);
		answered++;
	}
	// Whatever is still open is dismissed, so that the thread ends.
	for (int i = 0; i < 5 && !WaitFor([&] { return done.load(); }, 1000); i++)
		KeyByte(B_ESCAPE);
	asking.join();
	return answered;
}

// The form for a single menu or alert: true if its window came up. It says nothing of what the
// keys did, which the caller checks itself.
bool AnswerWithKeys(BWindow* window, const std::function<void()>& f, const std::vector<char>& keys)
{
	return AnswerInStages(window, f, {keys}) == 1;
}

TEST_F(BrowserViewTest, TheConfirmationIsAWarningThatEscapeCancels)
{
	Build();
	struct Case {
		char key;
		bool confirmed;
	} cases[] = {{B_ESCAPE, false}, {B_ENTER, true}};
	for (const Case& c : cases) {
		// Starts as the opposite of what is expected, so an alert that returns without setting a
		// result cannot pass.
		bool answer = !c.confirmed;
		// The qualified name skips the override in AnsweredBrowser and opens the real alert.
		ASSERT_TRUE(AnswerWithKeys(
		    window, [&] { answer = browser->JBXGuiBeOSMusicSearch::Alert("Are you sure?"); },
		    {c.key}))
		    << "no alert came up";
		EXPECT_EQ(answer, c.confirmed);
	}
}

TEST_F(BrowserViewTest, PlayNowInsertsAfterTheSelectedEntryAndPlaysIt)
{
	JBXMusic* a = Wav("Ann", "One", "a");
	Wav("Ann", "One", "b");
	Build();
	Locked([&] {
		// a is listed twice so that the place of the insertion shows: with row 0 selected, b must
		// land at index 1, between them, and not at the end.
		player->shownList->AddMusic(0, a, false);
		player->shownList->AddMusic(1, a, false);
		player->shownList->itemView->Select(0, false);
		return 0;
	});
	// Selects in the browser's song list; the selection made above is in the player's list and
	// decides only the place.
	SelectOnly({"b"});
	Locked([&] {
		browser->on_search_popup("Play now");
		EXPECT_EQ(EntryTitles(player->shownList), (std::vector<std::string>{"a", "b", "a"}));
		EXPECT_EQ(player->currentEntry,
		          static_cast<JBXMPLItem*>(player->shownList->itemView->items[1]->data));
		EXPECT_TRUE(player->player->Initalized());
		return 0;
	});
}

TEST_F(BrowserViewTest, PressingTheBackgroundDragsTheWindow)
{
	Build();
	// Between the genre and the artist list, below their top.
	BPoint start = Locked([&] {
		BRect genre = browser->genreList->Frame();
		// The artist list starts 6 pixels right of the genre list's right edge, so 3 pixels lands
		// in the gap, on the view itself.
		return browser->ConvertToScreen(BPoint(genre.right + 3, genre.top + 40));
	});
	BRect before = Locked([&] { return window->Frame(); });
	Press(start);
	Settle(window);
	// Two moves, with the second measured from the press too: the window must end at (30, 20) from
	// its start, not at the sum (40, 25).
	MoveMouse(start + BPoint(10, 5));
	Settle(window);
	MoveMouse(start + BPoint(30, 20));
	Settle(window);
	Release();
	Settle(window);
	// Moved after the release: a drag that did not end would carry the window on to (60, 60).
	MoveMouse(start + BPoint(60, 60));
	Settle(window);
	BRect after = Locked([&] { return window->Frame(); });
	EXPECT_EQ(after.LeftTop(), before.LeftTop() + BPoint(30, 20));
	EXPECT_FALSE(Locked([&] { return browser->dragging; }));
}

TEST_F(BrowserViewTest, ASecondaryPressOnTheBackgroundOpensTheWindowPopup)
{
	Build();
	BPoint point = Locked([&] {
		BRect genre = browser->genreList->Frame();
		return browser->ConvertToScreen(BPoint(genre.right + 3, genre.top + 40));
	});
	BPrivate::server_window_id main = window->ServerWindow();
	Press(point, B_SECONDARY_MOUSE_BUTTON);
	ASSERT_TRUE(WaitFor([&] {
		BPrivate::server_window_id active = Active();
		// Between two activations there may be no active window, which reads as 0 and is not the
		// popup.
		return active != main && active != 0;
	})) << "no popup";
	snooze(100000);
	// From the end: "Exit", then (past the separator) "Fullscreen", which
	// comes back to this view as its full-screen message.
	for (char key : {B_UP_ARROW, B_UP_ARROW, B_ENTER})
		KeyByte(key);
	Release(B_SECONDARY_MOUSE_BUTTON);
	ASSERT_NE(browser->fullscreenButton, nullptr);
	// Waits because the menu's choice reaches the view as a message. The window here is not the
	// program's main window, so the button's image is what can be checked.
	EXPECT_TRUE(
	    WaitFor([&] { return Locked([&] { return browser->fullscreenButton->position == 1; }); }));
}

TEST_F(BrowserViewTest, QuitIsRefusedWhileAJobRunsOrAnImportWindowIsOpen)
{
	Build();
	// The view's Quit answers whether the program may end and leaves the view in place, so it can
	// be asked again and again here.
	EXPECT_TRUE(Locked([&] { return browser->Quit(); }));
	JBXBeOSStatusView* status = browser->statusWindow;
	ASSERT_NE(status, nullptr);
	status->Lock();
	// A row in the status window is what counts as a running job; it needs no handler. The status
	// window has its own lock, released before Quit is asked.
	JBXStatusView::SView* job = status->AddStatusView("Copying...", 0, nullptr);
	status->Unlock();
	EXPECT_FALSE(Locked([&] { return browser->Quit(); }));
	status->Lock();
	status->RemoveStatusView(job);
	status->Unlock();
	EXPECT_TRUE(Locked([&] { return browser->Quit(); }));
}

TEST_F(BrowserViewTest, TheImportPopupOpensAFilePanelForFilesOrDirectories)
{
	Build();
	std::string start = Outside("music");
	mkdir(start.c_str(), 0755);
	struct Case {
		int downs;
		uint32 flavors;
	} cases[] = {{1, B_FILE_NODE}, {2, B_DIRECTORY_NODE}};
	for (const Case& c : cases) {
		// Set anew for each case, so that the panel's directory below comes from this value.
		Locked([&] { return browser->lastDirectory = start.c_str(), 0; });
		// The first Down selects the first item, so one press means files and two mean
		// directories.
		std::vector<char> keys(c.downs, B_DOWN_ARROW);
		keys.push_back(B_ENTER);
		ASSERT_TRUE(AnswerWithKeys(
		    window, [&] { browser->YMessageReceived("IMPORT_MSG", 0); }, keys))
		    << "no popup";
		Locked([&] {
			BFilePanel* panel = browser->openPanel;
			EXPECT_NE(panel, nullptr);
			// EXPECT does not leave the lambda, so the pointer is tested again before it is used.
			if (panel == nullptr)
				return 0;
			EXPECT_EQ(panel->PanelMode(), B_OPEN_PANEL);
			EXPECT_EQ(panel->NodeFlavors(), c.flavors);
			EXPECT_TRUE(panel->IsShowing());
			entry_ref directory;
			panel->GetPanelDirectory(&directory);
			EXPECT_EQ(BPath(&directory).Path(), start);
			return 0;
		});
	}
	// Dismissed: no new panel.
	BFilePanel* last = Locked([&] { return browser->openPanel; });
	// Escape still counts as an answered popup, so the call succeeds; the unchanged pointer shows
	// that nothing was chosen.
	ASSERT_TRUE(
	    AnswerWithKeys(window, [&] { browser->YMessageReceived("IMPORT_MSG", 0); }, {B_ESCAPE}));
	EXPECT_EQ(Locked([&] { return browser->openPanel; }), last);
}

TEST_F(BrowserViewTest, LocationButtonsBrowseListedLocationsOnly)
{
	Wav("Ann", "One", "a1");
	Build();
	int cd = Locked([&] { return browser->AddLocation("Audio CD", JBX_LOCATION_AUDIOCD, 5); });
	Song(Album("", ""), "Track 01", Outside("t1.wav"), cd);
	// The top bar's buttons: the library's, then the CD's.
	ASSERT_EQ(Locked([&] { return browser->locationButtons.size(); }), 2u);
	YButton* library = browser->locationButtons[0];
	YButton* disc = browser->locationButtons[1];
	// The number after "MSG" is the location, the one after "_" the button's index. The order
	// matters: the third case goes back to the CD, so that a bad message acted upon would show.
	// "LOCATION_MSG1_", for instance, names the library but no button, and must leave the CD's
	// songs in place.
	struct Case {
		const char* message;
		int location;
		const char* marked; // the button marked afterwards
		std::vector<std::string> songs;
	} cases[] = {
	    {"LOCATION_MSG2_1", 2, "disc", {"Track 01"}},
	    {"LOCATION_MSG1_0", 1, "library", {"a1"}},
	    {"LOCATION_MSG2_1", 2, "disc", {"Track 01"}},
	    // Not listed, "All" (nothing adds it) and malformed: nothing changes.
	    {"LOCATION_MSG3_2", 2, "disc", {"Track 01"}},
	    {"LOCATION_MSG-1_0", 2, "disc", {"Track 01"}},
	    {"LOCATION_MSG", 2, "disc", {"Track 01"}},
	    {"LOCATION_MSG1_", 2, "disc", {"Track 01"}},
	};
	for (const Case& c : cases) {
		Locked([&] {
			browser->YMessageReceived(c.message, 0);
			EXPECT_EQ(browser->location, c.location) << c.message;
			EXPECT_EQ(library->marked, std::string(c.marked) == "library") << c.message;
			EXPECT_EQ(disc->marked, std::string(c.marked) == "disc") << c.message;
			EXPECT_EQ(SongTitles(browser->songList), c.songs) << c.message;
			return 0;
		});
	}
}

TEST_F(BrowserViewTest, ClosingWindowsAreHeardByPostedMessages)
{
	Build();
	// Stand-ins for the import and preferences windows: only their
	// pointers are looked at.
	RecordingWindow* other = new RecordingWindow(BRect(0, 0, 50, 50), "other");
	// The same window stands in both pointers, so the check between the two messages shows that
	// each message clears its own pointer and leaves the other alone.
	Locked([&] {
		browser->importWindow = other;
		browser->optionsWindow = other;
		return 0;
	});
	// Addressed to the view inside the window, not to the window. Delivery runs on the window's
	// thread, hence the waits after each message.
	BMessenger view(browser, window);
	ASSERT_EQ(view.SendMessage(YIWQ), B_OK);
	ASSERT_TRUE(WaitFor([&] { return Locked([&] { return browser->importWindow == nullptr; }); }));
	EXPECT_EQ(Locked([&] { return browser->optionsWindow; }), other);
	ASSERT_EQ(view.SendMessage(YOWQ), B_OK);
	ASSERT_TRUE(WaitFor([&] { return Locked([&] { return browser->optionsWindow == nullptr; }); }));
	// Quit must be called with the looper locked. Both of the view's pointers to this window are
	// null by now.
	other->Lock();
	other->Quit();
}

TEST_F(BrowserViewTest, TheFullscreenButtonSwitchesTheMainWindow)
{
	delete _skin;
	_skin = nullptr;
	// Set before the main window is made, which takes its frame from them: 100 + 900 = 1000 and 80
	// + 600 = 680 are the right and bottom edges expected at the end.
	fOptions->SetDoubleValue("Win_Left", 100);
	fOptions->SetDoubleValue("Win_Top", 80);
	fOptions->SetDoubleValue("Win_Width", 900);
	fOptions->SetDoubleValue("Win_Height", 600);
	testing::internal::CaptureStdout();
	JBXBeOSWin* main = new JBXBeOSWin();
	testing::internal::GetCapturedStdout();
	main->Show();
	Settle(main);
	main->Lock();
	JBXGuiBeOSMusicSearch* view = main->BrowserView();
	YButton* button = view != nullptr ? view->fullscreenButton : nullptr;
	// Unlocked before the ASSERT, because a failing one returns at once and would leave the window
	// locked.
	main->Unlock();
	ASSERT_NE(button, nullptr);
	BRect screen = BScreen().Frame();
	struct Case {
		bool full;
		// The index of the button's image: 1 in full screen, 0 otherwise.
		uint32 image;
	} cases[] = {{true, 1}, {false, 0}, {true, 1}, {false, 0}};
	// Two full rounds, so that the frame to return to is also right the second time and has not
	// been replaced by the screen's.
	for (const Case& c : cases) {
		Click(ScreenCenter(button));
		Settle(main);
		main->Lock();
		EXPECT_EQ(main->Frame() == screen, c.full);
		EXPECT_EQ(button->position, c.image);
		main->Unlock();
	}
	main->Lock();
	EXPECT_EQ(main->Frame(), BRect(100, 80, 1000, 680)) << "back to where it was";
	main->Unlock();
	// This window is not the fixture's, so TearDown would not close it.
	cantobox_test::Close(main);
}

// The message a file panel sends for the chosen entries.
BMessage PanelChoice(uint32 what, const std::vector<std::string>& paths)
{
	BMessage message(what);
	for (const std::string& path : paths) {
		entry_ref ref;
		BEntry(path.c_str()).GetRef(&ref);
		message.AddRef("refs", &ref);
	}
	return message;
}

// Takes the import window's own lock, so it can be called without the browser window's. The paths
// are sorted because the order in which a directory lists its files is not fixed.
std::vector<std::string> CandidatePaths(JBXGuiBeOSMusicImport* window)
{
	std::vector<std::string> out;
	window->Lock();
	for (YListBoxItem* row : window->list->itemView->items)
		out.push_back(static_cast<JBXMIMusic*>(row->data)->path.text.String());
	window->Unlock();
	std::sort(out.begin(), out.end());
	return out;
}

TEST_F(BrowserViewTest, APanelChoiceOfTwoDirectoriesFillsOneImportWindow)
{
	std::string first = Outside("first"), second = Outside("second"), empty = Outside("empty");
	for (const std::string& dir : {first, second, empty})
		mkdir(dir.c_str(), 0755);
	SineParams params;
	params.seconds = 1;
	params.tags = {{"title", "Song"}, {"artist", "Ann"}};
	std::string error;
	ASSERT_TRUE(MakeSine(first + "/one.mp3", params, &error)) << error;
	ASSERT_TRUE(MakeSine(second + "/two.ogg", params, &error)) << error;
	Build();
	// Nothing to import: the window goes and the user hears why.
	BMessage nothing = PanelChoice(YSF, {empty});
	// The alert holds up MessageReceived, so it is answered from this thread while the message is
	// handled on another.
	ASSERT_TRUE(AnswerWithKeys(window, [&] { browser->MessageReceived(&nothing); }, {B_ENTER}))
	    << "no \"Not found new song.\" alert";
	EXPECT_EQ(Locked([&] { return browser->importWindow; }), nullptr);

	BMessage both = PanelChoice(YSF, {first, second});
	Locked([&] { return browser->MessageReceived(&both), 0; });
	JBXGuiBeOSMusicImport* import =
	    dynamic_cast<JBXGuiBeOSMusicImport*>(Locked([&] { return browser->importWindow; }));
	ASSERT_NE(import, nullptr);
	// A late close word from the earlier (empty) window leaves this one's.
	BMessage late(YIWQ);
	// Any address other than the open import window's will do here; it is compared, not used. A
	// close message without a pointer, as in the test of posted messages, does clear the view's
	// pointer.
	late.AddPointer("window", &nothing);
	Locked([&] { return browser->MessageReceived(&late), 0; });
	EXPECT_EQ(Locked([&] { return browser->importWindow; }), import);
	EXPECT_EQ(CandidatePaths(import),
	          (std::vector<std::string>{first + "/one.mp3", second + "/two.ogg"}));
	Locked([&] {
		// Both chosen directories lie in the temporary directory, so that is the parent remembered
		// for the next panel.
		EXPECT_EQ(browser->lastDirectory, fTemp.Path().c_str()) << "the parent of the last one";
		EXPECT_EQ(browser->openPanel, nullptr);
		EXPECT_FALSE(browser->Quit()) << "an import window is open";
		return 0;
	});
	// A second choice while it is open is ignored.
	BMessage again = PanelChoice(YSE, {first + "/one.mp3"});
	Locked([&] { return browser->MessageReceived(&again), 0; });
	EXPECT_EQ(Locked([&] { return browser->importWindow; }), import);
	// Still two: the chosen file was neither added to the open window nor put in place of its
	// list.
	EXPECT_EQ(CandidatePaths(import).size(), 2u);

	// Closing it is heard.
	cantobox_test::Close(import);
	ASSERT_TRUE(WaitFor([&] { return Locked([&] { return browser->importWindow == nullptr; }); }));
	EXPECT_TRUE(Locked([&] { return browser->Quit(); }));
}

TEST_F(BrowserViewTest, ImportAudioCDNeedsADiscWithTracks)
{
	Build();
	// Takes no lock itself, since AnswerInStages calls it with the window locked.
	auto chooseAudioCD = [&] { browser->YMessageReceived("IMPORT_MSG", 0); };
	std::vector<char> third = {B_DOWN_ARROW, B_DOWN_ARROW, B_DOWN_ARROW, B_ENTER};
	// No disc: the popup, then the alert.
	EXPECT_EQ(AnswerInStages(window, chooseAudioCD, {third, {B_ENTER}}), 2)
	    << "no \"Not found audio CD.\" alert";
	EXPECT_EQ(Locked([&] { return browser->importWindow; }), nullptr);

	std::string disc = MakeDisc("Disc", 2, 2);
	mounts.WriteTable(rootLine + DiscLine(disc));
	ASSERT_TRUE(WaitFor([&] { return Locked([&] { return browser->locations.size() == 1; }); }));
	// A single stage this time: with a disc present the popup is not followed by an alert. The
	// import window is already set when the call returns.
	EXPECT_EQ(AnswerInStages(window, chooseAudioCD, {third}), 1);
	JBXGuiBeOSMusicImport* import =
	    dynamic_cast<JBXGuiBeOSMusicImport*>(Locked([&] { return browser->importWindow; }));
	ASSERT_NE(import, nullptr);
	EXPECT_EQ(CandidatePaths(import),
	          (std::vector<std::string>{disc + "/wav/Track 01.wav", disc + "/wav/Track 02.wav"}));
	cantobox_test::Close(import);
	ASSERT_TRUE(WaitFor([&] { return Locked([&] { return browser->importWindow == nullptr; }); }));
}

TEST_F(BrowserViewTest, PreferencesOpenOnceAndCloseWithTheProgram)
{
	Build();
	BWindow* options = Locked([&] {
		browser->YMessageReceived("OPTIONS_MSG", 0);
		return browser->optionsWindow;
	});
	ASSERT_NE(options, nullptr);
	EXPECT_NE(dynamic_cast<JBXBeOSOptionsWin*>(options), nullptr);
	Locked([&] {
		browser->YMessageReceived("OPTIONS_MSG", 0);
		EXPECT_EQ(browser->optionsWindow, options) << "one window at a time";
		return 0;
	});
	// Closed by the user: the window says so by a posted YOWQ.
	BMessenger(options).SendMessage(B_QUIT_REQUESTED);
	ASSERT_TRUE(WaitFor([&] { return Locked([&] { return browser->optionsWindow == nullptr; }); }));
	options = Locked([&] {
		browser->YMessageReceived("OPTIONS_MSG", 0);
		return browser->optionsWindow;
	});
	ASSERT_NE(options, nullptr);
	// Quitting closes it.
	EXPECT_TRUE(Locked([&] { return browser->Quit(); }));
	// The window may already be deleted, so its pointer must not be followed; IsValid only looks
	// the address up among the live loopers.
	EXPECT_TRUE(WaitFor([&] { return !BLooper::IsValid(options); }));
}

TEST_F(BrowserViewTest, InfoWindowsOpenForTheRowTheSelectionOrTheSongAsked)
{
	Wav("Ann", "One", "a");
	JBXMusic* b = Wav("Ann", "One", "b");
	JBXMusic* c = Wav("Ann", "One", "c");
	Build();
	SelectOnly({"a", "c"});
	Locked([&] {
		// Row 2 is c. "Get info" goes by this current row, "Change info" by the two selected
		// songs, so one setup tells the two rules apart.
		browser->songList->itemView->current = 2;
		browser->on_search_popup("Get info");
		browser->on_search_popup("Change info");
		return 0;
	});
	ASSERT_EQ(browser->infoWindows.size(), 1u);
	auto* info = dynamic_cast<JBXBeOSMusicInfoWin*>(browser->infoWindows[0]);
	ASSERT_NE(info, nullptr);
	EXPECT_EQ(info->song, c) << "the current row";
	ASSERT_EQ(browser->changeWindows.size(), 1u);
	auto* change = dynamic_cast<JBXBeOSMusicChangeInfoWin*>(browser->changeWindows[0]);
	ASSERT_NE(change, nullptr);
	change->Lock();
	EXPECT_EQ(change->musics.size(), 2u);
	EXPECT_EQ(change->list->itemView->SelectCount(), 2u) << "every row selected";
	change->Unlock();

	// The song info window's "Change" names its song; the selection does
	// not matter. A song gone from the library meanwhile opens nothing.
	BMessenger view(browser, window);
	// Names b, the one song that is not selected, so a window for the selection would be told
	// apart from the right one.
	BMessage ask(YGIC);
	ask.AddPointer("music", b);
	view.SendMessage(&ask);
	ASSERT_TRUE(
	    WaitFor([&] { return Locked([&] { return browser->changeWindows.size() == 2; }); }));
	change = dynamic_cast<JBXBeOSMusicChangeInfoWin*>(browser->changeWindows[1]);
	ASSERT_NE(change, nullptr);
	change->Lock();
	EXPECT_EQ(change->musics, (std::vector<JBXMusic*>{b}));
	change->Unlock();
	testing::internal::CaptureStdout();
	Locked([&] { return _db->RemoveMusic(c), 0; });
	testing::internal::GetCapturedStdout();
	BMessage gone(YGIC);
	gone.AddPointer("music", c);
	view.SendMessage(&gone);
	// Nothing is expected to happen, so there is no condition to wait for: the window is given
	// time to handle the message before the count is checked.
	Settle(window);
	EXPECT_EQ(Locked([&] { return browser->changeWindows.size(); }), 2u);

	// The fixture knows only its main window, so the test closes the one info window and the two
	// change windows itself.
	for (BWindow* w : browser->infoWindows)
		cantobox_test::Close(w);
	for (BWindow* w : browser->changeWindows)
		cantobox_test::Close(w);
}

TEST_F(BrowserViewTest, TypingInTheSearchFieldNarrowsTheSongs)
{
	Wav("Ann", "Gold", "morning");
	Wav("Bob", "Blue", "evening");
	Wav("Cleo", "Golden", "night");
	Build();
	ASSERT_NE(browser->searchEdit, nullptr);
	Click(ScreenCenter(browser->searchEdit));
	Settle(window);
	// Both words must be found, in any letter case and in different fields: "morning" matches
	// "gold" by its album and "n" by its title, "night" by the album "Golden". "evening" has an
	// "n" but no "gold".
	Type({"g", "o", "l", "d", " ", "N"});
	Settle(window);
	Locked([&] {
		EXPECT_EQ(browser->GetSearchValue(), "gold N");
		EXPECT_EQ(SongTitles(browser->songList), (std::vector<std::string>{"morning", "night"}));
		return 0;
	});
	// The second word is now "NIG", which "night" contains and "morning" does not.
	Type({"I", "G"});
	Settle(window);
	Locked([&] {
		EXPECT_EQ(SongTitles(browser->songList), (std::vector<std::string>{"night"}));
		return 0;
	});
}

TEST_F(BrowserViewTest, ScreenshotOfAFilledLibrary)
{
	const char* artists[] = {"Ann Arbor", "Bob Brown", "Cleo Cantor", "Dave Dune", "Eve Ember"};
	const char* albums[] = {"First Light", "Second Wind", "Third Coast"};
	JBXGenre* genres[] = {Genre("Rock"), Genre("Jazz"), Genre("Folk"), Genre("Ambient")};
	// 5 artists x 3 albums x 3 tracks = 45 songs. For a = 1, b = 2, t = 3 the title is "Song Bc3",
	// the genre index (1 + 2) % 4 = 3, "Ambient", and the length 180 + 21 + 13 = 214.
	for (int a = 0; a < 5; a++)
		for (int b = 0; b < 3; b++)
			for (int t = 1; t <= 3; t++) {
				std::string title =
				    std::string("Song ") + (char)('A' + a) + (char)('a' + b) + std::to_string(t);
				JBXMusic* song = Song(Album(artists[a], albums[b]), title.c_str(),
				                      Outside(title + ".mp3"), 1, genres[(a + b) % 4]);
				song->tracknum = (uint32)t;
				song->SetLength((uint32)(180 + 7 * t + 13 * a));
			}
	Build();
	Locked([&] { return browser->DatabaseUpdate(), 0; });
	std::string path = Screenshot(window, "browser_view", "windows");
	// A successful stat shows that the picture was really written at the returned path.
	struct stat st;
	EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
	// The four lists sit on the view's grey, which shows in the gaps.
	EXPECT_EQ(ScreenPixel(window, 2, 300), RGB(221, 221, 221));
	EXPECT_EQ(Locked([&] { return browser->songList->itemView->CountItems(); }), 45);
}

} // namespace
