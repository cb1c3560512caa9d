// BString: a UTF-8 byte string. Every length, index and comparison counts
// bytes.
#ifndef _B_STRING_H
#define _B_STRING_H

#include <SupportDefs.h>

#include <string>

// Holds a byte string in one std::string and gives it a BeOS-style interface for building,
// searching, comparing and editing. Length and IsEmpty are read from that string on each call, so
// there is no second count to keep in step. Many editing calls return a BString reference, which
// lets them be chained.
class BString {
public:
	BString();
	BString(const char* text);
	BString(const char* text, int32 maxLength);
	BString(const BString& other);
	// Being noexcept lets std::vector move its strings when it grows instead of copying them.
	BString(BString&& other) noexcept;
	BString(const std::string& text);
	virtual ~BString();

	BString& operator=(const BString& other);
	BString& operator=(BString&& other) noexcept;
	BString& operator=(const char* text);
	BString& operator=(char c);

	BString& SetTo(const char* text);
	BString& SetTo(const char* text, int32 maxLength);

	// The pointer leads into fText, so a later change to the string, or its destruction, can leave
	// it dangling. A C function reading it stops at the first zero byte, even where Length counts
	// further.
	const char* String() const { return fText.c_str(); }
	// Counts bytes, not characters: "é" in UTF-8 gives 2. A size above 2147483647 does not fit the
	// int32.
	int32 Length() const { return static_cast<int32>(fText.size()); }
	bool IsEmpty() const { return fText.empty(); }

	BString& operator+=(const BString& other);
	BString& operator+=(const char* text);
	BString& operator+=(char c);
	BString& Append(const BString& other);
	BString& Append(const char* text);
	BString& Append(const char* text, int32 count);
	BString& Append(char c, int32 count);
	BString& Prepend(const char* text);
	BString& Insert(const char* text, int32 position);

	BString& Truncate(int32 newLength);
	BString& Remove(int32 from, int32 length);
	BString& RemoveAll(const char* text);

	// Copies count bytes from position from into target (replacing its text).
	BString& CopyInto(BString& target, int32 from, int32 count) const;
	// The target carries no size, so the caller must make sure it has room.
	void CopyInto(char* target, int32 from, int32 count) const;

	// Positions are byte offsets; B_ERROR (-1) when not found.
	int32 FindFirst(const BString& text) const;
	int32 FindFirst(const char* text) const;
	int32 FindFirst(const BString& text, int32 fromOffset) const;
	int32 FindFirst(const char* text, int32 fromOffset) const;
	// Compare the result with 0 rather than testing its truth: a match at the start gives 0, while
	// B_ERROR is nonzero.
	int32 FindFirst(char c) const;
	int32 FindFirst(char c, int32 fromOffset) const;
	int32 FindLast(const BString& text) const;
	int32 FindLast(const char* text) const;
	int32 FindLast(const char* text, int32 beforeOffset) const;
	int32 FindLast(char c) const;
	int32 IFindFirst(const BString& text) const;
	int32 IFindFirst(const char* text) const;
	int32 IFindFirst(const char* text, int32 fromOffset) const;

	// strcmp-like results; ICompare ignores ASCII case.
	int Compare(const BString& other) const;
	int Compare(const char* text) const;
	int Compare(const BString& other, int32 length) const;
	int Compare(const char* text, int32 length) const;
	int ICompare(const BString& other) const;
	int ICompare(const char* text) const;
	int ICompare(const BString& other, int32 length) const;
	int ICompare(const char* text, int32 length) const;

	BString& ReplaceAll(const char* from, const char* to);
	BString& ReplaceAll(char from, char to);
	BString& ReplaceFirst(const char* from, const char* to);
	BString& ToLower();
	BString& ToUpper();

	char operator[](int32 index) const;
	// Chosen for any non-const string, even for a plain read. The reference must not be kept
	// across calls that change the text.
	char& operator[](int32 index);
	char ByteAt(int32 index) const;

	bool operator<(const BString& other) const;
	bool operator<=(const BString& other) const;
	bool operator>(const BString& other) const;
	bool operator>=(const BString& other) const;
	bool operator==(const BString& other) const;
	bool operator!=(const BString& other) const;
	bool operator==(const char* text) const;
	bool operator!=(const char* text) const;

	BString& operator<<(const char* text);
	BString& operator<<(const BString& other);
	BString& operator<<(char c);
	BString& operator<<(int32 value);
	BString& operator<<(uint32 value);
	BString& operator<<(int64 value);
	BString& operator<<(uint64 value);
	// A double argument is ambiguous among the numeric overloads, so write 1.5f or cast.
	BString& operator<<(float value);

	// Returns a reference, not a copy, so it must not outlive this object.
	const std::string& StdString() const { return fText; }

protected:
	std::string fText;
};

#endif
