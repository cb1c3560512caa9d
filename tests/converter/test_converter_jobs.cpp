// Copy and conversion jobs on the real tools with files made at test time.
#include "converter_test_util.h"
#include "jbx_mc_tool_readers.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace converter_test;
using cantobox_test::FileExists;
using cantobox_test::ReadFile;
using cantobox_test::TempDir;
using cantobox_test::WriteFile;

namespace {

// Names that a shell would take apart if the paths were not quoted.
const char* const kHostileDir = "dir 'one' \"two\" $HOME `id` \\ end";
const char* const kHostileName = "it's \"x\" $(touch pwned) `touch pwned2` \\ new\nline";

// One conversion to try. The bit rate is in kbit/s, 0 where the target is WAV, and thread is the
// name expected on every message of the job.
struct Pair {
	const char* name;
	JBX_MUSIC_TYPES from;
	JBX_MUSIC_TYPES to;
	unsigned bitrate;
	const char* thread;
};

// The two same-type rows are plain copies: both expect the thread name Convert_WAV2WAV, even for
// MP3, and their bit rate has no effect on the expected bytes.
const Pair kPairs[] = {
    {"WAV2MP3", JBX_MUSIC_WAV, JBX_MUSIC_MP3, 160, "Convert_WAV2MP3"},
    {"WAV2OGG", JBX_MUSIC_WAV, JBX_MUSIC_OGG, 128, "Convert_WAV2OGG"},
    {"OGG2WAV", JBX_MUSIC_OGG, JBX_MUSIC_WAV, 0, "Convert_OGG2WAV"},
    {"OGG2MP3", JBX_MUSIC_OGG, JBX_MUSIC_MP3, 192, "Convert_OGG2MP3"},
    {"MP32WAV", JBX_MUSIC_MP3, JBX_MUSIC_WAV, 0, "Convert_MP32WAV"},
    {"MP32OGG", JBX_MUSIC_MP3, JBX_MUSIC_OGG, 96, "Convert_MP32OGG"},
    {"MP32MP3", JBX_MUSIC_MP3, JBX_MUSIC_MP3, 128, "Convert_WAV2WAV"},
    {"WAV2WAV", JBX_MUSIC_WAV, JBX_MUSIC_WAV, 128, "Convert_WAV2WAV"},
};

const char* extension(JBX_MUSIC_TYPES type)
{
	return type == JBX_MUSIC_MP3 ? "mp3" : type == JBX_MUSIC_OGG ? "ogg" : "wav";
}

void make_source(const std::string& path, JBX_MUSIC_TYPES type, int seconds = 10)
{
	if (type == JBX_MUSIC_MP3)
		MakeMp3(path, seconds);
	else if (type == JBX_MUSIC_OGG)
		MakeOgg(path, seconds);
	else
		MakeWav(path, seconds);
}

// Runs one job to its end: the final message arrives, and the converter is
// deleted so that its thread is joined before the messages are counted.
void run_job(Recorder& recorder, const std::string& src, JBX_MUSIC_TYPES from,
             const std::string& dst, JBX_MUSIC_TYPES to, unsigned bitrate, int64 length,
             double timeout = 60)
{
	// The ASSERTs below leave only this helper, so a caller still runs its own checks afterwards;
	// the unique_ptr deletes the converter on that path too.
	auto converter = std::make_unique<JBXMusicConverterNew>(&recorder);
	ASSERT_TRUE(converter->ConvertMusic(src.c_str(), from, dst.c_str(), to, bitrate, length));
	ASSERT_TRUE(recorder.WaitFinal(timeout)) << "the job ends";
	converter.reset();
	int status;
	// waitpid gives -1 only when this process has no child at all; 0 would mean one still running,
	// and a pid one that had ended but was not reaped.
	EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1) << "every process reaped";
}

void expect_status_climbs(Recorder& recorder, long atLeast)
{
	// Starting at -1 lets a first status of 0 pass. Equal values in a row are allowed, and a job
	// without any status leaves top at -1, which fails the last check.
	long last = -1;
	long top = -1;
	for (const Message& m : recorder.Messages()) {
		if (m.name != "JBXEncode_Status")
			continue;
		EXPECT_GE(m.value, last) << "progress never goes down";
		last = m.value;
		top = std::max(top, m.value);
	}
	EXPECT_GE(top, atLeast);
}

// The names in dir, sorted, without "." and "..".
std::vector<std::string> Entries(const std::string& dir)
{
	std::vector<std::string> names;
	if (DIR* d = opendir(dir.c_str())) {
		while (struct dirent* e = readdir(d)) {
			if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
				names.push_back(e->d_name);
		}
		closedir(d);
	}
	// readdir promises no order, so sorting is what lets two listings be compared with ==.
	std::sort(names.begin(), names.end());
	return names;
}

