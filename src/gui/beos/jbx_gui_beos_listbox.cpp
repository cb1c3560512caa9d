/*
 * Shows and edits a scrolling list of rows under a column header. The owner view holds the header
 * and the scroll view; the inner list holds the row objects, paints them and handles mouse and
 * keys. It asks the owner for cell text, drawing and comparison, and tells the handler about
 * selections, deletions and moves. Selection is a flag on each row, while current is a bare index
 * that can lie outside the rows, so it is checked before a row is read through it. The bulk
 * inserts leave repainting to their caller.
 */
#include "jbx_gui_beos_listbox.h"

#include "jbx_globals.h"
#include "jbx_gui_skin.h"
#include "jbx_utils_splice.h"

#include <AppDefs.h>
#include <Application.h>
#include <Bitmap.h>
#include <Font.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <OS.h>
#include <ScrollView.h>
#include <Window.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

const uint32 kListDragMessage = 'YLDM';
// Times are in microseconds, as system_time() and the "when" field of a message give them: half a
// second here, one second for the type-ahead pause.
const bigtime_t kDoubleClickTime = 500000;
const float kDoubleClickDistance = 10;
const bigtime_t kTypeAheadPause = 1000000;
const float kScrollBarSize = 14;

const rgb_color kFocusSelected = {255, 227, 118, 255};
const rgb_color kSelected = {210, 210, 210, 255};
const rgb_color kOddRow = {245, 245, 245, 255};
const rgb_color kEvenRow = {255, 255, 255, 255};
const rgb_color kNumber = {128, 128, 128, 255};
const rgb_color kHeaderFace = {216, 216, 216, 255};
const rgb_color kHeaderDark = {153, 153, 153, 255};
const rgb_color kHeaderLight = {239, 239, 239, 255};
const rgb_color kHeaderMid = {185, 185, 185, 255};
const rgb_color kSortMark = {175, 175, 175, 255};
const rgb_color kBlack = {0, 0, 0, 255};

// The row under a y in list coordinates, or -1 above the first row.
int32 RowAt(float y, uint32 itemHeight)
{
	// With rows 18 high, y = 35 gives row 1. The result can lie past the last row, so callers
	// compare it with the row count. The height test also keeps the division from failing.
	if (y < 0 || itemHeight == 0)
		return -1;
	return (int32)((uint32)y / itemHeight);
}

} // namespace

// #pragma mark - YValidListBox

YValidListBox::YValidListBox(const char* name, YHandler* listHandler, YListBox* listOwner)
    : BView(BRect(0, 0, 99, 99), name, B_FOLLOW_ALL, B_WILL_DRAW), current(-1), itemHeight(18),
      headerHeight(15), columnsWidth(0), numberWidth(17), dragArmed(false), showNumbers(true),
      editable(false), sortColumn(-1), sortDescending(false), sortable(false), header(nullptr),
      handler(listHandler), dndSource(false), deferredSelect(false), multiSelect(false),
      owner(listOwner), dndReceive(false), lastClickTime(0), lastClickPoint(0, 0), clickCount(0),
      fTypeAheadTime(0)
{
}

// The list owns its row objects. A row sits either in items or in fSpare, never in both, so each
// is deleted once. The data pointers inside the rows are not deleted here.
YValidListBox::~YValidListBox()
{
	for (YListBoxItem* item : items)
		delete item;
	for (YListBoxItem* item : fSpare)
		delete item;
}

bool YValidListBox::_Before(void* a, void* b)
{
	// Each reading as a strict ordering: the answer for (a, b) one way and
	// for (b, a) the other, never its negation.
	bool afterReading = sortable;
	// A sortable list compares (b, a) while ascending and (a, b) while descending; a list that is
	// not sortable does the reverse. Swapping the arguments keeps equal rows equal. A negated
	// answer would put each of two equal rows before the other, which the standard sort and merge
	// do not allow.
	if (afterReading != sortDescending)
		return GetColumnCompare(sortColumn, b, a);
	return GetColumnCompare(sortColumn, a, b);
}

// Finds the first index whose row does not go before the new data; the rows must already be in
// sorted order. With 10, 20, 20, 30 ascending and a new 20, mid is 2, then 1, then 0, and the last
// step returns 1, ahead of both older 20s. An empty list gives 0.
uint YValidListBox::_SortedPlace(void* data)
{
	// Bisection: the new row goes after every row that goes before it, so
	// it lands before the rows equal to it.
	int32 lo = 0, hi = (int32)items.size() - 1;
	while (hi >= lo) {
		int32 mid = (lo + hi + 1) / 2;
		if (_Before(items[mid]->data, data)) {
			if (mid == hi)
				return (uint)hi + 1;
			lo = mid + 1;
		} else {
			if (mid == lo)
				return (uint)lo;
			hi = mid - 1;
		}
	}
	return (uint)lo;
}

void YValidListBox::AddItem(YString text, void* data, bool redraw)
{
	fContentChanges++;
	// fOnlyCurrent promises that no row except the current one is selected, which lets SelectAlone
	// skip its sweep. An insert can shift the selected row away from the index in current, so the
	// promise is withdrawn.
	fOnlyCurrent = false;
	YListBoxItem* item = new YListBoxItem(std::move(text), data);
	if (sortColumn == -1) {
		items.push_back(item);
		// An appended row leaves the others where they are, so drawing it alone is enough. A
		// sorted insert moves the rows below it and needs a full repaint.
		if (redraw) {
			DrawItem((uint)items.size() - 1);
			UpdateSize();
		}
	} else {
		uint place = _SortedPlace(data);
		items.insert(items.begin() + place, item);
		if (redraw) {
			_RedrawAll();
			UpdateSize();
		}
	}
	_AfterInsert(redraw);
}

// Places the row where asked even while a sort column is set; a position past the end appends.
void YValidListBox::InsertItem(uint position, YString text, void* data, bool redraw)
{
	fContentChanges++;
	fOnlyCurrent = false;
	if (position > items.size())
		position = (uint)items.size();
	items.insert(items.begin() + position, new YListBoxItem(std::move(text), data));
	if (redraw) {
		_RedrawAll();
		UpdateSize();
	}
	_AfterInsert(redraw);
}

// Shared end of the insert methods. A list with no current row gets row 0, which also calls the
// handler, so a handler must expect selection calls while the list is being filled.
void YValidListBox::_AfterInsert(bool redraw)
{
	if (current == -1)
		Select(0, redraw);
	size_t n = items.size();
	uint32 width = numberWidth;
	// The number column widens in steps as the row numbers gain digits: from 17 to 27 at 100 rows
	// and to 37 at 1000. Nothing here narrows it again, so it does not jump back when rows go.
	if (n >= 1000 && numberWidth <= 36)
		width = 37;
	else if (n >= 100 && n < 1000 && numberWidth <= 26)
		width = 27;
	if (width != numberWidth) {
		numberWidth = width;
		columnsWidth = showNumbers ? numberWidth : 0;
		for (const YListBoxColumn& column : columns)
			columnsWidth += column.width;
		if (header != nullptr && header->Window() != nullptr)
			header->Invalidate();
		owner->ReDraw();
	}
}

bool YValidListBox::RemoveItem(uint row, bool redraw)
{
	if (row >= items.size())
		return false;
	// Kept aside because the row object is gone by the time ListBoxDeleted is called with it. The
	// handler is asked first, and a refusal leaves the list untouched.
	void* data = items[row]->data;
	if (handler != nullptr && !handler->ListBoxDelete(owner, (int)row, data))
		return false;
	fContentChanges++;
	fOnlyCurrent = false;
	delete items[row];
	items.erase(items.begin() + row);
	if (handler != nullptr)
		handler->ListBoxDeleted(owner, (int)row, data);
	if (redraw) {
		UpdateSize();
		_RedrawAll();
	}
	return true;
}

