#include "jbx_mp_musicplayer_beos.h"

#include <Application.h>
#include <Entry.h>
#include <MediaFile.h>
#include <MediaTrack.h>
#include <Message.h>
#include <SoundPlayer.h>

#include <algorithm>
#include <cmath>
#include <cstring>

JBXMusicPlayerBeOS::JBXMusicPlayerBeOS(YHandler* handler)
    : JBXMusicPlayer(handler), initialized(false), playing(false), soundPlayer(NULL),
      mediaFile(NULL), track(NULL), lockCount(0), silenceByte(0), frameSize(0), bufferSize(0),
      lockSem(create_sem(0, "jbx_sem")), handler(handler), ended(false), generation(0), position(0),
      length(0)
{
}

JBXMusicPlayerBeOS::~JBXMusicPlayerBeOS()
{
	Destructor();
	delete_sem(lockSem);
}

void JBXMusicPlayerBeOS::Lock()
{
	if (atomic_add(&lockCount, 1) > 0)
		acquire_sem(lockSem);
}

void JBXMusicPlayerBeOS::Unlock()
{
	if (atomic_add(&lockCount, -1) > 1)
		release_sem(lockSem);
}

void JBXMusicPlayerBeOS::Release()
{
	// The sound player goes first: deleting it waits for the buffer hook, so
	// nothing reads the track while the file is closed.
	if (soundPlayer != NULL) {
		soundPlayer->Stop(true, true);
		delete soundPlayer;
		soundPlayer = NULL;
	}
	Lock();
	playing = false;
	track = NULL;
	delete mediaFile;
	mediaFile = NULL;
	Unlock();
}

bool JBXMusicPlayerBeOS::SetPath(const char* path, JBX_MUSIC_TYPES type, const char* text1,
                                 const char* text2)
{
	(void)type; // the Media Kit recognises the file itself
	initialized = false;
	Release();
	// Whatever happens, this is a new load: an end message of the previous
	// song that is still on its way is stale from now on. (The hook that
	// could post one is gone, so none carries the new number.)
	generation++;
	ended = false;
	position = 0;
	length = 0;

	if (path == NULL)
		return false;
	entry_ref ref;
	BEntry entry(path, true);
	if (entry.GetRef(&ref) != B_OK)
		return false;

	BMediaFile* file = new BMediaFile(&ref);
	if (file->InitCheck() != B_OK || file->CountTracks() <= 0) {
		delete file;
		return false;
	}
	BMediaTrack* newTrack = file->TrackAt(0);
	if (newTrack == NULL || newTrack->InitCheck() != B_OK) {
		delete file;
		return false;
	}

	extraText1 = text1 != NULL ? text1 : "";
	extraText2 = text2 != NULL ? text2 : "";

	media_format format;
	format.type = B_MEDIA_RAW_AUDIO;
	format.u.raw_audio = media_raw_audio_format::wildcard;
	if (newTrack->DecodedFormat(&format) != B_OK) {
		delete file;
		return false;
	}
	const media_raw_audio_format& raw = format.u.raw_audio;
	uint32 sampleBytes;
	uint8 silence = 0;
	switch (raw.format) {
		case media_raw_audio_format::B_AUDIO_SHORT:
			sampleBytes = 2;
			break;
		case media_raw_audio_format::B_AUDIO_INT:
		case media_raw_audio_format::B_AUDIO_FLOAT:
			sampleBytes = 4;
			break;
		case media_raw_audio_format::B_AUDIO_UCHAR:
			sampleBytes = 1;
			silence = 0x80;
			break;
		default:
			delete file;
			return false;
	}
	if (raw.channel_count == 0 || raw.buffer_size == 0) {
		delete file;
		return false;
	}

	Lock();
	mediaFile = file;
	track = newTrack;
	silenceByte = silence;
	frameSize = sampleBytes * raw.channel_count;
	bufferSize = static_cast<uint32>(raw.buffer_size);
	length = track->Duration();
	position = track->CurrentTime();
	Unlock();

	BSoundPlayer* player = new BSoundPlayer(&raw, "jbx_sound_player", MusicBuffer, NULL, this);
	player->SetHasData(false);
	if (player->InitCheck() != B_OK) {
		delete player;
		return false;
	}
	soundPlayer = player;
	soundPlayer->Start();
	initialized = true;
	return false;
}