// The job's temporary directory in dir (there is at most one), or "".
std::string TempPlaceIn(const std::string& dir)
{
	for (const std::string& name : Entries(dir)) {
		// The prefix is exactly 10 characters long; a shorter name simply compares unequal.
		if (name.compare(0, 10, ".cantobox-") == 0)
			return dir + "/" + name;
	}
	return "";
}

// GoogleTest finds this by argument lookup and shows the pair's name in messages instead of the
// bytes of the struct.
void PrintTo(const Pair& pair, std::ostream* out)
{
	*out << pair.name;
}

class ConverterPairs : public ::testing::TestWithParam<Pair> {};

// Runs every pair with hostile file names and checks messages, printed command, thread names and
// the resulting audio.
TEST_P(ConverterPairs, ConvertsWithProgressAndOneEnd)
{
	const Pair& pair = GetParam();
	TempDir tmp;
	std::string dir = tmp.File(kHostileDir);
	ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
	std::string src = dir + "/src " + kHostileName + "." + extension(pair.from);
	std::string dst = dir + "/dst " + kHostileName + "." + extension(pair.to);
	make_source(src, pair.from);

	Recorder recorder;
	// Capturing starts before the job and ends after the converter is deleted, so whatever the
	// job's thread prints falls inside.
	testing::internal::CaptureStdout();
	std::string command;
	{
		auto converter = std::make_unique<JBXMusicConverterNew>(&recorder);
		ASSERT_TRUE(converter->ConvertMusic(src.c_str(), pair.from, dst.c_str(), pair.to,
		                                    pair.bitrate, 10));
		command = converter->command.StdString();
		// An EXPECT lets the test go on to GetCapturedStdout, which ends the capture, even if the
		// job hangs past its time.
		EXPECT_TRUE(recorder.WaitFinal(60)) << "the job ends";
	}
	std::string printed = testing::internal::GetCapturedStdout();
	EXPECT_EQ(recorder.FinalValue("JBXEncode_END"), 1);
	// A copy has to report the full 100; for a conversion a highest status of 90 is enough, since
	// success is told by the final message.
	expect_status_climbs(recorder, pair.from == pair.to ? 100 : 90);
	if (pair.from == pair.to) {
		// A copy runs no shell command, so nothing is stored and nothing is printed.
		EXPECT_EQ(command, "");
		EXPECT_EQ(printed, "");
	} else {
		// The command itself, as printed, naming source and destination.
		std::string shown = command;
		// Each pass turns one real newline into a backslash and an n. The replacement holds no
		// newline, so the loop ends.
		for (size_t at; (at = shown.find('\n')) != std::string::npos;)
			shown.replace(at, 1, "\\n");
		EXPECT_EQ(printed, std::string(pair.name) + ": " + shown + "\n");
		// Both paths must appear in their quoted form. The destination is named as the caller gave
		// it, although the tools write to a temporary place first.
		EXPECT_NE(command.find(jbx_shell_word(src.c_str()).StdString()), std::string::npos);
		EXPECT_NE(command.find(jbx_shell_word(dst.c_str()).StdString()), std::string::npos);
		EXPECT_EQ(command.find("trap"), std::string::npos) << command;
		EXPECT_EQ(command.find(">&"), std::string::npos) << command;
	}
	EXPECT_EQ(TempPlaceIn(dir), "") << "a temporary place stayed behind";
	for (const Message& m : recorder.Messages())
		EXPECT_EQ(m.thread, pair.thread) << m.name;

	ASSERT_TRUE(FileExists(dst));
	// Encoders may pad the audio a little, so lengths are compared within a tenth of a second.
	EXPECT_NEAR(Duration(dst), Duration(src), 0.1);
	if (pair.from == pair.to) {
		EXPECT_EQ(ReadFile(dst), ReadFile(src));
	} else if (pair.to == JBX_MUSIC_WAV) {
		EXPECT_EQ(Probe(dst, "stream=codec_name"), "pcm_s16le");
		EXPECT_EQ(Probe(dst, "stream=channels"), "2");
		EXPECT_EQ(Probe(dst, "stream=sample_rate"), "44100");
	} else {
		EXPECT_EQ(Probe(dst, "stream=codec_name"), pair.to == JBX_MUSIC_MP3 ? "mp3" : "vorbis");
		// ffprobe reports bits per second: a pair with 160 has to show "160000".
		EXPECT_EQ(Probe(dst, "stream=bit_rate"), std::to_string(pair.bitrate * 1000));
	}
	// The names never reached the shell as code.
	EXPECT_FALSE(FileExists("pwned"));
	// Relative names look in the working directory, where a command run by the shell would have
	// left its file.
	EXPECT_FALSE(FileExists("pwned2"));
	EXPECT_FALSE(FileExists(dir + "/pwned"));
}

