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

// A PCM WAV of a sine written directly (no encoder): for long or many songs.
struct WavParams {
	double seconds = 1.0;
	int rate = 44100;
	int channels = 2;
	int bits = 16; // 8 or 16
	double frequency = 440;
	// Peak in sample units: out of 32767 for 16 bits, of 127 for 8 bits.
	int peak = 8000;
};
void WriteWav(const std::string& path, const WavParams& params);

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
