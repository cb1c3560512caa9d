// The column list box in real headless windows: rows, selection, sorting,
// drawing, mouse, keys, the header, reordering and drag and drop.
#include "listbox_test_support.h"
#include "widget_test_support.h"

#include "jbx_gui_skin.h"
#include "jbx_utils_options.h"
#include "test_support.h"

#include <Bitmap.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

using namespace listbox_test;

namespace {

using Lines = std::vector<std::string>;

class ListBoxTest : public ::testing::Test {
protected:
	void TearDown() override { widget_test::CloseToolTipWindow(); }
};

// Rows with a name and a number; columns compare them in every way the
// program's lists do.
struct Record {
	std::string name;
	int number;
};

class RecordList : public YListBox {
public:
	RecordList(YHandler* handler, const char* name = "JBX_TESTLIST")
	    : YListBox(YRect(10, 10, 300, 200), name, handler, B_FOLLOW_NONE)
	{
	}
	// The kinds of compare the program's lists have: 0: name, answering
	// "sorts after" (case ignored); 1: number, answering "smaller"; 2: name,
	// answering "sorts before"; 3: never (a column that does not sort).
	bool GetColumnCompare(int column, void* a, void* b) override
	{
		const Record* x = (const Record*)a;
		const Record* y = (const Record*)b;
		switch (column) {
			case 0:
				return strcasecmp(x->name.c_str(), y->name.c_str()) > 0;
			case 1:
				return x->number < y->number;
			case 2:
				return strcasecmp(x->name.c_str(), y->name.c_str()) < 0;
			default:
				return false;
		}
	}
	YString GetColumnTitle(uint row, uint column, void* data) override
	{
		const Record* r = (const Record*)data;
		if (r == nullptr)
			return YListBox::GetColumnTitle(row, column, data);
		return column == 1 ? YString(std::to_string(r->number).c_str()) : YString(r->name.c_str());
	}
	bool OnDropText(int x, int y, YString text) override
	{
		drops.push_back({x, y, text.String()});
		return true;
	}
	struct Drop {
		int x, y;
		std::string text;
	};
	std::vector<Drop> drops;
};

// The key of a row under a column, for comparing orders.
std::string Key(const Record* r, int column)
{
	if (column == 1)
		return std::to_string(r->number);
	if (column == 3)
		return "";
	std::string lower = r->name;
	for (char& c : lower)
		c = (char)tolower((unsigned char)c);
	return lower;
}

std::vector<std::string> Keys(YValidListBox* list, int column)
{
	std::vector<std::string> keys;
	for (YListBoxItem* item : list->items)
		keys.push_back(Key((const Record*)item->data, column));
	return keys;
}

std::vector<Record> SomeRecords(int n, unsigned seed)
{
	std::mt19937 random(seed);
	const char* names[] = {"delta", "Alpha", "charlie", "bravo", "Echo", "alpha", "Delta"};
	std::vector<Record> records;
	for (int i = 0; i < n; i++)
		records.push_back({names[random() % 7], (int)(random() % 5)});
	return records;
}

} // namespace

// #pragma mark - rows and selection (no window needed)

TEST_F(ListBoxTest, FirstRowBecomesCurrentAndSelectEventsFollowTheRules)
{
	EventLog log;
	YListBox list(YRect(0, 0, 200, 100), "L", &log, B_FOLLOW_NONE);
	YValidListBox* v = list.itemView;
	v->AddColumn("Name", 100, true);
	v->AddItem("a", nullptr, false);
	EXPECT_EQ(log.Lines(), (Lines{"select 0", "changed"}));
	EXPECT_EQ(v->current, 0);
	EXPECT_TRUE(v->items[0]->selected);
	v->AddItem("b", nullptr, false);
	EXPECT_EQ(log.Lines().size(), 2u);

	log.Clear();
	v->Select(-1, false);
	EXPECT_EQ(log.Lines(), (Lines{"select -1", "changed"}));
	EXPECT_EQ(v->current, -1);

	// Single-select: SelectNone clears only the current row's flag.
	v->Select(1, false);
	v->SelectNone();
	EXPECT_EQ(v->current, 1);
	EXPECT_FALSE(v->items[1]->selected);
	EXPECT_EQ(v->FirstSelected(), 1);
	EXPECT_EQ(v->SelectCount(), 0u);

	// Jump: first row beginning with the text, case ignored; no event.
	v->AddItem("Bravo", nullptr, false);
	log.Clear();
	EXPECT_TRUE(v->Jump("BR"));
	EXPECT_EQ(v->current, 2);
	EXPECT_FALSE(v->Jump("zz"));
	EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ListBoxTest, RefusedRemovalKeepsTheRowAndEmptyLeavesIt)
{
	EventLog log;
	YListBox list(YRect(0, 0, 200, 100), "L", &log, B_FOLLOW_NONE);
	YValidListBox* v = list.itemView;
	v->AddColumn("Name", 100, true);
	int a, b, c;
	v->AddItem("a", &a, false);
	v->AddItem("b", &b, false);
	v->AddItem("c", &c, false);
	log.refuse = &b;
	log.Clear();
	EXPECT_FALSE(v->RemoveItem(1, false));
	EXPECT_EQ(v->CountItems(), 3);
	EXPECT_TRUE(v->RemoveItem(2, false));
	EXPECT_EQ(log.Lines(), (Lines{"delete 1", "delete 2", "deleted 2"}));
	v->Empty();
	ASSERT_EQ(v->CountItems(), 1);
	EXPECT_EQ(v->items[0]->data, &b);
	// current survives removals.
	EXPECT_EQ(v->current, 0);
}

TEST_F(ListBoxTest, NumberColumnWidensAt100And1000RowsAndNeverShrinks)
{
	YListBox list(YRect(0, 0, 200, 100), "L", nullptr, B_FOLLOW_NONE);
	YValidListBox* v = list.itemView;
	v->AddColumn("Name", 100, true);
	EXPECT_EQ(v->columnsWidth, 117u);
	Fill(&list, 99);
	EXPECT_EQ(v->numberWidth, 17u);
	Fill(&list, 1);
	EXPECT_EQ(v->numberWidth, 27u);
	EXPECT_EQ(v->columnsWidth, 127u);
	Fill(&list, 899);
	EXPECT_EQ(v->numberWidth, 27u);
	Fill(&list, 1);
	EXPECT_EQ(v->numberWidth, 37u);
	for (int i = 0; i < 950; i++)
		v->RemoveItem(0, false);
	EXPECT_EQ(v->numberWidth, 37u);
}

