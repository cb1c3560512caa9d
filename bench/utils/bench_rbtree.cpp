// YRBTree beside std::multiset of pointers with the same order, at 100,000
// items: add, search by key and remove, per item. Run with
// --benchmark_repetitions=N --benchmark_enable_random_interleaving=true and
// compare the "min" rows.
#include "jbx_utils_rbtree.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace {

// Times adding, searching and removing 100,000 item pointers in a YRBTree and in a std::multiset.
// The benchmarks share one Data, built on first use, holding the items and two shuffles of their
// addresses: order fills a container, removeOrder searches or empties it. Keys repeat, so the
// comparator matters: ByKey treats items of equal key as equivalent, ByKeyThenAddress tells them
// apart. Filling before a search or removal, and releasing, stay outside the timed part.
struct Item {
	int key;
	bool operator<(const Item& o) const { return key < o.key; }
	bool operator==(const Item& o) const { return key == o.key; }
};

// Equal keys fall back to the address, so two distinct items are never equivalent and find(p) or
// erase(p) hits p itself. std::less gives pointers a total order, which a bare < does not promise.
struct ByKeyThenAddress {
	bool operator()(const Item* a, const Item* b) const
	{
		if (*a == *b)
			return std::less<const Item*>()(a, b);
		return *a < *b;
	}
};

const int kItems = 100000;

// items has its full size before addresses are taken and must not grow afterwards, since both
// orders point into it.
struct Data {
	Data() : items(kItems)
	{
		std::mt19937 rng(1);
		// Keys run from 0 to 49,999 over 100,000 items, about two items to a key, so duplicates
		// are common.
		for (Item& i : items)
			i.key = static_cast<int>(rng() % (kItems / 2));
		for (Item& i : items)
			order.push_back(&i);
		std::shuffle(order.begin(), order.end(), rng);
		removeOrder = order;
		std::shuffle(removeOrder.begin(), removeOrder.end(), rng);
	}
	std::vector<Item> items;
	std::vector<Item*> order, removeOrder;
};

Data& TheData()
{
	static Data data;
	return data;
}

void BM_YRBTree_Add(benchmark::State& state)
{
	Data& d = TheData();
	for (auto _ : state) {
		auto* t = new YRBTree<Item>(false);
		for (Item* p : d.order)
			benchmark::DoNotOptimize(t->AddItem(p));
		state.PauseTiming();
		delete t; // releasing is not timed
		state.ResumeTiming();
	}
	// Gives a rate per item: 10 ms for an iteration is 100 ns an item.
	state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_Multiset_Add(benchmark::State& state)
{
	Data& d = TheData();
	for (auto _ : state) {
		auto* s = new std::multiset<Item*, ByKeyThenAddress>;
		for (Item* p : d.order)
			benchmark::DoNotOptimize(s->insert(p));
		state.PauseTiming();
		delete s;
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_YRBTree_Search(benchmark::State& state)
{
	Data& d = TheData();
	YRBTree<Item> t(false);
	for (Item* p : d.order)
		t.AddItem(p);
	for (auto _ : state)
		for (Item* p : d.removeOrder)
			benchmark::DoNotOptimize(t.SearchItem(static_cast<const Item*>(p)));
	state.SetItemsProcessed(state.iterations() * kItems);
}

// With equal keys equivalent, find(p) may return another item that has p's key.
struct ByKey {
	bool operator()(const Item* a, const Item* b) const { return *a < *b; }
};

void BM_Multiset_Search(benchmark::State& state)
{
	Data& d = TheData();
	// Search by key alone, as the tree's search does.
	std::multiset<Item*, ByKey> s(d.order.begin(), d.order.end());
	for (auto _ : state)
		for (Item* p : d.removeOrder)
			benchmark::DoNotOptimize(s.find(p));
	state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_Multiset_Find(benchmark::State& state)
{
	Data& d = TheData();
	std::multiset<Item*, ByKeyThenAddress> s(d.order.begin(), d.order.end());
	for (auto _ : state)
		for (Item* p : d.removeOrder)
			benchmark::DoNotOptimize(s.find(p));
	state.SetItemsProcessed(state.iterations() * kItems);
}

// Looks for the item itself rather than its key; its counterpart is BM_Multiset_Find, whose order
// includes the address.
void BM_YRBTree_SearchPointer(benchmark::State& state)
{
	Data& d = TheData();
	YRBTree<Item> t(false);
	for (Item* p : d.order)
		t.AddItem(p);
	for (auto _ : state)
		for (Item* p : d.removeOrder)
			benchmark::DoNotOptimize(t.SearchItemPointer(p));
	state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_YRBTree_Remove(benchmark::State& state)
{
	Data& d = TheData();
	for (auto _ : state) {
		// Each iteration empties the container, so it is filled again with the clock stopped.
		state.PauseTiming();
		auto* t = new YRBTree<Item>(false);
		for (Item* p : d.order)
			t->AddItem(p);
		state.ResumeTiming();
		for (Item* p : d.removeOrder)
			benchmark::DoNotOptimize(t->RemoveItem(p));
		state.PauseTiming();
		delete t;
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_Multiset_Remove(benchmark::State& state)
{
	Data& d = TheData();
	for (auto _ : state) {
		state.PauseTiming();
		auto* s = new std::multiset<Item*, ByKeyThenAddress>(d.order.begin(), d.order.end());
		state.ResumeTiming();
		// Erasing by value removes every equivalent element; with the address in the order that is
		// exactly one per call.
		for (Item* p : d.removeOrder)
			benchmark::DoNotOptimize(s->erase(p));
		state.PauseTiming();
		delete s;
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * kItems);
}

// The least time of the repetitions: the figure least disturbed by other
// work on the machine.
double Least(const std::vector<double>& v)
{
	// On an empty vector min_element returns end(), which must not be dereferenced.
	return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

} // namespace

BENCHMARK(BM_YRBTree_Add)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Least);
BENCHMARK(BM_Multiset_Add)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Least);
BENCHMARK(BM_YRBTree_Search)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Least);
BENCHMARK(BM_Multiset_Search)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Least);
BENCHMARK(BM_YRBTree_SearchPointer)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Least);
BENCHMARK(BM_Multiset_Find)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Least);
BENCHMARK(BM_YRBTree_Remove)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Least);
BENCHMARK(BM_Multiset_Remove)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Least);
