#include <MediaTrack.h>

#include <OS.h>

#include "FFmpegHandles.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Work allowed to one call (open, one buffer, one seek) before it gives up.
const double kCallSeconds = 5.0;
// Consecutive decoding errors after which the rest of the stream is dropped.
const int kMaxErrors = 1000;
// Frames per buffer unless the caller asks for another size, and the largest
// buffer accepted.
const size_t kBufferFrames = 2048;
const size_t kMaxBufferBytes = 4 << 20;
// How far before the asked time a seek starts decoding.
const bigtime_t kSeekPreroll = 250000;

// An owned channel layout.
struct ChannelLayout {
	ChannelLayout() { std::memset(&layout, 0, sizeof layout); }
	~ChannelLayout() { av_channel_layout_uninit(&layout); }
	ChannelLayout(const ChannelLayout&) = delete;
	ChannelLayout& operator=(const ChannelLayout&) = delete;

	// A copy of source; an unspecified order becomes the default layout of
	// its channel count.
	bool SetFrom(const AVChannelLayout& source)
	{
		av_channel_layout_uninit(&layout);
		if (source.nb_channels <= 0)
			return false;
		if (source.order == AV_CHANNEL_ORDER_UNSPEC) {
			av_channel_layout_default(&layout, source.nb_channels);
			return true;
		}
		return av_channel_layout_copy(&layout, &source) == 0;
	}
	bool operator==(const ChannelLayout& other) const
	{
		return av_channel_layout_compare(&layout, &other.layout) == 0;
	}

	AVChannelLayout layout;
};

// The packed sample format a decoder's own format is delivered in.
bool DeliveredFormat(int decoderFormat, uint32* mediaFormat, AVSampleFormat* packed)
{
	switch (decoderFormat) {
		case AV_SAMPLE_FMT_U8:
		case AV_SAMPLE_FMT_U8P:
			*mediaFormat = media_raw_audio_format::B_AUDIO_UCHAR;
			*packed = AV_SAMPLE_FMT_U8;
			return true;
		case AV_SAMPLE_FMT_S16:
		case AV_SAMPLE_FMT_S16P:
			*mediaFormat = media_raw_audio_format::B_AUDIO_SHORT;
			*packed = AV_SAMPLE_FMT_S16;
			return true;
		case AV_SAMPLE_FMT_S32:
		case AV_SAMPLE_FMT_S32P:
		case AV_SAMPLE_FMT_S64:
		case AV_SAMPLE_FMT_S64P:
			*mediaFormat = media_raw_audio_format::B_AUDIO_INT;
			*packed = AV_SAMPLE_FMT_S32;
			return true;
		case AV_SAMPLE_FMT_FLT:
		case AV_SAMPLE_FMT_FLTP:
		case AV_SAMPLE_FMT_DBL:
		case AV_SAMPLE_FMT_DBLP:
			*mediaFormat = media_raw_audio_format::B_AUDIO_FLOAT;
			*packed = AV_SAMPLE_FMT_FLT;
			return true;
		default:
			return false;
	}
}

bool PackedFor(uint32 mediaFormat, AVSampleFormat* packed)
{
	switch (mediaFormat) {
		case media_raw_audio_format::B_AUDIO_UCHAR:
			*packed = AV_SAMPLE_FMT_U8;
			return true;
		case media_raw_audio_format::B_AUDIO_SHORT:
			*packed = AV_SAMPLE_FMT_S16;
			return true;
		case media_raw_audio_format::B_AUDIO_INT:
			*packed = AV_SAMPLE_FMT_S32;
			return true;
		case media_raw_audio_format::B_AUDIO_FLOAT:
			*packed = AV_SAMPLE_FMT_FLT;
			return true;
		default:
			return false;
	}
}

} // namespace

// The decoding state of one track.
struct MediaDecoder {
	MediaInput input;
	CodecContextPtr codec;
	PacketPtr packet;
	FramePtr frame;
	SwrPtr swr;
	AVStream* stream = nullptr;
	int streamIndex = -1;
	int64 startPts = 0;

	// A frame decoded before the format was agreed, still to be delivered.
	bool primed = false;

	// The agreed output.
	bool agreed = false;
	uint32 mediaFormat = 0;
	AVSampleFormat outFormat = AV_SAMPLE_FMT_NONE;
	ChannelLayout outLayout;
	int outRate = 0;
	size_t frameBytes = 0;
	size_t bufferFrames = 0;

