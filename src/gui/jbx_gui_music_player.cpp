#include "jbx_gui_music_player.h"

#include "jbx_db_database.h"
#include "jbx_db_music.h"
#include "jbx_globals.h"
#include "jbx_gui_music_playlistbox.h"
#include "jbx_mp_musicplayer_beos.h"
#include "jbx_utils_file.h"
#include "jbx_utils_options.h"
#include "jbx_utils_pool.h"
#include "jbx_utils_timer.h"

#include <Handler.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <Window.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <string_view>
#include <thread>
#include <unordered_map>

namespace {

// The number of threads worth starting for work items: the processors this
// process may run on, at most 8, and one per minimum items.
unsigned worker_count(size_t work, size_t minimum)
{
	cpu_set_t set;
	unsigned cpus = 1;
	if (sched_getaffinity(0, sizeof set, &set) == 0)
		cpus = (unsigned)std::max(1, CPU_COUNT(&set));
	else
		cpus = std::max(1u, std::thread::hardware_concurrency());
	unsigned threads = std::min(8u, cpus);
	return (unsigned)std::min<size_t>(threads, std::max<size_t>(1, work / minimum));
}

// Copies of songs' paths in one buffer, taken on the window's thread, so
// that check threads never read the songs (whose paths may change there).
struct PackedPaths {
	std::string text;
	// Path i spans ends[i - 1] (0 for the first) to ends[i].
	std::vector<size_t> ends;

	size_t Count() const { return ends.size(); }
	void Add(const JBXMusic* song)
	{
		text += song->path.text.StdString();
		ends.push_back(text.size());
	}
	std::string_view At(size_t i) const
	{
		size_t first = i == 0 ? 0 : ends[i - 1];
		return std::string_view(text.data() + first, ends[i] - first);
	}
};

PackedPaths pack_paths(const std::vector<JBXMusic*>& songs)
{
	PackedPaths packed;
	packed.ends.reserve(songs.size());
	// The songs lie anywhere in memory: each one and its path are fetched a
	// few songs ahead.
	const size_t ahead = 16;
	for (size_t i = 0; i < songs.size(); i++) {
		if (i + ahead < songs.size())
			__builtin_prefetch(&songs[i + ahead]->path);
		if (i + ahead / 2 < songs.size())
			__builtin_prefetch(songs[i + ahead / 2]->path.text.String());
		packed.Add(songs[i]);
	}
	return packed;
}

// Whether each of a set of files may be read (what GetAlert asks), asked
// on any number of threads: one thread takes the paths and organizes the
// work (Organize), the others wait for that (WaitOrganized), then all take
// groups of it (Work).
//
// The paths are grouped by directory (the files of an album mostly share
// one): each group's directory is opened once and its files are asked about
// by name relative to it, so the path is walked once per group. A path
// outside its group's directory is asked about whole.
class PathChecks {
public:
	PathChecks() : fNext(0) {}
	// True when path i cannot be read; valid once Work reported i.
	bool Answer(size_t i) const { return fAnswers[i] != 0; }
	void Cancel() { fCancel = true; }

	void Organize(PackedPaths paths)
	{
		fPaths = std::move(paths);
		fAnswers.assign(fPaths.Count(), 0);
		// By a hash of the directory; equal hashes of different directories
		// only cost those paths a whole walk.
		std::vector<std::pair<size_t, uint32>> keys(fPaths.Count());
		for (size_t i = 0; i < keys.size(); i++) {
			std::string_view path = fPaths.At(i);
			size_t slash = path.rfind('/');
			std::string_view directory =
			    slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
			keys[i] = {std::hash<std::string_view>()(directory), (uint32)i};
		}
		std::sort(keys.begin(), keys.end());
		fOrder.resize(keys.size());
		size_t start = 0;
		for (size_t i = 0; i < keys.size(); i++) {
			fOrder[i] = keys[i].second;
			// Long runs are cut, so that one big directory is shared out.
			if (i == 0 || keys[i].first != keys[i - 1].first || i - start >= kGroupMax) {
				fGroups.push_back(i);
				start = i;
			}
		}
		fGroups.push_back(keys.size());
		std::lock_guard<std::mutex> guard(fLock);
		fOrganized = true;
		fOrganizedChanged.notify_all();
	}
	void WaitOrganized()
	{
		std::unique_lock<std::mutex> guard(fLock);
		fOrganizedChanged.wait(guard, [this]() { return fOrganized; });
	}
	// Answers groups until none is left (or Cancel); done(first, last)
	// gets each block of answered paths as positions of Order.
	template <typename Done> void Work(Done done)
	{
		size_t groups = fGroups.size() - 1;
		for (size_t first; !fCancel && (first = fNext.fetch_add(kBlock)) < groups;) {
			size_t last = std::min(first + kBlock, groups);
			for (size_t g = first; g < last; g++)
				Check(g);
			done(fGroups[first], fGroups[last]);
		}
	}
	const std::vector<uint32>& Order() const { return fOrder; }

private:
	// Groups taken at a time by one thread, and the longest group.
	static const size_t kBlock = 8;
	static const size_t kGroupMax = 64;

	void Check(size_t group)
	{
		size_t first = fGroups[group], last = fGroups[group + 1];
		std::string_view lead = fPaths.At(fOrder[first]);
		size_t slash = lead.rfind('/');
		int dir = -1;
		std::string directory;
		if (slash != std::string_view::npos && slash > 0 && lead[0] == '/') {
			directory.assign(lead.substr(0, slash));
			dir = ::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
		}
		std::string path;
		for (size_t k = first; k < last; k++) {
			uint32 i = fOrder[k];
			path.assign(fPaths.At(i));
			bool inside = dir >= 0 && path.size() > directory.size() + 1 &&
			              path[directory.size()] == '/' &&
			              path.compare(0, directory.size(), directory) == 0 &&
			              path.find('/', directory.size() + 1) == std::string::npos;
			// A path with a NUL in it is asked about as GetAlert asks, up
			// to the NUL.
			if (inside && path.find('\0') == std::string::npos)
				fAnswers[i] =
				    ::faccessat(dir, path.c_str() + directory.size() + 1, R_OK, AT_EACCESS) != 0;
			else
				fAnswers[i] = ::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0;
		}
		if (dir >= 0)
			::close(dir);
	}

