#include "FFmpegHandles.h"

#include <OS.h>

#include <mutex>

namespace {

// Audio containers only: playlist and concatenation demuxers could make a
// song file open other files, and image or video demuxers have no business
// here.
const char kFormats[] =
    "mp3,ogg,wav,w64,mov,mp4,m4a,3gp,3g2,mj2,aac,ape,flac,asf,ac3,eac3,aiff,matroska,webm,"
    "caf,au,voc,wv,tta,mpc,mpc8,dts,truehd,mlp,amr,amrnb,amrwb,dsf,iff,rso,sox,xwma";

const double kOpenSeconds = 10.0;

int Interrupt(void* opaque)
{
	const MediaInput* input = static_cast<const MediaInput*>(opaque);
	return system_time() > input->deadline ? 1 : 0;
}

} // namespace

status_t ffmpeg_status(int error)
{
	if (error >= 0)
		return B_OK;
	if (error == AVERROR_EOF)
		return B_LAST_BUFFER_ERROR;
	if (error == AVERROR(ENOMEM))
		return B_NO_MEMORY;
	if (error == AVERROR(ENOENT))
		return B_ENTRY_NOT_FOUND;
	if (error == AVERROR(EACCES))
		return B_PERMISSION_DENIED;
	if (error == AVERROR_INVALIDDATA || error == AVERROR_DECODER_NOT_FOUND ||
	    error == AVERROR_DEMUXER_NOT_FOUND || error == AVERROR_STREAM_NOT_FOUND)
		return B_MEDIA_BAD_FORMAT;
	if (error == AVERROR_EXIT)
		return B_TIMED_OUT;
	return B_ERROR;
}

MediaInput::MediaInput() : deadline(0)
{
	static std::once_flag quiet;
	// Damaged files make FFmpeg talk a lot; the kit reports by results.
	std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
}

MediaInput::~MediaInput() {}

void MediaInput::Arm(double seconds)
{
	deadline = system_time() + static_cast<bigtime_t>(seconds * 1e6);
}

status_t MediaInput::Open(const std::string& path)
{
	context.reset();
	if (path.empty())
		return B_BAD_VALUE;
	AVFormatContext* raw = avformat_alloc_context();
	if (raw == nullptr)
		return B_NO_MEMORY;
	raw->interrupt_callback.callback = Interrupt;
	raw->interrupt_callback.opaque = this;
	AVDictionary* options = nullptr;
	av_dict_set(&options, "protocol_whitelist", "file", 0);
	av_dict_set(&options, "format_whitelist", kFormats, 0);
	Arm(kOpenSeconds);
	// "file:" keeps a colon in the name from being read as a protocol.
	int error = avformat_open_input(&raw, ("file:" + path).c_str(), nullptr, &options);
	av_dict_free(&options);
	if (error < 0)
		return ffmpeg_status(error); // avformat_open_input freed the context
	context.reset(raw);
	Arm(kOpenSeconds);
	error = avformat_find_stream_info(raw, nullptr);
	if (error < 0) {
		context.reset();
		return ffmpeg_status(error);
	}
	return B_OK;
}
