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
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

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

	JBXArtist* FindArtist(std::string_view name) { return fArtists.Find(nullptr, name); }
	JBXGenre* FindGenre(std::string_view name) { return fGenres.Find(nullptr, name); }
	// The artist's album of that name (JBXArtist::FindAlbum).
	JBXAlbum* FindAlbum(const JBXArtist* artist, std::string_view name)
	{
		return fAlbums.Find(artist, name);
	}

	// Takes entry for the path set unless its text is already there; false
	// (entry not taken) for a repeated path.
	bool AddPath(YPath* entry)
	{
		if (!fPathTexts.Insert(entry))
			return false;
		fPending.push_back(entry);
		// Read now, while the text is at hand: its start and its length,
		// and how much it shares with the first path.
		std::string_view text = View(entry->text);
		PathHead head;
		head.length = text.size();
		std::memset(head.bytes, 0, sizeof(head.bytes));
		std::memcpy(head.bytes, text.data(), std::min(text.size(), sizeof(head.bytes)));
		fHeads.push_back(head);
		if (fPending.size() == 1) {
			fCommon = text.size();
		} else {
			std::string_view first = View(fPending[0]->text);
			size_t n = std::min(fCommon, text.size());
			size_t i = 0;
			while (i < n && text[i] == first[i])
				i++;
			fCommon = i;
		}
		return true;
	}

	// Takes a song for one of its trees (the library, its album, a genre).
	void AddSong(YRBTree<JBXMusic>* tree, JBXMusic* music)
	{
		Song song;
		song.tree = tree;
		song.music = music;
		song.key = MakePrefix(View(music->title), 0, true);
		song.length = static_cast<size_t>(music->title.Length());
		fSongs.push_back(song);
	}

	// Puts the gathered songs and paths into their trees, each tree's items
	// in the tree's order: each one then goes after the last node, which the
	// tree attaches without a walk.
	void Finish()
	{
		FinishSongs();
		SortPaths();
		if (fPaths.count == 0) {
			fPaths.FillSorted(fPending.data(), fPending.size());
		} else {
			for (YPath* entry : fPending) {
				if (!fPaths.AddItem(entry))
					delete entry; // cannot happen: the texts are unique
			}
		}
		fPending.clear();
		fHeads.clear();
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
		YRBTree<JBXMusic>* tree;
		JBXMusic* music;
		Prefix key;    // of the lowered title
		size_t length; // of the title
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
	void SortPaths()
	{
		if (fPending.empty())
			return;
		struct Entry {
			Prefix prefix;
			YPath* path;
			size_t length;
			const PathHead* head;
		};
		// The 16 bytes of entry e from offset on, from its head while they
		// lie there.
		auto prefixAt = [](const Entry& e, size_t offset) {
			if (offset + 16 <= sizeof(PathHead::bytes))
				return MakePrefix(std::string_view(e.head->bytes, sizeof(PathHead::bytes)), offset,
				                  false);
			return MakePrefix(View(e.path->text), offset, false);
		};
		std::vector<Entry> entries;
		entries.reserve(fPending.size());
		for (size_t i = 0; i < fPending.size(); i++) {
			entries.push_back({Prefix{0, 0}, fPending[i], fHeads[i].length, &fHeads[i]});
			entries.back().prefix = prefixAt(entries.back(), fCommon);
		}
		size_t common = fCommon;
		struct Range {
			size_t begin, end, offset;
		};
		std::vector<Range> work{{0, entries.size(), common}};
		while (!work.empty()) {
			Range r = work.back();
			work.pop_back();
			std::sort(entries.begin() + r.begin, entries.begin() + r.end,
			          [](const Entry& a, const Entry& b) { return a.prefix < b.prefix; });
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
						std::sort(entries.begin() + run, entries.begin() + runEnd,
						          [](const Entry& a, const Entry& b) {
							          return a.path->text.StdString() < b.path->text.StdString();
						          });
					} else {
						for (size_t i = run; i < runEnd; i++)
							entries[i].prefix = prefixAt(entries[i], next);
						work.push_back({run, runEnd, next});
					}
				}
				run = runEnd;
			}
		}
		for (size_t i = 0; i < entries.size(); i++)
			fPending[i] = entries[i].path;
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

	void FinishSongs()
	{
		// Group by tree, keeping the file's order inside each group.
		std::stable_sort(fSongs.begin(), fSongs.end(), [](const Song& a, const Song& b) {
			return std::less<const YRBTree<JBXMusic>*>()(a.tree, b.tree);
		});
		auto before = [](const Song& a, const Song& b) {
			int c = CompareSongs(a, b);
			return c != 0 ? c < 0 : std::less<const JBXMusic*>()(a.music, b.music);
		};
		for (size_t begin = 0; begin < fSongs.size();) {
			size_t end = begin + 1;
			while (end < fSongs.size() && fSongs[end].tree == fSongs[begin].tree)
				end++;
			// A saved file lists the songs by title: then only the runs of
			// equal titles need ordering (by address). Else sort the group.
			bool sorted = true;
			size_t run = begin;
			for (size_t i = begin + 1; i <= end; i++) {
				int c = i < end ? CompareSongs(fSongs[i - 1], fSongs[i]) : -1;
				if (c > 0) {
					sorted = false;
					break;
				}
				if (c < 0) {
					if (i - run > 1)
						std::sort(fSongs.begin() + run, fSongs.begin() + i, before);
					run = i;
				}
			}
			if (!sorted)
				std::sort(fSongs.begin() + begin, fSongs.begin() + end, before);
			YRBTree<JBXMusic>* tree = fSongs[begin].tree;
			if (tree->count == 0) {
				fItems.clear();
				for (size_t i = begin; i < end; i++)
					fItems.push_back(fSongs[i].music);
				tree->FillSorted(fItems.data(), fItems.size());
			} else {
				for (size_t i = begin; i < end; i++)
					tree->AddItem(fSongs[i].music);
			}
			begin = end;
		}
		fSongs.clear();
	}

	// Open addressing with linear probing over one array of slots, at most
	// half full. A Slot is empty when default-made, tells Used() and keeps its
	// entry's hash.
	template <class Slot> class OpenTable {
	public:
		void Reserve(size_t count)
		{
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
		// Call after filling an empty slot that Probe gave.
		void Taken() { fUsed++; }
		bool Empty() const { return fUsed == 0; }

	private:
		void Grow()
		{
			std::vector<Slot> old;
			old.swap(fSlots);
			fSlots.resize(old.empty() ? 64 : old.size() * 2);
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

	// Records by (owner, name ignoring ASCII case); the lowered names sit
	// together in one text, so a lookup reads no record.
	template <class T> class NameTable {
	public:
		// Keeps item for (owner, name) unless one at a lower address is there.
		void Keep(const void* owner, std::string_view name, T* item)
		{
			std::string_view lowered = Lowered(name);
			uint64 hash = Hash(owner, lowered);
			Slot* slot = Probe(owner, lowered, hash);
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
		T* Find(const void* owner, std::string_view name)
		{
			if (fTable.Empty())
				return nullptr;
			std::string_view lowered = Lowered(name);
			return Probe(owner, lowered, Hash(owner, lowered))->item;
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
		std::string_view Lowered(std::string_view name)
		{
			fScratch.resize(name.size());
			for (size_t i = 0; i < name.size(); i++)
				fScratch[i] = static_cast<char>(Lower(static_cast<unsigned char>(name[i])));
			return fScratch;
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
		Slot* Probe(const void* owner, std::string_view lowered, uint64 hash)
		{
			return fTable.Probe(hash, [&](const Slot& slot) {
				return slot.owner == owner && slot.length == lowered.size() &&
				       std::memcmp(fText.data() + slot.offset, lowered.data(), lowered.size()) == 0;
			});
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
		// False when a path of the same text is there already.
		bool Insert(YPath* entry)
		{
			std::string_view text = View(entry->text);
			uint64 hash = std::hash<std::string_view>()(text);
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
	// The start of each gathered path (zeros past its end) and its length.
	struct PathHead {
		char bytes[64];
		size_t length;
	};
	std::vector<PathHead> fHeads;
	size_t fCommon = 0;
	std::vector<Song> fSongs;
	std::vector<JBXMusic*> fItems;
	NameTable<JBXArtist> fArtists;
	NameTable<JBXGenre> fGenres;
	NameTable<JBXAlbum> fAlbums;
};

#endif
