#include <MediaTrack.h>

#include <AudioCD.h>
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
// Work allowed to one seek: decoding from the start of a long file to a
// point near its end takes a while.
const double kSeekSeconds = 10.0;
// How far before the asked time a seek by the container's timestamps starts
// decoding.
const bigtime_t kSeekPreroll = 250000;
// A forward seek closer than this is decoded through rather than jumped.
const bigtime_t kDecodeThrough = 1000000;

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
	// The container's timestamps tell after a jump which frame the decoder
	// delivers; otherwise only decoding from the start knows.
	bool exactTimes = false;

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
	// Decodes and drops up to frame target (or the end, or the deadline).
	void DropTo(int64 target);
	// Jumps by the container's timestamps to at or before target; false when
	// the landing cannot be known.
	bool Jump(int64 target);
	// Back to the start of the stream on the open demuxer.
	bool Rewind();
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

void MediaDecoder::DropTo(int64 target)
{
	if (primed) {
		primed = false;
		Convert();
	}
	for (;;) {
		int64 frames = static_cast<int64>(PendingFrames());
		if (position + frames >= target) {
			int64 drop = std::max<int64>(0, target - position);
			Consume(static_cast<size_t>(drop));
			position += drop;
			return;
		}
		position += frames;
		ClearPending();
		if (end)
			return;
		if (!ReceiveFrame()) {
			if (timedOut)
				return;
			Flush();
			end = true;
			continue;
		}
		// A frame wholly before the target is only counted.
		AVFrame* f = frame.get();
		if (f->sample_rate == outRate && (!swr || swrRate == outRate) &&
		    position + f->nb_samples <= target) {
			position += f->nb_samples;
			av_frame_unref(f);
			continue;
		}
		Convert();
	}
}

bool MediaDecoder::Jump(int64 target)
{
	// Land a little before the target and decode up to it: decoders need
	// some frames after a jump before their output is right (MP3's bit
	// reservoir, AAC's overlap). A demuxer whose jump lands after the target
	// is asked again from further back.
	bigtime_t seekTo = av_rescale(target, 1000000, outRate) - kSeekPreroll;
	for (int attempt = 0; attempt < 4 && seekTo > 0; attempt++) {
		int64 ts = av_rescale_q(seekTo, AVRational{1, 1000000}, stream->time_base) + startPts;
		if (av_seek_frame(input.context.get(), streamIndex, ts, AVSEEK_FLAG_BACKWARD) < 0)
			return false;
		avcodec_flush_buffers(codec.get());
		swr.reset();
		ClearPending();
		primed = false;
		demuxEnd = end = timedOut = false;
		int64 start;
		if (!ReceiveFrame())
			return false;
		if (!FrameStart(&start)) {
			av_frame_unref(frame.get());
			return false;
		}
		if (start >= 0 && start <= target) {
			position = start;
			Convert();
			return true;
		}
		av_frame_unref(frame.get());
		seekTo -= bigtime_t(1000000) << attempt;
	}
	return false;
}

