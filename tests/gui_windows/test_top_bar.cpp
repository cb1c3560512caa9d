// The top bar in the main window on the headless display server, with the
// real browser and player views beside it and the default skin: the
// display's left edge as location buttons come and go, the time area's
// click, the display's texts, and the window popup with its actions.
#include "audio_fixtures.h"
#include "headless_support.h"
#include "library_fixture.h"
#include "volume_fixture.h"

#include "jbx_db_music.h"
#include "jbx_globals.h"
#include "jbx_gui_beos_music_player.h"
#include "jbx_gui_beos_music_search.h"
#include "jbx_gui_beos_music_top.h"
#include "jbx_gui_beos_slider.h"
#include "jbx_gui_beos_win.h"
#include "jbx_gui_button.h"
#include "jbx_gui_edit.h"
#include "jbx_gui_music_playlistbox.h"
#include "jbx_gui_skin.h"
#include "jbx_mp_musicplayer.h"
#include "jbx_utils_timer.h"

#include <Font.h>
#include <MenuItem.h>
#include <PopUpMenu.h>
#include <Screen.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <vector>

using namespace cantobox_test;

namespace {

// A separator becomes "-", so that a plain comparison of the lists also checks the order of the
// items and the place of the separator.
std::vector<std::string> Labels(BPopUpMenu* menu)
{
	std::vector<std::string> out;
	for (int32 i = 0; i < menu->CountItems(); i++) {
		const char* label = menu->ItemAt(i)->Label();
		out.push_back(label[0] != 0 ? label : "-");
	}
	return out;
}

// Builds the whole main window and borrows its views. They belong to the window, so the pointers
// are good until it closes, and the window's thread works on them too, hence the access through
// Locked.
class TopBarTest : public LibraryTest {
protected:
	void SetUp() override
	{
		setenv("SDL_AUDIODRIVER", "dummy", 0);
		// The options are set before the window is built. The fixed size gives the display and its
		// texts the same room on every machine.
		fOptions->SetStrValue("ShareDir", YString(CANTOBOX_BINARY_DIR) << "/share/jbx/");
		fOptions->SetDoubleValue("Win_Left", 60);
		fOptions->SetDoubleValue("Win_Top", 60);
		fOptions->SetDoubleValue("Win_Width", 1000);
		fOptions->SetDoubleValue("Win_Height", 640);
		Open();
		// No volume of this machine: only the root is mounted.
		std::string root = mounts.MakeDir("mnt/root");
		// The mount table is put in place before the window exists, so that a real disk of the
		// machine cannot add a location button; the tests count on the library's being the first
		// and, at the start, the sole one.
		mounts.AddBlockDevice(8, 0, "pci0/ata1/block/sda", "0");
		mounts.WriteTable(MountTableFixture::Line(1, 8, 0, "/", root, "rw", "ext4", "/dev/sda"));

		// Keeps what the building of the window prints out of the test's log.
		testing::internal::CaptureStdout();
		window = new JBXBeOSWin();
		window->Lock();
		BView* main = window->MainView();
		browser = window->BrowserView();
		player = window->PlayerView();
		top = window->TopBar();
		// The first child is the last to go: after it, the window's
		// thread touches nothing of the test's.
		window->AddChild(new Sentinel(&gone), main);
		window->Unlock();
		testing::internal::GetCapturedStdout();
		window->Show();
		Settle(window);
	}
	void TearDown() override
	{
		// The exit test closes the window itself, after which its pointer and the player's are
		// dead; gone tells so. Otherwise Quit needs the locked window and destroys it, so no
		// Unlock follows.
		if (!gone.load() && window->Lock()) {
			player->Stop();
			window->Quit();
		}
		// The skin is a global that the window's views use, so it goes after them. The null keeps
		// the next test from meeting the deleted one.
		delete _skin;
		_skin = nullptr;
	}

