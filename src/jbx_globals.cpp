#include "jbx_globals.h"

JBXOptions* _opt = nullptr;
JBXDataBase* _db = nullptr;
BLooper* _jbx_looper = nullptr;
JBXSkin* _skin = nullptr;
JBXGuiMusicSearch* _ms = nullptr;
JBXGuiMusicPlayer* _mp = nullptr;
JBXStatusView* _status_view = nullptr;
BLooper* _status_view_looper = nullptr;
YToolTipWin* _tooltipwin = nullptr;