void YValidListBox::RemoveAll()
{
	// Going from the last row to the first keeps the indices of the rows still to come valid, also
	// when the handler refuses one and it stays.
	for (int32 row = (int32)items.size() - 1; row >= 0; row--)
		RemoveItem((uint)row, false);
	UpdateSize();
	_RedrawAll();
}

void YValidListBox::Empty()
{
	RemoveAll();
}

// Empties the list without asking or telling the handler, unlike RemoveAll. The row objects go to
// fSpare for reuse by AddItems and Splice, and current keeps its index, so a refilled list has its
// current row at the same place.
void YValidListBox::Clear()
{
	fContentChanges++;
	fOnlyCurrent = true;
	fSpare.insert(fSpare.end(), items.begin(), items.end());
	items.clear();
	UpdateSize();
	_RedrawAll();
}

// A reused row still holds its former text. The callback that follows in AddItems and Splice
// therefore has to set the text for every row it is called for.
YListBoxItem* YValidListBox::_TakeItem(void* data)
{
	if (fSpare.empty())
		return new YListBoxItem(YString(), data);
	YListBoxItem* item = fSpare.back();
	fSpare.pop_back();
	item->data = data;
	item->selected = false;
	return item;
}

void YValidListBox::AddItems(const std::vector<void*>& data,
                             const std::function<void(size_t i, YString& text)>& text)
{
	if (data.empty())
		return;
	fContentChanges++;
	// Rows put into an empty list start unselected, so fOnlyCurrent can stay as it was.
	if (!items.empty())
		fOnlyCurrent = false;
	size_t first = items.size();
	items.reserve(first + data.size());
	for (size_t i = 0; i < data.size(); i++) {
		YListBoxItem* item = _TakeItem(data[i]);
		text(i, item->text);
		items.push_back(item);
	}
	if (sortColumn != -1) {
		// Each row added in turn would land after the rows that go before it
		// and before those equal to it: equal rows end up latest first, and
		// new rows before equal older ones.
		auto before = [this](const YListBoxItem* a, const YListBoxItem* b) {
			return _Before(a->data, b->data);
		};
		// Reversing first makes the stable sort leave equal new rows latest first, the order that
		// repeated AddItem calls give.
		std::reverse(items.begin() + (long)first, items.end());
		std::stable_sort(items.begin() + (long)first, items.end(), before);
		if (first > 0) {
			// The merge prefers its first range on equal rows, so the new rows are rotated to the
			// front. With 3 old rows and 2 new ones, the new take places 0 and 1, and the old
			// start at 5 - 3 = 2. The old rows must already be sorted.
			std::rotate(items.begin(), items.begin() + (long)first, items.end());
			std::inplace_merge(items.begin(), items.begin() + (long)(items.size() - first),
			                   items.end(), before);
		}
	}
	// Scroll bars and repainting are left to the caller, except when the number column widens and
	// _AfterInsert redraws by itself.
	_AfterInsert(false);
}

void YValidListBox::InsertItems(uint position, const std::vector<void*>& data,
                                const std::function<void(size_t i, YString& text)>& text)
{
	if (data.empty())
		return;
	fContentChanges++;
	fOnlyCurrent = false;
	if (position > items.size())
		position = (uint)items.size();
	// The rows are built apart and put in with one insert, so the tail moves once however many
	// rows come. The callback runs before the list changes.
	std::vector<YListBoxItem*> made;
	made.reserve(data.size());
	for (size_t i = 0; i < data.size(); i++) {
		made.push_back(new YListBoxItem(YString(), data[i]));
		text(i, made.back()->text);
	}
	items.insert(items.begin() + position, made.begin(), made.end());
	_AfterInsert(false);
}

// Removes and inserts rows in one pass. The indices in gone are those of the list as it is now, in
// ascending order, as the binary search needs. The positions in put are ascending too and count
// among the rows that remain after the removal.
void YValidListBox::Splice(const std::vector<uint32_t>& gone,
                           const std::vector<std::pair<uint32_t, void*>>& put,
                           const std::function<void(size_t i, YString& text)>& text)
{
	if (gone.empty() && put.empty())
		return;
	fContentChanges++;
	// The removed rows become spare before the new ones are made, so _TakeItem can hand the same
	// objects out again. Until jbx_splice has run, items still holds the old pointers, so the
	// callback must not rely on the rows in it.
	for (uint32_t row : gone) {
		if (row < items.size())
			fSpare.push_back(items[row]);
	}
	std::vector<std::pair<uint32_t, YListBoxItem*>> made;
	made.reserve(put.size());
	for (size_t i = 0; i < put.size(); i++) {
		YListBoxItem* item = _TakeItem(put[i].second);
		text(i, item->text);
		made.emplace_back(put[i].first, item);
	}
	// The current row keeps its place among the others.
	if (current >= 0) {
		// Example: current is 5, rows 1 and 3 go, and rows are put at 0, 3 and 4. Two removals lie
		// before it, so stay is 3; the puts at 0 and 3 come before that row, and current ends at
		// 5. If the current row itself goes, the index passes to what follows it.
		uint32_t was = (uint32_t)current;
		uint32_t stay =
		    was - (uint32_t)(std::lower_bound(gone.begin(), gone.end(), was) - gone.begin());
		auto putBefore =
		    std::upper_bound(made.begin(), made.end(), stay,
		                     [](uint32_t at, const auto& one) { return at < one.first; });
		current = (int32)(stay + (uint32_t)(putBefore - made.begin()));
	}
	jbx_splice(items, gone, made);
	// Removing rows at the end can leave the index past the last row; an emptied list brings it to
	// -1.
	if (current >= (int32)items.size())
		current = (int32)items.size() - 1;
	UpdateSize();
	_AfterInsert(false);
}

void YValidListBox::ChangeItem(uint row, void* data, YString text)
{
	fContentChanges++;
	(void)data;
	if (row >= items.size())
		return;
	// The row keeps its data pointer and its place, even when the new text would sort elsewhere.
	items[row]->text = text;
	_RedrawAll();
}

void YValidListBox::Replace(uint a, uint b)
{
	fContentChanges++;
	fOnlyCurrent = false;
	if (a == b || a >= items.size() || b >= items.size())
		return;
	// The selected flags travel with the rows, while current keeps its index.
	std::swap(items[a], items[b]);
	_RedrawAll();
}

void YValidListBox::AddColumn(YString title, uint16 width, bool resizable)
{
	YListBoxColumn column;
	column.title = title;
	column.width = width;
	column.resizable = resizable;
	columns.push_back(column);
	// The header is made with the first column. It is a child of the owner and not of the scroll
	// view, so it stays in place when the rows scroll down, and its sideways shift has to be
	// passed on by Draw.
	if (header == nullptr) {
		BRect frame = YRect(0, 0, (int32)owner->Bounds().right - 17, (int32)headerHeight).Rect();
		header = new YLBColView(frame, this);
		owner->AddChild(header);
	}
	UpdateColumns();
}

void YValidListBox::UpdateColumns()
{
	columnsWidth = showNumbers ? numberWidth : 0;
	for (const YListBoxColumn& column : columns)
		columnsWidth += column.width;
	UpdateSize();
	if (Window() != nullptr) {
		_RedrawAll();
		if (header != nullptr)
			header->Invalidate();
	}
}

