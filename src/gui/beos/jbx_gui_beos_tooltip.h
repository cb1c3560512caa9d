// YToolTipView: a view that carries a tool tip text; pointer movement over it
// drives the one shared tool tip window.
// YToolTipWin: that window, reached through _tooltipwin. It floats above all
// windows, has no border and never takes the focus or the activation: the
// window under the pointer keeps both. A tip shows up to one second after the
// pointer comes to rest on a view and is gone within 0.2 seconds after the
// pointer leaves it.
//
// Threads and locks: YToolTipView runs on its own window's thread;
// SetToolTip may be called from any thread and locks the tool tip window
// itself (the tool tip window's thread never locks another window).
#ifndef JBX_GUI_BEOS_TOOLTIP_H
#define JBX_GUI_BEOS_TOOLTIP_H

#include <String.h>
#include <View.h>
#include <Window.h>

class YToolTipView : public BView {
public:
	// The first tool tip view made creates the tool tip window.
	YToolTipView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
	virtual ~YToolTipView();

	void SetToolTipText(const char* text);
	// Never null; empty when no text is set.
	const char* ToolTipText() const;

	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;

	BString tooltiptext;
};

class YToolTipWin : public BWindow {
public:
	class TTView : public BView {
	public:
		TTView(BRect frame);
		void Draw(BRect updateRect) override;
		void Pulse() override;
	};

	// Sets _tooltipwin; shows and hides itself once so that its thread runs.
	YToolTipWin();
	virtual ~YToolTipWin();

	// An empty text hides the tip at the next pulse (0.2 s); any other text
	// moves the window to screenPoint + (0, 15) and shows it at the next
	// pulse (1 s after the last call).
	void SetToolTip(BString text, BPoint screenPoint);

	// Makes the tool tip window when there is none yet (any thread).
	static YToolTipWin* Instance();

	BString text;
	bool visible;
	TTView* view;

private:
	void _Pulse();
};

#endif
