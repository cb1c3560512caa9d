// Randomised mutation of real audio files fed to YMusicType and to the media
// decoder, for CANTOBOX_FUZZ_SECONDS (default 20). The seed is printed so a
// failure can be replayed with CANTOBOX_FUZZ_SEED.
#include "audio_fixtures.h"
#include "decode_probe.h"
#include "test_support.h"

#include <OS.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

using namespace cantobox_test;

namespace {

double FuzzSeconds()
{
	const char* text = std::getenv("CANTOBOX_FUZZ_SECONDS");
	double seconds = text != nullptr ? std::atof(text) : 20.0;
	return seconds > 0 ? seconds : 20.0;
}

std::string Mutate(std::string data, std::mt19937& rng)
{
	auto pick = [&](size_t n) {
		return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(rng);
	};
	int rounds = 1 + static_cast<int>(pick(8));
	for (int r = 0; r < rounds && !data.empty(); r++) {
		switch (pick(7)) {
			case 0: // flip bits
				for (int i = 0; i < 1 + static_cast<int>(pick(16)); i++)
					data[pick(data.size())] ^= static_cast<char>(1 << pick(8));
				break;
			case 1: // random bytes over a run
			{
				size_t at = pick(data.size()), n = std::min(data.size() - at, 1 + pick(64));
				for (size_t i = 0; i < n; i++)
					data[at + i] = static_cast<char>(pick(256));
				break;
			}
			case 2: // truncate
				data.resize(pick(data.size()));
				break;
			case 3: // duplicate a region
			{
				size_t at = pick(data.size()), n = std::min(data.size() - at, 1 + pick(4096));
				data.insert(pick(data.size()), data.substr(at, n));
				break;
			}
			case 4: // 0xff or 0x00 runs (sizes, sync words)
			{
				size_t at = pick(data.size()), n = std::min(data.size() - at, 1 + pick(8));
				char v = pick(2) ? '\xff' : '\0';
				for (size_t i = 0; i < n; i++)
					data[at + i] = v;
				break;
			}
			case 5: // erase a region
			{
				size_t at = pick(data.size()), n = std::min(data.size() - at, 1 + pick(2048));
				data.erase(at, n);
				break;
			}
			default: // damage the header area, where sizes live
				for (int i = 0; i < 4; i++)
					data[pick(std::min<size_t>(data.size(), 64))] = static_cast<char>(pick(256));
				break;
		}
	}
	return data;
}

} // namespace

TEST(FuzzAudio, DamagedFilesNeverCrashOrHang)
{
	TempDir dir;
	struct Seed {
		std::string ext, data;
	};
	std::vector<Seed> seeds;
	const std::map<std::string, std::string> tags = {
	    {"title", "T (v)"}, {"artist", "A"}, {"album", "B"}, {"track", "2"}};
	for (const char* ext : {"mp3", "ogg", "wav", "m4a"}) {
		SineParams params;
		params.seconds = 0.5;
		params.tags = tags;
		std::string path = dir.File(std::string("seed.") + ext), error;
		ASSERT_TRUE(MakeSine(path, params, &error)) << error;
		seeds.push_back({ext, ReadFile(path)});
	}
	for (const char* name :
	     {"xing.mp3", "test.ogg", "mac-399.ape", "float64.wav", "has-tags.m4a", "multiplex.ogg"}) {
		std::string data = ReadFile(RealWorldDataDir() + "/" + name);
		std::string ext = std::string(name).substr(std::string(name).rfind('.') + 1);
		if (!data.empty())
			seeds.push_back({ext, data});
	}
	if (seeds.size() == 4)
		std::printf("no real-world seeds in %s: generated seeds only\n",
		            RealWorldDataDir().c_str());

	unsigned seed = std::random_device{}();
	if (const char* fixed = std::getenv("CANTOBOX_FUZZ_SEED"))
		seed = static_cast<unsigned>(std::strtoul(fixed, nullptr, 10));
	std::printf("fuzz seed %u (replay with CANTOBOX_FUZZ_SEED=%u)\n", seed, seed);
	std::mt19937 rng(seed);

	bigtime_t end = system_time() + static_cast<bigtime_t>(FuzzSeconds() * 1e6);
	bigtime_t slowest = 0;
	int iterations = 0, typed = 0, decoded = 0, truncated = 0;
	while (system_time() < end) {
		const Seed& s = seeds[rng() % seeds.size()];
		// Sometimes under another name, so typing by content is fuzzed too.
		std::string path = dir.File(rng() % 5 == 0 ? "case" : "case." + s.ext);
		WriteFile(path, Mutate(s.data, rng));
		bigtime_t start = system_time();
		ProbeResult probe = ProbeFile(path, 20000);
		bigtime_t took = system_time() - start;
		slowest = std::max(slowest, took);
		EXPECT_TRUE(probe.bounded)
		    << probe.problem << ", iteration " << iterations << " of seed " << seed;
		EXPECT_LT(took, 30000000) << "iteration " << iterations << " of seed " << seed;
		// A damaged header may announce hours of sound that the decoder then
		// really delivers (FFmpeg does the same); what counts is that each
		// call stays within one buffer and the file is done in bounded time.
		truncated += probe.truncated;
		typed += probe.typed;
		decoded += probe.decoded;
		iterations++;
		if (HasFailure()) {
			std::string kept = dir.Path() + "-failure." + s.ext;
			WriteFile(kept, ReadFile(path));
			std::printf("the failing file is kept as %s\n", kept.c_str());
			break;
		}
		std::remove(path.c_str());
	}
	std::printf("%d damaged files: %d typed, %d decoded, %d cut at the decoding bound; slowest "
	            "%.3f s\n",
	            iterations, typed, decoded, truncated, slowest / 1e6);
	EXPECT_GT(iterations, 0);
}
