// The column list box: YListBox (the owner view that windows place and
// concrete lists subclass), YValidListBox (the item area with the rows,
// columns, selection and input), YLBColView (the column header) and the row
// and column records.
//
// Threads and locks: every operation and hook runs on the window's thread
// with the window locked (or, for a list in no window, on the thread that
// owns it). Handler callbacks are made on that thread too.
#ifndef JBX_GUI_BEOS_LISTBOX_H
#define JBX_GUI_BEOS_LISTBOX_H

#include "jbx_gui_beos_tooltip.h"
#include "jbx_utils_beos_string.h"
#include "jbx_utils_handler.h"
#include "jbx_utils_pool.h"

#include <Rect.h>
#include <View.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class BScrollView;
class YListBox;
class YLBColView;

// An integer rectangle given by left, top, width and height; as a BRect it
// spans left .. left + width and top .. top + height.
struct YRect {
	int32 left;
	int32 top;
	int32 width;
	int32 height;

	YRect(int32 l = 0, int32 t = 0, int32 w = 0, int32 h = 0) : left(l), top(t), width(w), height(h)
	{
	}
	BRect Rect() const { return BRect(left, top, left + width, top + height); }
	operator BRect() const { return Rect(); }
};

// One row. data belongs to the caller and is never freed by the list.
class YListBoxItem {
public:
	YListBoxItem(YString itemText, void* itemData)
	    : data(itemData), text(std::move(itemText)), selected(false)
	{
	}
	virtual ~YListBoxItem() {}

	// Rows come by the hundred thousand: they share pooled blocks.
	static void* operator new(size_t size)
	{
		return YFixedPool<sizeof(YListBoxItem)>::Allocate(size);
	}
	static void operator delete(void* p, size_t size)
	{
		YFixedPool<sizeof(YListBoxItem)>::Free(p, size);
	}

	void* data;
	YString text;
	bool selected;
};

struct YListBoxColumn {
	YString title;
	uint16 width;
	bool resizable;
};

// The item area: rows, columns, selection, sort state, drawing and input.
// Owners reach it through YListBox::itemView and set the public options
// directly after construction.
class YValidListBox : public BView {
public:
	YValidListBox(const char* name, YHandler* handler, YListBox* owner);
	// Deletes the rows (never what their data points to).
	virtual ~YValidListBox();

	// Rows. Without redraw nothing is drawn; owners filling large lists add
	// without redraw and call the owner's ReDraw once.
	void AddItem(YString text, void* data, bool redraw);
	void InsertItem(uint position, YString text, void* data, bool redraw);
	// Asks the handler (ListBoxDelete), removes, reports (ListBoxDeleted);
	// false when the handler refused.
	bool RemoveItem(uint row, bool redraw);
	void RemoveAll();
	void Empty();
	// Fast refills, for owners that rebuild a whole list whose handler
	// accepts every removal. Clear removes every row as Empty does, but asks
	// and tells the handler nothing and keeps the row objects for AddItems.
	// AddItems adds one row per entry of data, with the text that text(i)
	// writes for data[i], as AddItem(text, data, false) for each in turn
	// would.
	void Clear();
	void AddItems(const std::vector<void*>& data,
	              const std::function<void(size_t i, YString& text)>& text);
	// Inserts one row per entry of data at position, in order, as
	// InsertItem(position + i, text, data[i], false) for each in turn would.
	void InsertItems(uint position, const std::vector<void*>& data,
	                 const std::function<void(size_t i, YString& text)>& text);
	// Removes the rows at gone (ascending, without asking or telling the
	// handler, as Clear), then puts a row for each of put's data before the
	// remaining row numbered by its first (ascending), with the text that
	// text(i) writes for put[i]. The rows around keep their selection.
	void Splice(const std::vector<uint32_t>& gone,
	            const std::vector<std::pair<uint32_t, void*>>& put,
	            const std::function<void(size_t i, YString& text)>& text);
	// Counts the changes of the rows themselves (not of the selection), for
	// owners that leave a list as it is when they would fill it alike.
	unsigned long long ContentChanges() const { return fContentChanges; }
	virtual void ChangeItem(uint row, void* data, YString text);
	virtual void Replace(uint a, uint b);

	// Columns.
	void AddColumn(YString title, uint16 width, bool resizable);
	void UpdateColumns();
	void UpdateSize();

	// Sorting by sortColumn (stable); with reverse, the rows are only
	// reversed. A list has one ordering, which header-click sorts and
	// sorted inserts share. How it reads GetColumnCompare(column, a, b):
	// - a list sorted by header clicks (sortable) reads "a sorts after b",
	//   so such a compare sorts ascending on the first click;
	// - any other list reads "a sorts before b" (kept sorted by inserts).
	// sortDescending turns the order round.
	void UpdateSort(bool reverse);

