// Helpers shared by the tests: temporary directories, files and commands.
#ifndef CANTOBOX_TEST_SUPPORT_H
#define CANTOBOX_TEST_SUPPORT_H

#include <functional>
#include <cstdlib>
#include <string>
#include <vector>

namespace cantobox_test {

// The program started by a test runs headless and quits once its main window
// has drawn its first frame.
inline void ExitAfterStart()
{
	setenv("CANTOBOX_HEADLESS", "1", 1);
	setenv("CANTOBOX_EXIT_AFTER_START", "1", 1);
}

// A fresh directory below $TMPDIR (or /tmp), removed with everything in it
// when the object goes away.
class TempDir {
public:
	TempDir();
	~TempDir();
	TempDir(const TempDir&) = delete;
	TempDir& operator=(const TempDir&) = delete;

	const std::string& Path() const { return fPath; }
	std::string File(const std::string& name) const { return fPath + "/" + name; }

private:
	std::string fPath;
};

// Points HOME and XDG_CONFIG_HOME into a temporary directory for the lifetime
// of the object, restoring the old values afterwards.
class TempHome {
public:
	TempHome();
	~TempHome();
	const std::string& Home() const { return fDir.Path(); }
	std::string ConfigDir() const { return fDir.Path() + "/.config"; }

private:
	TempDir fDir;
	std::string fOldHome, fOldXdg;
	bool fHadHome, fHadXdg;
};

void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

// Polls condition about every millisecond until it holds or timeoutMs have
// passed; returns whether it holds. Every wait of a test goes through a
// limit like this, so a thing that never happens fails instead of hanging.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

// Runs argv (no shell) and returns its exit status; output goes to *output
// (standard output and error together) when given.
int RunCommand(const std::vector<std::string>& argv, std::string* output = nullptr);

// While it lives, the calling thread loses root's rights to write, read and
// change any file whatever its mode (the effective capabilities
// CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH and CAP_FOWNER), so that a read-only
// file is read-only to it as to any user. Nothing changes for a process
// without those rights.
class WithoutFileOverride {
public:
	WithoutFileOverride();
	~WithoutFileOverride();
	WithoutFileOverride(const WithoutFileOverride&) = delete;
	WithoutFileOverride& operator=(const WithoutFileOverride&) = delete;

private:
	unsigned fOldEffective[2];
	bool fChanged;
};

// The shared collection of odd real-world audio files: $CANTOBOX_TESTDATA_DIR
// (or the directory given to CMake, ../shared/testdata beside the source
// tree by default) followed by "/real-world". It is not part of the project:
// a plain clone runs without it.
std::string RealWorldDataDir();

// Why a test that needs the collection (or the one file of it named) cannot
// run here, or empty when it can.
std::string RealWorldAbsence(const std::string& file = "");

// True when CANTOBOX_REQUIRE_TESTDATA=1: a missing collection fails instead.
bool TestDataRequired();

// Skips the running test, with one line naming what it lacks, when the
// collection or the named file of it is absent.
#define CANTOBOX_NEED_REAL_WORLD(file)                                                             \
	do {                                                                                           \
		std::string cantobox_absent_ = cantobox_test::RealWorldAbsence(file);                      \
		if (!cantobox_absent_.empty()) {                                                           \
			if (cantobox_test::TestDataRequired())                                                 \
				FAIL() << cantobox_absent_;                                                        \
			GTEST_SKIP() << cantobox_absent_;                                                      \
		}                                                                                          \
	} while (0)

} // namespace cantobox_test

#endif
