// The import batch: candidate songs from files, directory trees or the audio
// CD, shown as rows of a column list, filled from their files and from name
// patterns (the filters file), and handed to an import worker.
//
// Threads: the import window's thread; the library lookups run with the main
// window locked through YLock/YUnlock.
#ifndef JBX_GUI_MUSIC_IMPORT_H
#define JBX_GUI_MUSIC_IMPORT_H

#include "jbx_db_music_import.h"
#include "jbx_ft_music.h"
#include "jbx_gui_beos_listbox.h"
#include "jbx_utils_handler.h"
#include "jbx_utils_path.h"

#include <string>
#include <unordered_set>
#include <vector>

// Other values may reach the windows (a window for them says so in its title).
enum JBXImportSource : int32 {
	JBX_IMPORT_AUDIOCD = 0,
	JBX_IMPORT_FILES = 3,
};

class JBXMusicImportList : public YListBox {
public:
	explicit JBXMusicImportList(YHandler* handler);

	YString GetColumnTitle(uint row, uint column, void* data) override;
	bool GetColumnCompare(int column, void* a, void* b) override;
};

class JBXGuiMusicImport : public YHandler {
public:
	explicit JBXGuiMusicImport(JBXImportSource source);
	// Frees the candidates still listed (those handed to a worker are the
	// worker's).
	virtual ~JBXGuiMusicImport();

	void ListBoxSelectChanged(YListBox* list) override;
	// A row removed from the list frees its candidate.
	void ListBoxDeleted(YListBox* list, int row, void* data) override;

	virtual void SetAttribute(YPath path, JBXMIMusic* candidate);
	virtual void YQuit() = 0;
	virtual void YLock();
	virtual void YUnlock();

	void LoadFormat();
	void SaveFormat();
	void AddFile(YPath path);
	void AddDir(YString directory);
	void LoadAudioCD();
	bool Initalize(JBXMIMusic* candidate);
	void SetSelectedFromFormat(unsigned index);
	void AddMusics(bool copy, bool convert, bool writeTags, unsigned codec, unsigned bitrateIndex);

	JBXImportSource source;
	JBXMusicImportList* list;
	std::vector<YString> formats;

private:
	// Walks directory below root; visited holds the directories (device and
	// inode) already walked.
	void _Walk(const std::string& directory, const YPath& root,
	           std::unordered_set<std::string>& visited, std::vector<std::string>& files);
	// Lists a filled candidate unless it is listed or in the library.
	void _AddCandidate(JBXMIMusic* candidate);
	// Lists a filled candidate that is not listed yet, unless known (in the
	// library).
	void _ListCandidate(JBXMIMusic* candidate, bool known);

	// The paths of the listed candidates, for the duplicate test.
	std::unordered_set<std::string> fListed;
};

// The name-pattern language: splits pattern into separators and fields and
// applies it to name (a file name without extension); false when a
// separator was not found (fields set until then stay set).
bool jbx_apply_name_pattern(const YString& pattern, const YString& name, JBXMIMusic* candidate);

#endif
