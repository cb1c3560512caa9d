// Owning wrappers for the FFmpeg handles of the Media Kit, and the one place
// that opens an input file (what may be opened, how long it may take).
#ifndef _FFMPEG_HANDLES_H
#define _FFMPEG_HANDLES_H

#include <SupportDefs.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <memory>
#include <string>

struct FormatContextFree {
	void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecContextFree {
	void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFree {
	void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
	void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct SwrFree {
	void operator()(SwrContext* context) const { swr_free(&context); }
};

typedef std::unique_ptr<AVFormatContext, FormatContextFree> FormatContextPtr;
typedef std::unique_ptr<AVCodecContext, CodecContextFree> CodecContextPtr;
typedef std::unique_ptr<AVFrame, FrameFree> FramePtr;
typedef std::unique_ptr<AVPacket, PacketFree> PacketPtr;
typedef std::unique_ptr<SwrContext, SwrFree> SwrPtr;

// FFmpeg error to the kit's error form.
status_t ffmpeg_status(int error);

// An opened input file. Each blocking FFmpeg call on it is bounded by a
// deadline that the owner sets with Arm(); past it, FFmpeg's own reads give
// up.
struct MediaInput {
	MediaInput();
	~MediaInput();
	MediaInput(const MediaInput&) = delete;
	MediaInput& operator=(const MediaInput&) = delete;

	// Opens path (local files only, audio container formats only) and reads
	// its stream information.
	status_t Open(const std::string& path);
	// Opens path's container only: its header, tags and the streams it
	// declares. format names the demuxer (no probing), or null.
	status_t OpenContainer(const std::string& path, const char* format);
	// Reads the stream information of an open container.
	status_t Analyse();
	// Allows the next calls up to seconds of work.
	void Arm(double seconds);

	FormatContextPtr context;
	bigtime_t deadline;
};

// The demuxer for path when its name's extension says which and the file's
// first bytes plainly agree; null when only probing can tell.
const char* media_format_by_name(const std::string& path);

#endif