// A corrupt source, and a destination that cannot be created, end with 0.
TEST_P(ConverterPairs, FailuresEndWithZero)
{
	const Pair& pair = GetParam();
	TempDir tmp;
	std::string junk;
	// A fixed seed gives the same junk on each run with the same C library.
	srand(7);
	for (int i = 0; i < 100000; i++)
		junk += static_cast<char>(rand());
	std::string corrupt = tmp.File(std::string("corrupt.") + extension(pair.from));
	WriteFile(corrupt, junk);
	std::string good = tmp.File(std::string("good.") + extension(pair.from));
	make_source(good, pair.from, 2);
	// A path below a regular file cannot be created, which gives the second case its impossible
	// destination.
	WriteFile(tmp.File("plainfile"), "not a directory");

	struct {
		std::string src;
		std::string dst;
	} cases[] = {
	    {corrupt, tmp.File(std::string("out.") + extension(pair.to))},
	    {good, tmp.File(std::string("plainfile/out.") + extension(pair.to))},
	    {tmp.File("missing.wav"), tmp.File(std::string("out2.") + extension(pair.to))},
	};
	for (const auto& c : cases) {
		if (pair.from == pair.to && c.src == corrupt)
			continue; // a copy does not look at the content
		// A fresh recorder for each case, because FinalValue demands exactly one final message in
		// the whole list.
		Recorder recorder;
		run_job(recorder, c.src, pair.from, c.dst, pair.to, pair.bitrate, 2);
		EXPECT_EQ(recorder.FinalValue("JBXEncode_END"), 0) << c.src << " -> " << c.dst;
	}
}

INSTANTIATE_TEST_SUITE_P(Real, ConverterPairs, ::testing::ValuesIn(kPairs),
                         [](const ::testing::TestParamInfo<Pair>& info) {
	                         // The pair's name becomes the end of the test's name, as in
	                         // Real/ConverterPairs.FailuresEndWithZero/WAV2MP3. GoogleTest wants
	                         // these unique and free of punctuation.
	                         return std::string(info.param.name);
                         });

// With nothing on the search path the shell finds no tool.
TEST(ConverterJobs, MissingToolEndsWithZero)
{
	TempDir tmp;
	std::string wav = tmp.File("a.wav");
	std::string ogg = tmp.File("a.ogg");
	MakeWav(wav, 2);
	MakeOgg(ogg, 2);
	// The fixtures above need ffmpeg and oggenc, so they are made before the path changes. The old
	// value is copied because setenv may invalidate the pointer from getenv.
	std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
	setenv("PATH", "", 1);
	struct {
		std::string src;
		JBX_MUSIC_TYPES from, to;
	} cases[] = {
	    {wav, JBX_MUSIC_WAV, JBX_MUSIC_MP3},
	    {wav, JBX_MUSIC_WAV, JBX_MUSIC_OGG},
	    {ogg, JBX_MUSIC_OGG, JBX_MUSIC_MP3},
	};
	int n = 0;
	for (const auto& c : cases) {
		Recorder recorder;
		// The counter keeps the destinations apart: out0.mp3, out1.ogg, out2.mp3.
		std::string dst = tmp.File("out" + std::to_string(n++) + "." + extension(c.to));
		run_job(recorder, c.src, c.from, dst, c.to, 128, 2);
		EXPECT_EQ(recorder.FinalValue("JBXEncode_END"), 0);
		EXPECT_EQ(recorder.Count("JBXEncode_Status"), 0);
	}
	// The environment belongs to the whole process, so later tests would find no tools without
	// this.
	setenv("PATH", oldPath.c_str(), 1);
}

// oggenc refuses 5000 kbit/s; without a bit rate it chooses its own.
TEST(ConverterJobs, VorbisBitrateRefused)
{
	TempDir tmp;
	std::string wav = tmp.File("a.wav");
	std::string mp3 = tmp.File("a.mp3");
	MakeWav(wav, 2);
	MakeMp3(mp3, 2);
	// Both a direct encode and one that has to decode first must report the refusal in the same
	// way.
	for (auto from : {JBX_MUSIC_WAV, JBX_MUSIC_MP3}) {
		std::string src = from == JBX_MUSIC_WAV ? wav : mp3;
		std::string dst = tmp.File(std::string("out-") + extension(from) + ".ogg");
		// The old content shows whether a refused job reached the destination at all.
		WriteFile(dst, "was here");
		Recorder refused;
		run_job(refused, src, from, dst, JBX_MUSIC_OGG, 5000, 2);
		// A refusal has its own final message, with value 0, in place of JBXEncode_END.
		EXPECT_EQ(refused.FinalValue("JBXEncode_ERROR_BITRATE"), 0);
		EXPECT_EQ(refused.Count("JBXEncode_END"), 0);
		EXPECT_EQ(ReadFile(dst), "was here") << "the refused job touched the destination";
		EXPECT_EQ(TempPlaceIn(tmp.Path()), "");

		// The import worker's retry.
		Recorder retried;
		// Goes to the same destination with bit rate 0 and length -1, and must now replace the old
		// content.
		run_job(retried, src, from, dst, JBX_MUSIC_OGG, 0, -1);
		EXPECT_EQ(retried.FinalValue("JBXEncode_END"), 1);
		EXPECT_NEAR(Duration(dst), Duration(src), 0.1);
		EXPECT_EQ(TempPlaceIn(tmp.Path()), "");
	}
}

