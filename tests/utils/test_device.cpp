// JBXDevice on volumes of a mount table and sysfs tree of the test's own.
#include "jbx_utils_device.h"

#include "../platform/storage/disc_image.h"
#include "../platform/storage/volume_fixture.h"

#include <AudioCD.h>

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

using cantobox_test::WriteFile;

namespace {

// Six mounted volumes for JBXDevice to tell apart. They come in near pairs: sr0 and sda both carry
// cdda, but sda is added with "0" where the others have "1"; the stick and the iPod are both vfat
// on USB, but one has an iTunes database; and sr2 is an audio CD like sr0 whose mount point does
// not exist.
struct Devices {
	MountTableFixture fixture;
	std::string cd, cdfs, fixedCd, stick, ipod, gone;

	Devices()
	{
		cd = fixture.MakeDir("AudioCD");
		cdfs = fixture.MakeDir("cdfs");
		fixedCd = fixture.MakeDir("fixed");
		stick = fixture.MakeDir("stick");
		ipod = fixture.MakeDir("IPOD");
		fixture.MakeDir("IPOD/iPod_Control/iTunes");
		WriteFile(ipod + "/iPod_Control/iTunes/iTunesDB", "db");
		// Just a name: the directory is not created, so the table's last line leads nowhere.
		gone = fixture.dir.Path() + "/not-there";
		fixture.AddBlockDevice(11, 0, "ata/block/sr0", "1");
		fixture.AddBlockDevice(11, 1, "ata/block/sr1", "1");
		fixture.AddBlockDevice(8, 0, "ata/block/sda", "0");
		fixture.AddBlockDevice(8, 16, "usb1/block/sdb", "1");
		fixture.AddBlockDevice(8, 32, "usb2/block/sdc", "1");
		fixture.AddBlockDevice(11, 2, "ata/block/sr2", "1");
		// The major and minor numbers repeat those given to AddBlockDevice() above: 8 and 16 are
		// sdb, mounted on the stick's directory.
		fixture.WriteTable(
		    MountTableFixture::Line(1, 11, 0, "/", cd, "ro", "cdda", "/dev/sr0") +
		    MountTableFixture::Line(2, 11, 1, "/", cdfs, "ro", "cdfs", "/dev/sr1") +
		    MountTableFixture::Line(3, 8, 0, "/", fixedCd, "ro", "cdda", "/dev/sda") +
		    MountTableFixture::Line(4, 8, 16, "/", stick, "rw", "vfat", "/dev/sdb") +
		    MountTableFixture::Line(5, 8, 32, "/", ipod, "rw", "vfat", "/dev/sdc") +
		    MountTableFixture::Line(6, 11, 2, "/", gone, "ro", "cdda", "/dev/sr2"));
	}
};

JBXDevice Examine(unsigned major, unsigned minor)
{
	return JBXDevice(BVolume(makedev(major, minor)));
}

} // namespace

TEST(Device, ClassifiesVolumesByRemovabilityAndFileSystem)
{
	Devices devices;
	// path is the mount point the device should report. It is empty for the fixed disk, for the
	// missing mount point (which still counts as an audio CD) and for a number that is not in the
	// table.
	struct Case {
		unsigned major, minor;
		const char* type;
		std::string path;
	} cases[] = {
	    {11, 0, "AUDIO_CD", devices.cd}, {11, 1, "AUDIO_CD", devices.cdfs},
	    {8, 0, "UNKNOWN", ""},           {8, 16, "UNKNOWN", devices.stick},
	    {8, 32, "iPOD", devices.ipod},   {11, 2, "AUDIO_CD", ""},
	    {9, 9, "UNKNOWN", ""}, // not mounted
	};
	for (const Case& c : cases) {
		// Names the failing case, since the expectations below share their lines between the
		// cases.
		SCOPED_TRACE(c.path + " " + c.type);
		JBXDevice device = Examine(c.major, c.minor);
		EXPECT_EQ(device.type, c.type);
		EXPECT_EQ(std::string(device.path.String()), c.path);
	}
	JBXDevice fixed = Examine(8, 0);
	EXPECT_EQ(fixed.TrackCount(), 0u);
	EXPECT_TRUE(fixed.Tracks().empty());
	JBXDevice missing = Examine(11, 2);
	EXPECT_EQ(missing.TrackCount(), 0u) << "an unreadable mount point has no tracks";
	EXPECT_TRUE(missing.Tracks().empty());
	EXPECT_EQ(Examine(11, 0).volume.Device(), makedev(11, 0)) << "keeps its volume";
}

