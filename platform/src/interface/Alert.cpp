/*
 * Builds and runs a modal alert with up to three buttons. Both constructors hand over to _Init,
 * which creates the buttons, sizes the window around them and the wrapped text, and places it on
 * the screen. Go then shows the window and blocks on the semaphore fDone, while the window's
 * thread turns a key or click into a button message. The first such message stores the button's
 * index in fResult and releases fDone, after which Go quits the window and returns the index, so
 * the alert must not be used after Go.
 */
#include <Alert.h>

#include <Button.h>
#include <Message.h>
#include <OS.h>
#include <Screen.h>
#include <TextView.h>

#include "StylePainter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

using BPrivate::StylePainter;

namespace {

const uint32 kButtonPressed = 'ALTB';
const float kWidth = 320;
const float kStripe = 30; // the darker stripe behind the icon
const float kMargin = 10;
const float kButtonGap = 8;

// The background: panel grey with the icon's stripe on the left.
class AlertView : public BView {
public:
	AlertView(BRect frame, alert_type type)
	    : BView(frame, "TAlertView", B_FOLLOW_ALL, B_WILL_DRAW), fType(type)
	{
		SetViewColor(StylePainter::Panel());
	}

	void Draw(BRect) override
	{
		if (fType == B_EMPTY_ALERT)
			return;
		SetHighColor(tint_color(StylePainter::Panel(), B_DARKEN_1_TINT));
		// Rectangles include both edges, so a right edge of 29 paints 30 pixels.
		FillRect(BRect(0, 0, kStripe - 1, Bounds().bottom));
		StylePainter::DrawAlertIcon(this, BPoint(14, 10), (int32)fType);
	}

private:
	alert_type fType;
};

// Breaks text into lines no wider than width (at spaces where possible).
std::string WrapText(const char* text, const BFont& font, float width)
{
	std::string out;
	std::string line;
	std::string word;
	auto flushWord = [&]() {
		if (word.empty())
			return;
		std::string candidate = line.empty() ? word : line + " " + word;
		if (!line.empty() && font.StringWidth(candidate.c_str()) > width) {
			out += line + "\n";
			line = word;
		} else {
			line = candidate;
		}
		word.clear();
	};
	for (const char* p = text; *p != '\0'; p++) {
		if (*p == ' ') {
			flushWord();
		} else if (*p == '\n') {
			flushWord();
			// Written even when line is empty, so blank lines in the text survive.
			out += line + "\n";
			line.clear();
		} else {
			word += *p;
		}
	}
	flushWord();
	out += line;
	return out;
}

} // namespace

BAlert::BAlert(const char* title, const char* text, const char* button1, const char* button2,
               const char* button3, button_width width, alert_type type)
    : BWindow(BRect(0, 0, kWidth - 1, 99), title, B_MODAL_WINDOW_LOOK, B_MODAL_APP_WINDOW_FEEL,
              B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_CLOSABLE | B_NOT_MINIMIZABLE)
{
	_Init(text, button1, button2, button3, width, B_EVEN_SPACING, type);
}

BAlert::BAlert(const char* title, const char* text, const char* button1, const char* button2,
               const char* button3, button_width width, button_spacing spacing, alert_type type)
    : BWindow(BRect(0, 0, kWidth - 1, 99), title, B_MODAL_WINDOW_LOOK, B_MODAL_APP_WINDOW_FEEL,
              B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_CLOSABLE | B_NOT_MINIMIZABLE)
{
	_Init(text, button1, button2, button3, width, spacing, type);
}

