// Alerts answered by buttons and keys, scrolling a long view with the bar,
// its arrows, the thumb and the wheel, and dragging a message between
// windows.
#include "headless_support.h"

#include <Alert.h>
#include <Bitmap.h>
#include <Button.h>
#include <ScrollView.h>

#include <gtest/gtest.h>

#include <atomic>

using namespace cantobox_test;

namespace {

const uint32 kAsk = 'ask ';

// Asks from its own thread while locked, as a status window does.
class AskingWindow : public RecordingWindow {
public:
	AskingWindow() : RecordingWindow(BRect(100, 100, 299, 199)) {}
	void MessageReceived(BMessage* message) override
	{
		if (message->what == kAsk) {
			EXPECT_TRUE(IsLocked());
			BAlert* alert =
			    new BAlert("title", "Are you sure, to remove song from the library?", "Cancel",
			               "Remove", NULL, B_WIDTH_AS_USUAL, B_OFFSET_SPACING, B_WARNING_ALERT);
			alert->SetShortcut(0, B_ESCAPE);
			alertWindow = alert;
			answer = alert->Go();
			done = true;
			return;
		}
		RecordingWindow::MessageReceived(message);
	}
	std::atomic<BAlert*> alertWindow{nullptr};
	std::atomic<int32> answer{-2};
	std::atomic<bool> done{false};
};

BButton* WaitForAlertButton(AskingWindow* window, int32 index)
{
	BButton* button = NULL;
	WaitFor([&] {
		BAlert* alert = window->alertWindow.load();
		if (alert == NULL || alert->IsHidden())
			return false;
		button = alert->ButtonAt(index);
		return Server()->IsShown(alert->ServerWindow());
	});
	if (BAlert* alert = window->alertWindow.load())
		Settle(alert);
	return button;
}

} // namespace

TEST(Alert, AnsweredByButtonsAndByEscape)
{
	AskingWindow* window = new AskingWindow();
	window->Show();
	Settle(window);

	struct Case {
		const char* how;
		int32 expected;
	} cases[] = {{"click Remove", 1}, {"click Cancel", 0}, {"Escape", 0}, {"Enter", 1}};
	for (const Case& c : cases) {
		window->done = false;
		window->alertWindow = nullptr;
		window->PostMessage(kAsk);
		BButton* remove = WaitForAlertButton(window, 1);
		ASSERT_NE(remove, nullptr) << c.how;
		std::string how = c.how;
		if (how == "click Remove")
			Click(ScreenCenter(remove));
		else if (how == "click Cancel")
			Click(ScreenCenter(window->alertWindow.load()->ButtonAt(0)));
		else if (how == "Escape")
			KeyByte(B_ESCAPE);
		else
			KeyByte(B_ENTER);
		ASSERT_TRUE(WaitFor([&] { return window->done.load(); })) << c.how;
		EXPECT_EQ(window->answer.load(), c.expected) << c.how;
	}
	Close(window);
}

TEST(Alert, OffsetSpacingPutsTheFirstButtonLeft)
{
	BAlert* alert = new BAlert("t", "Text", "One", "Two", "Three", B_WIDTH_FROM_WIDEST,
	                           B_OFFSET_SPACING, B_INFO_ALERT);
	BRect one = alert->ButtonAt(0)->Frame();
	BRect two = alert->ButtonAt(1)->Frame();
	BRect three = alert->ButtonAt(2)->Frame();
	EXPECT_LT(one.right + 30, two.left); // set apart
	EXPECT_GE(one.left, 30);             // right of the icon
	EXPECT_LE(three.right, alert->Bounds().right - 5);
	EXPECT_GT(one.top, 40);
	EXPECT_LT(two.right, three.left);
	EXPECT_EQ(one.Width(), two.Width());          // from the widest
	EXPECT_TRUE(alert->ButtonAt(2)->IsDefault()); // the last one
	EXPECT_EQ(alert->ButtonAt(3), nullptr);
	alert->Quit();
}

