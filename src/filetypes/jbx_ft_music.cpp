#include "jbx_ft_music.h"

YString removespace(YString s)
{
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
	if (escape) {
		s.ReplaceAll("\\", "\\\\");
		s.ReplaceAll("\"", "\\\"");
	} else {
		s.ReplaceAll("\\\"", "\"");
		s.ReplaceAll("\\\\", "\\");
	}
	return s;
}

YString getparam(YString name, YString line)
{
	std::string key = name.StdString() + "=\"";
	const std::string& text = line.StdString();
	size_t at = text.find(key);
	if (at == std::string::npos || at == 0)
		return YString();
	size_t start = at + key.size();
	for (size_t i = start; i < text.size(); i++) {
		if (text[i] == '\\') {
			i++;
			continue;
		}
		if (text[i] == '"') {
			if (i == start)
				return YString();
			return YString(text.substr(start, i - start).c_str());
		}
	}
	return YString();
}
