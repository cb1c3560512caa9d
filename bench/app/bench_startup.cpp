// Starting the real program headless on a library of N songs with a playlist
// of N / 10 entries, until its main window has drawn its first frame; beside
// it, loading the same library file alone in this process.
#include "bench_quiet.h"
#include "jbx_db_database.h"
#include "jbx_db_music.h"
#include "jbx_utils_options.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Home {
	explicit Home(int songs) : count(songs)
	{
		char pattern[] = "/tmp/cantobox-startup-XXXXXX";
		root = mkdtemp(pattern);
		setenv("HOME", root.c_str(), 1);
		setenv("XDG_CONFIG_HOME", (root + "/.config").c_str(), 1);
		Quiet quiet;
		JBXOptions options(YString(CANTOBOX_BINARY_DIR "/cantobox"));
		options.SetStrValue("music_db_dir", YString((root + "/Musics").c_str()));
		options.SetIntValue("music_max_id", songs);
		libraryDir = root + "/Musics";
		JBXDataBase db{YPath(YString(libraryDir.c_str()))};
		std::mt19937 rng(5);
		std::vector<JBXGenre*> genres;
		for (int i = 0; i < 40; i++) {
			genres.push_back(new JBXGenre(YString(("Genre " + std::to_string(i)).c_str())));
			db.AddGenre(genres.back());
		}
		std::vector<JBXArtist*> artists;
		for (int i = 0; i < songs / 20; i++) {
			artists.push_back(new JBXArtist(YString(("Artist " + std::to_string(i)).c_str())));
			db.AddArtist(artists.back(), true);
		}
		std::vector<JBXAlbum*> albums;
		for (int i = 0; i < songs / 10; i++) {
			albums.push_back(new JBXAlbum(YString(("Album " + std::to_string(i)).c_str()),
			                              artists[i % artists.size()], YDate(2000, 1, 1)));
			db.AddAlbum(albums.back(), true);
		}
		for (int i = 0; i < songs; i++) {
			std::string path = libraryDir + "/song" + std::to_string(i) + ".mp3";
			JBXMusic* song =
			    new JBXMusic(YString(("Song " + std::to_string(rng() % 100000)).c_str()),
			                 albums[rng() % albums.size()], YPath(YString(path.c_str())));
			song->tracknum = 1 + i % 14;
			song->id = (uint32)(i + 1);
			song->genres[0] = genres[rng() % genres.size()];
			song->SetLength(200);
			db.AddMusic(song, true, 1, false, nullptr);
		}
		if (songs > 0)
			db.Save();
		std::ofstream playlists(options.GS("playlists_config").String());
		playlists << "1\nDefault\n" << songs / 10 << "\n";
		for (int i = 0; i < songs / 10; i++)
			playlists << (i * 10 + 1) << "\n0\n";
	}
	~Home()
	{
		std::error_code ignored;
		std::filesystem::remove_all(root, ignored);
	}
	int count;
	std::string root;
	std::string libraryDir;
};

Home& Get(int songs)
{
	static std::unique_ptr<Home> home;
	if (!home || home->count != songs) {
		home.reset();
		home.reset(new Home(songs));
	}
	setenv("HOME", home->root.c_str(), 1);
	setenv("XDG_CONFIG_HOME", (home->root + "/.config").c_str(), 1);
	return *home;
}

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
	Get((int)state.range(0));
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
	Home& home = Get((int)state.range(0));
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
