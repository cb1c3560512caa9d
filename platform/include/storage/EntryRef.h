// entry_ref: a reference to a file system entry. On Linux the reference is
// its absolute path; device, directory and name are filled from it for code
// that reads them.
#ifndef _ENTRY_REF_H
#define _ENTRY_REF_H

#include <SupportDefs.h>

#include <string>

struct entry_ref {
	entry_ref();
	// An entry named name in the directory at directoryPath.
	entry_ref(const char* directoryPath, const char* name);
	entry_ref(const entry_ref& other);
	~entry_ref();
	entry_ref& operator=(const entry_ref& other);

	// Sets the absolute path; device, directory and name follow it.
	status_t set_path(const char* absolutePath);
	status_t set_name(const char* newName);
	const char* path() const { return fPath.c_str(); }
	bool is_valid() const { return !fPath.empty(); }

	bool operator==(const entry_ref& other) const { return fPath == other.fPath; }
	bool operator!=(const entry_ref& other) const { return !(*this == other); }

	dev_t device;
	ino_t directory;
	char* name;

private:
	void Update();
	std::string fPath;
};

#endif
