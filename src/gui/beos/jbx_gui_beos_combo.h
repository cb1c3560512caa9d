// YCombo: a labelled field with a list of choices. Editable: a text field,
// a drop button and a pop-up list of choices; typed text takes the letter
// case of a choice it matches. Fixed: a menu of choices. Every change calls
// the parent view's MessageReceived(message) directly, with the owner's
// message object.
//
// Threads: window thread, window locked; the pop-up list runs synchronously
// in that thread.
#ifndef JBX_GUI_BEOS_COMBO_H
#define JBX_GUI_BEOS_COMBO_H

#include "jbx_utils_handler.h"

#include <Button.h>
#include <View.h>

class BMenuField;
class BPopUpMenu;
class BTextControl;

// The combo's internal messages between it and its children.
enum {
	YCOMBO_TEXT_MSG = 'ycTx', // the text control confirmed its text
	YCOMBO_DROP_MSG = 'ycDr', // the drop button was pressed
	YCOMBO_ITEM_MSG = 'ycIt'  // a fixed combo's item was chosen
};

// The drop button: reacts on the press itself.
class YComboButton : public BButton {
public:
	YComboButton(BRect frame, const char* name, const char* label, BMessage* message,
	             uint32 resizingMode, uint32 flags);
	void MouseDown(BPoint where) override;
};

class YCombo : public YHandler, public BView {
public:
	// name is not used; the view is "combo", always 25 pixels high.
	YCombo(BRect frame, const char* name, const char* label, BMessage* message, bool editable);
	virtual ~YCombo();

	void AttachedToWindow() override;
	void MessageReceived(BMessage* message) override;
	// "TEXT_MSG": as if the text had been entered.
	void YMessageReceived(YString name, long value) override;

	void AddItem(const char* text);
	// Removes and deletes every choice.
	void Clear();
	void SetText(const char* text);
	// The text (after UpdateFromList), the marked choice, or "".
	const char* GetText();
	void SetEnabled(bool enabled);
	// Gives the text the letter case of a choice equal to it ignoring case.
	void UpdateFromList();

	YComboButton* button;
	BTextControl* text;
	BPopUpMenu* popup;
	BMenuField* field;
	bool editable;
	BMessage* message;

private:
	void _NotifyParent();
	void _Drop();
};

#endif
