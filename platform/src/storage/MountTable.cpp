/*
 * Turns mountinfo text and the platform's audio discs into a list of volumes, and works out which
 * are removable. CurrentMounts() reads the table, lets ParseMountInfo() split it, reduces it to
 * one entry per device and appends the discs. FindMount() searches that list and asks sysfs about
 * the one match. Nothing is kept between calls, so each caller sees the table as it is at that
 * moment.
 */
#include "MountTable.h"

#include "AudioDiscs.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace BPrivate {

namespace {

// mountinfo escapes space, tab, newline and backslash as \ooo.
std::string Unescape(const std::string& field)
{
	std::string out;
	out.reserve(field.size());
	for (size_t i = 0; i < field.size(); i++) {
		// A first digit of at most 3 keeps the result within one byte. "\040" gives 0 * 64 + 4 * 8
		// + 0 = 32, a space. A backslash without three such digits is copied unchanged.
		if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' &&
		    field[i + 1] <= '3' && field[i + 2] >= '0' && field[i + 2] <= '7' &&
		    field[i + 3] >= '0' && field[i + 3] <= '7') {
			out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
			                         (field[i + 3] - '0'));
			i += 3;
		} else {
			out += field[i];
		}
	}
	return out;
}

bool ReadWhole(const std::string& path, std::string* text)
{
	std::ifstream in(path, std::ios::binary);
	if (!in)
		return false;
	std::ostringstream buffer;
	// Files under /proc report a size of zero, so the text is read to its end instead of being
	// sized first.
	buffer << in.rdbuf();
	*text = buffer.str();
	return true;
}

bool ReadFlag(const std::string& path, bool* value)
{
	std::string text;
	if (!ReadWhole(path, &text) || text.empty())
		return false;
	*value = text[0] == '1';
	return true;
}

bool HasOption(const std::string& options, const char* option)
{
	std::istringstream in(options);
	std::string item;
	// Whole items are compared, so "ro" is not found in "errors=remount-ro".
	while (std::getline(in, item, ','))
		if (item == option)
			return true;
	return false;
}

} // namespace

std::string MountTablePath()
{
	// An empty variable counts as unset. The environment is asked on each call, so a change
	// applies from the next read of the table.
	const char* path = std::getenv("CANTOBOX_MOUNTINFO");
	return path != nullptr && *path != '\0' ? path : "/proc/self/mountinfo";
}

std::string SysfsRoot()
{
	const char* path = std::getenv("CANTOBOX_SYSFS");
	return path != nullptr && *path != '\0' ? path : "/sys";
}

std::vector<MountEntry> ParseMountInfo(const std::string& text)
{
	std::vector<MountEntry> entries;
	std::istringstream lines(text);
	std::string line;
	while (std::getline(lines, line)) {
		std::istringstream in(line);
		std::vector<std::string> fields;
		std::string field;
		while (in >> field)
			fields.push_back(field);
		// id parent major:minor root mountpoint options [optional...] - type source superoptions
		size_t dash = 6;
		// The number of optional fields varies, so the separator has to be searched for. Without
		// any, "-" is field 6 itself, the type field 7 and the source field 8.
		while (dash < fields.size() && fields[dash] != "-")
			dash++;
		if (fields.size() < 6 || dash + 2 >= fields.size())
			continue;
		MountEntry entry;
		char* end = nullptr;
		entry.mountId = static_cast<int>(std::strtol(fields[0].c_str(), &end, 10));
		if (*end != '\0')
			continue;
		entry.parentId = static_cast<int>(std::strtol(fields[1].c_str(), &end, 10));
		if (*end != '\0')
			continue;
		unsigned long major = std::strtoul(fields[2].c_str(), &end, 10);
		// strtoul() stops at the colon: "8:1" gives major 8 here and minor 1 from the text after
		// it.
		if (*end != ':')
			continue;
		unsigned long minor = std::strtoul(end + 1, &end, 10);
		if (*end != '\0')
			continue;
		entry.device = makedev(major, minor);
		entry.root = Unescape(fields[3]);
		entry.mountPoint = Unescape(fields[4]);
		if (entry.mountPoint.empty() || entry.mountPoint[0] != '/')
			continue;
		entry.readOnly = HasOption(fields[5], "ro");
		entry.fsType = Unescape(fields[dash + 1]);
		entry.source = Unescape(fields[dash + 2]);
		entries.push_back(entry);
	}
	// A parent may be listed after its child, so this needs all the entries first. An entry whose
	// parent is not in the table keeps its own device.
	for (MountEntry& entry : entries) {
		entry.parentDevice = entry.device;
		for (const MountEntry& other : entries)
			if (other.mountId == entry.parentId && other.mountId != entry.mountId)
				entry.parentDevice = other.device;
	}
	return entries;
}

bool IsRemovableBlockDevice(dev_t device)
{
	if (major(device) == 0)
		return false; // anonymous: tmpfs, overlay, network and FUSE file systems
	std::string node = SysfsRoot() + "/dev/block/" + std::to_string(major(device)) + ":" +
	                   std::to_string(minor(device));
	bool removable = false;
	struct stat st;
	// A partition's flag is its disk's.
	std::string disk = stat((node + "/partition").c_str(), &st) == 0 ? node + "/.." : node;
	if (ReadFlag(disk + "/removable", &removable) && removable)
		return true;
	// The entries below dev/block are symbolic links, and the bus shows only in the resolved path.
	// USB hard disks often report 0 in "removable", which is why the flag alone does not decide.
	// realpath() allocates the result, so it must be freed.
	char* resolved = realpath(disk.c_str(), nullptr);
	if (resolved == nullptr)
		return false;
	bool usb = std::string(resolved).find("/usb") != std::string::npos;
	std::free(resolved);
	return usb;
}

std::vector<MountEntry> CurrentMounts()
{
	std::vector<MountEntry> result;
	std::string text;
	if (ReadWhole(MountTablePath(), &text)) {
		std::vector<MountEntry> all = ParseMountInfo(text);
		std::set<dev_t> seen;
		for (size_t i = 0; i < all.size(); i++) {
			if (seen.count(all[i].device) != 0)
				continue;
			seen.insert(all[i].device);
			// Prefer a mount of the file system's own root over bind mounts.
			MountEntry chosen = all[i];
			// If the first mount shows only "/home" of a file system and a later one shows "/",
			// the later one is used, but in the first one's place in the list.
			if (chosen.root != "/") {
				for (size_t j = i + 1; j < all.size(); j++)
					if (all[j].device == chosen.device && all[j].root == "/") {
						chosen = all[j];
						break;
					}
			}
			result.push_back(chosen);
		}
	}
	for (MountEntry& disc : AudioDiscVolumes())
		result.push_back(disc);
	return result;
}

// Writes the entry only on a match. A sign-extended 0xffffffff80000001 is cut back to 0x80000001
// before the search.
bool FindMount(dev_t device, MountEntry* entry)
{
	// Messages carry device numbers as int32: one read back from a negative
	// field comes sign-extended.
	if ((static_cast<uint64>(device) >> 32) == 0xffffffffu)
		device = static_cast<dev_t>(static_cast<uint32>(device));
	for (const MountEntry& mount : CurrentMounts())
		if (mount.device == device) {
			*entry = mount;
			if (!entry->audioDisc)
				entry->removable = IsRemovableBlockDevice(device);
			return true;
		}
	return false;
}

} // namespace BPrivate
