// JBXMusicPlayer: the audio output engine as the player controller sees it.
// One song at a time: load it with SetPath, then play, pause, seek and stop
// it. Every operation has a do-nothing default; JBXMusicPlayerBeOS plays
// through the platform's Media Kit.
//
// Positions and lengths are milliseconds, the volume is 0 to 100.
//
// When a song plays to its end, the engine posts MUSIC_END_MSG to be_app,
// once per load: "player" (pointer) is the engine, "generation" (int32) the
// value of Generation() for the load that ended. A receiver that finds
// another Generation() in the engine by then is holding a stale message (the
// song was stopped or another one loaded since) and should drop it.
#ifndef JBX_MP_MUSICPLAYER_H
#define JBX_MP_MUSICPLAYER_H

#include "jbx_ft_music.h"
#include "jbx_utils_handler.h"

#include <SupportDefs.h>

#include <string>

class BMessage;

enum {
	MUSIC_END_MSG = 0x4558,
};

class JBXMusicPlayer {
public:
	// The handler is not used by the interface.
	explicit JBXMusicPlayer(YHandler* handler);
	virtual ~JBXMusicPlayer();

	// Loads a song; whether it loaded is read from Initalized() afterwards
	// (the result is always false).
	virtual bool SetPath(const char* path, JBX_MUSIC_TYPES type, const char* text1,
	                     const char* text2);
	virtual bool Initalized();
	virtual void Play();
	virtual void Stop();
	virtual void Pause();
	virtual void Seek(uint64 milliseconds);
	virtual bool Playing();
	virtual int64 CurrentPos();
	virtual int64 Length();
	virtual void SetVolume(uint32 volume);
	virtual uint32 Volume();
	// The loaded song has played to its end: it counts as stopped (Play and
	// Pause leave it alone) until the next load or Stop.
	virtual bool Ended();
	// Number of the current load; changes with every SetPath and Stop.
	virtual int32 Generation();

	// message is this engine's end message for the song it holds now (not
	// one of an earlier load, nor another engine's).
	bool IsCurrentEnd(const BMessage* message);

	std::string extraText1;
	std::string extraText2;
};

#endif
