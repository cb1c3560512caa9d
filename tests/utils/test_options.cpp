/*
 * Drives the settings store through real files in temporary directories: how lines are parsed,
 * which defaults apply, how numbers convert and what a save leaves on disk. Most tests set up a
 * TempHome first and then start a store, because the constructor itself reads the settings file
 * and writes it back. Setters save at once, so a test can compare file and getters right after a
 * change, or start a second store to see what survives.
 */
#include "jbx_globals.h"
#include "jbx_utils_options.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <climits>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace cantobox_test;

namespace {

std::string ConfFile(const TempHome& h)
{
	return h.ConfigDir() + "/cantobox/cantobox.conf";
}

// A store started as if the program lay in /opt/cb/.
std::unique_ptr<JBXOptions> MakeStore()
{
	// A first start warns about the absent settings file, and that text is swallowed here.
	// googletest allows one stdout capture at a time, so no caller may have its own open.
	testing::internal::CaptureStdout();
	std::unique_ptr<JBXOptions> o(new JBXOptions(YString("/opt/cb/cantobox")));
	testing::internal::GetCapturedStdout();
	return o;
}

// Names come in readdir order, unsorted, so comparing with a list is dependable only for a single
// entry. A directory that can't be opened gives an empty list.
std::vector<std::string> DirEntries(const std::string& dir)
{
	std::vector<std::string> names;
	if (DIR* d = opendir(dir.c_str())) {
		while (dirent* e = readdir(d)) {
			std::string n = e->d_name;
			if (n != "." && n != "..")
				names.push_back(n);
		}
		closedir(d);
	}
	return names;
}

// Captures standard output through a pipe (not a file, which a file size
// limit would cut short).
class PipeCapture {
public:
	// Redirects descriptor 1 until Finish, which has to be called once, since only it restores the
	// output. Nothing drains the pipe before that, so the captured text must fit into the pipe's
	// buffer or the writing call would block.
	PipeCapture()
	{
		// Text buffered so far belongs to the real output; without the flush it would end up in
		// the pipe.
		fflush(stdout);
		if (pipe(fPipe) != 0)
			fPipe[0] = fPipe[1] = -1;
		fSaved = dup(1);
		dup2(fPipe[1], 1);
	}
	std::string Finish()
	{
		fflush(stdout);
		// Descriptor 1 is a second write end of the pipe. Both it and fPipe[1] have to be closed
		// before the loop, or read would wait for more and never return 0.
		dup2(fSaved, 1);
		close(fSaved);
		close(fPipe[1]);
		std::string text;
		char buffer[4096];
		ssize_t n;
		while ((n = read(fPipe[0], buffer, sizeof(buffer))) > 0)
			text.append(buffer, static_cast<size_t>(n));
		close(fPipe[0]);
		return text;
	}

private:
	int fPipe[2];
	int fSaved;
};

} // namespace

TEST(JBXOptions, ColumnNames)
{
	const char* names[] = {"Artist",  "Album", "Title",  "Version", "TrackNum",
	                       "DiscNum", "Rate",  "Length", "NULL"};
	for (int i = 0; i < 9; i++)
		EXPECT_EQ(JBXOptionsValue::columns[i], names[i]) << i;
}

TEST(JBXOptions, FirstStartCreatesDirectoryAndWritesStartKeys)
{
	TempHome h;
	testing::internal::CaptureStdout();
	JBXOptions o(YString("/opt/cb/bin/cantobox"));
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(_opt, &o);
	EXPECT_EQ(_rootconfig, ConfFile(h).c_str());
	EXPECT_EQ(out, "WARNING: file not found: " + ConfFile(h) + "\n");
	EXPECT_EQ(ReadFile(ConfFile(h)),
	          "InstallDir=/opt/cb/bin/\nShareDir=/opt/cb/bin/share/jbx/\nTempDir=/tmp/\n");
	// Only the settings file: no temporary file is left behind.
	EXPECT_EQ(DirEntries(h.ConfigDir() + "/cantobox"), std::vector<std::string>{"cantobox.conf"});
}

