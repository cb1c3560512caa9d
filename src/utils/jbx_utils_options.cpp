#include "jbx_utils_options.h"

#include "jbx_utils_file.h"
#include "jbx_utils_path.h"

#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

const YString JBXOptionsValue::columns[9] = {"Artist",  "Album", "Title",  "Version", "TrackNum",
                                             "DiscNum", "Rate",  "Length", "NULL"};

JBXOptions* _opt = nullptr;

YString _rootconfig = JBXOptions::SettingsDir() + "cantobox.conf";

namespace {

std::string EnvValue(const char* name)
{
	const char* value = std::getenv(name);
	return value ? value : "";
}

// Creates dir and its missing parents (mode 0700, as for a user's settings).
void MakeDirs(const std::string& dir)
{
	for (size_t pos = 1; pos <= dir.size(); pos++) {
		if (pos == dir.size() || dir[pos] == '/') {
			std::string part = dir.substr(0, pos);
			if (!part.empty() && part.back() != '/')
				::mkdir(part.c_str(), 0700);
		}
	}
}

std::string DirectoryOf(const std::string& path)
{
	size_t slash = path.rfind('/');
	if (slash == std::string::npos)
		return ".";
	return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

YString JBXOptions::removespace(YString text)
{
	const std::string& s = text.StdString();
	size_t first = s.find_first_not_of(' ');
	if (first == std::string::npos)
		return YString();
	size_t last = s.find_last_not_of(' ');
	return YString(BString(s.substr(first, last - first + 1)));
}

YString JBXOptions::SettingsDir()
{
	std::string base = EnvValue("XDG_CONFIG_HOME");
	// Relative values are to be ignored.
	if (base.empty() || base[0] != '/') {
		std::string h = EnvValue("HOME");
		if (h.empty()) {
			struct passwd* pw = ::getpwuid(::getuid());
			if (pw && pw->pw_dir)
				h = pw->pw_dir;
		}
		base = h + "/.config";
	}
	while (base.size() > 1 && base.back() == '/')
		base.pop_back();
	return YString(BString(base + "/cantobox/"));
}

YString JBXOptions::InstallDirFor(YString startPath)
{
	std::string start = startPath.StdString();
	// Started through a link (an installed bin/cantobox): the program and its
	// share directory lie where the link leads.
	struct stat link;
	if (!start.empty() && start.find('/') != std::string::npos &&
	    ::lstat(start.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
		char* real = ::realpath(start.c_str(), nullptr);
		if (real != nullptr) {
			start = real;
			std::free(real);
		}
	}
	std::string dir;
	if (!start.empty() && start[0] == '/') {
		dir = start.substr(0, start.rfind('/'));
	} else if (start.find('/') != std::string::npos) {
		char* cwd = ::getcwd(nullptr, 0);
		std::string full = std::string(cwd ? cwd : "") + "/" + start;
		std::free(cwd);
		YPath path{YString(BString(full))};
		const std::string& text = path.text.StdString();
		size_t slash = text.rfind('/');
		dir = slash == std::string::npos ? std::string() : text.substr(0, slash);
	} else {
		// A bare name was found through PATH: the current directory says
		// nothing, the executable's real location does.
		char buffer[PATH_MAX + 1];
		ssize_t n = ::readlink("/proc/self/exe", buffer, PATH_MAX);
		if (n > 0) {
			std::string exe(buffer, static_cast<size_t>(n));
			dir = exe.substr(0, exe.rfind('/'));
		}
	}
	if (dir.empty() || dir.back() != '/')
		dir += "/";
	return YString(BString(dir));
}

JBXOptions::JBXOptions(YString startPath) : fKeepFile(false)
{
	_opt = this;
	for (char** env = environ; env && *env; env++) {
		if (::strncasecmp(*env, "HOME=", 5) == 0) {
			home = *env + 5;
			break;
		}
	}
	YString dir = SettingsDir();
	_rootconfig = dir + "cantobox.conf";
	MakeDirs(dir.StdString());
	Load(_rootconfig, true);

	YString install = InstallDirFor(startPath);
	SetStrValue("InstallDir", install);
	SetStrValue("ShareDir", install + "share/jbx/");
	SetStrValue("TempDir", "/tmp/");
}

JBXOptions::~JBXOptions() {}

bool JBXOptions::Lookup(const YString& key, YString* value)
{
	std::lock_guard<std::recursive_mutex> lock(fLock);
	auto p = primaryValues.find(key);
	if (p != primaryValues.end()) {
		*value = p->second;
		return true;
	}
	auto s = secondaryValues.find(key);
	if (s != secondaryValues.end()) {
		*value = s->second;
		return true;
	}
	return false;
}

YString JBXOptions::GS(YString key)
{
	YString value;
	if (Lookup(key, &value))
		return value;
	return GetDefaultStr(key);
}

int JBXOptions::GI(YString key)
{
	YString value;
	if (!Lookup(key, &value))
		return GetDefaultInt(key);
	// As strtol, but clamped to the int range instead of overflowing.
	errno = 0;
	long long n = std::strtoll(value.String(), nullptr, 10);
	if (n > INT_MAX)
		return INT_MAX;
	if (n < INT_MIN)
		return INT_MIN;
	return static_cast<int>(n);
}

double JBXOptions::GD(YString key)
{
	YString value;
	if (!Lookup(key, &value))
		return GetDefaultDouble(key);
	return std::strtod(value.String(), nullptr);
}

YString JBXOptions::GetDefaultStr(YString key)
{
	if (key == "music_db_dir")
		return home + "/Musics";
	// Beside the settings file.
	std::string dir = DirectoryOf(_rootconfig.StdString());
	if (key == "playlists_config")
		return YString(BString(dir + "/cantobox_pl.conf"));
	if (key == "filters_config")
		return YString(BString(dir + "/cantobox_filter.conf"));
	return YString();
}

int JBXOptions::GetDefaultInt(YString key)
{
	static const std::map<std::string, int> defaults = {
	    {"music_max_id", 0},
	    {"GUI_SHORT_0", 0},
	    {"GUI_SHORT_1", 1},
	    {"GUI_SHORT_2", 5},
	    {"GUI_SHORT_3", 4},
	    {"GUI_SHORT_4", 2},
	    {"GUI_SHORT_5", 3},
	    {"GUI_SHORT_6", -1},
	    {"GUI_SHORT_7", -1},
	    {"GUI_SHORT_8", -1},
	    {"GUI_SHORT_9", -1},
	    {"GUI_SHORT_10", -1},
	    {"SEARCH_WIDTH_1", 120},
	    {"SEARCH_WIDTH_2", 150},
	    {"SEARCH_WIDTH_3", 150},
	    {"SEARCH_WIDTH_4", 50},
	    {"SEARCH_WIDTH_5", 40},
	    {"SEARCH_WIDTH_6", 100},
	    {"SEARCH_WIDTH_7", 100},
	    {"GUI_DBCLICK_NOTHING", 0},
	    {"GUI_DBCLICK_EMPTY", 0},
	    {"GUI_DBCLICK_INSERT", 3},
	    {"GUI_DBCLICK_PLAY", 0},
	    {"GUI_DBCLICK_ONLY_PLAY_WHEN_STOPPED", 0},
	    {"GUI_DBCLICK_PL_NOTHING", 0},
	    {"GUI_DBCLICK_PL_NEXT_OR_PLAY", 1},
	    {"GUI_DBCLICK_PL_START_WHEN_STOPPED", 0},
	    {"GUI_DBCLICK_PL_ONLY_PLAY_WHEN_STOPPED", 0},
	    {"GUI_WINDOW_FULLSCREEN", 0},
	    {"GUI_WINDOW_BORDER", 1},
	    {"GUI_WINDOW_SAVEPOS", 1},
	    {"time_reverse", 0},
	    {"WinLeft", 100},
	    {"WinTop", 100},
	    {"WinWidth", -1},
	    {"WinHeight", -1},
	    {"OpenWindowPosition", 1},
	    {"SaveWindowPosition", 1},
	    {"CDRECORD_DEVICE_NUM", 0},
	};
	auto it = defaults.find(key.StdString());
	return it == defaults.end() ? 0 : it->second;
}

double JBXOptions::GetDefaultDouble(YString key)
{
	if (key == "Win_Left" || key == "Win_Top")
		return 100.0;
	if (key == "Win_Width")
		return 800.0;
	if (key == "Win_Height")
		return 550.0;
	return 0.0;
}

void JBXOptions::SetStrValue(YString key, YString value)
{
	std::lock_guard<std::recursive_mutex> lock(fLock);
	primaryValues[key] = value;
	primaryPresent[key] = true;
	Save();
}

void JBXOptions::SetIntValue(YString key, int value)
{
	YString text;
	text << value;
	SetStrValue(key, text);
}

void JBXOptions::SetDoubleValue(YString key, double value)
{
	YString text;
	text.SetDouble(value);
	SetStrValue(key, text);
}

void JBXOptions::Load(YString file, bool primary)
{
	std::lock_guard<std::recursive_mutex> lock(fLock);
	// Non-blocking, so that a FIFO in the file's place cannot hang us.
	int fd = ::open(file.String(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	struct stat st;
	bool regular = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
	if (!regular) {
		int error = fd < 0 ? errno : EINVAL;
		if (fd >= 0)
			::close(fd);
		if (file == _rootconfig && error != ENOENT)
			fKeepFile = true;
		std::printf("WARNING: file not found: %s\n", file.String());
		std::fflush(stdout);
		return;
	}
	YFileDescriptor owner(fd);
	if (file == _rootconfig)
		fKeepFile = false;

	std::map<YString, YString>& values = primary ? primaryValues : secondaryValues;
	std::map<YString, bool>& present = primary ? primaryPresent : secondaryPresent;

	auto takeLine = [&](std::string& line) {
		// NUL bytes mean binary junk, not a setting.
		if (line.find('\0') != std::string::npos)
			return;
		size_t eq = line.find('=');
		if (eq == std::string::npos)
			return;
		YString key = removespace(YString(BString(line.substr(0, eq))));
		// A CR at the end comes from Windows editors; it is not part of the
		// value.
		std::string v = removespace(YString(BString(line.substr(eq + 1)))).StdString();
		while (!v.empty() && (v.back() == '\r' || v.back() == ' '))
			v.pop_back();
		values[key] = YString(BString(v));
		present[key] = true;
	};

	// Every line is read whole, however long: the store reads back whatever
	// it wrote. Only what the file held when it was opened is read, so a file
	// that keeps growing cannot take all memory.
	std::string line;
	off_t left = st.st_size;
	char buffer[16 * 1024];
	while (left > 0) {
		size_t want = static_cast<size_t>(std::min<off_t>(left, sizeof(buffer)));
		ssize_t n = ::read(fd, buffer, want);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			break;
		left -= n;
		for (ssize_t i = 0; i < n; i++) {
			char c = buffer[i];
			if (c == '\n') {
				takeLine(line);
				line.clear();
			} else {
				line += c;
			}
		}
	}
	// A final line without a newline counts like any other.
	if (!line.empty())
		takeLine(line);
}

void JBXOptions::Save()
{
	std::lock_guard<std::recursive_mutex> lock(fLock);
	YString failure = YString(("ERROR: Can not create: '" + _rootconfig.StdString() + "'").c_str());
	if (fKeepFile) {
		std::printf("%s\n", failure.String());
		std::fflush(stdout);
		return;
	}
	// Written where a symbolic link points, keeping the link and the mode;
	// a file the process may not write is left alone.
	YAtomicFile file(_rootconfig, failure);
	if (!file.Open())
		return;

	std::string data;
	for (const auto& pair : primaryValues) {
		// A pair that would not read back as itself (a newline in the value
		// could add other keys) is left out.
		const std::string& k = pair.first.StdString();
		const std::string& v = pair.second.StdString();
		if (k.find_first_of("=\n") != std::string::npos || v.find('\n') != std::string::npos ||
		    k.find('\0') != std::string::npos || v.find('\0') != std::string::npos ||
		    (!v.empty() && v.back() == '\r')) {
			std::string shown;
			for (char c : k)
				shown += (static_cast<unsigned char>(c) < 0x20) ? '?' : c;
			std::printf("WARNING: setting not saved: %s\n", shown.c_str());
			continue;
		}
		data += pair.first.StdString();
		data += '=';
		data += pair.second.StdString();
		data += '\n';
	}

	if (file.Write(data))
		file.Commit();
}