void BAlert::_Init(const char* text, const char* b1, const char* b2, const char* b3,
                   button_width width, button_spacing spacing, alert_type type)
{
	fType = type;
	fDone = create_sem(0, "alert");
	// Go returns this index; -1 means no button has been chosen yet, and the handlers below test
	// for it.
	fResult = -1;
	fButtonCount = 0;
	for (int i = 0; i < 3; i++) {
		fButtons[i] = NULL;
		fKeys[i] = 0;
	}

	// Buttons.
	const char* labels[3] = {b1, b2, b3};
	float widths[3] = {0, 0, 0};
	float widest = 0;
	// Stops at the first NULL label, so a third label after a missing second one is ignored and
	// the buttons fill fButtons from 0 without gaps.
	for (int i = 0; i < 3 && labels[i] != NULL; i++) {
		BMessage* message = new BMessage(kButtonPressed);
		// The index travels in the message, which is how MessageReceived tells the buttons apart.
		message->AddInt32("which", i);
		fButtons[i] = new BButton(BRect(0, 0, 10, 10), "_b_", labels[i], message,
		                          B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
		float w, h;
		fButtons[i]->GetPreferredSize(&w, &h);
		// Bypasses the minimum width of GetPreferredSize: a label 30 pixels wide gives 49 here
		// instead of 74.
		if (width == B_WIDTH_FROM_LABEL)
			w = ceilf(be_plain_font->StringWidth(labels[i])) + 19;
		widths[i] = w;
		widest = std::max(widest, w);
		fButtonCount++;
	}
	// Wider than usual when the buttons need it.
	float needed = (type == B_EMPTY_ALERT ? kMargin : kStripe + 28) + kMargin +
	               2 * StylePainter::DefaultButtonInset() + (spacing == B_OFFSET_SPACING ? 40 : 0);
	for (int i = 0; i < fButtonCount; i++)
		needed += (width == B_WIDTH_FROM_WIDEST ? widest : widths[i]) + kButtonGap;
	// kWidth is the lower limit. With an icon, even spacing and three buttons of width 74, needed
	// is 58 + 10 + 3 * (74 + 8) = 314, plus twice the default button's inset.
	fWidth = std::max(kWidth, ceilf(needed));
	ResizeTo(fWidth - 1, 99);

	// The background takes its size from Bounds(), so the window must already have its final width
	// here.
	AlertView* back = new AlertView(Bounds(), type);
	AddChild(back);

	float textLeft = type == B_EMPTY_ALERT ? kMargin : kStripe + 28;
	float textWidth = fWidth - textLeft - kMargin;
	std::string wrapped = WrapText(text != NULL ? text : "", *be_plain_font, textWidth - 4);
	fTextView =
	    new BTextView(BRect(textLeft, kMargin, textLeft + textWidth - 1, kMargin + 10), "_tv_",
	                  BRect(0, 0, textWidth - 1, 10), B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
	fTextView->SetViewColor(StylePainter::Panel());
	fTextView->SetLowColor(StylePainter::Panel());
	fTextView->SetText(wrapped.c_str());
	fTextView->MakeEditable(false);
	fTextView->MakeSelectable(false);
	float textHeight = fTextView->CountLines() * fTextView->LineHeight();
	fTextView->ResizeTo(textWidth - 1, textHeight);
	back->AddChild(fTextView);

	float buttonHeight = 0;
	if (fButtonCount > 0) {
		float w, h;
		// The last button is the default. It has no window yet, so it is registered as the default
		// only when it is attached below. The height is asked for afterwards because a default
		// button's preferred size includes its inset.
		fButtons[fButtonCount - 1]->MakeDefault(true);
		fButtons[fButtonCount - 1]->GetPreferredSize(&w, &h);
		buttonHeight = h;
	}
	// With an icon the content reaches down to at least 44, even beside a single line of text.
	float contentBottom = std::max(kMargin + textHeight, type == B_EMPTY_ALERT ? 0.0f : 44.0f);
	float buttonTop = contentBottom + 12;
	float windowHeight = buttonTop + buttonHeight + kMargin;
	// Final size first: the buttons follow the bottom right corner.
	ResizeTo(fWidth - 1, windowHeight);
	// Lays the buttons out from right to left, x being the right edge of the next one. The default
	// button is larger by the inset on every side; the others are moved down and shortened by it,
	// so that all the faces line up.
	float x = fWidth - kMargin;
	for (int i = fButtonCount - 1; i >= 0; i--) {
		float w = width == B_WIDTH_FROM_WIDEST ? widest : widths[i];
		bool isDefault = i == fButtonCount - 1;
		float inset = isDefault ? 0 : StylePainter::DefaultButtonInset();
		if (isDefault)
			w += 2 * StylePainter::DefaultButtonInset();
		float left = x - w;
		// Offset spacing pulls the first button away from the rest to the left edge of the text.
		if (i == 0 && spacing == B_OFFSET_SPACING && fButtonCount > 1)
			left = textLeft - inset;
		fButtons[i]->MoveTo(left, buttonTop + inset);
		fButtons[i]->ResizeTo(w, buttonHeight - 2 * inset);
		back->AddChild(fButtons[i]);
		x = left - kButtonGap;
	}

	// Centred across the screen, in its upper third.
	BRect screen = BScreen().Frame();
	MoveTo(floorf(screen.left + (screen.Width() - fWidth) / 2),
	       floorf(screen.top + (screen.Height() - windowHeight) / 3));
}

BAlert::~BAlert()
{
	delete_sem(fDone);
}

void BAlert::SetShortcut(int32 index, char key)
{
	if (index >= 0 && index < 3)
		fKeys[index] = key;
}

char BAlert::Shortcut(int32 index) const
{
	return index >= 0 && index < 3 ? fKeys[index] : 0;
}

BButton* BAlert::ButtonAt(int32 index) const
{
	return index >= 0 && index < fButtonCount ? fButtons[index] : NULL;
}

int32 BAlert::Go()
{
	// Without buttons nothing would ever release fDone, so waiting would never end.
	if (fButtonCount == 0) {
		Quit();
		return -1;
	}
	Show();
	// A signal can interrupt the wait without any answer, so it is taken up again.
	while (acquire_sem(fDone) == B_INTERRUPTED) {
	}
	int32 result = fResult;
	// The alert's own thread deletes it.
	if (Lock())
		Quit();
	return result;
}

// Sees keys before the focused view does. Shortcuts are compared first, case-sensitively, so a
// shortcut set to Enter wins over the default button.
void BAlert::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message->what == B_KEY_DOWN) {
		const char* bytes = NULL;
		if (message->FindString("bytes", &bytes) == B_OK && bytes != NULL && bytes[1] == '\0') {
			char c = bytes[0];
			for (int32 i = 0; i < fButtonCount; i++) {
				// Zero marks a button without a shortcut.
				if (fKeys[i] != 0 && fKeys[i] == c) {
					fButtons[i]->Invoke();
					return;
				}
			}
			// Enter presses the focused button if there is one, otherwise the last.
			if (c == B_ENTER && fButtonCount > 0) {
				BButton* focused = dynamic_cast<BButton*>(CurrentFocus());
				(focused != NULL ? focused : fButtons[fButtonCount - 1])->Invoke();
				return;
			}
		}
	}
	BWindow::DispatchMessage(message, handler);
}

void BAlert::MessageReceived(BMessage* message)
{
	if (message->what == kButtonPressed) {
		int32 which = -1;
		// Only the first answer counts: a second click already in the queue finds fResult set and
		// is dropped.
		if (message->FindInt32("which", &which) == B_OK && fResult < 0) {
			// Has to be stored before the release, as Go reads it as soon as it wakes.
			fResult = which;
			Hide();
			release_sem(fDone);
		}
		return;
	}
	BWindow::MessageReceived(message);
}

bool BAlert::QuitRequested()
{
	// Only a button ends the alert; the application quitting answers with
	// the last button (the default).
	if (fResult < 0 && fButtonCount > 0) {
		fResult = fButtonCount - 1;
		release_sem(fDone);
	}
	// Refuses the quit here because Go, once woken, quits the window itself.
	return false;
}
