// YMusicType's tag reader and writer, through TagLib's generic interface.
#include "jbx_ft_file.h"
#include "jbx_ft_music.h"

#include <fileref.h>
#include <tag.h>
#include <tstring.h>

#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

// Milliseconds below which two measurements of one file never disagree on
// its whole seconds (they differ by a few frames of encoder delay at most).
const int kSureUnderASecond = 900;

YString FromTag(const TagLib::String& text)
{
	return YString(text.to8Bit(true).c_str()).RemoveSpace();
}

TagLib::String ToTag(const YString& text)
{
	return TagLib::String(jbx_ft_valid_utf8(text).String(), TagLib::String::UTF8);
}

// Splits "Title (Version)" at the last "(": the version runs to the last ")"
// after it, or to the end.
void SplitVersion(YString* title, YString* version)
{
	int32 open = title->FindLast('(');
	if (open < 0)
		return;
	int32 close = title->FindLast(')');
	if (close < open)
		close = title->Length();
	YString inside, before;
	title->CopyInto(inside, open + 1, close - open - 1);
	title->CopyInto(before, 0, open);
	*version = inside.RemoveSpace();
	*title = before.RemoveSpace();
}

} // namespace

namespace {

// The tags of an opened file reference, completed by what the demuxer reads
// and TagLib does not see.
jbx_ft_tags TagsOf(const TagLib::FileRef& file, const char* path)
{
	jbx_ft_tags tags;
	if (!file.isNull() && file.tag() != nullptr) {
		TagLib::Tag* tag = file.tag();
		tags.found = true;
		tags.title = FromTag(tag->title());
		tags.artist = FromTag(tag->artist());
		tags.album = FromTag(tag->album());
		tags.track = static_cast<int32>(std::min<unsigned int>(tag->track(), INT_MAX));
	}
	if (!tags.Complete())
		jbx_ft_fill_media_tags(path, &tags);
	return tags;
}

} // namespace

jbx_ft_tags jbx_ft_read_tags(const char* path)
{
	TagLib::FileRef file(path, false);
	return TagsOf(file, path);
}

bool YMusicType::InitalizeTagLib(bool fillEmptyOnly)
{
	int64 fileSize = 0;
	if (!jbx_ft_regular_file_size(path.Path().String(), &fileSize)) {
		std::printf("File not found\n");
		std::fflush(stdout);
		return false;
	}
	size = fileSize;

	TagLib::FileRef file(path.Path().String(), true, TagLib::AudioProperties::Average);
	jbx_ft_tags tags = TagsOf(file, path.Path().String());
	if (tags.found) {
		if (!fillEmptyOnly || artist.IsEmpty())
			artist = tags.artist;
		if (!fillEmptyOnly || album.IsEmpty())
			album = tags.album;
		if (!fillEmptyOnly || title.IsEmpty())
			title = tags.title;
		SplitVersion(&title, &version);
		if (!fillEmptyOnly || tracknum == 0)
			tracknum = tags.track;
	}
	// Milliseconds of audio TagLib measured; 0 when it could not tell.
	int measured = 0;
	if (!file.isNull() && file.audioProperties() != nullptr) {
		TagLib::AudioProperties* properties = file.audioProperties();
		measured = std::max(properties->lengthInMilliseconds(), 0);
		if (!fillEmptyOnly || length == 0)
			length = static_cast<uint32>(std::max(properties->lengthInSeconds(), 0));
		if (!fillEmptyOnly || bitrate == 0)
			bitrate = static_cast<uint32>(std::max(properties->bitrate(), 0));
		if (!fillEmptyOnly || samplerate == 0)
			samplerate = static_cast<uint32>(std::max(properties->sampleRate(), 0));
		if (!fillEmptyOnly || channels == 0)
			channels = static_cast<uint32>(std::max(properties->channels(), 0));
	}
	// A length still 0 is measured by the media decoder, unless TagLib
	// measured clearly less than a second: whole seconds are 0 either way,
	// and the decoder's probe costs several times the tag reading.
	bool underASecond = measured > 0 && measured < kSureUnderASecond;
	if (!fillEmptyOnly || (length == 0 && !underASecond))
		length = GetLength();
	return true;
}

void YMusicType::WriteTagLib()
{
	int64 fileSize;
	if (!jbx_ft_regular_file_size(path.Path().String(), &fileSize))
		return;
	TagLib::FileRef file(path.Path().String(), true, TagLib::AudioProperties::Average);
	if (file.isNull() || file.tag() == nullptr)
		return;
	TagLib::Tag* tag = file.tag();
	tag->setArtist(ToTag(artist.RemoveSpace()));
	tag->setAlbum(ToTag(album.RemoveSpace()));
	YString fullTitle = title.RemoveSpace();
	if (!version.IsEmpty())
		fullTitle << " (" << version.RemoveSpace() << ")";
	tag->setTitle(ToTag(fullTitle));
	tag->setTrack(tracknum > 0 ? static_cast<unsigned int>(tracknum) : 0);
	file.save();
}
