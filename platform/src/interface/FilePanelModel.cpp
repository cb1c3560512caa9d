/*
 * Reads a directory into sorted rows and tracks the selected rows, the cursor and the anchor that
 * range selection starts from. SetDirectory() checks a path before taking it over, and Load() then
 * rebuilds the rows and resets the rest. Mouse and keyboard selection both go through Click().
 * fSelected runs parallel to fEntries, so the two must change size together.
 */
#include "FilePanelModel.h"

#include <Path.h>

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace BPrivate {

namespace {

const uint32 kFileFlavor = 1;      // B_FILE_NODE
const uint32 kDirectoryFlavor = 4; // B_DIRECTORY_NODE

struct DirCloser {
	DIR* dir;
	~DirCloser()
	{
		if (dir != nullptr)
			closedir(dir);
	}
};

} // namespace

FilePanelModel::FilePanelModel(uint32 flavors, bool multipleSelection)
    : fFlavors(flavors == 0 ? kFileFlavor : flavors), fMultiple(multipleSelection)
{
}

bool FilePanelModel::SetDirectory(const std::string& path)
{
	// An empty path is the working directory, as "." is.
	std::string normal = BPath::Normalize(path.empty() ? "." : path);
	struct stat st;
	if (stat(normal.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
		return false;
	// Opening the directory once before fDirectory is set means that an unreadable one leaves the
	// old rows in place.
	DIR* probe = opendir(normal.c_str());
	if (probe == nullptr)
		return false;
	closedir(probe);
	fDirectory = normal;
	Load();
	return true;
}

void FilePanelModel::Refresh()
{
	if (!fDirectory.empty())
		Load();
}

bool FilePanelModel::GoUp()
{
	if (fDirectory.empty() || fDirectory == "/")
		return false;
	// Taken before SetDirectory() replaces fDirectory: for /a/b this is "b".
	std::string previous = fDirectory.substr(fDirectory.rfind('/') + 1);
	if (!SetDirectory(fDirectory + "/.."))
		return false;
	// Keep the cursor on the directory we came from.
	SetCurrent(IndexOf(previous));
	return true;
}

void FilePanelModel::SetShowHidden(bool show)
{
	if (show == fShowHidden)
		return;
	fShowHidden = show;
	Refresh();
}

void FilePanelModel::Load()
{
	fEntries.clear();
	DirCloser dir{opendir(fDirectory.c_str())};
	if (dir.dir != nullptr) {
		while (struct dirent* ent = readdir(dir.dir)) {
			std::string name = ent->d_name;
			if (name == "." || name == "..")
				continue;
			if (name[0] == '.' && !fShowHidden)
				continue;
			Entry entry;
			entry.name = name;
			struct stat st;
			// Links count as what they point to.
			std::string full = fDirectory == "/" ? "/" + name : fDirectory + "/" + name;
			// When stat fails, as for a link to nothing, the entry stays in the list and counts as
			// a file.
			if (stat(full.c_str(), &st) == 0)
				entry.directory = S_ISDIR(st.st_mode);
			entry.choosable = entry.directory ? (fFlavors & kDirectoryFlavor) != 0
			                                  : (fFlavors & kFileFlavor) != 0;
			fEntries.push_back(entry);
		}
	}
	std::sort(fEntries.begin(), fEntries.end(), [](const Entry& a, const Entry& b) {
		if (a.directory != b.directory)
			return a.directory;
		// Case is ignored first, and the exact comparison then settles ties, so README and Readme
		// keep a fixed order.
		int c = strcasecmp(a.name.c_str(), b.name.c_str());
		if (c != 0)
			return c < 0;
		return a.name < b.name;
	});
	fSelected.assign(fEntries.size(), false);
	// The cursor starts on the first row, but nothing is selected yet.
	fCurrent = fEntries.empty() ? -1 : 0;
	fAnchor = fCurrent;
}

int32 FilePanelModel::IndexOf(const std::string& name) const
{
	for (size_t i = 0; i < fEntries.size(); i++) {
		if (fEntries[i].name == name)
			return (int32)i;
	}
	return -1;
}

std::string FilePanelModel::PathOf(int32 index) const
{
	if (index < 0 || index >= CountEntries())
		return std::string();
	const std::string& name = fEntries[(size_t)index].name;
	return fDirectory == "/" ? "/" + name : fDirectory + "/" + name;
}

void FilePanelModel::SelectNone()
{
	std::fill(fSelected.begin(), fSelected.end(), false);
}

bool FilePanelModel::IsSelected(int32 index) const
{
	return index >= 0 && index < CountEntries() && fSelected[(size_t)index];
}

int32 FilePanelModel::CountSelected() const
{
	return (int32)std::count(fSelected.begin(), fSelected.end(), true);
}

// Moves cursor and anchor without selecting. GoUp() may pass -1, for instance when the directory
// it left is hidden; the cursor then stays on the first row.
void FilePanelModel::SetCurrent(int32 index)
{
	if (index < 0 || index >= CountEntries())
		return;
	fCurrent = index;
	fAnchor = index;
}

void FilePanelModel::Click(int32 index, bool toggle, bool extend)
{
	if (index < 0 || index >= CountEntries())
		return;
	// With single selection every click is a plain one.
	if (!fMultiple)
		toggle = extend = false;
	// The anchor stays put while extending: from anchor 2, extending to 5 selects 2 to 5, and
	// extending to 0 next selects 0 to 2.
	if (extend && fAnchor >= 0) {
		SelectNone();
		int32 from = std::min(fAnchor, index);
		int32 to = std::max(fAnchor, index);
		for (int32 i = from; i <= to; i++)
			fSelected[(size_t)i] = fEntries[(size_t)i].choosable;
		fCurrent = index;
		return;
	}
	if (toggle) {
		if (fEntries[(size_t)index].choosable)
			fSelected[(size_t)index] = !fSelected[(size_t)index];
	} else {
		SelectNone();
		fSelected[(size_t)index] = fEntries[(size_t)index].choosable;
	}
	fCurrent = index;
	fAnchor = index;
}

void FilePanelModel::MoveCurrent(int32 delta, bool extend)
{
	if (fEntries.empty())
		return;
	int32 target = fCurrent < 0 ? 0 : fCurrent + delta;
	// Clamped to the list: from row 8 of 10, moving 14 gives 22 and ends at row 9.
	target = std::max<int32>(0, std::min<int32>(CountEntries() - 1, target));
	Click(target, false, extend);
}

std::vector<std::string> FilePanelModel::ChosenPaths() const
{
	std::vector<std::string> paths;
	for (int32 i = 0; i < CountEntries(); i++) {
		if (fSelected[(size_t)i] && fEntries[(size_t)i].choosable)
			paths.push_back(PathOf(i));
	}
	if (paths.empty() && (fFlavors & kDirectoryFlavor) != 0 && !fDirectory.empty())
		paths.push_back(fDirectory);
	return paths;
}

} // namespace BPrivate
