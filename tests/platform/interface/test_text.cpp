// Text views and text controls: typing, selecting, cutting and pasting,
// and the messages a text control sends.
#include "headless_support.h"

#include <Button.h>
#include <TextControl.h>
#include <TextView.h>

#include <gtest/gtest.h>

using namespace cantobox_test;

namespace {

const uint32 kEntered = 'entr';
const uint32 kEdited = 'edit';

struct TextFixture {
	RecordingWindow* window;
	BTextControl* control;
	BButton* other;
	BTextControl* second;
	TextFixture(const char* initial = "")
	{
		window = new RecordingWindow(BRect(100, 100, 419, 219));
		control = new BTextControl(BRect(10, 10, 300, 35), "name", "Title", initial,
		                           new BMessage(kEntered));
		other = new BButton(BRect(10, 60, 100, 84), "other", "Other", NULL);
		window->Back()->AddChild(control);
		window->Back()->AddChild(other);
		second = new BTextControl(BRect(10, 90, 300, 115), "second", "Other", "abc", NULL);
		window->Back()->AddChild(second);
		window->Show();
		Settle(window);
	}
	~TextFixture() { Close(window); }
	std::string Text()
	{
		window->Lock();
		std::string text = control->Text();
		window->Unlock();
		return text;
	}
	std::pair<int32, int32> Selection()
	{
		int32 a, b;
		window->Lock();
		control->TextView()->GetSelection(&a, &b);
		window->Unlock();
		return {a, b};
	}
	void Focus()
	{
		Click(ScreenPoint(control->TextView(), BPoint(100, 5)));
		Settle(window);
	}
};

} // namespace

TEST(TextControl, TypingSelectingCuttingAndPasting)
{
	TextFixture t;
	t.Focus();
	Type({"h", "\xc3\xa9", "l", "l", "o", " ", "w", "o", "r", "l", "d"});
	Settle(t.window);
	EXPECT_EQ(t.Text(), "h\xc3\xa9llo world");

	// Backspace takes the whole "é"; arrows step over it.
	KeyByte(B_HOME);
	KeyByte(B_RIGHT_ARROW);
	KeyByte(B_RIGHT_ARROW);
	KeyByte(B_BACKSPACE);
	Settle(t.window);
	EXPECT_EQ(t.Text(), "hllo world");
	EXPECT_EQ(t.Selection(), std::make_pair(1, 1));
	Key("\xc3\xa9");
	Settle(t.window);

	// Shift+End selects to the end; Ctrl+X cuts it to the desktop clipboard.
	KeyByte(B_LEFT_ARROW);
	KeyByte(B_LEFT_ARROW);
	KeyByte(B_END, B_SHIFT_KEY);
	Settle(t.window);
	EXPECT_EQ(t.Selection(), std::make_pair(0, 12));
	KeyByte(B_HOME);
	for (int i = 0; i < 5; i++)
		KeyByte(B_RIGHT_ARROW);
	KeyByte(B_END, B_SHIFT_KEY);
	Key("x", B_COMMAND_KEY);
	Settle(t.window);
	EXPECT_EQ(t.Text(), "h\xc3\xa9llo");
	EXPECT_EQ(Server()->ClipboardText(), " world");

	// Paste at the start; Delete removes the character after the caret.
	KeyByte(B_HOME);
	Key("v", B_COMMAND_KEY);
	KeyByte(B_DELETE);
	Settle(t.window);
	EXPECT_EQ(t.Text(), " world\xc3\xa9llo");

	// Select all, copy, type over.
	Key("a", B_COMMAND_KEY);
	Key("c", B_COMMAND_KEY);
	Key("Z");
	Settle(t.window);
	EXPECT_EQ(t.Text(), "Z");
	EXPECT_EQ(Server()->ClipboardText(), " world\xc3\xa9llo");
}

TEST(TextControl, MouseDragSelectsAndDoubleClickTakesAWord)
{
	TextFixture t("alpha beta gamma");
	BTextView* view = t.control->TextView();
	t.window->Lock();
	BPoint start = view->PointAt(6); // before "beta"
	BPoint end = view->PointAt(10);  // after "beta"
	t.window->Unlock();
	float mid = start.y + 5;
	Press(ScreenPoint(view, BPoint(start.x + 1, mid)));
	MoveMouse(ScreenPoint(view, BPoint(end.x + 1, mid)));
	Release();
	Settle(t.window);
	EXPECT_EQ(t.Selection(), std::make_pair(6, 10));
	// Shift+click extends.
	Server()->InputModifiers(B_SHIFT_KEY);
	t.window->Lock();
	BPoint far = view->PointAt(16);
	t.window->Unlock();
	Click(ScreenPoint(view, BPoint(far.x + 2, mid)));
	Server()->InputModifiers(0);
	Settle(t.window);
	EXPECT_EQ(t.Selection(), std::make_pair(6, 16));
	// A double click on "alpha".
	snooze(600000);
	BPoint word = ScreenPoint(view, BPoint(view->PointAt(2).x, mid));
	Click(word);
	Click(word);
	Settle(t.window);
	EXPECT_EQ(t.Selection(), std::make_pair(0, 5));
}

