// The line readers, the shell quoting and the per-stage exit statuses.
#include "jbx_mc_musicconverter_new.h"
#include "jbx_mc_tool_process.h"
#include "jbx_mc_tool_readers.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

// Table-driven checks of the converter's helpers: each test runs a list of inputs through one
// helper and prints the failing input with the mismatch. The reader tests pass single lines of
// tool output and compare the kind and percentage that come back. The quoting and process tests go
// further and start a real /bin/sh, so they check what the shell does with the generated text. The
// process tests need a fixed order: build the script, start it, read its error stream to the end,
// wait, then ask for the stage results.
struct LineCase {
	const char* line;
	// The song's length in seconds, by which the ffmpeg reader divides. The Vorbis cases leave it
	// 0 because their reader takes no length.
	int64 expectedLength;
	JBX_TOOL_LINE_KIND kind;
	// Compared for every kind, so a line that is not progress must still come back with 0.
	int32 percent;
};

JBXToolLine vorbis(const std::string& line)
{
	return jbx_read_vorbis_line(line.data(), line.size());
}

JBXToolLine ffmpeg(const std::string& line, int64 length)
{
	return jbx_read_ffmpeg_line(line.data(), line.size(), length);
}

TEST(ConverterReaders, VorbisLines)
{
	// Fractions are cut off, not rounded: 9.5 gives 9. A line that breaks off after the bracket
	// still counts as progress, at 0.
	const LineCase cases[] = {
	    {"\t[ 45.3%] [ 0m02s remaining] |", 0, JBX_TOOL_LINE_PROGRESS, 45},
	    {"\t[100.0%]", 0, JBX_TOOL_LINE_PROGRESS, 100},
	    {"\t[  0.5%]", 0, JBX_TOOL_LINE_PROGRESS, 0},
	    {"\t[  9.5%]", 0, JBX_TOOL_LINE_PROGRESS, 9},
	    {"\t[", 0, JBX_TOOL_LINE_PROGRESS, 0},
	    // oggenc without a known length prints no percentage.
	    {"\tEncoding [ 0m00s so far] |", 0, JBX_TOOL_LINE_OTHER, 0},
	    {"Mode initialisation failed: invalid parameters for bitrate", 0,
	     JBX_TOOL_LINE_BITRATE_ERROR, 0},
	    {"Done encoding file \"a.ogg\"", 0, JBX_TOOL_LINE_SUCCESS, 0},
	    {"Encoding \"a.wav\" to ", 0, JBX_TOOL_LINE_OTHER, 0},
	    {"", 0, JBX_TOOL_LINE_OTHER, 0},
	};
	for (const LineCase& c : cases) {
		JBXToolLine result = vorbis(c.line);
		EXPECT_EQ(result.kind, c.kind) << c.line;
		EXPECT_EQ(result.percent, c.percent) << c.line;
	}
}