BScrollView* YValidListBox::_ScrollView() const
{
	return owner != nullptr ? owner->scrollView : nullptr;
}

void YValidListBox::UpdateSize()
{
	BScrollView* scroll = _ScrollView();
	if (scroll == nullptr)
		return;
	BRect bounds = scroll->Bounds();
	// h and v are the room left over; a negative value is the part that does not fit and becomes
	// the scroll range. With bottom 199 and 20 rows of 18 pixels, v is 199 - 14 - 1 - 360 = -176,
	// so the vertical range is 0 to 176 and the proportion 184 / 360.
	float h = bounds.right - kScrollBarSize - 3 - (float)columnsWidth;
	float v = bounds.bottom - kScrollBarSize - 1 - (float)items.size() * (float)itemHeight;
	if (BScrollBar* bar = scroll->ScrollBar(B_HORIZONTAL)) {
		bar->SetRange(0, h < 0 ? -h : 0);
		float shown = bounds.right - kScrollBarSize - 3;
		bar->SetProportion(h < 0 && columnsWidth > 0 ? shown / (float)columnsWidth : 1.0f);
	}
	if (BScrollBar* bar = scroll->ScrollBar(B_VERTICAL)) {
		bar->SetRange(0, v < 0 ? -v : 0);
		bar->SetSteps((float)itemHeight, (float)itemHeight);
		float whole = (float)items.size() * (float)itemHeight;
		float shown = bounds.bottom - kScrollBarSize - 1;
		bar->SetProportion(whole > shown && whole > 0 ? shown / whole : 1.0f);
	}
}

// With reverse the present order is simply turned round, which also turns round equal rows; this
// fits a change of direction on rows already sorted. Selected flags move with their rows, but
// current keeps its index.
void YValidListBox::UpdateSort(bool reverse)
{
	fContentChanges++;
	fOnlyCurrent = false;
	if (reverse) {
		std::reverse(items.begin(), items.end());
	} else if (items.size() > 1) {
		// Stable, so rows that compare equal keep their order. The data
		// pointers sit beside the rows so that a compare does not have to
		// visit the rows themselves.
		std::vector<std::pair<void*, YListBoxItem*>> keyed;
		keyed.reserve(items.size());
		for (YListBoxItem* item : items)
			keyed.emplace_back(item->data, item);
		std::stable_sort(
		    keyed.begin(), keyed.end(),
		    [this](const std::pair<void*, YListBoxItem*>& a,
		           const std::pair<void*, YListBoxItem*>& b) { return _Before(a.first, b.first); });
		for (size_t i = 0; i < keyed.size(); i++)
			items[i] = keyed[i].second;
	}
	owner->ReDraw();
}

// With one row at a time, the former current row loses its flag; in multi-select it keeps it, and
// fOnlyCurrent falls if that leaves two rows selected. A row out of range selects nothing but
// still becomes current, and the handler gets null data for it.
void YValidListBox::Select(int row, bool redraw)
{
	int32 count = (int32)items.size();
	int32 previous = current;
	if (!multiSelect && previous >= 0 && previous < count)
		items[previous]->selected = false;
	if (multiSelect && previous != row && previous >= 0 && previous < count &&
	    items[previous]->selected)
		fOnlyCurrent = false;
	if (row >= 0 && row < count) {
		items[row]->selected = true;
		if (redraw)
			DrawItem((uint)row);
	}
	if (row != previous) {
		if (redraw && previous >= 0 && previous < count)
			DrawItem((uint)previous);
		// Set before the handler is called, so that the handler sees the new current row.
		// ListBoxSelect comes when the index changes, ListBoxSelectChanged on each call.
		current = row;
		if (handler != nullptr)
			handler->ListBoxSelect(owner, row,
			                       row >= 0 && row < count ? items[row]->data : nullptr);
	}
	if (handler != nullptr)
		handler->ListBoxSelectChanged(owner);
}

void YValidListBox::SelectAll()
{
	if (!multiSelect)
		return;
	for (YListBoxItem* item : items)
		item->selected = true;
	fOnlyCurrent = false;
	_RedrawAll();
	if (handler != nullptr)
		handler->ListBoxSelectChanged(owner);
}

// Clears the flags without repainting or telling the handler; both are left to what follows. The
// current index stays.
void YValidListBox::SelectNone()
{
	if (multiSelect) {
		for (YListBoxItem* item : items)
			item->selected = false;
		fOnlyCurrent = true;
	} else if (current >= 0 && current < (int32)items.size()) {
		items[current]->selected = false;
	}
}

// Leaves the given row as the single selected one, also in a multi-select list. The sweep over all
// rows is skipped while fOnlyCurrent holds, so moving through a long list costs two rows per step.
void YValidListBox::SelectAlone(int row, bool redraw)
{
	// Select, with one row at a time, unselects the current row itself.
	bool swept = !fOnlyCurrent;
	if (swept) {
		for (YListBoxItem* item : items)
			item->selected = false;
	}
	fOnlyCurrent = true;
	bool multi = multiSelect;
	// Switching to one row at a time makes Select clear the former current row. Handler calls made
	// from within Select see the list in that mode.
	multiSelect = false;
	Select(row, redraw);
	multiSelect = multi;
	// After a sweep, rows other than the two Select draws may have lost their highlight.
	if (swept && redraw)
		_RedrawAll();
}

uint YValidListBox::SelectCount() const
{
	uint n = 0;
	for (const YListBoxItem* item : items)
		n += item->selected;
	return n;
}

// With one row at a time the current index stands for the selection, so the result can be -1 or,
// after removals, past the last row.
int YValidListBox::FirstSelected() const
{
	if (!multiSelect)
		return current;
	for (size_t i = 0; i < items.size(); i++)
		if (items[i]->selected)
			return (int)i;
	return -1;
}

int YValidListBox::LastSelected() const
{
	if (!multiSelect)
		return current;
	for (size_t i = items.size(); i-- > 0;)
		if (items[i]->selected)
			return (int)i;
	return -1;
}

bool YValidListBox::Jump(YString text)
{
	int32 length = text.Length();
	for (size_t i = 0; i < items.size(); i++) {
		if (items[i]->text.ICompare(text, length) == 0) {
			// Jump moves the current index without touching the selected flags or calling the
			// handler. The row selected before may now be another than the current one, so
			// fOnlyCurrent has to fall.
			fOnlyCurrent = false;
			current = (int32)i;
			_RedrawAll();
			return true;
		}
	}
	return false;
}

float YValidListBox::_ScrollValue() const
{
	BScrollView* scroll = _ScrollView();
	BScrollBar* bar = scroll != nullptr ? scroll->ScrollBar(B_VERTICAL) : nullptr;
	return bar != nullptr ? bar->Value() : Bounds().top;
}

void YValidListBox::_SetScrollValue(float value)
{
	BScrollView* scroll = _ScrollView();
	BScrollBar* bar = scroll != nullptr ? scroll->ScrollBar(B_VERTICAL) : nullptr;
	if (bar != nullptr)
		bar->SetValue(value);
}

float YValidListBox::_VisibleHeight() const
{
	BScrollView* scroll = _ScrollView();
	return scroll != nullptr ? scroll->Bounds().bottom - kScrollBarSize - 1 : Bounds().Height() + 1;
}

