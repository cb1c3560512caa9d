// What the converter reads in the external tools' diagnostic output, and how
// it quotes paths for the shell. Plain functions without state: any thread.
#ifndef JBX_MC_TOOL_READERS_H
#define JBX_MC_TOOL_READERS_H

#include "jbx_utils_beos_string.h"

#include <SupportDefs.h>

#include <stddef.h>

enum JBX_TOOL_LINE_KIND {
	JBX_TOOL_LINE_OTHER = 0,
	JBX_TOOL_LINE_PROGRESS,      // percent holds the value to report
	JBX_TOOL_LINE_SUCCESS,       // the tool's closing line ("Done encoding", "video:")
	JBX_TOOL_LINE_BITRATE_ERROR, // oggenc refused the bit rate
};

struct JBXToolLine {
	JBX_TOOL_LINE_KIND kind;
	int32 percent;
};

// The line oggenc prints when it refuses a bit rate.
extern const char* const kJBXVorbisBitrateError;

// One line of oggenc or oggdec (without its line end): "\t[ 45.3%]..." gives
// the number in characters 2 to 4.
JBXToolLine jbx_read_vorbis_line(const char* line, size_t length);

// One line of a job whose progress comes from ffmpeg. The elapsed time is the
// value after "time=" in ffmpeg's status ("size=... time=..."), wherever the
// status stands in the line: the tools of a pipe share the stream, so their
// segments can meet on one line. Lines without it keep the old column rule
// ("size=" at 0: columns 21-25; at 27: columns 48-52). The percentage is
// elapsed * 100 / expectedLength, not capped, and 0 when expectedLength is 0
// or less.
JBXToolLine jbx_read_ffmpeg_line(const char* line, size_t length, int64 expectedLength);

// Reads ffmpeg's "HH:MM:SS.cc" (or plain "SS.cc") into whole seconds;
// negative times read as 0. False when the text is not a time ("N/A").
bool jbx_parse_tool_time(const char* text, size_t length, int64* seconds);

// path as one shell word that sh takes literally: single-quoted, embedded
// single quotes written as '\''. A relative path gets "./" in front so that
// neither a leading "-" nor a "name:" prefix can read as an option or an
// ffmpeg protocol.
YString jbx_shell_word(const YString& path);

#endif
