// Conversion from UTF-8 into other character encodings.
#ifndef _UTF8_H
#define _UTF8_H

#include <SupportDefs.h>

// The byte that stands for a character the target encoding lacks.
enum { B_SUBSTITUTE = 0x1a };

enum {
	B_ISO1_CONVERSION,
	B_ISO2_CONVERSION,
	B_ISO3_CONVERSION,
	B_ISO4_CONVERSION,
	B_ISO5_CONVERSION,
	B_ISO6_CONVERSION,
	B_ISO7_CONVERSION,
	B_ISO8_CONVERSION,
	B_ISO9_CONVERSION,
	B_ISO10_CONVERSION,
	B_MAC_ROMAN_CONVERSION,
	B_SJIS_CONVERSION,
	B_EUC_CONVERSION,
	B_JIS_CONVERSION,
	B_MS_WINDOWS_CONVERSION,
	B_UNICODE_CONVERSION,
	B_KOI8R_CONVERSION,
	B_MS_WINDOWS_1251_CONVERSION,
	B_MS_DOS_866_CONVERSION,
	B_MS_DOS_CONVERSION,
	B_EUC_KR_CONVERSION,
	B_ISO13_CONVERSION,
	B_ISO14_CONVERSION,
	B_ISO15_CONVERSION,
	B_BIG5_CONVERSION,
	B_GBK_CONVERSION,
	B_UTF16_CONVERSION,
	B_MS_WINDOWS_1250_CONVERSION
};

// Converts *srcLength bytes of UTF-8 from src into dst (room for *dstLength
// bytes). On return *srcLength holds the bytes consumed and *dstLength the
// bytes written. Characters the target lacks, and invalid UTF-8 bytes, become
// substitute. Stops early (B_OK) when dst is full on a character boundary.
status_t convert_from_utf8(uint32 srcEncoding, const char* src, int32* srcLength, char* dst,
                           int32* dstLength, int32* state, char substitute = B_SUBSTITUTE);

#endif
