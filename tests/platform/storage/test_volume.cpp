// BVolume, BVolumeRoster and fs_stat_dev on a mount table and sysfs tree of
// the test's own; directory reading that reports links as links.
#include <Directory.h>
#include <Entry.h>
#include <Path.h>
#include <Volume.h>
#include <VolumeRoster.h>
#include <fs_info.h>

#include "volume_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using cantobox_test::WriteFile;

namespace {

// Builds a table of six mounts on five devices plus one malformed line, with sysfs entries for the
// block devices. The tmpfs on 0:50 has no sysfs entry, so its removability must be settled without
// one.
struct Layout {
	MountTableFixture fixture;
	std::string rootMount, subMount, usbMount, cdMount, spaced, tmpMount, usbDiskMount;

	Layout()
	{
		rootMount = fixture.MakeDir("mnt/root");
		subMount = fixture.MakeDir("mnt/bind");
		usbMount = fixture.MakeDir("mnt/USB STICK");
		cdMount = fixture.MakeDir("mnt/AudioCD");
		fixture.MakeDir("mnt/AudioCD/cdda");
		fixture.MakeDir("mnt/AudioCD/wav");
		tmpMount = fixture.MakeDir("mnt/tmp");
		usbDiskMount = fixture.MakeDir("mnt/usbdisk");
		// A fixed disk, a removable USB stick's partition, a CD drive, a USB
		// disk that says it is not removable, and a RAM file system.
		fixture.AddBlockDevice(8, 0, "pci0/ata1/block/sda", "0");
		fixture.AddBlockDevice(8, 16, "pci0/usb1/1-1/block/sdb", "1");
		// The partition has no removable file of its own. Its answer has to come from the
		// directory above, sdb, which says "1".
		fixture.AddBlockDevice(8, 17, "pci0/usb1/1-1/block/sdb/sdb1", nullptr, true);
		fixture.AddBlockDevice(11, 0, "pci0/ata2/block/sr0", "1");
		// The flag says "0", yet the volume is expected to be removable: only the USB part of the
		// device path tells it from the fixed disk.
		fixture.AddBlockDevice(8, 32, "pci0/usb2/2-1/block/sdc", "0");
		// The mount table separates fields with spaces, so a space inside a path is written as the
		// octal escape \040.
		std::string usbEscaped = fixture.dir.Path() + "/mnt/USB\\040STICK";
		fixture.WriteTable(
		    // The bind mount of a subdirectory comes first; the volume's
		    // root is still the mount of the file system's root.
		    MountTableFixture::Line(20, 8, 0, "/sub", subMount, "rw", "ext4", "/dev/sda") +
		    MountTableFixture::Line(21, 8, 0, "/", rootMount, "rw,relatime", "ext4", "/dev/sda") +
		    "this line is not a mount\n" +
		    MountTableFixture::Line(22, 8, 17, "/", usbEscaped, "rw", "vfat", "/dev/sdb1") +
		    MountTableFixture::Line(23, 11, 0, "/", cdMount, "ro", "cdda", "/dev/sr0") +
		    MountTableFixture::Line(24, 0, 50, "/", tmpMount, "rw", "tmpfs", "tmpfs") +
		    MountTableFixture::Line(25, 8, 32, "/", usbDiskMount, "rw", "ext4", "/dev/sdc"));
	}
};

// Goes from volume to directory to entry to path. A volume without a root gives an empty string,
// which matches none of the expected mount points.
std::string RootPath(const BVolume& volume)
{
	BDirectory root;
	if (volume.GetRootDirectory(&root) != B_OK)
		return "";
	BEntry entry;
	root.GetEntry(&entry);
	BPath path;
	entry.GetPath(&path);
	return path.Path() != nullptr ? path.Path() : "";
}

} // namespace

TEST(VolumeRoster, ListsEachMountedDeviceOnceWithItsRootAndRemovability)
{
	Layout layout;
	BVolumeRoster roster;
	BVolume volume;
	// Keyed by device, the map would hide a volume listed twice, so the calls are counted
	// separately.
	std::map<dev_t, std::pair<std::string, bool>> seen;
	int count = 0;
	while (roster.GetNextVolume(&volume) == B_OK) {
		count++;
		seen[volume.Device()] = {RootPath(volume), volume.IsRemovable()};
	}
	// Six valid lines, two of them for 8:0, make five volumes.
	EXPECT_EQ(count, 5 + 0) << "the bind mount is the same volume; the bad line is skipped";
	EXPECT_EQ(seen.size(), 5u);
	struct Expect {
		unsigned major, minor;
		std::string root;
		bool removable;
	} table[] = {
	    {8, 0, layout.rootMount, false},    {8, 17, layout.usbMount, true},
	    {11, 0, layout.cdMount, true},      {0, 50, layout.tmpMount, false},
	    {8, 32, layout.usbDiskMount, true},
	};
	for (const Expect& e : table) {
		SCOPED_TRACE(e.root);
		auto it = seen.find(makedev(e.major, e.minor));
		ASSERT_NE(it, seen.end());
		// For 8:0 this must be the mount of "/", although the line for "/sub" stands before it in
		// the table.
		EXPECT_EQ(it->second.first, e.root);
		EXPECT_EQ(it->second.second, e.removable);
	}
	// The loop already ran into the end once; asking again must neither wrap round nor change the
	// answer.
	EXPECT_EQ(roster.GetNextVolume(&volume), B_BAD_VALUE) << "stays at the end";

	roster.Rewind();
	ASSERT_EQ(roster.GetNextVolume(&volume), B_OK);
	EXPECT_EQ(volume.Device(), makedev(8, 0)) << "Rewind starts again";
}

