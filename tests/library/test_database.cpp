#include "library_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define CANTOBOX_HAVE_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CANTOBOX_HAVE_LSAN 1
#endif
#endif
#if CANTOBOX_HAVE_LSAN
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cctype>
#include <climits>
#include <random>
#include <set>

using cantobox_test::FileExists;
using cantobox_test::WriteFile;

TEST_F(LibraryTest, NewLibraryIsEmptyAndMakesItsDirectory)
{
	JBXDataBase& db = Open();
	EXPECT_EQ(_db, &db);
	EXPECT_EQ(fLoadOutput,
	          "LOAD DATABASE\nHIBA Az adatbázis betöltésekor: Nem nyitható meg a file!\n");
	struct stat st;
	ASSERT_EQ(stat(LibDir().c_str(), &st), 0);
	EXPECT_TRUE(S_ISDIR(st.st_mode));
	EXPECT_EQ(db.musicDBs.size(), 2u);
	EXPECT_EQ(db.artists->count + db.albums->count + db.genres->count, 0);
	MusicNode* cursor = db.FirstMusic(1);
	EXPECT_EQ(cursor->node, nullptr);
	delete cursor;
	cursor = db.FirstMusic(-1);
	EXPECT_EQ(cursor->node, nullptr);
	delete cursor;
	db.FirstArtist();
	EXPECT_EQ(db.NextArtist(), nullptr);
	db.FirstAlbum(nullptr);
	EXPECT_EQ(db.NextAlbum(nullptr), nullptr);
}

TEST_F(LibraryTest, SongIdsComeFromTheSettings)
{
	_opt->SetIntValue("music_max_id", 41);
	Open();
	JBXAlbum* album = Album("A", "B");
	JBXMusic* a = Song(album, "one", Outside("1.mp3"));
	JBXMusic* b = Song(album, "two", Outside("2.mp3"));
	EXPECT_EQ(a->id, 42u);
	EXPECT_EQ(b->id, 43u);
	// The counter is at or above every ID given (IDs come in blocks, the
	// settings written once per block), so a crash never reuses one.
	EXPECT_GE(_opt->GI("music_max_id"), 43);
	std::string settings = cantobox_test::ReadFile(_rootconfig.String());
	EXPECT_NE(settings.find("music_max_id=" + std::to_string(_opt->GI("music_max_id"))),
	          std::string::npos);
	EXPECT_EQ(Db().FindMusicByID(43), b);
	EXPECT_EQ(Db().FindMusicByID(44), nullptr);

	// Loading a higher ID raises the counter; a lower one leaves it.
	testing::internal::CaptureStdout();
	Db().Save();
	testing::internal::GetCapturedStdout();
	Close();
	std::string text = cantobox_test::ReadFile(LibFile());
	size_t at = text.find("ID=\"43\"");
	ASSERT_NE(at, std::string::npos);
	text.replace(at, 7, "ID=\"100\"");
	WriteFile(LibFile(), text);
	_opt->SetIntValue("music_max_id", 7);
	Open();
	EXPECT_EQ(_opt->GI("music_max_id"), 100);
	EXPECT_NE(Db().FindMusicByID(100), nullptr);
	_opt->SetIntValue("music_max_id", 500);
	Open();
	EXPECT_EQ(_opt->GI("music_max_id"), 500);
}

TEST_F(LibraryTest, IdsGivenBeforeACrashAreNeverGivenAgain)
{
	Open();
	JBXAlbum* album = Album("A", "B");
	uint32 before = Song(album, "one", Outside("1.mp3"))->id;
	// Gone without saving the library, as in a crash: the songs are lost,
	// their IDs stay used.
	Close();
	Open();
	JBXMusic* again = Song(Album("A", "B"), "two", Outside("2.mp3"));
	ASSERT_NE(again, nullptr);
	EXPECT_GT(again->id, before);
}

