#include "jbx_gui_edit.h"

#include <InterfaceDefs.h>

namespace {

const int32 kMaxChars = 1000;

int32 CountChars(const char* text)
{
	int32 n = 0;
	for (const unsigned char* p = (const unsigned char*)text; *p != 0; p++)
		n += (*p & 0xc0) != 0x80;
	return n;
}

// Keys that change no text by adding to it: editing and moving.
bool AddsText(const char* bytes, int32 numBytes)
{
	if (numBytes != 1)
		return numBytes > 1;
	switch ((unsigned char)bytes[0]) {
		case B_BACKSPACE:
		case B_DELETE:
		case B_LEFT_ARROW:
		case B_RIGHT_ARROW:
		case B_UP_ARROW:
		case B_DOWN_ARROW:
		case B_HOME:
		case B_END:
		case B_PAGE_UP:
		case B_PAGE_DOWN:
		case B_ESCAPE:
		case B_TAB:
			return false;
		default:
			return (unsigned char)bytes[0] >= 0x20;
	}
}

} // namespace

YEditTextView::YEditTextView(BRect frame)
    : BTextView(frame, "redit_text", BRect(0, 0, 1000, frame.Height()), B_FOLLOW_ALL_SIDES,
                B_WILL_DRAW | B_PULSE_NEEDED)
{
	SetViewColor(237, 237, 237);
}

void YEditTextView::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes >= 1 && bytes[0] == B_ENTER)
		return;
	// A full field still takes the keys that delete or move.
	if (CountChars(Text()) >= kMaxChars && AddsText(bytes, numBytes))
		return;
	BTextView::KeyDown(bytes, numBytes);
	YEdit* edit = dynamic_cast<YEdit*>(Parent());
	if (edit != nullptr && edit->handler != nullptr)
		edit->handler->YMessageReceived(edit->message, 0);
}

YEdit::YEdit(BRect frame, YString message_, YHandler* handler_, uint32 resizingMode)
    : BView(frame, "redit", resizingMode, B_WILL_DRAW), message(message_), handler(handler_),
      textView(nullptr)
{
	BRect bounds = Bounds();
	textView = new YEditTextView(bounds.InsetByCopy(1, 1));
	AddChild(textView);
}

void YEdit::Draw(BRect updateRect)
{
	(void)updateRect;
	SetHighColor(153, 153, 153);
	StrokeRect(Bounds());
}

void YEdit::SetText(const char* text)
{
	textView->SetText(text != nullptr ? text : "");
}

YString YEdit::Value() const
{
	return YString(textView->Text());
}

void YEdit::SetEnabled(bool enabled)
{
	textView->MakeEditable(enabled);
}
