// A looper that records the mount messages reaching it, for the mount
// watching tests.
#ifndef MOUNT_RECORDER_H
#define MOUNT_RECORDER_H

#include <AppDefs.h>
#include <Looper.h>
#include <Message.h>
#include <NodeMonitor.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

// A value of -1 stands for an id the message does not carry. Unmounted() builds its expected event
// with newDevice at -1 for that reason.
struct MountEvent {
	int32 opcode = -1;
	int32 newDevice = -1;
	int32 device = -1;
	bool operator==(const MountEvent& o) const
	{
		return opcode == o.opcode && newDevice == o.newDevice && device == o.device;
	}
};

// Shared by the looper's thread, which appends, and the test's thread, which waits and reads; lock
// guards events for both.
struct MountJournal {
	std::mutex lock;
	std::condition_variable changed;
	std::vector<MountEvent> events;

	// Waits until at least count events came; false after the time limit.
	bool WaitFor(size_t count, int timeoutMs = 5000)
	{
		std::unique_lock<std::mutex> guard(lock);
		// The wait gives up the lock while it sleeps and tests the count first, so events recorded
		// before the call count too.
		return changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
		                        [&] { return events.size() >= count; });
	}
	std::vector<MountEvent> Events()
	{
		// Hands back a copy made under the lock, so a test can index it while the looper goes on
		// appending.
		std::lock_guard<std::mutex> guard(lock);
		return events;
	}
};

class MountRecorder : public BLooper {
public:
	explicit MountRecorder(std::shared_ptr<MountJournal> journal)
	    : BLooper("mount recorder"), fJournal(std::move(journal))
	{
	}
	void MessageReceived(BMessage* message) override
	{
		if (message->what != B_NODE_MONITOR) {
			BLooper::MessageReceived(message);
			return;
		}
		MountEvent event;
		message->FindInt32("opcode", &event.opcode);
		message->FindInt32("new device", &event.newDevice);
		message->FindInt32("device", &event.device);
		std::lock_guard<std::mutex> guard(fJournal->lock);
		fJournal->events.push_back(event);
		fJournal->changed.notify_all();
	}

private:
	// Shared ownership, because Quit() deletes the looper while the test may still read the
	// journal.
	std::shared_ptr<MountJournal> fJournal;
};

// In a mount message "device" is the volume mounted upon, so parent goes there and the new
// volume's id goes into newDevice.
inline MountEvent Mounted(dev_t device, dev_t parent)
{
	return {B_DEVICE_MOUNTED, static_cast<int32>(device), static_cast<int32>(parent)};
}

inline MountEvent Unmounted(dev_t device)
{
	return {B_DEVICE_UNMOUNTED, -1, static_cast<int32>(device)};
}

#endif
