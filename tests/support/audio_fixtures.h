// Audio files made at test time with the real encoders (ffmpeg, sox).
#ifndef CANTOBOX_AUDIO_FIXTURES_H
#define CANTOBOX_AUDIO_FIXTURES_H

#include <map>
#include <string>

namespace cantobox_test {

struct SineParams {
	double seconds = 2.0;
	int frequency = 440;
	int rate = 44100;
	int channels = 2;
	// ffmpeg codec name, or "" for the container's default.
	std::string codec;
	std::string bitrate; // e.g. "128k"
	std::map<std::string, std::string> tags;
};

// Encodes a sine into path (the format follows the extension); false and a
// message on *error when the encoder fails.
bool MakeSine(const std::string& path, const SineParams& params, std::string* error = nullptr);

// True when files in dir can carry user extended attributes.
bool UserXattrsWork(const std::string& dir);

// getfattr's text for one attribute of path ("" when missing), in the given
// encoding ("text" or "hex").
std::string GetFattr(const std::string& path, const std::string& name,
                     const std::string& encoding = "text");
// setfattr -n name -v value path; 0 on success.
int SetFattr(const std::string& path, const std::string& name, const std::string& value);

} // namespace cantobox_test

#endif
