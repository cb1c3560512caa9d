// The import batch filling from a tree of N small tagged MP3 files (100 files
// a directory) against a library of L songs, beside reading the same files'
// tags with TagLib alone (on one thread, and on as many as the batch uses),
// in the same run; and an in-place import of N of
// those files into a library of L songs through the import worker, with the
// library file written as it goes.
// Files per second are in the "items_per_second" column (wall-clock time:
// the batch reads on several threads). Arguments: N, L, then the kind of
// file: 0 for 0.2 s with every tag (TagLib cannot tell whole seconds), 1 for
// 3 s without a track number (the demuxer is asked for the missing tag). Run under
// taskset -c 0 and -c 0-3 for the one- and four-core figures.
#include "jbx_db_database.h"
#include "jbx_db_music_import.h"
#include "jbx_globals.h"
#include "jbx_gui_music_import.h"
#include "jbx_utils_options.h"

#include "bench_quiet.h"

#include <benchmark/benchmark.h>
#include <fileref.h>
#include <tag.h>

#include <sched.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

class Batch : public JBXGuiMusicImport {
public:
	Batch() : JBXGuiMusicImport(JBX_IMPORT_FILES) {}
	void YQuit() override {}
};

struct Files {
	Files(int count, int librarySongs, int kind)
	    : count(count), librarySongs(librarySongs), kind(kind)
	{
		char pattern[] = "/tmp/cantobox-bench-import-XXXXXX";
		root = mkdtemp(pattern);
		setenv("HOME", root.c_str(), 1);
		setenv("XDG_CONFIG_HOME", (root + "/.config").c_str(), 1);
		std::string one = root + "/one.mp3";
		// Kind 0: 0.2 s with every tag; kind 1: 3 s without a track number.
		std::string command = std::string("ffmpeg -v quiet -f lavfi -i sine=d=") +
		                      (kind == 0 ? "0.2" : "3") +
		                      " -metadata artist=Bench -metadata title=Song -metadata album=Set " +
		                      (kind == 0 ? "-metadata track=3 '" : "'") + one + "'";
		if (system(command.c_str()) != 0)
			std::cerr << "ffmpeg failed\n";
		dir = root + "/songs";
		for (int i = 0; i < count; i++) {
			std::string sub = dir + "/d" + std::to_string(i / 100);
			if (i % 100 == 0)
				std::filesystem::create_directories(sub);
			std::string path = sub + "/song" + std::to_string(i) + ".mp3";
			std::filesystem::copy_file(one, path);
			paths.push_back(path);
		}
		Quiet quiet;
		options.reset(new JBXOptions(YString("/usr/local/bin/cantobox")));
		db.reset(new JBXDataBase(YPath(YString((root + "/Musics").c_str()))));
		// A library of songs elsewhere (their files need not exist here),
		// saved once so that the import appends to its file.
		JBXArtist* artist = nullptr;
		JBXAlbum* album = nullptr;
		for (int i = 0; i < librarySongs; i++) {
			if (i % 200 == 0) {
				artist = new JBXArtist(YString(("Artist " + std::to_string(i)).c_str()));
				db->AddArtist(artist, false);
			}
			if (i % 10 == 0) {
				album = new JBXAlbum(YString(("Album " + std::to_string(i)).c_str()), artist,
				                     YDate(2000, 1, 1));
				db->AddAlbum(album, false);
			}
			std::string path = root + "/Musics/elsewhere/song" + std::to_string(i) + ".mp3";
			JBXMusic* song = new JBXMusic(YString(("Song " + std::to_string(i)).c_str()), album,
			                              YPath(YString(path.c_str())));
			song->SetLength(200);
			db->AddMusic(song, false, 1, false, nullptr);
		}
		db->Save();
	}
	~Files()
	{
		Quiet quiet;
		db.reset();
		options.reset();
		std::error_code ignored;
		std::filesystem::remove_all(root, ignored);
	}
	int count;
	int librarySongs;
	int kind;
	std::string root, dir;
	std::vector<std::string> paths;
	std::unique_ptr<JBXOptions> options;
	std::unique_ptr<JBXDataBase> db;
};

