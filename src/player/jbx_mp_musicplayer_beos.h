// JBXMusicPlayerBeOS: the audio engine on the Media Kit. The song's first
// track is decoded on demand inside the sound player's buffer hook, in the
// decoder's own format, and handed to a BSoundPlayer made for that format.
//
// Threads: the controller calls every operation from one thread (the main
// window's); the sound player's thread runs MusicBuffer. The engine lock
// (Lock/Unlock) guards the track. The sound player is always stopped before
// the media file goes, and the file is swapped under the lock. CurrentPos,
// Length, Playing, Initalized, Ended and Generation may be read from any
// thread.
//
// Volume: 0 to 100 maps to the sound player's gain so that the default 80 is
// unity and only the range above it amplifies (and can clip): up to 80 the
// gain is (volume / 80)^2, above it 8^((volume - 80) / 20), reaching 8.0 at
// 100. Volume() reads the gain × 100 (100 at the default).
#ifndef JBX_MP_MUSICPLAYER_BEOS_H
#define JBX_MP_MUSICPLAYER_BEOS_H

#include "jbx_mp_musicplayer.h"

#include <MediaDefs.h>
#include <OS.h>

#include <atomic>

class BMediaFile;
class BMediaTrack;
class BSoundPlayer;

class JBXMusicPlayerBeOS : public JBXMusicPlayer {
public:
	explicit JBXMusicPlayerBeOS(YHandler* handler);
	~JBXMusicPlayerBeOS() override;

	bool SetPath(const char* path, JBX_MUSIC_TYPES type, const char* text1,
	             const char* text2) override;
	bool Initalized() override;
	void Play() override;
	void Stop() override;
	void Pause() override;
	void Seek(uint64 milliseconds) override;
	bool Playing() override;
	int64 CurrentPos() override;
	int64 Length() override;
	void SetVolume(uint32 volume) override;
	uint32 Volume() override;
	bool Ended() override;
	int32 Generation() override;

	// The sound player's buffer function; cookie is the engine.
	static void MusicBuffer(void* cookie, void* buffer, size_t size,
	                        const media_raw_audio_format& format);
	// Posts the end-of-song message for the current load from the caller's
	// thread.
	void EndMusicEvent();
	void Lock();
	void Unlock();
	// Releases the sound player and the media file.
	void Destructor();

	// The gain given to the sound player for a volume (see above).
	static float GainForVolume(uint32 volume);

	std::atomic<bool> initialized;
	std::atomic<bool> playing;
	BSoundPlayer* soundPlayer;
	BMediaFile* mediaFile;
	BMediaTrack* track;
	int32 lockCount;
	uint8 silenceByte;
	uint32 frameSize;
	uint32 bufferSize;
	sem_id lockSem;
	YHandler* handler;

	// The song played to its end (set by the hook, cleared by a load).
	std::atomic<bool> ended;
	std::atomic<int32> generation;
	// Microseconds, kept by whoever moves the track, for readers elsewhere.
	std::atomic<int64> position;
	std::atomic<int64> length;

private:
	void FillBuffer(void* buffer, size_t size);
	void PostEnd(int32 load);
	// Stops and deletes the sound player, then closes the media file under
	// the lock.
	void Release();
};

#endif
