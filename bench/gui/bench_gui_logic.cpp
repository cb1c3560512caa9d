// The browser and the player controller on a library of N songs (5 % as many
// artists, 10 % as many albums, 40 genres), each figure beside a plain walk of
// the same songs in the same run:
//   - a two-word search keystroke until the four lists are rebuilt, beside a
//     walk that tests the same words in the same texts;
//   - selecting a genre, an artist and an album; DatabaseUpdate, with the
//     library as it was, after one song's rating changed and after a song
//     was added (also with an artist and an album selected); a double click
//     of the genres' "(All)" row (every song into a playlist in a headless
//     window) until it returns and until the songs' file checks have all
//     been answered, and the browser's part of it (the sorted songs it hands
//     out), beside a walk that reads each song's album, artist and genre
//     (WalkRecords);
//   - a shuffle draw on a playlist of N entries;
//   - loading a playlists file of N entries, beside reading it line by line.
// Apart from the double click the lists are in no window: what is measured
// is the logic and the list contents, not drawing. Run with
// --benchmark_repetitions=5 and compare the "min" rows; the argument is N.
#include "jbx_db_database.h"
#include "jbx_globals.h"
#include "jbx_gui_music_player.h"
#include "jbx_gui_music_playlistbox.h"
#include "jbx_gui_music_search.h"
#include "jbx_gui_music_searchlistbox.h"
#include "jbx_utils_options.h"

#include "bench_quiet.h"

#include <OS.h>
#include <View.h>
#include <Window.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace {

const char* const kWords[] = {"love",  "night", "heart", "blue",   "fire",  "dream",  "rain",
                              "city",  "light", "dance", "summer", "road",  "home",   "star",
                              "river", "time",  "gold",  "shadow", "wild",  "moon",   "girl",
                              "sky",   "sweet", "cold",  "world",  "song",  "hope",   "again",
                              "young", "free",  "stone", "angel",  "ghost", "winter", "echo"};
const int kWordCount = sizeof(kWords) / sizeof(kWords[0]);

std::string Words(std::mt19937& rng, int n)
{
	std::string s;
	for (int i = 0; i < n; i++)
		s += (i ? " " : "") + std::string(kWords[rng() % kWordCount]);
	return s;
}

class Browser : public JBXGuiMusicSearch {
public:
	YString GetSearchValue() override { return search; }
	bool Alert(YString) override { return true; }
	YString search;
};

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
		char pattern[] = "/tmp/cantobox-bench-XXXXXX";
		root = mkdtemp(pattern);
		setenv("HOME", root.c_str(), 1);
		setenv("XDG_CONFIG_HOME", (root + "/.config").c_str(), 1);
		Quiet quiet;
		options.reset(new JBXOptions(YString("/usr/local/bin/cantobox")));
		options->SetIntValue("music_max_id", songs);
		db.reset(new JBXDataBase(YPath(YString((root + "/Musics").c_str()))));
		std::mt19937 rng(11);
		std::vector<JBXGenre*> genres;
		for (int i = 0; i < 40; i++) {
			genres.push_back(new JBXGenre(YString((Words(rng, 1) + std::to_string(i)).c_str())));
			db->AddGenre(genres.back());
		}
		std::vector<JBXArtist*> artists;
		for (int i = 0; i < songs / 20; i++) {
			artists.push_back(new JBXArtist(YString((Words(rng, 2) + std::to_string(i)).c_str())));
			db->AddArtist(artists.back(), true);
		}
		std::vector<JBXAlbum*> albums;
		for (int i = 0; i < songs / 10; i++) {
			albums.push_back(new JBXAlbum(YString(Words(rng, 2).c_str()),
			                              artists[i % artists.size()], YDate(2000, 1, 1)));
			db->AddAlbum(albums.back(), true);
		}
		for (int i = 0; i < songs; i++) {
			JBXAlbum* album = albums[rng() % albums.size()];
			std::string path = root + "/Musics/song" + std::to_string(i) + ".mp3";
			JBXMusic* song =
			    new JBXMusic(YString(Words(rng, 3).c_str()), album, YPath(YString(path.c_str())));
			song->tracknum = 1 + i % 14;
			song->id = (uint32)(i + 1);
			song->genres[0] = genres[rng() % genres.size()];
			song->SetLength(200);
			db->AddMusic(song, true, 1, false, nullptr);
		}
		player.reset(new Player());
		player->NewPlayList("Default");
		browser.reset(new Browser());
	}
	~Library()
	{
		Quiet quiet;
		browser.reset();
		player.reset();
		db.reset();
		options.reset();
		std::error_code ignored;
		std::filesystem::remove_all(root, ignored);
	}

	int count;
	std::string root;
	std::unique_ptr<JBXOptions> options;
	std::unique_ptr<JBXDataBase> db;
	std::unique_ptr<Player> player;
	std::unique_ptr<Browser> browser;
};

