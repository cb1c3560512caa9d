// BFilePanel: the open panel, a window of our own that lists one directory
// at a time. The user moves through directories with the mouse (double
// click opens a directory, the parent button goes up) or the keyboard
// (arrows, Enter, Backspace for the parent), selects one or several
// entries, and confirms with "Open". The panel then posts its message
// (default B_REFS_RECEIVED) with one "refs" entry_ref per chosen item to
// its target and hides when asked to. Hidden entries (names that start with
// a dot) are shown only on request.
//
// Threads: any thread may create, show and delete the panel; Show returns
// at once. The panel's window runs on its own thread.
#ifndef _FILE_PANEL_H
#define _FILE_PANEL_H

#include <EntryRef.h>
#include <Messenger.h>

class BMessage;
class BWindow;

namespace BPrivate {
class FilePanelWindow;
}

enum file_panel_mode { B_OPEN_PANEL, B_SAVE_PANEL };

enum file_panel_button { B_CANCEL_BUTTON, B_DEFAULT_BUTTON };

// Which kinds of entries may be chosen.
#ifndef _NODE_FLAVOR_DEFINED
#define _NODE_FLAVOR_DEFINED
enum node_flavor {
	B_FILE_NODE = 0x01,
	B_SYMLINK_NODE = 0x02,
	B_DIRECTORY_NODE = 0x04,
	B_ANY_NODE = 0x07
};
#endif

class BRefFilter;

class BFilePanel {
public:
	// target NULL: be_app. directory NULL: the current working directory.
	// nodeFlavors 0: files. message NULL: B_REFS_RECEIVED. modal: the panel
	// blocks input to the program's other windows while shown. The filter
	// is not used. Only B_OPEN_PANEL is offered.
	BFilePanel(file_panel_mode mode = B_OPEN_PANEL, BMessenger* target = NULL,
	           const entry_ref* directory = NULL, uint32 nodeFlavors = 0,
	           bool allowMultipleSelection = true, BMessage* message = NULL,
	           BRefFilter* filter = NULL, bool modal = false, bool hideWhenDone = true);
	virtual ~BFilePanel();

	void Show();
	void Hide();
	bool IsShowing() const;

	void SetTarget(BMessenger target);
	void SetMessage(BMessage* message);
	void SetPanelDirectory(const entry_ref* ref);
	void SetPanelDirectory(const char* path);
	void GetPanelDirectory(entry_ref* ref) const;
	void SetHideWhenDone(bool hideWhenDone);
	bool HidesWhenDone() const;
	void SetShowHiddenFiles(bool show);
	void Refresh();

	BWindow* Window() const;
	file_panel_mode PanelMode() const { return fMode; }
	uint32 NodeFlavors() const { return fFlavors; }

private:
	file_panel_mode fMode;
	uint32 fFlavors;
	BPrivate::FilePanelWindow* fWindow;
};

#endif
