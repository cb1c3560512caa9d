// JBXDevice: what kind of device a mounted removable volume is ("AUDIO_CD",
// "iPOD" or "UNKNOWN"), where it is mounted, and an audio CD's tracks.
#ifndef JBX_UTILS_DEVICE_H
#define JBX_UTILS_DEVICE_H

#include "jbx_utils_beos_string.h"

#include <Volume.h>

#include <vector>

class JBXDevice {
public:
	JBXDevice(BVolume volume);
	virtual ~JBXDevice();

	// An audio CD's number of raw tracks (the entries of "cdda", names
	// beginning with "." left out); 0 for other devices.
	unsigned TrackCount();
	// An audio CD's WAV files (path + "/wav/" + name), ordered by the track
	// number in their names, dot entries left out; empty for other devices.
	std::vector<YString> Tracks();

	YString type;
	YString path;
	BVolume volume;
};

#endif
