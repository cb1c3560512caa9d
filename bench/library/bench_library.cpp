// The library at 100,000 and 1,000,000 songs (one artist per 20 songs, one
// album per 10, 40 genres): Load beside reading the same file line by line,
// in this process and in a fresh one (with the heap and resident memory it
// takes per song); the cantobox program from its start until its library is
// loaded; Save (with fsync) beside writing the same bytes; a two-word
// SearchMusic beside a plain substring scan over the same texts.
//
// Run with --benchmark_repetitions=5 and compare the "min" rows.
#include "jbx_db_database.h"
#include "jbx_globals.h"
#include "jbx_utils_options.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The shape of a library of songs songs: one artist per 20 songs, one album
// per 10, 40 genres.
struct Shape {
	int songs, artists, albums, genres;
};

Shape ShapeOf(int songs)
{
	return Shape{songs, songs / 20, songs / 10, 40};
}

const char* const kWords[] = {
    "love",    "night",   "heart",     "blue",    "fire",    "dream",    "rain",     "city",
    "light",   "dance",   "summer",    "road",    "home",    "star",     "river",    "time",
    "gold",    "shadow",  "wild",      "moon",    "girl",    "boy",      "run",      "fall",
    "sky",     "sweet",   "cold",      "baby",    "world",   "song",     "hope",     "again",
    "young",   "free",    "stone",     "angel",   "ghost",   "paradise", "midnight", "electric",
    "forever", "tonight", "yesterday", "believe", "broken",  "golden",   "silver",   "ocean",
    "wind",    "storm",   "fever",     "magic",   "velvet",  "highway",  "garden",   "mirror",
    "thunder", "crystal", "echo",      "horizon", "kingdom", "desert",   "winter",   "morning",
    "memory",  "secret",  "wonder"};
const int kWordCount = sizeof(kWords) / sizeof(kWords[0]);

std::string Words(std::mt19937& rng, int min, int max)
{
	int n = min + static_cast<int>(rng() % (max - min + 1));
	std::string s;
	for (int i = 0; i < n; i++) {
		std::string w = kWords[rng() % kWordCount];
		if (i == 0 || rng() % 3 == 0)
			w[0] = static_cast<char>(w[0] - 'a' + 'A');
		s += (i ? " " : "") + w;
	}
	return s;
}

// A silenced std::cout for the library's progress lines.
struct Quiet {
	Quiet() : old(std::cout.rdbuf(nullptr)) {}
	~Quiet() { std::cout.rdbuf(old); }
	std::streambuf* old;
};

long Heap()
{
	struct mallinfo2 info = mallinfo2();
	return static_cast<long>(info.uordblks + info.hblkhd);
}

long ResidentBytes()
{
	long pages = 0, resident = 0;
	FILE* f = std::fopen("/proc/self/statm", "r");
	if (f) {
		if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
			resident = 0;
		std::fclose(f);
	}
	return resident * sysconf(_SC_PAGESIZE);
}

void UseLibraryIn(const std::string& root)
{
	setenv("HOME", root.c_str(), 1);
	setenv("XDG_CONFIG_HOME", (root + "/.config").c_str(), 1);
}

void Fill(JBXDataBase& db, const std::string& libDir, const Shape& shape)
{
	std::mt19937 rng(7);
	std::vector<JBXGenre*> genres;
	for (int i = 0; i < shape.genres; i++) {
		genres.push_back(
		    new JBXGenre(YString((Words(rng, 1, 2) + " " + std::to_string(i)).c_str())));
		db.AddGenre(genres.back());
	}
	std::vector<JBXArtist*> artists;
	for (int i = 0; i < shape.artists; i++) {
		std::string name =
		    (rng() % 4 == 0 ? "The " : "") + Words(rng, 1, 3) + " " + std::to_string(i);
		artists.push_back(new JBXArtist(YString(name.c_str())));
		db.AddArtist(artists.back(), true);
	}
	std::vector<JBXAlbum*> albums;
	for (int i = 0; i < shape.albums; i++) {
		JBXAlbum* album =
		    new JBXAlbum(YString(Words(rng, 1, 4).c_str()), artists[i % shape.artists],
		                 YDate(1960 + static_cast<int>(rng() % 60), 1, 1));
		albums.push_back(album);
		db.AddAlbum(album, true);
	}
	for (int i = 0; i < shape.songs; i++) {
		JBXAlbum* album = albums[rng() % shape.albums];
		uint32 track = 1 + i % 14;
		std::string title = Words(rng, 1, 5);
		std::string artist = album->artist->name.StdString();
		std::string path = libDir + "/" + artist + "/" + album->name.StdString() + "/" + artist +
		                   " - " + (track < 10 ? "0" : "") + std::to_string(track) + " " + title +
		                   " " + std::to_string(i) + ".mp3";
		JBXMusic* m = new JBXMusic(YString(title.c_str()), album, YPath(YString(path.c_str())));
		if (rng() % 10 == 0)
			m->version = rng() % 2 ? "Live" : "Radio Edit";
		m->genres[0] = genres[rng() % shape.genres];
		if (rng() % 3 == 0 && genres[i % shape.genres] != m->genres[0])
			m->genres[1] = genres[i % shape.genres];
		m->type = 2;
		m->tracknum = track;
		m->discnum = rng() % 5 == 0 ? 2 : 1;
		m->channels = 2;
		m->samplerate = 44100;
		m->bitrate = 128 + 64 * (rng() % 4);
		m->SetLength(120 + rng() % 300);
		m->size = static_cast<uint64>(m->length) * m->bitrate * 125;
		m->starcount = rng() % 6;
		m->date = YDate(album->date.year, 1, 1);
		m->id = static_cast<uint32>(i + 1);
		db.AddMusic(m, true, 1, false, nullptr);
	}
}

