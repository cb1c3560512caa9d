// CUE/BIN audio disc images made at test time from generated tracks.
#ifndef DISC_IMAGE_H
#define DISC_IMAGE_H

#include "test_support.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct DiscImage {
	std::string cue;
	// Each track's interleaved stereo samples, as put on the disc.
	std::vector<std::vector<int16_t>> tracks;
};

// One audio track per entry of sectors (588 stereo frames each), every one
// with its own pseudo-random samples: dir/name.cue and dir/name.bin.
inline DiscImage MakeDiscImage(const std::string& dir, const std::vector<int>& sectors,
                               const std::string& name = "disc", uint32_t seed = 12345,
                               size_t firstTrack = 1)
{
	DiscImage image;
	image.cue = dir + "/" + name + ".cue";
	std::string bin;
	std::string cue = "FILE \"" + name + ".bin\" BINARY\n";
	uint32_t state = seed;
	int start = 0;
	for (size_t t = 0; t < sectors.size(); t++) {
		char line[96];
		std::snprintf(line, sizeof line, "  TRACK %02zu AUDIO\n    INDEX 01 %02d:%02d:%02d\n",
		              t + firstTrack, start / (75 * 60), (start / 75) % 60, start % 75);
		cue += line;
		std::vector<int16_t> samples(static_cast<size_t>(sectors[t]) * 588 * 2);
		for (int16_t& sample : samples) {
			state = state * 1103515245u + 12345u;
			sample = static_cast<int16_t>(state >> 16);
		}
		for (int16_t sample : samples) {
			bin += static_cast<char>(sample & 0xff);
			bin += static_cast<char>((sample >> 8) & 0xff);
		}
		image.tracks.push_back(samples);
		start += sectors[t];
	}
	cantobox_test::WriteFile(dir + "/" + name + ".bin", bin);
	cantobox_test::WriteFile(image.cue, cue);
	return image;
}

#endif
