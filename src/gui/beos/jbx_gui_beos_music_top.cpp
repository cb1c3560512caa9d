/*
 * Builds the bar of tool buttons, search field, location buttons, song display, player buttons and
 * sliders, and draws the display in its middle. displayLeft and controlsWidth bound that display:
 * location buttons move its left edge, while the player buttons fix its distance from the right
 * edge. After either value changes, the position slider must be laid out and the background bitmap
 * rebuilt. UpdateBitmap draws the frame off screen, then UpdateDisplay paints the song texts over
 * it from fields of the player view. The location button list lives in the browser view, and a
 * right click runs the window popup, whose choice is carried out by its label.
 */
#include "jbx_gui_beos_music_top.h"

#include "jbx_globals.h"
#include "jbx_gui_beos_about.h"
#include "jbx_gui_beos_music_player.h"
#include "jbx_gui_beos_music_search.h"
#include "jbx_gui_beos_slider.h"
#include "jbx_gui_beos_win.h"
#include "jbx_gui_button.h"
#include "jbx_gui_edit.h"
#include "jbx_gui_skin.h"
#include "jbx_mp_musicplayer.h"

#include <Bitmap.h>
#include <Font.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <Screen.h>
#include <Window.h>

#include <algorithm>

namespace {

const rgb_color kDisplayColor = {250, 252, 210, 255};
// Width of the strip at the display's left that holds the times. Text centring, the slider's start
// and the click area for the time share it, so they move together.
const float kTimeWidth = 80;

// The rectangle only gives a starting size; the constructor puts the button in its place once it
// is a child. Following the right edge keeps it there when the window is resized.
YButton* player_button(const char* tip, const char* message, const char* image,
                       JBXGuiBeOSMusicPlayer* player)
{
	return new YButton(BRect(0, 0, 20, 20), tip, message, player, jbx_skin_image(image), nullptr,
	                   BRect(), B_FOLLOW_RIGHT | B_FOLLOW_TOP);
}

} // namespace

JBXGuiBeOSMusicTop::JBXGuiBeOSMusicTop(BRect frame, JBXGuiBeOSMusicSearch* browser,
                                       JBXGuiBeOSMusicPlayer* player)
    : BView(frame, "music_top", B_FOLLOW_LEFT_RIGHT, B_WILL_DRAW | B_FRAME_EVENTS),
      browserView(browser), playerView(player), displayLeft(0), controlsWidth(0),
      background(nullptr), drawView(nullptr), searchEdit(nullptr), fPositionSlider(nullptr),
      fPositionMessage(new BMessage(YPPS)), fVolumeMessage(new BMessage(YPPT))
{
	SetViewColor(200, 200, 200);
	BRect bounds = Bounds();
	float W = bounds.right;
	float H = bounds.bottom;
	YHandler* toBrowser = browser;

	YButton* import = new YButton(BRect(10, 7, 29, 40), "Import to library", "IMPORT_MSG",
	                              toBrowser, jbx_skin_image("tool_import"), nullptr, BRect());
	AddChild(import);
	// Starts from the frame the import button has after construction, not from the rectangle asked
	// for, so the gap stays 5 pixels whatever width that button took.
	YButton* options =
	    new YButton(BRect(import->Frame().right + 5, 7, 79, 40), "Preferences", "OPTIONS_MSG",
	                toBrowser, jbx_skin_image("tool_options"), nullptr, BRect());
	AddChild(options);
	YButton* fullscreen = new YButton(
	    BRect(options->Frame().right + 5, 7, 104, 40), "Fullscreen", "FULLSCREEN_MSG", toBrowser,
	    jbx_skin_image("tool_nofullscreen"), jbx_skin_image("tool_fullscreen"), nullptr, BRect());
	AddChild(fullscreen);
	float right = fullscreen->Frame().right;
	searchEdit = new YEdit(BRect(right + 5, 12, right + 80, 28), "SEARCH_EDIT_MSG", toBrowser);
	AddChild(searchEdit);
	// The browser only borrows these pointers: both views are children of this one and are deleted
	// with it.
	if (browser != nullptr) {
		browser->fullscreenButton = fullscreen;
		browser->searchEdit = searchEdit;
	}

	// A provisional rectangle: _LayoutPositionSlider moves and sizes the slider at the end of the
	// constructor, once both display edges are known.
	YSliderView* position =
	    new YSliderView(BRect(10, 10, 100, 100), fPositionMessage, YSliderView::HORIZONTAL,
	                    B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW | B_FRAME_EVENTS);
	AddChild(position);
	position->target = player;
	position->SetEnabled(false);
	position->SetMaxValue(1000);
	fPositionSlider = position;

	YSliderView* volume =
	    new YSliderView(BRect(W - 16, 3, W - 10, H - 3), fVolumeMessage, YSliderView::VERTICAL,
	                    B_FOLLOW_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW | B_FRAME_EVENTS);
	AddChild(volume);
	volume->target = player;
	volume->SetValue(80);

	// Right to left, each 5 pixels left of its right neighbour.
	struct {
		const char* tip;
		const char* message;
		const char* image;
	} const buttons[] = {
	    {"None repeat", "JBX_PLAYER_REPEAT", "player_repeat"},
	    {"None shuffle", "JBX_PLAYER_SHUFFLE", "player_shuffle"},
	    {"Next", "JBX_PLAYER_NEXT", "player_next"},
	    {"Stop", "JBX_PLAYER_STOP", "player_stop"},
	    {"Pause", "JBX_PLAYER_PAUSE", "player_pause"},
	    {"Play", "JBX_PLAYER_PLAY", "player_play"},
	    {"Previous", "JBX_PLAYER_PREV", "player_prev"},
	};
	BView* neighbour = volume;
	// Keeps the order of the table above, so index 0 is repeat, 1 is shuffle and 6 is the leftmost
	// button, Previous. Reordering the table breaks the uses of these indexes below.
	YButton* made[7] = {};
	for (int i = 0; i < 7; i++) {
		YButton* button =
		    player_button(buttons[i].tip, buttons[i].message, buttons[i].image, player);
		AddChild(button);
		button->MoveTo(neighbour->Frame().left - button->Bounds().Width() - 5, 9);
		made[i] = button;
		neighbour = button;
	}
	if (player != nullptr) {
		player->repeatButton = made[0];
		player->shuffleButton = made[1];
		player->positionSlider = position;
		player->volumeSlider = volume;
	}

	displayLeft = searchEdit->Frame().right + 5;
	// Measured from the right edge, so it stays valid when the width changes. With W 799 and
	// Previous at 600 it is 204, and the display ends at 799 - 204 = 595, 5 pixels before the
	// button.
	controlsWidth = W - made[6]->Frame().left + 5;
	_LayoutPositionSlider();
	SetFont(be_fixed_font);
}

