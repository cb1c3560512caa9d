/*
 * Answers questions about volumes from the mount table: details of one device, the volume that
 * holds a path, and a walk over the devices. Every query reads the table afresh, so nothing is
 * cached between calls. Failures are reported in the POSIX way, by -1 with errno set.
 */
#include <fs_info.h>

#include "MountTable.h"

#include <Path.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

namespace {

void CopyText(char* target, size_t size, const std::string& text)
{
	// Longer text is cut to leave room for the terminator: a 32-byte field takes 31 bytes. The
	// size must be at least 1, or size - 1 would wrap.
	size_t count = text.size() < size - 1 ? text.size() : size - 1;
	std::memcpy(target, text.data(), count);
	target[count] = '\0';
}

std::string VolumeName(const BPrivate::MountEntry& entry)
{
	if (!entry.name.empty())
		return entry.name;
	// The root has nothing after its slash, while "/media/disk" yields "disk".
	if (entry.mountPoint == "/")
		return "/";
	return entry.mountPoint.substr(entry.mountPoint.rfind('/') + 1);
}

} // namespace

namespace BPrivate {

std::string VolumeNameOf(const MountEntry& entry)
{
	return VolumeName(entry);
}

} // namespace BPrivate

int fs_stat_dev(dev_t dev, fs_info* info)
{
	if (info == nullptr) {
		errno = EINVAL;
		return -1;
	}
	BPrivate::MountEntry entry;
	if (!BPrivate::FindMount(dev, &entry)) {
		errno = ENODEV;
		return -1;
	}
	std::memset(info, 0, sizeof *info);
	info->dev = dev;
	// Major number 0 marks anonymous file systems such as tmpfs. Discs are presented inside one,
	// so they need their own test to count as persistent.
	info->flags = (entry.readOnly || entry.audioDisc ? B_FS_IS_READONLY : 0) |
	              (entry.removable ? B_FS_IS_REMOVABLE : 0) |
	              (major(dev) != 0 || entry.audioDisc ? B_FS_IS_PERSISTENT : 0);
	struct stat st;
	// If this or statvfs() fails, the fields keep the zeros from memset() and the call still
	// succeeds.
	if (stat(entry.mountPoint.c_str(), &st) == 0)
		info->root = st.st_ino;
	struct statvfs vfs;
	if (statvfs(entry.mountPoint.c_str(), &vfs) == 0) {
		info->block_size = vfs.f_frsize;
		info->io_size = vfs.f_bsize;
		info->total_blocks = vfs.f_blocks;
		info->free_blocks = entry.audioDisc ? 0 : vfs.f_bavail;
		info->total_nodes = vfs.f_files;
		info->free_nodes = vfs.f_ffree;
	}
	CopyText(info->device_name, sizeof info->device_name, entry.source);
	CopyText(info->volume_name, sizeof info->volume_name, VolumeName(entry));
	CopyText(info->fsh_name, sizeof info->fsh_name, entry.fsType);
	return 0;
}

dev_t dev_for_path(const char* path)
{
	if (path == nullptr || *path == '\0') {
		errno = EINVAL;
		return static_cast<dev_t>(-1);
	}
	std::string full = BPath::Normalize(path);
	struct stat st;
	if (stat(full.c_str(), &st) != 0)
		return static_cast<dev_t>(-1);
	// The innermost mount point that contains the path; the audio discs live
	// in directories of the temporary file system, so the device number of
	// the file alone would not name them.
	const BPrivate::MountEntry* best = nullptr;
	std::vector<BPrivate::MountEntry> mounts = BPrivate::CurrentMounts();
	for (const BPrivate::MountEntry& entry : mounts) {
		const std::string& point = entry.mountPoint;
		// The slash test keeps "/media/a" from claiming "/media/ab". The index is in range because
		// a full path that matches the prefix but is not equal to it must be longer.
		bool inside = point == "/" || full == point ||
		              (full.compare(0, point.size(), point) == 0 && full[point.size()] == '/');
		// With equal lengths the later entry wins, as a later mount on the same point covers the
		// earlier one.
		if (inside && (best == nullptr || point.size() >= best->mountPoint.size()))
			best = &entry;
	}
	if (best != nullptr)
		return best->device;
	return st.st_dev;
}

dev_t next_dev(int32* cookie)
{
	if (cookie == nullptr || *cookie < 0) {
		errno = EINVAL;
		return static_cast<dev_t>(-1);
	}
	std::vector<BPrivate::MountEntry> mounts = BPrivate::CurrentMounts();
	if (static_cast<size_t>(*cookie) >= mounts.size()) {
		errno = ENOENT;
		return static_cast<dev_t>(-1);
	}
	return mounts[(*cookie)++].device;
}
