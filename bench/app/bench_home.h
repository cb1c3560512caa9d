// A temporary home for benchmarks of the whole program: settings that point
// at a library of N songs (N / 20 artists, N / 10 albums, 40 genres) saved to
// its library file, and a playlist of N / 10 entries.
#ifndef CANTOBOX_BENCH_HOME_H
#define CANTOBOX_BENCH_HOME_H

#include "bench_quiet.h"
#include "jbx_db_database.h"
#include "jbx_db_music.h"
#include "jbx_utils_options.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

// Builds a throwaway home directory under /tmp, fills it with a generated library and playlist
// file, and points HOME and XDG_CONFIG_HOME at it for this process and its children. The
// constructor does all the work in a fixed order: environment, settings, database records, then
// the playlist that refers to the song ids. GetHome holds the one live instance and rebuilds it
// when another size is asked for; destroying it deletes the directory.
struct Home {
	explicit Home(int songs) : count(songs)
	{
		char pattern[] = "/tmp/cantobox-startup-XXXXXX";
		root = mkdtemp(pattern);
		setenv("HOME", root.c_str(), 1);
		setenv("XDG_CONFIG_HOME", (root + "/.config").c_str(), 1);
		Quiet quiet;
		JBXOptions options(YString(CANTOBOX_BINARY_DIR "/cantobox"));
		options.SetStrValue("music_db_dir", YString((root + "/Musics").c_str()));
		options.SetIntValue("music_max_id", songs);
		libraryDir = root + "/Musics";
		JBXDataBase db{YPath(YString(libraryDir.c_str()))};
		// The fixed seed draws the same titles, albums and genres in each run, so timings of
		// different runs compare the same data.
		std::mt19937 rng(5);
		std::vector<JBXGenre*> genres;
		for (int i = 0; i < 40; i++) {
			genres.push_back(new JBXGenre(YString(("Genre " + std::to_string(i)).c_str())));
			db.AddGenre(genres.back());
		}
		std::vector<JBXArtist*> artists;
		for (int i = 0; i < songs / 20; i++) {
			artists.push_back(new JBXArtist(YString(("Artist " + std::to_string(i)).c_str())));
			db.AddArtist(artists.back(), true);
		}
		std::vector<JBXAlbum*> albums;
		for (int i = 0; i < songs / 10; i++) {
			// Artists are reused in turn: 100,000 songs give 10,000 albums and 5,000 artists, so
			// album 5,000 goes back to artist 0.
			albums.push_back(new JBXAlbum(YString(("Album " + std::to_string(i)).c_str()),
			                              artists[i % artists.size()], YDate(2000, 1, 1)));
			db.AddAlbum(albums.back(), true);
		}
		for (int i = 0; i < songs; i++) {
			std::string path = libraryDir + "/song" + std::to_string(i) + ".mp3";
			JBXMusic* song =
			    new JBXMusic(YString(("Song " + std::to_string(rng() % 100000)).c_str()),
			                 albums[rng() % albums.size()], YPath(YString(path.c_str())));
			song->tracknum = 1 + i % 14;
			// Ids run from 1 to N, which the playlist entries below depend on.
			song->id = (uint32)(i + 1);
			song->genres[0] = genres[rng() % genres.size()];
			song->SetLength(200);
			db.AddMusic(song, true, 1, false, nullptr);
		}
		if (songs > 0)
			db.Save();
		std::ofstream playlists(options.GS("playlists_config").String());
		// For 100 songs the header announces 10 entries, and the loop writes the ids 1, 11, 21 up
		// to 91.
		playlists << "1\nDefault\n" << songs / 10 << "\n";
		for (int i = 0; i < songs / 10; i++)
			playlists << (i * 10 + 1) << "\n0\n";
	}
	~Home()
	{
		// With an error code remove_all reports a failure instead of throwing out of the
		// destructor.
		std::error_code ignored;
		std::filesystem::remove_all(root, ignored);
	}
	int count;
	std::string root;
	std::string libraryDir;
};

// The home of N songs, made once; HOME points at it.
inline Home& GetHome(int songs)
{
	static std::unique_ptr<Home> home;
	if (!home || home->count != songs) {
		// Destroying the old home first keeps two libraries from existing side by side; a single
		// reset would build the new one before deleting the old.
		home.reset();
		home.reset(new Home(songs));
	}
	// A reused home does not run its constructor again, so the variables are set here on every
	// call.
	setenv("HOME", home->root.c_str(), 1);
	setenv("XDG_CONFIG_HOME", (home->root + "/.config").c_str(), 1);
	return *home;
}

#endif
