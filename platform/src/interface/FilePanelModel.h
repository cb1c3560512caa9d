// The list behind the file panel: one directory's entries, sorted with
// directories first, filtered by the panel's node flavours and by whether
// hidden entries are wanted, plus the set of selected rows. No drawing; the
// panel window calls it from its own thread.
#ifndef _FILE_PANEL_MODEL_H
#define _FILE_PANEL_MODEL_H

#include <SupportDefs.h>

#include <string>
#include <vector>

namespace BPrivate {

class FilePanelModel {
public:
	struct Entry {
		std::string name;
		bool directory = false;
		// Shown but not choosable (a file in a directories-only panel).
		bool choosable = true;
	};

	// flavors: B_FILE_NODE and/or B_DIRECTORY_NODE (see FilePanel.h).
	explicit FilePanelModel(uint32 flavors = 1, bool multipleSelection = true);

	// Reads path (made absolute and normalised). False when it cannot be
	// read; the model then keeps its previous directory.
	bool SetDirectory(const std::string& path);
	const std::string& Directory() const { return fDirectory; }
	// Reloads the current directory.
	void Refresh();
	// Goes to the parent directory; false at the root.
	bool GoUp();

	void SetShowHidden(bool show);
	bool ShowHidden() const { return fShowHidden; }

	int32 CountEntries() const { return (int32)fEntries.size(); }
	const Entry& EntryAt(int32 index) const { return fEntries[(size_t)index]; }
	int32 IndexOf(const std::string& name) const;
	std::string PathOf(int32 index) const;

	// Selection. A click selects one row, a Command-click toggles, a
	// Shift-click extends from the anchor. Rows that cannot be chosen are
	// never selected (but they still move the keyboard cursor).
	void Click(int32 index, bool toggle, bool extend);
	void SelectNone();
	bool IsSelected(int32 index) const;
	int32 CountSelected() const;
	int32 Current() const { return fCurrent; }
	void SetCurrent(int32 index);
	// Keyboard: moves the cursor by delta rows (clamped), selecting it.
	void MoveCurrent(int32 delta, bool extend);

	// What "Open" would answer: the selected choosable entries, in list
	// order. When nothing is selected and the panel takes directories, the
	// shown directory itself.
	std::vector<std::string> ChosenPaths() const;

private:
	void Load();

	uint32 fFlavors;
	bool fMultiple;
	bool fShowHidden = false;
	std::string fDirectory;
	std::vector<Entry> fEntries;
	std::vector<bool> fSelected;
	int32 fCurrent = -1;
	int32 fAnchor = -1;
};

} // namespace BPrivate

#endif
