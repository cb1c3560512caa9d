// BMediaTrack: one audio stream of a BMediaFile, decoded to packed frames.
//
// DecodedFormat fills a wild raw audio format with the decoder's own sample
// format (short, int, float or unsigned char; planar decoders are packed,
// 64-bit float comes as float, 64-bit int as int), channel count, frame rate
// and buffer size; a format field the caller set (not 0) is kept when it is
// one of those four. ReadFrames then returns at most one buffer of frames in
// that format. Seeking is exact to the frame: SeekToTime and SeekToFrame
// land at the frame of the asked time (never after it), report that frame,
// and ReadFrames goes on from it with the samples and the end of a straight
// decode. Where the container's timestamps are exact the track jumps near the
// frame and decodes up to it; elsewhere it decodes from the start (or on from
// where it is, for a seek forward).
//
// The track has its own demuxer and decoder, opened on first use. One thread
// at a time (the audio engine guards its track with its own lock). Damaged
// data is skipped; each call gives up after a few seconds of work (a seek that
// decodes from the start, after some more), so a
// hostile file cannot hang the caller.
#ifndef _MEDIA_TRACK_H
#define _MEDIA_TRACK_H

#include <MediaDefs.h>

#include <memory>
#include <string>

class BMediaFile;
struct MediaDecoder;

class BMediaTrack {
public:
	virtual ~BMediaTrack();

	BMediaTrack(const BMediaTrack&) = delete;
	BMediaTrack& operator=(const BMediaTrack&) = delete;

	// B_OK when a decoder exists for the stream.
	status_t InitCheck() const { return fStatus; }

	// Length of the stream in microseconds (0 when unknown).
	bigtime_t Duration() const { return fDuration; }
	// Position of the next frame ReadFrames returns, in microseconds.
	bigtime_t CurrentTime() const;
	int64 CountFrames() const;
	int64 CurrentFrame() const;

	// type must be wild (B_MEDIA_UNKNOWN_TYPE) or B_MEDIA_RAW_AUDIO.
	status_t DecodedFormat(media_format* format);

	// Fills buffer (at least buffer_size bytes) with at most one buffer of
	// frames; *frameCount is the number of frames. At the end: 0 frames and
	// B_LAST_BUFFER_ERROR.
	status_t ReadFrames(void* buffer, int64* frameCount, media_header* header = nullptr,
	                    media_decode_info* info = nullptr);

	// Moves to *time (microseconds) and sets *time to where it landed (the
	// time of CurrentFrame, rounded up to a whole microsecond). Flags are
	// accepted and not needed: every seek lands exactly.
	status_t SeekToTime(bigtime_t* time, int32 flags = 0);
	status_t SeekToFrame(int64* frame, int32 flags = 0);

private:
	friend class BMediaFile;
	BMediaTrack(const std::string& path, int streamIndex, bigtime_t duration, bool decodable);

	status_t Prepare();
	// Prepare, and agree on the decoder's own format if nobody asked yet.
	status_t PrepareAgreed();
	// A fresh decoder at the start of the stream, in the agreed format; the
	// open one rewound when the file cannot be opened again.
	status_t Restart();
	status_t SeekTo(int64 frame);

	std::string fPath;
	int fStreamIndex;
	bigtime_t fDuration;
	status_t fStatus;
	std::unique_ptr<MediaDecoder> fDecoder;
};

#endif
