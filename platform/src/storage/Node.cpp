/*
 * Keeps typed attributes of a file as Linux extended attributes, two for each: one with the raw
 * value and one with its type code. SetTo() checks the path and remembers it, and later calls use
 * that path again instead of an open descriptor, so they act on whatever is there at the time. A
 * status other than B_OK stops the attribute calls early. Writing and removing handle both halves,
 * reading checks the type, and listing hides the type half.
 */
#include <Node.h>

#include <Entry.h>
#include <Path.h>

#include <sys/xattr.h>

#include <cerrno>
#include <cstring>

#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "attribute numbers are stored little-endian; add byte swapping for this host"
#endif

namespace {

// Linux lets ordinary processes store their own attributes in the "user." namespace. An attribute
// "note" is kept as "user.note" and "user.type.note".
const char kValuePrefix[] = "user.";
const char kTypePrefix[] = "user.type.";
// Largest value Linux keeps in one extended attribute.
const size_t kMaxValue = 65536;

std::string ValueName(const char* name)
{
	return std::string(kValuePrefix) + name;
}

std::string TypeName(const char* name)
{
	return std::string(kTypePrefix) + name;
}

// Size of a value of a fixed-size type; 0 for types of any size.
size_t FixedSize(type_code type)
{
	// Used for values that have no stored type, where the length is the only thing left to check.
	switch (type) {
		case B_BOOL_TYPE:
		case B_CHAR_TYPE:
		case B_INT8_TYPE:
		case B_UINT8_TYPE:
			return 1;
		case B_INT16_TYPE:
		case B_UINT16_TYPE:
			return 2;
		case B_INT32_TYPE:
		case B_UINT32_TYPE:
		case B_FLOAT_TYPE:
			return 4;
		case B_INT64_TYPE:
		case B_UINT64_TYPE:
		case B_DOUBLE_TYPE:
		case B_TIME_TYPE:
			return 8;
		default:
			return 0;
	}
}

status_t XattrError(int error)
{
	// ENODATA means that the file has no such attribute, ENOTSUP that its file system does not
	// keep them.
	if (error == ENODATA)
		return B_ENTRY_NOT_FOUND;
	if (error == ENOTSUP)
		return B_UNSUPPORTED;
	return errno_to_status(error);
}

} // namespace

BNode::BNode() : fStatus(B_NO_INIT), fAttrIndex(0), fAttrsListed(false) {}

BNode::BNode(const char* path) : fStatus(B_NO_INIT), fAttrIndex(0), fAttrsListed(false)
{
	SetTo(path);
}

BNode::BNode(const entry_ref* ref) : fStatus(B_NO_INIT), fAttrIndex(0), fAttrsListed(false)
{
	SetTo(ref);
}

BNode::BNode(const BEntry* entry) : fStatus(B_NO_INIT), fAttrIndex(0), fAttrsListed(false)
{
	SetTo(entry);
}

// The copy starts its own attribute listing from the beginning instead of continuing the other's.
BNode::BNode(const BNode& other)
    : BStatable(), fPath(other.fPath), fStatus(other.fStatus), fAttrIndex(0), fAttrsListed(false)
{
}

BNode& BNode::operator=(const BNode& other)
{
	fPath = other.fPath;
	fStatus = other.fStatus;
	RewindAttrs();
	return *this;
}

BNode::~BNode() {}

status_t BNode::SetTo(const char* path)
{
	Unset();
	if (path == nullptr || *path == '\0')
		return fStatus = B_BAD_VALUE;
	std::string full = BPath::Normalize(path);
	struct stat st;
	// stat() follows links, so a dangling link is refused and the path stays empty.
	if (stat(full.c_str(), &st) != 0)
		return fStatus = errno_to_status(errno);
	fPath = full;
	return fStatus = B_OK;
}

status_t BNode::SetTo(const entry_ref* ref)
{
	if (ref == nullptr || !ref->is_valid()) {
		Unset();
		return fStatus = B_BAD_VALUE;
	}
	return SetTo(ref->path());
}

status_t BNode::SetTo(const BEntry* entry)
{
	if (entry == nullptr || entry->InitCheck() != B_OK) {
		Unset();
		return fStatus = B_BAD_VALUE;
	}
	return SetTo(entry->EntryPath());
}