TEST(ConverterJobs, UnsupportedPairsStartNothing)
{
	const JBX_MUSIC_TYPES others[] = {JBX_MUSIC_M4A, JBX_MUSIC_APE,  JBX_MUSIC_AC3,
	                                  JBX_MUSIC_WMA, JBX_MUSIC_CDDA, JBX_MUSIC_NONE};
	// Each of these six types is tried as source and as destination against three known ones,
	// which makes 36 calls, and all must return false.
	Recorder recorder;
	JBXMusicConverterNew converter(&recorder);
	for (JBX_MUSIC_TYPES other : others) {
		for (JBX_MUSIC_TYPES known : {JBX_MUSIC_WAV, JBX_MUSIC_MP3, JBX_MUSIC_OGG}) {
			EXPECT_FALSE(converter.ConvertMusic("/tmp/a", other, "/tmp/b", known, 128, 10));
			EXPECT_FALSE(converter.ConvertMusic("/tmp/a", known, "/tmp/b", other, 128, 10));
		}
	}
	// Gives a job started by mistake time to send something before the list is checked.
	usleep(100000);
	EXPECT_TRUE(recorder.Messages().empty());
}

// A relative path that starts with "-" is a file, not an option.
TEST(ConverterJobs, LeadingDashIsAFileName)
{
	TempDir tmp;
	// With a null buffer glibc allocates the result, which is why it is copied and freed.
	char* cwd = getcwd(nullptr, 0);
	std::string old = cwd ? cwd : "/";
	free(cwd);
	ASSERT_EQ(chdir(tmp.Path().c_str()), 0);
	// The fixture needs "./" because ffmpeg would read the bare name as an option; the converter
	// below gets the bare names.
	MakeWav("./-in.wav", 2);
	Recorder recorder;
	run_job(recorder, "-in.wav", JBX_MUSIC_WAV, "-out.mp3", JBX_MUSIC_MP3, 128, 2);
	EXPECT_EQ(recorder.FinalValue("JBXEncode_END"), 1);
	EXPECT_NEAR(Duration("./-out.mp3"), 2.0, 0.1);
	// The working directory is shared by the whole process, and other tests look up relative names
	// in it.
	ASSERT_EQ(chdir(old.c_str()), 0);
}

// A file at the destination stays as it was through a failed job; a job that
// succeeds renames its own finished file onto it (the inode the job wrote is
// the one in place) and leaves nothing else behind.
TEST(ConverterJobs, ExistingDestinationIsReplacedOnlyBySuccess)
{
	TempDir tmp;
	std::string wav = tmp.File("a.wav");
	std::string ogg = tmp.File("a.ogg");
	MakeWav(wav, 3);
	MakeOgg(ogg, 3);
	// The bytes follow a fixed pattern starting 7, 38, 69, so the junk has neither a RIFF nor an
	// OggS header.
	std::string junk(50000, '\0');
	for (size_t i = 0; i < junk.size(); i++)
		junk[i] = static_cast<char>(i * 31 + 7);
	WriteFile(tmp.File("junk.wav"), junk);
	WriteFile(tmp.File("junk.ogg"), junk);
	struct {
		const char* name;
		JBX_MUSIC_TYPES from, to;
		std::string good, bad;
	} cases[] = {
	    {"WAV2MP3", JBX_MUSIC_WAV, JBX_MUSIC_MP3, wav, tmp.File("junk.wav")},
	    {"WAV2OGG", JBX_MUSIC_WAV, JBX_MUSIC_OGG, wav, tmp.File("junk.wav")},
	    {"OGG2WAV", JBX_MUSIC_OGG, JBX_MUSIC_WAV, ogg, tmp.File("junk.ogg")},
	    {"copy", JBX_MUSIC_WAV, JBX_MUSIC_WAV, wav, tmp.File("missing.wav")},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		std::string dst = tmp.File(std::string("taken-") + c.name + "." + extension(c.to));
		WriteFile(dst, "keep me");
		chmod(dst.c_str(), 0640);
		// Taken after the destination was written, so the same list must come back after the
		// failed job and after the successful one.
		std::vector<std::string> before = Entries(tmp.Path());

		Recorder failed;
		run_job(failed, c.bad, c.from, dst, c.to, 128, 3);
		EXPECT_EQ(failed.FinalValue("JBXEncode_END"), 0);
		EXPECT_EQ(ReadFile(dst), "keep me");
		EXPECT_EQ(Entries(tmp.Path()), before);

		Recorder done;
		std::mutex lock;
		ino_t written = 0;
		struct stat dirStat = {};
		// Runs on the job's thread. At the first status that finds the destination's base name
		// inside the temporary directory, it notes that file's inode and the directory's mode;
		// later calls leave them alone.
		done.onMessage = [&](const Message& m) {
			std::string place = TempPlaceIn(tmp.Path());
			struct stat st;
			std::lock_guard<std::mutex> guard(lock);
			if (m.name == "JBXEncode_Status" && !written && !place.empty() &&
			    stat((place + "/" + dst.substr(dst.rfind('/') + 1)).c_str(), &st) == 0) {
				written = st.st_ino;
				stat(place.c_str(), &dirStat);
			}
		};
		run_job(done, c.good, c.from, dst, c.to, 128, 3);
		EXPECT_EQ(done.FinalValue("JBXEncode_END"), 1);
		EXPECT_NEAR(Duration(dst), 3.0, 0.1);
		EXPECT_EQ(Entries(tmp.Path()), before);
		struct stat st;
		// lstat does not follow links, so a symbolic link put in the destination's place would
		// fail the next check.
		ASSERT_EQ(lstat(dst.c_str(), &st), 0);
		EXPECT_TRUE(S_ISREG(st.st_mode));
		std::lock_guard<std::mutex> guard(lock);
		EXPECT_NE(written, 0u) << "the job's file was never seen in its temporary place";
		// A rename within one file system keeps the inode, while copying the bytes over would
		// leave a different one.
		EXPECT_EQ(st.st_ino, written) << "the destination is not the file the job wrote";
		EXPECT_TRUE(S_ISDIR(dirStat.st_mode));
		EXPECT_EQ(dirStat.st_mode & 0777, 0700u) << "the temporary place is open to others";
	}
}

