// Tab views, boxes and string views, and screenshots of every control in
// its states (build/screenshots/controls/*.png), with pixel checks of the
// look: panel grey, bevels and the yellow-orange focus mark.
#include "headless_support.h"

#include <Alert.h>
#include <Box.h>
#include <Button.h>
#include <CheckBox.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <PopUpMenu.h>
#include <RadioButton.h>
#include <ScrollView.h>
#include <StringView.h>
#include <TabView.h>
#include <TextControl.h>

#include <test_support.h>

#include <gtest/gtest.h>

#include <atomic>

using namespace cantobox_test;

namespace {

const uint32 kFocus = RGB(255, 176, 0); // ui_color(B_KEYBOARD_NAVIGATION_COLOR)
const uint32 kPanel = RGB(216, 216, 216);

} // namespace

TEST(TabView, TabsSelectPagesInTheContainer)
{
	RecordingWindow* window = new RecordingWindow(BRect(100, 100, 499, 399));
	BTabView* tabs = new BTabView(BRect(5, 5, 394, 294), "tabview");
	window->Back()->AddChild(tabs);
	window->Lock();
	// The pages take the container's own bounds, so this has to be read before they are made.
	BRect page = tabs->ContainerView()->Bounds();
	BView* gui = new BView(page, "GUI", B_FOLLOW_ALL, B_WILL_DRAW);
	BView* library = new BView(page, "Library", B_FOLLOW_ALL, B_WILL_DRAW);
	gui->AddChild(new BCheckBox(BRect(10, 10, 200, 30), "c", "Start in fullscreen", NULL));
	tabs->AddTab(gui);
	tabs->AddTab(library);
	EXPECT_EQ(tabs->CountTabs(), 2);
	EXPECT_EQ(tabs->Selection(), 0); // the first tab added is selected
	EXPECT_STREQ(tabs->TabAt(1)->Label(), "Library");
	EXPECT_EQ(gui->Parent(), tabs->ContainerView());
	// A page has a parent only while its tab is selected. Selecting another tab detaches the old
	// page and attaches the new one, which the checks after the click rely on.
	EXPECT_EQ(library->Parent(), nullptr);
	// Click works in screen coordinates, so the tab's frame is converted while the window is still
	// locked.
	BRect second = tabs->ConvertToScreen(tabs->TabFrame(1));
	window->Unlock();
	window->Show();
	Screenshot(window, "tabview_first");

	Click(BPoint(floorf((second.left + second.right) / 2), second.top + 8));
	Settle(window);
	window->Lock();
	EXPECT_EQ(tabs->Selection(), 1);
	EXPECT_TRUE(tabs->TabAt(1)->IsSelected());
	EXPECT_FALSE(tabs->TabAt(0)->IsSelected());
	EXPECT_EQ(library->Parent(), tabs->ContainerView());
	EXPECT_EQ(gui->Parent(), nullptr);
	// Selecting from code swaps the pages before the call returns; no settling is needed, unlike
	// after the click.
	tabs->Select(0);
	EXPECT_EQ(gui->Parent(), tabs->ContainerView());
	window->Unlock();
	Close(window);
}

