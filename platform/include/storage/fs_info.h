// File-system information of a mounted volume. On Linux the volumes are the
// entries of the mount table (/proc/self/mountinfo, or the file named by
// CANTOBOX_MOUNTINFO) plus the audio discs the platform presents itself (see
// AudioCD.h). fsh_name is the Linux file-system type as the mount table
// gives it ("ext4", "vfat", "iso9660", ...); an audio disc is "cdda".
#ifndef _FS_INFO_H
#define _FS_INFO_H

#include <StorageDefs.h>
#include <SupportDefs.h>

#define B_OS_NAME_LENGTH 32
#define B_DEV_NAME_LENGTH 128

enum {
	B_FS_IS_READONLY = 0x00000001,
	B_FS_IS_REMOVABLE = 0x00000002,
	B_FS_IS_PERSISTENT = 0x00000004,
	B_FS_IS_SHARED = 0x00000008,
};

struct fs_info {
	dev_t dev;          // the volume's device number
	ino_t root;         // inode of its root directory (0 when unknown)
	uint32 flags;       // B_FS_IS_* bits
	off_t block_size;   // fundamental block size
	off_t io_size;      // preferred I/O size
	off_t total_blocks; // size in blocks
	off_t free_blocks;  // free blocks
	off_t total_nodes;
	off_t free_nodes;
	char device_name[B_DEV_NAME_LENGTH];  // the mount source, e.g. /dev/sdb1
	char volume_name[B_FILE_NAME_LENGTH]; // as BVolume::GetName gives it
	char fsh_name[B_OS_NAME_LENGTH];      // the file-system type
};

// Fills *info for the volume dev; B_OK, or -1 with errno (ENODEV for a device
// that is not mounted, EINVAL for a null info).
int fs_stat_dev(dev_t dev, fs_info* info);
// The volume holding path (the innermost mount containing it), or -1 with
// errno set.
dev_t dev_for_path(const char* path);
// Iterates over the mounted volumes: *cookie starts at 0. -1 (errno ENOENT)
// after the last.
dev_t next_dev(int32* cookie);

#endif
