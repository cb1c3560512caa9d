// The song info sheet, the rename dialog and the about box on the headless
// display server, with a real library in a temporary directory and real
// encoded songs; and the script that writes the about box's build identity.
#include "audio_fixtures.h"
#include "headless_support.h"
#include "library_fixture.h"

#include "jbx_ft_music.h"
#include "jbx_gui_beos_about.h"
#include "jbx_gui_beos_messages.h"
#include "jbx_gui_beos_music_infowin.h"
#include "jbx_gui_beos_rename.h"
#include "jbx_gui_beos_stringview.h"
#include "jbx_gui_skin.h"

#include <Bitmap.h>
#include <Box.h>
#include <Button.h>
#include <Message.h>
#include <Messenger.h>
#include <StringView.h>
#include <TextControl.h>
#include <View.h>
#include <WindowConstants.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <mutex>
#include <string>
#include <vector>

using namespace cantobox_test;

namespace {

// A view that keeps a copy of every message that reaches it.
class RecordingView : public BView {
public:
	RecordingView() : BView(BRect(0, 0, 10, 10), "recorder", B_FOLLOW_NONE, 0) {}
	void MessageReceived(BMessage* message) override
	{
		// Messages arrive on the owning window's thread while the test reads them from its own, so
		// each access to the list takes this lock.
		std::lock_guard<std::mutex> guard(fLock);
		fMessages.push_back(*message);
	}
	// Hands out a copy made under the lock, so the caller can walk the result without holding
	// anything while further messages come in.
	std::vector<BMessage> Messages()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fMessages;
	}
	void Clear()
	{
		std::lock_guard<std::mutex> guard(fLock);
		fMessages.clear();
	}

private:
	std::mutex fLock;
	std::vector<BMessage> fMessages;
};

// The screen point at the middle of the window's view named name.
BPoint CenterOf(BWindow* window, const char* name)
{
	// The window is locked only for the lookup and released before the screen position is asked
	// for. A missing view fails the test here and yields (-1, -1) instead of dereferencing null.
	window->Lock();
	BView* view = window->FindView(name);
	window->Unlock();
	EXPECT_NE(view, nullptr) << name;
	return view != nullptr ? ScreenCenter(view) : BPoint(-1, -1);
}

// Whether text has the shape of pattern, where each 9 stands for a digit.
bool Shaped(const std::string& text, const std::string& pattern)
{
	// Equal lengths are checked first, which keeps the index into pattern in range below.
	// "1999-05-01" fits "9999-99-99", while "1999-5-1" is already refused here. The cast to
	// unsigned char in the loop matters because isdigit is undefined for negative char values.
	if (text.size() != pattern.size())
		return false;
	for (size_t i = 0; i < text.size(); i++)
		if (pattern[i] == '9' ? !isdigit((unsigned char)text[i]) : text[i] != pattern[i])
			return false;
	return true;
}

// One row of the info sheet as displayed. The expected tables leave top at 0, because the test
// works out the position from the row's index instead.
struct Line {
	std::string label, value, tip;
	float top;
};

class DialogTest : public LibraryTest {
protected:
	void SetUp() override
	{
		fOptions->SetStrValue("ShareDir", YString(CANTOBOX_BINARY_DIR) << "/share/jbx/");
		Open();
	}
	void TearDown() override
	{
		// The about test creates a skin without keeping its pointer, so the global is the handle
		// used to free it. Resetting it to null lets a later test run without a skin; deleting
		// null is harmless for tests that never made one.
		delete _skin;
		_skin = nullptr;
	}

	// Shows window with a sentinel in it.
	void ShowWatched(BWindow* window)
	{
		// One test may show several windows in turn. Without this reset, the flag left true by the
		// previous window would make WaitUntilGone() return at once for the next one.
		fGone.store(false);
		window->AddChild(new Sentinel(&fGone));
		window->Show();
		Settle(window);
	}
	bool WaitUntilGone()
	{
		return WaitFor([&] { return fGone.load(); });
	}

