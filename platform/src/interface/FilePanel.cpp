/*
 * Shows a panel for browsing directories and answers with a message that carries the chosen
 * entries as refs. The model holds the rows, the selection and the cursor; the list view draws
 * from it and passes clicks and keys to it, and ModelChanged() brings the views in line after a
 * reload. The Open button, Enter and a double click lead to Confirm(), which sends the answer,
 * unless they open a directory instead. After construction, BFilePanel reaches the window's state
 * under the window's lock. Closing only hides the window, which lives until the BFilePanel
 * destructor quits it.
 */
#include <FilePanel.h>

#include <Application.h>
#include <Button.h>
#include <CheckBox.h>
#include <Message.h>
#include <Screen.h>
#include <ScrollView.h>
#include <StringView.h>
#include <Window.h>

#include "FilePanelModel.h"
#include "StylePainter.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

using BPrivate::FilePanelModel;
using BPrivate::StylePainter;

namespace BPrivate {

namespace {

const uint32 kMsgOpen = 'fpOK';
const uint32 kMsgCancel = 'fpCN';
const uint32 kMsgParent = 'fpUP';
const uint32 kMsgHidden = 'fpHD';

class FileListView;

} // namespace

// The panel's window. Everything in it runs on its own thread; BFilePanel
// calls in with the window locked.
class FilePanelWindow : public BWindow {
public:
	FilePanelWindow(file_panel_mode mode, uint32 flavors, bool multiple, bool modal);
	~FilePanelWindow() override;

	void MessageReceived(BMessage* message) override;
	bool QuitRequested() override;

	void SetTarget(const BMessenger& target) { fTarget = target; }
	// Takes ownership of message and frees the one before. With NULL, Confirm() starts from a
	// plain B_REFS_RECEIVED message.
	void SetMessage(BMessage* message)
	{
		delete fMessage;
		fMessage = message;
	}
	void SetDirectory(const std::string& path);
	std::string Directory() const { return fModel.Directory(); }
	void SetHideWhenDone(bool hide) { fHideWhenDone = hide; }
	bool HidesWhenDone() const { return fHideWhenDone; }
	void SetShowHidden(bool show);
	void Refresh();

	FilePanelModel& Model() { return fModel; }
	// Called by the list: a row was opened (double click, Enter).
	void OpenRow(int32 index);
	void Confirm();
	void GoUp();
	void ModelChanged();

private:
	FilePanelModel fModel;
	FileListView* fList;
	BScrollView* fScroll;
	BStringView* fPath;
	BCheckBox* fHidden;
	BButton* fOpen;
	// While this is not valid, answers go to be_app.
	BMessenger fTarget;
	BMessage* fMessage;
	bool fHideWhenDone;
};

namespace {

// The rows of the shown directory.
class FileListView : public BView {
public:
	FileListView(BRect frame, FilePanelWindow* owner)
	    : BView(frame, "file_list", B_FOLLOW_ALL, B_WILL_DRAW | B_NAVIGABLE), fOwner(owner)
	{
		SetViewColor(255, 255, 255);
		SetFont(be_plain_font);
	}

	// Ascent and descent are rounded up separately so that rows start on whole pixels: 9.3 and 2.4
	// give 10 + 3 + 4 = 17.
	float RowHeight() const
	{
		font_height fh;
		GetFontHeight(&fh);
		return ceilf(fh.ascent) + ceilf(fh.descent) + 4;
	}

	// Rectangles include their last pixel, hence the -1: with 17-pixel rows, row 2 covers 34 to 50
	// and row 3 starts at 51.
	BRect RowFrame(int32 index) const
	{
		float h = RowHeight();
		return BRect(0, index * h, std::max(Bounds().right, 2000.0f), (index + 1) * h - 1);
	}

	void UpdateScrollBar()
	{
		// The cast relies on the list being the direct child of a BScrollView; elsewhere it would
		// be wrong. Without a parent there is nothing to update.
		BScrollBar* bar =
		    Parent() != NULL ? static_cast<BScrollView*>(Parent())->ScrollBar(B_VERTICAL) : NULL;
		if (bar == NULL)
			return;
		float total = fOwner->Model().CountEntries() * RowHeight();
		float visible = Bounds().Height() + 1;
		// The range is the part that does not fit: 30 rows of 17 pixels make 510, and with 268
		// visible the bar runs from 0 to 242. A list that fits gets the range 0 to 0.
		bar->SetRange(0, std::max(0.0f, total - visible));
		// A page step leaves one row of the old page in view.
		bar->SetSteps(RowHeight(), std::max(RowHeight(), visible - RowHeight()));
	}

