/*
 * Sleeping, a monotonic microsecond clock and sequentially consistent atomics, where the calls
 * that modify a value return the one it held before: adding 3 to 5 stores 8 and returns 5.
 */
#include <OS.h>

#include <atomic>
#include <cerrno>
#include <ctime>

status_t snooze(bigtime_t microseconds)
{
	if (microseconds <= 0)
		return B_OK;
	timespec request;
	request.tv_sec = static_cast<time_t>(microseconds / 1000000);
	request.tv_nsec = static_cast<long>((microseconds % 1000000) * 1000);
	// nanosleep writes the unslept time back into request, so a signal resumes the remainder
	// instead of restarting the full sleep.
	while (nanosleep(&request, &request) != 0 && errno == EINTR) {
	}
	return B_OK;
}

bigtime_t system_time()
{
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	// Widen before multiplying so a narrow time_t can't overflow; 3 s and 4567 ns give 3000004.
	return static_cast<bigtime_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

int32 atomic_add(int32* value, int32 addValue)
{
	return __atomic_fetch_add(value, addValue, __ATOMIC_SEQ_CST);
}

int32 atomic_and(int32* value, int32 andValue)
{
	return __atomic_fetch_and(value, andValue, __ATOMIC_SEQ_CST);
}

int32 atomic_or(int32* value, int32 orValue)
{
	return __atomic_fetch_or(value, orValue, __ATOMIC_SEQ_CST);
}

int32 atomic_get(int32* value)
{
	return __atomic_load_n(value, __ATOMIC_SEQ_CST);
}

int32 atomic_set(int32* value, int32 newValue)
{
	return __atomic_exchange_n(value, newValue, __ATOMIC_SEQ_CST);
}

int64 atomic_add64(int64* value, int64 addValue)
{
	return __atomic_fetch_add(value, addValue, __ATOMIC_SEQ_CST);
}

int64 atomic_get64(int64* value)
{
	return __atomic_load_n(value, __ATOMIC_SEQ_CST);
}