// A library of that shape below root (in root/Musics, settings in
// root/.config).
void MakeLibrary(const std::string& root, const Shape& shape)
{
	UseLibraryIn(root);
	Quiet quiet;
	JBXOptions* options = new JBXOptions(YString("/usr/local/bin/cantobox"));
	// Songs added as if loaded raise the ID counter one by one (a settings
	// write each): start it at the end.
	options->SetIntValue("music_max_id", shape.songs);
	std::string libDir = root + "/Musics";
	JBXDataBase* db = new JBXDataBase(YPath(YString(libDir.c_str())));
	Fill(*db, libDir, shape);
	db->Save();
}

// Runs body in a child process and waits for it.
template <class F> void InChild(F body)
{
	std::fflush(nullptr);
	pid_t pid = fork();
	if (pid == 0) {
		body();
		std::fflush(nullptr);
		_exit(0);
	}
	int status = 0;
	waitpid(pid, &status, 0);
}

// Output of a program and its arguments; the time from its start until it
// printed a line that begins with marker goes to seconds (-1 when it never
// did).
std::string RunProgram(const std::vector<std::string>& args, const char* marker, double* seconds)
{
	int out[2];
	if (pipe(out) != 0)
		return std::string();
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, out[1], 1);
	posix_spawn_file_actions_addclose(&actions, out[0]);
	std::vector<char*> argv;
	for (const std::string& a : args)
		argv.push_back(const_cast<char*>(a.c_str()));
	argv.push_back(nullptr);
	auto begin = std::chrono::steady_clock::now();
	pid_t pid = 0;
	int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	close(out[1]);
	std::string text;
	if (seconds)
		*seconds = -1;
	if (failed == 0) {
		char buffer[4096];
		size_t scanned = 0;
		for (;;) {
			ssize_t n = read(out[0], buffer, sizeof(buffer));
			if (n <= 0)
				break;
			text.append(buffer, static_cast<size_t>(n));
			if (seconds && *seconds < 0 && marker) {
				size_t at = text.find(std::string("\n") + marker, scanned ? scanned - 1 : 0);
				if (at != std::string::npos || text.compare(0, strlen(marker), marker) == 0)
					*seconds =
					    std::chrono::duration<double>(std::chrono::steady_clock::now() - begin)
					        .count();
				scanned = text.size();
			}
		}
		int status = 0;
		waitpid(pid, &status, 0);
	}
	close(out[0]);
	return text;
}