	template <typename F> auto Locked(F f)
	{
		// As the result is stored before the unlock, f must return a value; lambdas with nothing
		// to tell return 0.
		window->Lock();
		auto result = f();
		window->Unlock();
		return result;
	}
	float SearchRight()
	{
		return Locked([&] { return top->searchEdit->Frame().right; });
	}
	BRect Slider()
	{
		return Locked([&] { return player->positionSlider->Frame(); });
	}
	// A song in the shown playlist, loaded and paused at 75 s.
	JBXMusic* LoadPaused(const char* artist, const char* album, const char* title)
	{
		std::string path = Outside(std::string(title) + ".wav");
		WavParams params;
		params.seconds = 195;
		params.rate = 8000;
		params.channels = 1;
		params.peak = 2000;
		WriteWav(path, params);
		JBXMusic* song = Song(Album(artist, album), title, path);
		song->type = 0;
		song->SetLength(195);
		Locked([&] {
			// The song goes in at row 0 of the shown list, from where Play takes it when nothing
			// is loaded.
			player->shownList->AddMusic(0, song, true);
			player->OnPlayerButton(JBX_PLAYER_PLAY);
			player->OnPlayerButton(JBX_PLAYER_PAUSE);
			player->player->Seek(75000);
			// With the timer stopped the display changes just when a test asks for it, so the
			// single update below leaves texts that stay at 01:15.
			player->timer->Stop();
			player->UpdatePlayer();
			return 0;
		});
		return song;
	}
	// Black pixels of the display's panel as the screen shows it, the
	// position slider's own drawing left out.
	int32 DisplayInk()
	{
		// Settling comes before the lock is taken, since the window's thread has to work off its
		// pending messages first.
		Settle(window);
		BRect panel, slider;
		Locked([&] {
			// Draws what is still marked as dirty, so that the pixels counted below are up to
			// date.
			window->UpdateIfNeeded();
			// The origin of the bar within the window: both points are on the screen, and their
			// difference takes the window's own place out.
			BPoint origin = top->ConvertToScreen(BPoint(0, 0)) - window->Frame().LeftTop();
			// The inset of 2 pixels at the sides and 5 at top and bottom keeps the panel's edges
			// out of the count.
			panel =
			    BRect(top->displayLeft + 2, 5, top->DisplayRight() - 2, top->Bounds().bottom - 5)
			        .OffsetByCopy(origin.x, origin.y);
			slider = player->positionSlider->Frame().OffsetByCopy(origin.x, origin.y);
			return 0;
		});
		// The slider lies within the panel, so its black pixels are in the first count and can be
		// taken off. What remains is the texts, and 0 means an empty panel.
		return CountColor(window, panel, 0x000000) - CountColor(window, slider, 0x000000);
	}

