#include "jbx_gui_music_import.h"

#include "jbx_db_database.h"
#include "jbx_globals.h"
#include "jbx_utils_device.h"
#include "jbx_utils_file.h"
#include "jbx_utils_options.h"

#include <Volume.h>
#include <VolumeRoster.h>

#include <dirent.h>
#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <thread>

namespace {

// Threads worth reading files on: the processors this process may run on,
// at most 8, and one per 16 files.
unsigned reader_count(size_t files)
{
	cpu_set_t set;
	unsigned cpus;
	if (sched_getaffinity(0, sizeof set, &set) == 0)
		cpus = (unsigned)std::max(1, CPU_COUNT(&set));
	else
		cpus = std::max(1u, std::thread::hardware_concurrency());
	unsigned threads = std::min(8u, cpus);
	return (unsigned)std::min<size_t>(threads, std::max<size_t>(1, files / 16));
}

} // namespace

JBXMusicImportList::JBXMusicImportList(YHandler* handler)
    : YListBox(YRect(0, 0, 700, 300), "JBXMusicImport::List", handler, 0)
{
}

YString JBXMusicImportList::GetColumnTitle(uint row, uint column, void* data)
{
	(void)row;
	JBXMIMusic* c = static_cast<JBXMIMusic*>(data);
	if (c == nullptr)
		return YString("");
	char number[16];
	switch (column) {
		case 0:
			return c->path.FileName(false);
		case 1:
			return c->title;
		case 2:
			return c->version;
		case 3:
			return c->artist;
		case 4:
			return c->album;
		case 5:
			return c->lengthText;
		case 6:
			snprintf(number, sizeof number, "%u", c->tracknum);
			return YString(number);
		case 7:
			snprintf(number, sizeof number, "%u", c->disc);
			return YString(number);
		default:
			return YString("");
	}
}

// Rows of one directory by file name; rows of different directories are
// kept in the order of the directory text, so the order is total and a
// directory's rows stay together.
bool JBXMusicImportList::GetColumnCompare(int column, void* a, void* b)
{
	(void)column;
	const std::string& pa = static_cast<JBXMIMusic*>(a)->path.text.StdString();
	const std::string& pb = static_cast<JBXMIMusic*>(b)->path.text.StdString();
	size_t da = pa.rfind('/'), db = pb.rfind('/');
	size_t lengthA = da == std::string::npos ? 0 : da;
	size_t lengthB = db == std::string::npos ? 0 : db;
	int directories = pa.compare(0, lengthA, pb, 0, lengthB);
	if (directories != 0)
		return directories < 0;
	return pa.compare(da + 1, std::string::npos, pb, db + 1, std::string::npos) < 0;
}

JBXGuiMusicImport::JBXGuiMusicImport(JBXImportSource kind) : source(kind), list(nullptr)
{
	list = new JBXMusicImportList(this);
	static const struct {
		const char* title;
		uint16 width;
	} columns[] = {{"Filename", 200}, {"Title", 160}, {"Version", 60}, {"Artist", 100},
	               {"Album", 100},    {"Length", 50}, {"Track", 35},   {"Disc", 35}};
	for (const auto& c : columns)
		list->itemView->AddColumn(c.title, c.width, true);
	list->itemView->editable = true;
	list->itemView->multiSelect = true;
	list->itemView->sortColumn = source == JBX_IMPORT_AUDIOCD ? -1 : 0;
	list->itemView->sortDescending = false;
	if (source == JBX_IMPORT_AUDIOCD)
		LoadAudioCD();
	LoadFormat();
}

JBXGuiMusicImport::~JBXGuiMusicImport()
{
	if (list != nullptr) {
		for (YListBoxItem* row : list->itemView->items) {
			delete static_cast<JBXMIMusic*>(row->data);
			row->data = nullptr;
		}
		if (list->Parent() == nullptr && list->Window() == nullptr)
			delete list;
	}
}

void JBXGuiMusicImport::ListBoxSelectChanged(YListBox* changed)
{
	(void)changed;
}

