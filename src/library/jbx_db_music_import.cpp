#include "jbx_db_music_import.h"

#include "jbx_db_database.h"
#include "jbx_db_music.h"
#include "jbx_ft_music.h"
#include "jbx_globals.h"
#include "jbx_mc_musicconverter_new.h"

#include <Alert.h>
#include <Looper.h>
#include <OS.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace {

std::mutex sObserverLock;
JBXImportObserver* sObserver = nullptr;
std::atomic<int32> sRunning(0);

bool ask_with_alert()
{
	BAlert* alert =
	    new BAlert("az", "You are sure?", "No", "Yes", NULL, B_WIDTH_AS_USUAL, B_INFO_ALERT);
	return alert->Go() == 1;
}

// The browser is refreshed at most this often while an import runs.
const bigtime_t kRefreshPeriod = 500000;

void lock_main()
{
	if (_jbx_looper != nullptr)
		_jbx_looper->Lock();
}

void unlock_main()
{
	if (_jbx_looper != nullptr)
		_jbx_looper->Unlock();
}

void say(const char* line)
{
	printf("%s\n", line);
	fflush(stdout);
}

} // namespace

JBXMIMusic::JBXMIMusic()
    : tracknum(0), disc(0), channels(0), samplerate(0), bitrate(0), date(2004, 1, 1, 0, 0), size(0),
      length(0), type(JBX_MUSIC_NONE)
{
}

JBXMIMusic::~JBXMIMusic() {}

void JBXMIMusic::SetLength(unsigned s)
{
	length = s;
	lengthText = "";
	char number[16];
	if (s >= 3600) {
		snprintf(number, sizeof number, "%u:", s / 3600);
		lengthText << number;
		s %= 3600;
	}
	if (s <= 599)
		lengthText << "0";
	if (s >= 60) {
		snprintf(number, sizeof number, "%u:", s / 60);
		lengthText << number;
		s %= 60;
	} else {
		lengthText << "0:";
	}
	if (s <= 9)
		lengthText << "0";
	snprintf(number, sizeof number, "%u", s);
	lengthText << number;
}

namespace {

// Workers that finished. A stop request may already be on its way to one
// (the status view reads the handler, then calls it): the finished worker
// answers it by doing nothing, so it is kept a while before it is freed.
std::mutex sRetiredLock;
std::vector<std::pair<bigtime_t, JBXDBMusicImport*>> sRetired;
const bigtime_t kRetiredFor = 10000000;

void free_retired(bool all)
{
	std::vector<JBXDBMusicImport*> gone;
	{
		std::lock_guard<std::mutex> guard(sRetiredLock);
		bigtime_t now = system_time();
		for (size_t i = 0; i < sRetired.size();) {
			if (all || now - sRetired[i].first > kRetiredFor) {
				gone.push_back(sRetired[i].second);
				sRetired.erase(sRetired.begin() + (long)i);
			} else {
				i++;
			}
		}
	}
	for (JBXDBMusicImport* worker : gone)
		delete worker;
}

} // namespace

bool (*JBXDBMusicImport::askStop)() = ask_with_alert;

void JBXDBMusicImport::SetObserver(JBXImportObserver* observer)
{
	std::lock_guard<std::mutex> guard(sObserverLock);
	sObserver = observer;
}

int32 JBXDBMusicImport::Running()
{
	return sRunning.load();
}

JBXDBMusicImport::JBXDBMusicImport()
    : codec(0), bitrateIndex(0), convert(false), copy(false), writeTags(false), statusItem(nullptr),
      converter(nullptr), next(0), totalLength(0), doneLength(0), music(nullptr), fLastRefresh(0),
      fPendingRefresh(false), fDone(false)
{
	free_retired(false);
	converter = new JBXMusicConverterNew(this);
	sRunning++;
}

JBXDBMusicImport::~JBXDBMusicImport()
{
	delete converter;
	for (JBXMIMusic* c : candidates)
		delete c;
	if (!fRetired)
		sRunning--;
}