TEST(Box, TextOrViewLabelAndBorders)
{
	RecordingWindow* window = new RecordingWindow(BRect(100, 100, 519, 279));
	BBox* fancy = new BBox(BRect(10, 10, 200, 90), "fancy");
	fancy->SetLabel("Doubleclick on songs");
	BBox* plain = new BBox(BRect(210, 10, 400, 90), "plain", B_FOLLOW_LEFT | B_FOLLOW_TOP,
	                       B_WILL_DRAW, B_PLAIN_BORDER);
	BCheckBox* convert = new BCheckBox(BRect(0, 0, 60, 25), "copy_check", "Convert", NULL);
	// A box label is either text or a view. With a view, LabelView answers it, the view becomes a
	// child of the box, and Label answers null.
	plain->SetLabel(convert);
	BBox* none = new BBox(BRect(10, 100, 200, 170), "none", B_FOLLOW_LEFT | B_FOLLOW_TOP,
	                      B_WILL_DRAW, B_NO_BORDER);
	BStringView* centred = new BStringView(BRect(5, 20, 185, 35), "name", "centred text");
	centred->SetAlignment(B_ALIGN_CENTER);
	none->AddChild(centred);
	BStringView* right = new BStringView(BRect(5, 40, 185, 55), "name", "right");
	right->SetAlignment(B_ALIGN_RIGHT);
	none->AddChild(right);
	for (BView* v : std::vector<BView*>{fancy, plain, none})
		window->Back()->AddChild(v);
	window->Lock();
	EXPECT_EQ(plain->LabelView(), convert);
	EXPECT_EQ(convert->Parent(), plain);
	EXPECT_EQ(plain->Label(), nullptr);
	EXPECT_STREQ(fancy->Label(), "Doubleclick on songs");
	EXPECT_EQ(centred->Alignment(), B_ALIGN_CENTER);
	// The font changes after the text and alignment are set, so the centring checked below has to
	// use the bold widths.
	centred->SetFont(be_bold_font);
	window->Unlock();
	window->Show();
	Screenshot(window, "boxes_and_strings");

	// The box's line stops short of its label; the fancy border is etched.
	EXPECT_NE(ScreenPixel(window, 10 + 30, 10 + 6), RGB(152, 152, 152));
	// The etched line is two pixels wide: a dark column at the box's left edge, x = 10, and a
	// white one beside it at 11.
	EXPECT_EQ(ScreenPixel(window, 10, 60), RGB(152, 152, 152));
	EXPECT_EQ(ScreenPixel(window, 11, 60), RGB(255, 255, 255));
	// No border at all: panel grey where a frame would be.
	EXPECT_EQ(ScreenPixel(window, 10, 130), kPanel);
	// The centred text lies in the middle of its view.
	int32 leftInk = 0, rightInk = 0;
	// The view sits at (5, 20) in a box at (10, 100), so it covers x 15 to 195 and y 120 to 135 in
	// the window, and its middle is x = 105. Each pixel that is not panel grey counts as ink for
	// its half.
	for (int32 x = 15; x <= 195; x++)
		for (int32 y = 120; y <= 135; y++)
			if (ScreenPixel(window, x, y) != kPanel)
				(x < 105 ? leftInk : rightInk)++;
	EXPECT_GT(leftInk, 20);
	EXPECT_GT(rightInk, 20);
	// The halves may differ by less than a third of all ink, as letters are not symmetrical. With
	// 100 pixels, 60 against 40 passes (20 < 33) and 70 against 30 fails (40).
	EXPECT_LT(abs(leftInk - rightInk), (leftInk + rightInk) / 3);

	// Replacing the view label with text deletes the view.
	window->Lock();
	// The convert pointer is dead after this call and must not be used again.
	plain->SetLabel("Library");
	EXPECT_EQ(plain->LabelView(), nullptr);
	EXPECT_EQ(plain->CountChildren(), 0);
	window->Unlock();
	Close(window);
}

