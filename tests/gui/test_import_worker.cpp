// The import worker on real files and the real encoders: in place, copied
// and converted imports, progress, a failing conversion, the stop request
// answered "No" and "Yes", and a song removed by the user meanwhile.
#include "library_fixture.h"
#include "player_fixture.h"

#include "jbx_db_music_import.h"
#include "jbx_ft_music.h"
#include "jbx_gui_music_import.h"
#include "jbx_gui_statusview.h"

#include <Looper.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <signal.h>
#include <fcntl.h>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using player_test::WriteSineWav;

namespace {

// The status view's rows, and every value and text they were given.
class RecordingStatus : public JBXStatusView {
public:
	// Each override notes the call and then passes it to the base class, so the rows really exist
	// in views and RequestStop can find their handler.
	SView* AddStatusView(YString title, uint32 kind, YHandler* handler) override
	{
		log.push_back("add " + std::string(title.String()) + " " + std::to_string(kind));
		return JBXStatusView::AddStatusView(title, kind, handler);
	}
	void RemoveStatusView(SView* row) override
	{
		log.push_back("remove");
		JBXStatusView::RemoveStatusView(row);
	}
	void SetStatusValue(SView* row, uint value) override
	{
		values.push_back(value);
		JBXStatusView::SetStatusValue(row, value);
	}
	void SetStatusText(SView* row, YString text) override
	{
		log.push_back("text " + std::string(text.String()));
		JBXStatusView::SetStatusText(row, text);
	}
	// Neither vector has a lock of its own. The tests read them after WaitDone, when no import is
	// running that could still add to them.
	std::vector<std::string> log;
	std::vector<uint> values;
};

// askStop takes a plain function without any context, so the count and the answer live in globals.
// They are atomic because the question may be asked on another thread than the test's.
std::atomic<int> gAsked(0);
std::atomic<bool> gAnswer(false);
bool Answer()
{
	gAsked++;
	return gAnswer.load();
}

class ImportWorkerTest : public LibraryTest {
protected:
	// Sets up the globals that an import works with: two running loopers, the recording status
	// view and the function that answers the stop question. gAsked starts at 0 for each test, but
	// gAnswer keeps its last value, so a test that requests a stop has to set it first.
	void SetUp() override
	{
		Open();
		main = new BLooper("main");
		main->Run();
		_jbx_looper = main;
		statusLooper = new BLooper("status");
		statusLooper->Run();
		_status_view_looper = statusLooper;
		_status_view = &status;
		JBXDBMusicImport::askStop = Answer;
		gAsked = 0;
	}
	void TearDown() override
	{
		// The import must have ended before the globals are cleared and the loopers quit, since a
		// running one still uses them.
		EXPECT_TRUE(WaitDone());
		JBXDBMusicImport::FreeRetired();
		_status_view = nullptr;
		_status_view_looper = nullptr;
		_jbx_looper = nullptr;
		for (BLooper* l : {main, statusLooper}) {
			// A looper must be locked when Quit is called, and Quit deletes it, so there is no
			// delete here.
			l->Lock();
			l->Quit();
		}
	}
	bool WaitDone(int ms = 60000)
	{
		// Polls until no import is running, and returns false if that takes longer than ms
		// milliseconds.
		return controls_test::WaitFor([] { return JBXDBMusicImport::Running() == 0; }, ms);
	}
	// Writes the sound file and returns a candidate on the heap that describes it, for Start to
	// hand to the worker. The title is the name up to its first dot, so "song.wav" becomes "song".
	JBXMIMusic* Candidate(const std::string& name, double seconds, const char* artist = "Art")
	{
		std::string path = Outside(name);
		WriteSineWav(path, seconds);
		JBXMIMusic* c = new JBXMIMusic();
		c->path = YPath(path.c_str());
		c->title = name.substr(0, name.find('.')).c_str();
		c->artist = artist;
		c->album = "Alb";
		c->genres[0] = "Rock";
		c->type = JBX_MUSIC_WAV;
		c->SetLength((unsigned)seconds);
		// 44100 frames a second of 4 bytes each plus a header of 44 bytes: 4 seconds give 705644.
		// SetLength above gets whole seconds, so 0.1 becomes 0.
		c->size = (int64)(seconds * 44100 * 4 + 44);
		return c;
	}
	// The worker is not deleted here, because it may still be running on return; TearDown calls
	// FreeRetired once all imports are done.
	void Start(std::vector<JBXMIMusic*> list, bool copy, bool convert, unsigned codec = 1)
	{
		JBXDBMusicImport* worker = new JBXDBMusicImport();
		for (JBXMIMusic* c : list)
			worker->AddMusic(c);
		worker->Import(copy, convert, false, codec, 2);
	}
	// Walks the songs with the main looper locked, so the library can't change under the cursor,
	// which the caller of FirstMusic has to delete. Returns null when no title matches. The lock
	// is gone on return, so the pointer holds only while the song stays in the library.
	JBXMusic* Find(const std::string& title)
	{
		main->Lock();
		JBXMusic* found = nullptr;
		MusicNode* cursor = Db().FirstMusic(1);
		for (; cursor->node != nullptr; Db().NextMusic(cursor))
			if (cursor->node->item->title == title.c_str())
				found = cursor->node->item;
		delete cursor;
		main->Unlock();
		return found;
	}
	// Delivers a stop request as the status view does: to the handler of
	// the row, if the row is still there.
	void RequestStop()
	{
		// The lock covers the look at the rows and is released before the handler is called. The
		// call runs on the test's own thread, so the stop question has been answered when it
		// returns. Without a row the request is dropped.
		statusLooper->Lock();
		YHandler* handler = status.views.empty() ? nullptr : status.views.front()->handler;
		statusLooper->Unlock();
		if (handler != nullptr)
			handler->YMessageReceived("StatusView_Break", 0);
	}

