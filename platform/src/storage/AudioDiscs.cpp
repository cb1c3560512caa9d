#include "AudioDiscs.h"

#include <mutex>
#include <sys/sysmacros.h>

namespace BPrivate {

namespace {

std::mutex sLock;
std::vector<MountEntry> sDiscs;
// Major numbers up to 4095 fit the 32-bit device fields of messages; 4094 is
// not given to any Linux driver.
const unsigned kDiscMajor = 4094;
unsigned sNextMinor = 1;

} // namespace

std::vector<MountEntry> AudioDiscVolumes()
{
	std::lock_guard<std::mutex> lock(sLock);
	return sDiscs;
}

dev_t NewAudioDiscDevice()
{
	std::lock_guard<std::mutex> lock(sLock);
	return makedev(kDiscMajor, sNextMinor++);
}

void AddAudioDiscVolume(const MountEntry& entry)
{
	{
		std::lock_guard<std::mutex> lock(sLock);
		sDiscs.push_back(entry);
	}
	MountsChanged();
}

bool RemoveAudioDiscVolume(dev_t device, MountEntry* removed)
{
	bool found = false;
	{
		std::lock_guard<std::mutex> lock(sLock);
		for (auto it = sDiscs.begin(); it != sDiscs.end(); ++it)
			if (it->device == device) {
				if (removed != nullptr)
					*removed = *it;
				sDiscs.erase(it);
				found = true;
				break;
			}
	}
	if (found)
		MountsChanged();
	return found;
}

} // namespace BPrivate
