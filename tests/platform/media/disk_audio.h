// SDL's disk audio driver as a recorder: what a sound player plays goes to a
// file of raw samples, in the player's own format, at about the pace of a real
// device.
#ifndef CANTOBOX_DISK_AUDIO_H
#define CANTOBOX_DISK_AUDIO_H

#include "test_support.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace cantobox_test {

class DiskAudio {
public:
	// Points SDL's audio output at a file in a fresh temporary directory.
	DiskAudio();

	const std::string& Path() const { return fPath; }
	// Everything written so far (complete once the device is closed).
	std::string Bytes() const { return ReadFile(fPath); }

	template <typename T> std::vector<T> Samples() const
	{
		std::string bytes = Bytes();
		std::vector<T> samples(bytes.size() / sizeof(T));
		std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(T));
		return samples;
	}

private:
	TempDir fDir;
	std::string fPath;
};

// Index of the first sample for which loud(sample) holds, or -1.
template <typename T, typename F> long FirstWhere(const std::vector<T>& samples, F loud)
{
	for (size_t i = 0; i < samples.size(); i++)
		if (loud(samples[i]))
			return static_cast<long>(i);
	return -1;
}

} // namespace cantobox_test

#endif
