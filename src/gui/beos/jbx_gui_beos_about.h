// JBXBeOSAbout: the About box, the product logo with the program's version
// and build under it. A click anywhere in it closes it.
#ifndef JBX_GUI_BEOS_ABOUT_H
#define JBX_GUI_BEOS_ABOUT_H

#include "jbx_utils_beos_string.h"

#include <InterfaceDefs.h>
#include <View.h>
#include <Window.h>

class BBitmap;
class BFont;

// Draws the skin's "cantobox" image at the top left (nothing without it).
// The two text lines sit at y = 60 and 75, or under a taller logo.
class JBXBeOSAboutView : public BView {
public:
	JBXBeOSAboutView(BRect frame);

	void Draw(BRect updateRect) override;

	// The skin's logo, or null.
	static BBitmap* Logo();
};

class JBXBeOSAbout : public BWindow {
public:
	JBXBeOSAbout();

	void DispatchMessage(BMessage* message, BHandler* target) override;

	// One line of text in the about view, in font at size.
	void AddStringView(BRect frame, const YString& text, const BFont* font, uint32 size,
	                   alignment align);

	// "Version 1.2.3", with the commit after it when the build knows one.
	static YString VersionText();
	// "(date - time)" of the build.
	static YString BuildText();

	JBXBeOSAboutView* view;
};

#endif
