// YPath: an absolute path kept in normalised form.
#ifndef JBX_UTILS_PATH_H
#define JBX_UTILS_PATH_H

#include "jbx_utils_beos_string.h"

#include <vector>

class YPath {
public:
	YPath();
	YPath(YString path);
	virtual ~YPath();

	void SetTo(YString path);
	YString Path() const;
	bool ConvertPath();

	YString FileName(bool withExtension) const;
	YString Extension() const;
	YString Directory() const;
	std::vector<YString> Directorys() const;
	// True when other lies at or below this path by text (a plain prefix test).
	bool IsSubDir(YPath other) const;
	bool FileExists();

	bool operator<(const YPath& other) const;
	bool operator==(const YPath& other) const;

	YString text;
	bool valid;
};

#endif
