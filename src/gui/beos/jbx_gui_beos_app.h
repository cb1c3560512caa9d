// The application object: registers the program with the platform, gives its
// windows the program's icon and opens the main window.
#ifndef JBX_GUI_BEOS_APP_H
#define JBX_GUI_BEOS_APP_H

#include "jbx_utils_beos_string.h"

#include <Application.h>
#include <Messenger.h>

class JBXBeOSWin;

// Loads the image file as the icon of every window made afterwards; false
// (and no icon) when the file cannot be read as an image.
bool JBXSetApplicationIcon(const YString& imagePath);

class JBXBeOSApp : public BApplication {
public:
	// Creates the main window and shows it.
	JBXBeOSApp();

	// The end of a song goes on to the main window through a messenger: one
	// that comes while the window is closing is dropped, never delivered to
	// a deleted window.
	void DispatchMessage(BMessage* message, BHandler* handler) override;

	JBXBeOSWin* MainWindow() const { return mainWindow; }

private:
	JBXBeOSWin* mainWindow;
	BMessenger mainWindowMessenger;
};

#endif
