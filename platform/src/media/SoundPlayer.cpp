/*
 * Plays sound by pulling it from a client function on SDL's audio thread. The constructor settles
 * the format and opens a paused device, which Start() resumes. SDL then calls DeviceCallback(),
 * and FillDevice() copies from fStage, refilling it through PlayBuffer() and ApplyGain() whenever
 * it is used up. Control calls reach that thread through fRunning, fHasData and fVolume; fControl
 * keeps Start() and Stop() apart, and Stop() resets the stage offsets under the device lock.
 */
#include <SoundPlayer.h>

#include <Errors.h>

#include "SDLAudioDevice.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

const float kDefaultRate = 44100.0f;
const uint32 kDefaultChannels = 2;
const size_t kDefaultBufferFrames = 2048;
const uint32 kMaxChannels = 8;
const size_t kMaxBufferBytes = 4 << 20;
// The device period: at most this many frames per device callback, so the
// first buffer after SetHasData(true) goes out within one short period.
const int kMaxDeviceFrames = 1024;
// Also the floor for tiny client buffers: FillDevice() then takes several of them to fill one
// device period.
const int kMinDeviceFrames = 256;
const float kMaxVolume = 8.0f;

// On false *sdl is left unset. The wider formats map to SDL's host-order variants, which is why
// the constructor refuses any other byte order.
bool SDLFormatFor(uint32 format, SDL_AudioFormat* sdl)
{
	switch (format) {
		case media_raw_audio_format::B_AUDIO_UCHAR:
			*sdl = AUDIO_U8;
			return true;
		case media_raw_audio_format::B_AUDIO_CHAR:
			*sdl = AUDIO_S8;
			return true;
		case media_raw_audio_format::B_AUDIO_SHORT:
			*sdl = AUDIO_S16SYS;
			return true;
		case media_raw_audio_format::B_AUDIO_INT:
			*sdl = AUDIO_S32SYS;
			return true;
		case media_raw_audio_format::B_AUDIO_FLOAT:
			*sdl = AUDIO_F32SYS;
			return true;
		default:
			return false;
	}
}

template <typename T> T Saturate(float value, float low, float high)
{
	// The limits are tested before converting, since a float outside the target type's range has
	// no defined integer result. With gain 2, the 16-bit sample 20000 becomes 40000 and is held at
	// 32767.
	if (value >= high)
		return static_cast<T>(high);
	if (value <= low)
		return static_cast<T>(low);
	return static_cast<T>(std::lrint(value));
}

// Multiplies every sample by gain; results beyond full scale are held there.
void ApplyGain(void* data, size_t bytes, uint32 format, float gain)
{
	switch (format) {
		case media_raw_audio_format::B_AUDIO_UCHAR: {
			// Unsigned samples rest at 128, so the gain applies to the distance from there: 160 at
			// gain 2 gives 32 * 2 + 128 = 192.
			uint8* s = static_cast<uint8*>(data);
			for (size_t i = 0; i < bytes; i++)
				s[i] = Saturate<uint8>((s[i] - 128) * gain + 128.0f, 0.0f, 255.0f);
			break;
		}
		case media_raw_audio_format::B_AUDIO_CHAR: {
			int8* s = static_cast<int8*>(data);
			for (size_t i = 0; i < bytes; i++)
				s[i] = Saturate<int8>(s[i] * gain, -128.0f, 127.0f);
			break;
		}
		case media_raw_audio_format::B_AUDIO_SHORT: {
			int16* s = static_cast<int16*>(data);
			for (size_t i = 0; i < bytes / sizeof(int16); i++)
				s[i] = Saturate<int16>(s[i] * gain, -32768.0f, 32767.0f);
			break;
		}
		case media_raw_audio_format::B_AUDIO_INT: {
			// Double precision: a float cannot hold every 32-bit sample.
			int32* s = static_cast<int32*>(data);
			for (size_t i = 0; i < bytes / sizeof(int32); i++) {
				double value = s[i] * static_cast<double>(gain);
				if (value >= 2147483647.0)
					s[i] = INT32_MAX;
				else if (value <= -2147483648.0)
					s[i] = INT32_MIN;
				else
					s[i] = static_cast<int32>(std::llrint(value));
			}
			break;
		}
		case media_raw_audio_format::B_AUDIO_FLOAT: {
			float* s = static_cast<float*>(data);
			for (size_t i = 0; i < bytes / sizeof(float); i++)
				s[i] = std::clamp(s[i] * gain, -1.0f, 1.0f);
			break;
		}
	}
}

} // namespace

