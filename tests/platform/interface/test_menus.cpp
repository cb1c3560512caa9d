// Menus: the item model, pop-up menus opened synchronously from a window's
// thread and answered by mouse and keyboard, and menu fields.
#include "headless_support.h"

#include <MenuField.h>
#include <MenuItem.h>
#include <PopUpMenu.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

using namespace cantobox_test;

namespace {

const uint32 kOpen = 'open';
const uint32 kChosen = 'chsn';

// Opens its pop-up menu on its own thread (window locked) when told, as
// the program's views do from MouseDown or MessageReceived.
class PopUpWindow : public RecordingWindow {
public:
	PopUpWindow()
	    : RecordingWindow(BRect(100, 100, 399, 299)), menu(new BPopUpMenu("popup", false, false))
	{
	}
	~PopUpWindow() override { delete menu; }

	void MessageReceived(BMessage* message) override
	{
		if (message->what == kOpen) {
			BPoint where;
			message->FindPoint("where", &where);
			BMenuItem* item = menu->Go(where, message->GetBool("deliver", false));
			result = item != NULL ? item->Label() : "(none)";
			finished = true;
			return;
		}
		RecordingWindow::MessageReceived(message);
	}

	BPopUpMenu* menu;
	std::string result;
	std::atomic<bool> finished{false};
};

BMenuItem* Item(const char* label, uint32 what = 0)
{
	return new BMenuItem(label, what != 0 ? new BMessage(what) : NULL);
}

// The screen point in the middle of item index of a menu shown at topLeft.
BPoint ItemPoint(BMenu* menu, int32 index, BPoint topLeft)
{
	BRect frame = menu->ItemAt(index)->Frame();
	return topLeft +
	       BPoint(floorf((frame.left + frame.right) / 2), floorf((frame.top + frame.bottom) / 2));
}

bool MenuShownAt(BPoint screen, BWindow* notThis)
{
	BPrivate::server_window_id id = Server()->WindowAt(screen + BPoint(3, 3));
	return id != 0 && id != notThis->ServerWindow();
}

struct PopUpFixture {
	PopUpWindow* window = new PopUpWindow();
	BPoint where{500, 400};
	PopUpFixture()
	{
		BMenu* m = window->menu;
		m->AddItem(Item("Play now", kChosen));
		m->AddSeparatorItem();
		m->AddItem(Item("Get info"));
		m->AddItem(Item("Disabled"));
		m->ItemAt(3)->SetEnabled(false);
		m->AddItem(Item("Change info"));
		BMenu* rate = new BMenu("Rate");
		rate->SetRadioMode(true);
		for (const char* r : {"Not rate", "1", "2", "3"})
			rate->AddItem(Item(r));
		rate->ItemAt(0)->SetMarked(true);
		m->AddItem(rate);
		window->Show();
		Settle(window);
	}
	~PopUpFixture() { Close(window); }
	void Open(bool deliver = false)
	{
		BMessage open(kOpen);
		open.AddPoint("where", where);
		open.AddBool("deliver", deliver);
		window->finished = false;
		window->PostMessage(&open);
		ASSERT_TRUE(WaitFor([&] { return MenuShownAt(where, window); }));
		SettleMenu();
	}
	// The calling window is blocked in Go: wait for the menu's window.
	void SettleMenu()
	{
		if (BWindow* menuWindow = window->menu->Window())
			Settle(menuWindow);
		snooze(20000);
	}
	std::string Result()
	{
		EXPECT_TRUE(WaitFor([&] { return window->finished.load(); }));
		Settle(window);
		return window->result;
	}
};

} // namespace

