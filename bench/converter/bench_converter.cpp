// A 10-minute WAV to MP3 and to Ogg through the converter, beside the same
// tool command run by hand (spawned directly, its diagnostics to /dev/null)
// in the same iteration. The difference is the converter's own cost: the
// thread, the shell with its stage records, reading the tools' output.
//
// Three shapes: one after the other in alternating order; both at once on
// two cores (so that the load of a shared machine falls on both alike); and
// a 1-second file many times over, which isolates the fixed cost of a job.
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
#include <thread>
#include <string>
#include <vector>

extern char** environ;

namespace {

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

// The sources and the outputs live in a directory removed at exit.
struct BenchDir {
	std::string path;
	~BenchDir()
	{
		if (!path.empty())
			run({"rm", "-rf", path});
	}
};

const std::string& bench_dir()
{
	static BenchDir holder;
	if (holder.path.empty()) {
		char dir[] = "/tmp/cantobox-bench-XXXXXX";
		if (!mkdtemp(dir))
			abort();
		holder.path = dir;
	}
	return holder.path;
}

// A WAV of the given length: a tone with some noise, stereo, 44.1 kHz.
std::string source(int seconds)
{
	std::string path = bench_dir() + "/source " + std::to_string(seconds) + " s.wav";
	if (access(path.c_str(), F_OK) != 0) {
		std::string d = std::to_string(seconds);
		if (run({"ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i", "sine=f=440:r=44100:d=" + d, "-f",
		         "lavfi", "-i", "anoisesrc=r=44100:a=0.05:d=" + d, "-filter_complex",
		         "amix=inputs=2", "-ac", "2", "-f", "wav", path}) != 0)
			abort();
	}
	return path;
}

// The tool command a user would type for the converter's job.
std::vector<std::string> bare_command(JBX_MUSIC_TYPES to, const std::string& src,
                                      const std::string& dst)
{
	if (to == JBX_MUSIC_MP3)
		return {"ffmpeg", "-nostdin", "-n",  "-f",  "wav",  "-i",
		        src,      "-acodec",  "mp3", "-ab", "160k", dst};
	return {"oggenc", "-b", "160", src, "-o", dst};
}

const char* extension(JBX_MUSIC_TYPES to)
{
	return to == JBX_MUSIC_MP3 ? "mp3" : "ogg";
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

double smallest(const std::vector<double>& values)
{
	return *std::min_element(values.begin(), values.end());
}

void report(benchmark::State& state, const std::vector<double>& bareTimes,
            const std::vector<double>& converterTimes)
{
	std::vector<double> ratios, differences;
	for (size_t i = 0; i < bareTimes.size(); i++) {
		ratios.push_back(converterTimes[i] / bareTimes[i]);
		differences.push_back(converterTimes[i] - bareTimes[i]);
	}
	state.counters["bare_s"] = median(bareTimes);
	state.counters["converter_s"] = median(converterTimes);
	// Median of the paired ratios.
	state.counters["overhead_pct"] = (median(ratios) - 1) * 100;
	// The least disturbed run of each.
	state.counters["best_overhead_pct"] =
	    (smallest(converterTimes) / smallest(bareTimes) - 1) * 100;
	state.counters["extra_ms"] = median(differences) * 1000;
}

// One after the other, in alternating order. Also counts the tools' CPU time
// in both runs (the processes waited for) and the converter's own CPU time
// (this process, whose other thread only waits).
void sequential(benchmark::State& state, JBX_MUSIC_TYPES to, int seconds)
{
	std::string src = source(seconds);
	std::string dst = bench_dir() + "/out." + extension(to);
	std::vector<std::string> bare = bare_command(to, src, dst);
	Waiter waiter;
	JBXMusicConverterNew converter(&waiter);
	std::vector<double> bareTimes, converterTimes;
	double bareToolCpu = 0, converterToolCpu = 0, selfCpu = 0;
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
				converter.ConvertMusic(src.c_str(), JBX_MUSIC_WAV, dst.c_str(), to, 160, seconds);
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
	}
	unlink(dst.c_str());
	report(state, bareTimes, converterTimes);
	double n = static_cast<double>(bareTimes.size());
	state.counters["tool_cpu_bare_s"] = bareToolCpu / n;
	state.counters["tool_cpu_conv_s"] = converterToolCpu / n;
	state.counters["self_cpu_ms"] = selfCpu / n * 1000;
}

// Both at once, each on its own core.
void side_by_side(benchmark::State& state, JBX_MUSIC_TYPES to, int seconds)
{
	std::string src = source(seconds);
	std::string bareDst = bench_dir() + "/bare." + extension(to);
	std::string dst = bench_dir() + "/converted." + extension(to);
	std::vector<std::string> bare = bare_command(to, src, bareDst);
	Waiter waiter;
	JBXMusicConverterNew converter(&waiter);
	std::vector<double> bareTimes, converterTimes;
	for (auto _ : state) {
		unlink(bareDst.c_str());
		unlink(dst.c_str());
		double bareTime = 0;
		auto start = std::chrono::steady_clock::now();
		std::thread bareRun([&] {
			if (run(bare) == 0)
				bareTime = seconds_since(start);
		});
		converter.ConvertMusic(src.c_str(), JBX_MUSIC_WAV, dst.c_str(), to, 160, seconds);
		bool ok = waiter.Wait() == 1;
		double converterTime = seconds_since(start);
		bareRun.join();
		if (!ok || bareTime == 0)
			state.SkipWithError("a run failed");
		state.SetIterationTime(converterTime);
		bareTimes.push_back(bareTime);
		converterTimes.push_back(converterTime);
	}
	unlink(bareDst.c_str());
	unlink(dst.c_str());
	report(state, bareTimes, converterTimes);
}

void BM_WavToMp3_Sequential(benchmark::State& state)
{
	sequential(state, JBX_MUSIC_MP3, 600);
}

void BM_WavToOgg_Sequential(benchmark::State& state)
{
	sequential(state, JBX_MUSIC_OGG, 600);
}

void BM_WavToMp3_SideBySide(benchmark::State& state)
{
	side_by_side(state, JBX_MUSIC_MP3, 600);
}

void BM_WavToOgg_SideBySide(benchmark::State& state)
{
	side_by_side(state, JBX_MUSIC_OGG, 600);
}

// The fixed cost of a job: a 1-second file.
void BM_WavToMp3_OneSecond(benchmark::State& state)
{
	sequential(state, JBX_MUSIC_MP3, 1);
}

void BM_WavToOgg_OneSecond(benchmark::State& state)
{
	sequential(state, JBX_MUSIC_OGG, 1);
}

} // namespace

BENCHMARK(BM_WavToMp3_Sequential)->UseManualTime()->Iterations(6)->Unit(benchmark::kSecond);
BENCHMARK(BM_WavToOgg_Sequential)->UseManualTime()->Iterations(6)->Unit(benchmark::kSecond);
BENCHMARK(BM_WavToMp3_SideBySide)->UseManualTime()->Iterations(6)->Unit(benchmark::kSecond);
BENCHMARK(BM_WavToOgg_SideBySide)->UseManualTime()->Iterations(6)->Unit(benchmark::kSecond);
BENCHMARK(BM_WavToMp3_OneSecond)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WavToOgg_OneSecond)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