TEST_F(ListBoxTest, ResizeFitsTheOnlyColumnToTheWidth)
{
	YListBox list(YRect(0, 0, 200, 100), "L", nullptr, B_FOLLOW_NONE);
	list.itemView->AddColumn("Name", 50, true);
	list.ResizeTo(300, 150);
	EXPECT_EQ(list.itemView->columns[0].width, 300 - 17 - 17);
	list.itemView->showNumbers = false;
	list.ResizeTo(250, 150);
	EXPECT_EQ(list.itemView->columns[0].width, 250 - 17);
}

TEST_F(ListBoxTest, BisectionKeepsAscendingAndPutsEqualRowsFirst)
{
	RecordList list(nullptr);
	YValidListBox* v = list.itemView;
	v->AddColumn("Name", 100, true);
	v->sortColumn = 2;
	std::vector<Record> records = {{"m", 1}, {"c", 2}, {"x", 3}, {"c", 4}, {"a", 5}, {"C", 6}};
	for (Record& r : records)
		v->AddItem(r.name.c_str(), &r, false);
	EXPECT_EQ(Keys(v, 2), (Lines{"a", "c", "c", "c", "m", "x"}));
	// The last "c" came first among its equals, then the one before it.
	EXPECT_EQ(((Record*)v->items[1]->data)->number, 6);
	EXPECT_EQ(((Record*)v->items[2]->data)->number, 4);
	EXPECT_EQ(((Record*)v->items[3]->data)->number, 2);
}

// Filling in one step leaves the rows as adding them one by one does, for
// unsorted lists and for every kind of sorted one (equal rows, rows already
// there), and a refill after Clear starts from unselected rows.
TEST_F(ListBoxTest, AddItemsLeavesTheRowsAsAddingThemOneByOne)
{
	std::vector<Record> old = SomeRecords(9, 3), fresh = SomeRecords(40, 4);
	struct Case {
		int column;
		bool sortable, descending;
	} cases[] = {{-1, false, false}, {0, true, false}, {1, true, true},
	             {2, false, false},  {2, false, true}, {1, false, false}};
	for (const Case& c : cases) {
		RecordList one(nullptr), bulk(nullptr);
		for (RecordList* list : {&one, &bulk}) {
			YValidListBox* v = list->itemView;
			v->AddColumn("Name", 100, true);
			v->sortColumn = c.column;
			v->sortable = c.sortable;
			v->sortDescending = c.descending;
			for (Record& r : old)
				v->AddItem(r.name.c_str(), &r, false);
		}
		for (Record& r : fresh)
			one.itemView->AddItem(r.name.c_str(), &r, false);
		std::vector<void*> data;
		for (Record& r : fresh)
			data.push_back(&r);
		bulk.itemView->AddItems(data,
		                        [&](size_t i, YString& text) { text = fresh[i].name.c_str(); });
		ASSERT_EQ(one.itemView->CountItems(), bulk.itemView->CountItems());
		for (int32 i = 0; i < one.itemView->CountItems(); i++) {
			EXPECT_EQ(one.itemView->items[i]->data, bulk.itemView->items[i]->data)
			    << c.column << " " << c.sortable << " " << c.descending << " row " << i;
			EXPECT_EQ(one.itemView->items[i]->text, bulk.itemView->items[i]->text);
		}
		EXPECT_EQ(one.itemView->current, bulk.itemView->current);
		EXPECT_EQ(one.itemView->numberWidth, bulk.itemView->numberWidth);
	}

	RecordList list(nullptr);
	YValidListBox* v = list.itemView;
	v->AddColumn("Name", 100, true);
	v->multiSelect = true;
	for (Record& r : old)
		v->AddItem(r.name.c_str(), &r, false);
	v->SelectAll();
	v->Clear();
	EXPECT_EQ(v->CountItems(), 0);
	std::vector<void*> two = {&fresh[0], &fresh[1]};
	v->AddItems(two, [](size_t i, YString& text) { text = i == 0 ? "first" : "second"; });
	ASSERT_EQ(v->CountItems(), 2);
	EXPECT_EQ(Lines({v->items[0]->text.String(), v->items[1]->text.String()}),
	          (Lines{"first", "second"}));
	EXPECT_EQ(v->items[1]->data, &fresh[1]);
	EXPECT_EQ(v->SelectCount(), 0u);
}

TEST_F(ListBoxTest, SpliceMovesOnlyTheChangedRowsAndSelectAloneLeavesOneRowSelected)
{
	std::vector<Record> records = SomeRecords(12, 5);
	RecordList list(nullptr);
	YValidListBox* v = list.itemView;
	v->AddColumn("Name", 100, true);
	v->multiSelect = true;
	auto texts = [&] { return RowTexts(v); };
	auto selected = [&] { return SelectedRows(v); };
	for (int i = 0; i < 6; i++)
		v->AddItem(("row " + std::to_string(i)).c_str(), &records[i], false);

	// Two rows selected one after the other, then all: one is left.
	v->Select(2, false);
	v->Select(5, false);
	v->SelectAlone(0, false);
	EXPECT_EQ(selected(), (std::vector<int>{0}));
	v->SelectAll();
	v->SelectAlone(3, false);
	EXPECT_EQ(selected(), (std::vector<int>{3}));
	EXPECT_EQ(v->current, 3);

	// Rows 1 and 4 go, two come before the remaining row 0 and one at the
	// end: the current row is the same row, still selected.
	unsigned long long changes = v->ContentChanges();
	std::vector<std::pair<uint32_t, void*>> put = {
	    {0, &records[6]}, {0, &records[7]}, {4, &records[8]}};
	const char* const names[] = {"new a", "new b", "new c"};
	v->Splice({1, 4}, put, [&](size_t i, YString& text) { text = names[i]; });
	EXPECT_EQ(texts(), (Lines{"new a", "new b", "row 0", "row 2", "row 3", "row 5", "new c"}));
	EXPECT_EQ(v->items[6]->data, &records[8]);
	EXPECT_EQ(v->current, 4);
	EXPECT_EQ(selected(), (std::vector<int>{4}));
	EXPECT_NE(v->ContentChanges(), changes);
	v->SelectAlone(0, false);
	EXPECT_EQ(selected(), (std::vector<int>{0}));

	// A second row selected, and the current one gone: the row now in its
	// place is current and the other stays selected, until SelectAlone.
	v->Select(5, false);
	v->Splice({5}, {}, [](size_t, YString&) {});
	EXPECT_EQ(texts(), (Lines{"new a", "new b", "row 0", "row 2", "row 3", "new c"}));
	EXPECT_EQ(v->current, 5);
	EXPECT_EQ(selected(), (std::vector<int>{0}));
	v->SelectAlone(1, false);
	EXPECT_EQ(selected(), (std::vector<int>{1}));
}