TEST_F(LibraryTest, NoSongIsAddedOnceTheIdsAreUsedUp)
{
	_opt->SetIntValue("music_max_id", INT_MAX - 1);
	Open();
	JBXAlbum* album = Album("A", "B");
	JBXMusic* last = Song(album, "last", Outside("last.mp3"));
	ASSERT_NE(last, nullptr);
	EXPECT_EQ(last->id, static_cast<uint32>(INT_MAX));
	EXPECT_EQ(_opt->GI("music_max_id"), INT_MAX);

	struct {
		int index;
		bool copy;
		const char* name;
		const char* shown;
	} adds[] = {{1, false, "late.mp3", "late.mp3"},
	            {1, true, "late.mp3", "late.mp3"},
	            {0, false, "two\nlines.mp3", "two\\nlines.mp3"}};
	for (const auto& add : adds) {
		JBXMusic* m =
		    new JBXMusic(YString("late"), album, YPath(YString(Outside(add.name).c_str())));
		YPath target;
		testing::internal::CaptureStdout();
		int result = Db().AddMusic(m, false, add.index, add.copy, &target);
		std::string output = testing::internal::GetCapturedStdout();
		EXPECT_EQ(result, JBX_NO_ID_LEFT) << "index " << add.index << " copy " << add.copy;
		EXPECT_EQ(output, "ERROR: JBXDataBase::AddMusic: no new song ID left (music_max_id is " +
		                      std::to_string(INT_MAX) + "), not added: " + Outside(add.shown) +
		                      "\n");
		EXPECT_TRUE(target.text.IsEmpty()) << "a place was chosen for a refused song";
	}
	EXPECT_EQ(_opt->GI("music_max_id"), INT_MAX);
	EXPECT_EQ(Titles(Db().musicDBs[1]), "last");
	EXPECT_EQ(Titles(Db().musicDBs[0]), "");
	EXPECT_EQ(Titles(album->songs), "last");
	EXPECT_FALSE(Db().HasMusicPath(YPath(YString(Outside("late.mp3").c_str()))));

	// Songs read from the library file keep their IDs.
	testing::internal::CaptureStdout();
	Db().Save();
	testing::internal::GetCapturedStdout();
	Open();
	EXPECT_EQ(Titles(Db().musicDBs[1]), "last");
	EXPECT_NE(Db().FindMusicByID(INT_MAX), nullptr);
}

TEST_F(LibraryTest, SecondSongWithTheSamePathIsRefusedAndDestroyed)
{
	Open();
	JBXAlbum* album = Album("A", "B");
	ASSERT_NE(Song(album, "first", Outside("same.mp3")), nullptr);
	JBXMusic* dup =
	    new JBXMusic(YString("second"), album, YPath(YString(Outside("same.mp3").c_str())));
	testing::internal::CaptureStdout();
	EXPECT_EQ(Db().AddMusic(dup, false, 1, false, nullptr), JBX_IS_EXISTS);
	EXPECT_EQ(testing::internal::GetCapturedStdout(),
	          " WARNING: JBXDataBase::AddMusic JBX_IS_EXISTS: " + Outside("same.mp3") + "\n");
	// (the sanitizer build catches any later use of the destroyed song)
	EXPECT_EQ(Db().musicDBs[1]->count, 1);
	EXPECT_EQ(album->songs->count, 1);
	EXPECT_TRUE(Db().HasMusicPath(YPath(YString(Outside("same.mp3").c_str()))));
	EXPECT_FALSE(Db().HasMusicPath(YPath(YString(Outside("other.mp3").c_str()))));
	// The very same artist or album object twice: 2 and no change.
	EXPECT_EQ(Db().AddArtist(album->artist, true), JBX_IS_EXISTS);
	EXPECT_EQ(Db().AddAlbum(album, true), JBX_IS_EXISTS);
	EXPECT_EQ(album->artist->albums->count, 1);
}

