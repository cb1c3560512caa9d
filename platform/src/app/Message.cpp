/*
 * Stores a message as a code plus an ordered list of named fields, each holding one or more items
 * of a single type. Plain values, text and paths are kept as bytes, nested messages as constant
 * copies. The typed Add, Find, Has and Replace methods convert values and then go through AddItem,
 * GetItem and SetItem, where name, type and index are checked. Overloads of Find and Replace
 * without an index work on item 0. Pointers handed out by the lookups refer to the message's own
 * storage, so they hold only until the message is changed or destroyed.
 */
#include <Message.h>

#include <cstdio>
#include <cstring>

namespace {

const char* const kDropPointName = "_drop_point_";

// Copies the value in the machine's own memory layout, giving sizeof(T) bytes, such as 4 for an
// int32. Reading it back needs the same type.
template <typename T> std::string to_bytes(const T& value)
{
	return std::string(reinterpret_cast<const char*>(&value), sizeof(T));
}

std::string text_bytes(const char* text)
{
	if (!text)
		text = "";
	// The terminating zero is stored too: "abc" becomes 4 bytes, and FindData reports that size.
	return std::string(text, strlen(text) + 1);
}

} // namespace

namespace BPrivate {

void SetMessageDropped(BMessage* message, BPoint screenPoint)
{
	if (!message)
		return;
	message->fWasDropped = true;
	// ReplacePoint fails when the field is missing or has another type. In the second case
	// AddPoint alone would be refused as well, so the old field is removed first; for a missing
	// one RemoveName changes nothing.
	if (message->ReplacePoint(kDropPointName, screenPoint) != B_OK) {
		message->RemoveName(kDropPointName);
		message->AddPoint(kDropPointName, screenPoint);
	}
}

} // namespace BPrivate

BMessage::BMessage() : what(0), fWasDropped(false) {}

BMessage::BMessage(uint32 code) : what(code), fWasDropped(false) {}

BMessage::BMessage(const BMessage& other)
    : what(other.what), fFields(other.fFields), fWasDropped(other.fWasDropped)
{
}

BMessage::~BMessage() {}

BMessage& BMessage::operator=(const BMessage& other)
{
	if (this != &other) {
		what = other.what;
		fFields = other.fFields;
		fWasDropped = other.fWasDropped;
	}
	return *this;
}

// Names must match exactly, including case. AddItem keeps them unique, so the first match is the
// only one.
BMessage::Field* BMessage::FindField(const char* name)
{
	if (!name)
		return NULL;
	for (Field& field : fFields)
		if (field.name == name)
			return &field;
	return NULL;
}

const BMessage::Field* BMessage::FindField(const char* name) const
{
	return const_cast<BMessage*>(this)->FindField(name);
}

// Appends to an existing field or starts a new one after the others. The first item fixes the
// field's type: after AddInt32("n", 1), AddString("n", "x") returns B_BAD_TYPE and leaves the
// message as it was.
status_t BMessage::AddItem(const char* name, type_code type, Item&& item)
{
	if (!name)
		return B_BAD_VALUE;
	// B_ANY_TYPE is a wildcard for lookups and cannot be the type of stored data.
	if (type == B_ANY_TYPE)
		return B_BAD_TYPE;
	Field* field = FindField(name);
	if (field) {
		if (field->type != type)
			return B_BAD_TYPE;
		field->items.push_back(std::move(item));
		return B_OK;
	}
	Field added;
	added.name = name;
	added.type = type;
	added.items.push_back(std::move(item));
	fFields.push_back(std::move(added));
	return B_OK;
}

