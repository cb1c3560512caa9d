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

// Flags of BMediaFile's constructors.
enum {
	// Opened to read its tags: the format comes from the file's name when
	// its first bytes agree (the probe otherwise), and the streams are
	// analysed only when tracks are asked for. What the file reports is the
	// same as without the flag.
	B_MEDIA_FILE_METADATA_ONLY = 0x00010000
};
class BMessage;
struct MediaInput;

class BMediaFile {
public:
	BMediaFile(const entry_ref* ref, int32 flags = 0);
	// Same, from a path (tools and tests).
	BMediaFile(const char* path, int32 flags = 0);
	virtual ~BMediaFile();

	BMediaFile(const BMediaFile&) = delete;
	BMediaFile& operator=(const BMediaFile&) = delete;

	// B_OK when the file was opened and understood.
	status_t InitCheck() const { return fStatus; }
	int32 CountTracks();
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
	status_t GetMetaData(BMessage* data);

private:
	void Open(const char* path, int32 flags);
	// Analyses the streams if that was put off; false when that failed.
	bool Analysed();
	void ListStreams();

	std::string fPath;
	status_t fStatus;
	std::unique_ptr<MediaInput> fInput;
	bool fAnalysed;
	std::vector<int> fStreams;
	std::vector<BMediaTrack*> fTracks;
};

#endif