TEST_F(LibraryTest, RemovingTheLastSongsRemovesAlbumArtistAndGenre)
{
	Open();
	JBXAlbum* gold = Album("Abba", "Gold", 1992, false);
	JBXAlbum* other = Album("Abba", "Arrival", 1976, false);
	JBXGenre* pop = Genre("Pop");
	JBXGenre* disco = Genre("Disco");
	std::string inLib = LibDir() + "/Abba/Gold/a.mp3";
	WriteFile(inLib, "x");
	WriteFile(Outside("b.mp3"), "y");
	JBXMusic* a = Song(gold, "a", inLib, 1, pop);
	JBXMusic* b = Song(other, "b", Outside("b.mp3"), 1, pop, disco);
	ASSERT_TRUE(a && b);

	testing::internal::CaptureStdout();
	Db().RemoveMusic(a);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unlink: '" + inLib + "'\n");
	EXPECT_FALSE(FileExists(inLib));
	EXPECT_FALSE(FileExists(LibDir() + "/Abba/Gold")); // the empty album directory goes
	EXPECT_TRUE(FileExists(LibDir() + "/Abba"));
	EXPECT_EQ(Db().FindAlbum(YString("Gold"), nullptr), nullptr);
	EXPECT_NE(Db().FindGenre(YString("Pop")), nullptr);
	EXPECT_EQ(a->db, -1);
	EXPECT_FALSE(Db().HasMusicPath(a->path));

	testing::internal::CaptureStdout();
	Db().RemoveMusic(b);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), " Nem unlink\n");
	EXPECT_TRUE(FileExists(Outside("b.mp3")));
	EXPECT_EQ(Db().FindArtist(YString("Abba")), nullptr);
	EXPECT_FALSE(FileExists(LibDir() + "/Abba"));
	EXPECT_EQ(Db().albums->count + Db().artists->count + Db().genres->count, 0);
	EXPECT_EQ(Db().musicDBs[1]->count, 0);
	// The removed songs stay alive for whoever still holds them.
	EXPECT_EQ(b->title, "b");
}

TEST_F(LibraryTest, InsideTheLibraryMeansBelowItAtASlash)
{
	Open();
	// A sibling directory whose name starts like the library's.
	std::string sibling = LibDir() + "-old";
	ASSERT_EQ(mkdir(sibling.c_str(), 0755), 0);
	WriteFile(sibling + "/x.mp3", "mine");
	JBXAlbum* album = Album("A", "B", 0, false);
	JBXMusic* m = Song(album, "x", sibling + "/x.mp3");
	EXPECT_TRUE(Db().dir.IsSubDir(m->path)); // the plain prefix test says inside
	EXPECT_FALSE(Db().IsInLibrary(m->path));
	EXPECT_TRUE(Db().IsInLibrary(Db().dir));
	EXPECT_TRUE(Db().IsInLibrary(YPath(YString((LibDir() + "/A/x.mp3").c_str()))));

	Db().ChangeMusicTitle(m, YString("renamed"));
	EXPECT_EQ(m->path.text, sibling + "/x.mp3");
	EXPECT_TRUE(FileExists(sibling + "/x.mp3"));
	testing::internal::CaptureStdout();
	Db().RemoveMusic(m);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), " Nem unlink\n");
	EXPECT_EQ(cantobox_test::ReadFile(sibling + "/x.mp3"), "mine");
}

TEST_F(LibraryTest, ChangingTheTitleReordersEveryIndex)
{
	Open();
	JBXAlbum* album = Album("A", "B");
	JBXGenre* g = Genre("G");
	Song(album, "b", Outside("1.mp3"), 1, g);
	JBXMusic* m = Song(album, "c", Outside("2.mp3"), 1, g);
	testing::internal::CaptureStdout();
	Db().SearchMusic(YString(""), 1, nullptr, true);
	testing::internal::GetCapturedStdout();
	Db().ChangeMusicTitle(m, YString("a"));
	EXPECT_EQ(Titles(Db().musicDBs[1]), "a,b");
	EXPECT_EQ(Titles(album->songs), "a,b");
	EXPECT_EQ(Titles(g->songs), "a,b");
	EXPECT_EQ(Titles(Db().musicDBs[0]), "a,b");
	// Same bytes: nothing happens; another case is a change.
	Db().ChangeMusicTitle(m, YString("a"));
	Db().ChangeMusicTitle(m, YString("A"));
	EXPECT_EQ(m->title, "A");
	Db().ChangeMusicTrackNum(m, 3);
	Db().ChangeMusicDiscNum(m, 2);
	Db().ChangeMusicVersion(m, YString("Live"));
	EXPECT_EQ(m->tracknum, 3u);
	EXPECT_EQ(m->discnum, 2u);
	EXPECT_EQ(m->version, "Live");
	// Removing it later still finds it in every index.
	testing::internal::CaptureStdout();
	Db().RemoveMusic(m);
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(Titles(Db().musicDBs[0]), "b");
	EXPECT_EQ(Titles(g->songs), "b");
}