namespace {

// A tall view of numbered rows, 20 pixels each.
class RowsView : public BView {
public:
	RowsView(BRect frame) : BView(frame, "rows", B_FOLLOW_ALL, B_WILL_DRAW) {}
	void Draw(BRect) override
	{
		for (int i = 0; i < 100; i++) {
			SetHighColor(i % 2 ? make_color(255, 255, 255) : make_color(200, 220, 255));
			FillRect(BRect(0, i * 20, 2000, i * 20 + 19));
		}
	}
};

} // namespace

TEST(ScrollView, BarsScrollTheTargetByRangeArrowsThumbAndWheel)
{
	RecordingWindow* window = new RecordingWindow(BRect(100, 100, 399, 399));
	RowsView* rows = new RowsView(BRect(0, 0, 100, 100));
	BScrollView* scroll =
	    new BScrollView("ScrollView", rows, B_FOLLOW_ALL, B_WILL_DRAW, true, true, B_PLAIN_BORDER);
	window->Back()->AddChild(scroll);
	window->Lock();
	scroll->MoveTo(-1, -1);
	scroll->ResizeTo(202, 202);
	BScrollBar* v = scroll->ScrollBar(B_VERTICAL);
	BScrollBar* h = scroll->ScrollBar(B_HORIZONTAL);
	ASSERT_NE(v, nullptr);
	ASSERT_NE(h, nullptr);
	// Bars 14 pixels thick inside the plain border; the target fills the rest.
	EXPECT_EQ(v->Frame(), BRect(188, 1, 201, 187));
	EXPECT_EQ(h->Frame(), BRect(1, 188, 187, 201));
	EXPECT_EQ(rows->Frame(), BRect(1, 1, 187, 187));
	EXPECT_EQ(v->Orientation(), B_VERTICAL);
	EXPECT_EQ(v->Target(), rows);

	// Range and steps as a list sets them: 100 rows of 20 in 187 visible.
	float visible = rows->Bounds().Height() + 1;
	v->SetRange(0, 2000 - visible);
	v->SetSteps(20, 20);
	float lo, hi;
	v->GetRange(&lo, &hi);
	EXPECT_EQ(hi, 2000 - visible);
	v->SetValue(100);
	EXPECT_EQ(rows->Bounds().top, 100);
	v->SetValue(5000);
	EXPECT_EQ(v->Value(), hi); // clamped
	EXPECT_EQ(rows->Bounds().top, hi);
	v->SetValue(-3);
	EXPECT_EQ(v->Value(), 0);
	h->SetRange(0, 0);
	h->SetValue(50);
	EXPECT_EQ(h->Value(), 0);
	BRect down = v->ConvertToScreen(v->IncrementArrowFrame());
	BRect up = v->ConvertToScreen(v->DecrementArrowFrame());
	window->Unlock();
	window->Show();
	Settle(window);

	auto value = [&] {
		window->Lock();
		float value = v->Value();
		float top = rows->Bounds().top;
		window->Unlock();
		EXPECT_EQ(value, top);
		return value;
	};
	Click(BPoint(down.left + 7, down.top + 7));
	Click(BPoint(down.left + 7, down.top + 7));
	Settle(window);
	EXPECT_EQ(value(), 40);
	Click(BPoint(up.left + 7, up.top + 7));
	Settle(window);
	EXPECT_EQ(value(), 20);

	// Holding the arrow repeats after a short delay, and stops on release.
	Press(BPoint(down.left + 7, down.top + 7));
	snooze(600000);
	Release();
	Settle(window);
	float held = value();
	EXPECT_GE(held, 20 + 4 * 20);
	snooze(150000);
	Settle(window);
	EXPECT_EQ(value(), held);
	window->Lock();
	v->SetValue(20);
	window->Unlock();

	// The wheel over the target moves three small steps per notch.
	MoveMouse(ScreenCenter(rows));
	Server()->InputWheel(0, 2);
	Settle(window);
	EXPECT_EQ(value(), 140);
	Server()->InputWheel(0, -1);
	Settle(window);
	EXPECT_EQ(value(), 80);

	// Dragging the thumb to the bottom of the track reaches the maximum.
	window->Lock();
	BRect thumb = v->ConvertToScreen(v->ThumbFrame());
	window->Unlock();
	Press(BPoint(thumb.left + 7, thumb.top + 2));
	MoveMouse(BPoint(thumb.left + 7, up.top + 2000));
	Release();
	Settle(window);
	EXPECT_EQ(value(), hi);
	// A click in the track below the thumb pages; above it pages back.
	Click(BPoint(up.left + 7, up.bottom + 5));
	Settle(window);
	EXPECT_EQ(value(), hi - 20);
	Close(window);
}