// The library names its files with up to 255 bytes; the job's temporary
// name must fit too.
TEST(ConverterJobs, DestinationNameOfTheLongestLength)
{
	TempDir tmp;
	std::string wav = tmp.File("a.wav");
	MakeWav(wav, 1);
	std::string kanji;
	// Each character is 3 bytes in UTF-8: 83 of them make 249, and "ab", the dot and a
	// three-letter extension bring the name to 255, the usual Linux limit.
	for (int i = 0; i < 83; i++)
		kanji += "\xe6\xbc\xa2";
	for (JBX_MUSIC_TYPES to : {JBX_MUSIC_OGG, JBX_MUSIC_MP3, JBX_MUSIC_WAV}) {
		std::string name = "ab" + kanji + "." + extension(to);
		ASSERT_EQ(name.size(), 255u);
		std::string dst = tmp.File(name);
		Recorder recorder;
		run_job(recorder, wav, JBX_MUSIC_WAV, dst, to, 128, 1);
		EXPECT_EQ(recorder.FinalValue("JBXEncode_END"), 1) << extension(to);
		EXPECT_NEAR(Duration(dst), 1.0, 0.1) << extension(to);
	}
	// The source and three outputs, which differ only in extension; a leftover temporary place
	// would be a fifth entry.
	EXPECT_EQ(Entries(tmp.Path()).size(), 4u);
}

// A shorter copy must not keep the tail of the file it replaces.
TEST(ConverterCopy, OverwritesLongerDestinationExactly)
{
	TempDir tmp;
	std::string src = tmp.File("a.mp3");
	std::string dst = tmp.File("b.mp3");
	std::string content(100000, 'x');
	for (size_t i = 0; i < content.size(); i++)
		content[i] = static_cast<char>(i * 7);
	WriteFile(src, content);
	// Three times as long as the source, so 200000 bytes of 'y' would remain if the old file were
	// merely written over from the start.
	WriteFile(dst, std::string(300000, 'y'));
	Recorder recorder;
	run_job(recorder, src, JBX_MUSIC_MP3, dst, JBX_MUSIC_MP3, 0, 0);
	EXPECT_EQ(recorder.FinalValue("JBXEncode_END"), 1);
	EXPECT_EQ(ReadFile(dst), content);
	expect_status_climbs(recorder, 100);

	// An empty source copies to an empty file.
	WriteFile(src, "");
	// The destination still holds the first copy here, so an empty result shows that it was really
	// replaced.
	Recorder empty;
	run_job(empty, src, JBX_MUSIC_MP3, dst, JBX_MUSIC_MP3, 0, 0);
	EXPECT_EQ(empty.FinalValue("JBXEncode_END"), 1);
	EXPECT_EQ(ReadFile(dst), "");
}

