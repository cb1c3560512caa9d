// The import batch on real files in temporary directories: candidates from
// files, directory trees (hidden entries, links back to an ancestor) and an
// audio CD tree, the name patterns and the filters file.
#include "library_fixture.h"
#include "player_fixture.h"
#include "volume_fixture.h"

#include "jbx_gui_beos_tooltip.h"
#include "jbx_gui_music_import.h"
#include "jbx_utils_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

using player_test::WriteSineWav;

namespace {

// Replaces the batch's quit and lock hooks with counters, so a test can read how often they were
// called.
class Batch : public JBXGuiMusicImport {
public:
	explicit Batch(JBXImportSource source = JBX_IMPORT_FILES) : JBXGuiMusicImport(source) {}
	void YQuit() override { quits++; }
	void YLock() override { locks++; }
	void YUnlock() override { locks--; }
	int quits = 0;
	// A balance, not a total: YLock adds one and YUnlock takes one away, so 0 after a call means
	// that every lock taken was given back.
	int locks = 0;
};

// Reads the rows in list order. The data pointer of a row is cast without a check, so each row
// must carry a JBXMIMusic. The names keep their extension, as in "a.wav".
std::vector<std::string> Names(Batch& batch)
{
	std::vector<std::string> names;
	for (YListBoxItem* row : batch.list->itemView->items)
		names.push_back(static_cast<JBXMIMusic*>(row->data)->path.FileName(true).String());
	return names;
}

class ImportBatchTest : public LibraryTest {
protected:
	void SetUp() override { Open(); }
	void TearDown() override
	{
		// The shared tool tip window draws once when it is made; let it finish
		// before the environment of the test goes.
		if (_tooltipwin != nullptr)
			controls_test::Settle(_tooltipwin);
	}
	std::string Wav(const std::string& relative)
	{
		std::string path = Outside(relative);
		std::string dir = path.substr(0, path.rfind('/'));
		std::string made;
		// Makes the parents from the top down, since mkdir makes one level at a time. For
		// "/tmp/in" the search starts after the root slash, so the first pass makes "/tmp"; the
		// second finds no further slash and makes "/tmp/in". The break must come before at++,
		// which would wrap npos round to 0. A directory that already exists just makes mkdir fail,
		// and the loop goes on.
		for (size_t at = 1; (at = dir.find('/', at)) != std::string::npos || made != dir; at++) {
			made = dir.substr(0, at == std::string::npos ? dir.size() : at);
			mkdir(made.c_str(), 0755);
			if (at == std::string::npos)
				break;
		}
		WriteSineWav(path, 0.05);
		return path;
	}
	// A batch made quietly (a missing filters file says so on stdout).
	std::unique_ptr<Batch> MakeBatch(JBXImportSource source = JBX_IMPORT_FILES)
	{
		// Google Test allows one stdout capture at a time, so a caller must end its own capture
		// before it calls this.
		testing::internal::CaptureStdout();
		std::unique_ptr<Batch> batch(new Batch(source));
		testing::internal::GetCapturedStdout();
		return batch;
	}
};

TEST(NamePattern, FillsFieldsAsTheSeparatorsSplitTheName)
{
	struct Case {
		const char* pattern;
		const char* name;
		bool matched;
		const char* artist;
		const char* title;
		const char* version;
		uint32 track;
		// Spaces around a hyphen stay in the fields ("Queen ", " Bicycle"), while a lone space
		// between two fields splits them, as in "%n %t". The unknown %x and a final % stand for
		// themselves in the name. A number field that holds no number, as "x" for %n, still
		// matches and leaves the track at 0.
		uint32 disc;
	} cases[] = {
	    {"%a - %t", "Queen - Bicycle", true, "Queen ", " Bicycle", "", 0, 0},
	    {"%n - %a - %t (%v)", "03 - Band - Song (Live)", true, " Band ", " Song ", "Live", 3, 0},
	    {"%n %t", "07 Song Name", true, "", "Song Name", "", 7, 0},
	    {"%a - %t", "NoHyphenHere", false, "", "", "", 0, 0},
	    {"%x%t", "%xTitle", true, "", "Title", "", 0, 0},
	    {"%d-%n %t%", "2-11 Last%", true, "", "Last", "", 11, 2},
	    {"%n. %t", "x. Untitled", true, "", " Untitled", "", 0, 0},
	    {"%a - %t", "Only - ", true, "Only ", " ", "", 0, 0},
	};
	for (const Case& c : cases) {
		// A fresh candidate for each case, so the empty fields expected after a failed match can't
		// be hidden by values from the case before.
		JBXMIMusic m;
		EXPECT_EQ(jbx_apply_name_pattern(c.pattern, c.name, &m), c.matched) << c.pattern;
		EXPECT_EQ(m.artist, YString(c.artist)) << c.pattern << " " << c.name;
		EXPECT_EQ(m.title, YString(c.title)) << c.pattern << " " << c.name;
		EXPECT_EQ(m.version, YString(c.version)) << c.pattern;
		EXPECT_EQ(m.tracknum, c.track) << c.pattern;
		EXPECT_EQ(m.disc, c.disc) << c.pattern;
	}
}

TEST(ImportCandidate, LengthTexts)
{
	struct {
		unsigned seconds;
		// 3725 seconds are 1 * 3600 + 2 * 60 + 5, hence "1:02:05". The hour has no leading zero
		// and is left out in the cases below one hour, where the minutes still take two digits.
		const char* text;
	} cases[] = {{0, "00:00"}, {65, "01:05"}, {754, "12:34"}, {3725, "1:02:05"}, {6000, "1:40:00"}};
	for (auto& c : cases) {
		JBXMIMusic m;
		m.SetLength(c.seconds);
		EXPECT_EQ(m.lengthText, YString(c.text)) << c.seconds;
		EXPECT_EQ(m.length, c.seconds);
	}
}

TEST_F(ImportBatchTest, FiltersFileDefaultsWhenMissingAndRoundTrips)
{
	testing::internal::CaptureStdout();
	// Built directly and not through MakeBatch, which would swallow the warning that is checked
	// here.
	Batch batch;
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find("WARNING: file not found: "), std::string::npos);
	EXPECT_EQ(batch.formats,
	          (std::vector<YString>{"%a - %t", "%a - %n %t", "%n - %a - %t", "%n - %a - %t (%v)"}));
	batch.formats.push_back("%n. %t");
	// The file holds one pattern per line, so a line break inside a pattern has to be written as a
	// space; otherwise it would come back as two patterns.
	batch.formats.push_back("with\nbreak");
	batch.SaveFormat();
	std::string file = _opt->GS("filters_config").String();
	EXPECT_EQ(cantobox_test::ReadFile(file),
	          "%a - %t\n%a - %n %t\n%n - %a - %t\n%n - %a - %t (%v)\n%n. %t\nwith break\n");
	// Reading has to drop the empty lines and the carriage return before the line feed, so that
	// just "one" and "two" remain.
	cantobox_test::WriteFile(file, "one\n\n\ntwo\r\n");
	std::unique_ptr<Batch> again = MakeBatch();
	EXPECT_EQ(again->formats, (std::vector<YString>{"one", "two"}));
}

