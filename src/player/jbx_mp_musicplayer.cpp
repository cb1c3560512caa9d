/*
 * Supplies the neutral defaults of the engine: a class that overrides nothing loads no song, is
 * never playing and reports position, length, volume and generation as 0. The one real decision is
 * the end message test, which reads the load number through the virtual Generation(), so a derived
 * engine's own count decides.
 */
#include "jbx_mp_musicplayer.h"

#include <Message.h>

JBXMusicPlayer::JBXMusicPlayer(YHandler* handler)
{
	(void)handler;
}

JBXMusicPlayer::~JBXMusicPlayer() {}

bool JBXMusicPlayer::SetPath(const char* path, JBX_MUSIC_TYPES type, const char* text1,
                             const char* text2)
{
	(void)path;
	(void)type;
	(void)text1;
	(void)text2;
	return false;
}

bool JBXMusicPlayer::Initalized()
{
	return false;
}

void JBXMusicPlayer::Play() {}

void JBXMusicPlayer::Stop() {}

void JBXMusicPlayer::Pause() {}

void JBXMusicPlayer::Seek(uint64 milliseconds)
{
	(void)milliseconds;
}

bool JBXMusicPlayer::Playing()
{
	return false;
}

int64 JBXMusicPlayer::CurrentPos()
{
	return 0;
}

int64 JBXMusicPlayer::Length()
{
	return 0;
}

void JBXMusicPlayer::SetVolume(uint32 volume)
{
	(void)volume;
}

uint32 JBXMusicPlayer::Volume()
{
	return 0;
}

bool JBXMusicPlayer::Ended()
{
	return false;
}

int32 JBXMusicPlayer::Generation()
{
	return 0;
}

bool JBXMusicPlayer::IsCurrentEnd(const BMessage* message)
{
	if (message == NULL || message->what != MUSIC_END_MSG)
		return false;
	void* player = NULL;
	int32 generation = 0;
	// The pointer is only compared with this, never followed, and a message lacking either field
	// is refused.
	if (message->FindPointer("player", &player) != B_OK || player != this ||
	    message->FindInt32("generation", &generation) != B_OK)
		return false;
	return generation == Generation();
}