Library& Get(int songs)
{
	// One library at a time: a bigger one replaces the last.
	static std::unique_ptr<Library> library;
	if (!library || library->count != songs) {
		library.reset();
		library.reset(new Library(songs));
	}
	return *library;
}

// The baseline: every song of the library, its three texts tested for two
// words ignoring case.
void BM_PlainWalk(benchmark::State& state)
{
	Library& lib = Get((int)state.range(0));
	for (auto _ : state) {
		int hits = 0;
		MusicNode* cursor = lib.db->FirstMusic(1);
		for (; cursor->node != nullptr; lib.db->NextMusic(cursor)) {
			JBXMusic* song = cursor->node->item;
			hits +=
			    song->title.IFindFirst("gold") >= 0 &&
			    (song->title.IFindFirst("sky") >= 0 || song->album->name.IFindFirst("sky") >= 0 ||
			     song->album->artist->name.IFindFirst("sky") >= 0);
		}
		delete cursor;
		benchmark::DoNotOptimize(hits);
	}
}

// The baseline of the list figures: every song of the library with its
// album, artist and genres read, as any rebuild must read them once.
void BM_WalkRecords(benchmark::State& state)
{
	Library& lib = Get((int)state.range(0));
	for (auto _ : state) {
		uintptr_t sum = 0;
		MusicNode* cursor = lib.db->FirstMusic(1);
		for (; cursor->node != nullptr; lib.db->NextMusic(cursor)) {
			JBXMusic* song = cursor->node->item;
			sum += (uintptr_t)song->album->artist + (uintptr_t)song->genres[0] + song->tracknum;
		}
		delete cursor;
		benchmark::DoNotOptimize(sum);
	}
}

void BM_SearchKeystroke(benchmark::State& state)
{
	Library& lib = Get((int)state.range(0));
	Quiet quiet;
	// The first search of a library reads every song's texts into the
	// database's search cache (once per session); keystrokes come after.
	lib.browser->search = "gold";
	lib.browser->OnSearchChanged();
	int i = 0;
	for (auto _ : state) {
		lib.browser->search = (i++ % 2) ? "gold sky" : "gold sk";
		lib.browser->OnSearchChanged();
	}
	lib.browser->search = "";
	lib.browser->OnSearchChanged();
}

void Select(JBXGuiMusicSearch* browser, YListBox* list, int row)
{
	list->itemView->Select(row, false);
	browser->ListBoxSelect(list, row, list->itemView->items[row]->data);
}

void BM_SelectGenreArtistAlbum(benchmark::State& state)
{
	Library& lib = Get((int)state.range(0));
	Quiet quiet;
	Browser* b = lib.browser.get();
	for (auto _ : state) {
		Select(b, b->genreList, 1);
		Select(b, b->artistList, 1);
		Select(b, b->albumList, 1);
		state.PauseTiming();
		Select(b, b->genreList, 0);
		state.ResumeTiming();
	}
}

void BM_DatabaseUpdate(benchmark::State& state)
{
	Library& lib = Get((int)state.range(0));
	Quiet quiet;
	for (auto _ : state)
		lib.browser->DatabaseUpdate();
}

// A refresh after a change the browser must see: one song's rating, as
// the player's rating labels set it before they refresh.
void BM_DatabaseUpdateAfterChange(benchmark::State& state)
{
	Library& lib = Get((int)state.range(0));
	Quiet quiet;
	MusicNode* cursor = lib.db->FirstMusic(1);
	JBXMusic* song = cursor->node->item;
	delete cursor;
	for (auto _ : state) {
		song->starcount = (song->starcount + 1) % 6;
		lib.browser->DatabaseUpdate();
	}
}

