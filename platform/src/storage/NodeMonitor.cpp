/*
 * Tells messengers when volumes appear or disappear. watch_node() and stop_watching() add and
 * remove targets on one process-wide MountWatcher, whose thread starts with the first target and
 * is joined when Remove() finds none left. The thread sleeps in poll() on the mount table and on a
 * wake-up pipe, then compares a fresh table with the last one and sends the differences. Only
 * mounts can be watched, not single nodes.
 */
#include <NodeMonitor.h>

#include "AudioDiscs.h"
#include "MountTable.h"

#include <AppDefs.h>
#include <Message.h>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

class MountWatcher {
public:
	MountWatcher()
	{
		// Both ends are non-blocking: Run() empties the pipe until a read finds nothing, and
		// Wake() must not hang on a full one.
		if (pipe2(fWake, O_CLOEXEC | O_NONBLOCK) != 0)
			fWake[0] = fWake[1] = -1;
	}

	status_t Add(const BMessenger& target)
	{
		// Held for the whole call, so that no Remove() can join the thread or close its
		// descriptors while they are being set up. fLock is held only briefly, because the thread
		// needs it too.
		std::lock_guard<std::mutex> control(fControl);
		{
			std::lock_guard<std::mutex> lock(fLock);
			// A target is kept once however often it is added, so a single Remove() ends its
			// watching.
			for (const BMessenger& known : fTargets)
				if (known == target)
					return B_OK;
			fTargets.push_back(target);
			if (fRunning)
				return B_OK;
			fStop = false;
			fRunning = true;
		}
		// Watch first, then take the table: a change in between is seen.
		OpenSources();
		// Filled before the thread exists; after that only the thread touches it, so it needs no
		// lock.
		fKnown = BPrivate::CurrentMounts();
		BPrivate::StartDiscWatching();
		fThread = std::thread(&MountWatcher::Run, this);
		return B_OK;
	}

	status_t Remove(const BMessenger& target)
	{
		std::lock_guard<std::mutex> control(fControl);
		bool found = false;
		{
			std::lock_guard<std::mutex> lock(fLock);
			for (auto it = fTargets.begin(); it != fTargets.end(); ++it)
				if (*it == target) {
					fTargets.erase(it);
					found = true;
					break;
				}
			// Deliver() may already have dropped the last target. A Remove() for an unknown target
			// then still stops the thread, but returns B_BAD_VALUE.
			if (!fTargets.empty() || !fRunning)
				return found ? B_OK : B_BAD_VALUE;
			fStop = true;
		}
		// The stop flag must be set before the wake-up, or the thread could check it too early and
		// sleep again. fLock is released by now, since the thread takes it in Stopping() and
		// joining with it held would deadlock.
		Wake();
		fThread.join();
		CloseSources();
		BPrivate::StopDiscWatching();
		std::lock_guard<std::mutex> lock(fLock);
		fRunning = false;
		return found ? B_OK : B_BAD_VALUE;
	}

	void Wake()
	{
		if (fWake[1] >= 0) {
			char byte = 1;
			ssize_t ignored = write(fWake[1], &byte, 1);
			(void)ignored; // a full pipe already holds a wake-up
		}
	}

private:
	bool Stopping()
	{
		std::lock_guard<std::mutex> lock(fLock);
		return fStop;
	}

	void OpenSources()
	{
		std::string table = BPrivate::MountTablePath();
		// The kernel's table signals a change with POLLPRI; a table file of
		// our own is watched through its directory, so that replacing it by
		// a rename is seen too.
		if (table.compare(0, 6, "/proc/") == 0) {
			fTableFd = open(table.c_str(), O_RDONLY | O_CLOEXEC);
			return;
		}
		fNotifyFd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
		size_t slash = table.rfind('/');
		std::string directory = slash == std::string::npos ? "."
		                        : slash == 0               ? "/"
		                                                   : table.substr(0, slash);
		if (fNotifyFd >= 0 && inotify_add_watch(fNotifyFd, directory.c_str(),
		                                        IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE |
		                                            IN_DELETE | IN_MOVED_FROM) < 0) {
			close(fNotifyFd);
			fNotifyFd = -1;
		}
	}

	void CloseSources()
	{
		if (fTableFd >= 0)
			close(fTableFd);
		if (fNotifyFd >= 0)
			close(fNotifyFd);
		fTableFd = fNotifyFd = -1;
	}

	void Run()
	{
		int tableFd = fTableFd;
		int notifyFd = fNotifyFd;
		while (!Stopping()) {
			struct pollfd fds[3];
			nfds_t count = 0;
			// The pipe is always polled, the others only when open. The wait has no timeout, so
			// stopping relies on the wake-up.
			fds[count++] = {fWake[0], POLLIN, 0};
			if (tableFd >= 0)
				fds[count++] = {tableFd, POLLPRI, 0};
			if (notifyFd >= 0)
				fds[count++] = {notifyFd, POLLIN, 0};
			int ready = poll(fds, count, -1);
			if (ready < 0) {
				if (errno == EINTR)
					continue;
				break;
			}
			char buffer[4096];
			// Unread bytes would make the next poll() return at once. Their content does not
			// matter, as Deliver() compares the whole table, and several wake-ups merge into one
			// comparison.
			while (read(fWake[0], buffer, sizeof buffer) > 0) {
			}
			if (notifyFd >= 0) {
				while (read(notifyFd, buffer, sizeof buffer) > 0) {
				}
			}
			// Checked again because the wake-up may have come from Remove().
			if (Stopping())
				break;
			Deliver();
		}
	}

