// A settings store and a library directory in temporary places, and a few
// helpers to fill a library.
#ifndef CANTOBOX_LIBRARY_FIXTURE_H
#define CANTOBOX_LIBRARY_FIXTURE_H

#include "jbx_db_database.h"
#include "jbx_globals.h"
#include "jbx_utils_options.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// The members are built before the constructor body runs, so HOME already points into a temporary
// directory when the options are created. fDb stays null until Open(), which a test must call
// before Db(), Artist(), Album(), Genre() or Song().
class LibraryTest : public ::testing::Test {
protected:
	LibraryTest() { fOptions.reset(new JBXOptions(YString("/usr/local/bin/cantobox"))); }
	~LibraryTest() override
	{
		// The database goes before the options, and the globals are nulled so that the next test
		// in this process finds no pointer from this one.
		fDb.reset();
		fOptions.reset();
		_db = nullptr;
		_opt = nullptr;
	}

	// The library directory (not created: the database makes it).
	std::string LibDir() const { return fTemp.Path() + "/Musics"; }
	std::string Outside(const std::string& name) const { return fTemp.Path() + "/" + name; }
	std::string LibFile() const { return LibDir() + "/jbx_music_db.rdat"; }

	JBXDataBase& Open()
	{
		// Without this reset the new database would be built while the old one still existed, both
		// on the same directory.
		fDb.reset();
		// What loading prints is kept in fLoadOutput. googletest allows one capture of stdout at a
		// time, so a test must not be capturing when it calls Open() or Song().
		testing::internal::CaptureStdout();
		fDb.reset(new JBXDataBase(YPath(YString(LibDir().c_str()))));
		fLoadOutput = testing::internal::GetCapturedStdout();
		return *fDb;
	}
	void Close() { fDb.reset(); }
	JBXDataBase& Db() { return *fDb; }

	JBXArtist* Artist(const char* name, bool loading = true)
	{
		JBXArtist* artist = fDb->FindArtist(YString(name));
		if (!artist) {
			artist = new JBXArtist(YString(name));
			fDb->AddArtist(artist, loading);
		}
		return artist;
	}
	JBXAlbum* Album(const char* artistName, const char* name, int year = 0, bool loading = true)
	{
		JBXArtist* artist = Artist(artistName, loading);
		JBXAlbum* album = fDb->FindAlbum(YString(name), artist);
		if (!album) {
			// An existing album is returned as it is, so year counts only when the album is made
			// here.
			album = new JBXAlbum(YString(name), artist, YDate(year, 1, 1));
			fDb->AddAlbum(album, loading);
		}
		return album;
	}
	JBXGenre* Genre(const char* name)
	{
		JBXGenre* genre = fDb->FindGenre(YString(name));
		if (!genre) {
			genre = new JBXGenre(YString(name));
			fDb->AddGenre(genre);
		}
		return genre;
	}
	// A song added in place (not copied) to index; the path is taken as is.
	JBXMusic* Song(JBXAlbum* album, const char* title, const std::string& path, int index = 1,
	               JBXGenre* g0 = nullptr, JBXGenre* g1 = nullptr, JBXGenre* g2 = nullptr)
	{
		JBXMusic* m = new JBXMusic(YString(title), album, YPath(YString(path.c_str())));
		// The genres are set before AddMusic() so that it sees them.
		m->genres[0] = g0;
		m->genres[1] = g1;
		m->genres[2] = g2;
		testing::internal::CaptureStdout();
		int result = fDb->AddMusic(m, false, index, false, nullptr);
		testing::internal::GetCapturedStdout();
		return result == 0 ? m : nullptr;
	}
	// Titles of a song tree, in order.
	static std::string Titles(YRBTree<JBXMusic>* tree)
	{
		std::string out;
		for (Node<JBXMusic>* n = tree->Min(tree->root); n; n = tree->NextItem(n))
			out += (out.empty() ? "" : ",") + n->item->title.StdString();
		return out;
	}

	// Declared first and so destroyed last: HOME gets its old value back after the other members
	// are gone.
	cantobox_test::TempHome fHome;
	cantobox_test::TempDir fTemp;
	std::unique_ptr<JBXOptions> fOptions;
	std::unique_ptr<JBXDataBase> fDb;
	std::string fLoadOutput;
};

#endif
