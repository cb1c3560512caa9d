/*
 * Walks over the mounted volumes and manages one mount watch for a target. The first GetNextVolume
 * takes a list of device numbers that later calls step through; Rewind drops it, so the next call
 * sees the mounts of that moment.
 */
#include <VolumeRoster.h>

#include "MountTable.h"

#include <NodeMonitor.h>
#include <fs_info.h>

BVolumeRoster::BVolumeRoster() : fNext(0), fListed(false), fWatching(false) {}

BVolumeRoster::~BVolumeRoster()
{
	StopWatching();
}

status_t BVolumeRoster::GetNextVolume(BVolume* volume)
{
	if (volume == nullptr)
		return B_BAD_VALUE;
	if (!fListed) {
		fDevices.clear();
		for (const BPrivate::MountEntry& entry : BPrivate::CurrentMounts())
			fDevices.push_back(entry.device);
		fNext = 0;
		fListed = true;
	}
	// A volume unmounted since the list was taken is passed over.
	while (fNext < fDevices.size()) {
		if (volume->SetTo(fDevices[fNext++]) == B_OK)
			return B_OK;
	}
	// At the end fNext stays put, so further calls fail too until Rewind.
	volume->Unset();
	return B_BAD_VALUE;
}

void BVolumeRoster::Rewind()
{
	fListed = false;
	fNext = 0;
}

status_t BVolumeRoster::GetBootVolume(BVolume* volume)
{
	if (volume == nullptr)
		return B_BAD_VALUE;
	dev_t device = dev_for_path("/");
	if (device == static_cast<dev_t>(-1))
		return B_ENTRY_NOT_FOUND;
	return volume->SetTo(device);
}

status_t BVolumeRoster::StartWatching(BMessenger target)
{
	// The former watch ends first, so it is gone even if the new one can't be set up.
	StopWatching();
	status_t status = watch_node(nullptr, B_WATCH_MOUNT, target);
	if (status == B_OK) {
		// The target is kept because StopWatching needs it later.
		fTarget = target;
		fWatching = true;
	}
	return status;
}

void BVolumeRoster::StopWatching()
{
	if (fWatching)
		stop_watching(fTarget);
	fWatching = false;
}
