/*
 * Reads a skin's skin.txt and keeps its images, colours and numbers in three maps that own their
 * values. Load splits each entry line into a name and a value and passes them to AddImage,
 * AddColor or AddInt, which store them through Replace. AddImage also has a grey twin made where
 * the bitmap's format allows it. Views fetch images with jbx_skin_image, which goes through _skin.
 */
#include "jbx_gui_skin.h"

#include "jbx_utils_options.h"

#include <Bitmap.h>
#include <TranslationUtils.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

JBXSkin* _skin = nullptr;

namespace {

// Text of blanks alone returns early, since substr would throw when given npos as its start.
std::string TrimBlanks(const std::string& text)
{
	size_t from = text.find_first_not_of(" \t");
	if (from == std::string::npos)
		return "";
	size_t to = text.find_last_not_of(" \t");
	return text.substr(from, to - from + 1);
}

bool StartsWith(const std::string& text, const char* prefix, std::string* rest)
{
	size_t n = strlen(prefix);
	if (text.compare(0, n, prefix) != 0)
		return false;
	*rest = text.substr(n);
	return true;
}

// Takes ownership of value and deletes the one it replaces, so value must not be the pointer
// already stored under key.
template <typename T> void Replace(std::map<YString, T*>& map, const YString& key, T* value)
{
	auto found = map.find(key);
	if (found != map.end()) {
		delete found->second;
		found->second = value;
	} else {
		map[key] = value;
	}
}

} // namespace

JBXSkin::JBXSkin()
{
	_skin = this;
	// Load is virtual, but during construction this class's own version runs, even for a derived
	// object.
	Load("default");
}

JBXSkin::~JBXSkin()
{
	for (auto& entry : images)
		delete entry.second;
	for (auto& entry : colors)
		delete entry.second;
	for (auto& entry : ints)
		delete entry.second;
	// Another skin may have taken over _skin since; its pointer is left alone.
	if (_skin == this)
		_skin = nullptr;
}

YString JBXSkin::SkinDir() const
{
	YString dir = _opt != nullptr ? _opt->GS("ShareDir") : YString("");
	dir << "skins/" << name << "/";
	return dir;
}

void JBXSkin::Load(YString skinName)
{
	// Set before SkinDir is called, here and in AddImage, because the path is built from it. The
	// maps are not emptied: entries of an earlier skin stay until a line replaces them.
	name = skinName;
	YString path = SkinDir();
	path << "skin.txt";
	printf("load_skin: %s\n", path.String());

	// Only a regular file is read: a FIFO or device could block the start.
	struct stat info;
	bool regular = stat(path.String(), &info) == 0 && S_ISREG(info.st_mode);
	std::ifstream file;
	if (regular)
		file.open(path.String(), std::ios::binary);
	if (!file.is_open()) {
		printf("ERROR: skin.txt file not found: %s\n", skinName.String());
		fflush(stdout);
		return;
	}

	// Every line, the last one also when no line feed ends it.
	std::vector<std::string> lines;
	std::string line;
	while (std::getline(file, line))
		lines.push_back(line);

	// Entries start at the fourth line; the first three are skipped whatever they hold.
	for (size_t i = 3; i < lines.size(); i++) {
		// Only the first entry line is trimmed before matching.
		std::string text = i == 3 ? TrimBlanks(lines[i]) : lines[i];
		std::string rest;
		int kind;
		if (StartsWith(text, "IMG ", &rest))
			kind = 0;
		else if (StartsWith(text, "COLOR ", &rest))
			kind = 1;
		else if (StartsWith(text, "INT ", &rest))
			kind = 2;
		else
			continue;
		// The name ends at the first space; only without one at the first tab.
		size_t separator = rest.find(' ');
		if (separator == std::string::npos)
			separator = rest.find('\t');
		if (separator == std::string::npos || separator == 0)
			continue;
		// "COLOR back  ff8000" gives the name "back" and the value "ff8000"; the second space is
		// trimmed off the value.
		std::string entryName = TrimBlanks(rest.substr(0, separator));
		std::string value = TrimBlanks(rest.substr(separator + 1));
		// A tab followed by a space passes the separator test, yet its name is empty once trimmed.
		if (entryName.empty())
			continue;
		switch (kind) {
			case 0:
				AddImage(entryName.c_str(), value.c_str());
				break;
			case 1:
				// Upper case is needed because html_to_int handles only the digits 0 to 9 and A to
				// F.
				AddColor(entryName.c_str(), YString(value.c_str()).Upper());
				break;
			default:
				AddInt(entryName.c_str(), value.c_str());
				break;
		}
	}
	fflush(stdout);
}

