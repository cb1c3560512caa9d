// The FFmpeg functions the media kit calls, bound on first use: the FFmpeg
// libraries (and the hundred-odd libraries they bring) are loaded when the
// first media file is opened, not while the program starts.
//
// Each function here has the declaration of FFmpeg's own header and calls
// the library's function of that name. This file is built with hidden
// visibility, so none of these names is exported: the FFmpeg libraries'
// calls among themselves never come back here.
#include "FFmpegHandles.h"

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/samplefmt.h>
}

#include <dlfcn.h>

#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace {

#define JBX_STRINGIFY2(x) #x
#define JBX_STRINGIFY(x) JBX_STRINGIFY2(x)

// Dependencies first: each library finds those it needs loaded already.
const char* const kLibraries[] = {
    "libavutil.so." JBX_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libswresample.so." JBX_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
    "libavcodec.so." JBX_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." JBX_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
};
const size_t kLibraryCount = sizeof(kLibraries) / sizeof(kLibraries[0]);

void* gHandles[kLibraryCount];

// Without its decoder libraries the program cannot go on: it says why on
// standard error and ends, as it would have at start had they been linked.
[[noreturn]] void Missing(const char* what, const char* error)
{
	fprintf(stderr, "Cantobox: cannot load %s: %s\n", what, error != nullptr ? error : "");
	fflush(stderr);
	_exit(1);
}

void LoadLibraries()
{
	for (size_t i = 0; i < kLibraryCount; i++) {
		gHandles[i] = dlopen(kLibraries[i], RTLD_NOW | RTLD_LOCAL);
		if (gHandles[i] == nullptr)
			Missing(kLibraries[i], dlerror());
	}
}

void* Resolve(const char* name)
{
	static std::once_flag loaded;
	std::call_once(loaded, LoadLibraries);
	for (size_t i = 0; i < kLibraryCount; i++) {
		if (void* function = dlsym(gHandles[i], name))
			return function;
	}
	Missing(name, dlerror());
}

} // namespace

// A function of FFmpeg's: its result type, name, parameters and the names
// passed on. The pointer is looked up once (a static's thread-safe start).
#define JBX_FFMPEG(result, name, params, args)                                                     \
	result name params                                                                             \
	{                                                                                              \
		static const auto function = reinterpret_cast<decltype(&name)>(Resolve(#name));            \
		return function args;                                                                      \
	}

extern "C" {

// libavutil
JBX_FFMPEG(int, av_channel_layout_compare, (const AVChannelLayout* a, const AVChannelLayout* b),
           (a, b))
JBX_FFMPEG(int, av_channel_layout_copy, (AVChannelLayout * dst, const AVChannelLayout* src),
           (dst, src))
JBX_FFMPEG(void, av_channel_layout_default, (AVChannelLayout * layout, int channels),
           (layout, channels))
JBX_FFMPEG(void, av_channel_layout_uninit, (AVChannelLayout * layout), (layout))
JBX_FFMPEG(void, av_dict_free, (AVDictionary * *m), (m))
JBX_FFMPEG(AVDictionaryEntry*, av_dict_get,
           (const AVDictionary* m, const char* key, const AVDictionaryEntry* prev, int flags),
           (m, key, prev, flags))
JBX_FFMPEG(int, av_dict_set, (AVDictionary * *pm, const char* key, const char* value, int flags),
           (pm, key, value, flags))
JBX_FFMPEG(AVFrame*, av_frame_alloc, (void), ())
JBX_FFMPEG(void, av_frame_free, (AVFrame * *frame), (frame))
JBX_FFMPEG(void, av_frame_unref, (AVFrame * frame), (frame))
JBX_FFMPEG(int, av_get_bytes_per_sample, (enum AVSampleFormat format), (format))
JBX_FFMPEG(void, av_log_set_level, (int level), (level))
JBX_FFMPEG(int64_t, av_rescale, (int64_t a, int64_t b, int64_t c), (a, b, c))
JBX_FFMPEG(int64_t, av_rescale_q, (int64_t a, AVRational bq, AVRational cq), (a, bq, cq))
JBX_FFMPEG(int64_t, av_rescale_rnd, (int64_t a, int64_t b, int64_t c, enum AVRounding rounding),
           (a, b, c, rounding))

// libswresample
JBX_FFMPEG(int, swr_alloc_set_opts2,
           (struct SwrContext * *ps, AVChannelLayout* outLayout, enum AVSampleFormat outFormat,
            int outRate, AVChannelLayout* inLayout, enum AVSampleFormat inFormat, int inRate,
            int logOffset, void* logContext),
           (ps, outLayout, outFormat, outRate, inLayout, inFormat, inRate, logOffset, logContext))
JBX_FFMPEG(int, swr_convert,
           (struct SwrContext * s, uint8_t** out, int outCount, const uint8_t** in, int inCount),
           (s, out, outCount, in, inCount))
JBX_FFMPEG(void, swr_free, (struct SwrContext * *s), (s))
JBX_FFMPEG(int, swr_get_out_samples, (struct SwrContext * s, int inSamples), (s, inSamples))
JBX_FFMPEG(int, swr_init, (struct SwrContext * s), (s))

// libavcodec
JBX_FFMPEG(AVPacket*, av_packet_alloc, (void), ())
JBX_FFMPEG(void, av_packet_free, (AVPacket * *packet), (packet))
JBX_FFMPEG(void, av_packet_unref, (AVPacket * packet), (packet))
JBX_FFMPEG(AVCodecContext*, avcodec_alloc_context3, (const AVCodec* codec), (codec))
JBX_FFMPEG(const AVCodec*, avcodec_find_decoder, (enum AVCodecID id), (id))
JBX_FFMPEG(void, avcodec_flush_buffers, (AVCodecContext * context), (context))
JBX_FFMPEG(void, avcodec_free_context, (AVCodecContext * *context), (context))
JBX_FFMPEG(int, avcodec_open2,
           (AVCodecContext * context, const AVCodec* codec, AVDictionary** options),
           (context, codec, options))
JBX_FFMPEG(int, avcodec_parameters_to_context,
           (AVCodecContext * context, const AVCodecParameters* parameters), (context, parameters))
JBX_FFMPEG(int, avcodec_receive_frame, (AVCodecContext * context, AVFrame* frame), (context, frame))
JBX_FFMPEG(int, avcodec_send_packet, (AVCodecContext * context, const AVPacket* packet),
           (context, packet))

// libavformat
JBX_FFMPEG(int, av_find_best_stream,
           (AVFormatContext * context, enum AVMediaType type, int wanted, int related,
            const AVCodec** decoder, int flags),
           (context, type, wanted, related, decoder, flags))
JBX_FFMPEG(const AVInputFormat*, av_find_input_format, (const char* name), (name))
JBX_FFMPEG(int, av_read_frame, (AVFormatContext * context, AVPacket* packet), (context, packet))
JBX_FFMPEG(int, av_seek_frame,
           (AVFormatContext * context, int stream, int64_t timestamp, int flags),
           (context, stream, timestamp, flags))
JBX_FFMPEG(AVFormatContext*, avformat_alloc_context, (void), ())
JBX_FFMPEG(void, avformat_close_input, (AVFormatContext * *context), (context))
JBX_FFMPEG(int, avformat_find_stream_info, (AVFormatContext * context, AVDictionary** options),
           (context, options))
JBX_FFMPEG(int, avformat_open_input,
           (AVFormatContext * *context, const char* url, const AVInputFormat* format,
            AVDictionary** options),
           (context, url, format, options))

} // extern "C"
