// BMessage: a code (what) and typed, named fields. A name holds one type;
// adding again under the same name appends an item (index 0, 1, ...).
// A message is a plain value: copies are deep and independent. Not
// thread-safe: one thread uses a message at a time.
#ifndef _MESSAGE_H
#define _MESSAGE_H

#include <AppDefs.h>
#include <EntryRef.h>
#include <Point.h>
#include <Rect.h>
#include <String.h>
#include <SupportDefs.h>
#include <TypeConstants.h>

#include <memory>
#include <string>
#include <vector>

class BMessage;

namespace BPrivate {
// Marks a message as dropped at screenPoint (screen coordinates): sets
// WasDropped() and the point field "_drop_point_". Called by the platform's
// drag and drop before it hands the message to the view under the pointer.
void SetMessageDropped(BMessage* message, BPoint screenPoint);
} // namespace BPrivate

class BMessage {
public:
	uint32 what;

	BMessage();
	explicit BMessage(uint32 what);
	BMessage(const BMessage& other);
	virtual ~BMessage();
	BMessage& operator=(const BMessage& other);

	// Field information.
	status_t GetInfo(const char* name, type_code* type, int32* count = NULL) const;
	status_t GetInfo(const char* name, type_code* type, bool* fixedSize) const;
	// The index-th name of the given type (B_ANY_TYPE for any).
	status_t GetInfo(type_code type, int32 index, char** nameFound, type_code* typeFound,
	                 int32* countFound = NULL) const;
	int32 CountNames(type_code type) const;
	bool HasData(const char* name, type_code type, int32 index = 0) const;
	bool IsEmpty() const;
	status_t RemoveName(const char* name);
	status_t RemoveData(const char* name, int32 index = 0);
	status_t MakeEmpty();
	void PrintToStream() const;

	// Drag and drop.
	bool WasDropped() const { return fWasDropped; }
	// The drop position in screen coordinates ("_drop_point_").
	BPoint DropPoint(BPoint* offset = NULL) const;

