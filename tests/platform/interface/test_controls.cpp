// Buttons, check boxes, radio buttons and keyboard navigation, used as a
// user would: clicks and keys through the headless display server.
#include "headless_support.h"

#include <Button.h>
#include <CheckBox.h>
#include <Looper.h>
#include <RadioButton.h>
#include <TextControl.h>

#include <gtest/gtest.h>

using namespace cantobox_test;

namespace {

// Drives controls with simulated clicks and keys, then checks their values and the messages they
// send. A test adds its controls to a Fixture's window, shows it, injects input and waits for the
// message count to change. Input is handled on the window's own thread, so control state is read
// or changed under the window lock once it runs. Where nothing should happen, the test settles the
// window first and then checks that the count is unchanged.
const uint32 kPressed = 'prsd';
const uint32 kToggled = 'togl';

// A looper that records the messages it gets, as a target of its own.
class RecordingLooper : public BLooper {
public:
	RecordingLooper() : BLooper("recorder") {}
	void MessageReceived(BMessage* message) override
	{
		// The looper's thread appends while the test's thread counts, so both go through fLock.
		// The message is stored by value, as the looper deletes the original after dispatch.
		std::lock_guard<std::mutex> guard(fLock);
		fMessages.push_back(*message);
	}
	int32 Count(uint32 what)
	{
		std::lock_guard<std::mutex> guard(fLock);
		int32 n = 0;
		for (const BMessage& m : fMessages)
			n += m.what == what;
		return n;
	}
	BMessage Last()
	{
		std::lock_guard<std::mutex> guard(fLock);
		// An empty record gives a default message rather than calling back() on an empty vector,
		// which is undefined.
		return fMessages.empty() ? BMessage() : fMessages.back();
	}

private:
	std::mutex fLock;
	std::vector<BMessage> fMessages;
};

// Ties the window to the test's scope. ASSERT_TRUE returns from the test early on failure, and the
// destructor still closes the window then. Controls added to the window go with it, so tests do
// not delete them.
struct Fixture {
	RecordingWindow* window;
	Fixture(BRect frame = BRect(100, 100, 419, 299)) { window = new RecordingWindow(frame); }
	void Show()
	{
		// Settling here lets the window's thread catch up before the first input is injected.
		window->Show();
		Settle(window);
	}
	~Fixture() { Close(window); }
};

} // namespace

TEST(Button, ClickPostsToTheWindowOrTheChosenTarget)
{
	Fixture f;
	BButton* button = new BButton(BRect(10, 10, 109, 34), "ok", "Ok", new BMessage(kPressed));
	f.window->Back()->AddChild(button);
	f.Show();

	Click(ScreenCenter(button));
	ASSERT_TRUE(WaitFor([&] { return f.window->Count(kPressed) == 1; }));
	BMessage got = f.window->Messages().back();
	// The sender adds itself as "source", which lets a receiver tell apart controls that share one
	// message code.
	EXPECT_EQ(got.GetPointer("source"), button);
	EXPECT_TRUE(got.HasInt64("when"));

	// Pressing inside and releasing outside does not invoke.
	Press(ScreenCenter(button));
	// The button is 100 by 25 pixels, so (200, 100) in its own coordinates lies outside both ways.
	MoveMouse(ScreenPoint(button, BPoint(200, 100)));
	Release();
	Settle(f.window);
	EXPECT_EQ(f.window->Count(kPressed), 1);

	RecordingLooper* looper = new RecordingLooper();
	looper->Run();
	f.window->Lock();
	// The window is already running, so its looper must be locked while the target changes.
	button->SetTarget(looper);
	EXPECT_EQ(button->Target(), looper);
	f.window->Unlock();
	Click(ScreenCenter(button));
	EXPECT_TRUE(WaitFor([&] { return looper->Count(kPressed) == 1; }));
	// The looper has its message by now; settling the window as well gives a wrongly sent second
	// copy time to show up in the count.
	Settle(f.window);
	EXPECT_EQ(f.window->Count(kPressed), 1);

	// Disabled: nothing.
	f.window->Lock();
	button->SetEnabled(false);
	f.window->Unlock();
	Click(ScreenCenter(button));
	Settle(f.window);
	// Settle covers the window's thread but not the looper's, so a short pause leaves time for a
	// stray message to be recorded there.
	snooze(20000);
	EXPECT_EQ(looper->Count(kPressed), 1);
	looper->Lock();
	// Quit() needs the looper locked and deletes it, so neither the pointer nor a matching
	// Unlock() may follow.
	looper->Quit();
}