	MountTableFixture mounts;
	JBXBeOSWin* window = nullptr;
	JBXGuiBeOSMusicSearch* browser = nullptr;
	JBXGuiBeOSMusicPlayer* player = nullptr;
	JBXGuiBeOSMusicTop* top = nullptr;
	// Atomic because the window's thread sets it while the test's thread polls it.
	std::atomic<bool> gone{false};
};

TEST_F(TopBarTest, LocationButtonsMoveTheDisplayAndTheSliderFollows)
{
	float W = Locked([&] { return top->Bounds().right; });
	float controls = Locked([&] { return top->controlsWidth; });
	// The browser hands the library's button over when it is attached.
	ASSERT_EQ(1u, browser->locationButtons.size());
	YButton* library = browser->locationButtons[0];
	EXPECT_EQ("Library", std::string(library->Name()));

	// The library alone: no button shows, the display starts after the search field.
	EXPECT_EQ(nullptr, Locked([&] { return library->Parent(); }));
	EXPECT_EQ(SearchRight() + 5, Locked([&] { return top->displayLeft; }));
	BRect alone = Slider();
	// The first 80 pixels of the display are the time area, and the slider starts after them. With
	// the search field ending at 200, the display would start at 205 and the slider at 285.
	EXPECT_EQ(SearchRight() + 5 + 80, alone.left);
	EXPECT_EQ(W - controls - 5, alone.right);
	EXPECT_EQ(Locked([&] { return top->Bounds().bottom; }) - 12, alone.top);

	// A CD: both buttons show, the library's marked.
	Locked([&] {
		// A second location makes the choice worth showing, so the library's button, until now
		// without a parent, joins the bar along with the new one.
		top->AddLocationButton("Audio CD", JBX_LOCATION_AUDIOCD);
		return 0;
	});
	ASSERT_EQ(2u, browser->locationButtons.size());
	YButton* cd = browser->locationButtons[1];
	BRect cdFrame = Locked([&] { return cd->Frame(); });
	EXPECT_EQ(top, Locked([&] { return library->Parent(); }));
	EXPECT_EQ(top, Locked([&] { return cd->Parent(); }));
	EXPECT_TRUE(library->marked);
	EXPECT_FALSE(cd->marked);
	// The number after the underscore is the button's index in locationButtons, here 0 and 1.
	EXPECT_EQ("LOCATION_MSG1_0", library->message.StdString());
	EXPECT_EQ("LOCATION_MSG2_1", cd->message.StdString());
	EXPECT_EQ(SearchRight() + 10, Locked([&] { return library->Frame().left; }));
	EXPECT_EQ(Locked([&] { return library->Frame().right; }) + 10, cdFrame.left);
	EXPECT_EQ(cdFrame.right + 5, Locked([&] { return top->displayLeft; }));
	BRect withCd = Slider();
	EXPECT_EQ(cdFrame.right + 5 + 80, withCd.left);
	EXPECT_EQ(alone.right, withCd.right);
	// The right edge is fixed by the player's buttons, so the slider loses in width exactly what
	// its left edge moved.
	EXPECT_EQ(alone.Width() - (withCd.left - alone.left), withCd.Width());
	Screenshot(window, "top_bar_with_cd", "top_bar");

	// The CD goes: the library button hides, the display comes back.
	Locked([&] {
		// Index 0 takes away the CD, which is at index 1 in locationButtons: the library's own
		// button is not counted here.
		top->RemoveLocationButton(0);
		return 0;
	});
	ASSERT_EQ(1u, browser->locationButtons.size());
	EXPECT_EQ(nullptr, Locked([&] { return library->Parent(); }));
	EXPECT_EQ(SearchRight() + 5, Locked([&] { return top->displayLeft; }));
	// The whole frame is compared, so the slider has to come back to its old place and its old
	// size.
	EXPECT_EQ(alone, Slider());

	// A second CD: the buttons now start 15 pixels right of the search field.
	Locked([&] {
		top->AddLocationButton("Audio CD", JBX_LOCATION_AUDIOCD);
		return 0;
	});
	EXPECT_EQ(SearchRight() + 15, Locked([&] { return library->Frame().left; }));
	EXPECT_EQ(Locked([&] { return browser->locationButtons[1]->Frame().right; }) + 5,
	          Locked([&] { return top->displayLeft; }));
}

TEST_F(TopBarTest, ClickInTheTimeAreaSwitchesTheLargeTime)
{
	float left = Locked([&] { return top->displayLeft; });
	// The offsets 5 and 79 lie just inside the 80 pixels of the time area, 120 and 200 well beyond
	// it.
	struct Case {
		float x;
		bool switches;
	};
	const Case cases[] = {{left + 40, true},
	                      {left + 5, true},
	                      {left + 79, true},
	                      {left + 120, false},
	                      {left + 200, false}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.x - left);
		// A click that switches leaves its effect for the next case, so the expectation starts
		// from the value read right before the click.
		bool before = Locked([&] { return player->timeReverse; });
		Click(ScreenPoint(top, BPoint(c.x, 15)));
		Settle(window);
		EXPECT_EQ(c.switches ? !before : before, Locked([&] { return player->timeReverse; }));
	}
}

