// The edit field, the combo, the slider and the string view in a real
// window, driven by injected keys and clicks.
#include "widget_test_support.h"

#include "jbx_gui_beos_combo.h"
#include "jbx_gui_beos_slider.h"
#include "jbx_gui_beos_stringview.h"
#include "jbx_gui_edit.h"

#include <MenuField.h>
#include <MenuItem.h>
#include <PopUpMenu.h>
#include <TextControl.h>

#include <gtest/gtest.h>

#include <string>

using namespace widget_test;
using BPrivate::server_window_id;

namespace {

// The codes tell the two kinds of notification apart in Panel::MessageReceived; a test puts one of
// them in the BMessage it hands to its widgets.
const uint32 kComboChanged = 'cmbC';
const uint32 kSliderMoved = 'sldM';

// The parent the combos notify, and the target of the sliders: keeps each
// message with what the widget said at that moment.
class Panel : public BView {
public:
	Panel(BRect frame) : BView(frame, "panel", B_FOLLOW_ALL, B_WILL_DRAW)
	{
		// Set explicitly because the tests compare against it: the sliders must take over this
		// colour, and the pixels beside a string view's value must show it.
		SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	}
	void MessageReceived(BMessage* message) override
	{
		// A test has to set combo first. While it is null, the message goes on to BView and
		// nothing is recorded.
		if (message->what == kComboChanged && combo != nullptr) {
			// Messages arrive in the window's thread while the test reads the lists from its own,
			// so both sides take this lock. The widget itself needs no extra locking here, as it
			// belongs to the same window.
			std::lock_guard<std::mutex> guard(lock);
			// What the text field holds, before anyone asks GetText.
			comboTexts.push_back(combo->editable ? combo->text->Text() : combo->GetText());
			return;
		}
		if (message->what == kSliderMoved && slider != nullptr) {
			std::lock_guard<std::mutex> guard(lock);
			// The value is read from the slider when the message is handled, not from the message,
			// so an entry shows the slider's state at that moment.
			sliderValues.push_back(slider->value);
			return;
		}
		BView::MessageReceived(message);
	}
	// Returns a copy made under the lock, so the caller can compare it while the window's thread
	// goes on appending.
	std::vector<std::string> ComboTexts()
	{
		std::lock_guard<std::mutex> guard(lock);
		return comboTexts;
	}
	std::vector<int32> SliderValues()
	{
		std::lock_guard<std::mutex> guard(lock);
		return sliderValues;
	}

	// Borrowed pointers to the widget under test, which is also a child of this view. With several
	// sliders, the pointer has to name the one whose values are to be recorded.
	YCombo* combo = nullptr;
	YSliderView* slider = nullptr;
	std::mutex lock;
	std::vector<std::string> comboTexts;
	std::vector<int32> sliderValues;
};

class FieldsTest : public ::testing::Test {
protected:
	// The window is built but not shown, so a test can still add its widgets without locking. It
	// calls Start() when they are in place, and from then on goes through Locked().
	void SetUp() override
	{
		fWindow = new BWindow(BRect(150, 150, 549, 449), "fields", B_TITLED_WINDOW_LOOK,
		                      B_NORMAL_WINDOW_FEEL, 0);
		// The panel fills the window from its origin, so a widget's frame in the panel is also its
		// frame in the window.
		fPanel = new Panel(fWindow->Bounds());
		fWindow->AddChild(fPanel);
	}
	void Start()
	{
		fWindow->Show();
		Settle(fWindow);
		// Injected keys go to the active window, so no test may type before this one has become
		// active.
		ASSERT_TRUE(WaitFor([this] { return fWindow->IsActive(); }));
	}
	void TearDown() override
	{
		// Parks the pointer well outside the window's frame, so that the next test does not begin
		// with it resting on a widget.
		MoveMouse(BPoint(1200, 1000));
		Close(fWindow);
		CloseToolTipWindow();
	}
	// Runs f at once in the calling thread with the window locked. Results come out through
	// captured references, as in Pixel(). An ASSERT that fails inside f leaves only f, so the
	// window is still unlocked.
	void Locked(const std::function<void()>& f)
	{
		fWindow->Lock();
		f();
		fWindow->Unlock();
	}
	// Reads a pixel given in the view's own coordinates, after pending drawing is done. For a view
	// at (10, 10), its pixel (0, 0) is at (160, 160) on the screen; less the window's corner (150,
	// 150), that gives (10, 10) in the window.
	uint32 Pixel(BView* view, int32 x, int32 y)
	{
		BPoint p;
		Locked([&] {
			fWindow->UpdateIfNeeded();
			p = view->ConvertToScreen(BPoint(x, y)) - fWindow->Frame().LeftTop();
		});
		return ScreenPixel(fWindow, (int32)p.x, (int32)p.y);
	}