void YValidListBox::ScrollTo(int row)
{
	if (itemHeight == 0)
		return;
	float s = _ScrollValue();
	// With rows 18 high and 185 pixels to fill, 10 whole rows fit. From the top, a request for row
	// 12 scrolls to 18 * (13 - 10) = 54, which makes row 12 the last whole row shown. A row at or
	// above the first visible one goes to the top; one already in view moves nothing.
	int32 first = (int32)s / (int32)itemHeight;
	float v = _VisibleHeight() + 1; // the scroll view's bottom - 14
	int32 shown = (int32)v / (int32)itemHeight;
	if (row <= first)
		_SetScrollValue((float)row * itemHeight);
	else if (shown < row - first + 1)
		_SetScrollValue((float)itemHeight * (float)(row + 1 - shown));
}

bool YValidListBox::IsShowable(uint row) const
{
	float s = _ScrollValue();
	float v = _VisibleHeight();
	float h = (float)itemHeight;
	// Scrolled to 40 with rows 18 high, rows 0 and 1 are hidden while row 2 still shows in part.
	// The 1 added below allows for a row cut off at the bottom edge.
	if (row < (uint)(s / h) && s >= h)
		return false;
	return (float)row < v / h + s / h + 1;
}

void YValidListBox::SetItemHeight(uint height)
{
	// The height is a divisor in the scrolling and hit-test code, so zero is raised to 1.
	if (height == 0)
		height = 1;
	itemHeight = height;
	UpdateSize();
	_RedrawAll();
}

void YValidListBox::_RedrawAll()
{
	// Does nothing before the view is in a window, so a list can be filled beforehand.
	if (Window() != nullptr)
		Invalidate();
}

void YValidListBox::DrawItem(uint row)
{
	if (Window() == nullptr || row >= items.size() || !IsShowable(row))
		return;
	YListBoxItem* item = items[row];
	rgb_color background;
	if (item->selected)
		background = IsFocus() ? kFocusSelected : kSelected;
	else
		background = (row % 2) == 1 ? kOddRow : kEvenRow;
	float top = (float)row * itemHeight;
	// The background covers the whole visible width even when the columns are narrower, so no old
	// pixels remain to the right of the last cell.
	float right = std::max((float)columnsWidth, Bounds().right);
	SetHighColor(background);
	// Text edges blend towards the low colour, so it has to match the row's background before any
	// string is drawn.
	SetLowColor(background);
	FillRect(BRect(0, top, right, top + itemHeight));
	int32 x = 0;
	if (showNumbers) {
		char number[16];
		snprintf(number, sizeof(number), "%u", row + 1);
		SetHighColor(kNumber);
		DrawString(number, BPoint(3, top + 12));
		x = (int32)numberWidth;
	}
	for (size_t c = 0; c < columns.size(); c++) {
		GetColumnDraw(row, (uint)c, item->data,
		              YRect(x, (int32)top, columns[c].width, (int32)itemHeight), this);
		x += columns[c].width;
	}
}

void YValidListBox::Draw(BRect updateRect)
{
	(void)updateRect;
	if (Window() == nullptr)
		return;
	if (header != nullptr && owner->scrollView != nullptr) {
		BScrollBar* bar = owner->scrollView->ScrollBar(B_HORIZONTAL);
		// The header shifts left by the amount the rows are scrolled right. It is invalidated only
		// on a change, which spares it a repaint for each vertical scroll.
		int32 offset = bar != nullptr ? -(int32)bar->Value() : 0;
		if (offset != header->scrollOffset) {
			header->scrollOffset = offset;
			header->Invalidate();
		}
	}
	// Only the visible band is painted.
	uint32 count = (uint32)items.size();
	float s = _ScrollValue();
	// Scrolled to 40, with 184 visible pixels and rows of 18, first is 2 and end is ceil(10.2 +
	// 2.2 + 1) = 14, so rows 2 to 13 are drawn, or fewer if the list ends earlier.
	uint32 first = s >= itemHeight ? (uint32)(s / itemHeight) : 0;
	uint32 end = (uint32)std::ceil(_VisibleHeight() / itemHeight + s / itemHeight + 1);
	for (uint32 row = first; row < std::min(count, end); row++)
		DrawItem(row);
	BRect bounds = Bounds();
	float used = (float)count * itemHeight;
	// Rows paint just their own area, so the space under the last one is filled here.
	if (used < bounds.bottom + 1) {
		SetHighColor(kEvenRow);
		FillRect(BRect(bounds.left, used, bounds.right, bounds.bottom));
	}
}

void YValidListBox::AllAttached()
{
	SetFont(be_bold_font);
	BScrollView* scroll = _ScrollView();
	if (scroll != nullptr) {
		BRect ownerBounds = owner->Bounds();
		// Moving the scroll view out by one pixel and making it two larger hides its plain border
		// behind the edges of the surrounding view.
		scroll->MoveTo(-1, -1);
		scroll->ResizeTo(ownerBounds.right + 2, ownerBounds.bottom - headerHeight + 2);
	}
	UpdateColumns();
	UpdateSize();
}

void YValidListBox::MakeFocus(bool focus)
{
	BView::MakeFocus(focus);
	// Selected rows have another colour while the list has the focus, so gaining or losing it
	// changes their look.
	_RedrawAll();
}

// This and the next three methods pass the question on to the owner, where a kind of list gives
// its own answers.
bool YValidListBox::GetColumnCompare(int column, void* a, void* b)
{
	return owner->GetColumnCompare(column, a, b);
}

YString YValidListBox::GetColumnTitle(uint row, uint column, void* data)
{
	return owner->GetColumnTitle(row, column, data);
}

void YValidListBox::GetColumnDraw(uint row, uint column, void* data, YRect cell, BView* view)
{
	owner->GetColumnDraw(row, column, data, cell, view);
}

YString YValidListBox::GetDragText(uint row, void* data)
{
	return owner->GetDragText(row, data);
}

void YValidListBox::MouseDClick()
{
	if (handler == nullptr)
		return;
	bool exists = current >= 0 && current < (int32)items.size();
	handler->ListBoxDClick(owner, current, exists ? items[current]->data : nullptr);
}

void YValidListBox::RightMouseDown(int y)
{
	(void)y;
}

// Prefers the keys recorded in the event being handled, since the live state may have changed by
// the time the event is processed.
uint32 YValidListBox::_Modifiers() const
{
	BMessage* message = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
	int32 held;
	if (message != nullptr && message->FindInt32("modifiers", &held) == B_OK)
		return (uint32)held;
	return modifiers();
}

// #pragma mark - mouse