TEST(JBXOptions, SettingsDirFollowsEnvironment)
{
	TempHome h;
	// Without XDG_CONFIG_HOME (or with a relative one) it is $HOME/.config.
	for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
		if (xdg)
			setenv("XDG_CONFIG_HOME", xdg, 1);
		else
			unsetenv("XDG_CONFIG_HOME");
		EXPECT_EQ(JBXOptions::SettingsDir(), (h.Home() + "/.config/cantobox/").c_str());
	}
	TempDir other;
	setenv("XDG_CONFIG_HOME", other.Path().c_str(), 1);
	auto o = MakeStore();
	EXPECT_EQ(_rootconfig, (other.Path() + "/cantobox/cantobox.conf").c_str());
	EXPECT_TRUE(FileExists(other.Path() + "/cantobox/cantobox.conf"));
	EXPECT_EQ(o->GS("playlists_config"), (other.Path() + "/cantobox/cantobox_pl.conf").c_str());
	EXPECT_EQ(o->GS("filters_config"), (other.Path() + "/cantobox/cantobox_filter.conf").c_str());
}

TEST(JBXOptions, LoadParsesLines)
{
	TempHome h;
	auto o = MakeStore();
	TempDir d;
	std::string junk(200000, 'x'); // one very long line, no "="
	std::string longValue = "long=" + std::string(100000, 'v');
	// A line is split at its first =, so a=b=c gives key a and value b=c. Spaces around key and
	// value go, as does the carriage return at the end, but tabs stay. The NUL line needs its
	// explicit length of 8, as a plain literal would end at the \0.
	WriteFile(d.File("in.conf"), " music_db_dir = /boot/home/M \n"
	                             "a=b=c\n"
	                             "dup=first\n"
	                             "dup=second\n"
	                             "no equals sign\n" +
	                                 junk + "\n" + longValue +
	                                 "\n"
	                                 "crlf=value\r\n"
	                                 "bin\x01\xff=\x80\x7f\n" +
	                                 std::string("nul=a\0b\n", 8) +
	                                 "tabs=\tx\t\n"
	                                 "  =empty key\n"
	                                 "last=no newline");
	// True loads into the primary layer, on top of the start keys already there; a later line
	// replaces an earlier one with the same key.
	o->Load(YString(d.File("in.conf").c_str()), true);
	struct Case {
		const char* key;
		const char* value;
	} cases[] = {{"music_db_dir", "/boot/home/M"},
	             {"a", "b=c"},
	             {"dup", "second"},
	             {"crlf", "value"},
	             {"bin\x01\xff", "\x80\x7f"},
	             {"tabs", "\tx\t"},
	             {"", "empty key"},
	             {"last", "no newline"}};
	for (const Case& c : cases) {
		EXPECT_TRUE(o->primaryPresent[YString(c.key)]) << c.key;
		EXPECT_EQ(o->GS(YString(c.key)), c.value) << c.key;
	}
	EXPECT_EQ(o->primaryValues.count(YString("nul")), 0u) << "a line with NUL bytes is junk";
	EXPECT_EQ(o->GS("long"), std::string(100000, 'v').c_str()) << "a long line is read whole";
	EXPECT_EQ(o->primaryValues.count(YString("no equals sign")), 0u);
	// Three start keys, and the nine good lines.
	EXPECT_EQ(o->primaryValues.size(), 3u + 9u);
	EXPECT_TRUE(o->secondaryValues.empty());

	// Save writes each key once, in byte order, and nothing else.
	o->Save();
	std::string saved = ReadFile(ConfFile(h));
	EXPECT_EQ(saved.find("dup=second\n") != std::string::npos, true);
	EXPECT_EQ(saved.find("dup=first"), std::string::npos);
	EXPECT_EQ(saved.substr(0, 11), "=empty key\n");
	EXPECT_LT(saved.find("InstallDir="), saved.find("ShareDir="));
	EXPECT_LT(saved.find("a=b=c\n"), saved.find("bin"));
}

