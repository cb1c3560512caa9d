// The change-info window on the headless display server, on a real library
// in a temporary directory with real MP3 files: the fields the rows fill,
// editing several songs at once, "Change" moving the files inside the
// library and rewriting their tags, files outside the library left alone,
// songs that left the library meanwhile, "Cancel", resizing.
#include "audio_fixtures.h"
#include "headless_support.h"
#include "library_fixture.h"

#include "jbx_db_database.h"
#include "jbx_ft_music.h"
#include "jbx_globals.h"
#include "jbx_gui_beos_combo.h"
#include "jbx_gui_beos_music_changeinfowin.h"
#include "jbx_gui_beos_tooltip.h"
#include "jbx_gui_music_search.h"
#include "jbx_gui_music_searchlistbox.h"

#include <Box.h>
#include <Button.h>
#include <Looper.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Messenger.h>
#include <PopUpMenu.h>
#include <TextControl.h>
#include <server/InputDefs.h>

#include <fileref.h>
#include <tag.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace cantobox_test;

namespace {

struct Tags {
	std::string title, artist, album;
	unsigned track;
};

Tags ReadTags(const std::string& path)
{
	TagLib::FileRef file(path.c_str());
	Tags t{};
	if (!file.isNull() && file.tag() != nullptr) {
		t.title = file.tag()->title().to8Bit(true);
		t.artist = file.tag()->artist().to8Bit(true);
		t.album = file.tag()->album().to8Bit(true);
		t.track = file.tag()->track();
	}
	return t;
}

std::string ReadAll(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream s;
	s << in.rdbuf();
	return s.str();
}

bool Exists(const std::string& path)
{
	struct stat st;
	return stat(path.c_str(), &st) == 0;
}

void MakeDirs(const std::string& path)
{
	std::string part;
	std::stringstream in(path);
	for (std::string piece; std::getline(in, piece, '/');) {
		if (piece.empty())
			continue;
		part += "/" + piece;
		mkdir(part.c_str(), 0755);
	}
}

// The browser's lists in the main window, as the browser view holds them.
class BrowserView : public BView, public JBXGuiMusicSearch {
public:
	BrowserView() : BView(BRect(0, 0, 799, 599), "browser", B_FOLLOW_ALL, B_WILL_DRAW)
	{
		AddChild(genreList);
		AddChild(artistList);
		AddChild(albumList);
		AddChild(songList);
	}
	YString GetSearchValue() override { return YString(); }
	bool Alert(YString) override { return true; }

	// Opens the change-info window for songs on the main window's thread,
	// with the main window locked, as the browser view does.
	void MessageReceived(BMessage* message) override
	{
		if (message->what != kOpenChangeInfo) {
			BView::MessageReceived(message);
			return;
		}
		JBXBeOSMusicChangeInfoWin* window = new JBXBeOSMusicChangeInfoWin(this, songs);
		window->SelectAllRows();
		window->Show();
		opened.store(window);
	}

	static const uint32 kOpenChangeInfo = 'tOCI';
	std::vector<JBXMusic*> songs;
	std::atomic<JBXBeOSMusicChangeInfoWin*> opened{nullptr};

	static std::vector<std::string> Texts(YListBox* list)
	{
		std::vector<std::string> out;
		for (YListBoxItem* row : list->itemView->items)
			out.push_back(row->text.String());
		return out;
	}
};

// A library in a temporary directory, a running stand-in for the main
// window whose lock guards the library, and real MP3 files.
class ChangeInfoTest : public LibraryTest {
protected:
	void SetUp() override
	{
		Open();
		fMain = new RecordingWindow(BRect(0, 0, 799, 599), "main window");
		fMain->Show();
		_jbx_looper = fMain;
	}
	void TearDown() override
	{
		if (YToolTipWin* tip = _tooltipwin)
			cantobox_test::Close(tip);
		_jbx_looper = nullptr;
		cantobox_test::Close(fMain);
	}

	// An MP3 file with tags at path (its directories made).
	void MakeMp3(const std::string& path, const std::string& title, const std::string& artist,
	             const std::string& album, int track)
	{
		MakeDirs(path.substr(0, path.rfind('/')));
		SineParams params;
		params.seconds = 1;
		params.tags = {{"title", title},
		               {"artist", artist},
		               {"album", album},
		               {"track", std::to_string(track)}};
		std::string error;
		ASSERT_TRUE(MakeSine(path, params, &error)) << error;
	}

