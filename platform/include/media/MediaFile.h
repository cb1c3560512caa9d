// BMediaFile: an audio file opened for decoding (FFmpeg underneath). Its
// tracks are the file's audio streams, in file order; other streams (cover
// pictures, video) are not tracks. The file owns its tracks: deleting it
// closes them. Not thread-safe: one thread at a time per file and track.
#ifndef _MEDIA_FILE_H
#define _MEDIA_FILE_H

#include <EntryRef.h>
#include <MediaDefs.h>

#include <memory>
#include <vector>

class BMediaTrack;
class BMessage;
struct MediaInput;

class BMediaFile {
public:
	BMediaFile(const entry_ref* ref);
	// Same, from a path (tools and tests).
	BMediaFile(const char* path);
	virtual ~BMediaFile();

	BMediaFile(const BMediaFile&) = delete;
	BMediaFile& operator=(const BMediaFile&) = delete;

	// B_OK when the file was opened and understood.
	status_t InitCheck() const { return fStatus; }
	int32 CountTracks() const;
	// The index-th audio track (made once, owned by the file), or null.
	BMediaTrack* TrackAt(int32 index);
	// Closes a track early; it may be taken again with TrackAt.
	status_t ReleaseTrack(BMediaTrack* track);
	status_t ReleaseAllTracks();

	// The file's tags as its container keeps them (ID3, Vorbis comments, MP4
	// and APE items, ...), one string field per tag under its name in lower
	// case ("title", "artist", "album", "track", ...), the container's own
	// first, then those of its audio streams; the first value of a name
	// wins. B_OK with no fields when the file has no tags.
	status_t GetMetaData(BMessage* data) const;

private:
	void Open(const char* path);

	std::string fPath;
	status_t fStatus;
	std::unique_ptr<MediaInput> fInput;
	std::vector<int> fStreams;
	std::vector<BMediaTrack*> fTracks;
};

#endif
