// BVolume: a mounted volume, named by its device number. A plain value:
// copying it copies the device number; the mount table is read again by each
// call, so a volume unmounted meanwhile answers with errors.
#ifndef _VOLUME_H
#define _VOLUME_H

#include <StorageDefs.h>
#include <SupportDefs.h>

class BDirectory;

class BVolume {
public:
	BVolume();
	explicit BVolume(dev_t device);
	BVolume(const BVolume& other);
	BVolume& operator=(const BVolume& other);
	virtual ~BVolume();

	// B_OK when device is a mounted volume (B_ENTRY_NOT_FOUND otherwise,
	// and the volume is left unset).
	status_t SetTo(dev_t device);
	void Unset();
	status_t InitCheck() const { return fStatus; }

	// The device number; -1 when unset.
	dev_t Device() const;
	// Removable media: CD and DVD drives, card readers, USB disks and the
	// audio discs the platform presents.
	bool IsRemovable() const;
	bool IsReadOnly() const;
	bool IsPersistent() const;
	off_t Capacity() const;
	off_t FreeBytes() const;
	// The volume's name: the leaf of its mount point ("/" for the root
	// volume); name needs B_FILE_NAME_LENGTH bytes.
	status_t GetName(char* name) const;
	// Opens *directory on the volume's mount point.
	status_t GetRootDirectory(BDirectory* directory) const;

	bool operator==(const BVolume& other) const;
	bool operator!=(const BVolume& other) const { return !(*this == other); }

private:
	dev_t fDevice;
	status_t fStatus;
};

#endif
