// Reading the X screen in tests that show real windows under Xvfb.
#ifndef CANTOBOX_XVFB_SCREENSHOT_H
#define CANTOBOX_XVFB_SCREENSHOT_H

#include <Bitmap.h>
#include <TranslationUtils.h>

#include "test_support.h"

#include <memory>
#include <string>
#include <vector>

namespace xvfb_test {

// Runs an X client (xdotool, import) for at most 20 seconds, so a stuck
// client fails the test instead of hanging it.
inline int RunBounded(std::vector<std::string> argv)
{
	argv.insert(argv.begin(), {"timeout", "20"});
	return cantobox_test::RunCommand(argv);
}

// The colour of the X screen at (x, y) as 0xRRGGBB, or ~0 when no
// screenshot could be taken; the screenshot goes to path.
inline uint32 ScreenColour(const std::string& path, int x, int y)
{
	if (RunBounded({"import", "-window", "root", "png:" + path}) != 0)
		return ~0u;
	std::unique_ptr<BBitmap> shot(BTranslationUtils::GetBitmap(path.c_str()));
	if (!shot || x >= shot->PixelWidth() || y >= shot->PixelHeight())
		return ~0u;
	const uint8* p = (const uint8*)shot->Bits() + y * shot->BytesPerRow() + x * 4;
	return ((uint32)p[2] << 16) | ((uint32)p[1] << 8) | p[0];
}

} // namespace xvfb_test

#endif
