// The main window on the headless display server with a library of 100,000
// songs: a search keystroke from the key event until the window has drawn
// the rebuilt lists, and a page of the song list scrolled by Page Down until
// drawn; each beside one full redraw of the same window in the same run.
#include "bench_home.h"
#include "jbx_globals.h"
#include "jbx_gui_beos_music_search.h"
#include "jbx_gui_beos_win.h"
#include "jbx_gui_edit.h"
#include "jbx_gui_music_searchlistbox.h"
#include "jbx_gui_skin.h"

#include <InterfaceDefs.h>
#include <OS.h>
#include <server/DisplayServer.h>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

const bool kHeadless = (setenv("CANTOBOX_HEADLESS", "1", 1), true);

struct Program {
	explicit Program(int songs) : home(GetHome(songs))
	{
		setenv("SDL_AUDIODRIVER", "dummy", 1);
		Quiet quiet;
		options.reset(new JBXOptions(YString(CANTOBOX_BINARY_DIR "/cantobox")));
		db.reset(new JBXDataBase(YPath(options->GS("music_db_dir"))));
		window = new JBXBeOSWin();
		window->Show();
		Idle();
	}
	~Program()
	{
		Quiet quiet;
		if (window->Lock())
			window->Quit();
		snooze(200000);
		db.reset();
		options.reset();
	}

	// Until the window has handled everything queued, its drawing included.
	void Idle()
	{
		for (int idle = 0; idle < 2;) {
			if (!window->Lock())
				return;
			bool empty = window->CountMessages() == 0;
			window->Unlock();
			idle = empty ? idle + 1 : 0;
			if (!empty)
				snooze(50);
		}
	}

	void Key(char byte)
	{
		char bytes[2] = {byte, 0};
		BPrivate::DisplayServer* server = BPrivate::DisplayServer::Default();
		server->InputKey(true, bytes, 0, (unsigned char)byte);
		server->InputKey(false, bytes, 0, (unsigned char)byte);
	}

	void Focus(BView* view)
	{
		window->Lock();
		view->MakeFocus(true);
		window->Unlock();
		Idle();
	}

	Home& home;
	std::unique_ptr<JBXOptions> options;
	std::unique_ptr<JBXDataBase> db;
	JBXBeOSWin* window = nullptr;
};

Program& Get()
{
	static Program program(100000);
	return program;
}

void BM_FullRedraw(benchmark::State& state)
{
	Program& p = Get();
	for (auto _ : state) {
		p.window->Lock();
		p.window->MainView()->Invalidate();
		p.window->Unlock();
		p.Idle();
	}
}

// One key per iteration: "7" and Backspace in turn, so the search goes from
// every song to those with a 7 and back.
void BM_SearchKeystrokeToFrame(benchmark::State& state)
{
	Program& p = Get();
	p.Focus(p.window->BrowserView()->searchEdit->textView);
	bool typed = false;
	for (auto _ : state) {
		p.Key(typed ? (char)B_BACKSPACE : '7');
		typed = !typed;
		p.Idle();
	}
	if (typed) {
		p.Key(B_BACKSPACE);
		p.Idle();
	}
}

// Typing one more letter of a word, and taking it back: "Song 7" and
// "Song 77" in turn (both narrow the library).
void BM_SearchNarrowingKeystrokeToFrame(benchmark::State& state)
{
	Program& p = Get();
	p.Focus(p.window->BrowserView()->searchEdit->textView);
	for (char c : std::string("Song 7")) {
		p.Key(c);
		p.Idle();
	}
	bool typed = false;
	for (auto _ : state) {
		p.Key(typed ? (char)B_BACKSPACE : '7');
		typed = !typed;
		p.Idle();
	}
	for (int i = 0; i < 6 + (typed ? 1 : 0); i++) {
		p.Key(B_BACKSPACE);
		p.Idle();
	}
}

void BM_SongListPageDown(benchmark::State& state)
{
	Program& p = Get();
	JBXGuiBeOSMusicSearch* browser = p.window->BrowserView();
	p.Focus(browser->songList->itemView);
	int presses = 0;
	for (auto _ : state) {
		// Back to the top every 200 pages, outside the timing.
		if (++presses % 200 == 0) {
			state.PauseTiming();
			p.Key(B_HOME);
			p.Idle();
			state.ResumeTiming();
		}
		p.Key(B_PAGE_DOWN);
		p.Idle();
	}
	state.counters["rows"] = browser->songList->itemView->CountItems();
}

} // namespace

BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearchKeystrokeToFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearchNarrowingKeystrokeToFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SongListPageDown)->Unit(benchmark::kMillisecond)->UseRealTime();