std::string SelfPath()
{
	char buffer[4096];
	ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
	return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// One library of a given size in its own directory: written once by a child
// process (so that this process's memory pools start clean), then loaded here
// once for the benchmarks that use a loaded library.
struct Library {
	explicit Library(int songs) : shape(ShapeOf(songs))
	{
		char pattern[] = "/tmp/cantobox-bench-XXXXXX";
		root = mkdtemp(pattern);
		libDir = root + "/Musics";
		file = libDir + "/jbx_music_db.rdat";
		InChild([&] { MakeLibrary(root, shape); });
		std::error_code ignored;
		bytes = static_cast<int64_t>(std::filesystem::file_size(file, ignored));
	}
	~Library()
	{
		std::error_code ignored;
		std::filesystem::remove_all(root, ignored);
	}

	JBXDataBase* Loaded()
	{
		if (!loaded) {
			UseLibraryIn(root);
			Quiet quiet;
			if (!_opt)
				new JBXOptions(YString("/usr/local/bin/cantobox"));
			JBXDataBase* previous = _db;
			loaded = new JBXDataBase(YPath(YString(libDir.c_str())));
			if (previous)
				_db = previous;
		}
		_db = loaded;
		return loaded;
	}

	Shape shape;
	std::string root, libDir, file;
	int64_t bytes = 0;
	JBXDataBase* loaded = nullptr;
};

Library& TheLibrary(int songs)
{
	static std::map<int, Library*> libraries;
	if (libraries.empty()) {
		// Every library is written and loaded before any benchmark runs, in
		// a process whose pools are still clean: as at a program's start.
		for (int n : {100000, 1000000})
			libraries[n] = new Library(n);
		for (auto& entry : libraries)
			entry.second->Loaded();
	}
	Library& library = *libraries.at(songs);
	library.Loaded();
	return library;
}

void BM_Load(benchmark::State& state)
{
	Library& lib = TheLibrary(static_cast<int>(state.range(0)));
	for (auto _ : state) {
		Quiet quiet;
		JBXDataBase* db = new JBXDataBase(YPath(YString(lib.libDir.c_str())));
		benchmark::DoNotOptimize(db);
		state.PauseTiming();
		delete db;
		_db = lib.loaded;
		state.ResumeTiming();
	}
	state.counters["songs"] = static_cast<double>(lib.loaded->musicDBs[1]->count);
	state.SetBytesProcessed(state.iterations() * lib.bytes);
}

// Load in a new process (this program started again with --load-once):
// nothing of an earlier load is reused, every page is new.
void BM_LoadFreshProcess(benchmark::State& state)
{
	Library& lib = TheLibrary(static_cast<int>(state.range(0)));
	double heap = 0, resident = 0;
	for (auto _ : state) {
		double seconds = -1;
		std::string out = RunProgram({SelfPath(), "--load-once", lib.root}, nullptr, nullptr);
		if (std::sscanf(out.c_str(), "%lf %lf %lf", &seconds, &heap, &resident) != 3) {
			state.SkipWithError("the child gave no figures");
			break;
		}
		state.SetIterationTime(seconds);
	}
	state.counters["heap_bytes_per_song"] = heap / lib.shape.songs;
	state.counters["rss_bytes_per_song"] = resident / lib.shape.songs;
	state.SetBytesProcessed(state.iterations() * lib.bytes);
}

void BM_ReadLinesBaseline(benchmark::State& state)
{
	Library& lib = TheLibrary(static_cast<int>(state.range(0)));
	for (auto _ : state) {
		std::ifstream in(lib.file, std::ios::binary);
		std::string line;
		size_t lines = 0;
		while (std::getline(in, line))
			lines++;
		benchmark::DoNotOptimize(lines);
	}
	state.SetBytesProcessed(state.iterations() * lib.bytes);
}

#ifdef CANTOBOX_PROGRAM
// The cantobox program on the library: from its start until it printed that
// the library is loaded.
void BM_CantoboxStartToLoaded(benchmark::State& state)
{
	Library& lib = TheLibrary(static_cast<int>(state.range(0)));
	UseLibraryIn(lib.root);
	setenv("CANTOBOX_HEADLESS", "1", 1);
	for (auto _ : state) {
		double seconds = -1;
		RunProgram({CANTOBOX_PROGRAM}, "LOAD DATABASE: LOADED!", &seconds);
		if (seconds < 0) {
			state.SkipWithError("cantobox never said that its library is loaded");
			break;
		}
		state.SetIterationTime(seconds);
	}
	state.SetBytesProcessed(state.iterations() * lib.bytes);
}
#endif

void BM_Save(benchmark::State& state)
{
	Library& lib = TheLibrary(static_cast<int>(state.range(0)));
	for (auto _ : state) {
		Quiet quiet;
		lib.loaded->Save();
	}
	state.SetBytesProcessed(state.iterations() * lib.bytes);
}

void BM_WriteBytesBaseline(benchmark::State& state)
{
	// The same bytes through the same steps: a new file, written, fsync'd,
	// closed and renamed over the old one.
	Library& lib = TheLibrary(static_cast<int>(state.range(0)));
	std::ifstream in(lib.file, std::ios::binary);
	std::ostringstream all;
	all << in.rdbuf();
	std::string bytes = all.str();
	std::string temp = lib.root + "/baseline.tmp";
	std::string target = lib.root + "/baseline";
	for (auto _ : state) {
		int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0664);
		const char* p = bytes.data();
		size_t left = bytes.size();
		while (left > 0) {
			size_t chunk = left < 65536 ? left : 65536;
			ssize_t n = write(fd, p, chunk);
			if (n <= 0)
				break;
			p += n;
			left -= static_cast<size_t>(n);
		}
		fsync(fd);
		close(fd);
		rename(temp.c_str(), target.c_str());
	}
	state.SetBytesProcessed(state.iterations() * lib.bytes);
}

