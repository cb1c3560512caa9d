// Audio discs presented as "cdda" volumes, from CUE/BIN images made here:
// the volume, its track files and their samples, and the mount messages.
#include <AudioCD.h>
#include <Directory.h>
#include <Entry.h>
#include <File.h>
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
#include <sys/stat.h>
#include <thread>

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
	// Directory order is unspecified, so the names are sorted to compare with fixed lists.
	std::sort(names.begin(), names.end());
	return names;
}

// A file's bytes as a reader on the platform gets them (BFile); "" when it
// cannot be opened, *status then telling why.
std::string ReadThroughFile(const std::string& path, status_t* status = nullptr)
{
	BFile file(path.c_str(), B_READ_ONLY);
	if (status != nullptr)
		*status = file.InitCheck();
	std::string bytes;
	char buffer[65536];
	ssize_t got;
	// A count of zero or below ends the loop. *status reports only the opening, so a read that
	// fails later shows as fewer bytes.
	while (file.InitCheck() == B_OK && (got = file.Read(buffer, sizeof buffer)) > 0)
		bytes.append(buffer, got);
	return bytes;
}

// Reads a little-endian 32-bit value; at + 3 must lie within bytes. The casts to uint8_t stop
// bytes from 0x80 up being sign-extended: 44 AC 00 00 gives 0x44 | 0xAC00 = 44100.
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
	// Lengths that are not all whole seconds, so the index times need their frame part: the second
	// track starts at sector 160, 00:02:10, and the third at 235, 00:03:10.
	std::vector<int> sectors = {160, 75, 262};
	DiscImage image = MakeDiscImage(fixture.dir.Path(), sectors);

	auto journal = std::make_shared<MountJournal>();
	auto* looper = new MountRecorder(journal);
	looper->Run();
	BMessenger target(looper);
	// Watching starts before the disc goes in, otherwise its mount message could be missed.
	ASSERT_EQ(watch_node(nullptr, B_WATCH_MOUNT, target), B_OK);

	dev_t device = 0;
	ASSERT_EQ(BPrivate::InsertAudioDiscImage(image.cue.c_str(), &device), B_OK);
	// The message arrives on the looper's own thread, so the insert may return before it is
	// recorded.
	ASSERT_TRUE(journal->WaitFor(1));
	EXPECT_EQ(journal->Events()[0].opcode, B_DEVICE_MOUNTED);
	EXPECT_EQ(journal->Events()[0].newDevice, static_cast<int32>(device));

	BVolumeRoster roster;
	BVolume volume;
	// The mount table is empty, so the first volume the roster gives has to be the disc.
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

	// Listed at once, with their headers and sizes, their samples still on
	// the disc.
	for (size_t t = 0; t < sectors.size(); t++) {
		SCOPED_TRACE(t + 1);
		char file[48];
		std::snprintf(file, sizeof file, "/wav/Track %02zu.wav", t + 1);
		struct stat st;
		// These checks must come before the loop that reads the tracks, since reading fills the
		// files. Track 1 should already report 44 + 160 * 588 * 4 = 376364 bytes.
		ASSERT_EQ(stat((mount + file).c_str(), &st), 0);
		EXPECT_EQ(st.st_size, static_cast<off_t>(44 + image.tracks[t].size() * 2));
		// st_blocks counts 512-byte units really allocated. A sparse file with only its header
		// written has its full st_size but few blocks.
		EXPECT_LT(st.st_blocks * 512, st.st_size) << "not read from the disc yet";
		std::string header = ReadFile(mount + file).substr(0, 44);
		EXPECT_EQ(header.substr(0, 4), "RIFF");
		// Offset 40 of a 44-byte WAV header holds the length of the sample data in bytes.
		EXPECT_EQ(LE32(header, 40), image.tracks[t].size() * 2);
	}

	for (size_t t = 0; t < sectors.size(); t++) {
		SCOPED_TRACE(t + 1);
		char file[48];
		std::snprintf(file, sizeof file, "/wav/Track %02zu.wav", t + 1);
		// Track 2 is first read by its decoder, the others by a file.
		std::string wav;
		if (t != 1)
			wav = ReadThroughFile(mount + file);
		const std::vector<int16_t>& samples = image.tracks[t];
		if (t == 1) {
			// Decoded first, in the media block below; the file is whole then.
			BMediaFile probe((mount + file).c_str());
			ASSERT_EQ(probe.CountTracks(), 1);
			media_format format;
			probe.TrackAt(0)->DecodedFormat(&format);
			std::vector<char> buffer(format.u.raw_audio.buffer_size);
			int64 frames = 0;
			// One call for a single buffer has to be enough to make the whole file present; the
			// sample comparison below would show a part still missing.
			EXPECT_EQ(probe.TrackAt(0)->ReadFrames(buffer.data(), &frames), B_OK);
			wav = ReadFile(mount + file);
		}
		ASSERT_EQ(wav.size(), 44 + samples.size() * 2);
		EXPECT_EQ(wav.substr(0, 4), "RIFF");
		EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
		EXPECT_EQ(LE32(wav, 24), 44100u);
		EXPECT_EQ(LE32(wav, 40), samples.size() * 2);
		// Mismatches are counted and checked once, so a bad track gives one failure and not one
		// for each sample.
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
		// 75 sectors are 75 * 588 = 44100 frames, so exactly 1000000 microseconds. The cast comes
		// first because the product for 262 sectors does not fit in 32 bits.
		bigtime_t expected = static_cast<bigtime_t>(sectors[t]) * 588 * 1000000 / 44100;
		EXPECT_NEAR(media.TrackAt(0)->Duration(), expected, 1000);
		media_format format;
		ASSERT_EQ(media.TrackAt(0)->DecodedFormat(&format), B_OK);
		ASSERT_EQ(format.u.raw_audio.format, media_raw_audio_format::B_AUDIO_SHORT);
		std::vector<int16_t> decoded;
		// buffer_size is in bytes and each sample takes two.
		std::vector<int16_t> buffer(format.u.raw_audio.buffer_size / 2);
		int64 frames = 0;
		// The bound ends the test even if the decoder never reports an end.
		for (int guard = 0; guard < 100000; guard++) {
			if (media.TrackAt(0)->ReadFrames(buffer.data(), &frames) != B_OK || frames <= 0)
				break;
			// frames counts stereo frames, so each adds two values.
			decoded.insert(decoded.end(), buffer.begin(), buffer.begin() + frames * 2);
		}
		EXPECT_TRUE(decoded == samples) << "the decoder's samples";
	}

	ASSERT_EQ(BPrivate::EjectAudioDisc(device), B_OK);
	ASSERT_TRUE(journal->WaitFor(2));
	EXPECT_EQ(journal->Events()[1], Unmounted(device));
	// The old id must stop resolving, even through a BVolume that was set to it before.
	EXPECT_NE(volume.SetTo(device), B_OK);
	struct stat st;
	EXPECT_NE(stat(mount.c_str(), &st), 0) << "the tracks are removed with the disc";
	EXPECT_EQ(BPrivate::EjectAudioDisc(device), B_ENTRY_NOT_FOUND);

	// Watching stops before the looper goes, so no message is aimed at a deleted one. Quit() must
	// be called with the looper locked, and it deletes the looper, so there is no delete here.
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
	// 300 whole raw sectors of 2352 bytes, so the sheet and its data agree and the only ground for
	// refusal is that the track is MODE1 data and not audio.
	WriteFile(dir.File("data.bin"), std::string(2352 * 300, '\0'));
	WriteFile(dir.File("data.cue"),
	          "FILE \"data.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
	EXPECT_EQ(BPrivate::InsertAudioDiscImage(dir.File("data.cue").c_str(), &device), B_BAD_VALUE);
	EXPECT_EQ(BPrivate::InsertAudioDiscImage(nullptr, &device), B_BAD_VALUE);
	BVolumeRoster roster;
	BVolume volume;
	// No fixture replaces the mount table here, so other volumes may be listed; the check is only
	// that none of them is a "cdda" one.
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
	std::string bytes = ReadThroughFile(path);
	std::vector<int16_t> samples;
	// Starting at 44 skips the header. A file that cannot be opened, or holds nothing after the
	// header, gives an empty vector, which then differs from the track's samples.
	for (size_t i = 44; i + 1 < bytes.size(); i += 2)
		samples.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
		                                       static_cast<uint8_t>(bytes[i + 1]) << 8));
	return samples;
}