TEST(JBXOptions, SecondaryLayerIsConsultedAfterPrimaryAndNeverSaved)
{
	TempHome h;
	auto o = MakeStore();
	TempDir d;
	WriteFile(d.File("s.conf"), "shared=secondary\nonly2=two\n");
	o->SetStrValue("shared", "primary");
	o->Load(YString(d.File("s.conf").c_str()), false);
	EXPECT_EQ(o->GS("shared"), "primary");
	EXPECT_EQ(o->GS("only2"), "two");
	EXPECT_TRUE(o->secondaryPresent[YString("only2")]);
	o->Save();
	EXPECT_EQ(ReadFile(ConfFile(h)).find("only2"), std::string::npos);
}

TEST(JBXOptions, NumbersConvertLikeTheCLibraryWithoutOverflow)
{
	TempHome h;
	auto o = MakeStore();
	// Integers are read in base 10 and clamped to the int range, so 2147483648 gives INT_MAX and
	// 0x1F stops at the x with 0. Doubles follow strtod, which also reads hexadecimal and makes 31
	// of the same text.
	struct Case {
		const char* text;
		int i;
		double d;
	} cases[] = {{"12abc", 12, 12.0},
	             {"abc", 0, 0.0},
	             {"", 0, 0.0},
	             {"  -7", -7, -7.0},
	             {"+3.75x", 3, 3.75},
	             {"99999999999999999999", INT_MAX, 1e20},
	             {"-99999999999999999999", INT_MIN, -1e20},
	             {"2147483648", INT_MAX, 2147483648.0},
	             {"0x1F", 0, 31.0},
	             {"\xff\xfe", 0, 0.0}};
	for (const Case& c : cases) {
		// Written straight into the map, which skips the save that a setter would do for each
		// case.
		o->primaryValues[YString("n")] = YString(c.text);
		EXPECT_EQ(o->GI("n"), c.i) << c.text;
		EXPECT_DOUBLE_EQ(o->GD("n"), c.d) << c.text;
	}
	o->primaryValues[YString("n")] = YString("1e999");
	EXPECT_TRUE(std::isinf(o->GD("n")));
	EXPECT_EQ(o->GI("n"), 1);
}

TEST(JBXOptions, Defaults)
{
	TempHome h;
	auto o = MakeStore();
	EXPECT_EQ(o->home, h.Home().c_str());
	EXPECT_EQ(o->GS("music_db_dir"), (h.Home() + "/Musics").c_str());
	EXPECT_EQ(o->GS("unknown"), "");
	EXPECT_EQ(o->GS("InstallDir"), "/opt/cb/");
	EXPECT_EQ(o->GS("ShareDir"), "/opt/cb/share/jbx/");
	EXPECT_EQ(o->GS("TempDir"), "/tmp/");
	// None of these keys is in the file, so each value is a built-in default. GUI_SHORT_11 gives 0
	// like an unknown key, where GUI_SHORT_10 still gives -1. WinWidth and Win_Width are separate
	// keys: -1 as an integer, 800 as a double.
	struct Int {
		const char* key;
		int value;
	} ints[] = {{"music_max_id", 0},       {"GUI_SHORT_0", 0},
	            {"GUI_SHORT_1", 1},        {"GUI_SHORT_2", 5},
	            {"GUI_SHORT_3", 4},        {"GUI_SHORT_4", 2},
	            {"GUI_SHORT_5", 3},        {"GUI_SHORT_6", -1},
	            {"GUI_SHORT_10", -1},      {"SEARCH_WIDTH_1", 120},
	            {"SEARCH_WIDTH_2", 150},   {"SEARCH_WIDTH_3", 150},
	            {"SEARCH_WIDTH_4", 50},    {"SEARCH_WIDTH_5", 40},
	            {"SEARCH_WIDTH_6", 100},   {"SEARCH_WIDTH_7", 100},
	            {"GUI_DBCLICK_INSERT", 3}, {"GUI_DBCLICK_PL_NEXT_OR_PLAY", 1},
	            {"GUI_DBCLICK_PLAY", 0},   {"GUI_WINDOW_BORDER", 1},
	            {"GUI_WINDOW_SAVEPOS", 1}, {"GUI_WINDOW_FULLSCREEN", 0},
	            {"time_reverse", 0},       {"WinLeft", 100},
	            {"WinTop", 100},           {"WinWidth", -1},
	            {"WinHeight", -1},         {"OpenWindowPosition", 1},
	            {"SaveWindowPosition", 1}, {"CDRECORD_DEVICE_NUM", 0},
	            {"GUI_SHORT_11", 0},       {"unknown", 0}};
	for (const Int& c : ints)
		EXPECT_EQ(o->GI(c.key), c.value) << c.key;
	EXPECT_DOUBLE_EQ(o->GD("Win_Left"), 100.0);
	EXPECT_DOUBLE_EQ(o->GD("Win_Top"), 100.0);
	EXPECT_DOUBLE_EQ(o->GD("Win_Width"), 800.0);
	EXPECT_DOUBLE_EQ(o->GD("Win_Height"), 550.0);
	EXPECT_DOUBLE_EQ(o->GD("unknown"), 0.0);
}