void YValidListBox::MouseDown(BPoint where)
{
	MakeFocus(true);
	if (items.empty() || Window() == nullptr)
		return;
	BMessage* message = Window()->CurrentMessage();
	BPoint pointer;
	uint32 buttons = 0;
	GetMouse(&pointer, &buttons, false);
	bigtime_t when = system_time();
	BPoint at = where;
	if (message != nullptr) {
		// What the press was, not what the buttons are by now.
		int32 pressed;
		if (message->FindInt32("buttons", &pressed) == B_OK)
			buttons = (uint32)pressed;
		int64 stamp;
		if (message->FindInt64("when", &stamp) == B_OK)
			when = stamp;
		message->FindPoint("where", &at);
	}
	uint32 mods = _Modifiers();

	clickCount++;
	// A press within half a second and 10 pixels of the one before raises the count; otherwise
	// counting starts again at 1. A press 300 ms later and 4 pixels away is thus a second click,
	// one after 600 ms a first.
	if (when - lastClickTime > kDoubleClickTime ||
	    std::fabs(at.x - lastClickPoint.x) > kDoubleClickDistance ||
	    std::fabs(at.y - lastClickPoint.y) > kDoubleClickDistance)
		clickCount = 1;
	lastClickTime = when;
	lastClickPoint = at;

	int32 count = (int32)items.size();
	int32 row = RowAt(at.y, itemHeight);
	bool exists = row >= 0 && row < count;

	// The second click counts as a double click only on the current row. Setting the count to 0
	// makes a third quick press a first click again.
	if ((buttons & B_PRIMARY_MOUSE_BUTTON) != 0 && clickCount == 2 && row == current) {
		MouseDClick();
		clickCount = 0;
		return;
	}
	if ((buttons & B_SECONDARY_MOUSE_BUTTON) != 0 && (buttons & B_PRIMARY_MOUSE_BUTTON) == 0) {
		RightMouseDown((int)at.y);
		// A right click selects the row under it only when nothing is selected, so an existing
		// selection survives for the handler to act on.
		if (FirstSelected() == -1 && exists)
			Select(row, true);
		if (handler != nullptr)
			handler->ListBoxRightClick(owner);
		return;
	}
	if ((buttons & B_PRIMARY_MOUSE_BUTTON) == 0)
		return;

	deferredSelect = false;
	bool command = (mods & B_COMMAND_KEY) != 0;
	bool shift = (mods & B_SHIFT_KEY) != 0;
	if (multiSelect && command && !shift) {
		if (exists) {
			// An unselected row is selected at once; one already selected is unselected at
			// release, in MouseUp.
			if (!items[row]->selected)
				Select(row, true);
			else
				deferredSelect = true;
			if (handler != nullptr)
				handler->ListBoxSelectChanged(owner);
		}
	} else if (multiSelect && shift && !command) {
		if (exists) {
			// The range runs from the current row, which does not move, so further shift clicks
			// stretch from the same anchor. With current 5 and a click on row 2, rows 2 to 5 are
			// selected and the rest cleared.
			int32 anchor = current >= 0 && current < count ? current : row;
			int32 from = std::min(anchor, row), to = std::max(anchor, row);
			for (int32 i = 0; i < count; i++)
				items[i]->selected = i >= from && i <= to;
			fOnlyCurrent = false;
			if (handler != nullptr)
				handler->ListBoxSelectChanged(owner);
		}
	} else if (!multiSelect || (!command && !shift)) {
		if (exists) {
			dragArmed = true;
			// Pressing a row that is already part of a multiple selection must not reduce it yet,
			// because the press may start a drag of all those rows. MouseUp reduces it if no drag
			// came.
			if (items[row]->selected && multiSelect) {
				deferredSelect = true;
			} else {
				SelectNone();
				Select(row, true);
			}
		}
	}
	_RedrawAll();
	// Moves and the release must keep arriving when the pointer leaves the view, or rows could not
	// be dragged past the edge to scroll.
	if (editable)
		SetMouseEventMask(B_POINTER_EVENTS);
}

void YValidListBox::MouseUp(BPoint where)
{
	if (items.empty())
		return;
	SetMouseEventMask(0);
	dragArmed = false;
	if (!(where.x > 0 && where.y > 0))
		return;
	// Left here only if the press postponed its effect and no drag or row move has cancelled it
	// since.
	if (!deferredSelect)
		return;
	uint32 mods = _Modifiers();
	bool command = (mods & B_COMMAND_KEY) != 0;
	bool shift = (mods & B_SHIFT_KEY) != 0;
	int32 row = RowAt(where.y, itemHeight);
	bool exists = row >= 0 && row < (int32)items.size();
	if (command && !shift) {
		if (exists && items[row]->selected) {
			items[row]->selected = false;
			fOnlyCurrent = false;
			current = row;
			// The selection changed: owners that show it learn of it.
			if (handler != nullptr)
				handler->ListBoxSelectChanged(owner);
		}
	} else if (!command && !shift) {
		for (YListBoxItem* item : items)
			item->selected = false;
		// The row is the one under the release; below the last row the selection becomes empty and
		// current -1.
		Select(exists ? row : -1, true);
	}
	_RedrawAll();
	deferredSelect = false;
}

void YValidListBox::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage)
{
	int32 count = (int32)items.size();
	if (count == 0) {
		if (owner->ToolTipText()[0] != '\0')
			owner->SetToolTipText("");
		return;
	}
	int32 row = RowAt(where.y, itemHeight);
	bool exists = row >= 0 && row < count;

	// The tool tip shows the text of the cell under the pointer.
	if (!exists) {
		if (owner->ToolTipText()[0] != '\0')
			owner->SetToolTipText("");
	} else {
		float x = showNumbers ? (float)numberWidth : 0;
		for (size_t c = 0; c < columns.size(); c++) {
			float width = columns[c].width;
			// The pointer is in list coordinates, which already include the scrolling, so column
			// edges are simply summed from the left. The text is set only if it differs, so moving
			// within one cell leaves the tool tip alone.
			if (where.x >= x && where.x < x + width) {
				YString text = GetColumnTitle((uint)row, (uint)c, items[row]->data);
				if (text != owner->ToolTipText())
					owner->SetToolTipText(text.String());
				break;
			}
			x += width;
		}
	}

	uint32 buttons = 0;
	BMessage* message = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
	int32 held;
	if (message != nullptr && message->FindInt32("buttons", &held) == B_OK) {
		buttons = (uint32)held;
	} else {
		BPoint pointer;
		GetMouse(&pointer, &buttons, false);
	}

	if (editable) {
		float s = _ScrollValue();
		float visible = Bounds().Height() + 1;
		// Dragging goes on up to 15 pixels above or below the visible part, which leaves room for
		// the pointer to trigger scrolling.
		if (dragArmed && where.y > s - 15 && where.y < s + visible + 15) {
			if (current >= 0 && exists && row != current) {
				// The press has turned into a move, so its release must not reduce the selection.
				deferredSelect = false;
				if (row < current) {
					int d = current - row;
					int first = FirstSelected();
					// Shortens the move so that the topmost selected row does not pass the start.
					// With that row at 1 and a wanted step of 3, d ends at 1. The loop for moving
					// down does the same at the other end.
					while (d > 0 && first - d < 0)
						d--;
					if (d >= 1)
						_MoveSelected(-d);
				} else {
					int d = row - current;
					int last = LastSelected();
					while (d > 0 && last + d >= count)
						d--;
					if (d >= 1)
						_MoveSelected(d);
				}
				fOnlyCurrent = false;
				current = row;
				_RedrawAll();
			}
			_AutoScroll(where);
		}
	} else if (dragArmed && dndSource && (buttons & B_PRIMARY_MOUSE_BUTTON) != 0) {
		_StartDrag();
	}

	// The owner's tool tip follows the pointer.
	if (Window() != nullptr) {
		// The owner has its own coordinate system, so the point goes through screen coordinates.
		// The qualified call runs the tool tip handling itself, whatever the owner overrides.
		BPoint inOwner = owner->ConvertFromScreen(ConvertToScreen(where));
		owner->YToolTipView::MouseMoved(inOwner, transit, dragMessage);
	}
}

