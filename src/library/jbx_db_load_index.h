// JBXLoadIndex: hash lookups that stand in for the tree searches while the
// library file is read (JBXDataBase::Load), and the song paths gathered for
// one sorted insertion at the end.
//
// The answers are the trees' own: names match ignoring ASCII case, and among
// equal names the record at the lowest address wins, as SearchItem finds the
// leftmost equal node. The index only sees records added while it lives, so
// Load seeds it from the trees first. Internal to the library; one thread.
#ifndef JBX_DB_LOAD_INDEX_H
#define JBX_DB_LOAD_INDEX_H

#include "jbx_db_music.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

// Open addressing with linear probing over one array of slots, at most
// half full. A Slot is empty when default-made, tells Used() and keeps its
// entry's hash.
template <class Slot> class JBXOpenTable {
public:
	JBXOpenTable() : fSlots(64) {}

	void Reserve(size_t count)
	{
		if (fUsed == 0) {
			// Nothing to move: the final size at once.
			size_t size = fSlots.size();
			while (size < count * 2)
				size *= 2;
			if (size != fSlots.size())
				std::vector<Slot>(size).swap(fSlots);
			return;
		}
		while (fSlots.size() < count * 2)
			Grow();
	}
	// The slot of the entry for which same(slot) holds, or the empty slot
	// where it would go.
	template <class Same> Slot* Probe(uint64 hash, Same same)
	{
		if ((fUsed + 1) * 2 > fSlots.size())
			Grow();
		size_t mask = fSlots.size() - 1;
		for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
			Slot& slot = fSlots[i];
			if (!slot.Used() || (slot.hash == hash && same(slot)))
				return &slot;
		}
	}
	// The same without growing, for lookups.
	template <class Same> const Slot* Find(uint64 hash, Same same) const
	{
		size_t mask = fSlots.size() - 1;
		for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
			const Slot& slot = fSlots[i];
			if (!slot.Used() || (slot.hash == hash && same(slot)))
				return &slot;
		}
	}
	// The first slot an entry of that hash is looked for in (to read it
	// early: on a large table it is a cache miss).
	const Slot& Home(uint64 hash) const
	{
		return fSlots[static_cast<size_t>(hash) & (fSlots.size() - 1)];
	}
	// Call after filling an empty slot that Probe gave.
	void Taken() { fUsed++; }
	bool Empty() const { return fUsed == 0; }

private:
	void Grow()
	{
		std::vector<Slot> old;
		old.swap(fSlots);
		fSlots.resize(old.size() * 2);
		size_t mask = fSlots.size() - 1;
		for (const Slot& slot : old) {
			if (!slot.Used())
				continue;
			size_t i = static_cast<size_t>(slot.hash) & mask;
			while (fSlots[i].Used())
				i = (i + 1) & mask;
			fSlots[i] = slot;
		}
	}

	std::vector<Slot> fSlots;
	size_t fUsed = 0;
};

class JBXLoadIndex {
public:
	explicit JBXLoadIndex(YRBTree<YPath>& paths) : fPaths(paths)
	{
		for (Node<YPath>* n = paths.Min(paths.root); n; n = paths.NextItem(n))
			fPathTexts.Insert(n->item);
	}

	void AddArtist(JBXArtist* artist) { fArtists.Keep(nullptr, View(artist->name), artist); }
	void AddGenre(JBXGenre* genre) { fGenres.Keep(nullptr, View(genre->name), genre); }
	// An album joins its artist's album tree.
	void AddAlbum(JBXAlbum* album)
	{
		if (album->artist)
			fAlbums.Keep(album->artist, View(album->name), album);
	}

	// The lookups change nothing (scratch is the caller's): threads may
	// share them while nothing is added.
	JBXArtist* FindArtist(std::string_view name, std::string& scratch) const
	{
		return fArtists.Find(nullptr, name, scratch);
	}
	JBXGenre* FindGenre(std::string_view name, std::string& scratch) const
	{
		return fGenres.Find(nullptr, name, scratch);
	}
	// The artist's album of that name (JBXArtist::FindAlbum).
	JBXAlbum* FindAlbum(const JBXArtist* artist, std::string_view name, std::string& scratch) const
	{
		return fAlbums.Find(artist, name, scratch);
	}

