// The column list box with 100,000 rows in a headless window, each figure
// beside a plain baseline doing the same work on the same pointers:
// - filling without redraw plus one ReDraw and its draw, beside allocating
//   the same rows into a vector;
// - a header click sort, beside std::stable_sort of the same pointers;
// - one full draw of the visible rows, beside a plain view drawing the same
//   texts on the same backgrounds;
// - 10,000 sorted inserts into the sorted rows and into an empty list,
//   beside vector inserts at std::lower_bound;
// - Select All and Delete, beside std::remove_if of the same rows.
#include "jbx_globals.h"
#include "jbx_gui_beos_listbox.h"
#include "jbx_gui_beos_tooltip.h"

#include <Font.h>
#include <InterfaceDefs.h>
#include <OS.h>
#include <ScrollView.h>
#include <View.h>
#include <Window.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Set while this file's globals are initialised, before main runs, and so before the first
// TheFixture() call opens the window; the last argument 1 overwrites a value already in the
// environment.
const bool kHeadless = (setenv("CANTOBOX_HEADLESS", "1", 1), true);
const int kRows = 100000;
const int kInserts = 10000;

// The rows keep plain pointers to these as their data, so a song must stay at its address for as
// long as a row shows it.
struct Song {
	std::string artist;
	std::string title;
	int track;
};

// Returns the cached songs for a seed, making them on the first call. The slot is the seed's
// parity: seed 1 uses slot 1 and seed 2 slot 0, so the 100,000 listed songs and the 10,000
// inserted ones exist side by side.
std::vector<Song>& Songs(int count, unsigned seed)
{
	static std::vector<Song> songs[2];
	std::vector<Song>& s = songs[seed % 2];
	// Only the count is compared, so each slot must be used with one seed. Refilling a slot would
	// leave the rows made from it with dangling pointers; with the fixed counts used here each
	// slot is filled once.
	if ((int)s.size() == count)
		return s;
	// A fixed seed gives the same songs on every run, so figures can be compared between runs.
	std::mt19937 random(seed);
	const char* words[] = {"Velvet", "björk", "Sigur", "daft", "Nina",   "Ennio",
	                       "kraft",  "Dead",  "Can",   "Punk", "Simone", "Rós"};
	s.clear();
	for (int i = 0; i < count; i++) {
		// Two of 12 words and a number below 1000 give 144,000 possible names, so 100,000 songs
		// contain some equal artists, and the mixed capitals make the case-blind comparison
		// matter.
		std::string artist = words[random() % 12];
		artist += " ";
		artist += words[random() % 12];
		artist += " " + std::to_string(random() % 1000);
		s.push_back({artist, "Title " + std::to_string(i), (int)(random() % 20)});
	}
	return s;
}

// A strict order: equal names give false both ways, as std::stable_sort and std::lower_bound
// require. The list and the baselines both go through it, so they pay the same for a comparison.
bool ArtistBefore(const Song* a, const Song* b)
{
	return strcasecmp(a->artist.c_str(), b->artist.c_str()) < 0;
}

class SongList : public YListBox {
public:
	SongList() : YListBox(YRect(0, 0, 780, 530), "JBX_BENCHLIST", nullptr, B_FOLLOW_ALL) {}
	// Gets the data pointers of two rows and says whether the first goes strictly before the
	// second. The benchmarks sort by column 0, which ends in ArtistBefore.
	bool GetColumnCompare(int column, void* a, void* b) override
	{
		const Song* x = (const Song*)a;
		const Song* y = (const Song*)b;
		if (column == 1)
			return x->track < y->track;
		return ArtistBefore(x, y);
	}
	YString GetColumnTitle(uint row, uint column, void* data) override
	{
		(void)row;
		const Song* s = (const Song*)data;
		switch (column) {
			case 0:
				return YString(s->artist.c_str());
			case 1:
				return YString(std::to_string(s->track).c_str());
			default:
				return YString(s->title.c_str());
		}
	}
};

// One window with one list, kept for the whole run.
struct Fixture {
	// The views are added before Show() starts the window's own thread; after that the window has
	// to be locked for any work on it. The closing UpdateIfNeeded() gets the first draw done
	// before anything is timed.
	Fixture()
	{
		window = new BWindow(BRect(20, 20, 819, 569), "bench", B_TITLED_WINDOW_LOOK,
		                     B_NORMAL_WINDOW_FEEL, 0);
		list = new SongList();
		list->itemView->AddColumn("Artist", 250, true);
		list->itemView->AddColumn("Track", 60, true);
		list->itemView->AddColumn("Title", 300, true);
		window->AddChild(list);
		plain = new BView(BRect(0, 0, 779, 529), "plain", B_FOLLOW_NONE, B_WILL_DRAW);
		// Hidden so that it stays out of the list's figures; the drawing baseline shows it for its
		// own run and hides it again.
		plain->Hide();
		window->AddChild(plain);
		window->Show();
		window->Lock();
		window->UpdateIfNeeded();
		window->Unlock();
	}
	YValidListBox* v() const { return list->itemView; }