	BLooper* main = nullptr;
	BLooper* statusLooper = nullptr;
	RecordingStatus status;
};

TEST_F(ImportWorkerTest, InPlaceImportsAddEverySongWithoutAStatusRow)
{
	testing::internal::CaptureStdout();
	Start({Candidate("a.wav", 0.1), Candidate("b.wav", 0.1, ""), Candidate("c.wav", 0.1)}, false,
	      false);
	// The capture ends before WaitDone, so the line for each of the three songs has to be printed
	// by the time Import returns.
	std::string out = testing::internal::GetCapturedStdout();
	ASSERT_TRUE(WaitDone());
	size_t lines = 0;
	for (size_t at = 0; (at = out.find("!_copy && !_convert\n", at)) != std::string::npos; at++)
		lines++;
	EXPECT_EQ(lines, 3u);
	EXPECT_TRUE(status.log.empty());
	ASSERT_NE(Find("a"), nullptr);
	EXPECT_EQ(Find("a")->path.text, YString(Outside("a.wav").c_str()));
	// An empty artist is stored as an empty name; "Unknown" appears just in the text of a status
	// row.
	EXPECT_EQ(Find("b")->album->artist->name, YString(""));
	EXPECT_EQ(Find("a")->genres[0], Find("c")->genres[0]);
	// Saved as it went.
	EXPECT_NE(cantobox_test::ReadFile(LibFile()).find("TITLE=\"c\""), std::string::npos);
}

TEST_F(ImportWorkerTest, ConvertingToOggPlacesTheFileInTheLibraryWithItsSizeAndAudio)
{
	testing::internal::CaptureStdout();
	Start({Candidate("song.wav", 4, "")}, false, true, 1);
	ASSERT_TRUE(WaitDone());
	testing::internal::GetCapturedStdout();
	JBXMusic* song = Find("song");
	ASSERT_NE(song, nullptr);
	std::string path = song->path.text.String();
	EXPECT_EQ(path.substr(path.size() - 4), ".ogg");
	EXPECT_EQ(path.compare(0, LibDir().size(), LibDir()), 0) << path;
	EXPECT_EQ(song->type, JBX_MUSIC_OGG);
	struct stat st;
	ASSERT_EQ(stat(path.c_str(), &st), 0);
	EXPECT_EQ(song->size, (uint64)st.st_size);
	// The audio of the Ogg file made (the candidate named none), also in the
	// file's own attributes.
	EXPECT_GT(song->bitrate, 0u);
	EXPECT_EQ(song->samplerate, 44100u);
	EXPECT_EQ(song->channels, 2u);
	// Reads the finished file again, to compare its own bitrate with the one the library holds.
	YMusicType made{YPath(path.c_str())};
	ASSERT_TRUE(made.valid);
	EXPECT_EQ(made.bitrate, song->bitrate);
	EXPECT_EQ(status.log.front(), "add Converting... 2");
	EXPECT_EQ(status.log[1], "text Unknown - song");
	EXPECT_EQ(status.log.back(), "remove");
	EXPECT_FALSE(status.values.empty());
	// Each value must be higher than the last: progress does not go back, and the same value is
	// not sent twice.
	for (size_t i = 1; i < status.values.size(); i++)
		EXPECT_GT(status.values[i], status.values[i - 1]);
}

TEST_F(ImportWorkerTest, AFailedCopyLeavesNoSongAndTheImportGoesOn)
{
	JBXMIMusic* broken = Candidate("broken.wav", 1);
	JBXMIMusic* good = Candidate("good.wav", 1);
	// The file vanished before its turn: the copy ends with failure.
	unlink(broken->path.text.String());
	testing::internal::CaptureStdout();
	Start({broken, good}, true, false);
	ASSERT_TRUE(WaitDone());
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find("failed"), std::string::npos) << out;
	EXPECT_EQ(Find("broken"), nullptr);
	ASSERT_NE(Find("good"), nullptr);
	struct stat st;
	EXPECT_EQ(stat(Find("good")->path.text.String(), &st), 0);
	EXPECT_EQ(cantobox_test::ReadFile(LibFile()).find("broken"), std::string::npos);
}

