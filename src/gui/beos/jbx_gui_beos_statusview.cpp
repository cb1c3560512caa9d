/*
 * Shows the running jobs as rows in one window and passes stop requests on to their handlers. Job
 * calls arrive at the window, go through the JBXStatusView base and then redraw the affected row.
 * A click on abort takes the other way: the row queues its entry with PostBreak, and a separate
 * thread in _BreakLoop checks it under the window's lock and calls the handler with no lock held.
 * The queue and its two flags are shared under fBreakLock.
 */
#include "jbx_gui_beos_statusview.h"

#include "jbx_globals.h"
#include "jbx_gui_button.h"
#include "jbx_gui_skin.h"

#include <Bitmap.h>
#include <InterfaceDefs.h>
#include <Message.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// #pragma mark - JBXBeOSSVView

JBXBeOSSVView::JBXBeOSSVView(BRect frame, JBXStatusView::SView* sview_, BBitmap* strip_,
                             JBXBeOSStatusView* owner)
    : YToolTipView(frame, "status_view", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW), sview(sview_),
      strip(strip_), fOwner(owner), fAbort(nullptr)
{
	SetViewColor(237, 237, 237);
	SetToolTipText(sview->title.String());
	// The relay needs its row before the button can send it a click; it is a member, so the
	// button's listener lives as long as the row object.
	fRelay.row = this;
	float width = Bounds().Width();
	fAbort = new YButton(BRect(width - 16, 2, width - 1, 17), "Abort", "StatusView_Break", &fRelay,
	                     jbx_skin_image("status_button_abort"), nullptr, BRect(),
	                     B_FOLLOW_RIGHT | B_FOLLOW_TOP);
	AddChild(fAbort);
}

void JBXBeOSSVView::BreakRelay::YMessageReceived(YString name, long value)
{
	(void)name;
	(void)value;
	row->_RequestBreak();
}

void JBXBeOSSVView::_RequestBreak()
{
	// A job without a handler cannot be stopped, so its clicks are dropped here.
	if (sview->handler != nullptr && fOwner != nullptr)
		fOwner->PostBreak(sview);
}

void JBXBeOSSVView::Draw(BRect updateRect)
{
	BRect bounds = Bounds();
	float W = bounds.right, H = bounds.bottom;

	if (strip != nullptr) {
		// Repeats the strip at each pixel column of the area to redraw. Starting from a whole
		// pixel keeps the columns aligned when the update area begins at a fraction.
		for (float x = floorf(updateRect.left); x <= updateRect.right; x++)
			DrawBitmap(strip, BPoint(x, 0));
	}
	// Kinds 0 to 2 share the copy logo, 3 has the write logo, and higher kinds show none.
	const char* logoName = sview->kind <= 2   ? "status_logo_copy"
	                       : sview->kind == 3 ? "status_logo_write"
	                                          : nullptr;
	if (BBitmap* logo = logoName != nullptr ? jbx_skin_image(logoName) : nullptr) {
		SetDrawingMode(B_OP_ALPHA);
		SetBlendingMode(B_PIXEL_ALPHA, B_ALPHA_OVERLAY);
		DrawBitmap(logo, BPoint(2, 2));
		SetDrawingMode(B_OP_COPY);
	}

	SetHighColor(153, 153, 153);
	StrokeRect(BRect(23, H - 8, W - 21, H));
	uint32 value = std::min<uint32>(sview->value, 100);
	// With value 0 nothing is filled, and 23 makes the empty part below start at 24, just inside
	// the frame.
	int32 filled = 23;
	if (value != 0) {
		// Scales the value to the space inside the frame: with W 246, value 50 gives 50 * 200 /
		// 100 + 24 = 124, and 100 gives 224, which is W - 22, the last column before the frame.
		filled = (int32)(value * (int32)(W - 46) / 100) + 24;
		SetHighColor(ui_color(B_MENU_SELECTION_BACKGROUND_COLOR));
		FillRect(BRect(24, H - 7, filled, H - 1));
	}
	if (value != 100) {
		SetHighColor(ui_color(B_MENU_BACKGROUND_COLOR));
		FillRect(BRect(filled + 1, H - 7, W - 22, H - 1));
	}

	BFont font(be_bold_font);
	font.SetSize(10);
	SetFont(&font);
	BString text = sview->text.String();
	TruncateString(&text, B_TRUNCATE_END, W - 44);
	float textWidth = StringWidth(text.String());
	SetHighColor(50, 50, 50);
	SetDrawingMode(B_OP_OVER);
	// Centres the text between the logo and the abort button: W 245 and a text width of 100 give
	// (245 - 40 - 100 - 5) / 2 + 23 = 73.
	DrawString(text.String(), BPoint(floorf((W - 40 - textWidth - 5) / 2 + 23), 10));
	SetDrawingMode(B_OP_COPY);
}

