/*
 * Rewrites absolute paths by text alone, dropping empty and "." components and resolving "..", and
 * cuts names, extensions and parent directories out of the result. The constructor and SetTo store
 * the text first, then normalise it in place and record the outcome in valid. A refused path keeps
 * its text as given, and the accessors still work on it without checking valid.
 */
#include "jbx_utils_path.h"

#include <cstdio>
#include <string>

YPath::YPath() : valid(false) {}

YPath::YPath(YString path) : text(std::move(path)), valid(false)
{
	valid = ConvertPath();
}

YPath::~YPath() {}

void YPath::SetTo(YString path)
{
	text = std::move(path);
	valid = ConvertPath();
}

YString YPath::Path() const
{
	return text;
}

bool YPath::ConvertPath()
{
	const std::string& s = text.StdString();
	if (s.empty() || s[0] != '/')
		return false;

	std::vector<std::string> parts;
	size_t pos = 1;
	// The bound includes s.size() so that a trailing slash yields a last empty part: "/a/b/" gives
	// "a", "b", "", and the pop_back below drops the "" rather than "b".
	while (pos <= s.size()) {
		size_t next = s.find('/', pos);
		if (next == std::string::npos)
			next = s.size();
		parts.push_back(s.substr(pos, next - pos));
		pos = next + 1;
	}
	// The last component is the text after the last "/"; it is kept as is.
	size_t lastSlash = s.rfind('/');
	std::string finalComponent = s.substr(lastSlash + 1);
	if (!parts.empty())
		parts.pop_back();

	std::vector<std::string> kept;
	for (const std::string& part : parts) {
		if (part.empty() || part == ".")
			continue;
		if (part == "..") {
			// Climbing above the root, as in "/../a", refuses the path; text is assigned only at
			// the end, so it is still unchanged here.
			if (kept.empty())
				return false;
			kept.pop_back();
			continue;
		}
		kept.push_back(part);
	}
	if (!finalComponent.empty())
		kept.push_back(finalComponent);

	std::string result;
	for (const std::string& part : kept) {
		result += '/';
		result += part;
	}
	text = YString(BString(result));
	return true;
}

YString YPath::FileName(bool withExtension) const
{
	int32 s = text.FindLast('/');
	int32 d = text.FindLast('.');
	if (s <= 0 || s == text.Length() - 1)
		return YString();
	YString result;
	int32 end = text.Length();
	// A dot before the last slash belongs to a directory: in "/a.d/song" d is 2 and s is 4, so the
	// name stays whole.
	if (!withExtension && d > s)
		end = d;
	text.CopyInto(result, s + 1, end - s - 1);
	return result;
}

YString YPath::Extension() const
{
	int32 d = text.FindLast('.');
	if (d <= 0 || d == text.Length() - 1)
		return YString();
	YString result;
	text.CopyInto(result, d + 1, text.Length() - d - 1);
	return result;
}

YString YPath::Directory() const
{
	int32 s = text.FindLast('/');
	if (s <= 0 || s == text.Length() - 1)
		return YString();
	YString result;
	text.CopyInto(result, 0, s);
	return result;
}

std::vector<YString> YPath::Directorys() const
{
	std::vector<YString> result;
	// Starting at 1 skips the root slash: "/a/b/c" gives "/a" and "/a/b", outermost first.
	for (int32 i = 1; i < text.Length(); i++) {
		if (text[i] == '/') {
			YString part;
			text.CopyInto(part, 0, i);
			result.push_back(part);
		}
	}
	return result;
}

bool YPath::IsSubDir(YPath other) const
{
	if (other.text.Length() < text.Length())
		return false;
	return other.text.StdString().compare(0, text.StdString().size(), text.StdString()) == 0;
}

bool YPath::FileExists()
{
	FILE* file = std::fopen(text.String(), "r");
	if (!file)
		return false;
	std::fclose(file);
	return true;
}

// Like operator==, compares text bytes and ignores valid, so the two agree as YRBTree requires.
bool YPath::operator<(const YPath& other) const
{
	return text.StdString() < other.text.StdString();
}

bool YPath::operator==(const YPath& other) const
{
	return text.StdString() == other.text.StdString();
}