	// A library song for an MP3 file made at path.
	JBXMusic* Mp3Song(JBXAlbum* album, const char* title, const std::string& path, uint32 track,
	                  JBXGenre* g0 = nullptr)
	{
		MakeMp3(path, title, album->artist->name.String(), album->name.String(), (int)track);
		JBXMusic* song = Song(album, title, path, 1, g0);
		EXPECT_NE(song, nullptr);
		if (song != nullptr) {
			song->type = JBX_MUSIC_MP3;
			song->tracknum = track;
			song->SetLength(61);
		}
		return song;
	}

	// The library's place of a file below its directory.
	std::string InLib(const std::string& rest) const { return LibDir() + "/" + rest; }

	// Opens the window the way the openers do: all rows selected, shown.
	JBXBeOSMusicChangeInfoWin* OpenWindow(std::vector<JBXMusic*> songs, bool selectAll = true)
	{
		testing::internal::CaptureStdout();
		JBXBeOSMusicChangeInfoWin* w = new JBXBeOSMusicChangeInfoWin(nullptr, songs);
		if (selectAll)
			w->SelectAllRows();
		w->Show();
		Settle(w);
		testing::internal::GetCapturedStdout();
		return w;
	}

	template <typename F> auto Locked(BWindow* w, F f)
	{
		w->Lock();
		auto result = f();
		w->Unlock();
		return result;
	}

	// Types text into a text control (its old text replaced) and confirms it
	// with Enter unless told not to.
	void TypeInto(BTextControl* control, const std::string& text, bool enter = true)
	{
		Click(ScreenCenter(control->TextView()));
		Settle(control->Window());
		control->Window()->Lock();
		control->TextView()->SelectAll();
		control->Window()->Unlock();
		std::vector<std::string> keys;
		for (char c : text)
			keys.push_back(std::string(1, c));
		Type(keys);
		if (enter)
			KeyByte(B_ENTER);
		Settle(control->Window());
	}

	// Sets an editable combo's text and confirms it as Enter does.
	void SetCombo(BWindow* w, YCombo* combo, const char* text)
	{
		w->Lock();
		combo->text->SetText(text);
		w->Unlock();
		w->PostMessage(YCOMBO_TEXT_MSG, combo);
		Settle(w);
	}

	// Chooses a fixed combo's item as the menu does.
	void Choose(BWindow* w, YCombo* combo, const char* label)
	{
		w->Lock();
		BMenuItem* item = combo->field->Menu()->FindItem(label);
		ASSERT_NE(item, nullptr) << label;
		item->SetMarked(true);
		combo->field->Invalidate();
		w->Unlock();
		w->PostMessage(YCOMBO_ITEM_MSG, combo);
		Settle(w);
	}

	// Presses a button with the mouse and waits for the window to close.
	void PressAndWaitClosed(BWindow* w, BButton* button)
	{
		BMessenger alive(w);
		testing::internal::CaptureStdout();
		Click(ScreenCenter(button));
		bool closed = WaitFor([&] { return !alive.IsValid(); }, 10000);
		fOutput = testing::internal::GetCapturedStdout();
		ASSERT_TRUE(closed) << "the window did not close";
	}

	static BPoint RowPoint(JBXBeOSMusicChangeInfoWin* w, int row)
	{
		YValidListBox* items = w->list->itemView;
		return ScreenPoint(items, BPoint(40, (float)(row * (int)items->itemHeight) + 5));
	}

	// Reads the library under the main window's lock.
	template <typename F> void WithLibrary(F f)
	{
		fMain->Lock();
		f();
		fMain->Unlock();
	}

	RecordingWindow* fMain = nullptr;
	std::string fOutput;
};

std::string ArtistOf(const JBXMusic* m)
{
	return m->album != nullptr && m->album->artist != nullptr ? m->album->artist->name.String()
	                                                          : "";
}

std::string GenreOf(const JBXMusic* m, int slot)
{
	return m->genres[slot] != nullptr ? m->genres[slot]->name.String() : "";
}

} // namespace