void BNode::Unset()
{
	fPath.clear();
	fStatus = B_NO_INIT;
	RewindAttrs();
}

status_t BNode::Refuse(status_t status)
{
	// Unset() resets the status to B_NO_INIT, so the wanted status has to be set after it.
	Unset();
	return fStatus = status;
}

status_t BNode::GetStat(struct stat* st) const
{
	if (st == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	return stat(fPath.c_str(), st) == 0 ? B_OK : errno_to_status(errno);
}

status_t BNode::ReadValue(const char* name, std::string* value) const
{
	std::string key = ValueName(name);
	// The value may change between asking its size and reading it: retry a
	// few times, never reading more than Linux can store.
	for (int attempt = 0; attempt < 4; attempt++) {
		ssize_t size = getxattr(fPath.c_str(), key.c_str(), nullptr, 0);
		if (size < 0)
			return XattrError(errno);
		if (static_cast<size_t>(size) > kMaxValue)
			return B_BUFFER_OVERFLOW;
		// An empty value still gets a buffer of one byte: with a size of 0, getxattr() would only
		// report the length again and read nothing.
		value->resize(size > 0 ? size : 1);
		ssize_t got = getxattr(fPath.c_str(), key.c_str(), &(*value)[0], value->size());
		if (got >= 0) {
			value->resize(got);
			return B_OK;
		}
		// ERANGE says that the value has outgrown the buffer since its size was asked, the one
		// case worth another attempt. After four attempts the caller gets B_BUSY.
		if (errno != ERANGE)
			return XattrError(errno);
	}
	return B_BUSY;
}

bool BNode::ReadType(const char* name, type_code* type) const
{
	unsigned char code[4];
	// The code is stored with its highest byte first, so 0x41424344 is kept as 41 42 43 44 on
	// disk. Anything but exactly four bytes counts as having no type.
	ssize_t got = getxattr(fPath.c_str(), TypeName(name).c_str(), code, sizeof code);
	if (got != 4)
		return false;
	*type = (type_code(code[0]) << 24) | (type_code(code[1]) << 16) | (type_code(code[2]) << 8) |
	        type_code(code[3]);
	return true;
}

ssize_t BNode::ReadAttr(const char* name, type_code type, off_t offset, void* buffer,
                        size_t length) const
{
	if (fStatus != B_OK)
		return fStatus;
	if (name == nullptr || *name == '\0' || offset < 0 || (buffer == nullptr && length > 0))
		return B_BAD_VALUE;
	std::string value;
	status_t status = ReadValue(name, &value);
	if (status != B_OK)
		return status;
	type_code stored;
	// A stored type must match unless the caller accepts any. Without one, a fixed-size request is
	// judged by length: 4 bytes pass as B_INT32_TYPE, 5 do not. Other types are accepted as they
	// are.
	if (ReadType(name, &stored)) {
		if (type != B_ANY_TYPE && stored != type)
			return B_BAD_TYPE;
	} else {
		size_t fixed = FixedSize(type);
		if (fixed != 0 && value.size() != fixed)
			return B_BAD_TYPE;
	}
	// This must come before the subtraction, which would wrap for an offset past the end. For a
	// value of 10 bytes, offset 8 and length 5 copy 2 bytes.
	if (static_cast<uint64>(offset) >= value.size())
		return 0;
	size_t count = value.size() - offset;
	if (count > length)
		count = length;
	std::memcpy(buffer, value.data() + offset, count);
	return static_cast<ssize_t>(count);
}

ssize_t BNode::WriteAttr(const char* name, type_code type, off_t offset, const void* buffer,
                         size_t length)
{
	if (fStatus != B_OK)
		return fStatus;
	if (name == nullptr || *name == '\0' || offset < 0 || (buffer == nullptr && length > 0))
		return B_BAD_VALUE;
	// The limit applies to the whole resulting value: 10 bytes at offset 65530 would end at 65540
	// and are refused.
	if (static_cast<uint64>(offset) + length > kMaxValue)
		return B_BUFFER_OVERFLOW;
	std::string value;
	// Extended attributes can only be replaced whole, so a write at an offset reads the old value,
	// patches it and stores it again. A missing attribute counts as empty, and gaps become zeros:
	// 2 bytes at offset 5 of a 3-byte value give 7 bytes, with zeros at 3 and 4.
	if (offset > 0) {
		status_t status = ReadValue(name, &value);
		if (status != B_OK && status != B_ENTRY_NOT_FOUND)
			return status;
		if (value.size() < static_cast<uint64>(offset) + length)
			value.resize(offset + length, '\0');
		std::memcpy(&value[offset], buffer, length);
	} else {
		// A write at offset 0 replaces the value entirely, so a shorter one also shortens the
		// attribute.
		value.assign(static_cast<const char*>(buffer), length);
	}
	if (setxattr(fPath.c_str(), ValueName(name).c_str(), value.data(), value.size(), 0) != 0)
		return XattrError(errno);
	unsigned char code[4] = {
	    static_cast<unsigned char>(type >> 24), static_cast<unsigned char>(type >> 16),
	    static_cast<unsigned char>(type >> 8), static_cast<unsigned char>(type)};
	if (setxattr(fPath.c_str(), TypeName(name).c_str(), code, sizeof code, 0) != 0) {
		// The status is taken first because removexattr() may change errno. The value is then
		// dropped so that it is not left without the type it was written with.
		status_t status = XattrError(errno);
		removexattr(fPath.c_str(), ValueName(name).c_str());
		return status;
	}
	return static_cast<ssize_t>(length);
}

status_t BNode::RemoveAttr(const char* name)
{
	if (fStatus != B_OK)
		return fStatus;
	if (name == nullptr || *name == '\0')
		return B_BAD_VALUE;
	// The type may be absent, so its result is ignored; removing the value decides what the caller
	// is told.
	removexattr(fPath.c_str(), TypeName(name).c_str());
	if (removexattr(fPath.c_str(), ValueName(name).c_str()) != 0)
		return XattrError(errno);
	return B_OK;
}

status_t BNode::GetAttrInfo(const char* name, attr_info* info) const
{
	if (fStatus != B_OK)
		return fStatus;
	if (name == nullptr || *name == '\0' || info == nullptr)
		return B_BAD_VALUE;
	ssize_t size = getxattr(fPath.c_str(), ValueName(name).c_str(), nullptr, 0);
	if (size < 0)
		return XattrError(errno);
	type_code type;
	info->type = ReadType(name, &type) ? type : static_cast<type_code>(B_RAW_TYPE);
	info->size = size;
	return B_OK;
}

status_t BNode::GetNextAttrName(char* name)
{
	if (fStatus != B_OK)
		return fStatus;
	if (name == nullptr)
		return B_BAD_VALUE;
	// The names are collected once, on the first call. Attributes added later show up only after
	// RewindAttrs().
	if (!fAttrsListed) {
		fAttrsListed = true;
		fAttrNames.clear();
		fAttrIndex = 0;
		ssize_t size = listxattr(fPath.c_str(), nullptr, 0);
		if (size > 0) {
			std::string list(size, '\0');
			// The names arrive back to back, each ended by a zero byte. If this second call fails,
			// the size is negative, the loop does not run and the listing is empty.
			size = listxattr(fPath.c_str(), &list[0], list.size());
			for (size_t pos = 0; size > 0 && pos < static_cast<size_t>(size);) {
				std::string entry(list.c_str() + pos);
				pos += entry.size() + 1;
				// sizeof counts the terminator, hence the - 1. "user.a" is listed as "a", and
				// "user.type.a" is skipped.
				if (entry.compare(0, sizeof kValuePrefix - 1, kValuePrefix) != 0 ||
				    entry.compare(0, sizeof kTypePrefix - 1, kTypePrefix) == 0)
					continue;
				fAttrNames.push_back(entry.substr(sizeof kValuePrefix - 1));
			}
		}
	}
	while (fAttrIndex < fAttrNames.size()) {
		const std::string& entry = fAttrNames[fAttrIndex++];
		// The caller's buffer must hold B_ATTR_NAME_LENGTH bytes. A name that does not fit with
		// its terminator is passed over, and the search goes on.
		if (entry.size() < B_ATTR_NAME_LENGTH) {
			std::memcpy(name, entry.c_str(), entry.size() + 1);
			return B_OK;
		}
	}
	return B_ENTRY_NOT_FOUND;
}

status_t BNode::RewindAttrs()
{
	fAttrNames.clear();
	fAttrIndex = 0;
	fAttrsListed = false;
	return B_OK;
}
