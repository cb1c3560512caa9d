/*
 * Tests replacing a file as a whole, by way of a temporary file beside it. Most tests go through
 * Replace(), which makes the replacement in one call and returns what it printed; the others take
 * YAtomicFile through Open(), Write() and Commit() themselves, to stop or fail in between. Success
 * must print nothing and failure must print kLine once. Directory listings then show whether a
 * temporary file was left behind. The umask, the file size limit and the capture of stdout are
 * shared by the whole process or thread, so the tests put them back before going on.
 */
#include "jbx_utils_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace cantobox_test;

namespace {

const char* const kLine = "ERROR: cannot write the test file";

std::vector<std::string> Entries(const std::string& dir)
{
	// "." and ".." are dropped but other dot files stay, so a hidden leftover would show. The
	// names are sorted because readdir() promises no order; a directory that cannot be opened
	// gives an empty list.
	std::vector<std::string> names;
	if (DIR* d = opendir(dir.c_str())) {
		while (dirent* e = readdir(d)) {
			std::string n = e->d_name;
			if (n != "." && n != "..")
				names.push_back(n);
		}
		closedir(d);
	}
	std::sort(names.begin(), names.end());
	return names;
}

unsigned ModeOf(const std::string& path)
{
	struct stat st;
	// The mask keeps the permission, setuid, setgid and sticky bits. It cannot yield more than
	// 0xfff, so 0xffff for a missing file equals no real mode.
	return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0xffff;
}

bool IsLink(const std::string& path)
{
	struct stat st;
	// lstat() looks at the link itself, so a link to a missing file counts too.
	return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Replaces path by data; returns what was printed.
std::string Replace(const std::string& path, const std::string& data, bool* result = nullptr)
{
	testing::internal::CaptureStdout();
	bool ok = replace_file_atomically(YString(path.c_str()), data, YString(kLine));
	if (result)
		*result = ok;
	return testing::internal::GetCapturedStdout();
}

// A process id that no process has (a child that has ended and been reaped).
pid_t DeadPid()
{
	pid_t child = fork();
	if (child == 0)
		_exit(0);
	// Until it is reaped, an ended child stays a zombie and its id still counts as existing.
	waitpid(child, nullptr, 0);
	return child;
}

} // namespace

TEST(YAtomicFile, ReplacesTheWholeFileAndLeavesNothingElse)
{
	TempDir d;
	std::string file = d.File("f.conf");
	// umask() can be read only by setting it, so it is changed and put back at once.
	mode_t mask = umask(022);
	umask(mask);
	bool ok = false;
	EXPECT_EQ(Replace(file, "first\n", &ok), "");
	EXPECT_TRUE(ok);
	EXPECT_EQ(ReadFile(file), "first\n");
	// A new file's mode follows the umask: 022 gives 0644, and 077 gives 0600.
	EXPECT_EQ(ModeOf(file), 0664u & ~mask);
	// Empty data is a valid replacement: it must empty the file, not leave the old text.
	EXPECT_EQ(Replace(file, "", &ok), "");
	EXPECT_TRUE(ok);
	EXPECT_EQ(ReadFile(file), "");
	EXPECT_EQ(Entries(d.Path()), std::vector<std::string>{"f.conf"});
}

TEST(YAtomicFile, KeepsTheModeAndEveryKindOfLink)
{
	struct Case {
		const char* name;
		// Makes the path to replace in dir; returns the file that holds the data.
		std::function<std::string(const std::string& dir)> make;
		bool link;
	} cases[] = {
	    {"mode 0600",
	     [](const std::string& dir) {
		     WriteFile(dir + "/f", "old");
		     chmod((dir + "/f").c_str(), 0600);
		     return dir + "/f";
	     },
	     false},
	    {"mode 0640",
	     [](const std::string& dir) {
		     WriteFile(dir + "/f", "old");
		     chmod((dir + "/f").c_str(), 0640);
		     return dir + "/f";
	     },
	     false},
	    {"absolute link",
	     [](const std::string& dir) {
		     mkdir((dir + "/real").c_str(), 0755);
		     WriteFile(dir + "/real/t", "old");
		     chmod((dir + "/real/t").c_str(), 0600);
		     symlink((dir + "/real/t").c_str(), (dir + "/f").c_str());
		     return dir + "/real/t";
	     },
	     true},
	    {"relative link through a second link",
	     [](const std::string& dir) {
		     mkdir((dir + "/real").c_str(), 0755);
		     WriteFile(dir + "/real/t", "old");
		     // A relative link is resolved from its own directory: f leads to real/hop, and "t"
		     // there means real/t. Resolving it from the top directory would miss the file.
		     symlink("t", (dir + "/real/hop").c_str());
		     symlink("real/hop", (dir + "/f").c_str());
		     return dir + "/real/t";
	     },
	     true},
	    {"link to a file not yet there",
	     [](const std::string& dir) {
		     mkdir((dir + "/real").c_str(), 0755);
		     // The link dangles at first. The replacement must create real/new and leave f a link.
		     symlink("real/new", (dir + "/f").c_str());
		     return dir + "/real/new";
	     },
	     true},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		TempDir d;
		std::string holder = c.make(d.Path());
		// False just for the dangling link, where there is no old mode to keep.
		bool existed = FileExists(holder);
		unsigned mode = existed ? ModeOf(holder) : 0;
		// f is there already in each case, as a file or a link, so a correct replacement leaves
		// this listing unchanged.
		std::vector<std::string> before = Entries(d.Path());
		bool ok = false;
		EXPECT_EQ(Replace(d.File("f"), "new", &ok), "");
		EXPECT_TRUE(ok);
		EXPECT_EQ(ReadFile(holder), "new");
		EXPECT_EQ(IsLink(d.File("f")), c.link);
		if (existed) {
			EXPECT_EQ(ModeOf(holder), mode);
		}
		EXPECT_EQ(Entries(d.Path()), before);
		if (c.link) {
			std::vector<std::string> inReal = Entries(d.File("real"));
			// A temporary file may also have been made beside the link's target. The listing
			// itself cannot be compared here, because real/new appears in the last case.
			EXPECT_EQ(std::count_if(inReal.begin(), inReal.end(),
			                        [](const std::string& n) { return n.find(".tmp") != n.npos; }),
			          0);
		}
	}
}

TEST(YAtomicFile, LeavesWhatItMayNotReplace)
{
	struct Case {
		const char* name;
		std::function<void(const std::string& path)> make;
		std::function<void(const std::string& path)> check;
	} cases[] = {
	    {"directory",
	     [](const std::string& p) {
		     mkdir(p.c_str(), 0755);
		     WriteFile(p + "/keep", "k");
	     },
	     [](const std::string& p) { EXPECT_EQ(ReadFile(p + "/keep"), "k"); }},
	    {"fifo", [](const std::string& p) { mkfifo(p.c_str(), 0644); },
	     [](const std::string& p) {
		     struct stat st;
		     ASSERT_EQ(lstat(p.c_str(), &st), 0);
		     EXPECT_TRUE(S_ISFIFO(st.st_mode));
	     }},
	    {"read-only file",
	     [](const std::string& p) {
		     // The directory stays writable, so a rename over the file would succeed whatever the
		     // file's mode. The refusal has to come from a check of the file itself.
		     WriteFile(p, "precious");
		     chmod(p.c_str(), 0444);
	     },
	     [](const std::string& p) {
		     EXPECT_EQ(ReadFile(p), "precious");
		     EXPECT_EQ(ModeOf(p), 0444u);
	     }},
	    {"link to a read-only file",
	     [](const std::string& p) {
		     // The target lies in the same directory as the link, so the listing below covers
		     // both.
		     WriteFile(p + ".real", "precious");
		     chmod((p + ".real").c_str(), 0400);
		     symlink((p + ".real").c_str(), p.c_str());
	     },
	     [](const std::string& p) {
		     EXPECT_TRUE(IsLink(p));
		     EXPECT_EQ(ReadFile(p + ".real"), "precious");
	     }},
	    {"new file in a read-only directory",
	     [](const std::string& p) { chmod(p.substr(0, p.rfind('/')).c_str(), 0555); },
	     [](const std::string& p) { EXPECT_FALSE(FileExists(p)); }},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		TempDir d;
		std::string sub = d.File("sub");
		mkdir(sub.c_str(), 0755);
		std::string path = sub + "/f";
		c.make(path);
		std::vector<std::string> before = Entries(sub);
		// Starts as true so that the check below proves a failure was reported.
		bool ok = true;
		std::string out;
		{
			// Root would pass the permission checks and replace the read-only files. The scope
			// ends before the checks, which run with the usual rights again.
			WithoutFileOverride asAnyUser;
			out = Replace(path, "new", &ok);
		}
		EXPECT_FALSE(ok);
		EXPECT_EQ(out, std::string(kLine) + "\n");
		c.check(path);
		chmod(sub.c_str(), 0755);
		EXPECT_EQ(Entries(sub), before);
	}
}

TEST(YAtomicFile, AFailedWriteKeepsTheOldFileAndSaysSoOnce)
{
	TempDir d;
	std::string file = d.File("f");
	WriteFile(file, "old");
	{
		// A file size limit makes the write fail part way, even for root.
		signal(SIGXFSZ, SIG_IGN);
		// Past 4096 bytes a write fails with EFBIG, as SIGXFSZ, which would otherwise end the
		// process, is ignored. The hard limit keeps its old value because a process without
		// privileges could not raise it again.
		struct rlimit old, small = {4096, 4096};
		getrlimit(RLIMIT_FSIZE, &old);
		small.rlim_max = old.rlim_max;
		YAtomicFile f(YString(file.c_str()), YString(kLine));
		ASSERT_TRUE(f.Open());
		// Set after Open(), so that it is the 100000 bytes below that run into the limit.
		ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
		testing::internal::CaptureStdout();
		bool wrote = f.Write(std::string(100000, 'x'));
		// Commit() after a failed Write() must refuse too, without printing the line a second
		// time.
		bool committed = f.Commit();
		// Put back before the expectations, whose reports the limit could cut off when stdout is a
		// file.
		setrlimit(RLIMIT_FSIZE, &old);
		EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(kLine) + "\n");
		EXPECT_FALSE(wrote);
		EXPECT_FALSE(committed);
	}
	EXPECT_EQ(ReadFile(file), "old");
	EXPECT_EQ(Entries(d.Path()), std::vector<std::string>{"f"});