	// Scrolls only as far as needed to bring the whole row into view. With 17-pixel rows and a
	// bounds height of 267, row 20 ends at 356, so a view at the top scrolls to 89. A negative
	// index, as for an empty list, is ignored.
	void ShowRow(int32 index)
	{
		if (index < 0)
			return;
		BRect row = RowFrame(index);
		BRect b = Bounds();
		BScrollBar* bar =
		    Parent() != NULL ? static_cast<BScrollView*>(Parent())->ScrollBar(B_VERTICAL) : NULL;
		if (bar == NULL)
			return;
		if (row.top < b.top)
			bar->SetValue(row.top);
		else if (row.bottom > b.bottom)
			bar->SetValue(row.bottom - b.Height());
	}

	void Draw(BRect update) override
	{
		FilePanelModel& model = fOwner->Model();
		font_height fh;
		GetFontHeight(&fh);
		bool focused = IsFocus() && Window()->IsActive();
		for (int32 i = 0; i < model.CountEntries(); i++) {
			BRect row = RowFrame(i);
			// Rows outside the update rectangle are skipped, so scrolling through a long directory
			// does not redraw every name.
			if (row.bottom < update.top || row.top > update.bottom)
				continue;
			const FilePanelModel::Entry& entry = model.EntryAt(i);
			bool selected = model.IsSelected(i);
			SetHighColor(selected ? make_color(255, 214, 122) : make_color(255, 255, 255));
			FillRect(row);
			// A small folder or page sign before the name.
			BRect icon(row.left + 4, row.top + 3, row.left + 15, row.bottom - 3);
			if (entry.directory) {
				SetHighColor(230, 190, 90);
				FillRect(icon);
				SetHighColor(150, 110, 30);
				StrokeRect(icon);
				StrokeLine(BPoint(icon.left, icon.top + 2), BPoint(icon.right, icon.top + 2));
			} else {
				icon.InsetBy(1, 0);
				SetHighColor(250, 250, 250);
				FillRect(icon);
				SetHighColor(120, 120, 120);
				StrokeRect(icon);
			}
			// The name is drawn over the row's fill; the mode goes back to B_OP_COPY before the
			// next row is filled.
			SetDrawingMode(B_OP_OVER);
			// Directories stay black even when they cannot be chosen, because they can still be
			// opened.
			SetHighColor(entry.choosable || entry.directory ? make_color(0, 0, 0)
			                                                : make_color(150, 150, 150));
			DrawString(entry.name.c_str(), BPoint(row.left + 22, row.top + 2 + ceilf(fh.ascent)));
			SetDrawingMode(B_OP_COPY);
			if (focused && i == model.Current()) {
				SetHighColor(StylePainter::Focus());
				// Uses the visible right edge, since RowFrame() reaches at least 2000 and the
				// frame's right side would fall outside a narrower view.
				StrokeRect(BRect(row.left, row.top, Bounds().right, row.bottom));
			}
		}
	}

	void MouseDown(BPoint where) override
	{
		MakeFocus(true);
		int32 index = (int32)floorf(where.y / RowHeight());
		FilePanelModel& model = fOwner->Model();
		// A click below the last row takes the focus but leaves the selection as it is.
		if (index < 0 || index >= model.CountEntries())
			return;
		// The modifiers stored in the message being handled are preferred, since the live state
		// may have changed since the click.
		BMessage* current = Window()->CurrentMessage();
		uint32 mods = current != NULL ? (uint32)current->GetInt32("modifiers", 0) : modifiers();
		int32 clicks = current != NULL ? current->GetInt32("clicks", 1) : 1;
		// A double click opens only the row that is already current. When the second click lands
		// on another row, it selects that row as a single click would.
		if (clicks >= 2 && index == model.Current()) {
			fOwner->OpenRow(index);
			return;
		}
		model.Click(index, (mods & B_COMMAND_KEY) != 0, (mods & B_SHIFT_KEY) != 0);
		Invalidate();
	}

