// Removing and putting elements of a vector in one pass.
#include "jbx_utils_splice.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The same done one element at a time.
std::vector<std::string> Plain(std::vector<std::string> v, const std::vector<uint32_t>& gone,
                               const std::vector<std::pair<uint32_t, std::string>>& put)
{
	// Relies on gone being ascending without repeats: g moves on only when i meets gone[g], so an
	// entry out of order would block the removals after it.
	std::vector<std::string> staying;
	for (size_t i = 0, g = 0; i < v.size(); i++) {
		if (g < gone.size() && gone[g] == i)
			g++;
		else
			staying.push_back(v[i]);
	}
	std::vector<std::string> out;
	size_t p = 0;
	// Positions in put count staying elements, not original ones, and s runs one past the last so
	// that an entry at the end is placed too. With gone {1, 3} and put {0, x}, {3, y}, a c e stay
	// and the result is x a c e y.
	for (size_t s = 0; s <= staying.size(); s++) {
		for (; p < put.size() && put[p].first <= s; p++)
			out.push_back(put[p].second);
		if (s < staying.size())
			out.push_back(staying[s]);
	}
	for (; p < put.size(); p++)
		out.push_back(put[p].second);
	return out;
}

TEST(Splice, CasesAtTheEdges)
{
	struct Case {
		std::vector<uint32_t> gone;
		std::vector<std::pair<uint32_t, std::string>> put;
	};
	const Case cases[] = {
	    {{}, {}},
	    {{0}, {}},
	    {{4}, {}},
	    {{0, 1, 2, 3, 4}, {}},
	    {{}, {{0, "x"}}},
	    {{}, {{5, "x"}}},
	    {{}, {{2, "x"}, {2, "y"}, {2, "z"}}},
	    {{1, 3}, {{0, "x"}, {3, "y"}}},
	    {{0, 1, 2, 3, 4}, {{0, "x"}, {0, "y"}}},
	    {{2}, {{2, "x"}}},
	};
	const std::vector<std::string> start = {"a", "b", "c", "d", "e"};
	for (const Case& c : cases) {
		std::vector<std::string> v = start;
		auto put = c.put;
		jbx_splice(v, c.gone, put);
		EXPECT_EQ(v, Plain(start, c.gone, c.put))
		    << c.gone.size() << " gone, " << c.put.size() << " put";
	}
}

TEST(Splice, RandomChangesMatchOneAtATime)
{
	std::mt19937 rng(5);
	for (int round = 0; round < 2000; round++) {
		size_t n = rng() % 40;
		std::vector<std::string> v;
		for (size_t i = 0; i < n; i++)
			v.push_back(std::to_string(i));
		std::vector<uint32_t> gone;
		for (uint32_t i = 0; i < n; i++) {
			if (rng() % 4 == 0)
				gone.push_back(i);
		}
		size_t staying = n - gone.size();
		std::vector<std::pair<uint32_t, std::string>> put;
		// A position equal to staying can be drawn as well and means after the last staying
		// element.
		for (int k = (int)(rng() % 6); k > 0; k--)
			put.emplace_back((uint32_t)(rng() % (staying + 1)), "new" + std::to_string(k));
		// Positions have to ascend for the single pass in Plain; being stable, the sort leaves
		// draws for one position in the order drawn.
		std::stable_sort(put.begin(), put.end(),
		                 [](const auto& a, const auto& b) { return a.first < b.first; });
		// Taken first, because the splice changes v in place.
		auto expected = Plain(v, gone, put);
		jbx_splice(v, gone, put);
		ASSERT_EQ(v, expected) << "round " << round;
	}
}

} // namespace