void JBXGuiMusicImport::ListBoxDeleted(YListBox* changed, int row, void* data)
{
	(void)row;
	if (changed != list || data == nullptr)
		return;
	JBXMIMusic* c = static_cast<JBXMIMusic*>(data);
	fListed.erase(c->path.text.StdString());
	delete c;
}

void JBXGuiMusicImport::SetAttribute(YPath path, JBXMIMusic* candidate)
{
	(void)path;
	(void)candidate;
}

void JBXGuiMusicImport::YLock() {}

void JBXGuiMusicImport::YUnlock() {}

void JBXGuiMusicImport::LoadFormat()
{
	YString path = _opt != nullptr ? _opt->GS("filters_config") : YString("");
	std::ifstream in(path.String(), std::ios::binary);
	if (!in.is_open()) {
		printf("WARNING: file not found: %s\n", path.String());
		fflush(stdout);
		for (const char* f : {"%a - %t", "%a - %n %t", "%n - %a - %t", "%n - %a - %t (%v)"})
			formats.push_back(YString(f));
		return;
	}
	std::string line;
	while (std::getline(in, line)) {
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		if (!line.empty())
			formats.push_back(YString(line.c_str()));
	}
}

void JBXGuiMusicImport::SaveFormat()
{
	YString path = _opt != nullptr ? _opt->GS("filters_config") : YString("");
	std::string out;
	for (const YString& f : formats) {
		// A pattern is one line of the file.
		std::string text = f.StdString();
		for (char& c : text)
			if (c == '\n' || c == '\r')
				c = ' ';
		out += text + "\n";
	}
	YAtomicFile file(path, YString("ERROR: Can not create: '") + path + "'");
	if (file.Open() && file.Write(out))
		file.Commit();
}

bool JBXGuiMusicImport::Initalize(JBXMIMusic* c)
{
	YMusicType music(c->path);
	if (!music.valid)
		return false;
	c->title = music.title;
	c->version = music.version;
	c->artist = music.artist;
	c->type = music.type;
	c->album = music.album;
	c->SetLength(music.length);
	c->size = music.size;
	c->bitrate = music.bitrate;
	c->samplerate = music.samplerate;
	c->channels = music.channels;
	c->tracknum = music.tracknum < 0 ? 0 : (uint32)music.tracknum;
	c->disc = 0;
	return true;
}

void JBXGuiMusicImport::AddFile(YPath path)
{
	JBXMIMusic* c = new JBXMIMusic();
	c->path = path;
	if (!Initalize(c)) {
		delete c;
		return;
	}
	_AddCandidate(c);
}

void JBXGuiMusicImport::_AddCandidate(JBXMIMusic* c)
{
	if (fListed.count(c->path.text.StdString()) != 0) {
		delete c;
		return;
	}
	YLock();
	bool known = _db != nullptr && _db->HasMusicPath(c->path);
	YUnlock();
	_ListCandidate(c, known);
}

void JBXGuiMusicImport::_ListCandidate(JBXMIMusic* c, bool known)
{
	if (known) {
		delete c;
		return;
	}
	fListed.insert(c->path.text.StdString());
	list->itemView->AddItem(c->path.FileName(false), c, true);
}

