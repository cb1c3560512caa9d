// Entry point: builds the settings store, the library and the application,
// runs the application and tears them down in reverse order.
#include "jbx_db_database.h"
#include "jbx_db_music_import.h"
#include "jbx_globals.h"
#include "jbx_gui_beos_app.h"
#include "jbx_utils_options.h"

int main(int argc, char** argv, char** envp)
{
	(void)envp;
	// 1. The settings store: loads the settings file and records where the
	//    program is installed.
	YString startPath(argc > 0 && argv[0] ? argv[0] : "");
	JBXOptions* options = new JBXOptions(startPath);

	// 2. The library database, from the setting "music_db_dir": it loads the
	//    library file (or makes an empty library directory).
	JBXDataBase* database = new JBXDataBase(YPath(options->GS("music_db_dir")));

	// 3. The application object opens the main window; its message loop runs
	//    until the program quits.
	JBXBeOSApp* application = new JBXBeOSApp();
	application->Run();

	// 4. Tear down: the application (and the finished imports it kept for a
	//    while), the library, then the settings store.
	delete application;
	JBXDBMusicImport::FreeRetired();
	delete database;
	delete options;
	return 0;
}
