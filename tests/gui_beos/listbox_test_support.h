// A column list box in a headless window, a handler that writes down every
// list event, and row positions in screen coordinates.
#ifndef CANTOBOX_LISTBOX_TEST_SUPPORT_H
#define CANTOBOX_LISTBOX_TEST_SUPPORT_H

#include "headless_support.h"
#include "jbx_gui_beos_listbox.h"

#include <ScrollView.h>

#include <string>
#include <vector>

namespace listbox_test {

using namespace cantobox_test;

// One line per event: "select 3", "changed", "delete 2", "deleted 2",
// "dclick 1", "right", "move 4 2".
class EventLog : public YHandler {
public:
	void ListBoxSelectChanged(YListBox*) override { Add("changed"); }
	void ListBoxSelect(YListBox*, int row, void*) override { Add("select " + std::to_string(row)); }
	void ListBoxDClick(YListBox*, int row, void*) override { Add("dclick " + std::to_string(row)); }
	void ListBoxRightClick(YListBox*) override { Add("right"); }
	void ListBoxItemMove(YListBox*, int from, int to, void*) override
	{
		Add("move " + std::to_string(from) + " " + std::to_string(to));
	}
	bool ListBoxDelete(YListBox*, int row, void* data) override
	{
		Add("delete " + std::to_string(row));
		return data == nullptr || data != refuse;
	}
	void ListBoxDeleted(YListBox*, int row, void*) override
	{
		Add("deleted " + std::to_string(row));
	}

	void Add(const std::string& line)
	{
		std::lock_guard<std::mutex> guard(fLock);
		fLines.push_back(line);
	}
	std::vector<std::string> Lines()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fLines;
	}
	void Clear()
	{
		std::lock_guard<std::mutex> guard(fLock);
		fLines.clear();
	}
	int Count(const std::string& line)
	{
		std::lock_guard<std::mutex> guard(fLock);
		int n = 0;
		for (const std::string& l : fLines)
			n += l == line;
		return n;
	}

	void* refuse = nullptr;

private:
	std::mutex fLock;
	std::vector<std::string> fLines;
};

// The rows' texts, and the numbers of the selected rows.
inline std::vector<std::string> RowTexts(const YValidListBox* view)
{
	std::vector<std::string> texts;
	for (YListBoxItem* item : view->items)
		texts.push_back(item->text.String());
	return texts;
}

inline std::vector<int> SelectedRows(const YValidListBox* view)
{
	std::vector<int> rows;
	for (size_t i = 0; i < view->items.size(); i++)
		if (view->items[i]->selected)
			rows.push_back((int)i);
	return rows;
}

// A headless window holding one list box of the given rows.
struct ListWindow {
	ListWindow(YListBox* listBox, BRect frame = BRect(100, 100, 499, 399))
	    : window(new RecordingWindow(frame, "list")), list(listBox)
	{
		window->Back()->AddChild(list);
		window->Show();
		cantobox_test::Settle(window);
	}
	~ListWindow() { Close(window); }

	// The middle of row (or a point of it) in screen coordinates.
	BPoint Row(int row, float x = 40, float dy = 9) const
	{
		return ScreenPoint(list->itemView, BPoint(x, (float)row * 18 + dy));
	}
	// A point of the item area in window coordinates.
	BPoint InWindow(BPoint itemPoint) const
	{
		window->Lock();
		BPoint p = list->itemView->ConvertToScreen(itemPoint) - window->Frame().LeftTop();
		window->Unlock();
		return p;
	}
	void Settle() const { cantobox_test::Settle(window); }

	template <typename F> auto Locked(F f) const
	{
		window->Lock();
		auto result = f();
		window->Unlock();
		return result;
	}
	int Current() const
	{
		return Locked([&] { return (int)list->itemView->current; });
	}
	std::vector<int> Selected() const
	{
		return Locked([&] { return SelectedRows(list->itemView); });
	}
	std::vector<std::string> Texts() const
	{
		return Locked([&] { return RowTexts(list->itemView); });
	}

	RecordingWindow* window;
	YListBox* list;
};

inline void Fill(YListBox* list, int rows, const char* prefix = "row ")
{
	for (int i = 0; i < rows; i++)
		list->itemView->AddItem(YString((std::string(prefix) + std::to_string(i)).c_str()),
		                        (void*)(intptr_t)(i + 1), false);
}

} // namespace listbox_test

#endif