// Copying a file onto itself must not empty it.
TEST(ConverterCopy, OntoItselfKeepsTheSource)
{
	TempDir tmp;
	std::string src = tmp.File("a.ogg");
	WriteFile(src, "precious");
	ASSERT_EQ(symlink(src.c_str(), tmp.File("link.ogg").c_str()), 0);
	// Three names for one file: the same path, a symbolic link and a path with "./" in it.
	// Comparing path strings would catch just the first.
	for (const std::string& dst : {src, tmp.File("link.ogg"), tmp.File("./a.ogg")}) {
		Recorder recorder;
		run_job(recorder, src, JBX_MUSIC_OGG, dst, JBX_MUSIC_OGG, 0, 0);
		// The job is accepted and then ends with 0: copying onto itself counts as a failure, not
		// as a finished copy.
		EXPECT_EQ(recorder.FinalValue("JBXEncode_END"), 0) << dst;
		EXPECT_EQ(ReadFile(src), "precious");
	}
}

// Only a regular file is emptied and written: a device, a directory or a
// symbolic link at the destination's place is refused and left alone.
TEST(ConverterCopy, RefusesNonRegularDestination)
{
	TempDir tmp;
	std::string src = tmp.File("a.wav");
	WriteFile(src, "data");
	// The link points to an existing regular file, so a job that followed it would find a writable
	// target; the refusal has to come from the link itself.
	std::string target = tmp.File("target");
	WriteFile(target, "target");
	ASSERT_EQ(symlink(target.c_str(), tmp.File("link.wav").c_str()), 0);
	ASSERT_EQ(mkdir(tmp.File("dir.wav").c_str(), 0755), 0);
	for (const std::string& dst :
	     {std::string("/dev/null"), tmp.File("dir.wav"), tmp.File("link.wav")}) {
		Recorder recorder;
		run_job(recorder, src, JBX_MUSIC_WAV, dst, JBX_MUSIC_WAV, 0, 0);
		EXPECT_EQ(recorder.FinalValue("JBXEncode_END"), 0) << dst;
	}
	struct stat st;
	// The device must still be a character device: renaming a finished copy onto it, possible for
	// root, would have left a regular file there.
	ASSERT_EQ(stat("/dev/null", &st), 0);
	EXPECT_TRUE(S_ISCHR(st.st_mode));
	ASSERT_EQ(lstat(tmp.File("link.wav").c_str(), &st), 0);
	EXPECT_TRUE(S_ISLNK(st.st_mode));
	EXPECT_EQ(ReadFile(target), "target");
	ASSERT_EQ(stat(tmp.File("dir.wav").c_str(), &st), 0);
	EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// A write that fails or falls short (here: the file size limit, which also
// holds for root) ends with 0 and leaves no truncated copy.
TEST(ConverterCopy, WriteErrorRemovesThePartialFile)
{
	TempDir tmp;
	std::string src = tmp.File("a.wav");
	std::string content(1000000, 'z');
	WriteFile(src, content);
	std::string dst = tmp.File("b.wav");

	struct sigaction ignore, old;
	memset(&ignore, 0, sizeof(ignore));
	// The default action of SIGXFSZ ends the process. Ignored, it lets the write over the limit
	// return an error instead.
	ignore.sa_handler = SIG_IGN;
	sigaction(SIGXFSZ, &ignore, &old);
	struct rlimit oldLimit;
	getrlimit(RLIMIT_FSIZE, &oldLimit);
	// With 0 not even the first byte can be written; with 300001 the copy gets through part of its
	// 1000000 bytes before it fails.
	for (rlim_t limit : {rlim_t(0), rlim_t(300001)}) {
		// Only the soft limit is lowered, because a process may raise that again up to the hard
		// limit without privileges.
		struct rlimit small = oldLimit;
		small.rlim_cur = limit;
		ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
		Recorder recorder;
		run_job(recorder, src, JBX_MUSIC_WAV, dst, JBX_MUSIC_WAV, 0, 0);
		// Restored before the checks, since the limit holds for every file this process writes, a
		// test report included.
		setrlimit(RLIMIT_FSIZE, &oldLimit);
		EXPECT_EQ(recorder.FinalValue("JBXEncode_END"), 0) << limit;
		EXPECT_FALSE(FileExists(dst)) << limit;
	}
	sigaction(SIGXFSZ, &old, nullptr);
	EXPECT_EQ(ReadFile(src), content);
}

// Break from the handler's own call stops a copy; nothing follows.
TEST(ConverterCopy, BreakFromTheHandler)
{
	TempDir tmp;
	std::string src = tmp.File("a.wav");
	// Large enough, at 20 MiB, to leave most of the copying undone when the status reaches 10.
	WriteFile(src, std::string(20 * 1024 * 1024, 'q'));
	std::string dst = tmp.File("b.wav");
	Recorder recorder;
	auto converter = std::make_unique<JBXMusicConverterNew>(&recorder);
	// unique_ptr::reset clears its pointer before it deletes the object, so a callback arriving
	// during the destructor would get null from converter.get().
	JBXMusicConverterNew* raw = converter.get();
	std::atomic<bool> broke{false};
	// Set before the job starts, because the job's thread reads it without a lock. The flag makes
	// Break run once, on that same thread.
	recorder.onMessage = [&](const Message& m) {
		if (m.name == "JBXEncode_Status" && m.value >= 10 && !broke) {
			broke = true;
			raw->Break();
			EXPECT_TRUE(raw->BreakRequested());
		}
	};
	ASSERT_TRUE(
	    converter->ConvertMusic(src.c_str(), JBX_MUSIC_WAV, dst.c_str(), JBX_MUSIC_WAV, 0, 0));
	// Waits up to 100 times 20 ms, about two seconds, for the callback to fire.
	for (int i = 0; i < 100 && !broke; i++)
		usleep(20000);
	// Deleting the converter joins the job's thread, so the message list no longer changes when it
	// is read below.
	converter.reset();
	EXPECT_TRUE(broke);
	EXPECT_EQ(recorder.Count("JBXEncode_END"), 0);
	EXPECT_FALSE(FileExists(dst));
	long last = 0;
	for (const Message& m : recorder.Messages())
		last = m.value;
	EXPECT_LT(last, 100);
}

struct BreakCase {
	const char* name;
	JBX_MUSIC_TYPES from;
	JBX_MUSIC_TYPES to;
};

void PrintTo(const BreakCase& c, std::ostream* out)
{
	*out << c.name;
}

class ConverterBreak : public ::testing::TestWithParam<BreakCase> {};

// Break in the middle of a 10-minute conversion: no process and no file
// stay behind, and the handler hears nothing more.
TEST_P(ConverterBreak, StopsToolsAndRemovesTheFile)
{
	const BreakCase& c = GetParam();
	TempDir tmp;
	std::string src = tmp.File(std::string("long $x 'y'.") + extension(c.from));
	// The shell line quotes the path by hand, writing each ' of the name as '\'' so that the file
	// made is exactly src.
	if (c.from == JBX_MUSIC_MP3) {
		// Small and quick to make; decoding it still takes the tools a while.
		ASSERT_EQ(Shell("ffmpeg -v error -nostdin -f lavfi -i sine=f=440:r=8000:d=600 -ac 1 -ab "
		                "8k -f mp3 '" +
		                tmp.File("long $x '\\''y'\\''.mp3") + "'"),
		          0);
	} else {
		make_source(src, c.from, 600);
	}
	std::string dst = tmp.File(std::string("out \"z\".") + extension(c.to));
	std::string existing = tmp.File(std::string("there.") + extension(c.to));
	WriteFile(existing, "was here before");

	// One converter serves both rounds and the job after them, which shows that Break leaves it
	// usable. The handler is set before each job.
	JBXMusicConverterNew converter(nullptr);
	// Once onto a new place, once onto a file that was there.
	for (const std::string& target : {dst, existing}) {
		SCOPED_TRACE(target);
		std::vector<std::string> before = Entries(tmp.Path());
		bool wasThere = FileExists(target);
		// Lives for one round only, so the converter's handler must be pointed at a new recorder
		// before another job starts.
		Recorder recorder;
		converter.handler = &recorder;
		ASSERT_TRUE(converter.ConvertMusic(src.c_str(), c.from, target.c_str(), c.to, 128, 600));
		// A status of 2 proves the tools are at work, while most of the 600 seconds is still to be
		// converted.
		ASSERT_TRUE(recorder.WaitStatus(2, 60));
		// Must be looked up before Break: once the shell is gone its group can no longer be found
		// from this process.
		pid_t group = ChildShellGroup();
		ASSERT_GT(group, 0);
		EXPECT_FALSE(ProcessesOfGroup(group).empty());
		// The tools write beside the destination, not onto it.
		std::string place = TempPlaceIn(tmp.Path());
		ASSERT_NE(place, "");
		EXPECT_EQ(Entries(place).size(), 1u);
		// The target appears, or changes place, only when a job succeeds: a new one is still
		// absent and an old one still there.
		EXPECT_EQ(FileExists(target), wasThere);

		converter.Break();
		// Counted right after Break returns, so Break has to have silenced the job by then and not
		// merely asked it to stop.
		size_t heard = recorder.Messages().size();
		EXPECT_TRUE(ProcessesOfGroup(group).empty()) << "no process of the job is left";
		int status;
		// With -1 there is no child left, neither running nor waiting to be reaped.
		EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1) << "no zombie";
		EXPECT_EQ(Entries(tmp.Path()), before) << "the stopped job left something";
		if (wasThere) {
			EXPECT_EQ(ReadFile(target), "was here before");
		}
		// Time for a late message to arrive and be noticed by the comparison below.
		usleep(200000);
		EXPECT_EQ(recorder.Messages().size(), heard);
		EXPECT_EQ(recorder.Count("JBXEncode_END"), 0);
		EXPECT_EQ(recorder.Count("JBXEncode_ERROR_BITRATE"), 0);
	}

	// The converter takes the next job afterwards.
	std::string shortSrc = tmp.File("short.wav");
	MakeWav(shortSrc, 1);
	Recorder next;
	converter.handler = &next;
	ASSERT_TRUE(converter.ConvertMusic(shortSrc.c_str(), JBX_MUSIC_WAV,
	                                   tmp.File("short.mp3").c_str(), JBX_MUSIC_MP3, 128, 1));
	ASSERT_TRUE(next.WaitFinal(30));
	EXPECT_EQ(next.Messages().back().value, 1);
}

