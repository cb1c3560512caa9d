// The quoting of text values in the library file, in one place: the file's
// writers and readers and the text functions replacechars and getparam all
// use these, so every way of reading a value gives back the text written.
//
// A value is written inside double quotes with every backslash doubled,
// every double quote escaped by a backslash, line breaks written as \n and
// \r (so that a value never splits its line) and a final "=" written as \=
// (so that no attribute name NAME=" can be found across the closing quote).
// Reading reverses the five escapes; any other backslash stays as it is.
#ifndef JBX_DB_ESCAPE_H
#define JBX_DB_ESCAPE_H

#include <cstring>
#include <string>
#include <string_view>

// Appends value, escaped, to out.
inline void jbx_escape_append(std::string& out, std::string_view value)
{
	size_t start = 0;
	const size_t n = value.size();
	for (size_t i = 0; i < n; i++) {
		const char* escaped;
		switch (value[i]) {
			case '\\':
				escaped = "\\\\";
				break;
			case '"':
				escaped = "\\\"";
				break;
			case '\n':
				escaped = "\\n";
				break;
			case '\r':
				escaped = "\\r";
				break;
			default:
				continue;
		}
		out.append(value.data() + start, i - start);
		out.append(escaped, 2);
		start = i + 1;
	}
	if (n > start && value[n - 1] == '=') {
		out.append(value.data() + start, n - 1 - start);
		out.append("\\=", 2);
	} else {
		out.append(value.data() + start, n - start);
	}
}

// The text an escaped value stands for.
inline std::string jbx_unescape(std::string_view raw)
{
	std::string plain;
	plain.reserve(raw.size());
	for (size_t i = 0; i < raw.size(); i++) {
		char c = raw[i];
		if (c == '\\' && i + 1 < raw.size()) {
			char next = raw[++i];
			switch (next) {
				case '\\':
				case '"':
				case '=':
					plain += next;
					break;
				case 'n':
					plain += '\n';
					break;
				case 'r':
					plain += '\r';
					break;
				default:
					plain += c;
					plain += next;
					break;
			}
			continue;
		}
		plain += c;
	}
	return plain;
}

// The raw (still escaped) value that starts at begin in line, up to its
// closing quote: the first quote after an even run of backslashes (each pair
// is one escaped backslash). The value is a C text: it ends at a NUL byte.
// Empty when no closing quote follows.
inline std::string_view jbx_raw_value(std::string_view line, size_t begin)
{
	const char* data = line.data();
	size_t from = begin;
	while (from < line.size()) {
		const void* q = std::memchr(data + from, '"', line.size() - from);
		if (!q)
			break;
		size_t quote = static_cast<size_t>(static_cast<const char*>(q) - data);
		size_t run = quote;
		while (run > begin && data[run - 1] == '\\')
			run--;
		if (((quote - run) & 1) == 0) {
			std::string_view value = line.substr(begin, quote - begin);
			size_t nul = value.find('\0');
			return nul == std::string_view::npos ? value : value.substr(0, nul);
		}
		from = quote + 1;
	}
	return std::string_view();
}

// The raw value of the attribute name="..." in line: the first occurrence of
// name followed by =" anywhere in the line, except at its very first
// character; empty when missing, empty or unclosed.
inline std::string_view jbx_attribute(std::string_view line, std::string_view name)
{
	std::string key(name);
	key += "=\"";
	size_t at = line.find(key);
	if (at == std::string_view::npos || at == 0)
		return std::string_view();
	return jbx_raw_value(line, at + key.size());
}

#endif
