// BStatable: what entries and nodes can say about the file system object
// behind them (stat data).
#ifndef _STATABLE_H
#define _STATABLE_H

#include <SupportDefs.h>

#include <sys/stat.h>
#include <time.h>

class BStatable {
public:
	virtual ~BStatable();
	virtual status_t GetStat(struct stat* st) const = 0;

	bool IsFile() const;
	bool IsDirectory() const;
	bool IsSymLink() const;
	status_t GetSize(off_t* size) const;
	status_t GetModificationTime(time_t* mtime) const;
};

#endif