TEST_F(LibraryTest, ChangingTheAlbumRemovesTheEmptyOldOne)
{
	Open();
	JBXAlbum* one = Album("X", "One");
	JBXAlbum* two = Album("Y", "Two");
	JBXMusic* m = Song(one, "s", Outside("s.mp3"));
	Db().ChangeMusicAlbum(m, one);
	EXPECT_EQ(m->album, one);
	Db().ChangeMusicAlbum(m, two);
	EXPECT_EQ(m->album, two);
	EXPECT_EQ(Titles(two->songs), "s");
	EXPECT_EQ(Db().FindAlbum(YString("One"), nullptr), nullptr);
	EXPECT_EQ(Db().FindArtist(YString("X")), nullptr);
}

// Every song is in exactly the genres its slots name, no slot repeats a
// genre, and every slot's genre is still in the library.
static void ExpectGenreLinks(JBXDataBase& db, JBXMusic* m)
{
	std::set<JBXGenre*> live;
	for (Node<JBXGenre>* n = db.genres->Min(db.genres->root); n; n = db.genres->NextItem(n))
		live.insert(n->item);
	for (int i = 0; i < 3; i++) {
		if (!m->genres[i])
			continue;
		EXPECT_TRUE(live.count(m->genres[i])) << "slot " << i << " holds a destroyed genre";
		EXPECT_NE(m->genres[i]->songs->SearchItemPointer(m), nullptr) << "slot " << i;
		for (int j = 0; j < i; j++)
			EXPECT_NE(m->genres[i], m->genres[j]) << "slots " << j << " and " << i;
	}
	for (JBXGenre* g : live) {
		bool holds = g->songs->SearchItemPointer(m) != nullptr;
		EXPECT_EQ(holds, m->HasGenre(g)) << g->name.String();
		EXPECT_GT(g->songs->count, 0) << "empty genre " << g->name.String() << " kept";
	}
}

TEST_F(LibraryTest, ChangeMusicGenreKeepsLinksTrue)
{
	struct Case {
		const char* before[3];
		const char* after[3]; // nullptr entries with changed false are left alone
		bool changed[3];
		const char* expected[3];
	} cases[] = {
	    // plain change of one slot
	    {{"A", "B", nullptr}, {"C", nullptr, nullptr}, {true, false, false}, {"C", "B", nullptr}},
	    // clearing a slot
	    {{"A", "B", nullptr},
	     {nullptr, nullptr, nullptr},
	     {false, true, false},
	     {"A", nullptr, nullptr}},
	    // a changed slot taking the genre of an earlier slot does not repeat it
	    {{"A", "B", nullptr},
	     {nullptr, "A", nullptr},
	     {false, true, false},
	     {"A", nullptr, nullptr}},
	    // two slots both cleared (two empty values are equal)
	    {{"A", "B", "C"},
	     {nullptr, nullptr, nullptr},
	     {true, true, false},
	     {nullptr, nullptr, "C"}},
	    // slot 0 takes slot 1's genre: slot 1 would repeat it
	    {{"A", "B", nullptr},
	     {"B", nullptr, nullptr},
	     {true, false, false},
	     {"B", nullptr, nullptr}},
	    // slot 2 repeating slot 1's new genre
	    {{"A", "B", "C"}, {nullptr, "D", "D"}, {false, true, true}, {"A", "D", nullptr}},
	    // swapping two slots
	    {{"A", "B", nullptr}, {"B", "A", nullptr}, {true, true, false}, {"B", "A", nullptr}},
	};
	int n = 0;
	for (const Case& c : cases) {
		SCOPED_TRACE(n++);
		Open();
		JBXAlbum* album = Album("Ar", "Al");
		JBXGenre* slots[3] = {};
		for (int i = 0; i < 3; i++)
			slots[i] = c.before[i] ? Genre(c.before[i]) : nullptr;
		JBXMusic* m = Song(album, "s", Outside("s.mp3"), 1, slots[0], slots[1], slots[2]);
		JBXGenre* wanted[3];
		bool changed[3];
		for (int i = 0; i < 3; i++) {
			wanted[i] = c.after[i] ? Genre(c.after[i]) : nullptr;
			changed[i] = c.changed[i];
		}
		testing::internal::CaptureStdout();
		Db().ChangeMusicGenre(m, wanted, changed);
		EXPECT_EQ(testing::internal::GetCapturedStdout(), "ChangeMusicGenre: \n");
		for (int i = 0; i < 3; i++) {
			EXPECT_EQ(m->genres[i] ? m->genres[i]->name.StdString() : std::string("-"),
			          c.expected[i] ? c.expected[i] : "-")
			    << "slot " << i;
			EXPECT_EQ(wanted[i], m->genres[i]) << "the caller sees the final set";
		}
		ExpectGenreLinks(Db(), m);
	}
}