TEST(ConverterReaders, FfmpegLines)
{
	// The percentage is whole seconds times 100 over the length: 01:02:03.99 is 3723 seconds, and
	// 3723 of 7446 gives 50. A length of 0 or -1 gives 0 instead of a division. Where oggenc's
	// 93.0% and ffmpeg's time share a line, the time decides: 9 of 10 seconds gives 90.
	const LineCase cases[] = {
	    // ffmpeg 5.1: the time is no longer in columns 21-25.
	    {"size=     196kB time=00:00:10.00 bitrate= 160.9kbits/s speed=93.1x    ", 10,
	     JBX_TOOL_LINE_PROGRESS, 100},
	    {"size=     196kB time=00:01:00.00 bitrate= 160.9kbits/s speed=93.1x", 240,
	     JBX_TOOL_LINE_PROGRESS, 25},
	    {"size=     196kB time=01:02:03.99 bitrate= 160.9kbits/s", 7446, JBX_TOOL_LINE_PROGRESS,
	     50},
	    {"size=     196kB time=00:00:05.00 bitrate=N/A", 0, JBX_TOOL_LINE_PROGRESS, 0},
	    {"size=     196kB time=00:00:05.00 bitrate=N/A", -1, JBX_TOOL_LINE_PROGRESS, 0},
	    // Not capped: the caller clamps.
	    {"size=  196kB time=00:00:12.00", 10, JBX_TOOL_LINE_PROGRESS, 120},
	    {"size=N/A time=42.50 bitrate=N/A", 100, JBX_TOOL_LINE_PROGRESS, 42},
	    {"size=       0kB time=-00:00:00.02 bitrate=N/A", 10, JBX_TOOL_LINE_PROGRESS, 0},
	    {"size=       0kB time=N/A bitrate=N/A", 10, JBX_TOOL_LINE_OTHER, 0},
	    // MP3 -> OGG: oggenc's segment and ffmpeg's status meet on one line.
	    {"\tEncoding [ 0m00s so far] / size=    1723kB time=00:00:07.00 bitrate=1411.2kbits/s", 10,
	     JBX_TOOL_LINE_PROGRESS, 70},
	    {"\t[ 93.0%]size=     157kB time=00:00:09.00 bitrate= 128.7kbits/s", 10,
	     JBX_TOOL_LINE_PROGRESS, 90},
	    // A tag that mentions a time is not a status.
	    {"    comment         : time=99:00:00", 10, JBX_TOOL_LINE_OTHER, 0},
	    // The old column rule, for lines without time=: columns 21-25, or
	    // 48-52 with "size=" at 27.
	    //         0         1         2         3         4         5
	    //         012345678901234567890123456789012345678901234567890123
	    {"size=     196kB        60 bitrate= 160.9kbits/s", 240, JBX_TOOL_LINE_PROGRESS, 25},
	    {"size=     196kB      00:01:00", 240, JBX_TOOL_LINE_PROGRESS, 0},
	    {"size=", 240, JBX_TOOL_LINE_PROGRESS, 0},
	    {"xxxxxxxxxxxxxxxxxxxxxxxxxxxsize=     196kB        120", 240, JBX_TOOL_LINE_PROGRESS, 50},
	    {"xxxsize=     196kB        120", 240, JBX_TOOL_LINE_OTHER, 0},
	    {"video:0kB audio:196kB subtitle:0kB other streams:0kB", 10, JBX_TOOL_LINE_SUCCESS, 0},
	    {"Mode initialisation failed: invalid parameters for bitrate", 10,
	     JBX_TOOL_LINE_BITRATE_ERROR, 0},
	    {"Input #0, wav, from 'a.wav':", 10, JBX_TOOL_LINE_OTHER, 0},
	};
	for (const LineCase& c : cases) {
		JBXToolLine result = ffmpeg(c.line, c.expectedLength);
		EXPECT_EQ(result.kind, c.kind) << c.line;
		EXPECT_EQ(result.percent, c.percent) << c.line;
	}
}

TEST(ConverterReaders, ToolTimes)
{
	struct {
		const char* text;
		bool ok;
		// With ok set, a 0 here asks only for a result that is not negative; other values must
		// match exactly.
		int64 seconds;
	} cases[] = {
	    {"00:00:10.00", true, 10},
	    {"01:00:00.00 bitrate", true, 3600},
	    {"59.99", true, 59},
	    {"-00:00:01.00", true, 0},
	    {"1:2:3", true, 3723},
	    {"N/A", false, 0},
	    {"", false, 0},
	    {"99999999999999999999:00:00", true, 0}, // must not overflow: value is bounded
	};
	for (const auto& c : cases) {
		// A negative start value exposes a parser that returns true without storing a result, as
		// the check for at least 0 then fails.
		int64 seconds = -7;
		bool ok = jbx_parse_tool_time(c.text, strlen(c.text), &seconds);
		EXPECT_EQ(ok, c.ok) << c.text;
		if (ok && c.seconds != 0) {
			EXPECT_EQ(seconds, c.seconds) << c.text;
		}
		if (ok) {
			EXPECT_GE(seconds, 0) << c.text;
		}
	}
}

// Every path reaches the tool as one literal argument.
TEST(ConverterQuoting, ShellTakesPathsLiterally)
{
	// Relative names matter as much as odd characters: a tool could take "-rf.wav" for options and
	// ffmpeg reads "pipe:1" as a protocol, so both are expected with "./" in front.
	const std::string paths[] = {
	    "/tmp/plain.wav",
	    "/tmp/it's \"quoted\" $HOME `id` $(id) \\n \\ end.wav",
	    "/tmp/new\nline\r.wav",
	    "/tmp/'''.wav",
	    "/tmp/semi;colon&amp|pipe>out<in*?[a].wav",
	    "-rf.wav",
	    "pipe:1",
	    "rel/dir.mp3",
	    "/tmp/\xff\xfe invalid utf-8.wav",
	};
	for (const std::string& path : paths) {
		YString word = jbx_shell_word(YString(path.c_str()));
		std::string output;
		// printf repeats its format for each argument, so every argument ends in a bar. A path
		// split in two would add a bar, and the trailing x shows that the quoting closed where it
		// should.
		int status = cantobox_test::RunCommand(
		    {"/bin/sh", "-c", std::string("printf '%s|' ") + word.String() + " x"}, &output);
		EXPECT_EQ(status, 0) << path;
		std::string expected = (path[0] == '/' ? path : "./" + path) + "|x|";
		EXPECT_EQ(output, expected) << path;
	}
}