// A list rebuilt by sorted inserts shows the same order as the same rows
// sorted by a header click, for every kind of column and both directions,
// whether the list's order comes from header clicks or from its owner.
TEST_F(ListBoxTest, InsertsLandWhereTheClickSortPutsThem)
{
	std::vector<Record> records = SomeRecords(300, 7);
	for (bool sortable : {true, false}) {
		for (int column = 0; column < 4; column++) {
			for (bool descending : {false, true}) {
				SCOPED_TRACE(std::string(sortable ? "sortable" : "kept sorted") + " column " +
				             std::to_string(column) + (descending ? " down" : " up"));
				RecordList sorted(nullptr), built(nullptr);
				for (RecordList* l : {&sorted, &built}) {
					for (int c = 0; c < 4; c++)
						l->itemView->AddColumn("c", 40, true);
					l->itemView->sortable = sortable;
				}
				for (Record& r : records)
					sorted.itemView->AddItem(r.name.c_str(), &r, false);
				sorted.itemView->sortColumn = column;
				sorted.itemView->sortDescending = descending;
				sorted.itemView->UpdateSort(false);

				built.itemView->sortColumn = column;
				built.itemView->sortDescending = descending;
				for (Record& r : records)
					built.itemView->AddItem(r.name.c_str(), &r, false);
				EXPECT_EQ(Keys(built.itemView, column), Keys(sorted.itemView, column));
			}
		}
	}
}

// A header-sorted list reads the compare as "sorts after": such a column
// sorts ascending, a "smaller" column descending.
TEST_F(ListBoxTest, ClickSortedListsReadTheCompareAsSortsAfter)
{
	std::vector<Record> records = {{"b", 1}, {"C", 3}, {"a", 2}};
	RecordList list(nullptr);
	YValidListBox* v = list.itemView;
	v->AddColumn("Name", 100, true);
	v->sortable = true;
	for (Record& r : records)
		v->AddItem(r.name.c_str(), &r, false);
	v->sortColumn = 0;
	v->UpdateSort(false);
	EXPECT_EQ(Keys(v, 0), (Lines{"a", "b", "c"}));
	v->sortDescending = true;
	v->UpdateSort(false);
	EXPECT_EQ(Keys(v, 0), (Lines{"c", "b", "a"}));
	v->sortColumn = 1;
	v->sortDescending = false;
	v->UpdateSort(false);
	EXPECT_EQ(Keys(v, 1), (Lines{"3", "2", "1"}));
}

TEST_F(ListBoxTest, ClickSortIsStableAndReverseOnlyReverses)
{
	std::vector<Record> records = SomeRecords(2000, 11);
	RecordList list(nullptr);
	YValidListBox* v = list.itemView;
	v->AddColumn("Name", 100, true);
	v->AddColumn("Number", 100, true);
	for (Record& r : records)
		v->AddItem(r.name.c_str(), &r, false);
	v->sortColumn = 1;
	v->UpdateSort(false);
	for (size_t i = 1; i < v->items.size(); i++) {
		const Record* a = (const Record*)v->items[i - 1]->data;
		const Record* b = (const Record*)v->items[i]->data;
		ASSERT_LE(a->number, b->number);
		if (a->number == b->number) {
			ASSERT_LT(a, b) << "equal rows keep their order";
		}
	}
	v->sortDescending = true;
	v->UpdateSort(false);
	EXPECT_EQ(((Record*)v->items.front()->data)->number, 4);
	EXPECT_EQ(((Record*)v->items.back()->data)->number, 0);
	const void* first = v->items.front()->data;
	v->UpdateSort(true);
	EXPECT_EQ(v->items.back()->data, first);

	// A one-row list is left alone.
	RecordList one(nullptr);
	one.itemView->AddColumn("Name", 100, true);
	one.itemView->AddItem("x", &records[0], false);
	one.itemView->sortColumn = 0;
	one.itemView->UpdateSort(false);
	EXPECT_EQ(one.itemView->items[0]->data, &records[0]);
}

// #pragma mark - drawing