	PackedPaths fPaths;
	std::vector<char> fAnswers;
	// Path indexes grouped by directory; fGroups holds each group's first
	// position in fOrder, and the end.
	std::vector<uint32> fOrder;
	std::vector<size_t> fGroups;
	std::atomic<size_t> fNext;
	std::atomic<bool> fCancel{false};
	std::mutex fLock;
	std::condition_variable fOrganizedChanged;
	bool fOrganized = false;
};

// Starts count threads running body(first), the first with first true;
// fewer when the system refuses more.
template <typename Body>
void start_threads(std::vector<std::thread>& pool, unsigned count, Body body)
{
	for (unsigned t = 0; t < count; t++) {
		try {
			pool.emplace_back([body, t]() { body(t == 0); });
		} catch (const std::system_error&) {
			break;
		}
	}
}

// The songs' files checked on a few threads while the caller goes on; Join
// helps with what is left, waits, and stores each answer in its song. Until
// Join the songs are only read (the first thread copies their paths), so
// the caller may read them meanwhile.
class AlertCheck {
public:
	explicit AlertCheck(const std::vector<JBXMusic*>& songs) : fSongs(songs) {}
	~AlertCheck() { Join(); }
	void Start()
	{
		// The caller's thread is one of the workers (in Join).
		unsigned threads = worker_count(fSongs.size(), 512);
		start_threads(fPool, threads - 1, [this](bool first) {
			if (first)
				fChecks.Organize(pack_paths(fSongs));
			fChecks.WaitOrganized();
			fChecks.Work([](size_t, size_t) {});
		});
	}
	void Join()
	{
		if (fStored)
			return;
		if (fPool.empty())
			fChecks.Organize(pack_paths(fSongs));
		fChecks.WaitOrganized();
		fChecks.Work([](size_t, size_t) {});
		for (std::thread& t : fPool)
			t.join();
		fPool.clear();
		fStored = true;
		for (size_t i = 0; i < fSongs.size(); i++)
			fSongs[i]->alert = fChecks.Answer(i);
	}

private:
	const std::vector<JBXMusic*>& fSongs;
	PathChecks fChecks;
	std::vector<std::thread> fPool;
	bool fStored = false;
};

} // namespace

// Checks of songs' files on a pool of threads whose answers are applied on
// the window's thread, the only one that writes the songs' alert flags.
// The songs of one Start are checked in slices (jobs), each with a copy of
// its paths; the threads post a message to a handler in the window when
// answers are ready, and that handler applies them and redraws.
//
// Each Start has a number from a counter that also numbers checks made at
// once on the window's thread (Checked). An answer is applied only when no
// newer check of its song was asked for meanwhile, so a late answer never
// undoes a later insert, play or removal of the song. The numbers are
// remembered only while checks are pending.
//
// The destructor stops the pool and joins it, then takes the handler out of
// the window (which drops its queued messages).
class JBXAlertChecks {
public:
	explicit JBXAlertChecks(JBXGuiMusicPlayer* owner) : fOwner(owner), fHandler(new Answers(this))
	{
	}
	~JBXAlertChecks()
	{
		{
			std::lock_guard<std::mutex> guard(fPoolLock);
			fQuit = true;
			fQueue.clear();
			for (auto& job : fJobs)
				job->checks.Cancel();
			fWake.notify_all();
		}
		for (std::thread& t : fWorkers)
			t.join();
		fJobs.clear();
		// Removing the handler drops the messages queued for it.
		BLooper* looper = fHandler->Looper();
		if (looper == nullptr || !looper->Lock()) {
			if (looper == nullptr)
				delete fHandler;
			// Else the looper is quitting and still lists the handler: it
			// is left to it rather than freed under it.
			return;
		}
		looper->RemoveHandler(fHandler);
		looper->Unlock();
		delete fHandler;
	}

	// Whether answers can come through looper (locked by the caller).
	bool Reaches(BLooper* looper)
	{
		if (looper == nullptr)
			return false;
		if (fHandler->Looper() == nullptr) {
			looper->AddHandler(fHandler);
			// Set before any thread of the pool starts, never after.
			if (fWorkers.empty())
				fTarget = BMessenger(fHandler, looper);
		}
		return fHandler->Looper() == looper && fTarget.IsValid();
	}
	// Starts checking the files of songs, answered through the looper that
	// Reaches. The paths are copied a slice at a time on the window's
	// thread (the first slice now, the others as answers come), so no one
	// call holds the window for long and the paths are copied close to
	// their check.
	void Start(const std::vector<JBXMusic*>& songs)
	{
		Batch batch;
		batch.number = ++fCounter;
		batch.songs = songs;
		fBatches.push_back(std::move(batch));
		_PackSlices();
	}
	// song's flag was just set on the window's thread: pending answers
	// for it are stale.
	void Checked(JBXMusic* song)
	{
		if (Pending())
			fNewest[song] = ++fCounter;
	}

	bool Pending() const { return !fJobs.empty() || !fBatches.empty(); }
	bool Running()
	{
		if (!fBatches.empty())
			return true;
		for (auto& job : fJobs) {
			std::lock_guard<std::mutex> guard(job->lock);
			if (job->working > 0)
				return true;
		}
		return false;
	}

