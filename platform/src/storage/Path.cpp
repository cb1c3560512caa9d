/*
 * Turns path text into one absolute, tidied form and reports it through a status code. The SetTo
 * variants for references and entries check their argument and hand its path to the text variant,
 * which resets the object, joins path and leaf, and passes the result through Normalize. Leaf and
 * GetParent then rely on a stored path starting with a slash and having no trailing one, except
 * for the root itself.
 */
#include <Path.h>

#include <Entry.h>

#include <unistd.h>

#include <cstring>
#include <vector>

// Works on the text alone and follows no links. "/a/./b//../c" gives the parts a and b, loses b at
// "..", gains c and comes out as "/a/c".
std::string BPath::Normalize(const std::string& path)
{
	if (path.empty())
		return std::string();
	std::string full = path;
	if (full[0] != '/') {
		std::vector<char> cwd(PATH_MAX + 1);
		// If the working directory can't be read, a relative path is taken from the root.
		if (getcwd(cwd.data(), cwd.size()) != nullptr)
			full = std::string(cwd.data()) + "/" + full;
		else
			full = "/" + full;
	}
	std::vector<std::string> parts;
	size_t pos = 0;
	// The bound includes full.size() so that a path ending in a slash yields a last, empty part,
	// which is dropped. After the final part, pos is size + 1 and the loop ends.
	while (pos <= full.size()) {
		size_t slash = full.find('/', pos);
		if (slash == std::string::npos)
			slash = full.size();
		std::string part = full.substr(pos, slash - pos);
		if (part == "..") {
			// A ".." at the root has nothing to remove and is ignored, so "/../a" becomes "/a".
			if (!parts.empty())
				parts.pop_back();
		} else if (!part.empty() && part != ".") {
			parts.push_back(part);
		}
		pos = slash + 1;
	}
	std::string result;
	for (const std::string& part : parts)
		result += "/" + part;
	return result.empty() ? "/" : result;
}

BPath::BPath() : fStatus(B_NO_INIT) {}

BPath::BPath(const char* path, const char* leaf, bool normalize) : fStatus(B_NO_INIT)
{
	SetTo(path, leaf, normalize);
}

BPath::BPath(const entry_ref* ref) : fStatus(B_NO_INIT)
{
	SetTo(ref);
}

BPath::BPath(const BEntry* entry) : fStatus(B_NO_INIT)
{
	SetTo(entry);
}

BPath::BPath(const BPath& other) : fPath(other.fPath), fStatus(other.fStatus) {}

BPath& BPath::operator=(const BPath& other)
{
	fPath = other.fPath;
	fStatus = other.fStatus;
	return *this;
}

BPath::~BPath() {}

// The last argument is ignored, as the path is normalized in either case.
status_t BPath::SetTo(const char* path, const char* leaf, bool)
{
	Unset();
	if (path == nullptr || *path == '\0')
		return fStatus = B_BAD_VALUE;
	// A leaf must be relative. The object has already been reset here, so a refused call loses the
	// former path.
	if (leaf != nullptr && leaf[0] == '/')
		return fStatus = B_BAD_VALUE;
	std::string full = path;
	if (leaf != nullptr && *leaf != '\0')
		full += "/" + std::string(leaf);
	fPath = Normalize(full);
	return fStatus = B_OK;
}

status_t BPath::SetTo(const entry_ref* ref)
{
	if (ref == nullptr || !ref->is_valid()) {
		Unset();
		return fStatus = B_BAD_VALUE;
	}
	return SetTo(ref->path());
}

status_t BPath::SetTo(const BEntry* entry)
{
	if (entry == nullptr || entry->InitCheck() != B_OK) {
		Unset();
		return fStatus = B_BAD_VALUE;
	}
	return SetTo(entry->EntryPath());
}

void BPath::Unset()
{
	fPath.clear();
	fStatus = B_NO_INIT;
}

const char* BPath::Path() const
{
	return fStatus == B_OK ? fPath.c_str() : nullptr;
}

const char* BPath::Leaf() const
{
	if (fStatus != B_OK)
		return nullptr;
	// The root gives an empty string, not null. The pointer leads into fPath and is good only
	// until the path changes.
	return fPath.c_str() + fPath.rfind('/') + 1;
}

status_t BPath::GetParent(BPath* parent) const
{
	if (parent == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	// The root has no parent, so the target is left unset.
	if (fPath == "/") {
		parent->Unset();
		return B_ENTRY_NOT_FOUND;
	}
	size_t slash = fPath.rfind('/');
	// For "/a" the slash is at 0 and the parent is "/"; for "/a/b" it is at 2 and the parent is
	// "/a".
	return parent->SetTo(slash == 0 ? "/" : fPath.substr(0, slash).c_str());
}

status_t BPath::Append(const char* path, bool normalize)
{
	if (fStatus != B_OK)
		return fStatus;
	// A refused argument leaves the current path as it was.
	if (path == nullptr || path[0] == '/')
		return B_BAD_VALUE;
	// SetTo clears fPath before it reads its arguments, so the base has to be a copy.
	std::string base = fPath;
	return SetTo(base.c_str(), path, normalize);
}
