/*
 * Reads and writes the MIME type of a node. GetType() prefers the type stored in the node's
 * attribute; without a usable one it reads the start of the file, lets libmagic identify it and
 * translates the answer with BeOSTypeFor(). A type found that way is not stored, as only SetType()
 * changes the attribute. BNodeInfo merely borrows the BNode, which must outlive it.
 */
#include <NodeInfo.h>

#include <magic.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace {

const char kTypeAttr[] = "mime_type";
// Content sniffing looks at the start of the file only.
const size_t kSniffBytes = 64 * 1024;

// One libmagic handle per thread (libmagic handles are not thread-safe).
class MagicHandle {
public:
	MagicHandle() : fMagic(magic_open(MAGIC_MIME_TYPE | MAGIC_NO_CHECK_COMPRESS | MAGIC_ERROR))
	{
		// A null path loads libmagic's default database. If that fails, the handle is dropped and
		// Identify() returns false from then on.
		if (fMagic != nullptr && magic_load(fMagic, nullptr) != 0) {
			magic_close(fMagic);
			fMagic = nullptr;
		}
	}
	~MagicHandle()
	{
		if (fMagic != nullptr)
			magic_close(fMagic);
	}
	// A copy would close the same libmagic handle a second time.
	MagicHandle(const MagicHandle&) = delete;
	MagicHandle& operator=(const MagicHandle&) = delete;

	// MIME type and description of data; false when libmagic is unusable.
	bool Identify(const std::string& data, std::string* type, std::string* description)
	{
		if (fMagic == nullptr)
			return false;
		// The handle is reused, and the previous call left it set for descriptions, so the MIME
		// flag has to be set again.
		magic_setflags(fMagic, MAGIC_MIME_TYPE | MAGIC_NO_CHECK_COMPRESS | MAGIC_ERROR);
		const char* mime = magic_buffer(fMagic, data.data(), data.size());
		if (mime == nullptr)
			return false;
		*type = mime;
		// libmagic returns text that belongs to the handle and is overwritten by the next query,
		// so the type had to be copied before this one.
		magic_setflags(fMagic, MAGIC_NO_CHECK_COMPRESS | MAGIC_ERROR);
		const char* text = magic_buffer(fMagic, data.data(), data.size());
		*description = text != nullptr ? text : "";
		return true;
	}

private:
	magic_t fMagic;
};

MagicHandle& ThreadMagic()
{
	thread_local MagicHandle handle;
	return handle;
}

std::string Lower(std::string text)
{
	// tolower() is undefined for negative values other than EOF, which a plain char above 127 can
	// be.
	for (char& c : text)
		c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	return text;
}

// Reads up to kSniffBytes from the start of a regular file, without blocking
// on special files.
status_t ReadStart(const char* path, std::string* data, bool* isDirectory)
{
	*isDirectory = false;
	int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0)
		return errno_to_status(errno);
	struct stat st;
	if (fstat(fd, &st) != 0) {
		close(fd);
		return B_ERROR;
	}
	if (S_ISDIR(st.st_mode)) {
		close(fd);
		*isDirectory = true;
		return B_OK;
	}
	if (!S_ISREG(st.st_mode)) {
		close(fd);
		return B_BAD_TYPE;
	}
	data->resize(kSniffBytes);
	size_t have = 0;
	// read() may deliver less than asked, so this goes on until the end of the file or the limit.
	// A read error also ends the loop, and the bytes read so far are used.
	while (have < kSniffBytes) {
		ssize_t n = read(fd, &(*data)[have], kSniffBytes - have);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			break;
		have += n;
	}
	close(fd);
	data->resize(have);
	return B_OK;
}

} // namespace