TEST(Button, KeyboardAndDefaultButtonInvoke)
{
	Fixture f;
	BButton* cancel = new BButton(BRect(10, 10, 109, 34), "cancel", "Cancel", new BMessage('cncl'));
	BButton* ok = new BButton(BRect(120, 10, 219, 40), "ok", "Ok", new BMessage(kPressed));
	BCheckBox* box = new BCheckBox(BRect(10, 50, 200, 70), "box", "Box", new BMessage(kToggled));
	f.window->Back()->AddChild(cancel);
	f.window->Back()->AddChild(ok);
	f.window->Back()->AddChild(box);
	f.window->Lock();
	ok->MakeDefault(true);
	EXPECT_TRUE(ok->IsDefault());
	// With the focus on cancel and the default on ok, Space and Enter can be told apart: Space
	// must invoke the focused button, not the default one.
	cancel->MakeFocus(true);
	f.window->Unlock();
	f.Show();

	KeyByte(B_SPACE);
	ASSERT_TRUE(WaitFor([&] { return f.window->Count('cncl') == 1; }));
	// Enter in another control goes to the default button.
	f.window->Lock();
	// The focus moves to the check box so that Enter has to travel from a control that is not a
	// button to the default button.
	box->MakeFocus(true);
	f.window->Unlock();
	KeyByte(B_ENTER);
	EXPECT_TRUE(WaitFor([&] { return f.window->Count(kPressed) == 1; }));
	// Space toggles the focused check box.
	KeyByte(B_SPACE);
	EXPECT_TRUE(WaitFor([&] { return f.window->Count(kToggled) == 1; }));
	f.window->Lock();
	EXPECT_EQ(box->Value(), B_CONTROL_ON);
	f.window->Unlock();
}

TEST(Button, PreferredSizeFitsTheLabel)
{
	Fixture f;
	BButton* small = new BButton(BRect(0, 0, 10, 10), "a", "Ok", NULL);
	BButton* wide = new BButton(BRect(0, 0, 10, 10), "b", "A much longer label than usual", NULL);
	f.window->Back()->AddChild(small);
	f.window->Back()->AddChild(wide);
	f.window->Lock();
	// Both buttons start 11 pixels square, so any larger size comes from this call.
	small->ResizeToPreferred();
	wide->ResizeToPreferred();
	// The usual minimum width, and room for the label plus margins.
	EXPECT_EQ(small->Bounds().Width(), 74);
	EXPECT_GT(wide->Bounds().Width(), wide->StringWidth(wide->Label()) + 10);
	EXPECT_GE(small->Bounds().Height(), 20);
	float w, h;
	// After resizing, asking again must give the same width; the preferred size does not drift
	// with the current one.
	wide->GetPreferredSize(&w, &h);
	EXPECT_EQ(w, wide->Bounds().Width());
	f.window->Unlock();
}

TEST(CheckBox, ClickTogglesAndSetValueSendsNothing)
{
	Fixture f;
	BCheckBox* box =
	    new BCheckBox(BRect(10, 10, 200, 30), "box", "Convert", new BMessage(kToggled));
	f.window->Back()->AddChild(box);
	f.Show();
	// Near the left edge, where the mark is; the second click at x = 60 proves that the label
	// reacts too.
	Click(ScreenPoint(box, BPoint(6, 10)));
	ASSERT_TRUE(WaitFor([&] { return f.window->Count(kToggled) == 1; }));
	// The message carries the value after the toggle: the box began off, so the first click
	// reports on.
	EXPECT_EQ(f.window->Messages().back().GetInt32("be:value", -1), B_CONTROL_ON);
	Click(ScreenPoint(box, BPoint(60, 10))); // on the label
	ASSERT_TRUE(WaitFor([&] { return f.window->Count(kToggled) == 2; }));
	f.window->Lock();
	EXPECT_EQ(box->Value(), B_CONTROL_OFF);
	box->SetValue(B_CONTROL_ON);
	box->SetValue(7); // any non-zero value means on
	EXPECT_EQ(box->Value(), B_CONTROL_ON);
	f.window->Unlock();
	// Both SetValue() calls are over; had either sent a message, the count would now be above 2.
	Settle(f.window);
	EXPECT_EQ(f.window->Count(kToggled), 2);
}

