// The program-wide pointers to the single objects. Each object stores itself
// here from its constructor; nothing owns them through these pointers.
#ifndef JBX_GLOBALS_H
#define JBX_GLOBALS_H

class BLooper;
class JBXOptions;
class JBXDataBase;
class JBXSkin;
class JBXGuiMusicSearch;
class JBXGuiMusicPlayer;
class JBXStatusView;
class YToolTipWin;

extern JBXOptions* _opt;
extern JBXDataBase* _db;
extern BLooper* _jbx_looper;
extern JBXSkin* _skin;
extern JBXGuiMusicSearch* _ms;
extern JBXGuiMusicPlayer* _mp;
extern JBXStatusView* _status_view;
extern BLooper* _status_view_looper;
extern YToolTipWin* _tooltipwin;

#endif
