// YHandler: the callback interface through which widgets, the audio engine,
// timers and workers report events without knowing the receiver's type.
// Senders hold a plain pointer (possibly null) and never own the receiver.
#ifndef JBX_UTILS_HANDLER_H
#define JBX_UTILS_HANDLER_H

#include "jbx_utils_beos_string.h"

class YListBox;

class YHandler {
public:
	// List box callbacks run on the list box's window thread.
	virtual void ListBoxSelectChanged(YListBox* listBox) { (void)listBox; }
	virtual void ListBoxSelect(YListBox* listBox, int row, void* data)
	{
		(void)listBox;
		(void)row;
		(void)data;
	}
	virtual void ListBoxDClick(YListBox* listBox, int row, void* data)
	{
		(void)listBox;
		(void)row;
		(void)data;
	}
	virtual void ListBoxRightClick(YListBox* listBox) { (void)listBox; }
	virtual void ListBoxItemMove(YListBox* listBox, int oldRow, int newRow, void* data)
	{
		(void)listBox;
		(void)oldRow;
		(void)newRow;
		(void)data;
	}
	// Returning false keeps the row.
	virtual bool ListBoxDelete(YListBox* listBox, int row, void* data)
	{
		(void)listBox;
		(void)row;
		(void)data;
		return true;
	}
	virtual void ListBoxDeleted(YListBox* listBox, int formerRow, void* data)
	{
		(void)listBox;
		(void)formerRow;
		(void)data;
	}
	// On the main window's thread; player is the engine whose song ended.
	virtual void MusicPlayerExit(void* player) { (void)player; }
	// On the timer's own thread, with the timer's looper locked.
	virtual void TimerMessage(void* timer) { (void)timer; }
	// On the widget's window thread or on the sending worker's thread.
	virtual void YMessageReceived(YString name, long value)
	{
		(void)name;
		(void)value;
	}
};

#endif
