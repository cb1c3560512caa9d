/*
 * Classifies a volume once, in the constructor, by whether it is removable, by its file system
 * name and, on a FAT volume, by the presence of an iPod database. The track methods then rely on
 * the stored type and path, and read the directory anew on each call. Tracks are sorted by the
 * first number in their names, so track 10 follows track 9.
 */
#include "jbx_utils_device.h"

#include <Directory.h>
#include <Entry.h>
#include <Path.h>
#include <fs_info.h>

#include <algorithm>
#include <string>
#include <sys/stat.h>

namespace {

// The names in a directory, without those beginning with ".".
std::vector<std::string> VisibleNames(const YString& directory)
{
	std::vector<std::string> names;
	BDirectory dir(directory.String());
	// A directory that cannot be opened gives an empty list, so callers see no tracks instead of
	// an error.
	if (dir.InitCheck() != B_OK)
		return names;
	BEntry entry;
	while (dir.GetNextEntry(&entry, false) == B_OK) {
		char name[B_FILE_NAME_LENGTH];
		if (entry.GetName(name) == B_OK && name[0] != '.')
			names.push_back(name);
	}
	return names;
}

// The first run of digits in a track file's name ("Track 07.wav" is 7);
// false when there is none.
bool TrackNumber(const std::string& name, unsigned long* number)
{
	size_t start = name.find_first_of("0123456789");
	if (start == std::string::npos)
		return false;
	size_t end = name.find_first_not_of("0123456789", start);
	std::string digits = name.substr(start, end == std::string::npos ? end : end - start);
	// Leading zeros do not count; absurdly long numbers sort last.
	size_t first = digits.find_first_not_of('0');
	// A run of zeros becomes "0" because stoul throws on an empty string; the nine-digit limit
	// keeps the value within a 32-bit unsigned long.
	digits = first == std::string::npos ? "0" : digits.substr(first);
	*number = digits.size() > 9 ? 999999999UL : std::stoul(digits);
	return true;
}

bool TrackBefore(const std::string& a, const std::string& b)
{
	unsigned long na = 0, nb = 0;
	bool hasA = TrackNumber(a, &na), hasB = TrackNumber(b, &nb);
	if (hasA != hasB)
		return hasA; // numbered tracks first
	if (hasA && na != nb)
		return na < nb;
	// Equal numbers fall back to the whole name, so "01.wav" comes before "1.wav".
	return a < b;
}

} // namespace

JBXDevice::JBXDevice(BVolume volume) : type("UNKNOWN"), volume(volume)
{
	if (!volume.IsRemovable())
		return;
	fs_info info;
	if (fs_stat_dev(volume.Device(), &info) != 0)
		return;
	YString fileSystem(info.fsh_name);
	bool audioCD = fileSystem == "cdda" || fileSystem == "cdfs";
	bool fat = fileSystem == "vfat" || fileSystem == "msdos";
	// The returns up to here leave the type "UNKNOWN" and the path empty; a FAT volume without the
	// database also stays "UNKNOWN" but can have a path.
	if (!audioCD && !fat)
		return;
	BDirectory root;
	BEntry entry;
	BPath rootPath;
	if (volume.GetRootDirectory(&root) == B_OK && root.GetEntry(&entry) == B_OK &&
	    entry.GetPath(&rootPath) == B_OK)
		path = rootPath.Path();
	if (audioCD) {
		type = "AUDIO_CD";
		return;
	}
	struct stat st;
	YString database = path + "/iPod_Control/iTunes/iTunesDB";
	if (stat(database.String(), &st) == 0)
		type = "iPOD";
}

JBXDevice::~JBXDevice() {}

unsigned JBXDevice::TrackCount()
{
	if (type != "AUDIO_CD")
		return 0;
	return static_cast<unsigned>(VisibleNames(path + "/cdda").size());
}

std::vector<YString> JBXDevice::Tracks()
{
	std::vector<YString> tracks;
	if (type != "AUDIO_CD")
		return tracks;
	std::vector<std::string> names = VisibleNames(path + "/wav");
	std::sort(names.begin(), names.end(), TrackBefore);
	for (const std::string& name : names)
		tracks.push_back(path + "/wav/" + name.c_str());
	return tracks;
}