	// Compares the table with the last one seen and tells every target.
	void Deliver()
	{
		std::vector<BPrivate::MountEntry> now = BPrivate::CurrentMounts();
		std::vector<BMessage> messages;
		// Volumes are matched by device number alone, so one that only moves to another mount
		// point causes no message. Unmounts are queued before mounts.
		for (const BPrivate::MountEntry& old : fKnown) {
			bool still = false;
			for (const BPrivate::MountEntry& entry : now)
				still = still || entry.device == old.device;
			if (!still) {
				BMessage message(B_NODE_MONITOR);
				message.AddInt32("opcode", B_DEVICE_UNMOUNTED);
				// The cast keeps the low 32 bits and may turn the number negative; FindMount()
				// undoes the sign extension when it comes back.
				message.AddInt32("device", static_cast<int32>(old.device));
				messages.push_back(message);
			}
		}
		for (const BPrivate::MountEntry& entry : now) {
			bool known = false;
			for (const BPrivate::MountEntry& old : fKnown)
				known = known || entry.device == old.device;
			if (!known) {
				BMessage message(B_NODE_MONITOR);
				message.AddInt32("opcode", B_DEVICE_MOUNTED);
				message.AddInt32("new device", static_cast<int32>(entry.device));
				message.AddInt32("device", static_cast<int32>(entry.parentDevice));
				struct stat st;
				message.AddInt64("directory", stat(entry.mountPoint.c_str(), &st) == 0
				                                  ? static_cast<int64>(st.st_ino)
				                                  : 0);
				messages.push_back(message);
			}
		}
		// Stored before anything is sent, so a change is reported once even if sending fails.
		fKnown = now;
		if (messages.empty())
			return;
		std::vector<BMessenger> targets;
		{
			// The list is copied so that sending runs without the lock and does not hold up Add()
			// or Remove(). A target removed meanwhile may still get these messages.
			std::lock_guard<std::mutex> lock(fLock);
			targets = fTargets;
		}
		for (const BMessenger& target : targets) {
			bool gone = false;
			// After the first B_BAD_PORT_ID the remaining messages are not sent to this target.
			// Other errors do not drop it.
			for (BMessage& message : messages)
				gone = gone || target.SendMessage(&message) == B_BAD_PORT_ID;
			if (gone) {
				std::lock_guard<std::mutex> lock(fLock);
				// The list may have changed since it was copied, so the target is looked up again.
				for (auto it = fTargets.begin(); it != fTargets.end(); ++it)
					if (*it == target) {
						fTargets.erase(it);
						break;
					}
			}
		}
	}

	std::mutex fControl; // serialises starting and stopping the thread
	std::mutex fLock;    // guards the fields below
	std::vector<BMessenger> fTargets;
	bool fRunning = false;
	bool fStop = false;
	std::thread fThread;
	int fWake[2];
	int fTableFd = -1;                        // the kernel's mount table, polled for POLLPRI
	int fNotifyFd = -1;                       // inotify on a table file's directory
	std::vector<BPrivate::MountEntry> fKnown; // the watcher thread's own
};

// Never destroyed: a thread may still watch while the process exits.
MountWatcher& Watcher()
{
	static MountWatcher* watcher = new MountWatcher;
	return *watcher;
}

} // namespace

namespace BPrivate {

void MountsChanged()
{
	// Only wakes the thread, which does the comparing itself. Without a running thread the byte
	// stays in the pipe and causes one early comparison after the next start.
	Watcher().Wake();
}

} // namespace BPrivate

status_t watch_node(const node_ref* node, uint32 flags, BMessenger target)
{
	// Tested before anything else, so the node is ignored when watching is to stop.
	if (flags == B_STOP_WATCHING)
		return stop_watching(target);
	// Refuses the whole request, even if it asks for mounts as well.
	if (node != nullptr || (flags & B_WATCH_ALL) != 0)
		return B_UNSUPPORTED;
	if ((flags & B_WATCH_MOUNT) == 0)
		return B_BAD_VALUE;
	if (!target.IsValid())
		return B_BAD_VALUE;
	return Watcher().Add(target);
}

status_t watch_node(const node_ref* node, uint32 flags, const BHandler* handler,
                    const BLooper* looper)
{
	status_t result = B_OK;
	// A handler or looper that cannot be addressed is reported through result, and no watching is
	// started.
	BMessenger target(handler, looper, &result);
	if (result != B_OK)
		return result;
	return watch_node(node, flags, target);
}

status_t stop_watching(BMessenger target)
{
	return Watcher().Remove(target);
}

status_t stop_watching(const BHandler* handler, const BLooper* looper)
{
	status_t result = B_OK;
	BMessenger target(handler, looper, &result);
	if (result != B_OK)
		return result;
	return stop_watching(target);
}
