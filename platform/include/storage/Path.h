// BPath: the text of an absolute path, normalised (".", ".." and repeated
// slashes removed; relative paths start at the current directory).
#ifndef _PATH_H
#define _PATH_H

#include <EntryRef.h>
#include <StorageDefs.h>

#include <string>

class BEntry;

class BPath {
public:
	BPath();
	BPath(const char* path, const char* leaf = nullptr, bool normalize = false);
	BPath(const entry_ref* ref);
	BPath(const BEntry* entry);
	BPath(const BPath& other);
	BPath& operator=(const BPath& other);
	virtual ~BPath();

	status_t SetTo(const char* path, const char* leaf = nullptr, bool normalize = false);
	status_t SetTo(const entry_ref* ref);
	status_t SetTo(const BEntry* entry);
	void Unset();
	status_t InitCheck() const { return fStatus; }

	// Null when not initialised.
	const char* Path() const;
	const char* Leaf() const;
	status_t GetParent(BPath* parent) const;
	status_t Append(const char* path, bool normalize = false);

	bool operator==(const BPath& other) const { return fPath == other.fPath; }
	bool operator!=(const BPath& other) const { return !(*this == other); }

	// Absolute, lexically normalised form of path ("" for an empty path).
	static std::string Normalize(const std::string& path);

private:
	std::string fPath;
	status_t fStatus;
};

#endif