	// A real MP3 with tags, in the library (in place).
	JBXMusic* TaggedSong()
	{
		// The quotes in the file name and in the title are deliberate: the info sheet has to show
		// both unaltered.
		std::string path = Outside("Tagged \"song\".mp3"), error;
		SineParams params;
		params.seconds = 3;
		params.bitrate = "128k";
		params.tags = {{"title", "Blue \"Moon\""}, {"artist", "Ann & Bob"}, {"album", "Nights"}};
		EXPECT_TRUE(MakeSine(path, params, &error)) << error;
		// The tags are read back from the encoded file, so artist, album and title below come from
		// the parsed tags and not from the literals above.
		YMusicType file(YPath(YString(path.c_str())));
		EXPECT_TRUE(file.valid);
		JBXAlbum* album = Album(file.artist.String(), file.album.String(), 1999);
		JBXMusic* song = Song(album, file.title.String(), path);
		EXPECT_NE(song, nullptr);
		if (song == nullptr)
			return nullptr;
		// Song() is given only the album, title and path, so the other properties the sheet
		// displays are filled in by hand. The full date 1999-05-01 is expected to appear as just
		// "1999".
		song->type = file.type;
		song->version = "Live";
		song->SetLength(file.length);
		song->bitrate = file.bitrate;
		song->starcount = 4;
		song->date = YDate(1999, 5, 1);
		// Kept so that a test can compare the sheet with the bitrate actually read from the file
		// instead of assuming the requested one.
		fFile.reset(new YMusicType(file));
		return song;
	}

	static std::vector<Line> Lines(JBXBeOSMusicInfoWin* window)
	{
		std::vector<Line> lines;
		window->Lock();
		BView* box = window->FindView("info");
		// Rows are collected in child order, which lets the caller check the order too. Children
		// of other types are skipped, and a missing box gives an empty list, which the callers'
		// size checks turn into a failure.
		for (int32 i = 0; box != nullptr && i < box->CountChildren(); i++) {
			YStringView* line = dynamic_cast<YStringView*>(box->ChildAt(i));
			if (line != nullptr)
				lines.push_back({line->label.StdString(), line->value.StdString(),
				                 line->ToolTipText(), line->Frame().top});
		}
		window->Unlock();
		return lines;
	}

	std::unique_ptr<YMusicType> fFile;
	// Atomic because the sentinel reports from the window's side while the test thread polls it in
	// WaitUntilGone().
	std::atomic<bool> fGone{false};
};

} // namespace

TEST(MusicInfoWin, FormatNamesForEveryTypeAndUnknownForOthers)
{
	const struct {
		// A plain int, so that the table can also hold values such as -1 and 1000 that name no
		// format; they are cast to the enum only at the call.
		int type;
		const char* text;
	} cases[] = {
	    {JBX_MUSIC_NONE, "Unknown"},
	    {JBX_MUSIC_OGG, "Ogg Vorbis (ogg)"},
	    {JBX_MUSIC_MP3, "MPEG Layer III (mp3)"},
	    {JBX_MUSIC_M4A, "MPEG 4 Audio (m4a)"},
	    {JBX_MUSIC_AC3, "AC3 (ac3)"},
	    {JBX_MUSIC_WMA, "Windows Media Audio (wma)"},
	    {JBX_MUSIC_WAV, "Windows Audio Volume (wav)"},
	    {JBX_MUSIC_APE, "Monkey's Audio (ape)"},
	    {JBX_MUSIC_CDDA, "Audio CD (cdda)"},
	    {9, "Unknown"},
	    {-1, "Unknown"},
	    {1000, "Unknown"},
	};
	for (const auto& c : cases)
		EXPECT_EQ(JBXBeOSMusicInfoWin::MusicTypeToString((JBX_MUSIC_TYPES)c.type).StdString(),
		          c.text)
		    << "type " << c.type;
}