std::string BNodeInfo::BeOSTypeFor(const std::string& magicType, const std::string& description)
{
	std::string type = Lower(magicType);
	if (type == "audio/mpeg" || type == "audio/x-mpeg" || type == "audio/mp3" ||
	    type == "audio/x-mp3")
		return "audio/x-mpeg";
	if (type == "audio/ogg" || type == "application/ogg" || type == "audio/x-vorbis+ogg" ||
	    type == "audio/vorbis" || type == "audio/x-vorbis") {
		// Ogg is a container, so its MIME type does not tell the codec; the description does. One
		// that mentions "Vorbis" gives audio/x-vorbis, while Ogg with another codec stays
		// audio/ogg.
		if (type == "audio/x-vorbis" || description.find("Vorbis") != std::string::npos)
			return "audio/x-vorbis";
		return "audio/ogg";
	}
	if (type == "audio/x-wav" || type == "audio/wav" || type == "audio/wave" ||
	    type == "audio/vnd.wave")
		return "audio/x-wav";
	if (type == "audio/aac" || type == "audio/x-aac" || type == "audio/x-hx-aac-adts" ||
	    type == "audio/x-hx-aac-adif" || type == "audio/x-m4a" || type == "audio/mp4")
		return "audio/x-aac";
	if (type == "audio/x-ape" || type == "audio/ape")
		return "audio/x-ape";
	// These say nothing useful about the content, for example "inode/x-empty". The empty result
	// makes GetType() report B_ENTRY_NOT_FOUND.
	if (type == "application/octet-stream" || type.compare(0, 6, "inode/") == 0)
		return std::string();
	return type;
}

BNodeInfo::BNodeInfo() : fNode(nullptr) {}

BNodeInfo::BNodeInfo(BNode* node) : fNode(nullptr)
{
	SetTo(node);
}

BNodeInfo::~BNodeInfo() {}

status_t BNodeInfo::SetTo(BNode* node)
{
	// Cleared first, so that a refused node leaves the object without one instead of with the
	// previous one.
	fNode = nullptr;
	if (node == nullptr)
		return B_BAD_VALUE;
	if (node->InitCheck() != B_OK)
		return node->InitCheck();
	fNode = node;
	return B_OK;
}

status_t BNodeInfo::InitCheck() const
{
	if (fNode == nullptr)
		return B_NO_INIT;
	return fNode->InitCheck();
}

status_t BNodeInfo::GetType(char* type) const
{
	if (type == nullptr)
		return B_BAD_VALUE;
	status_t status = InitCheck();
	if (status != B_OK)
		return status;

	std::string result;
	char stored[B_MIME_TYPE_LENGTH];
	ssize_t got = fNode->ReadAttr(kTypeAttr, B_ANY_TYPE, 0, stored, sizeof stored);
	// A value that fills the whole buffer may have been cut off, so it is ignored and the content
	// is examined instead.
	if (got > 0 && got < static_cast<ssize_t>(sizeof stored)) {
		result.assign(stored, got);
		// The stored value may include a terminator: the 11 bytes of "text/plain" with its zero
		// become 10 characters.
		result.erase(std::find(result.begin(), result.end(), '\0'), result.end());
	}
	if (result.empty()) {
		std::string data;
		bool isDirectory;
		status = ReadStart(fNode->NodePath(), &data, &isDirectory);
		if (status != B_OK)
			return status;
		if (isDirectory) {
			result = "application/x-vnd.Be-directory";
		} else if (!data.empty()) {
			std::string mime, description;
			if (ThreadMagic().Identify(data, &mime, &description))
				result = BeOSTypeFor(mime, description);
		}
	}
	// An empty file ends up here without a type. The caller's buffer must hold B_MIME_TYPE_LENGTH
	// bytes, terminator included.
	if (result.empty() || result.size() >= B_MIME_TYPE_LENGTH)
		return B_ENTRY_NOT_FOUND;
	std::memcpy(type, result.c_str(), result.size() + 1);
	return B_OK;
}

status_t BNodeInfo::SetType(const char* type)
{
	status_t status = InitCheck();
	if (status != B_OK)
		return status;
	if (type == nullptr || *type == '\0') {
		status = fNode->RemoveAttr(kTypeAttr);
		// Removing a type that was not there is a success, since the node has none either way.
		return status == B_ENTRY_NOT_FOUND ? B_OK : status;
	}
	size_t length = std::strlen(type);
	if (length >= B_MIME_TYPE_LENGTH)
		return B_BAD_VALUE;
	// The terminator is not stored, so readers must go by the returned length.
	ssize_t written = fNode->WriteAttr(kTypeAttr, B_MIME_STRING_TYPE, 0, type, length);
	return written < 0 ? static_cast<status_t>(written) : B_OK;
}
