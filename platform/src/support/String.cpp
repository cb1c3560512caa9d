/*
 * Wraps a std::string in an interface with int32 offsets, where bad positions are clamped, ignored
 * or answered with B_ERROR rather than throwing. Lengths and offsets count bytes, not characters.
 * A null C string counts as empty when set, appended or compared, while the searches reject it.
 * Most comparisons end in the two helpers below, and the editing methods return the object so that
 * calls can be chained.
 */
#include <String.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Folds A to Z alone, whatever the locale. Bytes of multi-byte UTF-8 characters lie outside that
// range and pass unchanged.
inline char lower_ascii(char c)
{
	return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline char upper_ascii(char c)
{
	return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// memcmp promises just the sign of its result; this reduces it to -1, 0 or 1.
int clamp_cmp(int r)
{
	return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// Compares at most limit bytes, ignoring ASCII case. If the common part is equal, the shorter text
// sorts first, with both lengths cut to limit beforehand: "AB" against "abc" gives -1 without a
// limit, but 0 with a limit of 2.
int icompare(const char* a, size_t aLen, const char* b, size_t bLen, size_t limit)
{
	size_t n = std::min({aLen, bLen, limit});
	for (size_t i = 0; i < n; i++) {
		// The bytes are compared unsigned so that those from 0x80 up sort after ASCII, as memcmp
		// does in the case-sensitive version.
		unsigned char ca = static_cast<unsigned char>(lower_ascii(a[i]));
		unsigned char cb = static_cast<unsigned char>(lower_ascii(b[i]));
		if (ca != cb)
			return ca < cb ? -1 : 1;
	}
	size_t la = std::min(aLen, limit), lb = std::min(bLen, limit);
	if (la == lb)
		return 0;
	return la < lb ? -1 : 1;
}

int compare(const char* a, size_t aLen, const char* b, size_t bLen, size_t limit)
{
	// Bytes past the shorter text are not read; the lengths decide if the rest is equal. SIZE_MAX
	// as limit means the whole text.
	size_t n = std::min({aLen, bLen, limit});
	int r = n ? std::memcmp(a, b, n) : 0;
	if (r != 0)
		return clamp_cmp(r);
	size_t la = std::min(aLen, limit), lb = std::min(bLen, limit);
	if (la == lb)
		return 0;
	return la < lb ? -1 : 1;
}

inline const char* safe(const char* text)
{
	return text ? text : "";
}

} // namespace

BString::BString() {}

BString::BString(const char* text) : fText(safe(text)) {}

BString::BString(const char* text, int32 maxLength)
{
	SetTo(text, maxLength);
}

BString::BString(const BString& other) : fText(other.fText) {}

// The source stays usable, but its contents are unspecified after the move.
BString::BString(BString&& other) noexcept : fText(std::move(other.fText)) {}

BString::BString(const std::string& text) : fText(text) {}

BString::~BString() {}

BString& BString::operator=(const BString& other)
{
	if (this != &other)
		fText = other.fText;
	return *this;
}

BString& BString::operator=(BString&& other) noexcept
{
	if (this != &other)
		fText = std::move(other.fText);
	return *this;
}

BString& BString::operator=(const char* text)
{
	fText = safe(text);
	return *this;
}

BString& BString::operator=(char c)
{
	fText.assign(1, c);
	return *this;
}

BString& BString::SetTo(const char* text)
{
	fText = safe(text);
	return *this;
}

// A negative maximum takes the whole text.
BString& BString::SetTo(const char* text, int32 maxLength)
{
	text = safe(text);
	if (maxLength < 0)
		fText = text;
	else
		fText.assign(text, strnlen(text, static_cast<size_t>(maxLength)));
	return *this;
}

BString& BString::operator+=(const BString& other)
{
	fText += other.fText;
	return *this;
}

BString& BString::operator+=(const char* text)
{
	fText += safe(text);
	return *this;
}

BString& BString::operator+=(char c)
{
	fText += c;
	return *this;
}

BString& BString::Append(const BString& other)
{
	return *this += other;
}

BString& BString::Append(const char* text)
{
	return *this += text;
}

BString& BString::Append(const char* text, int32 count)
{
	text = safe(text);
	// As in SetTo, a negative count means the whole text; the variant for a repeated character
	// adds nothing in that case.
	if (count < 0)
		return *this += text;
	fText.append(text, strnlen(text, static_cast<size_t>(count)));
	return *this;
}

BString& BString::Append(char c, int32 count)
{
	if (count > 0)
		fText.append(static_cast<size_t>(count), c);
	return *this;
}

BString& BString::Prepend(const char* text)
{
	fText.insert(0, safe(text));
	return *this;
}

BString& BString::Insert(const char* text, int32 position)
{
	// A position outside the string is moved to the nearer end, so "x" inserted at 99 into "abc"
	// gives "abcx".
	if (position < 0)
		position = 0;
	if (position > Length())
		position = Length();
	fText.insert(static_cast<size_t>(position), safe(text));
	return *this;
}

BString& BString::Truncate(int32 newLength)
{
	if (newLength < 0)
		newLength = 0;
	// This can only shorten; a larger length would otherwise pad the string with zero bytes.
	if (newLength < Length())
		fText.resize(static_cast<size_t>(newLength));
	return *this;
}

BString& BString::Remove(int32 from, int32 length)
{
	if (from < 0 || length <= 0 || from >= Length())
		return *this;
	// erase stops at the end of the string, so a length that runs past it is harmless.
	fText.erase(static_cast<size_t>(from), static_cast<size_t>(length));
	return *this;
}

BString& BString::RemoveAll(const char* text)
{
	return ReplaceAll(text, "");
}

BString& BString::CopyInto(BString& target, int32 from, int32 count) const
{
	if (&target == this) {
		// With the string as its own target, the range is read from a copy. The inner call sees
		// two different objects, so it does not recurse again.
		BString copy(*this);
		return copy.CopyInto(target, from, count);
	}
	if (from < 0 || count <= 0 || from >= Length()) {
		// A range that selects nothing empties the target, unlike the char* variant, which leaves
		// it untouched.
		target.fText.clear();
		return target;
	}
	target.fText = fText.substr(static_cast<size_t>(from), static_cast<size_t>(count));
	return target;
}

void BString::CopyInto(char* target, int32 from, int32 count) const
{
	if (!target || from < 0 || count <= 0 || from >= Length())
		return;
	// Copies what is left after from at most: from 3 with a count of 10 in a string of 5 bytes
	// copies 2. No terminator is added, so the caller must do that and provide room for it.
	size_t n = std::min(static_cast<size_t>(count), fText.size() - static_cast<size_t>(from));
	std::memcpy(target, fText.data() + from, n);
}

int32 BString::FindFirst(const BString& text) const
{
	return FindFirst(text.String(), 0);
}

int32 BString::FindFirst(const char* text) const
{
	return FindFirst(text, 0);
}

int32 BString::FindFirst(const BString& text, int32 fromOffset) const
{
	return FindFirst(text.String(), fromOffset);
}

int32 BString::FindFirst(const char* text, int32 fromOffset) const
{
	// An offset equal to the length is allowed, because an empty text matches there.
	if (!text || fromOffset < 0 || fromOffset > Length())
		return B_ERROR;
	size_t pos = fText.find(text, static_cast<size_t>(fromOffset));
	return pos == std::string::npos ? B_ERROR : static_cast<int32>(pos);
}

int32 BString::FindFirst(char c) const
{
	return FindFirst(c, 0);
}

int32 BString::FindFirst(char c, int32 fromOffset) const
{
	// Here an offset equal to the length is refused, as no character stands there.
	if (fromOffset < 0 || fromOffset >= Length())
		return B_ERROR;
	size_t pos = fText.find(c, static_cast<size_t>(fromOffset));
	return pos == std::string::npos ? B_ERROR : static_cast<int32>(pos);
}

int32 BString::FindLast(const BString& text) const
{
	return FindLast(text.String());
}

int32 BString::FindLast(const char* text) const
{
	if (!text)
		return B_ERROR;
	size_t pos = fText.rfind(text);
	return pos == std::string::npos ? B_ERROR : static_cast<int32>(pos);
}

// Finds the last match that ends at or before beforeOffset.
int32 BString::FindLast(const char* text, int32 beforeOffset) const
{
	if (!text || beforeOffset < 0)
		return B_ERROR;
	size_t len = std::strlen(text);
	// Too little room for the text before the offset; the subtraction below would wrap around.
	if (static_cast<size_t>(beforeOffset) < len)
		return B_ERROR;
	// rfind limits where a match starts, hence the subtraction. In "abcabc", looking for "bc"
	// before 5 allows starts up to 3 and finds 1; before 6 it allows 4 and finds 4.
	size_t pos = fText.rfind(text, static_cast<size_t>(beforeOffset) - len);
	return pos == std::string::npos ? B_ERROR : static_cast<int32>(pos);
}

int32 BString::FindLast(char c) const
{
	size_t pos = fText.rfind(c);
	return pos == std::string::npos ? B_ERROR : static_cast<int32>(pos);
}

int32 BString::IFindFirst(const BString& text) const
{
	return IFindFirst(text.String(), 0);
}

int32 BString::IFindFirst(const char* text) const
{
	return IFindFirst(text, 0);
}

int32 BString::IFindFirst(const char* text, int32 fromOffset) const
{
	if (!text || fromOffset < 0 || fromOffset > Length())
		return B_ERROR;
	size_t len = std::strlen(text);
	// An empty text matches at once. Handled here because std::search at the end of the string
	// would return end(), which is read below as no match.
	if (len == 0)
		return fromOffset;
	auto it = std::search(fText.begin() + fromOffset, fText.end(), text, text + len,
	                      [](char a, char b) { return lower_ascii(a) == lower_ascii(b); });
	return it == fText.end() ? B_ERROR : static_cast<int32>(it - fText.begin());
}

int BString::Compare(const BString& other) const
{
	return compare(fText.data(), fText.size(), other.fText.data(), other.fText.size(), SIZE_MAX);
}

int BString::Compare(const char* text) const
{
	text = safe(text);
	return compare(fText.data(), fText.size(), text, std::strlen(text), SIZE_MAX);
}

int BString::Compare(const BString& other, int32 length) const
{
	// Comparing no bytes counts as equal, and a negative length would turn into a huge limit in
	// the cast.
	if (length <= 0)
		return 0;
	return compare(fText.data(), fText.size(), other.fText.data(), other.fText.size(),
	               static_cast<size_t>(length));
}

int BString::Compare(const char* text, int32 length) const
{
	if (length <= 0)
		return 0;
	text = safe(text);
	return compare(fText.data(), fText.size(), text, std::strlen(text),
	               static_cast<size_t>(length));
}

int BString::ICompare(const BString& other) const
{
	return icompare(fText.data(), fText.size(), other.fText.data(), other.fText.size(), SIZE_MAX);
}

int BString::ICompare(const char* text) const
{
	text = safe(text);
	return icompare(fText.data(), fText.size(), text, std::strlen(text), SIZE_MAX);
}

int BString::ICompare(const BString& other, int32 length) const
{
	if (length <= 0)
		return 0;
	return icompare(fText.data(), fText.size(), other.fText.data(), other.fText.size(),
	                static_cast<size_t>(length));
}

int BString::ICompare(const char* text, int32 length) const
{
	if (length <= 0)
		return 0;
	text = safe(text);
	return icompare(fText.data(), fText.size(), text, std::strlen(text),
	                static_cast<size_t>(length));
}

// Builds the result in a second string, in one pass from left to right. Replaced text is not
// searched again, so "a" to "aa" ends, and matches do not overlap: "aa" to "b" turns "aaa" into
// "ba".
BString& BString::ReplaceAll(const char* from, const char* to)
{
	// An empty pattern would match at the same place without end.
	if (!from || !*from)
		return *this;
	to = safe(to);
	size_t fromLen = std::strlen(from), toLen = std::strlen(to);
	std::string result;
	result.reserve(fText.size());
	size_t pos = 0;
	for (;;) {
		size_t hit = fText.find(from, pos, fromLen);
		if (hit == std::string::npos)
			break;
		result.append(fText, pos, hit - pos);
		result.append(to, toLen);
		pos = hit + fromLen;
	}
	// Adds what follows the last match, or the whole string if there was none.
	result.append(fText, pos, std::string::npos);
	// fText is unchanged up to this point, so from and to may point into it.
	fText.swap(result);
	return *this;
}

BString& BString::ReplaceAll(char from, char to)
{
	std::replace(fText.begin(), fText.end(), from, to);
	return *this;
}

BString& BString::ReplaceFirst(const char* from, const char* to)
{
	if (!from || !*from)
		return *this;
	size_t hit = fText.find(from);
	// Without a match the string is left as it is.
	if (hit != std::string::npos)
		fText.replace(hit, std::strlen(from), safe(to));
	return *this;
}

BString& BString::ToLower()
{
	for (char& c : fText)
		c = lower_ascii(c);
	return *this;
}

BString& BString::ToUpper()
{
	for (char& c : fText)
		c = upper_ascii(c);
	return *this;
}

char BString::operator[](int32 index) const
{
	return ByteAt(index);
}

char& BString::operator[](int32 index)
{
	// Takes the place of a character that doesn't exist. It is shared by all strings and set back
	// to 0 on each bad index, so a write through it is lost and changes no string.
	static char sink;
	if (index < 0 || index >= Length()) {
		sink = 0;
		return sink;
	}
	return fText[static_cast<size_t>(index)];
}

char BString::ByteAt(int32 index) const
{
	if (index < 0 || index >= Length())
		return 0;
	return fText[static_cast<size_t>(index)];
}

bool BString::operator<(const BString& other) const
{
	return Compare(other) < 0;
}
bool BString::operator<=(const BString& other) const
{
	return Compare(other) <= 0;
}
bool BString::operator>(const BString& other) const
{
	return Compare(other) > 0;
}
bool BString::operator>=(const BString& other) const
{
	return Compare(other) >= 0;
}
bool BString::operator==(const BString& other) const
{
	// Equality compares the full stored bytes, including any zero bytes.
	return fText == other.fText;
}
bool BString::operator!=(const BString& other) const
{
	return fText != other.fText;
}
bool BString::operator==(const char* text) const
{
	return fText == safe(text);
}
bool BString::operator!=(const char* text) const
{
	return fText != safe(text);
}

BString& BString::operator<<(const char* text)
{
	return *this += text;
}
BString& BString::operator<<(const BString& other)
{
	return *this += other;
}
BString& BString::operator<<(char c)
{
	return *this += c;
}

BString& BString::operator<<(int32 value)
{
	fText += std::to_string(value);
	return *this;
}

BString& BString::operator<<(uint32 value)
{
	fText += std::to_string(value);
	return *this;
}

BString& BString::operator<<(int64 value)
{
	fText += std::to_string(value);
	return *this;
}

BString& BString::operator<<(uint64 value)
{
	fText += std::to_string(value);
	return *this;
}

BString& BString::operator<<(float value)
{
	char buffer[64];
	// Two decimals are fixed: 3.14159f adds "3.14". The largest float needs 39 digits before the
	// point, which fits the buffer.
	std::snprintf(buffer, sizeof(buffer), "%.2f", value);
	fText += buffer;
	return *this;
}