TEST(JBXOptions, NoHomeInEnvironment)
{
	TempHome h;
	unsetenv("HOME");
	auto o = MakeStore();
	EXPECT_EQ(o->home, "");
	EXPECT_EQ(o->GS("music_db_dir"), "/Musics");
}

TEST(JBXOptions, HomeEntryMatchedIgnoringCase)
{
	TempHome h;
	unsetenv("HOME");
	setenv("home", "/lower/home", 1);
	auto o = MakeStore();
	// Removed at once so that later tests don't inherit it. The lookup below still gives the old
	// path, because the store read the environment when it started.
	unsetenv("home");
	EXPECT_EQ(o->GS("music_db_dir"), "/lower/home/Musics");
}

TEST(JBXOptions, EveryChangeIsWrittenAtOnceAndSurvivesRestart)
{
	TempHome h;
	{
		auto o = MakeStore();
		o->SetIntValue("time_reverse", 1);
		// The leading newline ties the match to the beginning of a line; InstallDir sorts first,
		// so this key never opens the file.
		EXPECT_NE(ReadFile(ConfFile(h)).find("\ntime_reverse=1\n"), std::string::npos);
		o->SetDoubleValue("Win_Width", 640);
		EXPECT_NE(ReadFile(ConfFile(h)).find("\nWin_Width=640.000000\n"), std::string::npos);
		o->SetStrValue("music_db_dir", "/data/music");
		o->SetStrValue("time_reverse", "0");
	}
	auto o = MakeStore();
	EXPECT_EQ(o->GI("time_reverse"), 0);
	EXPECT_DOUBLE_EQ(o->GD("Win_Width"), 640.0);
	EXPECT_EQ(o->GS("music_db_dir"), "/data/music");
	EXPECT_EQ(ReadFile(ConfFile(h)),
	          "InstallDir=/opt/cb/\nShareDir=/opt/cb/share/jbx/\nTempDir=/tmp/\n"
	          "Win_Width=640.000000\nmusic_db_dir=/data/music\ntime_reverse=0\n");
}

TEST(JBXOptions, ALongValueSurvivesRestarts)
{
	TempHome h;
	std::string big(200 * 1024, 'v');
	big += "end";
	// This store lives only for the statement. The first start below reads what it saved, the
	// second reads what the first start wrote back.
	MakeStore()->SetStrValue("playlist_state", YString(big.c_str()));
	// The next start reads it, and its own start-up save writes it again.
	for (int start = 0; start < 2; start++)
		EXPECT_EQ(MakeStore()->GS("playlist_state").StdString(), big) << "start " << start;
}

