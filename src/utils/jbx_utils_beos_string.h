// YString: the program's text value, a BString with text operations.
#ifndef JBX_UTILS_BEOS_STRING_H
#define JBX_UTILS_BEOS_STRING_H

#include <String.h>

#include <iosfwd>

class YString : public BString {
public:
	YString();
	YString(const char* text);
	YString(const YString& other);
	YString(YString&& other) noexcept;
	YString(BString other);
	// Decimal text of value, padded with leading zeros to width digits when
	// width is positive.
	YString(int value, int width);
	virtual ~YString();

	YString& operator=(const YString& other);
	YString& operator=(YString&& other) noexcept;
	YString& operator=(const char* text);
	YString& operator=(const BString& other);

	YString& SetDouble(double value);
	YString Lower() const;
	YString Upper() const;
	YString RemoveSpace() const;
	YString& ToRemoveSpace();
	YString Encoded(uint32 encoding) const;
	YString ASCII() const;

	YString& operator<<(int value);
	YString& Append(int value);
	YString& operator<<(const YString& other);
	YString& operator<<(const char* text);
	using BString::Append;

	bool operator==(const char* text) const;
	bool operator!=(const char* text) const;
	bool operator==(const BString& other) const { return BString::operator==(other); }
	bool operator!=(const BString& other) const { return BString::operator!=(other); }

	YString& Replace(const char* from, const char* to, bool all);

	friend std::istream& operator>>(std::istream& in, YString& text);
};

YString operator+(const YString& a, const YString& b);
YString operator+(const YString& a, const char* b);
YString operator+(const char* a, const YString& b);

std::ostream& operator<<(std::ostream& out, const YString& text);
// Appends one line (without its newline) to text; sets end-of-input when the
// input ends before a newline.
std::istream& operator>>(std::istream& in, YString& text);

#endif
