#include <AudioCD.h>

#include "AudioDiscs.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <dirent.h>
#include <endian.h>
#include <fcntl.h>
#include <linux/netlink.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <set>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <vector>
#include <unistd.h>

namespace BPrivate {

namespace {

const char* kDiscName = "Audio CD";
const int kProbeSeconds = 5; // only when kernel events cannot be received
const int kMaxReadErrors = 75 * 60;

void RemoveTree(const std::string& path)
{
	struct stat st;
	if (lstat(path.c_str(), &st) != 0)
		return;
	if (S_ISDIR(st.st_mode)) {
		chmod(path.c_str(), 0700); // a disc's directories are read-only
		if (DIR* dir = opendir(path.c_str())) {
			while (struct dirent* entry = readdir(dir)) {
				if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
					RemoveTree(path + "/" + entry->d_name);
			}
			closedir(dir);
		}
		rmdir(path.c_str());
	} else {
		unlink(path.c_str());
	}
}

void PutLE32(unsigned char* at, uint32 value)
{
	at[0] = value & 0xff;
	at[1] = (value >> 8) & 0xff;
	at[2] = (value >> 16) & 0xff;
	at[3] = (value >> 24) & 0xff;
}

// The canonical 44-byte header of 44.1 kHz 16-bit stereo PCM.
void WavHeader(unsigned char* header, uint32 dataBytes)
{
	std::memcpy(header, "RIFF", 4);
	PutLE32(header + 4, 36 + dataBytes);
	std::memcpy(header + 8, "WAVEfmt ", 8);
	PutLE32(header + 16, 16);
	header[20] = 1; // PCM
	header[21] = 0;
	header[22] = 2; // channels
	header[23] = 0;
	PutLE32(header + 24, 44100);
	PutLE32(header + 28, 44100 * 4);
	header[32] = 4; // bytes per frame
	header[33] = 0;
	header[34] = 16; // bits per sample
	header[35] = 0;
	std::memcpy(header + 36, "data", 4);
	PutLE32(header + 40, dataBytes);
}

bool WriteAll(int fd, const void* data, size_t size)
{
	const char* bytes = static_cast<const char*>(data);
	while (size > 0) {
		ssize_t written = write(fd, bytes, size);
		if (written < 0 && errno == EINTR)
			continue;
		if (written <= 0)
			return false;
		bytes += written;
		size -= written;
	}
	return true;
}

void IgnoreLibcdioMessage(cdio_log_level_t, const char*) {}

// libcdio's own message handler prints warnings (no disc, unknown image
// kinds) and ends the process on an error (a file that is not a cue
// sheet): its messages are dropped, its failures come back as results.
void QuietLibcdio()
{
	static std::once_flag once;
	std::call_once(once, [] { cdio_log_set_handler(IgnoreLibcdioMessage); });
}

std::string TempRoot()
{
	const char* tmp = std::getenv("TMPDIR");
	return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

// A new directory below the temporary directory; "" when it cannot be made.
std::string MakeTempDir(const char* prefix)
{
	std::string pattern = TempRoot() + "/" + prefix + "XXXXXX";
	std::vector<char> buffer(pattern.begin(), pattern.end());
	buffer.push_back('\0');
	return mkdtemp(buffer.data()) != nullptr ? buffer.data() : "";
}

// Reads a cue sheet of one data file: *data gets that file (relative to the
// sheet), *sheet the sheet's text with its FILE line naming "disc.bin".
// False for a sheet that cannot be read or names no data file or several.
bool ReadCue(const std::string& cue, std::string* data, std::string* sheet)
{
	FILE* file = std::fopen(cue.c_str(), "r");
	if (file == nullptr)
		return false;
	int files = 0;
	char line[4096];
	while (std::fgets(line, sizeof line, file) != nullptr) {
		const char* at = line;
		while (*at == ' ' || *at == '\t')
			at++;
		if (strncasecmp(at, "FILE", 4) != 0 || (at[4] != ' ' && at[4] != '\t')) {
			*sheet += line;
			continue;
		}
		files++;
		at += 5;
		while (*at == ' ' || *at == '\t')
			at++;
		const char* end;
		if (*at == '"') {
			end = std::strchr(++at, '"');
		} else {
			end = at;
			while (*end != '\0' && *end != ' ' && *end != '\t' && *end != '\r' && *end != '\n')
				end++;
		}
		if (end != nullptr && end > at)
			data->assign(at, end);
		*sheet += "FILE \"disc.bin\" BINARY\n";
	}
	std::fclose(file);
	if (files != 1 || data->empty())
		return false;
	size_t slash = cue.rfind('/');
	if ((*data)[0] != '/' && slash != std::string::npos)
		*data = cue.substr(0, slash + 1) + *data;
	return true;
}

// An open drive or disc image. libcdio reads a cue sheet's data from the
// file named like the sheet with ".bin", whatever its FILE line says; when
// those differ, it is given a copy of the sheet naming "disc.bin" and a
// link of that name to the data, in a directory of its own kept while the
// disc is open.
class OpenDisc {
public:
	OpenDisc(const std::string& path, driver_id_t driver) : fCdio(nullptr)
	{
		if (driver != DRIVER_UNKNOWN) {
			fCdio = cdio_open(path.c_str(), driver);
			return;
		}
		bool cue = path.size() > 4 && strcasecmp(path.c_str() + path.size() - 4, ".cue") == 0;
		if (!cue) {
			fCdio = cdio_open(path.c_str(), DRIVER_UNKNOWN);
			return;
		}
		std::string data, sheet;
		std::string named = path.substr(0, path.size() - 4) + ".bin";
		struct stat st;
		if (!ReadCue(path, &data, &sheet) || data == named || stat(data.c_str(), &st) != 0) {
			fCdio = cdio_open_cue(path.c_str());
			return;
		}
		fLinks = MakeTempDir("cantobox-cue-");
		if (fLinks.empty())
			return;
		char* target = realpath(data.c_str(), nullptr);
		int fd =
		    open((fLinks + "/disc.cue").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
		bool written = fd >= 0 && WriteAll(fd, sheet.data(), sheet.size());
		if (fd >= 0 && close(fd) != 0)
			written = false;
		if (target != nullptr && written && symlink(target, (fLinks + "/disc.bin").c_str()) == 0)
			fCdio = cdio_open_cue((fLinks + "/disc.cue").c_str());
		std::free(target);
	}
	~OpenDisc()
	{
		if (fCdio != nullptr)
			cdio_destroy(fCdio);
		if (!fLinks.empty()) {
			unlink((fLinks + "/disc.cue").c_str());
			unlink((fLinks + "/disc.bin").c_str());
			rmdir(fLinks.c_str());
		}
	}
	OpenDisc(const OpenDisc&) = delete;
	OpenDisc& operator=(const OpenDisc&) = delete;

	CdIo_t* Get() const { return fCdio; }

private:
	CdIo_t* fCdio;
	std::string fLinks;
};

// libcdio is not thread-safe (its logging asserts when two threads log at
// once): every use of it holds this lock.
std::recursive_mutex sCdio;

thread_local int tReadErrors = 0;

void ParanoiaCallback(long, paranoia_cb_mode_t mode)
{
	if (mode == PARANOIA_CB_READERR)
		tReadErrors++;
}

// One audio track of a presented disc: its files exist (header and size)
// from the start, its samples are read from the disc when it is first opened.
struct DiscTrack {
	enum State { kOnDisc, kReading, kRead, kFailed };

	track_t number = 0;
	lsn_t first = 0;
	lsn_t last = -1;
	std::string wav, cdda;
	dev_t device = 0;
	ino_t node = 0;
	State state = kOnDisc;
};

struct Presented {
	std::string source; // the drive or the image
	driver_id_t driver = DRIVER_UNKNOWN;
	std::string signature; // the disc's table of contents
	std::string root;
	std::vector<DiscTrack> tracks;

	std::mutex lock; // guards the tracks' states, reading and ejected
	std::condition_variable changed;
	int reading = 0;
	bool ejected = false;
	std::atomic<bool> stop{false};
	std::mutex drive; // one track read from the drive at a time
};

std::mutex sLock;
std::map<dev_t, std::shared_ptr<Presented>> sPresented;
std::atomic<int> sPresentedCount{0};

void RemoveAllTrees()
{
	std::lock_guard<std::mutex> lock(sLock);
	for (auto& [device, disc] : sPresented) {
		disc->stop = true;
		RemoveTree(disc->root);
	}
	sPresented.clear();
}

// The disc's table of contents as text: first track, track starts and the
// lead-out; empty without a disc holding audio.
std::string DiscSignature(CdIo_t* cdio)
{
	track_t first = cdio_get_first_track_num(cdio);
	track_t count = cdio_get_num_tracks(cdio);
	if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0)
		return "";
	bool audio = false;
	std::string signature = std::to_string(first);
	for (track_t t = first; t < first + count; t++) {
		audio = audio || cdio_get_track_format(cdio, t) == TRACK_FORMAT_AUDIO;
		signature += " " + std::to_string(cdio_get_track_lsn(cdio, t));
	}
	signature += " " + std::to_string(cdio_get_track_lsn(cdio, CDIO_CDROM_LEADOUT_TRACK));
	return audio ? signature : "";
}

// The paranoia reader of an open disc.
class DiscReader {
public:
	explicit DiscReader(CdIo_t* cdio) : fDrive(nullptr), fParanoia(nullptr)
	{
		fDrive = cdio_cddap_identify_cdio(cdio, CDDA_MESSAGE_FORGETIT, nullptr);
		if (fDrive == nullptr)
			return;
		if (cdio_cddap_open(fDrive) != 0) {
			cdio_cddap_close_no_free_cdio(fDrive);
			fDrive = nullptr;
			return;
		}
		// Drives and images deliver little-endian samples; guessing from the
		// data can guess wrong on quiet or noisy tracks.
		fDrive->bigendianp = 0;
	}
	~DiscReader()
	{
		if (fParanoia != nullptr)
			cdio_paranoia_free(fParanoia);
		if (fDrive != nullptr)
			cdio_cddap_close_no_free_cdio(fDrive);
	}
	DiscReader(const DiscReader&) = delete;
	DiscReader& operator=(const DiscReader&) = delete;

	cdrom_drive_t* Drive() const { return fDrive; }
	cdrom_paranoia_t* Paranoia()
	{
		if (fParanoia == nullptr && fDrive != nullptr) {
			fParanoia = cdio_paranoia_init(fDrive);
			cdio_paranoia_modeset(fParanoia, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
		}
		return fParanoia;
	}

private:
	cdrom_drive_t* fDrive;
	cdrom_paranoia_t* fParanoia;
};

// Reads a track's samples from the disc into its file, after the header.
status_t RipTrack(Presented& disc, const DiscTrack& track)
{
	std::lock_guard<std::mutex> driveLock(disc.drive);
	std::unique_lock<std::recursive_mutex> cdio(sCdio);
	QuietLibcdio();
	OpenDisc open(disc.source, disc.driver);
	// Another disc in the drive, or none: this disc's tracks are gone.
	if (open.Get() == nullptr || DiscSignature(open.Get()) != disc.signature)
		return B_ENTRY_NOT_FOUND;
	DiscReader reader(open.Get());
	cdrom_paranoia_t* paranoia = reader.Paranoia();
	if (paranoia == nullptr)
		return B_IO_ERROR;
	int fd = ::open(track.wav.c_str(), O_WRONLY | O_CLOEXEC);
	if (fd < 0)
		return errno_to_status(errno);
	tReadErrors = 0;
	status_t status = B_OK;
	cdio_paranoia_seek(paranoia, track.first, SEEK_SET);
	off_t offset = 44;
	for (lsn_t sector = track.first; status == B_OK && sector <= track.last; sector++) {
		if (disc.stop.load()) {
			status = B_CANCELED;
			break;
		}
		int errorsBefore = tReadErrors;
		int16_t* samples = cdio_paranoia_read_limited(paranoia, ParanoiaCallback, 20);
		// Errors may mean the disc was taken out: then, or after a minute of
		// failed reads, give up rather than keep skipping.
		if (samples == nullptr ||
		    (tReadErrors > errorsBefore &&
		     (cdio_get_media_changed(open.Get()) == 1 || tReadErrors > kMaxReadErrors))) {
			status = B_IO_ERROR;
			break;
		}
		int16_t out[CDIO_CD_FRAMESIZE_RAW / 2];
		for (size_t i = 0; i < CDIO_CD_FRAMESIZE_RAW / 2; i++)
			out[i] = static_cast<int16_t>(htole16(static_cast<uint16_t>(samples[i])));
		const char* bytes = reinterpret_cast<const char*>(out);
		size_t left = sizeof out;
		cdio.unlock(); // others may use libcdio meanwhile
		struct Relock {
			std::unique_lock<std::recursive_mutex>& lock;
			~Relock() { lock.lock(); }
		} relock{cdio};
		while (status == B_OK && left > 0) {
			ssize_t written = pwrite(fd, bytes, left, offset);
			if (written < 0 && errno == EINTR)
				continue;
			if (written <= 0)
				status = B_IO_ERROR;
			else {
				bytes += written;
				left -= written;
				offset += written;
			}
		}
	}
	if (status == B_OK)
		fchmod(fd, 0444);
	if (close(fd) != 0 && status == B_OK)
		status = B_IO_ERROR;
	if (tReadErrors > 0)
		std::printf("Audio CD: %d read errors in track %u\n", tReadErrors,
		            static_cast<unsigned>(track.number));
	return status;
}

// Makes the files of the disc's audio tracks in root: the header and the
// size of each, their samples still on the disc.
status_t ListTracks(CdIo_t* cdio, Presented* disc)
{
	DiscReader reader(cdio);
	cdrom_drive_t* drive = reader.Drive();
	if (drive == nullptr)
		return B_IO_ERROR;
	// Track numbers need not start at 1 (the later discs of a set).
	track_t firstTrack = cdio_get_first_track_num(cdio);
	track_t lastTrack = cdio_get_last_track_num(cdio);
	if (firstTrack == CDIO_INVALID_TRACK || lastTrack == CDIO_INVALID_TRACK)
		lastTrack = firstTrack = 0;
	for (track_t t = firstTrack; t >= 1 && t <= lastTrack; t++) {
		if (!cdio_cddap_track_audiop(drive, t))
			continue;
		DiscTrack track;
		track.number = t;
		track.first = cdio_cddap_track_firstsector(drive, t);
		track.last = cdio_cddap_track_lastsector(drive, t);
		if (track.first < 0 || track.last < track.first)
			return B_IO_ERROR;
		char name[32];
		std::snprintf(name, sizeof name, "Track %02u", static_cast<unsigned>(t));
		track.wav = disc->root + "/wav/" + name + ".wav";
		track.cdda = disc->root + "/cdda/" + name + ".cdda";
		int fd = open(track.wav.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
		if (fd < 0)
			return errno_to_status(errno);
		uint32 dataBytes =
		    static_cast<uint32>(track.last - track.first + 1) * CDIO_CD_FRAMESIZE_RAW;
		unsigned char header[44];
		WavHeader(header, dataBytes);
		struct stat st;
		bool ok = WriteAll(fd, header, sizeof header) && ftruncate(fd, 44 + dataBytes) == 0 &&
		          fstat(fd, &st) == 0;
		if (close(fd) != 0 || !ok)
			return B_IO_ERROR;
		if (link(track.wav.c_str(), track.cdda.c_str()) != 0)
			return errno_to_status(errno);
		track.device = st.st_dev;
		track.node = st.st_ino;
		disc->tracks.push_back(track);
	}
	return disc->tracks.empty() ? B_BAD_VALUE : B_OK;
}

// Presents the disc in cdio as a volume at once, its tracks read when
// opened; *device gets its number.
status_t Present(CdIo_t* cdio, const std::string& source, driver_id_t driver,
                 const std::string& signature, dev_t* device)
{
	auto disc = std::make_shared<Presented>();
	disc->source = source;
	disc->driver = driver;
	disc->signature = signature;
	disc->root = MakeTempDir("cantobox-cd-");
	if (disc->root.empty())
		return errno_to_status(errno);
	const std::string& root = disc->root;
	if (mkdir((root + "/wav").c_str(), 0755) != 0 || mkdir((root + "/cdda").c_str(), 0755) != 0) {
		status_t status = errno_to_status(errno);
		RemoveTree(root);
		return status;
	}
	status_t status = ListTracks(cdio, disc.get());
	if (status != B_OK) {
		RemoveTree(root);
		return status;
	}
	chmod((root + "/wav").c_str(), 0555);
	chmod((root + "/cdda").c_str(), 0555);

	MountEntry entry;
	entry.device = NewAudioDiscDevice();
	struct stat st;
	entry.parentDevice = stat(root.c_str(), &st) == 0 ? st.st_dev : entry.device;
	entry.root = "/";
	entry.mountPoint = root;
	entry.fsType = "cdda";
	entry.source = source;
	entry.readOnly = true;
	entry.removable = true;
	entry.audioDisc = true;
	entry.name = kDiscName;
	{
		static std::once_flag cleanup;
		std::call_once(cleanup, [] { std::atexit(RemoveAllTrees); });
		std::lock_guard<std::mutex> lock(sLock);
		sPresented[entry.device] = disc;
		sPresentedCount++;
	}
	AddAudioDiscVolume(entry);
	if (device != nullptr)
		*device = entry.device;
	return B_OK;
}

status_t Eject(dev_t device)
{
	std::shared_ptr<Presented> disc;
	{
		std::lock_guard<std::mutex> lock(sLock);
		auto it = sPresented.find(device);
		if (it == sPresented.end())
			return B_ENTRY_NOT_FOUND;
		disc = it->second;
		sPresented.erase(it);
		sPresentedCount--;
	}
	// A track being read stops, and its reader hears that the disc went,
	// before the files go.
	{
		std::unique_lock<std::mutex> lock(disc->lock);
		disc->ejected = true;
		disc->stop = true;
		disc->changed.notify_all();
		disc->changed.wait(lock, [&] { return disc->reading == 0; });
	}
	// The files go first, as a disc's do when it leaves the drive; whoever
	// hears of the unmount finds them gone.
	RemoveTree(disc->root);
	RemoveAudioDiscVolume(device, nullptr);
	return B_OK;
}

// Reads the track that is the file (device, node), if it is one still on
// its disc, and waits for it.
status_t ReadTrack(dev_t device, ino_t node)
{
	std::shared_ptr<Presented> disc;
	size_t index = 0;
	{
		std::lock_guard<std::mutex> lock(sLock);
		for (auto& [volume, presented] : sPresented) {
			for (size_t i = 0; i < presented->tracks.size(); i++) {
				if (presented->tracks[i].device == device && presented->tracks[i].node == node) {
					disc = presented;
					index = i;
				}
			}
		}
	}
	if (!disc)
		return B_OK;
	std::unique_lock<std::mutex> lock(disc->lock);
	DiscTrack& track = disc->tracks[index];
	// Someone else may be reading it already.
	disc->changed.wait(lock, [&] { return disc->ejected || track.state != DiscTrack::kReading; });
	if (disc->ejected)
		return B_ENTRY_NOT_FOUND;
	if (track.state == DiscTrack::kRead)
		return B_OK;
	if (track.state == DiscTrack::kFailed)
		return B_IO_ERROR;
	track.state = DiscTrack::kReading;
	disc->reading++;
	DiscTrack copy = track;
	lock.unlock();
	status_t status = RipTrack(*disc, copy);
	lock.lock();
	disc->reading--;
	track.state = status == B_OK ? DiscTrack::kRead : DiscTrack::kFailed;
	if (status != B_OK && !disc->ejected) {
		// No track file stays with samples that are not the disc's.
		std::printf("Audio CD: cannot read track %u\n", static_cast<unsigned>(track.number));
		std::fflush(stdout);
		std::string directory = disc->root + "/wav";
		chmod(directory.c_str(), 0700);
		chmod((disc->root + "/cdda").c_str(), 0700);
		unlink(track.wav.c_str());
		unlink(track.cdda.c_str());
		chmod(directory.c_str(), 0555);
		chmod((disc->root + "/cdda").c_str(), 0555);
	}
	disc->changed.notify_all();
	if (disc->ejected)
		return B_ENTRY_NOT_FOUND;
	return status == B_OK ? B_OK : B_IO_ERROR;
}

// Watches the CD drives while mounts are watched.
class DriveWatcher {
public:
	void Start()
	{
		std::lock_guard<std::mutex> lock(fControl);
		if (fRunning)
			return;
		// A mount table of the caller's own is a test's world: the
		// machine's drives stay out of it.
		fMachineDrives = std::getenv("CANTOBOX_MOUNTINFO") == nullptr;
		fImageDrives.clear();
		if (const char* images = std::getenv("CANTOBOX_CD_DRIVES")) {
			std::string list = images;
			size_t start = 0;
			while (start <= list.size()) {
				size_t colon = list.find(':', start);
				if (colon == std::string::npos)
					colon = list.size();
				if (colon > start)
					fImageDrives.push_back(list.substr(start, colon - start));
				start = colon + 1;
			}
		}
		if (!fMachineDrives && fImageDrives.empty())
			return;
		if (pipe2(fWake, O_CLOEXEC | O_NONBLOCK) != 0)
			return;
		fStop = false;
		fRunning = true;
		fThread = std::thread(&DriveWatcher::Run, this);
	}

	void Stop()
	{
		std::lock_guard<std::mutex> lock(fControl);
		if (!fRunning)
			return;
		fStop = true;
		char byte = 1;
		ssize_t ignored = write(fWake[1], &byte, 1);
		(void)ignored;
		fThread.join();
		close(fWake[0]);
		close(fWake[1]);
		fRunning = false;
	}

private:
	void Run()
	{
		int events =
		    socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
		if (events >= 0) {
			struct sockaddr_nl address = {};
			address.nl_family = AF_NETLINK;
			address.nl_groups = 1; // the kernel's own events
			if (bind(events, reinterpret_cast<struct sockaddr*>(&address), sizeof address) != 0) {
				close(events);
				events = -1;
			}
		}
		// Image drives: a disc is in while the image file is there.
		int images = fImageDrives.empty() ? -1 : inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
		for (const std::string& image : fImageDrives) {
			size_t slash = image.rfind('/');
			std::string directory = slash == std::string::npos ? "."
			                        : slash == 0               ? "/"
			                                                   : image.substr(0, slash);
			if (images >= 0)
				inotify_add_watch(images, directory.c_str(),
				                  IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE);
		}
		Probe();
		while (!fStop) {
			struct pollfd fds[3] = {
			    {fWake[0], POLLIN, 0}, {events, POLLIN, 0}, {images, POLLIN, 0}};
			bool probing = events < 0 && fMachineDrives;
			int ready = poll(fds, 3, probing ? kProbeSeconds * 1000 : -1);
			if (ready < 0 && errno != EINTR)
				break;
			if (fStop)
				break;
			bool changed = ready == 0; // the fallback probe
			char message[8192];
			ssize_t size;
			while (images >= 0 && read(images, message, sizeof message) > 0)
				changed = true;
			while (events >= 0 && (size = recv(events, message, sizeof message - 1, 0)) > 0) {
				message[size] = '\0';
				// A block device's change (media inserted or ejected) or a
				// drive added or removed.
				for (ssize_t i = 0; i < size; i += std::strlen(message + i) + 1) {
					if (std::strncmp(message + i, "SUBSYSTEM=block", 15) == 0)
						changed = true;
				}
			}
			if (changed)
				Probe();
		}
		if (events >= 0)
			close(events);
		if (images >= 0)
			close(images);
	}

	// Compares what the drives hold with what is presented.
	void Probe()
	{
		std::map<std::string, std::string> discs; // drive -> signature
		std::map<std::string, driver_id_t> drivers;
		std::unique_lock<std::recursive_mutex> cdio(sCdio);
		QuietLibcdio();
		if (fMachineDrives) {
			if (char** drives = cdio_get_devices(DRIVER_LINUX)) {
				for (char** drive = drives; *drive != nullptr; drive++)
					drivers[*drive] = DRIVER_LINUX;
				cdio_free_device_list(drives);
			}
		}
		for (const std::string& image : fImageDrives)
			drivers[image] = DRIVER_UNKNOWN;
		for (auto& [drive, driver] : drivers) {
			struct stat st;
			if (stat(drive.c_str(), &st) != 0) {
				discs[drive] = "";
				continue;
			}
			OpenDisc disc(drive, driver);
			discs[drive] = disc.Get() != nullptr ? DiscSignature(disc.Get()) : "";
		}
		cdio.unlock();
		std::vector<dev_t> gone;
		{
			std::lock_guard<std::mutex> lock(sLock);
			for (auto& [device, disc] : sPresented) {
				auto it = discs.find(disc->source);
				if (it != discs.end() && it->second != disc->signature)
					gone.push_back(device);
				else if (it != discs.end())
					it->second.clear(); // still there, already presented
			}
			for (auto& [device, disc] : sPresented)
				if (discs.count(disc->source) == 0 && fDrives.count(disc->source) != 0)
					gone.push_back(device); // the drive itself went
		}
		for (dev_t device : gone)
			Eject(device);
		cdio.lock();
		for (auto& [drive, signature] : discs) {
			fDrives.insert(drive);
			if (signature.empty()) {
				fFailed.erase(drive);
				continue;
			}
			// A disc that could not be read is tried again once it changes,
			// not at every event of the drive.
			if (fStop || fFailed[drive] == signature)
				continue;
			OpenDisc disc(drive, drivers[drive]);
			if (disc.Get() == nullptr)
				continue;
			status_t status = Present(disc.Get(), drive, drivers[drive], signature, nullptr);
			if (status != B_OK) {
				std::printf("Audio CD: cannot read the disc in %s\n", drive.c_str());
				fFailed[drive] = signature;
			}
		}
	}

	std::mutex fControl;
	bool fRunning = false;
	std::atomic<bool> fStop{false};
	std::thread fThread;
	int fWake[2] = {-1, -1};
	bool fMachineDrives = true;
	std::vector<std::string> fImageDrives;
	std::set<std::string> fDrives;              // every drive seen, for noticing one unplugged
	std::map<std::string, std::string> fFailed; // drive -> disc that could not be read
};

DriveWatcher& Drives()
{
	static DriveWatcher* watcher = new DriveWatcher;
	return *watcher;
}

} // namespace

void StartDiscWatching()
{
	Drives().Start();
}

void StopDiscWatching()
{
	Drives().Stop();
}

status_t InsertAudioDiscImage(const char* imagePath, dev_t* device)
{
	if (imagePath == nullptr || *imagePath == '\0')
		return B_BAD_VALUE;
	struct stat st;
	if (stat(imagePath, &st) != 0)
		return errno_to_status(errno);
	std::lock_guard<std::recursive_mutex> cdio(sCdio);
	QuietLibcdio();
	OpenDisc disc(imagePath, DRIVER_UNKNOWN);
	if (disc.Get() == nullptr)
		return B_BAD_DATA;
	std::string signature = DiscSignature(disc.Get());
	return signature.empty() ? B_BAD_VALUE
	                         : Present(disc.Get(), imagePath, DRIVER_UNKNOWN, signature, device);
}

status_t EjectAudioDisc(dev_t device)
{
	return Eject(device);
}

status_t ReadAudioDiscTrack(dev_t device, ino_t node)
{
	return sPresentedCount.load() == 0 ? B_OK : ReadTrack(device, node);
}

status_t ReadAudioDiscTrack(const char* path)
{
	if (sPresentedCount.load() == 0 || path == nullptr)
		return B_OK;
	struct stat st;
	if (stat(path, &st) != 0 || !S_ISREG(st.st_mode))
		return B_OK;
	return ReadTrack(st.st_dev, st.st_ino);
}

} // namespace BPrivate