TEST(JBXOptions, SaveKeepsPermissionsAndSymlink)
{
	TempHome h;
	auto o = MakeStore();
	chmod(ConfFile(h).c_str(), 0600);
	o->SetIntValue("x", 1);
	struct stat st;
	ASSERT_EQ(stat(ConfFile(h).c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 0777, 0600u);

	TempDir elsewhere;
	std::string real = elsewhere.File("real.conf");
	WriteFile(real, "kept=1\n");
	// The settings file becomes a link into another directory. Loading follows it, and saving must
	// write the target, keep the link and leave no extra file beside the target.
	unlink(ConfFile(h).c_str());
	ASSERT_EQ(symlink(real.c_str(), ConfFile(h).c_str()), 0);
	auto o2 = MakeStore();
	EXPECT_EQ(o2->GI("kept"), 1);
	o2->SetIntValue("y", 2);
	ASSERT_EQ(lstat(ConfFile(h).c_str(), &st), 0);
	EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link is kept";
	EXPECT_NE(ReadFile(real).find("y=2\n"), std::string::npos);
	EXPECT_EQ(DirEntries(elsewhere.Path()), std::vector<std::string>{"real.conf"});
}

TEST(JBXOptions, FailedWriteKeepsOldFile)
{
	TempHome h;
	auto o = MakeStore();
	std::string before = ReadFile(ConfFile(h));
	// A file size limit makes the write fail part way, even for root.
	signal(SIGXFSZ, SIG_IGN);
	// By default a write past the limit raises SIGXFSZ, which ends the process; with the signal
	// ignored the write fails with an error instead. Only the soft limit drops to 16 bytes: an
	// unprivileged process couldn't raise a lowered hard limit again, so that one keeps its old
	// value.
	struct rlimit old, small = {16, 16};
	getrlimit(RLIMIT_FSIZE, &old);
	small.rlim_max = old.rlim_max;
	ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
	PipeCapture capture;
	o->SetStrValue("music_db_dir", "/a/rather/long/value/that/does/not/fit");
	// Lifted before anything else writes to a file; the test program's own output may go to one.
	setrlimit(RLIMIT_FSIZE, &old);
	std::string out = capture.Finish();
	EXPECT_EQ(out, "ERROR: Can not create: '" + ConfFile(h) + "'\n");
	EXPECT_EQ(ReadFile(ConfFile(h)), before);
	EXPECT_EQ(DirEntries(h.ConfigDir() + "/cantobox"), std::vector<std::string>{"cantobox.conf"});
	// The value stays in memory.
	EXPECT_EQ(o->GS("music_db_dir"), "/a/rather/long/value/that/does/not/fit");
}

TEST(JBXOptions, UnreadableSettingsFileIsNotReplaced)
{
	// A FIFO (would block a plain open) and a directory in the file's place;
	// unreadable modes too when not root (root reads anything).
	std::vector<std::string> kinds = {"fifo", "dir"};
	if (geteuid() != 0) {
		kinds.push_back("mode000");
		kinds.push_back("mode200"); // writable but unreadable
	}
	for (const std::string& kind : kinds) {
		TempHome h;
		std::string dir = h.ConfigDir() + "/cantobox";
		ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
		if (kind == "fifo") {
			ASSERT_EQ(mkfifo(ConfFile(h).c_str(), 0600), 0);
		} else if (kind == "dir") {
			ASSERT_EQ(mkdir(ConfFile(h).c_str(), 0700), 0);
		} else {
			WriteFile(ConfFile(h), "precious=1\n");
			// Replacing a file by rename needs permission on the directory only, so the mode alone
			// wouldn't protect the content; the store must decline to save over a file it couldn't
			// read.
			chmod(ConfFile(h).c_str(), kind == "mode000" ? 0 : 0200);
		}
		testing::internal::CaptureStdout();
		JBXOptions o(YString("/opt/cb/cantobox"));
		std::string out = testing::internal::GetCapturedStdout();
		// Start-up prints both lines: loading fails first, then the start-up save is refused. The
		// store still runs with its start keys in memory.
		EXPECT_NE(out.find("WARNING: file not found: " + ConfFile(h) + "\n"), std::string::npos)
		    << kind;
		EXPECT_NE(out.find("ERROR: Can not create: '" + ConfFile(h) + "'\n"), std::string::npos)
		    << kind;
		EXPECT_EQ(o.GS("TempDir"), "/tmp/") << kind;
		struct stat st;
		ASSERT_EQ(lstat(ConfFile(h).c_str(), &st), 0);
		if (kind == "fifo") {
			EXPECT_TRUE(S_ISFIFO(st.st_mode));
		} else if (kind == "dir") {
			EXPECT_TRUE(S_ISDIR(st.st_mode));
		}
		if (kind == "mode000" || kind == "mode200") {
			chmod(ConfFile(h).c_str(), 0600);
			EXPECT_EQ(ReadFile(ConfFile(h)), "precious=1\n");
		}
	}
}

TEST(JBXOptions, ValuesThatWouldNotReadBackAreNotSaved)
{
	TempHome h;
	auto o = MakeStore();
	testing::internal::CaptureStdout();
	// Written out as it is, this value would become two lines, and the second would read back as a
	// setting of its own for InstallDir.
	o->SetStrValue("music_db_dir", "/evil\nInstallDir=/attacker/");
	// The line k=ey=v would be split at its first = and come back as key k with value ey=v.
	o->SetStrValue("k=ey", "v");
	o->SetStrValue("ok", "fine");
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find("WARNING: setting not saved: music_db_dir\n"), std::string::npos);
	EXPECT_NE(out.find("WARNING: setting not saved: k=ey\n"), std::string::npos);
	auto again = MakeStore();
	EXPECT_EQ(again->GS("InstallDir"), "/opt/cb/");
	EXPECT_EQ(again->GS("music_db_dir"), (h.Home() + "/Musics").c_str());
	EXPECT_EQ(again->GS("ok"), "fine");
	EXPECT_EQ(again->primaryValues.count(YString("k")), 0u);
}