TEST_F(DialogTest, InfoSheetShowsTheSongsDataInOrder)
{
	JBXMusic* song = TaggedSong();
	ASSERT_NE(song, nullptr);
	ASSERT_EQ(fFile->type, JBX_MUSIC_MP3);
	ASSERT_GT(fFile->bitrate, 0u);
	JBXBeOSMusicInfoWin* window = new JBXBeOSMusicInfoWin(nullptr, song);
	ShowWatched(window);

	const std::vector<Line> expected = {
	    {"Artist:", "Ann & Bob", "", 0},
	    {"Album:", "Nights", "", 0},
	    {"Title:", "Blue \"Moon\"", "", 0},
	    {"Version:", "Live", "", 0},
	    {"Length:", "00:03", "", 0},
	    {"Date:", "1999", "", 0},
	    {"Rate:", "4", "", 0},
	    {"Encoding:", "MPEG Layer III (mp3)", "", 0},
	    {"Bitrate:", std::to_string(fFile->bitrate), "", 0},
	    {"Location:", Outside("Tagged \"song\".mp3"), "", 0},
	};
	std::vector<Line> lines = Lines(window);
	ASSERT_EQ(lines.size(), expected.size());
	for (size_t i = 0; i < lines.size(); i++) {
		SCOPED_TRACE(expected[i].label);
		EXPECT_EQ(lines[i].label, expected[i].label);
		EXPECT_EQ(lines[i].value, expected[i].value);
		EXPECT_EQ(lines[i].tip, expected[i].value);
		// Rows are 20 pixels apart starting at 5: "Artist:" is at 5 and "Location:", the tenth, at
		// 5 + 20 * 9 = 185.
		EXPECT_EQ(lines[i].top, 5 + 20 * (float)i);
	}

	window->Lock();
	EXPECT_STREQ(window->Title(), "Song informations");
	EXPECT_EQ(window->Look(), B_FLOATING_WINDOW_LOOK);
	EXPECT_EQ(window->Feel(), B_MODAL_APP_WINDOW_FEEL);
	EXPECT_TRUE(window->Flags() & B_NOT_RESIZABLE);
	BRect box = window->FindView("info")->Frame();
	EXPECT_EQ(box, BRect(10, 10, 340, 215));
	// The window's size follows from the box: 340 + 8 gives a right edge of 348 and 215 + 40 a
	// bottom edge of 255, which puts the buttons at 225 to 245.
	EXPECT_EQ(window->Bounds(), BRect(0, 0, box.right + 8, box.bottom + 40));
	BRect bounds = window->Bounds();
	EXPECT_EQ(window->FindView("change_button")->Frame(),
	          BRect(10, bounds.bottom - 30, 90, bounds.bottom - 10));
	BRect ok = window->FindView("ok_button")->Frame();
	EXPECT_EQ(ok.top, bounds.bottom - 30);
	// 90 is the right edge of the "Change" button, so the two buttons must not overlap.
	EXPECT_GT(ok.left, 90);
	EXPECT_LE(ok.right, bounds.right);
	window->Unlock();
	Screenshot(window, "song_info", "dialogs");

	// A type that is no known format, and the sheet closes with "Ok".
	song->type = 42;
	// This second sheet is never shown and gets no sentinel, so closing it leaves fGone alone and
	// the final wait still concerns the first window.
	JBXBeOSMusicInfoWin* unknown = new JBXBeOSMusicInfoWin(nullptr, song);
	std::vector<Line> unknownLines = Lines(unknown);
	ASSERT_EQ(unknownLines.size(), 10u);
	// Index 7 is the "Encoding:" row, as in the expected table above.
	EXPECT_EQ(unknownLines[7].value, "Unknown");
	cantobox_test::Close(unknown);

	Click(CenterOf(window, "ok_button"));
	EXPECT_TRUE(WaitUntilGone());
}

TEST_F(DialogTest, ChangePostsTheSongToTheOpenerAndCloses)
{
	JBXMusic* song = TaggedSong();
	ASSERT_NE(song, nullptr);
	RecordingWindow* opener = new RecordingWindow(BRect(600, 100, 800, 200), "opener");
	opener->Show();
	Settle(opener);

	JBXBeOSMusicInfoWin* window = new JBXBeOSMusicInfoWin(opener, song);
	ShowWatched(window);
	Click(CenterOf(window, "change_button"));
	ASSERT_TRUE(WaitUntilGone());
	// The message reaches the opener's own thread independently of the sheet's closing, so its
	// arrival needs a wait of its own.
	ASSERT_TRUE(WaitFor([&] { return opener->Count(YGIC) == 1; }));
	for (const BMessage& m : opener->Messages()) {
		// The opener records other messages as well; only the one the "Change" button sends is of
		// interest.
		if (m.what != YGIC)
			continue;
		void* pointer = nullptr;
		EXPECT_EQ(m.FindPointer("music", &pointer), B_OK);
		// The same object must come back, not a copy of the song.
		EXPECT_EQ(pointer, song);
	}

	// "Ok" sends nothing.
	window = new JBXBeOSMusicInfoWin(opener, song);
	ShowWatched(window);
	Click(CenterOf(window, "ok_button"));
	ASSERT_TRUE(WaitUntilGone());
	// Lets the opener work through its queue first, so that a message sent by mistake would be
	// counted. The expected 1 is the one from the first round.
	Settle(opener);
	EXPECT_EQ(opener->Count(YGIC), 1);

	// An opener that has gone by then: "Change" still closes.
	window = new JBXBeOSMusicInfoWin(opener, song);
	ShowWatched(window);
	// The sheet was built with a pointer to this window, which is gone before the click. The sheet
	// has to cope with that and still close.
	cantobox_test::Close(opener);
	Click(CenterOf(window, "change_button"));
	EXPECT_TRUE(WaitUntilGone());
}

