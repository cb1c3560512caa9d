// BMessage: typed named fields, repeated items, copies and errors.
#include <Message.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

TEST(Message, ProgramCodesOfThreeAndFourCharacters)
{
	BMessage four('YLDM');
	BMessage three('rnl');
	EXPECT_EQ(four.what, 0x594C444Du);
	// The three characters fill the low bytes: 'r' is 72, 'n' is 6E and 'l' is 6C in hexadecimal,
	// with a zero byte on top. The value of such constants is up to the compiler, so it is pinned
	// here.
	EXPECT_EQ(three.what, 0x00726E6Cu);
	EXPECT_TRUE(four.IsEmpty());
	EXPECT_EQ(BMessage().what, 0u);
}

TEST(Message, EveryTypeRoundTripsWithRepeatedItems)
{
	int anchor = 0;
	entry_ref ref1("/tmp", "a song.mp3");
	// The names carry spaces, quotes, a dollar sign and non-ASCII letters, to show that file names
	// come back unchanged.
	entry_ref ref2("/music/Ünnep", "x'y\"$z.ogg");
	BMessage nested('NEST');
	nested.AddString("inner", "deep");

	BMessage m('TEST');
	ASSERT_EQ(m.AddInt8("i8", -128), B_OK);
	ASSERT_EQ(m.AddInt8("i8", 127), B_OK);
	ASSERT_EQ(m.AddInt16("i16", -32768), B_OK);
	ASSERT_EQ(m.AddInt32("i32", std::numeric_limits<int32>::min()), B_OK);
	ASSERT_EQ(m.AddInt32("i32", 7), B_OK);
	ASSERT_EQ(m.AddInt32("i32", std::numeric_limits<int32>::max()), B_OK);
	ASSERT_EQ(m.AddInt64("i64", std::numeric_limits<int64>::max()), B_OK);
	ASSERT_EQ(m.AddBool("b", true), B_OK);
	ASSERT_EQ(m.AddBool("b", false), B_OK);
	ASSERT_EQ(m.AddFloat("f", 1.5f), B_OK);
	ASSERT_EQ(m.AddDouble("d", -2.25e300), B_OK);
	ASSERT_EQ(m.AddString("s", "első"), B_OK);
	ASSERT_EQ(m.AddString("s", BString("second")), B_OK);
	// The cast picks the const char* overload over the BString one. A null string is stored as an
	// item of its own and reads back as empty text.
	ASSERT_EQ(m.AddString("s", (const char*)NULL), B_OK);
	ASSERT_EQ(m.AddPointer("p", &anchor), B_OK);
	ASSERT_EQ(m.AddPointer("p", NULL), B_OK);
	ASSERT_EQ(m.AddPoint("pt", BPoint(3.5f, -4)), B_OK);
	ASSERT_EQ(m.AddRect("r", BRect(0, 0, 99, 99)), B_OK);
	ASSERT_EQ(m.AddRef("refs", &ref1), B_OK);
	ASSERT_EQ(m.AddRef("refs", &ref2), B_OK);
	ASSERT_EQ(m.AddMessage("msg", &nested), B_OK);

	int8 i8;
	int16 i16;
	int32 i32;
	int64 i64;
	bool b;
	float f;
	double d;
	const char* s;
	BString bs;
	void* p;
	BPoint pt;
	BRect r;
	entry_ref ref;
	BMessage found;

	// The form without an index reads item 0; the repeated items after it need an explicit index.
	ASSERT_EQ(m.FindInt8("i8", &i8), B_OK);
	EXPECT_EQ(i8, -128);
	ASSERT_EQ(m.FindInt8("i8", 1, &i8), B_OK);
	EXPECT_EQ(i8, 127);
	ASSERT_EQ(m.FindInt16("i16", &i16), B_OK);
	EXPECT_EQ(i16, -32768);
	for (int32 i = 0; i < 3; i++) {
		// The extremes surround a small value, so lost bits, a wrong sign or a mixed-up item order
		// would each show.
		int32 expected[] = {std::numeric_limits<int32>::min(), 7,
		                    std::numeric_limits<int32>::max()};
		ASSERT_EQ(m.FindInt32("i32", i, &i32), B_OK);
		EXPECT_EQ(i32, expected[i]);
	}
	ASSERT_EQ(m.FindInt64("i64", &i64), B_OK);
	EXPECT_EQ(i64, std::numeric_limits<int64>::max());
	ASSERT_EQ(m.FindBool("b", 0, &b), B_OK);
	EXPECT_TRUE(b);
	ASSERT_EQ(m.FindBool("b", 1, &b), B_OK);
	EXPECT_FALSE(b);
	ASSERT_EQ(m.FindFloat("f", &f), B_OK);
	EXPECT_EQ(f, 1.5f);
	ASSERT_EQ(m.FindDouble("d", &d), B_OK);
	EXPECT_EQ(d, -2.25e300);
	ASSERT_EQ(m.FindString("s", &s), B_OK);
	EXPECT_STREQ(s, "első");
	ASSERT_EQ(m.FindString("s", 1, &bs), B_OK);
	EXPECT_STREQ(bs.String(), "second");
	ASSERT_EQ(m.FindString("s", 2, &s), B_OK);
	EXPECT_STREQ(s, "");
	ASSERT_EQ(m.FindPointer("p", &p), B_OK);
	EXPECT_EQ(p, &anchor);
	ASSERT_EQ(m.FindPointer("p", 1, &p), B_OK);
	EXPECT_EQ(p, nullptr);
	ASSERT_EQ(m.FindPoint("pt", &pt), B_OK);
	EXPECT_EQ(pt, BPoint(3.5f, -4));
	ASSERT_EQ(m.FindRect("r", &r), B_OK);
	EXPECT_EQ(r, BRect(0, 0, 99, 99));
	ASSERT_EQ(m.FindRef("refs", 0, &ref), B_OK);
	// The full path joins the directory and the name: "/tmp" and "a song.mp3" give "/tmp/a
	// song.mp3".
	EXPECT_STREQ(ref.path(), "/tmp/a song.mp3");
	EXPECT_STREQ(ref.name, "a song.mp3");
	ASSERT_EQ(m.FindRef("refs", 1, &ref), B_OK);
	EXPECT_EQ(ref, ref2);
	ASSERT_EQ(m.FindMessage("msg", &found), B_OK);
	EXPECT_EQ(found.what, uint32('NEST'));
	EXPECT_STREQ(found.GetString("inner", "?"), "deep");

	type_code type;
	int32 count;
	ASSERT_EQ(m.GetInfo("i32", &type, &count), B_OK);
	EXPECT_EQ(type, type_code(B_INT32_TYPE));
	EXPECT_EQ(count, 3);
	// Counts names, not items: i8, i16, i32, i64, b, f, d, s, p, pt, r, refs and msg make 13,
	// however many values each holds.
	EXPECT_EQ(m.CountNames(B_ANY_TYPE), 13);
	EXPECT_EQ(m.CountNames(B_STRING_TYPE), 1);
	char* name = NULL;
	// The index counts only among names of the given type, so 0 means the first field that holds
	// refs.
	ASSERT_EQ(m.GetInfo(B_REF_TYPE, 0, &name, &type, &count), B_OK);
	EXPECT_STREQ(name, "refs");
	EXPECT_EQ(count, 2);
}

