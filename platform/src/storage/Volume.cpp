/*
 * Identifies a mounted volume by its device number and answers queries about it. Little is stored
 * besides that number and a status: names, mount points, flags and sizes are looked up again on
 * each call, so a volume that has gone away since SetTo shows up as a failed lookup. An unset
 * object holds device -1.
 */
#include <Volume.h>

#include "MountTable.h"

#include <Directory.h>
#include <fs_info.h>

#include <cstring>

namespace BPrivate {
std::string VolumeNameOf(const MountEntry& entry);
}

BVolume::BVolume() : fDevice(static_cast<dev_t>(-1)), fStatus(B_NO_INIT) {}

BVolume::BVolume(dev_t device) : fDevice(static_cast<dev_t>(-1)), fStatus(B_NO_INIT)
{
	SetTo(device);
}

BVolume::BVolume(const BVolume& other) : fDevice(other.fDevice), fStatus(other.fStatus) {}

BVolume& BVolume::operator=(const BVolume& other)
{
	fDevice = other.fDevice;
	fStatus = other.fStatus;
	return *this;
}

BVolume::~BVolume() {}

status_t BVolume::SetTo(dev_t device)
{
	BPrivate::MountEntry entry;
	if (!BPrivate::FindMount(device, &entry)) {
		// Unset leaves B_NO_INIT, so the more exact error has to be stored after it.
		Unset();
		return fStatus = B_ENTRY_NOT_FOUND;
	}
	fDevice = entry.device;
	return fStatus = B_OK;
}

void BVolume::Unset()
{
	fDevice = static_cast<dev_t>(-1);
	fStatus = B_NO_INIT;
}

dev_t BVolume::Device() const
{
	return fStatus == B_OK ? fDevice : static_cast<dev_t>(-1);
}

bool BVolume::IsRemovable() const
{
	BPrivate::MountEntry entry;
	// A volume that is no longer mounted counts as not removable.
	return fStatus == B_OK && BPrivate::FindMount(fDevice, &entry) && entry.removable;
}

bool BVolume::IsReadOnly() const
{
	fs_info info;
	return fStatus == B_OK && fs_stat_dev(fDevice, &info) == 0 &&
	       (info.flags & B_FS_IS_READONLY) != 0;
}

bool BVolume::IsPersistent() const
{
	fs_info info;
	return fStatus == B_OK && fs_stat_dev(fDevice, &info) == 0 &&
	       (info.flags & B_FS_IS_PERSISTENT) != 0;
}

// Errors come back through the same value as sizes, so callers must check for the error codes
// before using the number.
off_t BVolume::Capacity() const
{
	fs_info info;
	if (fStatus != B_OK)
		return fStatus;
	if (fs_stat_dev(fDevice, &info) != 0)
		return B_ENTRY_NOT_FOUND;
	// For example, 1000 blocks of 4096 bytes give 4096000.
	return info.total_blocks * info.block_size;
}

off_t BVolume::FreeBytes() const
{
	fs_info info;
	if (fStatus != B_OK)
		return fStatus;
	if (fs_stat_dev(fDevice, &info) != 0)
		return B_ENTRY_NOT_FOUND;
	return info.free_blocks * info.block_size;
}

status_t BVolume::GetName(char* name) const
{
	if (name == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	BPrivate::MountEntry entry;
	if (!BPrivate::FindMount(fDevice, &entry))
		return B_ENTRY_NOT_FOUND;
	std::string text = BPrivate::VolumeNameOf(entry);
	// The test uses >= to keep a byte for the terminator. The caller's buffer must therefore hold
	// B_FILE_NAME_LENGTH bytes.
	if (text.size() >= B_FILE_NAME_LENGTH)
		return B_NAME_TOO_LONG;
	std::memcpy(name, text.c_str(), text.size() + 1);
	return B_OK;
}

status_t BVolume::GetRootDirectory(BDirectory* directory) const
{
	if (directory == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	BPrivate::MountEntry entry;
	if (!BPrivate::FindMount(fDevice, &entry))
		return B_ENTRY_NOT_FOUND;
	return directory->SetTo(entry.mountPoint.c_str());
}

bool BVolume::operator==(const BVolume& other) const
{
	// Compares through Device(), so two volumes that are not initialized are equal, both being -1.
	return Device() == other.Device();
}
