// The dialogs end to end: the real program on a private Xvfb with a
// temporary home, driven with xdotool as a person would. Imports through the
// import window (name patterns, track numbers, conversion, stopping, filters),
// the change-info window on several songs, the song info, rename and about
// boxes, and the preferences window with a restart. Screenshots of each
// dialog go to build/screenshots/e2e/.
#include "audio_fixtures.h"
#include "child_process.h"
#include "e2e_support.h"
#include "test_support.h"
#include "xvfb_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <dirent.h>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace cantobox_test;

namespace {

// Points of the dialogs' controls, in window coordinates.
struct Spot {
	int x, y;
};
const Spot kImportFilter{120, 37}, kImportSetToSelected{97, 60}, kImportNumberAll{297, 37},
    kImportFirstRow{60, 130}, kImportConvert{430, 17}, kImportCodec{520, 37};
const Spot kChangeArtist{520, 84}, kChangeAlbum{520, 110}, kChangeGenre{520, 136},
    kChangeRate{540, 214}, kChangeButton{556, 306};
const Spot kPrefsInsertFirst{35, 129}, kPrefsLeftRow1{320, 86}, kPrefsRightRow1{485, 86},
    kPrefsToLeft{430, 148}, kPrefsToRight{430, 189}, kPrefsLibraryTab{155, 16}, kPrefsPath{350, 80},
    kPrefsOk{557, 507};
// The text field and the right button of the small name dialogs ("Add new
// filter", "Change playlist name"), and the status window's abort button.
const Spot kNameField{150, 20}, kNameButton{155, 47}, kStatusAbort{288, 11};
const int kRowHeight = 18;

// A point inside a window, given in the window's own coordinates.
void ClickIn(const Geometry& g, int x, int y, int button = 1)
{
	Click(g.x + x, g.y + y, button);
}

void ClickIn(const Geometry& g, const Spot& spot, int dy = 0)
{
	Click(g.x + spot.x, g.y + spot.y + dy);
}

void TypeText(const std::string& text)
{
	Xdo({"type", "--delay", "40", text}, 200);
}

// The tags of an audio file as ffprobe reads them, keys in lower case.
std::map<std::string, std::string> Tags(const std::string& path)
{
	std::string out;
	RunCommand({"ffprobe", "-v", "error", "-show_entries", "format_tags:stream_tags", "-of",
	            "default=nw=1", path},
	           &out);
	std::map<std::string, std::string> tags;
	std::istringstream in(out);
	std::string line;
	while (std::getline(in, line)) {
		size_t eq = line.find('=');
		if (line.compare(0, 4, "TAG:") != 0 || eq == std::string::npos)
			continue;
		std::string key = line.substr(4, eq - 4);
		for (char& c : key)
			c = (char)tolower((unsigned char)c);
		tags[key] = line.substr(eq + 1);
	}
	return tags;
}

// The library file's line of the song with this title ("" when none).
std::string SongLine(const std::string& library, const std::string& title)
{
	std::istringstream in(library);
	std::string line;
	while (std::getline(in, line))
		if (line.rfind("<MUSIC TITLE=\"" + title + "\"", 0) == 0)
			return line;
	return "";
}

// One attribute of a library file line.
std::string Attribute(const std::string& line, const std::string& key)
{
	size_t at = line.find(" " + key + "=\"");
	if (at == std::string::npos)
		return "";
	at += key.size() + 3;
	return line.substr(at, line.find('"', at) - at);
}

double Duration(const std::string& path)
{
	std::string out;
	if (RunCommand({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
	                "default=nw=1:nk=1", path},
	               &out) != 0)
		return -1;
	return std::atof(out.c_str());
}

// Every regular file under dir, recursively.
void ListFiles(const std::string& dir, std::vector<std::string>* files)
{
	DIR* d = opendir(dir.c_str());
	if (d == nullptr)
		return;
	while (dirent* e = readdir(d)) {
		std::string name = e->d_name;
		if (name == "." || name == "..")
			continue;
		std::string path = dir + "/" + name;
		struct stat st;
		if (lstat(path.c_str(), &st) != 0)
			continue;
		if (S_ISDIR(st.st_mode))
			ListFiles(path, files);
		else if (S_ISREG(st.st_mode))
			files->push_back(path);
	}
	closedir(d);
}

class DialogsE2E : public testing::Test {
protected:
	void SetUp() override
	{
		if (access("/usr/bin/xdotool", X_OK) != 0 || access("/usr/bin/import", X_OK) != 0)
			GTEST_SKIP() << "xdotool or ImageMagick's import is not installed";
		xvfb.reset(new XvfbServer("1280x1024x24"));
		if (!xvfb->Started())
			GTEST_SKIP() << "Xvfb could not be started here";
		home.reset(new TempHome());
		work.reset(new TempDir());
		unsetenv("CANTOBOX_HEADLESS");
		unsetenv("CANTOBOX_EXIT_AFTER_START");
		setenv("SDL_VIDEODRIVER", "x11", 1);
		setenv("SDL_AUDIODRIVER", "dummy", 1);
	}

