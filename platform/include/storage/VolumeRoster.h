// BVolumeRoster: goes through the mounted volumes. The list is taken when the
// iteration starts (first call, or after Rewind); each device appears once.
#ifndef _VOLUME_ROSTER_H
#define _VOLUME_ROSTER_H

#include <Messenger.h>
#include <Volume.h>

#include <vector>

class BVolumeRoster {
public:
	BVolumeRoster();
	virtual ~BVolumeRoster();

	// The next volume; B_BAD_VALUE after the last.
	status_t GetNextVolume(BVolume* volume);
	void Rewind();
	// The volume of "/".
	status_t GetBootVolume(BVolume* volume);

	// Mount and unmount messages for target (see NodeMonitor.h).
	status_t StartWatching(BMessenger target);
	void StopWatching();

private:
	std::vector<dev_t> fDevices;
	size_t fNext;
	bool fListed;
	BMessenger fTarget;
	bool fWatching;
};

#endif