TEST_F(ListBoxTest, RowsAndHeaderDrawInTheirColours)
{
	EventLog log;
	RecordList* list = new RecordList(&log);
	list->itemView->AddColumn("Name", 100, true);
	list->itemView->AddColumn("Number", 60, true);
	std::vector<Record> records = {{"alpha", 1}, {"beta", 2}, {"gamma", 3}};
	for (Record& r : records)
		list->itemView->AddItem(r.name.c_str(), &r, false);
	list->itemView->sortColumn = 1;
	ListWindow w(list);
	w.Locked([&] {
		list->itemView->MakeFocus(true);
		list->ReDraw();
		return 0;
	});
	widget_test::Shot(w.window, "listbox_rows");

	auto pixel = [&](float x, float y) {
		BPoint p = w.InWindow(BPoint(x, y));
		return ScreenPixel(w.window, (int32)p.x, (int32)p.y);
	};
	// Row 0 is selected in the focused list; row 1 is odd, row 2 even.
	EXPECT_EQ(pixel(150, 2), RGB(255, 227, 118));
	EXPECT_EQ(pixel(150, 18 + 2), RGB(245, 245, 245));
	EXPECT_EQ(pixel(150, 36 + 2), RGB(255, 255, 255));
	// Below the rows: white.
	EXPECT_EQ(pixel(150, 100), RGB(255, 255, 255));
	// Row numbers in grey.
	int32 grey = 0;
	for (float x = 0; x < 17; x++)
		for (float y = 18; y < 36; y++)
			grey += pixel(x, y) == RGB(128, 128, 128);
	EXPECT_GT(grey, 0);

	// The unfocused selection is grey.
	w.Locked([&] {
		list->itemView->MakeFocus(false);
		return 0;
	});
	w.Settle();
	w.Locked([&] {
		w.window->UpdateIfNeeded();
		return 0;
	});
	EXPECT_EQ(pixel(150, 2), RGB(210, 210, 210));

	// Header: bevel, separators and the sort mark of column 1.
	BPoint h = w.Locked([&] {
		return list->itemView->header->ConvertToScreen(B_ORIGIN) - w.window->Frame().LeftTop();
	});
	auto head = [&](int32 x, int32 y) {
		return ScreenPixel(w.window, (int32)h.x + x, (int32)h.y + y);
	};
	EXPECT_EQ(head(0, 0), RGB(153, 153, 153));
	EXPECT_EQ(head(5, 1), RGB(239, 239, 239));
	EXPECT_EQ(head(5, 15), RGB(153, 153, 153));
	EXPECT_EQ(head(5, 14), RGB(185, 185, 185));
	EXPECT_EQ(head(20, 5), RGB(153, 153, 153)); // after the number column
	EXPECT_EQ(head(21, 5), RGB(239, 239, 239));
	// Sort mark: origin (x + width - 15, 6) with x = 3 + 17 + 100, a
	// triangle pointing down: 9 pixels wide on top, 1 at the bottom.
	int32 ox = 120 + 60 - 15;
	EXPECT_EQ(head(ox, 6), RGB(175, 175, 175));
	EXPECT_EQ(head(ox + 8, 6), RGB(175, 175, 175));
	EXPECT_EQ(head(ox + 4, 10), RGB(175, 175, 175));
	EXPECT_NE(head(ox + 3, 10), RGB(175, 175, 175));
}

TEST_F(ListBoxTest, HundredthRowRedrawsTheHeaderWithTheWiderNumberColumn)
{
	YListBox* list = new YListBox(YRect(10, 10, 300, 200), "L", nullptr, B_FOLLOW_NONE);
	list->itemView->AddColumn("Name", 100, true);
	Fill(list, 99);
	ListWindow w(list);
	BPoint h = w.Locked([&] {
		return list->itemView->header->ConvertToScreen(B_ORIGIN) - w.window->Frame().LeftTop();
	});
	EXPECT_EQ(ScreenPixel(w.window, (int32)h.x + 20, (int32)h.y + 5), RGB(153, 153, 153));
	w.Locked([&] {
		list->itemView->AddItem("last", nullptr, true);
		return 0;
	});
	w.Settle();
	w.Locked([&] {
		w.window->UpdateIfNeeded();
		return 0;
	});
	EXPECT_EQ(ScreenPixel(w.window, (int32)h.x + 30, (int32)h.y + 5), RGB(153, 153, 153));
	EXPECT_EQ(ScreenPixel(w.window, (int32)h.x + 20, (int32)h.y + 5), RGB(216, 216, 216));
}

// #pragma mark - mouse

TEST_F(ListBoxTest, PlainCommandAndShiftClicksWithDeferredDecisions)
{
	EventLog log;
	YListBox* list = new YListBox(YRect(10, 10, 300, 200), "L", &log, B_FOLLOW_NONE);
	list->itemView->AddColumn("Name", 200, true);
	list->itemView->multiSelect = true;
	Fill(list, 8);
	ListWindow w(list);

	Click(w.Row(1));
	w.Settle();
	EXPECT_EQ(w.Selected(), (std::vector<int>{1}));
	Server()->InputModifiers(B_SHIFT_KEY);
	Click(w.Row(4));
	Server()->InputModifiers(0);
	w.Settle();
	EXPECT_EQ(w.Selected(), (std::vector<int>{1, 2, 3, 4}));
	EXPECT_EQ(w.Current(), 1);

	// A plain press on a selected row keeps the selection until release.
	Press(w.Row(3));
	w.Settle();
	EXPECT_EQ(w.Selected(), (std::vector<int>{1, 2, 3, 4}));
	Release();
	w.Settle();
	EXPECT_EQ(w.Selected(), (std::vector<int>{3}));
	EXPECT_EQ(w.Current(), 3);

	// Command-click: an unselected row at once, a selected one on release.
	Server()->InputModifiers(B_COMMAND_KEY);
	Click(w.Row(6));
	w.Settle();
	EXPECT_EQ(w.Selected(), (std::vector<int>{3, 6}));
	EXPECT_EQ(w.Current(), 6);
	Click(w.Row(3, 150)); // more than 10 pixels from the last press
	w.Settle();
	Server()->InputModifiers(0);
	EXPECT_EQ(w.Selected(), (std::vector<int>{6}));
	EXPECT_EQ(w.Current(), 3);

	// Command and Shift together change nothing.
	Server()->InputModifiers(B_COMMAND_KEY | B_SHIFT_KEY);
	Click(w.Row(0));
	w.Settle();
	Server()->InputModifiers(0);
	EXPECT_EQ(w.Selected(), (std::vector<int>{6}));

	// A plain press below the last row does nothing.
	log.Clear();
	Click(w.Row(9, 100));
	w.Settle();
	EXPECT_EQ(w.Selected(), (std::vector<int>{6}));
	EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ListBoxTest, DoubleClickNeedsTheCurrentRowWithinHalfASecondAndTenPixels)
{
	EventLog log;
	YListBox* list = new YListBox(YRect(10, 10, 300, 200), "L", &log, B_FOLLOW_NONE);
	list->itemView->AddColumn("Name", 200, true);
	Fill(list, 8);
	ListWindow w(list);

	Click(w.Row(2));
	Click(w.Row(2));
	Click(w.Row(2)); // counts as a first press again
	w.Settle();
	EXPECT_EQ(log.Count("dclick 2"), 1);

	// The second press on another row within 10 pixels: a click on it.
	snooze(600000);
	log.Clear();
	Click(w.Row(2, 40, 17));
	Click(w.Row(3, 40, 1));
	w.Settle();
	EXPECT_EQ(log.Count("dclick 2") + log.Count("dclick 3"), 0);
	EXPECT_EQ(w.Current(), 3);

	// Too slow, or too far apart.
	log.Clear();
	Click(w.Row(5));
	w.Settle();
	snooze(600000);
	Click(w.Row(5));
	Click(w.Row(5, 60));
	w.Settle();
	EXPECT_EQ(log.Count("dclick 5"), 0);
	Click(w.Row(5, 60));
	w.Settle();
	EXPECT_EQ(log.Count("dclick 5"), 1);
}

