// BMenuField: a label and a pop-up menu button. The button shows the
// marked item's label when the menu takes its label from the marked item,
// else the menu's name. A click (or Space, Enter, Down on the focused
// field) opens the menu under the button; the chosen item's message is
// posted to its target, or to the field's window.
#ifndef _MENU_FIELD_H
#define _MENU_FIELD_H

#include <Menu.h>
#include <String.h>
#include <View.h>

class BMenuField : public BView {
public:
	// Takes ownership of menu.
	BMenuField(BRect frame, const char* name, const char* label, BMenu* menu,
	           uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
	           uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	virtual ~BMenuField();

	BMenu* Menu() const { return fMenu; }
	void SetLabel(const char* label);
	const char* Label() const { return fLabel.String(); }
	void SetDivider(float position);
	float Divider() const { return fDivider; }
	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const { return fEnabled; }

	// The rectangle of the menu button, in the field's coordinates.
	BRect MenuFrame() const;
	// What the button shows now.
	const char* MenuLabel() const;

	virtual void AttachedToWindow();
	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void MakeFocus(bool focus = true);
	virtual void GetPreferredSize(float* width, float* height);

private:
	void _OpenMenu();

	BMenu* fMenu;
	BString fLabel;
	float fDivider;
	bool fEnabled;
};

#endif
