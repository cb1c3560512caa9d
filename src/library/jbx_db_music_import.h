// JBXDBMusicImport: one import. Takes the candidates of an import batch,
// makes each a library song (artist, album and genres created as needed),
// saves the library and copies or converts the file into the library
// directory through the converter, or leaves it in place and optionally
// tags it. Its progress is one row of the status view, whose stop control
// ends the import. It deletes itself when done or stopped.
//
// Threads and locks: Import runs on the caller's thread; everything after a
// copy or conversion started runs on the converter's job threads; a stop
// request comes on a thread of its own with no looper locked. The worker
// handles one event at a time, taking its own lock first, then _jbx_looper,
// then _status_view_looper.
#ifndef JBX_DB_MUSIC_IMPORT_H
#define JBX_DB_MUSIC_IMPORT_H

#include "jbx_db_music.h"
#include "jbx_ft_music.h"
#include "jbx_gui_statusview.h"
#include "jbx_utils_handler.h"

#include <SupportDefs.h>

#include <mutex>
#include <vector>

class JBXMusic;
class JBXMusicConverterNew;

// One candidate of an import: made by the import batch, owned by the worker
// once handed over.
class JBXMIMusic {
public:
	JBXMIMusic();
	~JBXMIMusic();

	void SetLength(unsigned seconds);

	YPath path;
	YString title;
	YString version;
	YString artist;
	YString album;
	YString genres[3];
	uint32 tracknum;
	uint32 disc;
	uint32 channels;
	uint32 samplerate;
	uint32 bitrate;
	YDate date;
	int64 size;
	uint32 length;
	JBX_MUSIC_TYPES type;
	YString lengthText;
};

// What the worker tells the layers above it; called with _jbx_looper locked.
class JBXImportObserver {
public:
	virtual ~JBXImportObserver() {}
	// The library changed: refresh what shows it.
	virtual void ImportLibraryChanged() = 0;
	// A song leaves the library (its import failed or was stopped): drop it
	// wherever it is listed (playlists) before it is removed.
	virtual void ImportSongRemoved(JBXMusic* song) = 0;
};

class JBXDBMusicImport : public YHandler {
public:
	JBXDBMusicImport();
	virtual ~JBXDBMusicImport();

	void AddMusic(JBXMIMusic* candidate);
	void Import(bool copy, bool convert, bool writeTags, unsigned codec, unsigned bitrateIndex);
	void YMessageReceived(YString name, long value) override;

	// The one observer (the browser logic registers itself); may be null.
	static void SetObserver(JBXImportObserver* observer);
	// Asks whether to stop: true for "Yes". The default opens the alert.
	static bool (*askStop)();
	// The number of workers alive (for waiting on an import in tests).
	static int32 Running();
	// Frees the finished workers now (at the end of the program).
	static void FreeRetired();

	std::vector<JBXMIMusic*> candidates;
	unsigned codec;
	unsigned bitrateIndex;
	bool convert;
	bool copy;
	bool writeTags;
	JBXStatusView::SView* statusItem;
	JBXMusicConverterNew* converter;
	unsigned next;
	uint64 totalLength;
	uint64 doneLength;
	YString destination;
	JBXMusic* music;

private:
	// Processes candidates until a job is started or the queue is done;
	// false when the worker finished (and must be deleted).
	bool _ImportNext();
	// A candidate's copy or conversion failed: the song leaves the library.
	void _Failed(const char* why);
	void _RemoveCurrent();
	// Puts a finished song into the library file.
	void _Store(JBXMusic* song);
	void _Refresh(bool force);
	void _Finish();
	// Takes the worker's lock on a job thread; false when the job is being
	// stopped meanwhile (the stop holds the lock and waits for the job).
	bool _LockFromJob();
	// Ends the worker: what it owns goes now, the object itself a little
	// later (see FreeRetired).
	void _Retire();

	std::recursive_mutex fLock;
	bigtime_t fLastRefresh;
	bool fPendingRefresh;
	bool fDone;
	bool fRetired = false;
	bool fAppended = false;
};

#endif
