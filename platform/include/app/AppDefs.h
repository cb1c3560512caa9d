// Message codes of the App and Interface kits, and the cursors.
#ifndef _APP_DEFS_H
#define _APP_DEFS_H

#include <SupportDefs.h>

enum {
	B_ABOUT_REQUESTED = '_ABR',
	B_QUIT_REQUESTED = '_QRQ',
	B_READY_TO_RUN = '_RTR',
	B_PULSE = '_PUL',
	B_REFS_RECEIVED = '_RRC',
	B_ARGV_RECEIVED = '_ARG',

	B_KEY_DOWN = '_KYD',
	B_KEY_UP = '_KYU',
	B_MOUSE_DOWN = '_MDN',
	B_MOUSE_UP = '_MUP',
	B_MOUSE_MOVED = '_MMV',
	B_MOUSE_WHEEL_CHANGED = '_MWC',
	B_MODIFIERS_CHANGED = '_MCH',

	B_WINDOW_ACTIVATED = '_ACT',
	B_WINDOW_RESIZED = '_WRS',
	B_WINDOW_MOVED = '_WMV',
	B_MINIMIZE = '_WMN',
	B_ZOOM = '_WZM',
	B_VIEW_RESIZED = '_VRS',
	B_VIEW_MOVED = '_VMV',
	B_SCREEN_CHANGED = '_SCH',
	B_WORKSPACE_ACTIVATED = '_WAC',
	B_WORKSPACES_CHANGED = '_WCG',

	B_NODE_MONITOR = 'NDMN',
	B_SIMPLE_DATA = 'DATA',
	B_MIME_DATA = 'MIME',
	B_CUT = 'CCUT',
	B_COPY = 'COPY',
	B_PASTE = 'PSTE',
	B_SELECT_ALL = 'SALL',
	B_UNDO = 'UNDO',
	B_REDO = 'REDO',

	B_MESSAGE_NOT_UNDERSTOOD = '_NUN',
	B_NO_REPLY = '_NRP',
	B_REPLY = '_RPY',
};

// Cursor data handed to BApplication::SetCursor. The display server tells
// them apart by address.
extern const unsigned char B_HAND_CURSOR[];
extern const unsigned char B_I_BEAM_CURSOR[];

#endif