TEST(Volume, FileSystemInfoNamesAndDevices)
{
	Layout layout;
	fs_info info;
	ASSERT_EQ(fs_stat_dev(makedev(11, 0), &info), 0);
	EXPECT_STREQ(info.fsh_name, "cdda");
	EXPECT_STREQ(info.device_name, "/dev/sr0");
	// The volume name is the last component of the mount point, mnt/AudioCD.
	EXPECT_STREQ(info.volume_name, "AudioCD");
	EXPECT_NE(info.flags & B_FS_IS_REMOVABLE, 0u);
	// Comes from the "ro" option in the table; the directory itself is writable, as the track
	// written below shows.
	EXPECT_NE(info.flags & B_FS_IS_READONLY, 0u);

	ASSERT_EQ(fs_stat_dev(makedev(8, 17), &info), 0);
	EXPECT_STREQ(info.fsh_name, "vfat");
	EXPECT_STREQ(info.volume_name, "USB STICK") << "escaped space in the mount point";

	ASSERT_EQ(fs_stat_dev(makedev(8, 0), &info), 0);
	EXPECT_STREQ(info.fsh_name, "ext4");
	EXPECT_EQ(info.flags & B_FS_IS_REMOVABLE, 0u);
	EXPECT_EQ(info.flags & B_FS_IS_READONLY, 0u);
	struct stat st;
	ASSERT_EQ(stat(layout.rootMount.c_str(), &st), 0);
	// The root is given as the inode number of the mount point's directory.
	EXPECT_EQ(info.root, st.st_ino);

	// Cleared first so that a value left by an earlier call cannot pass for ENODEV.
	errno = 0;
	EXPECT_EQ(fs_stat_dev(makedev(9, 9), &info), -1);
	EXPECT_EQ(errno, ENODEV);
	EXPECT_EQ(fs_stat_dev(makedev(8, 0), nullptr), -1);

	std::string track = layout.cdMount + "/wav/Track 01.wav";
	WriteFile(track, "RIFF");
	// Nothing is really mounted here: the directories all belong to the temporary directory. The
	// device must therefore be found by matching the path against the table's mount points, not by
	// stat().
	EXPECT_EQ(dev_for_path(track.c_str()), makedev(11, 0));
	// A trailing slash must not spoil the match.
	EXPECT_EQ(dev_for_path((layout.usbMount + "/").c_str()), makedev(8, 17));
	// A path that does not exist gives -1.
	EXPECT_EQ(dev_for_path((layout.fixture.dir.Path() + "/missing").c_str()),
	          static_cast<dev_t>(-1));

	std::set<dev_t> listed;
	int32 cookie = 0;
	// The cookie keeps the position between calls and must start at 0; -1 ends the list.
	for (dev_t dev; (dev = next_dev(&cookie)) != static_cast<dev_t>(-1);)
		listed.insert(dev);
	EXPECT_EQ(listed.size(), 5u);
}