TEST_F(ChangeInfoTest, RowsShowTheSongsAndTheFieldsShowWhatTheSelectedRowsShare)
{
	JBXGenre* pop = Genre("Pop");
	JBXAlbum* gold = Album("Abba", "Gold", 1992, false);
	JBXAlbum* arrival = Album("Abba", "Arrival", 1976, false);
	JBXMusic* a = Mp3Song(gold, "Waterloo", InLib("Abba/Gold/Abba - 01 Waterloo.mp3"), 1, pop);
	JBXMusic* b = Mp3Song(gold, "SOS", InLib("Abba/Gold/Abba - 02 SOS.mp3"), 2, pop);
	JBXMusic* c = Mp3Song(arrival, "Fernando", InLib("Abba/Arrival/Abba - 07 Fernando.mp3"), 7);
	ASSERT_TRUE(a && b && c);
	a->version = "Live";
	b->version = "Live";
	c->version = "Live";
	a->discnum = 2;
	b->discnum = 1;
	c->discnum = 1;
	a->starcount = 3;
	std::string before = ReadAll(LibFile());

	JBXBeOSMusicChangeInfoWin* w = OpenWindow({a, b, c});
	Screenshot(w, "changeinfo_three_songs", "windows");

	// The cells of the first row, column by column.
	std::vector<std::string> cells = Locked(w, [&] {
		std::vector<std::string> out;
		void* data = w->list->itemView->items[0]->data;
		for (uint column = 0; column <= 8; column++)
			out.push_back(w->list->GetColumnTitle(0, column, data).String());
		return out;
	});
	EXPECT_EQ(cells, (std::vector<std::string>{"Abba - 01 Waterloo", "Waterloo", "Live", "Abba",
	                                           "Gold", "01:01", "1", "2", ""}));

	struct Fields {
		std::string title, version, artist, album, genre0, genre1, rate, track, disc;
		bool titleOn, trackOn;
	};
	auto fields = [&] {
		return Locked(w, [&] {
			return Fields{w->titleText->Text(),
			              w->versionText->Text(),
			              w->artistCombo->GetText(),
			              w->albumCombo->GetText(),
			              w->genreCombos[0]->GetText(),
			              w->genreCombos[1]->GetText(),
			              w->starCombo->GetText(),
			              w->trackCombo->GetText(),
			              w->discCombo->GetText(),
			              w->titleText->IsEnabled(),
			              w->trackCombo->field->IsEnabled()};
		});
	};
	// Rows chosen with the mouse: a click, then command-clicks.
	auto select = [&](std::vector<int> rows) {
		for (size_t i = 0; i < rows.size(); i++) {
			Server()->InputModifiers(i == 0 ? 0 : B_COMMAND_KEY);
			Click(RowPoint(w, rows[i]));
		}
		Server()->InputModifiers(0);
		Settle(w);
	};

	// All three: title and track off and empty / "0"; shared values shown,
	// differing ones empty; the disc of the first row.
	Fields all = fields();
	EXPECT_FALSE(all.titleOn);
	EXPECT_FALSE(all.trackOn);
	EXPECT_EQ(all.title, "");
	EXPECT_EQ(all.track, "0");
	EXPECT_EQ(all.rate, "0");
	EXPECT_EQ(all.version, "Live");
	EXPECT_EQ(all.artist, "Abba");
	EXPECT_EQ(all.album, "");
	EXPECT_EQ(all.genre0, "");
	EXPECT_EQ(all.disc, "2");

	// Two rows of one album: their album and genre, the first one's disc.
	select({0, 1});
	Fields two = fields();
	EXPECT_EQ(two.album, "Gold");
	EXPECT_EQ(two.genre0, "Pop");
	EXPECT_EQ(two.genre1, "");
	EXPECT_EQ(two.disc, "2");
	EXPECT_EQ(two.version, "Live");

	// One row: title, track and rating are its own, both fields on.
	select({0});
	Fields one = fields();
	EXPECT_TRUE(one.titleOn);
	EXPECT_TRUE(one.trackOn);
	EXPECT_EQ(one.title, "Waterloo");
	EXPECT_EQ(one.track, "1");
	EXPECT_EQ(one.rate, "3");
	EXPECT_EQ(one.disc, "2");

	// The choices come from the library.
	std::vector<std::string> genreChoices = Locked(w, [&] {
		std::vector<std::string> out;
		for (int32 i = 0; i < w->genreCombos[2]->popup->CountItems(); i++)
			out.push_back(w->genreCombos[2]->popup->ItemAt(i)->Label());
		return out;
	});
	EXPECT_EQ(genreChoices, (std::vector<std::string>{"Pop"}));
	int32 rateChoices = Locked(w, [&] { return w->starCombo->field->Menu()->CountItems(); });
	int32 trackChoices = Locked(w, [&] { return w->trackCombo->field->Menu()->CountItems(); });
	EXPECT_EQ(rateChoices, 6);
	EXPECT_EQ(trackChoices, 100);

	// Edits touch only the rows: typing a title changes the row record and
	// its cell, "Cancel" then leaves library and files as they were.
	TypeInto(w->titleText, "Waterloo Sunset");
	std::string cell = Locked(w, [&] {
		return std::string(
		    w->list->GetColumnTitle(0, 1, w->list->itemView->items[0]->data).String());
	});
	EXPECT_EQ(cell, "Waterloo Sunset");
	PressAndWaitClosed(w, w->cancelButton);
	WithLibrary([&] { EXPECT_EQ(a->title.StdString(), "Waterloo"); });
	EXPECT_EQ(ReadAll(LibFile()), before);
	EXPECT_EQ(ReadTags(a->path.text.String()).title, "Waterloo");
}