JBXGuiBeOSMusicTop::~JBXGuiBeOSMusicTop()
{
	// The view must let go of the bitmap before it is deleted.
	ClearViewBitmap();
	delete background;
	background = nullptr;
	// The sliders only point to their messages.
	delete fPositionMessage;
	delete fVolumeMessage;
	// A lone library button is kept out of the view: it is not a child.
	if (browserView != nullptr) {
		// Reads the browser's list, so the browser view must still exist here. Buttons that have a
		// parent are left to the view that holds them, as deleting them here too would free them
		// twice.
		for (YButton* button : browserView->locationButtons) {
			if (button != nullptr && button->Parent() == nullptr)
				delete button;
		}
		browserView->locationButtons.clear();
	}
}

float JBXGuiBeOSMusicTop::_SearchRight() const
{
	return searchEdit->Frame().right;
}

// Fits the slider between the time strip and the display's right edge. With displayLeft 300, W 799
// and controlsWidth 204 it starts at 380 and is 590 - 380 = 210 wide. A window too narrow for it
// gives width 0 instead of a negative one.
void JBXGuiBeOSMusicTop::_LayoutPositionSlider()
{
	float W = Bounds().right;
	float H = Bounds().bottom;
	float left = displayLeft + kTimeWidth;
	fPositionSlider->MoveTo(left, H - 12);
	fPositionSlider->ResizeTo(std::max(0.0f, (W - controlsWidth - 5) - left), 6);
}

// #pragma mark - location buttons