TEST(Volume, SetToNamesAndCopies)
{
	Layout layout;
	BVolume volume;
	EXPECT_EQ(volume.InitCheck(), B_NO_INIT);
	EXPECT_EQ(volume.Device(), static_cast<dev_t>(-1));
	EXPECT_FALSE(volume.IsRemovable());
	BDirectory root;
	EXPECT_NE(volume.GetRootDirectory(&root), B_OK);

	// A failed SetTo() leaves the volume unset, as the next line checks.
	EXPECT_EQ(volume.SetTo(makedev(7, 7)), B_ENTRY_NOT_FOUND) << "not mounted";
	EXPECT_EQ(volume.Device(), static_cast<dev_t>(-1));

	ASSERT_EQ(volume.SetTo(makedev(8, 17)), B_OK);
	char name[B_FILE_NAME_LENGTH];
	ASSERT_EQ(volume.GetName(name), B_OK);
	EXPECT_STREQ(name, "USB STICK");
	BVolume copy = volume;
	EXPECT_EQ(copy, volume);
	EXPECT_EQ(copy.Device(), makedev(8, 17));
	EXPECT_TRUE(copy.IsRemovable());
	EXPECT_EQ(RootPath(copy), layout.usbMount);

	// Unmounted meanwhile: the copy's questions fail instead of answering
	// from stale data.
	layout.fixture.WriteTable(
	    MountTableFixture::Line(21, 8, 0, "/", layout.rootMount, "rw", "ext4", "/dev/sda"));
	// The copy still holds 8:17, but that device has left the table, so each question has to look
	// there again.
	EXPECT_FALSE(copy.IsRemovable());
	EXPECT_NE(copy.GetName(name), B_OK);
	EXPECT_NE(copy.GetRootDirectory(&root), B_OK);

	// A device number that came through a message's int32 field.
	dev_t large = makedev(0, 600000);
	layout.fixture.WriteTable(
	    MountTableFixture::Line(30, 0, 600000, "/", layout.tmpMount, "rw", "tmpfs", "tmpfs"));
	int32 field = static_cast<int32>(large);
	ASSERT_LT(field, 0);
	BVolume fromMessage;
	// Widening the negative field to dev_t extends its sign and sets the upper bits. SetTo() must
	// still find the device, and Device() must return the number without them.
	ASSERT_EQ(fromMessage.SetTo(field), B_OK);
	EXPECT_EQ(fromMessage.Device(), large);

	BVolumeRoster roster;
	BVolume boot;
	// The boot volume is the one mounted at "/". The layout's own mounts all lie below the
	// fixture's directory, so the table is replaced by one that has such a line.
	layout.fixture.WriteTable(
	    MountTableFixture::Line(1, 8, 1, "/", "/", "rw", "ext4", "/dev/sda1"));
	ASSERT_EQ(roster.GetBootVolume(&boot), B_OK);
	EXPECT_EQ(boot.Device(), makedev(8, 1));
	ASSERT_EQ(boot.GetName(name), B_OK);
	// The path "/" has no last component to serve as a name, so the whole path is used.
	EXPECT_STREQ(name, "/");
}

TEST(Volume, RealMountTableHasTheRootVolume)
{
	// Makes the roster read the system's own table and sysfs, even if the variables were set from
	// outside.
	unsetenv("CANTOBOX_MOUNTINFO");
	unsetenv("CANTOBOX_SYSFS");
	BVolumeRoster roster;
	BVolume boot;
	ASSERT_EQ(roster.GetBootVolume(&boot), B_OK);
	struct stat st;
	ASSERT_EQ(stat("/", &st), 0);
	// The number read from the mount table must agree with the one stat() reports.
	EXPECT_EQ(boot.Device(), st.st_dev);
	fs_info info;
	ASSERT_EQ(fs_stat_dev(boot.Device(), &info), 0);
	EXPECT_STRNE(info.fsh_name, "");
	EXPECT_EQ(RootPath(boot), "/");
}

TEST(Directory, ReportsLinksWithoutFollowingThem)
{
	cantobox_test::TempDir dir;
	std::string sub = dir.File("sub");
	mkdir(sub.c_str(), 0755);
	WriteFile(sub + "/song.wav", "x");
	// Anyone following this link while walking the tree would come back to sub and go round for
	// ever.
	symlink(dir.Path().c_str(), (sub + "/up").c_str()); // to an ancestor
	symlink("song.wav", (sub + "/alias.wav").c_str());
	symlink("nowhere", (sub + "/dangling").c_str());

	BDirectory directory(sub.c_str());
	ASSERT_EQ(directory.InitCheck(), B_OK);
	std::map<std::string, std::pair<bool, bool>> kinds; // link, directory
	BEntry entry;
	// With false, the entry stays the link itself and is not resolved to its target.
	while (directory.GetNextEntry(&entry, false) == B_OK) {
		char name[B_FILE_NAME_LENGTH];
		ASSERT_EQ(entry.GetName(name), B_OK);
		kinds[name] = {entry.IsSymLink(), entry.IsDirectory()};
		BPath path;
		ASSERT_EQ(entry.GetPath(&path), B_OK);
		EXPECT_EQ(std::string(path.Path()), sub + "/" + name) << "the link's own path";
	}
	// The file and the three links; "." and ".." are not returned.
	ASSERT_EQ(kinds.size(), 4u);
	EXPECT_EQ(kinds["song.wav"], std::make_pair(false, false));
	// Its target is a directory, but the entry answers for the link, so a recursive walk does not
	// descend.
	EXPECT_EQ(kinds["up"], std::make_pair(true, false));
	EXPECT_EQ(kinds["alias.wav"], std::make_pair(true, false));
	// A link whose target is missing must still be listed.
	EXPECT_EQ(kinds["dangling"], std::make_pair(true, false));
	BDirectory throughLink;
	BEntry up((sub + "/up").c_str(), false);
	EXPECT_EQ(throughLink.SetTo(&up), B_OK) << "a link to a directory can be opened as one";
}
