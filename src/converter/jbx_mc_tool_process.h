// JBXToolProcess: one shell command line of the converter, run by "/bin/sh -c"
// in a process group of its own.
//
// The shell's standard error is a pipe that the owner reads (ErrorFD); its
// descriptor 3 is a second pipe that receives one record "<stage> <status>"
// per stage of the pipeline (see Script), because the shell itself reports
// only the last stage's status. Standard input is /dev/null.
//
// Start, ErrorFD, Wait and the destructor belong to the job thread that owns
// the object; Signal may be called from any thread while the object lives.
#ifndef JBX_MC_TOOL_PROCESS_H
#define JBX_MC_TOOL_PROCESS_H

#include "jbx_utils_beos_string.h"

#include <sys/types.h>

#include <mutex>
#include <string>
#include <vector>

class JBXToolProcess {
public:
	JBXToolProcess();
	// Kills the group with SIGKILL and reaps it when it is still running.
	~JBXToolProcess();
	JBXToolProcess(const JBXToolProcess&) = delete;
	JBXToolProcess& operator=(const JBXToolProcess&) = delete;

	// The script for sh that runs the commands as one pipeline (stage 1 first)
	// and writes each stage's exit status to descriptor 3. The commands must
	// already be safe shell text (paths quoted with jbx_shell_word).
	static YString Script(const std::vector<YString>& stages);

	// Starts the shell on script. Standard output goes to /dev/null when
	// quietOutput, and stays the program's own otherwise. False when no
	// process could be started.
	bool Start(const char* script, bool quietOutput);
	// Reading end of the shell's standard error; -1 before Start.
	int ErrorFD() const { return fErrorFD; }

	// Sends sig to every process of the group, as long as the shell has not
	// been reaped (its id, the group's, cannot be reused before).
	void Signal(int sig);

	// Closes the error pipe, waits for the shell and collects the stage
	// records. True when the shell exited normally with status 0.
	bool Wait();
	// After Wait: true when each of stages 1..stages reported status 0.
	bool StagesSucceeded(int stages) const;
	pid_t ProcessGroup() const { return fPid; }

private:
	std::mutex fLock;
	pid_t fPid;
	bool fReaped;
	int fErrorFD;
	int fStatusFD;
	int fWaitStatus;
	std::string fRecords;
};

#endif
