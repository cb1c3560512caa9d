/*
 * Kernel-style threads on top of pthreads, kept in a table from id to shared record. Spawning
 * creates the pthread at once, but it parks on its record's condition variable until it is
 * resumed, waited for or detached, and only then runs the caller's function. The record leaves the
 * table after a join, or, for a detached thread, once the function has returned. The table lock
 * guards the map and the id counter, while each record's lock guards the state flags that decide
 * who cleans up.
 */
#include <OS.h>

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

struct ThreadRecord {
	thread_func func = nullptr;
	void* data = nullptr;
	std::string name;
	int32 priority = B_NORMAL_PRIORITY;
	pthread_t handle{};
	// Kernel thread id, 0 until the new thread has stored it.
	pid_t tid = 0;
	bool started = false; // pthread created
	bool resumed = false;
	bool finished = false;
	bool joined = false;
	bool detached = false;
	status_t exitValue = B_OK;
	std::mutex lock;
	std::condition_variable cond;
};

// The table outlives static destruction: a thread that still runs while the
// process exits (a window nobody quit) may look itself up then.
std::mutex& TableLock()
{
	static std::mutex* lock = new std::mutex;
	return *lock;
}

std::map<thread_id, std::shared_ptr<ThreadRecord>>& Threads()
{
	static auto* threads = new std::map<thread_id, std::shared_ptr<ThreadRecord>>;
	return *threads;
}
thread_id gNextId = 1;
// Stays 0 in threads that spawn_thread did not create, so find_thread(nullptr) returns 0 there.
thread_local thread_id tCurrentId = 0;

std::shared_ptr<ThreadRecord> lookup(thread_id id)
{
	std::lock_guard<std::mutex> guard(TableLock());
	auto it = Threads().find(id);
	return it == Threads().end() ? nullptr : it->second;
}

// Linux ignores raising priority for unprivileged users; lower ones map to
// a higher nice value so that background threads give way.
void apply_priority(pid_t tid, int32 priority)
{
	// Priorities at or above normal make no system call. One 3 below normal gives nice 3; a
	// difference of 25 is clipped to 19, the weakest Linux allows.
	int nice = 0;
	if (priority < B_NORMAL_PRIORITY)
		nice = (B_NORMAL_PRIORITY - priority);
	if (nice > 19)
		nice = 19;
	if (nice > 0)
		setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice);
}

void* thread_entry(void* arg)
{
	// The heap-allocated pointer carries a reference through the void* argument. This thread frees
	// it; if pthread_create fails, spawn_thread does.
	auto* holder = static_cast<std::shared_ptr<ThreadRecord>*>(arg);
	std::shared_ptr<ThreadRecord> record = *holder;
	delete holder;

	{
		std::unique_lock<std::mutex> guard(record->lock);
		record->tid = static_cast<pid_t>(syscall(SYS_gettid));
		record->cond.wait(guard, [&] { return record->resumed; });
	}
	{
		std::lock_guard<std::mutex> guard(TableLock());
		// The record doesn't hold its own id, so find it by pointer. spawn_thread enters it in the
		// table before creating the pthread, so the entry is already there.
		for (auto& entry : Threads())
			if (entry.second == record)
				tCurrentId = entry.first;
	}
	// Linux takes at most 15 characters plus the terminator and rejects longer names.
	std::string shortName = record->name.substr(0, 15);
	pthread_setname_np(pthread_self(), shortName.c_str());
	apply_priority(record->tid, record->priority);

	status_t result = record->func(record->data);

	bool detached;
	{
		std::lock_guard<std::mutex> guard(record->lock);
		record->exitValue = result;
		record->finished = true;
		// Read under the same lock that sets finished, so either this thread or detach_thread does
		// the cleanup, not both.
		detached = record->detached;
		record->cond.notify_all();
	}
	if (detached) {
		pthread_detach(pthread_self());
		std::lock_guard<std::mutex> guard(TableLock());
		Threads().erase(tCurrentId);
	}
	return nullptr;
}

} // namespace

thread_id spawn_thread(thread_func func, const char* name, int32 priority, void* data)
{
	if (!func)
		return B_BAD_VALUE;
	auto record = std::make_shared<ThreadRecord>();
	record->func = func;
	record->data = data;
	record->name = name ? name : "unnamed thread";
	record->priority = priority;

	thread_id id;
	{
		std::lock_guard<std::mutex> guard(TableLock());
		id = gNextId++;
		if (gNextId <= 0)
			gNextId = 1;
		Threads()[id] = record;
	}
	auto* holder = new std::shared_ptr<ThreadRecord>(record);
	if (pthread_create(&record->handle, nullptr, thread_entry, holder) != 0) {
		delete holder;
		std::lock_guard<std::mutex> guard(TableLock());
		Threads().erase(id);
		return B_NO_MORE_THREADS;
	}
	record->started = true;
	return id;
}

