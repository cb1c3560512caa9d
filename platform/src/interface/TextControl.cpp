/*
 * Implements a labelled one-line text field as a BControl whose editing is done by a child
 * BTextView subclass. Key presses and focus changes reach the child, which calls back into the
 * control: a user edit sets fChanged and sends the modification message, while Enter, or losing
 * the focus with fChanged set, goes through _Confirm and invokes the control's own message.
 * _Layout places the child to the right of fDivider, and Draw derives the field frame from the
 * child's position.
 */
#include <TextControl.h>

#include <InterfaceDefs.h>
#include <Window.h>

#include "StylePainter.h"

#include <algorithm>
#include <cmath>

using BPrivate::StylePainter;

namespace BPrivate {
bool InvokeDefaultButton(BView* from);
}

// The text view inside a text control: tells the control about edits,
// Enter and the focus leaving.
class BPrivate_TextInput : public BTextView {
public:
	BPrivate_TextInput(BRect frame, BRect textRect, BTextControl* owner)
	    : BTextView(frame, "_input_", textRect, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
	                B_WILL_DRAW | B_NAVIGABLE | B_PULSE_NEEDED),
	      fOwner(owner)
	{
	}

	void KeyDown(const char* bytes, int32 numBytes) override
	{
		// Enter confirms even when nothing was edited, and no line feed reaches the text.
		if (numBytes == 1 && bytes[0] == B_ENTER) {
			fOwner->_Confirm();
			BPrivate::InvokeDefaultButton(fOwner);
			return;
		}
		// Passed on, these would throw the caret to the start or end of the single line.
		if (numBytes == 1 && (bytes[0] == B_UP_ARROW || bytes[0] == B_DOWN_ARROW))
			return;
		BTextView::KeyDown(bytes, numBytes);
	}

	void MakeFocus(bool focus) override
	{
		// The window has already moved the focus on when this one loses it.
		bool had = fFocused;
		BTextView::MakeFocus(focus);
		// Without a window IsFocus is false, so fFocused stays false and nothing below runs.
		fFocused = focus && IsFocus();
		// A repeated call with the same state must not select or confirm again.
		if (fFocused == had)
			return;
		if (fFocused) {
			SelectAll();
		} else {
			Select(TextLength(), TextLength());
			if (fOwner->fChanged)
				fOwner->_Confirm();
		}
		fOwner->Invalidate();
	}

protected:
	void TextChanged() override { fOwner->_TextEdited(); }

private:
	BTextControl* fOwner;
	bool fFocused = false;
};

// The control gives up B_NAVIGABLE and the child carries it instead, so keyboard navigation can
// land on the field itself.
BTextControl::BTextControl(BRect frame, const char* name, const char* label,
                           const char* initialText, BMessage* message, uint32 resizingMode,
                           uint32 flags)
    : BControl(frame, name, label, message, resizingMode, (flags | B_WILL_DRAW) & ~B_NAVIGABLE),
      fText(NULL), fModificationMessage(NULL), fDivider(0), fChanged(false)
{
	if (label != NULL && label[0] != '\0')
		fDivider = ceilf(StringWidth(label)) + 8;
	fText = new BPrivate_TextInput(BRect(0, 0, 10, 10), BRect(0, 0, 10, 10), this);
	if ((flags & B_NAVIGABLE) == 0)
		fText->SetFlags(fText->Flags() & ~B_NAVIGABLE);
	// BTextView::SetText does not call TextChanged, so the initial text leaves fChanged false.
	fText->SetText(initialText);
	AddChild(fText);
	_Layout();
}

BTextControl::~BTextControl()
{
	// fText is a child view and is deleted by ~BView.
	delete fModificationMessage;
}

void BTextControl::_Layout()
{
	BRect b = Bounds();
	float lh = fText->LineHeight();
	// With a line height of 14 the field is 20 rows; in a control of 24 rows its top lands at 2.
	float fieldHeight = lh + 6;
	float top = floorf((b.Height() + 1 - fieldHeight) / 2);
	if (top < 0)
		top = 0;
	BRect field(fDivider, top, b.right, top + fieldHeight - 1);
	BRect inner = field.InsetByCopy(2, 2);
	fText->MoveTo(inner.LeftTop());
	fText->ResizeTo(std::max(inner.Width(), 1.0f), std::max(inner.Height(), 1.0f));
	fText->SetTextRect(BRect(2, 1, 100000, lh));
}