void JBXGuiBeOSMusicTop::AddLocationButton(YString name, JBX_LOCATION type)
{
	if (browserView == nullptr)
		return;
	std::vector<YButton*>& buttons = browserView->locationButtons;
	// The number sent in the button's message: one past the current count, except for the fixed
	// values of All and Library. A CD added as the third button gets 3, and its message is
	// LOCATION_MSG3_2, the last part being its place in the list.
	int index = (int)buttons.size() + 1;
	if (name == "All")
		index = -1;
	else if (name == "Library")
		index = 1;
	const char* image = nullptr;
	if (name == "Library")
		image = "location_library";
	if (type == JBX_LOCATION_AUDIOCD)
		image = "location_cd";
	if (type == JBX_LOCATION_IPOD)
		image = "location_ipod";
	if (name == "All")
		image = "location_all";

	float left = buttons.empty() ? _SearchRight() + 5 + 5 : buttons.back()->Frame().right + 10;
	YString message("LOCATION_MSG");
	message << index << "_" << (int)buttons.size();
	YButton* button =
	    new YButton(BRect(left, 10, left + 24, 34), name, message, browserView,
	                image != nullptr ? jbx_skin_image(image) : nullptr, nullptr, BRect());
	buttons.push_back(button);
	// The first button is stored without being attached, and displayLeft stays as it was. The
	// second call attaches both; later calls attach just the new one.
	if (buttons.size() == 2)
		AddChild(buttons.front());
	if (buttons.size() >= 2) {
		AddChild(button);
		displayLeft = button->Frame().right + 5;
		_LayoutPositionSlider();
	}
	UpdateBitmap();
	if (name == "Library")
		button->SetMarked(true);
}

void JBXGuiBeOSMusicTop::RemoveLocationButton(int index)
{
	if (browserView == nullptr)
		return;
	std::vector<YButton*>& buttons = browserView->locationButtons;
	// The index is one less than the place in the list: 0 removes the second button and -1 the
	// first. Anything outside the list is ignored.
	int at = index + 1;
	if (at < 0 || at >= (int)buttons.size())
		return;
	YButton* gone = buttons[(size_t)at];
	// A view must be detached from its window before it is deleted.
	if (gone->Parent() != nullptr)
		gone->RemoveSelf();
	delete gone;
	buttons.erase(buttons.begin() + at);
	for (size_t i = 0; i < buttons.size(); i++) {
		float left = i == 0 ? _SearchRight() + 15 : buttons[i - 1]->Frame().right + 10;
		buttons[i]->MoveTo(left, 10);
	}
	// Back to one button: it leaves the view again but stays in the list, and the display regains
	// the room up to the search field.
	if (buttons.size() == 1) {
		if (buttons.front()->Parent() != nullptr)
			buttons.front()->RemoveSelf();
		displayLeft = _SearchRight() + 5;
	} else if (buttons.empty()) {
		displayLeft = _SearchRight() + 5;
	} else {
		displayLeft = buttons.back()->Frame().right + 5;
	}
	_LayoutPositionSlider();
	UpdateBitmap();
}

// #pragma mark - drawing

void JBXGuiBeOSMusicTop::UpdateBitmap()
{
	// Without a window there is nothing to draw on. Calls made before attaching end here, and
	// AllAttached builds the bitmap later.
	if (Window() == nullptr)
		return;
	ClearViewBitmap();
	delete background;
	background = nullptr;
	// The drawing view belonged to the old bitmap and was deleted with it, so the pointer must not
	// be kept.
	drawView = nullptr;

	BRect bounds = Bounds();
	bounds.OffsetTo(0, 0);
	background = new BBitmap(bounds, B_RGB32, true);
	// On failure background stays null, which also makes UpdateDisplay return without drawing.
	if (!background->IsValid()) {
		delete background;
		background = nullptr;
		return;
	}
	drawView = new BView(bounds, "draw_view", B_FOLLOW_NONE, B_WILL_DRAW);
	background->AddChild(drawView);
	// A view inside a bitmap may be drawn to only while the bitmap is locked.
	background->Lock();
	drawView->SetHighColor(ViewColor());
	drawView->FillRect(bounds);

	float L = displayLeft;
	float R = bounds.right - controlsWidth;
	float T = 3;
	float B = bounds.bottom - 3;
	drawView->SetHighColor(kDisplayColor);
	drawView->FillRect(BRect(L + 1, 4, R - 1, B - 1));
	drawView->SetHighColor(153, 153, 153);
	drawView->StrokeLine(BPoint(L + 1, T), BPoint(R - 1, T));
	drawView->StrokeLine(BPoint(L + 1, B), BPoint(R - 1, B));
	drawView->StrokeLine(BPoint(L, 4), BPoint(L, B - 1));
	drawView->StrokeLine(BPoint(R, 4), BPoint(R, B - 1));
	// The border lines stop short of the corners; these single pixels just inside join them, which
	// makes the corners look rounded.
	drawView->FillRect(BRect(L + 1, 4, L + 1, 4));
	drawView->FillRect(BRect(R - 1, 4, R - 1, 4));
	drawView->FillRect(BRect(L + 1, B - 1, L + 1, B - 1));
	drawView->FillRect(BRect(R - 1, B - 1, R - 1, B - 1));
	// Waits until the drawing has reached the bitmap, before it is used as the background.
	drawView->Sync();
	background->Unlock();

	SetViewBitmap(background, bounds, bounds, B_FOLLOW_ALL_SIDES, B_TILE_BITMAP);
	DrawBitmap(background, BPoint(0, 0));
	UpdateDisplay();
}