TEST_F(LibraryTest, ChangeMusicGenreDestroysOnlyAbandonedGenres)
{
	Open();
	JBXAlbum* album = Album("Ar", "Al");
	JBXGenre* a = Genre("A");
	JBXGenre* b = Genre("B");
	JBXMusic* m = Song(album, "s", Outside("s.mp3"), 1, a, b);
	JBXMusic* other = Song(album, "t", Outside("t.mp3"), 1, b);
	JBXGenre* wanted[3] = {nullptr, nullptr, nullptr};
	bool changed[3] = {true, true, false};
	testing::internal::CaptureStdout();
	Db().ChangeMusicGenre(m, wanted, changed);
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(Db().FindGenre(YString("A")), nullptr); // its last song left
	EXPECT_EQ(Db().FindGenre(YString("B")), b);       // still holds t
	EXPECT_EQ(Titles(b->songs), "t");
	ExpectGenreLinks(Db(), m);
	ExpectGenreLinks(Db(), other);
}

TEST_F(LibraryTest, IteratingAllIndexesMergesByTitle)
{
	Open();
	JBXAlbum* album = Album("A", "B");
	Song(album, "B", Outside("b"));
	Song(album, "D", Outside("d"));
	int cd = Db().AddMusicDB();
	ASSERT_EQ(cd, 2);
	Song(album, "a", Outside("cd-a"), cd);
	Song(album, "C", Outside("cd-c"), cd);
	Song(album, "d", Outside("cd-d"), cd);
	std::string walk;
	MusicNode* cursor = Db().FirstMusic(-1);
	for (; cursor->node; Db().NextMusic(cursor))
		walk +=
		    cursor->node->item->title.StdString() + std::to_string(cursor->node->item->db) + " ";
	delete cursor;
	// Equal titles: the lower index first.
	EXPECT_EQ(walk, "a2 B1 C2 D1 d2 ");

	cursor = Db().FirstMusic(cd);
	std::string single;
	for (; cursor->node; Db().NextMusic(cursor))
		single += cursor->node->item->title.StdString();
	delete cursor;
	EXPECT_EQ(single, "aCd");
	cursor = Db().FirstMusic(7); // no such index
	EXPECT_EQ(cursor->node, nullptr);
	delete cursor;
}

TEST_F(LibraryTest, RemovingALocationMovesTheNextOneDown)
{
	Open();
	JBXAlbum* album = Album("A", "B");
	int two = Db().AddMusicDB();
	int three = Db().AddMusicDB();
	JBXMusic* gone = Song(album, "gone", Outside("x"), two);
	JBXMusic* kept = Song(album, "kept", Outside("y"), three);
	Db().RemoveMusicDB(two);
	ASSERT_EQ(Db().musicDBs.size(), 3u);
	EXPECT_EQ(Titles(Db().musicDBs[2]), "kept");
	EXPECT_EQ(kept->db, 2);
	EXPECT_EQ(gone->db, -1);
	EXPECT_EQ(gone->title, "gone"); // not destroyed (freed with the database)
}