	// Adding. B_BAD_TYPE when the name already holds another type.
	status_t AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
	                 bool isFixedSize = true, int32 count = 1);
	status_t AddInt8(const char* name, int8 value);
	status_t AddInt16(const char* name, int16 value);
	status_t AddInt32(const char* name, int32 value);
	status_t AddInt64(const char* name, int64 value);
	status_t AddBool(const char* name, bool value);
	status_t AddFloat(const char* name, float value);
	status_t AddDouble(const char* name, double value);
	status_t AddString(const char* name, const char* string); // NULL adds ""
	status_t AddString(const char* name, const BString& string);
	status_t AddPointer(const char* name, const void* pointer);
	status_t AddPoint(const char* name, BPoint point);
	status_t AddRect(const char* name, BRect rect);
	status_t AddRef(const char* name, const entry_ref* ref);
	status_t AddMessage(const char* name, const BMessage* message);

	// Finding. B_NAME_NOT_FOUND for a missing name, B_BAD_TYPE for another
	// type, B_BAD_INDEX past the last item. The output is untouched on error.
	status_t FindData(const char* name, type_code type, int32 index, const void** data,
	                  ssize_t* numBytes) const;
	status_t FindData(const char* name, type_code type, const void** data, ssize_t* numBytes) const;
	status_t FindInt8(const char* name, int8* value) const;
	status_t FindInt8(const char* name, int32 index, int8* value) const;
	status_t FindInt16(const char* name, int16* value) const;
	status_t FindInt16(const char* name, int32 index, int16* value) const;
	status_t FindInt32(const char* name, int32* value) const;
	status_t FindInt32(const char* name, int32 index, int32* value) const;
	status_t FindInt64(const char* name, int64* value) const;
	status_t FindInt64(const char* name, int32 index, int64* value) const;
	status_t FindBool(const char* name, bool* value) const;
	status_t FindBool(const char* name, int32 index, bool* value) const;
	status_t FindFloat(const char* name, float* value) const;
	status_t FindFloat(const char* name, int32 index, float* value) const;
	status_t FindDouble(const char* name, double* value) const;
	status_t FindDouble(const char* name, int32 index, double* value) const;
	// The text stays owned by the message, valid until the field changes.
	status_t FindString(const char* name, const char** string) const;
	status_t FindString(const char* name, int32 index, const char** string) const;
	status_t FindString(const char* name, BString* string) const;
	status_t FindString(const char* name, int32 index, BString* string) const;
	status_t FindPointer(const char* name, void** pointer) const;
	status_t FindPointer(const char* name, int32 index, void** pointer) const;
	status_t FindPoint(const char* name, BPoint* point) const;
	status_t FindPoint(const char* name, int32 index, BPoint* point) const;
	status_t FindRect(const char* name, BRect* rect) const;
	status_t FindRect(const char* name, int32 index, BRect* rect) const;
	status_t FindRef(const char* name, entry_ref* ref) const;
	status_t FindRef(const char* name, int32 index, entry_ref* ref) const;
	status_t FindMessage(const char* name, BMessage* message) const;
	status_t FindMessage(const char* name, int32 index, BMessage* message) const;

	// Convenience readers: the value, or defaultValue when it is missing.
	int32 GetInt32(const char* name, int32 defaultValue) const;
	int64 GetInt64(const char* name, int64 defaultValue) const;
	bool GetBool(const char* name, bool defaultValue) const;
	const char* GetString(const char* name, const char* defaultValue) const;
	void* GetPointer(const char* name, const void* defaultValue = NULL) const;

	// Replacing an existing item (B_NAME_NOT_FOUND, B_BAD_TYPE, B_BAD_INDEX).
	status_t ReplaceData(const char* name, type_code type, int32 index, const void* data,
	                     ssize_t numBytes);
	status_t ReplaceInt8(const char* name, int8 value);
	status_t ReplaceInt8(const char* name, int32 index, int8 value);
	status_t ReplaceInt16(const char* name, int16 value);
	status_t ReplaceInt16(const char* name, int32 index, int16 value);
	status_t ReplaceInt32(const char* name, int32 value);
	status_t ReplaceInt32(const char* name, int32 index, int32 value);
	status_t ReplaceInt64(const char* name, int64 value);
	status_t ReplaceInt64(const char* name, int32 index, int64 value);
	status_t ReplaceBool(const char* name, bool value);
	status_t ReplaceBool(const char* name, int32 index, bool value);
	status_t ReplaceFloat(const char* name, float value);
	status_t ReplaceFloat(const char* name, int32 index, float value);
	status_t ReplaceDouble(const char* name, double value);
	status_t ReplaceDouble(const char* name, int32 index, double value);
	status_t ReplaceString(const char* name, const char* string);
	status_t ReplaceString(const char* name, int32 index, const char* string);
	status_t ReplaceString(const char* name, const BString& string);
	status_t ReplaceString(const char* name, int32 index, const BString& string);
	status_t ReplacePointer(const char* name, const void* pointer);
	status_t ReplacePointer(const char* name, int32 index, const void* pointer);
	status_t ReplacePoint(const char* name, BPoint point);
	status_t ReplacePoint(const char* name, int32 index, BPoint point);
	status_t ReplaceRect(const char* name, BRect rect);
	status_t ReplaceRect(const char* name, int32 index, BRect rect);
	status_t ReplaceRef(const char* name, const entry_ref* ref);
	status_t ReplaceRef(const char* name, int32 index, const entry_ref* ref);
	status_t ReplaceMessage(const char* name, const BMessage* message);
	status_t ReplaceMessage(const char* name, int32 index, const BMessage* message);

	// Has*: true when the index-th item of that name and type exists.
	bool HasInt8(const char* name, int32 index = 0) const;
	bool HasInt16(const char* name, int32 index = 0) const;
	bool HasInt32(const char* name, int32 index = 0) const;
	bool HasInt64(const char* name, int32 index = 0) const;
	bool HasBool(const char* name, int32 index = 0) const;
	bool HasFloat(const char* name, int32 index = 0) const;
	bool HasDouble(const char* name, int32 index = 0) const;
	bool HasString(const char* name, int32 index = 0) const;
	bool HasPointer(const char* name, int32 index = 0) const;
	bool HasPoint(const char* name, int32 index = 0) const;
	bool HasRect(const char* name, int32 index = 0) const;
	bool HasRef(const char* name, int32 index = 0) const;
	bool HasMessage(const char* name, int32 index = 0) const;

private:
	friend void BPrivate::SetMessageDropped(BMessage* message, BPoint screenPoint);

	struct Item {
		std::string bytes;                      // plain values and text (with its final zero)
		std::shared_ptr<const BMessage> nested; // B_MESSAGE_TYPE; never changed once stored
	};
	struct Field {
		std::string name;
		type_code type;
		std::vector<Item> items;
	};

	Field* FindField(const char* name);
	const Field* FindField(const char* name) const;
	status_t AddItem(const char* name, type_code type, Item&& item);
	status_t GetItem(const char* name, type_code type, int32 index, const Item** item) const;
	status_t SetItem(const char* name, type_code type, int32 index, Item&& item);

	std::vector<Field> fFields;
	bool fWasDropped;
};

#endif