// Checks run in the order name, type, index, so a wrong type is reported even when the index is
// bad too. Index 3 in a field of three items gives B_BAD_INDEX, since 0 to 2 are valid. On failure
// *item is not written.
status_t BMessage::GetItem(const char* name, type_code type, int32 index, const Item** item) const
{
	if (!name)
		return B_BAD_VALUE;
	const Field* field = FindField(name);
	if (!field)
		return B_NAME_NOT_FOUND;
	if (type != B_ANY_TYPE && field->type != type)
		return B_BAD_TYPE;
	if (index < 0 || index >= static_cast<int32>(field->items.size()))
		return B_BAD_INDEX;
	*item = &field->items[index];
	return B_OK;
}

// Overwrites an existing item and does not create one, which is why the Replace methods return
// B_NAME_NOT_FOUND for an unknown name.
status_t BMessage::SetItem(const char* name, type_code type, int32 index, Item&& item)
{
	const Item* found = NULL;
	status_t status = GetItem(name, type, index, &found);
	if (status != B_OK)
		return status;
	*const_cast<Item*>(found) = std::move(item);
	return B_OK;
}

// Information

status_t BMessage::GetInfo(const char* name, type_code* type, int32* count) const
{
	const Field* field = FindField(name);
	// The outputs are zeroed on failure here, while the overload with fixedSize leaves them
	// untouched.
	if (!field) {
		if (type)
			*type = 0;
		if (count)
			*count = 0;
		return name ? B_NAME_NOT_FOUND : B_BAD_VALUE;
	}
	if (type)
		*type = field->type;
	if (count)
		*count = static_cast<int32>(field->items.size());
	return B_OK;
}

status_t BMessage::GetInfo(const char* name, type_code* type, bool* fixedSize) const
{
	const Field* field = FindField(name);
	if (!field)
		return name ? B_NAME_NOT_FOUND : B_BAD_VALUE;
	if (type)
		*type = field->type;
	// Strings, messages, refs and raw data can differ in length from item to item. Other types
	// count as fixed, whatever was passed to AddData as isFixedSize.
	if (fixedSize)
		*fixedSize = field->type != B_STRING_TYPE && field->type != B_MESSAGE_TYPE &&
		             field->type != B_REF_TYPE && field->type != B_RAW_TYPE;
	return B_OK;
}

// Enumerates fields by their position among those of the given type. With fields a (int32), b
// (string) and c (int32), asking for int32 at index 1 skips b and returns c. The name returned
// points into the message and must not be freed or written to.
status_t BMessage::GetInfo(type_code type, int32 index, char** nameFound, type_code* typeFound,
                           int32* countFound) const
{
	if (index < 0)
		return B_BAD_INDEX;
	int32 seen = 0;
	for (const Field& field : fFields) {
		if (type != B_ANY_TYPE && field.type != type)
			continue;
		if (seen++ == index) {
			if (nameFound)
				*nameFound = const_cast<char*>(field.name.c_str());
			if (typeFound)
				*typeFound = field.type;
			if (countFound)
				*countFound = static_cast<int32>(field.items.size());
			return B_OK;
		}
	}
	// In the example above, index 2 ends with seen at 2 and gives B_BAD_INDEX. B_BAD_TYPE means
	// that no field matched at all, which is also the answer for an empty message.
	return seen == 0 ? B_BAD_TYPE : B_BAD_INDEX;
}

int32 BMessage::CountNames(type_code type) const
{
	int32 count = 0;
	for (const Field& field : fFields)
		if (type == B_ANY_TYPE || field.type == type)
			count++;
	return count;
}

bool BMessage::HasData(const char* name, type_code type, int32 index) const
{
	const Item* item = NULL;
	return GetItem(name, type, index, &item) == B_OK;
}

bool BMessage::IsEmpty() const
{
	return fFields.empty();
}

status_t BMessage::RemoveName(const char* name)
{
	if (!name)
		return B_BAD_VALUE;
	for (auto it = fFields.begin(); it != fFields.end(); ++it) {
		if (it->name == name) {
			fFields.erase(it);
			return B_OK;
		}
	}
	return B_NAME_NOT_FOUND;
}

