/*
 * Types a file with YMusicType, then decodes its first track in three passes: from the opening
 * position, after a seek to the middle and after a seek back to the start. One call counter runs
 * across the passes, so maxBuffers bounds the work for the whole file.
 */
#include "decode_probe.h"

#include "jbx_ft_music.h"

#include <MediaFile.h>
#include <MediaTrack.h>

#include <vector>

namespace cantobox_test {

ProbeResult ProbeFile(const std::string& path, int maxBuffers)
{
	ProbeResult result;
	YMusicType music(YPath(path.c_str()));
	result.typed = music.valid;
	result.type = music.type;

	BMediaFile file(path.c_str());
	if (file.InitCheck() != B_OK || file.CountTracks() < 1)
		return result;
	BMediaTrack* track = file.TrackAt(0);
	if (track == nullptr)
		return result;
	result.opened = true;
	media_format format;
	if (track->DecodedFormat(&format) != B_OK)
		return result;
	const media_raw_audio_format& raw = format.u.raw_audio;
	if (raw.buffer_size == 0 || raw.channel_count == 0)
		return result;
	result.decoded = true;
	std::vector<uint8_t> buffer(raw.buffer_size);
	// The size mask leaves the bytes per sample, so 16-bit stereo gives 2 * 2 = 4 bytes per frame.
	size_t frameBytes =
	    (raw.format & media_raw_audio_format::B_AUDIO_SIZE_MASK) * raw.channel_count;
	int calls = 0;
	for (int pass = 0; pass < 3; pass++) {
		if (pass == 1) {
			bigtime_t middle = track->Duration() / 2;
			track->SeekToTime(&middle, B_MEDIA_SEEK_CLOSEST_BACKWARD);
		} else if (pass == 2) {
			bigtime_t start = 0;
			track->SeekToTime(&start, B_MEDIA_SEEK_CLOSEST_BACKWARD);
		}
		for (;;) {
			if (++calls > maxBuffers) {
				result.truncated = true;
				result.problem = "more than " + std::to_string(maxBuffers) + " buffers, " +
				                 std::to_string(result.frames) +
				                 " frames in the first pass, pass " + std::to_string(pass);
				return result;
			}
			// Starting at -1 makes a successful call that leaves count untouched end the pass
			// instead of adding to frames.
			int64 count = -1;
			media_header header;
			if (track->ReadFrames(buffer.data(), &count, &header) != B_OK || count <= 0)
				break;
			if (static_cast<size_t>(count) * frameBytes > raw.buffer_size) {
				result.bounded = false;
				result.problem = "a call returned more than one buffer";
			}
			if (pass == 0)
				result.frames += count;
		}
	}
	return result;
}

} // namespace cantobox_test