	std::string Binary() const { return std::string(CANTOBOX_BINARY_DIR) + "/cantobox"; }
	std::string ConfigDir() const { return home->ConfigDir() + "/cantobox"; }
	std::string Settings() const { return ReadFile(ConfigDir() + "/cantobox.conf"); }
	std::string Library() const { return home->Home() + "/Musics"; }
	std::string LibraryFile() const { return ReadFile(Library() + "/jbx_music_db.rdat"); }

	// Makes a folder of the working directory with songs in it.
	std::string Folder(const std::string& name) const
	{
		std::string dir = work->Path() + "/" + name;
		mkdir(dir.c_str(), 0755);
		return dir;
	}

	// Starts the program and waits for its main window.
	bool StartProgram(ChildProcess* program)
	{
		if (!program->Start(Binary(), work->Path()))
			return false;
		main = WaitForWindow("Cantobox", kProgramStartSeconds);
		usleep(500000);
		return main.Valid();
	}

	// A point of the main view (it starts one pixel right of the window).
	void ClickMain(int x, int y, int button = 1) { Click(main.x + 1 + x, main.y + y, button); }

	// The import button's "Import directory(s)", the folder at position
	// (counted from 1) in the file panel, Ok; the import window then.
	Geometry OpenImportOfFolder(int position)
	{
		ClickMain(20, 22);
		MenuKeys({"Down", "Down", "Return"});
		Geometry panel = WaitForWindow("Open");
		if (!panel.Valid())
			return panel;
		// The keys go to the panel even if it was shown before it took the focus.
		Focus("Open");
		for (int i = 0; i < position; i++)
			Keys({"Down"});
		ClickIn(panel, panel.width - 50, panel.height - 26);
		Geometry import = WaitForWindow("Import files to library");
		usleep(300000);
		return import;
	}

	bool Quit(ChildProcess* program)
	{
		ClickMain(450, 12, 3);
		MenuKeys({"Up", "Return"});
		return program->WaitForExit(20) == 0;
	}

	std::unique_ptr<XvfbServer> xvfb;
	std::unique_ptr<TempHome> home;
	std::unique_ptr<TempDir> work;
	Geometry main;
};

} // namespace