// Finds where a volume is mounted by way of its root directory; "" when any step fails, as for a
// device that is gone.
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

// Expects five messages in order: disc a mounted, a unmounted, b mounted, b unmounted, c mounted.
// Each step waits for the total so far, so the indexes into the journal are fixed.
TEST(AudioCD, AnImageDriveMountsAndUnmountsAsDiscsComeAndGo)
{
	MountTableFixture fixture;
	std::string driveDir = fixture.MakeDir("drive");
	// A drive is the path of a cue sheet: no file there means an empty drive.
	std::string drive = driveDir + "/disc.cue";
	std::string staging = fixture.MakeDir("staging");
	DiscImage first = MakeDiscImage(staging, {100, 50}, "a", 1);
	DiscImage second = MakeDiscImage(staging, {30, 30, 30}, "b", 2);
	// A disc goes in: its data first, then its cue sheet, renamed into place.
	auto insert = [&](const char* name) {
		// The data keeps its own name because the sheet's FILE line refers to it, while the sheet
		// itself becomes disc.cue.
		std::string bin = std::string("/") + name + ".bin";
		WriteFile(driveDir + bin, ReadFile(staging + bin));
		// A rename within one file system shows the sheet whole or not at all, and it replaces a
		// sheet already there, which is how disc c is swapped in.
		ASSERT_EQ(rename((staging + "/" + name + ".cue").c_str(), drive.c_str()), 0);
	};
	// The drive is named while still empty and before watching begins, so the first message can
	// only come from the insert below.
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
	// The volume names the drive's path as its device, not the staging path the sheet was made
	// under.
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
	// The next disc must get a fresh id, so that an id kept from the ejected one cannot refer to
	// it.
	EXPECT_NE(static_cast<dev_t>(again.newDevice), firstDevice);
	mount = MountPoint(static_cast<dev_t>(again.newDevice));
	EXPECT_EQ(Names(mount + "/wav").size(), 3u);
	EXPECT_TRUE(WavSamples(mount + "/wav/Track 03.wav") == second.tracks[2]);

	DiscImage third = MakeDiscImage(staging, {40}, "c", 3);
	insert("c");
	// The swap adds two messages at once to the three before: the old disc's unmount and the new
	// one's mount.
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
	// The last two arguments are the sample seed, 7, and the first track number, 5, so the sheet
	// lists TRACK 05 and TRACK 06.
	DiscImage image = MakeDiscImage(fixture.dir.Path(), {40, 50}, "second", 7, 5);
	dev_t device = 0;
	ASSERT_EQ(BPrivate::InsertAudioDiscImage(image.cue.c_str(), &device), B_OK);
	std::string mount = MountPoint(device);
	ASSERT_EQ(Names(mount + "/wav"), (std::vector<std::string>{"Track 05.wav", "Track 06.wav"}));
	// File names follow the sheet's numbers while image.tracks counts from zero, so Track 06 is
	// entry 1.
	EXPECT_TRUE(WavSamples(mount + "/wav/Track 06.wav") == image.tracks[1]);
	EXPECT_EQ(BPrivate::EjectAudioDisc(device), B_OK);
}