TEST(Menu, ItemsMarksAndSearch)
{
	BMenu menu("menu");
	EXPECT_TRUE(menu.AddItem(Item("a", 'aaaa')));
	EXPECT_TRUE(menu.AddSeparatorItem());
	BMenuItem* b = Item("b", 'bbbb');
	EXPECT_TRUE(menu.AddItem(b, 0));
	BMenu* sub = new BMenu("sub");
	sub->AddItem(Item("deep", 'deep'));
	EXPECT_TRUE(menu.AddItem(sub));
	EXPECT_FALSE(menu.AddItem(b)); // already in a menu
	EXPECT_EQ(menu.CountItems(), 4);
	EXPECT_EQ(menu.ItemAt(0), b);
	EXPECT_EQ(menu.IndexOf(b), 0);
	EXPECT_STREQ(menu.ItemAt(3)->Label(), "sub");
	EXPECT_EQ(menu.SubmenuAt(3), sub);
	EXPECT_EQ(sub->Supermenu(), &menu);
	EXPECT_EQ(menu.FindItem("deep"), sub->ItemAt(0));
	EXPECT_EQ(menu.FindItem('aaaa'), menu.ItemAt(1));
	EXPECT_EQ(menu.FindItem("missing"), nullptr);
	EXPECT_EQ(menu.ItemAt(9), nullptr);

	// Without radio mode several items may be marked; radio mode keeps one.
	menu.ItemAt(0)->SetMarked(true);
	menu.ItemAt(1)->SetMarked(true);
	EXPECT_EQ(menu.FindMarked(), b);
	menu.SetRadioMode(true);
	EXPECT_FALSE(menu.ItemAt(1)->IsMarked());
	menu.ItemAt(1)->SetMarked(true);
	EXPECT_FALSE(b->IsMarked());
	EXPECT_EQ(menu.FindMarkedIndex(), 1);

	EXPECT_TRUE(menu.RemoveItem(b));
	EXPECT_EQ(b->Menu(), nullptr);
	delete b;
	EXPECT_EQ(menu.CountItems(), 3);
	EXPECT_TRUE(menu.RemoveItems(0, 2, true));
	EXPECT_EQ(menu.CountItems(), 1);

	// Disabling a menu disables its items; separators never enable.
	BSeparatorItem separator;
	separator.SetEnabled(true);
	EXPECT_FALSE(separator.IsEnabled());
	menu.SetEnabled(false);
	EXPECT_FALSE(sub->ItemAt(0)->IsEnabled());
}

TEST(PopUpMenu, PickWithTheMouse)
{
	PopUpFixture f;
	f.Open(true);
	Click(ItemPoint(f.window->menu, 0, f.where));
	EXPECT_EQ(f.Result(), "Play now");
	// The chosen item's message reached the calling window.
	EXPECT_TRUE(WaitFor([&] { return f.window->Count(kChosen) == 1; }));
	// The menu's window is gone and the menu can be used again.
	EXPECT_FALSE(MenuShownAt(f.where, f.window));
	f.Open();
	Click(ItemPoint(f.window->menu, 4, f.where));
	EXPECT_EQ(f.Result(), "Change info");
	EXPECT_EQ(f.window->Count(kChosen), 1);
}

TEST(PopUpMenu, DisabledItemsAndSeparatorsCannotBeChosen)
{
	PopUpFixture f;
	f.Open();
	Click(ItemPoint(f.window->menu, 3, f.where)); // disabled
	Click(ItemPoint(f.window->menu, 1, f.where)); // separator
	f.SettleMenu();
	EXPECT_FALSE(f.window->finished.load());
	EXPECT_TRUE(MenuShownAt(f.where, f.window));
	// A click outside dismisses the menu.
	Click(BPoint(50, 50));
	EXPECT_EQ(f.Result(), "(none)");
	EXPECT_FALSE(MenuShownAt(f.where, f.window));
}