// A refresh after a song came into the library (an import): the browser
// reads the whole library again. The song leaves again untimed.
void BM_DatabaseUpdateAfterAdd(benchmark::State& state)
{
	Library& lib = Get((int)state.range(0));
	Quiet quiet;
	MusicNode* cursor = lib.db->FirstMusic(1);
	JBXAlbum* album = cursor->node->item->album;
	JBXGenre* genre = cursor->node->item->genres[0];
	delete cursor;
	int n = 0;
	for (auto _ : state) {
		state.PauseTiming();
		std::string path = lib.root + "/elsewhere/added" + std::to_string(n++) + ".mp3";
		JBXMusic* song = new JBXMusic(YString("added song"), album, YPath(YString(path.c_str())));
		song->genres[0] = genre;
		lib.db->AddMusic(song, true, 1, false, nullptr);
		state.ResumeTiming();
		lib.browser->DatabaseUpdate();
		state.PauseTiming();
		lib.db->RemoveMusic(song);
		state.ResumeTiming();
	}
	lib.browser->DatabaseUpdate();
}

// The same with an artist and one of its albums selected: the song list
// shows their songs, found through the table's songs by artist and album.
void BM_DatabaseUpdateAfterAddArtistShown(benchmark::State& state)
{
	Library& lib = Get((int)state.range(0));
	Quiet quiet;
	Browser* b = lib.browser.get();
	Select(b, b->genreList, 0);
	Select(b, b->artistList, 1);
	Select(b, b->albumList, 1);
	BM_DatabaseUpdateAfterAdd(state);
	Select(b, b->artistList, 0);
}

// The player view of the double-click figures: a real view in a headless
// window, so that the file checks of an insert run in the background and
// their answers come on the window's thread.
class WindowPlayer : public BView, public JBXGuiMusicPlayer {
public:
	WindowPlayer() : BView(BRect(0, 0, 399, 299), "player", B_FOLLOW_ALL, B_WILL_DRAW) {}
	~WindowPlayer() override
	{
		if (shownList != nullptr && shownList->Parent() == this)
			RemoveChild(shownList);
		shownList = nullptr;
	}
	void AddSongList(JBXGuiMusicSongListBox* list) override { AddChild(list); }
	void RemoveSongList(JBXGuiMusicSongListBox* list) override { RemoveChild(list); }
	void ShowSongList(JBXGuiMusicSongListBox*, bool) override {}
	void UpdatePlayer() override {}
	uint32 GetVolume() override { return 80; }
};

// For the length of one benchmark: the windowed player is the program's
// player (_mp), the library's own one again afterwards.
struct PlayerWindow {
	explicit PlayerWindow(Library& lib) : library(lib)
	{
		setenv("CANTOBOX_HEADLESS", "1", 1);
		window = new BWindow(BRect(20, 20, 419, 319), "bench", B_TITLED_WINDOW_LOOK,
		                     B_NORMAL_WINDOW_FEEL, 0);
		window->Lock();
		player = new WindowPlayer();
		window->AddChild(player);
		player->NewPlayList("Default");
		window->Unlock();
		window->Show();
	}
	~PlayerWindow()
	{
		window->Lock();
		player->shownList->itemView->RemoveAll();
		window->Quit();
		_mp = library.player.get();
	}
	// Until every answer of the file checks was applied on the window's
	// thread (at most 30 s).
	void WaitForAnswers()
	{
		bigtime_t end = system_time() + 30000000;
		for (;;) {
			window->Lock();
			bool pending = player->AlertAnswersPending();
			window->Unlock();
			if (!pending || system_time() > end)
				return;
			snooze(100);
		}
	}
	// Empties the playlist and waits until the window's thread is idle
	// again (it redraws the emptied list).
	void Empty()
	{
		window->Lock();
		player->shownList->itemView->RemoveAll();
		window->Unlock();
		bigtime_t end = system_time() + 5000000;
		for (int idle = 0; idle < 3 && system_time() < end;) {
			window->Lock();
			idle = window->CountMessages() == 0 ? idle + 1 : 0;
			window->Unlock();
			snooze(500);
		}
	}

	Library& library;
	BWindow* window;
	WindowPlayer* player;
};

// Until the double click returns (the window locked, as on its own thread):
// the rows are in, the files are still being checked. The checks finish
// untimed.
void BM_DoubleClickAllGenres(benchmark::State& state)
{
	Library& lib = Get((int)state.range(0));
	Quiet quiet;
	PlayerWindow shown(lib);
	Browser* b = lib.browser.get();
	b->genreList->itemView->Select(0, false);
	shown.window->Lock();
	for (auto _ : state) {
		b->ListBoxDClick(b->genreList, 0, nullptr);
		state.PauseTiming();
		shown.window->Unlock();
		shown.WaitForAnswers();
		shown.Empty();
		shown.window->Lock();
		state.ResumeTiming();
	}
	shown.window->Unlock();
}