TEST_F(ListBoxTest, RightClickSelectsOnlyWhenNothingIsSelected)
{
	EventLog log;
	YListBox* list = new YListBox(YRect(10, 10, 300, 200), "L", &log, B_FOLLOW_NONE);
	list->itemView->AddColumn("Name", 200, true);
	list->itemView->multiSelect = true;
	Fill(list, 8);
	ListWindow w(list);

	Click(w.Row(4), B_SECONDARY_MOUSE_BUTTON);
	w.Settle();
	EXPECT_EQ(w.Selected(), (std::vector<int>{0}));
	EXPECT_EQ(log.Count("right"), 1);

	w.Locked([&] {
		list->itemView->SelectNone();
		return 0;
	});
	log.Clear();
	Click(w.Row(5), B_SECONDARY_MOUSE_BUTTON);
	w.Settle();
	EXPECT_EQ(w.Selected(), (std::vector<int>{5}));
	EXPECT_EQ(log.Lines(), (Lines{"select 5", "changed", "right"}));
}

// #pragma mark - keys

TEST_F(ListBoxTest, KeysMoveThroughTheListAndPageByTheVisibleHeight)
{
	EventLog log;
	YListBox* list = new YListBox(YRect(10, 10, 300, 200), "L", &log, B_FOLLOW_NONE);
	list->itemView->AddColumn("Name", 200, true);
	Fill(list, 50);
	ListWindow w(list);
	Click(w.Row(0));
	w.Settle();
	// 187 - 15 = 172 pixels show 9 whole rows.
	int page = 9;
	auto key = [&](char k, int expected, const char* what) {
		KeyByte(k);
		w.Settle();
		EXPECT_EQ(w.Current(), expected) << what;
		EXPECT_EQ(w.Selected(), (std::vector<int>{expected})) << what;
		// The current row is in view.
		w.Locked([&] {
			EXPECT_TRUE(list->itemView->IsShowable((uint)expected)) << what;
			return 0;
		});
	};
	key(B_DOWN_ARROW, 1, "down");
	key(B_UP_ARROW, 0, "up");
	key(B_UP_ARROW, 0, "up at the top");
	key(B_PAGE_DOWN, page, "page down");
	key(B_PAGE_DOWN, 2 * page, "page down again");
	key(B_END, 49, "end");
	key(B_DOWN_ARROW, 49, "down at the end");
	key(B_PAGE_UP, 49 - page, "page up on a scrolled list");
	key(B_PAGE_UP, 49 - 2 * page, "page up again");
	key(B_HOME, 0, "home");
	EXPECT_EQ(w.Locked([&] { return list->scrollView->ScrollBar(B_VERTICAL)->Value(); }), 0);

	// Command-A in a single-select list does nothing; in a multi-select
	// list it selects every row.
	Key("a", B_COMMAND_KEY);
	w.Settle();
	EXPECT_EQ(w.Selected().size(), 1u);
	w.Locked([&] {
		list->itemView->multiSelect = true;
		return 0;
	});
	Key("a", B_COMMAND_KEY);
	w.Settle();
	EXPECT_EQ(w.Selected().size(), 50u);
}

TEST_F(ListBoxTest, TypingJumpsToTheFirstRowBeginningWithTheLetters)
{
	YListBox* list = new YListBox(YRect(10, 10, 300, 200), "L", nullptr, B_FOLLOW_NONE);
	list->itemView->AddColumn("Name", 200, true);
	for (const char* t : {"Alpha", "beta", "Bravo", "charlie", "Brown"})
		list->itemView->AddItem(t, nullptr, false);
	ListWindow w(list);
	Click(w.Row(0));
	w.Settle();
	Key("B");
	w.Settle();
	EXPECT_EQ(w.Current(), 1);
	Key("r");
	w.Settle();
	EXPECT_EQ(w.Current(), 2);
	EXPECT_EQ(w.Selected(), (std::vector<int>{2}));
	Key("o");
	w.Settle();
	EXPECT_EQ(w.Current(), 4);
	// After a pause the letters start again.
	snooze(1100000);
	Key("c");
	w.Settle();
	EXPECT_EQ(w.Current(), 3);
}

TEST_F(ListBoxTest, DeleteRemovesEverySelectedRowUnlessTheHandlerRefuses)
{
	EventLog log;
	YListBox* list = new YListBox(YRect(10, 10, 300, 200), "L", &log, B_FOLLOW_NONE);
	list->itemView->AddColumn("Name", 200, true);
	list->itemView->multiSelect = true;
	list->itemView->editable = true;
	Fill(list, 8);
	ListWindow w(list);
	Click(w.Row(2));
	Server()->InputModifiers(B_COMMAND_KEY);
	Click(w.Row(3, 100));
	Click(w.Row(5));
	Server()->InputModifiers(0);
	w.Settle();
	ASSERT_EQ(w.Selected(), (std::vector<int>{2, 3, 5}));
	log.refuse = (void*)(intptr_t)4; // the data of row 3
	log.Clear();
	KeyByte(B_DELETE);
	w.Settle();
	EXPECT_EQ(log.Lines(),
	          (Lines{"delete 2", "delete 2", "delete 4", "deleted 2", "deleted 4", "changed"}));
	EXPECT_EQ(w.Texts(), (Lines{"row 0", "row 1", "row 3", "row 4", "row 6", "row 7"}));

	// Not editable: Delete does nothing.
	w.Locked([&] {
		list->itemView->editable = false;
		list->itemView->SelectAll();
		return 0;
	});
	KeyByte(B_DELETE);
	w.Settle();
	EXPECT_EQ(w.Texts().size(), 6u);
}

