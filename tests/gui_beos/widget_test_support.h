// Helpers for the widget tests: the headless helpers of the control tests,
// screenshots into build/screenshots/widgets/, and a window of widgets that
// records what its handler hears.
#ifndef CANTOBOX_WIDGET_TEST_SUPPORT_H
#define CANTOBOX_WIDGET_TEST_SUPPORT_H

#include "headless_support.h"

#include <gtest/gtest.h>

#include "jbx_globals.h"
#include "jbx_gui_skin.h"
#include "jbx_utils_options.h"
#include "test_support.h"
#include "jbx_gui_beos_tooltip.h"
#include "jbx_utils_handler.h"

#include <Bitmap.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace widget_test {

using namespace cantobox_test;

// Writes what the screen shows of the window to
// build/screenshots/widgets/<name>.png and returns the path.
inline std::string Shot(BWindow* window, const std::string& name)
{
	return Screenshot(window, name, "widgets");
}

// The default skin of the build tree, loaded into _skin, with settings in a
// temporary home.
class SkinEnvironment {
public:
	SkinEnvironment()
	{
		fOptions.reset(new JBXOptions("/opt/cantobox/cantobox"));
		fOptions->SetStrValue("ShareDir", YString(CANTOBOX_BINARY_DIR) << "/share/jbx/");
		testing::internal::CaptureStdout();
		fSkin.reset(new JBXSkin);
		testing::internal::GetCapturedStdout();
	}
	~SkinEnvironment()
	{
		fSkin.reset();
		_skin = nullptr;
		fOptions.reset();
		_opt = nullptr;
	}
	BBitmap* Image(const char* name)
	{
		auto found = fSkin->images.find(name);
		return found == fSkin->images.end() ? nullptr : found->second;
	}

private:
	cantobox_test::TempHome fHome;
	std::unique_ptr<JBXOptions> fOptions;
	std::unique_ptr<JBXSkin> fSkin;
};

// Ends the tool tip window (the first tool tip view of the next test makes
// a new one); a process must not end with its thread running.
inline void CloseToolTipWindow()
{
	if (YToolTipWin* tip = _tooltipwin)
		Close(tip);
}

// A YHandler that keeps every named message it hears, from any thread.
class RecordingHandler : public YHandler {
public:
	void YMessageReceived(YString name, long value) override
	{
		std::lock_guard<std::mutex> guard(fLock);
		fMessages.emplace_back(name.String(), value);
	}
	std::vector<std::pair<std::string, long>> Messages()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fMessages;
	}
	size_t Count()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fMessages.size();
	}
	void Clear()
	{
		std::lock_guard<std::mutex> guard(fLock);
		fMessages.clear();
	}

private:
	std::mutex fLock;
	std::vector<std::pair<std::string, long>> fMessages;
};

} // namespace widget_test

#endif
