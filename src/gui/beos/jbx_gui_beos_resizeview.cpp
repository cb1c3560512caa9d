/*
 * Draws the grip bitmap and resizes the window while the primary button is held on it. MouseDown
 * starts the drag and records where the grip was taken, MouseMoved works out each new size from
 * that, and MouseUp ends it. During a drag, KeyDown can also send the window to another workspace.
 */
#include "jbx_gui_beos_resizeview.h"

#include "jbx_gui_skin.h"

#include <Bitmap.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <Screen.h>
#include <Window.h>

JBXGuiBeOSResizeView::JBXGuiBeOSResizeView(BRect frame)
    : BView(frame, "resizeview", B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, B_WILL_DRAW), dragging(false)
{
	SetViewColor(241, 242, 241);
}

void JBXGuiBeOSResizeView::AttachedToWindow() {}

void JBXGuiBeOSResizeView::Draw(BRect updateRect)
{
	BView::Draw(updateRect);
	BBitmap* image = jbx_skin_image("win_resize");
	if (image == nullptr)
		return;
	BRect bounds = Bounds();
	BRect size = image->Bounds();
	SetDrawingMode(B_OP_ALPHA);
	DrawBitmap(image, BPoint(bounds.right - 1 - size.Width(), bounds.bottom - 1 - size.Height()));
	SetDrawingMode(B_OP_COPY);
}

void JBXGuiBeOSResizeView::MouseDown(BPoint where)
{
	int32 buttons = 0;
	if (Window() && Window()->CurrentMessage())
		buttons = Window()->CurrentMessage()->GetInt32("buttons", 0);
	if ((buttons & B_PRIMARY_MOUSE_BUTTON) == 0)
		return;
	// Keeps pointer events coming when the pointer leaves this small view during the drag.
	SetMouseEventMask(B_POINTER_EVENTS);
	dragging = true;
	BRect bounds = Bounds();
	grabOffset = BPoint(bounds.right - where.x, bounds.bottom - where.y);
	MakeFocus(true);
}

void JBXGuiBeOSResizeView::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage)
{
	(void)transit;
	(void)dragMessage;
	if (!dragging || Window() == nullptr)
		return;
	BRect frame = Window()->Frame();
	if (frame == BScreen(Window()).Frame())
		return;
	BPoint screen = ConvertToScreen(where);
	// Adding the grab offset stops the corner from jumping to the pointer: with frame.left 100,
	// the pointer at 495 and an offset of 5, the width becomes 400.
	Window()->ResizeTo(screen.x - frame.left + grabOffset.x, screen.y - frame.top + grabOffset.y);
}

void JBXGuiBeOSResizeView::MouseUp(BPoint where)
{
	(void)where;
	dragging = false;
	MakeFocus(false);
}

void JBXGuiBeOSResizeView::KeyDown(const char* bytes, int32 numBytes)
{
	if (dragging && numBytes == 1 && (modifiers() & B_COMMAND_KEY) != 0 && Window()) {
		int32 workspace = bytes[0] - 2; // 2, 3, 4: workspaces 1, 2, 3
		// SetWorkspaces takes a bit mask: byte 3 gives index 1 and mask 2, the second workspace.
		if (workspace >= 0 && workspace <= 2 && count_workspaces() > workspace)
			Window()->SetWorkspaces(1u << workspace);
	}
	BView::KeyDown(bytes, numBytes);
}
