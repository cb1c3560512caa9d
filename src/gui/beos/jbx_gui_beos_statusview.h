// JBXBeOSStatusView: the small "Status" window that shows one row per
// running job (logo, text, progress bar, abort button), side by side. It is
// shown while at least one row exists. Its creator shows and hides it once
// so that its thread runs.
// JBXBeOSSVView: one row.
//
// Threads and locks: the JBXStatusView calls come from job threads with the
// window (_status_view_looper) locked. Stop requests go out on the window's
// break thread, with no looper locked (see jbx_gui_statusview.h).
#ifndef JBX_GUI_BEOS_STATUSVIEW_H
#define JBX_GUI_BEOS_STATUSVIEW_H

#include "jbx_gui_beos_tooltip.h"
#include "jbx_gui_statusview.h"

#include <Window.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

class BBitmap;
class YButton;
class JBXBeOSStatusView;

class JBXBeOSSVView : public YToolTipView {
public:
	JBXBeOSSVView(BRect frame, JBXStatusView::SView* sview, BBitmap* strip,
	              JBXBeOSStatusView* owner);

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;

	// Store-and-redraw of the row's text and value.
	void TextChanged();
	void ValueChanged();

	JBXStatusView::SView* sview;
	BBitmap* strip;

private:
	// Hands the abort button's click to the window's break thread.
	class BreakRelay : public YHandler {
	public:
		void YMessageReceived(YString name, long value) override;
		JBXBeOSSVView* row = nullptr;
	};

	void _RequestBreak();

	JBXBeOSStatusView* fOwner;
	BreakRelay fRelay;
	YButton* fAbort;
};

class JBXBeOSStatusView : public BWindow, public JBXStatusView {
public:
	// frame is not used; strip: the background slice source. A stripRect
	// other than (0, 0, -1, -1) takes column 0 of that part of strip into a
	// new bitmap of the window's own.
	JBXBeOSStatusView(BRect frame, BBitmap* strip, BRect stripRect);
	virtual ~JBXBeOSStatusView();

	SView* AddStatusView(YString title, uint32 kind, YHandler* handler) override;
	void RemoveStatusView(SView* sview) override;
	void SetStatusValue(SView* sview, uint value) override;
	void SetStatusText(SView* sview, YString text) override;

	// Places the rows side by side across the window.
	void LayoutRows();
	// Queues a stop request for the row (window locked).
	void PostBreak(SView* sview);
	void FlushBreaks() override;

	BBitmap* strip;
	BView* mainView;
	bool ownsStrip;

private:
	void _BreakLoop();

	std::mutex fBreakLock;
	std::condition_variable fBreakWake;
	// Rows and the handlers they had when the request was made.
	std::deque<std::pair<SView*, YHandler*>> fBreaks;
	bool fBreakQuit;
	bool fBreakBusy; // a request is taken up and not yet delivered
	std::thread fBreakThread;
};

#endif
