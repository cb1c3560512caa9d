// The song info sheet, the rename dialog and the about box.
#include "headless_support.h"

#include "jbx_gui_beos_about.h"
#include "jbx_gui_beos_music_infowin.h"
#include "jbx_gui_beos_rename.h"

#include <gtest/gtest.h>

using namespace cantobox_test;

TEST(MusicInfoWin, FormatNames)
{
	EXPECT_EQ(JBXBeOSMusicInfoWin::MusicTypeToString(JBX_MUSIC_MP3),
	          YString("MPEG Layer III (mp3)"));
}
