// A 10-minute WAV to MP3 and to Ogg through the converter, beside the same
// tool command run by hand (spawned directly, its diagnostics to /dev/null)
// in the same iteration. The difference is the converter's own cost: the
// thread, the shell with its stage records, reading the tools' output.
#include "jbx_mc_musicconverter_new.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

extern char** environ;

namespace {

const char* const kSeconds = "600";

class Waiter : public YHandler {
public:
	void YMessageReceived(YString name, long value) override
	{
		if (name == "JBXEncode_END" || name == "JBXEncode_ERROR_BITRATE") {
			std::lock_guard<std::mutex> guard(fLock);
			fDone = true;
			fValue = value;
			fCond.notify_all();
		}
	}
	long Wait()
	{
		std::unique_lock<std::mutex> guard(fLock);
		fCond.wait(guard, [&] { return fDone; });
		fDone = false;
		return fValue;
	}

private:
	std::mutex fLock;
	std::condition_variable fCond;
	bool fDone = false;
	long fValue = 0;
};

int run(const std::vector<std::string>& argv)
{
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
	posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
	std::vector<char*> args;
	for (const std::string& arg : argv)
		args.push_back(const_cast<char*>(arg.c_str()));
	args.push_back(nullptr);
	pid_t pid;
	int status = -1;
	if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0)
		waitpid(pid, &status, 0);
	posix_spawn_file_actions_destroy(&actions);
	return status;
}

// The source and the outputs live in a directory removed at exit.
struct BenchDir {
	std::string path;
	~BenchDir()
	{
		if (!path.empty())
			run({"rm", "-rf", path});
	}
};

const std::string& source()
{
	static BenchDir dirHolder;
	static std::string path;
	if (path.empty()) {
		char dir[] = "/tmp/cantobox-bench-XXXXXX";
		if (!mkdtemp(dir))
			abort();
		dirHolder.path = dir;
		path = std::string(dir) + "/ten minutes.wav";
		if (run({"ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i",
		         std::string("sine=f=440:r=44100:d=") + kSeconds, "-f", "lavfi", "-i",
		         std::string("anoisesrc=r=44100:a=0.05:d=") + kSeconds, "-filter_complex",
		         "amix=inputs=2", "-ac", "2", "-f", "wav", path}) != 0)
			abort();
	}
	return path;
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double cpu_seconds(int who)
{
	struct rusage usage;
	getrusage(who, &usage);
	return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
	       (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double median(std::vector<double> values)
{
	std::sort(values.begin(), values.end());
	size_t n = values.size();
	return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Counters: median wall times, the median of the paired ratios, the ratio
// of the fastest runs, the tools' CPU time in both runs (the processes
// waited for) and the converter's own CPU time (this process, whose other
// thread only waits).
void compare(benchmark::State& state, JBX_MUSIC_TYPES to, const char* extension,
             const std::vector<std::string>& bare)
{
	const std::string& src = source();
	std::string dst = src.substr(0, src.rfind('/')) + "/out." + extension;
	Waiter waiter;
	JBXMusicConverterNew converter(&waiter);
	std::vector<double> bareTimes, converterTimes, ratios;
	double bareToolCpu = 0, converterToolCpu = 0, selfCpu = 0;
	// Both run in every iteration, in alternating order, so that a drift of
	// the machine's speed touches both alike.
	for (auto _ : state) {
		bool bareFirst = bareTimes.size() % 2 == 0;
		double bareTime = 0, converterTime = 0;
		for (int round = 0; round < 2; round++) {
			unlink(dst.c_str());
			double children = cpu_seconds(RUSAGE_CHILDREN);
			double self = cpu_seconds(RUSAGE_SELF);
			auto start = std::chrono::steady_clock::now();
			if ((round == 0) == bareFirst) {
				if (run(bare) != 0)
					state.SkipWithError("the tool failed");
				bareTime = seconds_since(start);
				bareToolCpu += cpu_seconds(RUSAGE_CHILDREN) - children;
			} else {
				converter.ConvertMusic(src.c_str(), JBX_MUSIC_WAV, dst.c_str(), to, 160, 600);
				if (waiter.Wait() != 1)
					state.SkipWithError("the conversion failed");
				converterTime = seconds_since(start);
				converterToolCpu += cpu_seconds(RUSAGE_CHILDREN) - children;
				selfCpu += cpu_seconds(RUSAGE_SELF) - self;
			}
		}
		state.SetIterationTime(converterTime);
		bareTimes.push_back(bareTime);
		converterTimes.push_back(converterTime);
		ratios.push_back(converterTime / bareTime);
	}
	unlink(dst.c_str());
	double n = static_cast<double>(bareTimes.size());
	state.counters["bare_s"] = median(bareTimes);
	state.counters["converter_s"] = median(converterTimes);
	state.counters["overhead_pct"] = (median(ratios) - 1) * 100;
	// The least disturbed run of each, on a machine shared with other work.
	state.counters["best_overhead_pct"] =
	    (*std::min_element(converterTimes.begin(), converterTimes.end()) /
	         *std::min_element(bareTimes.begin(), bareTimes.end()) -
	     1) *
	    100;
	state.counters["tool_cpu_bare_s"] = bareToolCpu / n;
	state.counters["tool_cpu_conv_s"] = converterToolCpu / n;
	state.counters["self_cpu_s"] = selfCpu / n;
}

void BM_WavToMp3(benchmark::State& state)
{
	const std::string& src = source();
	std::string dst = src.substr(0, src.rfind('/')) + "/out.mp3";
	compare(
	    state, JBX_MUSIC_MP3, "mp3",
	    {"ffmpeg", "-nostdin", "-n", "-f", "wav", "-i", src, "-acodec", "mp3", "-ab", "160k", dst});
}

void BM_WavToOgg(benchmark::State& state)
{
	const std::string& src = source();
	std::string dst = src.substr(0, src.rfind('/')) + "/out.ogg";
	compare(state, JBX_MUSIC_OGG, "ogg", {"oggenc", "-b", "160", src, "-o", dst});
}

} // namespace

BENCHMARK(BM_WavToMp3)->UseManualTime()->Iterations(6)->Unit(benchmark::kSecond);
BENCHMARK(BM_WavToOgg)->UseManualTime()->Iterations(6)->Unit(benchmark::kSecond);