TEST_F(LibraryTest, ArtistAndAlbumIteration)
{
	Open();
	Album("b", "y");
	Album("B2", "x");
	Album("a", "z");
	Album("a", "w");
	// A new database walks from the first artist without FirstArtist.
	ASSERT_NE(Db().NextArtist(), nullptr);
	EXPECT_EQ(Db().artistCursor->item->name, "a");
	EXPECT_EQ(Db().NextArtist()->name, "b");

	// FirstArtist, then NextArtist until null, also from the middle of a walk.
	std::string artists;
	Db().FirstArtist();
	while (JBXArtist* a = Db().NextArtist())
		artists += a->name.StdString() + " ";
	EXPECT_EQ(artists, "a b B2 ");
	EXPECT_EQ(Db().NextArtist(), nullptr);

	std::string albums;
	ASSERT_NE(Db().NextAlbum(nullptr), nullptr);
	EXPECT_EQ(Db().albumCursor->item->name, "w");
	Db().NextAlbum(nullptr);
	Db().FirstAlbum(nullptr);
	while (JBXAlbum* a = Db().NextAlbum(nullptr))
		albums += a->name.StdString();
	EXPECT_EQ(albums, "wxyz");
	JBXArtist* a = Db().FindArtist(YString("A"));
	albums.clear();
	Db().FirstAlbum(a);
	while (JBXAlbum* al = Db().NextAlbum(a))
		albums += al->name.StdString();
	EXPECT_EQ(albums, "wz");
	Db().FirstAlbum(a);
	EXPECT_EQ(Db().NextAlbum(a)->name, "w") << "FirstAlbum restarts after a finished walk";
	EXPECT_EQ(Db().FindAlbum(YString("Z"), a)->name, "z");
	EXPECT_EQ(Db().FindAlbum(YString("y"), a), nullptr);
	EXPECT_NE(Db().FindAlbum(YString("Y"), nullptr), nullptr);
}

TEST_F(LibraryTest, SearchMusicMatchesEveryWordInTitleArtistAlbum)
{
	Open();
	JBXMusic* hit = Song(Album("Cd", "Zzz"), "Abc", Outside("1"));
	Song(Album("Other", "cd here"), "nothing", Outside("2")); // album has cd, no ab
	JBXMusic* both = Song(Album("Q", "the CD"), "xaBx", Outside("3"));
	int cd = Db().AddMusicDB();
	JBXMusic* onCd = Song(Album("Cd", "Zzz"), "ab", Outside("4"), cd);

	testing::internal::CaptureStdout();
	Db().SearchMusic(YString("ab  CD"), 1, nullptr, true);
	EXPECT_EQ(testing::internal::GetCapturedStdout(),
	          "JBXDataBase::SearchMusic Start\nJBXDataBase::SearchMusic END\n");
	std::set<JBXMusic*> found;
	YRBTree<JBXMusic>* r = Db().musicDBs[0];
	for (Node<JBXMusic>* n = r->Min(r->root); n; n = r->NextItem(n))
		found.insert(n->item);
	EXPECT_EQ(found, (std::set<JBXMusic*>{hit, both}));

	// Without clearing, results add up, never twice; -1 searches locations too.
	testing::internal::CaptureStdout();
	Db().SearchMusic(YString("\tab\t"), -1, nullptr, false);
	Db().SearchMusic(YString("ab"), -1, nullptr, false);
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(r->count, 3);
	EXPECT_NE(r->SearchItemPointer(onCd), nullptr);

	// A query without words matches everything; a caller's own tree works.
	YRBTree<JBXMusic> mine(false);
	testing::internal::CaptureStdout();
	Db().SearchMusic(YString(" \t "), 1, &mine, true);
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(mine.count, 3);
}

TEST_F(LibraryTest, SearchOfALocationAddedInPlaceOfARemovedOneSeesTheNewSongs)
{
	// The new index may take the removed one's place in memory and see as
	// many changes: the search must still read the new songs.
	Open();
	JBXAlbum* album = Album("Q", "Z");
	int cd = Db().AddMusicDB();
	for (const char* t : {"x1", "x2", "x3"})
		Song(album, t, Outside(t), cd);
	testing::internal::CaptureStdout();
	Db().SearchMusic(YString("x"), cd, nullptr, true);
	testing::internal::GetCapturedStdout();
	Db().RemoveMusicDB(cd);
	int again = Db().AddMusicDB();
	std::set<JBXMusic*> added;
	for (const char* t : {"y1", "y2", "y3"})
		added.insert(Song(album, t, Outside(t), again));
	testing::internal::CaptureStdout();
	Db().SearchMusic(YString("y"), again, nullptr, true);
	testing::internal::GetCapturedStdout();
	std::set<JBXMusic*> found;
	YRBTree<JBXMusic>* r = Db().musicDBs[0];
	for (Node<JBXMusic>* n = r->Min(r->root); n; n = r->NextItem(n))
		found.insert(n->item);
	EXPECT_EQ(found, added);
}

