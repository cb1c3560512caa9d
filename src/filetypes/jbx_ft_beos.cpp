// YMusicType on the platform: file attributes, the node's MIME type and the
// media decoder's playing time.
#include "jbx_ft_file.h"
#include "jbx_ft_music.h"

#include <Entry.h>
#include <MediaFile.h>
#include <MediaTrack.h>
#include <Message.h>
#include <Node.h>
#include <NodeInfo.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

const char* const kAudioAttributes[] = {"Audio:Artist", "Audio:Album",  "Audio:Title",
                                        "Audio:Track",  "Audio:Length", "Audio:Bitrate"};

// Value of the decimal digits at the start of text (0 when there are none).
uint32 LeadingNumber(const YString& text)
{
	// Wider than the result, so that one more digit after the uint32 limit is passed cannot wrap;
	// from then on the value stops growing and the result saturates.
	uint64 value = 0;
	for (int32 i = 0; i < text.Length(); i++) {
		char c = text.ByteAt(i);
		if (c < '0' || c > '9')
			break;
		if (value <= UINT32_MAX)
			value = value * 10 + (c - '0');
	}
	return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32>(value);
}

void WriteText(BNode& node, const char* name, const YString& text)
{
	// The length counts the terminating NUL, which is stored with the text.
	node.WriteAttr(name, B_STRING_TYPE, 0, text.String(), text.Length() + 1);
}

} // namespace

YString YMusicType::getAttr(BNode& node, YString name)
{
	char buffer[1024];
	ssize_t got = node.ReadAttr(name.String(), B_STRING_TYPE, 0, buffer, sizeof buffer);
	// Errors and empty values give an empty string. So does a value that fills the whole buffer,
	// since it may have been cut off.
	if (got < 1 || got > 1023)
		return YString();
	return YString(BString(buffer, static_cast<int32>(got)));
}

bool YMusicType::ReadBeOSAttr()
{
	// Success here makes Initalize skip the tag reader or WAV probe, so a single matching
	// attribute is enough to make the attributes the source of the record.
	BNode node(path.Path().String());
	if (node.InitCheck() != B_OK)
		return false;
	// Almost no file here carries these attributes: without any of them the
	// reader reports failure, so that the tags fill the record instead. One
	// listing finds out, so a file without attributes costs one call.
	bool any = false;
	char name[B_ATTR_NAME_LENGTH];
	while (!any && node.GetNextAttrName(name) == B_OK) {
		for (const char* audio : kAudioAttributes) {
			if (std::strcmp(name, audio) == 0)
				any = true;
		}
	}
	if (!any) {
		// Initalize has already put the file name in title. Emptying the fields matters because
		// InitalizeTagLib(true) fills only those that are empty or 0, and would otherwise keep the
		// file name over the tag's title.
		artist = "";
		album = "";
		title = "";
		bitrate = 0;
		tracknum = 0;
		return false;
	}

	artist = getAttr(node, "Audio:Artist");
	album = getAttr(node, "Audio:Album");
	title = getAttr(node, "Audio:Title");

	YString lengthText = getAttr(node, "Audio:Length");
	// Only the five-character form is taken: "04:35" gives 35 + 60 * 4 = 275 seconds. Any other
	// text leaves length as it was.
	if (lengthText.Length() == 5) {
		YString minutes, seconds;
		lengthText.CopyInto(minutes, 0, 2);
		lengthText.CopyInto(seconds, 3, 2);
		length = LeadingNumber(seconds) + 60 * LeadingNumber(minutes);
	}

	// The text has a unit behind the number, as in "192 kbit"; reading stops at the space and
	// gives 192.
	bitrate = LeadingNumber(getAttr(node, "Audio:Bitrate"));

	int32 track = 0;
	ssize_t got = node.ReadAttr("Audio:Track", B_INT32_TYPE, 0, &track, sizeof track);
	tracknum = got >= 1 ? track : 0;
	return any;
}

