// BNodeInfo: the MIME type of a node. The type is the node's user.mime_type
// attribute; without one it comes from the file's content (libmagic), named
// the BeOS way (audio/x-mpeg, audio/x-vorbis, audio/x-wav, audio/x-aac,
// audio/x-ape, ...). Not thread-safe per object; any thread may use its own.
#ifndef _NODE_INFO_H
#define _NODE_INFO_H

#include <Node.h>

class BNodeInfo {
public:
	BNodeInfo();
	BNodeInfo(BNode* node);
	virtual ~BNodeInfo();

	status_t SetTo(BNode* node);
	status_t InitCheck() const;

	// Writes the type (at most B_MIME_TYPE_LENGTH bytes with its zero) into
	// type. Fails (B_ENTRY_NOT_FOUND) when the node has no known type: an
	// empty file, unrecognised bytes, a missing file.
	status_t GetType(char* type) const;
	// Stores type in user.mime_type (empty or null removes it).
	status_t SetType(const char* type);

	// The BeOS name for a content type as libmagic names it; description is
	// libmagic's text, used to tell Vorbis from other Ogg streams.
	static std::string BeOSTypeFor(const std::string& magicType, const std::string& description);

private:
	BNode* fNode;
};

#endif