	// The list holds exactly the given songs in that order, unsorted.
	void Load(std::vector<Song>& songs)
	{
		YValidListBox* items = v();
		// The rows are deleted but not the songs, which belong to the cache in Songs().
		for (YListBoxItem* item : items->items)
			delete item;
		items->items.clear();
		// Reset before the adding, since AddItem() with a sort column set is what the sorted
		// insert benchmarks measure. A caller that wants sorted rows sets the column afterwards
		// and calls UpdateSort().
		items->sortColumn = -1;
		for (Song& s : songs)
			items->AddItem(s.artist.c_str(), &s, false);
	}

	BWindow* window;
	SongList* list;
	BView* plain;
};

// Built on first use and never deleted, so the window is not torn down while the program exits.
Fixture& TheFixture()
{
	static Fixture* fixture = new Fixture();
	return *fixture;
}

// Holds the window's lock for a whole benchmark, so the window's thread cannot handle messages or
// draw in the middle of a measurement.
struct Locked {
	Locked() { TheFixture().window->Lock(); }
	~Locked() { TheFixture().window->Unlock(); }
};

// #pragma mark - fill and redraw

void BM_FillAndReDraw(benchmark::State& state)
{
	Fixture& f = TheFixture();
	std::vector<Song>& songs = Songs(kRows, 1);
	Locked lock;
	for (auto _ : state) {
		state.PauseTiming();
		// Removes, untimed, the rows of the previous iteration or of whichever benchmark used the
		// shared list before.
		for (YListBoxItem* item : f.v()->items)
			delete item;
		f.v()->items.clear();
		f.v()->sortColumn = -1;
		state.ResumeTiming();
		for (Song& s : songs)
			f.v()->AddItem(s.artist.c_str(), &s, false);
		f.list->ReDraw();
		// Carries out the pending draw here, inside the timed part; otherwise it would wait until
		// the lock is released.
		f.window->UpdateIfNeeded();
	}
	state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_FillAndReDraw)->Unit(benchmark::kMillisecond);

void BM_Baseline_FillVector(benchmark::State& state)
{
	std::vector<Song>& songs = Songs(kRows, 1);
	std::vector<YListBoxItem*> rows;
	for (auto _ : state) {
		state.PauseTiming();
		for (YListBoxItem* item : rows)
			delete item;
		rows.clear();
		state.ResumeTiming();
		for (Song& s : songs)
			rows.push_back(new YListBoxItem(s.artist.c_str(), &s));
		benchmark::DoNotOptimize(rows.data());
	}
	for (YListBoxItem* item : rows)
		delete item;
	state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_Baseline_FillVector)->Unit(benchmark::kMillisecond);

// #pragma mark - header click sort

void BM_HeaderClickSort(benchmark::State& state)
{
	Fixture& f = TheFixture();
	std::vector<Song>& songs = Songs(kRows, 1);
	Locked lock;
	for (auto _ : state) {
		state.PauseTiming();
		// Loading again restores the generated order; without it, every iteration after the first
		// would sort rows already in order.
		f.Load(songs);
		f.v()->sortColumn = 0;
		f.v()->sortDescending = false;
		state.ResumeTiming();
		f.v()->UpdateSort(false);
		f.window->UpdateIfNeeded();
	}
	state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_HeaderClickSort)->Unit(benchmark::kMillisecond);

void BM_Baseline_StableSortPointers(benchmark::State& state)
{
	// The list's own rows, sorted as a plain vector of pointers.
	Fixture& f = TheFixture();
	std::vector<Song>& songs = Songs(kRows, 1);
	Locked lock;
	f.Load(songs);
	// Copies of the pointers only: the list still owns the rows, so nothing is deleted here.
	std::vector<YListBoxItem*> start = f.v()->items;
	std::vector<YListBoxItem*> rows;
	for (auto _ : state) {
		state.PauseTiming();
		rows = start;
		state.ResumeTiming();
		std::stable_sort(rows.begin(), rows.end(), [](YListBoxItem* a, YListBoxItem* b) {
			return ArtistBefore((const Song*)a->data, (const Song*)b->data);
		});
		benchmark::DoNotOptimize(rows.data());
	}
	state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_Baseline_StableSortPointers)->Unit(benchmark::kMillisecond);