// Sends no modification message and forgets a pending edit, so leaving the field afterwards does
// not confirm.
void BTextControl::SetText(const char* text)
{
	fText->SetText(text);
	if (fText->IsFocus())
		fText->SelectAll();
	fChanged = false;
}

const char* BTextControl::Text() const
{
	return fText->Text();
}

void BTextControl::SetModificationMessage(BMessage* message)
{
	// Takes ownership; setting the same message again must not delete it.
	if (message != fModificationMessage)
		delete fModificationMessage;
	fModificationMessage = message;
}

void BTextControl::SetDivider(float position)
{
	fDivider = floorf(position);
	_Layout();
	Invalidate();
}

void BTextControl::SetEnabled(bool enabled)
{
	if (enabled == IsEnabled())
		return;
	BControl::SetEnabled(enabled);
	// Losing the focus here confirms a pending edit through _Confirm.
	if (!enabled && fText->IsFocus())
		fText->MakeFocus(false);
	fText->MakeEditable(enabled);
	fText->MakeSelectable(enabled);
	fText->SetFlags(enabled ? (fText->Flags() | B_NAVIGABLE) : (fText->Flags() & ~B_NAVIGABLE));
	rgb_color back = StylePainter::FieldBackground(enabled);
	fText->SetViewColor(back);
	fText->SetLowColor(back);
	rgb_color textColor = StylePainter::Text(enabled);
	fText->SetFontAndColor(NULL, 0, &textColor);
	fText->Invalidate();
	Invalidate();
}

void BTextControl::SetLabel(const char* label)
{
	BControl::SetLabel(label);
}

void BTextControl::MakeFocus(bool focus)
{
	fText->MakeFocus(focus);
}

void BTextControl::AttachedToWindow()
{
	BControl::AttachedToWindow();
	_Layout();
	rgb_color back = StylePainter::FieldBackground(IsEnabled());
	fText->SetViewColor(back);
	fText->SetLowColor(back);
}

void BTextControl::FrameResized(float, float)
{
	_Layout();
	Invalidate();
}

void BTextControl::Draw(BRect)
{
	BRect b = Bounds();
	SetHighColor(ViewColor());
	FillRect(b);
	// Undoes the inset of 2 made in _Layout.
	BRect field = fText->Frame().InsetByCopy(-2, -2);
	uint32 state = IsEnabled() ? BPrivate::kStateEnabled : 0;
	if (fText->IsFocus() && Window() != NULL && Window()->IsActive())
		state |= BPrivate::kStateFocused;
	StylePainter::DrawTextFieldFrame(this, field, state);
	if (Label() != NULL && Label()[0] != '\0') {
		font_height fh;
		GetFontHeight(&fh);
		// The label's baseline matches the text's.
		float baseline = fText->Frame().top + 1 + ceilf(fh.ascent);
		StylePainter::DrawLabel(this, Label(), BPoint(3, baseline),
		                        state & BPrivate::kStateEnabled);
	}
}

void BTextControl::MouseDown(BPoint where)
{
	if (!IsEnabled())
		return;
	if (where.x >= fDivider)
		fText->MakeFocus(true);
}

void BTextControl::GetPreferredSize(float* width, float* height)
{
	float lh = fText->LineHeight();
	if (width != NULL)
		*width = std::max(Bounds().Width(), fDivider + 40);
	// A line height of 14 gives 23, which is 24 rows: the 20 of the field and 2 on either side.
	if (height != NULL)
		*height = lh + 6 + 4 - 1;
}

void BTextControl::_TextEdited()
{
	fChanged = true;
	if (fModificationMessage != NULL)
		Invoke(fModificationMessage);
}

void BTextControl::_Confirm()
{
	// Cleared before Invoke, so a focus loss that follows does not confirm a second time.
	fChanged = false;
	Invoke();
}
