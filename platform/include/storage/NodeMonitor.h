// Node monitoring. Only mount watching is offered: watch_node(NULL,
// B_WATCH_MOUNT, target) sends target one B_NODE_MONITOR message per volume
// mounted ("opcode" B_DEVICE_MOUNTED, "new device" the volume, "device" the
// volume holding its mount point, "directory" the mount point's inode) and
// per volume unmounted ("opcode" B_DEVICE_UNMOUNTED, "device"). Device
// numbers are int32 fields.
//
// On Linux a thread watches the mount table (/proc/self/mountinfo signals a
// change with POLLPRI; a table file named by CANTOBOX_MOUNTINFO is watched
// with inotify) and the audio discs presented by the platform. The thread
// runs while at least one target is watched. Targets whose looper is gone
// are dropped. Any thread may call these.
#ifndef _NODE_MONITOR_H
#define _NODE_MONITOR_H

#include <Messenger.h>
#include <SupportDefs.h>

class BHandler;
class BLooper;

enum {
	B_STOP_WATCHING = 0x0000,
	B_WATCH_NAME = 0x0001,
	B_WATCH_STAT = 0x0002,
	B_WATCH_ATTR = 0x0004,
	B_WATCH_DIRECTORY = 0x0008,
	B_WATCH_ALL = 0x000f,
	B_WATCH_MOUNT = 0x0010,
};

enum {
	B_ENTRY_CREATED = 1,
	B_ENTRY_REMOVED = 2,
	B_ENTRY_MOVED = 3,
	B_STAT_CHANGED = 4,
	B_ATTR_CHANGED = 5,
	B_DEVICE_MOUNTED = 6,
	B_DEVICE_UNMOUNTED = 7,
};

struct node_ref {
	node_ref() : device(-1), node(0) {}
	node_ref(dev_t d, ino_t n) : device(d), node(n) {}
	bool operator==(const node_ref& other) const
	{
		return device == other.device && node == other.node;
	}
	bool operator!=(const node_ref& other) const { return !(*this == other); }
	dev_t device;
	ino_t node;
};

// node must be NULL with B_WATCH_MOUNT (watching nodes is not offered:
// B_UNSUPPORTED). B_STOP_WATCHING removes target's mount watching.
status_t watch_node(const node_ref* node, uint32 flags, BMessenger target);
status_t watch_node(const node_ref* node, uint32 flags, const BHandler* handler,
                    const BLooper* looper = NULL);
status_t stop_watching(BMessenger target);
status_t stop_watching(const BHandler* handler, const BLooper* looper = NULL);

#endif