TEST_F(TopBarTest, DisplayShowsTextsOnlyWithALoadedSong)
{
	// Texts set but nothing loaded: an empty panel, not even "Unknown".
	Locked([&] {
		// The texts are written straight into the player, past its own update, so the drawing can
		// be checked with texts there but no song loaded.
		player->artistText = "";
		player->albumText = "";
		player->titleText = "Title";
		player->timeText = " 01:15";
		top->UpdateDisplay();
		return 0;
	});
	EXPECT_FALSE(Locked([&] { return top->ShowsSong(); }));
	EXPECT_EQ(0, DisplayInk());
	Screenshot(window, "top_bar_empty", "top_bar");

	LoadPaused("The Artist", "The Album", "The Title");
	EXPECT_TRUE(Locked([&] { return top->ShowsSong(); }));
	EXPECT_EQ("The Artist - The Album", Locked([&] { return top->DisplayLine1().StdString(); }));
	// The limit just tells text from no text and does not depend on the exact shapes of the font.
	EXPECT_GT(DisplayInk(), 100);
	Screenshot(window, "top_bar_playing", "top_bar");
	Screenshot(window, "player_view_playing", "player_view");
	Locked([&] {
		// These texts are far wider than the display; the step makes a picture of how they are
		// cut, and the cutting itself is checked in the test of the display lines.
		player->artistText = std::string(80, 'A').c_str();
		player->albumText = std::string(80, 'b').c_str();
		player->titleText = std::string(120, 't').c_str();
		top->UpdateDisplay();
		return 0;
	});
	Screenshot(window, "top_bar_long_texts", "top_bar");

	// Stopped: the panel is empty again.
	Locked([&] {
		// UpdateDisplay is not called here: Stop alone has to lead to the empty panel.
		player->Stop();
		return 0;
	});
	EXPECT_EQ(0, DisplayInk());
}

TEST_F(TopBarTest, DisplayLinesNameUnknownArtistsAndAreCutToFit)
{
	struct Case {
		const char* artist;
		const char* album;
		const char* line;
	};
	// An empty artist becomes "Unknown", while an empty album drops out together with its dash.
	const Case cases[] = {
	    {"", "Album", "Unknown - Album"},
	    {"", "", "Unknown"},
	    {"Artist", "", "Artist"},
	    {"Artist", "Album", "Artist - Album"},
	};
	for (const Case& c : cases) {
		Locked([&] {
			player->artistText = c.artist;
			player->albumText = c.album;
			EXPECT_EQ(c.line, top->DisplayLine1().StdString());
			return 0;
		});
	}

	// Long lines end in an ellipsis 85 pixels narrower than the display;
	// the title too, so that it never runs over the large time.
	std::string artist(150, 'A');
	std::string album(150, 'b');
	std::string title(300, 't');
	Locked([&] {
		player->artistText = artist.c_str();
		player->albumText = album.c_str();
		player->titleText = title.c_str();
		// Must be the font and size the bar measures its lines with, or the widths below would not
		// match its cutting.
		BFont font(be_fixed_font);
		font.SetSize(12);
		// The 85 pixels are the time area of 80 and 5 more.
		float room = top->DisplayRight() - top->displayLeft - 85;
		std::string ellipsis = B_UTF8_ELLIPSIS;
		struct Line {
			std::string shown;
			std::string whole;
		};
		for (const Line& line : {Line{top->DisplayLine1().StdString(), artist},
		                         Line{top->DisplayLine2().StdString(), title}}) {
			EXPECT_LE(font.StringWidth(line.shown.c_str()), room) << line.shown;
			// The lower limit catches lines that are cut too early: at 7 pixels a character, the
			// shown text must be wider than the room less 14.
			EXPECT_GT(font.StringWidth(line.shown.c_str()), room - 2 * font.StringWidth("A"))
			    << line.shown;
			EXPECT_GT(line.shown.size(), ellipsis.size());
			// EXPECT goes on after a failure, and the subtraction below would wrap around for a
			// text shorter than the ellipsis and make substr throw.
			if (line.shown.size() <= ellipsis.size())
				continue;
			EXPECT_EQ(ellipsis, line.shown.substr(line.shown.size() - ellipsis.size()));
			// A result of 0 means that the part before the ellipsis is the beginning of the whole
			// text.
			EXPECT_EQ(0u,
			          line.whole.find(line.shown.substr(0, line.shown.size() - ellipsis.size())));
		}
		// Bytes that are no UTF-8 are cut as well, without a crash.
		std::string bad;
		// The bytes are a value UTF-8 does not use, a lead byte without its second byte, and a
		// three-byte character without its last. The width is the one thing checked for them.
		for (int i = 0; i < 100; i++)
			bad += "\xff\xc3 \xe2\x80";
		player->titleText = bad.c_str();
		EXPECT_LE(font.StringWidth(top->DisplayLine2().String()), room);
		// A short title stays whole.
		player->titleText = "Title (Live)";
		EXPECT_EQ("Title (Live)", top->DisplayLine2().StdString());
		return 0;
	});
}

