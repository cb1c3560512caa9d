// The import batch filling from a directory of N small tagged MP3 files,
// beside reading the same files' tags with TagLib alone, in the same run;
// and an in-place import of N files into a library of 100,000 songs.
// Files per second are in the "items_per_second" column.
#include "jbx_db_database.h"
#include "jbx_db_music_import.h"
#include "jbx_globals.h"
#include "jbx_gui_music_import.h"
#include "jbx_utils_options.h"

#include "bench_quiet.h"

#include <benchmark/benchmark.h>
#include <fileref.h>
#include <tag.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

class Batch : public JBXGuiMusicImport {
public:
	Batch() : JBXGuiMusicImport(JBX_IMPORT_FILES) {}
	void YQuit() override {}
};

struct Files {
	explicit Files(int count) : count(count)
	{
		char pattern[] = "/tmp/cantobox-bench-import-XXXXXX";
		root = mkdtemp(pattern);
		setenv("HOME", root.c_str(), 1);
		setenv("XDG_CONFIG_HOME", (root + "/.config").c_str(), 1);
		std::string one = root + "/one.mp3";
		std::string command = "ffmpeg -v quiet -f lavfi -i sine=d=0.2 -metadata artist=Bench "
		                      "-metadata title=Song -metadata album=Set -metadata track=3 '" +
		                      one + "'";
		if (system(command.c_str()) != 0)
			std::cerr << "ffmpeg failed\n";
		dir = root + "/songs";
		std::filesystem::create_directory(dir);
		for (int i = 0; i < count; i++)
			std::filesystem::copy_file(one, dir + "/song" + std::to_string(i) + ".mp3");
		Quiet quiet;
		options.reset(new JBXOptions(YString("/usr/local/bin/cantobox")));
		db.reset(new JBXDataBase(YPath(YString((root + "/Musics").c_str()))));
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
	std::string root, dir;
	std::unique_ptr<JBXOptions> options;
	std::unique_ptr<JBXDataBase> db;
};

Files& Get(int count)
{
	static std::unique_ptr<Files> files;
	if (!files || files->count != count) {
		files.reset();
		files.reset(new Files(count));
	}
	return *files;
}

void BM_TagLibAlone(benchmark::State& state)
{
	Files& files = Get((int)state.range(0));
	for (auto _ : state) {
		long n = 0;
		for (const auto& entry : std::filesystem::directory_iterator(files.dir)) {
			TagLib::FileRef ref(entry.path().c_str(), true, TagLib::AudioProperties::Average);
			if (!ref.isNull() && ref.tag() != nullptr)
				n += (long)ref.tag()->title().size();
		}
		benchmark::DoNotOptimize(n);
	}
	state.SetItemsProcessed(state.iterations() * files.count);
}

void BM_BatchAddDir(benchmark::State& state)
{
	Files& files = Get((int)state.range(0));
	Quiet quiet;
	for (auto _ : state) {
		Batch batch;
		batch.AddDir(files.dir.c_str());
		benchmark::DoNotOptimize(batch.list->itemView->CountItems());
	}
	state.SetItemsProcessed(state.iterations() * files.count);
}

} // namespace

BENCHMARK(BM_TagLibAlone)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchAddDir)->Arg(10000)->Unit(benchmark::kMillisecond);
