// BSoundPlayer: pull-style audio output. Once started, the player's own
// thread calls the buffer function again and again, each time for one buffer
// of the format's buffer_size bytes, and plays what it wrote. Underneath is an
// SDL audio device (the desktop's sound server: PulseAudio, PipeWire or ALSA)
// opened with the player's format; SDL converts to what the device accepts.
//
// Threads: the buffer function runs on the player's thread; the notifier on
// the thread that calls Start or Stop.
// Stop(true, ...) and the destructor return only after the buffer function
// has returned, and it is not called again before the next Start. SetHasData,
// SetVolume and the queries may be called from any thread, also from inside
// the buffer function.
//
// Gain: SetVolume takes a factor (1.0 leaves the samples unchanged, up to 8.0
// amplifies). It is applied to every sample the buffer function delivers;
// samples beyond full scale are held at full scale, never wrapped.
#ifndef _SOUND_PLAYER_H
#define _SOUND_PLAYER_H

#include <MediaDefs.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

enum sound_player_notification {
	B_STARTED = 1,
	B_STOPPED,
	B_SOUND_DONE,
};

namespace BPrivate {
class SDLAudioDevice;
}

class BSoundPlayer {
public:
	typedef void (*BufferPlayerFunc)(void* cookie, void* buffer, size_t size,
	                                 const media_raw_audio_format& format);
	// Called with the player (BSoundPlayer*) as the one further argument.
	typedef void (*EventNotifierFunc)(void* cookie, sound_player_notification what, ...);

	// format: sample format (unsigned or signed 8-bit, 16-bit, 32-bit or
	// float, host byte order), channel count (1 to 8), frame rate and buffer
	// size; a field left 0 takes a default (float, 2 channels, 44100 Hz,
	// 2048 frames). Without a buffer function the player plays silence.
	BSoundPlayer(const media_raw_audio_format* format, const char* name = NULL,
	             BufferPlayerFunc playBuffer = NULL, EventNotifierFunc notifier = NULL,
	             void* cookie = NULL);
	// Stops the player (waiting for the buffer function) and closes the device.
	virtual ~BSoundPlayer();

	BSoundPlayer(const BSoundPlayer&) = delete;
	BSoundPlayer& operator=(const BSoundPlayer&) = delete;

	// B_OK when the format was accepted and the device opened.
	status_t InitCheck() const { return fStatus; }
	const media_raw_audio_format& Format() const { return fFormat; }
	const char* Name() const { return fName.c_str(); }

	void* Cookie() const { return fCookie; }
	BufferPlayerFunc BufferPlayer() const { return fPlayBuffer; }
	EventNotifierFunc EventNotifier() const { return fNotifier; }

	status_t Start();
	// Stops calling the buffer function. block: wait until a call under way
	// has returned. flush: drop what was delivered but not yet played.
	void Stop(bool block = true, bool flush = true);
	bool IsPlaying() const { return fRunning.load(); }

	// While false, the player plays silence without calling the buffer
	// function.
	void SetHasData(bool hasData) { fHasData.store(hasData); }
	bool HasData() const { return fHasData.load(); }

	// Gain factor, 0.0 to 8.0 (values outside are held to that range).
	float Volume() const { return fVolume.load(); }
	void SetVolume(float volume);

protected:
	// One buffer for the device. The default calls the buffer function.
	virtual void PlayBuffer(void* buffer, size_t size, const media_raw_audio_format& format);

private:
	static void DeviceCallback(void* player, uint8* stream, int length);
	void FillDevice(uint8* stream, size_t length);
	void Notify(sound_player_notification what);

	status_t fStatus;
	std::string fName;
	media_raw_audio_format fFormat;
	BufferPlayerFunc fPlayBuffer;
	EventNotifierFunc fNotifier;
	void* fCookie;

	std::atomic<bool> fHasData;
	std::atomic<float> fVolume;
	std::atomic<bool> fRunning;
	std::mutex fControl; // Start and Stop

	// Used only on the device's thread (or with the device locked).
	std::vector<uint8> fStage;
	size_t fStageOffset;
	size_t fStageEnd;
	uint8 fSilence;

	std::unique_ptr<BPrivate::SDLAudioDevice> fDevice;
};

#endif
