// JBXDataBase: the in-memory music library.
//
// Owns every artist, album, genre and song record and keeps them in ordered
// indexes: song index 0 holds search results, index 1 is the library, indexes
// 2 and up belong to locations (an audio CD). It keeps the set of the library's
// song paths, hands out song IDs through the setting "music_max_id", and reads
// and writes the library file "jbx_music_db.rdat" in the library directory.
//
// There is one instance, made by main and reached through _db. It takes no
// lock: callers on other threads than the main window's lock _jbx_looper
// around every use. It never saves by itself; callers call Save after their
// changes.
//
// Misuse (removing a song that is not in the library, removing a non-empty
// album, artist or genre, a copying add without a target) prints its line on
// standard output and ends the process with status 1.
#ifndef JBX_DB_DATABASE_H
#define JBX_DB_DATABASE_H

#include "jbx_db_music.h"
#include "jbx_utils_rbtree.h"

#include <unordered_set>
#include <vector>

#define JBX_IS_EXISTS 2
// AddMusic: "music_max_id" is at its end, so no new song ID is left.
#define JBX_NO_ID_LEFT 3

class JBXLoadIndex;
class JBXSearchCache;

// Cursor of one song iteration; made by FirstMusic, owned by the caller.
struct MusicNode {
	MusicNode() : node(nullptr), db(0), all(false) {}

	Node<JBXMusic>* node;
	int db;
	bool all;
	std::vector<Node<JBXMusic>*> cursors;
};

class JBXDataBase {
public:
	// Stores itself in _db, makes song indexes 0 and 1, then loads the library
	// file of directory.
	JBXDataBase(YPath directory);
	// Frees every record, including songs removed from the library earlier
	// (playlists may hold them until then). Saves nothing.
	virtual ~JBXDataBase();
	JBXDataBase(const JBXDataBase&) = delete;
	JBXDataBase& operator=(const JBXDataBase&) = delete;

	int AddMusicDB();
	void RemoveMusicDB(int index);

	int AddArtist(JBXArtist* artist, bool loading);
	int AddAlbum(JBXAlbum* album, bool loading);
	int AddGenre(JBXGenre* genre);
	// With copy, target receives the song's place in the library (the caller
	// copies the file there). Returns 0, or JBX_IS_EXISTS after destroying a
	// song whose path the library already has, or JBX_NO_ID_LEFT after
	// destroying a new song when no song ID is left (one line on stdout).
	int AddMusic(JBXMusic* music, bool loading, int index, bool copy, YPath* target);

	void RemoveMusic(JBXMusic* music);
	void RemoveAlbum(JBXAlbum* album);
	void RemoveArtist(JBXArtist* artist);
	void RemoveGenre(JBXGenre* genre);

	void ChangeMusicTitle(JBXMusic* music, YString title);
	void ChangeMusicVersion(JBXMusic* music, YString version);
	void ChangeMusicAlbum(JBXMusic* music, JBXAlbum* album);
	// newGenres receives the final set; changed tells which slots to change.
	void ChangeMusicGenre(JBXMusic* music, JBXGenre* newGenres[3], bool changed[3]);
	void ChangeMusicTrackNum(JBXMusic* music, uint32 number);
	void ChangeMusicDiscNum(JBXMusic* music, uint32 number);
	// Moves the song's file to its computed place. When the move fails the
	// song keeps its old path (one line on standard output says so).
	void ChangeMusicPath(JBXMusic* music);

	JBXArtist* FindArtist(YString name);
	JBXAlbum* FindAlbum(YString name, JBXArtist* artist);
	JBXGenre* FindGenre(YString name);
	JBXMusic* FindMusicByID(uint32 id);