TEST(Device, AudioCDTracksComeInTrackOrderWhateverTheListingOrder)
{
	Devices devices;
	devices.fixture.MakeDir("AudioCD/cdda");
	devices.fixture.MakeDir("AudioCD/wav");
	std::vector<int> order;
	for (int i = 1; i <= 12; i++)
		order.push_back(i);
	// A fixed seed, so the files are created in the same shuffled order on each run and a failure
	// can be repeated.
	std::mt19937 random(13);
	std::shuffle(order.begin(), order.end(), random);
	for (int track : order) {
		char number[8];
		snprintf(number, sizeof number, "%02d", track);
		WriteFile(devices.cd + "/cdda/Track " + number + ".cdda", "raw");
		WriteFile(devices.cd + "/wav/Track " + number + ".wav", "RIFF");
	}
	// Hidden files in both directories, which must not raise the count above 12.
	WriteFile(devices.cd + "/cdda/.hidden", "");
	WriteFile(devices.cd + "/wav/.directory", "");

	JBXDevice device = Examine(11, 0);
	ASSERT_EQ(device.type, "AUDIO_CD");
	EXPECT_EQ(device.TrackCount(), 12u);
	std::vector<YString> tracks = device.Tracks();
	ASSERT_EQ(tracks.size(), 12u);
	for (int i = 0; i < 12; i++) {
		char expected[32];
		// The tracks are expected from wav, not from cdda, though both hold the same numbers: i =
		// 0 gives "/wav/Track 01.wav".
		snprintf(expected, sizeof expected, "/wav/Track %02d.wav", i + 1);
		EXPECT_EQ(std::string(tracks[i].String()), devices.cd + expected);
	}

	// Numbers compare as numbers, not as text, and unnumbered names go last.
	devices.fixture.MakeDir("cdfs/wav");
	// As text, track-10 and track-100 would sort before track-9.
	for (const char* name :
	     {"track-10.wav", "track-9.wav", "track-100.wav", "notes.txt", "track-1.wav"})
		WriteFile(devices.cdfs + "/wav/" + name, "x");
	std::vector<YString> cdfsTracks = Examine(11, 1).Tracks();
	std::vector<std::string> names;
	// Cuts off the mount point and the five characters of "/wav/", which leaves the bare file
	// name.
	for (const YString& track : cdfsTracks)
		names.push_back(std::string(track.String()).substr(devices.cdfs.size() + 5));
	EXPECT_EQ(names, (std::vector<std::string>{"track-1.wav", "track-9.wav", "track-10.wav",
	                                           "track-100.wav", "notes.txt"}));
}

TEST(Device, APresentedDiscImageIsAnAudioCDWithItsTracks)
{
	MountTableFixture fixture;
	DiscImage image = MakeDiscImage(fixture.dir.Path(), {80, 40, 120, 75});
	dev_t device = 0;
	// Inserting the image fills in the device number, by which JBXDevice then finds the disc like
	// a mounted one.
	ASSERT_EQ(BPrivate::InsertAudioDiscImage(image.cue.c_str(), &device), B_OK);
	JBXDevice cd{BVolume(device)};
	EXPECT_EQ(cd.type, "AUDIO_CD");
	EXPECT_EQ(cd.TrackCount(), 4u);
	std::vector<YString> tracks = cd.Tracks();
	ASSERT_EQ(tracks.size(), 4u);
	for (size_t i = 0; i < tracks.size(); i++) {
		char expected[48];
		snprintf(expected, sizeof expected, "/wav/Track %02zu.wav", i + 1);
		EXPECT_EQ(std::string(tracks[i].String()), std::string(cd.path.String()) + expected);
		struct stat st;
		ASSERT_EQ(stat(tracks[i].String(), &st), 0);
		// A plain WAV header takes 44 bytes and each sample of the track two, so 1000 samples
		// would make 2044 bytes.
		EXPECT_EQ(st.st_size, static_cast<off_t>(44 + image.tracks[i].size() * 2));
	}
	// The device number outlives the disc: after ejecting, the same number must no longer be taken
	// for an audio CD.
	EXPECT_EQ(BPrivate::EjectAudioDisc(device), B_OK);
	EXPECT_EQ(JBXDevice(BVolume(device)).type, "UNKNOWN") << "ejected";
}
