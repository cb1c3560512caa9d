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
#include <unordered_map>
#include <unordered_set>
#include <vector>

class JBXLoadIndex {
public:
	explicit JBXLoadIndex(YRBTree<YPath>& paths) : fPaths(paths)
	{
		for (Node<YPath>* n = paths.Min(paths.root); n; n = paths.NextItem(n))
			fPathTexts.insert(View(n->item->text));
	}

	void AddArtist(JBXArtist* artist) { Keep(fArtists, Key{nullptr, View(artist->name)}, artist); }
	void AddGenre(JBXGenre* genre) { Keep(fGenres, Key{nullptr, View(genre->name)}, genre); }
	// An album joins its artist's album tree.
	void AddAlbum(JBXAlbum* album)
	{
		if (album->artist)
			Keep(fAlbums, Key{album->artist, View(album->name)}, album);
	}

	JBXArtist* FindArtist(std::string_view name) const { return Find(fArtists, Key{nullptr, name}); }
	JBXGenre* FindGenre(std::string_view name) const { return Find(fGenres, Key{nullptr, name}); }
	// The artist's album of that name (JBXArtist::FindAlbum).
	JBXAlbum* FindAlbum(const JBXArtist* artist, std::string_view name) const
	{
		return Find(fAlbums, Key{artist, name});
	}

	// Takes entry for the path set unless its text is already there; false
	// (entry not taken) for a repeated path.
	bool AddPath(YPath* entry)
	{
		if (!fPathTexts.insert(View(entry->text)).second)
			return false;
		fPending.push_back(entry);
		return true;
	}

	// Takes a song for one of its trees (the library, its album, a genre).
	void AddSong(YRBTree<JBXMusic>* tree, JBXMusic* music) { fSongs.push_back({tree, music}); }

	// Puts the gathered songs and paths into their trees, each tree's items
	// in the tree's order: each one then goes after the last node, which the
	// tree attaches without a walk.
	void Finish()
	{
		FinishSongs();
		SortPaths();
		for (YPath* entry : fPending) {
			if (!fPaths.AddItem(entry))
				delete entry; // cannot happen: the texts are unique
		}
		fPending.clear();
	}

	// Room for about this many songs.
	void Reserve(size_t songs)
	{
		fPathTexts.reserve(songs);
		fPending.reserve(songs);
		fSongs.reserve(songs * 3);
	}

private:
	// Sorts the gathered paths by text. The texts share the library's
	// directory: past that common part, their next 8 bytes (as one number)
	// decide most comparisons without reading the texts again.
	void SortPaths()
	{
		if (fPending.empty())
			return;
		std::string_view first = View(fPending[0]->text);
		size_t common = first.size();
		for (const YPath* p : fPending) {
			std::string_view t = View(p->text);
			size_t n = std::min(common, t.size());
			size_t i = 0;
			while (i < n && t[i] == first[i])
				i++;
			common = i;
		}
		struct Entry {
			uint64 prefix;
			YPath* path;
		};
		std::vector<Entry> entries;
		entries.reserve(fPending.size());
		for (YPath* p : fPending) {
			std::string_view t = View(p->text);
			uint64 prefix = 0;
			for (size_t i = 0; i < 8; i++) {
				unsigned char c = common + i < t.size() ? static_cast<unsigned char>(t[common + i]) : 0;
				prefix = (prefix << 8) | c;
			}
			entries.push_back({prefix, p});
		}
		std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
			if (a.prefix != b.prefix)
				return a.prefix < b.prefix;
			return a.path->text.StdString() < b.path->text.StdString();
		});
		for (size_t i = 0; i < entries.size(); i++)
			fPending[i] = entries[i].path;
	}

	void FinishSongs()
	{
		// Group by tree, keeping the file's order inside each group.
		std::stable_sort(fSongs.begin(), fSongs.end(), [](const Song& a, const Song& b) {
			return std::less<const YRBTree<JBXMusic>*>()(a.tree, b.tree);
		});
		auto before = [](const Song& a, const Song& b) {
			int c = YRBTreeOrder<JBXMusic>::Compare(*a.music, *b.music);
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
				int c = i < end ? YRBTreeOrder<JBXMusic>::Compare(*fSongs[i - 1].music,
				                                                  *fSongs[i].music)
				                : -1;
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
			for (size_t i = begin; i < end; i++)
				fSongs[i].tree->AddItem(fSongs[i].music);
			begin = end;
		}
		fSongs.clear();
	}

	struct Song {
		YRBTree<JBXMusic>* tree;
		JBXMusic* music;
	};
	struct Key {
		const void* owner;
		std::string_view name;
	};
	static unsigned char Lower(unsigned char c)
	{
		return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
	}
	struct KeyHash {
		size_t operator()(const Key& k) const
		{
			// FNV-1a over the lowered bytes, mixed with the owner.
			uint64 h = 1469598103934665603ull ^ reinterpret_cast<uintptr_t>(k.owner);
			for (char c : k.name) {
				h ^= Lower(static_cast<unsigned char>(c));
				h *= 1099511628211ull;
			}
			return static_cast<size_t>(h ^ (h >> 29));
		}
	};
	struct KeyEqual {
		bool operator()(const Key& a, const Key& b) const
		{
			if (a.owner != b.owner || a.name.size() != b.name.size())
				return false;
			for (size_t i = 0; i < a.name.size(); i++) {
				if (Lower(static_cast<unsigned char>(a.name[i])) !=
				    Lower(static_cast<unsigned char>(b.name[i])))
					return false;
			}
			return true;
		}
	};
	template <class T> using Map = std::unordered_map<Key, T*, KeyHash, KeyEqual>;

	static std::string_view View(const YString& s)
	{
		return std::string_view(s.String(), static_cast<size_t>(s.Length()));
	}
	template <class T> static void Keep(Map<T>& map, const Key& key, T* item)
	{
		auto result = map.emplace(key, item);
		if (!result.second && std::less<const T*>()(item, result.first->second))
			result.first->second = item;
	}
	template <class T> static T* Find(const Map<T>& map, const Key& key)
	{
		auto it = map.find(key);
		return it == map.end() ? nullptr : it->second;
	}

	YRBTree<YPath>& fPaths;
	std::unordered_set<std::string_view> fPathTexts;
	std::vector<YPath*> fPending;
	std::vector<Song> fSongs;
	Map<JBXArtist> fArtists;
	Map<JBXGenre> fGenres;
	Map<JBXAlbum> fAlbums;
};

#endif