	BWindow* fWindow = nullptr;
	Panel* fPanel = nullptr;
	RecordingHandler fHandler;
};

// #pragma mark - YEdit

TEST_F(FieldsTest, EditReportsEveryKeyItTakesAndRefusesEnter)
{
	YEdit* edit = new YEdit(BRect(10, 10, 209, 29), "SEARCH_MSG", &fHandler);
	fPanel->AddChild(edit);
	Start();
	Locked([&] {
		EXPECT_STREQ(edit->Name(), "redit");
		EXPECT_STREQ(edit->textView->Name(), "redit_text");
		// The field is 200 x 20, and the text view leaves one pixel free on each side. The frame
		// checked below is drawn there.
		EXPECT_EQ(edit->textView->Frame(), BRect(1, 1, 198, 18));
		EXPECT_NE(edit->textView->Flags() & B_PULSE_NEEDED, 0u);
		EXPECT_EQ(edit->textView->ViewColor(), make_color(237, 237, 237));
	});
	Click(ScreenCenter(edit));
	Settle(fWindow);
	Type({"a", "b", "c"});
	KeyByte(B_BACKSPACE);
	KeyByte(B_ENTER);
	Key("d");
	Settle(fWindow);
	// Five keys count: a, b, c, Backspace and d. Enter sends no message and adds no line break,
	// which leaves "abd".
	std::vector<std::pair<std::string, long>> want(5, {"SEARCH_MSG", 0});
	EXPECT_EQ(fHandler.Messages(), want);
	Locked([&] { EXPECT_STREQ(edit->Value().String(), "abd"); });
	// The thin frame.
	EXPECT_EQ(Pixel(edit, 0, 0), RGB(153, 153, 153));
	EXPECT_EQ(Pixel(edit, 199, 19), RGB(153, 153, 153));
	Shot(fWindow, "edit");
}

TEST_F(FieldsTest, EditStopsTakingTextAtAThousandCharactersButStillDeletes)
{
	YEdit* edit = new YEdit(BRect(10, 10, 209, 29), "SEARCH_MSG", &fHandler);
	fPanel->AddChild(edit);
	Start();
	Locked([&] {
		// Starts one short of the limit: y makes it 1000 and z is refused. The caret is put at the
		// end so that y is appended and the Backspace later removes exactly that y.
		edit->SetText(std::string(999, 'x').c_str());
		edit->textView->MakeFocus(true);
		edit->textView->Select(999, 999);
	});
	Key("y");
	Key("z");
	Settle(fWindow);
	Locked([&] { EXPECT_EQ(edit->Value().Length(), 1000); });
	// Only y is reported. Neither SetText nor the refused z sends a message.
	EXPECT_EQ(fHandler.Count(), 1u);
	KeyByte(B_BACKSPACE);
	Settle(fWindow);
	Locked([&] {
		EXPECT_EQ(edit->Value().Length(), 999);
		EXPECT_EQ(std::string(edit->Value().String()), std::string(999, 'x'));
	});
	EXPECT_EQ(fHandler.Count(), 2u);
	// Not editable: keys change nothing.
	Locked([&] { edit->SetEnabled(false); });
	Key("q");
	Settle(fWindow);
	Locked([&] { EXPECT_EQ(edit->Value().Length(), 999); });
}

// #pragma mark - YCombo

TEST_F(FieldsTest, EditableComboTakesTheLetterCaseOfAChoiceBeforeNotifying)
{
	BMessage changed(kComboChanged);
	YCombo* combo = new YCombo(BRect(10, 10, 259, 100), "ignored", "Artist:", &changed, true);
	fPanel->combo = combo;
	fPanel->AddChild(combo);
	combo->AddItem("Queen");
	combo->AddItem("ABBA");
	Start();
	Locked([&] {
		EXPECT_STREQ(combo->Name(), "combo");
		// The height passed in is not kept: the bottom goes from 100 to 35, while position and
		// width stay as given.
		EXPECT_EQ(combo->Frame(), BRect(10, 10, 259, 35));
		EXPECT_EQ(combo->text->Frame(), BRect(0, 1, 222, 25));
		EXPECT_FLOAT_EQ(combo->text->Divider(), combo->StringWidth("Artist:") + 5);
		EXPECT_EQ(combo->button->Frame(), BRect(224, -2, 244, 15));
		EXPECT_STREQ(combo->button->Label(), "[]");
		combo->text->TextView()->MakeFocus(true);
	});
	// The letters are typed in mixed case, so "Queen" can only come from the choice in the list.
	for (const char* k : {"q", "U", "e", "e", "N"})
		Key(k);
	KeyByte(B_ENTER);
	Settle(fWindow);
	// Panel reads the text field directly for an editable combo, so this shows that the field was
	// already rewritten when the message came.
	EXPECT_EQ(fPanel->ComboTexts(), std::vector<std::string>{"Queen"});
	Locked([&] { EXPECT_STREQ(combo->GetText(), "Queen"); });

	// A text that matches no choice stays as typed; GetText folds too.
	Locked([&] { combo->SetText("abba"); });
	Locked([&] { EXPECT_STREQ(combo->GetText(), "ABBA"); });
	// Only a whole text counts as a match: "Queens" begins with a choice but is not changed to it.
	Locked([&] { combo->SetText("Queens"); });
	Locked([&] { EXPECT_STREQ(combo->GetText(), "Queens"); });

	// "TEXT_MSG" is a text entry.
	Locked([&] {
		combo->SetText("QUEEN");
		combo->YMessageReceived("TEXT_MSG", 0);
	});
	// No Settle comes before this check, so it counts on the panel having been told by the time
	// YMessageReceived returns.
	EXPECT_EQ(fPanel->ComboTexts(), (std::vector<std::string>{"Queen", "Queen"}));
	Shot(fWindow, "combo_editable");

	// With the choices gone there is no spelling to take over, so "queen" stays in lower case.
	Locked([&] {
		combo->Clear();
		EXPECT_EQ(combo->popup->CountItems(), 0);
		combo->SetText("queen");
		EXPECT_STREQ(combo->GetText(), "queen");
	});
}

TEST_F(FieldsTest, DropButtonOpensTheChoicesOnThePressAndTakesThePickedLabel)
{
	BMessage changed(kComboChanged);
	YCombo* combo = new YCombo(BRect(10, 10, 259, 100), "", "Genre:", &changed, true);
	fPanel->combo = combo;
	fPanel->AddChild(combo);
	combo->AddItem("Rock");
	combo->AddItem("Jazz");
	Start();
	// Press only: the list opens without a release.
	Press(ScreenCenter(combo->button));
	// The menu's window comes in front of ours (asked of the server, which
	// the menu's thread told first).
	server_window_id ours = fWindow->ServerWindow();
	ASSERT_TRUE(WaitFor([&] {
		std::vector<server_window_id> order = Server()->StackingOrder();
		return !order.empty() && order.front() != ours && Server()->IsShown(order.front());
	}));
	BWindow* menuWindow = combo->popup->Window();
	ASSERT_NE(menuWindow, nullptr);
	Settle(menuWindow);
	// The release over the button must not close the list; the choice is made by a separate click.
	Release();
	Settle(menuWindow);
	BPoint jazz;
	// The menu's window has a lock of its own, so Locked(), which locks fWindow, would not do
	// here.
	menuWindow->Lock();
	BRect item = combo->popup->ItemAt(1)->Frame();
	jazz = combo->popup->ConvertToScreen(
	    BPoint((item.left + item.right) / 2, (item.top + item.bottom) / 2));
	menuWindow->Unlock();
	Click(jazz);
	// The pick reaches the panel by way of the menu's thread, so the test waits for it. The
	// assertion also protects the [0] that follows.
	ASSERT_TRUE(WaitFor([&] { return fPanel->ComboTexts().size() == 1; }));
	EXPECT_EQ(fPanel->ComboTexts()[0], "Jazz");
	Settle(fWindow);
	Locked([&] { EXPECT_STREQ(combo->GetText(), "Jazz"); });
}

TEST_F(FieldsTest, FixedComboMarksChoicesAndNotifiesOnAChoice)
{
	BMessage changed(kComboChanged);
	YCombo* combo = new YCombo(BRect(10, 10, 259, 30), "", "Format:", &changed, false);
	fPanel->combo = combo;
	fPanel->AddChild(combo);
	Locked([&] { EXPECT_STREQ(combo->GetText(), ""); });
	combo->AddItem("MP3");
	combo->AddItem("Ogg Vorbis");
	combo->AddItem("WAV");
	Start();
	Locked([&] {
		EXPECT_EQ(combo->field->Frame(), combo->Bounds());
		EXPECT_FLOAT_EQ(combo->field->Divider(), combo->StringWidth("Format:") + 10);
		// Adding choices marks none of them, so the text is still empty.
		EXPECT_STREQ(combo->GetText(), "");
		combo->SetText("Ogg Vorbis");
		EXPECT_STREQ(combo->GetText(), "Ogg Vorbis");
		combo->SetText("FLAC"); // no such choice: the mark stays
		EXPECT_STREQ(combo->GetText(), "Ogg Vorbis");
	});
	// A choice from the menu posts the item's message to the combo, which
	// notifies the parent.
	Locked([&] {
		BMenuItem* wav = combo->field->Menu()->FindItem("WAV");
		ASSERT_NE(wav, nullptr);
		EXPECT_EQ(wav->Target(), static_cast<BHandler*>(combo));
		// SetText only moves the mark and notifies nobody. The message posted next carries no
		// label, so the combo has to report the marked choice, and "WAV" arrives just once.
		combo->SetText("WAV");
	});
	fWindow->PostMessage(YCOMBO_ITEM_MSG, combo);
	Settle(fWindow);
	EXPECT_EQ(fPanel->ComboTexts(), std::vector<std::string>{"WAV"});
	Locked([&] { EXPECT_STREQ(combo->GetText(), "WAV"); });
	Shot(fWindow, "combo_fixed");
}

// #pragma mark - YSliderView

struct SliderCase {
	int32 orientation;
	uint32 max;
	float x, y; // pointer in the slider's coordinates
	int32 want;
};

TEST_F(FieldsTest, SliderValueFromThePointerPressedAndDragged)
{
	BMessage moved(kSliderMoved);
	// Width 200 (x from 0 to 200), height 100.
	YSliderView* h = new YSliderView(BRect(10, 10, 210, 24), &moved, YSliderView::HORIZONTAL);
	YSliderView* v = new YSliderView(BRect(250, 10, 264, 110), &moved, YSliderView::VERTICAL);
	fPanel->AddChild(h);
	fPanel->AddChild(v);
	Start();
	Locked([&] {
		EXPECT_STREQ(h->Name(), "sliderview");
		EXPECT_EQ(h->value, 0);
		EXPECT_EQ(h->max, 100u);
		EXPECT_TRUE(h->enabled);
		EXPECT_EQ(h->ViewColor(), fPanel->ViewColor());
	});

	// Horizontal values grow to the right: x = 50 of 200 with a maximum of 1000 gives 250.
	// Vertical ones grow upwards: y = 25 of 100 gives 75. Points outside are held to the ends, so
	// x = -5 gives 0 and x = 260 gives 1000.
	const SliderCase cases[] = {
	    {YSliderView::HORIZONTAL, 1000, 100, 7, 500},  {YSliderView::HORIZONTAL, 1000, -5, 7, 0},
	    {YSliderView::HORIZONTAL, 1000, 260, 7, 1000}, {YSliderView::HORIZONTAL, 1000, 50, 7, 250},
	    {YSliderView::VERTICAL, 100, 7, 0, 100},       {YSliderView::VERTICAL, 100, 7, 100, 0},
	    {YSliderView::VERTICAL, 100, 7, 130, 0},       {YSliderView::VERTICAL, 100, 7, -20, 100},
	    {YSliderView::VERTICAL, 100, 7, 25, 75}};
	for (const SliderCase& c : cases) {
		YSliderView* s = c.orientation == YSliderView::HORIZONTAL ? h : v;
		Locked([&] {
			s->SetMaxValue(c.max);
			s->target = fPanel;
			// Has to change along with s, or Panel would record the value of the other slider.
			fPanel->slider = s;
		});
		// Press inside, then drag to the point (which may be outside).
		Press(ScreenCenter(s));
		MoveMouse(ScreenPoint(s, BPoint(c.x, c.y)));
		Settle(fWindow);
		Release();
		Settle(fWindow);
		Locked([&] {
			EXPECT_EQ(s->value, c.want) << c.orientation << " " << c.x << "," << c.y;
			EXPECT_FALSE(s->tracking);
		});
		// The list grows over all the cases, so only its last entry is sure to belong to this
		// drag.
		std::vector<int32> values = fPanel->SliderValues();
		ASSERT_FALSE(values.empty());
		EXPECT_EQ(values.back(), c.want);
	}
	// After the release, moving changes nothing.
	size_t heard = fPanel->SliderValues().size();
	// The last case left v at 75, and this point stands for 50, so a slider still tracking would
	// have a new value to report.
	MoveMouse(ScreenPoint(v, BPoint(7, 50)));
	Settle(fWindow);
	EXPECT_EQ(fPanel->SliderValues().size(), heard);
}

TEST_F(FieldsTest, SliderDrawsItsShareAndNothingWhenDisabled)
{
	YSliderView* h = new YSliderView(BRect(10, 10, 210, 24), nullptr, YSliderView::HORIZONTAL);
	YSliderView* v = new YSliderView(BRect(250, 10, 264, 110), nullptr, YSliderView::VERTICAL);
	fPanel->AddChild(h);
	fPanel->AddChild(v);
	Start();
	Locked([&] {
		h->SetValue(50);
		v->SetValue(25);
	});
	Settle(fWindow);
	uint32 bar = RGB(115, 120, 184);
	rgb_color f = ui_color(B_MENU_ITEM_TEXT_COLOR);
	rgb_color pc = fPanel->ViewColor();
	uint32 frame = RGB(f.red, f.green, f.blue), back = RGB(pc.red, pc.green, pc.blue);
	// Horizontal, W = 200: filled from 1 to 99, the rest in the view colour.
	EXPECT_EQ(Pixel(h, 0, 7), frame);
	EXPECT_EQ(Pixel(h, 1, 7), bar);
	// Half of the 198 pixels inside the frame is 99, which fills x = 1 to 99.
	EXPECT_EQ(Pixel(h, 99, 7), bar);
	EXPECT_EQ(Pixel(h, 100, 7), back);
	EXPECT_EQ(Pixel(h, 199, 7), back);
	EXPECT_EQ(Pixel(h, 200, 7), frame);
	// Vertical, H = 100: filled from 98 * 75 / 100 + 1 = 74 down.
	EXPECT_EQ(Pixel(v, 7, 73), back);
	// In whole numbers 98 * 75 / 100 is 73, so the first filled row is 74 and the last is 99, just
	// above the frame.
	EXPECT_EQ(Pixel(v, 7, 74), bar);
	EXPECT_EQ(Pixel(v, 7, 99), bar);
	EXPECT_EQ(Pixel(v, 7, 100), frame);
	Shot(fWindow, "sliders");
	// A click on a disabled slider changes nothing, and it draws no share.
	BMessage moved(kSliderMoved);
	// The slider was made without a message. It gets one and a target here so that an unwanted
	// notification would show up in SliderValues().
	Locked([&] {
		h->SetEnabled(false);
		h->message = &moved;
		h->target = fPanel;
		fPanel->slider = h;
	});
	// On an enabled slider this point would stand for 75, so an unchanged 50 shows that the click
	// was ignored.
	Click(ScreenPoint(h, BPoint(150, 7)));
	Settle(fWindow);
	Locked([&] { EXPECT_EQ(h->value, 50); });
	EXPECT_TRUE(fPanel->SliderValues().empty());
	EXPECT_EQ(Pixel(h, 1, 7), back);
}

// #pragma mark - YStringView

TEST_F(FieldsTest, StringViewPutsTheValueAfterTheBoldLabel)
{
	// A divider of -1 asks for one worked out from the label, its bold width plus 5; the 80 of the
	// second view is used as it is.
	YStringView* automatic = new YStringView(BRect(10, 10, 300, 50), "Artist:", "Queen", -1);
	YStringView* fixed = new YStringView(BRect(10, 30, 300, 50), "Title:", "Bohemian", 80);
	fPanel->AddChild(automatic);
	fPanel->AddChild(fixed);
	Start();
	float boldWidth = 0;
	Locked([&] {
		// Measures the label in the bold font independently of the view under test.
		BView probe(BRect(0, 0, 1, 1), "probe", 0, 0);
		probe.SetFont(be_bold_font);
		boldWidth = probe.StringWidth("Artist:");
		EXPECT_STREQ(automatic->Name(), "stringview");
		// The view sets its own height: the bottom moves from 50 to 23, clear of the second view,
		// which starts at 30.
		EXPECT_EQ(automatic->Frame(), BRect(10, 10, 300, 23));
		EXPECT_FLOAT_EQ(automatic->divider, boldWidth + 5);
		EXPECT_FLOAT_EQ(fixed->divider, 80);
		EXPECT_STREQ(automatic->ToolTipText(), "Queen");
	});
	// The value's field from divider - 3 on in (230, 230, 230); left of it
	// the panel colour.
	int32 d = (int32)ceilf(boldWidth + 5);
	rgb_color pc = ui_color(B_PANEL_BACKGROUND_COLOR);
	EXPECT_EQ(Pixel(fixed, 77, 1), RGB(230, 230, 230));
	EXPECT_EQ(Pixel(fixed, 76, 1), RGB(pc.red, pc.green, pc.blue));
	EXPECT_EQ(Pixel(automatic, 290, 1), RGB(230, 230, 230));
	// Value text starts at the divider: dark pixels there, none in the gap.
	int32 valueInk = 0, gapInk = 0;
	for (int32 y = 1; y < 13; y++) {
		for (int32 x = d; x < d + 30; x++)
			valueInk += (Pixel(automatic, x, y) >> 16) < 120;
		// Two pixels left of the rounded-up divider lies inside the value's field but before its
		// text, so no dark pixel may appear there.
		gapInk += (Pixel(automatic, d - 2, y) >> 16) < 120;
	}
	EXPECT_GT(valueInk, 10);
	EXPECT_EQ(gapInk, 0);
	Shot(fWindow, "stringview");
}

} // namespace
