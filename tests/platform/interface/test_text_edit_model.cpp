// The editing model behind BTextView: caret, selection and edits on UTF-8.
#include <TextEditModel.h>

#include <gtest/gtest.h>

using BPrivate::TextEditModel;

namespace {

// "aé€😀b": 1 + 2 + 3 + 4 + 1 bytes.
const char* kMixed = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"
                     "b";

} // namespace

TEST(TextEditModel, CaretStepsOverWholeCharacters)
{
	TextEditModel m;
	m.SetText(kMixed);
	EXPECT_EQ(m.Length(), 11);
	EXPECT_EQ(m.CountCharacters(), 5);
	EXPECT_EQ(m.Caret(), 11);
	const int32 stops[] = {10, 6, 3, 1, 0, 0};
	for (int32 stop : stops) {
		m.MoveLeft(false);
		EXPECT_EQ(m.Caret(), stop);
	}
	const int32 forward[] = {1, 3, 6, 10, 11, 11};
	for (int32 stop : forward) {
		m.MoveRight(false);
		EXPECT_EQ(m.Caret(), stop);
	}
}

TEST(TextEditModel, BackspaceAndDeleteRemoveOneCharacter)
{
	TextEditModel m;
	m.SetText(kMixed);
	EXPECT_TRUE(m.Backspace()); // b
	EXPECT_TRUE(m.Backspace()); // the emoji, four bytes
	EXPECT_EQ(m.Text(), "a\xc3\xa9\xe2\x82\xac");
	m.SetCaret(1, false);
	EXPECT_TRUE(m.DeleteForward()); // é
	EXPECT_EQ(m.Text(), "a\xe2\x82\xac");
	EXPECT_EQ(m.Caret(), 1);
	m.SetCaret(0, false);
	EXPECT_FALSE(m.Backspace());
	m.SetCaret(m.Length(), false);
	EXPECT_FALSE(m.DeleteForward());
	EXPECT_EQ(m.Text(), "a\xe2\x82\xac");
}

TEST(TextEditModel, OffsetsInsideACharacterSnapToItsStart)
{
	TextEditModel m;
	m.SetText(kMixed);
	m.Select(2, 8); // inside é and inside the emoji
	EXPECT_EQ(m.SelectionStart(), 1);
	EXPECT_EQ(m.SelectionEnd(), 6);
	m.Select(-5, 500);
	EXPECT_EQ(m.SelectionStart(), 0);
	EXPECT_EQ(m.SelectionEnd(), 11);
	m.Select(9, 4); // reversed
	EXPECT_EQ(m.SelectionStart(), 3);
	EXPECT_EQ(m.SelectionEnd(), 6);
}

TEST(TextEditModel, InvalidBytesCountAsSingleCharacters)
{
	TextEditModel m;
	// A stray continuation byte, a truncated three-byte lead, an overlong lead.
	m.SetText("\x80x\xe2\x82\xc0y");
	EXPECT_EQ(m.CountCharacters(), 6);
	m.MoveLeft(false);
	EXPECT_EQ(m.Caret(), 5);
	m.MoveLeft(false);
	EXPECT_EQ(m.Caret(), 4);
	EXPECT_TRUE(m.Backspace());
	EXPECT_EQ(m.Text(), "\x80x\xe2\xc0y");
}

TEST(TextEditModel, ShiftSelectionAndTypingOverIt)
{
	TextEditModel m;
	m.SetText("hello world");
	m.MoveHome(false);
	for (int i = 0; i < 5; i++)
		m.MoveRight(true);
	EXPECT_EQ(m.SelectedText(), "hello");
	m.MoveLeft(true);
	EXPECT_EQ(m.SelectedText(), "hell");
	m.ReplaceSelection("J\xc3\xa9");
	EXPECT_EQ(m.Text(), "J\xc3\xa9o world");
	EXPECT_FALSE(m.HasSelection());
	EXPECT_EQ(m.Caret(), 3);
	// Shift+End from there, then an arrow without Shift collapses to the end.
	m.MoveEnd(true);
	EXPECT_EQ(m.SelectedText(), "o world");
	m.MoveRight(false);
	EXPECT_EQ(m.Caret(), m.Length());
	EXPECT_FALSE(m.HasSelection());
	// Backwards selection, then Left collapses to its start.
	m.MoveHome(true);
	EXPECT_EQ(m.SelectedText(), m.Text());
	m.MoveLeft(false);
	EXPECT_EQ(m.Caret(), 0);
}

TEST(TextEditModel, HomeAndEndStayOnTheCaretsLine)
{
	TextEditModel m;
	m.SetText("one\ntwo\nthree");
	m.SetCaret(5, false);
	m.MoveHome(false);
	EXPECT_EQ(m.Caret(), 4);
	m.MoveEnd(true);
	EXPECT_EQ(m.SelectedText(), "two");
}

TEST(TextEditModel, InsertAndDeleteKeepTheSelectionOnItsText)
{
	TextEditModel m;
	m.SetText("abcdef");
	m.Select(2, 4); // "cd"
	m.InsertAt(0, "XY");
	EXPECT_EQ(m.SelectedText(), "cd");
	m.InsertAt(100, "!");
	EXPECT_EQ(m.Text(), "XYabcdef!");
	EXPECT_EQ(m.SelectedText(), "cd");
	m.Delete(0, 3); // XYa
	EXPECT_EQ(m.SelectedText(), "cd");
	m.Delete(1, 5); // over the selection: "cdef" -> nothing left selected
	EXPECT_EQ(m.Text(), "b!");
	EXPECT_FALSE(m.HasSelection());
	EXPECT_EQ(m.Caret(), 1);
	m.SetText(nullptr);
	EXPECT_EQ(m.Length(), 0);
	m.SetText("abc\0def", 7);
	EXPECT_EQ(m.Text(), "abc");
}
