/*
 * Sets the application icon, opens the main window and passes the player's end-of-song message on
 * to it. The window is reached through a messenger made right after its creation, so that step
 * must come before any message is forwarded.
 */
#include "jbx_gui_beos_app.h"

#include "jbx_globals.h"
#include "jbx_gui_beos_win.h"
#include "jbx_mp_musicplayer.h"
#include "jbx_utils_options.h"

#include <Bitmap.h>
#include <Message.h>
#include <TranslationUtils.h>
#include <server/DisplayServer.h>

#include <cstring>
#include <memory>

bool JBXSetApplicationIcon(const YString& imagePath)
{
	std::unique_ptr<BBitmap> bitmap(BTranslationUtils::GetBitmap(imagePath.String()));
	if (!bitmap || !bitmap->IsValid())
		return false;
	BRect bounds = bitmap->Bounds();
	BPrivate::ServerPixels icon;
	// Bounds are inclusive: an image 32 pixels wide has Width() 31, and 31 + 1.5 truncates to 32.
	icon.width = (int32)(bounds.Width() + 1.5f);
	icon.height = (int32)(bounds.Height() + 1.5f);
	icon.pixels.resize((size_t)icon.width * (size_t)icon.height);
	const uint8* bits = (const uint8*)bitmap->Bits();
	// Copied row by row because a bitmap row may be padded, while the icon's rows follow each
	// other directly.
	for (int32 y = 0; y < icon.height; y++)
		std::memcpy(&icon.pixels[(size_t)y * (size_t)icon.width], bits + y * bitmap->BytesPerRow(),
		            (size_t)icon.width * 4);
	BPrivate::DisplayServer::SetApplicationIcon(icon);
	return true;
}

JBXBeOSApp::JBXBeOSApp() : BApplication("application/x-vnd.JBX.Cantobox"), mainWindow(nullptr)
{
	// Without options there is no share directory to load from, and the icon is left out.
	if (_opt != nullptr)
		JBXSetApplicationIcon(_opt->GS("ShareDir") + "icons/cantobox.png");
	mainWindow = new JBXBeOSWin();
	mainWindowMessenger = BMessenger(mainWindow);
	mainWindow->Show();
	// Posted after the window's first update, so it is handled once the first
	// frame is drawn.
	mainWindowMessenger.SendMessage(JBX_FIRST_FRAME_MSG);
}

void JBXBeOSApp::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message != nullptr && message->what == MUSIC_END_MSG) {
		mainWindowMessenger.SendMessage(message);
		return;
	}
	BApplication::DispatchMessage(message, handler);
}
