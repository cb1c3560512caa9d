// The shared font machinery behind BFont and Painter::DrawString: the font
// files (found through fontconfig), FreeType faces and the glyph cache.
// All of it is guarded by one mutex; glyphs, once cached, are never changed or
// freed before the program ends, so callers may use them after the lock.
#ifndef _FONT_ENGINE_H
#define _FONT_ENGINE_H

#include <Font.h>

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace font_engine {

// One rendered glyph: 8-bit coverage, width x height, placed with its left
// edge at pen x + left and its top row at baseline - top.
struct Glyph {
	int32 left = 0;
	int32 top = 0;
	int32 width = 0;
	int32 height = 0;
	int32 advance = 0; // 26.6 pixels
	std::vector<uint8> coverage;
};

// Decodes one UTF-8 character from text (at most length bytes, length >= 1)
// and returns the bytes it used; invalid or cut sequences give U+FFFD and 1.
int32 DecodeUTF8(const char* text, int32 length, uint32* codePoint);

class FontEngine {
public:
	static FontEngine& Default();

	// Glyphs of text in order, with the pen x (26.6) where each starts; the
	// vector's glyph pointers stay valid. Returns the total advance (26.6).
	int64 Layout(const BFont& font, const char* text, int32 length,
	             std::vector<std::pair<const Glyph*, int64>>* glyphs);
	// Advance of each character (26.6), with the byte offset where it starts.
	void Advances(const BFont& font, const char* text, int32 length,
	              std::vector<std::pair<int32, int32>>* offsetAndAdvance);
	void GetHeight(const BFont& font, font_height* height);
	// Path of the font file used for a family and boldness ("" when none).
	std::string FilePath(font_family_id family, bool bold);

	~FontEngine();

private:
	FontEngine();
	struct Face;
	Face* _FaceFor(const BFont& font, int32* sizeKey);
	const Glyph* _Glyph(Face* face, int32 sizeKey, uint32 codePoint);
	void _SetSize(Face* face, int32 sizeKey);
	void _LoadFaces();

	std::mutex fLock;
	struct Library;
	std::unique_ptr<Library> fLibrary;
	std::vector<std::unique_ptr<Face>> fFaces; // family * 2 + bold; fallback at 4 + bold
	std::unordered_map<uint64, std::unique_ptr<Glyph>> fGlyphs;
	std::unordered_map<uint64, font_height> fHeights;
	bool fLoaded = false;
};

} // namespace font_engine

#endif