TEST_F(LibraryTest, SearchMusicAgreesWithAPlainScanOfTheJoinedTexts)
{
	// Many songs over few albums, equal titles, a location, and queries of
	// one to seventy words in mixed case, some narrowing the one before: the result is every song
	// whose "title artist album" holds each word ignoring case, in tree order.
	Open();
	std::mt19937 rng(5);
	const char* parts[] = {"ab", "Cd", "e", "XY", "abc", "d e", "q"};
	auto text = [&](int words) {
		std::string s;
		for (int i = 0; i < words; i++)
			s += (i ? " " : "") + std::string(parts[rng() % 7]);
		return s;
	};
	std::vector<JBXAlbum*> albums;
	for (int i = 0; i < 30; i++)
		albums.push_back(Album(text(1 + i % 2).c_str(), (text(1) + std::to_string(i)).c_str()));
	int cd = Db().AddMusicDB();
	std::vector<JBXMusic*> songs;
	for (int i = 0; i < 600; i++) {
		JBXMusic* m = Song(albums[rng() % albums.size()], text(1 + i % 3).c_str(),
		                   Outside("s" + std::to_string(i)), i % 10 == 0 ? cd : 1);
		ASSERT_NE(m, nullptr);
		songs.push_back(m);
	}
	auto lower = [](std::string s) {
		for (char& c : s)
			c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
		return s;
	};
	std::string lastQuery;
	for (int q = 0; q < 200; q++) {
		// Some queries come after a change of the library: a song moved to
		// another album alone (the song index itself stays as it is), or a
		// title changed, a song removed and one added.
		if (q % 20 == 15) {
			JBXMusic* m = songs[rng() % songs.size()];
			testing::internal::CaptureStdout();
			Db().ChangeMusicAlbum(m, albums[rng() % albums.size()]);
			testing::internal::GetCapturedStdout();
		} else if (q % 20 == 5) {
			testing::internal::CaptureStdout();
			JBXMusic* m = songs[rng() % songs.size()];
			if (m->db == 1)
				Db().ChangeMusicTitle(m, YString(text(2).c_str()));
			JBXMusic* gone = songs[rng() % songs.size()];
			if (gone->db == 1 && gone->album->songs->count > 1) {
				Db().RemoveMusic(gone);
				songs.erase(std::find(songs.begin(), songs.end(), gone));
			}
			testing::internal::GetCapturedStdout();
			JBXMusic* added = Song(albums[rng() % albums.size()], text(1).c_str(),
			                       Outside("n" + std::to_string(q)));
			ASSERT_NE(added, nullptr);
			songs.push_back(added);
		}
		int words = q == 199 ? 70 : static_cast<int>(rng() % 3);
		std::string query = (q % 2 ? "\t" : "") + text(words);
		// Others narrow the last one, as typing on does: a word more, or
		// the last word made longer.
		if (q % 4 == 2)
			query = lastQuery + " " + text(1);
		else if (q % 4 == 3 && q != 199)
			query = lastQuery + parts[rng() % 7];
		for (char& c : query) {
			if (rng() % 2)
				c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
		}
		lastQuery = query;
		int index = q % 3 == 0 ? -1 : 1;
		std::vector<std::string> split;
		std::string w;
		for (char c : query + " ") {
			if (c == ' ' || c == '\t') {
				if (!w.empty())
					split.push_back(lower(w));
				w.clear();
			} else {
				w += c;
			}
		}
		std::set<JBXMusic*> expected;
		for (JBXMusic* m : songs) {
			if (index == 1 && m->db != 1)
				continue;
			std::string joined =
			    lower(m->title.StdString() + " " + m->album->artist->name.StdString() + " " +
			          m->album->name.StdString());
			bool all = true;
			for (const std::string& word : split)
				all = all && joined.find(word) != std::string::npos;
			if (all)
				expected.insert(m);
		}
		testing::internal::CaptureStdout();
		Db().SearchMusic(YString(query.c_str()), index, nullptr, true);
		testing::internal::GetCapturedStdout();
		YRBTree<JBXMusic>* r = Db().musicDBs[0];
		std::set<JBXMusic*> found;
		JBXMusic* previous = nullptr;
		for (Node<JBXMusic>* n = r->Min(r->root); n; n = r->NextItem(n)) {
			found.insert(n->item);
			if (previous) {
				int c = YRBTreeOrder<JBXMusic>::Compare(*previous, *n->item);
				ASSERT_TRUE(c < 0 || (c == 0 && std::less<JBXMusic*>()(previous, n->item)))
				    << "result out of order for '" << query << "'";
			}
			previous = n->item;
		}
		ASSERT_EQ(r->count, static_cast<int>(found.size())) << query;
		ASSERT_EQ(found, expected) << "query '" << query << "' index " << index;
	}
	// The result tree stays a working tree: songs come and go as usual.
	YRBTree<JBXMusic>* r = Db().musicDBs[0];
	int before = r->count;
	for (JBXMusic* m : songs)
		r->RemoveItem(m);
	EXPECT_EQ(r->count, 0) << before;
	EXPECT_EQ(r->Min(r->root), nullptr);
}

