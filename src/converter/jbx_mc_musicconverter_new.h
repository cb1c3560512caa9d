// The conversion targets and bit rates offered on import, and
// JBXMusicConverterNew: copy and conversion jobs on threads of their own.
//
// One converter runs one job at a time (the import worker owns one for the
// whole import). A job reports to the handler through YMessageReceived, always
// on the job's own thread:
//   "JBXEncode_Status"        percentage done, as often as the tool reports;
//   "JBXEncode_END"           1 when every stage of the tool's pipeline exited
//                             with status 0 and wrote a non-empty file (or the
//                             copy completed), and that file is in place at
//                             the destination; 0 otherwise;
//   "JBXEncode_ERROR_BITRATE" 0: oggenc refused the bit rate.
// Exactly one of the last two ends every started job unless Break stops it.
// A job writes to a temporary name beside the destination, and only a job
// that succeeds renames its file onto the destination (replacing a regular
// file there in one step). A failed or stopped job leaves nothing of its own
// behind and never touches what was at the destination; that is so before
// its final message, and before Break returns.
// Nothing of the job touches the converter after its final message, so the
// handler may start the next job or delete the converter from that call.
#ifndef JBX_MC_MUSICCONVERTER_NEW_H
#define JBX_MC_MUSICCONVERTER_NEW_H

#include "jbx_ft_music.h"
#include "jbx_utils_beos_string.h"
#include "jbx_utils_handler.h"

#include <OS.h>

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

struct JBXCodec {
	YString name;
	YString extension;
	JBX_MUSIC_TYPES type;
};

struct JBXBitrate {
	YString text;
	uint32 value;
};

// The formats a song can be converted to; the entry with the empty name ends
// the list. Constant after start-up, read by index from any thread.
extern const JBXCodec JBXCodecs[4];
// The offered bit rates in kbit/s.
extern const JBXBitrate JBXBitrates[8];
#define JBX_BITRATES_COUNT 8

class JBXMusicConverterNew {
public:
	JBXMusicConverterNew(YHandler* handler);
	// A job still running is stopped as Break does (the job's thread would
	// otherwise outlive its converter). Called from the job's own handler
	// call, the thread is only asked to stop and is joined later.
	virtual ~JBXMusicConverterNew();

	// Starts the job for the pair of types on its own thread and returns
	// true; false, starting nothing, when the pair has no job. bitrate is in
	// kbit/s (0: the encoder chooses), length the source's playing time in
	// seconds (the base of ffmpeg's progress). Not while a job runs, except
	// from the handler's call that ends the running job.
	bool ConvertMusic(YString src, JBX_MUSIC_TYPES srcType, YString dst, JBX_MUSIC_TYPES dstType,
	                  unsigned bitrate, int64 length);

	// Stops the running job: the tool's whole process group is ended and
	// reaped, its temporary output removed, and the job's thread
	// joined. The handler gets no further message. From the handler's call on
	// the job's own thread, the job is stopped but not joined. A handler that
	// may wait for a lock which the caller of Break holds must give up when
	// BreakRequested() turns true, or Break waits for it forever.
	void Break();
	// True once Break was called for the running job. Any thread.
	bool BreakRequested() const;

	thread_id thread;
	YHandler* handler;
	// A tool job's command line as printed ("TAG: command"), paths quoted.
	YString command;
	YString source;
	YString destination;
	int64 expectedLength;

	// The state one job's thread shares with Break (defined in the source).
	struct Job;

private:
	friend int32 convert_copy_cmd(void* converter);
	friend int32 convert_vorbis_cmd(void* converter);
	friend int32 convert_ffmpeg_cmd(void* converter);

	// stagesFor gives a tool job's pipeline for a destination shell word; a
	// copy job has none.
	bool StartJob(const char* tag, const char* threadName, thread_func entry,
	              const std::function<std::vector<YString>(const YString&)>& stagesFor,
	              unsigned bitrate);
	void JoinFinished();

	mutable std::mutex fLock;
	std::shared_ptr<Job> fJob;
	// Threads started and not yet joined, with their jobs.
	std::vector<std::pair<thread_id, std::shared_ptr<Job>>> fThreads;
};

// Thread entry functions; each takes the converter.
int32 convert_copy_cmd(void* converter);
int32 convert_vorbis_cmd(void* converter);
int32 convert_ffmpeg_cmd(void* converter);

#endif