TEST(JBXOptions, InstallDirFromStartPath)
{
	char* cwd = getcwd(nullptr, 0);
	std::string here = cwd;
	free(cwd);
	char exe[4096];
	ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
	// readlink adds no terminating NUL, so the string is built from the returned length.
	ASSERT_GT(n, 0);
	std::string exeDir = std::string(exe, static_cast<size_t>(n));
	exeDir = exeDir.substr(0, exeDir.rfind('/') + 1);
	std::string parent = here.substr(0, here.rfind('/'));
	// A relative path with a slash counts from the current directory, and its . and .. parts are
	// resolved: from /a/b, ../x/./cantobox gives /a/x/. The directories need not exist. A bare
	// name or an empty path names no place, so the directory of the running executable is used.
	struct Case {
		std::string start, dir;
	} cases[] = {{"/opt/cb/bin/cantobox", "/opt/cb/bin/"},
	             {"/cantobox", "/"},
	             {"./cantobox", here + "/"},
	             {"sub/dir/cantobox", here + "/sub/dir/"},
	             {"../x/./cantobox", (parent.empty() ? "" : parent) + "/x/"},
	             {"cantobox", exeDir},
	             {"", exeDir}};
	for (const Case& c : cases)
		EXPECT_EQ(JBXOptions::InstallDirFor(YString(c.start.c_str())), c.dir.c_str()) << c.start;
}