	// On the window's thread: applies the answers that came, oldest job
	// first, then redraws the shown list.
	void Deliver()
	{
		bool applied = false;
		fPosted = false;
		for (size_t j = 0; j < fJobs.size();) {
			Job* job = fJobs[j].get();
			std::vector<uint32> done;
			bool finished;
			{
				std::lock_guard<std::mutex> guard(job->lock);
				done.swap(job->done);
				finished = job->working == 0;
			}
			// A job of an older insert may still answer for these songs:
			// this job's number is remembered against it. (The slices of
			// one insert hold different songs.)
			bool older = fJobs.front()->number < job->number;
			for (uint32 i : done) {
				JBXMusic* song = job->songs[i];
				if (!fNewest.empty()) {
					auto newest = fNewest.find(song);
					if (newest != fNewest.end() && newest->second > job->number)
						continue;
				}
				song->alert = job->checks.Answer(i);
				applied = true;
				if (older)
					fNewest[song] = job->number;
			}
			if (finished) {
				fJobs.erase(fJobs.begin() + (long)j);
			} else {
				j++;
			}
		}
		_PackSlices();
		if (!Pending())
			fNewest.clear();
		if (applied && fOwner->shownList != nullptr)
			fOwner->shownList->ReDraw();
	}

private:
	static const uint32 kAnswers = 'JBXa';

	class Answers : public BHandler {
	public:
		explicit Answers(JBXAlertChecks* checks) : BHandler("alert answers"), fChecks(checks) {}
		void MessageReceived(BMessage* message) override
		{
			if (message->what == kAnswers)
				fChecks->Deliver();
			else
				BHandler::MessageReceived(message);
		}

	private:
		JBXAlertChecks* fChecks;
	};

	struct Job {
		uint64 number = 0;
		// Read on the window's thread only.
		std::vector<JBXMusic*> songs;
		// Handed to the checks by the first thread.
		PackedPaths paths;
		PathChecks checks;
		// Whether a thread took up the organizing.
		std::atomic<bool> organizing{false};
		std::mutex lock;
		// Under lock: answered songs not yet taken, and the turns of the
		// pool's threads still queued or running.
		std::vector<uint32> done;
		unsigned working = 0;
	};

	// Songs of one Start whose paths are not copied yet.
	struct Batch {
		uint64 number = 0;
		std::vector<JBXMusic*> songs;
		size_t next = 0;
	};
	// Songs copied at a time (fewer in the first slice, which the insert
	// itself copies), and slices checked at a time.
	static const size_t kFirstSlice = 2048;
	static const size_t kSlice = 8192;
	static const size_t kInFlight = 2;

	void _PackSlices()
	{
		while (!fBatches.empty() && fJobs.size() < kInFlight) {
			Batch& batch = fBatches.front();
			size_t size = batch.next == 0 ? kFirstSlice : kSlice;
			size_t last = std::min(batch.songs.size(), batch.next + size);
			std::vector<JBXMusic*> slice(batch.songs.begin() + (long)batch.next,
			                             batch.songs.begin() + (long)last);
			batch.next = last;
			uint64 number = batch.number;
			if (batch.next == batch.songs.size())
				fBatches.pop_front();
			_StartJob(number, std::move(slice));
		}
	}
	void _StartJob(uint64 number, std::vector<JBXMusic*> songs)
	{
		if (!_StartPool()) {
			// No thread to be had: checked here and now.
			AlertCheck check(songs);
			check.Join();
			for (JBXMusic* song : songs)
				Checked(song);
			return;
		}
		std::unique_ptr<Job> job(new Job());
		job->number = number;
		job->paths = pack_paths(songs);
		job->songs = std::move(songs);
		unsigned turns =
		    std::min<unsigned>((unsigned)fWorkers.size(), worker_count(job->songs.size(), 512));
		job->working = turns;
		{
			std::lock_guard<std::mutex> guard(fPoolLock);
			for (unsigned t = 0; t < turns; t++)
				fQueue.push_back(job.get());
			fWake.notify_all();
		}
		fJobs.push_back(std::move(job));
	}
	// The threads that take turns at the jobs, started once; false when
	// none could be started.
	bool _StartPool()
	{
		if (!fWorkers.empty())
			return true;
		start_threads(fWorkers, worker_count(SIZE_MAX, 1), [this](bool) { _Serve(); });
		return !fWorkers.empty();
	}
	void _Serve()
	{
		for (;;) {
			Job* job;
			{
				std::unique_lock<std::mutex> guard(fPoolLock);
				fWake.wait(guard, [this]() { return fQuit || !fQueue.empty(); });
				if (fQuit)
					return;
				job = fQueue.front();
				fQueue.pop_front();
			}
			Run(job, !job->organizing.exchange(true));
		}
	}

	// A job may be freed on the window's thread as soon as its last turn
	// was counted out: what follows that touches the checks only.
	void Run(Job* job, bool first)
	{
		if (first)
			job->checks.Organize(std::move(job->paths));
		job->checks.WaitOrganized();
		const std::vector<uint32>& order = job->checks.Order();
		job->checks.Work([this, job, &order](size_t first, size_t last) {
			{
				std::lock_guard<std::mutex> guard(job->lock);
				job->done.insert(job->done.end(), order.begin() + (long)first,
				                 order.begin() + (long)last);
			}
			Post();
		});
		{
			std::lock_guard<std::mutex> guard(job->lock);
			job->working--;
		}
		Post();
	}
	// One message at a time is on its way; Deliver takes whatever came.
	void Post()
	{
		if (!fPosted.exchange(true))
			fTarget.SendMessage(kAnswers);
	}

	JBXGuiMusicPlayer* fOwner;
	Answers* fHandler;
	BMessenger fTarget;
	std::atomic<bool> fPosted{false};
	std::vector<std::unique_ptr<Job>> fJobs;
	std::deque<Batch> fBatches;
	// The pool: its threads wait for turns in fQueue.
	std::vector<std::thread> fWorkers;
	std::mutex fPoolLock;
	std::condition_variable fWake;
	std::deque<Job*> fQueue;
	bool fQuit = false;
	uint64 fCounter = 0;
	std::unordered_map<JBXMusic*, uint64> fNewest;
};

