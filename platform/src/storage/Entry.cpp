/*
 * Holds a file system entry as a path, fPath, with fStatus telling whether it can be used. The
 * forms of SetTo converge on the path one, which requires the parent to be an existing directory
 * but lets the entry itself be absent. No descriptor is kept: existence and stat data are looked
 * up by path at each call.
 */
#include <Entry.h>

#include <Directory.h>
#include <Path.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Works on the text alone: "/a/b" gives "/a", and "/a", whose only slash is at 0, gives "/".
std::string ParentOf(const std::string& path)
{
	size_t slash = path.rfind('/');
	if (slash == std::string::npos || slash == 0)
		return "/";
	return path.substr(0, slash);
}

// Resolves every link of path; false (errno set) when that fails.
bool Resolve(const std::string& path, std::string* result)
{
	// With a null buffer realpath allocates the result, which is why it is freed after copying.
	char* resolved = realpath(path.c_str(), nullptr);
	if (resolved == nullptr)
		return false;
	*result = resolved;
	std::free(resolved);
	return true;
}

} // namespace

BEntry::BEntry() : fStatus(B_NO_INIT) {}

BEntry::BEntry(const char* path, bool traverse) : fStatus(B_NO_INIT)
{
	SetTo(path, traverse);
}

BEntry::BEntry(const entry_ref* ref, bool traverse) : fStatus(B_NO_INIT)
{
	SetTo(ref, traverse);
}

BEntry::BEntry(const BDirectory* dir, const char* path, bool traverse) : fStatus(B_NO_INIT)
{
	SetTo(dir, path, traverse);
}

BEntry::BEntry(const BEntry& other) : fPath(other.fPath), fStatus(other.fStatus) {}

BEntry& BEntry::operator=(const BEntry& other)
{
	fPath = other.fPath;
	fStatus = other.fStatus;
	return *this;
}

BEntry::~BEntry() {}

status_t BEntry::SetTo(const char* path, bool traverse)
{
	// fPath stays empty on the failures below, as it is assigned only once the checks have passed.
	Unset();
	if (path == nullptr || *path == '\0')
		return fStatus = B_BAD_VALUE;
	std::string full = BPath::Normalize(path);
	if (traverse) {
		struct stat st;
		// Only a link in the last component triggers resolving; a path that does not exist goes
		// straight on to the parent check.
		if (lstat(full.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
			std::string target;
			if (!Resolve(full, &target))
				return fStatus = errno_to_status(errno);
			full = target;
		}
	}
	if (full != "/") {
		struct stat st;
		// stat follows links, so a parent that is a link to a directory is accepted.
		if (stat(ParentOf(full).c_str(), &st) != 0)
			return fStatus = errno_to_status(errno);
		if (!S_ISDIR(st.st_mode))
			return fStatus = B_NOT_A_DIRECTORY;
	}
	fPath = full;
	return fStatus = B_OK;
}

status_t BEntry::SetTo(const entry_ref* ref, bool traverse)
{
	if (ref == nullptr || !ref->is_valid()) {
		Unset();
		return fStatus = B_BAD_VALUE;
	}
	return SetTo(ref->path(), traverse);
}

status_t BEntry::SetTo(const BDirectory* dir, const char* path, bool traverse)
{
	if (dir == nullptr || dir->InitCheck() != B_OK || path == nullptr) {
		Unset();
		return fStatus = B_BAD_VALUE;
	}
	if (path[0] == '/')
		return SetTo(path, traverse);
	return SetTo((std::string(dir->NodePath()) + "/" + path).c_str(), traverse);
}

void BEntry::Unset()
{
	fPath.clear();
	fStatus = B_NO_INIT;
}

bool BEntry::Exists() const
{
	// lstat looks at the link itself, so a dangling link counts as existing.
	struct stat st;
	return fStatus == B_OK && lstat(fPath.c_str(), &st) == 0;
}

status_t BEntry::GetStat(struct stat* st) const
{
	if (st == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	return lstat(fPath.c_str(), st) == 0 ? B_OK : errno_to_status(errno);
}

status_t BEntry::GetRef(entry_ref* ref) const
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	return ref->set_path(fPath.c_str());
}

status_t BEntry::GetPath(BPath* path) const
{
	if (path == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	return path->SetTo(fPath.c_str());
}

status_t BEntry::GetParent(BEntry* parent) const
{
	if (parent == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	if (fPath == "/")
		return B_ENTRY_NOT_FOUND;
	return parent->SetTo(ParentOf(fPath).c_str());
}

status_t BEntry::GetParent(BDirectory* parent) const
{
	if (parent == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	if (fPath == "/")
		return B_ENTRY_NOT_FOUND;
	return parent->SetTo(ParentOf(fPath).c_str());
}

status_t BEntry::GetName(char* name) const
{
	if (name == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	// Root is special because nothing follows its slash; "/a/b" has its last slash at 2 and gives
	// "b".
	std::string leaf = fPath == "/" ? "/" : fPath.substr(fPath.rfind('/') + 1);
	// The terminator is copied too, so the longest leaf accepted is B_FILE_NAME_LENGTH - 1 bytes,
	// and the caller's buffer needs room for B_FILE_NAME_LENGTH.
	if (leaf.size() >= B_FILE_NAME_LENGTH)
		return B_NAME_TOO_LONG;
	std::memcpy(name, leaf.c_str(), leaf.size() + 1);
	return B_OK;
}
