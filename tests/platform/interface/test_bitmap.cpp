// BBitmap construction, layout and copies.
#include <Bitmap.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Checks what a BBitmap reports about itself and what its buffer holds. The tests go from geometry
// and cleared memory, through bounds and colour spaces that must be refused, to copying from
// another bitmap or from raw bytes. They read Bits() directly, so the expected values depend on
// four bytes per pixel in the 32-bit spaces.
TEST(Bitmap, LayoutFollowsBoundsAndColourSpace)
{
	struct Case {
		BRect bounds;
		color_space space;
		// Rows are padded to four bytes: 5 grey pixels take 8 bytes, so two rows make a BitsLength
		// of 16.
		int32 width, height, bytesPerRow;
	} cases[] = {
	    {BRect(0, 0, 9, 4), B_RGB32, 10, 5, 40},
	    {BRect(10, 10, 19, 29), B_RGBA32, 10, 20, 40},
	    {BRect(0, 0, 4, 1), B_GRAY8, 5, 2, 8},
	    {BRect(0, 0, 0, 0), B_RGBA32, 1, 1, 4},
	};
	for (const Case& k : cases) {
		BBitmap b(k.bounds, k.space);
		ASSERT_TRUE(b.IsValid());
		EXPECT_EQ(b.InitCheck(), B_OK);
		EXPECT_EQ(b.Bounds(), k.bounds);
		EXPECT_EQ(b.ColorSpace(), k.space);
		EXPECT_EQ(b.PixelWidth(), k.width);
		EXPECT_EQ(b.PixelHeight(), k.height);
		EXPECT_EQ(b.BytesPerRow(), k.bytesPerRow);
		EXPECT_EQ(b.BitsLength(), k.bytesPerRow * k.height);
		const uint8* p = static_cast<const uint8*>(b.Bits());
		for (int32 i = 0; i < b.BitsLength(); i++)
			ASSERT_EQ(p[i], 0);
	}
	BBitmap white(BRect(0, 0, 1, 1), B_BITMAP_CLEAR_TO_WHITE, B_RGB32);
	EXPECT_EQ(static_cast<const uint8*>(white.Bits())[5], 0xff);
	BBitmap views(BRect(0, 0, 1, 1), B_RGB32, true);
	EXPECT_TRUE(views.Flags() & B_BITMAP_ACCEPTS_VIEWS);
}

TEST(Bitmap, UnusableBoundsOrSpaceGiveAnInvalidBitmap)
{
	BRect bad[] = {BRect(), BRect(0, 0, -5, 3), BRect(0, 0, 1e9f, 1e9f), BRect(0, 0, NAN, 3)};
	for (BRect r : bad) {
		BBitmap b(r, B_RGB32);
		EXPECT_FALSE(b.IsValid());
		EXPECT_EQ(b.Bits(), nullptr);
		EXPECT_EQ(b.BitsLength(), 0);
	}
	BBitmap space(BRect(0, 0, 3, 3), B_NO_COLOR_SPACE);
	EXPECT_FALSE(space.IsValid());
}

TEST(Bitmap, CopiesOwnTheirPixels)
{
	BBitmap source(BRect(2, 3, 5, 6), B_RGBA32);
	uint8* p = static_cast<uint8*>(source.Bits());
	// 16 pixels make 64 bytes; uint8 wraps, so byte 37 holds 259 - 256 = 3.
	for (int32 i = 0; i < source.BitsLength(); i++)
		p[i] = uint8(i * 7);
	BBitmap copy(&source);
	BBitmap copy2(source);
	for (const BBitmap* c : {&copy, &copy2}) {
		ASSERT_TRUE(c->IsValid());
		EXPECT_EQ(c->Bounds(), source.Bounds());
		EXPECT_EQ(c->ColorSpace(), B_RGBA32);
		EXPECT_NE(c->Bits(), source.Bits());
		EXPECT_EQ(memcmp(c->Bits(), source.Bits(), size_t(source.BitsLength())), 0);
	}
	// Byte 0 was 0 when copied, so a shared buffer would show 99 in the copy.
	p[0] = 99;
	EXPECT_NE(static_cast<const uint8*>(copy.Bits())[0], 99);
	BBitmap fromNull(static_cast<const BBitmap*>(nullptr));
	EXPECT_FALSE(fromNull.IsValid());
}

TEST(Bitmap, SetBitsCopiesWithinTheBuffer)
{
	BBitmap b(BRect(0, 0, 1, 0), B_RGB32);
	const uint8 data[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
	// Two pixels hold only 8 bytes, so the last 4 of the 12 offered must be dropped.
	b.SetBits(data, 12, 0, B_RGBA32);
	const uint8* p = static_cast<const uint8*>(b.Bits());
	EXPECT_EQ(p[7], 8);
	// Starting at offset 6 leaves room for two of the four bytes: 1 and 2 land in bytes 6 and 7.
	b.SetBits(data, 4, 6, B_RGB32);
	EXPECT_EQ(p[6], 1);
	EXPECT_EQ(p[7], 2);
	b.SetBits(data, 4, 0, B_GRAY8); // other layout: ignored
	EXPECT_EQ(p[0], 1);
	EXPECT_EQ(p[2], 3);
}

} // namespace
