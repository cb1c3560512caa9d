/*
 * Converts UTF-8 text to another encoding through iconv, one character at a time. sequence_length
 * cuts the next character from the input, iconv translates it into a small buffer, and the result
 * is copied out only if it fits whole. Going character by character lets the function substitute
 * what can't be converted and report exactly how much input it used.
 */
#include <UTF8.h>

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace {

// Gives null for an encoding that is not listed, which the caller turns into B_BAD_VALUE.
const char* iconv_name(uint32 encoding)
{
	switch (encoding) {
		case B_ISO1_CONVERSION:
			return "ISO-8859-1";
		case B_ISO2_CONVERSION:
			return "ISO-8859-2";
		case B_ISO3_CONVERSION:
			return "ISO-8859-3";
		case B_ISO4_CONVERSION:
			return "ISO-8859-4";
		case B_ISO5_CONVERSION:
			return "ISO-8859-5";
		case B_ISO6_CONVERSION:
			return "ISO-8859-6";
		case B_ISO7_CONVERSION:
			return "ISO-8859-7";
		case B_ISO8_CONVERSION:
			return "ISO-8859-8";
		case B_ISO9_CONVERSION:
			return "ISO-8859-9";
		case B_ISO10_CONVERSION:
			return "ISO-8859-10";
		case B_MAC_ROMAN_CONVERSION:
			return "MACINTOSH";
		case B_SJIS_CONVERSION:
			return "SHIFT_JIS";
		case B_EUC_CONVERSION:
			return "EUC-JP";
		case B_JIS_CONVERSION:
			return "ISO-2022-JP";
		case B_MS_WINDOWS_CONVERSION:
			return "WINDOWS-1252";
		// Characters beyond U+FFFF have no UCS-2 form and fail in iconv, whereas the UTF-16 case
		// writes them as surrogate pairs.
		case B_UNICODE_CONVERSION:
			return "UCS-2BE";
		case B_KOI8R_CONVERSION:
			return "KOI8-R";
		case B_MS_WINDOWS_1251_CONVERSION:
			return "WINDOWS-1251";
		case B_MS_DOS_866_CONVERSION:
			return "CP866";
		case B_MS_DOS_CONVERSION:
			return "CP437";
		case B_EUC_KR_CONVERSION:
			return "EUC-KR";
		case B_ISO13_CONVERSION:
			return "ISO-8859-13";
		case B_ISO14_CONVERSION:
			return "ISO-8859-14";
		case B_ISO15_CONVERSION:
			return "ISO-8859-15";
		case B_BIG5_CONVERSION:
			return "BIG5";
		case B_GBK_CONVERSION:
			return "GBK";
		case B_UTF16_CONVERSION:
			return "UTF-16BE";
		case B_MS_WINDOWS_1250_CONVERSION:
			return "WINDOWS-1250";
		default:
			return nullptr;
	}
}

// Owns one iconv descriptor.
class Iconv {
public:
	explicit Iconv(const char* to) : fHandle(iconv_open(to, "UTF-8")) {}
	~Iconv()
	{
		if (Valid())
			iconv_close(fHandle);
	}
	// A copy would close the same descriptor twice.
	Iconv(const Iconv&) = delete;
	Iconv& operator=(const Iconv&) = delete;
	// iconv_open reports failure as -1 cast to iconv_t, not as null.
	bool Valid() const { return fHandle != reinterpret_cast<iconv_t>(-1); }
	iconv_t Get() const { return fHandle; }

private:
	iconv_t fHandle;
};

// Length of the UTF-8 sequence starting at s (at most left bytes), or 0 when
// it is not a valid sequence.
int32 sequence_length(const unsigned char* s, int32 left)
{
	unsigned char c = s[0];
	int32 n;
	// The first byte gives the length. 0xc0 and 0xc1 are refused because they could only begin
	// overlong forms, and bytes above 0xf4 because they would pass U+10FFFF.
	if (c < 0x80)
		return 1;
	else if ((c & 0xe0) == 0xc0 && c >= 0xc2)
		n = 2;
	else if ((c & 0xf0) == 0xe0)
		n = 3;
	else if ((c & 0xf8) == 0xf0 && c <= 0xf4)
		n = 4;
	else
		return 0;
	// A sequence cut off by the end of the input counts as invalid, and this test keeps the loop
	// below inside the buffer.
	if (n > left)
		return 0;
	for (int32 i = 1; i < n; i++)
		if ((s[i] & 0xc0) != 0x80)
			return 0;
	return n;
}

} // namespace

// Both lengths work in two directions: on entry they give the input size and output room, on
// return the bytes used and written. B_OK therefore doesn't mean that all input was converted; a
// caller can go on from src plus the returned srcLength.
status_t convert_from_utf8(uint32 srcEncoding, const char* src, int32* srcLength, char* dst,
                           int32* dstLength, int32* state, char substitute)
{
	(void)state;
	if (!src || !srcLength || !dst || !dstLength || *srcLength < 0 || *dstLength < 0)
		return B_BAD_VALUE;
	const char* name = iconv_name(srcEncoding);
	if (!name)
		return B_BAD_VALUE;
	Iconv converter(name);
	if (!converter.Valid())
		return B_ERROR;

	const unsigned char* in = reinterpret_cast<const unsigned char*>(src);
	int32 inLeft = *srcLength;
	int32 outRoom = *dstLength;
	int32 used = 0, written = 0;
	while (used < inLeft) {
		int32 n = sequence_length(in + used, inLeft - used);
		if (n == 0) {
			// An invalid byte stands for one missing character.
			if (written >= outRoom)
				break;
			dst[written++] = substitute;
			// Only one byte is skipped, so a valid character right after a bad byte is still
			// found.
			used++;
			continue;
		}
		char buffer[16];
		char* inPtr = const_cast<char*>(reinterpret_cast<const char*>(in + used));
		size_t inBytes = static_cast<size_t>(n);
		char* outPtr = buffer;
		size_t outBytes = sizeof(buffer);
		size_t result = iconv(converter.Get(), &inPtr, &inBytes, &outPtr, &outBytes);
		int32 produced = static_cast<int32>(sizeof(buffer) - outBytes);
		// The sequence was well formed by the test above but iconv refused it, for instance
		// because the target has no such character. The whole sequence yields one substitute.
		if (result == static_cast<size_t>(-1)) {
			// Returns the descriptor to its initial state so that the failure doesn't affect the
			// next character.
			iconv(converter.Get(), nullptr, nullptr, nullptr, nullptr);
			buffer[0] = substitute;
			produced = 1;
		}
		// Stops before a character that would not fit whole. Two 2-byte characters going to UTF-16
		// with room for 3 bytes: the first is written, then 2 + 2 > 3 ends the loop with 2 bytes
		// used and 2 written.
		if (written + produced > outRoom)
			break;
		std::memcpy(dst + written, buffer, static_cast<size_t>(produced));
		written += produced;
		used += n;
	}
	*srcLength = used;
	*dstLength = written;
	return B_OK;
}
