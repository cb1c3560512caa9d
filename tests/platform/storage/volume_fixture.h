// A mount table and a sysfs tree of our own for the volume tests: the roster
// reads CANTOBOX_MOUNTINFO and CANTOBOX_SYSFS, set for the fixture's life.
#ifndef VOLUME_FIXTURE_H
#define VOLUME_FIXTURE_H

#include "test_support.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

class MountTableFixture {
public:
	MountTableFixture()
	{
		table = dir.File("mountinfo");
		sysfs = dir.File("sys");
		mkdir(sysfs.c_str(), 0755);
		mkdir((sysfs + "/dev").c_str(), 0755);
		mkdir((sysfs + "/dev/block").c_str(), 0755);
		cantobox_test::WriteFile(table, "");
		setenv("CANTOBOX_MOUNTINFO", table.c_str(), 1);
		setenv("CANTOBOX_SYSFS", sysfs.c_str(), 1);
	}
	~MountTableFixture()
	{
		unsetenv("CANTOBOX_MOUNTINFO");
		unsetenv("CANTOBOX_SYSFS");
	}

	// A directory below the fixture (parents made).
	std::string MakeDir(const std::string& relative)
	{
		std::string path = dir.Path();
		size_t start = 0;
		while (start <= relative.size()) {
			size_t slash = relative.find('/', start);
			if (slash == std::string::npos)
				slash = relative.size();
			path += "/" + relative.substr(start, slash - start);
			mkdir(path.c_str(), 0755);
			start = slash + 1;
		}
		return path;
	}

	// A block device in sysfs: its directory under devices/ (devicePath),
	// its removable flag, and the dev/block/MAJ:MIN link to it.
	void AddBlockDevice(unsigned major, unsigned minor, const std::string& devicePath,
	                    const char* removable, bool partition = false)
	{
		std::string target = MakeDir("sys/devices/" + devicePath);
		if (removable != nullptr)
			cantobox_test::WriteFile(target + "/removable", std::string(removable) + "\n");
		if (partition)
			cantobox_test::WriteFile(target + "/partition", "1\n");
		std::string link =
		    sysfs + "/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
		symlink(target.c_str(), link.c_str());
	}

	// Writes the table atomically (a new file renamed over the old).
	void WriteTable(const std::string& text)
	{
		std::string temp = table + ".new";
		cantobox_test::WriteFile(temp, text);
		rename(temp.c_str(), table.c_str());
	}

	static std::string Line(int id, unsigned major, unsigned minor, const std::string& root,
	                        const std::string& mountPoint, const std::string& options,
	                        const std::string& type, const std::string& source)
	{
		return std::to_string(id) + " 1 " + std::to_string(major) + ":" + std::to_string(minor) +
		       " " + root + " " + mountPoint + " " + options + " shared:1 - " + type + " " +
		       source + " rw\n";
	}

	cantobox_test::TempDir dir;
	std::string table;
	std::string sysfs;
};

#endif