TEST_F(DialogTest, ChangeWithoutAnOpenerOnlyCloses)
{
	JBXMusic* song = TaggedSong();
	ASSERT_NE(song, nullptr);
	JBXBeOSMusicInfoWin* window = new JBXBeOSMusicInfoWin(nullptr, song);
	ShowWatched(window);
	Click(CenterOf(window, "change_button"));
	EXPECT_TRUE(WaitUntilGone());
}

namespace {

class RenameTest : public DialogTest {
protected:
	void SetUp() override
	{
		DialogTest::SetUp();
		owner = new RecordingWindow(BRect(600, 100, 800, 200), "player");
		recorder = new RecordingView();
		// The window's view tree owns the recorder from here on, which is why TearDown() closes
		// only the owner and never deletes the recorder itself.
		owner->Back()->AddChild(recorder);
		owner->Show();
		Settle(owner);
	}
	void TearDown() override
	{
		// The owner goes before the base class cleans up, the reverse of the order in SetUp().
		cantobox_test::Close(owner);
		DialogTest::TearDown();
	}
	JBXBeOSRename* OpenRename(const char* name)
	{
		owner->Lock();
		JBXBeOSRename* window =
		    new JBXBeOSRename(YString(name), recorder, new BMessage(JBX_RENAME_LIST_MSG));
		owner->Unlock();
		ShowWatched(window);
		return window;
	}

	// Whatever window this names at the end is closed by TearDown(), so a test that closes it
	// early has to put another in its place.
	RecordingWindow* owner;
	RecordingView* recorder;
};

} // namespace

TEST_F(RenameTest, ChangePostsTheNameAsItStands)
{
	const struct {
		const char* what;
		const char* name;
		int erase;                     // backspaces typed first
		std::vector<std::string> keys; // then these
		std::string posted;
	} cases[] = {
	    {"unchanged, with quotes and invalid UTF-8",
	     "It's \"ours\" $HOME `x` \xff\xfe",
	     0,
	     {},
	     "It's \"ours\" $HOME `x` \xff\xfe"},
	    {"unchanged, with a newline", "two\nlines", 0, {}, "two\nlines"},
	    {"typed", "Old", 3, {"N", "\"", "e", "w", "'", " ", "\xc3\xa9"}, "N\"ew' \xc3\xa9"},
	    {"emptied", "Gone", 4, {}, ""},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		JBXBeOSRename* window = OpenRename(c.name);
		// Nothing is clicked before typing, so these keys work only if the dialog opens with the
		// text field focused. Three backspaces empty "Old" before the new name is typed; with no
		// erasing and no keys the name must come back byte for byte.
		for (int i = 0; i < c.erase; i++)
			KeyByte(B_BACKSPACE);
		Type(c.keys);
		// The keys have to be handled before the click, or the posted name could miss the last of
		// them.
		Settle(window);
		Click(CenterOf(window, "change"));
		ASSERT_TRUE(WaitUntilGone());
		ASSERT_TRUE(WaitFor([&] { return recorder->Messages().size() == 1; }));
		// A local copy, which has to outlive text: FindString() returns a pointer into the
		// message's own data.
		BMessage posted = recorder->Messages()[0];
		EXPECT_EQ(posted.what, (uint32)JBX_RENAME_LIST_MSG);
		const char* text = nullptr;
		ASSERT_EQ(posted.FindString("new_name", &text), B_OK);
		EXPECT_EQ(std::string(text), c.posted);
		// The next case waits for exactly one message, so this one must not stay in the list.
		recorder->Clear();
	}
}