	void KeyDown(const char* bytes, int32 numBytes) override
	{
		FilePanelModel& model = fOwner->Model();
		uint32 mods = modifiers();
		if (BMessage* current = Window()->CurrentMessage())
			mods = (uint32)current->GetInt32("modifiers", (int32)mods);
		bool shift = (mods & B_SHIFT_KEY) != 0;
		// A page is one row less than fits, and at least one: 268 pixels of 17-pixel rows hold 15,
		// so the cursor moves 14.
		int32 page = std::max<int32>(1, (int32)((Bounds().Height() + 1) / RowHeight()) - 1);
		if (numBytes == 1) {
			switch (bytes[0]) {
				case B_DOWN_ARROW:
					model.MoveCurrent(1, shift);
					break;
				case B_UP_ARROW:
					model.MoveCurrent(-1, shift);
					break;
				case B_PAGE_DOWN:
					model.MoveCurrent(page, shift);
					break;
				case B_PAGE_UP:
					model.MoveCurrent(-page, shift);
					break;
				case B_HOME:
					// Moving by the whole count overshoots on purpose and MoveCurrent() clamps it:
					// from row 5 of 30, -30 gives -25 and ends at row 0.
					model.MoveCurrent(-model.CountEntries(), shift);
					break;
				case B_END:
					model.MoveCurrent(model.CountEntries(), shift);
					break;
				case B_SPACE:
					// Command+Space and Space toggle the current row.
					model.Click(model.Current(), true, false);
					break;
				case B_ENTER:
					// In an empty list Current() is -1, which OpenRow() passes on to Confirm().
					fOwner->OpenRow(model.Current());
					// Returns without the ShowRow() below, since opening a directory has already
					// scrolled and redrawn the list through ModelChanged().
					return;
				case B_BACKSPACE:
				case B_LEFT_ARROW:
					fOwner->GoUp();
					return;
				case B_RIGHT_ARROW:
					// EntryAt() does not check its index, so the -1 of an empty list must be
					// caught first.
					if (model.Current() >= 0 && model.EntryAt(model.Current()).directory)
						fOwner->OpenRow(model.Current());
					return;
				default:
					BView::KeyDown(bytes, numBytes);
					return;
			}
			ShowRow(model.Current());
			Invalidate();
			return;
		}
		BView::KeyDown(bytes, numBytes);
	}

