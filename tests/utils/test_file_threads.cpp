/*
 * Races two writer threads that keep replacing one file against a reader that loads it whole, and
 * counts each read that matches neither writer's content.
 */
#include "jbx_utils_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace cantobox_test;

// Writers that replace one file at the same time never leave a mix: a reader
// always sees one writer's whole content.
TEST(YAtomicFile, ConcurrentReplacementsNeverMix)
{
	TempDir d;
	std::string file = d.File("shared");
	// Both length and letter differ, 65536 'a' against 3000 'b', so a cut or blended read equals
	// neither string.
	const std::string contents[2] = {std::string(64 * 1024, 'a'), std::string(3000, 'b')};
	ASSERT_TRUE(replace_file_atomically(YString(file.c_str()), contents[0], YString("failed")));
	std::atomic<bool> done{false};
	std::atomic<int> failures{0};
	std::vector<std::thread> writers;
	for (int w = 0; w < 2; w++) {
		writers.emplace_back([&, w] {
			for (int i = 0; i < 100; i++) {
				if (!replace_file_atomically(YString(file.c_str()), contents[w], YString("failed")))
					failures++;
			}
		});
	}
	int reads = 0, mixed = 0;
	std::thread reader([&] {
		while (!done) {
			std::string seen = ReadFile(file);
			reads++;
			if (seen != contents[0] && seen != contents[1])
				mixed++;
		}
	});
	for (std::thread& t : writers)
		t.join();
	// Set only after both writers have ended, so the reader overlaps their whole run.
	done = true;
	reader.join();
	EXPECT_EQ(failures, 0);
	EXPECT_EQ(mixed, 0) << "of " << reads << " reads";
	EXPECT_GT(reads, 0);
}