	// Takes entry for the path set unless its text is already there; false
	// (entry not taken) for a repeated path.
	bool AddPath(YPath* entry)
	{
		PathHead head;
		MakeHead(entry, head);
		return AddPath(entry, PathSet::HashOf(entry), head);
	}

	// A song read from the library file, with what the index needs of it
	// worked out on the thread that read it (where its texts are at hand).
	struct Prepared;

	// Fills prepared for music, whose album and genres are set; library is
	// the library's song tree. Changes nothing: threads may share it.
	void Prepare(JBXMusic* music, YRBTree<JBXMusic>* library, Prepared& prepared) const
	{
		prepared.music = music;
		prepared.id = music->id;
		prepared.pathHash = PathSet::HashOf(&music->path);
		MakeHead(&music->path, prepared.head);
		Prefix key = MakePrefix(View(music->title), 0, true);
		uint32 length = static_cast<uint32>(music->title.Length());
		prepared.songCount = 0;
		auto add = [&](YRBTree<JBXMusic>* tree) {
			prepared.trees[prepared.songCount] = tree;
			Song& song = prepared.songs[prepared.songCount++];
			song.music = music;
			song.key = key;
			song.length = length;
			song.bucket = KnownBucket(tree);
		};
		add(library);
		if (music->album)
			add(music->album->songs);
		for (JBXGenre* genre : music->genres) {
			if (genre && prepared.songCount < 4)
				add(genre->songs);
		}
	}

	// Takes a prepared song in two steps: its path (false when the path is
	// taken already: the song is refused), then the song for its trees. All
	// paths of a batch, then its songs in the same order, is the same as both
	// steps song by song. The path step changes nothing the lookups and
	// Prepare read: it may run while other threads prepare.
	bool AddPreparedPath(const Prepared& prepared)
	{
		return AddPath(&prepared.music->path, prepared.pathHash, prepared.head);
	}
	void AddPreparedSongs(const Prepared& prepared)
	{
		for (uint32 i = 0; i < prepared.songCount; i++) {
			Song song = prepared.songs[i];
			if (song.bucket == kNoBucket)
				song.bucket = BucketOf(prepared.trees[i]);
			fSongs.push_back(song);
		}
	}

	// Starts sorting the paths taken so far on a thread of its own, while
	// more are read.
	void SortPathsSoFar() { SealPathRun(true); }

	// A thread running job; when no thread can be started, job runs here
	// and the thread returned is empty.
	template <class Job> static std::thread StartThread(Job job)
	{
		try {
			return std::thread(job);
		} catch (const std::system_error&) {
			job();
			return std::thread();
		}
	}

	// Makes a song tree known before songs are prepared for it.
	void AddTree(YRBTree<JBXMusic>* tree) { BucketOf(tree); }

	// Takes a song for one of its trees (the library, its album, a genre).
	void AddSong(YRBTree<JBXMusic>* tree, JBXMusic* music)
	{
		Song song;
		song.music = music;
		song.key = MakePrefix(View(music->title), 0, true);
		song.length = static_cast<uint32>(music->title.Length());
		song.bucket = BucketOf(tree);
		fSongs.push_back(song);
	}

	// Puts the gathered songs and paths into their trees, each tree's items
	// in the tree's order (a tree that was empty is built whole). With
	// threads above 1, the path set and the song trees are built by that
	// many threads at once; each tree by one of them.
	void Finish(unsigned threads)
	{
		if (threads < 2) {
			FinishPaths(1);
			FinishSongs(1);
			return;
		}
		// The path set (its sort spread over several threads) and the song
		// trees at the same time.
		// Half the threads each: the paths' last run is sorted in parts,
		// the songs grouped and their trees filled in parts.
		unsigned pathThreads = threads / 2;
		std::thread paths = StartThread([this, pathThreads] { FinishPaths(pathThreads); });
		FinishSongs(threads - pathThreads);
		if (paths.joinable())
			paths.join();
	}

