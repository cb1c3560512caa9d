/*
 * Each device records what it has acquired in fDevice and fSubsystem, so Close() can undo exactly
 * that, in reverse order, and does nothing the second time.
 */
#include "SDLAudioDevice.h"

#include <Errors.h>

#include <cstring>
#include <mutex>

namespace BPrivate {

namespace {

// SDL counts subsystem users but does not guard the count.
std::mutex sSubsystemLock;

} // namespace

SDLAudioDevice::SDLAudioDevice() : fDevice(0), fSubsystem(false)
{
	std::memset(&fObtained, 0, sizeof fObtained);
}

SDLAudioDevice::~SDLAudioDevice()
{
	Close();
}

status_t SDLAudioDevice::Open(const SDL_AudioSpec& desired, const char* name)
{
	// Reopening releases the earlier device first, so every successful SDL_InitSubSystem() is
	// matched by one quit.
	Close();
	{
		std::lock_guard<std::mutex> guard(sSubsystemLock);
		if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
			fError = SDL_GetError();
			return B_ERROR;
		}
		fSubsystem = true;
	}
	if (name != NULL && *name != '\0')
		SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, name);
	SDL_AudioSpec wanted = desired;
	fDevice = SDL_OpenAudioDevice(NULL, 0, &wanted, &fObtained, 0);
	if (fDevice == 0) {
		// The text is copied before Close(), whose own SDL calls may replace it.
		fError = SDL_GetError();
		Close();
		return B_ERROR;
	}
	return B_OK;
}

void SDLAudioDevice::Close()
{
	if (fDevice != 0) {
		SDL_CloseAudioDevice(fDevice);
		fDevice = 0;
	}
	// The subsystem goes only after the device that depends on it, and only if Open() got that
	// far.
	if (fSubsystem) {
		std::lock_guard<std::mutex> guard(sSubsystemLock);
		SDL_QuitSubSystem(SDL_INIT_AUDIO);
		fSubsystem = false;
	}
}

void SDLAudioDevice::SetPaused(bool paused)
{
	if (fDevice != 0)
		SDL_PauseAudioDevice(fDevice, paused ? 1 : 0);
}

void SDLAudioDevice::Lock()
{
	if (fDevice != 0)
		SDL_LockAudioDevice(fDevice);
}

void SDLAudioDevice::Unlock()
{
	if (fDevice != 0)
		SDL_UnlockAudioDevice(fDevice);
}

} // namespace BPrivate
