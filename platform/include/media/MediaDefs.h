// Formats of the Media Kit: what a track decodes to, and the header of a
// decoded buffer.
#ifndef _MEDIA_DEFS_H
#define _MEDIA_DEFS_H

#include <SupportDefs.h>

enum media_type {
	B_MEDIA_NO_TYPE = -1,
	B_MEDIA_UNKNOWN_TYPE = 0,
	B_MEDIA_RAW_AUDIO = 1,
	B_MEDIA_RAW_VIDEO,
	B_MEDIA_VBL,
	B_MEDIA_TIMECODE,
	B_MEDIA_MIDI,
	B_MEDIA_TEXT,
	B_MEDIA_HTML,
	B_MEDIA_MULTISTREAM,
	B_MEDIA_PARAMETERS,
	B_MEDIA_ENCODED_AUDIO,
	B_MEDIA_ENCODED_VIDEO,
};

// Byte orders of raw audio.
enum {
	B_MEDIA_BIG_ENDIAN = 1,
	B_MEDIA_LITTLE_ENDIAN = 2,
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
	B_MEDIA_HOST_ENDIAN = B_MEDIA_BIG_ENDIAN,
#else
	B_MEDIA_HOST_ENDIAN = B_MEDIA_LITTLE_ENDIAN,
#endif
};

// Seek modes of BMediaTrack::SeekToTime.
enum {
	B_MEDIA_SEEK_CLOSEST_FORWARD = 1,
	B_MEDIA_SEEK_CLOSEST_BACKWARD = 2,
	B_MEDIA_SEEK_DIRECTION_MASK = 3,
};

struct media_raw_audio_format {
	// Sample formats: the low nibble is the size of one sample in bytes.
	enum {
		B_AUDIO_FLOAT = 0x24,
		B_AUDIO_DOUBLE = 0x28,
		B_AUDIO_INT = 0x4,
		B_AUDIO_SHORT = 0x2,
		B_AUDIO_UCHAR = 0x11,
		B_AUDIO_CHAR = 0x1,
		B_AUDIO_SIZE_MASK = 0xf,
	};

	float frame_rate;
	uint32 channel_count;
	uint32 format;
	uint32 byte_order;
	size_t buffer_size;

	// Every field 0: "any value" in a format negotiation.
	static const media_raw_audio_format wildcard;
};

struct media_format {
	media_format();

	media_type type;
	type_code user_data_type;
	union {
		media_raw_audio_format raw_audio;
		char _reserved[96];
	} u;

	bool IsAudio() const { return type == B_MEDIA_RAW_AUDIO || type == B_MEDIA_ENCODED_AUDIO; }
	// Back to the fully wild format (any type, every field any).
	void Clear();
};

struct media_header {
	media_type type;
	int32 buffer;
	// Bytes of sample data written by ReadFrames.
	size_t size_used;
	// Time of the first frame of the buffer, microseconds from the start.
	bigtime_t start_time;
};

struct media_decode_info {
	bigtime_t time_to_decode;
};

#endif
