// Image buttons: size from the image, state cycles reported by name,
// SetPos and SetMarked without messages, the hover highlight and its end
// when the pointer leaves, and the pressed look.
#include "widget_test_support.h"

#include "jbx_gui_button.h"

#include <gtest/gtest.h>

using namespace widget_test;

namespace {

class ButtonTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fWindow = new RecordingWindow(BRect(200, 200, 399, 279), "buttons");
		BBitmap* play = fSkin.Image("player_play");
		BBitmap* full = fSkin.Image("tool_fullscreen");
		BBitmap* back = fSkin.Image("tool_nofullscreen");
		ASSERT_NE(play, nullptr);
		ASSERT_NE(full, nullptr);
		ASSERT_NE(back, nullptr);
		fPlay = new YButton(BRect(10, 10, 20, 20), "Play", "PLAY_MSG", &fHandler, play, nullptr,
		                    BRect());
		fToggle = new YButton(BRect(50, 10, 60, 20), "Full screen", "FULLSCREEN_MSG", &fHandler,
		                      full, back, nullptr, BRect());
		fPlain = new YButton(BRect(90, 10, 119, 39), "Plain", "PLAIN_MSG", nullptr, nullptr,
		                     nullptr, BRect());
		fWindow->Back()->AddChild(fPlay);
		fWindow->Back()->AddChild(fToggle);
		fWindow->Back()->AddChild(fPlain);
		fWindow->Show();
		Settle(fWindow);
		ASSERT_TRUE(WaitFor([this] { return fWindow->IsActive(); }));
		fViewColor = fWindow->Back()->ViewColor();
	}
	void TearDown() override
	{
		MoveMouse(BPoint(1200, 1000));
		Close(fWindow);
		CloseToolTipWindow();
	}

	// A pixel of the button at its own coordinates.
	// settle: first let the window draw what it was asked to.
	uint32 Pixel(YButton* button, int32 x, int32 y, bool settle = true)
	{
		if (settle)
			Settle(fWindow);
		fWindow->Lock();
		if (settle)
			fWindow->UpdateIfNeeded();
		BPoint p = button->ConvertToParent(BPoint(x, y));
		p = fWindow->Back()->ConvertToParent(p);
		fWindow->Unlock();
		return ScreenPixel(fWindow, (int32)p.x, (int32)p.y);
	}
	uint32 ViewColor() { return RGB(fViewColor.red, fViewColor.green, fViewColor.blue); }

	SkinEnvironment fSkin;
	RecordingHandler fHandler;
	RecordingWindow* fWindow = nullptr;
	YButton* fPlay = nullptr;
	YButton* fToggle = nullptr;
	YButton* fPlain = nullptr;
	rgb_color fViewColor;
};

TEST_F(ButtonTest, ImageGivesTheSizeAndTheNameIsTheToolTip)
{
	fWindow->Lock();
	// 24 x 24 image, 3 pixels of margin on every side.
	EXPECT_EQ(fPlay->Frame(), BRect(10, 10, 39, 39));
	EXPECT_STREQ(fPlay->Name(), "Play");
	EXPECT_STREQ(fPlay->ToolTipText(), "Play");
	EXPECT_EQ(fPlay->ViewColor(), fViewColor);
	EXPECT_EQ(fPlay->states[1], nullptr);
	EXPECT_EQ(fToggle->states[2], nullptr);
	// Without an image the given frame stays.
	EXPECT_EQ(fPlain->Frame(), BRect(90, 10, 119, 39));
	ASSERT_NE(fPlay->offscreen, nullptr);
	EXPECT_EQ(fPlay->offscreen->Bounds(), BRect(0, 0, 29, 29));
	EXPECT_STREQ(fPlay->drawView->Name(), "draw_view");
	fWindow->Unlock();
	// Margin in the view colour, the image from (3, 3) on.
	EXPECT_EQ(Pixel(fPlay, 1, 1), ViewColor());
	EXPECT_EQ(Pixel(fPlay, 28, 28), ViewColor());
	int32 imagePixels = 0;
	for (int32 y = 3; y < 27; y++)
		for (int32 x = 3; x < 27; x++)
			imagePixels += Pixel(fPlay, x, y, false) != ViewColor();
	EXPECT_GT(imagePixels, 50);
}

TEST_F(ButtonTest, ClicksReportTheNameAndTheNewState)
{
	BPoint play = ScreenCenter(fPlay), toggle = ScreenCenter(fToggle);
	for (int i = 0; i < 3; i++)
		Click(play);
	for (int i = 0; i < 3; i++)
		Click(toggle);
	// Only the primary button clicks.
	Click(toggle, B_SECONDARY_MOUSE_BUTTON);
	// A button without handler clicks quietly.
	Click(ScreenCenter(fPlain));
	Settle(fWindow);
	std::vector<std::pair<std::string, long>> want = {{"PLAY_MSG", 0},       {"PLAY_MSG", 0},
	                                                  {"PLAY_MSG", 0},       {"FULLSCREEN_MSG", 1},
	                                                  {"FULLSCREEN_MSG", 0}, {"FULLSCREEN_MSG", 1}};
	EXPECT_EQ(fHandler.Messages(), want);
	fWindow->Lock();
	EXPECT_EQ(fToggle->position, 1u);
	fWindow->Unlock();
}