void* JBXMPLItem::operator new(size_t size)
{
	return YFixedPool<sizeof(JBXMPLItem)>::Allocate(size);
}

void JBXMPLItem::operator delete(void* p, size_t size)
{
	YFixedPool<sizeof(JBXMPLItem)>::Free(p, size);
}

void JBXMPListItem::SetName(const YString& text)
{
	name = text;
	name.ReplaceAll("\r", " ");
	name.ReplaceAll("\n", " ");
}

JBXGuiMusicPlayer::JBXGuiMusicPlayer()
    : nothingPlayable(false), player(nullptr), timer(nullptr), shownList(nullptr),
      playlists(nullptr), currentEntry(nullptr), currentList(nullptr), nextEntry(nullptr),
      nextList(nullptr), nextPinned(false), shuffle(0), repeat(1), fAlertChecks(nullptr)
{
	_mp = this;
	playlists = new JBXGuiMusicPLListBox(this, this);
	playlists->itemView->AddColumn("", 15, true);
	playlists->itemView->AddColumn("Playlist", 140, true);
	playlists->itemView->AddColumn("Count", 50, true);
	playlists->itemView->AddColumn("Len.", 70, true);
	player = new JBXMusicPlayerBeOS(this);
}

JBXGuiMusicPlayer::~JBXGuiMusicPlayer()
{
	// Pending file checks are stopped before anything they answer for goes.
	delete fAlertChecks;
	fAlertChecks = nullptr;
	history.clear();
	delete player;
	player = nullptr;
	// Entries and playlists are plain records; their lists are views, owned
	// by a window while they are in one.
	std::vector<JBXMPListItem*> all(fRemoved);
	if (playlists != nullptr) {
		for (YListBoxItem* row : playlists->itemView->items)
			all.push_back(static_cast<JBXMPListItem*>(row->data));
	}
	for (JBXMPListItem* list : all) {
		if (list == nullptr)
			continue;
		if (list->songs != nullptr) {
			for (YListBoxItem* row : list->songs->itemView->items) {
				delete static_cast<JBXMPLItem*>(row->data);
				row->data = nullptr;
			}
			if (list->songs->Parent() == nullptr && list->songs->Window() == nullptr)
				delete list->songs;
		}
		delete list;
	}
	if (playlists != nullptr) {
		playlists->itemView->Empty();
		if (playlists->Parent() == nullptr && playlists->Window() == nullptr)
			delete playlists;
	}
	if (_mp == this)
		_mp = nullptr;
}

bool JBXGuiMusicPlayer::_EngineLoaded()
{
	return player != nullptr && player->Initalized();
}

JBXMPListItem* JBXGuiMusicPlayer::PlayListOf(JBXGuiMusicSongListBox* list)
{
	if (list == nullptr || playlists == nullptr)
		return nullptr;
	for (YListBoxItem* row : playlists->itemView->items) {
		JBXMPListItem* item = static_cast<JBXMPListItem*>(row->data);
		if (item != nullptr && item->songs == list)
			return item;
	}
	return nullptr;
}

static int position_of(JBXMPListItem* list, JBXMPLItem* entry)
{
	if (list == nullptr || list->songs == nullptr || entry == nullptr)
		return -1;
	std::vector<YListBoxItem*>& items = list->songs->itemView->items;
	for (size_t i = 0; i < items.size(); i++) {
		if (items[i]->data == entry)
			return (int)i;
	}
	return -1;
}

static JBXMPLItem* entry_at(JBXMPListItem* list, int i)
{
	if (list == nullptr || list->songs == nullptr || i < 0 ||
	    i >= list->songs->itemView->CountItems())
		return nullptr;
	return static_cast<JBXMPLItem*>(list->songs->itemView->items[i]->data);
}

static int entry_count(JBXMPListItem* list)
{
	return list != nullptr && list->songs != nullptr ? list->songs->itemView->CountItems() : 0;
}

static void clear_played(JBXMPListItem* list)
{
	for (int i = 0; i < entry_count(list); i++) {
		if (JBXMPLItem* entry = entry_at(list, i))
			entry->played = false;
	}
}

void JBXGuiMusicPlayer::_Redraw(JBXMPListItem* list)
{
	if (shownList != nullptr && list != nullptr && list->songs == shownList)
		shownList->ReDraw();
	if (playlists != nullptr)
		playlists->ReDraw();
}

void JBXGuiMusicPlayer::ChangeCurrentMusic(JBXMPLItem* entry, JBXMPListItem* list)
{
	if (shuffle == 1 && entry != nullptr && (history.empty() || history.back() != entry))
		history.push_back(entry);
	currentEntry = entry;
	currentList = list;
	UpdatePlayer();
	_Redraw(list != nullptr ? list : currentList);
}

void JBXGuiMusicPlayer::ChangeNextMusic(JBXMPLItem* entry, JBXMPListItem* list)
{
	nextEntry = entry;
	nextList = list;
	nextPinned = false;
	_Redraw(list != nullptr ? list : currentList);
}

JBXMusic* JBXGuiMusicPlayer::GetNextMusic()
{
	if (currentList == nullptr)
		currentList = PlayListOf(shownList);
	if (currentList == nullptr) {
		nextEntry = nullptr;
		nextList = nullptr;
		nextPinned = false;
		return nullptr;
	}
	JBXMPLItem* next = nullptr;
	int count = entry_count(currentList);
	if (shuffle != 1) {
		int at = position_of(currentList, currentEntry);
		if (currentEntry == nullptr && count > 0) {
			next = entry_at(currentList, 0);
		} else if (at >= 0 && at < count - 1) {
			next = entry_at(currentList, at + 1);
		} else if (repeat == 2) {
			clear_played(currentList);
			if (count > 0)
				next = entry_at(currentList, 0);
		}
	} else {
		next = GetRandomMusic(currentList);
		if (next == nullptr) {
			clear_played(currentList);
			if (repeat == 2)
				next = GetRandomMusic(currentList);
		}
	}
	nextEntry = next;
	nextList = next != nullptr ? currentList : nullptr;
	nextPinned = false;
	_Redraw(currentList);
	return next != nullptr ? next->music : nullptr;
}