namespace {

const uint32 kDragged = 'YLDM';

// Starts a drag of a message with an image when pressed.
class DragSource : public BView {
public:
	DragSource(BRect frame) : BView(frame, "source", B_FOLLOW_NONE, B_WILL_DRAW) {}
	void MouseDown(BPoint) override
	{
		BMessage message(kDragged);
		message.AddString("dnd_message", "JBX_MSMUSICLIST");
		BBitmap* image = new BBitmap(BRect(0, 0, 15, 15), B_RGBA32);
		uint32* bits = (uint32*)image->Bits();
		for (int i = 0; i < 16 * 16; i++)
			bits[i] = (i % 16 < 8) ? 0xff0000ffu : 0x00000000u; // left half opaque blue
		DragMessage(&message, image, B_OP_ALPHA, BPoint(9, 9), this);
	}
};

// Records drops.
class DropTarget : public BView {
public:
	DropTarget(BRect frame) : BView(frame, "target", B_FOLLOW_NONE, B_WILL_DRAW) {}
	void MessageReceived(BMessage* message) override
	{
		if (message->what == kDragged) {
			std::lock_guard<std::mutex> guard(lock);
			dropped = message->WasDropped();
			message->FindPoint("_drop_point_", &point);
			text = message->GetString("dnd_message", "");
			count++;
			return;
		}
		BView::MessageReceived(message);
	}
	std::mutex lock;
	bool dropped = false;
	BPoint point;
	std::string text;
	std::atomic<int32> count{0};
};

} // namespace

TEST(DragAndDrop, MessageFromOneWindowToAViewOfAnother)
{
	RecordingWindow* from = new RecordingWindow(BRect(100, 100, 299, 299), "from");
	RecordingWindow* to = new RecordingWindow(BRect(400, 100, 599, 299), "to");
	DragSource* source = new DragSource(BRect(10, 10, 60, 60));
	DropTarget* target = new DropTarget(BRect(50, 50, 150, 150));
	from->Back()->AddChild(source);
	to->Back()->AddChild(target);
	from->Show();
	to->Show();
	Settle(from);
	Settle(to);

	Press(ScreenCenter(source));
	Settle(from);
	BPoint over = ScreenPoint(target, BPoint(20, 30));
	MoveMouse(over);
	// The image is shown with its offset point under the pointer.
	BRect image;
	ASSERT_TRUE(Server()->DragImageFrame(&image));
	EXPECT_EQ(image.LeftTop(), over - BPoint(9, 9));
	EXPECT_EQ(image.Width(), 15);
	Release();
	ASSERT_TRUE(WaitFor([&] { return target->count.load() == 1; }));
	{
		std::lock_guard<std::mutex> guard(target->lock);
		EXPECT_TRUE(target->dropped);
		EXPECT_EQ(target->point, over); // screen coordinates
		EXPECT_EQ(target->text, "JBX_MSMUSICLIST");
	}
	EXPECT_FALSE(Server()->DragImageFrame(&image));

	// Released over no view that takes it: the window gets it, nothing breaks.
	Press(ScreenCenter(source));
	Settle(from);
	MoveMouse(BPoint(900, 900));
	Release();
	Settle(to);
	EXPECT_EQ(target->count.load(), 1);
	Close(from);
	Close(to);
}