TEST(Message, ErrorsLeaveTheOutputAlone)
{
	BMessage m;
	m.AddInt32("n", 5);
	m.AddString("text", "x");
	// A marker value: the four failed lookups that follow must leave it at 42, so callers can
	// preset a default and ignore the error.
	int32 value = 42;
	EXPECT_EQ(m.FindInt32("missing", &value), B_NAME_NOT_FOUND);
	// A name that exists with another type gives a different error from a missing name, so callers
	// can tell the two apart.
	EXPECT_EQ(m.FindInt32("text", &value), B_BAD_TYPE);
	EXPECT_EQ(m.FindInt32("n", 1, &value), B_BAD_INDEX);
	EXPECT_EQ(m.FindInt32("n", -1, &value), B_BAD_INDEX);
	EXPECT_EQ(value, 42);
	EXPECT_EQ(m.FindInt32(NULL, &value), B_BAD_VALUE);
	// One name holds one type.
	EXPECT_EQ(m.AddString("n", "oops"), B_BAD_TYPE);
	EXPECT_EQ(m.AddInt64("n", 1), B_BAD_TYPE);
	EXPECT_EQ(m.AddInt32(NULL, 1), B_BAD_VALUE);
	EXPECT_EQ(m.AddRef("r", NULL), B_BAD_VALUE);
	int32 count = -1;
	EXPECT_EQ(m.GetInfo("n", NULL, &count), B_OK);
	EXPECT_EQ(count, 1);
	EXPECT_EQ(m.GetInt32("missing", -3), -3);
	// The Get form returns its default for a wrong type as well as for a missing name, without
	// reporting which it was.
	EXPECT_STREQ(m.GetString("n", "default"), "default");
	EXPECT_FALSE(m.HasString("n"));
	EXPECT_TRUE(m.HasInt32("n"));
	EXPECT_FALSE(m.HasInt32("n", 1));
}

