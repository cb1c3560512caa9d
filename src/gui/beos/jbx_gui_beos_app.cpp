#include "jbx_gui_beos_app.h"

#include <Bitmap.h>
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
	icon.width = (int32)(bounds.Width() + 1.5f);
	icon.height = (int32)(bounds.Height() + 1.5f);
	icon.pixels.resize((size_t)icon.width * (size_t)icon.height);
	const uint8* bits = (const uint8*)bitmap->Bits();
	for (int32 y = 0; y < icon.height; y++)
		std::memcpy(&icon.pixels[(size_t)y * (size_t)icon.width], bits + y * bitmap->BytesPerRow(),
		            (size_t)icon.width * 4);
	BPrivate::DisplayServer::SetApplicationIcon(icon);
	return true;
}