// The shell reports only a pipe's last status; the records show every stage.
TEST(ConverterToolProcess, EveryStageStatusIsSeen)
{
	struct {
		std::vector<YString> stages;
		// What Wait() returns. It can be true while a stage failed, as with "false" alone, so the
		// two results are checked separately.
		bool shellZero;
		bool stagesOk;
	} cases[] = {
	    {{"true"}, true, true},
	    {{"false"}, true, false},
	    {{"exit 3"}, false, false},
	    {{"false", "cat"}, true, false},
	    {{"echo hi", "cat >/dev/null"}, true, true},
	    {{"true", "false"}, true, false},
	    {{"no-such-tool-here"}, true, false},
	    // A second record for one stage is refused.
	    {{"false; echo '1 0' >&3"}, true, false},
	};
	for (const auto& c : cases) {
		JBXToolProcess process;
		YString script = JBXToolProcess::Script(c.stages);
		ASSERT_TRUE(process.Start(script.String(), true)) << script;
		char buffer[256];
		// Reads until end of file, so that a stage's messages are taken off the stream before
		// Wait() is called.
		while (read(process.ErrorFD(), buffer, sizeof(buffer)) > 0) {
		}
		EXPECT_EQ(process.Wait(), c.shellZero) << script;
		EXPECT_EQ(process.StagesSucceeded(static_cast<int>(c.stages.size())), c.stagesOk) << script;
	}
	// Everything reaped: no child, no zombie.
	int status;
	// With WNOHANG, waitpid gives 0 for a child still running and a pid for an unreaped one; -1
	// means that no child is left.
	EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
}

TEST(ConverterToolProcess, SignalEndsTheWholeGroup)
{
	JBXToolProcess process;
	YString script = JBXToolProcess::Script({"sleep 30", "sleep 30"});
	ASSERT_TRUE(process.Start(script.String(), true));
	pid_t group = process.ProcessGroup();
	// Gives the shells time to start their sleeps, so the signal meets a running pipeline.
	usleep(100000);
	process.Signal(SIGTERM);
	char buffer[64];
	// The reader sees the end once every process of the group is gone.
	while (read(process.ErrorFD(), buffer, sizeof(buffer)) > 0) {
	}
	// The shells outlive the signal to reap their tools and report them.
	process.Wait();
	// A sleep ended by SIGTERM has a nonzero status, so the stages cannot count as succeeded.
	EXPECT_FALSE(process.StagesSucceeded(2));
	// Signal 0 delivers nothing and only tests for existence; the negative number addresses the
	// whole group.
	EXPECT_EQ(kill(-group, 0), -1) << "no process of the group is left";
}

TEST(ConverterTables, CodecsAndBitrates)
{
	EXPECT_STREQ(JBXCodecs[0].name.String(), "FFMPEG MP3");
	EXPECT_STREQ(JBXCodecs[0].extension.String(), "mp3");
	EXPECT_EQ(JBXCodecs[0].type, JBX_MUSIC_MP3);
	EXPECT_STREQ(JBXCodecs[1].name.String(), "Vorbis OGG");
	EXPECT_STREQ(JBXCodecs[1].extension.String(), "ogg");
	EXPECT_EQ(JBXCodecs[1].type, JBX_MUSIC_OGG);
	EXPECT_STREQ(JBXCodecs[2].name.String(), "Microsoft WAV");
	EXPECT_STREQ(JBXCodecs[2].extension.String(), "wav");
	EXPECT_EQ(JBXCodecs[2].type, JBX_MUSIC_WAV);
	// The entry after the three codecs has an empty name and the type JBX_MUSIC_NONE.
	EXPECT_TRUE(JBXCodecs[3].name.IsEmpty());
	EXPECT_EQ(JBXCodecs[3].type, JBX_MUSIC_NONE);

	// Must hold at least JBX_BITRATES_COUNT numbers, since the loop indexes it up to that count.
	const unsigned values[] = {64, 96, 128, 160, 192, 224, 256, 320};
	for (int i = 0; i < JBX_BITRATES_COUNT; i++) {
		EXPECT_EQ(JBXBitrates[i].value, values[i]);
		// Three places for the number and seven for the unit: 64 is padded to " 64 kbit/s", so all
		// the texts have equal length.
		EXPECT_EQ(JBXBitrates[i].text.Length(), 10);
		char expected[16];
		snprintf(expected, sizeof(expected), "%3u kbit/s", values[i]);
		EXPECT_STREQ(JBXBitrates[i].text.String(), expected);
	}
}

} // namespace
