// BView::DragMessage: hands the drag image to the display server, which
// shows it under the pointer until the buttons are released, and delivers a
// copy of the message, marked as dropped, to the window under the release
// point. That window gives it to the view under the point (BWindow::_Drop).
#include <Bitmap.h>
#include <Message.h>
#include <View.h>
#include <Window.h>
#include <server/DisplayServer.h>

#include "DragState.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <atomic>
#include <memory>
#include <mutex>

namespace BPrivate {

namespace {

// One drag. The server calls DragDropped at most once, on its own thread;
// the client stays alive until the next drag has replaced it on the server
// (it is then deleted by that drag's Start), so no call can reach a deleted
// client.
class MessageDragClient : public DragClient {
public:
	explicit MessageDragClient(const BMessage& message) : fMessage(new BMessage(message)) {}

	void Start(const ServerPixels& image, BPoint offset)
	{
		MessageDragClient* previous;
		{
			std::lock_guard<std::mutex> guard(sLiveLock);
			previous = sLive;
			sLive = this;
		}
		int32 id = DisplayServer::Default()->BeginDrag(this, image, offset);
		// BeginDrag replaced (or dropped) the previous drag: the server
		// holds it no more.
		delete previous;
		fId.store(id);
		set_current_drag_message(id, fMessage);
		if (fDone.load())
			clear_current_drag_message(id);
	}

	// Server thread, server mutex held: only post.
	void DragDropped(BPoint screenWhere, ServerWindowClient* windowUnder) override
	{
		BWindow* window = dynamic_cast<BWindow*>(windowUnder);
		if (window != nullptr) {
			BMessage copy(*fMessage);
			SetMessageDropped(&copy, screenWhere);
			window->PostMessage(&copy);
		}
		fDone.store(true);
		if (int32 id = fId.load())
			clear_current_drag_message(id);
	}

private:
	static std::mutex sLiveLock;
	static MessageDragClient* sLive;

	std::shared_ptr<const BMessage> fMessage;
	std::atomic<int32> fId{0};
	std::atomic<bool> fDone{false};
};

std::mutex MessageDragClient::sLiveLock;
MessageDragClient* MessageDragClient::sLive = nullptr;

// The drag image as the server wants it: 32-bit BGRA with alpha. With
// B_OP_ALPHA the bitmap's own alpha counts (B_RGB32 pixels are opaque);
// other modes draw the image opaque.
ServerPixels PixelsOf(const BBitmap* bitmap, drawing_mode mode)
{
	ServerPixels pixels;
	if (bitmap == nullptr || bitmap->Bits() == nullptr)
		return pixels;
	color_space space = bitmap->ColorSpace();
	if (space != B_RGB32 && space != B_RGBA32)
		return pixels;
	BRect b = bitmap->Bounds();
	pixels.width = b.IntegerWidth() + 1;
	pixels.height = b.IntegerHeight() + 1;
	pixels.pixels.resize((size_t)pixels.width * (size_t)pixels.height);
	bool keepAlpha = mode == B_OP_ALPHA && space == B_RGBA32;
	const uint8* row = (const uint8*)bitmap->Bits();
	for (int32 y = 0; y < pixels.height; y++, row += bitmap->BytesPerRow()) {
		const uint32* src = (const uint32*)row;
		uint32* dst = &pixels.pixels[(size_t)y * (size_t)pixels.width];
		for (int32 x = 0; x < pixels.width; x++) {
			uint32 p = src[x];
			if (!keepAlpha)
				p |= 0xff000000u;
			else if (mode == B_OP_OVER && (p & 0x00ffffffu) == B_TRANSPARENT_MAGIC_RGBA32)
				p = 0;
			dst[x] = p;
		}
	}
	return pixels;
}

// A dotted outline of a rectangle, for drags without an image.
ServerPixels OutlineOf(BRect rect)
{
	ServerPixels pixels;
	pixels.width = std::max<int32>(1, rect.IntegerWidth() + 1);
	pixels.height = std::max<int32>(1, rect.IntegerHeight() + 1);
	pixels.pixels.assign((size_t)pixels.width * (size_t)pixels.height, 0);
	auto dot = [&](int32 x, int32 y) {
		if (((x + y) & 1) == 0)
			pixels.pixels[(size_t)y * (size_t)pixels.width + (size_t)x] = 0xff000000u;
	};
	for (int32 x = 0; x < pixels.width; x++) {
		dot(x, 0);
		dot(x, pixels.height - 1);
	}
	for (int32 y = 0; y < pixels.height; y++) {
		dot(0, y);
		dot(pixels.width - 1, y);
	}
	return pixels;
}

void StartDrag(const BMessage* message, const ServerPixels& pixels, BPoint offset,
               BHandler* replyTo)
{
	if (message == nullptr)
		return;
	BMessage copy(*message);
	if (replyTo != nullptr)
		copy.AddPointer("_reply_handler_", replyTo);
	MessageDragClient* client = new MessageDragClient(copy);
	client->Start(pixels, offset);
}

} // namespace

} // namespace BPrivate

void BView::DragMessage(BMessage* message, BBitmap* image, drawing_mode dragMode, BPoint offset,
                        BHandler* replyTo)
{
	// The view takes over the image.
	std::unique_ptr<BBitmap> owned(image);
	BPrivate::StartDrag(message, BPrivate::PixelsOf(image, dragMode), offset, replyTo);
}

void BView::DragMessage(BMessage* message, BBitmap* image, BPoint offset, BHandler* replyTo)
{
	DragMessage(message, image, B_OP_COPY, offset, replyTo);
}

void BView::DragMessage(BMessage* message, BRect dragRect, BHandler* replyTo)
{
	BPoint where;
	uint32 buttons = 0;
	GetMouse(&where, &buttons, false);
	BPoint offset = where - dragRect.LeftTop();
	BPrivate::StartDrag(message, BPrivate::OutlineOf(dragRect), offset, replyTo);
}
