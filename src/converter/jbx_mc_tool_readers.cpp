/*
 * Turns single lines of tool output into a JBXToolLine and a path into a shell word. Both line
 * readers start from JBX_TOOL_LINE_OTHER and change it only on a match, so unknown output passes
 * through as that kind. The ffmpeg reader looks for an elapsed time first, and progress_of makes a
 * percentage of it. Lines come with an explicit length and need no terminating NUL.
 */
#include "jbx_mc_tool_readers.h"

#include <string.h>

const char* const kJBXVorbisBitrateError =
    "Mode initialisation failed: invalid parameters for bitrate";

namespace {

bool starts_with(const char* line, size_t length, const char* prefix)
{
	size_t prefixLength = strlen(prefix);
	return length >= prefixLength && memcmp(line, prefix, prefixLength) == 0;
}

// Offset of the first occurrence of needle in the line, or -1.
ssize_t find_in(const char* line, size_t length, const char* needle)
{
	size_t needleLength = strlen(needle);
	if (needleLength == 0 || length < needleLength)
		return -1;
	const char* found = static_cast<const char*>(memmem(line, length, needle, needleLength));
	return found ? found - line : -1;
}

// The leading base-10 integer of characters [from, from + count) of the line
// (spaces first allowed, as atoi reads them); 0 when there is none.
int64 column_integer(const char* line, size_t length, size_t from, size_t count)
{
	if (from >= length)
		return 0;
	// The field is cut at the end of the line, so a short line gives the digits it has and nothing
	// past it is read.
	size_t end = from + count < length ? from + count : length;
	size_t i = from;
	while (i < end && (line[i] == ' ' || line[i] == '\t'))
		i++;
	bool negative = false;
	if (i < end && (line[i] == '-' || line[i] == '+')) {
		negative = line[i] == '-';
		i++;
	}
	int64 value = 0;
	for (; i < end && line[i] >= '0' && line[i] <= '9'; i++)
		value = value * 10 + (line[i] - '0');
	return negative ? -value : value;
}

JBXToolLine progress_of(int64 elapsed, int64 expectedLength)
{
	JBXToolLine result = {JBX_TOOL_LINE_PROGRESS, 0};
	if (expectedLength > 0) {
		// Integer division drops the fraction: 83 seconds of 200 give 8300 / 200 = 41.
		int64 percent = elapsed * 100 / expectedLength;
		// Clamped before the cast, because a tiny expected length can push the quotient beyond
		// int32.
		if (percent > INT32_MAX)
			percent = INT32_MAX;
		if (percent < INT32_MIN)
			percent = INT32_MIN;
		result.percent = static_cast<int32>(percent);
	}
	return result;
}

} // namespace

JBXToolLine jbx_read_vorbis_line(const char* line, size_t length)
{
	JBXToolLine result = {JBX_TOOL_LINE_OTHER, 0};
	if (starts_with(line, length, "\t[")) {
		result.kind = JBX_TOOL_LINE_PROGRESS;
		// The field stops before the decimal point: "\t[  5.3%]" gives 5 and "\t[100.0%]" gives
		// 100.
		result.percent = static_cast<int32>(column_integer(line, length, 2, 3));
	} else if (starts_with(line, length, kJBXVorbisBitrateError)) {
		result.kind = JBX_TOOL_LINE_BITRATE_ERROR;
	} else if (starts_with(line, length, "Done encoding file")) {
		result.kind = JBX_TOOL_LINE_SUCCESS;
	}
	return result;
}

bool jbx_parse_tool_time(const char* text, size_t length, int64* seconds)
{
	size_t i = 0;
	bool negative = false;
	if (i < length && text[i] == '-') {
		negative = true;
		i++;
	}
	// Up to three colon-separated fields, hours first; the fraction of the
	// last is dropped.
	int64 total = 0;
	int fields = 0;
	while (fields < 3) {
		size_t start = i;
		int64 value = 0;
		// Twelve digits a field keep the total below about 3.7e15, so the multiplication by 100 in
		// progress_of still fits in int64.
		while (i < length && text[i] >= '0' && text[i] <= '9' && i - start < 12)
			value = value * 10 + (text[i++] - '0');
		if (i == start)
			return false;
		// Each further field moves the earlier ones up by a factor of 60: "00:01:23.45" goes 0, 1,
		// 83.
		total = total * 60 + value;
		fields++;
		if (i < length && text[i] == ':' && fields < 3) {
			i++;
			continue;
		}
		break;
	}
	*seconds = negative ? 0 : total;
	return true;
}

JBXToolLine jbx_read_ffmpeg_line(const char* line, size_t length, int64 expectedLength)
{
	JBXToolLine result = {JBX_TOOL_LINE_OTHER, 0};
	// The status line carries "size=" before "time="; the lines of tags that
	// ffmpeg prints first do not count.
	ssize_t size = find_in(line, length, "size=");
	ssize_t time = size >= 0 ? find_in(line + size, length - size, "time=") : -1;
	if (time >= 0) {
		// The second search began at "size=", so its offset is made relative to the whole line
		// again.
		time += size;
		int64 elapsed;
		size_t from = static_cast<size_t>(time) + 5;
		if (jbx_parse_tool_time(line + from, length - from, &elapsed))
			return progress_of(elapsed, expectedLength);
		// A status without a readable time, such as "N/A", stays OTHER instead of reporting 0
		// percent.
		return result;
	}
	if (size == 0)
		return progress_of(column_integer(line, length, 21, 5), expectedLength);
	if (size == 27)
		return progress_of(column_integer(line, length, 48, 5), expectedLength);
	// oggenc shares the stream in MP3 -> OGG.
	if (find_in(line, length, kJBXVorbisBitrateError) >= 0)
		result.kind = JBX_TOOL_LINE_BITRATE_ERROR;
	else if (starts_with(line, length, "video:"))
		result.kind = JBX_TOOL_LINE_SUCCESS;
	return result;
}

YString jbx_shell_word(const YString& path)
{
	YString word("'");
	if (path.Length() > 0 && path.ByteAt(0) != '/')
		word << "./";
	const char* text = path.String();
	for (int32 i = 0; i < path.Length(); i++) {
		// A quote cannot be escaped inside single quotes, so the word is closed, an escaped quote
		// added and the word reopened: -a'b becomes './-a'\''b'.
		if (text[i] == '\'')
			word << "'\\''";
		else
			word.Append(&text[i], 1);
	}
	word << "'";
	return word;
}