status_t BMessage::RemoveData(const char* name, int32 index)
{
	if (!name)
		return B_BAD_VALUE;
	for (auto it = fFields.begin(); it != fFields.end(); ++it) {
		if (it->name != name)
			continue;
		if (index < 0 || index >= static_cast<int32>(it->items.size()))
			return B_BAD_INDEX;
		// Later items move down: removing index 1 from 10, 20, 30 leaves 30 at index 1, so a loop
		// that removes several items should run from the end.
		it->items.erase(it->items.begin() + index);
		// A field does not stay behind without items, so a name that is found has an item 0.
		// Erasing invalidates the iterator, hence the immediate return.
		if (it->items.empty())
			fFields.erase(it);
		return B_OK;
	}
	return B_NAME_NOT_FOUND;
}

status_t BMessage::MakeEmpty()
{
	// Only the fields and the dropped flag are reset; what keeps its value.
	fFields.clear();
	fWasDropped = false;
	return B_OK;
}

void BMessage::PrintToStream() const
{
	uint32 code = what;
	// Splits the code into four characters, highest byte first: 0x41424344 is shown as 'ABCD',
	// while 1 contains unprintable bytes and is shown as 0x00000001.
	char text[5] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code), 0};
	bool printable = true;
	for (int i = 0; i < 4; i++)
		if (text[i] < 32 || text[i] > 126)
			printable = false;
	if (printable)
		printf("BMessage('%s') {\n", text);
	else
		printf("BMessage(0x%08x) {\n", static_cast<unsigned>(code));
	for (const Field& field : fFields) {
		for (size_t i = 0; i < field.items.size(); i++) {
			const Item& item = field.items[i];
			const std::string& b = item.bytes;
			printf("    %s[%zu] = ", field.name.c_str(), i);
			// Wider values are copied out with memcpy because the byte buffer gives no promise of
			// suitable alignment for them.
			switch (field.type) {
				case B_INT8_TYPE:
					printf("int8(%d)\n", int(int8(b[0])));
					break;
				case B_INT16_TYPE: {
					int16 v;
					memcpy(&v, b.data(), sizeof v);
					printf("int16(%d)\n", int(v));
					break;
				}
				case B_INT32_TYPE: {
					int32 v;
					memcpy(&v, b.data(), sizeof v);
					printf("int32(%d)\n", int(v));
					break;
				}
				case B_INT64_TYPE: {
					int64 v;
					memcpy(&v, b.data(), sizeof v);
					printf("int64(%lld)\n", static_cast<long long>(v));
					break;
				}
				case B_BOOL_TYPE:
					printf("bool(%s)\n", b[0] ? "true" : "false");
					break;
				case B_FLOAT_TYPE: {
					float v;
					memcpy(&v, b.data(), sizeof v);
					printf("float(%g)\n", double(v));
					break;
				}
				case B_DOUBLE_TYPE: {
					double v;
					memcpy(&v, b.data(), sizeof v);
					printf("double(%g)\n", v);
					break;
				}
				case B_STRING_TYPE:
					printf("string(\"%s\")\n", b.c_str());
					break;
				case B_REF_TYPE:
					printf("entry_ref(\"%s\")\n", b.c_str());
					break;
				case B_POINTER_TYPE: {
					void* v;
					memcpy(&v, b.data(), sizeof v);
					printf("pointer(%p)\n", v);
					break;
				}
				case B_POINT_TYPE: {
					BPoint v;
					memcpy(&v, b.data(), sizeof v);
					printf("BPoint(%g, %g)\n", double(v.x), double(v.y));
					break;
				}
				case B_RECT_TYPE: {
					BRect v;
					memcpy(&v, b.data(), sizeof v);
					printf("BRect(%g, %g, %g, %g)\n", double(v.left), double(v.top),
					       double(v.right), double(v.bottom));
					break;
				}
				case B_MESSAGE_TYPE:
					printf("message:\n");
					// The nested message prints itself by recursion, without extra indentation.
					if (item.nested)
						item.nested->PrintToStream();
					break;
				default:
					printf("%zu bytes\n", b.size());
					break;
			}
		}
	}
	printf("}\n");
}

