/*
 * Lets many views share one tool tip window that is created on first use. A view's MouseMoved
 * hands its text and the pointer position to SetToolTip, which stores them and sets the wanted
 * state; the window's own pulse then shows or hides it. The global _tooltipwin connects the two
 * sides, and sCreateLock guards its creation and clearing.
 */
#include "jbx_gui_beos_tooltip.h"

#include "jbx_globals.h"

#include <cstdlib>
#include <mutex>

namespace {

// Guards the creation of the one tool tip window.
std::mutex sCreateLock;

// A process that ends without quitting the tool tip window (one without an
// application object, which would quit it) ends it here, before the objects
// the window's thread uses are destroyed.
void QuitToolTipWindowAtExit()
{
	YToolTipWin* tip;
	{
		// The lock is held just for reading the pointer: Quit below destroys the window, and its
		// destructor takes the same lock.
		std::lock_guard<std::mutex> guard(sCreateLock);
		tip = _tooltipwin;
	}
	if (tip != nullptr && tip->Lock())
		tip->Quit();
}

const bigtime_t kShowDelay = 1000000;
const bigtime_t kHideDelay = 200000;

} // namespace

// #pragma mark - YToolTipView

YToolTipView::YToolTipView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags)
{
	YToolTipWin::Instance();
}

YToolTipView::~YToolTipView() {}

void YToolTipView::SetToolTipText(const char* text)
{
	tooltiptext = text != nullptr ? text : "";
}

const char* YToolTipView::ToolTipText() const
{
	return tooltiptext.String();
}

void YToolTipView::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage)
{
	if (YToolTipWin* tip = _tooltipwin) {
		BPoint screen = ConvertToScreen(where);
		if (Bounds().Contains(where))
			tip->SetToolTip(tooltiptext, screen);
		else
			tip->SetToolTip(BString(), screen);
	}
	BView::MouseMoved(where, transit, dragMessage);
}

// #pragma mark - YToolTipWin

YToolTipWin::TTView::TTView(BRect frame)
    : BView(frame, "ToolTipWinView", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_PULSE_NEEDED)
{
	SetViewColor(255, 255, 0);
}

void YToolTipWin::TTView::Draw(BRect updateRect)
{
	(void)updateRect;
	YToolTipWin* window = static_cast<YToolTipWin*>(Window());
	BRect bounds = Bounds();
	SetHighColor(255, 255, 0);
	FillRect(bounds.InsetByCopy(1, 1));
	SetHighColor(0, 0, 0);
	StrokeRect(bounds);
	SetLowColor(255, 255, 0);
	DrawString(window->text.String(), BPoint(5, 12));
}

void YToolTipWin::TTView::Pulse()
{
	static_cast<YToolTipWin*>(Window())->_Pulse();
}

YToolTipWin::YToolTipWin()
    : BWindow(BRect(0, 0, 100, 10), "ToolTipWindow", B_NO_BORDER_WINDOW_LOOK,
              B_FLOATING_ALL_WINDOW_FEEL,
              B_NOT_MOVABLE | B_NOT_RESIZABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE |
                  B_NOT_MINIMIZABLE | B_AVOID_FOCUS | B_NO_WORKSPACE_ACTIVATION,
              B_ALL_WORKSPACES),
      visible(false), view(nullptr)
{
	_tooltipwin = this;
	view = new TTView(Bounds());
	AddChild(view);
	SetPulseRate(kHideDelay);
	// Show starts the window's thread. The lock is then needed for Hide, since that thread is
	// already running.
	Show();
	Lock();
	Hide();
	Unlock();
}

YToolTipWin::~YToolTipWin()
{
	std::lock_guard<std::mutex> guard(sCreateLock);
	if (_tooltipwin == this)
		_tooltipwin = nullptr;
}

YToolTipWin* YToolTipWin::Instance()
{
	static bool sExitHandler = false;
	std::lock_guard<std::mutex> guard(sCreateLock);
	if (_tooltipwin == nullptr) {
		// The constructor stores the window in _tooltipwin, so the result is not kept here. It
		// runs with sCreateLock held and must not call Instance, which would block on that lock.
		new YToolTipWin;
		// Registered after what making the window set up, so it runs first.
		if (!sExitHandler)
			sExitHandler = atexit(QuitToolTipWindowAtExit) == 0;
	}
	return _tooltipwin;
}

void YToolTipWin::SetToolTip(BString newText, BPoint screenPoint)
{
	if (!Lock())
		return;
	text = newText;
	if (text.Length() == 0) {
		// Just records the wish; _Pulse does the hiding. If another view sets a text before that
		// pulse, the window stays up and changes its text.
		visible = false;
		SetPulseRate(kHideDelay);
	} else {
		MoveTo(screenPoint + BPoint(0, 15));
		// TTView draws the text from x 5, so adding 10 leaves 5 pixels on each side: a text 80
		// wide gives 90.
		ResizeTo(view->StringWidth(text.String()) + 10, 15);
		visible = true;
		SetPulseRate(kShowDelay);
		view->Invalidate();
	}
	Unlock();
}

// BWindow counts nested Show and Hide calls, so each is made only when the state has to change;
// repeated calls would need as many opposite ones.
void YToolTipWin::_Pulse()
{
	if (visible && IsHidden())
		Show();
	else if (!visible && !IsHidden())
		Hide();
}