// Moves the selected rows by delta places, negative for up, keeping their order and spacing. The
// caller must have limited delta so that the first and last selected rows stay within the list,
// because the span is not checked here.
void YValidListBox::_MoveSelected(int delta)
{
	fContentChanges++;
	fOnlyCurrent = false;
	int32 count = (int32)items.size();
	int first = -1, last = -1, selected = 0;
	for (int32 i = 0; i < count; i++) {
		if (items[i]->selected) {
			if (first < 0)
				first = i;
			last = i;
			selected++;
		}
	}
	if (first < 0 || delta == 0)
		return;
	// The moves to report, in the order a row-by-row move would make them:
	// from the top for a move up, from the bottom for a move down.
	std::vector<std::pair<int, void*>> moved;
	moved.reserve((size_t)selected);
	for (int32 i = first; i <= last; i++)
		if (items[i]->selected)
			moved.emplace_back(i, items[i]->data);
	// In this order no reported row crosses one still to be reported, so a handler can repeat the
	// moves one by one on its own data.
	if (delta > 0)
		std::reverse(moved.begin(), moved.end());

	int lo = delta < 0 ? first + delta : first;
	int hi = delta < 0 ? last : last + delta;
	// With rows 3 and 4 selected and delta -2, the span is 1 to 4, and rotating it turns 1, 2, 3,
	// 4 into 3, 4, 1, 2.
	if (last - first + 1 == selected) {
		// One block: a single rotation of the span it crosses.
		if (delta < 0)
			std::rotate(items.begin() + lo, items.begin() + first, items.begin() + last + 1);
		else
			std::rotate(items.begin() + first, items.begin() + last + 1, items.begin() + hi + 1);
	} else {
		// Scattered rows: each selected row lands delta places away and the
		// others fill the gaps in their order, in one pass over the span.
		std::vector<YListBoxItem*> span(items.begin() + lo, items.begin() + hi + 1);
		// With rows 2 and 4 selected and delta -1, the span is 1, 2, 3, 4. The selected ones land
		// first as 2, _, 4, _ and the others fill the gaps, giving 2, 1, 4, 3. A negative delta
		// wraps in the unsigned sum and comes out as the right index.
		std::vector<YListBoxItem*> placed(span.size(), nullptr);
		for (size_t i = 0; i < span.size(); i++)
			if (span[i]->selected)
				placed[i + delta] = span[i];
		size_t slot = 0;
		for (YListBoxItem* item : span) {
			if (item->selected)
				continue;
			// There are as many gaps as unselected rows, so the search for a free slot ends within
			// the span.
			while (placed[slot] != nullptr)
				slot++;
			placed[slot++] = item;
		}
		std::copy(placed.begin(), placed.end(), items.begin() + lo);
	}
	// The handler hears of the moves once the list is in its final order.
	if (handler != nullptr)
		for (const auto& move : moved)
			handler->ListBoxItemMove(owner, move.first, move.first + delta, move.second);
}

void YValidListBox::_AutoScroll(BPoint where)
{
	int32 w = (int32)_ScrollValue();
	int32 v = (int32)_VisibleHeight();
	int32 h = (int32)itemHeight;
	// The distance of the pointer from the top of the visible part. Within half a row of the top
	// or bottom edge, the list scrolls by about one row and stops on a row boundary: from 40 with
	// rows of 18, up to 18 or down to 54.
	int32 dy = (int32)(where.y - w);
	if (dy < h / 2 && w > 0) {
		_SetScrollValue(w > h ? (float)((w / h) - 1) * h : 0);
		// Read again because the scroll bar limits the value to its range.
		w = (int32)_ScrollValue();
	}
	float rangeMin = 0, rangeMax = 0;
	BScrollView* scroll = _ScrollView();
	if (scroll != nullptr && scroll->ScrollBar(B_VERTICAL) != nullptr)
		scroll->ScrollBar(B_VERTICAL)->GetRange(&rangeMin, &rangeMax);
	int32 m = (int32)(Bounds().Height() + 1 + rangeMax);
	// Without room for another whole row, m is asked for; it lies past the range, and the scroll
	// bar limits it to its maximum.
	if (dy > v - h / 2 && w < m)
		_SetScrollValue(m - v - h > w ? (float)((w / h) + 1) * h : (float)m);
}

void YValidListBox::_StartDrag()
{
	bool exists = current >= 0 && current < (int32)items.size();
	BMessage message(kListDragMessage);
	YString text =
	    GetDragText((uint)std::max(current, (int32)0), exists ? items[current]->data : nullptr);
	message.AddString("dnd_message", text.String());
	SetMouseEventMask(B_POINTER_EVENTS);
	// One drag per press; the press became a drag, so its release does not
	// reduce the selection either.
	dragArmed = false;
	deferredSelect = false;

	BBitmap* icon = jbx_skin_image("dnd_icon");
	if (icon != nullptr) {
		// DragMessage takes ownership of the bitmap it is given, so it gets a copy and the skin's
		// image stays usable.
		BBitmap* copy = new BBitmap(icon);
		BRect b = copy->Bounds();
		DragMessage(&message, copy, B_OP_ALPHA, BPoint(b.Width() - 7, b.Height() - 7), this);
		return;
	}
	// No drag image in the skin: an outline of the selected rows.
	int first = FirstSelected(), last = LastSelected();
	// With nothing selected the current row stands in, or row 0 if there is none. For rows 2 to 4
	// of height 18, the outline below runs from 36 to 89.
	if (first < 0)
		first = last = std::max(current, (int32)0);
	BRect bounds = Bounds();
	BRect outline(0, (float)first * itemHeight,
	              std::min(std::max((float)columnsWidth, 1.0f), bounds.right),
	              (float)(last + 1) * itemHeight - 1);
	outline = outline & bounds;
	// The selected rows can be scrolled out of view, which leaves nothing after clipping; the
	// outline of the current row is used then.
	if (!outline.IsValid())
		outline = BRect(0, (float)current * itemHeight, bounds.right,
		                (float)(current + 1) * itemHeight - 1);
	DragMessage(&message, outline, this);
}

void YValidListBox::MessageReceived(BMessage* message)
{
	if (message->what == B_SELECT_ALL) {
		SelectAll();
		return;
	}
	if (message->what == kListDragMessage && dndReceive) {
		BString text;
		message->FindString("dnd_message", &text);
		BPoint point;
		message->FindPoint("_drop_point_", &point);
		// The drop point comes in screen coordinates, while the owner gets it in those of the
		// list.
		point = ConvertFromScreen(point);
		owner->OnDropText((int)point.x, (int)point.y, YString(text));
		return;
	}
	BView::MessageReceived(message);
}

// #pragma mark - keys

void YValidListBox::_MoveTo(int row)
{
	// Select keeps the other flags in a multi-select list, so they are cleared first; a key then
	// always leaves one row selected.
	SelectNone();
	Select(row, true);
}

void YValidListBox::_ScrollCurrentIntoView()
{
	if (current >= 0)
		ScrollTo(current);
}

void YValidListBox::_DeleteSelected()
{
	fContentChanges++;
	fOnlyCurrent = false;
	// Each selected row is asked for and reported under the index it would
	// have if the rows before it had gone one at a time; the rows are then
	// compacted in one pass.
	size_t before = items.size();
	std::vector<std::pair<int, void*>> removed;
	size_t write = 0;
	for (size_t read = 0; read < before; read++) {
		YListBoxItem* item = items[read];
		if (item->selected) {
			// With rows 1, 3 and 4 selected and none refused, the indices are 1, 3 - 1 = 2 and 4 -
			// 2 = 2, as if the rows went one after the other.
			int index = (int)(read - removed.size());
			// While this loop runs, items can still hold pointers to rows already deleted, so
			// ListBoxDelete must decide from its arguments and not read the list. ListBoxDeleted
			// is called after the compaction.
			if (handler == nullptr || handler->ListBoxDelete(owner, index, item->data)) {
				removed.emplace_back(index, item->data);
				delete item;
				continue;
			}
		}
		items[write++] = item;
	}
	items.resize(write);
	if (handler != nullptr)
		for (const auto& gone : removed)
			handler->ListBoxDeleted(owner, gone.first, gone.second);
	if (items.size() != before) {
		// The row that moved into the current place is selected, or the last one if the end was
		// removed. KeyDown does the repainting.
		if (!items.empty())
			Select(std::min(current, (int32)items.size() - 1), false);
		UpdateSize();
	}
}

