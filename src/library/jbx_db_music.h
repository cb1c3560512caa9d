// The library records: songs, artists, albums and genres, and the date value.
//
// Records are created and owned by the library database (JBXDataBase), which
// keeps the links between them consistent in both directions. The ordered
// trees hold plain pointers to them. Names and titles compare ignoring ASCII
// case, byte-wise on the lowered texts.
#ifndef JBX_DB_MUSIC_H
#define JBX_DB_MUSIC_H

#include "jbx_utils_beos_string.h"
#include "jbx_utils_path.h"
#include "jbx_utils_rbtree.h"

#include <SupportDefs.h>

class JBXAlbum;
class JBXArtist;
class JBXGenre;

// Year, month, day and two further integers the program keeps at 0.
struct YDate {
	YDate() : year(0), month(0), day(0), extra1(0), extra2(0) {}
	YDate(int y, int m, int d, int e1 = 0, int e2 = 0)
	    : year(y), month(m), day(d), extra1(e1), extra2(e2)
	{
	}

	int year;
	int month;
	int day;
	int extra1;
	int extra2;
};

// Compares two keys after lowering their ASCII letters: <0, 0 or >0.
int jbx_key_compare(const BString& a, const BString& b);

class JBXMusic {
public:
	JBXMusic();
	JBXMusic(YString title, JBXAlbum* album, YPath path);
	virtual ~JBXMusic();

	// Songs come by the hundred thousand: their records share pooled blocks.
	static void* operator new(size_t size);
	static void operator delete(void* p, size_t size);

	// Tries to open the file for reading (without blocking on special
	// files); sets and returns alert (true when that failed).
	bool GetAlert();
	void SetLength(uint32 seconds);
	// True when one of the three slots holds that very genre (null matches
	// an empty slot).
	bool HasGenre(const JBXGenre* genre) const;

	bool operator<(const JBXMusic& other) const { return jbx_key_compare(title, other.title) < 0; }
	bool operator==(const JBXMusic& other) const
	{
		return jbx_key_compare(title, other.title) == 0;
	}
	bool operator<(const YString& key) const { return jbx_key_compare(title, key) < 0; }
	bool operator==(const YString& key) const { return title.ICompare(key) == 0; }
	bool operator!=(const YString& key) const { return title.ICompare(key) != 0; }

	YPath path;
	bool alert;
	int type;
	int db;
	YString title;
	YString version;
	JBXAlbum* album;
	uint32 length;
	YString lengthText;
	uint64 size;
	uint32 bitrate;
	uint32 samplerate;
	uint32 channels;
	uint32 tracknum;
	uint32 discnum;
	uint32 starcount;
	YDate date;
	JBXGenre* genres[3];
	uint32 id;
};

class JBXArtist {
public:
	JBXArtist(YString name);
	~JBXArtist();
	JBXArtist(const JBXArtist&) = delete;
	JBXArtist& operator=(const JBXArtist&) = delete;

	void AddAlbum(JBXAlbum* album);
	void RemoveAlbum(JBXAlbum* album);
	// The artist's album named name ignoring ASCII case, or null.
	JBXAlbum* FindAlbum(YString name);
	// The number of the artist's songs over all its albums.
	int ItemCount() const;

	bool operator<(const JBXArtist& other) const { return jbx_key_compare(name, other.name) < 0; }
	bool operator==(const JBXArtist& other) const { return jbx_key_compare(name, other.name) == 0; }
	bool operator<(const YString& key) const { return jbx_key_compare(name, key) < 0; }
	bool operator==(const YString& key) const { return name.ICompare(key) == 0; }
	bool operator!=(const YString& key) const { return name.ICompare(key) != 0; }

	YString name;
	YRBTree<JBXAlbum>* albums;
};

class JBXAlbum {
public:
	JBXAlbum();
	JBXAlbum(YString name, JBXArtist* artist, YDate date);
	virtual ~JBXAlbum();
	JBXAlbum(const JBXAlbum&) = delete;
	JBXAlbum& operator=(const JBXAlbum&) = delete;

	void AddMusic(JBXMusic* music);
	void RemoveMusic(JBXMusic* music);

	bool operator<(const JBXAlbum& other) const { return jbx_key_compare(name, other.name) < 0; }
	bool operator==(const JBXAlbum& other) const { return jbx_key_compare(name, other.name) == 0; }
	bool operator<(const YString& key) const { return jbx_key_compare(name, key) < 0; }
	bool operator==(const YString& key) const { return name.ICompare(key) == 0; }
	bool operator!=(const YString& key) const { return name.ICompare(key) != 0; }

	YString name;
	JBXArtist* artist;
	YDate date;
	YRBTree<JBXMusic>* songs;
};

class JBXGenre {
public:
	JBXGenre(YString name);
	virtual ~JBXGenre();
	JBXGenre(const JBXGenre&) = delete;
	JBXGenre& operator=(const JBXGenre&) = delete;

	void AddMusic(JBXMusic* music);
	void RemoveMusic(JBXMusic* music);

	bool operator<(const JBXGenre& other) const { return jbx_key_compare(name, other.name) < 0; }
	bool operator==(const JBXGenre& other) const { return jbx_key_compare(name, other.name) == 0; }
	bool operator<(const YString& key) const { return jbx_key_compare(name, key) < 0; }
	bool operator==(const YString& key) const { return name.ICompare(key) == 0; }
	bool operator!=(const YString& key) const { return name.ICompare(key) != 0; }

	YString name;
	YRBTree<JBXMusic>* songs;
};

// Name search in the trees of albums, artists and genres.
template <> struct YRBTreeKey<JBXAlbum> {
	static const YString& Name(const JBXAlbum& a) { return a.name; }
};
template <> struct YRBTreeKey<JBXArtist> {
	static const YString& Name(const JBXArtist& a) { return a.name; }
};
template <> struct YRBTreeKey<JBXGenre> {
	static const YString& Name(const JBXGenre& g) { return g.name; }
};

// One compare per tree step, the same order as the operators above.
template <> struct YRBTreeOrder<JBXMusic> {
	static int Compare(const JBXMusic& a, const JBXMusic& b)
	{
		return jbx_key_compare(a.title, b.title);
	}
};
template <> struct YRBTreeOrder<JBXAlbum> {
	static int Compare(const JBXAlbum& a, const JBXAlbum& b)
	{
		return jbx_key_compare(a.name, b.name);
	}
};
template <> struct YRBTreeOrder<JBXArtist> {
	static int Compare(const JBXArtist& a, const JBXArtist& b)
	{
		return jbx_key_compare(a.name, b.name);
	}
};
template <> struct YRBTreeOrder<JBXGenre> {
	static int Compare(const JBXGenre& a, const JBXGenre& b)
	{
		return jbx_key_compare(a.name, b.name);
	}
};

#endif