	// Room for about this many songs.
	void Reserve(size_t songs)
	{
		fPathTexts.Reserve(songs);
		fPending.reserve(songs);
		fHeads.reserve(songs);
		fSongs.reserve(songs * 3);
	}

private:
	// The first 16 bytes of text from offset on (lowered when asked), as two
	// numbers that order like the bytes; missing bytes count as 0.
	struct Prefix {
		uint64 high;
		uint64 low;
		bool operator==(const Prefix& o) const { return high == o.high && low == o.low; }
		bool operator<(const Prefix& o) const
		{
			return high != o.high ? high < o.high : low < o.low;
		}
	};
	struct Song {
		JBXMusic* music;
		Prefix key;    // of the lowered title
		uint32 length; // of the title
		uint32 bucket; // the tree, in fTrees
	};
	static Prefix MakePrefix(std::string_view text, size_t offset, bool lowered)
	{
		uint64 part[2] = {0, 0};
		for (size_t i = 0; i < 16; i++) {
			unsigned char c =
			    offset + i < text.size() ? static_cast<unsigned char>(text[offset + i]) : 0;
			if (lowered)
				c = Lower(c);
			part[i / 8] = (part[i / 8] << 8) | c;
		}
		return Prefix{part[0], part[1]};
	}
	static unsigned char Lower(unsigned char c)
	{
		return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
	}

	// Sorts the gathered paths by text, 16 bytes at a time: by the bytes
	// past their common part first, then each run that agrees there by the
	// next 16, and so on. Most steps compare two numbers instead of reading
	// two texts.
	// The start of each gathered path (zeros past its end) and its length.
	struct PathHead {
		char bytes[64];
		size_t length;
		const char* text; // the whole path
	};

public:
	struct Prepared {
		// Left unset: the reading thread fills what the song uses.
		Prepared() {}
		JBXMusic* music;
		uint32 id;
		uint64 pathHash;
		PathHead head;
		Song songs[4]; // the library, its album, its genres
		YRBTree<JBXMusic>* trees[4];
		uint32 songCount;
	};

private:
	// A path being sorted, with its head beside it: sorting and merging
	// read the entries from front to back.
	struct PathEntry {
		Prefix prefix;
		YPath* path;
		size_t length;
		const char* text; // the path's characters, read without its record
		PathHead head;
	};

	// The 16 bytes of entry e from offset on, from its head while they lie
	// there.
	static Prefix PrefixAt(const PathEntry& e, size_t offset)
	{
		if (offset + 16 <= sizeof(PathHead::bytes))
			return MakePrefix(std::string_view(e.head.bytes, sizeof(PathHead::bytes)), offset,
			                  false);
		return MakePrefix(std::string_view(e.text, e.length), offset, false);
	}

	// Sorts entries by text, 16 bytes at a time: by the bytes past their
	// common part first, then each run that agrees there by the next 16, and
	// so on. Most steps compare two numbers instead of reading two texts.
	static void SortPathRange(PathEntry* entries, size_t count, size_t common)
	{
		for (size_t i = 0; i < count; i++)
			entries[i].prefix = PrefixAt(entries[i], common);
		struct Range {
			size_t begin, end, offset;
		};
		std::vector<Range> work{{0, count, common}};
		while (!work.empty()) {
			Range r = work.back();
			work.pop_back();
			std::sort(entries + r.begin, entries + r.end,
			          [](const PathEntry& a, const PathEntry& b) { return a.prefix < b.prefix; });
			for (size_t run = r.begin; run < r.end;) {
				size_t runEnd = run + 1;
				while (runEnd < r.end && entries[runEnd].prefix == entries[run].prefix)
					runEnd++;
				if (runEnd - run > 1) {
					size_t next = r.offset + 16;
					bool ended = false;
					for (size_t i = run; i < runEnd; i++)
						ended = ended || entries[i].length <= next;
					if (ended) {
						// A text ends here: its padding is no byte, so
						// compare these whole.
						std::sort(entries + run, entries + runEnd, PathBefore);
					} else {
						for (size_t i = run; i < runEnd; i++)
							entries[i].prefix = PrefixAt(entries[i], next);
						work.push_back({run, runEnd, next});
					}
				}
				run = runEnd;
			}
		}
	}

