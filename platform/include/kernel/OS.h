// Kernel kit: threads, semaphores, atomic operations and time.
//
// Threads are real POSIX threads, named with pthread_setname_np. There is no
// asynchronous kill: a thread that another thread must stop watches a flag
// of its own owner and returns (see the timer and the converter jobs).
#ifndef _KERNEL_OS_H
#define _KERNEL_OS_H

#include <SupportDefs.h>

typedef int32 thread_id;
typedef int32 sem_id;
typedef int32 (*thread_func)(void* data);

#define B_OS_NAME_LENGTH 32
#define B_INFINITE_TIMEOUT (9223372036854775807LL)

enum {
	B_IDLE_PRIORITY = 0,
	B_LOWEST_ACTIVE_PRIORITY = 1,
	B_LOW_PRIORITY = 5,
	B_NORMAL_PRIORITY = 10,
	B_DISPLAY_PRIORITY = 15,
	B_URGENT_DISPLAY_PRIORITY = 20,
	B_REAL_TIME_DISPLAY_PRIORITY = 100,
	B_URGENT_PRIORITY = 110,
	B_REAL_TIME_PRIORITY = 120
};

// Flags of acquire_sem_etc.
enum {
	B_RELATIVE_TIMEOUT = 0x8,
	B_ABSOLUTE_TIMEOUT = 0x10,
};

// Flags of release_sem_etc.
enum {
	B_DO_NOT_RESCHEDULE = 0x2,
};

// Creates a thread that waits until resume_thread. The name is truncated to
// the 15 bytes Linux keeps. Returns a positive id, or an error.
thread_id spawn_thread(thread_func func, const char* name, int32 priority, void* data);
status_t resume_thread(thread_id thread);
// Waits for the thread to return and frees it; its return value goes to
// *exitValue. B_BAD_THREAD_ID for an unknown or already waited-for thread.
status_t wait_for_thread(thread_id thread, status_t* exitValue);
// The id of the calling thread when name is null; otherwise the id of a live
// spawned thread of that name (B_NAME_NOT_FOUND when none).
thread_id find_thread(const char* name);
status_t rename_thread(thread_id thread, const char* name);
status_t set_thread_priority(thread_id thread, int32 priority);
// The name a spawned thread was given (empty for threads not spawned here).
status_t get_thread_name(thread_id thread, char* name, size_t size);

namespace BPrivate {
// Frees the thread's resources when it ends, for threads nobody will wait
// for. Afterwards wait_for_thread on it fails. B_BAD_THREAD_STATE when a
// thread already waits for it.
status_t detach_thread(thread_id thread);
} // namespace BPrivate

status_t snooze(bigtime_t microseconds);
// Microseconds of a monotonic clock.
bigtime_t system_time();

sem_id create_sem(int32 count, const char* name);
status_t delete_sem(sem_id sem);
status_t acquire_sem(sem_id sem);
status_t acquire_sem_etc(sem_id sem, int32 count, uint32 flags, bigtime_t timeout);
status_t release_sem(sem_id sem);
status_t release_sem_etc(sem_id sem, int32 count, uint32 flags);
status_t get_sem_count(sem_id sem, int32* count);

// Atomic operations returning the value before the change.
int32 atomic_add(int32* value, int32 addValue);
int32 atomic_and(int32* value, int32 andValue);
int32 atomic_or(int32* value, int32 orValue);
int32 atomic_get(int32* value);
int32 atomic_set(int32* value, int32 newValue);
int64 atomic_add64(int64* value, int64 addValue);
int64 atomic_get64(int64* value);

#endif
