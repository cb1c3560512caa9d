// Helpers of the App kit tests: a looper that records what reaches it into a
// journal that outlives the looper.
#ifndef APP_TEST_HELPERS_H
#define APP_TEST_HELPERS_H

#include <Looper.h>
#include <Message.h>
#include <OS.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct Journal {
	std::mutex lock;
	std::condition_variable changed;
	std::vector<uint32> codes; // what of each handled message
	std::vector<int64> values; // its "value" field, or -1
	std::vector<bool> lockedWhenCalled;
	std::vector<bool> onLooperThread;
	int pulses = 0;
	bool pulseLocked = true;
	bool destroyed = false;
	std::thread::id destroyedOn;
	bool destroyedLocked = false;

	// Waits until pred holds (with the journal locked); false after timeout.
	bool WaitFor(std::function<bool()> pred, int timeoutMs = 5000)
	{
		std::unique_lock<std::mutex> guard(lock);
		return changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), pred);
	}
	size_t Count()
	{
		std::lock_guard<std::mutex> guard(lock);
		return codes.size();
	}
};

class RecordingLooper : public BLooper {
public:
	explicit RecordingLooper(std::shared_ptr<Journal> journal, const char* name = "recorder")
	    : BLooper(name), fJournal(std::move(journal))
	{
	}
	~RecordingLooper() override
	{
		std::lock_guard<std::mutex> guard(fJournal->lock);
		fJournal->destroyed = true;
		fJournal->destroyedOn = std::this_thread::get_id();
		fJournal->destroyedLocked = IsLocked();
		fJournal->changed.notify_all();
	}

	void MessageReceived(BMessage* message) override
	{
		if (onMessage)
			onMessage(message);
		std::lock_guard<std::mutex> guard(fJournal->lock);
		fJournal->codes.push_back(message->what);
		int64 value = -1;
		message->FindInt64("value", &value);
		fJournal->values.push_back(value);
		fJournal->lockedWhenCalled.push_back(IsLocked());
		fJournal->onLooperThread.push_back(IsLooperThread() && LooperForThread() == this);
		fJournal->changed.notify_all();
	}

	bool QuitRequested() override { return allowQuit; }

	void StartPulses(bigtime_t interval) { SetPulseInterval(interval); }

	void LooperPulse() override
	{
		std::lock_guard<std::mutex> guard(fJournal->lock);
		fJournal->pulses++;
		if (!IsLocked() || !IsLooperThread())
			fJournal->pulseLocked = false;
		fJournal->changed.notify_all();
	}

	std::function<void(BMessage*)> onMessage; // runs first, on the looper thread
	bool allowQuit = true;

private:
	std::shared_ptr<Journal> fJournal;
};

#endif