TEST_F(ImportBatchTest, FilesAreListedOnceAndNeverWhenTheLibraryHasThem)
{
	std::string a = Wav("in/a.wav"), b = Wav("in/b.wav");
	cantobox_test::WriteFile(Outside("in/notes.txt"), "not a song");
	// Puts b.wav into the library, so the batch must refuse it although it is a good sound file
	// that has not been listed yet.
	Song(Album("X", "Y"), "b", b);
	std::unique_ptr<Batch> batch = MakeBatch();
	batch->AddFile(YPath(a.c_str()));
	batch->AddFile(YPath(a.c_str()));
	batch->AddFile(YPath(b.c_str()));
	batch->AddFile(YPath(Outside("in/notes.txt").c_str()));
	EXPECT_EQ(Names(*batch), (std::vector<std::string>{"a.wav"}));
	EXPECT_EQ(batch->locks, 0);
	// A row removed from the list may be added again.
	ASSERT_TRUE(batch->list->itemView->RemoveItem(0, false));
	// The check for duplicates therefore has to go by the rows now in the list, not by every path
	// ever added.
	batch->AddFile(YPath(a.c_str()));
	EXPECT_EQ(Names(*batch).size(), 1u);
}

TEST_F(ImportBatchTest, DirectoriesSkipHiddenOnesAndVisitEachDirectoryOnce)
{
	// The dot is treated differently for files and directories: ".hidden-file.wav" is expected in
	// the list, while "x.wav" inside ".hidden" is not.
	for (const char* f : {"tree/b.wav", "tree/a.wav", "tree/.hidden-file.wav", "tree/A.wav",
	                      "tree/.hidden/x.wav", "tree/sub/c.wav"})
		Wav(f);
	std::string tree = Outside("tree");
	// Makes a cycle, tree/sub/up leading back to tree. A walk that followed it without remembering
	// the directories visited would come round to the same files again.
	ASSERT_EQ(symlink(tree.c_str(), (tree + "/sub/up").c_str()), 0);
	// A link to a file gets a row under its own name, although its target a.wav is listed as well.
	ASSERT_EQ(symlink((tree + "/a.wav").c_str(), (tree + "/sub/link.wav").c_str()), 0);
	std::unique_ptr<Batch> batch = MakeBatch();
	batch->AddDir(tree.c_str());
	std::vector<std::string> names = Names(*batch);
	// The link back to the tree adds nothing twice; byte order within a
	// directory, the directory's rows together.
	EXPECT_EQ(names, (std::vector<std::string>{".hidden-file.wav", "A.wav", "a.wav", "b.wav",
	                                           "c.wav", "link.wav"}));
	std::unique_ptr<Batch> none = MakeBatch();
	none->AddDir("relative/path");
	EXPECT_EQ(none->list->itemView->CountItems(), 0);
}

