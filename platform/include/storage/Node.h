// BNode: a file system node and its typed attributes.
//
// Attributes are Linux extended attributes in the "user." namespace under the
// attribute's own name: "Audio:Artist" is stored as user.Audio:Artist and its
// plain value is what getfattr shows. The type code is kept beside it in
// user.type.<name> as its four characters ("CSTR", "LONG"), so a read asking
// for another type fails with B_BAD_TYPE. An attribute without a recorded
// type (set by another program, e.g. setfattr) reads as text or raw bytes,
// and as a fixed-size number only when its size matches.
// Numbers are stored little-endian (B_INT32_TYPE: 4 bytes). Text values are
// stored as given (the program's writers include the final zero byte).
// A file system without user attributes simply has none: reads fail, writes
// return an error.
//
// The node refers to its path (links followed); it holds no descriptor, so a
// node can be kept on files that cannot be opened. Not thread-safe.
#ifndef _NODE_H
#define _NODE_H

#include <EntryRef.h>
#include <Statable.h>
#include <StorageDefs.h>
#include <TypeConstants.h> // in the app kit headers, shared with BMessage

#include <string>
#include <vector>

class BEntry;

struct attr_info {
	uint32 type;
	off_t size;
};

class BNode : public BStatable {
public:
	BNode();
	BNode(const char* path);
	BNode(const entry_ref* ref);
	BNode(const BEntry* entry);
	BNode(const BNode& other);
	BNode& operator=(const BNode& other);
	virtual ~BNode();

	status_t SetTo(const char* path);
	status_t SetTo(const entry_ref* ref);
	status_t SetTo(const BEntry* entry);
	void Unset();
	status_t InitCheck() const { return fStatus; }

	status_t GetStat(struct stat* st) const override;

	// Bytes read (at most length) or a negative error: B_ENTRY_NOT_FOUND when
	// missing, B_BAD_TYPE for another type.
	ssize_t ReadAttr(const char* name, type_code type, off_t offset, void* buffer,
	                 size_t length) const;
	// Bytes written or a negative error.
	ssize_t WriteAttr(const char* name, type_code type, off_t offset, const void* buffer,
	                  size_t length);
	status_t RemoveAttr(const char* name);
	status_t GetAttrInfo(const char* name, attr_info* info) const;
	// Iterates over the attribute names (type records are left out); name
	// needs B_ATTR_NAME_LENGTH bytes. B_ENTRY_NOT_FOUND at the end.
	status_t GetNextAttrName(char* name);
	status_t RewindAttrs();

	const char* NodePath() const { return fPath.c_str(); }

protected:
	// Leaves the node unset with status as its InitCheck (for subclasses that
	// refuse a node, e.g. a directory that is a file).
	status_t Refuse(status_t status);

private:
	status_t ReadValue(const char* name, std::string* value) const;
	bool ReadType(const char* name, type_code* type) const;

	std::string fPath;
	status_t fStatus;
	std::vector<std::string> fAttrNames;
	size_t fAttrIndex;
	bool fAttrsListed;
};

#endif
