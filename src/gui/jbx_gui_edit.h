// YEdit: a one-line text field in a thin frame that reports every keystroke
// it takes as YMessageReceived(message, 0) to its handler (the owner reads
// Value()). Enter is refused, and so is any key that would add text once
// the text holds 1000 characters.
//
// Threads: window thread, window locked.
#ifndef JBX_GUI_EDIT_H
#define JBX_GUI_EDIT_H

#include "jbx_utils_beos_string.h"
#include "jbx_utils_handler.h"

#include <TextView.h>
#include <View.h>

class YEditTextView : public BTextView {
public:
	YEditTextView(BRect frame);
	void KeyDown(const char* bytes, int32 numBytes) override;
};

class YEdit : public BView {
public:
	YEdit(BRect frame, YString message, YHandler* handler,
	      uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP);

	void Draw(BRect updateRect) override;

	void SetText(const char* text);
	YString Value() const;
	// Editable or not.
	void SetEnabled(bool enabled);

	YString message;
	YHandler* handler;
	YEditTextView* textView;
};

#endif
