// The main window: the skin, the main view that holds the program's areas,
// the saved position and size, full screen and borderless modes, the
// end-of-song routing to the player controller and the quit questions.
#ifndef JBX_GUI_BEOS_WIN_H
#define JBX_GUI_BEOS_WIN_H

#include <Rect.h>
#include <Window.h>

class BView;
class JBXGuiBeOSMusicPlayer;
class JBXGuiBeOSMusicSearch;
class JBXGuiBeOSMusicTop;

// Reaches the main window right after its first frame is drawn.
enum : uint32 { JBX_FIRST_FRAME_MSG = 'JBXF' };

class JBXBeOSWin : public BWindow {
public:
	// Builds the window from the settings; stores itself in _jbx_looper and
	// creates the skin (_skin).
	JBXBeOSWin();
	// Saves the frame when "GUI_WINDOW_SAVEPOS" says so (not a full-screen one).
	~JBXBeOSWin() override;

	void SetFullscreen(bool on);
	void SetBorder(bool on);
	// Quitting from a handler of one of the window's own views: the question
	// comes as a message after the handler has returned, so no handler
	// returns into a view that the closing window has deleted.
	void PostQuitRequest();

	void DispatchMessage(BMessage* message, BHandler* handler) override;
	void MessageReceived(BMessage* message) override;
	bool QuitRequested() override;
	void FrameResized(float width, float height) override;
	void Zoom(BPoint origin, float width, float height) override;
	void WindowActivated(bool active) override;

	// A saved frame that shows too little of itself on the screen (a monitor
	// that is gone) moved onto the screen, its size kept where it fits.
	static BRect OntoScreen(BRect frame, BRect screen);

	BView* MainView() const { return mainView; }
	JBXGuiBeOSMusicSearch* BrowserView() const { return browserView; }
	JBXGuiBeOSMusicPlayer* PlayerView() const { return playerView; }
	JBXGuiBeOSMusicTop* TopBar() const { return topBar; }
	BRect RestoreFrame() const { return restoreFrame; }
	// The width of the player area (the skin's "player_width", else 320).
	static int32 player_width;

private:
	// Lets the areas recompute their inner layout for a main view of this size.
	void UpdateAreas(float width, float height);
	bool CoversScreen() const;

	JBXGuiBeOSMusicSearch* browserView;
	JBXGuiBeOSMusicPlayer* playerView;
	JBXGuiBeOSMusicTop* topBar;
	BView* mainView;
	BRect restoreFrame;
};

#endif
