// Mount watching: B_NODE_MONITOR messages for mounts and unmounts, from a
// mount table file the test changes and, where the test may mount, from the
// kernel's own table.
#include <Messenger.h>
#include <NodeMonitor.h>
#include <VolumeRoster.h>

#include "mount_recorder.h"
#include "volume_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <sys/mount.h>
#include <thread>

namespace {

// Runs a recorder looper for one test and keeps the journal it writes to. The looper is a raw
// pointer because a BLooper deletes itself in Quit(); the shared journal stays readable from the
// test.
struct Watching {
	std::shared_ptr<MountJournal> journal = std::make_shared<MountJournal>();
	MountRecorder* looper = new MountRecorder(journal);
	BMessenger target;

	Watching()
	{
		looper->Run();
		target = BMessenger(looper);
	}
	~Watching()
	{
		// Ends the watch before the looper goes. The result is ignored, since a test may have
		// stopped watching already or never begun.
		stop_watching(target);
		// Quit() must be called with the looper locked.
		if (looper->Lock())
			looper->Quit();
	}
};

} // namespace

TEST(MountWatching, ReportsMountsAndUnmountsOfTheTable)
{
	MountTableFixture fixture;
	std::string root = fixture.MakeDir("root"), stick = fixture.MakeDir("stick"),
	            card = fixture.MakeDir("card");
	std::string rootLine = MountTableFixture::Line(1, 8, 0, "/", root, "rw", "ext4", "/dev/sda");
	// The root is in the table before the watch begins, so it is the baseline and brings no
	// message of its own: the first event expected below is for 8:17.
	fixture.WriteTable(rootLine);

	Watching watching;
	ASSERT_EQ(watch_node(nullptr, B_WATCH_MOUNT, watching.target), B_OK);
	ASSERT_EQ(watch_node(nullptr, B_WATCH_MOUNT, watching.target), B_OK) << "twice is once";

	// Two volumes at once, mounted on the first; then one goes.
	std::string stickLine = "2 1 8:17 / " + stick + " rw - vfat /dev/sdb1 rw\n";
	// The second field is the parent's id, here 1 for the root line, which is why the events name
	// 8:0 as the device mounted on. Unlike Line(), these lines carry no optional "shared:1" field
	// before the dash.
	std::string cardLine = "3 1 179:1 / " + card + " rw - vfat /dev/mmcblk0p1 rw\n";
	fixture.WriteTable(rootLine + stickLine + cardLine);
	// The count runs from the start of the journal. Waiting between writes matters: if the next
	// table replaced this one before it was read, the stick could come and go unnoticed.
	ASSERT_TRUE(watching.journal->WaitFor(2));
	fixture.WriteTable(rootLine + cardLine);
	ASSERT_TRUE(watching.journal->WaitFor(3));
	// Rewritten unchanged: nothing to tell.
	fixture.WriteTable(rootLine + cardLine);
	cantobox_test::WriteFile(fixture.dir.File("unrelated"), "x");
	// An empty table unmounts the two volumes left, root and card, which brings the total from 3
	// to 5. A message for the unchanged rewrite or the unrelated file would upset that count or
	// the order below.
	fixture.WriteTable("");
	ASSERT_TRUE(watching.journal->WaitFor(5));

	std::vector<MountEvent> events = watching.journal->Events();
	ASSERT_EQ(events.size(), 5u);
	EXPECT_EQ(events[0], Mounted(makedev(8, 17), makedev(8, 0)));
	EXPECT_EQ(events[1], Mounted(makedev(179, 1), makedev(8, 0)));
	EXPECT_EQ(events[2], Unmounted(makedev(8, 17)));
	EXPECT_EQ(events[3], Unmounted(makedev(8, 0)));
	EXPECT_EQ(events[4], Unmounted(makedev(179, 1)));

	// After stop_watching nothing more arrives.
	ASSERT_EQ(stop_watching(watching.target), B_OK);
	EXPECT_EQ(stop_watching(watching.target), B_BAD_VALUE) << "not watched any more";
	fixture.WriteTable(rootLine);
	// The absence of a message cannot be waited for, so a stray one gets 200 ms to arrive. Still
	// watched, the root's return would have been a sixth event.
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	EXPECT_EQ(watching.journal->Events().size(), 5u);
}

