/*
 * Answers screen frame and modifier key queries through the default display server, and reports a
 * single workspace.
 */
#include <Screen.h>

#include <InterfaceDefs.h>
#include <server/DisplayServer.h>

const screen_id B_MAIN_SCREEN_ID = {0};

BScreen::BScreen(screen_id) {}

BScreen::BScreen(BWindow*) {}

BRect BScreen::Frame() const
{
	return BPrivate::DisplayServer::Default()->ScreenFrame();
}

uint32 modifiers()
{
	return BPrivate::DisplayServer::Default()->Modifiers();
}

int32 count_workspaces()
{
	return 1;
}