// Until every song's "File not found." mark is set: the double click and
// the answers of its file checks applied on the window's thread.
void BM_DoubleClickAllGenresMarked(benchmark::State& state)
{
	Library& lib = Get((int)state.range(0));
	Quiet quiet;
	PlayerWindow shown(lib);
	Browser* b = lib.browser.get();
	b->genreList->itemView->Select(0, false);
	shown.window->Lock();
	for (auto _ : state) {
		b->ListBoxDClick(b->genreList, 0, nullptr);
		shown.window->Unlock();
		shown.WaitForAnswers();
		state.PauseTiming();
		shown.Empty();
		shown.window->Lock();
		state.ResumeTiming();
	}
	shown.window->Unlock();
}

// The browser's part of that double click: the songs it hands out, sorted.
void BM_SelectedMusicsAllGenres(benchmark::State& state)
{
	Library& lib = Get((int)state.range(0));
	Quiet quiet;
	Browser* b = lib.browser.get();
	b->genreList->itemView->Select(0, false);
	for (auto _ : state)
		benchmark::DoNotOptimize(b->GetSelectedMusics("JBX_MSGENRELIST"));
}

void BM_ShuffleDraw(benchmark::State& state)
{
	Library& lib = Get((int)state.range(0));
	Quiet quiet;
	JBXGuiMusicSongListBox* list = lib.player->shownList;
	if (list->itemView->CountItems() == 0) {
		MusicNode* cursor = lib.db->FirstMusic(1);
		for (uint i = 0; cursor->node != nullptr; lib.db->NextMusic(cursor), i++)
			list->AddMusic(i, cursor->node->item, false);
		delete cursor;
	}
	lib.player->shuffle = 1;
	JBXMPListItem* playlist = lib.player->PlayListOf(list);
	for (auto _ : state)
		benchmark::DoNotOptimize(lib.player->GetRandomMusic(playlist));
	lib.player->shuffle = 0;
}

void WritePlaylists(Library& lib)
{
	std::ofstream out(lib.options->GS("playlists_config").String());
	out << "1\nAll\n" << lib.count << "\n";
	for (int i = 0; i < lib.count; i++)
		out << (i + 1) << "\n0\n";
}

void BM_ReadPlaylistsLines(benchmark::State& state)
{
	Library& lib = Get((int)state.range(0));
	WritePlaylists(lib);
	for (auto _ : state) {
		std::ifstream in(lib.options->GS("playlists_config").String());
		std::string line;
		long n = 0;
		while (std::getline(in, line))
			n += (long)line.size();
		benchmark::DoNotOptimize(n);
	}
}

void BM_LoadPlaylists(benchmark::State& state)
{
	Library& lib = Get((int)state.range(0));
	WritePlaylists(lib);
	Quiet quiet;
	for (auto _ : state) {
		lib.player->LoadPlayLists();
		state.PauseTiming();
		while (lib.player->playlists->itemView->CountItems() > 1)
			lib.player->RemovePlayList(lib.player->playlists->itemView->CountItems() - 1);
		state.ResumeTiming();
	}
}

} // namespace

#define SIZES ->Arg(100000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_PlainWalk) SIZES->Arg(1000000);
BENCHMARK(BM_WalkRecords) SIZES->Arg(1000000);
BENCHMARK(BM_SearchKeystroke) SIZES->Arg(1000000);
BENCHMARK(BM_SelectGenreArtistAlbum) SIZES->Arg(1000000);
BENCHMARK(BM_DatabaseUpdate) SIZES->Arg(1000000);
BENCHMARK(BM_DatabaseUpdateAfterChange) SIZES->Arg(1000000);
BENCHMARK(BM_DatabaseUpdateAfterAdd) SIZES->Arg(1000000);
BENCHMARK(BM_DatabaseUpdateAfterAddArtistShown) SIZES->Arg(1000000);
BENCHMARK(BM_DoubleClickAllGenres) SIZES->UseRealTime();
BENCHMARK(BM_DoubleClickAllGenresMarked) SIZES->UseRealTime();
BENCHMARK(BM_SelectedMusicsAllGenres) SIZES->Arg(1000000);
BENCHMARK(BM_ShuffleDraw) SIZES;
BENCHMARK(BM_ReadPlaylistsLines) SIZES;
BENCHMARK(BM_LoadPlaylists) SIZES;