	// What swr was built for.
	int swrFormat = -1;
	int swrRate = 0;
	ChannelLayout swrLayout;

	// Converted frames not yet delivered; position is the frame number (from
	// the start of the stream) of the first of them.
	std::vector<uint8_t> pending;
	size_t pendingOffset = 0;
	int64 position = 0;
	// Frame number where the stream ends when the container says so exactly
	// (MP4 keeps the encoder's padding after it); -1 otherwise.
	int64 endFrame = -1;
	bool demuxEnd = false;
	bool end = false;
	bool timedOut = false;

	size_t PendingFrames() const
	{
		return frameBytes == 0 ? 0 : (pending.size() - pendingOffset) / frameBytes;
	}
	void Consume(size_t frames)
	{
		pendingOffset += frames * frameBytes;
		if (pendingOffset >= pending.size()) {
			pending.clear();
			pendingOffset = 0;
		} else if (pendingOffset > pending.size() / 2) {
			pending.erase(pending.begin(), pending.begin() + pendingOffset);
			pendingOffset = 0;
		}
	}
	void ClearPending()
	{
		pending.clear();
		pendingOffset = 0;
	}

	bool ReceiveFrame();
	bool Convert();
	void Flush();
	void Fill(size_t frames);
	// Frame number of the decoded frame's start (negative for priming
	// frames before the stream's start); false when it has no time.
	bool FrameStart(int64* start) const;
	status_t Agree(uint32 requestedFormat, size_t requestedBufferSize);
};

bool MediaDecoder::ReceiveFrame()
{
	if (end)
		return false;
	int errors = 0;
	for (;;) {
		int result = avcodec_receive_frame(codec.get(), frame.get());
		if (result == 0) {
			if (frame->nb_samples > 0 && frame->ch_layout.nb_channels > 0 && frame->sample_rate > 0)
				return true;
			av_frame_unref(frame.get());
			continue;
		}
		if (result == AVERROR_EOF)
			return false;
		if (result != AVERROR(EAGAIN)) {
			if (++errors > kMaxErrors)
				return false;
			continue;
		}
		if (demuxEnd)
			return false;
		if (system_time() > input.deadline) {
			timedOut = true;
			return false;
		}
		result = av_read_frame(input.context.get(), packet.get());
		if (result < 0) {
			if (result == AVERROR(EAGAIN) && ++errors <= kMaxErrors)
				continue;
			demuxEnd = true;
			avcodec_send_packet(codec.get(), nullptr);
			continue;
		}
		if (packet->stream_index != streamIndex) {
			av_packet_unref(packet.get());
			continue;
		}
		result = avcodec_send_packet(codec.get(), packet.get());
		av_packet_unref(packet.get());
		if (result < 0 && result != AVERROR(EAGAIN) && ++errors > kMaxErrors)
			return false;
	}
}

bool MediaDecoder::FrameStart(int64* start) const
{
	int64 pts = frame->best_effort_timestamp;
	if (pts == AV_NOPTS_VALUE)
		pts = frame->pts;
	if (pts == AV_NOPTS_VALUE)
		return false;
	*start = av_rescale_q(pts - startPts, stream->time_base, AVRational{1, outRate});
	return true;
}

bool MediaDecoder::Convert()
{
	AVFrame* f = frame.get();
	ChannelLayout inLayout;
	if (!inLayout.SetFrom(f->ch_layout)) {
		av_frame_unref(f);
		return false;
	}
	bool same = f->format == outFormat && f->sample_rate == outRate && inLayout == outLayout;
	if (same && !swr) {
		size_t bytes = static_cast<size_t>(f->nb_samples) * frameBytes;
		pending.insert(pending.end(), f->data[0], f->data[0] + bytes);
		av_frame_unref(f);
		return true;
	}
	if (!swr || swrFormat != f->format || swrRate != f->sample_rate || !(swrLayout == inLayout)) {
		swr.reset();
		SwrContext* raw = nullptr;
		if (swr_alloc_set_opts2(&raw, &outLayout.layout, outFormat, outRate, &inLayout.layout,
		                        static_cast<AVSampleFormat>(f->format), f->sample_rate, 0,
		                        nullptr) < 0 ||
		    swr_init(raw) < 0) {
			swr_free(&raw);
			av_frame_unref(f);
			return false;
		}
		swr.reset(raw);
		swrFormat = f->format;
		swrRate = f->sample_rate;
		swrLayout.SetFrom(inLayout.layout);
	}
	int room = swr_get_out_samples(swr.get(), f->nb_samples);
	if (room <= 0) {
		av_frame_unref(f);
		return false;
	}
	size_t old = pending.size();
	pending.resize(old + static_cast<size_t>(room) * frameBytes);
	uint8_t* out = pending.data() + old;
	int got = swr_convert(swr.get(), &out, room, const_cast<const uint8_t**>(f->extended_data),
	                      f->nb_samples);
	pending.resize(old + static_cast<size_t>(got > 0 ? got : 0) * frameBytes);
	av_frame_unref(f);
	return got >= 0;
}

