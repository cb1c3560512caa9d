/*
 * Reads a directory through a libc stream, fDir, kept beside the node state of BNode. The
 * reference and entry forms of SetTo reduce to a path, and the path form opens the node first and
 * the stream second. Listing and counting share the one read position of that stream, so they
 * affect each other.
 */
#include <Directory.h>

#include <Path.h>

#include <cerrno>
#include <cstring>

BDirectory::BDirectory() : fDir(nullptr) {}

// fDir has to be null before SetTo runs, since SetTo begins with Unset, which closes a stream that
// is not null.
BDirectory::BDirectory(const char* path) : fDir(nullptr)
{
	SetTo(path);
}

BDirectory::BDirectory(const entry_ref* ref) : fDir(nullptr)
{
	SetTo(ref);
}

BDirectory::BDirectory(const BEntry* entry) : fDir(nullptr)
{
	SetTo(entry);
}

BDirectory::~BDirectory()
{
	Unset();
}

status_t BDirectory::SetTo(const char* path)
{
	Unset();
	status_t status = BNode::SetTo(path);
	if (status != B_OK)
		return status;
	if (!IsDirectory())
		return Refuse(B_NOT_A_DIRECTORY);
	fDir = opendir(NodePath());
	if (fDir == nullptr)
		return Refuse(errno_to_status(errno));
	return B_OK;
}

status_t BDirectory::SetTo(const entry_ref* ref)
{
	if (ref == nullptr || !ref->is_valid()) {
		Unset();
		return Refuse(B_BAD_VALUE);
	}
	return SetTo(ref->path());
}

status_t BDirectory::SetTo(const BEntry* entry)
{
	if (entry == nullptr || entry->InitCheck() != B_OK) {
		Unset();
		return Refuse(B_BAD_VALUE);
	}
	return SetTo(entry->EntryPath());
}

void BDirectory::Unset()
{
	if (fDir != nullptr)
		closedir(fDir);
	// Cleared so that a second Unset, such as the destructor's, does not close the stream twice.
	fDir = nullptr;
	BNode::Unset();
}

bool BDirectory::NextName(std::string* name)
{
	if (fDir == nullptr)
		return false;
	while (struct dirent* entry = readdir(fDir)) {
		if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
			continue;
		*name = entry->d_name;
		return true;
	}
	return false;
}

status_t BDirectory::GetNextEntry(BEntry* entry, bool traverse)
{
	if (entry == nullptr)
		return B_BAD_VALUE;
	if (fDir == nullptr)
		return B_NO_INIT;
	std::string name;
	if (!NextName(&name)) {
		entry->Unset();
		return B_ENTRY_NOT_FOUND;
	}
	// Root already ends in a slash: "/" and "etc" give "/etc", while "/boot" and "home" give
	// "/boot/home".
	std::string path = std::string(NodePath()) + (std::string(NodePath()) == "/" ? "" : "/") + name;
	// A link that cannot be followed (dangling, looping) is given as the link
	// itself, so one bad entry does not end the listing.
	if (entry->SetTo(path.c_str(), traverse) != B_OK)
		entry->SetTo(path.c_str(), false);
	return entry->InitCheck();
}

status_t BDirectory::GetNextRef(entry_ref* ref)
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	BEntry entry;
	status_t status = GetNextEntry(&entry, false);
	if (status != B_OK)
		return status;
	return entry.GetRef(ref);
}

status_t BDirectory::Rewind()
{
	if (fDir == nullptr)
		return B_NO_INIT;
	rewinddir(fDir);
	return B_OK;
}

int32 BDirectory::CountEntries()
{
	if (fDir == nullptr)
		return B_NO_INIT;
	// Counting moves the shared read position, so a call in the middle of a listing makes the next
	// read start over.
	Rewind();
	int32 count = 0;
	std::string name;
	while (NextName(&name))
		count++;
	Rewind();
	return count;
}

status_t BDirectory::GetEntry(BEntry* entry) const
{
	if (entry == nullptr)
		return B_BAD_VALUE;
	if (fDir == nullptr)
		return B_NO_INIT;
	return entry->SetTo(NodePath());
}

bool BDirectory::Contains(const char* path) const
{
	if (fDir == nullptr || path == nullptr)
		return false;
	std::string full = path[0] == '/' ? BPath::Normalize(path)
	                                  : BPath::Normalize(std::string(NodePath()) + "/" + path);
	std::string base = NodePath();
	// The added slash keeps siblings out: for base "/a/b", "/a/bc" fails the comparison, and so
	// does "/a/b" itself. Root is exempt because its prefix would be "//".
	if (base != "/" && full.compare(0, base.size() + 1, base + "/") != 0)
		return false;
	struct stat st;
	return lstat(full.c_str(), &st) == 0;
}
