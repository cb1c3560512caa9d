// JBXBeOSMusicInfoWin: "Song informations", a read-only sheet of one song's
// data. "Change" asks the opener for the change-info window of the song and
// closes; "Ok" only closes.
//
// Threads and locks: construct on the opener's thread with the song's lock
// (the main window) held: the texts are copied then and the window never
// reads the song again. The window runs on its own thread; it reaches the
// opener only by posting YGIC (pointer field "music") through a messenger.
#ifndef JBX_GUI_BEOS_MUSIC_INFOWIN_H
#define JBX_GUI_BEOS_MUSIC_INFOWIN_H

#include "jbx_ft_music.h"
#include "jbx_utils_beos_string.h"

#include <Messenger.h>
#include <Window.h>

class BBox;
class BButton;
class JBXMusic;

class JBXBeOSMusicInfoWin : public BWindow {
public:
	// opener may be null: "Change" then only closes the window.
	JBXBeOSMusicInfoWin(BHandler* opener, JBXMusic* song);

	void MessageReceived(BMessage* message) override;

	// The display name of a format, "Unknown" for any value that is none.
	static YString MusicTypeToString(JBX_MUSIC_TYPES type);

	BHandler* opener;
	JBXMusic* song;

private:
	void _AddLine(BBox* box, float y, const char* label, const YString& value);

	BMessenger fOpener;
};

#endif