void JBXGuiMusicImport::AddDir(YString directory)
{
	YPath root(directory);
	if (!root.valid)
		return;
	std::unordered_set<std::string> visited;
	std::vector<std::string> files;
	_Walk(root.text.StdString(), root, visited, files);

	// The files are read on a few threads (reading a file's data is most of
	// the work), then listed in the walk's order on this thread.
	std::vector<JBXMIMusic*> read(files.size(), nullptr);
	std::atomic<size_t> nextFile(0);
	auto reader = [&]() {
		for (size_t i; (i = nextFile++) < files.size();) {
			JBXMIMusic* c = new JBXMIMusic();
			c->path = YPath(YString(files[i]));
			if (Initalize(c))
				read[i] = c;
			else
				delete c;
		}
	};
	unsigned threads = reader_count(files.size());
	std::vector<std::thread> pool;
	for (unsigned t = 1; t < threads; t++) {
		// Without another thread this one reads the rest.
		try {
			pool.emplace_back(reader);
		} catch (const std::system_error&) {
			break;
		}
	}
	reader();
	for (std::thread& t : pool)
		t.join();

	// Listed already (or twice in this walk): dropped, the first one kept.
	std::vector<JBXMIMusic*> fresh;
	fresh.reserve(read.size());
	std::unordered_set<std::string> walked;
	for (JBXMIMusic* c : read) {
		if (c == nullptr)
			continue;
		const std::string& text = c->path.text.StdString();
		if (fListed.count(text) != 0 || !walked.insert(text).second)
			delete c;
		else
			fresh.push_back(c);
	}
	// A sorted list takes them in its own order, so each lands behind the
	// rows before it instead of moving the rows after it.
	YValidListBox* view = list->itemView;
	if (view->sortColumn != -1) {
		bool reversed = view->sortable != view->sortDescending;
		int column = view->sortColumn;
		std::stable_sort(fresh.begin(), fresh.end(), [&](JBXMIMusic* a, JBXMIMusic* b) {
			return reversed ? list->GetColumnCompare(column, b, a)
			                : list->GetColumnCompare(column, a, b);
		});
	}
	// The library is asked about a block of candidates per lock.
	const size_t block = 256;
	std::vector<char> known;
	for (size_t first = 0; first < fresh.size(); first += block) {
		size_t last = std::min(first + block, fresh.size());
		known.assign(last - first, 0);
		YLock();
		for (size_t i = first; i < last; i++)
			known[i - first] = _db != nullptr && _db->HasMusicPath(fresh[i]->path);
		YUnlock();
		for (size_t i = first; i < last; i++)
			_ListCandidate(fresh[i], known[i - first] != 0);
	}
}

void JBXGuiMusicImport::_Walk(const std::string& directory, const YPath& root,
                              std::unordered_set<std::string>& visited,
                              std::vector<std::string>& files)
{
	struct stat st;
	if (stat(directory.c_str(), &st) != 0)
		return;
	// Every directory once, however links lead back to it.
	if (!visited.insert(std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino)).second)
		return;
	DIR* dir = opendir(directory.c_str());
	if (dir == nullptr)
		return;
	std::vector<std::pair<std::string, unsigned char>> entries;
	while (struct dirent* entry = readdir(dir)) {
		std::string name = entry->d_name;
		if (name == "." || name == "..")
			continue;
		entries.emplace_back(name, entry->d_type);
	}
	closedir(dir);
	for (const auto& e : entries) {
		std::string path = directory + "/" + e.first;
		// The kind of entry as the directory gives it; asked of the entry
		// itself where the file system does not say.
		unsigned char kind = e.second;
		if (kind == DT_UNKNOWN) {
			struct stat link;
			if (lstat(path.c_str(), &link) != 0)
				continue;
			kind = S_ISDIR(link.st_mode)   ? DT_DIR
			       : S_ISLNK(link.st_mode) ? DT_LNK
			       : S_ISREG(link.st_mode) ? DT_REG
			                               : DT_UNKNOWN;
		}
		if (kind == DT_DIR) {
			if (e.first[0] != '.' && root.IsSubDir(YPath(YString(path))))
				_Walk(path, root, visited, files);
		} else if (kind == DT_LNK) {
			struct stat target;
			if (stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
				if (root.IsSubDir(YPath(YString(path))))
					_Walk(path, root, visited, files);
			} else {
				files.push_back(path);
			}
		} else if (kind == DT_REG) {
			files.push_back(path);
		}
	}
}