void BM_SearchMusic(benchmark::State& state)
{
	Library& lib = TheLibrary(static_cast<int>(state.range(0)));
	size_t found = 0;
	for (auto _ : state) {
		Quiet quiet;
		lib.loaded->SearchMusic(YString("love NIGHT"), 1, nullptr, true);
		found = static_cast<size_t>(lib.loaded->musicDBs[0]->count);
	}
	state.counters["matches"] = static_cast<double>(found);
	state.SetItemsProcessed(state.iterations() * lib.shape.songs);
}

// The first search after the library changed (the search's texts are
// gathered again): one song's title changes before each search.
void BM_SearchMusicAfterAChange(benchmark::State& state)
{
	Library& lib = TheLibrary(static_cast<int>(state.range(0)));
	YRBTree<JBXMusic>* songs = lib.loaded->musicDBs[1];
	JBXMusic* changed = songs->Min(songs->root)->item;
	YString title = changed->title;
	size_t found = 0;
	int round = 0;
	for (auto _ : state) {
		Quiet quiet;
		state.PauseTiming();
		lib.loaded->ChangeMusicTitle(changed, round++ % 2 ? title : title + " x");
		state.ResumeTiming();
		lib.loaded->SearchMusic(YString("love NIGHT"), 1, nullptr, true);
		found = static_cast<size_t>(lib.loaded->musicDBs[0]->count);
	}
	lib.loaded->ChangeMusicTitle(changed, title);
	state.counters["matches"] = static_cast<double>(found);
	state.SetItemsProcessed(state.iterations() * lib.shape.songs);
}

void BM_SubstringScanBaseline(benchmark::State& state)
{
	// The same texts (title, artist, album), already lowered and joined, and
	// the two words looked up with std::string::find.
	Library& lib = TheLibrary(static_cast<int>(state.range(0)));
	std::vector<std::string> texts;
	YRBTree<JBXMusic>* songs = lib.loaded->musicDBs[1];
	for (Node<JBXMusic>* n = songs->Min(songs->root); n; n = songs->NextItem(n)) {
		JBXMusic* m = n->item;
		texts.push_back(
		    (m->title + " " + m->album->artist->name + " " + m->album->name).Lower().StdString());
	}
	size_t found = 0;
	for (auto _ : state) {
		found = 0;
		for (const std::string& t : texts) {
			if (t.find("love") != std::string::npos && t.find("night") != std::string::npos)
				found++;
		}
		benchmark::DoNotOptimize(found);
	}
	state.counters["matches"] = static_cast<double>(found);
	state.SetItemsProcessed(state.iterations() * lib.shape.songs);
}

void BM_WalkBaseline(benchmark::State& state)
{
	// The walk SearchMusic makes: every song of the library in order, its
	// title's first byte and its album's name length.
	Library& lib = TheLibrary(static_cast<int>(state.range(0)));
	YRBTree<JBXMusic>* songs = lib.loaded->musicDBs[1];
	for (auto _ : state) {
		size_t sum = 0;
		for (Node<JBXMusic>* n = songs->Min(songs->root); n; n = songs->NextItem(n))
			sum += static_cast<unsigned char>(n->item->title.String()[0]) +
			       static_cast<size_t>(n->item->album->name.Length());
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * lib.shape.songs);
}

// The child of BM_LoadFreshProcess: loads the library below root once and
// prints the seconds it took, the heap and the resident memory it added.
int LoadOnce(const char* root)
{
	UseLibraryIn(root);
	std::string libDir = std::string(root) + "/Musics";
	std::streambuf* old = std::cout.rdbuf(nullptr);
	new JBXOptions(YString("/usr/local/bin/cantobox"));
	long heap = Heap();
	long resident = ResidentBytes();
	auto begin = std::chrono::steady_clock::now();
	JBXDataBase* db = new JBXDataBase(YPath(YString(libDir.c_str())));
	double seconds =
	    std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
	benchmark::DoNotOptimize(db);
	std::cout.rdbuf(old);
	std::printf("%.6f %ld %ld\n", seconds, Heap() - heap, ResidentBytes() - resident);
	std::fflush(stdout);
	// The process ends here: the library is left to the system.
	_exit(0);
}

} // namespace

BENCHMARK(BM_Load)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Load)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LoadFreshProcess)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_ReadLinesBaseline)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
#ifdef CANTOBOX_PROGRAM
BENCHMARK(BM_CantoboxStartToLoaded)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
#endif
BENCHMARK(BM_Save)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteBytesBaseline)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchMusic)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchMusicAfterAChange)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubstringScanBaseline)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkBaseline)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
	if (argc == 3 && std::strcmp(argv[1], "--load-once") == 0)
		return LoadOnce(argv[2]);
	// For profiling by hand: --make-library SONGS ROOT, then --load-once ROOT.
	if (argc == 4 && std::strcmp(argv[1], "--make-library") == 0) {
		MakeLibrary(argv[3], ShapeOf(std::atoi(argv[2])));
		return 0;
	}
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