TEST_F(DialogsE2E, ImportWithPatternNumbersAndConversionThenChangeInfoOfThreeSongs)
{
	// Untagged songs whose names carry artist and title; each folder is made
	// when its import starts, so the file panel lists it alone.
	std::string error;
	SineParams p;
	p.seconds = 30;
	std::string ogg = Folder("to_ogg");
	for (const char* name : {"Delta Crew_Sunrise.wav", "Delta Crew_Noon.wav"})
		ASSERT_TRUE(MakeSine(ogg + "/" + name, p, &error)) << error;

	ChildProcess program;
	ASSERT_TRUE(StartProgram(&program)) << program.Output();

	Geometry import = OpenImportOfFolder(1);
	ASSERT_TRUE(import.Valid()) << program.Output();
	Shot("d01_import_window");

	// A new filter through the "Filter" menu's "Add new filter".
	ClickIn(import, kImportFilter);
	Shot("d02_filter_menu");
	MenuKeys({"Down", "Down", "Down", "Down", "Down", "Return"});
	Geometry newFilter = WaitForWindow("Add new filter", 5);
	ASSERT_TRUE(newFilter.Valid()) << program.Output();
	Focus("Add new filter");
	ClickIn(newFilter, kNameField);
	TypeText("%a_%t");
	Shot("d03_new_filter");
	ClickIn(newFilter, kNameButton);
	std::string filters = ConfigDir() + "/cantobox_filter.conf";
	EXPECT_TRUE(
	    WaitUntil([&] { return ReadFile(filters).find("%a_%t\n") != std::string::npos; }, 5000))
	    << ReadFile(filters);
	EXPECT_EQ(ReadFile(filters), "%a - %t\n%a - %n %t\n%n - %a - %t\n%n - %a - %t (%v)\n%a_%t\n");

	// Both rows, the new pattern to them, numbers for all, conversion to Ogg.
	ClickIn(import, kImportFirstRow);
	Focus("Import files to library");
	Xdo({"key", "ctrl+a"});
	ClickIn(import, kImportFilter);
	MenuKeys({"Up", "Up", "Up", "Return"});
	Shot("d04_filter_chosen");
	ClickIn(import, kImportSetToSelected);
	ClickIn(import, kImportNumberAll);
	ClickIn(import, kImportConvert);
	ClickIn(import, kImportCodec);
	MenuKeys({"Down", "Down", "Return"});
	Shot("d05_import_ready");
	ClickIn(import, import.width - 50, import.height - 20);
	Geometry status = WaitForWindow("Status", 10);
	Shot("d06_import_status");
	EXPECT_TRUE(status.Valid()) << "the status window shows the import";
	ASSERT_TRUE(WaitUntil(
	    [&] {
		    std::string text = LibraryFile();
		    return text.find("Sunrise") != std::string::npos &&
		           text.find("Noon") != std::string::npos;
	    },
	    30000))
	    << program.Output();
	usleep(500000);
	Shot("d07_imported");
	// Converted to Ogg into the library tree, named and numbered by the
	// pattern and the rows' order, tagged.
	std::string delta = Library() + "/Delta Crew/Unknown/Delta Crew - ";
	struct {
		std::string file, title, track;
	} converted[] = {{delta + "01 Noon.ogg", "Noon", "1"},
	                 {delta + "02 Sunrise.ogg", "Sunrise", "2"}};
	for (const auto& c : converted) {
		std::map<std::string, std::string> tags = Tags(c.file);
		EXPECT_EQ(tags["title"], c.title) << c.file;
		EXPECT_EQ(tags["artist"], "Delta Crew") << c.file;
		EXPECT_EQ(tags["track"], c.track) << c.file;
		EXPECT_EQ(Attribute(SongLine(LibraryFile(), c.title), "PATH"), c.file);
		EXPECT_EQ(Attribute(SongLine(LibraryFile(), c.title), "TYPE"), "1");
	}
	// Its song info, then Ok.
	ClickMain(100, 322);
	ClickMain(100, 322, 3);
	MenuKeys({"Down", "Down", "Return"});
	Geometry info = WaitForWindow("Song informations", 5);
	ASSERT_TRUE(info.Valid()) << program.Output();
	usleep(300000);
	Shot("d08_song_info");
	ClickIn(info, info.width - 40, info.height - 20);

	// One song converted to MP3; the added filter is removed again.
	rename(ogg.c_str(), (home->Home() + "/imported_ogg").c_str());
	std::string mp3 = Folder("to_mp3");
	p.seconds = 10;
	ASSERT_TRUE(MakeSine(mp3 + "/Echo Duo_Dusk.wav", p, &error)) << error;
	import = OpenImportOfFolder(1);
	ASSERT_TRUE(import.Valid()) << program.Output();
	ClickIn(import, kImportFirstRow);
	ClickIn(import, kImportFilter);
	MenuKeys({"Up", "Up", "Up", "Return"});
	ClickIn(import, kImportSetToSelected);
	ClickIn(import, kImportConvert);
	ClickIn(import, kImportFilter);
	MenuKeys({"Up", "Return"});
	Geometry sure = WaitForWindow("remove_format", 5);
	Shot("d09_remove_filter_alert");
	ASSERT_TRUE(sure.Valid()) << program.Output();
	Focus("remove_format");
	Keys({"Return"});
	EXPECT_TRUE(
	    WaitUntil([&] { return ReadFile(filters).find("%a_%t") == std::string::npos; }, 5000));
	EXPECT_EQ(ReadFile(filters), "%a - %t\n%a - %n %t\n%n - %a - %t\n%n - %a - %t (%v)\n");
	Shot("d10_import_mp3");
	ClickIn(import, import.width - 50, import.height - 20);
	ASSERT_TRUE(WaitUntil([&] { return LibraryFile().find("Dusk") != std::string::npos; }, 30000))
	    << program.Output();
	std::string duskMp3 = Library() + "/Echo Duo/Unknown/Echo Duo - Dusk.mp3";
	EXPECT_EQ(Attribute(SongLine(LibraryFile(), "Dusk"), "PATH"), duskMp3);
	EXPECT_EQ(Tags(duskMp3)["artist"], "Echo Duo");
	EXPECT_EQ(Tags(duskMp3)["title"], "Dusk");

	// A tagged song added in place, outside the library directory.
	rename(mp3.c_str(), (home->Home() + "/imported_mp3").c_str());
	std::string here = Folder("in_place");
	p.seconds = 3;
	p.tags = {{"title", "Outside"}, {"artist", "Far Away"}, {"album", "Elsewhere"}, {"track", "1"}};
	ASSERT_TRUE(MakeSine(here + "/outside.mp3", p, &error)) << error;
	std::string outsideBytes = ReadFile(here + "/outside.mp3");
	import = OpenImportOfFolder(1);
	ASSERT_TRUE(import.Valid()) << program.Output();
	ClickIn(import, import.width - 50, import.height - 20);
	ASSERT_TRUE(
	    WaitUntil([&] { return LibraryFile().find("Outside") != std::string::npos; }, 30000))
	    << program.Output();
	usleep(500000);
	Shot("d11_three_imports");
	ClickMain(100, 322);
	Focus("Cantobox");
	Xdo({"keydown", "ctrl"}, 50);
	ClickMain(100, 322 + 36);
	ClickMain(100, 322 + 54);
	Xdo({"keyup", "ctrl"}, 50);
	ClickMain(100, 322 + 54, 3);
	MenuKeys({"Down", "Return"});
	Geometry change = WaitForWindow("Change song informations", 5);
	ASSERT_TRUE(change.Valid()) << program.Output();
	Focus("Change song informations");
	usleep(300000);
	Shot("d12_change_info");
	// Artist, album, the first genre and the rating for all three.
	for (auto field : std::vector<std::pair<Spot, std::string>>{{kChangeArtist, "Zeta Band"},
	                                                            {kChangeAlbum, "Night Songs"},
	                                                            {kChangeGenre, "Ambient"}}) {
		ClickIn(change, field.first);
		TypeText(field.second);
		Keys({"Return"});
	}
	ClickIn(change, kChangeRate);
	MenuKeys({"Down", "Down", "Down", "Down", "Down", "Return"});
	Shot("d13_change_info_filled");
	ClickIn(change, kChangeButton);
	std::string moved = Library() + "/Zeta Band/Night Songs";
	ASSERT_TRUE(
	    WaitUntil([&] { return LibraryFile().find("Night Songs") != std::string::npos; }, 10000))
	    << program.Output();
	usleep(500000);
	Shot("d14_changed");

	// The three songs carry the new data in the library, the two inside it
	// moved to the new artist's album folder with their tags rewritten; the
	// song outside the library is untouched; the fourth song kept its data.
	std::string text = LibraryFile();
	for (const char* title : {"Noon", "Dusk", "Outside"}) {
		std::string line = SongLine(text, title);
		EXPECT_EQ(Attribute(line, "ALBUMARTIST"), "Zeta Band") << line;
		EXPECT_EQ(Attribute(line, "ALBUM"), "Night Songs") << line;
		EXPECT_EQ(Attribute(line, "GENRE0"), "Ambient") << line;
		EXPECT_EQ(Attribute(line, "STARCOUNT"), "4") << line;
	}
	EXPECT_EQ(Attribute(SongLine(text, "Sunrise"), "ALBUMARTIST"), "Delta Crew");
	EXPECT_EQ(Attribute(SongLine(text, "Sunrise"), "STARCOUNT"), "0");
	std::string noon = moved + "/Zeta Band - 01 Noon.ogg", dusk = moved + "/Zeta Band - Dusk.mp3";
	EXPECT_EQ(Attribute(SongLine(text, "Noon"), "PATH"), noon);
	EXPECT_EQ(Attribute(SongLine(text, "Dusk"), "PATH"), dusk);
	EXPECT_EQ(Attribute(SongLine(text, "Outside"), "PATH"), here + "/outside.mp3");
	EXPECT_FALSE(FileExists(Library() + "/Delta Crew/Unknown/Delta Crew - 01 Noon.ogg"));
	EXPECT_FALSE(FileExists(Library() + "/Echo Duo/Unknown/Echo Duo - Dusk.mp3"));
	for (const std::string& file : {noon, dusk}) {
		std::map<std::string, std::string> tags = Tags(file);
		EXPECT_EQ(tags["artist"], "Zeta Band") << file;
		EXPECT_EQ(tags["album"], "Night Songs") << file;
		EXPECT_GT(Duration(file), 9.5) << file;
	}
	EXPECT_EQ(Tags(noon)["title"], "Noon");
	EXPECT_EQ(Tags(dusk)["title"], "Dusk");
	EXPECT_EQ(ReadFile(here + "/outside.mp3"), outsideBytes);
	EXPECT_TRUE(Quit(&program)) << program.Output();
}

