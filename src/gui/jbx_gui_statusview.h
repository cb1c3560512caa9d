// JBXStatusView: progress rows of long jobs (copying and converting songs),
// reached through _status_view. Jobs use only this interface; the window
// that shows the rows derives from it.
//
// Threads and locks: callers lock _status_view_looper around every call.
//
// Stop requests: a row's job handler hears YMessageReceived("StatusView_Break",
// 0) when the user asks to stop the job. The window implementation only
// posts the request: the handler is called on a thread of its own where no
// looper is locked, so it may lock _jbx_looper and then _status_view_looper,
// open an alert or wait for its job. A request is delivered only when its row
// still exists as the request is taken up. Before a handler goes away, its
// owner removes its rows and then calls FlushBreaks with no looper locked.
#ifndef JBX_GUI_STATUSVIEW_H
#define JBX_GUI_STATUSVIEW_H

#include "jbx_utils_beos_string.h"
#include "jbx_utils_handler.h"

#include <vector>

class JBXBeOSSVView;

class JBXStatusView {
public:
	// One job's row.
	struct SView {
		YString title;    // the row's tool tip
		YString text;     // the status text
		uint32 value = 0; // percent, 0 to 100
		YHandler* handler = nullptr;
		uint32 kind = 0; // 0 to 2: "status_logo_copy", 3: "status_logo_write"
		JBXBeOSSVView* view = nullptr;
	};

	JBXStatusView();
	virtual ~JBXStatusView();

	virtual SView* AddStatusView(YString title, uint32 kind, YHandler* handler);
	// A row that is not in the list prints an error line and changes nothing.
	virtual void RemoveStatusView(SView* sview);
	virtual void SetStatusValue(SView* sview, uint value);
	virtual void SetStatusText(SView* sview, YString text);

	// Returns once no stop request is queued or being delivered. Call with
	// no looper locked (a handler being called may be waiting for one).
	virtual void FlushBreaks() {}

	// Whether sview is one of the rows.
	bool HasStatusView(const SView* sview) const;

	std::vector<SView*> views;
};

#endif