bool JBXMusicPlayerBeOS::Initalized()
{
	return initialized;
}

void JBXMusicPlayerBeOS::MusicBuffer(void* cookie, void* buffer, size_t size,
                                     const media_raw_audio_format& format)
{
	(void)format;
	static_cast<JBXMusicPlayerBeOS*>(cookie)->FillBuffer(buffer, size);
}

void JBXMusicPlayerBeOS::FillBuffer(void* buffer, size_t size)
{
	Lock();
	if (!Playing() || ended || track == NULL || track->InitCheck() != B_OK || size < bufferSize) {
		std::memset(buffer, silenceByte, size);
		Unlock();
		return;
	}
	int64 frames = 0;
	media_header header;
	status_t status = track->ReadFrames(buffer, &frames, &header);
	if (status != B_OK || frames <= 0) {
		// The end of the song (or a read error, which ends it too).
		std::memset(buffer, silenceByte, size);
		playing = false;
		ended = true;
		position = length.load();
		if (soundPlayer != NULL)
			soundPlayer->SetHasData(false);
		int32 load = generation;
		Unlock();
		PostEnd(load);
		return;
	}
	size_t delivered = std::min(static_cast<size_t>(frames) * frameSize, size);
	if (delivered < size)
		std::memset(static_cast<uint8*>(buffer) + delivered, silenceByte, size - delivered);
	position = track->CurrentTime();
	Unlock();
}

void JBXMusicPlayerBeOS::PostEnd(int32 load)
{
	if (be_app == NULL)
		return;
	BMessage message(MUSIC_END_MSG);
	message.AddPointer("player", this);
	message.AddInt32("generation", load);
	be_app->PostMessage(&message);
}

void JBXMusicPlayerBeOS::EndMusicEvent()
{
	PostEnd(generation);
}

void JBXMusicPlayerBeOS::Play()
{
	// An ended song stays ended: playing it again would only meet its end
	// once more.
	if (soundPlayer == NULL || ended)
		return;
	soundPlayer->SetHasData(true);
	Lock();
	if (!ended)
		playing = true;
	Unlock();
}

void JBXMusicPlayerBeOS::Pause()
{
	if (!initialized || ended)
		return;
	bool resume = !playing;
	if (resume && soundPlayer != NULL)
		soundPlayer->SetHasData(true);
	playing = resume;
}

void JBXMusicPlayerBeOS::Stop()
{
	Release();
	// An end message still on its way belongs to a song that was stopped.
	generation++;
	initialized = false;
	ended = false;
	position = 0;
	length = 0;
}

void JBXMusicPlayerBeOS::Seek(uint64 milliseconds)
{
	uint64 limit = static_cast<uint64>(INT64_MAX / 1000);
	bigtime_t time = static_cast<bigtime_t>(std::min(milliseconds, limit)) * 1000;
	Lock();
	if (track != NULL && track->SeekToTime(&time, B_MEDIA_SEEK_CLOSEST_BACKWARD) == B_OK)
		position = time;
	Unlock();
}

bool JBXMusicPlayerBeOS::Playing()
{
	// A pause racing the end of the song cannot make it play again.
	return playing && !ended;
}

int64 JBXMusicPlayerBeOS::CurrentPos()
{
	return position / 1000;
}

int64 JBXMusicPlayerBeOS::Length()
{
	return length / 1000;
}

float JBXMusicPlayerBeOS::GainForVolume(uint32 volume)
{
	if (volume >= 100)
		return 8.0f;
	if (volume <= 80) {
		float v = volume / 80.0f;
		return v * v;
	}
	return std::pow(8.0f, (volume - 80) / 20.0f);
}

void JBXMusicPlayerBeOS::SetVolume(uint32 volume)
{
	if (soundPlayer == NULL)
		return;
	soundPlayer->SetVolume(GainForVolume(volume));
}

uint32 JBXMusicPlayerBeOS::Volume()
{
	if (soundPlayer == NULL)
		return 0;
	return static_cast<uint32>(soundPlayer->Volume() * 100.0f);
}

bool JBXMusicPlayerBeOS::Ended()
{
	return ended;
}

int32 JBXMusicPlayerBeOS::Generation()
{
	return generation;
}

void JBXMusicPlayerBeOS::Destructor()
{
	initialized = false;
	Release();
}
