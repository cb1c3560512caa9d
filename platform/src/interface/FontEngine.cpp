/*
 * Finds font files, opens them with FreeType and turns text into cached glyphs, advances and font
 * heights. Layout, Advances and GetHeight take fLock, let _FaceFor choose a face and a 26.6 size
 * key, and then read or fill the caches. The first request loads six face slots through
 * fontconfig, with fixed paths as a second choice. The underscore methods take no lock themselves,
 * so their callers must hold it. Sizes are set on a face just before a glyph is rendered, because
 * one FreeType face serves many sizes.
 */
#include "FontEngine.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace font_engine {

namespace {

const uint32 kReplacement = 0xFFFD;
// Largest size key, 64000. It must stay below 2^24 to fit its field in the glyph cache key.
const int32 kMaxSizeKey = 1000 * 64;

struct FreeTypeLibraryDeleter {
	void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FreeTypeFaceDeleter {
	void operator()(FT_Face face) const { FT_Done_Face(face); }
};
struct FcPatternDeleter {
	void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FcConfigDeleter {
	void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};

// FT_Library and FT_Face are pointer typedefs, so unique_ptr needs the type they point to.
typedef std::unique_ptr<std::remove_pointer<FT_Library>::type, FreeTypeLibraryDeleter>
    FreeTypeLibrary;
typedef std::unique_ptr<std::remove_pointer<FT_Face>::type, FreeTypeFaceDeleter> FreeTypeFace;
typedef std::unique_ptr<FcPattern, FcPatternDeleter> FontPattern;
typedef std::unique_ptr<FcConfig, FcConfigDeleter> FontConfig;

struct FaceWish {
	const char* family;
	bool bold;
	const char* fallbackPath;
};

// Slots: sans, sans bold, fixed, fixed bold, fallback, fallback bold.
const FaceWish kWishes[6] = {
    {"Liberation Sans", false, "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"},
    {"Liberation Sans", true, "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"},
    {"Liberation Mono", false, "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf"},
    {"Liberation Mono", true, "/usr/share/fonts/truetype/liberation2/LiberationMono-Bold.ttf"},
    {"DejaVu Sans", false, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
    {"DejaVu Sans", true, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
};

// Asks fontconfig for the closest font, which may belong to another family than the one wished
// for. The fixed path is tried when there is no configuration or no match, and an empty string
// means that it cannot be read either.
std::string MatchFile(FcConfig* config, const FaceWish& wish)
{
	if (config != nullptr) {
		FontPattern pattern(FcPatternCreate());
		if (pattern) {
			FcPatternAddString(pattern.get(), FC_FAMILY,
			                   reinterpret_cast<const FcChar8*>(wish.family));
			FcPatternAddInteger(pattern.get(), FC_WEIGHT,
			                    wish.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
			FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
			// Fontconfig expects both substitutions on the pattern before FcFontMatch; they apply
			// the configured rules and fill in missing properties.
			FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
			FcDefaultSubstitute(pattern.get());
			FcResult result;
			FontPattern match(FcFontMatch(config, pattern.get(), &result));
			// The string belongs to match, so it is copied into the returned std::string before
			// match is destroyed.
			FcChar8* file = nullptr;
			if (match && FcPatternGetString(match.get(), FC_FILE, 0, &file) == FcResultMatch &&
			    file != nullptr)
				return reinterpret_cast<const char*>(file);
		}
	}
	if (access(wish.fallbackPath, R_OK) == 0)
		return wish.fallbackPath;
	return "";
}

} // namespace

struct FontEngine::Library {
	FreeTypeLibrary library;
};

struct FontEngine::Face {
	FreeTypeFace face;
	std::string path;
	// Size last set on the FreeType face; -1 matches no real key, so the first _SetSize takes
	// effect.
	int32 sizeKey = -1;
	// Index in fFaces; its lowest bit tells bold from regular.
	int32 slot = 0;
};

// Collects six bits from each continuation byte. For E2 82 AC the value goes 0x2, 0x82, 0x20AC and
// the result is 3. Bad input uses up one byte, so the caller moves forward and tries again at the
// next one.
int32 DecodeUTF8(const char* text, int32 length, uint32* codePoint)
{
	const uint8* s = reinterpret_cast<const uint8*>(text);
	uint8 c = s[0];
	if (c < 0x80) {
		*codePoint = c;
		return 1;
	}
	int32 need;
	uint32 value;
	// Smallest code point that needs this many bytes. It rejects overlong forms: C0 80 decodes to
	// 0, which is below 0x80.
	uint32 minimum;
	if ((c & 0xE0) == 0xC0) {
		need = 1;
		value = c & 0x1F;
		minimum = 0x80;
	} else if ((c & 0xF0) == 0xE0) {
		need = 2;
		value = c & 0x0F;
		minimum = 0x800;
	} else if ((c & 0xF8) == 0xF0) {
		need = 3;
		value = c & 0x07;
		minimum = 0x10000;
	} else {
		*codePoint = kReplacement;
		return 1;
	}
	// Checked before the continuation bytes are read, so a cut sequence is not read past length.
	if (length < need + 1) {
		*codePoint = kReplacement;
		return 1;
	}
	for (int32 i = 1; i <= need; i++) {
		if ((s[i] & 0xC0) != 0x80) {
			*codePoint = kReplacement;
			return 1;
		}
		value = (value << 6) | (s[i] & 0x3F);
	}
	// Surrogates and values above 0x10FFFF are not valid characters either.
	if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
		*codePoint = kReplacement;
		return 1;
	}
	*codePoint = value;
	return need + 1;
}

FontEngine& FontEngine::Default()
{
	// Never destroyed: window threads may still draw text while the program
	// runs its exit handlers.
	static FontEngine* engine = new FontEngine;
	return *engine;
}

FontEngine::FontEngine() : fLibrary(new Library) {}

// Faces must be closed before the library, since FT_Done_FreeType also discards the faces that are
// still open.
FontEngine::~FontEngine()
{
	fGlyphs.clear();
	fFaces.clear();
}

void FontEngine::_LoadFaces()
{
	// Set before the work, so a failed start is not retried on later calls. fFaces then stays
	// empty, which is why lookups check its size.
	fLoaded = true;
	FT_Library library = nullptr;
	if (FT_Init_FreeType(&library) != 0) {
		printf("font: FreeType could not start\n");
		return;
	}
	fLibrary->library.reset(library);
	FontConfig config(FcInitLoadConfigAndFonts());
	for (int32 slot = 0; slot < 6; slot++) {
		std::unique_ptr<Face> face(new Face);
		face->slot = slot;
		face->path = MatchFile(config.get(), kWishes[slot]);
		FT_Face ftFace = nullptr;
		if (!face->path.empty() && FT_New_Face(library, face->path.c_str(), 0, &ftFace) == 0)
			face->face.reset(ftFace);
		else
			printf("font: no font file for %s%s\n", kWishes[slot].family,
			       kWishes[slot].bold ? " Bold" : "");
		// A slot is added even if no file opened, so that an index in fFaces stays equal to the
		// slot number.
		fFaces.push_back(std::move(face));
	}
}

// Picks the slot for family and boldness, then the fallback of the same boldness, and returns null
// if neither has an open face. The size key is set in all three cases.
FontEngine::Face* FontEngine::_FaceFor(const BFont& font, int32* sizeKey)
{
	if (!fLoaded)
		_LoadFaces();
	float size = font.Size();
	// Written as a negated test so that NaN also becomes 0.
	if (!(size > 0))
		size = 0;
	// Size in 1/64 pixel, rounded: 12.0 gives 768.
	int32 key = int32(std::lround(double(std::min(size, 1000.0f)) * 64.0));
	*sizeKey = std::max(0, std::min(key, kMaxSizeKey));
	bool bold = (font.Face() & B_BOLD_FACE) != 0;
	// Fixed bold gives 2 + 1 = 3, and its fallback below is 4 + 1 = 5.
	int32 slot = (font.Family() == B_FIXED_FAMILY ? 2 : 0) + (bold ? 1 : 0);
	if (slot < int32(fFaces.size()) && fFaces[slot]->face)
		return fFaces[slot].get();
	int32 fallback = 4 + (bold ? 1 : 0);
	if (fallback < int32(fFaces.size()) && fFaces[fallback]->face)
		return fFaces[fallback].get();
	return nullptr;
}

void FontEngine::_SetSize(Face* face, int32 sizeKey)
{
	if (face->sizeKey == sizeKey)
		return;
	// At 72 dpi one point is one pixel, so the key can be passed directly as the 26.6 character
	// size.
	FT_Set_Char_Size(face->face.get(), 0, std::max(sizeKey, 1), 72, 72);
	face->sizeKey = sizeKey;
}

// Returns the cached glyph or renders and stores it; the result is not null. A glyph that fails to
// load is cached too, empty and with advance 0, so it is not tried again.
const Glyph* FontEngine::_Glyph(Face* face, int32 sizeKey, uint32 codePoint)
{
	// Slot from bit 48, size key from bit 24, code point below. The slot is that of the requested
	// face, even when the image comes from the fallback.
	uint64 key = (uint64(face->slot) << 48) | (uint64(sizeKey) << 24) | codePoint;
	auto found = fGlyphs.find(key);
	if (found != fGlyphs.end())
		return found->second.get();

	std::unique_ptr<Glyph> glyph(new Glyph);
	Face* use = face;
	FT_UInt index = sizeKey > 0 ? FT_Get_Char_Index(face->face.get(), codePoint) : 0;
	// Control characters are left out here, so they do not turn into replacement characters.
	if (index == 0 && sizeKey > 0 && codePoint >= 0x20) {
		// Characters the face lacks come from the wide fallback face; what
		// no face has is drawn as the replacement character.
		int32 fallback = 4 + (face->slot & 1);
		// Slot 3, fixed bold, leads to slot 5. A face that is itself the fallback has no other to
		// ask.
		Face* other = fallback < int32(fFaces.size()) ? fFaces[fallback].get() : nullptr;
		if (other != nullptr && other->face && other != face) {
			index = FT_Get_Char_Index(other->face.get(), codePoint);
			if (index == 0)
				index = FT_Get_Char_Index(other->face.get(), kReplacement);
			if (index != 0)
				use = other;
		}
	}
	// A printable character that no face has still gets here with index 0, which draws the
	// missing-glyph shape of the original face.
	if (sizeKey > 0 && (codePoint >= 0x20 || index != 0)) {
		_SetSize(use, sizeKey);
		FT_Face ft = use->face.get();
		if (FT_Load_Glyph(ft, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) == 0 &&
		    FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_NORMAL) == 0) {
			FT_GlyphSlot slot = ft->glyph;
			glyph->advance = int32(slot->advance.x);
			const FT_Bitmap& bitmap = slot->bitmap;
			// A space has an empty bitmap and keeps just its advance.
			if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.width > 0 && bitmap.rows > 0) {
				glyph->left = slot->bitmap_left;
				glyph->top = slot->bitmap_top;
				glyph->width = int32(bitmap.width);
				glyph->height = int32(bitmap.rows);
				glyph->coverage.resize(size_t(glyph->width) * glyph->height);
				// Copied row by row because pitch, the distance between rows, can be larger than
				// the width.
				for (int32 y = 0; y < glyph->height; y++)
					memcpy(&glyph->coverage[size_t(y) * glyph->width],
					       bitmap.buffer + ptrdiff_t(y) * bitmap.pitch, size_t(glyph->width));
			}
		}
	}
	const Glyph* result = glyph.get();
	fGlyphs.emplace(key, std::move(glyph));
	return result;
}

// Adds up the advances, recording the pen before each glyph. A negative length means
// NUL-terminated text, and a NUL inside length ends it early. Null text or no usable face gives 0.
int64 FontEngine::Layout(const BFont& font, const char* text, int32 length,
                         std::vector<std::pair<const Glyph*, int64>>* glyphs)
{
	if (glyphs != nullptr)
		glyphs->clear();
	if (text == nullptr)
		return 0;
	if (length < 0)
		length = int32(strlen(text));
	std::lock_guard<std::mutex> lock(fLock);
	int32 sizeKey;
	Face* face = _FaceFor(font, &sizeKey);
	if (face == nullptr)
		return 0;
	int64 pen = 0;
	int32 offset = 0;
	while (offset < length && text[offset] != '\0') {
		uint32 codePoint;
		// The loop condition guarantees the one remaining byte that DecodeUTF8 needs.
		offset += DecodeUTF8(text + offset, length - offset, &codePoint);
		const Glyph* glyph = _Glyph(face, sizeKey, codePoint);
		if (glyphs != nullptr)
			glyphs->emplace_back(glyph, pen);
		pen += glyph->advance;
	}
	return pen;
}

void FontEngine::Advances(const BFont& font, const char* text, int32 length,
                          std::vector<std::pair<int32, int32>>* offsetAndAdvance)
{
	offsetAndAdvance->clear();
	if (text == nullptr)
		return;
	if (length < 0)
		length = int32(strlen(text));
	std::lock_guard<std::mutex> lock(fLock);
	int32 sizeKey;
	Face* face = _FaceFor(font, &sizeKey);
	int32 offset = 0;
	while (offset < length && text[offset] != '\0') {
		uint32 codePoint;
		int32 used = DecodeUTF8(text + offset, length - offset, &codePoint);
		// Without a face the offsets are still recorded, with advance 0.
		int32 advance = face != nullptr ? _Glyph(face, sizeKey, codePoint)->advance : 0;
		offsetAndAdvance->emplace_back(offset, advance);
		offset += used;
	}
}

void FontEngine::GetHeight(const BFont& font, font_height* height)
{
	std::lock_guard<std::mutex> lock(fLock);
	int32 sizeKey;
	Face* face = _FaceFor(font, &sizeKey);
	if (face == nullptr || sizeKey == 0) {
		*height = font_height{0, 0, 0};
		return;
	}
	// The key has no code point, so heights have a map of their own.
	uint64 key = (uint64(face->slot) << 32) | uint64(sizeKey);
	auto found = fHeights.find(key);
	if (found != fHeights.end()) {
		*height = found->second;
		return;
	}
	// From the design units, so that hinting does not round the sizes.
	FT_Face ft = face->face.get();
	// Pixels per design unit: key 768 with 2048 units per em gives 12 / 2048, so an ascender of
	// 1536 becomes 9.0.
	float scale = float(sizeKey) / 64.0f / float(ft->units_per_EM);
	font_height h;
	h.ascent = float(ft->ascender) * scale;
	// FreeType gives the descender as negative below the baseline; font_height wants it positive.
	h.descent = float(-ft->descender) * scale;
	// Whatever line height remains after ascent and descent, but not below 0.
	h.leading = std::max(0.0f, float(ft->height) * scale - h.ascent - h.descent);
	fHeights.emplace(key, h);
	*height = h;
}

// Reports the slot's own file and does not turn to the fallback faces, unlike drawing. A path
// whose file failed to open gives an empty string.
std::string FontEngine::FilePath(font_family_id family, bool bold)
{
	std::lock_guard<std::mutex> lock(fLock);
	if (!fLoaded)
		_LoadFaces();
	int32 slot = (family == B_FIXED_FAMILY ? 2 : 0) + (bold ? 1 : 0);
	return slot < int32(fFaces.size()) && fFaces[slot]->face ? fFaces[slot]->path : "";
}

} // namespace font_engine