	// Selection.
	virtual void Select(int row, bool redraw);
	void SelectAll();
	void SelectNone();
	// Selects row and unselects every other one, as a plain click does.
	// Without a look at every row when the list's own calls left no other
	// row selected (flags written directly are not seen).
	void SelectAlone(int row, bool redraw);
	uint SelectCount() const;
	int FirstSelected() const;
	int LastSelected() const;
	bool Jump(YString text);

	// Scrolling and geometry.
	void ScrollTo(int row);
	bool IsShowable(uint row) const;
	uint GetPosByCoord(uint y) const { return y / itemHeight; }
	void SetItemHeight(uint height);

	void SetDND(bool on) { dndSource = on; }
	void SetDNDReceive(bool on) { dndReceive = on; }

	void DrawItem(uint row);
	int32 CountItems() const { return (int32)items.size(); }

	// Forwarded to the owner.
	virtual bool GetColumnCompare(int column, void* a, void* b);
	virtual YString GetColumnTitle(uint row, uint column, void* data);
	virtual void GetColumnDraw(uint row, uint column, void* data, YRect cell, BView* view);
	virtual void MouseDClick();
	// y: the pointer in list coordinates. Does nothing by default.
	virtual void RightMouseDown(int y);
	virtual YString GetDragText(uint row, void* data);

	void MessageReceived(BMessage* message) override;
	void AllAttached() override;
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseUp(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void MakeFocus(bool focus = true) override;

	// The rows in display order (owned), the columns left to right.
	std::vector<YListBoxItem*> items;
	std::vector<YListBoxColumn> columns;
	int32 current;
	uint32 itemHeight;
	uint32 headerHeight;
	uint32 columnsWidth;
	uint32 numberWidth;
	bool dragArmed;
	bool showNumbers;
	bool editable;
	int32 sortColumn;
	bool sortDescending;
	bool sortable;
	YLBColView* header;
	YHandler* handler;
	bool dndSource;
	bool deferredSelect;
	bool multiSelect;
	YListBox* owner;
	bool dndReceive;
	bigtime_t lastClickTime;
	BPoint lastClickPoint;
	int32 clickCount;

private:
	friend class YLBColView;

	// true when a row with data a goes before one with data b.
	bool _Before(void* a, void* b);
	// The place a new row with data takes in the sorted rows.
	uint _SortedPlace(void* data);
	void _AfterInsert(bool redraw);
	void _RedrawAll();
	void _MoveTo(int row);
	void _ScrollCurrentIntoView();
	void _DeleteSelected();
	// Moves every selected row by delta places (reordering by dragging).
	void _MoveSelected(int delta);
	void _AutoScroll(BPoint where);
	void _StartDrag();
	float _VisibleHeight() const;
	float _ScrollValue() const;
	void _SetScrollValue(float value);
	BScrollView* _ScrollView() const;
	uint32 _Modifiers() const;
	void _TypeAhead(const char* bytes, bigtime_t when);

	// Row objects left by Clear, reused by AddItems and Splice.
	std::vector<YListBoxItem*> fSpare;
	// A row for data: one left by Clear, or a new one.
	YListBoxItem* _TakeItem(void* data);
	unsigned long long fContentChanges = 0;
	// No row but the current one is selected (when false: others may be).
	bool fOnlyCurrent = true;
	// Type-ahead: the letters typed in a row and when the last one came.
	YString fTypeAhead;
	bigtime_t fTypeAheadTime;
};

// The column header above the item area.
class YLBColView : public BView {
public:
	YLBColView(BRect frame, YValidListBox* list);

	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseUp(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void FrameResized(float newWidth, float newHeight) override;

	bool resizing;
	int32 lastX;
	uint32 resizeColumn;
	int32 scrollOffset;
	YValidListBox* list;

private:
	void _FitColumn(uint32 column);
};

// The owner view. Concrete lists subclass it and replace the hooks that
// supply cell texts, cell drawing, ordering, drag texts and drop handling.
class YListBox : public YToolTipView {
public:
	YListBox(YRect frame, const char* name, YHandler* handler, uint32 resizingMode);
	virtual ~YListBox();

	// The order of two rows by column; see YValidListBox::UpdateSort for
	// how the answer is read.
	virtual bool GetColumnCompare(int column, void* a, void* b);
	virtual YString GetColumnTitle(uint row, uint column, void* data);
	virtual void GetColumnDraw(uint row, uint column, void* data, YRect cell, BView* view);
	// x, y in item-area coordinates; text is the drag's "dnd_message".
	virtual bool OnDropText(int x, int y, YString text);
	virtual YString GetDragText(uint row, void* data);
	virtual void ReDraw();
	virtual void DrawItem(uint row);

	void ResizeTo(float width, float height);

	YValidListBox* itemView;
	BScrollView* scrollView;
};

#endif
