// A full redraw of an 800 x 550 backbuffer holding a song list (40 rows of
// text in 7 columns, truncated to the column widths, with row stripes and
// column dividers), beside one full fill of the same buffer.
#include <Bitmap.h>
#include <Font.h>
#include <Painter.h>
#include <String.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Times the Painter drawing straight into an offscreen BBitmap, with no window involved. Each
// benchmark builds its own buffer and Painter before its timed loop, so the loop measures drawing
// rather than setup. The list benchmark takes its strings from CellTexts and passes them to
// DrawSongList, which reads them by position. The others repeat a single kind of operation: a
// solid fill, alpha blending or tiling.
const int32 kWidth = 800;
const int32 kHeight = 550;
const int32 kRows = 40;
// The widths add up to 710, so the rightmost 90 pixels of each row hold only the stripe.
const float kColumns[7] = {120, 150, 150, 50, 40, 100, 100};

// Returns kRows * 7 strings, row after row; DrawSongList finds a cell at row * 7 + column, so the
// order of the pushes is the column order.
std::vector<std::string> CellTexts()
{
	const char* artists[] = {
	    "The Velvet Underground", "Björk",     "Sigur Rós",     "Daft Punk", "Nina Simone",
	    "Ennio Morricone",        "Kraftwerk", "Dead Can Dance"};
	const char* albums[] = {"Loaded",       "Homogenic",    "Ágætis byrjun",
	                        "Discovery",    "Pastel Blues", "The Good, the Bad and the Ugly",
	                        "Computerwelt", "Aion"};
	const char* titles[] = {"Sweet Jane",     "Jóga",      "Svefn-g-englar",
	                        "One More Time",  "Sinnerman", "The Ecstasy of Gold",
	                        "Taschenrechner", "Saltarello"};
	std::vector<std::string> texts;
	for (int32 row = 0; row < kRows; row++) {
		int32 k = row % 8;
		texts.push_back(artists[k]);
		texts.push_back(albums[k]);
		// Shifts the titles by one every eight rows, so artist and title pairs do not repeat: row
		// 0 gets title 0, row 8 has k = 0 again but gets title 1.
		texts.push_back(titles[(k + row / 8) % 8]);
		texts.push_back(row % 3 == 0 ? "Live" : "");
		texts.push_back(std::to_string(row % 14 + 1));
		// Seconds start at 10, so they have two digits without padding: row 39 gives "5:49".
		texts.push_back(std::to_string(2 + row % 6) + ":" + std::to_string(10 + row % 50));
		texts.push_back(row % 2 ? "Rock" : "Electronic");
	}
	return texts;
}

void DrawSongList(Painter& p, const std::vector<std::string>& texts)
{
	p.SetDrawingMode(B_OP_COPY);
	p.SetHighColor(make_color(255, 255, 255));
	// BRect edges are inclusive, hence the - 1. The 40 rows cover 520 pixels, so the last 30 lines
	// show only this fill.
	p.FillRect(BRect(0, 0, kWidth - 1, kHeight - 1));
	p.SetFont(*be_bold_font);
	const float rowHeight = 13;
	for (int32 row = 0; row < kRows; row++) {
		float top = row * rowHeight;
		p.SetHighColor(row % 2 ? make_color(236, 240, 248) : make_color(255, 255, 255));
		p.FillRect(BRect(0, top, kWidth - 1, top + rowHeight - 1));
		float x = 0;
		for (int32 column = 0; column < 7; column++) {
			// TruncateString shortens its argument in place, so each cell works on a fresh copy
			// and every frame pays for the truncation again.
			BString text(texts[size_t(row * 7 + column)].c_str());
			// The 6 pixels are a margin of 3 on each side, matching the x + 3 where the text
			// starts.
			be_bold_font->TruncateString(&text, B_TRUNCATE_END, kColumns[column] - 6);
			p.SetHighColor(make_color(0, 0, 0));
			p.DrawString(text.String(), BPoint(x + 3, top + rowHeight - 3));
			x += kColumns[column];
			p.SetHighColor(make_color(200, 200, 200));
			p.StrokeLine(BPoint(x - 1, top), BPoint(x - 1, top + rowHeight - 1));
		}
	}
}

