/*
 * Counting semaphores built on a mutex and a condition variable, addressed by number. Calls find
 * the record in a global table under the table lock, then work under the record's own lock, so a
 * thread waiting on one semaphore doesn't hold up the others. Deleting takes the id out of the
 * table first and then wakes the sleepers, whose own shared pointers keep the record alive.
 */
#include <OS.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

struct Semaphore {
	std::mutex lock;
	std::condition_variable cond;
	int32 count = 0;
	bool deleted = false;
	// Threads waiting now, one each however many units they want. With count 0 and two sleepers,
	// get_sem_count reports -2.
	int32 waiters = 0;
	std::string name;
};

std::mutex gSemLock;
std::map<sem_id, std::shared_ptr<Semaphore>> gSems;
sem_id gNextSem = 1;

std::shared_ptr<Semaphore> lookup(sem_id id)
{
	std::lock_guard<std::mutex> guard(gSemLock);
	auto it = gSems.find(id);
	return it == gSems.end() ? nullptr : it->second;
}

} // namespace

sem_id create_sem(int32 count, const char* name)
{
	if (count < 0)
		return B_BAD_VALUE;
	auto sem = std::make_shared<Semaphore>();
	sem->count = count;
	sem->name = name ? name : "";
	std::lock_guard<std::mutex> guard(gSemLock);
	sem_id id = gNextSem++;
	gSems[id] = sem;
	return id;
}

status_t delete_sem(sem_id id)
{
	std::shared_ptr<Semaphore> sem;
	{
		std::lock_guard<std::mutex> guard(gSemLock);
		auto it = gSems.find(id);
		if (it == gSems.end())
			return B_BAD_SEM_ID;
		sem = it->second;
		gSems.erase(it);
	}
	std::lock_guard<std::mutex> guard(sem->lock);
	sem->deleted = true;
	sem->cond.notify_all();
	return B_OK;
}

status_t acquire_sem(sem_id id)
{
	return acquire_sem_etc(id, 1, 0, B_INFINITE_TIMEOUT);
}

status_t acquire_sem_etc(sem_id id, int32 count, uint32 flags, bigtime_t timeout)
{
	if (count < 1)
		return B_BAD_VALUE;
	auto sem = lookup(id);
	if (!sem)
		return B_BAD_SEM_ID;
	std::unique_lock<std::mutex> guard(sem->lock);
	auto ready = [&] { return sem->deleted || sem->count >= count; };
	bool timed =
	    (flags & (B_RELATIVE_TIMEOUT | B_ABSOLUTE_TIMEOUT)) && timeout != B_INFINITE_TIMEOUT;
	if (timed) {
		bigtime_t wait = timeout;
		if (flags & B_ABSOLUTE_TIMEOUT)
			wait = timeout - system_time();
		// No time left and too few units: a relative timeout of 0 gives B_WOULD_BLOCK, a negative
		// one or a passed deadline B_TIMED_OUT.
		if (wait <= 0 && !ready())
			return wait == 0 && (flags & B_RELATIVE_TIMEOUT) ? B_WOULD_BLOCK : B_TIMED_OUT;
		sem->waiters++;
		bool ok = sem->cond.wait_for(guard, std::chrono::microseconds(wait > 0 ? wait : 0), ready);
		sem->waiters--;
		if (!ok)
			return B_TIMED_OUT;
	} else {
		sem->waiters++;
		sem->cond.wait(guard, ready);
		sem->waiters--;
	}
	// Deletion also ends the wait, so test it before taking units.
	if (sem->deleted)
		return B_BAD_SEM_ID;
	sem->count -= count;
	return B_OK;
}

status_t release_sem(sem_id id)
{
	return release_sem_etc(id, 1, 0);
}

status_t release_sem_etc(sem_id id, int32 count, uint32 /*flags*/)
{
	if (count < 1)
		return B_BAD_VALUE;
	auto sem = lookup(id);
	if (!sem)
		return B_BAD_SEM_ID;
	std::lock_guard<std::mutex> guard(sem->lock);
	sem->count += count;
	// Waiters may want different amounts; waking just one could pick a thread that still has too
	// few.
	sem->cond.notify_all();
	return B_OK;
}

status_t get_sem_count(sem_id id, int32* count)
{
	auto sem = lookup(id);
	if (!sem || !count)
		return B_BAD_SEM_ID;
	std::lock_guard<std::mutex> guard(sem->lock);
	*count = sem->count - sem->waiters;
	return B_OK;
}
