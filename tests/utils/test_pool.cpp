// The fixed-size block pool behind tree nodes and song records.
#include "jbx_utils_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

using Pool = YFixedPool<40>;

TEST(YFixedPool, BlocksAreDistinctAlignedAndWholeUntilFreed)
{
	std::vector<unsigned char*> blocks;
	for (int i = 0; i < 10000; i++) {
		auto* p = static_cast<unsigned char*>(Pool::Allocate(40));
		ASSERT_NE(p, nullptr);
		EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
		std::memset(p, i & 0xff, 40);
		blocks.push_back(p);
	}
	std::set<unsigned char*> distinct(blocks.begin(), blocks.end());
	EXPECT_EQ(distinct.size(), blocks.size());
	// No block overlaps another: each still holds what was written into it.
	for (size_t i = 0; i < blocks.size(); i++) {
		for (int b = 0; b < 40; b++)
			ASSERT_EQ(blocks[i][b], static_cast<unsigned char>(i & 0xff)) << i;
	}
	for (unsigned char* p : blocks)
		Pool::Free(p, 40);
}

TEST(YFixedPool, AFreedBlockIsTakenAgain)
{
#ifdef JBX_POOL_PLAIN
	GTEST_SKIP() << "blocks are plain operator new under AddressSanitizer";
#else
	void* a = Pool::Allocate(40);
	Pool::Free(a, 40);
	EXPECT_EQ(Pool::Allocate(40), a);
	Pool::Free(a, 40);
#endif
}

TEST(YFixedPool, OtherSizesGoToOperatorNew)
{
	// A derived class asks for more: it gets memory of its own size.
	auto* p = static_cast<unsigned char*>(Pool::Allocate(1000));
	std::memset(p, 7, 1000);
	Pool::Free(p, 1000);
	Pool::Free(nullptr, 40);
}

TEST(YFixedPool, ThreadsAllocateAndFreeEachOthersBlocks)
{
	// Each thread makes blocks, hands half to the next thread to free, and
	// ends; the blocks it left are taken by the threads after it.
	const int kThreads = 8, kRounds = 4, kBlocks = 5000;
	std::atomic<bool> corrupt{false};
	std::vector<void*> handed;
	for (int round = 0; round < kRounds; round++) {
		std::vector<std::vector<void*>> out(kThreads);
		std::vector<std::thread> threads;
		for (int t = 0; t < kThreads; t++) {
			std::vector<void*> in;
			if (t == 0)
				in.swap(handed);
			threads.emplace_back([&, t, in]() {
				for (void* p : in)
					Pool::Free(p, 40);
				std::vector<uint64_t*> mine;
				for (int i = 0; i < kBlocks; i++) {
					auto* p = static_cast<uint64_t*>(Pool::Allocate(40));
					for (int w = 0; w < 5; w++)
						p[w] = static_cast<uint64_t>(t) << 32 | static_cast<uint64_t>(i);
					mine.push_back(p);
				}
				for (int i = 0; i < kBlocks; i++) {
					for (int w = 0; w < 5; w++) {
						if (mine[i][w] !=
						    (static_cast<uint64_t>(t) << 32 | static_cast<uint64_t>(i)))
							corrupt = true;
					}
					if (i % 2)
						Pool::Free(mine[i], 40);
					else
						out[t].push_back(mine[i]);
				}
			});
		}
		for (std::thread& th : threads)
			th.join();
		EXPECT_FALSE(corrupt) << "a block was given to two owners";
		for (auto& v : out)
			handed.insert(handed.end(), v.begin(), v.end());
	}
	for (void* p : handed)
		Pool::Free(p, 40);
}

} // namespace