void BM_SongListFrame(benchmark::State& state)
{
	BBitmap buffer(BRect(0, 0, kWidth - 1, kHeight - 1), B_RGB32);
	Painter painter(&buffer);
	std::vector<std::string> texts = CellTexts();
	DrawSongList(painter, texts); // warms the glyph cache
	for (auto _ : state) {
		DrawSongList(painter, texts);
		benchmark::DoNotOptimize(buffer.Bits());
		benchmark::ClobberMemory();
	}
}
BENCHMARK(BM_SongListFrame)->Unit(benchmark::kMillisecond);

void BM_FullFill(benchmark::State& state)
{
	BBitmap buffer(BRect(0, 0, kWidth - 1, kHeight - 1), B_RGB32);
	Painter painter(&buffer);
	uint8 shade = 0;
	for (auto _ : state) {
		painter.SetHighColor(make_color(shade, 200, 255 - shade));
		painter.FillRect(BRect(0, 0, kWidth - 1, kHeight - 1));
		// Wraps from 255 to 0, so 255 - shade stays a valid colour component.
		shade++;
		benchmark::DoNotOptimize(buffer.Bits());
		benchmark::ClobberMemory();
	}
}
BENCHMARK(BM_FullFill)->Unit(benchmark::kMillisecond);

// The alpha-blended images of a list: 40 rows of five 12 x 12 stars.
void BM_StarsAlpha(benchmark::State& state)
{
	BBitmap buffer(BRect(0, 0, kWidth - 1, kHeight - 1), B_RGB32);
	BBitmap star(BRect(0, 0, 11, 11), B_RGBA32);
	uint8* s = static_cast<uint8*>(star.Bits());
	for (int32 i = 0; i < star.BitsLength(); i += 4) {
		s[i] = 0;
		s[i + 1] = 200;
		s[i + 2] = 255;
		// Alpha rises by 12 per pixel and wraps: pixel 21 gets 252, pixel 22 gets 264 - 256 = 8.
		// The star thus mixes many opacities.
		s[i + 3] = uint8(i * 3);
	}
	Painter painter(&buffer);
	painter.SetDrawingMode(B_OP_ALPHA);
	for (auto _ : state) {
		for (int32 row = 0; row < kRows; row++)
			for (int32 k = 0; k < 5; k++)
				painter.DrawBitmap(&star, BPoint(690 + k * 11, row * 13 + 1));
		benchmark::DoNotOptimize(buffer.Bits());
	}
}
BENCHMARK(BM_StarsAlpha)->Unit(benchmark::kMillisecond);

// A view background: a one-pixel-wide gradient strip tiled over the buffer.
void BM_TiledStrip(benchmark::State& state)
{
	BBitmap buffer(BRect(0, 0, kWidth - 1, kHeight - 1), B_RGB32);
	BBitmap strip(BRect(0, 0, 0, kHeight - 1), B_RGB32);
	uint8* s = static_cast<uint8*>(strip.Bits());
	for (int32 y = 0; y < kHeight; y++) {
		// Blue repeats every 256 lines, since y = 256 becomes 0. Stepping by BytesPerRow allows
		// for row padding.
		s[y * strip.BytesPerRow()] = uint8(y);
		s[y * strip.BytesPerRow() + 3] = 255;
	}
	Painter painter(&buffer);
	for (auto _ : state) {
		painter.TileBitmap(&strip, strip.Bounds(), buffer.Bounds(), BPoint(0, 0));
		benchmark::DoNotOptimize(buffer.Bits());
		benchmark::ClobberMemory();
	}
}
BENCHMARK(BM_TiledStrip)->Unit(benchmark::kMillisecond);

} // namespace
