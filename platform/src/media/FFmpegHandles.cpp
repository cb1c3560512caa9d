#include "FFmpegHandles.h"

#include <OS.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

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
	status_t status = OpenContainer(path, nullptr);
	return status == B_OK ? Analyse() : status;
}

status_t MediaInput::OpenContainer(const std::string& path, const char* format)
{
	context.reset();
	if (path.empty())
		return B_BAD_VALUE;
	const AVInputFormat* named = nullptr;
	if (format != nullptr && (named = av_find_input_format(format)) == nullptr)
		return B_MEDIA_BAD_FORMAT;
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
	int error = avformat_open_input(&raw, ("file:" + path).c_str(), named, &options);
	av_dict_free(&options);
	if (error < 0)
		return ffmpeg_status(error); // avformat_open_input freed the context
	context.reset(raw);
	return B_OK;
}

status_t MediaInput::Analyse()
{
	if (!context)
		return B_NO_INIT;
	Arm(kOpenSeconds);
	int error = avformat_find_stream_info(context.get(), nullptr);
	if (error < 0) {
		context.reset();
		return ffmpeg_status(error);
	}
	return B_OK;
}

namespace {

bool ReadAt(int fd, off_t offset, unsigned char* buffer, size_t size)
{
	size_t done = 0;
	while (done < size) {
		ssize_t got = pread(fd, buffer + done, size - done, offset + done);
		if (got < 0 && errno == EINTR)
			continue;
		if (got <= 0)
			return false;
		done += got;
	}
	return true;
}

// Length in bytes of the MPEG audio frame whose header is at h; 0 when it is
// not one (free-format frames included: their length is not in the header).
size_t MpegFrameBytes(const unsigned char* h)
{
	if (h[0] != 0xff || (h[1] & 0xe0) != 0xe0)
		return 0;
	int version = (h[1] >> 3) & 3; // 0: 2.5, 2: 2, 3: 1
	int layer = (h[1] >> 1) & 3;   // 1: III, 2: II, 3: I
	int bitrateIndex = h[2] >> 4;
	int rateIndex = (h[2] >> 2) & 3;
	if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
		return 0;
	static const int kBitrates[2][3][15] = {
	    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
	     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
	     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
	    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
	     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
	     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
	static const int kRates[3] = {44100, 48000, 32000};
	bool mpeg1 = version == 3;
	int layerIndex = 3 - layer; // 0: I, 1: II, 2: III
	int bitrate = kBitrates[mpeg1 ? 0 : 1][layerIndex][bitrateIndex] * 1000;
	int rate = kRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
	int padding = (h[2] >> 1) & 1;
	if (layerIndex == 0)
		return (12 * bitrate / rate + padding) * 4;
	if (layerIndex == 2 && !mpeg1)
		return 72 * bitrate / rate + padding;
	return 144 * bitrate / rate + padding;
}

// MPEG audio: after an optional ID3v2 tag, a run of whole frames of the same
// version and layer, as the probe of the demuxer wants to see before it is
// sure.
bool LooksLikeMpegAudio(int fd)
{
	const int kFrames = 8;
	unsigned char head[10];
	if (!ReadAt(fd, 0, head, sizeof head))
		return false;
	off_t at = 0;
	if (std::memcmp(head, "ID3", 3) == 0) {
		if ((head[6] | head[7] | head[8] | head[9]) & 0x80)
			return false;
		at = 10 + ((off_t)head[6] << 21 | (off_t)head[7] << 14 | (off_t)head[8] << 7 | head[9]);
		if (head[5] & 0x10)
			at += 10; // footer
	}
	unsigned char first[4] = {0, 0, 0, 0};
	for (int i = 0; i < kFrames; i++) {
		unsigned char h[4];
		if (!ReadAt(fd, at, h, sizeof h))
			return false;
		size_t bytes = MpegFrameBytes(h);
		if (bytes < 4)
			return false;
		if (i == 0)
			std::memcpy(first, h, sizeof first);
		else if ((h[1] & 0xfe) != (first[1] & 0xfe) || (h[2] & 0x0c) != (first[2] & 0x0c))
			return false;
		at += bytes;
	}
	return true;
}

bool HeaderIs(int fd, off_t offset, const char* magic)
{
	unsigned char buffer[16];
	size_t size = std::strlen(magic);
	return size <= sizeof buffer && ReadAt(fd, offset, buffer, size) &&
	       std::memcmp(buffer, magic, size) == 0;
}

bool LooksLikeOgg(int fd)
{
	return HeaderIs(fd, 0, "OggS");
}

// "fLaC" and a stream information block first.
bool LooksLikeFlac(int fd)
{
	unsigned char h[8];
	return ReadAt(fd, 0, h, sizeof h) && std::memcmp(h, "fLaC", 4) == 0 && (h[4] & 0x7f) == 0 &&
	       h[5] == 0 && h[6] == 0 && h[7] == 34;
}

// A RIFF WAVE whose first chunk is a format chunk. A byte 0x80 or 0x84 at
// 256 after a 16-byte format chunk is how another demuxer recognises its
// files, which begin the same way: those are left to the probe.
bool LooksLikeWav(int fd)
{
	unsigned char h[20];
	if (!ReadAt(fd, 0, h, sizeof h) || std::memcmp(h, "RIFF", 4) != 0 ||
	    std::memcmp(h + 8, "WAVEfmt ", 8) != 0)
		return false;
	unsigned char marker;
	bool shortFormat = h[16] == 16 && h[17] == 0 && h[18] == 0 && h[19] == 0;
	if (shortFormat && ReadAt(fd, 256, &marker, 1) && (marker == 0x80 || marker == 0x84))
		return false;
	return true;
}

bool LooksLikeMp4(int fd)
{
	return HeaderIs(fd, 4, "ftyp");
}

bool LooksLikeApe(int fd)
{
	return HeaderIs(fd, 0, "MAC ");
}

} // namespace

const char* media_format_by_name(const std::string& path)
{
	static const struct {
		const char* extension;
		const char* format;
		bool (*looksLike)(int fd);
	} kKinds[] = {
	    {"mp3", "mp3", LooksLikeMpegAudio}, {"ogg", "ogg", LooksLikeOgg},
	    {"oga", "ogg", LooksLikeOgg},       {"opus", "ogg", LooksLikeOgg},
	    {"flac", "flac", LooksLikeFlac},    {"wav", "wav", LooksLikeWav},
	    {"m4a", "mov", LooksLikeMp4},       {"mp4", "mov", LooksLikeMp4},
	    {"ape", "ape", LooksLikeApe},
	};
	size_t dot = path.rfind('.');
	size_t slash = path.rfind('/');
	if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
		return nullptr;
	std::string extension = path.substr(dot + 1);
	for (char& c : extension)
		c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	for (const auto& kind : kKinds) {
		if (extension != kind.extension)
			continue;
		int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
		if (fd < 0)
			return nullptr;
		bool agrees = kind.looksLike(fd);
		close(fd);
		return agrees ? kind.format : nullptr;
	}
	return nullptr;
}