BSoundPlayer::BSoundPlayer(const media_raw_audio_format* format, const char* name,
                           BufferPlayerFunc playBuffer, EventNotifierFunc notifier, void* cookie)
    : fStatus(B_NO_INIT), fName(name != NULL ? name : "sound player"),
      fFormat(media_raw_audio_format::wildcard), fPlayBuffer(playBuffer), fNotifier(notifier),
      fCookie(cookie), fHasData(true), fVolume(1.0f), fRunning(false), fStageOffset(0),
      fStageEnd(0), fSilence(0)
{
	if (format != NULL)
		fFormat = *format;
	// Zero fields are wildcards and get defaults before anything is checked.
	if (fFormat.format == 0)
		fFormat.format = media_raw_audio_format::B_AUDIO_FLOAT;
	if (fFormat.channel_count == 0)
		fFormat.channel_count = kDefaultChannels;
	if (fFormat.frame_rate == 0)
		fFormat.frame_rate = kDefaultRate;
	if (fFormat.byte_order == 0)
		fFormat.byte_order = B_MEDIA_HOST_ENDIAN;

	SDL_AudioFormat sdlFormat;
	// The negated comparison also refuses a NaN rate. On every failure fDevice stays empty, and
	// Start() and Stop() test fStatus before using it.
	if (!SDLFormatFor(fFormat.format, &sdlFormat) || fFormat.byte_order != B_MEDIA_HOST_ENDIAN ||
	    fFormat.channel_count > kMaxChannels || !(fFormat.frame_rate >= 1.0f) ||
	    fFormat.frame_rate > 384000.0f) {
		fStatus = B_MEDIA_BAD_FORMAT;
		return;
	}
	size_t frameSize =
	    (fFormat.format & media_raw_audio_format::B_AUDIO_SIZE_MASK) * fFormat.channel_count;
	// The defaults give 4 bytes * 2 channels = 8 bytes a frame, so 2048 frames make 16384 bytes.
	if (fFormat.buffer_size == 0)
		fFormat.buffer_size = kDefaultBufferFrames * frameSize;
	if (fFormat.buffer_size % frameSize != 0 || fFormat.buffer_size > kMaxBufferBytes) {
		fStatus = B_MEDIA_BAD_FORMAT;
		return;
	}
	fSilence = fFormat.format == media_raw_audio_format::B_AUDIO_UCHAR ? 0x80 : 0;
	fStage.assign(fFormat.buffer_size, fSilence);

	int frames = static_cast<int>(fFormat.buffer_size / frameSize);
	int deviceFrames = kMinDeviceFrames;
	// Picks the largest power of two that fits, within the limits: 2048 frames give 1024, 1000
	// give 512, and 100 still give 256.
	while (deviceFrames * 2 <= std::min(frames, kMaxDeviceFrames))
		deviceFrames *= 2;

	SDL_AudioSpec desired;
	std::memset(&desired, 0, sizeof desired);
	desired.freq = static_cast<int>(std::lrint(fFormat.frame_rate));
	desired.format = sdlFormat;
	desired.channels = static_cast<Uint8>(fFormat.channel_count);
	desired.samples = static_cast<Uint16>(deviceFrames);
	desired.callback = &BSoundPlayer::DeviceCallback;
	// The device keeps this raw pointer, so the player must outlive it.
	desired.userdata = this;

	fDevice.reset(new BPrivate::SDLAudioDevice);
	fStatus = fDevice->Open(desired, fName.c_str());
	if (fStatus != B_OK)
		fDevice.reset();
}

BSoundPlayer::~BSoundPlayer()
{
	Stop(true, true);
	// Closing here ends the audio thread while fStage and the other members still exist.
	fDevice.reset();
}

status_t BSoundPlayer::Start()
{
	if (fStatus != B_OK)
		return fStatus;
	{
		std::lock_guard<std::mutex> guard(fControl);
		if (fRunning.load())
			return B_OK;
		// Set before resuming, or the first callback could find it false and play silence.
		fRunning.store(true);
		fDevice->SetPaused(false);
	}
	// Sent after fControl is released, so the notifier may itself call Start() or Stop().
	Notify(B_STARTED);
	return B_OK;
}

void BSoundPlayer::Stop(bool block, bool flush)
{
	if (fStatus != B_OK)
		return;
	bool wasRunning;
	{
		std::lock_guard<std::mutex> guard(fControl);
		// The callback stops calling the buffer function at its next turn;
		// pausing waits for a turn under way.
		wasRunning = fRunning.exchange(false);
		// With neither flag the device keeps running: it plays out the stage, then silence.
		// Blocking without flushing keeps the unplayed rest for the next Start().
		if (block || flush)
			fDevice->SetPaused(true);
		if (flush) {
			fDevice->Lock();
			fStageOffset = fStageEnd = 0;
			fDevice->Unlock();
		}
	}
	if (wasRunning)
		Notify(B_STOPPED);
}

void BSoundPlayer::SetVolume(float volume)
{
	// Written as a negation so that NaN also becomes 0.
	if (!(volume >= 0.0f))
		volume = 0.0f;
	fVolume.store(std::min(volume, kMaxVolume));
}

void BSoundPlayer::PlayBuffer(void* buffer, size_t size, const media_raw_audio_format& format)
{
	if (fPlayBuffer != NULL)
		fPlayBuffer(fCookie, buffer, size, format);
	else
		std::memset(buffer, fSilence, size);
}

void BSoundPlayer::DeviceCallback(void* player, uint8* stream, int length)
{
	static_cast<BSoundPlayer*>(player)->FillDevice(stream, static_cast<size_t>(length));
}

void BSoundPlayer::FillDevice(uint8* stream, size_t length)
{
	while (length > 0) {
		// The flags are read only between client buffers, so a buffer already staged is played to
		// its end.
		if (fStageOffset == fStageEnd) {
			if (!fRunning.load() || !fHasData.load()) {
				std::memset(stream, fSilence, length);
				return;
			}
			PlayBuffer(fStage.data(), fStage.size(), fFormat);
			// The gain is applied once per buffer, so a new volume is heard from the next one on,
			// up to about 46 ms of staged sound later with the defaults.
			float gain = fVolume.load();
			if (gain != 1.0f)
				ApplyGain(fStage.data(), fStage.size(), fFormat.format, gain);
			fStageOffset = 0;
			fStageEnd = fStage.size();
		}
		// Request and stage sizes need not match. With the defaults, a device request of 8192
		// bytes uses half the stage, so every second callback refills it.
		size_t count = std::min(length, fStageEnd - fStageOffset);
		std::memcpy(stream, fStage.data() + fStageOffset, count);
		fStageOffset += count;
		stream += count;
		length -= count;
	}
}

void BSoundPlayer::Notify(sound_player_notification what)
{
	if (fNotifier != NULL)
		fNotifier(fCookie, what, this);
}
