// Views drawing into their window and into bitmaps, as the screen shows it.
#include "headless_support.h"

#include <Bitmap.h>
#include <TranslationUtils.h>

#include <test_support.h>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using namespace cantobox_test;

namespace {

// A view that paints the same 4 x 4 square in its own colour whatever the update rectangle is, and
// notes each call. Giving it a view colour that differs from the Draw colour lets a single pixel
// tell whether the background or Draw painted it last.
class FillView : public BView {
public:
	FillView(BRect frame, const char* name, rgb_color color, uint32 mode = B_FOLLOW_NONE)
	    : BView(frame, name, mode, B_WILL_DRAW), fColor(color)
	{
	}
	void Draw(BRect update) override
	{
		draws++;
		lastUpdate = update;
		SetHighColor(fColor);
		FillRect(BRect(2, 2, 5, 5));
	}
	rgb_color fColor;
	// Draw runs on the window's thread, so the counter is atomic. lastUpdate is a plain rectangle
	// and has to be read with the window locked.
	std::atomic<int> draws{0};
	BRect lastUpdate;
};

} // namespace

TEST(ViewDrawing, DrawPaintsViewColourThenDrawWithChildrenOnTop)
{
	BWindow* window = new BWindow(BRect(100, 100, 199, 199), "draw", B_TITLED_WINDOW, 0);
	FillView* parent = new FillView(BRect(0, 0, 49, 49), "parent", make_color(255, 0, 0));
	parent->SetViewColor(0, 0, 255);
	// The child starts at (4, 4) and so overlaps the last two rows and columns of the parent's
	// square, which spans 2 to 5. Pixel (4, 4) therefore shows who was painted later.
	FillView* child = new FillView(BRect(4, 4, 13, 13), "child", make_color(0, 255, 0));
	child->SetViewColor(255, 255, 0);
	window->AddChild(parent);
	parent->AddChild(child);
	window->Show();
	Settle(window);
	EXPECT_EQ(ScreenPixel(window, 0, 0), RGB(0, 0, 255)) << "the parent's view colour";
	EXPECT_EQ(ScreenPixel(window, 2, 2), RGB(255, 0, 0)) << "the parent's Draw";
	EXPECT_EQ(ScreenPixel(window, 3, 3), RGB(255, 0, 0));
	EXPECT_EQ(ScreenPixel(window, 4, 4), RGB(255, 255, 0)) << "the child covers its parent";
	EXPECT_EQ(ScreenPixel(window, 6, 6), RGB(0, 255, 0)) << "the child's Draw at its (2, 2)";
	EXPECT_EQ(ScreenPixel(window, 9, 9), RGB(0, 255, 0));
	// BRect edges are inclusive: the child's square ends at 4 + 5 = 9, so 10 is the first pixel
	// past it and shows the child's view colour again.
	EXPECT_EQ(ScreenPixel(window, 10, 10), RGB(255, 255, 0));
	EXPECT_EQ(ScreenPixel(window, 60, 60), RGB(255, 255, 255)) << "the top view is white";

	// Invalidations coalesce into one Draw of their union.
	window->Lock();
	// The count is read and both rectangles are invalidated under one lock, so the window's thread
	// can't draw in between and split the update in two.
	int before = parent->draws;
	parent->Invalidate(BRect(20, 20, 24, 24));
	parent->Invalidate(BRect(30, 22, 34, 40));
	window->Unlock();
	Settle(window);
	window->Lock();
	EXPECT_EQ(parent->draws, before + 1);
	// The union takes the outermost edges: left 20, top 20, right max(24, 34) = 34, bottom max(24,
	// 40) = 40.
	EXPECT_EQ(parent->lastUpdate, BRect(20, 20, 34, 40));
	window->Unlock();
	Close(window);
}