TEST(JBXOptions, InstallDirThroughALinkIsWhereTheLinkLeads)
{
	// An installed bin/cantobox links to lib/cantobox/cantobox, whose share
	// directory lies beside it.
	TempDir t;
	std::string root = t.Path();
	ASSERT_EQ(mkdir((root + "/bin").c_str(), 0755), 0);
	ASSERT_EQ(mkdir((root + "/lib").c_str(), 0755), 0);
	ASSERT_EQ(mkdir((root + "/lib/cantobox").c_str(), 0755), 0);
	WriteFile(root + "/lib/cantobox/cantobox", "");
	ASSERT_EQ(symlink("../lib/cantobox/cantobox", (root + "/bin/cantobox").c_str()), 0);
	// The temporary directory may itself be reached through a link, and following the start link
	// resolves the whole path, so the expected text has to be resolved too.
	char* real = realpath(root.c_str(), nullptr);
	ASSERT_NE(real, nullptr);
	std::string expected = std::string(real) + "/lib/cantobox/";
	free(real);
	EXPECT_EQ(JBXOptions::InstallDirFor(YString((root + "/bin/cantobox").c_str())),
	          expected.c_str());
	char* cwd = getcwd(nullptr, 0);
	// The current directory belongs to the whole process, so it is set back before the result is
	// checked.
	ASSERT_EQ(chdir(root.c_str()), 0);
	YString relative = JBXOptions::InstallDirFor(YString("bin/cantobox"));
	ASSERT_EQ(chdir(cwd), 0);
	free(cwd);
	EXPECT_EQ(relative, expected.c_str());
	// A plain file named by its path stays where it is.
	EXPECT_EQ(JBXOptions::InstallDirFor(YString((root + "/lib/cantobox/cantobox").c_str())),
	          (root + "/lib/cantobox/").c_str());
}

TEST(JBXOptions, RandomJunkNeverCrashesAndRoundTrips)
{
	// Random files of settings-like junk: Load must cope, and what it keeps
	// must come back unchanged through Save and Load.
	TempHome h;
	auto o = MakeStore();
	// The variable can only shorten the run: unset means 20, which the cap below brings down to 3.
	const char* env = std::getenv("CANTOBOX_FUZZ_SECONDS");
	double seconds = env ? std::atof(env) : 20.0;
	if (seconds > 3)
		seconds = 3; // each round rewrites a file with fsync; a few seconds are plenty
	std::mt19937 rng(99);
	// The = stands here twice and so is drawn twice as often. The alphabet has 13 characters, one
	// of them NUL, and the index leaves out the terminator that sizeof counts.
	const char alphabet[] = "ab= \r\n\t\0\x80\xff\xc3x=";
	TempDir d;
	auto start = std::chrono::steady_clock::now();
	int rounds = 0;
	while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() <
	           seconds &&
	       rounds < 2000) {
		rounds++;
		std::string junk;
		size_t length = rng() % 400;
		for (size_t i = 0; i < length; i++)
			junk += (rng() % 4 == 0) ? static_cast<char>(rng() % 256)
			                         : alphabet[rng() % (sizeof(alphabet) - 1)];
		WriteFile(d.File("junk.conf"), junk);
		// Load adds to what is there, so both maps are emptied first, or the start keys would mix
		// with the junk.
		o->primaryValues.clear();
		o->primaryPresent.clear();
		o->Load(YString(d.File("junk.conf").c_str()), true);
		std::map<YString, YString> loaded = o->primaryValues;
		testing::internal::CaptureStdout();
		o->Save();
		std::string out = testing::internal::GetCapturedStdout();
		// No output means no warning: whatever Load accepts has to be something Save can write.
		ASSERT_EQ(out, "") << "round " << rounds;
		o->primaryValues.clear();
		o->Load(_rootconfig, true);
		ASSERT_EQ(o->primaryValues, loaded) << "round " << rounds;
	}
	EXPECT_GT(rounds, 10);
}

TEST(JBXOptions, ConcurrentChangesAndReads)
{
	TempHome h;
	auto o = MakeStore();
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; t++) {
		threads.emplace_back([&o, t]() {
			YString key("thread_");
			key << t;
			for (int i = 1; i <= 40; i++) {
				// Each thread owns one key, but each change writes the whole file. If a thread
				// could write a snapshot older than the one already on disk, another thread's
				// final 40 would be lost.
				o->SetIntValue(key, i);
				(void)o->GI("thread_0");
				(void)o->GS("music_db_dir");
			}
		});
	}
	for (std::thread& t : threads)
		t.join();
	std::string file = ReadFile(ConfFile(h));
	for (int t = 0; t < 4; t++)
		EXPECT_NE(file.find("thread_" + std::to_string(t) + "=40\n"), std::string::npos) << t;
}