Files& Get(const benchmark::State& state)
{
	int count = (int)state.range(0), librarySongs = (int)state.range(1);
	int kind = (int)state.range(2);
	static std::unique_ptr<Files> files;
	if (!files || files->count != count || files->librarySongs != librarySongs ||
	    files->kind != kind) {
		files.reset();
		files.reset(new Files(count, librarySongs, kind));
	}
	return *files;
}

void BM_TagLibAlone(benchmark::State& state)
{
	Files& files = Get(state);
	for (auto _ : state) {
		long n = 0;
		for (const std::string& path : files.paths) {
			TagLib::FileRef ref(path.c_str(), true, TagLib::AudioProperties::Average);
			if (!ref.isNull() && ref.tag() != nullptr)
				n += (long)ref.tag()->title().size();
		}
		benchmark::DoNotOptimize(n);
	}
	state.SetItemsProcessed(state.iterations() * files.count);
}

// The same on as many threads as the batch reads on (the processors the
// process may use, at most 8), each taking the next file.
void BM_TagLibAloneThreads(benchmark::State& state)
{
	Files& files = Get(state);
	cpu_set_t set;
	unsigned threads = 1;
	if (sched_getaffinity(0, sizeof set, &set) == 0)
		threads = (unsigned)std::min(8, std::max(1, CPU_COUNT(&set)));
	for (auto _ : state) {
		std::atomic<size_t> next(0);
		std::atomic<long> n(0);
		auto read = [&]() {
			for (size_t i; (i = next++) < files.paths.size();) {
				TagLib::FileRef ref(files.paths[i].c_str(), true, TagLib::AudioProperties::Average);
				if (!ref.isNull() && ref.tag() != nullptr)
					n += (long)ref.tag()->title().size();
			}
		};
		std::vector<std::thread> pool;
		for (unsigned t = 1; t < threads; t++)
			pool.emplace_back(read);
		read();
		for (std::thread& t : pool)
			t.join();
		benchmark::DoNotOptimize(n.load());
	}
	state.counters["threads"] = threads;
	state.SetItemsProcessed(state.iterations() * files.count);
}

void BM_BatchAddDir(benchmark::State& state)
{
	Files& files = Get(state);
	Quiet quiet;
	for (auto _ : state) {
		Batch batch;
		batch.AddDir(files.dir.c_str());
		if (batch.list->itemView->CountItems() != files.count)
			state.SkipWithError("the batch did not list every file");
	}
	state.SetItemsProcessed(state.iterations() * files.count);
}

// Takes the songs the import added out of the library again.
void RemoveImported(Files& files)
{
	std::vector<JBXMusic*> imported;
	MusicNode* cursor = files.db->FirstMusic(1);
	for (; cursor->node != nullptr; files.db->NextMusic(cursor)) {
		if (cursor->node->item->path.text.StdString().compare(0, files.dir.size(), files.dir) == 0)
			imported.push_back(cursor->node->item);
	}
	delete cursor;
	for (JBXMusic* song : imported)
		files.db->RemoveMusic(song);
	files.db->Save();
}

void BM_ImportInPlace(benchmark::State& state)
{
	Files& files = Get(state);
	Quiet quiet;
	for (auto _ : state) {
		state.PauseTiming();
		Batch batch;
		batch.AddDir(files.dir.c_str());
		state.ResumeTiming();
		batch.AddMusics(false, false, false, 0, 0);
		state.PauseTiming();
		if ((int64)files.db->musicDBs[1]->count != (int64)files.librarySongs + files.count)
			state.SkipWithError("the import did not add every file");
		RemoveImported(files);
		state.ResumeTiming();
	}
	JBXDBMusicImport::FreeRetired();
	state.SetItemsProcessed(state.iterations() * files.count);
}

} // namespace

BENCHMARK(BM_TagLibAlone)->Args({10000, 0, 0})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TagLibAloneThreads)->Args({10000, 0, 0})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BatchAddDir)
    ->Args({10000, 0, 0})
    ->Args({10000, 100000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ImportInPlace)
    ->Args({10000, 100000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
BENCHMARK(BM_TagLibAlone)
    ->Args({100000, 0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_TagLibAloneThreads)
    ->Args({100000, 0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_BatchAddDir)
    ->Args({100000, 0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_TagLibAlone)->Args({10000, 0, 1})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TagLibAloneThreads)->Args({10000, 0, 1})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BatchAddDir)->Args({10000, 0, 1})->Unit(benchmark::kMillisecond)->UseRealTime();