void JBXSkin::AddImage(YString imageName, YString file)
{
	YString path = SkinDir();
	path << file;
	struct stat info;
	// A file that is not there leaves an image already stored under this name, and its twin,
	// untouched.
	if (stat(path.String(), &info) != 0)
		return;
	BBitmap* bitmap = BTranslationUtils::GetBitmap(path.String());
	Replace(images, imageName, bitmap);
	// An image line overrides a twin of that name; a replaced image's twin
	// goes with it (the new image makes its own when it has one).
	fGrayTwins.erase(imageName);
	YString grayName = imageName;
	grayName << "_gray";
	// Only a twin made by AddGrayBitmap is listed in fGrayTwins, so a "_gray" image that came from
	// its own line is not deleted here.
	if (fGrayTwins.erase(grayName) != 0) {
		auto twin = images.find(grayName);
		if (twin != images.end()) {
			delete twin->second;
			images.erase(twin);
		}
	}
	AddGrayBitmap(imageName, bitmap);
}

void JBXSkin::AddGrayBitmap(YString imageName, BBitmap* bitmap)
{
	// The loop below steps four bytes per pixel, so other colour spaces get no twin.
	if (bitmap == nullptr || !bitmap->IsValid() || bitmap->ColorSpace() != B_RGBA32)
		return;
	BBitmap* gray = new BBitmap(bitmap->Bounds(), B_RGBA32);
	if (!gray->IsValid()) {
		delete gray;
		return;
	}
	const uint8* source = static_cast<const uint8*>(bitmap->Bits());
	uint8* bits = static_cast<uint8*>(gray->Bits());
	int32 length = std::min(gray->BitsLength(), bitmap->BitsLength());
	// Copying everything first carries the alpha bytes over; the loop rewrites only the three
	// colour bytes.
	memcpy(bits, source, size_t(length));
	for (int32 y = 0; y < gray->PixelHeight(); y++) {
		// Rows are found by BytesPerRow, as a row may be padded beyond its pixels.
		uint8* p = bits + ptrdiff_t(y) * gray->BytesPerRow();
		for (int32 x = 0; x < gray->PixelWidth(); x++, p += 4) {
			// Each term is rounded down, so white gives 84 + 84 + 84 = 252 and the sum always fits
			// a byte. Equal weights make the order of the colour bytes irrelevant.
			int value = 33 * p[0] / 100 + 33 * p[1] / 100 + 33 * p[2] / 100;
			p[0] = p[1] = p[2] = uint8(value);
		}
	}
	YString grayName = imageName;
	grayName << "_gray";
	Replace(images, grayName, gray);
	fGrayTwins.insert(grayName);
}

// "FF8000" becomes red 15 * 16 + 15 = 255, green 8 * 16 + 0 = 128 and blue 0. A value of another
// length is ignored and an earlier colour stays.
void JBXSkin::AddColor(YString colorName, YString value)
{
	if (value.Length() != 6)
		return;
	const char* v = value.String();
	rgb_color* color = new rgb_color;
	color->red = uint8(html_to_int(v[0]) * 16 + html_to_int(v[1]));
	color->green = uint8(html_to_int(v[2]) * 16 + html_to_int(v[3]));
	color->blue = uint8(html_to_int(v[4]) * 16 + html_to_int(v[5]));
	color->alpha = 255;
	Replace(colors, colorName, color);
}

// Where long has 64 bits, 3000000000 is cut to 2147483647 instead of wrapping in the cast. Text
// that does not start with a number is stored as 0.
void JBXSkin::AddInt(YString intName, YString value)
{
	errno = 0;
	long number = strtol(value.String(), nullptr, 10);
	if (number > INT32_MAX)
		number = INT32_MAX;
	if (number < INT32_MIN)
		number = INT32_MIN;
	Replace(ints, intName, new int32(int32(number)));
}

int JBXSkin::html_to_int(char digit)
{
	if (digit >= '0' && digit <= '9')
		return digit - 48;
	// 'A' is 65 in ASCII and gives 10, 'F' is 70 and gives 15.
	return digit - 55;
}

// The bitmap still belongs to the skin, so callers must not delete it.
BBitmap* jbx_skin_image(const char* name)
{
	if (_skin == nullptr)
		return nullptr;
	auto found = _skin->images.find(YString(name));
	if (found == _skin->images.end() || found->second == nullptr || !found->second->IsValid())
		return nullptr;
	return found->second;
}