BPoint BMessage::DropPoint(BPoint* offset) const
{
	BPoint point;
	// If the field is absent, the default-constructed point is returned, so the result alone does
	// not tell whether a drop took place.
	FindPoint(kDropPointName, &point);
	if (offset) {
		BPoint delta;
		if (FindPoint("_drop_offset_", &delta) == B_OK)
			*offset = delta;
		else
			*offset = BPoint(0, 0);
	}
	return point;
}

// Adding

status_t BMessage::AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
                           bool isFixedSize, int32 count)
{
	(void)isFixedSize;
	(void)count;
	if (numBytes < 0 || (numBytes > 0 && !data))
		return B_BAD_VALUE;
	if (type == B_MESSAGE_TYPE)
		return B_BAD_TYPE; // nested messages go through AddMessage
	Item item;
	item.bytes.assign(static_cast<const char*>(data), static_cast<size_t>(numBytes));
	return AddItem(name, type, std::move(item));
}

// Generates the Add method for one fixed-size type. Type and Code must match those in the Find
// macro, which compares the stored length with sizeof its own type.
#define JBX_ADD_PLAIN(Name, Type, Code)                                                            \
	status_t BMessage::Add##Name(const char* name, Type value)                                     \
	{                                                                                              \
		Item item;                                                                                 \
		item.bytes = to_bytes(value);                                                              \
		return AddItem(name, Code, std::move(item));                                               \
	}

// AddPointer stores only the address: nothing here keeps the object behind it alive or frees it.
JBX_ADD_PLAIN(Int8, int8, B_INT8_TYPE)
JBX_ADD_PLAIN(Int16, int16, B_INT16_TYPE)
JBX_ADD_PLAIN(Int32, int32, B_INT32_TYPE)
JBX_ADD_PLAIN(Int64, int64, B_INT64_TYPE)
JBX_ADD_PLAIN(Float, float, B_FLOAT_TYPE)
JBX_ADD_PLAIN(Double, double, B_DOUBLE_TYPE)
JBX_ADD_PLAIN(Pointer, const void*, B_POINTER_TYPE)
JBX_ADD_PLAIN(Point, BPoint, B_POINT_TYPE)
JBX_ADD_PLAIN(Rect, BRect, B_RECT_TYPE)

status_t BMessage::AddBool(const char* name, bool value)
{
	Item item;
	// One byte, 0 or 1, independent of the size of bool; FindBool expects exactly that length.
	item.bytes = std::string(1, value ? 1 : 0);
	return AddItem(name, B_BOOL_TYPE, std::move(item));
}

status_t BMessage::AddString(const char* name, const char* string)
{
	Item item;
	item.bytes = text_bytes(string);
	return AddItem(name, B_STRING_TYPE, std::move(item));
}

status_t BMessage::AddString(const char* name, const BString& string)
{
	return AddString(name, string.String());
}

status_t BMessage::AddRef(const char* name, const entry_ref* ref)
{
	if (!ref)
		return B_BAD_VALUE;
	Item item;
	// Only the path text is kept. FindRef builds a new entry_ref from it, so a path that set_path
	// refuses shows up at lookup and not here.
	item.bytes = text_bytes(ref->path());
	return AddItem(name, B_REF_TYPE, std::move(item));
}

status_t BMessage::AddMessage(const char* name, const BMessage* message)
{
	if (!message)
		return B_BAD_VALUE;
	Item item;
	// This takes a snapshot: later changes to the argument do not show up here, and a message can
	// be added to itself because the copy is complete before the field is added.
	item.nested = std::make_shared<const BMessage>(*message);
	return AddItem(name, B_MESSAGE_TYPE, std::move(item));
}

// Finding