void JBXBeOSSVView::MouseDown(BPoint where)
{
	int32 buttons = B_PRIMARY_MOUSE_BUTTON;
	if (Window() != nullptr && Window()->CurrentMessage() != nullptr)
		Window()->CurrentMessage()->FindInt32("buttons", &buttons);
	// The right 20 pixels of the row act as abort too, so a click just beside the button still
	// counts.
	if ((buttons & B_PRIMARY_MOUSE_BUTTON) != 0 && where.x > Bounds().right - 20)
		_RequestBreak();
}

void JBXBeOSSVView::TextChanged()
{
	BRect bounds = Bounds();
	SetHighColor(ui_color(B_MENU_BACKGROUND_COLOR));
	FillRect(BRect(bounds.left, bounds.top, bounds.right, bounds.bottom - 10));
	Invalidate();
}

void JBXBeOSSVView::ValueChanged()
{
	Invalidate();
}

// #pragma mark - JBXBeOSStatusView

JBXBeOSStatusView::JBXBeOSStatusView(BRect frame, BBitmap* strip_, BRect stripRect)
    : BWindow(BRect(100, 50, 400, 70), "Status", B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL,
              B_NOT_RESIZABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE | B_AVOID_FRONT,
              B_CURRENT_WORKSPACE),
      strip(nullptr), mainView(nullptr), ownsStrip(false), fBreakQuit(false), fBreakBusy(false)
{
	(void)frame;
	_status_view = this;
	_status_view_looper = this;

	mainView = new BView(Bounds(), "statuswin_view", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
	mainView->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	AddChild(mainView);

	if (stripRect != BRect(0, 0, -1, -1)) {
		// BRect edges are inclusive, hence the + 1: top 10 and bottom 29 are 20 rows. For the same
		// reason the bitmap below, from 0 to 0, is one pixel wide.
		int32 rows = (int32)(stripRect.bottom - stripRect.top) + 1;
		if (strip_ != nullptr && rows > 0) {
			strip = new BBitmap(BRect(0, 0, 0, rows - 1), B_RGBA32);
			BRect source = strip_->Bounds();
			const uint8* from = (const uint8*)strip_->Bits();
			uint8* to = (uint8*)strip->Bits();
			// Pixels are copied as four bytes, so only the two 32-bit formats are taken; for
			// others the copy loop does not run.
			int32 bpp = strip_->ColorSpace() == B_RGB32 || strip_->ColorSpace() == B_RGBA32 ? 4 : 0;
			for (int32 y = 0; y < rows && bpp != 0; y++) {
				int32 sy = (int32)(stripRect.top - source.top) + y;
				uint8* pixel = to + y * strip->BytesPerRow();
				// Rows that lie outside the source bitmap become opaque black instead of being
				// read from beyond its bits.
				if (sy < 0 || sy >= strip_->PixelHeight()) {
					pixel[0] = pixel[1] = pixel[2] = 0;
					pixel[3] = 255;
					continue;
				}
				memcpy(pixel, from + sy * strip_->BytesPerRow(), 4);
				// The fourth byte of B_RGB32 is not alpha, but the copy is B_RGBA32, where it
				// would be read as such.
				if (strip_->ColorSpace() == B_RGB32)
					pixel[3] = 255;
			}
			ownsStrip = true;
		}
	} else {
		strip = strip_;
	}

	// Started last, because the thread uses the members set up above.
	fBreakThread = std::thread([this] { _BreakLoop(); });
}

JBXBeOSStatusView::~JBXBeOSStatusView()
{
	{
		// Setting the flag under the lock means the thread cannot miss it between testing its
		// condition and going to sleep.
		std::lock_guard<std::mutex> guard(fBreakLock);
		fBreakQuit = true;
	}
	fBreakWake.notify_all();
	if (fBreakThread.joinable())
		fBreakThread.join();
	// The globals are cleared only while they still point here, so a window that has since taken
	// their place stays registered.
	if (_status_view == this)
		_status_view = nullptr;
	if (_status_view_looper == this)
		_status_view_looper = nullptr;
	// A strip passed in without a stripRect still belongs to the caller.
	if (ownsStrip)
		delete strip;
}

JBXStatusView::SView* JBXBeOSStatusView::AddStatusView(YString title, uint32 kind,
                                                       YHandler* handler)
{
	if (IsHidden())
		Show();
	SView* sview = JBXStatusView::AddStatusView(title, kind, handler);
	BRect bounds = Bounds();
	// This width is provisional; LayoutRows below sets the final position and size of each row.
	float width = (bounds.Width() - 10) / views.size();
	JBXBeOSSVView* row =
	    new JBXBeOSSVView(BRect(0, 2, width, bounds.Height() - 2), sview, strip, this);
	// Must be set before LayoutRows, which skips entries that have no view.
	sview->view = row;
	mainView->AddChild(row);
	LayoutRows();
	return sview;
}

void JBXBeOSStatusView::RemoveStatusView(SView* sview)
{
	// An entry that is not listed may no longer exist, so its view is not looked at here.
	if (!HasStatusView(sview)) {
		JBXStatusView::RemoveStatusView(sview);
		return;
	}
	if (JBXBeOSSVView* row = sview->view) {
		// The row reads its entry when it draws, so it goes before the base class removes that
		// entry.
		row->RemoveSelf();
		delete row;
	}
	JBXStatusView::RemoveStatusView(sview);
	if (views.empty() && !IsHidden())
		Hide();
}

void JBXBeOSStatusView::SetStatusValue(SView* sview, uint value)
{
	if (!HasStatusView(sview))
		return;
	JBXStatusView::SetStatusValue(sview, std::min<uint>(value, 100));
	if (sview->view != nullptr)
		sview->view->ValueChanged();
}

void JBXBeOSStatusView::SetStatusText(SView* sview, YString text)
{
	if (!HasStatusView(sview))
		return;
	JBXStatusView::SetStatusText(sview, text);
	if (sview->view != nullptr)
		sview->view->TextChanged();
}

void JBXBeOSStatusView::LayoutRows()
{
	BRect bounds = Bounds();
	float W = bounds.Width(), H = bounds.Height();
	size_t n = views.size();
	// One row gets a margin of 3 on both sides. With W 300 and two rows, the first is floor(150) -
	// 11 = 139 wide, the second starts at 139 + 9 = 148 and takes the remaining 146 up to 294.
	// Giving the last row the remainder absorbs the rounding.
	float left = n == 1 ? 3 : 0;
	for (size_t i = 0; i < n; i++) {
		JBXBeOSSVView* row = views[i]->view;
		if (row == nullptr)
			continue;
		float width;
		if (n == 1)
			width = W - 6;
		else if (i + 1 == n)
			width = (W - 6) - left;
		else
			width = floorf(W / n) - 11;
		row->MoveTo(left, 2);
		row->ResizeTo(width, H - 7);
		row->Invalidate();
		left = left + width + 9;
	}
}

void JBXBeOSStatusView::PostBreak(SView* sview)
{
	{
		std::lock_guard<std::mutex> guard(fBreakLock);
		// The handler is stored with the entry so that _BreakLoop can tell whether the entry still
		// belongs to the same job.
		fBreaks.emplace_back(sview, sview->handler);
	}
	fBreakWake.notify_all();
}

void JBXBeOSStatusView::_BreakLoop()
{
	std::unique_lock<std::mutex> guard(fBreakLock);
	while (true) {
		fBreakWake.wait(guard, [this] { return fBreakQuit || !fBreaks.empty(); });
		// Requests still queued at this point are dropped.
		if (fBreakQuit)
			return;
		SView* sview = fBreaks.front().first;
		YHandler* asked = fBreaks.front().second;
		fBreaks.pop_front();
		// The request has left the queue but is not delivered; the flag keeps FlushBreaks waiting
		// through that gap.
		fBreakBusy = true;
		guard.unlock();
		// The row may be gone by now; look at it under the window's lock and
		// call its handler with no lock held.
		YHandler* handler = nullptr;
		if (Lock()) {
			// HasStatusView comes first because the entry may be gone and must not be read until
			// it is known to be listed. Comparing the handler then rejects a new row that has
			// taken the same address with another handler.
			if (HasStatusView(sview) && sview->handler == asked)
				handler = asked;
			Unlock();
		}
		if (handler != nullptr)
			handler->YMessageReceived("StatusView_Break", 0);
		guard.lock();
		fBreakBusy = false;
		// Wakes a FlushBreaks that is waiting for the delivery to end.
		fBreakWake.notify_all();
	}
}

// Waits until the queue is empty and no handler call is running, or until the window is being
// destroyed. Do not call it with the window locked: _BreakLoop needs that lock for a pending
// request, so both would wait forever.
void JBXBeOSStatusView::FlushBreaks()
{
	// A handler flushing from its own call would wait for itself.
	if (std::this_thread::get_id() == fBreakThread.get_id())
		return;
	std::unique_lock<std::mutex> guard(fBreakLock);
	fBreakWake.wait(guard, [this] { return fBreakQuit || (fBreaks.empty() && !fBreakBusy); });
}