	// Text order of two paths; their heads first (a path holds no NUL, so
	// the zeros past a short text order like its end).
	static bool PathBefore(const PathEntry& a, const PathEntry& b)
	{
		int c = std::memcmp(a.head.bytes, b.head.bytes, sizeof(PathHead::bytes));
		if (c != 0 || (a.length <= sizeof(PathHead::bytes) && b.length <= sizeof(PathHead::bytes)))
			return c < 0;
		return std::string_view(a.text, a.length) < std::string_view(b.text, b.length);
	}

	// Sorts the gathered paths: threads parts at once, then merged pairwise.
	// The paths gathered since the last run are sorted as one run: on a
	// thread of their own when inBackground (they are many and reading goes
	// on meanwhile), else split into parts sorted by threads threads at once.
	void SealPathRun(bool inBackground, unsigned threads = 1)
	{
		size_t count = fPending.size() - fRunStart;
		if (count == 0)
			return;
		size_t parts = threads < 1 ? 1 : threads;
		if (inBackground || count < parts * 4096)
			parts = 1;
		for (size_t p = 0; p < parts; p++) {
			size_t begin = count * p / parts, end = count * (p + 1) / parts;
			std::unique_ptr<PathRun> run(new PathRun);
			run->entries.resize(end - begin);
			for (size_t i = begin; i < end; i++) {
				const PathHead& head = fHeads[i];
				run->entries[i - begin] = {Prefix{0, 0}, fPending[fRunStart + i], head.length,
				                           head.text, head};
			}
			fRuns.push_back(std::move(run));
		}
		fHeads.clear();
		fRunStart = fPending.size();
		size_t first = fRuns.size() - parts;
		if (inBackground) {
			PathRun* run = fRuns.back().get();
			run->sorter = StartThread([run] { SortRun(*run); });
		} else {
			RunEach(parts, [&](size_t p) { SortRun(*fRuns[first + p]); });
		}
	}

	// Sorts the gathered paths: the runs sorted (the last one now, split
	// over threads threads), then merged all at once into fPending, which
	// reads each run front to back and writes the paths only. The texts are
	// unique: no two entries are equal.
	void SortPaths(unsigned threads)
	{
		SealPathRun(false, threads);
		struct Cursor {
			const PathEntry* at;
			const PathEntry* end;
		};
		std::vector<Cursor> heap;
		size_t total = 0;
		for (auto& run : fRuns) {
			if (run->sorter.joinable())
				run->sorter.join();
			total += run->entries.size();
			if (!run->entries.empty())
				heap.push_back({run->entries.data(), run->entries.data() + run->entries.size()});
		}
		// A heap of the runs by their next entry, the smallest on top.
		auto later = [](const Cursor& a, const Cursor& b) { return PathBefore(*b.at, *a.at); };
		std::make_heap(heap.begin(), heap.end(), later);
		fPending.resize(total);
		size_t out = 0;
		while (!heap.empty()) {
			std::pop_heap(heap.begin(), heap.end(), later);
			Cursor& smallest = heap.back();
			fPending[out++] = smallest.at->path;
			if (++smallest.at == smallest.end)
				heap.pop_back();
			else
				std::push_heap(heap.begin(), heap.end(), later);
		}
		fRuns.clear();
		fRunStart = 0;
	}