// Covers encoding straight from WAV with both encoders, and one case that also has to decode.
const BreakCase kBreakCases[] = {
    {"WAV2MP3", JBX_MUSIC_WAV, JBX_MUSIC_MP3},
    {"WAV2OGG", JBX_MUSIC_WAV, JBX_MUSIC_OGG},
    {"MP32OGG", JBX_MUSIC_MP3, JBX_MUSIC_OGG},
};

INSTANTIATE_TEST_SUITE_P(Real, ConverterBreak, ::testing::ValuesIn(kBreakCases),
                         [](const ::testing::TestParamInfo<BreakCase>& info) {
	                         return std::string(info.param.name);
                         });

// The import worker starts the next job, and at the end deletes the
// converter, from the handler's call that ends a job.
class Chain : public YHandler {
public:
	Chain(const std::vector<std::string>& sources, const std::string& dir)
	    : fSources(sources), fDir(dir)
	{
		// A plain pointer, since Next deletes the converter in the middle of the converter's own
		// call to this handler.
		fConverter = new JBXMusicConverterNew(this);
	}

	void Start() { Next(); }

	void YMessageReceived(YString name, long value) override
	{
		if (name == "JBXEncode_END") {
			// Held through Next, so WaitDone cannot see fDone until the last value is stored and
			// the converter is deleted.
			std::lock_guard<std::mutex> guard(fLock);
			fEnds.push_back(value);
			Next();
		}
	}

