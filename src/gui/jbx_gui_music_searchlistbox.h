// The browser's lists: genres, artists and albums (JBXGuiMusicGAAListBox,
// headed by an "(All)" row) and the songs (JBXGuiMusicMusicListBox), whose
// order CompareMusic follows the sort keys of the settings.
#ifndef JBX_GUI_MUSIC_SEARCHLISTBOX_H
#define JBX_GUI_MUSIC_SEARCHLISTBOX_H

#include "jbx_gui_beos_listbox.h"

#include <vector>

class JBXMusic;

// The song order of the settings "GUI_SHORT_0", "GUI_SHORT_1", ..., read
// once; Compare gives -1, 0 or 1 as CompareMusic does.
class JBXMusicOrder {
public:
	// Reads the settings now.
	JBXMusicOrder();
	int Compare(const JBXMusic* a, const JBXMusic* b) const;
	// Orders songs by Compare, keeping the given order among equal songs.
	void Sort(std::vector<JBXMusic*>& songs) const;
	// The keys in order, as indexes into JBXOptionsValue::columns.
	const std::vector<int>& Keys() const { return fKeys; }

private:
	std::vector<int> fKeys;
};

class JBXGuiMusicGAAListBox : public YListBox {
public:
	JBXGuiMusicGAAListBox(const char* name, YHandler* handler);

	bool GetColumnCompare(int column, void* a, void* b) override;
};

class JBXGuiMusicMusicListBox : public YListBox {
public:
	explicit JBXGuiMusicMusicListBox(YHandler* handler);

	// -1 when a sorts before b by the sort keys of the settings, 1 after, 0
	// equal.
	int CompareMusic(JBXMusic* a, JBXMusic* b);

	bool GetColumnCompare(int column, void* a, void* b) override;
	YString GetColumnTitle(uint row, uint column, void* data) override;
	void GetColumnDraw(uint row, uint column, void* data, YRect cell, BView* view) override;
};

#endif
