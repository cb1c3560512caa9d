// Audio discs presented as "cdda" volumes, from CUE/BIN images made here:
// the volume, its track files and their samples, and the mount messages.
#include <AudioCD.h>
#include <Directory.h>
#include <Entry.h>
#include <MediaFile.h>
#include <MediaTrack.h>
#include <Path.h>
#include <Volume.h>
#include <VolumeRoster.h>
#include <fs_info.h>

#include "disc_image.h"
#include "mount_recorder.h"
#include "volume_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using cantobox_test::ReadFile;
using cantobox_test::WriteFile;

namespace {

std::vector<std::string> Names(const std::string& directory)
{
	std::vector<std::string> names;
	BDirectory dir(directory.c_str());
	BEntry entry;
	while (dir.GetNextEntry(&entry) == B_OK) {
		char name[B_FILE_NAME_LENGTH];
		entry.GetName(name);
		names.push_back(name);
	}
	std::sort(names.begin(), names.end());
	return names;
}

uint32_t LE32(const std::string& bytes, size_t at)
{
	return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8 |
	       static_cast<uint8_t>(bytes[at + 2]) << 16 |
	       static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

} // namespace

TEST(AudioCD, DiscImageBecomesACddaVolumeWithEveryTrackAsWav)
{
	MountTableFixture fixture; // an empty table: only the disc is mounted
	std::vector<int> sectors = {160, 75, 262};
	DiscImage image = MakeDiscImage(fixture.dir.Path(), sectors);

	auto journal = std::make_shared<MountJournal>();
	auto* looper = new MountRecorder(journal);
	looper->Run();
	BMessenger target(looper);
	ASSERT_EQ(watch_node(nullptr, B_WATCH_MOUNT, target), B_OK);

	dev_t device = 0;
	ASSERT_EQ(BPrivate::InsertAudioDiscImage(image.cue.c_str(), &device), B_OK);
	ASSERT_TRUE(journal->WaitFor(1));
	EXPECT_EQ(journal->Events()[0].opcode, B_DEVICE_MOUNTED);
	EXPECT_EQ(journal->Events()[0].newDevice, static_cast<int32>(device));

	BVolumeRoster roster;
	BVolume volume;
	ASSERT_EQ(roster.GetNextVolume(&volume), B_OK);
	EXPECT_EQ(volume.Device(), device);
	EXPECT_TRUE(volume.IsRemovable());
	EXPECT_TRUE(volume.IsReadOnly());
	char name[B_FILE_NAME_LENGTH];
	ASSERT_EQ(volume.GetName(name), B_OK);
	EXPECT_STREQ(name, "Audio CD");
	fs_info info;
	ASSERT_EQ(fs_stat_dev(device, &info), 0);
	EXPECT_STREQ(info.fsh_name, "cdda");
	EXPECT_EQ(info.device_name, image.cue);

	BDirectory root;
	ASSERT_EQ(volume.GetRootDirectory(&root), B_OK);
	BEntry rootEntry;
	root.GetEntry(&rootEntry);
	BPath rootPath;
	rootEntry.GetPath(&rootPath);
	std::string mount = rootPath.Path();
	EXPECT_EQ(dev_for_path((mount + "/wav/Track 02.wav").c_str()), device);
	EXPECT_EQ(Names(mount), (std::vector<std::string>{"cdda", "wav"}));
	EXPECT_EQ(Names(mount + "/cdda"),
	          (std::vector<std::string>{"Track 01.cdda", "Track 02.cdda", "Track 03.cdda"}));
	ASSERT_EQ(Names(mount + "/wav"),
	          (std::vector<std::string>{"Track 01.wav", "Track 02.wav", "Track 03.wav"}));

	for (size_t t = 0; t < sectors.size(); t++) {
		SCOPED_TRACE(t + 1);
		char file[48];
		std::snprintf(file, sizeof file, "/wav/Track %02zu.wav", t + 1);
		std::string wav = ReadFile(mount + file);
		const std::vector<int16_t>& samples = image.tracks[t];
		ASSERT_EQ(wav.size(), 44 + samples.size() * 2);
		EXPECT_EQ(wav.substr(0, 4), "RIFF");
		EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
		EXPECT_EQ(LE32(wav, 24), 44100u);
		EXPECT_EQ(LE32(wav, 40), samples.size() * 2);
		size_t differing = 0;
		for (size_t i = 0; i < samples.size(); i++) {
			int16_t got = static_cast<int16_t>(static_cast<uint8_t>(wav[44 + 2 * i]) |
			                                   static_cast<uint8_t>(wav[45 + 2 * i]) << 8);
			differing += got != samples[i];
		}
		EXPECT_EQ(differing, 0u) << "the samples put on the disc";

		// The media kit reads it as any WAV file, with the track's length.
		BEntry entry((mount + file).c_str());
		entry_ref ref;
		ASSERT_EQ(entry.GetRef(&ref), B_OK);
		BMediaFile media(&ref);
		ASSERT_EQ(media.InitCheck(), B_OK);
		ASSERT_EQ(media.CountTracks(), 1);
		bigtime_t expected = static_cast<bigtime_t>(sectors[t]) * 588 * 1000000 / 44100;
		EXPECT_NEAR(media.TrackAt(0)->Duration(), expected, 1000);
	}

	ASSERT_EQ(BPrivate::EjectAudioDisc(device), B_OK);
	ASSERT_TRUE(journal->WaitFor(2));
	EXPECT_EQ(journal->Events()[1], Unmounted(device));
	EXPECT_NE(volume.SetTo(device), B_OK);
	struct stat st;
	EXPECT_NE(stat(mount.c_str(), &st), 0) << "the tracks are removed with the disc";
	EXPECT_EQ(BPrivate::EjectAudioDisc(device), B_ENTRY_NOT_FOUND);

	stop_watching(target);
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
}

TEST(AudioCD, ImagesWithoutAudioAreRefused)
{
	cantobox_test::TempDir dir;
	dev_t device = 0;
	EXPECT_NE(BPrivate::InsertAudioDiscImage(dir.File("missing.cue").c_str(), &device), B_OK);
	WriteFile(dir.File("junk.cue"), "this is not a cue sheet\n\x01\x02");
	EXPECT_NE(BPrivate::InsertAudioDiscImage(dir.File("junk.cue").c_str(), &device), B_OK);
	WriteFile(dir.File("data.bin"), std::string(2352 * 300, '\0'));
	WriteFile(dir.File("data.cue"),
	          "FILE \"data.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
	EXPECT_EQ(BPrivate::InsertAudioDiscImage(dir.File("data.cue").c_str(), &device), B_BAD_VALUE);
	EXPECT_EQ(BPrivate::InsertAudioDiscImage(nullptr, &device), B_BAD_VALUE);
	BVolumeRoster roster;
	BVolume volume;
	while (roster.GetNextVolume(&volume) == B_OK) {
		fs_info info;
		ASSERT_EQ(fs_stat_dev(volume.Device(), &info), 0);
		EXPECT_STRNE(info.fsh_name, "cdda") << "nothing was presented";
	}
}

namespace {

// The samples of a presented track file, after its 44-byte header.
std::vector<int16_t> WavSamples(const std::string& path)
{
	std::string bytes = ReadFile(path);
	std::vector<int16_t> samples;
	for (size_t i = 44; i + 1 < bytes.size(); i += 2)
		samples.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
		                                       static_cast<uint8_t>(bytes[i + 1]) << 8));
	return samples;
}

std::string MountPoint(dev_t device)
{
	BVolume volume(device);
	BDirectory root;
	BEntry entry;
	BPath path;
	if (volume.GetRootDirectory(&root) != B_OK || root.GetEntry(&entry) != B_OK ||
	    entry.GetPath(&path) != B_OK)
		return "";
	return path.Path();
}

} // namespace