	bool WaitDone(double seconds)
	{
		std::unique_lock<std::mutex> guard(fLock);
		// If a job fails to start or never ends, the chain stops there and this returns false once
		// the time is up.
		return fCond.wait_for(guard, std::chrono::duration<double>(seconds), [&] { return fDone; });
	}

	std::vector<long> Ends()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fEnds;
	}

private:
	void Next()
	{
		// fNext counts the jobs started. With four sources the fourth end message finds it at 4
		// and closes the chain.
		if (fNext == fSources.size()) {
			// This runs on the job's own thread, so the destructor cannot join that thread, and
			// the converter must not use its members once the handler's call returns.
			delete fConverter;
			fConverter = nullptr;
			fDone = true;
			fCond.notify_all();
			return;
		}
		std::string dst = fDir + "/out" + std::to_string(fNext) + ".mp3";
		fConverter->ConvertMusic(fSources[fNext].c_str(), JBX_MUSIC_WAV, dst.c_str(), JBX_MUSIC_MP3,
		                         64, 1);
		fNext++;
	}

	std::vector<std::string> fSources;
	std::string fDir;
	JBXMusicConverterNew* fConverter;
	size_t fNext = 0;
	std::mutex fLock;
	std::condition_variable fCond;
	bool fDone = false;
	std::vector<long> fEnds;
};

TEST(ConverterJobs, HandlerChainsJobsAndDeletesTheConverter)
{
	TempDir tmp;
	std::vector<std::string> sources;
	for (int i = 0; i < 4; i++) {
		sources.push_back(tmp.File("s" + std::to_string(i) + ".wav"));
		MakeWav(sources.back(), 1);
	}
	{
		Chain chain(sources, tmp.Path());
		chain.Start();
		ASSERT_TRUE(chain.WaitDone(60));
		// Four ones: each of the jobs reported success, in one end message apiece.
		EXPECT_EQ(chain.Ends(), std::vector<long>(4, 1));
	}
	for (int i = 0; i < 4; i++)
		EXPECT_NEAR(Duration(tmp.File("out" + std::to_string(i) + ".mp3")), 1.0, 0.1);
	// The last thread is joined by the next converter that joins its own.
	Recorder recorder;
	// Its check for remaining children also covers the processes the chained jobs started.
	run_job(recorder, sources[0], JBX_MUSIC_WAV, tmp.File("last.mp3"), JBX_MUSIC_MP3, 64, 1);
	EXPECT_EQ(recorder.FinalValue("JBXEncode_END"), 1);
}

} // namespace