void MediaDecoder::Flush()
{
	if (!swr)
		return;
	int room = swr_get_out_samples(swr.get(), 0);
	if (room <= 0)
		return;
	size_t old = pending.size();
	pending.resize(old + static_cast<size_t>(room) * frameBytes);
	uint8_t* out = pending.data() + old;
	int got = swr_convert(swr.get(), &out, room, nullptr, 0);
	pending.resize(old + static_cast<size_t>(got > 0 ? got : 0) * frameBytes);
}

void MediaDecoder::Fill(size_t frames)
{
	if (primed) {
		primed = false;
		Convert();
	}
	while (!end && PendingFrames() < frames) {
		if (!ReceiveFrame()) {
			Flush();
			end = true;
			break;
		}
		Convert();
	}
}

status_t MediaDecoder::Agree(uint32 requestedFormat, size_t requestedBufferSize)
{
	int nativeFormat = primed ? frame->format : codec->sample_fmt;
	int nativeRate = primed ? frame->sample_rate : codec->sample_rate;
	const AVChannelLayout& nativeLayout = primed ? frame->ch_layout : codec->ch_layout;
	uint32 media;
	AVSampleFormat packed;
	if (!DeliveredFormat(nativeFormat, &media, &packed) || nativeRate <= 0)
		return B_MEDIA_BAD_FORMAT;
	AVSampleFormat wanted;
	if (requestedFormat != 0 && PackedFor(requestedFormat, &wanted)) {
		media = requestedFormat;
		packed = wanted;
	}
	ChannelLayout layout;
	if (!layout.SetFrom(nativeLayout))
		return B_MEDIA_BAD_FORMAT;
	size_t bytes = static_cast<size_t>(av_get_bytes_per_sample(packed)) * layout.layout.nb_channels;
	if (agreed && (packed != outFormat || bytes != frameBytes)) {
		// The format changes: what was converted for the old one is dropped.
		ClearPending();
	}
	if (!agreed || packed != outFormat || nativeRate != outRate || !(layout == outLayout))
		swr.reset();
	mediaFormat = media;
	outFormat = packed;
	outRate = nativeRate;
	outLayout.SetFrom(layout.layout);
	frameBytes = bytes;
	endFrame = -1;
	if (std::strstr(input.context->iformat->name, "mov") != nullptr &&
	    stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
		endFrame = av_rescale_q(stream->duration, stream->time_base, AVRational{1, outRate});
	bufferFrames = kBufferFrames;
	if (requestedBufferSize >= frameBytes)
		bufferFrames = std::min(requestedBufferSize, kMaxBufferBytes) / frameBytes;
	agreed = true;
	return B_OK;
}

BMediaTrack::BMediaTrack(const std::string& path, int streamIndex, bigtime_t duration,
                         bool decodable)
    : fPath(path), fStreamIndex(streamIndex), fDuration(duration),
      fStatus(decodable ? B_OK : B_MEDIA_BAD_FORMAT)
{
}

BMediaTrack::~BMediaTrack() {}

status_t BMediaTrack::Prepare()
{
	if (fStatus != B_OK)
		return fStatus;
	if (fDecoder)
		return B_OK;
	std::unique_ptr<MediaDecoder> decoder(new MediaDecoder);
	status_t status = decoder->input.Open(fPath);
	AVFormatContext* context = decoder->input.context.get();
	if (status == B_OK &&
	    (fStreamIndex >= static_cast<int>(context->nb_streams) ||
	     context->streams[fStreamIndex]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO))
		status = B_MEDIA_BAD_FORMAT;
	const AVCodec* codec = nullptr;
	if (status == B_OK) {
		for (unsigned i = 0; i < context->nb_streams; i++) {
			if (static_cast<int>(i) != fStreamIndex)
				context->streams[i]->discard = AVDISCARD_ALL;
		}
		decoder->stream = context->streams[fStreamIndex];
		decoder->streamIndex = fStreamIndex;
		codec = avcodec_find_decoder(decoder->stream->codecpar->codec_id);
		if (codec == nullptr)
			status = B_MEDIA_BAD_FORMAT;
	}
	if (status == B_OK) {
		decoder->codec.reset(avcodec_alloc_context3(codec));
		decoder->packet.reset(av_packet_alloc());
		decoder->frame.reset(av_frame_alloc());
		if (!decoder->codec || !decoder->packet || !decoder->frame)
			status = B_NO_MEMORY;
	}
	if (status == B_OK) {
		AVCodecContext* c = decoder->codec.get();
		int error = avcodec_parameters_to_context(c, decoder->stream->codecpar);
		c->thread_count = 1;
		c->pkt_timebase = decoder->stream->time_base;
		if (error >= 0)
			error = avcodec_open2(c, codec, nullptr);
		if (error < 0)
			status = ffmpeg_status(error);
	}
	if (status != B_OK) {
		fStatus = status;
		return status;
	}
	if (decoder->stream->start_time != AV_NOPTS_VALUE)
		decoder->startPts = decoder->stream->start_time;
	// Decode the first frame now: some decoders know their output format
	// only then.
	decoder->input.Arm(kCallSeconds);
	decoder->primed = decoder->ReceiveFrame();
	fDecoder = std::move(decoder);
	return B_OK;
}

bigtime_t BMediaTrack::CurrentTime() const
{
	if (!fDecoder || fDecoder->outRate <= 0)
		return 0;
	return av_rescale(fDecoder->position, 1000000, fDecoder->outRate);
}

int64 BMediaTrack::CountFrames() const
{
	if (!fDecoder || fDecoder->outRate <= 0)
		return 0;
	return av_rescale(fDuration, fDecoder->outRate, 1000000);
}

int64 BMediaTrack::CurrentFrame() const
{
	return fDecoder ? fDecoder->position : 0;
}

status_t BMediaTrack::DecodedFormat(media_format* format)
{
	if (format == nullptr)
		return B_BAD_VALUE;
	status_t status = Prepare();
	if (status != B_OK)
		return status;
	if (format->type != B_MEDIA_UNKNOWN_TYPE && format->type != B_MEDIA_RAW_AUDIO)
		return B_MEDIA_BAD_FORMAT;
	MediaDecoder& d = *fDecoder;
	status = d.Agree(format->u.raw_audio.format, format->u.raw_audio.buffer_size);
	if (status != B_OK)
		return status;
	format->type = B_MEDIA_RAW_AUDIO;
	format->u.raw_audio.format = d.mediaFormat;
	format->u.raw_audio.channel_count = static_cast<uint32>(d.outLayout.layout.nb_channels);
	format->u.raw_audio.frame_rate = static_cast<float>(d.outRate);
	format->u.raw_audio.byte_order = B_MEDIA_HOST_ENDIAN;
	format->u.raw_audio.buffer_size = d.bufferFrames * d.frameBytes;
	return B_OK;
}

status_t BMediaTrack::ReadFrames(void* buffer, int64* frameCount, media_header* header,
                                 media_decode_info*)
{
	if (buffer == nullptr || frameCount == nullptr)
		return B_BAD_VALUE;
	*frameCount = 0;
	status_t status = Prepare();
	if (status != B_OK)
		return status;
	MediaDecoder& d = *fDecoder;
	if (!d.agreed && (status = d.Agree(0, 0)) != B_OK)
		return status;
	d.input.Arm(kCallSeconds);
	d.Fill(d.bufferFrames);
	size_t frames = std::min(d.PendingFrames(), d.bufferFrames);
	if (d.endFrame >= 0)
		frames = static_cast<size_t>(std::max<int64>(
		    0, std::min<int64>(static_cast<int64>(frames), d.endFrame - d.position)));
	bigtime_t start = CurrentTime();
	if (frames > 0) {
		std::memcpy(buffer, d.pending.data() + d.pendingOffset, frames * d.frameBytes);
		d.Consume(frames);
		d.position += static_cast<int64>(frames);
	}
	if (header != nullptr) {
		header->type = B_MEDIA_RAW_AUDIO;
		header->buffer = 0;
		header->size_used = frames * d.frameBytes;
		header->start_time = start;
	}
	*frameCount = static_cast<int64>(frames);
	if (frames == 0)
		return d.timedOut ? B_TIMED_OUT : B_LAST_BUFFER_ERROR;
	return B_OK;
}

status_t BMediaTrack::SeekToTime(bigtime_t* time, int32)
{
	if (time == nullptr)
		return B_BAD_VALUE;
	status_t status = Prepare();
	if (status != B_OK)
		return status;
	MediaDecoder& d = *fDecoder;
	if (!d.agreed && (status = d.Agree(0, 0)) != B_OK)
		return status;
	bigtime_t wanted = std::max<bigtime_t>(*time, 0);
	int64 target = av_rescale_rnd(wanted, d.outRate, 1000000, AV_ROUND_DOWN);
	d.input.Arm(kCallSeconds);

	// Seek to a point before the time, then decode up to it: decoders need
	// some frames after a jump before their output is right (MP3's bit
	// reservoir, AAC's overlap). A demuxer whose seek lands after the time
	// is asked again from further back.
	bigtime_t seekTo = std::max<bigtime_t>(0, wanted - kSeekPreroll);
	bool landed = false;
	for (int attempt = 0; attempt < 6 && !landed; attempt++) {
		int64 ts = av_rescale_q(seekTo, AVRational{1, 1000000}, d.stream->time_base) + d.startPts;
		int error;
		if (seekTo == 0) {
			// Asking for a time before the start brings back the priming
			// packets that a seek to the start itself would skip (AAC).
			int64 before = d.startPts - av_rescale_q(1, AVRational{1, 1}, d.stream->time_base);
			error =
			    av_seek_frame(d.input.context.get(), d.streamIndex, before, AVSEEK_FLAG_BACKWARD);
			if (error < 0)
				error =
				    av_seek_frame(d.input.context.get(), d.streamIndex, ts, AVSEEK_FLAG_BACKWARD);
		} else {
			error = av_seek_frame(d.input.context.get(), d.streamIndex, ts, AVSEEK_FLAG_BACKWARD);
		}
		if (error < 0 && seekTo > 0) {
			seekTo = 0;
			continue;
		}
		if (error < 0)
			return ffmpeg_status(error);
		avcodec_flush_buffers(d.codec.get());
		d.swr.reset();
		d.ClearPending();
		d.primed = false;
		d.demuxEnd = d.end = d.timedOut = false;
		if (!d.ReceiveFrame()) {
			d.end = true;
			d.position = CountFrames() > 0 ? std::min(target, CountFrames()) : target;
			landed = true;
			break;
		}
		int64 start;
		if (!d.FrameStart(&start))
			start = av_rescale(seekTo, d.outRate, 1000000);
		if (start <= target || seekTo == 0) {
			d.position = start;
			d.Convert();
			landed = true;
			break;
		}
		av_frame_unref(d.frame.get());
		seekTo = std::max<bigtime_t>(0, seekTo - (bigtime_t(1000000) << attempt));
	}
	if (!landed)
		return B_ERROR;

	while (!d.end && d.position + static_cast<int64>(d.PendingFrames()) <= target) {
		d.position += static_cast<int64>(d.PendingFrames());
		d.ClearPending();
		d.Fill(1);
	}
	if (d.position < target) {
		size_t drop = std::min<size_t>(d.PendingFrames(), static_cast<size_t>(target - d.position));
		d.Consume(drop);
		d.position += static_cast<int64>(drop);
	}
	*time = CurrentTime();
	return d.timedOut ? B_TIMED_OUT : B_OK;
}

status_t BMediaTrack::SeekToFrame(int64* frame, int32 flags)
{
	if (frame == nullptr)
		return B_BAD_VALUE;
	status_t status = Prepare();
	if (status != B_OK)
		return status;
	if (!fDecoder->agreed && (status = fDecoder->Agree(0, 0)) != B_OK)
		return status;
	bigtime_t time = av_rescale(*frame, 1000000, fDecoder->outRate);
	status = SeekToTime(&time, flags);
	*frame = fDecoder->position;
	return status;
}
