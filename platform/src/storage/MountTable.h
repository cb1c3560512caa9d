// The mount table behind BVolume, BVolumeRoster, fs_stat_dev and mount
// watching: the entries of /proc/self/mountinfo (or of the file named by
// CANTOBOX_MOUNTINFO), one per device, followed by the audio discs the
// platform presents. Removability comes from sysfs (/sys, or the directory
// named by CANTOBOX_SYSFS).
#ifndef PLATFORM_STORAGE_MOUNT_TABLE_H
#define PLATFORM_STORAGE_MOUNT_TABLE_H

#include <SupportDefs.h>

#include <string>
#include <vector>

namespace BPrivate {

struct MountEntry {
	int mountId = -1;
	int parentId = -1;
	dev_t device = 0;
	dev_t parentDevice = 0; // the volume holding the mount point (device itself for "/")
	std::string root;       // the directory of the file system mounted (usually "/")
	std::string mountPoint;
	std::string fsType;
	std::string source;
	bool readOnly = false;
	bool removable = false;
	bool audioDisc = false; // presented by the platform, not by the kernel
	std::string name;       // the volume name when not the mount point's leaf
};

std::string MountTablePath();
std::string SysfsRoot();

// Parses the text of a mountinfo file; lines that do not parse are skipped.
std::vector<MountEntry> ParseMountInfo(const std::string& text);
// The current volumes: one entry per device (its first mount of the file
// system's root, else its first mount), then the audio discs. `removable`
// is filled only for the discs: sysfs is asked by FindMount, for one device.
std::vector<MountEntry> CurrentMounts();
bool FindMount(dev_t device, MountEntry* entry);
// Removable media by sysfs: the block device's (or its disk's) "removable"
// flag, or a disk that hangs off a USB bus.
bool IsRemovableBlockDevice(dev_t device);

// Called after the set of audio discs changed (defined by mount watching).
void MountsChanged();

} // namespace BPrivate

#endif
