/*
 * Runs a pop-up menu at a screen point and returns whatever item the tracking yields. The shorter
 * Go forwards a default rectangle to the longer one, which picks a fallback messenger and hands
 * over to _Track.
 */
#include <PopUpMenu.h>

#include <Looper.h>
#include <MenuItem.h>

BPopUpMenu::BPopUpMenu(const char* name, bool radioMode, bool labelFromMarked, menu_layout layout)
    : BMenu(name, layout), fAutoDestruct(false)
{
	SetRadioMode(radioMode);
	if (labelFromMarked)
		SetLabelFromMarked(true);
}

BPopUpMenu::~BPopUpMenu() {}

BMenuItem* BPopUpMenu::Go(BPoint screenPoint, bool deliversMessage, bool openAnyway,
                          bool asynchronous)
{
	return Go(screenPoint, deliversMessage, openAnyway, BRect(), asynchronous);
}

BMenuItem* BPopUpMenu::Go(BPoint screenPoint, bool deliversMessage, bool openAnyway,
                          BRect clickToOpen, bool)
{
	(void)openAnyway;
	// Items without a target of their own answer to the calling looper.
	BMessenger fallback;
	// On a thread without a looper, fallback stays a default-constructed messenger.
	if (BLooper* looper = BLooper::LooperForThread())
		fallback = BMessenger(NULL, looper);
	return _Track(screenPoint, deliversMessage, fallback, clickToOpen);
}
