/*
 * Records what a converter tells its handler, and makes and measures the audio files the tests
 * use. Messages come in on the job's thread through YMessageReceived, which stores them under
 * fLock and wakes a test thread blocked in WaitFinal or WaitStatus. Counting and final checks work
 * on a copy taken by Messages, so they belong after the job has ended. The fixture makers run
 * shell commands, Probe runs ffprobe directly, and the process helpers read a momentary picture
 * from /proc.
 */
#include "converter_test_util.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <pthread.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace converter_test {

void Recorder::YMessageReceived(YString name, long value)
{
	// The name must be read here, on the calling thread; Linux thread names need 16 bytes with
	// their terminator, so 32 is enough.
	char threadName[32] = {0};
	pthread_getname_np(pthread_self(), threadName, sizeof(threadName));
	Message message{name.String(), value, threadName};
	{
		std::lock_guard<std::mutex> guard(fLock);
		fMessages.push_back(message);
	}
	fCond.notify_all();
	// Called with fLock released, so the callback may use Messages or Count. A waiter can wake
	// before the callback has run.
	if (onMessage)
		onMessage(message);
}

bool Recorder::WaitFinal(double seconds)
{
	std::unique_lock<std::mutex> guard(fLock);
	// The predicate scans the whole list, so a message that came before the wait counts too. A
	// recorder reused for a second job would return at once.
	return fCond.wait_for(guard, std::chrono::duration<double>(seconds), [&] {
		for (const Message& m : fMessages)
			if (m.name == "JBXEncode_END" || m.name == "JBXEncode_ERROR_BITRATE")
				return true;
		return false;
	});
}

bool Recorder::WaitStatus(long percent, double seconds)
{
	std::unique_lock<std::mutex> guard(fLock);
	return fCond.wait_for(guard, std::chrono::duration<double>(seconds), [&] {
		for (const Message& m : fMessages)
			if (m.name == "JBXEncode_Status" && m.value >= percent)
				return true;
		return false;
	});
}

std::vector<Message> Recorder::Messages()
{
	std::lock_guard<std::mutex> guard(fLock);
	return fMessages;
}

int Recorder::Count(const char* name)
{
	int count = 0;
	// Messages takes fLock itself, so this method must not hold it: std::mutex is not recursive.
	for (const Message& m : Messages())
		count += m.name == name;
	return count;
}

long Recorder::FinalValue(const char* name)
{
	std::vector<Message> messages = Messages();
	int finals = 0;
	// Stays -1 when the one final message has another name, so comparing with 0 or 1 fails as
	// well.
	long value = -1;
	for (const Message& m : messages) {
		if (m.name == "JBXEncode_END" || m.name == "JBXEncode_ERROR_BITRATE") {
			finals++;
			if (m.name == name)
				value = m.value;
		}
	}
	EXPECT_EQ(finals, 1) << "exactly one final message per job";
	EXPECT_EQ(messages.empty() ? "" : messages.back().name, std::string(name))
	    << "the final message comes last";
	return value;
}

int Shell(const std::string& command)
{
	return cantobox_test::RunCommand({"/bin/sh", "-c", command});
}

namespace {

std::string quote(const std::string& text)
{
	// Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
	std::string quoted = "'";
	for (char c : text) {
		if (c == '\'')
			quoted += "'\\''";
		else
			quoted += c;
	}
	return quoted + "'";
}

void must(const std::string& command)
{
	std::string output;
	int status = cantobox_test::RunCommand({"/bin/sh", "-c", command}, &output);
	// A failed ASSERT leaves just this function; the caller goes on with the test marked as
	// failed.
	ASSERT_EQ(status, 0) << command << "\n" << output;
}

} // namespace

std::string Probe(const std::string& path, const std::string& entry)
{
	std::string output;
	cantobox_test::RunCommand({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
	                           entry, "-of", "default=nw=1:nk=1", path},
	                          &output);
	while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
		output.pop_back();
	return output;
}

double Duration(const std::string& path)
{
	std::string text = Probe(path, "format=duration");
	return text.empty() ? -1 : atof(text.c_str());
}

void MakeWav(const std::string& path, int seconds)
{
	must("ffmpeg -v error -nostdin -y -f lavfi -i sine=f=440:r=44100:d=" + std::to_string(seconds) +
	     " -ac 2 -f wav " + quote(path));
}

void MakeOgg(const std::string& path, int seconds)
{
	std::string wav = path + ".src.wav";
	MakeWav(wav, seconds);
	// The intermediate WAV is removed only if oggenc succeeded.
	must("oggenc -Q -b 128 " + quote(wav) + " -o " + quote(path) + " && rm " + quote(wav));
}

void MakeMp3(const std::string& path, int seconds)
{
	must("ffmpeg -v error -nostdin -y -f lavfi -i sine=f=440:r=44100:d=" + std::to_string(seconds) +
	     " -ac 2 -acodec mp3 -ab 128k -f mp3 " + quote(path));
}

namespace {

// Fields of /proc/<pid>/stat after the command name.
bool stat_fields(pid_t pid, pid_t* ppid, pid_t* pgrp, std::string* comm)
{
	std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
	std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	size_t open = text.find('(');
	// The command name may itself contain parentheses, so its end is the last one: "7 (a) b) S 1
	// 7" gives "a) b".
	size_t close = text.rfind(')');
	if (open == std::string::npos || close == std::string::npos)
		return false;
	*comm = text.substr(open + 1, close - open - 1);
	std::istringstream rest(text.substr(close + 2));
	char state;
	rest >> state >> *ppid >> *pgrp;
	return !rest.fail();
}

std::vector<pid_t> all_pids()
{
	std::vector<pid_t> pids;
	DIR* dir = opendir("/proc");
	if (!dir)
		return pids;
	while (struct dirent* entry = readdir(dir)) {
		// Names such as "self" give 0 and are dropped.
		pid_t pid = atoi(entry->d_name);
		if (pid > 0)
			pids.push_back(pid);
	}
	closedir(dir);
	return pids;
}

} // namespace

std::vector<pid_t> ProcessesOfGroup(pid_t pgid)
{
	std::vector<pid_t> found;
	for (pid_t pid : all_pids()) {
		pid_t ppid, pgrp;
		std::string comm;
		// A process that ended since the listing has no readable stat and is skipped.
		if (stat_fields(pid, &ppid, &pgrp, &comm) && pgrp == pgid)
			found.push_back(pid);
	}
	return found;
}

pid_t ChildShellGroup()
{
	for (pid_t pid : all_pids()) {
		pid_t ppid, pgrp;
		std::string comm;
		if (stat_fields(pid, &ppid, &pgrp, &comm) && ppid == getpid() && comm == "sh")
			return pgrp;
	}
	return -1;
}

} // namespace converter_test