TEST_F(TopBarTest, WindowPopupOffersTheModesTheWindowIsNotIn)
{
	BRect screen = BScreen(window).Frame();
	// border and full are the state the window is put into. The labels name the step away from it,
	// so a bordered window offers "Remove border" and a full-screen one "Windowed".
	struct Case {
		const char* what;
		bool border;
		bool full;
		std::vector<std::string> labels;
	};
	const std::vector<Case> cases = {
	    {"bordered window",
	     true,
	     false,
	     {"About", "Move back", "Always on top", "Remove border", "Fullscreen", "-", "Exit"}},
	    {"borderless window",
	     false,
	     false,
	     {"About", "Move back", "Always on top", "Add border", "Fullscreen", "-", "Exit"}},
	    {"full screen",
	     true,
	     true,
	     {"About", "Move back", "Always on top", "Remove border", "Windowed", "-", "Exit"}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		Locked([&] {
			window->SetBorder(c.border);
			window->SetFullscreen(c.full);
			// Also checks that the window does not fill the screen in the two cases that are not
			// full screen.
			EXPECT_EQ(c.full, window->Frame() == screen);
			// The caller owns the menu and has to delete it. It is built anew for each state,
			// because its labels and marks are set when it is built.
			BPopUpMenu* menu = JBXGuiBeOSMusicTop::BuildWindowPopup(window);
			EXPECT_EQ(c.labels, Labels(menu));
			EXPECT_FALSE(menu->FindItem("Always on top")->IsMarked());
			delete menu;
			return 0;
		});
	}

	// Its actions: always on top, the border, full screen through the browser.
	Locked([&] {
		// The last case of the table left the window in full screen.
		window->SetFullscreen(false);
		JBXGuiBeOSMusicTop::RunWindowPopupItem(window, browser, "Always on top");
		EXPECT_EQ(B_FLOATING_ALL_WINDOW_FEEL, window->Feel());
		BPopUpMenu* menu = JBXGuiBeOSMusicTop::BuildWindowPopup(window);
		EXPECT_TRUE(menu->FindItem("Always on top")->IsMarked());
		delete menu;
		// The label stays the same in both states, so the same command switches the mode off
		// again; the mark in the menu is what shows the state.
		JBXGuiBeOSMusicTop::RunWindowPopupItem(window, browser, "Always on top");
		EXPECT_EQ(B_NORMAL_WINDOW_FEEL, window->Feel());

		JBXGuiBeOSMusicTop::RunWindowPopupItem(window, browser, "Remove border");
		EXPECT_EQ(B_NO_BORDER_WINDOW_LOOK, window->Look());
		JBXGuiBeOSMusicTop::RunWindowPopupItem(window, browser, "Add border");
		EXPECT_EQ(B_TITLED_WINDOW_LOOK, window->Look());

		JBXGuiBeOSMusicTop::RunWindowPopupItem(window, browser, "Fullscreen");
		EXPECT_EQ(screen, window->Frame());
		JBXGuiBeOSMusicTop::RunWindowPopupItem(window, browser, "Windowed");
		EXPECT_NE(screen, window->Frame());
		return 0;
	});

	// About: a window of its own, closed by a click in it.
	std::vector<BPrivate::server_window_id> before = Server()->StackingOrder();
	Locked([&] {
		JBXGuiBeOSMusicTop::RunWindowPopupItem(window, browser, "About");
		return 0;
	});
	auto shownNew = [&] {
		std::vector<BPrivate::server_window_id> out;
		for (BPrivate::server_window_id id : Server()->StackingOrder()) {
			if (std::find(before.begin(), before.end(), id) == before.end() &&
			    Server()->IsShown(id))
				out.push_back(id);
		}
		return out;
	};
	EXPECT_TRUE(WaitFor([&] { return shownNew().size() == 1; }, 5000));
	// EXPECT does not end the test, so the size is checked again before element 0 is read.
	if (shownNew().size() == 1) {
		BRect about = Server()->Frame(shownNew()[0]);
		Click(BPoint(about.left + 20, about.top + 20));
		EXPECT_TRUE(WaitFor([&] { return shownNew().empty(); }, 5000));
	}

	// Exit: the window asks the player and closes.
	Locked([&] {
		// After this the window goes away in its own thread and its pointers must not be used
		// again. The wait looks just at gone, and TearDown skips the closing when it is set.
		JBXGuiBeOSMusicTop::RunWindowPopupItem(window, browser, "Exit");
		return 0;
	});
	EXPECT_TRUE(WaitFor([&] { return gone.load(); }, 5000));
}

TEST_F(TopBarTest, PlayerButtonsSitRightToLeftBeforeTheVolume)
{
	Settle(window);
	Locked([&] {
		// The names are in the order from left to right, with 5 pixels between neighbours and
		// before the volume slider.
		const char* order[] = {"Previous", "Play",         "Pause",      "Stop",
		                       "Next",     "None shuffle", "None repeat"};
		BRect previous;
		for (int i = 0; i < 7; i++) {
			BView* button = top->FindView(order[i]);
			if (button == nullptr) {
				// An ASSERT cannot be used in a lambda that returns a value, so the failure is
				// added by hand and the return ends the checks.
				ADD_FAILURE() << "no button " << order[i];
				return 0;
			}
			BRect frame = button->Frame();
			EXPECT_EQ(9, frame.top) << order[i];
			if (i > 0) {
				EXPECT_EQ(previous.right + 5, frame.left) << order[i];
			}
			previous = frame;
		}
		EXPECT_EQ(player->volumeSlider->Frame().left - 5, previous.right);
		// The player must hold the very buttons that sit in the bar, as it changes their marks and
		// tips through these pointers.
		EXPECT_EQ(player->repeatButton, top->FindView("None repeat"));
		EXPECT_EQ(player->shuffleButton, top->FindView("None shuffle"));
		EXPECT_EQ(80, player->volumeSlider->value);
		EXPECT_EQ(1000u, player->positionSlider->max);
		EXPECT_FALSE(player->positionSlider->enabled);
		EXPECT_EQ(browser->searchEdit, top->searchEdit);
		// The controls reach from 5 pixels left of "Previous" to the right edge: with the edge at
		// 999 and the button at 700 that is 304. The display's slider ends 5 pixels before that,
		// at 690.
		EXPECT_EQ(top->Bounds().right - top->FindView("Previous")->Frame().left + 5,
		          top->controlsWidth);
		return 0;
	});
	Screenshot(window, "main_window", "top_bar");
}

} // namespace