TEST(AudioCD, AnImageDriveMountsAndUnmountsAsDiscsComeAndGo)
{
	MountTableFixture fixture;
	std::string driveDir = fixture.MakeDir("drive");
	std::string drive = driveDir + "/disc.cue";
	std::string staging = fixture.MakeDir("staging");
	DiscImage first = MakeDiscImage(staging, {100, 50}, "a", 1);
	DiscImage second = MakeDiscImage(staging, {30, 30, 30}, "b", 2);
	// A disc goes in: its data first, then its cue sheet, renamed into place.
	auto insert = [&](const char* name) {
		std::string bin = std::string("/") + name + ".bin";
		WriteFile(driveDir + bin, ReadFile(staging + bin));
		ASSERT_EQ(rename((staging + "/" + name + ".cue").c_str(), drive.c_str()), 0);
	};
	setenv("CANTOBOX_CD_DRIVES", drive.c_str(), 1);

	auto journal = std::make_shared<MountJournal>();
	auto* looper = new MountRecorder(journal);
	looper->Run();
	BMessenger target(looper);
	ASSERT_EQ(watch_node(nullptr, B_WATCH_MOUNT, target), B_OK);

	insert("a");
	ASSERT_TRUE(journal->WaitFor(1, 20000));
	MountEvent in = journal->Events()[0];
	ASSERT_EQ(in.opcode, B_DEVICE_MOUNTED);
	dev_t firstDevice = static_cast<dev_t>(in.newDevice);
	fs_info info;
	ASSERT_EQ(fs_stat_dev(firstDevice, &info), 0);
	EXPECT_STREQ(info.fsh_name, "cdda");
	EXPECT_EQ(info.device_name, drive);
	std::string mount = MountPoint(firstDevice);
	ASSERT_FALSE(mount.empty());
	EXPECT_EQ(Names(mount + "/wav"), (std::vector<std::string>{"Track 01.wav", "Track 02.wav"}));
	EXPECT_TRUE(WavSamples(mount + "/wav/Track 02.wav") == first.tracks[1]);

	// Ejected: the volume and its files go.
	ASSERT_EQ(unlink(drive.c_str()), 0);
	ASSERT_TRUE(journal->WaitFor(2, 20000));
	EXPECT_EQ(journal->Events()[1], Unmounted(firstDevice));
	struct stat st;
	EXPECT_NE(stat(mount.c_str(), &st), 0);

	// Another disc, then a third swapped in without an eject between.
	insert("b");
	ASSERT_TRUE(journal->WaitFor(3, 20000));
	MountEvent again = journal->Events()[2];
	ASSERT_EQ(again.opcode, B_DEVICE_MOUNTED);
	EXPECT_NE(static_cast<dev_t>(again.newDevice), firstDevice);
	mount = MountPoint(static_cast<dev_t>(again.newDevice));
	EXPECT_EQ(Names(mount + "/wav").size(), 3u);
	EXPECT_TRUE(WavSamples(mount + "/wav/Track 03.wav") == second.tracks[2]);

	DiscImage third = MakeDiscImage(staging, {40}, "c", 3);
	insert("c");
	ASSERT_TRUE(journal->WaitFor(5, 20000));
	std::vector<MountEvent> events = journal->Events();
	EXPECT_EQ(events[3], Unmounted(static_cast<dev_t>(again.newDevice)));
	ASSERT_EQ(events[4].opcode, B_DEVICE_MOUNTED);
	mount = MountPoint(static_cast<dev_t>(events[4].newDevice));
	EXPECT_TRUE(WavSamples(mount + "/wav/Track 01.wav") == third.tracks[0]);

	stop_watching(target);
	unsetenv("CANTOBOX_CD_DRIVES");
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
	// Left in the drive: still presented after watching stopped, until
	// ejected by hand.
	EXPECT_EQ(BPrivate::EjectAudioDisc(static_cast<dev_t>(events[4].newDevice)), B_OK);
}

TEST(AudioCD, TrackFilesKeepTheDiscsTrackNumbers)
{
	MountTableFixture fixture;
	DiscImage image = MakeDiscImage(fixture.dir.Path(), {40, 50}, "second", 7, 5);
	dev_t device = 0;
	ASSERT_EQ(BPrivate::InsertAudioDiscImage(image.cue.c_str(), &device), B_OK);
	std::string mount = MountPoint(device);
	ASSERT_EQ(Names(mount + "/wav"), (std::vector<std::string>{"Track 05.wav", "Track 06.wav"}));
	EXPECT_TRUE(WavSamples(mount + "/wav/Track 06.wav") == image.tracks[1]);
	EXPECT_EQ(BPrivate::EjectAudioDisc(device), B_OK);
}