void JBXDBMusicImport::_Retire()
{
	// The candidates and the converter go now (the converter may be deleted
	// from its own job's call); the rest of the worker stays a while.
	for (JBXMIMusic* c : candidates)
		delete c;
	candidates.clear();
	delete converter;
	converter = nullptr;
	fRetired = true;
	sRunning--;
	std::lock_guard<std::mutex> guard(sRetiredLock);
	sRetired.emplace_back(system_time(), this);
}

void JBXDBMusicImport::FreeRetired()
{
	free_retired(true);
}

void JBXDBMusicImport::AddMusic(JBXMIMusic* candidate)
{
	candidates.push_back(candidate);
}

void JBXDBMusicImport::Import(bool doCopy, bool doConvert, bool doTags, unsigned codecIndex,
                              unsigned bitrate)
{
	fLock.lock();
	copy = doCopy;
	convert = doConvert;
	writeTags = doTags;
	codec = codecIndex;
	bitrateIndex = bitrate < JBX_BITRATES_COUNT ? bitrate : 0;
	music = nullptr;
	totalLength = 0;
	doneLength = 0;
	next = 0;
	statusItem = nullptr;
	if (_status_view != nullptr && (convert || copy)) {
		if (_status_view_looper != nullptr)
			_status_view_looper->Lock();
		statusItem = _status_view->AddStatusView(convert ? "Converting..." : "Copying...",
		                                         convert ? 2 : 1, this);
		if (_status_view_looper != nullptr)
			_status_view_looper->Unlock();
	}
	for (JBXMIMusic* c : candidates)
		totalLength += c->length;
	bool running = _ImportNext();
	fLock.unlock();
	if (!running)
		_Retire();
}

void JBXDBMusicImport::_Refresh(bool force)
{
	// Called with _jbx_looper locked.
	bigtime_t now = system_time();
	if (!force && now - fLastRefresh < kRefreshPeriod) {
		fPendingRefresh = true;
		return;
	}
	fLastRefresh = now;
	fPendingRefresh = false;
	std::lock_guard<std::mutex> guard(sObserverLock);
	if (sObserver != nullptr)
		sObserver->ImportLibraryChanged();
}