JBXMPLItem* JBXGuiMusicPlayer::GetRandomMusic(JBXMPListItem* list)
{
	if (shownList == nullptr || list == nullptr)
		return nullptr;
	// Candidates: unplayed entries other than the current one, in list order;
	// counted first, then the drawn one is found, without a copy of the list.
	std::vector<YListBoxItem*>& items = list->songs->itemView->items;
	auto candidate = [this](YListBoxItem* row) {
		JBXMPLItem* entry = static_cast<JBXMPLItem*>(row->data);
		return entry != nullptr && !entry->played && entry != currentEntry;
	};
	size_t count = 0;
	for (YListBoxItem* row : items)
		count += candidate(row);
	if (count == 0)
		return nullptr;
	double r = (double)rand();
	size_t index = (size_t)((double)count * r / 2147483647.0);
	if (index >= count)
		index = count - 1;
	for (YListBoxItem* row : items) {
		if (candidate(row) && index-- == 0)
			return static_cast<JBXMPLItem*>(row->data);
	}
	return nullptr;
}

JBXMPLItem* JBXGuiMusicPlayer::GetPrevMusic()
{
	if (currentList == nullptr || currentEntry == nullptr || entry_count(currentList) == 0)
		return nullptr;
	if (shuffle != 1) {
		int at = position_of(currentList, currentEntry);
		return at >= 1 ? entry_at(currentList, at - 1) : nullptr;
	}
	while (history.size() >= 2) {
		JBXMPLItem* candidate = history[history.size() - 2];
		history.pop_back();
		if (position_of(currentList, candidate) >= 0)
			return candidate;
	}
	return nullptr;
}

void JBXGuiMusicPlayer::OnPlayerButton(JBX_PLAYER_BUTTONS button)
{
	switch (button) {
		case JBX_PLAYER_PREV: {
			JBXMPLItem* entry = GetPrevMusic();
			if (entry == nullptr)
				return;
			ChangeCurrentMusic(entry, currentList);
			GetNextMusic();
			if (_EngineLoaded())
				Stop();
			PlayMusic(entry);
			break;
		}
		case JBX_PLAYER_PLAY:
			if (_EngineLoaded()) {
				// Paused: back to playing. Ended: the song counts as stopped,
				// so the current entry (or the next) starts.
				if (player->Playing())
					return;
				if (!player->Ended()) {
					player->Pause();
					UpdatePlayer();
					return;
				}
			}
			if (currentEntry == nullptr)
				OnPlayerButton(JBX_PLAYER_NEXT);
			if (currentEntry != nullptr)
				PlayMusic(currentEntry);
			break;
		case JBX_PLAYER_PAUSE:
			if (player != nullptr)
				player->Pause();
			UpdatePlayer();
			break;
		case JBX_PLAYER_STOP:
			Stop();
			UpdatePlayer();
			break;
		case JBX_PLAYER_NEXT:
			if (nextEntry == nullptr)
				GetNextMusic();
			ChangeCurrentMusic(nextEntry, nextList);
			GetNextMusic();
			if (_EngineLoaded()) {
				Stop();
				if (currentEntry != nullptr)
					PlayMusic(currentEntry);
			}
			break;
	}
}

void JBXGuiMusicPlayer::_Advance()
{
	ChangeCurrentMusic(nextEntry, nextList);
	GetNextMusic();
	if (_EngineLoaded())
		Stop();
	if (currentEntry != nullptr)
		PlayMusic(currentEntry);
}

void JBXGuiMusicPlayer::PlayMusic(JBXMPLItem* entry)
{
	// Unplayable songs are skipped one after another, in a loop: at most one
	// pass over the playlist without a song that opens.
	int failures = 0;
	nothingPlayable = false;
	while (entry != nullptr) {
		Stop();
		JBXMusic* song = entry->music;
		RefreshAlert(song);
		if (player != nullptr)
			player->SetPath(song->path.Path().String(), (JBX_MUSIC_TYPES)song->type, "", "");
		if (player != nullptr)
			player->SetVolume(GetVolume());
		if (_EngineLoaded()) {
			player->Play();
			if (timer != nullptr)
				timer->Start();
			if (currentList != nullptr && currentList->songs == shownList && shownList != nullptr) {
				int at = position_of(currentList, entry);
				if (at >= 0)
					shownList->itemView->ScrollTo(at);
				shownList->ReDraw();
			}
			UpdatePlayer();
			return;
		}
		entry->played = true;
		JBXMPListItem* list = currentList;
		ChangeCurrentMusic(nullptr, nullptr);
		failures++;
		int limit = std::max(entry_count(nextList != nullptr ? nextList : list), 1);
		if (nextEntry == nullptr || failures >= limit + 1) {
			nothingPlayable = nextEntry != nullptr;
			if (nothingPlayable) {
				printf("Player: no song of the playlist could be opened\n");
				fflush(stdout);
			}
			break;
		}
		// The next command (which only moves the marks with the engine
		// empty), then the play command on the new current entry.
		ChangeCurrentMusic(nextEntry, nextList);
		GetNextMusic();
		entry = currentEntry;
	}
	UpdatePlayer();
}

void JBXGuiMusicPlayer::Stop()
{
	if (!_EngineLoaded())
		return;
	if (timer != nullptr)
		timer->Stop();
	player->Stop();
	UpdatePlayer();
}