	struct PathRun {
		~PathRun()
		{
			if (sorter.joinable())
				sorter.join();
		}
		std::vector<PathEntry> entries;
		std::thread sorter;
	};

	// Sorts a run past the part its paths' heads share.
	static void SortRun(PathRun& run)
	{
		if (run.entries.empty())
			return;
		const PathHead first = run.entries[0].head;
		size_t common = std::min(first.length, sizeof(first.bytes));
		for (const PathEntry& e : run.entries) {
			size_t n = std::min(common, std::min(e.head.length, sizeof(e.head.bytes)));
			size_t i = 0;
			while (i < n && e.head.bytes[i] == first.bytes[i])
				i++;
			common = i;
		}
		SortPathRange(run.entries.data(), run.entries.size(), common);
	}

	// Runs job(0) to job(count - 1), each on a thread of its own but the
	// first, which runs on this one.
	template <class Job> static void RunEach(size_t count, Job job)
	{
		std::vector<std::thread> helpers;
		for (size_t i = 1; i < count; i++)
			helpers.push_back(StartThread([&job, i] { job(i); }));
		if (count > 0)
			job(0);
		for (std::thread& helper : helpers) {
			if (helper.joinable())
				helper.join();
		}
	}

	// The songs' order by title (YRBTreeOrder<JBXMusic>), mostly from the
	// prefixes: titles of at most 16 bytes compare without being read.
	static int CompareSongs(const Song& a, const Song& b)
	{
		if (!(a.key == b.key))
			return a.key < b.key ? -1 : 1;
		if (a.length <= 16 && b.length <= 16)
			return a.length == b.length ? 0 : (a.length < b.length ? -1 : 1);
		return YRBTreeOrder<JBXMusic>::Compare(*a.music, *b.music);
	}

	static void MakeHead(const YPath* entry, PathHead& head)
	{
		std::string_view text = View(entry->text);
		head.length = text.size();
		head.text = text.data();
		std::memset(head.bytes, 0, sizeof(head.bytes));
		std::memcpy(head.bytes, text.data(), std::min(text.size(), sizeof(head.bytes)));
	}

	bool AddPath(YPath* entry, uint64 hash, const PathHead& head)
	{
		if (!fPathTexts.Insert(entry, hash))
			return false;
		fPending.push_back(entry);
		fHeads.push_back(head);
		return true;
	}

	static const uint32 kNoBucket = 0xffffffffu;

	// The tree's number in fTrees, or kNoBucket when it is not known yet.
	uint32 KnownBucket(YRBTree<JBXMusic>* tree) const
	{
		const BucketSlot* slot = fBucketTable.Find(
		    BucketHash(tree), [&](const BucketSlot& b) { return b.tree == tree; });
		return slot->tree ? slot->bucket : kNoBucket;
	}

	static uint64 BucketHash(const YRBTree<JBXMusic>* tree)
	{
		uint64 hash = reinterpret_cast<uintptr_t>(tree) * 0x9e3779b97f4a7c15ull;
		return hash ^ (hash >> 29);
	}

	void FinishPaths(unsigned threads)
	{
		SortPaths(threads);
		if (fPaths.count == 0) {
			fPaths.FillSorted(fPending.data(), fPending.size());
		} else {
			// The texts are unique: none is refused.
			for (YPath* entry : fPending)
				fPaths.AddItem(entry);
		}
		fPending.clear();
	}

	// The number of tree in fTrees, added when new.
	uint32 BucketOf(YRBTree<JBXMusic>* tree)
	{
		uint64 hash = BucketHash(tree);
		BucketSlot* slot =
		    fBucketTable.Probe(hash, [&](const BucketSlot& b) { return b.tree == tree; });
		if (!slot->tree) {
			slot->hash = hash;
			slot->tree = tree;
			slot->bucket = static_cast<uint32>(fTrees.size());
			fTrees.push_back(tree);
			fBucketTable.Taken();
		}
		return slot->bucket;
	}

