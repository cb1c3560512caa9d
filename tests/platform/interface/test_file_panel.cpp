// The open panel: choosing two directories with the mouse, files with the
// keyboard, hidden entries on request, and what the target receives.
#include "headless_support.h"

#include <Button.h>
#include <CheckBox.h>
#include <FilePanel.h>
#include <Looper.h>
#include <ScrollView.h>

#include <test_support.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace cantobox_test;
using cantobox_test::TempDir;
using cantobox_test::WriteFile;

namespace {

// Works an open panel on a temporary directory by mouse and keyboard and checks which paths reach
// the target. PanelFixture creates the entries, starts a RefsLooper as the target and shows the
// panel. The tests click computed row positions or named buttons, then wait for the looper's count
// to rise before reading its paths. The count adds up over a test, while the code and paths
// describe only the latest message.
const uint32 kImportDirs = 'YSF';

class RefsLooper : public BLooper {
public:
	RefsLooper() : BLooper("refs") {}
	void MessageReceived(BMessage* message) override
	{
		std::lock_guard<std::mutex> guard(fLock);
		fWhat = message->what;
		// Without this, the refs of an earlier answer would stay in front of the new ones.
		fPaths.clear();
		entry_ref ref;
		// FindRef fails at the first index past the end, so a message without refs leaves the list
		// empty but still counts.
		for (int32 i = 0; message->FindRef("refs", i, &ref) == B_OK; i++)
			fPaths.push_back(ref.path());
		fCount++;
	}
	int32 Count()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fCount;
	}
	std::vector<std::string> Paths()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fPaths;
	}
	uint32 What()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fWhat;
	}

private:
	std::mutex fLock;
	int32 fCount = 0;
	uint32 fWhat = 0;
	std::vector<std::string> fPaths;
};

struct PanelFixture {
	TempDir dir;
	RefsLooper* looper = new RefsLooper();
	BFilePanel* panel = nullptr;
	PanelFixture(uint32 flavors, BMessage* message)
	{
		mkdir(dir.File("Beatles").c_str(), 0755);
		mkdir(dir.File("Queen").c_str(), 0755);
		mkdir(dir.File("Zappa").c_str(), 0755);
		mkdir(dir.File(".cache").c_str(), 0755);
		WriteFile(dir.File("song.ogg"), "x");
		looper->Run();
		BMessenger target(looper);
		entry_ref start;
		start.set_path(dir.Path().c_str());
		// Multiple selection is on, which the two-directory test needs. The last two arguments
		// make the panel modal and hide it after an answer, so tests call Show() again before
		// reusing it.
		panel =
		    new BFilePanel(B_OPEN_PANEL, &target, &start, flavors, true, message, NULL, true, true);
		// The fixture keeps ownership of the message it was given; for NULL, delete does nothing.
		delete message;
		panel->Show();
		Settle(panel->Window());
	}
	~PanelFixture()
	{
		// The panel goes before its target looper. The temporary directory is a member, destroyed
		// after this body, so it outlasts both.
		delete panel;
		looper->Lock();
		looper->Quit();
	}
	BView* List() { return panel->Window()->FindView("file_list"); }
	// The screen point of row index of the list.
	BPoint Row(int32 index)
	{
		BView* list = List();
		panel->Window()->Lock();
		font_height fh;
		list->GetFontHeight(&fh);
		// Must match the row height of the list, or clicks hit the wrong entry. With ascent 11.2
		// and descent 2.6 it is 12 + 3 + 4 = 19, and row 2 is clicked at 2 * 19 + 9.5 = 47.5.
		float h = ceilf(fh.ascent) + ceilf(fh.descent) + 4;
		BPoint p = list->ConvertToScreen(BPoint(40, index * h + h / 2));
		panel->Window()->Unlock();
		return p;
	}
	BPoint Button(const char* name) { return ScreenCenter(panel->Window()->FindView(name)); }
};

} // namespace

