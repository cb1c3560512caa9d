#include "jbx_mc_musicconverter_new.h"

#include "jbx_mc_tool_process.h"
#include "jbx_mc_tool_readers.h"

#include <File.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <new>
#include <string>

const JBXCodec JBXCodecs[4] = {
    {"FFMPEG MP3", "mp3", JBX_MUSIC_MP3},
    {"Vorbis OGG", "ogg", JBX_MUSIC_OGG},
    {"Microsoft WAV", "wav", JBX_MUSIC_WAV},
    {"", "", JBX_MUSIC_NONE},
};

const JBXBitrate JBXBitrates[8] = {
    {" 64 kbit/s", 64},  {" 96 kbit/s", 96},  {"128 kbit/s", 128}, {"160 kbit/s", 160},
    {"192 kbit/s", 192}, {"224 kbit/s", 224}, {"256 kbit/s", 256}, {"320 kbit/s", 320},
};

namespace {

// The longest line kept whole; longer ones are examined in pieces.
const size_t kLineLength = 128 * 1024;
// How long a stopped tool gets for SIGTERM before SIGKILL.
const bigtime_t kTermGrace = 2000000;
// How long the tools' output may gather in the pipe between two reads.
const int kBatchMs = 20;

bool is_nonempty_file(const YString& path)
{
	struct stat st;
	return stat(path.String(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

// What a finished job may replace: nothing, or a regular file other than the
// source itself (never a device, a directory or a symbolic link).
bool may_replace(const YString& destination, const struct stat* source)
{
	struct stat st;
	if (lstat(destination.String(), &st) != 0)
		return errno == ENOENT;
	if (!S_ISREG(st.st_mode))
		return false;
	return !(source && st.st_dev == source->st_dev && st.st_ino == source->st_ino);
}

// One diagnostic line: line ends inside it (from paths) are shown as "\n"
// and "\r".
void print_line(YString line)
{
	line.ReplaceAll("\n", "\\n");
	line.ReplaceAll("\r", "\\r");
	printf("%s\n", line.String());
	fflush(stdout);
}

void print_command(const char* tag, const YString& shown)
{
	YString line(tag);
	line << ": " << shown;
	print_line(line);
}

std::mutex gOrphanLock;
// Job threads whose converter was deleted from their own handler call: they
// are joined by whichever converter next joins its own threads.
std::vector<std::pair<thread_id, std::shared_ptr<JBXMusicConverterNew::Job>>> gOrphans;

} // namespace

struct JBXMusicConverterNew::Job {
	// Copied from the converter before the thread starts; the thread reads
	// only these.
	YHandler* handler = nullptr;
	// The pipeline's stages for a given destination word.
	std::function<std::vector<YString>(const YString&)> stagesFor;
	YString source;
	YString destination;
	int64 expectedLength = 0;
	unsigned bitrate = 0;
	int stages = 1;
	thread_id thread = -1;

	// The job writes into a directory of its own beside the destination
	// (made with an unguessable name, mode 0700), under the destination's
	// own name so that the tools see its extension; only a finished job's
	// file is renamed onto the destination.
	YString tempDir;
	YString tempFile;

	std::atomic<bool> breakRequested{false};
	// Set as the thread's last act.
	std::atomic<bool> done{false};

	std::mutex lock;
	bigtime_t breakTime = 0;
	JBXToolProcess* process = nullptr; // while the tool runs

	void RequestBreak()
	{
		std::lock_guard<std::mutex> guard(lock);
		if (breakRequested)
			return;
		breakTime = system_time();
		breakRequested = true;
		if (process)
			process->Signal(SIGTERM);
	}

	void Send(const char* name, long value)
	{
		if (handler && !breakRequested)
			handler->YMessageReceived(YString(name), value);
	}

	bool MakeTempPlace()
	{
		std::string path = destination.StdString();
		size_t slash = path.rfind('/');
		std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
		std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
		if (base.empty() || base == "." || base == "..") {
			print_line(YString("Convert: not a file name: ") + destination);
			return false;
		}
		std::string pattern = dir + "/.cantobox-XXXXXX";
		if (!mkdtemp(&pattern[0])) {
			YString line("Convert: cannot write beside ");
			line << destination << ": " << strerror(errno);
			print_line(line);
			return false;
		}
		tempDir = BString(pattern);
		tempFile = tempDir + "/" + BString(base);
		return true;
	}

	// Removes whatever the job left in its directory, and the directory.
	void DiscardTempPlace()
	{
		if (tempDir.Length() == 0)
			return;
		if (DIR* dir = opendir(tempDir.String())) {
			while (struct dirent* entry = readdir(dir)) {
				if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
					unlinkat(dirfd(dir), entry->d_name, 0);
			}
			closedir(dir);
		}
		rmdir(tempDir.String());
		tempDir = "";
		tempFile = "";
	}

	// Renames the finished file onto the destination in one step; false
	// (and nothing in place) when it may not or cannot.
	bool PutInPlace(const struct stat* sourceStat)
	{
		bool ok = may_replace(destination, sourceStat);
		if (!ok) {
			print_line(YString("Convert: will not replace what stands at ") + destination);
			DiscardTempPlace();
			return false;
		}
		// The content reaches the disk before the name does.
		int fd = open(tempFile.String(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
		ok = fd >= 0 && fsync(fd) == 0;
		if (fd >= 0)
			close(fd);
		if (!ok || rename(tempFile.String(), destination.String()) != 0) {
			YString line("Convert: cannot put the result in place: ");
			line << destination << ": " << strerror(errno);
			print_line(line);
			ok = false;
		}
		DiscardTempPlace();
		if (ok) {
			std::string path = destination.StdString();
			size_t slash = path.rfind('/');
			std::string dir = slash == std::string::npos ? "."
			                  : slash == 0               ? "/"
			                                             : path.substr(0, slash);
			int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
			if (dirFd >= 0) {
				fsync(dirFd);
				close(dirFd);
			}
		}
		return ok;
	}
};

JBXMusicConverterNew::JBXMusicConverterNew(YHandler* handler_)
    : thread(-1), handler(handler_), expectedLength(0)
{
}

JBXMusicConverterNew::~JBXMusicConverterNew()
{
	std::vector<std::pair<thread_id, std::shared_ptr<Job>>> threads;
	{
		std::lock_guard<std::mutex> guard(fLock);
		if (fJob && !fJob->done)
			fJob->RequestBreak();
		threads.swap(fThreads);
		fJob.reset();
	}
	thread_id self = find_thread(nullptr);
	for (auto& entry : threads) {
		if (entry.first == self) {
			// Deleted from the job's own handler call: nobody will wait for
			// this thread, so it frees itself when it ends.
			if (BPrivate::detach_thread(self) != B_OK) {
				std::lock_guard<std::mutex> guard(gOrphanLock);
				gOrphans.push_back(entry);
			}
		} else {
			wait_for_thread(entry.first, nullptr);
		}
	}
	JoinFinished();
}

void JBXMusicConverterNew::JoinFinished()
{
	thread_id self = find_thread(nullptr);
	std::vector<thread_id> finished;
	auto take = [&](std::vector<std::pair<thread_id, std::shared_ptr<Job>>>& list) {
		for (size_t i = 0; i < list.size();) {
			if (list[i].first != self && list[i].second->done) {
				finished.push_back(list[i].first);
				list.erase(list.begin() + static_cast<long>(i));
			} else {
				i++;
			}
		}
	};
	{
		std::lock_guard<std::mutex> guard(fLock);
		take(fThreads);
	}
	{
		std::lock_guard<std::mutex> guard(gOrphanLock);
		take(gOrphans);
	}
	for (thread_id id : finished)
		wait_for_thread(id, nullptr);
}

bool JBXMusicConverterNew::ConvertMusic(YString src, JBX_MUSIC_TYPES srcType, YString dst,
                                        JBX_MUSIC_TYPES dstType, unsigned bitrate, int64 length)
{
	expectedLength = length;
	if (srcType == dstType) {
		source = src;
		destination = dst;
		command = "";
		return StartJob(nullptr, "Convert_WAV2WAV", convert_copy_cmd, nullptr, bitrate);
	}

	YString S = jbx_shell_word(src);
	YString B;
	B << static_cast<int>(bitrate);
	std::function<std::vector<YString>(const YString&)> stagesFor;
	const char* tag = nullptr;
	thread_func entry = nullptr;

	if (srcType == JBX_MUSIC_WAV && dstType == JBX_MUSIC_MP3) {
		tag = "WAV2MP3";
		entry = convert_ffmpeg_cmd;
		stagesFor = [S, B](const YString& D) {
			return std::vector<YString>{YString("ffmpeg -nostdin -n -f wav -i ") + S +
			                            " -acodec mp3 -ab " + B + "k " + D};
		};
	} else if (srcType == JBX_MUSIC_WAV && dstType == JBX_MUSIC_OGG) {
		tag = "WAV2OGG";
		entry = convert_vorbis_cmd;
		stagesFor = [S, B, bitrate](const YString& D) {
			YString line("oggenc ");
			if (bitrate != 0)
				line << "-b " << B << " ";
			line << S << " -o " << D;
			return std::vector<YString>{line};
		};
	} else if (srcType == JBX_MUSIC_OGG && dstType == JBX_MUSIC_WAV) {
		tag = "OGG2WAV";
		entry = convert_vorbis_cmd;
		stagesFor = [S](const YString& D) {
			return std::vector<YString>{YString("oggdec -b 16 ") + S + " -o " + D};
		};
	} else if (srcType == JBX_MUSIC_OGG && dstType == JBX_MUSIC_MP3) {
		tag = "OGG2MP3";
		entry = convert_vorbis_cmd;
		stagesFor = [S, B](const YString& D) {
			return std::vector<YString>{YString("oggdec -b 16 ") + S + " -o -",
			                            YString("ffmpeg -nostdin -n -f wav -i - -acodec mp3 -ab ") +
			                                B + "k " + D};
		};
	} else if (srcType == JBX_MUSIC_MP3 && dstType == JBX_MUSIC_WAV) {
		tag = "MP32WAV";
		entry = convert_ffmpeg_cmd;
		stagesFor = [S](const YString& D) {
			return std::vector<YString>{YString("ffmpeg -nostdin -n -i ") + S + " -f wav " + D};
		};
	} else if (srcType == JBX_MUSIC_MP3 && dstType == JBX_MUSIC_OGG) {
		tag = "MP32OGG";
		entry = convert_ffmpeg_cmd;
		stagesFor = [S, B, bitrate](const YString& D) {
			YString line("oggenc -r ");
			if (bitrate != 0)
				line << "-b " << B << " ";
			line << "-o " << D << " -";
			return std::vector<YString>{
			    YString("ffmpeg -nostdin -i ") + S + " -ac 2 -ar 44100 -f s16le -", line};
		};
	} else {
		return false;
	}

	// The command as it reads with the destination; the job runs it on its
	// temporary file, inside the shell wrapper of JBXToolProcess.
	std::vector<YString> stages = stagesFor(jbx_shell_word(dst));
	command = "";
	for (size_t i = 0; i < stages.size(); i++)
		command << (i > 0 ? " | " : "") << stages[i];
	source = src;
	destination = dst;
	YString threadName("Convert_");
	threadName << tag;
	return StartJob(tag, threadName.String(), entry, stagesFor, bitrate);
}

bool JBXMusicConverterNew::StartJob(
    const char* tag, const char* threadName, thread_func entry,
    const std::function<std::vector<YString>(const YString&)>& stagesFor, unsigned bitrate)
{
	JoinFinished();

	auto job = std::make_shared<Job>();
	job->handler = handler;
	job->stagesFor = stagesFor;
	job->source = source;
	job->destination = destination;
	job->expectedLength = expectedLength;
	job->bitrate = bitrate;

	if (tag)
		print_command(tag, command);

	thread_id id = spawn_thread(entry, threadName, B_DISPLAY_PRIORITY, this);
	if (id < 0)
		return false;
	job->thread = id;
	{
		std::lock_guard<std::mutex> guard(fLock);
		fJob = job;
		fThreads.emplace_back(id, job);
		thread = id;
	}
	resume_thread(id);
	return true;
}

void JBXMusicConverterNew::Break()
{
	std::shared_ptr<Job> job;
	{
		std::lock_guard<std::mutex> guard(fLock);
		job = fJob;
	}
	if (!job)
		return;
	job->RequestBreak();
	if (job->thread != find_thread(nullptr)) {
		bool joinable = false;
		{
			std::lock_guard<std::mutex> guard(fLock);
			for (size_t i = 0; i < fThreads.size(); i++) {
				if (fThreads[i].first == job->thread) {
					fThreads.erase(fThreads.begin() + static_cast<long>(i));
					joinable = true;
					break;
				}
			}
		}
		if (joinable)
			wait_for_thread(job->thread, nullptr);
	}
	JoinFinished();
}

bool JBXMusicConverterNew::BreakRequested() const
{
	std::lock_guard<std::mutex> guard(fLock);
	return fJob && fJob->breakRequested;
}

namespace {

std::shared_ptr<JBXMusicConverterNew::Job>
take_job(std::mutex& lock, const std::shared_ptr<JBXMusicConverterNew::Job>& current)
{
	std::lock_guard<std::mutex> guard(lock);
	return current;
}

// Runs the job's pipeline, reading the tools' standard error line by line.
void run_tool_job(JBXMusicConverterNew::Job& job, bool vorbisReader)
{
	if (job.breakRequested)
		return;
	if (!job.MakeTempPlace()) {
		job.Send("JBXEncode_END", 0);
		return;
	}
	std::vector<YString> stages = job.stagesFor(jbx_shell_word(job.tempFile));
	job.stages = static_cast<int>(stages.size());
	YString script = JBXToolProcess::Script(stages);
	JBXToolProcess process;
	bool started = false;
	{
		std::lock_guard<std::mutex> guard(job.lock);
		if (!job.breakRequested) {
			started = process.Start(script.String(), vorbisReader);
			if (started)
				job.process = &process;
		}
	}
	if (!started) {
		job.DiscardTempPlace();
		if (!job.breakRequested) {
			printf("Convert: cannot start /bin/sh\n");
			fflush(stdout);
			job.Send("JBXEncode_END", 0);
		}
		return;
	}

	std::unique_ptr<char[]> line(new char[kLineLength]);
	size_t used = 0;
	bool bitrateRefused = false;
	bool successLine = false;
	auto examine = [&]() {
		JBXToolLine result = vorbisReader
		                         ? jbx_read_vorbis_line(line.get(), used)
		                         : jbx_read_ffmpeg_line(line.get(), used, job.expectedLength);
		used = 0;
		if (result.kind == JBX_TOOL_LINE_PROGRESS)
			job.Send("JBXEncode_Status", result.percent);
		else if (result.kind == JBX_TOOL_LINE_BITRATE_ERROR)
			bitrateRefused = true;
		else if (result.kind == JBX_TOOL_LINE_SUCCESS)
			successLine = true;
	};

	// The tools' progress output is read to its end, so that nothing of the
	// pipeline blocks on a full pipe and the shell can be reaped.
	int fd = process.ErrorFD();
	fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
	bool killed = false;
	bool reachedEnd = false;
	char chunk[4096];
	for (;;) {
		if (job.breakRequested && !killed) {
			bigtime_t since;
			{
				std::lock_guard<std::mutex> guard(job.lock);
				since = system_time() - job.breakTime;
			}
			if (since > kTermGrace) {
				process.Signal(SIGKILL);
				killed = true;
			}
		} else if (killed) {
			// Only a process that left the group can still hold the pipe:
			// stop waiting for it.
			bigtime_t since;
			{
				std::lock_guard<std::mutex> guard(job.lock);
				since = system_time() - job.breakTime;
			}
			if (since > 2 * kTermGrace)
				break;
		}
		// Take everything the pipe holds, then let it fill for a while:
		// a tool that redraws its progress line thousands of times a second
		// (oggenc) would otherwise wake this thread on every write, which
		// costs the tool itself time.
		bool gotData = false;
		bool stop = false;
		for (int reads = 0; reads < 64; reads++) {
			ssize_t count = read(fd, chunk, sizeof(chunk));
			if (count > 0) {
				gotData = true;
				for (ssize_t i = 0; i < count; i++) {
					char c = chunk[i];
					if (c == '\n' || c == '\r') {
						examine();
					} else {
						if (used == kLineLength)
							examine();
						line[used++] = c;
					}
				}
				continue;
			}
			if (count < 0 && errno == EINTR)
				continue;
			if (count == 0 || errno != EAGAIN) {
				reachedEnd = count == 0;
				stop = true;
			}
			break;
		}
		if (stop)
			break;
		// With no events asked, poll returns early only when the tools
		// have closed the pipe (POLLHUP), not on each write.
		struct pollfd poller = {fd, static_cast<short>(gotData ? 0 : POLLIN), 0};
		if (poll(&poller, 1, gotData ? kBatchMs : 100) < 0 && errno != EINTR)
			break;
	}
	if (used > 0)
		examine();
	// A read error before the end: the pipeline cannot be followed, and
	// waiting for it could take forever.
	if (!reachedEnd)
		process.Signal(SIGKILL);

	bool exitedZero = process.Wait();
	{
		std::lock_guard<std::mutex> guard(job.lock);
		job.process = nullptr;
	}
	if (job.breakRequested) {
		job.DiscardTempPlace();
		return;
	}
	bool success =
	    exitedZero && process.StagesSucceeded(job.stages) && is_nonempty_file(job.tempFile);
	if (!success) {
		job.DiscardTempPlace();
		if (bitrateRefused && job.bitrate != 0) {
			job.Send("JBXEncode_ERROR_BITRATE", 0);
			return;
		}
		printf(successLine ? "Convert: the tool printed its success line, but the job failed\n"
		                   : "Convert: the job failed\n");
		fflush(stdout);
	} else {
		struct stat sourceStat;
		success =
		    job.PutInPlace(stat(job.source.String(), &sourceStat) == 0 ? &sourceStat : nullptr);
	}
	job.Send("JBXEncode_END", success ? 1 : 0);
}

// The copy job; false when it failed (the partial destination is removed).
bool copy_file(JBXMusicConverterNew::Job& job)
{
	struct stat sourceEntry;
	if (lstat(job.source.String(), &sourceEntry) != 0)
		return false;
	BFile source(job.source.String(), B_READ_ONLY);
	struct stat sourceStat;
	if (source.InitCheck() != B_OK || fstat(source.FD(), &sourceStat) != 0)
		return false;
	// The copy must never replace the source itself, nor a device, directory
	// or link that stands at the destination's place.
	if (!may_replace(job.destination, &sourceStat)) {
		print_line(YString("Convert: will not replace what stands at ") + job.destination);
		return false;
	}
	if (!job.MakeTempPlace())
		return false;
	BFile destination(job.tempFile.String(),
	                  B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS | O_NOFOLLOW);
	if (destination.InitCheck() != B_OK) {
		job.DiscardTempPlace();
		return false;
	}

	bool ok = false;
	off_t size = 0;
	if (sourceStat.st_blksize > 0 && source.GetSize(&size) == B_OK) {
		size_t blockSize = static_cast<size_t>(sourceStat.st_blksize);
		std::unique_ptr<char[]> buffer(new (std::nothrow) char[blockSize]);
		if (buffer) {
			off_t total = 0;
			for (;;) {
				if (job.breakRequested)
					break;
				ssize_t count = source.Read(buffer.get(), blockSize);
				if (count == 0) {
					ok = true;
					break;
				}
				if (count < 0)
					break;
				// A short write is a full disk or a size limit: the copy
				// would be truncated.
				if (destination.Write(buffer.get(), static_cast<size_t>(count)) != count)
					break;
				total += count;
				int64 percent = size > 0 ? total * 100 / size : 0;
				job.Send("JBXEncode_Status", static_cast<long>(percent > 100 ? 100 : percent));
			}
		}
	}
	destination.Unset();
	if (!ok || job.breakRequested) {
		job.DiscardTempPlace();
		return false;
	}
	return job.PutInPlace(&sourceStat);
}

} // namespace

int32 convert_copy_cmd(void* data)
{
	auto* converter = static_cast<JBXMusicConverterNew*>(data);
	std::shared_ptr<JBXMusicConverterNew::Job> job = take_job(converter->fLock, converter->fJob);
	// From here on the converter is not touched: the handler may delete it.
	bool ok = copy_file(*job);
	if (!job->breakRequested)
		job->Send("JBXEncode_END", ok ? 1 : 0);
	job->done = true;
	return 0;
}

int32 convert_vorbis_cmd(void* data)
{
	auto* converter = static_cast<JBXMusicConverterNew*>(data);
	std::shared_ptr<JBXMusicConverterNew::Job> job = take_job(converter->fLock, converter->fJob);
	run_tool_job(*job, true);
	job->done = true;
	return 0;
}

int32 convert_ffmpeg_cmd(void* data)
{
	auto* converter = static_cast<JBXMusicConverterNew*>(data);
	std::shared_ptr<JBXMusicConverterNew::Job> job = take_job(converter->fLock, converter->fJob);
	run_tool_job(*job, false);
	job->done = true;
	return 0;
}
