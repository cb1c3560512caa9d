// JBXBeOSRename: "Change playlist name", asks for a new name. "Change" adds
// the typed text as the string field "new_name" to the message and posts it
// to the target; "Cancel" (or closing the window) sends nothing.
//
// Threads and locks: construct on the target's thread (its looper locked);
// the window then runs on its own thread and reaches the target only through
// a messenger. The window owns the message.
#ifndef JBX_GUI_BEOS_RENAME_H
#define JBX_GUI_BEOS_RENAME_H

#include "jbx_utils_beos_string.h"

#include <Messenger.h>
#include <Window.h>

class BTextControl;
class BView;

class JBXBeOSRename : public BWindow {
public:
	JBXBeOSRename(YString name, BView* target, BMessage* message);
	~JBXBeOSRename() override;

	void MessageReceived(BMessage* message) override;

	BTextControl* tc;
	BView* target;
	BMessage* message;

private:
	BMessenger fTarget;
};

#endif