bool MediaDecoder::Rewind()
{
	// Before the start, so that a demuxer gives back the priming packets too.
	int64 before = startPts - av_rescale_q(1, AVRational{1, 1}, stream->time_base);
	if (av_seek_frame(input.context.get(), streamIndex, before, AVSEEK_FLAG_BACKWARD) < 0 &&
	    av_seek_frame(input.context.get(), -1, 0, AVSEEK_FLAG_BYTE) < 0)
		return false;
	avcodec_flush_buffers(codec.get());
	swr.reset();
	ClearPending();
	primed = false;
	demuxEnd = end = timedOut = false;
	position = 0;
	return true;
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

namespace {

// Whether a jump by the container's timestamps lands where they say, for the
// pairs of container and codec where that holds. Others (raw elementary
// streams, Ogg's page times, millisecond times of Matroska and ASF next to
// the codec's delay, block codecs in WAV) are found by decoding.
bool ExactTimestamps(const AVFormatContext* context, const AVCodecParameters* codec)
{
	std::string name = context->iformat->name;
	name = name.substr(0, name.find(','));
	AVCodecID id = codec->codec_id;
	bool pcm = id >= AV_CODEC_ID_PCM_S16LE && id < AV_CODEC_ID_ADPCM_IMA_QT;
	if (name == "wav" || name == "w64" || name == "aiff" || name == "au" || name == "caf")
		return pcm;
	if (name == "flac" || name == "mp3" || name == "wv" || name == "tta" || name == "ape")
		return true;
	if (name == "mov")
		return id == AV_CODEC_ID_AAC || id == AV_CODEC_ID_ALAC || pcm;
	if (name == "ogg")
		return id == AV_CODEC_ID_OPUS;
	return false;
}

// Opens the stream's own demuxer and decoder at the start of the stream and
// decodes its first frame.
status_t OpenDecoder(const std::string& path, int streamIndex,
                     std::unique_ptr<MediaDecoder>* result)
{
	// An audio disc's track is read from the disc before it is decoded.
	status_t status = BPrivate::ReadAudioDiscTrack(path.c_str());
	if (status != B_OK)
		return status;
	std::unique_ptr<MediaDecoder> decoder(new MediaDecoder);
	status = decoder->input.Open(path);
	AVFormatContext* context = decoder->input.context.get();
	if (status == B_OK &&
	    (streamIndex >= static_cast<int>(context->nb_streams) ||
	     context->streams[streamIndex]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO))
		status = B_MEDIA_BAD_FORMAT;
	const AVCodec* codec = nullptr;
	if (status == B_OK) {
		for (unsigned i = 0; i < context->nb_streams; i++) {
			if (static_cast<int>(i) != streamIndex)
				context->streams[i]->discard = AVDISCARD_ALL;
		}
		decoder->stream = context->streams[streamIndex];
		decoder->streamIndex = streamIndex;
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
	if (status != B_OK)
		return status;
	if (decoder->stream->start_time != AV_NOPTS_VALUE)
		decoder->startPts = decoder->stream->start_time;
	decoder->exactTimes = ExactTimestamps(context, decoder->stream->codecpar);
	// Decode the first frame now: some decoders know their output format
	// only then.
	decoder->input.Arm(kCallSeconds);
	decoder->primed = decoder->ReceiveFrame();
	*result = std::move(decoder);
	return B_OK;
}

} // namespace

status_t BMediaTrack::Prepare()
{
	if (fStatus != B_OK)
		return fStatus;
	if (fDecoder)
		return B_OK;
	status_t status = OpenDecoder(fPath, fStreamIndex, &fDecoder);
	if (status != B_OK)
		fStatus = status;
	return status;
}

bigtime_t BMediaTrack::CurrentTime() const
{
	if (!fDecoder || fDecoder->outRate <= 0)
		return 0;
	// Rounded up: the time of a frame turns back into the same frame.
	return av_rescale_rnd(fDecoder->position, 1000000, fDecoder->outRate, AV_ROUND_UP);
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
	d.timedOut = false;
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

status_t BMediaTrack::PrepareAgreed()
{
	status_t status = Prepare();
	if (status == B_OK && !fDecoder->agreed)
		status = fDecoder->Agree(0, 0);
	return status;
}

status_t BMediaTrack::Restart()
{
	MediaDecoder& old = *fDecoder;
	std::unique_ptr<MediaDecoder> fresh;
	status_t status = OpenDecoder(fPath, fStreamIndex, &fresh);
	if (status == B_OK)
		status = fresh->Agree(old.mediaFormat, old.bufferFrames * old.frameBytes);
	if (status == B_OK) {
		fDecoder = std::move(fresh);
		return B_OK;
	}
	// The file is no longer at its path (renamed while it plays): the open
	// demuxer goes back instead.
	if (old.Rewind())
		return B_OK;
	old.ClearPending();
	old.end = true;
	return status;
}

status_t BMediaTrack::SeekTo(int64 target)
{
	MediaDecoder* d = fDecoder.get();
	target = std::max<int64>(target, 0);
	if (d->endFrame >= 0)
		target = std::min(target, d->endFrame);
	d->input.Arm(kSeekSeconds);
	d->timedOut = false;
	int64 near = av_rescale(kDecodeThrough, d->outRate, 1000000);
	bool through = target >= d->position && (!d->exactTimes || target - d->position <= near);
	if (!through) {
		bool jumped = d->exactTimes && d->Jump(target);
		if (!jumped) {
			// From the start, as a straight decode goes.
			status_t status = Restart();
			if (status != B_OK)
				return status;
			d = fDecoder.get();
			d->input.Arm(kSeekSeconds);
		}
	}
	d->DropTo(target);
	return d->timedOut ? B_TIMED_OUT : B_OK;
}

status_t BMediaTrack::SeekToTime(bigtime_t* time, int32)
{
	if (time == nullptr)
		return B_BAD_VALUE;
	status_t status = PrepareAgreed();
	if (status != B_OK)
		return status;
	bigtime_t wanted = std::max<bigtime_t>(*time, 0);
	status = SeekTo(av_rescale_rnd(wanted, fDecoder->outRate, 1000000, AV_ROUND_DOWN));
	*time = CurrentTime();
	return status;
}

status_t BMediaTrack::SeekToFrame(int64* frame, int32)
{
	if (frame == nullptr)
		return B_BAD_VALUE;
	status_t status = PrepareAgreed();
	if (status != B_OK)
		return status;
	status = SeekTo(*frame);
	*frame = fDecoder->position;
	return status;
}