// Keys less than a second apart build one prefix: "b" then "e" looks for "be", while after a
// longer pause "e" starts anew. The search begins at the first row and ignores case; without a
// match the selection stays and the typed text is kept.
void YValidListBox::_TypeAhead(const char* bytes, bigtime_t when)
{
	if (when - fTypeAheadTime > kTypeAheadPause)
		fTypeAhead = "";
	fTypeAheadTime = when;
	fTypeAhead << bytes;
	int32 length = fTypeAhead.Length();
	for (size_t i = 0; i < items.size(); i++) {
		if (items[i]->text.ICompare(fTypeAhead, length) == 0) {
			_MoveTo((int)i);
			return;
		}
	}
}

void YValidListBox::KeyDown(const char* bytes, int32 numBytes)
{
	MakeFocus(true);
	if (numBytes == 1 && bytes[0] == B_TAB) {
		// Tab still leaves the list for the next view.
		BView::KeyDown(bytes, numBytes);
		return;
	}
	int32 count = (int32)items.size();
	if (count == 0 || numBytes < 1)
		return;
	uint32 mods = _Modifiers();
	// At least one row, so that the page keys still move in a list lower than a row. With 184
	// visible pixels and rows of 18 it is 10.
	int32 pageRows = std::max((int32)1, (int32)(_VisibleHeight() / itemHeight));
	bool changed = false;
	bool scroll = true;
	char key = bytes[0];
	// Other keys held with Command end here, so they never reach type-ahead.
	if ((mods & B_COMMAND_KEY) != 0) {
		if (numBytes == 1 && (key == 'a' || key == 'A')) {
			SelectAll();
			changed = true;
		}
	} else if (numBytes == 1 && key == B_UP_ARROW) {
		if (current > 0) {
			_MoveTo(current - 1);
			changed = true;
		}
	} else if (numBytes == 1 && key == B_DOWN_ARROW) {
		if (current < count - 1 || current == -1) {
			_MoveTo(current + 1);
			changed = true;
		}
	} else if (numBytes == 1 && key == B_HOME) {
		_MoveTo(0);
		changed = true;
	} else if (numBytes == 1 && key == B_END) {
		_MoveTo(count - 1);
		changed = true;
	} else if (numBytes == 1 && key == B_PAGE_UP) {
		// By the visible height from the current row.
		if (current > 0) {
			_MoveTo(std::max((int32)0, current - pageRows));
			changed = true;
		}
	} else if (numBytes == 1 && key == B_PAGE_DOWN) {
		if (current < count - 1) {
			_MoveTo(std::min(count - 1, current + pageRows));
			changed = true;
		}
	} else if (numBytes == 1 && key == B_DELETE) {
		if (editable) {
			_DeleteSelected();
			changed = true;
			// Deleting leaves the scroll position alone; the other keys bring the current row into
			// view.
			scroll = false;
		}
	} else if ((unsigned char)key >= 0x20 && key != B_DELETE) {
		// Type-ahead: the first row whose text begins with what was typed.
		bigtime_t when = system_time();
		BMessage* message = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
		int64 stamp;
		// The time of the key press counts, not the time it is handled, so a busy window does not
		// split a typed word.
		if (message != nullptr && message->FindInt64("when", &stamp) == B_OK)
			when = stamp;
		int32 before = current;
		// The bytes are cut to numBytes and added together, so a character of several bytes stays
		// whole.
		_TypeAhead(YString(BString(bytes, numBytes)).String(), when);
		changed = current != before;
	}
	if (!changed)
		return;
	if (scroll)
		_ScrollCurrentIntoView();
	_RedrawAll();
}

// #pragma mark - YLBColView

YLBColView::YLBColView(BRect frame, YValidListBox* itemList)
    : BView(frame, "YListBox", B_FOLLOW_NONE, B_WILL_DRAW | B_FRAME_EVENTS), resizing(false),
      lastX(0), resizeColumn(0), scrollOffset(0), list(itemList)
{
	SetFontSize(11);
	SetViewColor(kHeaderFace);
}

void YLBColView::AttachedToWindow() {}

void YLBColView::FrameResized(float newWidth, float newHeight)
{
	BView::FrameResized(newWidth, newHeight);
}

void YLBColView::Draw(BRect updateRect)
{
	(void)updateRect;
	BRect b = Bounds();
	float r = b.right, bottom = b.bottom;
	SetHighColor(kHeaderDark);
	StrokeLine(BPoint(0, 0), BPoint(r, 0));
	StrokeLine(BPoint(0, 0), BPoint(0, bottom));
	SetHighColor(kHeaderLight);
	StrokeLine(BPoint(1, 1), BPoint(r, 1));
	StrokeLine(BPoint(1, 1), BPoint(1, bottom));
	SetHighColor(kHeaderMid);
	StrokeLine(BPoint(1, bottom - 1), BPoint(r, bottom - 1));
	SetHighColor(kHeaderDark);
	StrokeLine(BPoint(1, bottom), BPoint(r, bottom));
	SetLowColor(kHeaderFace);

	auto separator = [&](float x) {
		SetHighColor(kHeaderDark);
		StrokeLine(BPoint(x, 1), BPoint(x, bottom - 1));
		SetHighColor(kHeaderLight);
		StrokeLine(BPoint(x + 1, 2), BPoint(x + 1, bottom - 2));
	};

	// Columns start 3 pixels in, shifted by the horizontal scroll. MouseDown builds its edges from
	// the same start, so the two must change together.
	float x = (float)scrollOffset + 3;
	if (list->showNumbers) {
		SetHighColor(kHeaderFace);
		FillRect(BRect(x, 2, x + list->numberWidth, bottom - 2));
		SetHighColor(kBlack);
		DrawString("N", BPoint(x + 2, 12));
		x += list->numberWidth;
		separator(x);
	}
	for (size_t c = 0; c < list->columns.size(); c++) {
		const YListBoxColumn& column = list->columns[c];
		float width = column.width;
		SetHighColor(kHeaderFace);
		FillRect(BRect(x + 2, 2, x + width, bottom - 2));
		SetHighColor(kBlack);
		float titleWidth = StringWidth(column.title.String());
		// A title that fits is centred: 40 pixels wide in a column of 100, it starts 30 in. A
		// longer one is cut at the end.
		if (titleWidth < width) {
			DrawString(column.title.String(), BPoint(x + (width - titleWidth) / 2, 12));
		} else {
			BString cut(column.title);
			TruncateString(&cut, B_TRUNCATE_END, width - 4);
			DrawString(cut.String(), BPoint(x + 3, 12));
		}
		if ((int32)c == list->sortColumn) {
			SetHighColor(kSortMark);
			BPoint origin(x + width - 15, 6);
			for (int i = 0; i < 5; i++) {
				// Five lines form a triangle: widths 1, 3, 5, 7, 9 point up for descending, 9, 7,
				// 5, 3, 1 point down for ascending.
				int w = list->sortDescending ? 1 + 2 * i : 9 - 2 * i;
				float cx = origin.x + 4;
				StrokeLine(BPoint(cx - (w - 1) / 2, origin.y + i),
				           BPoint(cx + (w - 1) / 2, origin.y + i));
			}
		}
		x += width;
		if (list->columns.size() > 1)
			separator(x);
	}
	SetHighColor(kHeaderFace);
	if (x + 2 <= r)
		FillRect(BRect(x + 2, 2, r, bottom - 2));
}