TEST(TextControl, MessageOnEnterAndOnLeavingAfterAChange)
{
	TextFixture t("start");
	t.window->Lock();
	t.control->SetModificationMessage(new BMessage(kEdited));
	t.window->Unlock();
	t.Focus();
	// A click right of the text puts the caret at the end; leaving without
	// a change sends nothing.
	EXPECT_EQ(t.Selection(), std::make_pair(5, 5));
	Click(ScreenCenter(t.second->TextView()));
	Settle(t.window);
	EXPECT_EQ(t.window->Count(kEntered), 0);

	t.Focus();
	KeyByte(B_END);
	Key("!");
	Settle(t.window);
	EXPECT_EQ(t.window->Count(kEdited), 1);
	EXPECT_EQ(t.window->Count(kEntered), 0);
	KeyByte(B_ENTER);
	ASSERT_TRUE(WaitFor([&] { return t.window->Count(kEntered) == 1; }));
	EXPECT_EQ(t.Text(), "start!"); // Enter is not text in a one-line field

	Key("?");
	Click(ScreenCenter(t.second->TextView()));
	ASSERT_TRUE(WaitFor([&] { return t.window->Count(kEntered) == 2; }));
	EXPECT_EQ(t.window->Count(kEdited), 2);

	// SetText is not an edit: leaving afterwards sends nothing.
	t.Focus();
	t.window->Lock();
	t.control->SetText("set by the program");
	t.window->Unlock();
	// Tab moves on (the button, then the next field, which gets all its
	// text selected).
	KeyByte(B_TAB);
	KeyByte(B_TAB);
	Settle(t.window);
	t.window->Lock();
	EXPECT_TRUE(t.second->TextView()->IsFocus());
	int32 a, b;
	t.second->TextView()->GetSelection(&a, &b);
	EXPECT_EQ(a, 0);
	EXPECT_EQ(b, 3);
	t.window->Unlock();
	Settle(t.window);
	EXPECT_EQ(t.window->Count(kEntered), 2);
	EXPECT_EQ(t.window->Count(kEdited), 2);
}

TEST(TextControl, DisabledFieldTakesNoInput)
{
	TextFixture t("fixed");
	t.window->Lock();
	t.control->SetEnabled(false);
	t.window->Unlock();
	t.Focus();
	Key("x");
	KeyByte(B_BACKSPACE);
	Settle(t.window);
	EXPECT_EQ(t.Text(), "fixed");
	t.window->Lock();
	EXPECT_FALSE(t.control->TextView()->IsFocus());
	t.control->SetEnabled(true);
	t.window->Unlock();
	t.Focus();
	Key("x");
	Settle(t.window);
	EXPECT_EQ(t.Text(), "x"); // typed over the selected text
}

TEST(TextView, ProgramCallsAndLimits)
{
	RecordingWindow* window = new RecordingWindow(BRect(100, 100, 399, 199));
	BTextView* view =
	    new BTextView(BRect(10, 10, 200, 30), "tv", BRect(0, 0, 1000, 18), B_FOLLOW_NONE);
	window->Back()->AddChild(view);
	window->Lock();
	view->SetText("abc");
	EXPECT_EQ(view->TextLength(), 3);
	view->Select(1, 2);
	view->Insert("\xe2\x82\xac"); // replaces "b"
	EXPECT_STREQ(view->Text(), "a\xe2\x82\xac"
	                           "c");
	int32 a, b;
	view->GetSelection(&a, &b);
	EXPECT_EQ(a, 4);
	EXPECT_EQ(b, 4);
	view->SetMaxBytes(5);
	EXPECT_STREQ(view->Text(), "a\xe2\x82\xac"
	                           "c");
	view->SelectAll();
	view->Insert("toolong");
	EXPECT_STREQ(view->Text(), "toolo");
	view->SetMaxBytes(3);
	EXPECT_STREQ(view->Text(), "too");
	view->SetMaxBytes(100);
	view->SetText("\xe2\x82\xac\xe2\x82\xac");
	view->SetMaxBytes(4); // never cuts inside a character
	EXPECT_STREQ(view->Text(), "\xe2\x82\xac");
	view->MakeEditable(false);
	view->MakeFocus(true);
	window->Unlock();
	window->Show();
	Key("q");
	Settle(window);
	window->Lock();
	EXPECT_STREQ(view->Text(), "\xe2\x82\xac");
	window->Unlock();
	Close(window);
}

TEST(TextView, LongTextScrollsSidewaysToKeepTheCaretInView)
{
	// The search field's shape: a narrow view with a 1000 pixel text rect.
	RecordingWindow* window = new RecordingWindow(BRect(100, 100, 399, 199));
	BTextView* view = new BTextView(BRect(10, 10, 110, 28), "redit_text", BRect(0, 0, 1000, 17),
	                                B_FOLLOW_ALL, B_WILL_DRAW | B_PULSE_NEEDED);
	window->Back()->AddChild(view);
	window->Lock();
	view->MakeFocus(true);
	window->Unlock();
	window->Show();
	Settle(window);
	for (int i = 0; i < 40; i++)
		Key("m");
	Settle(window);
	window->Lock();
	BPoint caret = view->PointAt(view->TextLength());
	EXPECT_GE(caret.x, 0);
	EXPECT_LE(caret.x, view->Bounds().right);
	// The offset under a point takes the scrolling into account.
	EXPECT_EQ(view->OffsetAt(BPoint(caret.x + 1, 5)), view->TextLength());
	window->Unlock();
	KeyByte(B_HOME);
	Settle(window);
	window->Lock();
	EXPECT_EQ(view->PointAt(0).x, 0);
	window->Unlock();
	Close(window);
}
