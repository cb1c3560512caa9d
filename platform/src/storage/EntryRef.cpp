/*
 * Keeps an entry as a path and derives the public leaf name, device and directory inode from it.
 * The constructors, assignment and set_name() all end in set_path(), which stores the path and has
 * Update() rebuild the derived fields. The name is a heap copy that each object owns, so copying
 * goes through the path.
 */
#include <EntryRef.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

entry_ref::entry_ref() : device(-1), directory(0), name(nullptr) {}

entry_ref::entry_ref(const char* directoryPath, const char* entryName)
    : device(-1), directory(0), name(nullptr)
{
	std::string dir = directoryPath ? directoryPath : "";
	if (!dir.empty() && dir.back() != '/')
		dir += '/';
	set_path((dir + (entryName ? entryName : "")).c_str());
}

entry_ref::entry_ref(const entry_ref& other) : device(-1), directory(0), name(nullptr)
{
	set_path(other.fPath.c_str());
}

entry_ref::~entry_ref()
{
	std::free(name);
}

entry_ref& entry_ref::operator=(const entry_ref& other)
{
	if (this != &other)
		set_path(other.fPath.c_str());
	return *this;
}

status_t entry_ref::set_path(const char* absolutePath)
{
	fPath = absolutePath ? absolutePath : "";
	Update();
	return fPath.empty() ? B_BAD_VALUE : B_OK;
}

status_t entry_ref::set_name(const char* newName)
{
	size_t slash = fPath.rfind('/');
	std::string dir = slash == std::string::npos ? std::string() : fPath.substr(0, slash + 1);
	return set_path((dir + (newName ? newName : "")).c_str());
}

void entry_ref::Update()
{
	std::free(name);
	name = nullptr;
	device = -1;
	directory = 0;
	if (fPath.empty())
		return;
	size_t slash = fPath.rfind('/');
	std::string leaf = slash == std::string::npos ? fPath : fPath.substr(slash + 1);
	name = strdup(leaf.c_str());
	// "/a/b" belongs to "/a"; "/a" and a bare "a" belong to "/". If stat() fails, the name stays
	// set.
	std::string dir = slash == std::string::npos || slash == 0 ? "/" : fPath.substr(0, slash);
	struct stat st;
	if (stat(dir.c_str(), &st) == 0) {
		device = st.st_dev;
		directory = st.st_ino;
	}
}
