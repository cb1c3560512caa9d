// Starting the real program headless on a library of N songs with a playlist
// of N / 10 entries, until its main window has drawn its first frame; beside
// it, loading the same library file alone in this process.
#include "bench_home.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Starts the program and reads its output until the first-frame line; false
// when it ended without one. The child is reaped afterwards.
bool StartUntilFirstFrame(benchmark::State& state)
{
	int fds[2];
	if (pipe(fds) != 0)
		return false;
	pid_t pid = fork();
	if (pid == 0) {
		close(fds[0]);
		dup2(fds[1], 1);
		int null = open("/dev/null", O_WRONLY);
		if (null >= 0)
			dup2(null, 2);
		setenv("CANTOBOX_HEADLESS", "1", 1);
		setenv("CANTOBOX_EXIT_AFTER_START", "1", 1);
		setenv("SDL_AUDIODRIVER", "dummy", 1);
		execl(CANTOBOX_BINARY_DIR "/cantobox", "cantobox", (char*)nullptr);
		_exit(127);
	}
	close(fds[1]);
	std::string seen;
	char buffer[4096];
	ssize_t n;
	bool found = false;
	while (!found && (n = read(fds[0], buffer, sizeof(buffer))) > 0) {
		seen.append(buffer, (size_t)n);
		found = seen.find("Cantobox: first frame drawn") != std::string::npos;
	}
	state.PauseTiming();
	while (read(fds[0], buffer, sizeof(buffer)) > 0) {
	}
	close(fds[0]);
	int status = 0;
	waitpid(pid, &status, 0);
	state.ResumeTiming();
	return found && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_StartToFirstFrame(benchmark::State& state)
{
	GetHome((int)state.range(0));
	for (auto _ : state) {
		if (!StartUntilFirstFrame(state)) {
			state.SkipWithError("the program did not draw its first frame");
			return;
		}
	}
}

// The baseline: the same library file loaded by the library alone.
void BM_LoadLibraryAlone(benchmark::State& state)
{
	Home& home = GetHome((int)state.range(0));
	Quiet quiet;
	JBXOptions options(YString(CANTOBOX_BINARY_DIR "/cantobox"));
	for (auto _ : state) {
		JBXDataBase db{YPath(YString(home.libraryDir.c_str()))};
		benchmark::DoNotOptimize(db.musicDBs.size());
	}
}

} // namespace

BENCHMARK(BM_StartToFirstFrame)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadLibraryAlone)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