TEST_F(ImportWorkerTest, StopAnsweredNoGoesOnAndYesRemovesTheSongBeingConverted)
{
	testing::internal::CaptureStdout();
	// Three songs for three outcomes: the first is finished before the stop, the second is 120
	// seconds long so that the stop can catch it halfway, and the third must not be reached.
	Start({Candidate("first.wav", 1), Candidate("long.wav", 120), Candidate("never.wav", 1)}, false,
	      true, 0);
	// Wait until the long one is being converted.
	ASSERT_TRUE(controls_test::WaitFor(
	    [&] {
		    // The worker changes the rows while this polls, so they are read under the status
		    // looper's lock. The row's text names the song in work.
		    statusLooper->Lock();
		    bool on = !status.views.empty() && status.views.front()->text == "Art - long";
		    statusLooper->Unlock();
		    return on;
	    },
	    30000));
	gAnswer = false;
	RequestStop();
	EXPECT_EQ(gAsked.load(), 1);
	// After "No" the import must still be running; the same request is then repeated with "Yes".
	EXPECT_EQ(JBXDBMusicImport::Running(), 1);
	gAnswer = true;
	RequestStop();
	// A much shorter wait than the default, so the stop has to break off the conversion soon.
	ASSERT_TRUE(WaitDone(5000));
	testing::internal::GetCapturedStdout();
	EXPECT_NE(Find("first"), nullptr);
	EXPECT_EQ(Find("long"), nullptr);
	EXPECT_EQ(Find("never"), nullptr);
	// Nothing of the stopped conversion is left in the library tree.
	std::string listing;
	for (auto& e : std::filesystem::recursive_directory_iterator(LibDir()))
		listing += e.path().filename().string() + " ";
	EXPECT_EQ(listing.find("long"), std::string::npos) << listing;
}

