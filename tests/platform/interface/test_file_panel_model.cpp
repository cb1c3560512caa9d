// The file panel's directory listing and selection.
#include <FilePanelModel.h>

#include <test_support.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using BPrivate::FilePanelModel;
using cantobox_test::TempDir;
using cantobox_test::WriteFile;

namespace {

// Both values are flags joined with | to form the model's first argument, so 5 asks for files and
// directories together.
const uint32 kFiles = 1;
const uint32 kDirectories = 4;

// Flattens the listing into strings in row order, with a slash after directories, so one
// comparison checks both the order and the kind of each row.
std::vector<std::string> Names(const FilePanelModel& m)
{
	std::vector<std::string> names;
	for (int32 i = 0; i < m.CountEntries(); i++)
		names.push_back(m.EntryAt(i).name + (m.EntryAt(i).directory ? "/" : ""));
	return names;
}

// Hidden and visible names of both kinds, plus a link to a directory. Without dot entries the rows
// are 0 Alpha, 1 beta, 2 link, 3 Album notes, 4 song.ogg; the tests below rely on these numbers.
struct Tree {
	TempDir dir;
	Tree()
	{
		mkdir(dir.File("beta").c_str(), 0755);
		mkdir(dir.File("Alpha").c_str(), 0755);
		mkdir(dir.File(".secret").c_str(), 0755);
		WriteFile(dir.File("song.ogg"), "x");
		WriteFile(dir.File("Album notes"), "x");
		WriteFile(dir.File(".hidden"), "x");
		symlink(dir.File("beta").c_str(), dir.File("link").c_str());
	}
};

} // namespace

TEST(FilePanelModel, ListsDirectoriesFirstAndHidesDotEntries)
{
	Tree t;
	FilePanelModel m(kFiles | kDirectories);
	ASSERT_TRUE(m.SetDirectory(t.dir.Path()));
	EXPECT_EQ(Names(m),
	          (std::vector<std::string>{"Alpha/", "beta/", "link/", "Album notes", "song.ogg"}));
	// The model must relist by itself here, as SetDirectory is not called again. Dot names then
	// lead their own group, not the whole list.
	m.SetShowHidden(true);
	EXPECT_EQ(Names(m), (std::vector<std::string>{".secret/", "Alpha/", "beta/", "link/", ".hidden",
	                                              "Album notes", "song.ogg"}));
}

TEST(FilePanelModel, FlavoursDecideWhatCanBeChosen)
{
	Tree t;
	FilePanelModel dirs(kDirectories);
	ASSERT_TRUE(dirs.SetDirectory(t.dir.Path()));
	int32 song = dirs.IndexOf("song.ogg");
	ASSERT_GE(song, 0);
	EXPECT_FALSE(dirs.EntryAt(song).choosable);
	dirs.Click(song, false, false);
	EXPECT_EQ(dirs.CountSelected(), 0);
	// Nothing selected in a directory panel answers the shown directory.
	EXPECT_EQ(dirs.ChosenPaths(), std::vector<std::string>{t.dir.Path()});

	FilePanelModel files(kFiles);
	ASSERT_TRUE(files.SetDirectory(t.dir.Path()));
	// A directory is listed but not choosable here, and unlike the directory panel above there is
	// no fallback to the shown directory.
	files.Click(files.IndexOf("Alpha"), false, false);
	EXPECT_TRUE(files.ChosenPaths().empty());
	files.Click(files.IndexOf("song.ogg"), false, false);
	EXPECT_EQ(files.ChosenPaths(), std::vector<std::string>{t.dir.File("song.ogg")});
}

TEST(FilePanelModel, SeveralRowsByToggleShiftAndKeyboard)
{
	Tree t;
	FilePanelModel m(kDirectories, true);
	ASSERT_TRUE(m.SetDirectory(t.dir.Path()));
	m.Click(0, false, false); // Alpha
	m.Click(2, true, false);  // + link
	EXPECT_EQ(m.ChosenPaths(), (std::vector<std::string>{t.dir.File("Alpha"), t.dir.File("link")}));
	m.Click(2, true, false); // toggled off again
	EXPECT_EQ(m.CountSelected(), 1);
	m.Click(0, false, false);
	// The plain click before this sets the start of the range. Rows 0 to 4 are five entries, but 3
	// and 4 are files, which leaves 3 selected.
	m.Click(4, false, true); // Shift: Alpha..song.ogg, files skipped
	EXPECT_EQ(m.CountSelected(), 3);
	m.SetCurrent(0);
	m.MoveCurrent(1, false);
	EXPECT_EQ(m.ChosenPaths(), std::vector<std::string>{t.dir.File("beta")});
	// Passing true extends the selection from beta to link, where false replaced it.
	m.MoveCurrent(1, true);
	EXPECT_EQ(m.CountSelected(), 2);
	// A step far past the start stops at row 0.
	m.MoveCurrent(-100, false);
	EXPECT_EQ(m.Current(), 0);

	FilePanelModel single(kDirectories, false);
	ASSERT_TRUE(single.SetDirectory(t.dir.Path()));
	single.Click(0, false, false);
	single.Click(1, true, false);
	EXPECT_EQ(single.CountSelected(), 1);
}

TEST(FilePanelModel, NavigationUpAndRefusedDirectories)
{
	Tree t;
	FilePanelModel m(kDirectories);
	// The path is normalised before it is stored: the "..", "." and trailing slash all drop out.
	ASSERT_TRUE(m.SetDirectory(t.dir.File("beta") + "/../beta/./"));
	EXPECT_EQ(m.Directory(), t.dir.File("beta"));
	EXPECT_EQ(m.CountEntries(), 0);
	EXPECT_TRUE(m.ChosenPaths().size() == 1);
	ASSERT_TRUE(m.GoUp());
	EXPECT_EQ(m.Directory(), t.dir.Path());
	// Going up makes the directory just left the current row.
	EXPECT_EQ(m.EntryAt(m.Current()).name, "beta");
	EXPECT_FALSE(m.SetDirectory(t.dir.File("song.ogg")));
	EXPECT_FALSE(m.SetDirectory(t.dir.File("missing")));
	// A refused path leaves the model where it was.
	EXPECT_EQ(m.Directory(), t.dir.Path());
	ASSERT_TRUE(m.SetDirectory("/"));
	EXPECT_FALSE(m.GoUp());
}