// Fills one batch by walking the directory and another file by file in shuffled order, then
// expects the same rows from both. The twelve combinations of column, direction and sortable flag
// each start with two new batches.
TEST_F(ImportBatchTest, ADirectoryIsListedAsItsFilesAddedOneByOne)
{
	// Rows already listed, files the library has, a second directory, in
	// each order the list can be sorted in.
	std::vector<std::string> files;
	for (const char* f : {"d/y/m.wav", "d/y/a.wav", "d/y/Z.wav", "d/x/b.wav", "d/x/q.wav",
	                      "d/x/c.wav", "d/y/n.wav", "d/k.wav", "d/x/sub/e.wav"})
		files.push_back(Wav(f));
	// files[4] is d/x/q.wav, which the library now has, so neither batch may list it.
	Song(Album("X", "Y"), "known", files[4]);
	auto paths = [](Batch& batch) {
		std::vector<std::string> out;
		for (YListBoxItem* row : batch.list->itemView->items)
			out.push_back(static_cast<JBXMIMusic*>(row->data)->path.text.String());
		return out;
	};
	for (int column : {0, 3, -1}) {
		for (bool descending : {false, true}) {
			for (bool sortable : {false, true}) {
				std::unique_ptr<Batch> walked = MakeBatch(), single = MakeBatch();
				for (Batch* batch : {walked.get(), single.get()}) {
					batch->list->itemView->sortColumn = column;
					batch->list->itemView->sortDescending = descending;
					batch->list->itemView->sortable = sortable;
					// These two rows, d/y/m.wav and d/k.wav, are there before the walk and come up
					// again during it, so both ways must skip them the second time.
					batch->AddFile(YPath(files[0].c_str()));
					batch->AddFile(YPath(files[7].c_str()));
				}
				walked->AddDir(Outside("d").c_str());
				std::vector<std::string> order = files;
				// The seed depends on the column and direction alone, so a failing combination
				// gets the same order on each run with the same library.
				std::shuffle(order.begin(), order.end(), std::mt19937(column + 7 * descending));
				for (const std::string& f : order)
					single->AddFile(YPath(f.c_str()));
				std::vector<std::string> got = paths(*walked);
				// Nine files less the one in the library make eight rows; the two added beforehand
				// count once.
				EXPECT_EQ(got.size(), files.size() - 1);
				if (column != -1) {
					EXPECT_EQ(got, paths(*single))
					    << "column " << column << " descending " << descending;
				} else {
					// An unsorted list keeps the order of adding.
					std::sort(got.begin(), got.end());
					std::vector<std::string> expected = paths(*single);
					std::sort(expected.begin(), expected.end());
					EXPECT_EQ(got, expected);
				}
				EXPECT_EQ(walked->locks, 0);
			}
		}
	}
}

