// Windows and views as users feel them:
// - a full redraw of an 800 x 550 window whose list view draws 40 rows of
//   text in 7 columns (through Invalidate, the update cycle, Draw and the
//   hand-over to the screen), beside one full fill of the same backbuffer;
// - the window-to-screen latency of a key press with the SDL backend on a
//   private Xvfb (X test key event to the changed pixel read back from the X
//   server), beside the time of that pixel read alone.
#include "../../tests/support/xvfb_support.h"

#include <Font.h>
#include <OS.h>
#include <String.h>
#include <View.h>
#include <Window.h>
#include <server/DisplayServer.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const float kColumns[7] = {120, 150, 150, 50, 40, 100, 100};
const int32 kRows = 40;

class SongListView : public BView {
public:
	SongListView(BRect frame) : BView(frame, "list", B_FOLLOW_ALL, B_WILL_DRAW)
	{
		const char* artists[] = {
		    "The Velvet Underground", "Björk",     "Sigur Rós",     "Daft Punk", "Nina Simone",
		    "Ennio Morricone",        "Kraftwerk", "Dead Can Dance"};
		const char* albums[] = {"Loaded",       "Homogenic",    "Ágætis byrjun",
		                        "Discovery",    "Pastel Blues", "The Good, the Bad and the Ugly",
		                        "Computerwelt", "Aion"};
		const char* titles[] = {"Sweet Jane",     "Jóga",      "Svefn-g-englar",
		                        "One More Time",  "Sinnerman", "The Ecstasy of Gold",
		                        "Taschenrechner", "Saltarello"};
		for (int32 row = 0; row < kRows; row++) {
			int32 k = row % 8;
			fTexts.push_back(artists[k]);
			fTexts.push_back(albums[k]);
			fTexts.push_back(titles[(k + row / 8) % 8]);
			fTexts.push_back(row % 3 == 0 ? "Live" : "");
			fTexts.push_back(std::to_string(row % 14 + 1));
			fTexts.push_back(std::to_string(2 + row % 6) + ":" + std::to_string(10 + row % 50));
			fTexts.push_back(row % 2 ? "Rock" : "Electronic");
		}
		SetFont(be_bold_font);
	}

	void Draw(BRect) override
	{
		const float rowHeight = 13;
		for (int32 row = 0; row < kRows; row++) {
			float top = row * rowHeight;
			SetHighColor(row % 2 ? make_color(236, 240, 248) : make_color(255, 255, 255));
			FillRect(BRect(0, top, Bounds().right, top + rowHeight - 1));
			float x = 0;
			SetHighColor(0, 0, 0);
			for (int32 column = 0; column < 7; column++) {
				BString text(fTexts[size_t(row * 7 + column)].c_str());
				TruncateString(&text, B_TRUNCATE_END, kColumns[column] - 6);
				DrawString(text.String(), BPoint(x + 3, top + rowHeight - 3));
				x += kColumns[column];
			}
		}
	}

private:
	std::vector<std::string> fTexts;
};

struct HeadlessWindow {
	BWindow* window;
	SongListView* list;
	HeadlessWindow()
	{
		setenv("CANTOBOX_HEADLESS", "1", 1);
		window = new BWindow(BRect(0, 0, 799, 549), "bench", B_TITLED_WINDOW, 0);
		list = new SongListView(window->Bounds());
		window->AddChild(list);
	}
	~HeadlessWindow() { window->Quit(); }
};

void BM_WindowFullFill(benchmark::State& state)
{
	HeadlessWindow w;
	for (auto _ : state) {
		w.list->SetHighColor(255, 255, 255);
		w.list->FillRect(w.list->Bounds());
	}
}
BENCHMARK(BM_WindowFullFill)->Unit(benchmark::kMillisecond);

void BM_WindowSongListRedraw(benchmark::State& state)
{
	HeadlessWindow w;
	for (auto _ : state) {
		w.list->Invalidate();
		w.window->UpdateIfNeeded();
	}
}
BENCHMARK(BM_WindowSongListRedraw)->Unit(benchmark::kMillisecond);