void JBXGuiMusicImport::LoadAudioCD()
{
	BVolumeRoster roster;
	BVolume volume;
	bool found = false;
	while (roster.GetNextVolume(&volume) == B_OK) {
		if (!volume.IsRemovable())
			continue;
		JBXDevice device(volume);
		if (device.type == "AUDIO_CD") {
			found = true;
			// Tracks in the order of their numbers, whatever the directory
			// listing gives.
			for (const YString& track : device.Tracks())
				AddFile(YPath(track));
			break;
		}
	}
	if (!found)
		return;
	YValidListBox* view = list->itemView;
	for (size_t i = 0; i < view->items.size(); i++) {
		JBXMIMusic* c = static_cast<JBXMIMusic*>(view->items[i]->data);
		char title[32];
		snprintf(title, sizeof title, "Track %02u", (unsigned)(i + 1));
		c->artist = "";
		c->album = "";
		c->title = title;
		c->tracknum = (uint32)(i + 1);
		c->disc = 0;
	}
}

namespace {

bool blank_only(const std::string& s)
{
	return s.find_first_not_of(" \t") == std::string::npos;
}

std::string trim_blanks(const std::string& s)
{
	size_t first = s.find_first_not_of(" \t");
	if (first == std::string::npos)
		return s;
	size_t last = s.find_last_not_of(" \t");
	return s.substr(first, last - first + 1);
}

uint32 leading_number(const std::string& s)
{
	size_t i = s.find_first_not_of(" \t");
	uint64 value = 0;
	for (; i != std::string::npos && i < s.size() && s[i] >= '0' && s[i] <= '9'; i++) {
		value = value * 10 + (uint64)(s[i] - '0');
		if (value > 0xffffffffu)
			return 0xffffffffu;
	}
	return (uint32)value;
}

} // namespace

bool jbx_apply_name_pattern(const YString& patternText, const YString& nameText, JBXMIMusic* c)
{
	std::string pattern = patternText.StdString();
	std::vector<std::string> separators(1);
	std::vector<char> fields;
	for (size_t i = 0; i < pattern.size(); i++) {
		if (pattern[i] == '%' && i + 1 < pattern.size() &&
		    std::string("atvnd").find(pattern[i + 1]) != std::string::npos) {
			fields.push_back(pattern[i + 1]);
			separators.emplace_back();
			i++;
		} else {
			separators.back() += pattern[i];
		}
	}
	for (std::string& s : separators)
		if (!blank_only(s))
			s = trim_blanks(s);
	std::string name = nameText.StdString();
	for (size_t k = 0; k < fields.size(); k++) {
		const std::string& before = separators[k];
		if (!blank_only(before) && name.compare(0, before.size(), before) == 0)
			name.erase(0, before.size());
		const std::string& after = separators[k + 1];
		size_t p = after.empty() ? name.size() : name.find(after);
		if (p == std::string::npos)
			return false;
		std::string value = name.substr(0, p);
		name = p >= name.size() ? std::string() : name.substr(p + after.size());
		switch (fields[k]) {
			case 'a':
				c->artist = value.c_str();
				break;
			case 't':
				c->title = value.c_str();
				break;
			case 'v':
				c->version = value.c_str();
				break;
			case 'n':
				c->tracknum = leading_number(value);
				break;
			case 'd':
				c->disc = leading_number(value);
				break;
		}
	}
	return true;
}

void JBXGuiMusicImport::SetSelectedFromFormat(unsigned index)
{
	if (index >= formats.size())
		return;
	for (YListBoxItem* row : list->itemView->items) {
		if (!row->selected || row->data == nullptr)
			continue;
		JBXMIMusic* c = static_cast<JBXMIMusic*>(row->data);
		jbx_apply_name_pattern(formats[index], c->path.FileName(false), c);
	}
}

void JBXGuiMusicImport::AddMusics(bool copy, bool convert, bool writeTags, unsigned codec,
                                  unsigned bitrateIndex)
{
	YValidListBox* view = list->itemView;
	if (view->CountItems() == 0) {
		YQuit();
		return;
	}
	JBXDBMusicImport* worker = new JBXDBMusicImport();
	for (YListBoxItem* row : view->items) {
		if (row->data == nullptr)
			continue;
		worker->AddMusic(static_cast<JBXMIMusic*>(row->data));
		// The candidate is the worker's now.
		row->data = nullptr;
	}
	fListed.clear();
	worker->Import(copy, convert, writeTags, codec, bitrateIndex);
	YQuit();
}