bool JBXDBMusicImport::_ImportNext()
{
	const JBXCodec& target = JBXCodecs[codec < 3 ? codec : 0];
	while (true) {
		if (next >= candidates.size()) {
			_Finish();
			return false;
		}
		JBXMIMusic* c = candidates[next];
		lock_main();
		music = nullptr;
		if (_db == nullptr) {
			unlock_main();
			next++;
			continue;
		}
		JBXArtist* artist = _db->FindArtist(c->artist);
		if (artist == nullptr) {
			artist = new JBXArtist(c->artist);
			_db->AddArtist(artist, false);
		}
		JBXAlbum* album = _db->FindAlbum(c->album, artist);
		if (album == nullptr) {
			album = new JBXAlbum(c->album, artist, YDate(2004, 1, 1, 0, 0));
			_db->AddAlbum(album, false);
		}
		JBXGenre* genres[3] = {nullptr, nullptr, nullptr};
		for (int i = 0; i < 3; i++) {
			if (c->genres[i].Length() == 0)
				continue;
			genres[i] = _db->FindGenre(c->genres[i]);
			if (genres[i] == nullptr) {
				genres[i] = new JBXGenre(c->genres[i]);
				_db->AddGenre(genres[i]);
			}
		}
		JBXMusic* song = new JBXMusic(c->title, album, c->path);
		song->version = c->version;
		song->tracknum = c->tracknum;
		song->discnum = c->disc;
		song->SetLength(c->length);
		song->size = (uint64)(c->size < 0 ? 0 : c->size);
		song->channels = c->channels;
		song->bitrate = c->bitrate;
		song->samplerate = c->samplerate;
		song->type = c->type;
		song->date = c->date;
		for (int i = 0; i < 3; i++)
			song->genres[i] = genres[i];
		if (convert) {
			song->path = YPath(c->path.text + "." + target.extension);
			song->type = target.type;
		}
		YPath newPath;
		int added = _db->AddMusic(song, false, 1, copy || convert, &newPath);
		if (added != 0) {
			// Already in the library, or no song ID left: the database said so
			// and destroyed the song. Albums and artists made for it stay empty
			// until the next save drops nothing; remove them again.
			if (album->songs->count == 0)
				_db->RemoveAlbum(album);
			if (artist->albums->count == 0)
				_db->RemoveArtist(artist);
			unlock_main();
			next++;
			continue;
		}
		// A song imported in place is appended to the library file at once
		// (whole, flushed to disk); a copied or converted one when its file
		// is complete. The file is written anew once, at the end.
		if (!copy && !convert)
			_Store(song);
		_Refresh(false);
		if (_status_view != nullptr && statusItem != nullptr) {
			if (_status_view_looper != nullptr)
				_status_view_looper->Lock();
			YString text = c->artist.Length() > 0 ? c->artist : YString("Unknown");
			text << " - " << c->title;
			_status_view->SetStatusText(statusItem, text);
			if (_status_view_looper != nullptr)
				_status_view_looper->Unlock();
		}
		destination = copy || convert ? newPath.text : song->path.text;
		music = song;
		unlock_main();

		if (copy || convert) {
			JBX_MUSIC_TYPES dstType = convert ? target.type : c->type;
			if (converter->ConvertMusic(c->path.text, c->type, destination, dstType,
			                            JBXBitrates[bitrateIndex].value, (int64)c->length))
				return true;
			say("ERROR: Unknown type (convert)");
			_Failed("the converter has no job for this pair of types");
			next++;
			continue;
		}
		say("!_copy && !_convert");
		next++;
		if (writeTags) {
			lock_main();
			if (music->db >= 1) {
				YMusicType file(music);
				file.WriteTag();
			}
			unlock_main();
		}
	}
}

void JBXDBMusicImport::_Store(JBXMusic* song)
{
	// Called with _jbx_looper locked.
	if (_db->AppendMusic(song))
		fAppended = true;
	else
		_db->Save();
}

void JBXDBMusicImport::_RemoveCurrent()
{
	// Called with _jbx_looper locked. A song the user removed meanwhile is
	// not removed twice.
	if (music == nullptr || music->db != 1 || _db == nullptr) {
		music = nullptr;
		return;
	}
	{
		std::lock_guard<std::mutex> guard(sObserverLock);
		if (sObserver != nullptr)
			sObserver->ImportSongRemoved(music);
	}
	_db->RemoveMusic(music);
	music = nullptr;
	_db->Save();
	_Refresh(true);
}

void JBXDBMusicImport::_Failed(const char* why)
{
	JBXMIMusic* c = candidates[next];
	printf("ERROR: import of '%s' failed (%s); the song is not kept\n", c->path.text.String(), why);
	fflush(stdout);
	lock_main();
	_RemoveCurrent();
	// Nothing half-made may stay at the destination.
	if (copy || convert) {
		struct stat st;
		if (destination.Length() > 0 && _db != nullptr && _db->IsInLibrary(YPath(destination)) &&
		    lstat(destination.String(), &st) == 0 && S_ISREG(st.st_mode))
			unlink(destination.String());
	}
	if (_status_view != nullptr && statusItem != nullptr) {
		if (_status_view_looper != nullptr)
			_status_view_looper->Lock();
		YString text("Failed: ");
		text << (c->title.Length() > 0 ? c->title : c->path.FileName(true));
		_status_view->SetStatusText(statusItem, text);
		if (_status_view_looper != nullptr)
			_status_view_looper->Unlock();
	}
	unlock_main();
}

