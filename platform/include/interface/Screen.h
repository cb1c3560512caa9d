// BScreen: the main screen. Frame() is its whole area in screen coordinates
// (headless: 1280 x 1024 unless CANTOBOX_SCREEN_SIZE says otherwise).
#ifndef _SCREEN_H
#define _SCREEN_H

#include <GraphicsDefs.h>
#include <Rect.h>

class BWindow;

struct screen_id {
	int32 id;
};

extern const screen_id B_MAIN_SCREEN_ID;

class BScreen {
public:
	explicit BScreen(screen_id id = B_MAIN_SCREEN_ID);
	explicit BScreen(BWindow* window);
	~BScreen() {}

	bool IsValid() const { return true; }
	status_t SetToNext() { return B_ERROR; }
	BRect Frame() const;
	color_space ColorSpace() const { return B_RGB32; }
	screen_id ID() const { return B_MAIN_SCREEN_ID; }
};

#endif