TEST(ViewDrawing, DrawingOutsideDrawShowsAtOnceAndStays)
{
	BWindow* window = new BWindow(BRect(0, 0, 99, 99), "outside", B_TITLED_WINDOW, 0);
	FillView* row = new FillView(BRect(0, 0, 99, 19), "row", make_color(0, 0, 0));
	FillView* other = new FillView(BRect(0, 50, 99, 69), "other", make_color(0, 0, 0));
	// It lies inside the row, so a fill of the whole row would cover it if children were not
	// clipped out of their parent's drawing.
	BView* child = new BView(BRect(50, 0, 59, 9), "child", B_FOLLOW_NONE, 0);
	child->SetViewColor(0, 128, 0);
	window->AddChild(row);
	window->AddChild(other);
	row->AddChild(child);
	window->Show();
	Settle(window);

	// Another thread draws with the window locked, no Invalidate.
	std::atomic<bool> done{false};
	thread_id drawer = spawn_thread(
	    [](void* data) -> int32 {
		    BView* view = (BView*)data;
		    // Drawing into a view needs its window's lock, whichever thread does it. Without it
		    // the window's own thread could draw at the same time.
		    view->Window()->Lock();
		    view->SetHighColor(200, 10, 10);
		    view->FillRect(view->Bounds());
		    view->SetHighColor(0, 0, 0);
		    view->StrokeLine(BPoint(0, 15), BPoint(30, 15));
		    view->Window()->Unlock();
		    return 0;
	    },
	    "drawer", B_NORMAL_PRIORITY, row);
	resume_thread(drawer);
	status_t result;
	// After this the drawing calls have been made, but the pixels may still be on their way to the
	// screen, hence the polling in the next check.
	wait_for_thread(drawer, &result);
	(void)done;
	EXPECT_TRUE(WaitFor([&] { return ScreenPixel(window, 80, 5) == RGB(200, 10, 10); }))
	    << "shown without any Draw";
	EXPECT_EQ(ScreenPixel(window, 30, 15), RGB(0, 0, 0)) << "the line's end point is lit";
	EXPECT_EQ(ScreenPixel(window, 31, 15), RGB(200, 10, 10));
	EXPECT_EQ(ScreenPixel(window, 55, 5), RGB(0, 128, 0)) << "children are left out";

	// An update elsewhere leaves it in place.
	window->Lock();
	// This view covers rows 50 to 69 and doesn't touch the row at 0 to 19. Had the row been
	// redrawn too, its background would have replaced the colour drawn by the thread.
	other->Invalidate();
	window->Unlock();
	Settle(window);
	EXPECT_EQ(ScreenPixel(window, 80, 5), RGB(200, 10, 10));

	// Sync puts it on screen before returning.
	window->Lock();
	row->SetHighColor(1, 2, 3);
	row->FillRect(BRect(90, 0, 99, 9));
	// The lock is still held when the pixel is read, and there is no polling, so the check passes
	// only if Sync itself waits for the drawing.
	row->Sync();
	EXPECT_EQ(ScreenPixel(window, 95, 5), RGB(1, 2, 3));
	window->Unlock();
	Close(window);
}