TEST(Message, ReplaceRemoveAndEmpty)
{
	BMessage m;
	m.AddInt32("n", 1);
	m.AddInt32("n", 2);
	m.AddString("s", "old");
	EXPECT_EQ(m.ReplaceInt32("n", 1, 20), B_OK);
	// The name has items 0 and 1, so index 2 is out of range. Replacing never appends an item.
	EXPECT_EQ(m.ReplaceInt32("n", 2, 30), B_BAD_INDEX);
	EXPECT_EQ(m.ReplaceInt32("s", 5), B_BAD_TYPE);
	EXPECT_EQ(m.ReplaceInt32("none", 5), B_NAME_NOT_FOUND);
	EXPECT_EQ(m.ReplaceString("s", BString("new, and much longer than before")), B_OK);
	EXPECT_EQ(m.GetInt32("n", 0), 1);
	int32 second = 0;
	m.FindInt32("n", 1, &second);
	EXPECT_EQ(second, 20);
	EXPECT_STREQ(m.GetString("s", ""), "new, and much longer than before");

	// Later items move down: removing item 0 from 1 and 20 leaves 20 at index 0, so the second
	// call with the same index removes that one.
	EXPECT_EQ(m.RemoveData("n", 0), B_OK);
	EXPECT_EQ(m.GetInt32("n", 0), 20);
	EXPECT_EQ(m.RemoveData("n", 0), B_OK);
	EXPECT_FALSE(m.HasInt32("n")); // the last item takes the name with it
	// With its last item gone, the name has no type any more and may now hold text, where adding
	// text to an int32 field is refused.
	EXPECT_EQ(m.AddString("n", "now text"), B_OK);
	EXPECT_EQ(m.RemoveName("n"), B_OK);
	EXPECT_EQ(m.RemoveName("n"), B_NAME_NOT_FOUND);
	// The field "s" is still there, so MakeEmpty below has something to clear.
	EXPECT_FALSE(m.IsEmpty());
	m.MakeEmpty();
	EXPECT_TRUE(m.IsEmpty());
	EXPECT_EQ(m.CountNames(B_ANY_TYPE), 0);
}

TEST(Message, CopiesAreDeepAndIndependent)
{
	BMessage inner('IN');
	inner.AddInt32("v", 1);
	BMessage original('ORIG');
	original.AddString("s", "one");
	original.AddMessage("inner", &inner);

	BMessage copy(original);
	// Text, code and nested message are all changed in the copy. Any storage shared between the
	// two would show up in the original.
	copy.ReplaceString("s", "two");
	copy.what = 'COPY';
	BMessage replacement('RPL');
	copy.ReplaceMessage("inner", &replacement);

	EXPECT_EQ(original.what, uint32('ORIG'));
	EXPECT_STREQ(original.GetString("s", ""), "one");
	BMessage back;
	ASSERT_EQ(original.FindMessage("inner", &back), B_OK);
	EXPECT_EQ(back.what, uint32('IN'));
	EXPECT_EQ(back.GetInt32("v", 0), 1);

	BMessage assigned;
	// Assignment must copy as deeply as the constructor does, so assigned gets the replaced nested
	// message too.
	assigned = copy;
	original = original; // self-assignment keeps everything
	EXPECT_STREQ(original.GetString("s", ""), "one");
	EXPECT_STREQ(assigned.GetString("s", ""), "two");
	ASSERT_EQ(assigned.FindMessage("inner", &back), B_OK);
	EXPECT_EQ(back.what, uint32('RPL'));

	// Finding a nested message into its own container is safe.
	ASSERT_EQ(original.FindMessage("inner", &original), B_OK);
	// The nested code is now the outer one: the result must be complete before the container's own
	// fields are overwritten.
	EXPECT_EQ(original.what, uint32('IN'));
}