	void FinishSongs(unsigned threads)
	{
		// Group by tree, keeping the file's order inside each group: each
		// thread counts and then places one stretch of the songs, the
		// stretches' places in each group in file order.
		const size_t trees = fTrees.size(), total = fSongs.size();
		size_t parts = threads < 1 ? 1 : threads;
		if (total < parts * 16384)
			parts = 1;
		std::vector<std::vector<size_t>> counts(parts, std::vector<size_t>(trees, 0));
		auto part = [&](size_t p, size_t& from, size_t& to) {
			from = total * p / parts;
			to = total * (p + 1) / parts;
		};
		RunEach(parts, [&](size_t p) {
			size_t from, to;
			part(p, from, to);
			std::vector<size_t>& count = counts[p];
			for (size_t i = from; i < to; i++)
				count[fSongs[i].bucket]++;
		});
		std::vector<size_t> begin(trees + 1, 0);
		for (size_t b = 0; b < trees; b++) {
			size_t at = begin[b];
			for (size_t p = 0; p < parts; p++) {
				size_t n = counts[p][b];
				counts[p][b] = at; // now where part p's songs of tree b go
				at += n;
			}
			begin[b + 1] = at;
		}
		std::vector<Song> grouped(total);
		RunEach(parts, [&](size_t p) {
			size_t from, to;
			part(p, from, to);
			std::vector<size_t>& next = counts[p];
			for (size_t i = from; i < to; i++)
				grouped[next[fSongs[i].bucket]++] = fSongs[i];
		});
		fSongs.clear();
		fSongs.shrink_to_fit();

		std::atomic<size_t> nextTree{0};
		auto work = [&]() {
			std::vector<JBXMusic*> items;
			for (;;) {
				size_t b = nextTree.fetch_add(1);
				if (b >= fTrees.size())
					break;
				FillTree(fTrees[b], grouped.data() + begin[b], begin[b + 1] - begin[b], items);
			}
		};
		std::vector<std::thread> helpers;
		for (unsigned t = 1; t < threads; t++)
			helpers.push_back(StartThread(work));
		work();
		for (std::thread& helper : helpers) {
			if (helper.joinable())
				helper.join();
		}
	}

	static void FillTree(YRBTree<JBXMusic>* tree, Song* songs, size_t count,
	                     std::vector<JBXMusic*>& items)
	{
		auto before = [](const Song& a, const Song& b) {
			int c = CompareSongs(a, b);
			return c != 0 ? c < 0 : std::less<const JBXMusic*>()(a.music, b.music);
		};
		// A saved file lists the songs by title: then only the runs of equal
		// titles need ordering (by address). Else sort the group.
		bool sorted = true;
		size_t run = 0;
		for (size_t i = 1; i <= count; i++) {
			int c = i < count ? CompareSongs(songs[i - 1], songs[i]) : -1;
			if (c > 0) {
				sorted = false;
				break;
			}
			if (c < 0) {
				if (i - run > 1)
					std::sort(songs + run, songs + i, before);
				run = i;
			}
		}
		if (!sorted)
			std::sort(songs, songs + count, before);
		if (tree->count == 0) {
			items.clear();
			for (size_t i = 0; i < count; i++)
				items.push_back(songs[i].music);
			tree->FillSorted(items.data(), items.size());
		} else {
			for (size_t i = 0; i < count; i++)
				tree->AddItem(songs[i].music);
		}
	}

	template <class Slot> using OpenTable = JBXOpenTable<Slot>;