TEST_F(ImportWorkerTest, ASongRemovedDuringItsImportIsNotFollowed)
{
	testing::internal::CaptureStdout();
	Start({Candidate("gone.wav", 60), Candidate("after.wav", 1)}, false, true, 1);
	JBXMusic* song = nullptr;
	// The song is in the library while its 60 seconds are still being converted, which is what
	// makes removing it in the middle possible.
	ASSERT_TRUE(controls_test::WaitFor([&] { return (song = Find("gone")) != nullptr; }, 10000));
	main->Lock();
	// Done under the main looper's lock, as in Find. The pointer must not be used after this.
	Db().RemoveMusic(song);
	main->Unlock();
	ASSERT_TRUE(WaitDone());
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(Find("gone"), nullptr);
	EXPECT_NE(Find("after"), nullptr);
	std::string listing;
	for (auto& e : std::filesystem::recursive_directory_iterator(LibDir()))
		listing += e.path().filename().string() + " ";
	EXPECT_EQ(listing.find("gone"), std::string::npos) << listing;
}

TEST_F(ImportWorkerTest, StopsAtRandomMomentsNeverDeadlockOrLoseTheLibrary)
{
	gAnswer = true;
	std::mt19937 rng(3);
	testing::internal::CaptureStdout();
	for (int round = 0; round < 12; round++) {
		std::string tag = std::to_string(round);
		// The round number in each name keeps the songs of different rounds apart, as in "r0a" and
		// "r1a". Even rounds copy and odd rounds convert.
		Start({Candidate("r" + tag + "a.wav", 1), Candidate("r" + tag + "b.wav", 2),
		       Candidate("r" + tag + "c.wav", 1)},
		      round % 2 == 0, round % 2 == 1, 1);
		// A pause of up to 0.2 seconds, as snooze counts in microseconds. The seed is fixed, but
		// thread timing still varies, so a stop may also come when there is no row and then do
		// nothing.
		snooze((bigtime_t)(rng() % 200000));
		// The main window is busy now and then while the stop comes.
		std::thread busy([&] {
			main->Lock();
			snooze(2000);
			main->Unlock();
		});
		RequestStop();
		busy.join();
		// A deadlock shows up here as a timeout, and the message names the round.
		ASSERT_TRUE(WaitDone(30000)) << round;
	}
	testing::internal::GetCapturedStdout();
	// Whatever was imported is whole and saved; the library reloads.
	main->Lock();
	int songs = 0;
	MusicNode* cursor = Db().FirstMusic(1);
	for (; cursor->node != nullptr; Db().NextMusic(cursor)) {
		struct stat st;
		EXPECT_EQ(stat(cursor->node->item->path.text.String(), &st), 0);
		songs++;
	}
	delete cursor;
	main->Unlock();
	// Loads the library from its file again; the count must equal the one taken in memory, so
	// every song kept was also saved.
	Open();
	int reloaded = 0;
	cursor = Db().FirstMusic(1);
	for (; cursor->node != nullptr; Db().NextMusic(cursor))
		reloaded++;
	delete cursor;
	EXPECT_EQ(reloaded, songs);
}