	// The caller's own failure, and an abandoned replacement.
	testing::internal::CaptureStdout();
	{
		// Here the write works and the caller reports a failure with Fail(), after which Commit()
		// must refuse.
		YAtomicFile f(YString(file.c_str()), YString(kLine));
		ASSERT_TRUE(f.Open());
		f.Write("half");
		f.Fail();
		EXPECT_FALSE(f.Commit());
	}
	{
		// Dropped without Commit(): the old file must stay and the temporary one must go. One line
		// is expected for the two blocks together.
		YAtomicFile f(YString(file.c_str()), YString(kLine));
		ASSERT_TRUE(f.Open());
		f.Write("half");
	}
	EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(kLine) + "\n");
	EXPECT_EQ(ReadFile(file), "old");
	EXPECT_EQ(Entries(d.Path()), std::vector<std::string>{"f"});
}

TEST(YAtomicFile, RemovesOnlyTheTemporaryFilesOfWritersThatEnded)
{
	TempDir d;
	std::string dead = std::to_string(DeadPid());
	std::string self = std::to_string(getpid());
	// Near misses that must survive. A stale file is named after its target, the writer's process
	// id and a number, as in f.tmp-1234-7, and goes only when that process has ended.
	std::vector<std::string> kept = {
	    "f.tmp-1-1",                 // pid 1 runs
	    "f.tmp-" + self + "-999999", // this process
	    "f.tmp-" + dead + "-x",      // not a temporary name
	    "f.tmp-" + dead,             // nor this
	    "g.tmp-" + dead + "-1",      // another file's
	};
	for (const std::string& n : kept)
		WriteFile(d.File(n), "stale");
	WriteFile(d.File("f.tmp-" + dead + "-7"), "stale");
	bool ok = false;
	EXPECT_EQ(Replace(d.File("f"), "new", &ok), "");
	EXPECT_TRUE(ok);
	// The replacement adds f itself. Sorting is needed because the order depends on the process
	// ids in the names.
	kept.push_back("f");
	std::sort(kept.begin(), kept.end());
	EXPECT_EQ(Entries(d.Path()), kept);
}

TEST(YAtomicFile, AnOutsideToolMayWriteTheTemporaryFile)
{
	TempDir d;
	std::string file = d.File("song.ogg");
	WriteFile(file, "old");
	YAtomicFile f(YString(file.c_str()), YString(kLine));
	ASSERT_TRUE(f.Open());
	// The "sh" after the script becomes $0 and the path $1, so the path needs no quoting of its
	// own.
	EXPECT_EQ(
	    RunCommand({"sh", "-c", "printf 'from a tool' > \"$1\"", "sh", f.TempPath().String()}), 0);
	// Until Commit() the target still holds the old data, whatever the tool has written.
	EXPECT_EQ(ReadFile(file), "old");
	// Nothing went through Write(), so Commit() has to take what the temporary file holds on disk.
	EXPECT_TRUE(f.Commit());
	EXPECT_EQ(ReadFile(file), "from a tool");
	EXPECT_EQ(Entries(d.Path()), std::vector<std::string>{"song.ogg"});
}
