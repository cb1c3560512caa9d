/*
 * Builds one of two child layouts in the constructor, and the later methods branch on the same
 * editable flag: text, button and popup exist in one layout, field in the other, and the pointers
 * of the layout not built stay null. Input from the children arrives in MessageReceived and ends
 * in _NotifyParent, a synchronous call, so the parent's handler has finished before the combo goes
 * on.
 */
#include "jbx_gui_beos_combo.h"

#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <TextControl.h>
#include <Window.h>

#include <cstring>
#include <strings.h>

// #pragma mark - YComboButton

YComboButton::YComboButton(BRect frame, const char* name, const char* label, BMessage* message,
                           uint32 resizingMode, uint32 flags)
    : BButton(frame, name, label, message, resizingMode, flags)
{
}

// The press goes straight to the combo's MessageReceived as a copy, without passing through the
// message queue, so the list opens during the press. BButton::MouseDown is not called, so nothing
// is invoked on release.
void YComboButton::MouseDown(BPoint where)
{
	(void)where;
	if (!IsEnabled())
		return;
	if (YCombo* combo = dynamic_cast<YCombo*>(Parent())) {
		if (Message() != nullptr) {
			BMessage copy(*Message());
			combo->MessageReceived(&copy);
		}
	}
}

// #pragma mark - YCombo

YCombo::YCombo(BRect frame, const char* name, const char* label, BMessage* message_, bool editable_)
    : BView(BRect(frame.left, frame.top, frame.right, frame.top + 25), "combo",
            B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW),
      button(nullptr), text(nullptr), popup(nullptr), field(nullptr), editable(editable_),
      message(message_)
{
	(void)name;
	const char* labelText = label != nullptr ? label : "";
	float width = Bounds().Width();
	if (editable) {
		text = new BTextControl(BRect(0, 1, width - 27, 25), "text", labelText, "",
		                        new BMessage(YCOMBO_TEXT_MSG), B_FOLLOW_LEFT | B_FOLLOW_TOP,
		                        B_WILL_DRAW | B_NAVIGABLE);
		text->SetDivider(StringWidth(labelText) + 5);
		AddChild(text);
		button = new YComboButton(BRect(width - 25, -2, width - 5, 15), "button", "[]",
		                          new BMessage(YCOMBO_DROP_MSG), B_FOLLOW_LEFT | B_FOLLOW_TOP,
		                          B_WILL_DRAW | B_NAVIGABLE);
		AddChild(button);
		popup = new BPopUpMenu("popup", true, true, B_ITEMS_IN_COLUMN);
	} else {
		BPopUpMenu* menu = new BPopUpMenu(labelText, true, true, B_ITEMS_IN_COLUMN);
		field = new BMenuField(Bounds(), "field", labelText, menu);
		field->SetDivider(StringWidth(labelText) + 10);
		AddChild(field);
	}
}

YCombo::~YCombo()
{
	// The popup is never added as a child view, so it is deleted here; in a fixed combo it is
	// null. The text, button and field go with the view tree.
	delete popup;
}

void YCombo::AttachedToWindow()
{
	if (Parent() != nullptr)
		SetViewColor(Parent()->ViewColor());
	// Targets are set here because a handler has to belong to a window before it can be a target.
	// This also covers items added to a fixed combo earlier.
	if (editable) {
		text->SetTarget(this);
		button->SetTarget(this);
	} else {
		field->Menu()->SetTargetForItems(this);
	}
}

void YCombo::MessageReceived(BMessage* received)
{
	switch (received->what) {
		case YCOMBO_DROP_MSG:
			_Drop();
			break;
		case YCOMBO_TEXT_MSG:
			UpdateFromList();
			_NotifyParent();
			break;
		case YCOMBO_ITEM_MSG:
			_NotifyParent();
			break;
		default:
			BView::MessageReceived(received);
	}
}

void YCombo::YMessageReceived(YString name, long value)
{
	(void)value;
	if (name == "TEXT_MSG") {
		UpdateFromList();
		_NotifyParent();
	}
}

void YCombo::_Drop()
{
	if (!editable || Window() == nullptr)
		return;
	BPoint where = ConvertToScreen(BPoint(Bounds().Width() - 20, 0));
	// Go blocks until the list closes and returns null when nothing was chosen; the parent is
	// called in that case too.
	BMenuItem* chosen = popup->Go(where, false, true);
	if (chosen != nullptr)
		text->SetText(chosen->Label());
	_NotifyParent();
}

void YCombo::_NotifyParent()
{
	if (Parent() != nullptr && message != nullptr)
		Parent()->MessageReceived(message);
}

void YCombo::AddItem(const char* itemText)
{
	const char* label = itemText != nullptr ? itemText : "";
	if (editable) {
		popup->AddItem(new BMenuItem(label, nullptr));
	} else {
		BMenuItem* item = new BMenuItem(label, new BMessage(YCOMBO_ITEM_MSG));
		field->Menu()->AddItem(item);
		item->SetTarget(this);
	}
}

void YCombo::Clear()
{
	BMenu* menu = editable ? popup : field->Menu();
	// RemoveItem hands the item over to the caller, which deletes it. The cast picks the overload
	// taking an index, not an item pointer.
	while (menu->CountItems() > 0)
		delete menu->RemoveItem((int32)0);
}

void YCombo::SetText(const char* newText)
{
	const char* value = newText != nullptr ? newText : "";
	if (editable) {
		text->SetText(value);
	} else if (BMenuItem* item = field->Menu()->FindItem(value)) {
		item->SetMarked(true);
		// The field shows the marked label.
		field->Invalidate();
	}
}

const char* YCombo::GetText()
{
	UpdateFromList();
	if (editable)
		return text->Text();
	BMenuItem* marked = field->Menu()->FindMarked();
	return marked != nullptr ? marked->Label() : "";
}

void YCombo::SetEnabled(bool enabled)
{
	if (editable) {
		text->SetEnabled(enabled);
		button->SetEnabled(enabled);
	} else {
		field->SetEnabled(enabled);
	}
}

void YCombo::UpdateFromList()
{
	if (!editable)
		return;
	for (int32 i = 0; i < popup->CountItems(); i++) {
		BMenuItem* item = popup->ItemAt(i);
		// With a choice "MP3", a typed "mp3" passes both tests and becomes "MP3"; text already
		// spelled that way is not set again.
		if (item != nullptr && strcasecmp(item->Label(), text->Text()) == 0 &&
		    strcmp(item->Label(), text->Text()) != 0)
			text->SetText(item->Label());
	}
}
