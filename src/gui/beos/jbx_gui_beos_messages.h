// Message codes that pass between the program's windows and views.
#ifndef JBX_GUI_BEOS_MESSAGES_H
#define JBX_GUI_BEOS_MESSAGES_H

#include <SupportDefs.h>

enum : uint32 {
	// Position and volume sliders of the top bar, to the player view.
	YPPS = 'YPPS',
	YPPT = 'YPPT',
	// The rename dialog's answer: the string field "new_name".
	JBX_RENAME_LIST_MSG = 'rnl',
	// The song info window asks its opener for the change-info window; the
	// pointer field "music" names the song it shows.
	YGIC = 'YGIC',
	// The file panels of "Import file(s)" and "Import directory(s)".
	YSE = 'YSE',
	YSF = 'YSF',
	// The import window and the preferences window are going away.
	YIWQ = 'YIWQ',
	YOWQ = 'YOWQ',
};

#endif