YString JBXGuiBeOSMusicTop::DisplayLine1()
{
	if (playerView == nullptr)
		return YString();
	YString line =
	    playerView->artistText.Length() > 0 ? playerView->artistText : YString("Unknown");
	if (playerView->albumText.Length() > 0)
		line << " - " << playerView->albumText;
	BFont font(be_fixed_font);
	font.SetSize(12);
	// 85 is the time strip of 80 plus a margin of 5: a display from 200 to 600 leaves 315 for the
	// text. The font must match the one UpdateDisplay draws with, or the cut would be at the wrong
	// width.
	font.TruncateString(&line, B_TRUNCATE_END, DisplayRight() - displayLeft - 85);
	return line;
}

YString JBXGuiBeOSMusicTop::DisplayLine2()
{
	if (playerView == nullptr)
		return YString();
	// Cut like the first line: a longer one would run over the large time.
	YString line = playerView->titleText;
	BFont font(be_fixed_font);
	font.SetSize(12);
	font.TruncateString(&line, B_TRUNCATE_END, DisplayRight() - displayLeft - 85);
	return line;
}

float JBXGuiBeOSMusicTop::DisplayRight() const
{
	return Bounds().right - controlsWidth;
}

// True only with a current entry and an initialized player. UpdateDisplay relies on it to rule out
// a null playerView before reading the time texts.
bool JBXGuiBeOSMusicTop::ShowsSong() const
{
	if (playerView == nullptr || playerView->currentEntry == nullptr)
		return false;
	return playerView->player != nullptr && playerView->player->Initalized();
}

void JBXGuiBeOSMusicTop::UpdateDisplay()
{
	if (background == nullptr || Window() == nullptr)
		return;
	float L = displayLeft;
	float R = DisplayRight();
	float H = Bounds().bottom;
	YString line1 = DisplayLine1();
	YString line2 = DisplayLine2();

	SetFont(be_fixed_font);
	SetFontSize(12);
	// Measured at size 12, the size both lines are drawn in, before the font changes for the
	// times.
	float width1 = StringWidth(line1.String());
	float width2 = StringWidth(line2.String());

	SetDrawingMode(B_OP_COPY);
	SetHighColor(kDisplayColor);
	// Erases the old texts inside the border. Without a song the display is left blank like this.
	FillRect(BRect(L + 2, 5, R - 2, H - 5));
	if (!ShowsSong())
		return;
	SetHighColor(0, 0, 0);
	// Antialiased text blends its edges with the low colour, so it has to match the fill.
	SetLowColor(kDisplayColor);
	// Centres the line in the part right of the time strip. With L 200, R 600 and a width of 100
	// it starts at 280 + (400 - 100 - 80) / 2 = 390.
	DrawString(line1.String(), BPoint(L + kTimeWidth + ((R - L) - width1 - kTimeWidth) / 2, 14));
	DrawString(line2.String(), BPoint(L + kTimeWidth + ((R - L) - width2 - kTimeWidth) / 2, 26));
	SetFontSize(10);
	DrawString(playerView->timeDetailText.String(), BPoint(L + 4, 35));
	SetFontSize(20);
	DrawString(playerView->timeText.String(), BPoint(L + 2, 23));
	SetFontSize(12);
}

void JBXGuiBeOSMusicTop::Draw(BRect updateRect)
{
	(void)updateRect;
	UpdateDisplay();
}

void JBXGuiBeOSMusicTop::FrameResized(float width, float height)
{
	BView::FrameResized(width, height);
	// The bitmap has the size of the view, so a new size needs a new one. The slider follows both
	// sides and stretches by itself.
	UpdateBitmap();
}

void JBXGuiBeOSMusicTop::AllAttached()
{
	BView::AllAttached();
	// The slider lies inside the display, so its background takes the display's colour.
	fPositionSlider->SetViewColor(kDisplayColor);
	UpdateBitmap();
}

// #pragma mark - mouse