// #pragma mark - reordering

TEST_F(ListBoxTest, DraggingABlockUpStopsAtTheTopWithOneMovePerRow)
{
	EventLog log;
	YListBox* list = new YListBox(YRect(10, 10, 300, 200), "L", &log, B_FOLLOW_NONE);
	list->itemView->AddColumn("Name", 200, true);
	list->itemView->multiSelect = true;
	list->itemView->editable = true;
	Fill(list, 8);
	ListWindow w(list);
	Click(w.Row(4));
	Server()->InputModifiers(B_SHIFT_KEY);
	Click(w.Row(2));
	Server()->InputModifiers(0);
	w.Settle();
	ASSERT_EQ(w.Selected(), (std::vector<int>{2, 3, 4}));
	log.Clear();
	Press(w.Row(3, 100));
	MoveMouse(w.Row(0, 100));
	MoveMouse(w.Row(0, 100, 3));
	Release();
	w.Settle();
	EXPECT_EQ(log.Lines(), (Lines{"move 2 0", "move 3 1", "move 4 2"}));
	EXPECT_EQ(w.Texts(),
	          (Lines{"row 2", "row 3", "row 4", "row 0", "row 1", "row 5", "row 6", "row 7"}));
	EXPECT_EQ(w.Selected(), (std::vector<int>{0, 1, 2}));

	// Scattered rows move down, the others keep their order; the reports
	// come from the last row upwards.
	w.Locked([&] {
		list->itemView->SelectNone();
		list->itemView->items[0]->selected = true;
		list->itemView->items[3]->selected = true;
		list->itemView->current = 3;
		return 0;
	});
	log.Clear();
	Press(w.Row(3, 120));
	MoveMouse(w.Row(5, 120));
	Release();
	w.Settle();
	EXPECT_EQ(log.Lines(), (Lines{"move 3 5", "move 0 2"}));
	EXPECT_EQ(w.Texts(),
	          (Lines{"row 3", "row 4", "row 2", "row 1", "row 5", "row 0", "row 6", "row 7"}));
}

TEST_F(ListBoxTest, ReorderingScrollsTheListNearItsEdges)
{
	YListBox* list = new YListBox(YRect(10, 10, 300, 200), "L", nullptr, B_FOLLOW_NONE);
	list->itemView->AddColumn("Name", 200, true);
	list->itemView->editable = true;
	Fill(list, 40);
	ListWindow w(list);
	auto value = [&] {
		return w.Locked([&] { return list->scrollView->ScrollBar(B_VERTICAL)->Value(); });
	};
	Press(w.Row(0));
	// Near the bottom edge of the visible rows: one row further each move.
	BPoint bottom = ScreenPoint(list->itemView, BPoint(40, 170));
	MoveMouse(bottom);
	w.Settle();
	EXPECT_EQ(value(), 18);
	MoveMouse(bottom + BPoint(0, 5)); // the list moved up by a row meanwhile
	w.Settle();
	EXPECT_EQ(value(), 36);
	// Near the top: back up.
	MoveMouse(ScreenPoint(list->itemView, BPoint(40, 37)));
	w.Settle();
	EXPECT_EQ(value(), 18);
	Release();
	w.Settle();
}

// #pragma mark - header

TEST_F(ListBoxTest, HeaderClicksSortReverseAndResortEditableLists)
{
	std::vector<Record> records = {{"b", 3}, {"c", 1}, {"a", 2}, {"a", 1}};
	RecordList* list = new RecordList(nullptr);
	list->itemView->AddColumn("Name", 100, true);
	list->itemView->AddColumn("Number", 80, true);
	list->itemView->sortable = true;
	for (Record& r : records)
		list->itemView->AddItem(r.name.c_str(), &r, false);
	ListWindow w(list);
	BPoint name = ScreenPoint(list->itemView->header, BPoint(60, 7));
	BPoint number = ScreenPoint(list->itemView->header, BPoint(160, 7));
	auto numbers = [&] {
		return w.Locked([&] {
			std::vector<int> n;
			for (YListBoxItem* item : list->itemView->items)
				n.push_back(((Record*)item->data)->number);
			return n;
		});
	};
	// "Number" answers "smaller": the first click puts the largest first.
	Click(number);
	w.Settle();
	EXPECT_EQ(numbers(), (std::vector<int>{3, 2, 1, 1}));
	EXPECT_EQ(w.Texts(), (Lines{"b", "a", "c", "a"}));
	EXPECT_EQ(w.Locked([&] { return list->itemView->sortColumn; }), 1);
	snooze(600000); // no double click
	Click(number);
	w.Settle();
	// Reversed, not sorted again: the equal rows change places too.
	EXPECT_EQ(numbers(), (std::vector<int>{1, 1, 2, 3}));
	EXPECT_EQ(w.Texts(), (Lines{"a", "c", "a", "b"}));
	EXPECT_TRUE(w.Locked([&] { return list->itemView->sortDescending; }));
	widget_test::Shot(w.window, "listbox_sorted_descending");
	// "Name" answers "sorts after": ascending at the first click.
	snooze(600000);
	Click(name);
	w.Settle();
	EXPECT_EQ(w.Texts(), (Lines{"a", "a", "b", "c"}));
	EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 3, 1}));
	EXPECT_FALSE(w.Locked([&] { return list->itemView->sortDescending; }));

	// An editable list sorts again on the second click (stable).
	w.Locked([&] {
		list->itemView->editable = true;
		return 0;
	});
	snooze(600000);
	Click(name);
	w.Settle();
	EXPECT_EQ(w.Texts(), (Lines{"c", "b", "a", "a"}));
	EXPECT_EQ(numbers(), (std::vector<int>{1, 3, 1, 2}));
}