	// The bar's range depends on the visible height, so it is worked out again after a resize.
	void FrameResized(float, float) override { UpdateScrollBar(); }

private:
	FilePanelWindow* fOwner;
};

// Centres the panel across the screen and leaves a third of the spare height above it. On a 1024
// by 768 screen, Width() is 1023 and Height() 767, so left is 271 and top is 135.
BRect PanelFrame()
{
	BRect screen = BScreen().Frame();
	float w = 480, h = 360;
	float left = floorf(screen.left + (screen.Width() - w) / 2);
	float top = floorf(screen.top + (screen.Height() - h) / 3);
	return BRect(left, top, left + w - 1, top + h - 1);
}

} // namespace

FilePanelWindow::FilePanelWindow(file_panel_mode, uint32 flavors, bool multiple, bool modal)
    : BWindow(PanelFrame(), "Open", B_TITLED_WINDOW_LOOK,
              modal ? B_MODAL_APP_WINDOW_FEEL : B_NORMAL_WINDOW_FEEL, B_NOT_ZOOMABLE),
      fModel(flavors, multiple), fMessage(NULL), fHideWhenDone(true)
{
	BRect b = Bounds();
	BView* back = new BView(b, "file_panel", B_FOLLOW_ALL, B_WILL_DRAW);
	back->SetViewColor(StylePainter::Panel());
	AddChild(back);

	BButton* up = new BButton(BRect(10, 8, 84, 31), "parent", "Parent", new BMessage(kMsgParent));
	back->AddChild(up);
	fPath = new BStringView(BRect(94, 10, b.right - 10, 29), "path", "",
	                        B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
	back->AddChild(fPath);

	// The list's right edge leaves room for the scroll bar that BScrollView puts beside it, and
	// its bottom edge leaves room for the buttons.
	BRect listFrame(12, 42, b.right - 12 - B_V_SCROLL_BAR_WIDTH, b.bottom - 50);
	fList = new FileListView(listFrame, this);
	fScroll = new BScrollView("file_scroll", fList, B_FOLLOW_ALL, 0, false, true, B_FANCY_BORDER);
	back->AddChild(fScroll);

	fHidden =
	    new BCheckBox(BRect(12, b.bottom - 36, 180, b.bottom - 16), "hidden", "Show hidden files",
	                  new BMessage(kMsgHidden), B_FOLLOW_LEFT | B_FOLLOW_BOTTOM);
	back->AddChild(fHidden);
	BButton* cancel =
	    new BButton(BRect(b.right - 180, b.bottom - 38, b.right - 100, b.bottom - 14), "cancel",
	                "Cancel", new BMessage(kMsgCancel), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
	back->AddChild(cancel);
	fOpen = new BButton(BRect(b.right - 90, b.bottom - 38, b.right - 10, b.bottom - 14), "open",
	                    "Open", new BMessage(kMsgOpen), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
	back->AddChild(fOpen);
	fOpen->MakeDefault(true);

	char buffer[4096];
	// Must come after the views are built, because ModelChanged() uses fPath, fList and fScroll.
	// The root is shown when the working directory cannot be found.
	SetDirectory(getcwd(buffer, sizeof(buffer)) != NULL ? buffer : "/");
	fList->MakeFocus(true);
}

FilePanelWindow::~FilePanelWindow()
{
	delete fMessage;
}

void FilePanelWindow::SetDirectory(const std::string& path)
{
	// A path that cannot be read leaves the model and the display as they were.
	if (!fModel.SetDirectory(path))
		return;
	ModelChanged();
}

void FilePanelWindow::SetShowHidden(bool show)
{
	fModel.SetShowHidden(show);
	// Keeps the box in step when the call comes from the program. Setting the value does not
	// invoke the control, so this cannot loop back through kMsgHidden.
	fHidden->SetValue(show ? B_CONTROL_ON : B_CONTROL_OFF);
	ModelChanged();
}

void FilePanelWindow::Refresh()
{
	fModel.Refresh();
	ModelChanged();
}

// Call after the model has loaded a directory. The order matters: the range must fit the new rows,
// the view then returns to the top, and ShowRow() scrolls down from there if the cursor is further
// on, as it may be after GoUp().
void FilePanelWindow::ModelChanged()
{
	fPath->SetText(fModel.Directory().c_str());
	fList->UpdateScrollBar();
	if (BScrollBar* bar = fScroll->ScrollBar(B_VERTICAL))
		bar->SetValue(0);
	fList->ShowRow(fModel.Current());
	fList->Invalidate();
}

void FilePanelWindow::GoUp()
{
	if (fModel.GoUp())
		ModelChanged();
}

void FilePanelWindow::OpenRow(int32 index)
{
	if (index < 0 || index >= fModel.CountEntries()) {
		Confirm();
		return;
	}
	const FilePanelModel::Entry& entry = fModel.EntryAt(index);
	if (entry.directory) {
		// This reloads the model's rows, so entry must not be used afterwards.
		SetDirectory(fModel.PathOf(index));
		return;
	}
	if (entry.choosable) {
		// A row that is already selected keeps the others with it: with rows 1 and 3 selected,
		// Enter on 3 answers with both. A row that is not selected is clicked first and replaces
		// the selection.
		if (!fModel.IsSelected(index))
			fModel.Click(index, false, false);
		Confirm();
	}
}

void FilePanelWindow::Confirm()
{
	std::vector<std::string> paths = fModel.ChosenPaths();
	// Empty only when the panel does not take directories or none is loaded; otherwise
	// ChosenPaths() falls back to the shown directory.
	if (paths.empty()) {
		// A files panel with a directory under the cursor opens it.
		int32 current = fModel.Current();
		if (current >= 0 && fModel.EntryAt(current).directory)
			SetDirectory(fModel.PathOf(current));
		return;
	}
	// Refs are added to a copy, so a panel used again does not send the refs of earlier answers.
	BMessage message(fMessage != NULL ? *fMessage : BMessage(B_REFS_RECEIVED));
	for (const std::string& path : paths) {
		entry_ref ref;
		ref.set_path(path.c_str());
		message.AddRef("refs", &ref);
	}
	BMessenger target = fTarget.IsValid() ? fTarget : BMessenger(be_app);
	target.SendMessage(&message);
	if (fHideWhenDone)
		Hide();
}

void FilePanelWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case kMsgOpen:
			Confirm();
			break;
		case kMsgCancel:
			Hide();
			break;
		case kMsgParent:
			GoUp();
			break;
		case kMsgHidden:
			// The box has flipped its value before sending this message, so Value() is already the
			// wanted state.
			SetShowHidden(fHidden->Value() == B_CONTROL_ON);
			break;
		default:
			BWindow::MessageReceived(message);
			break;
	}
}

bool FilePanelWindow::QuitRequested()
{
	// The close box hides the panel; BFilePanel deletes the window.
	Hide();
	return false;
}

} // namespace BPrivate

BFilePanel::BFilePanel(file_panel_mode mode, BMessenger* target, const entry_ref* directory,
                       uint32 nodeFlavors, bool allowMultipleSelection, BMessage* message,
                       BRefFilter*, bool modal, bool hideWhenDone)
    : fMode(mode), fFlavors(nodeFlavors == 0 ? (uint32)B_FILE_NODE : nodeFlavors)
{
	fWindow = new BPrivate::FilePanelWindow(mode, fFlavors, allowMultipleSelection, modal);
	if (target != NULL)
		fWindow->SetTarget(*target);
	if (message != NULL)
		fWindow->SetMessage(new BMessage(*message));
	if (directory != NULL && directory->is_valid())
		fWindow->SetDirectory(directory->path());
	fWindow->SetHideWhenDone(hideWhenDone);
	// Start the window's thread now, still hidden, so that any thread can
	// show the panel later.
	fWindow->Hide();
	fWindow->Show();
}

BFilePanel::~BFilePanel()
{
	// Quit() needs the lock and destroys the window along with it, so no Unlock() follows.
	if (fWindow->Lock())
		fWindow->Quit();
}

void BFilePanel::Show()
{
	if (fWindow->Lock()) {
		// Hide() calls nest, and Cancel, Confirm() and the close box call it without checking, so
		// one Show() may not be enough.
		while (fWindow->IsHidden())
			fWindow->Show();
		fWindow->Activate();
		fWindow->Unlock();
	}
}

void BFilePanel::Hide()
{
	if (fWindow->Lock()) {
		// Hiding only a visible window keeps the hide count from growing.
		if (!fWindow->IsHidden())
			fWindow->Hide();
		fWindow->Unlock();
	}
}

bool BFilePanel::IsShowing() const
{
	bool showing = false;
	if (fWindow->Lock()) {
		showing = !fWindow->IsHidden();
		fWindow->Unlock();
	}
	return showing;
}

void BFilePanel::SetTarget(BMessenger target)
{
	if (fWindow->Lock()) {
		fWindow->SetTarget(target);
		fWindow->Unlock();
	}
}

void BFilePanel::SetMessage(BMessage* message)
{
	if (fWindow->Lock()) {
		// The window owns this copy; the caller keeps its own message.
		fWindow->SetMessage(message != NULL ? new BMessage(*message) : NULL);
		fWindow->Unlock();
	}
}

void BFilePanel::SetPanelDirectory(const entry_ref* ref)
{
	if (ref != NULL && ref->is_valid())
		SetPanelDirectory(ref->path());
}

void BFilePanel::SetPanelDirectory(const char* path)
{
	if (path == NULL)
		return;
	if (fWindow->Lock()) {
		fWindow->SetDirectory(path);
		fWindow->Unlock();
	}
}

void BFilePanel::GetPanelDirectory(entry_ref* ref) const
{
	if (ref == NULL)
		return;
	if (fWindow->Lock()) {
		ref->set_path(fWindow->Directory().c_str());
		fWindow->Unlock();
	}
}

void BFilePanel::SetHideWhenDone(bool hideWhenDone)
{
	if (fWindow->Lock()) {
		fWindow->SetHideWhenDone(hideWhenDone);
		fWindow->Unlock();
	}
}

bool BFilePanel::HidesWhenDone() const
{
	// The answer when the window cannot be locked.
	bool hides = true;
	if (fWindow->Lock()) {
		hides = fWindow->HidesWhenDone();
		fWindow->Unlock();
	}
	return hides;
}

void BFilePanel::SetShowHiddenFiles(bool show)
{
	if (fWindow->Lock()) {
		fWindow->SetShowHidden(show);
		fWindow->Unlock();
	}
}

void BFilePanel::Refresh()
{
	if (fWindow->Lock()) {
		fWindow->Refresh();
		fWindow->Unlock();
	}
}

BWindow* BFilePanel::Window() const
{
	return fWindow;
}