// #pragma mark - drawing the visible rows

void BM_DrawVisibleRows(benchmark::State& state)
{
	Fixture& f = TheFixture();
	std::vector<Song>& songs = Songs(kRows, 1);
	Locked lock;
	f.Load(songs);
	f.list->ReDraw();
	f.window->UpdateIfNeeded();
	// Somewhere in the middle.
	f.list->scrollView->ScrollBar(B_VERTICAL)->SetValue(18.0f * kRows / 2);
	f.window->UpdateIfNeeded();
	for (auto _ : state) {
		f.v()->Draw(f.v()->Bounds());
		// Waits until the drawing commands have been carried out; without it only the queueing
		// would be timed.
		f.v()->Sync();
	}
}
BENCHMARK(BM_DrawVisibleRows)->Unit(benchmark::kMicrosecond);

void BM_Baseline_DrawSameTexts(benchmark::State& state)
{
	Fixture& f = TheFixture();
	std::vector<Song>& songs = Songs(kRows, 1);
	Locked lock;
	f.plain->Show();
	BFont font(be_bold_font);
	font.SetSize(11);
	f.plain->SetFont(&font);
	// Bounds are inclusive, hence the + 1. A height of 529 gives 530 / 18 = 29 whole rows, and one
	// more for the row cut off at the bottom makes 30.
	int rows = (int)(f.v()->Bounds().Height() + 1) / 18 + 1;
	int first = kRows / 2;
	for (auto _ : state) {
		for (int r = 0; r < rows; r++) {
			float top = (float)r * 18;
			f.plain->SetHighColor(r % 2 ? make_color(245, 245, 245) : make_color(255, 255, 255));
			f.plain->FillRect(BRect(0, top, 779, top + 18));
			f.plain->SetHighColor(0, 0, 0);
			const Song& s = songs[(size_t)(first + r)];
			// The row number is counted from one, so the first row drawn is 50001.
			std::string number = std::to_string(first + r + 1);
			f.plain->DrawString(number.c_str(), BPoint(3, top + 12));
			f.plain->DrawString(s.artist.c_str(), BPoint(40, top + 12));
			f.plain->DrawString(std::to_string(s.track).c_str(), BPoint(290, top + 12));
			f.plain->DrawString(s.title.c_str(), BPoint(350, top + 12));
		}
		f.plain->Sync();
	}
	// Balances the Show() above, as the calls nest and the view must be hidden for the other
	// benchmarks.
	f.plain->Hide();
}
BENCHMARK(BM_Baseline_DrawSameTexts)->Unit(benchmark::kMicrosecond);

// #pragma mark - sorted inserts

void BM_SortedInserts(benchmark::State& state)
{
	Fixture& f = TheFixture();
	std::vector<Song>& songs = Songs(kRows, 1);
	std::vector<Song>& more = Songs(kInserts, 2);
	Locked lock;
	for (auto _ : state) {
		state.PauseTiming();
		f.Load(songs);
		f.v()->sortColumn = 0;
		f.v()->sortDescending = false;
		// The 100,000 rows are put in order untimed, so that only the inserts into a sorted list
		// are measured.
		f.v()->UpdateSort(false);
		state.ResumeTiming();
		for (Song& s : more)
			f.v()->AddItem(s.artist.c_str(), &s, false);
	}
	state.SetItemsProcessed(state.iterations() * kInserts);
}
BENCHMARK(BM_SortedInserts)->Unit(benchmark::kMillisecond);

void BM_Baseline_LowerBoundInserts(benchmark::State& state)
{
	std::vector<Song>& songs = Songs(kRows, 1);
	std::vector<Song>& more = Songs(kInserts, 2);
	std::vector<YListBoxItem*> start;
	for (Song& s : songs)
		start.push_back(new YListBoxItem(s.artist.c_str(), &s));
	auto before = [](YListBoxItem* a, YListBoxItem* b) {
		return ArtistBefore((const Song*)a->data, (const Song*)b->data);
	};
	std::stable_sort(start.begin(), start.end(), before);
	std::vector<YListBoxItem*> rows;
	std::vector<YListBoxItem*> added;
	for (auto _ : state) {
		state.PauseTiming();
		// Only the rows added in the last iteration are freed. Those in start are shared by every
		// iteration and deleted once at the end.
		for (YListBoxItem* item : added)
			delete item;
		added.clear();
		rows = start;
		state.ResumeTiming();
		for (Song& s : more) {
			YListBoxItem* item = new YListBoxItem(s.artist.c_str(), &s);
			// Finding the place takes few comparisons, but each insert also moves all the pointers
			// behind it, up to 110,000 by the end.
			rows.insert(std::lower_bound(rows.begin(), rows.end(), item, before), item);
			added.push_back(item);
		}
		benchmark::DoNotOptimize(rows.data());
	}
	for (YListBoxItem* item : added)
		delete item;
	for (YListBoxItem* item : start)
		delete item;
	state.SetItemsProcessed(state.iterations() * kInserts);
}
BENCHMARK(BM_Baseline_LowerBoundInserts)->Unit(benchmark::kMillisecond);

