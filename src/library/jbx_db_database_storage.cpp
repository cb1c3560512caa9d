// Where the library's song files live: one directory per artist, below it one
// per album, file names made from the song's data.
#include "jbx_db_database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace {

// Keeps a name a single path component: "/" (and NUL, which would cut the
// path short) become "-".
YString one_component(const YString& name)
{
	std::string s = name.StdString();
	for (char& c : s) {
		if (c == '/' || c == '\0')
			c = '-';
	}
	return YString(BString(s));
}

// The longest name a directory entry can have, in bytes.
const size_t kMaxComponent = 255;

// The longest start of text of at most limit bytes that does not end inside
// a UTF-8 character (a broken sequence is cut after at most three bytes).
std::string utf8_prefix(const std::string& text, size_t limit)
{
	if (text.size() <= limit)
		return text;
	size_t cut = limit;
	for (int back = 0;
	     back < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; back++)
		cut--;
	return text.substr(0, cut);
}

YString dir_name(const YString& name)
{
	if (name.Length() == 0 || name == "." || name == "..")
		return YString("Unknown");
	return YString(BString(utf8_prefix(one_component(name).StdString(), kMaxComponent)));
}

// name + suffix + "." + extension in one directory entry: name, and when
// even that is not enough an absurdly long extension, give way so that the
// suffix and the extension stay whole.
YString file_name(const YString& name, const YString& suffix, const YString& extension)
{
	YString whole = name + suffix + "." + extension;
	if (static_cast<size_t>(whole.Length()) <= kMaxComponent)
		return whole;
	size_t room = kMaxComponent - 1;
	room = static_cast<size_t>(suffix.Length()) < room ? room - suffix.Length() : 0;
	std::string ext = extension.StdString();
	if (ext.size() > room / 2)
		ext = utf8_prefix(ext, room / 2);
	std::string base = utf8_prefix(name.StdString(), room - ext.size());
	return YString(BString(base)) + suffix + "." + YString(BString(ext));
}

bool exists_no_follow(const YString& path)
{
	struct stat st;
	return ::lstat(path.String(), &st) == 0;
}

// rename(2) that never replaces a file lying at the target.
int move_no_replace(const char* from, const char* to)
{
#ifdef RENAME_NOREPLACE
	if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
		return 0;
	if (errno != EINVAL && errno != ENOSYS)
		return -1;
#endif
	if (exists_no_follow(YString(to))) {
		errno = EEXIST;
		return -1;
	}
	return ::rename(from, to);
}

} // namespace

YString JBXDataBase::ArtistDirName(const JBXArtist* artist) const
{
	return dir_name(artist ? artist->name : YString());
}

YString JBXDataBase::AlbumDirName(const JBXAlbum* album) const
{
	return dir_name(album ? album->name : YString());
}

void JBXDataBase::MakeDir(const YString& path) const
{
	::mkdir(path.String(), 0774);
}

void JBXDataBase::RemoveDir(const YString& path) const
{
	YPath normalised(path);
	if (normalised.valid)
		::rmdir(normalised.text.String());
}

bool JBXDataBase::IsInLibrary(const YPath& path) const
{
	if (!dir.valid || !dir.IsSubDir(path))
		return false;
	const std::string& d = dir.text.StdString();
	const std::string& p = path.text.StdString();
	if (p.size() == d.size())
		return true;
	// The root normalises to the empty text: everything absolute is below it.
	return d.empty() || d.back() == '/' || p[d.size()] == '/';
}

bool JBXDataBase::HasMusicPath(YPath path)
{
	return paths.SearchItem(&path) != nullptr;
}

void JBXDataBase::CreateMusicDB()
{
	MakeDir(dir.text);
}

YPath JBXDataBase::GetMusicPath(JBXMusic* music)
{
	return ComputeMusicPath(music, false);
}

YPath JBXDataBase::ComputeMusicPath(JBXMusic* music, bool ownPathFree)
{
	const JBXAlbum* album = music->album;
	const JBXArtist* artist = album ? album->artist : nullptr;
	YString artistName = ArtistDirName(artist);
	YString directory = dir.text + "/" + artistName + "/" + AlbumDirName(album) + "/";

	YString name = artistName + " - ";
	if (music->tracknum != 0)
		name << YString(static_cast<int>(music->tracknum), 2) << " ";
	name << music->title;
	if (music->version.Length() > 0)
		name << " (" << music->version << ")";
	name = one_component(name);
	YString extension = one_component(music->path.Extension());

	// A place is taken by a library song, or by any file already lying there
	// (the song's own file counts as free when it is being moved).
	YString suffix;
	for (;;) {
		YPath candidate(directory + file_name(name, suffix, extension));
		bool taken = HasMusicPath(candidate);
		if (!taken && exists_no_follow(candidate.text))
			taken = !(ownPathFree && candidate.text.StdString() == music->path.text.StdString());
		if (!taken)
			return candidate;
		suffix << "_";
	}
}

void JBXDataBase::ChangeMusicPath(JBXMusic* music)
{
	UnregisterPath(music);

	YPath place = ComputeMusicPath(music, true);
	if (place.text.StdString() != music->path.text.StdString()) {
		// The album's directory may be missing (an album read from the
		// library file gets none); make the two levels as adding would.
		const JBXAlbum* album = music->album;
		YString artistDir = dir.text + "/" + ArtistDirName(album ? album->artist : nullptr);
		MakeDir(artistDir);
		MakeDir(artistDir + "/" + AlbumDirName(album));
		if (move_no_replace(music->path.text.String(), place.text.String()) == 0) {
			music->path.SetTo(place.text);
		} else {
			std::cout << "ChangeMusicPath: cannot move '" << music->path.text << "' to '"
			          << place.text << "': " << std::strerror(errno) << "; the song keeps its path"
			          << std::endl;
		}
	}

	RegisterPath(music);
}