TEST(RadioButton, OneOnPerParent)
{
	Fixture f;
	BView* groupA = new BView(BRect(0, 0, 150, 199), "a", B_FOLLOW_NONE, B_WILL_DRAW);
	BView* groupB = new BView(BRect(160, 0, 319, 199), "b", B_FOLLOW_NONE, B_WILL_DRAW);
	f.window->Back()->AddChild(groupA);
	f.window->Back()->AddChild(groupB);
	BRadioButton* a[3];
	for (int i = 0; i < 3; i++) {
		// Buttons are 25 pixels apart and 21 high: tops at 10, 35 and 60, bottoms at 30, 55 and
		// 80, so none overlap.
		a[i] = new BRadioButton(BRect(10, 10 + 25 * i, 140, 30 + 25 * i), "r", "Choice",
		                        new BMessage(kToggled));
		groupA->AddChild(a[i]);
	}
	BRadioButton* other = new BRadioButton(BRect(10, 10, 140, 30), "o", "Other", NULL);
	groupB->AddChild(other);
	f.window->Lock();
	// Each group starts with one button on, so the click in group A has something to turn off, and
	// something in group B to leave alone.
	a[0]->SetValue(B_CONTROL_ON);
	other->SetValue(B_CONTROL_ON);
	f.window->Unlock();
	f.Show();

	Click(ScreenPoint(a[2], BPoint(6, 10)));
	ASSERT_TRUE(WaitFor([&] { return f.window->Count(kToggled) == 1; }));
	f.window->Lock();
	EXPECT_EQ(a[0]->Value(), B_CONTROL_OFF);
	EXPECT_EQ(a[1]->Value(), B_CONTROL_OFF);
	EXPECT_EQ(a[2]->Value(), B_CONTROL_ON);
	EXPECT_EQ(other->Value(), B_CONTROL_ON); // another parent, another group
	f.window->Unlock();
	// Clicking the one that is on sends nothing.
	Click(ScreenPoint(a[2], BPoint(6, 10)));
	Settle(f.window);
	EXPECT_EQ(f.window->Count(kToggled), 1);
	f.window->Lock();
	// Setting the value from code clears the siblings just as a click does.
	a[1]->SetValue(B_CONTROL_ON);
	EXPECT_EQ(a[2]->Value(), B_CONTROL_OFF);
	f.window->Unlock();
}

TEST(Navigation, TabWalksThroughNavigableControls)
{
	Fixture f;
	BButton* button = new BButton(BRect(10, 10, 100, 34), "button", "Button", NULL);
	BCheckBox* box = new BCheckBox(BRect(10, 40, 200, 60), "box", "Box", NULL);
	BTextControl* text = new BTextControl(BRect(10, 70, 300, 95), "text", "Name", "", NULL);
	BButton* disabled = new BButton(BRect(10, 100, 100, 124), "off", "Off", NULL);
	BRadioButton* radio = new BRadioButton(BRect(10, 130, 200, 150), "radio", "Radio", NULL);
	for (BView* v : std::vector<BView*>{button, box, text, disabled, radio})
		f.window->Back()->AddChild(v);
	f.window->Lock();
	disabled->SetEnabled(false);
	button->MakeFocus(true);
	f.window->Unlock();
	f.Show();

	// Focus follows the order of adding. The text control is represented by its inner text view,
	// the disabled button is left out, and the fourth Tab wraps round to the start.
	std::vector<BView*> expected = {box, text->TextView(), radio, button};
	for (BView* next : expected) {
		KeyByte(B_TAB);
		// The key is handled on the window's thread, so reading the focus without settling could
		// still give the previous control.
		Settle(f.window);
		f.window->Lock();
		BView* focus = f.window->CurrentFocus();
		f.window->Unlock();
		EXPECT_EQ(focus, next) << (focus != NULL ? focus->Name() : "none");
	}
}

TEST(ToolTipWindow, BorderlessFloatingAndNeverFocused)
{
	// The combination the tool tip window uses: it shows above the others
	// and leaves the keyboard with the window that has it.
	Fixture f;
	f.Show();
	f.window->Activate();
	ASSERT_TRUE(WaitFor([&] { return Server()->IsActive(f.window->ServerWindow()); }));
	// The feel keeps the tip above other windows, while B_AVOID_FOCUS keeps it from becoming
	// active; the checks below test these two separately.
	BWindow* tip =
	    new BWindow(BRect(150, 150, 249, 169), "tooltip", B_NO_BORDER_WINDOW_LOOK,
	                B_FLOATING_ALL_WINDOW_FEEL, B_AVOID_FOCUS | B_NOT_MOVABLE | B_NOT_CLOSABLE);
	tip->Show();
	Settle(tip);
	EXPECT_TRUE(Server()->IsShown(tip->ServerWindow()));
	// The stacking order runs from front to back, so front() is the topmost window.
	EXPECT_EQ(Server()->StackingOrder().front(), tip->ServerWindow());
	EXPECT_TRUE(Server()->IsActive(f.window->ServerWindow()));
	// Showing the normal window again keeps the tip on top.
	f.window->Activate();
	Settle(f.window);
	EXPECT_EQ(Server()->StackingOrder().front(), tip->ServerWindow());
	EXPECT_FALSE(Server()->IsActive(tip->ServerWindow()));
	Close(tip);
}