TEST(MountWatching, EveryTargetHearsAndAQuitTargetIsDropped)
{
	MountTableFixture fixture;
	std::string root = fixture.MakeDir("root"), stick = fixture.MakeDir("stick");
	std::string rootLine = MountTableFixture::Line(1, 8, 0, "/", root, "rw", "ext4", "/dev/sda");
	fixture.WriteTable(rootLine);

	Watching first, second;
	auto* quitter = new MountRecorder(std::make_shared<MountJournal>());
	quitter->Run();
	BMessenger gone(quitter);
	ASSERT_EQ(watch_node(nullptr, B_WATCH_MOUNT, gone), B_OK);
	// Besides a messenger, a watch can be started with a handler and its looper, or through the
	// roster as for the second target.
	ASSERT_EQ(watch_node(nullptr, B_WATCH_MOUNT, first.looper, first.looper), B_OK);
	BVolumeRoster roster;
	ASSERT_EQ(roster.StartWatching(second.target), B_OK);
	ASSERT_TRUE(quitter->Lock());
	// Quits while still registered, so the next table change finds a target that no longer exists.
	// That must not keep the message from the other two.
	quitter->Quit();

	fixture.WriteTable(rootLine + MountTableFixture::Line(2, 8, 17, "/", stick, "rw", "vfat", "x"));
	ASSERT_TRUE(first.journal->WaitFor(1));
	ASSERT_TRUE(second.journal->WaitFor(1));
	EXPECT_EQ(first.journal->Events()[0], Mounted(makedev(8, 17), makedev(8, 0)));
	EXPECT_EQ(second.journal->Events()[0], Mounted(makedev(8, 17), makedev(8, 0)));
	EXPECT_EQ(stop_watching(gone), B_BAD_VALUE) << "dropped when its looper was gone";

	roster.StopWatching();
	fixture.WriteTable(rootLine);
	// The first target's second event shows that the change was noticed, so the second target's
	// silence afterwards means something.
	ASSERT_TRUE(first.journal->WaitFor(2));
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
	EXPECT_EQ(second.journal->Events().size(), 1u) << "the roster stopped watching";
}

TEST(MountWatching, RefusesNodeWatching)
{
	Watching watching;
	node_ref node(1, 2);
	// The target is a working one, so the refusal is due to the node.
	EXPECT_EQ(watch_node(&node, B_WATCH_NAME, watching.target), B_UNSUPPORTED);
	EXPECT_EQ(watch_node(nullptr, B_WATCH_MOUNT, BMessenger()), B_BAD_VALUE);
	EXPECT_EQ(watch_node(nullptr, 0x4000, watching.target), B_BAD_VALUE);
}

TEST(MountWatching, SeesARealTmpfsMount)
{
	unsetenv("CANTOBOX_MOUNTINFO");
	cantobox_test::TempDir dir;
	std::string point = dir.File("mnt");
	mkdir(point.c_str(), 0755);
	Watching watching;
	ASSERT_EQ(watch_node(nullptr, B_WATCH_MOUNT, watching.target), B_OK);
	// Mounting needs privileges that many test runs lack. The watch is already on, so the mount
	// itself is reported.
	if (mount("cantobox-test", point.c_str(), "tmpfs", 0, "size=1m") != 0) {
		GTEST_SKIP() << "cannot mount a tmpfs here: " << strerror(errno);
	}
	// Unmounts once, either through Now() or when a failed assertion leaves the test early. Being
	// declared after the directory and the watch, it is destroyed before them.
	struct Unmount {
		std::string point;
		bool done = false;
		void Now()
		{
			if (!done)
				umount2(point.c_str(), MNT_DETACH);
			done = true;
		}
		~Unmount() { Now(); }
	} unmount{point};
	struct stat st;
	// Taken after mounting, so st_dev is the number of the tmpfs and not of the directory beneath
	// it.
	ASSERT_EQ(stat(point.c_str(), &st), 0);
	// Other programs may mount and unmount meanwhile: look for ours.
	auto ours = [&](const MountEvent& event) {
		// A mount carries its device in newDevice, an unmount in device. The cast narrows st_dev
		// to the int32 the events hold.
		return event.opcode == B_DEVICE_MOUNTED ? event.newDevice == static_cast<int32>(st.st_dev)
		                                        : event.device == static_cast<int32>(st.st_dev);
	};
	// WaitFor() counts everybody's events, so the total waited for grows by one each round until
	// enough of them are ours. If another program's mount comes second, round 2 still finds one of
	// ours and round 3 waits for a further event.
	auto waitForOurs = [&](size_t count) {
		for (size_t seen = 1; seen < 100; seen++) {
			if (!watching.journal->WaitFor(seen))
				return false;
			std::vector<MountEvent> events = watching.journal->Events();
			if (static_cast<size_t>(std::count_if(events.begin(), events.end(), ours)) >= count)
				return true;
		}
		return false;
	};
	// The result is kept and checked only after unmounting, so the unmount does not depend on it.
	bool arrived = waitForOurs(1);
	unmount.Now();
	ASSERT_TRUE(arrived);
	ASSERT_TRUE(waitForOurs(2));
	std::vector<MountEvent> events;
	for (const MountEvent& event : watching.journal->Events())
		if (ours(event))
			events.push_back(event);
	ASSERT_EQ(events.size(), 2u);
	EXPECT_EQ(events[0].opcode, B_DEVICE_MOUNTED);
	EXPECT_EQ(events[1], Unmounted(st.st_dev));
}