TEST_F(ListBoxTest, HeaderEdgesResizeDownTo16PixelsAndFitOnDoubleClick)
{
	YListBox* list = new YListBox(YRect(10, 10, 360, 200), "L", nullptr, B_FOLLOW_NONE);
	list->itemView->AddColumn("Name", 100, true);
	list->itemView->AddColumn("Fixed", 60, false);
	list->itemView->AddItem("a rather long text in the first column", nullptr, false);
	list->itemView->AddItem("short", nullptr, false);
	ListWindow w(list);
	auto width = [&](int c) {
		return w.Locked([&] { return (int)list->itemView->columns[c].width; });
	};
	// The edge of column 0 lies at 3 + 17 + 100.
	Press(ScreenPoint(list->itemView->header, BPoint(122, 7)));
	for (int x = 121; x >= 0; x--)
		MoveMouse(ScreenPoint(list->itemView->header, BPoint((float)x, 7)));
	Release();
	w.Settle();
	EXPECT_EQ(width(0), 16);
	// Wider again to the right.
	Press(ScreenPoint(list->itemView->header, BPoint(36, 7)));
	MoveMouse(ScreenPoint(list->itemView->header, BPoint(76, 7)));
	Release();
	w.Settle();
	EXPECT_EQ(width(0), 56);
	// The edge of a fixed column does not resize.
	Press(ScreenPoint(list->itemView->header, BPoint(136, 7)));
	MoveMouse(ScreenPoint(list->itemView->header, BPoint(176, 7)));
	Release();
	w.Settle();
	EXPECT_EQ(width(1), 60);
	EXPECT_EQ(width(0), 56);

	// Double click on the edge: the longest cell plus 5.
	float longest = w.Locked(
	    [&] { return list->itemView->StringWidth("a rather long text in the first column"); });
	snooze(600000);
	BPoint edge = ScreenPoint(list->itemView->header, BPoint(76, 7));
	Click(edge);
	Click(edge);
	w.Settle();
	EXPECT_EQ(width(0), (int)(longest + 5));
	EXPECT_EQ(w.Locked([&] { return list->itemView->columnsWidth; }), (uint32)(17 + width(0) + 60));
	// Never narrower than it was.
	w.Locked([&] {
		list->itemView->columns[0].width = 400;
		list->itemView->UpdateColumns();
		return 0;
	});
	snooze(600000);
	edge = ScreenPoint(list->itemView->header, BPoint(420, 7));
	Click(edge);
	Click(edge);
	w.Settle();
	EXPECT_EQ(width(0), 400);
}

// #pragma mark - drag and drop

TEST_F(ListBoxTest, RowsDragToAnotherListWithTheSourceNameAndTheDropPoint)
{
	RecordList* source = new RecordList(nullptr, "JBX_SOURCE");
	RecordList* target = new RecordList(nullptr, "JBX_TARGET");
	for (RecordList* l : {source, target})
		l->itemView->AddColumn("Name", 200, true);
	source->itemView->SetDND(true);
	target->itemView->SetDNDReceive(true);
	std::vector<Record> records = SomeRecords(5, 3);
	for (Record& r : records)
		source->itemView->AddItem(r.name.c_str(), &r, false);
	ListWindow from(source, BRect(100, 100, 449, 399));
	ListWindow to(target, BRect(500, 100, 849, 399));

	Press(from.Row(2));
	MoveMouse(from.Row(2, 50));
	from.Settle();
	BRect image;
	ASSERT_TRUE(WaitFor([&] { return Server()->IsDragging(); }));
	// No skin: a plain outline of the selected row.
	ASSERT_TRUE(Server()->DragImageFrame(&image));
	EXPECT_EQ(image.IntegerHeight() + 1, 18);
	BPoint drop = to.Row(1, 30, 4);
	MoveMouse(drop);
	Release();
	to.Settle();
	ASSERT_TRUE(WaitFor([&] { return to.Locked([&] { return target->drops.size(); }) == 1; }));
	RecordList::Drop d = to.Locked([&] { return target->drops[0]; });
	EXPECT_EQ(d.text, "JBX_SOURCE");
	EXPECT_EQ(d.x, 30);
	EXPECT_EQ(d.y, 18 + 4);
	EXPECT_FALSE(Server()->IsDragging());

	// Several selected rows go together: the press on one of them starts
	// the drag, and the release elsewhere leaves the selection alone.
	from.Locked([&] {
		source->itemView->multiSelect = true;
		return 0;
	});
	snooze(600000);
	Click(from.Row(1));
	Server()->InputModifiers(B_SHIFT_KEY);
	Click(from.Row(3));
	Server()->InputModifiers(0);
	from.Settle();
	Press(from.Row(2, 60));
	MoveMouse(from.Row(2, 70));
	from.Settle();
	MoveMouse(drop);
	Release();
	to.Settle();
	from.Settle();
	ASSERT_TRUE(WaitFor([&] { return to.Locked([&] { return target->drops.size(); }) == 2; }));
	EXPECT_EQ(from.Selected(), (std::vector<int>{1, 2, 3}));

	// A list that does not receive ignores drops.
	to.Locked([&] {
		target->itemView->SetDNDReceive(false);
		return 0;
	});
	Press(from.Row(3));
	MoveMouse(from.Row(3, 50));
	from.Settle();
	MoveMouse(drop);
	Release();
	to.Settle();
	from.Settle();
	EXPECT_EQ(to.Locked([&] { return target->drops.size(); }), 2u);
}

TEST_F(ListBoxTest, TheDragCarriesTheSkinImageWhenThereIsOne)
{
	cantobox_test::TempHome home;
	std::unique_ptr<JBXOptions> options(new JBXOptions("/opt/cantobox/cantobox"));
	options->SetStrValue("ShareDir", YString(CANTOBOX_SOURCE_DIR "/share/jbx/"));
	testing::internal::CaptureStdout();
	std::unique_ptr<JBXSkin> skin(new JBXSkin());
	testing::internal::GetCapturedStdout();
	auto found = skin->images.find(YString("dnd_icon"));
	ASSERT_TRUE(found != skin->images.end() && found->second != nullptr);
	BRect icon = found->second->Bounds();
	RecordList* source = new RecordList(nullptr, "JBX_SOURCE");
	source->itemView->AddColumn("Name", 200, true);
	source->itemView->SetDND(true);
	std::vector<Record> records = SomeRecords(5, 3);
	for (Record& r : records)
		source->itemView->AddItem(r.name.c_str(), &r, false);
	{
		ListWindow from(source);
		BPoint at = from.Row(1, 50);
		Press(from.Row(1));
		MoveMouse(at);
		from.Settle();
		BRect image;
		ASSERT_TRUE(WaitFor([&] { return Server()->DragImageFrame(&image); }));
		EXPECT_EQ(image.IntegerWidth(), icon.IntegerWidth());
		EXPECT_EQ(image.LeftTop(), at - BPoint(icon.Width() - 7, icon.Height() - 7));
		Release();
		from.Settle();
	}
	skin.reset();
	options.reset();
	_opt = nullptr;
}

