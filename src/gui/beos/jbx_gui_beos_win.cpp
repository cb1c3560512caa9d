/*
 * Sets up the main window and keeps its frame, border and inner areas in step. The constructor
 * creates the skin, the three views and their links, then applies the saved frame, fullscreen and
 * border options in that order; the destructor writes the frame back. Size and border changes lead
 * to UpdateAreas, which has the browser and player lay themselves out again. Messages about the
 * end of music are caught in DispatchMessage, and closing asks the browser and the player in turn.
 */
#include "jbx_gui_beos_win.h"

#include "jbx_globals.h"
#include "jbx_gui_beos_music_player.h"
#include "jbx_gui_beos_music_search.h"
#include "jbx_gui_beos_music_top.h"
#include "jbx_gui_music_player.h"
#include "jbx_gui_skin.h"
#include "jbx_mp_musicplayer.h"
#include "jbx_utils_options.h"

#include <Application.h>
#include <Message.h>
#include <Screen.h>
#include <View.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int32 JBXBeOSWin::player_width = 320;

namespace {

// At least this much of a saved window must show on the screen, or it is
// moved onto it.
const float kMinVisible = 64;
const float kTopBarHeight = 42;

} // namespace

JBXBeOSWin::JBXBeOSWin()
    : BWindow(BRect(100, 100, 900, 650), "JBX_BeOS", B_TITLED_WINDOW, 0, B_CURRENT_WORKSPACE),
      browserView(nullptr), playerView(nullptr), topBar(nullptr), mainView(nullptr),
      restoreFrame(0, 0, -1, -1)
{
	_jbx_looper = this;
	// Has to come before the _skin lookup below and before the views are made.
	new JBXSkin();

	BRect bounds = Bounds();
	mainView = new BView(BRect(1, 0, bounds.Width() + 1, bounds.Height()), "view", B_FOLLOW_ALL,
	                     B_WILL_DRAW | B_FULL_UPDATE_ON_RESIZE);
	mainView->SetViewColor(0, 0, 255);
	AddChild(mainView);

	auto width = _skin->ints.find(YString("player_width"));
	// A skin without this entry leaves the width at its current value, 320 at first.
	if (width != _skin->ints.end() && width->second != nullptr)
		player_width = *width->second;

	SetTitle("Cantobox");

	// The browser on the left, the player on the right, the top bar across
	// the top; the top bar makes the controls both views use.
	BRect main = mainView->Bounds();
	browserView = new JBXGuiBeOSMusicSearch();
	playerView = new JBXGuiBeOSMusicPlayer();
	topBar =
	    new JBXGuiBeOSMusicTop(BRect(0, 0, main.right, kTopBarHeight), browserView, playerView);
	// The top bar needs both views in its constructor, so their links back to it can be set only
	// now.
	browserView->topBar = topBar;
	playerView->topBar = topBar;
	mainView->AddChild(browserView);
	mainView->AddChild(playerView);
	mainView->AddChild(topBar);
	browserView->MoveTo(0, kTopBarHeight);
	// With a main width of 800 and a player width of 320, the browser covers 0 to 479 and the
	// player starts at 480, so they meet without overlapping.
	browserView->ResizeTo(main.Width() - player_width - 1, main.Height() - kTopBarHeight);
	playerView->MoveTo(main.right - player_width, kTopBarHeight);
	playerView->ResizeTo(player_width, main.Height() - kTopBarHeight);

	SetSizeLimits(750, 5000, 550, 5000);

	BRect saved(_opt->GD("Win_Left"), _opt->GD("Win_Top"),
	            _opt->GD("Win_Left") + _opt->GD("Win_Width"),
	            _opt->GD("Win_Top") + _opt->GD("Win_Height"));
	BRect frame = OntoScreen(saved, BScreen(this).Frame());
	MoveTo(frame.LeftTop());
	ResizeTo(frame.Width(), frame.Height());
	UpdateAreas(mainView->Bounds().Width(), mainView->Bounds().Height());
	// Must be set before SetFullscreen: when the option is off, that call moves the window to
	// restoreFrame.
	restoreFrame = frame;

	SetFullscreen(_opt->GI("GUI_WINDOW_FULLSCREEN") != 0);
	SetBorder(_opt->GI("GUI_WINDOW_BORDER") != 0);
}

JBXBeOSWin::~JBXBeOSWin()
{
	// A frame that covers the screen is not saved, so the last normal position and size stay in
	// the options.
	if (_opt != nullptr && _opt->GI("GUI_WINDOW_SAVEPOS") != 0 && !CoversScreen()) {
		BRect frame = Frame();
		_opt->SetDoubleValue("Win_Left", frame.left);
		_opt->SetDoubleValue("Win_Top", frame.top);
		_opt->SetDoubleValue("Win_Width", frame.right - frame.left);
		_opt->SetDoubleValue("Win_Height", frame.bottom - frame.top);
	}
}

