// Text drawn from several threads at once shares the font engine safely.
#include "painter_test_canvas.h"

#include <Font.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Four threads, each with its own canvas and font size, draw the same string 30 times at once and
// must all leave ink.
TEST(PainterText, ThreadsDrawTextAtTheSameTime)
{
	std::vector<std::thread> threads;
	// Sized before the threads start, so each writes its own element without locking.
	std::vector<int32> inks(4, 0);
	for (int32 i = 0; i < 4; i++)
		threads.emplace_back([i, &inks] {
			Canvas c(200, 20);
			BFont font(be_bold_font);
			font.SetSize(9 + float(i));
			c.painter.SetFont(font);
			for (int32 k = 0; k < 30; k++)
				c.painter.DrawString("Concurrent glyphs ÄÖÜ 12345", BPoint(1, 15));
			inks[i] = c.CountInk();
		});
	for (std::thread& t : threads)
		t.join();
	for (int32 ink : inks)
		EXPECT_GT(ink, 100);
}

} // namespace
