// Reading images of every format by content, damaged images, and the PNG writer.
#include <Bitmap.h>
#include <PNGWriter.h>
#include <TranslationUtils.h>

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <sys/stat.h>

using namespace cantobox_test;

namespace {

// Channels in the order of the bitmap's bytes in memory. As ints they can be subtracted and summed
// without wrapping, and failures print as numbers.
struct Pixel {
	int b, g, r, a;
};

Pixel At(const BBitmap* bitmap, int32 x, int32 y)
{
	// Rows are stepped by BytesPerRow(), since a row may be longer than its pixels; each pixel
	// takes 4 bytes.
	const uint8* p = static_cast<const uint8*>(bitmap->Bits()) + y * bitmap->BytesPerRow() + x * 4;
	return Pixel{p[0], p[1], p[2], p[3]};
}

// A 4 x 2 image: red, green, blue, white on the top row, black on the bottom
// row, optionally with a half transparent last pixel.
void MakeImage(const std::string& path, bool alpha)
{
	std::string last = alpha ? "rgba(0,0,0,0.5)" : "black";
	std::vector<std::string> argv = {
	    "convert",   "-size",     "4x2",   "xc:black", "-fill",     "red",      "-draw",
	    "point 0,0", "-fill",     "lime",  "-draw",    "point 1,0", "-fill",    "blue",
	    "-draw",     "point 2,0", "-fill", "white",    "-draw",     "point 3,0"};
	if (alpha) {
		// The region 1x1+3+1 is the single pixel at x 3, y 1, so the coloured row stays opaque.
		argv.insert(argv.end(),
		            {"-alpha", "set", "-region", "1x1+3+1", "-alpha", "transparent", "+region"});
	}
	argv.push_back(path);
	std::string output;
	// ASSERT needs a function returning void and leaves only this helper; the calling test goes
	// on.
	ASSERT_EQ(RunCommand(argv, &output), 0) << output;
}

void ExpectColours(const BBitmap* b, int tolerance)
{
	Pixel red = At(b, 0, 0), green = At(b, 1, 0), blue = At(b, 2, 0), white = At(b, 3, 0);
	EXPECT_NEAR(red.r, 255, tolerance);
	EXPECT_NEAR(red.g, 0, tolerance);
	EXPECT_NEAR(red.b, 0, tolerance);
	EXPECT_NEAR(green.g, 255, tolerance);
	EXPECT_NEAR(green.r, 0, tolerance);
	EXPECT_NEAR(blue.b, 255, tolerance);
	EXPECT_NEAR(blue.r, 0, tolerance);
	// The sum of three channels, 3 x 255 = 765, so it is allowed three times the tolerance.
	EXPECT_NEAR(white.r + white.g + white.b, 765, 3 * tolerance);
	EXPECT_NEAR(At(b, 0, 1).r, 0, tolerance);
}

TEST(GetBitmap, EveryFormatByContent)
{
	TempDir dir;
	struct Case {
		const char* name;
		bool alpha;
		int tolerance;
		color_space space;
	} cases[] = {
	    {"plain.png", false, 0, B_RGB32},  {"alpha.png", true, 0, B_RGBA32},
	    {"photo.jpg", false, 60, B_RGB32}, {"plain.bmp", false, 0, B_RGB32},
	    {"plain.gif", false, 0, B_RGB32},  {"alpha.gif", true, 0, B_RGBA32},
	};
	// Images with alpha must come back as B_RGBA32 and the others as B_RGB32. Only the JPEG gets a
	// tolerance, because its compression is lossy and blurs neighbouring colours.
	for (const Case& k : cases) {
		SCOPED_TRACE(k.name);
		std::string path = dir.File(k.name);
		MakeImage(path, k.alpha);
		// The name must not matter: the content decides.
		std::string renamed = path + ".data";
		ASSERT_EQ(rename(path.c_str(), renamed.c_str()), 0);
		std::unique_ptr<BBitmap> b(BTranslationUtils::GetBitmap(renamed.c_str()));
		ASSERT_NE(b, nullptr);
		// BRect bounds include their last pixel, so 4 x 2 pixels end at 3, 1.
		EXPECT_EQ(b->Bounds(), BRect(0, 0, 3, 1));
		EXPECT_EQ(b->ColorSpace(), k.space);
		ExpectColours(b.get(), k.tolerance);
		if (k.alpha) {
			// Only less than opaque is asked for, as GIF knows just transparent or not.
			EXPECT_LT(At(b.get(), 3, 1).a, 255);
		}
		EXPECT_EQ(At(b.get(), 0, 0).a, 255);
	}
}

TEST(GetBitmap, UnreadableAndDamagedFilesGiveNull)
{
	TempDir dir;
	MakeImage(dir.File("good.png"), true);
	std::string good = ReadFile(dir.File("good.png"));
	WriteFile(dir.File("empty.png"), "");
	WriteFile(dir.File("text.png"), "not an image at all\n");
	WriteFile(dir.File("cut.png"), good.substr(0, good.size() / 2));
	// The first 8 bytes are the PNG signature alone: recognisable by content, but with no image
	// behind it.
	WriteFile(dir.File("header.png"), good.substr(0, 8));
	for (const char* name : {"missing.png", "empty.png", "text.png", "cut.png", "header.png"})
		EXPECT_EQ(BTranslationUtils::GetBitmap(dir.File(name).c_str()), nullptr) << name;
	// A directory can be opened but not read as a file.
	EXPECT_EQ(BTranslationUtils::GetBitmap(dir.Path().c_str()), nullptr);
	// A FIFO nobody writes to must not block the reader.
	ASSERT_EQ(mkfifo(dir.File("fifo.png").c_str(), 0600), 0);
	EXPECT_EQ(BTranslationUtils::GetBitmap(dir.File("fifo.png").c_str()), nullptr);
	EXPECT_EQ(BTranslationUtils::GetBitmap(static_cast<const char*>(nullptr)), nullptr);

	// A header announcing a huge image is refused before any decoding.
	std::string huge = good;
	// PNG stores its sizes with the high byte first: 0x000186A0 is 100000.
	const unsigned char size[8] = {0, 1, 0x86, 0xA0, 0, 1, 0x86, 0xA0}; // 100000 x 100000
	// Width and height begin at byte 16, after the 8-byte signature and the length and type of the
	// first chunk, 4 bytes each.
	huge.replace(16, 8, reinterpret_cast<const char*>(size), 8);
	WriteFile(dir.File("huge.png"), huge);
	EXPECT_EQ(BTranslationUtils::GetBitmap(dir.File("huge.png").c_str()), nullptr);
}

// Random byte changes in small images of every format never crash the reader;
// whatever it returns is a whole, valid bitmap.
TEST(GetBitmap, MutatedImagesNeverCrash)
{
	TempDir dir;
	std::vector<std::string> images;
	for (const char* name : {"m.png", "m.jpg", "m.bmp", "m.gif"}) {
		MakeImage(dir.File(name), std::string(name) != "m.jpg");
		images.push_back(ReadFile(dir.File(name)));
	}
	double seconds = 3;
	// The environment can shorten or lengthen the run, up to 20 seconds.
	if (const char* env = getenv("CANTOBOX_FUZZ_SECONDS"))
		seconds = std::min(atof(env), 20.0);
	// With a fixed seed each run makes the same sequence of changes; the time allowed only decides
	// how far it gets.
	std::mt19937 random(1234);
	auto deadline =
	    std::chrono::steady_clock::now() + std::chrono::milliseconds(int64(seconds * 1000));
	int rounds = 0;
	// Goes on until the time is up and 200 rounds are done, so even a slow machine or a zero time
	// tries each of the four images 50 times.
	while (std::chrono::steady_clock::now() < deadline || rounds < 200) {
		std::string data = images[rounds % images.size()];
		int changes = 1 + int(random() % 8);
		for (int i = 0; i < changes; i++) {
			size_t at = random() % data.size();
			switch (random() % 3) {
				case 0:
					data[at] = char(random());
					break;
				case 1:
					// Erasing stops at the end of the data, so a count that reaches past it is
					// harmless.
					data.erase(at, 1 + random() % 16);
					break;
				default:
					data.insert(at, std::string(1 + random() % 8, char(random())));
					break;
			}
			// The next change takes a remainder by data.size(), which must not be zero.
			if (data.empty())
				data = "x";
		}
		std::unique_ptr<BBitmap> b(BTranslationUtils::GetBitmap(data.data(), data.size()));
		// Null is a proper answer for a damaged image; only a returned bitmap is examined.
		if (b) {
			ASSERT_TRUE(b->IsValid());
			ASSERT_TRUE(b->ColorSpace() == B_RGB32 || b->ColorSpace() == B_RGBA32);
			ASSERT_GE(b->BitsLength(), b->PixelWidth() * b->PixelHeight() * 4);
		}
		rounds++;
	}
	EXPECT_GE(rounds, 200);
}

TEST(PNGWriter, WritesWhatGetBitmapReadsBack)
{
	TempDir dir;
	BBitmap b(BRect(0, 0, 2, 1), B_RGBA32);
	uint8* p = static_cast<uint8*>(b.Bits());
	// The 3 x 2 pixels take 24 bytes, with values from 40 to 40 + 23 x 9 = 247. None repeats, so
	// swapped channels, pixels or rows would show, and no alpha is 255.
	for (int32 i = 0; i < b.BitsLength(); i++)
		p[i] = uint8(40 + i * 9);
	std::string path = dir.File("out.png");
	ASSERT_EQ(write_png_file(path.c_str(), &b), B_OK);
	std::unique_ptr<BBitmap> back(BTranslationUtils::GetBitmap(path.c_str()));
	ASSERT_NE(back, nullptr);
	EXPECT_EQ(back->ColorSpace(), B_RGBA32);
	for (int32 y = 0; y < 2; y++)
		for (int32 x = 0; x < 3; x++) {
			Pixel a = At(&b, x, y), c = At(back.get(), x, y);
			EXPECT_EQ(a.b, c.b);
			EXPECT_EQ(a.g, c.g);
			EXPECT_EQ(a.r, c.r);
			EXPECT_EQ(a.a, c.a);
		}
	// Opaque writing of a backbuffer-like buffer.
	ASSERT_EQ(write_png_file(path.c_str(), p, 3, 2, b.BytesPerRow(), false), B_OK);
	back.reset(BTranslationUtils::GetBitmap(path.c_str()));
	ASSERT_NE(back, nullptr);
	EXPECT_EQ(back->ColorSpace(), B_RGB32);
	// Byte 18 of the buffer: 12 for the row, 4 for the pixel and 2 for red, so 40 + 18 x 9 = 202.
	EXPECT_EQ(At(back.get(), 1, 1).r, At(&b, 1, 1).r);

	EXPECT_EQ(write_png_file(dir.File("no/such/dir.png").c_str(), &b), B_IO_ERROR);
	EXPECT_EQ(write_png_file(path.c_str(), static_cast<const BBitmap*>(nullptr)), B_BAD_VALUE);
	// Three pixels need 12 bytes, so a row length of 4 must be refused before the rows are read.
	EXPECT_EQ(write_png_file(path.c_str(), p, 3, 2, 4, false), B_BAD_VALUE);
}

} // namespace