// Returns the frame unchanged if enough of it shows, and otherwise shrinks it to the screen if
// needed and shifts it inside. On a screen from 0 to 1023, a frame from 1000 to 1800 shows just
// 23, less than 64; its width of 800 fits, so left becomes 1023 - 800 = 223 and right 1023.
BRect JBXBeOSWin::OntoScreen(BRect frame, BRect screen)
{
	if (!frame.IsValid() || !screen.IsValid())
		return frame;
	BRect visible = frame & screen;
	// A window smaller than kMinVisible has to show in full, since it could never reach 64.
	bool enough = visible.IsValid() && visible.Width() >= std::min(kMinVisible, frame.Width()) &&
	              visible.Height() >= std::min(kMinVisible, frame.Height());
	// The top edge (where the title bar is grabbed) must be on the screen too.
	if (enough && frame.top >= screen.top && frame.top <= screen.bottom - kMinVisible / 2)
		return frame;
	float width = std::min(frame.Width(), screen.Width());
	float height = std::min(frame.Height(), screen.Height());
	// Width and height were limited to the screen first; otherwise the upper bound could fall
	// below the lower one, which std::clamp does not allow.
	float left = std::clamp(frame.left, screen.left, screen.right - width);
	float top = std::clamp(frame.top, screen.top, screen.bottom - height);
	return BRect(left, top, left + width, top + height);
}

bool JBXBeOSWin::CoversScreen() const
{
	return Frame() == BScreen(const_cast<JBXBeOSWin*>(this)).Frame();
}

void JBXBeOSWin::SetFullscreen(bool on)
{
	BRect screen = BScreen(this).Frame();
	if (on) {
		// Remembers the frame to go back to, so it has to be read before the window moves.
		restoreFrame = Frame();
		MoveTo(0, 0);
		ResizeTo(screen.Width(), screen.Height());
		return;
	}
	MoveTo(restoreFrame.LeftTop());
	ResizeTo(restoreFrame.Width(), restoreFrame.Height());
	// The remembered frame can itself cover the screen, for example after two calls with on set.
	// The window then shrinks by 25 on each side, so that leaving fullscreen has a visible effect.
	if (CoversScreen()) {
		MoveBy(25, 25);
		ResizeBy(-50, -50);
	}
}

void JBXBeOSWin::SetBorder(bool on)
{
	BRect bounds = Bounds();
	if (on) {
		SetLook(B_TITLED_WINDOW_LOOK);
		mainView->MoveTo(1, 0);
		mainView->ResizeTo(bounds.Width() - 1, bounds.Height() - 1);
	} else {
		SetLook(B_NO_BORDER_WINDOW_LOOK);
		// Without a border the main view leaves one pixel free on all four sides: a window width
		// of 800 gives it 798, from 1 to 799.
		mainView->MoveTo(1, 1);
		mainView->ResizeTo(bounds.Width() - 2, bounds.Height() - 2);
	}
	UpdateAreas(mainView->Bounds().Width(), mainView->Bounds().Height());
}

void JBXBeOSWin::UpdateAreas(float width, float height)
{
	// The areas follow the main view's edges; their insides are laid out anew.
	(void)width;
	(void)height;
	if (browserView != nullptr)
		browserView->UpdateSize();
	if (playerView != nullptr)
		playerView->UpdateSize();
}

void JBXBeOSWin::PostQuitRequest()
{
	// Posting lets QuitRequested run later on the window's own thread instead of inside the
	// caller.
	PostMessage(B_QUIT_REQUESTED);
}

// Takes the music message before it goes to a handler, so it is dealt with here whichever handler
// it was meant for. With a generation it reports the end of that playback, without one the exit of
// the player; if _mp is null or no player is given, it is dropped.
void JBXBeOSWin::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message != nullptr && message->what == MUSIC_END_MSG) {
		void* player = nullptr;
		if (_mp != nullptr && message->FindPointer("player", &player) == B_OK) {
			int32 generation = 0;
			if (message->FindInt32("generation", &generation) == B_OK)
				_mp->MusicPlayerEnd(player, generation);
			else
				_mp->MusicPlayerExit(player);
		}
		return;
	}
	BWindow::DispatchMessage(message, handler);
}

void JBXBeOSWin::MessageReceived(BMessage* message)
{
	if (message->what == JBX_FIRST_FRAME_MSG) {
		// CANTOBOX_EXIT_AFTER_START=1 ends the program once it has shown
		// itself: start-up checks and start-up time measurements.
		const char* exitAfterStart = getenv("CANTOBOX_EXIT_AFTER_START");
		if (exitAfterStart != nullptr && strcmp(exitAfterStart, "1") == 0) {
			printf("Cantobox: first frame drawn\n");
			// Output to a pipe or file is buffered, so the line is pushed out at once for whoever
			// is waiting for it.
			fflush(stdout);
			PostQuitRequest();
		}
		return;
	}
	BWindow::MessageReceived(message);
}

// Either the browser or the player can refuse, which keeps the window open. The player is asked
// second, so when it refuses, the browser's Quit has already run. The application is told to quit
// only after both agree.
bool JBXBeOSWin::QuitRequested()
{
	if (browserView != nullptr && !browserView->Quit())
		return false;
	if (_mp != nullptr && !_mp->Quit())
		return false;
	if (be_app != nullptr)
		be_app->PostMessage(B_QUIT_REQUESTED);
	return true;
}

void JBXBeOSWin::FrameResized(float width, float height)
{
	BWindow::FrameResized(width, height);
	// The main view has followed the window's edges, so its own bounds are used rather than the
	// window size passed in.
	UpdateAreas(mainView->Bounds().Width(), mainView->Bounds().Height());
}

void JBXBeOSWin::Zoom(BPoint origin, float width, float height)
{
	UpdateAreas(width, height);
	BWindow::Zoom(origin, width, height);
}

void JBXBeOSWin::WindowActivated(bool active)
{
	(void)active;
}
