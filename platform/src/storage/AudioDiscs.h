// The audio discs the platform presents as volumes of the file system
// "cdda" (the drive and image side is in AudioCD.cpp). Thread-safe.
#ifndef PLATFORM_STORAGE_AUDIO_DISCS_H
#define PLATFORM_STORAGE_AUDIO_DISCS_H

#include "MountTable.h"

namespace BPrivate {

std::vector<MountEntry> AudioDiscVolumes();
// A device number no mounted volume uses, for a disc that has no drive node.
dev_t NewAudioDiscDevice();
// Adds or removes a disc volume and tells mount watching.
void AddAudioDiscVolume(const MountEntry& entry);
bool RemoveAudioDiscVolume(dev_t device, MountEntry* removed);

// Mount watching runs the drive watching (disc inserted, ejected) while it
// has targets.
void StartDiscWatching();
void StopDiscWatching();

} // namespace BPrivate

#endif
