/*
 * Opens a media file, lists its audio streams, and hands out a track for each and the file's tags.
 * Both constructors lead to Open, which analyses the streams at once or, for metadata only, leaves
 * that to the first call that needs it. An error in fStatus stays: no tracks are handed out and
 * GetMetaData returns it. The file owns its tracks, but each gets only the path and a stream
 * number and decodes through its own input.
 */
#include <MediaFile.h>

#include <MediaTrack.h>
#include <Message.h>

#include "FFmpegHandles.h"

#include <algorithm>
#include <cctype>

// Zeros state no preference: the track's format agreement then keeps the decoder's own sample type
// and the default buffer size.
const media_raw_audio_format media_raw_audio_format::wildcard = {0.0f, 0, 0, 0, 0};

media_format::media_format()
{
	Clear();
}

void media_format::Clear()
{
	type = B_MEDIA_UNKNOWN_TYPE;
	user_data_type = 0;
	for (char& c : u._reserved)
		c = 0;
	u.raw_audio = media_raw_audio_format::wildcard;
}

BMediaFile::BMediaFile(const entry_ref* ref, int32 flags) : fStatus(B_NO_INIT), fAnalysed(false)
{
	if (ref == nullptr || !ref->is_valid()) {
		fStatus = B_BAD_VALUE;
		return;
	}
	Open(ref->path(), flags);
}

BMediaFile::BMediaFile(const char* path, int32 flags) : fStatus(B_NO_INIT), fAnalysed(false)
{
	if (path == nullptr || *path == '\0') {
		fStatus = B_BAD_VALUE;
		return;
	}
	Open(path, flags);
}

BMediaFile::~BMediaFile()
{
	ReleaseAllTracks();
}

void BMediaFile::Open(const char* path, int32 flags)
{
	fPath = path;
	fInput.reset(new MediaInput);
	if ((flags & B_MEDIA_FILE_METADATA_ONLY) == 0) {
		fStatus = fInput->Open(fPath);
		fAnalysed = true;
	} else {
		const char* format = media_format_by_name(fPath);
		fStatus = fInput->OpenContainer(fPath, format);
		// A named demuxer that cannot read the file leaves it to the probe.
		if (fStatus != B_OK && format != nullptr)
			fStatus = fInput->OpenContainer(fPath, nullptr);
	}
	if (fStatus == B_OK)
		ListStreams();
}

void BMediaFile::ListStreams()
{
	fStreams.clear();
	AVFormatContext* context = fInput->context.get();
	for (unsigned i = 0; i < context->nb_streams; i++) {
		if (context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
			fStreams.push_back(static_cast<int>(i));
	}
	// Slots run parallel to fStreams: with video, audio, audio, fStreams is {1, 2} and track 1 is
	// stream 2. This overwrites pointers without deleting them, so it must run before any track
	// exists; TrackAt ensures that by calling Analysed first.
	fTracks.assign(fStreams.size(), nullptr);
}

bool BMediaFile::Analysed()
{
	if (fStatus != B_OK)
		return false;
	if (!fAnalysed) {
		fAnalysed = true;
		fStatus = fInput->Analyse();
		if (fStatus != B_OK) {
			fStreams.clear();
			fTracks.clear();
			return false;
		}
		// Analysis can add streams or settle their kind, so the earlier list is rebuilt.
		ListStreams();
	}
	return true;
}

int32 BMediaFile::CountTracks()
{
	return Analysed() ? static_cast<int32>(fStreams.size()) : 0;
}

BMediaTrack* BMediaFile::TrackAt(int32 index)
{
	if (!Analysed() || index < 0 || index >= CountTracks())
		return nullptr;
	if (fTracks[index] == nullptr) {
		AVFormatContext* context = fInput->context.get();
		AVStream* stream = context->streams[fStreams[index]];
		bigtime_t duration = 0;
		// The stream's own length wins, then the container's, else 0. With a time base of 1/44100,
		// 441000 becomes 10000000 microseconds.
		if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
			duration = av_rescale_q(stream->duration, stream->time_base, AVRational{1, 1000000});
		else if (context->duration != AV_NOPTS_VALUE && context->duration > 0)
			duration = av_rescale(context->duration, 1000000, AV_TIME_BASE);
		// An undecodable stream still gets a track, whose calls then report B_MEDIA_BAD_FORMAT.
		bool decodable = avcodec_find_decoder(stream->codecpar->codec_id) != nullptr &&
		                 stream->codecpar->ch_layout.nb_channels > 0 &&
		                 stream->codecpar->sample_rate > 0;
		fTracks[index] = new BMediaTrack(fPath, fStreams[index], duration, decodable);
	}
	return fTracks[index];
}

status_t BMediaFile::ReleaseTrack(BMediaTrack* track)
{
	auto it = std::find(fTracks.begin(), fTracks.end(), track);
	// Null needs its own test, since it would match an empty slot. The slot stays after the
	// delete, so other indices hold and TrackAt can create the track anew.
	if (track == nullptr || it == fTracks.end())
		return B_BAD_VALUE;
	delete track;
	*it = nullptr;
	return B_OK;
}

status_t BMediaFile::ReleaseAllTracks()
{
	for (BMediaTrack*& track : fTracks) {
		delete track;
		track = nullptr;
	}
	return B_OK;
}

namespace {

void AddTags(const AVDictionary* tags, BMessage* data)
{
	const AVDictionaryEntry* entry = nullptr;
	while ((entry = av_dict_get(tags, "", entry, AV_DICT_IGNORE_SUFFIX)) != nullptr) {
		std::string name = entry->key;
		for (char& c : name)
			c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
		// The first value of a name is kept, and the container's tags come before the streams'.
		if (!name.empty() && !data->HasString(name.c_str()))
			data->AddString(name.c_str(), entry->value);
	}
}

} // namespace

status_t BMediaFile::GetMetaData(BMessage* data)
{
	if (data == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	const AVFormatContext* context = fInput->context.get();
	// Streams that only show themselves in the data, or whose kind only the
	// analysis tells, are known after it.
	bool declared = (context->ctx_flags & AVFMTCTX_NOHEADER) == 0;
	for (unsigned i = 0; declared && i < context->nb_streams; i++)
		declared = context->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_UNKNOWN;
	if (!declared && !Analysed())
		return fStatus;
	context = fInput->context.get();
	AddTags(context->metadata, data);
	for (int stream : fStreams)
		AddTags(context->streams[stream]->metadata, data);
	return B_OK;
}
