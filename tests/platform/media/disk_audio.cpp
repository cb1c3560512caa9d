/*
 * Redirects SDL playback through process-wide environment variables, so construct it before audio
 * opens.
 */
#include "disk_audio.h"

#include <cstdlib>

namespace cantobox_test {

DiskAudio::DiskAudio() : fPath(fDir.File("played.raw"))
{
	setenv("SDL_AUDIODRIVER", "disk", 1);
	setenv("SDL_DISKAUDIOFILE", fPath.c_str(), 1);
	unsetenv("SDL_DISKAUDIODELAY");
}

} // namespace cantobox_test
