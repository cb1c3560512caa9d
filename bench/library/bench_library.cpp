// The library at 100,000 songs (5,000 artists, 10,000 albums, 40 genres):
// Load beside reading the same file line by line, Save (with fsync) beside
// writing the same bytes, a two-word SearchMusic beside a plain substring scan
// over the same texts, and the heap taken per song.
//
// Run with --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// and compare the "min" rows.
#include "jbx_db_database.h"
#include "jbx_globals.h"
#include "jbx_utils_options.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

const int kSongs = 100000;
const int kArtists = 5000;
const int kAlbums = 10000;
const int kGenres = 40;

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

struct Fixture {
	Fixture()
	{
		char pattern[] = "/tmp/cantobox-bench-XXXXXX";
		root = mkdtemp(pattern);
		setenv("HOME", root.c_str(), 1);
		setenv("XDG_CONFIG_HOME", (root + "/.config").c_str(), 1);
		options = new JBXOptions(YString("/usr/local/bin/cantobox"));
		libDir = root + "/Musics";
		Quiet quiet;
		// Songs added as if loaded raise the ID counter one by one (a
		// settings write each): start it at the end.
		options->SetIntValue("music_max_id", kSongs);
		long before = Heap();
		JBXDataBase* db = new JBXDataBase(YPath(YString(libDir.c_str())));
		Fill(*db);
		db->Save();
		delete db;
		file = libDir + "/jbx_music_db.rdat";
		std::ifstream in(file, std::ios::binary);
		std::ostringstream all;
		all << in.rdbuf();
		bytes = all.str();

		// Heap of a loaded library, per song.
		before = Heap();
		db = new JBXDataBase(YPath(YString(libDir.c_str())));
		heapPerSong = static_cast<double>(Heap() - before) / kSongs;
		loaded = db;
	}
	~Fixture()
	{
		{
			Quiet quiet;
			delete loaded;
			delete options;
		}
		std::error_code ignored;
		std::filesystem::remove_all(root, ignored);
	}

	static long Heap()
	{
		struct mallinfo2 info = mallinfo2();
		return static_cast<long>(info.uordblks + info.hblkhd);
	}

	void Fill(JBXDataBase& db)
	{
		std::mt19937 rng(7);
		std::vector<JBXGenre*> genres;
		for (int i = 0; i < kGenres; i++) {
			genres.push_back(
			    new JBXGenre(YString((Words(rng, 1, 2) + " " + std::to_string(i)).c_str())));
			db.AddGenre(genres.back());
		}
		std::vector<JBXArtist*> artists;
		for (int i = 0; i < kArtists; i++) {
			std::string name =
			    (rng() % 4 == 0 ? "The " : "") + Words(rng, 1, 3) + " " + std::to_string(i);
			artists.push_back(new JBXArtist(YString(name.c_str())));
			db.AddArtist(artists.back(), true);
		}
		std::vector<JBXAlbum*> albums;
		for (int i = 0; i < kAlbums; i++) {
			JBXAlbum* album = new JBXAlbum(YString(Words(rng, 1, 4).c_str()), artists[i % kArtists],
			                               YDate(1960 + static_cast<int>(rng() % 60), 1, 1));
			albums.push_back(album);
			db.AddAlbum(album, true);
		}
		for (int i = 0; i < kSongs; i++) {
			JBXAlbum* album = albums[rng() % kAlbums];
			uint32 track = 1 + i % 14;
			std::string title = Words(rng, 1, 5);
			std::string artist = album->artist->name.StdString();
			std::string path = libDir + "/" + artist + "/" + album->name.StdString() + "/" +
			                   artist + " - " + (track < 10 ? "0" : "") + std::to_string(track) +
			                   " " + title + " " + std::to_string(i) + ".mp3";
			JBXMusic* m = new JBXMusic(YString(title.c_str()), album, YPath(YString(path.c_str())));
			if (rng() % 10 == 0)
				m->version = rng() % 2 ? "Live" : "Radio Edit";
			m->genres[0] = genres[rng() % kGenres];
			if (rng() % 3 == 0 && genres[i % kGenres] != m->genres[0])
				m->genres[1] = genres[i % kGenres];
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

	std::string root, libDir, file, bytes;
	JBXOptions* options;
	JBXDataBase* loaded;
	double heapPerSong;
};

Fixture& TheFixture()
{
	static Fixture fixture;
	return fixture;
}

void BM_Load(benchmark::State& state)
{
	Fixture& f = TheFixture();
	for (auto _ : state) {
		Quiet quiet;
		JBXDataBase* db = new JBXDataBase(YPath(YString(f.libDir.c_str())));
		benchmark::DoNotOptimize(db);
		state.PauseTiming();
		delete db;
		_db = f.loaded;
		state.ResumeTiming();
	}
	state.counters["songs"] = static_cast<double>(f.loaded->musicDBs[1]->count);
	state.counters["heap_bytes_per_song"] = f.heapPerSong;
	state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.bytes.size()));
}

void BM_ReadLinesBaseline(benchmark::State& state)
{
	Fixture& f = TheFixture();
	for (auto _ : state) {
		std::ifstream in(f.file, std::ios::binary);
		std::string line;
		size_t lines = 0;
		while (std::getline(in, line))
			lines++;
		benchmark::DoNotOptimize(lines);
	}
	state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.bytes.size()));
}

void BM_Save(benchmark::State& state)
{
	Fixture& f = TheFixture();
	for (auto _ : state) {
		Quiet quiet;
		f.loaded->Save();
	}
	state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.bytes.size()));
}

void BM_WriteBytesBaseline(benchmark::State& state)
{
	// The same bytes through the same steps: a new file, written, fsync'd,
	// closed and renamed over the old one.
	Fixture& f = TheFixture();
	std::string temp = f.root + "/baseline.tmp";
	std::string target = f.root + "/baseline";
	for (auto _ : state) {
		int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0664);
		const char* p = f.bytes.data();
		size_t left = f.bytes.size();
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
	state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.bytes.size()));
}

void BM_SearchMusic(benchmark::State& state)
{
	Fixture& f = TheFixture();
	size_t found = 0;
	for (auto _ : state) {
		Quiet quiet;
		f.loaded->SearchMusic(YString("love NIGHT"), 1, nullptr, true);
		found = static_cast<size_t>(f.loaded->musicDBs[0]->count);
	}
	state.counters["matches"] = static_cast<double>(found);
	state.SetItemsProcessed(state.iterations() * kSongs);
}

void BM_SubstringScanBaseline(benchmark::State& state)
{
	// The same texts (title, artist, album), already lowered and joined, and
	// the two words looked up with std::string::find.
	Fixture& f = TheFixture();
	static std::vector<std::string> texts;
	if (texts.empty()) {
		YRBTree<JBXMusic>* lib = f.loaded->musicDBs[1];
		for (Node<JBXMusic>* n = lib->Min(lib->root); n; n = lib->NextItem(n)) {
			JBXMusic* m = n->item;
			texts.push_back((m->title + " " + m->album->artist->name + " " + m->album->name)
			                    .Lower()
			                    .StdString());
		}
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
	state.SetItemsProcessed(state.iterations() * kSongs);
}

} // namespace

BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadLinesBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteBytesBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchMusic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubstringScanBaseline)->Unit(benchmark::kMillisecond);