void JBXGuiMusicPlayer::MusicPlayerEnd(void* engine, int32 generation)
{
	if (engine != player || player == nullptr || generation != player->Generation())
		return;
	MusicPlayerExit(engine);
}

void JBXGuiMusicPlayer::MusicPlayerExit(void* engine)
{
	// Only the end of what the engine holds now: an end that was overtaken
	// by another load, a stop or a seek back into the song is stale.
	if (engine != player || player == nullptr || !player->Initalized() || !player->Ended())
		return;
	printf("Player::Music Player Exit\n");
	fflush(stdout);
	if (timer != nullptr)
		timer->Stop();
	if (currentEntry != nullptr)
		currentEntry->played = true;
	ChangeCurrentMusic(nullptr, nullptr);
	if (nextEntry != nullptr)
		_Advance();
}

void JBXGuiMusicPlayer::TimerMessage(void* which)
{
	if (which == timer && timer != nullptr)
		UpdatePlayer();
}

void JBXGuiMusicPlayer::NewPlayList(YString name)
{
	JBXMPListItem* list = new JBXMPListItem();
	list->SetName(name);
	list->songs = nullptr;
	list->count = 0;
	list->seconds = 0;
	list->bytes = 0;
	list->lengthText = "00:00";
	list->songs = new JBXGuiMusicSongListBox(list, this);
	YValidListBox* view = list->songs->itemView;
	view->AddColumn(" ", 15, false);
	view->AddColumn("Song", 204, true);
	view->AddColumn("Len.", 45, true);
	view->showNumbers = true;
	view->editable = true;
	view->multiSelect = true;
	view->SetItemHeight(16);
	view->SetFontSize(9);
	list->songs->ReDraw();
	playlists->itemView->AddItem(list->name, list, true);
	ChangePlayList(list->songs);
	playlists->itemView->Select(playlists->itemView->CountItems() - 1, true);
	currentList = list;
}

void JBXGuiMusicPlayer::ChangePlayList(JBXGuiMusicSongListBox* list)
{
	if (list == shownList)
		return;
	if (shownList != nullptr) {
		ShowSongList(shownList, false);
		RemoveSongList(shownList);
	}
	shownList = list;
	if (list != nullptr) {
		AddSongList(list);
		ShowSongList(list, true);
	}
}

JBXMPListItem* JBXGuiMusicPlayer::ListItem()
{
	YValidListBox* view = playlists->itemView;
	if (view->current < 0 || view->current >= view->CountItems())
		return nullptr;
	return static_cast<JBXMPListItem*>(view->items[view->current]->data);
}

void JBXGuiMusicPlayer::_ForgetEntry(JBXMPLItem* entry)
{
	history.erase(std::remove(history.begin(), history.end(), entry), history.end());
	if (currentEntry == entry)
		currentEntry = nullptr;
	if (nextEntry == entry) {
		nextEntry = nullptr;
		nextList = nullptr;
		nextPinned = false;
	}
}

void JBXGuiMusicPlayer::RemoveSong(JBXMusic* song)
{
	if (song == nullptr || playlists == nullptr)
		return;
	if (currentEntry != nullptr && currentEntry->music == song && _EngineLoaded())
		Stop();
	// Answers still to come for the song are no longer wanted.
	if (fAlertChecks != nullptr)
		fAlertChecks->Checked(song);
	for (YListBoxItem* row : playlists->itemView->items) {
		JBXMPListItem* list = static_cast<JBXMPListItem*>(row->data);
		if (list == nullptr || list->songs == nullptr)
			continue;
		std::vector<YListBoxItem*>& items = list->songs->itemView->items;
		size_t kept = 0;
		bool changed = false;
		for (size_t i = 0; i < items.size(); i++) {
			JBXMPLItem* entry = static_cast<JBXMPLItem*>(items[i]->data);
			if (entry != nullptr && entry->music == song) {
				_ForgetEntry(entry);
				list->songs->RemovedMusic(song);
				delete entry;
				delete items[i];
				changed = true;
				continue;
			}
			items[kept++] = items[i];
		}
		items.resize(kept);
		if (changed) {
			YValidListBox* view = list->songs->itemView;
			if (view->current >= view->CountItems())
				view->current = view->CountItems() - 1;
			list->songs->ReDraw();
		}
	}
	if (nextEntry == nullptr)
		GetNextMusic();
	playlists->ReDraw();
}

void JBXGuiMusicPlayer::RemovePlayList(int row)
{
	YValidListBox* view = playlists->itemView;
	if (row < 0 || row >= view->CountItems())
		return;
	JBXMPListItem* list = static_cast<JBXMPListItem*>(view->items[row]->data);
	view->RemoveItem((uint)row, true);
	if (list != nullptr) {
		// No mark may point into a playlist that is gone.
		for (int i = 0; i < entry_count(list); i++)
			_ForgetEntry(entry_at(list, i));
		if (currentList == list)
			currentList = nullptr;
		if (nextList == list) {
			nextEntry = nullptr;
			nextList = nullptr;
			nextPinned = false;
		}
		fRemoved.push_back(list);
	}
	if (view->CountItems() > 0) {
		view->Select(0, true);
		ListBoxSelect(playlists, 0, view->items[0]->data);
	}
	playlists->ReDraw();
}

void JBXGuiMusicPlayer::ListBoxSelect(YListBox* list, int row, void* data)
{
	(void)row;
	if (list == playlists && data != nullptr)
		ChangePlayList(static_cast<JBXMPListItem*>(data)->songs);
}

void JBXGuiMusicPlayer::_PlayNow(JBXMPLItem* entry, JBXMPListItem* list)
{
	ChangeCurrentMusic(entry, list);
	if (_EngineLoaded())
		Stop();
	GetNextMusic();
	PlayMusic(entry);
}

