// BAlert: a small modal window with an icon, a text and up to three
// buttons. Go() shows it, waits until a button is pressed (by the mouse,
// Enter for the last button, or a key given to SetShortcut, such as
// B_ESCAPE), returns the button's index (0 for the first) and deletes the
// alert. Go() may be called from any thread, also from a window's thread
// while that window is locked: only the alert's own thread handles the
// buttons meanwhile.
#ifndef _ALERT_H
#define _ALERT_H

#include <InterfaceDefs.h>
#include <Window.h>

class BButton;

#ifndef _BUTTON_WIDTH_DEFINED
#define _BUTTON_WIDTH_DEFINED
// How wide buttons (alert buttons, tabs) are made.
enum button_width { B_WIDTH_AS_USUAL, B_WIDTH_FROM_WIDEST, B_WIDTH_FROM_LABEL };
#endif
class BTextView;

enum alert_type { B_EMPTY_ALERT = 0, B_INFO_ALERT, B_IDEA_ALERT, B_WARNING_ALERT, B_STOP_ALERT };

enum button_spacing {
	// Buttons side by side at the right.
	B_EVEN_SPACING = 0,
	// The first button set apart at the left, the others at the right.
	B_OFFSET_SPACING
};

class BAlert : public BWindow {
public:
	BAlert(const char* title, const char* text, const char* button1, const char* button2 = NULL,
	       const char* button3 = NULL, button_width width = B_WIDTH_AS_USUAL,
	       alert_type type = B_INFO_ALERT);
	BAlert(const char* title, const char* text, const char* button1, const char* button2,
	       const char* button3, button_width width, button_spacing spacing,
	       alert_type type = B_INFO_ALERT);
	virtual ~BAlert();

	// Pressing key (a byte such as B_ESCAPE or a letter) presses button index.
	void SetShortcut(int32 index, char key);
	char Shortcut(int32 index) const;

	// Synchronous; deletes the alert. -1 when the alert could not be shown.
	int32 Go();

	BButton* ButtonAt(int32 index) const;
	BTextView* TextView() const { return fTextView; }
	alert_type Type() const { return fType; }

	virtual void MessageReceived(BMessage* message);
	virtual void DispatchMessage(BMessage* message, BHandler* handler);
	virtual bool QuitRequested();

private:
	void _Init(const char* text, const char* b1, const char* b2, const char* b3, button_width width,
	           button_spacing spacing, alert_type type);

	BTextView* fTextView;
	BButton* fButtons[3];
	char fKeys[3];
	int32 fButtonCount;
	alert_type fType;
	float fWidth;
	sem_id fDone;
	int32 fResult;
};

#endif
