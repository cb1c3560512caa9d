#include "jbx_gui_beos_about.h"

#include "jbx_gui_skin.h"
#include "jbx_version.h"

#include <AppDefs.h>
#include <Bitmap.h>
#include <Font.h>
#include <Message.h>
#include <StringView.h>

JBXBeOSAboutView::JBXBeOSAboutView(BRect frame)
    : BView(frame, "about_view", B_FOLLOW_ALL, B_WILL_DRAW)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
}

void JBXBeOSAboutView::Draw(BRect updateRect)
{
	(void)updateRect;
	if (_skin == nullptr)
		return;
	auto it = _skin->images.find(YString("cantobox"));
	if (it == _skin->images.end() || it->second == nullptr)
		return;
	SetDrawingMode(B_OP_ALPHA);
	DrawBitmap(it->second, BPoint(0, 0));
	SetDrawingMode(B_OP_COPY);
}

JBXBeOSAbout::JBXBeOSAbout()
    : BWindow(BRect(150, 150, 325, 425), "Cantobox", B_FLOATING_WINDOW_LOOK,
              B_MODAL_APP_WINDOW_FEEL, B_NOT_RESIZABLE, B_CURRENT_WORKSPACE)
{
	ResizeBy(0, -75);
	view = new JBXBeOSAboutView(Bounds());
	AddChild(view);
	float width = Bounds().Width();
	AddStringView(BRect(0, 60, width, 75), VersionText(), be_bold_font, 10, B_ALIGN_CENTER);
	AddStringView(BRect(0, 75, width, 90), BuildText(), be_bold_font, 10, B_ALIGN_CENTER);
}

void JBXBeOSAbout::AddStringView(BRect frame, const YString& text, const BFont* font, uint32 size,
                                 alignment align)
{
	BStringView* line = new BStringView(frame, "name", text.String(), B_FOLLOW_ALL, B_WILL_DRAW);
	BFont f(*font);
	f.SetSize(size);
	line->SetFont(&f);
	line->SetAlignment(align);
	view->AddChild(line);
}

void JBXBeOSAbout::DispatchMessage(BMessage* message, BHandler* target)
{
	if (message != nullptr && message->what == B_MOUSE_DOWN) {
		PostMessage(B_QUIT_REQUESTED);
		return;
	}
	BWindow::DispatchMessage(message, target);
}

YString JBXBeOSAbout::VersionText()
{
	YString text("Version ");
	text << JBX_VERSION;
	if (JBX_BUILD_COMMIT[0] != '\0')
		text << " (" << JBX_BUILD_COMMIT << ")";
	return text;
}

YString JBXBeOSAbout::BuildText()
{
	YString text("(");
	text << JBX_BUILD_DATE << " - " << JBX_BUILD_TIME << ")";
	return text;
}