TEST_F(ButtonTest, SetPosShowsAStateWithoutAMessageAndTheNextClickGoesOnFromIt)
{
	fWindow->Lock();
	fToggle->SetPos(1);
	fWindow->Unlock();
	Settle(fWindow);
	EXPECT_EQ(fHandler.Count(), 0u);
	// The second image differs from the first somewhere.
	int32 changed = 0;
	fWindow->Lock();
	fToggle->SetPos(0);
	fWindow->Unlock();
	std::vector<uint32> first;
	for (int32 y = 3; y < 27; y++)
		for (int32 x = 3; x < 27; x++)
			first.push_back(Pixel(fToggle, x, y, x == 3 && y == 3));
	fWindow->Lock();
	fToggle->SetPos(1);
	fWindow->Unlock();
	size_t i = 0;
	for (int32 y = 3; y < 27; y++)
		for (int32 x = 3; x < 27; x++)
			changed += Pixel(fToggle, x, y, x == 3 && y == 3) != first[i++];
	EXPECT_GT(changed, 10);
	Click(ScreenCenter(fToggle));
	Settle(fWindow);
	std::vector<std::pair<std::string, long>> want = {{"FULLSCREEN_MSG", 0}};
	EXPECT_EQ(fHandler.Messages(), want);
}

TEST_F(ButtonTest, HoverHighlightsAndEndsAtOnceWhenThePointerLeavesFar)
{
	EXPECT_EQ(Pixel(fPlay, 1, 15), ViewColor());
	MoveMouse(ScreenCenter(fPlay));
	Settle(fWindow);
	// Rounded rectangle filled (240, 240, 240), stroked (153, 153, 153).
	EXPECT_EQ(Pixel(fPlay, 1, 15), RGB(240, 240, 240));
	EXPECT_EQ(Pixel(fPlay, 0, 15), RGB(153, 153, 153));
	EXPECT_EQ(Pixel(fPlay, 29, 15), RGB(153, 153, 153));
	fWindow->Lock();
	EXPECT_EQ(fPlay->EventMask(), (uint32)B_POINTER_EVENTS);
	fWindow->Unlock();
	Shot(fWindow, "button_hover");
	// One jump far outside the window: the capture still tells the button.
	MoveMouse(BPoint(1000, 900));
	Settle(fWindow);
	EXPECT_EQ(Pixel(fPlay, 1, 15), ViewColor());
	EXPECT_EQ(Pixel(fPlay, 0, 15), ViewColor());
	fWindow->Lock();
	EXPECT_EQ(fPlay->EventMask(), 0u);
	fWindow->Unlock();
}

TEST_F(ButtonTest, MarkedShowsThePressedLookWithoutAMessage)
{
	fWindow->Lock();
	fToggle->SetMarked(true);
	fWindow->Unlock();
	// Inset by 2: (2, y) is inside, (1, y) outside.
	EXPECT_EQ(Pixel(fToggle, 2, 15), RGB(240, 240, 240));
	EXPECT_EQ(Pixel(fToggle, 27, 15), RGB(240, 240, 240));
	EXPECT_EQ(Pixel(fToggle, 1, 15), ViewColor());
	Shot(fWindow, "button_marked");
	fWindow->Lock();
	fToggle->SetMarked(false);
	fWindow->Unlock();
	EXPECT_EQ(Pixel(fToggle, 2, 15), ViewColor());
	EXPECT_EQ(fHandler.Count(), 0u);
}

} // namespace

// The hover captures the pointer; once another window is active (a dialog
// opened by the button's own message), that window's clicks are its own.
TEST_F(ButtonTest, HoverCaptureNeverTakesTheClicksOfAnotherActiveWindow)
{
	MoveMouse(ScreenCenter(fPlay));
	Settle(fWindow);
	fWindow->Lock();
	ASSERT_EQ(fPlay->EventMask(), (uint32)B_POINTER_EVENTS);
	fWindow->Unlock();
	RecordingWindow* dialog = new RecordingWindow(BRect(600, 200, 799, 399), "dialog");
	dialog->Show();
	Settle(dialog);
	ASSERT_TRUE(WaitFor([dialog] { return dialog->IsActive(); }));
	Click(BPoint(700, 300));
	Click(BPoint(700, 300));
	Settle(fWindow);
	Settle(dialog);
	EXPECT_EQ(fHandler.Count(), 0u);
	fWindow->Lock();
	EXPECT_EQ(fPlay->EventMask(), 0u);
	fWindow->Unlock();
	Close(dialog);
}