TEST(Look, ControlsInEachState)
{
	RecordingWindow* window = new RecordingWindow(BRect(50, 50, 569, 409));
	BView* back = window->Back();
	BButton* normal = new BButton(BRect(10, 10, 100, 34), "b1", "Normal", NULL);
	BButton* focused = new BButton(BRect(110, 10, 200, 34), "b2", "Focused", NULL);
	BButton* disabled = new BButton(BRect(210, 10, 300, 34), "b3", "Disabled", NULL);
	BButton* def = new BButton(BRect(310, 7, 406, 37), "b4", "Default", NULL);
	BButton* pressed = new BButton(BRect(416, 10, 506, 34), "b5", "Pressed", NULL);
	BCheckBox* off = new BCheckBox(BRect(10, 50, 130, 70), "c1", "Unchecked", NULL);
	BCheckBox* on = new BCheckBox(BRect(140, 50, 260, 70), "c2", "Checked", NULL);
	BCheckBox* offDisabled = new BCheckBox(BRect(270, 50, 390, 70), "c3", "Disabled", NULL);
	BCheckBox* onDisabled = new BCheckBox(BRect(400, 50, 510, 70), "c4", "Disabled on", NULL);
	BRadioButton* r1 = new BRadioButton(BRect(10, 80, 130, 100), "r1", "Radio off", NULL);
	BRadioButton* r2 = new BRadioButton(BRect(140, 80, 260, 100), "r2", "Radio on", NULL);
	BRadioButton* r3 = new BRadioButton(BRect(270, 80, 390, 100), "r3", "Disabled", NULL);
	BTextControl* text =
	    new BTextControl(BRect(10, 110, 250, 135), "t1", "Title", "Yesterday", NULL);
	BTextControl* textOff =
	    new BTextControl(BRect(260, 110, 500, 135), "t2", "Version", "live", NULL);
	BPopUpMenu* menu = new BPopUpMenu("Bitrate");
	for (const char* b : {"128", "192", "256"})
		menu->AddItem(new BMenuItem(b, NULL));
	// Marks "192", the choice the menu field shows in the picture.
	menu->ItemAt(1)->SetMarked(true);
	BMenuField* field = new BMenuField(BRect(10, 145, 250, 170), "f1", "Bitrate", menu);
	BPopUpMenu* menu2 = new BPopUpMenu("Codec");
	menu2->AddItem(new BMenuItem("MP3 (mp3)", NULL));
	BMenuField* fieldOff = new BMenuField(BRect(260, 145, 500, 170), "f2", "Codec", menu2);
	BBox* box = new BBox(BRect(10, 180, 250, 260), "box");
	box->SetLabel("Window");
	BView* rows = new BView(BRect(0, 0, 200, 100), "rows", B_FOLLOW_ALL, B_WILL_DRAW);
	rows->SetViewColor(255, 255, 255);
	BScrollView* scroll =
	    new BScrollView("ScrollView", rows, B_FOLLOW_NONE, 0, true, true, B_PLAIN_BORDER);
	// The scroll view is built around rows, which starts at the origin, so it is moved to its
	// place afterwards.
	scroll->MoveTo(270, 185);
	for (BView* v :
	     std::vector<BView*>{normal, focused, disabled, def, pressed, off, on, offDisabled,
	                         onDisabled, r1, r2, r3, text, textOff, field, fieldOff, box, scroll})
		back->AddChild(v);
	window->Lock();
	disabled->SetEnabled(false);
	def->MakeDefault(true);
	// Switching a button's value on gives it the pressed look without holding a mouse button down.
	pressed->SetValue(B_CONTROL_ON);
	on->SetValue(B_CONTROL_ON);
	offDisabled->SetEnabled(false);
	onDisabled->SetValue(B_CONTROL_ON);
	// The value is set before the box is disabled, so the picture shows a mark in the disabled
	// state.
	onDisabled->SetEnabled(false);
	r2->SetValue(B_CONTROL_ON);
	r3->SetEnabled(false);
	textOff->SetEnabled(false);
	fieldOff->SetEnabled(false);
	// The vertical bar gets a range with its value a third of the way down. The horizontal one
	// gets an empty range, the look of a bar with nothing to scroll.
	scroll->ScrollBar(B_VERTICAL)->SetRange(0, 300);
	scroll->ScrollBar(B_VERTICAL)->SetValue(100);
	scroll->ScrollBar(B_HORIZONTAL)->SetRange(0, 0);
	focused->MakeFocus(true);
	window->Unlock();
	window->Show();
	window->Activate();
	Settle(window);
	std::string path = Screenshot(window, "controls_states");
	EXPECT_TRUE(cantobox_test::FileExists(path));

	// Panel grey behind everything; the focused button's label is
	// underlined in the focus colour, the others are not.
	EXPECT_EQ(ScreenPixel(window, 5, 5), kPanel);
	// Counting a colour inside a control's frame, with a loose lower bound, keeps the check
	// independent of the exact shape and place of the mark.
	EXPECT_GT(CountColor(window, BRect(110, 10, 200, 34), kFocus), 10);
	EXPECT_EQ(CountColor(window, BRect(10, 10, 100, 34), kFocus), 0);
	// A checked box has the mark's dark pixels in its well, an empty one none.
	EXPECT_GT(CountColor(window, BRect(140, 50, 155, 70), RGB(27, 27, 60)), 8);
	EXPECT_EQ(CountColor(window, BRect(10, 50, 25, 70), RGB(27, 27, 60)), 0);
	// Text fields: white when enabled, grey when not.
	EXPECT_GT(CountColor(window, BRect(200, 115, 240, 130), RGB(255, 255, 255)), 100);
	EXPECT_EQ(CountColor(window, BRect(450, 115, 490, 130), RGB(255, 255, 255)), 0);

	// Focus in the text field moves the mark to its frame.
	window->Lock();
	text->MakeFocus(true);
	window->Unlock();
	Screenshot(window, "controls_text_focused");
	// The old mark must be gone as well as the new one present, since one view at a time has the
	// focus.
	EXPECT_EQ(CountColor(window, BRect(110, 10, 200, 34), kFocus), 0);
	EXPECT_GT(CountColor(window, BRect(10, 110, 250, 135), kFocus), 100);
	Close(window);
}