// A sorted list rebuilt from empty, as the browser's lists are on every
// selection.
void BM_SortedRebuild(benchmark::State& state)
{
	Fixture& f = TheFixture();
	std::vector<Song>& more = Songs(kInserts, 2);
	Locked lock;
	for (auto _ : state) {
		state.PauseTiming();
		for (YListBoxItem* item : f.v()->items)
			delete item;
		f.v()->items.clear();
		// Set while the list is empty, so no UpdateSort() is needed: each AddItem() meets a list
		// that is already in order.
		f.v()->sortColumn = 0;
		f.v()->sortDescending = false;
		state.ResumeTiming();
		for (Song& s : more)
			f.v()->AddItem(s.artist.c_str(), &s, false);
		f.list->ReDraw();
		f.window->UpdateIfNeeded();
	}
	state.SetItemsProcessed(state.iterations() * kInserts);
}
BENCHMARK(BM_SortedRebuild)->Unit(benchmark::kMillisecond);

void BM_Baseline_LowerBoundRebuild(benchmark::State& state)
{
	std::vector<Song>& more = Songs(kInserts, 2);
	auto before = [](YListBoxItem* a, YListBoxItem* b) {
		return ArtistBefore((const Song*)a->data, (const Song*)b->data);
	};
	std::vector<YListBoxItem*> rows;
	for (auto _ : state) {
		state.PauseTiming();
		// Here rows owns everything it holds, as each iteration starts from nothing.
		for (YListBoxItem* item : rows)
			delete item;
		rows.clear();
		state.ResumeTiming();
		for (Song& s : more) {
			YListBoxItem* item = new YListBoxItem(s.artist.c_str(), &s);
			rows.insert(std::lower_bound(rows.begin(), rows.end(), item, before), item);
		}
		benchmark::DoNotOptimize(rows.data());
	}
	for (YListBoxItem* item : rows)
		delete item;
	state.SetItemsProcessed(state.iterations() * kInserts);
}
BENCHMARK(BM_Baseline_LowerBoundRebuild)->Unit(benchmark::kMillisecond);

// #pragma mark - select all and delete

void BM_SelectAllDelete(benchmark::State& state)
{
	Fixture& f = TheFixture();
	std::vector<Song>& songs = Songs(kRows, 1);
	Locked lock;
	for (auto _ : state) {
		state.PauseTiming();
		// The timed part empties the list, so it has to be filled again for each iteration.
		f.Load(songs);
		f.v()->multiSelect = true;
		f.v()->editable = true;
		state.ResumeTiming();
		f.v()->SelectAll();
		const char del[] = {B_DELETE, 0};
		// The byte count is 1: the terminating zero is not part of the key.
		f.v()->KeyDown(del, 1);
		if (f.v()->CountItems() != 0)
			state.SkipWithError("rows left after Delete");
	}
	state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SelectAllDelete)->Unit(benchmark::kMillisecond);

void BM_Baseline_RemoveIf(benchmark::State& state)
{
	std::vector<Song>& songs = Songs(kRows, 1);
	std::vector<YListBoxItem*> rows;
	for (auto _ : state) {
		state.PauseTiming();
		// Drops no live rows, since the previous iteration deleted and erased them all.
		rows.clear();
		for (Song& s : songs)
			rows.push_back(new YListBoxItem(s.artist.c_str(), &s));
		state.ResumeTiming();
		for (YListBoxItem* item : rows)
			item->selected = true;
		rows.erase(std::remove_if(rows.begin(), rows.end(),
		                          [](YListBoxItem* item) {
			                          if (!item->selected)
				                          return false;
			                          // Deleting inside the predicate works because std::remove_if
			                          // calls it exactly once for each element, and the stale
			                          // pointers left behind are erased without being read.
			                          delete item;
			                          return true;
		                          }),
		           rows.end());
		benchmark::DoNotOptimize(rows.data());
	}
	state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_Baseline_RemoveIf)->Unit(benchmark::kMillisecond);

} // namespace
