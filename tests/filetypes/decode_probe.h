// Drives a file through YMusicType and the media decoder the way the import
// and the player do, with every loop bounded.
#ifndef CANTOBOX_DECODE_PROBE_H
#define CANTOBOX_DECODE_PROBE_H

#include <SupportDefs.h>

#include <string>

namespace cantobox_test {

struct ProbeResult {
	bool typed = false; // YMusicType::valid
	int type = 0;
	bool opened = false;  // BMediaFile::InitCheck() == B_OK with a track
	bool decoded = false; // DecodedFormat accepted
	int64 frames = 0;
	bool bounded = true;    // false when a call returned more than one buffer
	bool truncated = false; // the decoding loop stopped at its bound
	std::string problem;
};

// Reads the file's data and decodes up to maxBuffers buffers, with a seek to
// the middle and one back to the start.
ProbeResult ProbeFile(const std::string& path, int maxBuffers);

} // namespace cantobox_test

#endif