TEST_F(ChangeInfoTest, ChangingThreeSongsMovesTheirFilesRewritesTheirTagsAndSavesTheLibrary)
{
	JBXAlbum* old = Album("Anon", "Demos", 2001, false);
	JBXMusic* songs[4];
	const char* titles[4] = {"One", "Two", "Three", "Kept"};
	for (int i = 0; i < 4; i++) {
		std::string name =
		    std::string("Anon - 0") + std::to_string(i + 1) + " " + titles[i] + ".mp3";
		songs[i] = Mp3Song(old, titles[i], InLib("Anon/Demos/" + name), (uint32)(i + 1));
		ASSERT_NE(songs[i], nullptr);
	}
	std::string keptPath = songs[3]->path.text.String();

	JBXBeOSMusicChangeInfoWin* w = OpenWindow({songs[0], songs[1], songs[2], songs[3]});

	// The last row leaves the list with the Delete key: it is not written.
	Click(RowPoint(w, 3));
	Settle(w);
	KeyByte(B_DELETE);
	Settle(w);
	ASSERT_EQ(Locked(w, [&] { return w->list->itemView->CountItems(); }), 3);
	w->SelectAllRows();
	Settle(w);

	// A new artist typed with the keyboard, a new album, two genres (one of
	// them new to the library), a rating.
	TypeInto(w->artistCombo->text, "New Band");
	SetCombo(w, w->albumCombo, "Live Set");
	SetCombo(w, w->genreCombos[0], "  Rock ");
	SetCombo(w, w->genreCombos[1], "Jazz");
	Choose(w, w->starCombo, "4");
	Screenshot(w, "changeinfo_edited", "windows");
	PressAndWaitClosed(w, w->changeButton);

	WithLibrary([&] {
		for (int i = 0; i < 3; i++) {
			SCOPED_TRACE(titles[i]);
			JBXMusic* m = songs[i];
			EXPECT_EQ(ArtistOf(m), "New Band");
			EXPECT_EQ(m->album->name.StdString(), "Live Set");
			EXPECT_EQ(m->album->date.year, 2004);
			EXPECT_EQ(GenreOf(m, 0), "Rock");
			EXPECT_EQ(GenreOf(m, 1), "Jazz");
			EXPECT_EQ(GenreOf(m, 2), "");
			EXPECT_EQ(m->starcount, 4u);
			EXPECT_EQ(m->tracknum, (uint32)(i + 1));
			std::string expected = InLib("New Band/Live Set/New Band - 0" + std::to_string(i + 1) +
			                             " " + titles[i] + ".mp3");
			EXPECT_EQ(m->path.text.StdString(), expected);
		}
		// The deleted row's song is as it was.
		EXPECT_EQ(ArtistOf(songs[3]), "Anon");
		EXPECT_EQ(songs[3]->starcount, 0u);
		EXPECT_EQ(songs[3]->path.text.StdString(), keptPath);
	});

	for (int i = 0; i < 3; i++) {
		SCOPED_TRACE(titles[i]);
		std::string path = songs[i]->path.text.String();
		ASSERT_TRUE(Exists(path));
		EXPECT_FALSE(Exists(
		    InLib("Anon/Demos/Anon - 0" + std::to_string(i + 1) + " " + titles[i] + ".mp3")));
		Tags t = ReadTags(path);
		EXPECT_EQ(t.artist, "New Band");
		EXPECT_EQ(t.album, "Live Set");
		EXPECT_EQ(t.title, titles[i]);
		EXPECT_EQ(t.track, (unsigned)(i + 1));
	}
	Tags kept = ReadTags(keptPath);
	EXPECT_EQ(kept.artist, "Anon");
	EXPECT_EQ(kept.album, "Demos");

	// The library file holds the new data, and reads back so.
	Close();
	JBXDataBase& again = Open();
	JBXArtist* band = again.FindArtist("New Band");
	ASSERT_NE(band, nullptr);
	JBXAlbum* set = again.FindAlbum("Live Set", band);
	ASSERT_NE(set, nullptr);
	EXPECT_EQ(set->songs->count, 3u);
	ASSERT_NE(again.FindGenre("Rock"), nullptr);
	EXPECT_EQ(again.FindGenre("Rock")->songs->count, 3u);
	EXPECT_EQ(again.FindGenre("Jazz")->songs->count, 3u);
	EXPECT_NE(again.FindAlbum("Demos", again.FindArtist("Anon")), nullptr);
}