TEST(FilePanel, TwoDirectoriesChosenWithTheMouse)
{
	PanelFixture f(B_DIRECTORY_NODE, new BMessage(kImportDirs));
	EXPECT_TRUE(f.panel->IsShowing());
	ASSERT_NE(f.List(), nullptr);
	// Rows are in name order without the hidden entry: Beatles 0, Queen 1, Zappa 2.
	Click(f.Row(0)); // Beatles
	// With the command key down, a click adds to the selection instead of replacing it. The
	// modifier state lasts until reset, so it is cleared before the button is clicked.
	Server()->InputModifiers(B_COMMAND_KEY);
	Click(f.Row(2)); // + Zappa
	Server()->InputModifiers(0);
	Screenshot(f.panel->Window(), "file_panel");
	Click(f.Button("open"));
	ASSERT_TRUE(WaitFor([&] { return f.looper->Count() == 1; }));
	EXPECT_EQ(f.looper->What(), kImportDirs);
	EXPECT_EQ(f.looper->Paths(),
	          (std::vector<std::string>{f.dir.File("Beatles"), f.dir.File("Zappa")}));
	// Hidden when done.
	EXPECT_TRUE(WaitFor([&] { return !f.panel->IsShowing(); }));
}

TEST(FilePanel, KeyboardNavigationAndTheDefaultMessage)
{
	PanelFixture f(B_FILE_NODE, NULL);
	// Into "Queen" with the keyboard, back up with Backspace, then down to
	// the file and Enter.
	KeyByte(B_DOWN_ARROW);
	KeyByte(B_ENTER);
	// Entering the directory happens on the panel's thread, so it must be finished before the
	// directory is queried.
	Settle(f.panel->Window());
	entry_ref shown;
	f.panel->GetPanelDirectory(&shown);
	EXPECT_STREQ(shown.path(), f.dir.File("Queen").c_str());
	KeyByte(B_BACKSPACE);
	Settle(f.panel->Window());
	f.panel->GetPanelDirectory(&shown);
	EXPECT_STREQ(shown.path(), f.dir.Path().c_str());
	// The file is listed after the directories, so End lands on song.ogg.
	KeyByte(B_END);
	KeyByte(B_ENTER);
	ASSERT_TRUE(WaitFor([&] { return f.looper->Count() == 1; }));
	// No message was given to the panel, so it sends the standard code.
	EXPECT_EQ(f.looper->What(), (uint32)B_REFS_RECEIVED);
	EXPECT_EQ(f.looper->Paths(), std::vector<std::string>{f.dir.File("song.ogg")});
}

TEST(FilePanel, HiddenEntriesOnlyOnRequest)
{
	PanelFixture f(B_DIRECTORY_NODE, NULL);
	// Nothing selected in a directories panel answers the shown directory.
	Click(f.Button("open"));
	ASSERT_TRUE(WaitFor([&] { return f.looper->Count() == 1; }));
	EXPECT_EQ(f.looper->Paths(), std::vector<std::string>{f.dir.Path()});
	f.panel->Show();
	Settle(f.panel->Window());
	Click(f.Button("hidden"));
	Settle(f.panel->Window());
	// With hidden entries listed, .cache comes first and moves Beatles down to row 1.
	Click(f.Row(0));
	Click(f.Button("open"));
	ASSERT_TRUE(WaitFor([&] { return f.looper->Count() == 2; }));
	EXPECT_EQ(f.looper->Paths(), std::vector<std::string>{f.dir.File(".cache")});
	f.panel->SetShowHiddenFiles(false);
	f.panel->Show();
	Settle(f.panel->Window());
	// The same click now gives Beatles, which shows that row 0 is no longer .cache.
	Click(f.Row(0));
	Click(f.Button("open"));
	ASSERT_TRUE(WaitFor([&] { return f.looper->Count() == 3; }));
	EXPECT_EQ(f.looper->Paths(), std::vector<std::string>{f.dir.File("Beatles")});
}

TEST(FilePanel, ModalPanelBlocksTheProgramsOtherWindows)
{
	RecordingWindow* window = new RecordingWindow(BRect(700, 600, 899, 699));
	BButton* button = new BButton(BRect(10, 10, 100, 34), "b", "Press", new BMessage('prss'));
	window->Back()->AddChild(button);
	window->Show();
	Settle(window);
	{
		// The inner scope destroys the panel and its looper before the window is closed.
		PanelFixture f(B_DIRECTORY_NODE, NULL);
		Click(ScreenCenter(button));
		Settle(window);
		EXPECT_EQ(window->Count('prss'), 0);
		Click(f.Button("cancel"));
		EXPECT_TRUE(WaitFor([&] { return !f.panel->IsShowing(); }));
		EXPECT_EQ(f.looper->Count(), 0); // Cancel sends nothing
		// The panel is hidden but not yet deleted, so hiding alone must lift the block.
		Click(ScreenCenter(button));
		EXPECT_TRUE(WaitFor([&] { return window->Count('prss') == 1; }));
	}
	Close(window);
}
