/*
 * Builds a YMusicType from a file or from a library song, and stores its data back in the file.
 * For a file, Initalize picks the type and then the reader: attributes first, and tags or the WAV
 * probe only when there are none. WriteTag goes the other way, tags first, and then makes the
 * attributes agree with what the file really holds. The free functions at the end clean, parse and
 * quote text.
 */
#include "jbx_ft_music.h"

#include "jbx_db_escape.h"
#include "jbx_db_music.h"
#include "jbx_ft_file.h"

YMusicType::YMusicType(YPath filePath)
    : path(filePath), valid(false), type(JBX_MUSIC_NONE), length(0), size(0), bitrate(0),
      samplerate(0), channels(0), tracknum(0)
{
	valid = Initalize();
}

YMusicType::YMusicType(JBXMusic* music)
    : valid(false), type(JBX_MUSIC_NONE), length(0), size(0), bitrate(0), samplerate(0),
      channels(0), tracknum(0)
{
	// Without a song the record keeps its zero values and stays invalid.
	if (music == nullptr)
		return;
	path = music->path;
	type = static_cast<JBX_MUSIC_TYPES>(music->type);
	title = music->title;
	version = music->version;
	// A song may have no album, and an album no artist; the matching names then stay empty.
	if (music->album != nullptr) {
		album = music->album->name;
		if (music->album->artist != nullptr)
			artist = music->album->artist->name;
	}
	length = music->length;
	size = static_cast<int64>(music->size);
	bitrate = music->bitrate;
	samplerate = music->samplerate;
	channels = music->channels;
	tracknum = static_cast<int32>(music->tracknum);
	valid = true;
}

bool YMusicType::Initalize()
{
	// The file name stands in as title until a reader replaces or clears it.
	title = path.FileName(false);
	if (path.Path().IsEmpty()) {
		valid = false;
		return false;
	}

	type = JBX_MUSIC_NONE;
	YString extension = path.Extension();
	static const struct {
		const char* extension;
		JBX_MUSIC_TYPES type;
	} kExtensions[] = {
	    {"ogg", JBX_MUSIC_OGG}, {"mp3", JBX_MUSIC_MP3}, {"m4a", JBX_MUSIC_M4A},
	    {"wav", JBX_MUSIC_WAV}, {"ape", JBX_MUSIC_APE},
	};
	for (const auto& known : kExtensions) {
		if (extension.ICompare(known.extension) == 0) {
			type = known.type;
			break;
		}
	}
	// The extension wins; the MIME type is asked only when the extension is unknown.
	if (type == JBX_MUSIC_NONE)
		type = GetTypeByMime();

	switch (type) {
		case JBX_MUSIC_OGG:
		case JBX_MUSIC_MP3:
		case JBX_MUSIC_APE:
			valid = ReadBeOSAttr();
			if (!valid)
				valid = InitalizeTagLib(true);
			break;
		case JBX_MUSIC_WAV:
			valid = ReadBeOSAttr();
			if (!valid)
				valid = InitalizeWAV();
			break;
		case JBX_MUSIC_M4A:
			// No reader runs for this type, so the record holds only the path, the type and the
			// title from the file name.
			valid = true;
			break;
		default:
			return false;
	}
	return valid;
}

void YMusicType::WriteTag()
{
	if (type != JBX_MUSIC_OGG && type != JBX_MUSIC_MP3)
		return;
	WriteTagLib();
	// The attributes never say otherwise than the tags the file keeps: where
	// a tag could not be written (a file TagLib cannot save, a second tag
	// behind the one it wrote), the attribute takes the file's value.
	jbx_ft_tags kept = jbx_ft_read_tags(path.Path().String());
	// Corrections go into a copy, so the caller's record keeps the values it asked to store.
	YMusicType attributes(*this);
	YString fullTitle = title.RemoveSpace();
	if (!version.IsEmpty())
		fullTitle << " (" << version.RemoveSpace() << ")";
	// The file's title already includes any version, so the copy's version is emptied; otherwise
	// WriteBeOSAttr would append it a second time.
	if (!kept.title.IsEmpty() && kept.title != fullTitle) {
		attributes.title = kept.title;
		attributes.version = "";
	}
	if (!kept.artist.IsEmpty())
		attributes.artist = kept.artist;
	if (!kept.album.IsEmpty())
		attributes.album = kept.album;
	if (kept.track > 0)
		attributes.tracknum = kept.track;
	attributes.WriteBeOSAttr();
}

YString removespace(YString s)
{
	// Underscores go first, so those at the ends are trimmed as spaces too: "__My_Song_" becomes
	// "My Song".
	s.ReplaceAll('_', ' ');
	const std::string& text = s.StdString();
	size_t begin = text.find_first_not_of(' ');
	if (begin == std::string::npos)
		return YString();
	size_t end = text.find_last_not_of(' ');
	return YString(text.substr(begin, end - begin + 1).c_str());
}

int32 totracknum(YString s)
{
	// One step past the int32 limit still fits in int64, and growth stops there.
	int64 value = 0;
	for (int32 i = 0; i < s.Length(); i++) {
		char c = s.ByteAt(i);
		if (c < '0' || c > '9')
			return -1;
		// Keep within int32: absurdly long digit runs saturate instead of
		// overflowing.
		if (value < INT32_MAX)
			value = value * 10 + (c - '0');
	}
	return value > INT32_MAX ? INT32_MAX : static_cast<int32>(value);
}

YString replacechars(YString s, bool escape)
{
	std::string text;
	if (escape)
		jbx_escape_append(text, s.StdString());
	else
		text = jbx_unescape(s.StdString());
	return YString(BString(text));
}

YString getparam(YString name, YString line)
{
	std::string_view raw = jbx_attribute(line.StdString(), name.StdString());
	// raw is only a view, so its text is copied while line still exists.
	return YString(BString(std::string(raw)));
}