TEST(ViewDrawing, ViewBitmapTilesAndFollowsEverySide)
{
	// 3 x 2 tile: first row red green blue, second row white black grey.
	BBitmap tile(BRect(0, 0, 2, 1), B_RGB32);
	uint32* bits = (uint32*)tile.Bits();
	// BytesPerRow counts bytes and may include padding, so the step between rows is derived from
	// it in 32-bit pixels and not taken as the tile's width of 3.
	int32 stride = tile.BytesPerRow() / 4;
	const uint32 colours[6] = {0xffff0000, 0xff00ff00, 0xff0000ff,
	                           0xffffffff, 0xff000000, 0xff808080};
	for (int y = 0; y < 2; y++)
		for (int x = 0; x < 3; x++)
			bits[y * stride + x] = colours[y * 3 + x];

	BWindow* window = new BWindow(BRect(0, 0, 99, 99), "tile", B_TITLED_WINDOW, 0);
	BView* view = new BView(BRect(10, 10, 29, 19), "tiled", B_FOLLOW_ALL, B_WILL_DRAW);
	window->AddChild(view);
	view->SetViewBitmap(&tile, tile.Bounds(), tile.Bounds(), B_FOLLOW_ALL, B_TILE_BITMAP);
	window->Show();
	Settle(window);
	for (int y = 0; y < 10; y++) {
		for (int x = 0; x < 20; x++) {
			// The tile repeats from the view's own corner. View pixel (4, 3) takes entry (3 % 2) *
			// 3 + 4 % 3 = 4, which is black. The mask drops the alpha byte, which ScreenPixel
			// doesn't report.
			ASSERT_EQ(ScreenPixel(window, 10 + x, 10 + y), colours[(y % 2) * 3 + x % 3] & 0xffffff)
			    << x << "," << y;
		}
	}
	// The view grows with the window; the tiling covers the new part.
	window->Lock();
	// ResizeTo takes the last coordinate, not a pixel count: 149 x 119 is 150 x 120 pixels. The
	// growth of 50 and 20 moves the view's right edge from 29 to 79 and its bottom from 19 to 39.
	window->ResizeTo(149, 119);
	window->Unlock();
	Settle(window);
	EXPECT_EQ(view->Frame(), BRect(10, 10, 79, 39));
	for (int y = 0; y < 30; y++)
		for (int x = 0; x < 70; x++)
			ASSERT_EQ(ScreenPixel(window, 10 + x, 10 + y), colours[(y % 2) * 3 + x % 3] & 0xffffff);

	// The program may delete its bitmap right after clearing.
	window->Lock();
	// Colour and bitmap change under one lock, so no update can show the view with only one of the
	// two changed.
	view->SetViewColor(9, 9, 9);
	view->ClearViewBitmap();
	window->Unlock();
	Settle(window);
	EXPECT_EQ(ScreenPixel(window, 40, 20), RGB(9, 9, 9));
	Close(window);
}

TEST(ViewDrawing, BitmapAcceptingViewsDrawsIntoItsPixels)
{
	// The last argument makes the bitmap accept child views.
	BBitmap bitmap(BRect(0, 0, 39, 19), B_RGB32, true);
	ASSERT_EQ(bitmap.InitCheck(), B_OK);
	BView* view = new BView(bitmap.Bounds(), "draw_view", B_FOLLOW_NONE, B_WILL_DRAW);
	bitmap.AddChild(view);
	EXPECT_EQ(bitmap.CountChildren(), 1);
	EXPECT_EQ(bitmap.FindView("draw_view"), view);
	EXPECT_EQ(view->Window(), nullptr);

	// The view has no window here, so the bitmap's own lock guards the drawing.
	ASSERT_TRUE(bitmap.Lock());
	EXPECT_TRUE(bitmap.IsLocked());
	view->SetHighColor(10, 20, 30);
	view->FillRect(view->Bounds());
	view->SetHighColor(255, 255, 255);
	view->StrokeLine(BPoint(0, 5), BPoint(9, 5));
	view->SetDrawingMode(B_OP_ALPHA);
	view->SetHighColor(255, 0, 0, 128);
	view->FillRect(BRect(20, 0, 29, 9));
	// The pixels are read straight from memory below, so pending drawing has to be finished first.
	view->Sync();
	bitmap.Unlock();

	const uint8* bits = (const uint8*)bitmap.Bits();
	// Yields a pointer to the four bytes of one pixel, stored as blue, green, red, alpha. Rows are
	// stepped by BytesPerRow, since they may be padded.
	auto pixel = [&](int x, int y) { return bits + y * bitmap.BytesPerRow() + x * 4; };
	EXPECT_EQ(pixel(30, 15)[0], 30) << "blue first";
	EXPECT_EQ(pixel(30, 15)[1], 20);
	EXPECT_EQ(pixel(30, 15)[2], 10);
	EXPECT_EQ(pixel(9, 5)[0], 255) << "the line's end point";
	EXPECT_EQ(pixel(10, 5)[0], 30);
	// Half red over (10, 20, 30).
	EXPECT_NEAR(pixel(25, 5)[2], (255 * 128 + 10 * 127) / 255, 2);
	// Blue has no share in the new colour: 30 * 127 / 255 gives 14. Red comes to (32640 + 1270) /
	// 255 = 132. The tolerance of 2 leaves room for different rounding in the blend.
	EXPECT_NEAR(pixel(25, 5)[0], (30 * 127) / 255, 2);

	// Removing the view hands it back to the caller, which is why the test deletes it itself.
	EXPECT_TRUE(bitmap.RemoveChild(view));
	EXPECT_EQ(bitmap.CountChildren(), 0);
	delete view;
}

