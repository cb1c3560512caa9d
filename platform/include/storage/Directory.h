// BDirectory: a directory node whose entries can be read one by one ("." and
// ".." are left out). The directory stream is owned. Not thread-safe.
#ifndef _DIRECTORY_H
#define _DIRECTORY_H

#include <Entry.h>
#include <Node.h>

#include <dirent.h>

class BDirectory : public BNode {
public:
	BDirectory();
	BDirectory(const char* path);
	BDirectory(const entry_ref* ref);
	BDirectory(const BEntry* entry);
	virtual ~BDirectory();

	BDirectory(const BDirectory&) = delete;
	BDirectory& operator=(const BDirectory&) = delete;

	status_t SetTo(const char* path);
	status_t SetTo(const entry_ref* ref);
	status_t SetTo(const BEntry* entry);
	void Unset();

	// The next entry, links followed when traverse; B_ENTRY_NOT_FOUND at the
	// end.
	status_t GetNextEntry(BEntry* entry, bool traverse = false);
	status_t GetNextRef(entry_ref* ref);
	status_t Rewind();
	// Number of entries; restarts the iteration.
	int32 CountEntries();
	// The entry of this directory itself.
	status_t GetEntry(BEntry* entry) const;
	bool Contains(const char* path) const;

private:
	bool NextName(std::string* name);

	DIR* fDir;
};

#endif
