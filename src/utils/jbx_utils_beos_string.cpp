/*
 * Builds text operations on BString by working directly on the inherited fText, used here as a
 * std::string. Lower, Upper and RemoveSpace change a copy and leave the object alone, while
 * ToRemoveSpace, Replace and the appending operators change the object and return it for chaining.
 * Encoding goes through the platform's UTF-8 converter.
 */
#include "jbx_utils_beos_string.h"

#include <UTF8.h>

#include <cstdio>
#include <cstring>
#include <istream>
#include <ostream>
#include <vector>

YString::YString() {}

YString::YString(const char* text) : BString(text) {}

YString::YString(const YString& other) : BString(other) {}

YString::YString(YString&& other) noexcept : BString(std::move(other)) {}

YString::YString(BString other) : BString(std::move(other)) {}

YString::YString(int value, int width)
{
	char buffer[32];
	if (width <= 0) {
		std::snprintf(buffer, sizeof(buffer), "%d", value);
		fText = buffer;
		return;
	}
	std::snprintf(buffer, sizeof(buffer), "%d", value);
	std::string digits = buffer;
	std::string sign;
	// The sign is set aside so that the zeros go between it and the digits, and width counts
	// digits only: -5 with width 3 gives "-005", 1234 with width 2 stays "1234".
	if (!digits.empty() && digits[0] == '-') {
		sign = "-";
		digits.erase(0, 1);
	}
	if (static_cast<int>(digits.size()) < width)
		digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
	fText = sign + digits;
}

YString::~YString() {}

YString& YString::operator=(const YString& other)
{
	BString::operator=(other);
	return *this;
}

YString& YString::operator=(YString&& other) noexcept
{
	BString::operator=(std::move(other));
	return *this;
}

YString& YString::operator=(const char* text)
{
	BString::operator=(text);
	return *this;
}

YString& YString::operator=(const BString& other)
{
	BString::operator=(other);
	return *this;
}

YString& YString::SetDouble(double value)
{
	// The largest double has 309 digits before the point and %f adds six decimals, so 512 bytes
	// hold any value.
	char buffer[512];
	std::snprintf(buffer, sizeof(buffer), "%f", value);
	fText = buffer;
	return *this;
}

YString YString::Lower() const
{
	YString copy(*this);
	copy.ToLower();
	return copy;
}

YString YString::Upper() const
{
	YString copy(*this);
	copy.ToUpper();
	return copy;
}

YString YString::RemoveSpace() const
{
	YString copy(*this);
	copy.ToRemoveSpace();
	return copy;
}

YString& YString::ToRemoveSpace()
{
	// Only spaces and tabs at the two ends go; inner ones and line breaks stay.
	size_t first = fText.find_first_not_of(" \t");
	if (first == std::string::npos) {
		fText.clear();
		return *this;
	}
	size_t last = fText.find_last_not_of(" \t");
	fText = fText.substr(first, last - first + 1);
	return *this;
}

YString YString::Encoded(uint32 encoding) const
{
	if (fText.empty())
		return YString();
	int32 srcLength = Length();
	int32 dstLength = srcLength * 2 + 1;
	std::vector<char> out(static_cast<size_t>(dstLength) + 1, 0);
	int32 state = 0;
	if (convert_from_utf8(encoding, fText.data(), &srcLength, out.data(), &dstLength, &state,
	                      B_SUBSTITUTE) != B_OK)
		return YString();
	// The converter has set dstLength to the number of bytes written, so the result is taken by
	// length and not up to a zero byte. An empty result can mean empty input or a failed
	// conversion.
	YString result;
	result.fText.assign(out.data(), static_cast<size_t>(dstLength));
	return result;
}

YString YString::ASCII() const
{
	YString result = Encoded(B_ISO1_CONVERSION);
	// Clearing the top bit does not look for a similar letter: 0xE9 (e acute) becomes 0x69, "i".
	for (char& c : result.fText)
		c = static_cast<char>(static_cast<unsigned char>(c) & 0x7f);
	return result;
}

YString& YString::operator<<(int value)
{
	char buffer[32];
	std::snprintf(buffer, sizeof(buffer), "%d", value);
	fText += buffer;
	return *this;
}

YString& YString::Append(int value)
{
	return *this << value;
}

YString& YString::operator<<(const YString& other)
{
	fText += other.fText;
	return *this;
}

YString& YString::operator<<(const char* text)
{
	BString::operator+=(text);
	return *this;
}

bool YString::operator==(const char* text) const
{
	// A null text counts as empty.
	return fText == (text ? text : "");
}

bool YString::operator!=(const char* text) const
{
	return !(*this == text);
}

YString& YString::Replace(const char* from, const char* to, bool all)
{
	if (all)
		ReplaceAll(from, to);
	else
		ReplaceFirst(from, to);
	return *this;
}

YString operator+(const YString& a, const YString& b)
{
	YString result(a);
	result += b;
	return result;
}

YString operator+(const YString& a, const char* b)
{
	YString result(a);
	result += b;
	return result;
}

YString operator+(const char* a, const YString& b)
{
	YString result(a);
	result += b;
	return result;
}

std::ostream& operator<<(std::ostream& out, const YString& text)
{
	out.write(text.String(), text.Length());
	return out;
}

std::istream& operator>>(std::istream& in, YString& text)
{
	// Returning here keeps getline from setting the fail state on a stream already at its end.
	if (in.eof())
		return in;
	std::string line;
	std::getline(in, line);
	text.fText.append(line);
	return in;
}