TEST_F(LibraryTest, RecordsAreFreedWithTheDatabase)
{
#if !CANTOBOX_HAVE_LSAN
	GTEST_SKIP() << "not tested: needs LeakSanitizer (the ASan build) to see records left behind";
#else
	Open();
	JBXAlbum* album = Album("A", "B");
	JBXMusic* removed = Song(album, "r", Outside("r"), 1, Genre("G"));
	Song(album, "kept", Outside("k"));
	int cd = Db().AddMusicDB();
	Song(album, "cd", Outside("c"), cd);
	testing::internal::CaptureStdout();
	Db().RemoveMusic(removed);
	Db().SearchMusic(YString(""), -1, nullptr, true);
	testing::internal::GetCapturedStdout();
	Close();
	// Everything the library made is unreachable now unless it was freed.
	EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "records outlive the database";
#endif
}

// ---- misuse ends the process with its line and status 1

using LibraryDeathTest = LibraryTest;

TEST_F(LibraryDeathTest, MisuseEndsTheProcess)
{
	Open();
	JBXAlbum* album = Album("A", "B");
	JBXMusic* m = Song(album, "s", Outside("s"));
	JBXGenre* genre = Genre("G");
	m->genres[0] = genre;
	genre->AddMusic(m);
	int cd = Db().AddMusicDB();
	JBXMusic* onCd = Song(album, "c", Outside("c"), cd);
	JBXMusic loose;

	// The line goes to standard output; the child sends it to stderr for the
	// death test to see.
#define EXPECT_MISUSE(statement, line)                                                             \
	EXPECT_EXIT(                                                                                   \
	    {                                                                                          \
		    dup2(2, 1);                                                                            \
		    statement;                                                                             \
	    },                                                                                         \
	    testing::ExitedWithCode(1), line)
	EXPECT_MISUSE(Db().RemoveMusic(&loose), "HIBA: Nem lehet számot törölni, rossz music_db!!!");
	EXPECT_MISUSE(Db().RemoveMusic(onCd), "RemoveMusic:: Minek\\?");
	EXPECT_MISUSE(Db().RemoveAlbum(album),
	              "HIBA: Olyan Albumot töröltetsz, aminek még van száma!!!");
	EXPECT_MISUSE(Db().RemoveArtist(album->artist),
	              "HIBA: Olyan Artistot töröltetsz, aminek még van albuma!!!");
	EXPECT_MISUSE(Db().RemoveGenre(genre),
	              "HIBA: Olyan Genret töröltetsz, aminek még van száma!!!");
	EXPECT_MISUSE(Db().AddMusic(new JBXMusic(), false, 1, true, nullptr),
	              "ERROR: AddMusic:: copy && !path");
	// A song removed twice is caught instead of following stale links.
	testing::internal::CaptureStdout();
	Db().RemoveMusic(m);
	testing::internal::GetCapturedStdout();
	EXPECT_MISUSE(Db().RemoveMusic(m), "HIBA: Nem lehet számot törölni, rossz music_db!!!");
#undef EXPECT_MISUSE
}
