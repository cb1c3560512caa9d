/*
 * Builds the small modal dialog in its constructor and turns a press on "Change" into at most one
 * message. The buttons are given no target of their own, so their messages arrive in the window's
 * MessageReceived, which completes the caller's message, sends it and quits.
 */
#include "jbx_gui_beos_rename.h"

#include <Button.h>
#include <Message.h>
#include <TextControl.h>
#include <View.h>

namespace {

enum : uint32 {
	kMsgCancel = 'rnCa',
	kMsgChange = 'rnCh',
};

} // namespace

JBXBeOSRename::JBXBeOSRename(YString name, BView* target_, BMessage* message_)
    : BWindow(BRect(150, 150, 360, 220), "Change playlist name", B_FLOATING_WINDOW_LOOK,
              B_MODAL_APP_WINDOW_FEEL, B_NOT_RESIZABLE, B_CURRENT_WORKSPACE),
      tc(nullptr), target(target_), message(message_)
{
	// Without a looper the messenger stays invalid, and "Change" then just closes the window.
	if (target != nullptr && target->Looper() != nullptr)
		fTarget = BMessenger(target);

	BView* back = new BView(Bounds(), "rename_view", B_FOLLOW_ALL, B_WILL_DRAW);
	back->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	AddChild(back);

	const char* label = "Playlist name:";
	tc = new BTextControl(BRect(10, 10, 200, 30), "tc", label, name.String(), nullptr);
	back->AddChild(tc);
	tc->SetDivider(tc->StringWidth(label) + 10);

	back->AddChild(
	    new BButton(BRect(10, 35, 100, 60), "cancel", "Cancel", new BMessage(kMsgCancel)));
	back->AddChild(
	    new BButton(BRect(110, 35, 200, 60), "change", "Change", new BMessage(kMsgChange)));
	tc->MakeFocus(true);
}

JBXBeOSRename::~JBXBeOSRename()
{
	delete message;
}

void JBXBeOSRename::MessageReceived(BMessage* msg)
{
	switch (msg->what) {
		case kMsgChange:
			if (message != nullptr) {
				// AddString appends to an existing field, so a reader taking the first "new_name"
				// would otherwise get an earlier text.
				message->RemoveName("new_name");
				message->AddString("new_name", tc->Text());
				if (fTarget.IsValid())
					fTarget.SendMessage(message);
			}
			Quit();
			break;
		case kMsgCancel:
			Quit();
			break;
		default:
			BWindow::MessageReceived(msg);
	}
}