TEST_F(ImportBatchTest, PatternsApplyToSelectedRowsOnly)
{
	std::string one = Wav("p/07 Song Name.wav"), two = Wav("p/08 Other.wav");
	std::unique_ptr<Batch> batch = MakeBatch();
	batch->AddFile(YPath(one.c_str()));
	batch->AddFile(YPath(two.c_str()));
	batch->formats = {"%n %t"};
	batch->list->itemView->items[0]->selected = true;
	batch->SetSelectedFromFormat(0);
	// There is one pattern, so index 5 is out of range and must change nothing; the values checked
	// below are those set by index 0.
	batch->SetSelectedFromFormat(5);
	JBXMIMusic* first = static_cast<JBXMIMusic*>(batch->list->itemView->items[0]->data);
	JBXMIMusic* second = static_cast<JBXMIMusic*>(batch->list->itemView->items[1]->data);
	EXPECT_EQ(first->tracknum, 7u);
	EXPECT_EQ(first->title, YString("Song Name"));
	EXPECT_EQ(second->tracknum, 0u);
	EXPECT_EQ(batch->list->GetColumnTitle(0, 6, first), YString("7"));
	// Column 0 shows the file name without its extension, so it still reads "07 Song Name" after
	// the title has become "Song Name".
	EXPECT_EQ(batch->list->GetColumnTitle(0, 0, first), YString("07 Song Name"));
}

TEST_F(ImportBatchTest, AnAudioCDListsItsTracksInTrackOrder)
{
	MountTableFixture mounts;
	std::string cd = mounts.MakeDir("disc");
	mounts.MakeDir("disc/cdda");
	mounts.MakeDir("disc/wav");
	mounts.AddBlockDevice(11, 0, "ata/block/sr0", "1");
	// Makes the temporary directory look like a mounted audio CD. The table and the tracks must be
	// in place before MakeBatch, because the batch lists the disc while it is being constructed.
	mounts.WriteTable(MountTableFixture::Line(1, 11, 0, "/", cd, "ro", "cdda", "/dev/sr0"));
	std::vector<int> order;
	for (int i = 1; i <= 12; i++)
		order.push_back(i);
	// Creates the files out of order, so that neither the order of creation nor that of the
	// directory can pass for track order.
	std::shuffle(order.begin(), order.end(), std::mt19937(5));
	for (int track : order) {
		char name[32];
		snprintf(name, sizeof name, "/wav/Track %d.wav", track);
		WriteSineWav(cd + name, 0.02);
	}
	// Must not become a row: the count below allows for the twelve tracks alone.
	cantobox_test::WriteFile(cd + "/wav/.directory", "");
	std::unique_ptr<Batch> batch = MakeBatch(JBX_IMPORT_AUDIOCD);
	ASSERT_EQ(batch->list->itemView->CountItems(), 12);
	for (int i = 0; i < 12; i++) {
		JBXMIMusic* c = static_cast<JBXMIMusic*>(batch->list->itemView->items[i]->data);
		char title[16];
		// The title is padded but the file name is not: "Track 2.wav" gives "Track 02". Sorted as
		// plain text, the file names would put track 10 before track 2.
		snprintf(title, sizeof title, "Track %02d", i + 1);
		EXPECT_EQ(c->title, YString(title));
		EXPECT_EQ(c->tracknum, (uint32)(i + 1));
		EXPECT_EQ(c->path.FileName(false), YString(("Track " + std::to_string(i + 1)).c_str()));
	}
}

} // namespace