TEST_F(DialogsE2E, StoppingAnImportLeavesOnlyWholeSongs)
{
	std::string folder = Folder("to_stop");
	SineParams p;
	p.seconds = 60;
	std::string error;
	const int count = 8;
	for (int i = 1; i <= count; i++)
		ASSERT_TRUE(MakeSine(folder + "/Stop Band_Song " + std::to_string(i) + ".wav", p, &error))
		    << error;

	ChildProcess program;
	ASSERT_TRUE(StartProgram(&program)) << program.Output();
	Geometry import = OpenImportOfFolder(1);
	ASSERT_TRUE(import.Valid()) << program.Output();
	// Converted to MP3, the first format.
	ClickIn(import, kImportConvert);
	ClickIn(import, import.width - 50, import.height - 20);
	Geometry status = WaitForWindow("Status", 10);
	ASSERT_TRUE(status.Valid()) << program.Output();
	usleep(1500000);
	Shot("d20_import_running");
	ClickIn(status, kStatusAbort);
	Geometry sure = WaitForWindow("az", 5);
	ASSERT_TRUE(sure.Valid()) << program.Output();
	Shot("d21_stop_alert");
	Focus("az");
	Keys({"Return"});
	EXPECT_TRUE(WaitUntil([&] { return !Window("Status").Valid(); }, 20000));
	usleep(500000);
	Shot("d22_stopped");
	EXPECT_TRUE(Quit(&program)) << program.Output();

	// Every song the library lists is whole, and every audio file in the
	// library directory is one it lists.
	std::string text = LibraryFile();
	int listed = 0;
	std::istringstream lines(text);
	std::string line;
	while (std::getline(lines, line)) {
		if (line.rfind("<MUSIC ", 0) != 0)
			continue;
		listed++;
		std::string path = Attribute(line, "PATH");
		EXPECT_NEAR(Duration(path), 60.0, 1.0) << path;
	}
	EXPECT_LT(listed, count) << "the import went on after the stop";
	std::vector<std::string> files;
	ListFiles(Library(), &files);
	int audio = 0;
	for (const std::string& f : files) {
		if (f.size() < 4 || f.compare(f.size() - 4, 4, ".mp3") != 0)
			continue;
		audio++;
		EXPECT_NE(text.find("PATH=\"" + f + "\""), std::string::npos) << f << " is not listed";
	}
	EXPECT_EQ(audio, listed);
	printf("%d of %d songs imported before the stop\n", listed, count);
}