TEST(ViewDrawing, PenStateFontAndStrings)
{
	BWindow* window = new BWindow(BRect(0, 0, 199, 99), "pen", B_TITLED_WINDOW, 0);
	BView* view = new BView(BRect(0, 0, 199, 99), "v", B_FOLLOW_ALL, B_WILL_DRAW);
	window->AddChild(view);
	// The window is never shown in this test; pen, font and state calls need only the lock.
	window->Lock();
	view->SetFont(be_bold_font);
	view->SetFontSize(20);
	BFont font;
	// Taken after both font calls, so this copy has the bold face at size 20 and can serve as the
	// reference for the view's string widths.
	view->GetFont(&font);
	EXPECT_EQ(font.Size(), 20);
	EXPECT_EQ(view->StringWidth("Cantobox"), font.StringWidth("Cantobox"));
	EXPECT_GT(view->StringWidth("Cantobox"), 0);

	view->MovePenTo(10, 50);
	view->DrawString("ab");
	EXPECT_FLOAT_EQ(view->PenLocation().x, 10 + font.StringWidth("ab"));
	view->MovePenTo(5, 5);
	// The form with one point starts at the pen, here (5, 5), and leaves the pen at the line's
	// end.
	view->StrokeLine(BPoint(25, 5));
	EXPECT_EQ(view->PenLocation(), BPoint(25, 5));

	view->SetHighColor(1, 2, 3);
	view->SetDrawingMode(B_OP_ALPHA);
	view->PushState();
	view->SetHighColor(9, 9, 9);
	view->SetDrawingMode(B_OP_COPY);
	// The pen size was not set before PushState, so PopState has to bring back the default of 1
	// and not just values set by the program.
	view->SetPenSize(3);
	view->PopState();
	EXPECT_EQ(view->HighColor(), make_color(1, 2, 3));
	EXPECT_EQ(view->DrawingMode(), B_OP_ALPHA);
	EXPECT_EQ(view->PenSize(), 1);
	window->Unlock();
	Close(window);
}

TEST(ViewDrawing, AnyWindowWritesToPNG)
{
	cantobox_test::TempDir dir;
	BWindow* window = new BWindow(BRect(0, 0, 29, 19), "png", B_TITLED_WINDOW, 0);
	BView* view = new BView(window->Bounds(), "v", B_FOLLOW_ALL, B_WILL_DRAW);
	view->SetViewColor(12, 200, 40);
	window->AddChild(view);
	window->Show();
	// The window has to be drawn before the server writes its content out.
	Settle(window);
	std::string path = dir.File("window.png");
	ASSERT_EQ(Server()->WriteWindowPNG(window->ServerWindow(), path.c_str()), B_OK);
	BBitmap* image = BTranslationUtils::GetBitmap(path.c_str());
	ASSERT_NE(image, nullptr);
	EXPECT_EQ(image->Bounds(), BRect(0, 0, 29, 19));
	// Row 10, column 15 is in the middle of the 30 x 20 image. The bytes run blue, green, red, so
	// the view colour (12, 200, 40) reads back as 40, 200, 12.
	const uint8* p = (const uint8*)image->Bits() + 10 * image->BytesPerRow() + 15 * 4;
	EXPECT_EQ(p[0], 40);
	EXPECT_EQ(p[1], 200);
	EXPECT_EQ(p[2], 12);
	delete image;
	Close(window);
}