void JBXGuiMusicPlayer::ListBoxDClick(YListBox* list, int row, void* data)
{
	(void)row;
	if (list == nullptr || list != shownList || data == nullptr || _opt == nullptr)
		return;
	if (_opt->GI("GUI_DBCLICK_PL_NOTHING") != 0)
		return;
	JBXMPLItem* entry = static_cast<JBXMPLItem*>(data);
	JBXMPListItem* playlist = PlayListOf(shownList);
	bool loaded = _EngineLoaded();
	if (_opt->GI("GUI_DBCLICK_PL_NEXT_OR_PLAY") == 0) {
		if (_opt->GI("GUI_DBCLICK_PL_START_WHEN_STOPPED") == 0 || loaded)
			ChangeNextMusic(entry, playlist);
		else
			_PlayNow(entry, playlist);
		return;
	}
	if (_opt->GI("GUI_DBCLICK_PL_ONLY_PLAY_WHEN_STOPPED") != 0 && loaded)
		return;
	_PlayNow(entry, playlist);
}

void JBXGuiMusicPlayer::ListBoxItemMove(YListBox* list, int from, int to, void* data)
{
	(void)from;
	(void)to;
	(void)data;
	if (list != shownList || list == nullptr) {
		printf("HIBA: ListBoxItemMove: lb != _list\n");
		fflush(stdout);
		return;
	}
	if (shuffle == 1 || nextPinned)
		return;
	JBXMPListItem* playlist = PlayListOf(shownList);
	int at = position_of(playlist, currentEntry);
	if (at >= 0 && at < entry_count(playlist) - 1)
		ChangeNextMusic(entry_at(playlist, at + 1), nextList);
}

bool JBXGuiMusicPlayer::ListBoxDelete(YListBox* list, int row, void* data)
{
	(void)row;
	if (list == playlists)
		return true;
	return !(data == currentEntry && _EngineLoaded());
}

void JBXGuiMusicPlayer::ListBoxDeleted(YListBox* list, int row, void* data)
{
	(void)row;
	if (list == playlists || data == nullptr)
		return;
	JBXGuiMusicSongListBox* songs = static_cast<JBXGuiMusicSongListBox*>(list);
	JBXMPLItem* entry = static_cast<JBXMPLItem*>(data);
	songs->RemovedMusic(entry->music);
	history.erase(std::remove(history.begin(), history.end(), entry), history.end());
	bool wasNext = entry == nextEntry;
	bool wasCurrent = entry == currentEntry;
	if (wasNext) {
		nextEntry = nullptr;
		GetNextMusic();
	}
	if (wasCurrent) {
		currentEntry = nullptr;
		if (!wasNext) {
			// The entry after the removed one is already the next entry.
			currentEntry = nextEntry;
			currentList = nextList != nullptr ? nextList : currentList;
		}
		GetNextMusic();
	}
	delete entry;
	playlists->ReDraw();
}

bool JBXGuiMusicPlayer::Quit()
{
	SavePlayLists();
	return true;
}

void JBXGuiMusicPlayer::SavePlayLists()
{
	if (_opt == nullptr)
		return;
	YString path = _opt->GS("playlists_config");
	std::string out;
	std::vector<JBXMPListItem*> lists;
	for (YListBoxItem* row : playlists->itemView->items)
		lists.push_back(static_cast<JBXMPListItem*>(row->data));
	out += std::to_string(lists.size()) + "\n";
	for (JBXMPListItem* list : lists) {
		out += list->name.String();
		out += "\n";
		int count = entry_count(list);
		out += std::to_string(count + (int)list->unknown.size()) + "\n";
		for (int i = 0; i < count; i++) {
			JBXMPLItem* entry = entry_at(list, i);
			out += std::to_string(entry->music->id) + "\n";
			out += entry->played ? "1\n" : "0\n";
		}
		for (const JBXMPLUnknown& kept : list->unknown) {
			out += std::to_string(kept.id) + "\n";
			out += kept.played ? "1\n" : "0\n";
		}
	}
	YAtomicFile file(path, YString("ERROR: Can not save the playlists: '") + path + "'");
	if (!file.Open() || !file.Write(out))
		return;
	file.Commit();
}

