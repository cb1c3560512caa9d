#include <Bitmap.h>
#include <TranslationUtils.h>

#include <stb_image.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace {

const int kMaxSide = 16384;
const long kMaxFileSize = 256L * 1024 * 1024;

struct FileCloser {
	void operator()(FILE* file) const { fclose(file); }
};
struct StbImageDeleter {
	void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

bool ReadWholeFile(const char* path, std::vector<uint8>* data)
{
	// Only regular files: opening a FIFO or a device could block for ever.
	struct stat info;
	if (stat(path, &info) != 0 || !S_ISREG(info.st_mode))
		return false;
	std::unique_ptr<FILE, FileCloser> file(fopen(path, "rb"));
	if (!file)
		return false;
	if (fseek(file.get(), 0, SEEK_END) != 0)
		return false;
	long size = ftell(file.get());
	if (size <= 0 || size > kMaxFileSize || fseek(file.get(), 0, SEEK_SET) != 0)
		return false;
	data->resize(size_t(size));
	return fread(data->data(), 1, size_t(size), file.get()) == size_t(size);
}

} // namespace

BBitmap* BTranslationUtils::GetBitmap(const char* path)
{
	if (path == nullptr)
		return nullptr;
	std::vector<uint8> data;
	if (!ReadWholeFile(path, &data))
		return nullptr;
	return GetBitmap(data.data(), data.size());
}

BBitmap* BTranslationUtils::GetBitmap(const void* data, size_t length)
{
	if (data == nullptr || length == 0 || length > size_t(kMaxFileSize))
		return nullptr;
	const stbi_uc* bytes = static_cast<const stbi_uc*>(data);
	int width = 0, height = 0, channels = 0;
	// The size first, so that a damaged header cannot ask for gigabytes.
	if (!stbi_info_from_memory(bytes, int(length), &width, &height, &channels))
		return nullptr;
	if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
		return nullptr;
	std::unique_ptr<stbi_uc, StbImageDeleter> pixels(
	    stbi_load_from_memory(bytes, int(length), &width, &height, &channels, 4));
	if (!pixels || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
		return nullptr;

	const stbi_uc* p = pixels.get();
	size_t count = size_t(width) * size_t(height);
	// A PNG says in its header whether it has an alpha channel (colour types
	// 4 and 6). Elsewhere (GIF always comes back with four channels, BMP may
	// carry an unused one) and for PNG transparency chunks, the pixels decide.
	bool png = length >= 26 && memcmp(bytes, "\x89PNG", 4) == 0;
	bool hasAlpha = png && (bytes[25] == 4 || bytes[25] == 6);
	if (!hasAlpha) {
		for (size_t i = 0; i < count; i++) {
			if (p[i * 4 + 3] != 255) {
				hasAlpha = true;
				break;
			}
		}
	}
	BBitmap* bitmap = new BBitmap(BRect(0, 0, float(width - 1), float(height - 1)),
	                              hasAlpha ? B_RGBA32 : B_RGB32);
	if (!bitmap->IsValid()) {
		delete bitmap;
		return nullptr;
	}
	uint8* bits = static_cast<uint8*>(bitmap->Bits());
	int32 bpr = bitmap->BytesPerRow();
	for (int y = 0; y < height; y++) {
		const stbi_uc* s = p + size_t(y) * width * 4;
		uint8* d = bits + size_t(y) * bpr;
		for (int x = 0; x < width; x++, s += 4, d += 4) {
			d[0] = s[2];
			d[1] = s[1];
			d[2] = s[0];
			d[3] = hasAlpha ? s[3] : 255;
		}
	}
	return bitmap;
}
