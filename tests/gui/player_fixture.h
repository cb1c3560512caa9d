// A library of short generated songs, a headless window holding a player
// view (a view that is the player controller and records what the
// controller asks of it), and helpers to play songs through to their end.
#ifndef CANTOBOX_PLAYER_FIXTURE_H
#define CANTOBOX_PLAYER_FIXTURE_H

#include "audio_fixtures.h"
#include "controls_test_support.h"
#include "library_fixture.h"

#include "jbx_gui_music_player.h"
#include "jbx_gui_music_playlistbox.h"
#include "jbx_mp_musicplayer.h"

#include <cmath>
#include <string>
#include <vector>

namespace player_test {

// A 16-bit stereo WAV file of a quiet sine.
inline void WriteSineWav(const std::string& path, double seconds)
{
	cantobox_test::WavParams params;
	params.seconds = seconds;
	cantobox_test::WriteWav(path, params);
}

// The player view: the song lists it is given become its children.
class TestPlayerView : public BView, public JBXGuiMusicPlayer {
public:
	TestPlayerView() : BView(BRect(0, 0, 399, 299), "player", B_FOLLOW_ALL, B_WILL_DRAW) {}
	~TestPlayerView() override
	{
		// The shown list is a child; the others are the controller's.
		if (shownList != nullptr && shownList->Parent() == this)
			RemoveChild(shownList);
		shownList = nullptr;
	}

	void AddSongList(JBXGuiMusicSongListBox* list) override
	{
		AddChild(list);
		log.push_back("add");
	}
	void RemoveSongList(JBXGuiMusicSongListBox* list) override
	{
		RemoveChild(list);
		log.push_back("remove");
	}
	void ShowSongList(JBXGuiMusicSongListBox* list, bool show) override
	{
		(void)list;
		log.push_back(show ? "show" : "hide");
	}
	void UpdatePlayer() override { updates++; }
	uint32 GetVolume() override { return 80; }

	std::vector<std::string> log;
	int updates = 0;
};

class PlayerTest : public LibraryTest {
protected:
	void SetUp() override
	{
		setenv("SDL_AUDIODRIVER", "dummy", 0);
		Open();
		window = new controls_test::RecordingWindow(BRect(50, 50, 449, 349), "player");
		view = new TestPlayerView();
		window->Lock();
		window->Back()->AddChild(view);
		view->NewPlayList("Default");
		window->Unlock();
		window->Show();
		controls_test::Settle(window);
	}
	void TearDown() override
	{
		window->Lock();
		view->Stop();
		window->Unlock();
		controls_test::Close(window);
	}

	template <typename F> auto Locked(F f)
	{
		window->Lock();
		auto result = f();
		window->Unlock();
		return result;
	}
	// A song of the library; a real file of seconds unless missing.
	JBXMusic* MakeSong(const std::string& title, double seconds = 0.15, bool missing = false)
	{
		std::string path = Outside(title + ".wav");
		if (!missing)
			WriteSineWav(path, seconds);
		JBXMusic* song = Song(Album("Artist", "Album"), title.c_str(), path);
		song->type = 0;
		song->SetLength((uint32)std::ceil(seconds));
		return song;
	}
	// Entries appended to the shown playlist.
	void Add(const std::vector<JBXMusic*>& songs)
	{
		Locked([&] {
			for (JBXMusic* song : songs)
				view->shownList->AddMusic((uint)view->shownList->itemView->CountItems(), song,
				                          false);
			return 0;
		});
	}
	JBXMPLItem* Entry(int row)
	{
		return Locked(
		    [&] { return static_cast<JBXMPLItem*>(view->shownList->itemView->items[row]->data); });
	}
	std::string Title(JBXMPLItem* entry)
	{
		return entry != nullptr ? entry->music->title.String() : "-";
	}
	// Waits until the playing song ends and hands its end to the controller
	// as the main window does; false when nothing ended in time.
	bool PlayToEnd()
	{
		bool ended = controls_test::WaitFor(
		    [&] { return Locked([&] { return view->player->Ended(); }); }, 5000);
		if (!ended)
			return false;
		Locked([&] {
			view->MusicPlayerEnd(view->player, view->player->Generation());
			return 0;
		});
		return true;
	}
	// Plays from entry 0 until playing stops; the titles in playing order.
	std::vector<std::string> PlayAll(int limit = 20)
	{
		std::vector<std::string> order;
		Locked([&] {
			view->ListBoxDClick(view->shownList, 0, Entry(0));
			return 0;
		});
		for (int i = 0; i < limit; i++) {
			bool loaded =
			    Locked([&] { return view->player->Initalized() && !view->player->Ended(); });
			if (!loaded)
				break;
			order.push_back(Locked([&] { return Title(view->currentEntry); }));
			if (!PlayToEnd())
				break;
		}
		return order;
	}

	// Waits until every answer of the background file checks was applied
	// on the window's thread; false when that did not happen in time.
	bool AnswersApplied()
	{
		return controls_test::WaitFor(
		    [&] { return Locked([&] { return !view->AlertAnswersPending(); }); }, 10000);
	}

	controls_test::RecordingWindow* window = nullptr;
	TestPlayerView* view = nullptr;
};

} // namespace player_test

#endif
