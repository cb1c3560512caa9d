/*
 * Builds a fixed-size sheet of label and value rows from one song and handles its two buttons. The
 * constructor reads the song into local strings and lays them out in one loop; afterwards the song
 * pointer serves only as the payload of the "Change" request. Both buttons end in Quit(), which a
 * window may call from its own MessageReceived because its looper is locked there.
 */
#include "jbx_gui_beos_music_infowin.h"

#include "jbx_db_music.h"
#include "jbx_gui_beos_messages.h"
#include "jbx_gui_beos_stringview.h"

#include <Box.h>
#include <Button.h>
#include <Message.h>
#include <View.h>

namespace {

enum : uint32 {
	kMsgChange = 'iwCh',
	kMsgOk = 'iwOk',
};

} // namespace

JBXBeOSMusicInfoWin::JBXBeOSMusicInfoWin(BHandler* opener_, JBXMusic* song_)
    : BWindow(BRect(150, 150, 500, 425), "Song informations", B_FLOATING_WINDOW_LOOK,
              B_MODAL_APP_WINDOW_FEEL, B_NOT_RESIZABLE, B_CURRENT_WORKSPACE),
      opener(opener_), song(song_)
{
	// A messenger is made only when the opener already belongs to a looper. Otherwise fOpener
	// stays invalid and "Change" merely closes the window.
	if (opener != nullptr && opener->Looper() != nullptr)
		fOpener = BMessenger(opener);

	BView* back = new BView(Bounds(), "infowin_view", B_FOLLOW_ALL, B_WILL_DRAW);
	back->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	AddChild(back);

	BRect bounds = Bounds();
	BBox* box =
	    new BBox(BRect(10, 10, bounds.right - 10, 215), "info", B_FOLLOW_LEFT | B_FOLLOW_TOP,
	             B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP, B_FANCY_BORDER);
	back->AddChild(box);

	// A null song leaves these strings empty and the encoding at its default name, so all ten rows
	// still appear.
	YString artist, album, title, version, length, year, rate, encoding, bitrate, location;
	encoding = MusicTypeToString(JBX_MUSIC_NONE);
	if (song != nullptr) {
		if (song->album != nullptr) {
			album = song->album->name;
			if (song->album->artist != nullptr)
				artist = song->album->artist->name;
		}
		title = song->title;
		version = song->version;
		length = song->lengthText;
		year << song->date.year;
		rate << (int)song->starcount;
		encoding = MusicTypeToString((JBX_MUSIC_TYPES)song->type);
		bitrate << (int)song->bitrate;
		location = song->path.Path();
	}
	// The value members are references: the table may be used only while the strings above are
	// alive.
	const struct {
		const char* label;
		const YString& value;
	} lines[] = {
	    {"Artist:", artist},   {"Album:", album},       {"Title:", title}, {"Version:", version},
	    {"Length:", length},   {"Date:", year},         {"Rate:", rate},   {"Encoding:", encoding},
	    {"Bitrate:", bitrate}, {"Location:", location},
	};
	// Rows are 20 apart, so the tenth starts at 5 + 9 * 20 = 185 and ends at 198, inside the box
	// height of 205.
	float y = 5;
	for (const auto& line : lines) {
		_AddLine(box, y, line.label, line.value);
		y += 20;
	}

	BButton* change =
	    new BButton(BRect(10, bounds.bottom - 30, 90, bounds.bottom - 10), "change_button",
	                "Change", new BMessage(kMsgChange), B_FOLLOW_LEFT | B_FOLLOW_BOTTOM);
	back->AddChild(change);
	BButton* ok = new BButton(
	    BRect(bounds.right - 90, bounds.bottom - 30, bounds.right - 10, bounds.bottom - 10),
	    "ok_button", "Ok", new BMessage(kMsgOk), B_FOLLOW_LEFT | B_FOLLOW_BOTTOM);
	back->AddChild(ok);

	// The box ends at 340 and 215, so the window becomes 348 by 255; the buttons follow the bottom
	// edge up by 20.
	BRect boxFrame = box->Frame();
	ResizeTo(boxFrame.right + 8, boxFrame.bottom + 40);
}

void JBXBeOSMusicInfoWin::_AddLine(BBox* box, float y, const char* label, const YString& value)
{
	float width = box->Bounds().Width();
	box->AddChild(new YStringView(BRect(5, y, width - 5, y + 13), YString(label), value, 80));
}

void JBXBeOSMusicInfoWin::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case kMsgChange:
			if (fOpener.IsValid()) {
				BMessage request(YGIC);
				request.AddPointer("music", song);
				fOpener.SendMessage(&request);
			}
			// Quit() deletes the window, so no member may be touched after it.
			Quit();
			break;
		case kMsgOk:
			Quit();
			break;
		default:
			BWindow::MessageReceived(message);
	}
}

YString JBXBeOSMusicInfoWin::MusicTypeToString(JBX_MUSIC_TYPES type)
{
	switch (type) {
		case JBX_MUSIC_OGG:
			return "Ogg Vorbis (ogg)";
		case JBX_MUSIC_MP3:
			return "MPEG Layer III (mp3)";
		case JBX_MUSIC_M4A:
			return "MPEG 4 Audio (m4a)";
		case JBX_MUSIC_AC3:
			return "AC3 (ac3)";
		case JBX_MUSIC_WMA:
			return "Windows Media Audio (wma)";
		case JBX_MUSIC_WAV:
			return "Windows Audio Volume (wav)";
		case JBX_MUSIC_APE:
			return "Monkey's Audio (ape)";
		case JBX_MUSIC_CDDA:
			return "Audio CD (cdda)";
		default:
			return "Unknown";
	}
}