	// Records by (owner, name ignoring ASCII case); the lowered names sit
	// together in one text, so a lookup reads no record.
	template <class T> class NameTable {
	public:
		// Keeps item for (owner, name) unless one at a lower address is there.
		void Keep(const void* owner, std::string_view name, T* item)
		{
			std::string_view lowered = Lowered(name, fScratch);
			uint64 hash = Hash(owner, lowered);
			Slot* slot = fTable.Probe(hash, Same(owner, lowered));
			if (slot->item) {
				if (std::less<const T*>()(item, slot->item))
					slot->item = item;
				return;
			}
			slot->hash = hash;
			slot->owner = owner;
			slot->offset = fText.size();
			slot->length = lowered.size();
			slot->item = item;
			fText.append(lowered);
			fTable.Taken();
		}
		T* Find(const void* owner, std::string_view name, std::string& scratch) const
		{
			if (fTable.Empty())
				return nullptr;
			std::string_view lowered = Lowered(name, scratch);
			return fTable.Find(Hash(owner, lowered), Same(owner, lowered))->item;
		}

	private:
		struct Slot {
			uint64 hash = 0;
			const void* owner = nullptr;
			size_t offset = 0;
			size_t length = 0;
			T* item = nullptr;
			bool Used() const { return item != nullptr; }
		};
		static std::string_view Lowered(std::string_view name, std::string& scratch)
		{
			scratch.resize(name.size());
			for (size_t i = 0; i < name.size(); i++)
				scratch[i] = static_cast<char>(Lower(static_cast<unsigned char>(name[i])));
			return scratch;
		}
		static uint64 Hash(const void* owner, std::string_view lowered)
		{
			uint64 h = 1469598103934665603ull ^ reinterpret_cast<uintptr_t>(owner);
			for (char c : lowered) {
				h ^= static_cast<unsigned char>(c);
				h *= 1099511628211ull;
			}
			h ^= h >> 31;
			h *= 0x9e3779b97f4a7c15ull;
			return h ^ (h >> 29);
		}
		// The test that a slot holds (owner, lowered).
		auto Same(const void* owner, std::string_view lowered) const
		{
			return [this, owner, lowered](const Slot& slot) {
				return slot.owner == owner && slot.length == lowered.size() &&
				       std::memcmp(fText.data() + slot.offset, lowered.data(), lowered.size()) == 0;
			};
		}

		OpenTable<Slot> fTable;
		std::string fText;
		std::string fScratch;
	};

	static std::string_view View(const YString& s)
	{
		return std::string_view(s.String(), static_cast<size_t>(s.Length()));
	}

	// A set of path texts.
	class PathSet {
	public:
		void Reserve(size_t count) { fTable.Reserve(count); }
		static uint64 HashOf(const YPath* entry)
		{
			return std::hash<std::string_view>()(View(entry->text));
		}
		// False when a path of the same text is there already.
		bool Insert(YPath* entry) { return Insert(entry, HashOf(entry)); }
		bool Insert(YPath* entry, uint64 hash)
		{
			std::string_view text = View(entry->text);
			Slot* slot =
			    fTable.Probe(hash, [&](const Slot& s) { return View(s.entry->text) == text; });
			if (slot->entry)
				return false;
			slot->hash = hash;
			slot->entry = entry;
			fTable.Taken();
			return true;
		}

	private:
		struct Slot {
			uint64 hash = 0;
			YPath* entry = nullptr;
			bool Used() const { return entry != nullptr; }
		};
		OpenTable<Slot> fTable;
	};

	YRBTree<YPath>& fPaths;
	PathSet fPathTexts;
	std::vector<YPath*> fPending;
	std::vector<PathHead> fHeads;
	// The paths from fRunStart on have their heads in fHeads and belong to
	// no sorted run yet.
	size_t fRunStart = 0;
	std::vector<std::unique_ptr<PathRun>> fRuns;
	std::vector<Song> fSongs;
	// The song trees met, and which is where in fTrees.
	struct BucketSlot {
		uint64 hash = 0;
		YRBTree<JBXMusic>* tree = nullptr;
		uint32 bucket = 0;
		bool Used() const { return tree != nullptr; }
	};
	std::vector<YRBTree<JBXMusic>*> fTrees;
	OpenTable<BucketSlot> fBucketTable;
	NameTable<JBXArtist> fArtists;
	NameTable<JBXGenre> fGenres;
	NameTable<JBXAlbum> fAlbums;
};

#endif