status_t BMessage::FindData(const char* name, type_code type, int32 index, const void** data,
                            ssize_t* numBytes) const
{
	if (!data)
		return B_BAD_VALUE;
	const Item* item = NULL;
	status_t status = GetItem(name, type, index, &item);
	if (status != B_OK)
		return status;
	// For a nested message the caller gets the address of the BMessage object and its sizeof, not
	// a flattened form.
	if (item->nested) {
		*data = item->nested.get();
		if (numBytes)
			*numBytes = sizeof(BMessage);
		return B_OK;
	}
	*data = item->bytes.data();
	if (numBytes)
		*numBytes = static_cast<ssize_t>(item->bytes.size());
	return B_OK;
}

status_t BMessage::FindData(const char* name, type_code type, const void** data,
                            ssize_t* numBytes) const
{
	return FindData(name, type, 0, data, numBytes);
}

// Generates the indexed Find, its shortcut for item 0, and Has. The size check catches items
// stored through AddData: 2 bytes under B_INT32_TYPE give B_BAD_DATA because 4 are expected.
// *value is written only on success. Has tests name, type and index but not the size.
#define JBX_FIND_PLAIN(Name, Type, Code)                                                           \
	status_t BMessage::Find##Name(const char* name, int32 index, Type* value) const                \
	{                                                                                              \
		if (!value)                                                                                \
			return B_BAD_VALUE;                                                                    \
		const Item* item = NULL;                                                                   \
		status_t status = GetItem(name, Code, index, &item);                                       \
		if (status != B_OK)                                                                        \
			return status;                                                                         \
		if (item->bytes.size() != sizeof(Type))                                                    \
			return B_BAD_DATA;                                                                     \
		memcpy(static_cast<void*>(value), item->bytes.data(), sizeof(Type));                       \
		return B_OK;                                                                               \
	}                                                                                              \
	status_t BMessage::Find##Name(const char* name, Type* value) const                             \
	{                                                                                              \
		return Find##Name(name, 0, value);                                                         \
	}                                                                                              \
	bool BMessage::Has##Name(const char* name, int32 index) const                                  \
	{                                                                                              \
		return HasData(name, Code, index);                                                         \
	}

JBX_FIND_PLAIN(Int8, int8, B_INT8_TYPE)
JBX_FIND_PLAIN(Int16, int16, B_INT16_TYPE)
JBX_FIND_PLAIN(Int32, int32, B_INT32_TYPE)
JBX_FIND_PLAIN(Int64, int64, B_INT64_TYPE)
JBX_FIND_PLAIN(Float, float, B_FLOAT_TYPE)
JBX_FIND_PLAIN(Double, double, B_DOUBLE_TYPE)
JBX_FIND_PLAIN(Pointer, void*, B_POINTER_TYPE)
JBX_FIND_PLAIN(Point, BPoint, B_POINT_TYPE)
JBX_FIND_PLAIN(Rect, BRect, B_RECT_TYPE)

status_t BMessage::FindBool(const char* name, int32 index, bool* value) const
{
	if (!value)
		return B_BAD_VALUE;
	const Item* item = NULL;
	status_t status = GetItem(name, B_BOOL_TYPE, index, &item);
	if (status != B_OK)
		return status;
	if (item->bytes.size() != 1)
		return B_BAD_DATA;
	*value = item->bytes[0] != 0;
	return B_OK;
}

status_t BMessage::FindBool(const char* name, bool* value) const
{
	return FindBool(name, 0, value);
}

bool BMessage::HasBool(const char* name, int32 index) const
{
	return HasData(name, B_BOOL_TYPE, index);
}

// Hands out a pointer into the message, so copy the text if it is needed after the message
// changes. c_str ends the text even when AddData stored it without a terminating zero.
status_t BMessage::FindString(const char* name, int32 index, const char** string) const
{
	if (!string)
		return B_BAD_VALUE;
	const Item* item = NULL;
	status_t status = GetItem(name, B_STRING_TYPE, index, &item);
	if (status != B_OK)
		return status;
	*string = item->bytes.c_str();
	return B_OK;
}

