/*
 * Keeps the rows and running totals of a playlist's song list and works out what each cell of the
 * player's two lists shows. A drop on a playlist's row is passed to that playlist's song list,
 * which resolves the dropped text to songs through _ms and inserts them through _mp, or one by one
 * when there is no controller. Each insertion also adds to the count, seconds and bytes of the
 * shared JBXMPListItem and remakes its length text, which the playlists list reads when it draws.
 * Markers are not stored as text: they are worked out from the controller's state on each request.
 */
#include "jbx_gui_music_playlistbox.h"

#include "jbx_db_music.h"
#include "jbx_globals.h"
#include "jbx_gui_music_player.h"
#include "jbx_gui_music_search.h"
#include "jbx_gui_skin.h"
#include "jbx_mp_musicplayer.h"

#include <Bitmap.h>
#include <View.h>

#include <cstdio>

namespace {

// These words are both the text of column 0 and the keys by which GetColumnDraw picks an image.
const char* kCurrent = "Current";
const char* kPlayed = "Played";
const char* kNext = "Next";
const char* kAlert = "File not found.";

} // namespace

YString jbx_playlist_length_text(uint32 seconds)
{
	YString text;
	char number[16];
	if (seconds >= 3600) {
		snprintf(number, sizeof number, "%u", seconds / 3600);
		text << number << "h ";
		seconds %= 3600;
	}
	// Both paddings can apply: 45 seconds gives "0", then "0:", then "45", so "00:45"; 185 gives
	// "0", then "3:", then "05", so "03:05".
	if (seconds < 600)
		text << "0";
	if (seconds < 60)
		text << "0:";
	if (seconds >= 60) {
		snprintf(number, sizeof number, "%u", seconds / 60);
		text << number << ":";
		seconds %= 60;
	}
	if (seconds <= 9)
		text << "0";
	snprintf(number, sizeof number, "%u", seconds);
	text << number;
	return text;
}

JBXGuiMusicSongListBox::JBXGuiMusicSongListBox(JBXMPListItem* list, YHandler* handler)
    : YListBox(YRect(0, 0, 300, 150), "JBXGuiMusicSongListBox", handler, 0), playlist(list),
      alertImage(jbx_skin_image("playlist_alert")), nextImage(jbx_skin_image("playlist_next")),
      currentImage(jbx_skin_image("playlist_current")),
      playedImage(jbx_skin_image("playlist_played"))
{
	itemView->SetDNDReceive(true);
}

void JBXGuiMusicSongListBox::AddMusic(uint position, JBXMusic* song, bool redraw, bool refreshAlert)
{
	JBXMPLItem* entry = new JBXMPLItem{song, false};
	if (refreshAlert) {
		if (_mp != nullptr)
			_mp->RefreshAlert(song);
		else
			song->GetAlert();
	}
	// A position past the end is cut to the row count, so the song is appended.
	uint rows = (uint)itemView->CountItems();
	itemView->InsertItem(position > rows ? rows : position, song->title, entry, redraw);
	if (playlist != nullptr) {
		playlist->count += 1;
		playlist->seconds += (int32)song->length;
		playlist->bytes += song->size;
		// The total is signed and can fall below zero, which as uint32 would show as a huge time;
		// it is shown as 0 instead.
		SetLength((uint32)std::max<int32>(playlist->seconds, 0));
	}
}

void JBXGuiMusicSongListBox::AddMusics(uint position, const std::vector<JBXMusic*>& songs)
{
	std::vector<void*> entries;
	entries.reserve(songs.size());
	for (JBXMusic* song : songs)
		entries.push_back(new JBXMPLItem{song, false});
	// One pass over the songs, which lie anywhere in memory: each one and
	// its title are fetched a few songs ahead.
	const size_t ahead = 16;
	// Summed inside the text callback, while each song is at hand, so the totals rely on
	// InsertItems calling it once per entry.
	int32 seconds = 0;
	uint64 bytes = 0;
	itemView->InsertItems(position, entries, [&](size_t i, YString& text) {
		if (i + ahead < songs.size()) {
			const JBXMusic* later = songs[i + ahead];
			__builtin_prefetch(&later->title);
			__builtin_prefetch(&later->length);
			__builtin_prefetch(&later->size);
		}
		// Finding the title's text means reading the song itself, so it is asked for 8 songs
		// ahead, after the song's fields were asked for at 16.
		if (i + ahead / 2 < songs.size())
			__builtin_prefetch(songs[i + ahead / 2]->title.String());
		const JBXMusic* song = songs[i];
		text = song->title;
		seconds += (int32)song->length;
		bytes += song->size;
	});
	if (playlist != nullptr) {
		playlist->count += (int32)songs.size();
		playlist->seconds += seconds;
		playlist->bytes += bytes;
		SetLength((uint32)std::max<int32>(playlist->seconds, 0));
	}
}

// Subtracts the length and size the song has now, which need not be those counted when it was
// added.
void JBXGuiMusicSongListBox::RemovedMusic(JBXMusic* song)
{
	if (playlist == nullptr || song == nullptr)
		return;
	playlist->count -= 1;
	playlist->seconds -= (int32)song->length;
	// bytes is unsigned: taking at most what is left stops at 0 instead of wrapping round.
	playlist->bytes -= std::min<uint64>(playlist->bytes, song->size);
	SetLength((uint32)std::max<int32>(playlist->seconds, 0));
}

void JBXGuiMusicSongListBox::SetLength(uint32 seconds)
{
	if (playlist != nullptr)
		playlist->lengthText = jbx_playlist_length_text(seconds);
}