namespace {

// Opens its pop-up menu and an alert on request, for the screenshots.
class ShotWindow : public RecordingWindow {
public:
	ShotWindow() : RecordingWindow(BRect(100, 100, 299, 199)) {}
	// Both requests block this window's thread inside Go until the menu or alert is answered. The
	// test thread therefore follows progress through the atomic members: a pointer is published
	// before Go, and done is set after it returns.
	void MessageReceived(BMessage* message) override
	{
		if (message->what == 'menu') {
			// The menu lives on the stack, so it and the items it owns last only until this branch
			// returns.
			BPopUpMenu menu("popup", false, false);
			menu.AddItem(new BMenuItem("Play now", NULL));
			menu.AddSeparatorItem();
			menu.AddItem(new BMenuItem("Get info", NULL));
			BMenuItem* disabled = new BMenuItem("Remove all", NULL);
			disabled->SetEnabled(false);
			menu.AddItem(disabled);
			BMenu* rate = new BMenu("Rate");
			rate->SetRadioMode(true);
			for (const char* r : {"Not rate", "1", "2"})
				rate->AddItem(new BMenuItem(r, NULL));
			rate->ItemAt(2)->SetMarked(true);
			menu.AddItem(rate);
			// This must come before Go, which does not return while the menu is open.
			shown = &menu;
			menu.Go(BPoint(600, 300));
			// Cleared before the menu is destroyed, so that a later load does not find a dangling
			// pointer.
			shown = nullptr;
			done = true;
			return;
		}
		if (message->what == 'alrt') {
			// The alert is made with new and not deleted here, because a BAlert disposes of itself
			// once Go has its answer.
			BAlert* alert = new BAlert("az", "You are sure?", "No", "Yes");
			shownAlert = alert;
			alert->Go();
			done = true;
			return;
		}
		RecordingWindow::MessageReceived(message);
	}
	// Written by the window's thread and read by the test's thread, hence atomic.
	std::atomic<BMenu*> shown{nullptr};
	std::atomic<BAlert*> shownAlert{nullptr};
	std::atomic<bool> done{false};
};

} // namespace

TEST(Look, MenusAndAlerts)
{
	ShotWindow* window = new ShotWindow();
	window->Show();
	Settle(window);
	window->PostMessage('menu');
	// The pointer is set before Go has opened anything, so the wait also asks for the menu's
	// window.
	ASSERT_TRUE(WaitFor([&] {
		return window->shown.load() != nullptr && window->shown.load()->Window() != nullptr;
	}));
	BMenu* menu = window->shown.load();
	// The calling window is blocked in Go and cannot settle, so the menu's own window is the one
	// to wait for.
	Settle(menu->Window());
	// Highlight "Get info" with the keyboard and open the submenu.
	KeyByte(B_DOWN_ARROW);
	// The first Down lands on "Play now"; this one passes the separator and lands on "Get info".
	KeyByte(B_DOWN_ARROW);
	Settle(menu->Window());
	Screenshot(menu->Window(), "popup_menu");
	KeyByte(B_DOWN_ARROW); // skips the disabled item, onto "Rate"
	KeyByte(B_RIGHT_ARROW);
	// The separator and the disabled item count too: 0 Play now, 1 separator, 2 Get info, 3 Remove
	// all, 4 Rate.
	BMenu* rate = menu->SubmenuAt(4);
	ASSERT_TRUE(WaitFor([&] { return rate->Window() != nullptr; }));
	Settle(rate->Window());
	Screenshot(rate->Window(), "popup_submenu");
	// One Escape has to end the whole menu, submenu included, because done is set only after the
	// outer Go returns.
	KeyByte(B_ESCAPE);
	ASSERT_TRUE(WaitFor([&] { return window->done.load(); }));

	// Still true from the menu; without the reset the last wait would succeed before the alert is
	// answered.
	window->done = false;
	window->PostMessage('alrt');
	ASSERT_TRUE(WaitFor([&] {
		BAlert* a = window->shownAlert.load();
		// The pointer is published before the alert opens, so the wait also asks the server
		// whether its window is shown.
		return a != nullptr && Server()->IsShown(a->ServerWindow());
	}));
	Settle(window->shownAlert.load());
	Screenshot(window->shownAlert.load(), "alert_info");
	// Enter presses the default button, which ends Go and lets the window's thread run again
	// before it is closed.
	KeyByte(B_ENTER);
	ASSERT_TRUE(WaitFor([&] { return window->done.load(); }));
	Close(window);
}