	// FirstArtist restarts the artist walk: the next NextArtist returns the
	// first artist, each further one the next, null after the last.
	//   _db->FirstArtist();
	//   while (JBXArtist* artist = _db->NextArtist()) ...
	// FirstAlbum and NextAlbum walk the albums of artist (all albums when
	// null) in the same way.
	void FirstArtist();
	JBXArtist* NextArtist();
	void FirstAlbum(JBXArtist* artist);
	JBXAlbum* NextAlbum(JBXArtist* artist);
	MusicNode* FirstMusic(int index);
	MusicNode* NextMusic(MusicNode* cursor);

	void SearchMusic(YString query, int index, YRBTree<JBXMusic>* result, bool clear);

	bool HasMusicPath(YPath path);
	YPath GetMusicPath(JBXMusic* music);
	void CreateMusicDB();
	// True when path is the library directory or lies below it at a "/"
	// boundary: the songs whose files the library may move, delete or tag.
	bool IsInLibrary(const YPath& path) const;

	void Load();
	void Save();
	// Appends one library song's lines (with its artist, album and genres)
	// to the library file and flushes them to disk: the song is saved
	// without rewriting the file. false when there is no library file yet,
	// and with the save-failure line when it cannot be written.
	bool AppendMusic(JBXMusic* music);

	YPath dir;
	YRBTree<JBXAlbum>* albums;
	YRBTree<JBXArtist>* artists;
	YRBTree<JBXGenre>* genres;
	std::vector<YRBTree<JBXMusic>*> musicDBs;
	// The library songs' own path members (not copies).
	YRBTree<YPath> paths;
	Node<JBXArtist>* artistCursor;
	bool artistRestart;
	Node<JBXAlbum>* albumCursor;
	bool albumRestart;

private:
	YPath ComputeMusicPath(JBXMusic* music, bool ownPathFree);
	YString ArtistDirName(const JBXArtist* artist) const;
	YString AlbumDirName(const JBXAlbum* album) const;
	void MakeDir(const YString& path) const;
	void RemoveDir(const YString& path) const;
	void RaiseMaxId(uint32 id);
	// The artists, albums and genres the library file holds (after Load,
	// Save and AppendMusic), so that AppendMusic writes each once.
	void MarkRecordsWritten();
	std::unordered_set<const void*> fWritten;
	// paths holds each library song's own path member (no copy): a song's
	// path text changes only while it is out of the set (ChangeMusicPath).
	bool RegisterPath(JBXMusic* music);
	void UnregisterPath(JBXMusic* music);
	// Song IDs from a block reserved in the settings (see NextId).
	bool OwnBlock() const;
	bool IdLeft() const;
	uint32 NextId();
	uint32 fIdNext = 0;
	uint32 fIdReserved = 0;
	// Takes ownership of a song that left the library so it is freed at the
	// end (playlists may still point to it).
	void Retire(JBXMusic* music);

	std::vector<JBXMusic*> fRetired;
	bool fLoading;
	uint32 fLoadedMaxId;
	// Lookups and the gathered song paths while Load runs, else null.
	JBXLoadIndex* fLoadIndex;
	// The texts SearchMusic last searched, kept for the next search of the
	// same index.
	JBXSearchCache* fSearchCache;
};

// The library file's record lines. Writers put one whole line, newline
// included; parsers take the raw line and return true when the record is
// complete (its references found in db) and may be added.
std::ostream& operator<<(std::ostream& out, const JBXArtist& artist);
std::ostream& operator<<(std::ostream& out, const JBXAlbum& album);
std::ostream& operator<<(std::ostream& out, const JBXGenre& genre);
std::ostream& operator<<(std::ostream& out, const JBXMusic& music);
bool jbx_parse_artist(JBXArtist* artist, const YString& line);
bool jbx_parse_genre(JBXGenre* genre, const YString& line);
bool jbx_parse_album(JBXAlbum* album, const YString& line, JBXDataBase& db);
bool jbx_parse_music(JBXMusic* music, const YString& line, JBXDataBase& db);

// The line without leading and trailing spaces, or empty when it is a
// comment (its first non-space character is "#"). Tabs are not blanks here.
YString removecomment(YString line);

// The library of the program (set by its constructor).
extern JBXDataBase* _db;

#endif