status_t resume_thread(thread_id thread)
{
	auto record = lookup(thread);
	if (!record)
		return B_BAD_THREAD_ID;
	std::lock_guard<std::mutex> guard(record->lock);
	if (record->resumed)
		return B_BAD_THREAD_STATE;
	record->resumed = true;
	record->cond.notify_all();
	return B_OK;
}

status_t wait_for_thread(thread_id thread, status_t* exitValue)
{
	auto record = lookup(thread);
	if (!record)
		return B_BAD_THREAD_ID;
	if (thread == tCurrentId)
		return B_BAD_THREAD_ID;
	{
		std::lock_guard<std::mutex> guard(record->lock);
		if (record->joined || record->detached)
			return B_BAD_THREAD_ID;
		// Claimed under the lock, so a second waiter gets B_BAD_THREAD_ID and pthread_join runs
		// once per thread.
		record->joined = true;
		// A thread never resumed would wait forever; let it run so it can end.
		if (!record->resumed) {
			record->resumed = true;
			record->cond.notify_all();
		}
	}
	// Join without holding the record's lock, since the ending thread needs it to store its
	// result.
	pthread_join(record->handle, nullptr);
	if (exitValue)
		*exitValue = record->exitValue;
	std::lock_guard<std::mutex> guard(TableLock());
	Threads().erase(thread);
	return B_OK;
}

thread_id find_thread(const char* name)
{
	if (!name)
		return tCurrentId;
	std::lock_guard<std::mutex> guard(TableLock());
	for (auto& entry : Threads()) {
		// Lock order is table, then record. Other functions drop the record's lock before taking
		// the table's; nesting them the other way round could deadlock with this loop.
		std::lock_guard<std::mutex> recordGuard(entry.second->lock);
		if (!entry.second->finished && entry.second->name == name)
			return entry.first;
	}
	return B_NAME_NOT_FOUND;
}

status_t rename_thread(thread_id thread, const char* name)
{
	auto record = lookup(thread);
	if (!record || !name)
		return B_BAD_THREAD_ID;
	std::lock_guard<std::mutex> guard(record->lock);
	record->name = name;
	if (record->started && !record->finished) {
		std::string shortName = record->name.substr(0, 15);
		pthread_setname_np(record->handle, shortName.c_str());
	}
	return B_OK;
}

status_t set_thread_priority(thread_id thread, int32 priority)
{
	auto record = lookup(thread);
	if (!record)
		return B_BAD_THREAD_ID;
	std::lock_guard<std::mutex> guard(record->lock);
	record->priority = priority;
	// With no tid yet, only the record changes and thread_entry applies the priority later;
	// passing 0 to setpriority would hit the calling thread instead.
	if (record->tid)
		apply_priority(record->tid, priority);
	return B_OK;
}

status_t get_thread_name(thread_id thread, char* name, size_t size)
{
	auto record = lookup(thread);
	if (!record || !name || size == 0)
		return B_BAD_THREAD_ID;
	std::lock_guard<std::mutex> guard(record->lock);
	std::strncpy(name, record->name.c_str(), size - 1);
	// strncpy leaves no terminator when the name fills the space: with size 4, "audio" becomes
	// "aud".
	name[size - 1] = '\0';
	return B_OK;
}

status_t BPrivate::detach_thread(thread_id thread)
{
	auto record = lookup(thread);
	if (!record)
		return B_BAD_THREAD_ID;
	bool finished;
	{
		std::lock_guard<std::mutex> guard(record->lock);
		if (record->joined)
			return B_BAD_THREAD_STATE;
		if (record->detached)
			return B_OK;
		record->detached = true;
		// A detached thread that was never resumed would stay parked, so start it here.
		if (!record->resumed) {
			record->resumed = true;
			record->cond.notify_all();
		}
		finished = record->finished;
	}
	if (finished) {
		// It ended before anyone asked: free it now.
		pthread_detach(record->handle);
		std::lock_guard<std::mutex> guard(TableLock());
		Threads().erase(thread);
	}
	return B_OK;
}