// The first match wins, so the order of the tests is the priority. A current entry whose engine is
// not loaded falls through to the later tests, and under shuffle a played entry shows as played
// even if it is also next.
static const char* marker_word(JBXMPLItem* entry)
{
	if (_mp == nullptr || entry == nullptr)
		return "";
	bool shuffle = _mp->shuffle == 1;
	if (entry == _mp->currentEntry && _mp->player != nullptr && _mp->player->Initalized())
		return kCurrent;
	if (shuffle && entry->played)
		return kPlayed;
	if (entry == _mp->nextEntry)
		return kNext;
	if (shuffle && entry->music != nullptr && entry->music->alert)
		return kAlert;
	return "";
}

YString JBXGuiMusicSongListBox::GetColumnTitle(uint row, uint column, void* data)
{
	(void)row;
	JBXMPLItem* entry = static_cast<JBXMPLItem*>(data);
	if (entry == nullptr)
		return YString("");
	JBXMusic* song = entry->music;
	switch (column) {
		case 0:
			return YString(marker_word(entry));
		case 1: {
			YString text;
			// A song removed from the library may have lost its album.
			if (song->db >= 1 && song->album != nullptr && song->album->artist != nullptr)
				text << song->album->artist->name;
			text << " - " << song->title;
			if (song->version.Length() > 0)
				text << " (" << song->version << ")";
			return text;
		}
		case 2:
			return song->lengthText;
		default:
			return YString("");
	}
}

void JBXGuiMusicSongListBox::GetColumnDraw(uint row, uint column, void* data, YRect cell,
                                           BView* view)
{
	if (column != 0) {
		YListBox::GetColumnDraw(row, column, data, cell, view);
		return;
	}
	JBXMPLItem* entry = static_cast<JBXMPLItem*>(data);
	if (entry == nullptr)
		return;
	YString word(marker_word(entry));
	BBitmap* image = nullptr;
	BPoint at((float)cell.left + 4, (float)cell.top + 2);
	// The flag is tested directly and first, so the alert image replaces the current, next and
	// played ones and, unlike the alert word, does not depend on shuffle.
	if (entry->music != nullptr && entry->music->alert && alertImage != nullptr)
		image = alertImage;
	else if (word == kCurrent && currentImage != nullptr)
		image = currentImage;
	else if (word == kNext && nextImage != nullptr)
		image = nextImage;
	else if (word == kPlayed && playedImage != nullptr) {
		image = playedImage;
		at = BPoint((float)cell.left + 6, (float)cell.top + 3);
	}
	if (image == nullptr)
		return;
	// The view's drawing mode is put back afterwards, so that later drawing in it is not blended
	// by accident.
	drawing_mode mode = view->DrawingMode();
	view->SetDrawingMode(B_OP_ALPHA);
	view->DrawBitmap(image, at);
	view->SetDrawingMode(mode);
}

bool JBXGuiMusicSongListBox::OnDropText(int x, int y, YString text)
{
	(void)x;
	printf("droppoltakidenekem: '%s'\n", text.String());
	fflush(stdout);
	uint rows = (uint)itemView->CountItems();
	// A negative y means "append"; the playlists list uses this when it passes on a drop.
	uint position = y < 0 ? rows : itemView->GetPosByCoord((uint)y);
	if (position > rows)
		position = rows;
	if (_ms != nullptr) {
		// As AddMusic for each in turn; with the controller, all at once
		// and with the files checked in the background.
		std::vector<JBXMusic*> songs = _ms->GetSelectedMusics(text);
		if (_mp != nullptr) {
			_mp->InsertSongs(this, position, songs);
		} else {
			for (JBXMusic* song : songs)
				AddMusic(position++, song, false);
		}
	}
	if (_mp != nullptr) {
		// In order, new rows may come right after the current entry, so the next one is chosen
		// again. Under shuffle a next entry already drawn is kept.
		if (_mp->shuffle != 1 || _mp->nextEntry == nullptr)
			_mp->GetNextMusic();
	}
	ReDraw();
	// The playlist's count and length have changed, and they are shown in the other list.
	if (_mp != nullptr && _mp->playlists != nullptr)
		_mp->playlists->ReDraw();
	return true;
}

JBXGuiMusicPLListBox::JBXGuiMusicPLListBox(JBXGuiMusicPlayer* owner, YHandler* handler)
    : YListBox(YRect(0, 0, 300, 100), "JBXGuiMusicPLListBox", handler, 0), controller(owner)
{
	itemView->SetDNDReceive(true);
}

YString JBXGuiMusicPLListBox::GetColumnTitle(uint row, uint column, void* data)
{
	(void)row;
	JBXMPListItem* list = static_cast<JBXMPListItem*>(data);
	if (list == nullptr)
		return YString("");
	switch (column) {
		case 0:
			return YString(controller != nullptr && controller->currentList == list ? "=" : "");
		case 1:
			return list->name;
		case 2: {
			char number[16];
			snprintf(number, sizeof number, "%d", (int)list->count);
			return YString(number);
		}
		case 3:
			return list->lengthText;
		default:
			return YString("");
	}
}

bool JBXGuiMusicPLListBox::OnDropText(int x, int y, YString text)
{
	(void)x;
	if (y < 0)
		return false;
	uint row = itemView->GetPosByCoord((uint)y);
	// A drop below the last row belongs to no playlist and is refused.
	if (row >= (uint)itemView->CountItems())
		return false;
	JBXMPListItem* list = static_cast<JBXMPListItem*>(itemView->items[row]->data);
	if (list == nullptr || list->songs == nullptr)
		return false;
	// The row hit here means nothing inside the song list, so -1 is passed as y to add the songs
	// at its end.
	list->songs->OnDropText(10, -1, text);
	return true;
}