TEST(AudioCD, EjectWhileATrackIsReadLeavesNoFileBehind)
{
	MountTableFixture fixture;
	std::string tmp = fixture.MakeDir("tmp");
	const char* oldTmp = std::getenv("TMPDIR");
	// Copied into a string because the setenv below may invalidate the pointer getenv gave.
	std::string savedTmp = oldTmp != nullptr ? oldTmp : "";
	// A private temporary directory, set before the insert, lets the end of the test check that
	// nothing at all is left in it.
	setenv("TMPDIR", tmp.c_str(), 1);
	// A long first track (about 3 minutes), so that its reading takes a while.
	DiscImage image = MakeDiscImage(fixture.dir.Path(), {14000, 75});
	dev_t device = 0;
	ASSERT_EQ(BPrivate::InsertAudioDiscImage(image.cue.c_str(), &device), B_OK);
	std::string mount = MountPoint(device);
	std::string track = mount + "/wav/Track 01.wav";
	struct stat st;
	ASSERT_EQ(stat(track.c_str(), &st), 0);
	// 14000 * 2352 + 44 = 32928044 bytes, reported before any track is read. As st_size cannot
	// show progress, the wait below looks at allocated blocks and ends once they pass an eighth,
	// about 4.1 MB.
	off_t size = st.st_size;

	// Two readers of the same track: one reads it from the disc, the other
	// waits for it.
	std::vector<status_t> statuses(2, B_NO_INIT);
	// Both vectors have their final size before the threads start, so each thread writes its own
	// element and nothing is reallocated under it.
	std::vector<std::string> contents(2);
	std::vector<std::thread> readers;
	for (int i = 0; i < 2; i++)
		readers.emplace_back([&, i] { contents[i] = ReadThroughFile(track, &statuses[i]); });
	// Ejected once part of the track is there.
	bool started = cantobox_test::WaitUntil(
	    [&] { return stat(track.c_str(), &st) != 0 || st.st_blocks * 512 > size / 8; }, 20000);
	EXPECT_TRUE(started);
	ASSERT_EQ(BPrivate::EjectAudioDisc(device), B_OK);
	// The results may be looked at only after both threads have ended; the joins also show that
	// the eject leaves neither reader stuck.
	for (std::thread& reader : readers)
		reader.join();
	for (int i = 0; i < 2; i++) {
		SCOPED_TRACE(i);
		// Either the eject came first (the usual case) or the whole track
		// was read: never part of it.
		if (statuses[i] == B_OK) {
			EXPECT_EQ(contents[i].size(), static_cast<size_t>(size));
		} else {
			// An interrupted reader must see the failure when opening the file, not a short read
			// later.
			EXPECT_EQ(statuses[i], B_ENTRY_NOT_FOUND);
			EXPECT_TRUE(contents[i].empty());
		}
	}
	EXPECT_NE(stat(mount.c_str(), &st), 0) << "the disc's files are gone";
	EXPECT_TRUE(Names(tmp).empty()) << "nothing is left in the temporary directory";
	// A path that belongs to no presented disc is no error: there is nothing to fetch, so the call
	// succeeds.
	EXPECT_EQ(BPrivate::ReadAudioDiscTrack(track.c_str()), B_OK) << "no longer a disc's track";
	if (oldTmp != nullptr)
		setenv("TMPDIR", savedTmp.c_str(), 1);
	else
		unsetenv("TMPDIR");
}
