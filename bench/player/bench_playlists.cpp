// Loading a playlists file of N entries (one playlist holding every song)
// against a library of N songs whose files exist in an artist/album tree
// (5 % as many artists, 10 % as many albums), beside, in the same run:
//   - reading the same file line by line;
//   - asking the file system once for each song's file (faccessat on its
//     whole path), the check every loaded entry needs.
// The player's lists are in no window. Run with --benchmark_repetitions=5 and
// compare the "min" or "median" rows; the argument is N.
#include "jbx_db_database.h"
#include "jbx_globals.h"
#include "jbx_gui_music_player.h"
#include "jbx_gui_music_playlistbox.h"
#include "jbx_utils_options.h"

#include "../gui/bench_quiet.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

class Player : public JBXGuiMusicPlayer {
public:
	void AddSongList(JBXGuiMusicSongListBox*) override {}
	void RemoveSongList(JBXGuiMusicSongListBox*) override {}
	void ShowSongList(JBXGuiMusicSongListBox*, bool) override {}
	void UpdatePlayer() override {}
	uint32 GetVolume() override { return 80; }
};

struct Library {
	explicit Library(int songs) : count(songs)
	{
		char pattern[] = "/tmp/cantobox-bench-playlists-XXXXXX";
		root = mkdtemp(pattern);
		setenv("HOME", root.c_str(), 1);
		setenv("XDG_CONFIG_HOME", (root + "/.config").c_str(), 1);
		Quiet quiet;
		options.reset(new JBXOptions(YString("/usr/local/bin/cantobox")));
		options->SetIntValue("music_max_id", songs);
		std::string music = root + "/Musics";
		db.reset(new JBXDataBase(YPath(YString(music.c_str()))));
		std::mt19937 rng(5);
		std::vector<JBXArtist*> artists;
		for (int i = 0; i < std::max(1, songs / 20); i++) {
			artists.push_back(new JBXArtist(YString(("Artist " + std::to_string(i)).c_str())));
			db->AddArtist(artists.back(), true);
		}
		std::vector<JBXAlbum*> albums;
		std::vector<std::string> albumDirs;
		for (int i = 0; i < std::max(1, songs / 10); i++) {
			size_t a = i % artists.size();
			albums.push_back(new JBXAlbum(YString(("Album " + std::to_string(i)).c_str()),
			                              artists[a], YDate(2000, 1, 1)));
			db->AddAlbum(albums.back(), true);
			albumDirs.push_back(music + "/Artist " + std::to_string(a) + "/Album " +
			                    std::to_string(i));
			std::filesystem::create_directories(albumDirs.back());
		}
		for (int i = 0; i < songs; i++) {
			size_t a = rng() % albums.size();
			std::string path = albumDirs[a] + "/" + std::to_string(1 + i % 14) +
			                   " - A song title number " + std::to_string(i) + ".mp3";
			close(open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
			JBXMusic* song =
			    new JBXMusic(YString(("A song title number " + std::to_string(i)).c_str()),
			                 albums[a], YPath(YString(path.c_str())));
			song->tracknum = 1 + i % 14;
			song->id = (uint32)(i + 1);
			song->SetLength(200);
			db->AddMusic(song, true, 1, false, nullptr);
			paths.push_back(path);
		}
		player.reset(new Player());
		player->NewPlayList("Default");
		std::ofstream out(options->GS("playlists_config").String());
		out << "1\nAll\n" << count << "\n";
		// The entries in an order of their own, as a user's playlist is.
		std::vector<int> order(count);
		for (int i = 0; i < count; i++)
			order[i] = i + 1;
		std::shuffle(order.begin(), order.end(), rng);
		for (int id : order)
			out << id << "\n" << (id % 3 == 0 ? 1 : 0) << "\n";
	}
	~Library()
	{
		Quiet quiet;
		player.reset();
		db.reset();
		options.reset();
		std::error_code ignored;
		std::filesystem::remove_all(root, ignored);
	}

	int count;
	std::string root;
	std::vector<std::string> paths;
	std::unique_ptr<JBXOptions> options;
	std::unique_ptr<JBXDataBase> db;
	std::unique_ptr<Player> player;
};

Library& Get(int songs)
{
	static std::unique_ptr<Library> library;
	if (!library || library->count != songs) {
		library.reset();
		library.reset(new Library(songs));
	}
	return *library;
}

void BM_ReadPlaylistsLines(benchmark::State& state)
{
	Library& lib = Get((int)state.range(0));
	for (auto _ : state) {
		std::ifstream in(lib.options->GS("playlists_config").String());
		std::string line;
		long n = 0;
		while (std::getline(in, line))
			n += (long)line.size();
		benchmark::DoNotOptimize(n);
	}
}

void BM_AccessEveryFile(benchmark::State& state)
{
	Library& lib = Get((int)state.range(0));
	for (auto _ : state) {
		long missing = 0;
		for (const std::string& path : lib.paths)
			missing += faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0;
		benchmark::DoNotOptimize(missing);
	}
}

void BM_LoadPlaylists(benchmark::State& state)
{
	Library& lib = Get((int)state.range(0));
	Quiet quiet;
	for (auto _ : state) {
		lib.player->LoadPlayLists();
		state.PauseTiming();
		if (lib.player->playlists->itemView->CountItems() != 2 ||
		    lib.player->shownList->itemView->CountItems() != lib.count)
			state.SkipWithError("the playlist did not load whole");
		while (lib.player->playlists->itemView->CountItems() > 1)
			lib.player->RemovePlayList(lib.player->playlists->itemView->CountItems() - 1);
		state.ResumeTiming();
	}
}

} // namespace

BENCHMARK(BM_ReadPlaylistsLines)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccessEveryFile)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPlaylists)->Arg(100000)->Unit(benchmark::kMillisecond);