status_t BMessage::FindString(const char* name, const char** string) const
{
	return FindString(name, 0, string);
}

status_t BMessage::FindString(const char* name, int32 index, BString* string) const
{
	if (!string)
		return B_BAD_VALUE;
	const char* text = NULL;
	status_t status = FindString(name, index, &text);
	if (status == B_OK)
		*string = text;
	return status;
}

status_t BMessage::FindString(const char* name, BString* string) const
{
	return FindString(name, 0, string);
}

bool BMessage::HasString(const char* name, int32 index) const
{
	return HasData(name, B_STRING_TYPE, index);
}

status_t BMessage::FindRef(const char* name, int32 index, entry_ref* ref) const
{
	if (!ref)
		return B_BAD_VALUE;
	const Item* item = NULL;
	status_t status = GetItem(name, B_REF_TYPE, index, &item);
	if (status != B_OK)
		return status;
	// Built in a local so that a failing set_path leaves *ref as it was. A stored path without
	// text skips set_path and yields a default entry_ref.
	entry_ref found;
	if (!item->bytes.empty() && item->bytes[0] != '\0') {
		status = found.set_path(item->bytes.c_str());
		if (status != B_OK)
			return status;
	}
	*ref = found;
	return B_OK;
}

status_t BMessage::FindRef(const char* name, entry_ref* ref) const
{
	return FindRef(name, 0, ref);
}

bool BMessage::HasRef(const char* name, int32 index) const
{
	return HasData(name, B_REF_TYPE, index);
}

status_t BMessage::FindMessage(const char* name, int32 index, BMessage* message) const
{
	if (!message)
		return B_BAD_VALUE;
	const Item* item = NULL;
	status_t status = GetItem(name, B_MESSAGE_TYPE, index, &item);
	if (status != B_OK)
		return status;
	if (!item->nested)
		return B_BAD_DATA;
	// Copy first: message may be the nested message's own owner.
	BMessage copy(*item->nested);
	*message = copy;
	return B_OK;
}

status_t BMessage::FindMessage(const char* name, BMessage* message) const
{
	return FindMessage(name, 0, message);
}

bool BMessage::HasMessage(const char* name, int32 index) const
{
	return HasData(name, B_MESSAGE_TYPE, index);
}

// Like the other Get methods, this folds every failure into the default: a missing name, another
// type and a wrong size all look the same. Use the Find method where they must be told apart.
int32 BMessage::GetInt32(const char* name, int32 defaultValue) const
{
	int32 value;
	return FindInt32(name, &value) == B_OK ? value : defaultValue;
}

int64 BMessage::GetInt64(const char* name, int64 defaultValue) const
{
	int64 value;
	return FindInt64(name, &value) == B_OK ? value : defaultValue;
}

bool BMessage::GetBool(const char* name, bool defaultValue) const
{
	bool value;
	return FindBool(name, &value) == B_OK ? value : defaultValue;
}

const char* BMessage::GetString(const char* name, const char* defaultValue) const
{
	const char* value;
	// The result belongs to the message or is the caller's own default, so it must not be freed as
	// if it were a new string.
	return FindString(name, &value) == B_OK ? value : defaultValue;
}

void* BMessage::GetPointer(const char* name, const void* defaultValue) const
{
	void* value;
	return FindPointer(name, &value) == B_OK ? value : const_cast<void*>(defaultValue);
}

// Replacing

status_t BMessage::ReplaceData(const char* name, type_code type, int32 index, const void* data,
                               ssize_t numBytes)
{
	// The type has to be concrete: B_ANY_TYPE would match whatever field GetItem finds and put
	// foreign bytes into it. Messages go through ReplaceMessage, since raw bytes would leave the
	// nested pointer empty.
	if (numBytes < 0 || (numBytes > 0 && !data) || type == B_ANY_TYPE || type == B_MESSAGE_TYPE)
		return B_BAD_VALUE;
	Item item;
	item.bytes.assign(static_cast<const char*>(data), static_cast<size_t>(numBytes));
	return SetItem(name, type, index, std::move(item));
}

