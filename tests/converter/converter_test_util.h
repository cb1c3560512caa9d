// Shared pieces of the converter tests: a handler that records what it gets,
// audio fixtures made with the real tools, and ffprobe.
#ifndef CONVERTER_TEST_UTIL_H
#define CONVERTER_TEST_UTIL_H

#include "jbx_mc_musicconverter_new.h"

#include <sys/types.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace converter_test {

struct Message {
	std::string name;
	long value;
	std::string thread;
};

class Recorder : public YHandler {
public:
	void YMessageReceived(YString name, long value) override;

	// Waits until a final message ("JBXEncode_END" or
	// "JBXEncode_ERROR_BITRATE") arrived; false after seconds.
	bool WaitFinal(double seconds);
	// Waits for a status message of at least percent.
	bool WaitStatus(long percent, double seconds);
	std::vector<Message> Messages();
	int Count(const char* name);
	// The value of the only final message; fails the test otherwise.
	long FinalValue(const char* name);

	// Called on the job's thread after recording the message.
	std::function<void(const Message&)> onMessage;

private:
	std::mutex fLock;
	std::condition_variable fCond;
	std::vector<Message> fMessages;
};

// Runs a shell command line; its exit status.
int Shell(const std::string& command);
// One ffprobe field of the first audio stream or the format, as text.
std::string Probe(const std::string& path, const std::string& entry);
double Duration(const std::string& path);

// 10 seconds (or seconds) of stereo 44.1 kHz audio at path.
void MakeWav(const std::string& path, int seconds = 10);
void MakeOgg(const std::string& path, int seconds = 10);
void MakeMp3(const std::string& path, int seconds = 10);

// Processes whose process group is pgid (the converter's shell and tools).
std::vector<pid_t> ProcessesOfGroup(pid_t pgid);
// The process group of a direct child of this process running sh, or -1.
pid_t ChildShellGroup();

} // namespace converter_test

#endif
