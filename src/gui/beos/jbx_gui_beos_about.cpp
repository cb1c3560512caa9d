/*
 * Shows a small modal window with the logo and, below it, the version and build texts. The
 * window's constructor creates the view, asks it for the logo to find out where the text may
 * start, and adds one string view per line. The logo is looked up again at each drawing, and a
 * missing one just leaves its place empty.
 */
#include "jbx_gui_beos_about.h"

#include "jbx_gui_skin.h"
#include "jbx_version.h"

#include <AppDefs.h>
#include <Bitmap.h>
#include <Font.h>
#include <Message.h>
#include <StringView.h>

#include <algorithm>

JBXBeOSAboutView::JBXBeOSAboutView(BRect frame)
    : BView(frame, "about_view", B_FOLLOW_ALL, B_WILL_DRAW)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
}

BBitmap* JBXBeOSAboutView::Logo()
{
	return jbx_skin_image("cantobox");
}

void JBXBeOSAboutView::Draw(BRect updateRect)
{
	(void)updateRect;
	BBitmap* logo = Logo();
	if (logo == nullptr)
		return;
	// Alpha mode blends the logo's transparent parts with the panel colour; the mode is set back
	// afterwards for later drawing.
	SetDrawingMode(B_OP_ALPHA);
	DrawBitmap(logo, BPoint(0, 0));
	SetDrawingMode(B_OP_COPY);
}

JBXBeOSAbout::JBXBeOSAbout()
    : BWindow(BRect(150, 150, 325, 425), "Cantobox", B_FLOATING_WINDOW_LOOK,
              B_MODAL_APP_WINDOW_FEEL, B_NOT_RESIZABLE, B_CURRENT_WORKSPACE)
{
	// Done before Bounds is read, so the view is made for the final height: 275 - 75 = 200.
	ResizeBy(0, -75);
	view = new JBXBeOSAboutView(Bounds());
	AddChild(view);
	float width = Bounds().Width();
	// The texts go under a logo that reaches below their usual place.
	float top = 60;
	// A logo whose bottom is at 79 moves the text to 84; one ending at 55 or above leaves it at
	// 60.
	if (BBitmap* logo = JBXBeOSAboutView::Logo())
		top = std::max(top, logo->Bounds().bottom + 5);
	AddStringView(BRect(0, top, width, top + 15), VersionText(), be_bold_font, 10, B_ALIGN_CENTER);
	AddStringView(BRect(0, top + 15, width, top + 30), BuildText(), be_bold_font, 10,
	              B_ALIGN_CENTER);
}

void JBXBeOSAbout::AddStringView(BRect frame, const YString& text, const BFont* font, uint32 size,
                                 alignment align)
{
	BStringView* line = new BStringView(frame, "name", text.String(), B_FOLLOW_ALL, B_WILL_DRAW);
	// The size is changed on a copy, since the font passed in is shared and const.
	BFont f(*font);
	f.SetSize(size);
	line->SetFont(&f);
	line->SetAlignment(align);
	view->AddChild(line);
}

void JBXBeOSAbout::DispatchMessage(BMessage* message, BHandler* target)
{
	// Caught before the message reaches its target, so a click on a child view closes the window
	// as well.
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