// Generates an indexed Replace and its shortcut for item 0. Neither adds anything: on a field with
// three items, index 3 gives B_BAD_INDEX and changes nothing.
#define JBX_REPLACE_PLAIN(Name, Type, Code)                                                        \
	status_t BMessage::Replace##Name(const char* name, int32 index, Type value)                    \
	{                                                                                              \
		Item item;                                                                                 \
		item.bytes = to_bytes(value);                                                              \
		return SetItem(name, Code, index, std::move(item));                                        \
	}                                                                                              \
	status_t BMessage::Replace##Name(const char* name, Type value)                                 \
	{                                                                                              \
		return Replace##Name(name, 0, value);                                                      \
	}

JBX_REPLACE_PLAIN(Int8, int8, B_INT8_TYPE)
JBX_REPLACE_PLAIN(Int16, int16, B_INT16_TYPE)
JBX_REPLACE_PLAIN(Int32, int32, B_INT32_TYPE)
JBX_REPLACE_PLAIN(Int64, int64, B_INT64_TYPE)
JBX_REPLACE_PLAIN(Float, float, B_FLOAT_TYPE)
JBX_REPLACE_PLAIN(Double, double, B_DOUBLE_TYPE)
JBX_REPLACE_PLAIN(Pointer, const void*, B_POINTER_TYPE)
JBX_REPLACE_PLAIN(Point, BPoint, B_POINT_TYPE)
JBX_REPLACE_PLAIN(Rect, BRect, B_RECT_TYPE)

status_t BMessage::ReplaceBool(const char* name, int32 index, bool value)
{
	Item item;
	item.bytes = std::string(1, value ? 1 : 0);
	return SetItem(name, B_BOOL_TYPE, index, std::move(item));
}

status_t BMessage::ReplaceBool(const char* name, bool value)
{
	return ReplaceBool(name, 0, value);
}

status_t BMessage::ReplaceString(const char* name, int32 index, const char* string)
{
	Item item;
	// A pointer obtained earlier from FindString for this item must not be used once the new text
	// is in place.
	item.bytes = text_bytes(string);
	return SetItem(name, B_STRING_TYPE, index, std::move(item));
}

status_t BMessage::ReplaceString(const char* name, const char* string)
{
	return ReplaceString(name, 0, string);
}

status_t BMessage::ReplaceString(const char* name, int32 index, const BString& string)
{
	return ReplaceString(name, index, string.String());
}

status_t BMessage::ReplaceString(const char* name, const BString& string)
{
	return ReplaceString(name, 0, string.String());
}

status_t BMessage::ReplaceRef(const char* name, int32 index, const entry_ref* ref)
{
	if (!ref)
		return B_BAD_VALUE;
	Item item;
	// As in AddRef, the path text is all that is stored.
	item.bytes = text_bytes(ref->path());
	return SetItem(name, B_REF_TYPE, index, std::move(item));
}

status_t BMessage::ReplaceRef(const char* name, const entry_ref* ref)
{
	return ReplaceRef(name, 0, ref);
}

status_t BMessage::ReplaceMessage(const char* name, int32 index, const BMessage* message)
{
	if (!message)
		return B_BAD_VALUE;
	Item item;
	// The copy is made before the old item is released, so message may point at the very nested
	// message being replaced.
	item.nested = std::make_shared<const BMessage>(*message);
	return SetItem(name, B_MESSAGE_TYPE, index, std::move(item));
}

status_t BMessage::ReplaceMessage(const char* name, const BMessage* message)
{
	return ReplaceMessage(name, 0, message);
}
