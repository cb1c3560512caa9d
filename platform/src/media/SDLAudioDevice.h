// An owned SDL audio output device. Opening it brings up SDL's audio
// subsystem (counted, so several devices may live at once); closing it stops
// the device's thread and releases the subsystem again.
#ifndef _SDL_AUDIO_DEVICE_H
#define _SDL_AUDIO_DEVICE_H

#include <SupportDefs.h>

#include <SDL.h>

#include <string>

namespace BPrivate {

class SDLAudioDevice {
public:
	SDLAudioDevice();
	// Closes the device; returns after its thread has ended.
	~SDLAudioDevice();

	SDLAudioDevice(const SDLAudioDevice&) = delete;
	SDLAudioDevice& operator=(const SDLAudioDevice&) = delete;

	// Opens the default output device with exactly the desired format: SDL
	// converts to what the device accepts. The device starts paused; its
	// thread calls desired.callback once it is resumed. On failure the error
	// text is in Error(). The sound server shows the stream under name.
	status_t Open(const SDL_AudioSpec& desired, const char* name);
	bool IsOpen() const { return fDevice != 0; }
	const std::string& Error() const { return fError; }

	// Pausing waits for a callback under way to return: the callback runs
	// with the device locked.
	void SetPaused(bool paused);
	void Lock();
	void Unlock();

private:
	void Close();

	SDL_AudioDeviceID fDevice;
	bool fSubsystem;
	SDL_AudioSpec fObtained;
	std::string fError;
};

} // namespace BPrivate

#endif
