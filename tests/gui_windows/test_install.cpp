// cmake --install into a temporary prefix: the files land where desktops look
// for them, and the installed program started through its link, by its bare
// name or by the real path finds its share directory.
#include <test_support.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Returns the exit code, or -1 when the command could not be started or was ended by a signal.
// Error output is merged into the output, so a failed check can print it.
int Shell(const std::string& command, std::string* output = nullptr)
{
	FILE* pipe = popen(("timeout 60 " + command + " 2>&1").c_str(), "r");
	if (pipe == nullptr)
		return -1;
	std::string out;
	char buffer[4096];
	size_t n;
	// Reads to the end before pclose(), or a command with much output would block on a full pipe.
	while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
		out.append(buffer, n);
	int status = pclose(pipe);
	if (output)
		*output = out;
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened gives an empty string, which then fails the caller's checks.
std::string Read(const std::string& path)
{
	std::ifstream in(path);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

std::string ConfValue(const std::string& conf, const std::string& key)
{
	// Looking for the line break as well keeps a key from matching the end of a longer one. The
	// first line has none before it and is tested separately. In "A=1\nB=2" the key B is found at
	// 3, its value starts at 6, and without a further line break it runs to the end.
	size_t at = conf.find("\n" + key + "=");
	size_t start = at == std::string::npos
	                   ? (conf.compare(0, key.size() + 1, key + "=") == 0 ? 0 : std::string::npos)
	                   : at + 1;
	if (start == std::string::npos)
		return std::string();
	start += key.size() + 1;
	return conf.substr(start, conf.find('\n', start) - start);
}

bool IsFile(const std::string& path)
{
	struct stat st;
	// stat() follows links, so a link to a regular file counts too. The link itself is therefore
	// checked with readlink() below.
	return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

TEST(Install, PutsProgramShareEntryAndIconInPlaceAndTheLinkFindsTheSkins)
{
	cantobox_test::TempDir prefix;
	std::string out;
	ASSERT_EQ(Shell("'" CANTOBOX_CMAKE "' --install '" CANTOBOX_BINARY_DIR "' --prefix '" +
	                    prefix.Path() + "'",
	                &out),
	          0)
	    << out;

	const std::string& p = prefix.Path();
	EXPECT_TRUE(IsFile(p + "/lib/cantobox/cantobox"));
	EXPECT_TRUE(IsFile(p + "/lib/cantobox/share/jbx/skins/default/skin.txt"));
	EXPECT_TRUE(IsFile(p + "/lib/cantobox/share/jbx/icons/cantobox.png"));
	EXPECT_FALSE(IsFile(p + "/lib/cantobox/share/jbx/skins/default/src/icons.py"))
	    << "the skin's sources stay in the source tree";
	char link[4096];
	ssize_t n = readlink((p + "/bin/cantobox").c_str(), link, sizeof(link) - 1);
	ASSERT_GT(n, 0) << "bin/cantobox is a link";
	// readlink() adds no terminating zero, so the length comes from n. The target is relative,
	// which keeps the link valid if the prefix is moved.
	EXPECT_EQ(std::string(link, (size_t)n), "../lib/cantobox/cantobox");
	std::string entry = Read(p + "/share/applications/cantobox.desktop");
	EXPECT_NE(entry.find("\nExec=cantobox\n"), std::string::npos) << entry;
	EXPECT_NE(entry.find("\nIcon=cantobox\n"), std::string::npos) << entry;
	EXPECT_NE(entry.find("\nStartupWMClass=Cantobox\n"), std::string::npos) << entry;
	EXPECT_TRUE(IsFile(p + "/share/icons/hicolor/scalable/apps/cantobox.svg"));
	for (const char* size : {"48x48", "128x128", "256x256"})
		EXPECT_TRUE(IsFile(p + "/share/icons/hicolor/" + size + "/apps/cantobox.png")) << size;

	// The program is expected to record the resolved path, which differs from the prefix if the
	// temporary directory is reached through a link.
	char* real = realpath(p.c_str(), nullptr);
	ASSERT_NE(real, nullptr);
	std::string install = std::string(real) + "/lib/cantobox/";
	free(real);
	// Each start runs headless with its own HOME and exits after its first frame; the settings file
	// it writes records the directories it found.
	struct Start {
		const char* how;
		// Placed after the assignments of env, so it must begin with a program. That is why the cd
		// is wrapped in sh -c.
		std::string command;
	} starts[] = {
	    {"through the link", "'" + p + "/bin/cantobox'"},
	    {"by bare name on PATH", "env PATH='" + p + "/bin:/usr/bin:/bin' cantobox"},
	    {"from the prefix by a relative path", "sh -c 'cd \"" + p + "\" && bin/cantobox'"},
	    {"by its real path", "'" + p + "/lib/cantobox/cantobox'"},
	};
	for (const Start& start : starts) {
		// A new home for each start, so the settings read below cannot come from an earlier one.
		cantobox_test::TempDir home;
		// XDG_CONFIG_HOME is removed because it would take the settings file away from
		// HOME/.config.
		std::string run =
		    "env -u XDG_CONFIG_HOME HOME='" + home.Path() +
		    "' CANTOBOX_HEADLESS=1 CANTOBOX_EXIT_AFTER_START=1 SDL_AUDIODRIVER=disk " +
		    start.command;
		ASSERT_EQ(Shell(run, &out), 0) << start.how << ": " << out;
		std::string conf = Read(home.Path() + "/.config/cantobox/cantobox.conf");
		EXPECT_EQ(ConfValue(conf, "InstallDir"), install) << start.how << "\n" << conf;
		std::string share = ConfValue(conf, "ShareDir");
		EXPECT_EQ(share, install + "share/jbx/") << start.how;
		EXPECT_TRUE(IsFile(share + "skins/default/skin.txt")) << start.how;
	}
}