TEST_F(ChangeInfoTest, ASongBesideTheLibraryKeepsItsFileAndTags)
{
	// "Musics-old" starts with the library directory's name but lies beside it.
	std::string beside = LibDir() + "-old/x.mp3";
	JBXAlbum* album = Album("Solo", "First", 1999, false);
	JBXMusic* song = Mp3Song(album, "Tune", beside, 3);
	ASSERT_NE(song, nullptr);
	std::string bytes = ReadAll(beside);

	JBXBeOSMusicChangeInfoWin* w = OpenWindow({song});
	SetCombo(w, w->artistCombo, "Someone Else");
	Choose(w, w->trackCombo, "9");
	// Typed without Enter: "Change" still takes it.
	TypeInto(w->titleText, "Other Tune", false);
	PressAndWaitClosed(w, w->changeButton);

	WithLibrary([&] {
		EXPECT_EQ(song->title.StdString(), "Other Tune");
		EXPECT_EQ(ArtistOf(song), "Someone Else");
		EXPECT_EQ(song->tracknum, 9u);
		EXPECT_EQ(song->path.text.StdString(), beside);
	});
	EXPECT_TRUE(ReadAll(beside) == bytes) << "the file beside the library was rewritten";
	Tags t = ReadTags(beside);
	EXPECT_EQ(t.title, "Tune");
	EXPECT_EQ(t.artist, "Solo");
	EXPECT_EQ(t.track, 3u);
	EXPECT_NE(ReadAll(LibFile()).find("Other Tune"), std::string::npos);
}

