// The headless backend: windows live only in the server's memory; tests feed
// input through DisplayServer::Input* and read pixels with WindowPixels.
#include <server/DisplayBackend.h>
#include <server/DisplayServer.h>

#include "ServerWindow.h"

#include <OS.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace BPrivate {

namespace {

class HeadlessBackend : public DisplayBackend {
public:
	HeadlessBackend() : fWoken(false), fFrame(0, 0, 1279, 1023)
	{
		const char* size = getenv("CANTOBOX_SCREEN_SIZE");
		int width = 0, height = 0;
		if (size != nullptr && sscanf(size, "%dx%d", &width, &height) == 2 && width > 0 &&
		    height > 0 && width <= 16384 && height <= 16384)
			fFrame = BRect(0, 0, width - 1, height - 1);
	}

	bool IsHeadless() const override { return true; }
	BRect ScreenFrame() override { return fFrame; }

	bool Pump(bigtime_t timeout) override
	{
		_Sync();
		std::unique_lock<std::mutex> lock(fLock);
		if (!fWoken) {
			if (timeout >= B_INFINITE_TIMEOUT / 2)
				fWake.wait(lock, [this] { return fWoken; });
			else if (timeout > 0)
				fWake.wait_for(lock, std::chrono::microseconds(timeout), [this] { return fWoken; });
		}
		bool woken = fWoken;
		fWoken = false;
		return woken;
	}

	void Wake() override
	{
		std::lock_guard<std::mutex> guard(fLock);
		fWoken = true;
		fWake.notify_all();
	}

private:
	// Nothing native to show: just forget the change marks and closed windows.
	void _Sync()
	{
		std::lock_guard<std::mutex> guard(fServer->Mutex());
		fServer->DeadWindows().clear();
		for (auto& window : fServer->Windows()) {
			window->stateChanged = false;
			window->pixelsChanged = false;
			window->raise = false;
		}
	}

	std::mutex fLock;
	std::condition_variable fWake;
	bool fWoken;
	BRect fFrame;
};

} // namespace

std::unique_ptr<DisplayBackend> CreateHeadlessBackend()
{
	return std::unique_ptr<DisplayBackend>(new HeadlessBackend);
}

} // namespace BPrivate