TEST_F(RenameTest, CancelAndCloseSendNothing)
{
	JBXBeOSRename* window = OpenRename("Mine");
	window->Lock();
	EXPECT_STREQ(window->Title(), "Change playlist name");
	EXPECT_EQ(window->Look(), B_FLOATING_WINDOW_LOOK);
	EXPECT_EQ(window->Feel(), B_MODAL_APP_WINDOW_FEEL);
	EXPECT_TRUE(window->Flags() & B_NOT_RESIZABLE);
	BTextControl* tc = dynamic_cast<BTextControl*>(window->FindView("tc"));
	ASSERT_NE(tc, nullptr);
	EXPECT_STREQ(tc->Label(), "Playlist name:");
	EXPECT_STREQ(tc->Text(), "Mine");
	// The field begins 10 pixels after the label's measured width, so the expected value follows
	// the font in use.
	EXPECT_EQ(tc->Divider(), tc->StringWidth("Playlist name:") + 10);
	EXPECT_EQ(window->FindView("cancel")->Frame(), BRect(10, 35, 100, 60));
	EXPECT_EQ(window->FindView("change")->Frame(), BRect(110, 35, 200, 60));
	window->Unlock();
	Screenshot(window, "rename", "dialogs");

	// Changes the text first, so that "Cancel" is tested with an edit to throw away.
	KeyByte('x');
	Click(CenterOf(window, "cancel"));
	ASSERT_TRUE(WaitUntilGone());

	window = OpenRename("Mine");
	// The second way out: a quit request instead of a button. The check for an empty recorder at
	// the end covers both.
	BMessenger(window).SendMessage(B_QUIT_REQUESTED);
	ASSERT_TRUE(WaitUntilGone());
	Settle(owner);
	EXPECT_TRUE(recorder->Messages().empty());
}

TEST_F(RenameTest, ATargetThatHasGoneGetsNothing)
{
	JBXBeOSRename* window = OpenRename("Mine");
	// Closing the owner takes the recorder with it, so the recorder pointer must not be used after
	// this. The new window gives TearDown() something to close.
	cantobox_test::Close(owner);
	owner = new RecordingWindow(BRect(600, 100, 800, 200), "other");
	owner->Show();
	Click(CenterOf(window, "change"));
	EXPECT_TRUE(WaitUntilGone());
}

namespace {

std::string TextOf(BWindow* window, int index)
{
	std::string text;
	window->Lock();
	BView* view = window->FindView("about_view");
	int n = 0;
	for (int32 i = 0; view != nullptr && i < view->CountChildren(); i++) {
		BStringView* line = dynamic_cast<BStringView*>(view->ChildAt(i));
		// The counter advances only for string views, because the null test comes first. index
		// therefore counts text lines, not children, and a missing line gives an empty string.
		if (line != nullptr && n++ == index)
			text = line->Text();
	}
	window->Unlock();
	return text;
}

} // namespace