TEST(Message, FoundTextStaysValidWhileOtherFieldsGrow)
{
	BMessage m;
	m.AddString("keep", "stable text");
	const char* text = NULL;
	ASSERT_EQ(m.FindString("keep", &text), B_OK);
	// Adds enough fields to make the storage grow. Each name comes from a temporary string that is
	// gone after the call, so the message has to keep its own copy, as the lookup of "field199"
	// confirms.
	for (int i = 0; i < 200; i++)
		m.AddInt32(("field" + std::to_string(i)).c_str(), i);
	// Fields move as the list grows, so find again rather than keep pointers
	// across changes; the value itself must survive.
	ASSERT_EQ(m.FindString("keep", &text), B_OK);
	EXPECT_STREQ(text, "stable text");
	EXPECT_EQ(m.GetInt32("field199", -1), 199);
}

TEST(Message, DropMarksTheMessageAndItsPoint)
{
	BMessage m('YLDM');
	m.AddString("dnd_message", "drag text");
	EXPECT_FALSE(m.WasDropped());
	BPrivate::SetMessageDropped(&m, BPoint(120, 45));
	EXPECT_TRUE(m.WasDropped());
	EXPECT_EQ(m.DropPoint(), BPoint(120, 45));
	BPoint found;
	// The drop point can also be read as an ordinary named field, and it agrees with DropPoint.
	ASSERT_EQ(m.FindPoint("_drop_point_", &found), B_OK);
	EXPECT_EQ(found, BPoint(120, 45));
	// Dropping again moves the point rather than adding a second one.
	BPrivate::SetMessageDropped(&m, BPoint(1, 2));
	int32 count = 0;
	m.GetInfo("_drop_point_", NULL, &count);
	EXPECT_EQ(count, 1);
	BMessage copy(m);
	EXPECT_TRUE(copy.WasDropped());
	EXPECT_EQ(copy.DropPoint(), BPoint(1, 2));
	// Emptying the message clears its dropped state along with its fields, so it can be reused as
	// if never dropped.
	m.MakeEmpty();
	EXPECT_FALSE(m.WasDropped());
}

TEST(Message, RawDataAndOddNames)
{
	// Zero bytes at the start and the end catch code that treats the data as text: measured as a
	// string it would have length 0 instead of 5.
	const char bytes[] = {0, 1, 2, '\xff', 0};
	BMessage m;
	// Names are plain byte strings here: spaces, quotes, a line break and bytes that are not valid
	// UTF-8 must each work as a separate key.
	const char* names[] = {"", "with space", "quote'\"$`", "line\nbreak", "\xff\xfe invalid"};
	for (const char* name : names)
		ASSERT_EQ(m.AddData(name, B_RAW_TYPE, bytes, sizeof bytes), B_OK) << name;
	for (const char* name : names) {
		const void* data = NULL;
		ssize_t size = 0;
		ASSERT_EQ(m.FindData(name, B_RAW_TYPE, &data, &size), B_OK) << name;
		ASSERT_EQ(size, ssize_t(sizeof bytes));
		EXPECT_EQ(memcmp(data, bytes, sizeof bytes), 0);
	}
	// A null pointer with a non-zero size, and a negative size, are both turned down before a
	// field is made of them.
	EXPECT_EQ(m.AddData("bad", B_RAW_TYPE, NULL, 4), B_BAD_VALUE);
	EXPECT_EQ(m.AddData("bad", B_RAW_TYPE, bytes, -1), B_BAD_VALUE);
}

} // namespace
