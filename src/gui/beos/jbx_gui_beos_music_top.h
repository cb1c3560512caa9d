// The top bar of the main window: the tool buttons, the search field, the
// location buttons, the display (time, artist and album, title, position
// slider) and the player controls. Most controls belong to the browser view
// and the player view, which receive their messages; the bar draws the
// display from the player view's texts and places the location buttons.
//
// Threads: the main window's thread, with the window locked.
#ifndef JBX_GUI_BEOS_MUSIC_TOP_H
#define JBX_GUI_BEOS_MUSIC_TOP_H

#include "jbx_gui_music_search.h"
#include "jbx_utils_beos_string.h"

#include <View.h>

class BBitmap;
class BMessage;
class BPopUpMenu;
class BWindow;
class JBXGuiBeOSMusicSearch;
class JBXGuiBeOSMusicPlayer;
class YButton;
class YEdit;
class YSliderView;

class JBXGuiBeOSMusicTop : public BView {
public:
	JBXGuiBeOSMusicTop(BRect frame, JBXGuiBeOSMusicSearch* browser, JBXGuiBeOSMusicPlayer* player);
	~JBXGuiBeOSMusicTop() override;

	void AddLocationButton(YString name, JBX_LOCATION type);
	// Removes the button of the location at index of the browser's locations
	// (the button at position index + 1; position 0 is the library's).
	void RemoveLocationButton(int index);
	void UpdateDisplay();
	void UpdateBitmap();

	void MouseDown(BPoint where) override;
	void Draw(BRect updateRect) override;
	void FrameResized(float width, float height) override;
	void AllAttached() override;

	// The window popup (about, move back, always on top, border, full screen,
	// exit), opened at screenPoint; the browser view opens the same one.
	static void RunWindowPopup(BWindow* window, JBXGuiBeOSMusicSearch* browser, BPoint screenPoint);
	// The popup's items for window (the caller deletes the menu), and what
	// choosing the item labelled label does.
	static BPopUpMenu* BuildWindowPopup(BWindow* window);
	static void RunWindowPopupItem(BWindow* window, JBXGuiBeOSMusicSearch* browser, YString label);

	// The display's first line (artist, album) as drawn, cut to fit.
	YString DisplayLine1();
	// The second line (the title), cut the same way.
	YString DisplayLine2();
	// The display's right edge.
	float DisplayRight() const;
	// The display shows texts: a song is loaded in the engine.
	bool ShowsSong() const;

	JBXGuiBeOSMusicSearch* browserView;
	JBXGuiBeOSMusicPlayer* playerView;
	float displayLeft;
	float controlsWidth;
	BBitmap* background;
	BView* drawView;
	YEdit* searchEdit;

private:
	void _LayoutPositionSlider();
	float _SearchRight() const;

	YSliderView* fPositionSlider;
	BMessage* fPositionMessage;
	BMessage* fVolumeMessage;
};

#endif