TEST_F(DialogTest, AboutShowsTheVersionAndTheBuildOfThisBuild)
{
	new JBXSkin();
	JBXBeOSAbout* window = new JBXBeOSAbout();
	ShowWatched(window);
	window->Lock();
	EXPECT_STREQ(window->Title(), "Cantobox");
	EXPECT_EQ(window->Bounds(), BRect(0, 0, 175, 200));
	EXPECT_EQ(window->Look(), B_FLOATING_WINDOW_LOOK);
	EXPECT_EQ(window->Feel(), B_MODAL_APP_WINDOW_FEEL);
	EXPECT_TRUE(window->Flags() & B_NOT_RESIZABLE);
	window->Unlock();

	// "Version x.y.z", or "Version x.y.z (commit)".
	std::string version = TextOf(window, 0);
	ASSERT_EQ(version.rfind("Version ", 0), 0u) << version;
	// "Version " is 8 characters long, so the rest is the number with an optional commit in
	// parentheses.
	std::string number = version.substr(8), commit;
	size_t paren = number.find(" (");
	if (paren != std::string::npos) {
		ASSERT_EQ(number.back(), ')') << version;
		// For "4.5.6 (abc123)", paren is 5 and the size 14: the commit is the 14 - 5 - 3 = 6
		// characters from position 7, and the resize below leaves "4.5.6".
		commit = number.substr(paren + 2, number.size() - paren - 3);
		number.resize(paren);
		EXPECT_EQ(commit.find_first_not_of("0123456789abcdef"), std::string::npos) << version;
	}
	EXPECT_EQ(number, CANTOBOX_VERSION_EXPECTED);
	if (FileExists(std::string(CANTOBOX_SOURCE_DIR) + "/.git")) {
		// A commit of this repository (the build may be older than HEAD).
		EXPECT_FALSE(commit.empty());
		// The suffix makes git resolve the possibly shortened hash to a commit object; the command
		// exits with 0 only if there is one.
		EXPECT_EQ(
		    RunCommand({"git", "-C", CANTOBOX_SOURCE_DIR, "cat-file", "-e", commit + "^{commit}"}),
		    0)
		    << commit;
	} else {
		EXPECT_EQ(commit, "");
	}
	std::string build = TextOf(window, 1);
	// Must hold before the conversions below: it guarantees digits at positions 1 to 4, the year,
	// and 6 to 7, the month, so std::stoi cannot throw.
	ASSERT_TRUE(Shaped(build, "(9999-99-99 - 99:99:99 UTC)")) << build;
	EXPECT_GE(std::stoi(build.substr(1, 4)), 2024);
	EXPECT_LE(std::stoi(build.substr(6, 2)), 12);

	// The logo is drawn at the top left, the texts below it.
	uint32 panel = ScreenPixel(window, 170, 195);
	// The rectangle includes both its edges, so it covers 174 * 60 = 10440 pixels. With the logo
	// drawn, fewer than half may have the background colour.
	EXPECT_LT(CountColor(window, BRect(1, 0, 174, 59), panel), 174 * 60 / 2);
	window->Lock();
	BBitmap* logo = JBXBeOSAboutView::Logo();
	ASSERT_NE(logo, nullptr);
	float logoBottom = logo->Bounds().bottom;
	BView* about = window->FindView("about_view");
	for (int32 i = 0; i < about->CountChildren(); i++) {
		BStringView* line = dynamic_cast<BStringView*>(about->ChildAt(i));
		if (line == nullptr)
			continue;
		EXPECT_GT(line->Frame().top, logoBottom);
		EXPECT_LE(line->Frame().bottom, window->Bounds().bottom);
		float width = 0, height = 0;
		line->GetPreferredSize(&width, &height);
		EXPECT_LE(width, line->Bounds().Width()) << line->Text();
		// Height() is bottom minus top, one less than the number of pixel rows covered, hence the
		// 1 added.
		EXPECT_LE(height, line->Bounds().Height() + 1) << line->Text();
	}
	window->Unlock();
	Screenshot(window, "about", "dialogs");

	// A click anywhere closes it.
	Click(CenterOf(window, "about_view"));
	EXPECT_TRUE(WaitUntilGone());
}

TEST_F(DialogTest, AboutWithoutTheSkinShowsOnlyItsTexts)
{
	JBXBeOSAbout* window = new JBXBeOSAbout();
	ShowWatched(window);
	uint32 panel = ScreenPixel(window, 170, 195);
	// The same area as in the test with the skin, but here each pixel must be background, since no
	// logo is drawn.
	EXPECT_EQ(CountColor(window, BRect(1, 0, 174, 59), panel), 174 * 60);
	EXPECT_EQ(TextOf(window, 0).rfind("Version ", 0), 0u);
	cantobox_test::Close(window);
	EXPECT_TRUE(WaitUntilGone());
}

