// JBXSkin: the look of the program, read from a skin directory: images (with
// grey twins of the ones with alpha), colours and numbers, looked up by name.
// One object, created by the main window before any view that reads it and
// reached through _skin; it is filled while loading and never changes after,
// so views on any thread may read the maps without a lock.
#ifndef JBX_GUI_SKIN_H
#define JBX_GUI_SKIN_H

#include "jbx_utils_beos_string.h"

#include <GraphicsDefs.h>

#include <map>
#include <set>

class BBitmap;

class JBXSkin {
public:
	// Stores itself in _skin and loads the skin "default".
	JBXSkin();
	virtual ~JBXSkin();

	// Loads ShareDir + "skins/" + skinName + "/skin.txt" into the maps.
	virtual void Load(YString skinName);

	// One entry each; a name already stored gets the new value.
	void AddImage(YString imageName, YString file);
	void AddColor(YString colorName, YString value);
	void AddInt(YString intName, YString value);
	// Stores a grey copy of a B_RGBA32 bitmap under imageName + "_gray".
	void AddGrayBitmap(YString imageName, BBitmap* bitmap);
	// The value of one upper-case hexadecimal digit (other characters give
	// values outside 0 to 15).
	int html_to_int(char digit);

	YString name;
	// The skin owns every value stored here. A name that is present may hold
	// a null bitmap (a file that could not be decoded).
	std::map<YString, BBitmap*> images;
	std::map<YString, rgb_color*> colors;
	std::map<YString, int32*> ints;

private:
	YString SkinDir() const;

	// Names in images that hold a grey twin made by AddGrayBitmap.
	std::set<YString> fGrayTwins;
};

// The skin of the program (set by its constructor).
extern JBXSkin* _skin;

// The program skin's image of that name; null without a skin, without such
// an image, or when its file could not be read.
BBitmap* jbx_skin_image(const char* name);

#endif