void YMusicType::WriteBeOSAttr()
{
	BNode node(path.Path().String());
	if (node.InitCheck() != B_OK)
		return;
	WriteText(node, "Audio:Artist", artist.RemoveSpace());
	WriteText(node, "Audio:Album", album.RemoveSpace());
	YString fullTitle = title.RemoveSpace();
	// The version has no attribute of its own and goes into the title in parentheses, the same
	// form WriteTagLib stores.
	if (!version.IsEmpty())
		fullTitle << " (" << version.RemoveSpace() << ")";
	WriteText(node, "Audio:Title", fullTitle);

	int32 track = tracknum;
	node.WriteAttr("Audio:Track", B_INT32_TYPE, 0, &track, sizeof track);

	char text[64];
	// Minutes are not split into hours: 275 seconds become "04:35".
	std::snprintf(text, sizeof text, "%02lu:%02lu", static_cast<unsigned long>(length / 60),
	              static_cast<unsigned long>(length % 60));
	WriteText(node, "Audio:Length", text);
	// A bit rate of 0 is not written, and an attribute the file already has is then left alone.
	if (bitrate != 0) {
		std::snprintf(text, sizeof text, "%lu kbit", static_cast<unsigned long>(bitrate));
		WriteText(node, "Audio:Bitrate", text);
	}
}

JBX_MUSIC_TYPES YMusicType::GetTypeByMime()
{
	// Initalize asks for this only when the file name extension is not a known one. A node without
	// a readable type ends as JBX_MUSIC_NONE, like a type outside the table.
	BNode node(path.Path().String());
	BNodeInfo info(&node);
	char mime[1024];
	if (info.GetType(mime) != B_OK)
		return JBX_MUSIC_NONE;
	YString type(mime);
	static const struct {
		const char* mime;
		JBX_MUSIC_TYPES type;
	} kTypes[] = {
	    {"audio/x-vorbis", JBX_MUSIC_OGG}, {"audio/x-mpeg", JBX_MUSIC_MP3},
	    {"audio/x-aac", JBX_MUSIC_M4A},    {"audio/x-wav", JBX_MUSIC_WAV},
	    {"audio/x-ape", JBX_MUSIC_APE},
	};
	for (const auto& known : kTypes) {
		if (type.ICompare(known.mime) == 0)
			return known.type;
	}
	return JBX_MUSIC_NONE;
}

uint32 YMusicType::GetLength()
{
	// The true argument follows symbolic links, so a link to a song is measured as the song
	// itself.
	BEntry entry(path.Path().String(), true);
	entry_ref ref;
	if (entry.GetRef(&ref) != B_OK)
		return 0;
	BMediaFile file(&ref, B_MEDIA_FILE_METADATA_ONLY);
	if (file.InitCheck() != B_OK || file.CountTracks() < 1)
		return 0;
	BMediaTrack* track = file.TrackAt(0);
	if (track == nullptr)
		return 0;
	// Duration is in microseconds and the division drops the fraction: 275900000 gives 275, and
	// anything under a second gives 0.
	bigtime_t duration = track->Duration();
	return duration > 0 ? static_cast<uint32>(duration / 1000000) : 0;
}

void jbx_ft_fill_media_tags(const char* path, jbx_ft_tags* tags)
{
	BMediaFile file(path, B_MEDIA_FILE_METADATA_ONLY);
	BMessage data;
	if (file.InitCheck() != B_OK || file.GetMetaData(&data) != B_OK)
		return;
	// Pairs each metadata name with the field it fills, so the three texts go through the same
	// steps.
	struct {
		const char* name;
		YString* field;
	} texts[] = {{"title", &tags->title}, {"artist", &tags->artist}, {"album", &tags->album}};
	for (const auto& text : texts) {
		BString value;
		if (data.FindString(text.name, &value) != B_OK)
			continue;
		// Made valid before trimming, and tested for emptiness after it, so a text of spaces alone
		// does not count as a tag.
		YString clean = jbx_ft_valid_utf8(YString(value)).RemoveSpace();
		if (clean.IsEmpty())
			continue;
		// Set even when the field already has a value and keeps it: found says that the file has
		// tags, not that something was filled in.
		tags->found = true;
		if (text.field->IsEmpty())
			*text.field = clean;
	}
	// "7" or "7/11".
	BString track;
	if (data.FindString("track", &track) == B_OK) {
		// Reading stops at the slash, so "7/11" gives 7; a track of 0 counts as none.
		uint32 number = LeadingNumber(YString(track).RemoveSpace());
		if (number > 0) {
			tags->found = true;
			// The upper limit keeps a huge number positive after the cast to int32.
			if (tags->track <= 0)
				tags->track = static_cast<int32>(std::min<uint32>(number, INT32_MAX));
		}
	}
}