TEST(PopUpMenu, KeyboardAndEscape)
{
	PopUpFixture f;
	f.Open();
	// Down skips the separator and the disabled item.
	KeyByte(B_DOWN_ARROW); // Play now
	KeyByte(B_DOWN_ARROW); // Get info
	KeyByte(B_DOWN_ARROW); // Change info
	KeyByte(B_ENTER);
	EXPECT_EQ(f.Result(), "Change info");

	f.Open();
	KeyByte(B_DOWN_ARROW);
	KeyByte(B_ESCAPE);
	EXPECT_EQ(f.Result(), "(none)");

	// Up from nothing wraps to the last item, the submenu; Right opens it.
	f.Open();
	KeyByte(B_UP_ARROW);
	KeyByte(B_RIGHT_ARROW);
	KeyByte(B_DOWN_ARROW);
	KeyByte(B_ENTER);
	EXPECT_EQ(f.Result(), "1");
	BMenu* rate = f.window->menu->SubmenuAt(5);
	EXPECT_EQ(rate->FindMarked(), rate->ItemAt(1)); // radio mode marked it
}

TEST(PopUpMenu, KeysPressedAsSoonAsTheMenuIsActiveReachIt)
{
	PopUpFixture f;
	for (int round = 0; round < 20; round++) {
		BMessage open(kOpen);
		open.AddPoint("where", f.where);
		f.window->finished = false;
		f.window->PostMessage(&open);
		// No settling: the keys come the moment the menu is the active window.
		ASSERT_TRUE(WaitFor([&] {
			BPrivate::server_window_id id = Server()->WindowAt(f.where + BPoint(3, 3));
			return id != 0 && id != f.window->ServerWindow() && Server()->IsActive(id);
		}));
		KeyByte(B_DOWN_ARROW);
		KeyByte(B_ENTER);
		bool chosen = WaitFor([&] { return f.window->finished.load(); });
		if (!chosen) {
			// The keys were lost: close the menu, or the window stays blocked.
			KeyByte(B_ESCAPE);
			WaitFor([&] { return f.window->finished.load(); });
		}
		ASSERT_TRUE(chosen) << "the keys did not reach the menu in round " << round;
		Settle(f.window);
		EXPECT_EQ(f.window->result, "Play now") << "round " << round;
	}
}

TEST(PopUpMenu, SubmenuOpensOnHover)
{
	PopUpFixture f;
	f.Open();
	MoveMouse(ItemPoint(f.window->menu, 5, f.where));
	BMenu* rate = f.window->menu->SubmenuAt(5);
	BPoint subLeftTop;
	ASSERT_TRUE(WaitFor([&] {
		if (rate->Window() == NULL)
			return false;
		subLeftTop = rate->Window()->Frame().LeftTop();
		return MenuShownAt(subLeftTop, f.window);
	}));
	Settle(rate->Window());
	BPoint target = ItemPoint(rate, 3, subLeftTop);
	// Move across to the submenu, then click its item.
	MoveMouse(BPoint(target.x, ItemPoint(f.window->menu, 5, f.where).y));
	Click(target);
	EXPECT_EQ(f.Result(), "3");
	EXPECT_TRUE(rate->ItemAt(3)->IsMarked());
	EXPECT_FALSE(rate->ItemAt(0)->IsMarked());
}

TEST(PopUpMenu, TheReleaseOfTheOpeningClickChoosesNothing)
{
	// The right button pressed on a view opens the menu 5 pixels up and
	// left of the pointer (as the program does); releasing it in place
	// leaves the menu open.
	PopUpFixture f;
	Press(f.where + BPoint(5, 5), B_SECONDARY_MOUSE_BUTTON);
	f.Open();
	Release(B_SECONDARY_MOUSE_BUTTON);
	f.SettleMenu();
	EXPECT_FALSE(f.window->finished.load());
	Click(ItemPoint(f.window->menu, 2, f.where));
	EXPECT_EQ(f.Result(), "Get info");

	// Pressing, dragging to an item and releasing there chooses it.
	Press(f.where + BPoint(5, 5), B_SECONDARY_MOUSE_BUTTON);
	f.Open();
	MoveMouse(ItemPoint(f.window->menu, 2, f.where));
	MoveMouse(ItemPoint(f.window->menu, 4, f.where));
	Release(B_SECONDARY_MOUSE_BUTTON);
	EXPECT_EQ(f.Result(), "Change info");
}