void JBXDBMusicImport::_Finish()
{
	lock_main();
	// The appended songs folded into one full save.
	if (fAppended && _db != nullptr)
		_db->Save();
	fAppended = false;
	if (fPendingRefresh || next > 0)
		_Refresh(true);
	if (_status_view != nullptr && statusItem != nullptr) {
		if (_status_view_looper != nullptr)
			_status_view_looper->Lock();
		_status_view->RemoveStatusView(statusItem);
		if (_status_view_looper != nullptr)
			_status_view_looper->Unlock();
	}
	statusItem = nullptr;
	unlock_main();
	fDone = true;
}

bool JBXDBMusicImport::_LockFromJob()
{
	if (converter == nullptr)
		return false;
	while (!fLock.try_lock()) {
		if (converter->BreakRequested())
			return false;
		snooze(1000);
	}
	if (fDone || converter->BreakRequested()) {
		fLock.unlock();
		return false;
	}
	return true;
}

void JBXDBMusicImport::YMessageReceived(YString name, long value)
{
	if (name == "StatusView_Break") {
		fLock.lock();
		if (fDone || fRetired) {
			fLock.unlock();
			return;
		}
		if (!askStop()) {
			fLock.unlock();
			return;
		}
		// No lock of a looper is held here, so the job may end first.
		if (copy || convert)
			converter->Break();
		lock_main();
		_RemoveCurrent();
		unlock_main();
		next = (unsigned)candidates.size();
		_Finish();
		fLock.unlock();
		_Retire();
		return;
	}

	bool status = name == "JBXEncode_Status", end = name == "JBXEncode_END";
	bool bitrate = name == "JBXEncode_ERROR_BITRATE";
	if (!status && !end && !bitrate)
		return;
	if (!_LockFromJob())
		return;
	if (next >= candidates.size()) {
		fLock.unlock();
		return;
	}
	JBXMIMusic* c = candidates[next];
	if (status) {
		long p = value < 0 ? 0 : (value > 100 ? 100 : value);
		if (totalLength > 0 && _status_view != nullptr && statusItem != nullptr) {
			uint64 progress =
			    (doneLength + (uint64)c->length * (uint64)p / 100) * 100 / totalLength;
			if (_status_view_looper != nullptr)
				_status_view_looper->Lock();
			if (progress > statusItem->value)
				_status_view->SetStatusValue(statusItem, (uint)progress);
			if (_status_view_looper != nullptr)
				_status_view_looper->Unlock();
		}
		fLock.unlock();
		return;
	}
	if (bitrate) {
		const JBXCodec& target = JBXCodecs[codec < 3 ? codec : 0];
		if (!converter->ConvertMusic(c->path.text, c->type, destination, target.type, 0, -1)) {
			_Failed("the conversion could not be started again");
			next++;
		} else {
			fLock.unlock();
			return;
		}
	} else if (value == 0) {
		_Failed("the copy or conversion did not finish");
		next++;
	} else {
		lock_main();
		if (music != nullptr && music->db >= 1) {
			if (convert) {
				// A converted song has the audio of its new file, not the
				// source's (a WAV source gives no bit rate at all); read
				// before the record is written into the file's attributes.
				YMusicType made{YPath(destination)};
				if (made.valid) {
					music->bitrate = made.bitrate;
					music->samplerate = made.samplerate;
					music->channels = made.channels;
				}
			}
			YMusicType file(music);
			file.WriteTag();
			// The size of the file as it stays, its tags written.
			struct stat st;
			if (stat(destination.String(), &st) == 0)
				music->size = (uint64)st.st_size;
			_Store(music);
		} else if (_db != nullptr && _db->IsInLibrary(YPath(destination))) {
			// The user removed the song while its file was being made: the
			// finished file belongs to no song.
			unlink(destination.String());
		}
		unlock_main();
		doneLength += c->length;
		next++;
	}
	bool running = _ImportNext();
	fLock.unlock();
	if (!running)
		_Retire();
}