void JBXGuiBeOSMusicTop::MouseDown(BPoint where)
{
	if (Window() == nullptr)
		return;
	BMessage* current = Window()->CurrentMessage();
	int32 buttons = current != nullptr ? current->GetInt32("buttons", 0) : 0;
	// Compared for equality, not as a bit test: pressing both buttons together does nothing.
	if (buttons == B_PRIMARY_MOUSE_BUTTON) {
		BRect time(displayLeft, 5, displayLeft + kTimeWidth, Bounds().bottom - 5);
		if (time.Contains(where) && playerView != nullptr) {
			playerView->timeReverse = !playerView->timeReverse;
			UpdateDisplay();
		}
	} else if (buttons == B_SECONDARY_MOUSE_BUTTON) {
		BPoint screen;
		// Prefers the screen position stored in the click's message and converts the view's point
		// only if there is none.
		if (current == nullptr || current->FindPoint("screen_where", &screen) != B_OK)
			screen = ConvertToScreen(where);
		RunWindowPopup(Window(), browserView, screen);
	}
}

// #pragma mark - window popup

BPopUpMenu* JBXGuiBeOSMusicTop::BuildWindowPopup(BWindow* window)
{
	// Neither radio mode nor label-from-marked, so the mark on one item leaves the others alone.
	// The items carry no message: RunWindowPopupItem goes by their labels, so a label changed here
	// must be changed there.
	BPopUpMenu* menu = new BPopUpMenu("window_popup", false, false);
	menu->AddItem(new BMenuItem("About", nullptr));
	menu->AddItem(new BMenuItem("Move back", nullptr));
	BMenuItem* top = new BMenuItem("Always on top", nullptr);
	// The same test as in RunWindowPopupItem, so the mark shows which way a choice will switch.
	top->SetMarked(window != nullptr && ((uint32)window->Feel() & 6u) != 0);
	menu->AddItem(top);
	bool borderless = window != nullptr && window->Look() == B_NO_BORDER_WINDOW_LOOK;
	menu->AddItem(new BMenuItem(borderless ? "Add border" : "Remove border", nullptr));
	bool full = window != nullptr && window->Frame() == BScreen(window).Frame();
	menu->AddItem(new BMenuItem(full ? "Windowed" : "Fullscreen", nullptr));
	menu->AddSeparatorItem();
	menu->AddItem(new BMenuItem("Exit", nullptr));
	return menu;
}

void JBXGuiBeOSMusicTop::RunWindowPopupItem(BWindow* window, JBXGuiBeOSMusicSearch* browser,
                                            YString label)
{
	if (window == nullptr)
		return;
	// Null for any other kind of window; the border and exit items then use plain BWindow calls.
	JBXBeOSWin* main = dynamic_cast<JBXBeOSWin*>(window);
	if (label == "About") {
		(new JBXBeOSAbout())->Show();
	} else if (label == "Move back") {
		window->Activate(false);
	} else if (label == "Always on top") {
		if (((uint32)window->Feel() & 6u) != 0)
			window->SetFeel(B_NORMAL_WINDOW_FEEL);
		else
			window->SetFeel(B_FLOATING_ALL_WINDOW_FEEL);
	} else if (label == "Add border" || label == "Remove border") {
		if (main != nullptr)
			main->SetBorder(label == "Add border");
		else
			window->SetLook(label == "Add border" ? B_TITLED_WINDOW_LOOK : B_NO_BORDER_WINDOW_LOOK);
	} else if (label == "Windowed" || label == "Fullscreen") {
		// Sends the same message as the fullscreen button, so both take one path. Without a
		// browser the item does nothing.
		if (browser != nullptr)
			browser->YMessageReceived("FULLSCREEN_MSG", 0);
	} else if (label == "Exit") {
		// The question comes after the caller's handler has returned, so no
		// view returns into a window that closed meanwhile.
		if (main != nullptr)
			main->PostQuitRequest();
		else
			window->PostMessage(B_QUIT_REQUESTED);
	}
}

void JBXGuiBeOSMusicTop::RunWindowPopup(BWindow* window, JBXGuiBeOSMusicSearch* browser,
                                        BPoint screenPoint)
{
	BPopUpMenu* menu = BuildWindowPopup(window);
	// Waits for the choice and returns the item instead of sending a message; null means the menu
	// was dismissed.
	BMenuItem* chosen = menu->Go(screenPoint - BPoint(5, 5), false, true);
	// The label is copied because the item is deleted with the menu, before the choice is carried
	// out.
	YString label = chosen != nullptr ? YString(chosen->Label()) : YString();
	delete menu;
	if (label.Length() > 0)
		RunWindowPopupItem(window, browser, label);
}