// Run by KilledInTheMiddle in a process of its own: an import of copies
// that the parent kills.
TEST_F(ImportWorkerTest, ChildImportUntilKilled)
{
	// In a normal run the variable is not set and the test skips itself. The parent sets it to the
	// directory of the source files.
	if (getenv("CANTOBOX_IMPORT_CHILD") == nullptr)
		GTEST_SKIP() << "runs only as the child of KilledInTheMiddleLeavesOnlyWholeSongs";
	std::string sources = getenv("CANTOBOX_IMPORT_CHILD");
	// The parent's library.
	main->Lock();
	fDb.reset(new JBXDataBase(YPath(getenv("CANTOBOX_IMPORT_LIBDIR"))));
	main->Unlock();
	std::vector<JBXMIMusic*> list;
	// Builds the candidates by hand, because Candidate would write the files again; the parent has
	// already made s0.wav to s39.wav.
	for (int i = 0; i < 40; i++) {
		JBXMIMusic* c = new JBXMIMusic();
		std::string path = sources + "/s" + std::to_string(i) + ".wav";
		c->path = YPath(path.c_str());
		c->title = ("s" + std::to_string(i)).c_str();
		c->artist = "Killed";
		c->album = "Import";
		c->type = JBX_MUSIC_WAV;
		c->SetLength(3);
		list.push_back(c);
	}
	printf("CHILD STARTED\n");
	fflush(stdout);
	Start(list, false, true, 1);
	WaitDone(60000);
}

TEST_F(ImportWorkerTest, KilledInTheMiddleLeavesOnlyWholeSongs)
{
	std::string sources = Outside("sources");
	mkdir(sources.c_str(), 0755);
	for (int i = 0; i < 40; i++)
		WriteSineWav(sources + "/s" + std::to_string(i) + ".wav", 3);
	std::string self = std::filesystem::read_symlink("/proc/self/exe");
	// The child's environment is made before the fork: a child of a threaded
	// process may not allocate.
	std::vector<std::string> env = {"CANTOBOX_IMPORT_CHILD=" + sources,
	                                "CANTOBOX_IMPORT_LIBDIR=" + LibDir()};
	// Leaves out inherited variables with this 16-character prefix, so the child can't find a
	// second value beside the two set above.
	for (char** e = environ; *e != nullptr; e++)
		if (std::strncmp(*e, "CANTOBOX_IMPORT_", 16) != 0)
			env.push_back(*e);
	std::vector<char*> envp;
	// envp points into the strings of env, so env must not change from here until the child has
	// started. The null pointer added below ends the list, as execle requires.
	for (std::string& e : env)
		envp.push_back(e.data());
	envp.push_back(nullptr);
	pid_t child = fork();
	if (child == 0) {
		int null = open("/dev/null", O_WRONLY);
		dup2(null, 1);
		// Starts this same program again with a filter that matches the child test but not this
		// one, so it does not start children of its own.
		execle(self.c_str(), self.c_str(), "--gtest_filter=*ChildImportUntilKilled", (char*)nullptr,
		       envp.data());
		// Reached only if execle fails. _exit leaves without running the exit handlers copied from
		// the parent.
		_exit(127);
	}
	ASSERT_GT(child, 0);
	// Until some songs are in the library file, then kill -9.
	bool some = controls_test::WaitFor(
	    [&] {
		    std::string text = cantobox_test::ReadFile(LibFile());
		    // s3 is the fourth song, so once its title is saved, s0 to s3 should be in the file;
		    // hence the minimum of 4 below.
		    return text.find("TITLE=\"s3\"") != std::string::npos;
	    },
	    30000);
	// The kill and the wait come before the ASSERT, so a timeout leaves no child behind. After
	// waitpid the child can no longer write to the library that Open is about to read.
	kill(child, SIGKILL);
	int status = 0;
	waitpid(child, &status, 0);
	ASSERT_TRUE(some);
	Open();
	int songs = 0;
	MusicNode* cursor = Db().FirstMusic(1);
	for (; cursor->node != nullptr; Db().NextMusic(cursor)) {
		JBXMusic* song = cursor->node->item;
		struct stat st;
		ASSERT_EQ(stat(song->path.text.String(), &st), 0) << song->path.text.String();
		// A file cut off by the kill would differ from the size saved for its song, so equal sizes
		// show that no half-written song was recorded.
		EXPECT_EQ((uint64)st.st_size, song->size) << song->path.text.String();
		songs++;
	}
	delete cursor;
	EXPECT_GE(songs, 4);
	// Killed before the end: not every song made it.
	EXPECT_LT(songs, 40);
}

} // namespace
