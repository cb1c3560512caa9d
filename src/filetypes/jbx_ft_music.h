// The audio formats the program knows and YMusicType, the data of one audio
// file with its readers and writers (attributes in jbx_ft_beos, tags in
// jbx_ft_taglib, the WAV probe in jbx_ft_wav).
//
// A YMusicType is a short-lived value made on the caller's thread; it takes no
// locks. The path constructor reads the file system; the JBXMusic constructor
// only copies the song's data (the caller holds whatever lock guards the song).
#ifndef JBX_FT_MUSIC_H
#define JBX_FT_MUSIC_H

#include "jbx_utils_beos_string.h"
#include "jbx_utils_path.h"

#include <SupportDefs.h>

class BNode;
class JBXMusic;

// Stored in the library file: the numbers are fixed.
enum JBX_MUSIC_TYPES {
	JBX_MUSIC_NONE = 0,
	JBX_MUSIC_OGG = 1,
	JBX_MUSIC_MP3 = 2,
	JBX_MUSIC_M4A = 3,
	JBX_MUSIC_AC3 = 4,
	JBX_MUSIC_WMA = 5,
	JBX_MUSIC_WAV = 6,
	JBX_MUSIC_APE = 7,
	JBX_MUSIC_CDDA = 8,
};

class YMusicType {
public:
	// Recognises the file at path and reads its data; valid tells whether it
	// was recognised.
	YMusicType(YPath path);
	// The current data of a library song, without touching its file.
	YMusicType(JBXMusic* music);

	bool Initalize();
	JBX_MUSIC_TYPES GetTypeByMime();
	// Playing time in whole seconds from the media decoder; 0 when it cannot
	// be measured.
	uint32 GetLength();

	// File attributes ("Audio:..."). ReadBeOSAttr returns false when the file
	// carries none of the six audio attributes (or cannot be opened).
	bool ReadBeOSAttr();
	void WriteBeOSAttr();
	YString getAttr(BNode& node, YString name);

	// Tags through TagLib's generic interface.
	bool InitalizeTagLib(bool fillEmptyOnly);
	void WriteTagLib();

	// Size and playing time of a WAV file.
	bool InitalizeWAV();

	// Stores the record in the file (tags, then attributes) for Ogg and MP3;
	// nothing for any other type.
	void WriteTag();

	YPath path;
	bool valid;
	JBX_MUSIC_TYPES type;
	YString artist;
	YString title;
	YString album;
	YString version;
	uint32 length;
	int64 size;
	uint32 bitrate;
	uint32 samplerate;
	uint32 channels;
	int32 tracknum;
};

// s with every '_' turned into a space, leading and trailing spaces removed.
YString removespace(YString s);
// The decimal value of s when every character is a digit ("" gives 0),
// otherwise -1.
int32 totracknum(YString s);
// Quoting of text values in the library file (jbx_db_escape.h): escape
// doubles backslashes, escapes double quotes, writes line breaks as \n and \r
// and a final "=" as \=; !escape reverses it.
YString replacechars(YString s, bool escape);
// The raw (still escaped) value of the field name="..." in line; empty when
// the field is missing, starts the line, is empty or has no closing quote.
YString getparam(YString name, YString line);

#endif