TEST(MenuField, ShowsTheMarkedChoiceAndPostsItsMessage)
{
	RecordingWindow* window = new RecordingWindow(BRect(100, 100, 399, 199));
	BPopUpMenu* menu = new BPopUpMenu("Codec");
	for (const char* name : {"MP3 (mp3)", "Ogg (ogg)", "WAV (wav)"})
		menu->AddItem(Item(name, kChosen));
	BMenuField* field = new BMenuField(BRect(10, 10, 250, 35), "field", "Codec", menu);
	window->Back()->AddChild(field);
	window->Lock();
	field->SetDivider(field->StringWidth("Codec") + 10);
	EXPECT_STREQ(field->MenuLabel(), "Codec"); // nothing marked yet
	menu->ItemAt(0)->SetMarked(true);
	EXPECT_STREQ(field->MenuLabel(), "MP3 (mp3)");
	BRect button = field->ConvertToScreen(field->MenuFrame());
	window->Unlock();
	window->Show();
	Settle(window);

	Click(BPoint(button.left + 10, button.top + 5));
	BPoint menuTop(button.left, button.bottom + 1);
	ASSERT_TRUE(WaitFor([&] { return MenuShownAt(menuTop, window); }));
	Click(ItemPoint(menu, 2, menuTop));
	ASSERT_TRUE(WaitFor([&] { return window->Count(kChosen) == 1; }));
	window->Lock();
	EXPECT_STREQ(field->MenuLabel(), "WAV (wav)");
	EXPECT_EQ(field->Menu(), menu);
	EXPECT_EQ(window->Messages().back().GetInt32("index", -1), 2);
	field->SetEnabled(false);
	EXPECT_FALSE(menu->ItemAt(0)->IsEnabled());
	window->Unlock();
	// Disabled: a click opens nothing.
	Click(BPoint(button.left + 10, button.top + 5));
	Settle(window);
	EXPECT_FALSE(MenuShownAt(menuTop, window));
	Close(window);
}

namespace {

// A view that counts the messages aimed at it.
class CountingView : public BView {
public:
	CountingView(BRect frame) : BView(frame, "counting", B_FOLLOW_NONE, B_WILL_DRAW) {}
	void MessageReceived(BMessage* message) override
	{
		if (message->what == kChosen) {
			count++;
			return;
		}
		BView::MessageReceived(message);
	}
	std::atomic<int32> count{0};
};

} // namespace

TEST(MenuField, ItemsAimedAtAViewBeforeItIsAttached)
{
	// A combo aims its menu's items at itself while it is being built.
	RecordingWindow* window = new RecordingWindow(BRect(100, 100, 399, 199));
	CountingView* combo = new CountingView(BRect(0, 0, 299, 99));
	BPopUpMenu* menu = new BPopUpMenu("Rate");
	for (const char* r : {"0", "1", "2"})
		menu->AddItem(Item(r, kChosen));
	menu->SetTargetForItems(combo);
	EXPECT_EQ(menu->ItemAt(0)->Target(), combo);
	BMenuField* field = new BMenuField(BRect(10, 10, 200, 35), "field", "Rate", menu);
	combo->AddChild(field);
	window->Back()->AddChild(combo);
	window->Show();
	Settle(window);
	window->Lock();
	BRect button = field->ConvertToScreen(field->MenuFrame());
	window->Unlock();
	Click(BPoint(button.left + 10, button.top + 5));
	BPoint menuTop(button.left, button.bottom + 1);
	ASSERT_TRUE(WaitFor([&] { return MenuShownAt(menuTop, window); }));
	Click(ItemPoint(menu, 1, menuTop));
	EXPECT_TRUE(WaitFor([&] { return combo->count.load() == 1; }));
	Settle(window);
	EXPECT_EQ(window->Count(kChosen), 0);
	Close(window);
}