// #pragma mark - tool tips

TEST_F(ListBoxTest, TheToolTipShowsTheCellUnderThePointer)
{
	RecordList* list = new RecordList(nullptr);
	list->itemView->AddColumn("Name", 100, true);
	list->itemView->AddColumn("Number", 80, true);
	std::vector<Record> records = {{"alpha", 11}, {"beta", 22}};
	for (Record& r : records)
		list->itemView->AddItem(r.name.c_str(), &r, false);
	ListWindow w(list);
	auto tip = [&] { return w.Locked([&] { return std::string(list->ToolTipText()); }); };
	auto shown = [&] {
		YToolTipWin* win = _tooltipwin;
		if (win == nullptr || !win->Lock())
			return std::string("?");
		std::string text = win->text.String();
		win->Unlock();
		return text;
	};
	MoveMouse(w.Row(1, 17 + 100 + 10));
	w.Settle();
	EXPECT_EQ(tip(), "22");
	EXPECT_EQ(shown(), "22");
	MoveMouse(w.Row(0, 17 + 5));
	w.Settle();
	EXPECT_EQ(tip(), "alpha");
	EXPECT_EQ(shown(), "alpha");
	// Over the row numbers the text stays; below the rows it goes.
	MoveMouse(w.Row(0, 5));
	w.Settle();
	EXPECT_EQ(tip(), "alpha");
	MoveMouse(w.Row(5));
	w.Settle();
	EXPECT_EQ(tip(), "");
	EXPECT_EQ(shown(), "");
}

TEST_F(ListBoxTest, HeaderNamesColumnsByTheEdgesLeftOfThePointerAndFollowsScrolling)
{
	std::vector<Record> records = {{"b", 3}, {"c", 1}, {"a", 2}};
	RecordList* list = new RecordList(nullptr);
	list->itemView->AddColumn("Name", 150, true);
	list->itemView->AddColumn("Number", 150, true);
	list->itemView->AddColumn("Other", 150, true);
	list->itemView->sortable = true;
	for (Record& r : records)
		list->itemView->AddItem(r.name.c_str(), &r, false);
	ListWindow w(list);
	auto column = [&] { return w.Locked([&] { return (int)list->itemView->sortColumn; }); };
	// On the number column: column 0.
	Click(ScreenPoint(list->itemView->header, BPoint(8, 7)));
	w.Settle();
	EXPECT_EQ(column(), 0);
	EXPECT_EQ(w.Texts(), (Lines{"a", "b", "c"}));

	// Scrolled to the right, the header draws with the offset and a click
	// names the column under the pointer.
	float max = w.Locked([&] {
		float lo, hi;
		list->scrollView->ScrollBar(B_HORIZONTAL)->GetRange(&lo, &hi);
		list->scrollView->ScrollBar(B_HORIZONTAL)->SetValue(hi);
		return hi;
	});
	// 17 + 450 columns in a 300 pixel wide list: 300 - 14 - 3 = 283 shown.
	EXPECT_EQ(max, 17 + 450 - (float)(302 - 14 - 3));
	w.Settle();
	w.Locked([&] {
		w.window->UpdateIfNeeded();
		return 0;
	});
	EXPECT_EQ(w.Locked([&] { return list->itemView->header->scrollOffset; }), -(int32)max);
	// x = 200 in the header is 200 + max in the columns: "Other" (2).
	snooze(600000);
	Click(ScreenPoint(list->itemView->header, BPoint(200, 7)));
	w.Settle();
	EXPECT_EQ(column(), 2);
	// The platform's select-all message selects every row of a
	// multi-select list.
	w.Locked([&] {
		list->itemView->multiSelect = true;
		return 0;
	});
	w.window->PostMessage(B_SELECT_ALL, list->itemView);
	w.Settle();
	EXPECT_EQ(w.Selected().size(), 3u);
}

// Delete on a large selection asks for and reports every row under the
// index it has when the rows before it are gone, and keeps the refused ones.
TEST_F(ListBoxTest, DeletingManyRowsReportsEachUnderItsShiftedIndex)
{
	class Counter : public YHandler {
	public:
		bool ListBoxDelete(YListBox*, int row, void* data) override
		{
			asked++;
			// The rows before this one that are still there: the kept ones.
			wrongIndex += row != kept;
			bool refuse = (intptr_t)data % 1000 == 0;
			kept += refuse;
			return !refuse;
		}
		void ListBoxDeleted(YListBox*, int row, void* data) override
		{
			reported++;
			rows.push_back(row);
			(void)data;
		}
		int asked = 0, reported = 0, kept = 0, wrongIndex = 0;
		std::vector<int> rows;
	} counter;
	YListBox list(YRect(0, 0, 200, 100), "L", &counter, B_FOLLOW_NONE);
	YValidListBox* v = list.itemView;
	v->AddColumn("Name", 100, true);
	v->multiSelect = true;
	v->editable = true;
	Fill(&list, 100000);
	v->SelectAll();
	const char del[] = {B_DELETE, 0};
	v->KeyDown(del, 1);
	EXPECT_EQ(counter.asked, 100000);
	EXPECT_EQ(counter.reported, 99900);
	EXPECT_EQ(counter.wrongIndex, 0);
	ASSERT_EQ(v->CountItems(), 100);
	for (int i = 0; i < 100; i++)
		EXPECT_EQ((intptr_t)v->items[i]->data, (intptr_t)(i + 1) * 1000);
	// The first row goes at 0; the last removed one, row 99,999, has 99
	// kept rows before it.
	EXPECT_EQ(counter.rows.front(), 0);
	EXPECT_EQ(counter.rows.back(), 99);
}