TEST_F(DialogsE2E, PreferencesRenameAndAboutThenANewLibraryAfterARestart)
{
	std::string folder = Folder("songs");
	struct {
		const char *file, *title, *artist;
	} songs[] = {{"z.mp3", "Zulu", "Aa"}, {"m.mp3", "Mike", "Bb"}, {"a.mp3", "Alpha", "Cc"}};
	for (const auto& s : songs) {
		SineParams p;
		p.seconds = 3;
		p.tags = {{"title", s.title}, {"artist", s.artist}, {"album", "Same"}};
		std::string error;
		ASSERT_TRUE(MakeSine(folder + "/" + s.file, p, &error)) << error;
	}
	ChildProcess program;
	ASSERT_TRUE(StartProgram(&program)) << program.Output();
	Geometry import = OpenImportOfFolder(1);
	ASSERT_TRUE(import.Valid()) << program.Output();
	ClickIn(import, import.width - 50, import.height - 20);
	ASSERT_TRUE(WaitUntil([&] { return LibraryFile().find("Alpha") != std::string::npos; }, 20000))
	    << program.Output();
	usleep(500000);

	// The about box from the window popup; a click closes it.
	ClickMain(450, 12, 3);
	MenuKeys({"Down", "Return"});
	auto cantoboxWindows = [] { return Windows("Cantobox").size(); };
	EXPECT_TRUE(WaitUntil([&] { return cantoboxWindows() == 2u; }, 5000));
	usleep(300000);
	Shot("d31_about");
	Click(150 + 80, 150 + 100);
	EXPECT_TRUE(WaitUntil([&] { return cantoboxWindows() == 1u; }, 5000));

	// The playlist renamed from a double-click on it.
	DoubleClick(main.x + 1 + 560, main.y + 480);
	Geometry renameBox = WaitForWindow("Change playlist name", 5);
	ASSERT_TRUE(renameBox.Valid()) << program.Output();
	Focus("Change playlist name");
	ClickIn(renameBox, kNameField);
	Xdo({"key", "ctrl+a"});
	TypeText("Evening");
	Shot("d32_rename");
	ClickIn(renameBox, kNameButton);
	EXPECT_TRUE(WaitUntil([&] { return !Window("Change playlist name").Valid(); }, 5000));

	// Preferences: a double-click inserts first; the songs sort by title
	// alone (every key to the right, then "Title" back to the left).
	ClickMain(45, 22);
	Geometry prefs = WaitForWindow("Preferences", 5);
	ASSERT_TRUE(prefs.Valid()) << program.Output();
	Focus("Preferences");
	usleep(300000);
	Shot("d33_preferences_gui");
	ClickIn(prefs, kPrefsInsertFirst);
	ClickIn(prefs, kPrefsLeftRow1);
	Xdo({"keydown", "shift"}, 50);
	ClickIn(prefs, kPrefsLeftRow1, 5 * kRowHeight);
	Xdo({"keyup", "shift"}, 50);
	ClickIn(prefs, kPrefsToRight);
	ClickIn(prefs, kPrefsRightRow1, 2 * kRowHeight);
	ClickIn(prefs, kPrefsToLeft);
	Shot("d34_preferences_changed");
	ClickIn(prefs, kPrefsLibraryTab);
	usleep(300000);
	Shot("d35_preferences_library");
	std::string newLibrary = home->Home() + "/NewMusic";
	// A path inside the current library is refused with its reason, the
	// window stays; then a new directory.
	auto pressOkAndAnswer = [&](const std::string& shot) {
		ClickIn(prefs, kPrefsOk);
		Geometry note;
		bool shown = WaitUntil(
		    [&] {
			    for (const Geometry& g : Windows("Preferences"))
				    if (g.x != prefs.x)
					    note = g;
			    return note.Valid();
		    },
		    5000);
		usleep(400000);
		Shot(shot);
		// Its "Ok"; once more when the first click came before it took input.
		auto answered = [&] { return Windows("Preferences").size() < 2u; };
		for (int tries = 0; shown && tries < 2 && !answered(); tries++) {
			ClickIn(note, note.width - 40, note.height - 20);
			WaitUntil(answered, 2000);
		}
		return shown && answered();
	};
	ClickIn(prefs, kPrefsPath);
	Xdo({"key", "ctrl+a"});
	TypeText(Library() + "/inner");
	EXPECT_TRUE(pressOkAndAnswer("d37_refused_path"));
	EXPECT_TRUE(WaitUntil([&] { return Windows("Preferences").size() == 1u; }, 5000));
	EXPECT_EQ(SettingsValue(Settings(), "GUI_SHORT_1"), "") << "nothing saved yet";
	Focus("Preferences");
	ClickIn(prefs, kPrefsPath);
	Xdo({"key", "ctrl+a"});
	TypeText(newLibrary);
	Shot("d36_preferences_new_path");
	EXPECT_TRUE(pressOkAndAnswer("d37_restart_note"));
	EXPECT_TRUE(WaitUntil([&] { return Windows("Preferences").empty(); }, 5000));
	// The song list takes the new order when it is filled again: one
	// artist, then all of them.
	ClickMain(200, 78);
	ClickMain(200, 60);
	usleep(300000);
	Shot("d38_sorted_by_title");
	// The first two songs double-clicked, in the list's order.
	DoubleClick(main.x + 1 + 100, main.y + 322);
	DoubleClick(main.x + 1 + 100, main.y + 340);
	usleep(300000);
	Shot("d39_inserted_first");
	EXPECT_TRUE(Quit(&program)) << program.Output();

	std::string conf = Settings();
	EXPECT_EQ(SettingsValue(conf, "GUI_DBCLICK_INSERT"), "0") << conf;
	EXPECT_EQ(SettingsValue(conf, "GUI_SHORT_0"), "2") << conf;
	EXPECT_EQ(SettingsValue(conf, "GUI_SHORT_1"), "-1") << conf;
	EXPECT_EQ(SettingsValue(conf, "music_db_dir"), newLibrary) << conf;
	// The renamed playlist holds Mike before Alpha: sorted by title, each
	// double-clicked song went first.
	std::string oldLibrary = LibraryFile();
	std::string mike = Attribute(SongLine(oldLibrary, "Mike"), "ID");
	std::string alpha = Attribute(SongLine(oldLibrary, "Alpha"), "ID");
	EXPECT_EQ(ReadFile(ConfigDir() + "/cantobox_pl.conf"),
	          "1\nEvening\n2\n" + mike + "\n0\n" + alpha + "\n0\n");

	// The restart uses the new, empty library: an import goes there and the
	// old library stays as it was.
	rename(folder.c_str(), (home->Home() + "/old_songs").c_str());
	std::string fresh = Folder("fresh");
	SineParams p;
	p.seconds = 3;
	p.tags = {{"title", "Fresh Start"}, {"artist", "Newcomer"}};
	std::string error;
	ASSERT_TRUE(MakeSine(fresh + "/fresh.mp3", p, &error)) << error;
	ChildProcess again;
	ASSERT_TRUE(StartProgram(&again)) << again.Output();
	Shot("d40_new_library");
	import = OpenImportOfFolder(1);
	ASSERT_TRUE(import.Valid()) << again.Output();
	ClickIn(import, import.width - 50, import.height - 20);
	std::string newFile = newLibrary + "/jbx_music_db.rdat";
	EXPECT_TRUE(WaitUntil(
	    [&] { return ReadFile(newFile).find("Fresh Start") != std::string::npos; }, 20000))
	    << again.Output();
	usleep(300000);
	Shot("d41_new_library_import");
	EXPECT_TRUE(Quit(&again)) << again.Output();
	std::string text = ReadFile(newFile);
	EXPECT_EQ(SongLine(text, "Alpha"), "") << text;
	EXPECT_NE(SongLine(text, "Fresh Start"), "") << text;
	EXPECT_EQ(LibraryFile(), oldLibrary);
}