namespace {

// Song pointers by ID in one open-addressing table, built once per load.
class SongsById {
public:
	explicit SongsById(size_t count)
	{
		size_t size = 16;
		while (size < count * 2)
			size *= 2;
		fSlots.assign(size, Slot{0, nullptr});
		fMask = size - 1;
	}
	void Add(JBXMusic* song)
	{
		size_t i = Hash(song->id) & fMask;
		while (fSlots[i].song != nullptr) {
			// The first song of an ID wins, as in a walk of the library.
			if (fSlots[i].id == song->id)
				return;
			i = (i + 1) & fMask;
		}
		fSlots[i] = Slot{song->id, song};
	}
	JBXMusic* Find(uint32 id) const
	{
		for (size_t i = Hash(id) & fMask; fSlots[i].song != nullptr; i = (i + 1) & fMask) {
			if (fSlots[i].id == id)
				return fSlots[i].song;
		}
		return nullptr;
	}

private:
	struct Slot {
		uint32 id;
		JBXMusic* song;
	};
	static size_t Hash(uint32 id) { return (size_t)(id * 2654435761u); }
	std::vector<Slot> fSlots;
	size_t fMask = 0;
};

// The lines of a whole file read at once. Next gives each line without its
// line feed (and a final carriage return); false at the end of the file.
class LineReader {
public:
	explicit LineReader(std::string text) : fText(std::move(text)) {}
	bool Next(std::string& line)
	{
		if (fPos >= fText.size()) {
			fEnd = true;
			return false;
		}
		size_t feed = fText.find('\n', fPos);
		size_t stop = feed == std::string::npos ? fText.size() : feed;
		line.assign(fText, fPos, stop - fPos);
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		fPos = feed == std::string::npos ? fText.size() : feed + 1;
		if (feed == std::string::npos)
			fEnd = true;
		return true;
	}
	// The end was met: by a last line without a line feed, or by a read
	// after the last line.
	bool AtEnd() const { return fEnd; }

private:
	std::string fText;
	size_t fPos = 0;
	bool fEnd = false;
};

long parse_count(const std::string& line)
{
	return strtol(line.c_str(), nullptr, 10);
}

// Appends the songs to the end of the playlist as the song list's AddMusic
// does one by one (without refreshing their alert flags or redrawing), with
// their played marks; the length text is made once at the end.
void append_entries(JBXMPListItem* list, const std::vector<std::pair<JBXMusic*, bool>>& entries)
{
	YValidListBox* view = list->songs->itemView;
	view->items.reserve(view->items.size() + entries.size());
	// The songs lie anywhere in memory: each one and its title are fetched
	// a few entries ahead.
	const size_t ahead = 16;
	for (size_t i = 0; i < entries.size(); i++) {
		if (i + ahead < entries.size())
			__builtin_prefetch(entries[i + ahead].first);
		if (i + ahead / 2 < entries.size())
			__builtin_prefetch(entries[i + ahead / 2].first->title.String());
		const auto& entry = entries[i];
		JBXMusic* song = entry.first;
		view->InsertItem((uint)view->items.size(), song->title, new JBXMPLItem{song, entry.second},
		                 false);
		list->count += 1;
		list->seconds += (int32)song->length;
		list->bytes += song->size;
	}
	list->songs->SetLength((uint32)std::max<int32>(list->seconds, 0));
}

std::string read_whole_file(const char* path, bool* opened)
{
	std::string text;
	int fd = ::open(path, O_RDONLY | O_CLOEXEC);
	*opened = fd >= 0;
	if (fd < 0)
		return text;
	struct stat st;
	if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
		text.reserve((size_t)st.st_size);
	char buffer[1 << 16];
	for (;;) {
		ssize_t got = ::read(fd, buffer, sizeof buffer);
		if (got < 0 && errno == EINTR)
			continue;
		if (got <= 0)
			break;
		text.append(buffer, (size_t)got);
	}
	::close(fd);
	return text;
}

} // namespace

void JBXGuiMusicPlayer::LoadPlayLists()
{
	if (_opt == nullptr)
		return;
	bool opened = false;
	LineReader in(read_whole_file(_opt->GS("playlists_config").String(), &opened));
	if (!opened)
		return;
	// Each value is one whole line; the end of the file ends everything,
	// whatever the counts say.
	size_t librarySize = _db != nullptr ? (size_t)_db->musicDBs[1]->count : 0;
	SongsById byId(librarySize);
	if (_db != nullptr) {
		MusicNode* cursor = _db->FirstMusic(1);
		for (; cursor->node != nullptr; _db->NextMusic(cursor))
			byId.Add(cursor->node->item);
		delete cursor;
	}
	std::string line;
	if (!in.Next(line))
		return;
	long lists = parse_count(line);
	for (long l = 0; l < lists; l++) {
		std::string name;
		if (!in.Next(name))
			return;
		NewPlayList(YString(name.c_str()));
		JBXMPListItem* list = static_cast<JBXMPListItem*>(playlists->itemView->items.back()->data);
		if (!in.Next(line))
			break;
		long entries = parse_count(line);
		std::vector<std::pair<JBXMusic*, bool>> found;
		std::vector<JBXMusic*> songs;
		std::string id, played;
		for (long e = 0; e < entries; e++) {
			if (!in.Next(id))
				break;
			bool mark = in.Next(played) && parse_count(played) != 0;
			uint32 key = (uint32)strtoul(id.c_str(), nullptr, 10);
			if (JBXMusic* song = byId.Find(key)) {
				found.emplace_back(song, mark);
				songs.push_back(song);
			} else
				list->unknown.push_back(JBXMPLUnknown{key, mark});
		}
		// Whether each song's file opens is asked of the file system on a
		// few threads while the songs are listed; the flags are set before
		// anything is drawn.
		AlertCheck alerts(songs);
		alerts.Start();
		append_entries(list, found);
		alerts.Join();
		_NoteChecked(songs);
		list->songs->ReDraw();
		if (in.AtEnd())
			break;
	}
	playlists->ReDraw();
}

void JBXGuiMusicPlayer::_NoteChecked(const std::vector<JBXMusic*>& songs)
{
	if (fAlertChecks == nullptr || !fAlertChecks->Pending())
		return;
	for (JBXMusic* song : songs)
		fAlertChecks->Checked(song);
}

void JBXGuiMusicPlayer::RefreshAlert(JBXMusic* song)
{
	song->GetAlert();
	if (fAlertChecks != nullptr)
		fAlertChecks->Checked(song);
}

bool JBXGuiMusicPlayer::AlertAnswersPending()
{
	return fAlertChecks != nullptr && fAlertChecks->Pending();
}

bool JBXGuiMusicPlayer::AlertChecksRunning()
{
	return fAlertChecks != nullptr && fAlertChecks->Running();
}

void JBXGuiMusicPlayer::InsertSongs(JBXGuiMusicSongListBox* list, uint position,
                                    const std::vector<JBXMusic*>& songs)
{
	if (list == nullptr || songs.empty())
		return;
	// In a window the rows come at once and the files are checked in the
	// background; the answers reach the window's thread later.
	if (list->Window() != nullptr) {
		if (fAlertChecks == nullptr)
			fAlertChecks = new JBXAlertChecks(this);
		BLooper* looper = list->Window();
		if (fAlertChecks->Reaches(looper)) {
			list->AddMusics(position, songs);
			fAlertChecks->Start(songs);
			return;
		}
	}
	// Else the rows are made while the files are checked, and the answers
	// are stored in the songs once both are done.
	AlertCheck check(songs);
	check.Start();
	list->AddMusics(position, songs);
	check.Join();
	_NoteChecked(songs);
}
