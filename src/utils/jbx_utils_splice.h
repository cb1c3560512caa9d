#ifndef JBX_UTILS_SPLICE_H
#define JBX_UTILS_SPLICE_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Removes the elements of v at gone (ascending positions) and puts each
// value of put before the staying element numbered by its first (ascending;
// equal numbers keep put's order, the staying count puts it at the end).
// Only elements between the changes move, each run once and by how far the
// changes before it shift it: a song that leaves near where another comes
// moves nothing else.
template <typename T>
void jbx_splice(std::vector<T>& v, const std::vector<uint32_t>& gone,
                std::vector<std::pair<uint32_t, T>>& put)
{
	if (gone.empty() && put.empty())
		return;
	size_t n = v.size();
	size_t staying = n - gone.size();
	// Runs of staying elements with no change inside: old start, length and
	// how far they go.
	struct Run {
		size_t from, length;
		ptrdiff_t shift;
	};
	std::vector<Run> runs;
	size_t g = 0, p = 0, stay = 0;
	size_t from = 0;
	while (from < n) {
		while (g < gone.size() && gone[g] == from) {
			g++;
			from++;
		}
		if (from >= n)
			break;
		while (p < put.size() && put[p].first <= stay)
			p++;
		// The run ends at the next gone element or the next put's place.
		size_t end = g < gone.size() ? gone[g] : n;
		if (p < put.size())
			end = std::min(end, from + (put[p].first - stay));
		ptrdiff_t shift = (ptrdiff_t)p - (ptrdiff_t)g;
		if (shift != 0)
			runs.push_back(Run{from, end - from, shift});
		stay += end - from;
		from = end;
	}
	size_t size = staying + put.size();
	if (size > n)
		v.resize(size);
	// Runs going left from the front, then runs going right from the back:
	// neither overwrites a run that has not moved yet.
	for (const Run& run : runs) {
		if (run.shift < 0) {
			auto first = v.begin() + (ptrdiff_t)run.from;
			std::move(first, first + (ptrdiff_t)run.length, first + run.shift);
		}
	}
	for (size_t r = runs.size(); r-- > 0;) {
		const Run& run = runs[r];
		if (run.shift > 0) {
			auto first = v.begin() + (ptrdiff_t)run.from;
			std::move_backward(first, first + (ptrdiff_t)run.length,
			                   first + (ptrdiff_t)run.length + run.shift);
		}
	}
	for (size_t j = 0; j < put.size(); j++)
		v[std::min((size_t)put[j].first, staying) + j] = std::move(put[j].second);
	if (size < n)
		v.resize(size);
}

#endif