void YLBColView::_FitColumn(uint32 column)
{
	if (column >= list->columns.size())
		return;
	// Starting from the present width means a column can grow but not shrink here. Each row is
	// measured in the list's font, not the header's, with 5 pixels of margin, and the result is
	// capped at what a uint16 holds.
	float widest = list->columns[column].width;
	for (size_t row = 0; row < list->items.size(); row++) {
		YString text = list->GetColumnTitle((uint)row, column, list->items[row]->data);
		widest = std::max(widest, list->StringWidth(text.String()) + 5);
	}
	list->columns[column].width = (uint16)std::min(widest, 65535.0f);
	Invalidate();
	list->UpdateColumns();
}

void YLBColView::MouseDown(BPoint where)
{
	BMessage* message = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
	int32 buttons = B_PRIMARY_MOUSE_BUTTON;
	int32 clicks = 1;
	if (message != nullptr) {
		message->FindInt32("buttons", &buttons);
		message->FindInt32("clicks", &clicks);
	}
	if ((buttons & B_PRIMARY_MOUSE_BUTTON) == 0)
		return;
	resizing = false;
	lastX = (int32)where.x;

	float edge = 3 + (list->showNumbers ? (float)list->numberWidth : 0);
	bool onEdge = false;
	uint32 under = 0;
	for (size_t c = 0; c < list->columns.size(); c++) {
		edge += list->columns[c].width;
		// With a number column of 17 and columns of 100 and 80, the edges lie at 120 and 200. A
		// press at 123 is 3 pixels from the first and resizes column 0; one at 150 has one edge to
		// its left, so it means column 1. If two edges are near, the later one wins.
		float distance = edge + scrollOffset - where.x;
		if (list->columns[c].resizable && distance >= -5 && distance <= 5) {
			resizeColumn = (uint32)c;
			onEdge = true;
		}
		if (edge + scrollOffset < where.x)
			under++;
	}
	if (onEdge) {
		if (clicks == 2) {
			_FitColumn(resizeColumn);
		} else {
			resizing = true;
			SetMouseEventMask(B_POINTER_EVENTS);
		}
		return;
	}
	if (list->sortable) {
		if ((int32)under == list->sortColumn) {
			list->sortDescending = !list->sortDescending;
			// Reversing is enough when the rows are still in sorted order. In an editable list
			// they may have been dragged elsewhere, so it is sorted again.
			list->UpdateSort(!list->editable);
		} else {
			list->sortColumn = (int32)under;
			list->sortDescending = false;
			list->UpdateSort(false);
		}
	}
	Invalidate();
}

void YLBColView::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage)
{
	(void)transit;
	(void)dragMessage;
	if (be_app != nullptr)
		be_app->SetCursor(nullptr);
	if (!resizing || resizeColumn >= list->columns.size())
		return;
	YListBoxColumn& column = list->columns[resizeColumn];
	// lastX moves only by the amount applied to the width, so after a refused step the edge stays
	// put until the pointer gets back to it. Moves of less than a pixel add up, because lastX
	// waits for a whole one.
	int32 e = std::abs((int32)(lastX - where.x));
	if (e == 0)
		return;
	if (where.x < lastX) {
		// Never narrower than 16 pixels by dragging.
		if ((int32)column.width - e <= 15)
			return;
		column.width = (uint16)(column.width - e);
		lastX -= e;
	} else {
		lastX += e;
		column.width = (uint16)std::min((int32)column.width + e, (int32)65535);
	}
	Invalidate();
	list->UpdateColumns();
}

void YLBColView::MouseUp(BPoint where)
{
	(void)where;
	if (be_app != nullptr)
		be_app->SetCursor(nullptr);
	SetMouseEventMask(0);
	resizing = false;
	list->UpdateColumns();
}

// #pragma mark - YListBox

YListBox::YListBox(YRect frame, const char* name, YHandler* handler, uint32 resizingMode)
    : YToolTipView(frame.Rect(), "YListBox", resizingMode, B_WILL_DRAW), itemView(nullptr),
      scrollView(nullptr)
{
	// The list gets this view as its owner. It sits in the scroll view, which sits in an area
	// below the header's strip, so the header can be added to this view later without overlapping
	// the rows.
	itemView = new YValidListBox(name, handler, this);
	BRect bounds = Bounds();
	BView* area = new BView(BRect(0, itemView->headerHeight + 1, bounds.right, bounds.bottom),
	                        "lbview", B_FOLLOW_ALL, B_WILL_DRAW);
	AddChild(area);
	scrollView = new BScrollView("ScrollView", itemView, B_FOLLOW_ALL, B_WILL_DRAW, true, true,
	                             B_PLAIN_BORDER);
	scrollView->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	area->AddChild(scrollView);
}

// The list, scroll view and header are in this view's tree, and BView deletes its children, so
// nothing is left to do here.
YListBox::~YListBox() {}

bool YListBox::GetColumnCompare(int column, void* a, void* b)
{
	(void)column;
	(void)a;
	(void)b;
	// Calls all rows equal, which is a valid ordering, so a list without its own comparison can
	// still go through the sort.
	return false;
}

YString YListBox::GetColumnTitle(uint row, uint column, void* data)
{
	(void)column;
	(void)data;
	// By default each column shows the same text, the row's own; a row past the end gives an empty
	// one.
	if (row < itemView->items.size())
		return itemView->items[row]->text;
	return YString();
}

void YListBox::GetColumnDraw(uint row, uint column, void* data, YRect cell, BView* view)
{
	YString text = GetColumnTitle(row, column, data);
	float width = view->StringWidth(text.String());
	BFont font(be_bold_font);
	font.SetSize(11);
	view->SetFont(&font);
	view->SetHighColor(kBlack);
	BPoint at((float)cell.left + 3, (float)cell.top + 12);
	if (width < (float)cell.width) {
		view->DrawString(text.String(), at);
	} else {
		view->TruncateString(&text, B_TRUNCATE_END, (float)cell.width - 4);
		view->DrawString(text.String(), at);
	}
}

bool YListBox::OnDropText(int x, int y, YString text)
{
	(void)x;
	(void)y;
	(void)text;
	return false;
}

YString YListBox::GetDragText(uint row, void* data)
{
	(void)row;
	(void)data;
	return YString(itemView->Name());
}

void YListBox::ReDraw()
{
	// The scroll ranges are brought up to date before the repaint, since they decide which rows
	// count as visible. This is the call that follows a bulk insert.
	itemView->UpdateSize();
	if (itemView->Window() != nullptr)
		itemView->Invalidate();
}

void YListBox::DrawItem(uint row)
{
	itemView->DrawItem(row);
}

void YListBox::ResizeTo(float width, float height)
{
	// The qualified call reaches the base version; an unqualified one would call this method again
	// without end.
	BView::ResizeTo(width, height);
	if (itemView->header != nullptr)
		itemView->header->ResizeTo(width, (float)itemView->headerHeight);
	if (itemView->columns.size() == 1) {
		// A single column takes up the width that is left. At a width of 300 with numbers 17 wide
		// it gets 300 - 17 - 3 - 14 = 266, the 14 being the scroll bar. A negative result becomes
		// 0 before it is stored unsigned.
		float w = width - (itemView->showNumbers ? (float)itemView->numberWidth : 0) - 3 - 14;
		itemView->columns[0].width = (uint16)std::max(0.0f, w);
	}
	itemView->UpdateColumns();
}
