// BEntry: a named place in the file system, which need not exist (its parent
// directory must). With traverse, a symbolic link is replaced by what it
// finally points to. Not thread-safe.
#ifndef _ENTRY_H
#define _ENTRY_H

#include <EntryRef.h>
#include <Statable.h>
#include <StorageDefs.h>

#include <string>

class BDirectory;
class BPath;

class BEntry : public BStatable {
public:
	BEntry();
	BEntry(const char* path, bool traverse = false);
	BEntry(const entry_ref* ref, bool traverse = false);
	BEntry(const BDirectory* dir, const char* path, bool traverse = false);
	BEntry(const BEntry& other);
	BEntry& operator=(const BEntry& other);
	virtual ~BEntry();

	status_t SetTo(const char* path, bool traverse = false);
	status_t SetTo(const entry_ref* ref, bool traverse = false);
	status_t SetTo(const BDirectory* dir, const char* path, bool traverse = false);
	void Unset();
	status_t InitCheck() const { return fStatus; }

	bool Exists() const;
	status_t GetStat(struct stat* st) const override;
	status_t GetRef(entry_ref* ref) const;
	status_t GetPath(BPath* path) const;
	status_t GetParent(BEntry* parent) const;
	status_t GetParent(BDirectory* parent) const;
	// name needs B_FILE_NAME_LENGTH bytes.
	status_t GetName(char* name) const;

	bool operator==(const BEntry& other) const { return fPath == other.fPath; }
	bool operator!=(const BEntry& other) const { return !(*this == other); }

	const char* EntryPath() const { return fPath.c_str(); }

private:
	std::string fPath;
	status_t fStatus;
};

#endif