// The SDL side: a window on a private Xvfb, pumped by its own thread.
class KeyWindowView : public BView {
public:
	KeyWindowView(BRect frame) : BView(frame, "key", B_FOLLOW_ALL, B_WILL_DRAW)
	{
		SetViewColor(0, 0, 0);
	}
	void KeyDown(const char*, int32) override
	{
		fToggle = !fToggle;
		SetHighColor(fToggle ? make_color(255, 0, 0) : make_color(0, 255, 0));
		FillRect(Bounds());
	}
	bool fToggle = false;
};

struct SDLSetup {
	cantobox_test::XvfbServer xvfb;
	std::thread pump;
	std::atomic<bool> stop{false};
	Display* display = nullptr;
	BWindow* window = nullptr;
	bool ok = false;

	SDLSetup()
	{
		if (!xvfb.Started())
			return;
		unsetenv("CANTOBOX_HEADLESS");
		setenv("SDL_VIDEODRIVER", "x11", 1);
		BPrivate::DisplayServer::DestroyDefault(); // the headless one of the other figures
		std::atomic<bool> ready{false};
		pump = std::thread([this, &ready] {
			BPrivate::DisplayServer* server = BPrivate::DisplayServer::Default();
			ready = true;
			while (!stop)
				server->WaitForEvents(50000); // woken by every present
		});
		while (!ready)
			snooze(1000);
		if (BPrivate::DisplayServer::Default()->IsHeadless())
			return;
		window = new BWindow(BRect(40, 40, 239, 189), "latency", B_TITLED_WINDOW, 0);
		KeyWindowView* view = new KeyWindowView(window->Bounds());
		window->AddChild(view);
		view->MakeFocus(true);
		window->Show();
		display = XOpenDisplay(nullptr);
		if (display == nullptr)
			return;
		XTestFakeMotionEvent(display, -1, 100, 100, 0);
		XFlush(display);
		// Wait until the window shows its black view.
		for (int i = 0; i < 500 && Pixel() != 0x000000; i++)
			snooze(10000);
		ok = Pixel() == 0x000000;
	}

	~SDLSetup()
	{
		if (window != nullptr && window->Lock())
			window->Quit();
		stop = true;
		if (pump.joinable())
			pump.join();
		if (display != nullptr)
			XCloseDisplay(display);
	}

	uint32 Pixel()
	{
		XImage* image =
		    XGetImage(display, DefaultRootWindow(display), 100, 100, 1, 1, AllPlanes, ZPixmap);
		if (image == nullptr)
			return ~0u;
		uint32 pixel = (uint32)XGetPixel(image, 0, 0) & 0xffffff;
		XDestroyImage(image);
		return pixel;
	}
};

// Made at first use, ended (with its Xvfb) when the program ends.
std::unique_ptr<SDLSetup> sSDL;

SDLSetup* SDL()
{
	if (!sSDL)
		sSDL.reset(new SDLSetup);
	return sSDL.get();
}

void BM_SDLKeyToScreenLatency(benchmark::State& state)
{
	SDLSetup* sdl = SDL();
	if (!sdl->ok) {
		state.SkipWithError("no Xvfb or SDL display here");
		return;
	}
	KeyCode key = XKeysymToKeycode(sdl->display, XK_a);
	bool red = false;
	for (auto _ : state) {
		red = !red;
		uint32 want = red ? 0xff0000 : 0x00ff00;
		auto start = std::chrono::steady_clock::now();
		XTestFakeKeyEvent(sdl->display, key, True, 0);
		XFlush(sdl->display);
		int polls = 0;
		while (sdl->Pixel() != want && polls++ < 100000) {
		}
		auto end = std::chrono::steady_clock::now();
		state.SetIterationTime(std::chrono::duration<double>(end - start).count());
		XTestFakeKeyEvent(sdl->display, key, False, 0);
		XFlush(sdl->display);
		snooze(2000);
	}
}
BENCHMARK(BM_SDLKeyToScreenLatency)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200);

void BM_XPixelReadRoundTrip(benchmark::State& state)
{
	SDLSetup* sdl = SDL();
	if (!sdl->ok) {
		state.SkipWithError("no Xvfb or SDL display here");
		return;
	}
	for (auto _ : state)
		benchmark::DoNotOptimize(sdl->Pixel());
}
BENCHMARK(BM_XPixelReadRoundTrip)->Unit(benchmark::kMicrosecond);

} // namespace
