/*
 * Gives six shared pointers their storage, null at start; jbx_db_database.cpp defines _db.
 */
#include "jbx_globals.h"

BLooper* _jbx_looper = nullptr;
JBXGuiMusicSearch* _ms = nullptr;
JBXGuiMusicPlayer* _mp = nullptr;
JBXStatusView* _status_view = nullptr;
BLooper* _status_view_looper = nullptr;
YToolTipWin* _tooltipwin = nullptr;