namespace {

// Runs the build-identity script on tree and returns the header it wrote.
std::string Identity(const std::string& tree, const std::string& header,
                     const std::vector<std::string>& env = {})
{
	// Running through env lets NAME=value entries placed before the command apply to this one run,
	// leaving the test's own environment untouched.
	std::vector<std::string> argv = {"env"};
	argv.insert(argv.end(), env.begin(), env.end());
	argv.insert(argv.end(),
	            {CANTOBOX_CMAKE, "-DSOURCE_DIR=" + tree, "-DOUTPUT=" + header, "-DVERSION=4.5.6",
	             "-P", std::string(CANTOBOX_SOURCE_DIR) + "/cmake/Version.cmake"});
	std::string output;
	EXPECT_EQ(RunCommand(argv, &output), 0) << output;
	return ReadFile(header);
}

std::string Define(const std::string& header, const std::string& name)
{
	// The space and opening quote are part of the key, so a name that is only the beginning of a
	// longer one does not match it.
	std::string key = "#define " + name + " \"";
	size_t start = header.find(key);
	// A marker instead of an empty string, because an empty value is a valid result that the
	// commit checks look for.
	if (start == std::string::npos)
		return "<missing>";
	start += key.size();
	return header.substr(start, header.find('"', start) - start);
}

} // namespace

TEST(BuildIdentity, CommitOnlyFromTheTreesOwnCheckout)
{
	TempDir temp;
	std::string plain = temp.File("plain"), repo = temp.File("repo");
	ASSERT_EQ(RunCommand({"mkdir", "-p", plain, repo + "/inner"}), 0);
	WriteFile(repo + "/a.txt", "a\n");
	std::string out;
	ASSERT_EQ(RunCommand({"git", "-C", repo, "init", "-q"}, &out), 0) << out;
	ASSERT_EQ(RunCommand({"git", "-C", repo, "add", "a.txt"}, &out), 0) << out;
	// The identity is passed on the command line, so the commit works on a machine where git has
	// no user configured.
	ASSERT_EQ(RunCommand({"git", "-C", repo, "-c", "user.name=t", "-c", "user.email=t@t", "commit",
	                      "-q", "-m", "one"},
	                     &out),
	          0)
	    << out;
	std::string head;
	ASSERT_EQ(RunCommand({"git", "-C", repo, "rev-parse", "HEAD"}, &head), 0);

	// A tree without .git, and one inside another checkout: no commit.
	for (const std::string& tree : {plain, repo + "/inner"}) {
		SCOPED_TRACE(tree);
		std::string header = Identity(tree, temp.File("none.h"));
		EXPECT_EQ(Define(header, "JBX_VERSION"), "4.5.6");
		EXPECT_EQ(Define(header, "JBX_BUILD_COMMIT"), "");
		EXPECT_TRUE(Shaped(Define(header, "JBX_BUILD_DATE"), "9999-99-99"));
		// The second tree must not find the header left by the first, since the script can keep an
		// existing file.
		RunCommand({"rm", "-f", temp.File("none.h")});
	}

	std::string header = Identity(repo, temp.File("git.h"));
	std::string commit = Define(header, "JBX_BUILD_COMMIT");
	ASSERT_FALSE(commit.empty());
	// Only as many characters as the header holds are compared, so a shortened hash passes and the
	// newline after git's output does not matter.
	EXPECT_EQ(head.compare(0, commit.size(), commit), 0) << head << " / " << commit;
}

TEST(BuildIdentity, StampKeptWhileTheIdentityHoldsAndRenewedWhenItChanges)
{
	TempDir temp;
	std::string tree = temp.File("tree"), path = temp.File("v.h");
	ASSERT_EQ(RunCommand({"mkdir", "-p", tree}), 0);
	// 86400 seconds is exactly one day, so the stamp is midnight on 2 January 1970.
	std::string header = Identity(tree, path, {"SOURCE_DATE_EPOCH=86400"});
	EXPECT_EQ(Define(header, "JBX_BUILD_DATE"), "1970-01-02");
	EXPECT_EQ(Define(header, "JBX_BUILD_TIME"), "00:00:00 UTC");

	// Same identity: the file is left as it is.
	std::string marked = header;
	size_t date = marked.find("1970-01-02");
	ASSERT_NE(date, std::string::npos);
	// The changed date acts as a marker: had the script written the file again, the real date
	// would be back and the comparison below would fail.
	marked.replace(date, 10, "kept");
	WriteFile(path, marked);
	EXPECT_EQ(Identity(tree, path, {"SOURCE_DATE_EPOCH=86400"}), marked);

	// Another stamp asked for: written anew.
	header = Identity(tree, path, {"SOURCE_DATE_EPOCH=0"});
	// Second 0 is the first day of 1970. Finding it shows that the marked header was replaced.
	EXPECT_EQ(Define(header, "JBX_BUILD_DATE"), "1970-01-01");
}