TEST_F(ChangeInfoTest, ASongRemovedFromTheLibraryWhileTheWindowIsOpenIsSkipped)
{
	JBXAlbum* kept = Album("Band", "Kept", 2000, false);
	JBXAlbum* lone = Album("Loner", "Lone", 2000, false);
	JBXMusic* stays = Mp3Song(kept, "Stays", InLib("Band/Kept/Band - 01 Stays.mp3"), 1);
	JBXMusic* goes = Mp3Song(lone, "Goes", InLib("Loner/Lone/Loner - 01 Goes.mp3"), 1);
	ASSERT_TRUE(stays && goes);
	std::string goesPath = goes->path.text.String();

	JBXBeOSMusicChangeInfoWin* w = OpenWindow({stays, goes});
	// The library drops the song (and with it its album and artist) while
	// the window shows it, as "Remove from library" does on the main window.
	WithLibrary([&] {
		testing::internal::CaptureStdout();
		Db().RemoveMusic(goes);
		Db().Save();
		testing::internal::GetCapturedStdout();
	});
	SetCombo(w, w->artistCombo, "Merged");
	SetCombo(w, w->albumCombo, "Together");
	PressAndWaitClosed(w, w->changeButton);

	WithLibrary([&] {
		EXPECT_EQ(ArtistOf(stays), "Merged");
		EXPECT_EQ(goes->db, -1);
		EXPECT_EQ(goes->path.text.StdString(), goesPath);
		EXPECT_EQ(Db().FindArtist("Loner"), nullptr);
		JBXAlbum* together = Db().FindAlbum("Together", Db().FindArtist("Merged"));
		ASSERT_NE(together, nullptr);
		EXPECT_EQ(together->songs->count, 1u);
	});
	EXPECT_EQ(ReadAll(LibFile()).find("Goes"), std::string::npos);
}

TEST_F(ChangeInfoTest, OpenedFromTheMainWindowItsChangeRefreshesTheBrowser)
{
	JBXAlbum* album = Album("Before", "Album", 2000, false);
	JBXMusic* song = Mp3Song(album, "Song", InLib("Before/Album/Before - 01 Song.mp3"), 1);
	ASSERT_NE(song, nullptr);
	BrowserView* browser = nullptr;
	testing::internal::CaptureStdout();
	fMain->Lock();
	browser = new BrowserView();
	fMain->Back()->AddChild(browser);
	std::vector<std::string> artists = BrowserView::Texts(browser->artistList);
	fMain->Unlock();
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(artists, (std::vector<std::string>{"(All)", "Before"}));

	// Opened from the main window's thread, which holds its own lock.
	browser->songs = {song};
	BMessenger(browser).SendMessage(BrowserView::kOpenChangeInfo);
	ASSERT_TRUE(WaitFor([&] { return browser->opened.load() != nullptr; }, 5000));
	JBXBeOSMusicChangeInfoWin* w = browser->opened.load();
	Settle(w);
	SetCombo(w, w->artistCombo, "After");
	PressAndWaitClosed(w, w->changeButton);

	WithLibrary([&] {
		EXPECT_EQ(BrowserView::Texts(browser->artistList),
		          (std::vector<std::string>{"(All)", "After"}));
		EXPECT_EQ(_ms, static_cast<JBXGuiMusicSearch*>(browser));
	});
	EXPECT_NE(fOutput.find("OnDatabaseUpdate"), std::string::npos);
}

TEST_F(ChangeInfoTest, WideningTheWindowWidensTheListAndKeepsTheHeight)
{
	JBXAlbum* album = Album("Band", "Album", 2000, false);
	JBXMusic* song = Mp3Song(album, "Song", InLib("Band/Album/Band - 01 Song.mp3"), 1);
	ASSERT_NE(song, nullptr);
	JBXBeOSMusicChangeInfoWin* w = OpenWindow({song});

	struct Geometry {
		float listWidth, listHeight, boxLeft, changeRight, height;
	};
	auto geometry = [&] {
		return Locked(w, [&] {
			return Geometry{w->list->Bounds().Width(), w->list->Bounds().Height(),
			                w->dataBox->Frame().left, w->changeButton->Frame().right,
			                w->Bounds().Height()};
		});
	};
	Geometry start = geometry();
	EXPECT_EQ(start.listWidth, 600 - 175);
	EXPECT_EQ(start.listHeight, 313);
	EXPECT_EQ(start.boxLeft, 600 - 165);
	EXPECT_EQ(start.changeRight, 600 - 5);
	EXPECT_EQ(start.height, 326);

	Locked(w, [&] {
		w->ResizeTo(800, 500);
		return true;
	});
	Settle(w);
	Geometry wide = geometry();
	EXPECT_EQ(wide.height, 326);
	EXPECT_EQ(wide.listWidth, 800 - 176);
	EXPECT_EQ(wide.listHeight, 313);
	EXPECT_EQ(wide.boxLeft, 800 - 165);
	EXPECT_EQ(wide.changeRight, 800 - 5);
	Screenshot(w, "changeinfo_wide", "windows");
	cantobox_test::Close(w);
}
