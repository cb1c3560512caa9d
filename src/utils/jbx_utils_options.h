// JBXOptions: the settings store, a map of text keys to text values written
// back to the settings file after every change. Reached through _opt.
//
// Threads: window threads and the import worker use the one store; every
// operation takes the store's own lock, so calls may come from any thread.
// The public maps are read and written without it: touch them directly only
// from single-threaded code (tests, start-up).
#ifndef JBX_UTILS_OPTIONS_H
#define JBX_UTILS_OPTIONS_H

#include "jbx_utils_beos_string.h"

#include <map>
#include <mutex>

// The names of the song-list sort keys that the settings "GUI_SHORT_0" to
// "GUI_SHORT_10" index.
class JBXOptionsValue {
public:
	static const YString columns[9];
};

// The settings file: the user's settings directory followed by
// "cantobox.conf". Set before main from the environment, and set again by
// each JBXOptions constructor (so a changed HOME/XDG_CONFIG_HOME counts).
extern YString _rootconfig;

class JBXOptions {
public:
	// Stores itself in _opt, loads _rootconfig and records "InstallDir",
	// "ShareDir" and "TempDir" (writing the settings file). startPath is the
	// path the program was started by (argv[0]).
	explicit JBXOptions(YString startPath);
	// Writes nothing.
	virtual ~JBXOptions();

	YString GS(YString key);
	int GI(YString key);
	double GD(YString key);

	YString GetDefaultStr(YString key);
	int GetDefaultInt(YString key);
	double GetDefaultDouble(YString key);

	// Each change rewrites the settings file at once.
	void SetStrValue(YString key, YString value);
	void SetIntValue(YString key, int value);
	void SetDoubleValue(YString key, double value);

	void Load(YString file, bool primary);
	// Writes the primary layer to _rootconfig through a temporary file that
	// replaces the old one only when fully written.
	void Save();

	// The text without leading and trailing space characters (tabs stay).
	static YString removespace(YString text);

	// The settings directory: $XDG_CONFIG_HOME (else $HOME/.config) followed
	// by "/cantobox/", ending in "/".
	static YString SettingsDir();
	// The install directory for a start path, ending in "/".
	static YString InstallDirFor(YString startPath);

	std::map<YString, YString> secondaryValues;
	std::map<YString, YString> primaryValues;
	std::map<YString, bool> secondaryPresent;
	std::map<YString, bool> primaryPresent;
	YString home;

private:
	bool Lookup(const YString& key, YString* value);

	std::recursive_mutex fLock;
	// Set when the settings file exists but could not be read: it is then
	// not replaced, so settings we never saw are not lost.
	bool fKeepFile;
};

// The settings store of the program (set by its constructor).
extern JBXOptions* _opt;

#endif
