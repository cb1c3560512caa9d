// BNode attributes on Linux extended attributes, BNodeInfo types, and the
// entry, path and directory classes, on real files.
#include <Directory.h>
#include <Entry.h>
#include <Node.h>
#include <NodeInfo.h>
#include <Path.h>

#include "audio_fixtures.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <set>

using namespace cantobox_test;

// GTEST_SKIP returns from the enclosing function, so this belongs directly in a test body, before
// the first attribute is written. The caller supplies the closing semicolon.
#define REQUIRE_XATTRS(dir)                                                                        \
	if (!UserXattrsWork((dir).Path()))                                                             \
	GTEST_SKIP() << "the temporary file system (" << (dir).Path()                                  \
	             << ") has no user extended attributes: attribute case skipped"

TEST(NodeAttr, TypedValuesShowPlainInGetfattr)
{
	TempDir dir;
	REQUIRE_XATTRS(dir);
	std::string path = dir.File("song.mp3");
	WriteFile(path, "data");
	BNode node(path.c_str());
	ASSERT_EQ(node.InitCheck(), B_OK);

	const char artist[] = "Motörhead \"live\"";
	// sizeof counts the terminating zero, so it is stored with the string and included in the
	// count returned.
	EXPECT_EQ(node.WriteAttr("Audio:Artist", B_STRING_TYPE, 0, artist, sizeof artist),
	          static_cast<ssize_t>(sizeof artist));
	int32 track = 7;
	EXPECT_EQ(node.WriteAttr("Audio:Track", B_INT32_TYPE, 0, &track, 4), 4);

	EXPECT_EQ(GetFattr(path, "user.Audio:Artist"), "Motörhead \\\"live\\\"");
	// The bytes are stored in host order, so 7 reads 07 00 00 00 on a little-endian machine.
	EXPECT_EQ(GetFattr(path, "user.Audio:Track", "hex"), "0x07000000") << "little-endian int32";

	char buf[64];
	EXPECT_EQ(node.ReadAttr("Audio:Artist", B_STRING_TYPE, 0, buf, sizeof buf),
	          static_cast<ssize_t>(sizeof artist));
	EXPECT_STREQ(buf, artist);
	// The type asked for must match the type stored: a mismatch is refused, even with a buffer
	// that is large enough.
	EXPECT_EQ(node.ReadAttr("Audio:Artist", B_INT32_TYPE, 0, buf, sizeof buf), B_BAD_TYPE);
	EXPECT_EQ(node.ReadAttr("Audio:Track", B_STRING_TYPE, 0, buf, sizeof buf), B_BAD_TYPE);
	int32 back = 0;
	EXPECT_EQ(node.ReadAttr("Audio:Track", B_INT32_TYPE, 0, &back, 4), 4);
	EXPECT_EQ(back, 7);
	EXPECT_EQ(node.ReadAttr("Audio:Missing", B_STRING_TYPE, 0, buf, sizeof buf), B_ENTRY_NOT_FOUND);
	// Partial reads: at most the buffer, from an offset.
	EXPECT_EQ(node.ReadAttr("Audio:Artist", B_STRING_TYPE, 0, buf, 3), 3);
	EXPECT_EQ(std::string(buf, 3), "Mot");
	// B_ANY_TYPE reads the value whatever type was stored with it.
	EXPECT_EQ(node.ReadAttr("Audio:Artist", B_ANY_TYPE, 1, buf, 2), 2);
	EXPECT_EQ(std::string(buf, 2), "ot");

	attr_info info;
	ASSERT_EQ(node.GetAttrInfo("Audio:Track", &info), B_OK);
	EXPECT_EQ(info.type, static_cast<uint32>(B_INT32_TYPE));
	EXPECT_EQ(info.size, 4);

	std::set<std::string> names;
	char name[B_ATTR_NAME_LENGTH];
	while (node.GetNextAttrName(name) == B_OK)
		names.insert(name);
	// Names come without the "user." prefix, and the separate "user.type." records that hold the
	// types are not listed as attributes.
	EXPECT_EQ(names, (std::set<std::string>{"Audio:Artist", "Audio:Track"}));

	EXPECT_EQ(node.RemoveAttr("Audio:Track"), B_OK);
	EXPECT_EQ(node.ReadAttr("Audio:Track", B_INT32_TYPE, 0, &back, 4), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(node.RemoveAttr("Audio:Track"), B_ENTRY_NOT_FOUND);
	// Removing an attribute must take its type record along, or a later untyped value of the same
	// name would seem to have a type.
	EXPECT_EQ(GetFattr(path, "user.type.Audio:Track"), "");
}

TEST(NodeAttr, UntypedValuesFromSetfattr)
{
	TempDir dir;
	REQUIRE_XATTRS(dir);
	std::string path = dir.File("x.ogg");
	WriteFile(path, "data");
	ASSERT_EQ(SetFattr(path, "user.Audio:Title", "Plain"), 0);
	// setfattr takes a 0x value as hex, so this stores the four bytes 0c 00 00 00, a little-endian
	// 12.
	ASSERT_EQ(SetFattr(path, "user.Audio:Track", "0x0c000000"), 0);
	ASSERT_EQ(SetFattr(path, "user.Audio:Short", "7"), 0);
	BNode node(path.c_str());
	char buf[32] = {};
	// The value was stored without a terminating zero and none is counted: "Plain" gives 5.
	EXPECT_EQ(node.ReadAttr("Audio:Title", B_STRING_TYPE, 0, buf, sizeof buf), 5);
	EXPECT_EQ(std::string(buf, 5), "Plain");
	int32 track = 0;
	EXPECT_EQ(node.ReadAttr("Audio:Track", B_INT32_TYPE, 0, &track, 4), 4);
	EXPECT_EQ(track, 12);
	// With no type recorded, the size decides: four bytes pass as an int32 above, the single
	// character "7" does not.
	EXPECT_EQ(node.ReadAttr("Audio:Short", B_INT32_TYPE, 0, &track, 4), B_BAD_TYPE)
	    << "a one-byte untyped value is no int32";
	attr_info info;
	ASSERT_EQ(node.GetAttrInfo("Audio:Title", &info), B_OK);
	// An attribute without a type record is reported as raw data, although reading it as a string
	// was accepted.
	EXPECT_EQ(info.type, static_cast<uint32>(B_RAW_TYPE));
}

TEST(NodeAttr, LargeValuesAndOffsets)
{
	TempDir dir;
	REQUIRE_XATTRS(dir);
	std::string path = dir.File("big");
	WriteFile(path, "");
	BNode node(path.c_str());
	std::string big(4000, 'b');
	// 4000 characters and the terminating zero.
	EXPECT_EQ(node.WriteAttr("Big", B_STRING_TYPE, 0, big.c_str(), big.size() + 1), 4001);
	std::vector<char> buf(1024);
	EXPECT_EQ(node.ReadAttr("Big", B_STRING_TYPE, 0, buf.data(), buf.size()), 1024)
	    << "never more than the buffer";
	// Offset 4001 is the exact end of the value, so this appends and keeps what is there; the read
	// from the same offset then finds just these 4 bytes.
	EXPECT_EQ(node.WriteAttr("Big", B_STRING_TYPE, 4001, "tail", 4), 4);
	EXPECT_EQ(node.ReadAttr("Big", B_STRING_TYPE, 4001, buf.data(), buf.size()), 4);
	// Over the 65536 bytes Linux allows for one attribute value. The write must fail as a whole:
	// the read below finds no attribute, not a shortened one.
	std::string huge(70000, 'h');
	EXPECT_LT(node.WriteAttr("Huge", B_RAW_TYPE, 0, huge.data(), huge.size()), 0);
	EXPECT_EQ(node.ReadAttr("Huge", B_RAW_TYPE, 0, buf.data(), buf.size()), B_ENTRY_NOT_FOUND);
}

TEST(NodeAttr, BadNodes)
{
	TempDir dir;
	BNode missing(dir.File("none").c_str());
	EXPECT_EQ(missing.InitCheck(), B_ENTRY_NOT_FOUND);
	char buf[8];
	EXPECT_LT(missing.ReadAttr("Audio:Artist", B_STRING_TYPE, 0, buf, sizeof buf), 0);
	EXPECT_LT(missing.WriteAttr("Audio:Artist", B_STRING_TYPE, 0, "x", 2), 0);
	BNode none;
	EXPECT_EQ(none.InitCheck(), B_NO_INIT);
	// A node that was never set has to refuse reads with an error, just like one whose file is
	// missing.
	EXPECT_LT(none.ReadAttr("a", B_STRING_TYPE, 0, buf, sizeof buf), 0);
	BNode empty("");
	EXPECT_NE(empty.InitCheck(), B_OK);
}

TEST(NodeInfo, TypeFromAttributeElseContent)
{
	TempDir dir;
	std::string wav = dir.File("a.wav"), mp3 = dir.File("a.mp3"), ogg = dir.File("a.ogg"),
	            m4a = dir.File("a.m4a");
	SineParams params;
	// Half a second is enough, as the files only need real content of each format for the type to
	// be recognised.
	params.seconds = 0.5;
	std::string error;
	ASSERT_TRUE(MakeSine(wav, params, &error)) << error;
	ASSERT_TRUE(MakeSine(mp3, params, &error)) << error;
	ASSERT_TRUE(MakeSine(ogg, params, &error)) << error;
	ASSERT_TRUE(MakeSine(m4a, params, &error)) << error;
	WriteFile(dir.File("empty"), "");
	WriteFile(dir.File("text"), "just some words\n");
	mkdir(dir.File("sub").c_str(), 0755);

	// An empty type means that GetType must fail: an empty file has no content to judge by.
	struct {
		std::string path;
		std::string type;
	} cases[] = {
	    {wav, "audio/x-wav"},
	    {mp3, "audio/x-mpeg"},
	    {ogg, "audio/x-vorbis"},
	    {m4a, "audio/x-aac"},
	    {dir.File("text"), "text/plain"},
	    {dir.File("empty"), ""},
	    {dir.File("sub"), "application/x-vnd.Be-directory"},
	};
	for (auto& c : cases) {
		BNode node(c.path.c_str());
		BNodeInfo info(&node);
		char type[1024] = {};
		status_t status = info.GetType(type);
		if (c.type.empty()) {
			EXPECT_NE(status, B_OK) << c.path << " gave " << type;
		} else {
			EXPECT_EQ(status, B_OK) << c.path;
			EXPECT_STREQ(type, c.type.c_str()) << c.path;
		}
	}

	// Checked only here so that the content cases above run on every file system. A plain return
	// keeps their results, where GTEST_SKIP would mark the whole test as skipped.
	if (!UserXattrsWork(dir.Path())) {
		std::printf("no user extended attributes in %s: mime_type cases skipped\n",
		            dir.Path().c_str());
		return;
	}
	// The file still holds plain text, so getting audio/x-wav shows that the attribute wins over
	// the content.
	ASSERT_EQ(SetFattr(dir.File("text"), "user.mime_type", "audio/x-wav"), 0);
	BNode node(dir.File("text").c_str());
	BNodeInfo info(&node);
	char type[1024];
	ASSERT_EQ(info.GetType(type), B_OK);
	EXPECT_STREQ(type, "audio/x-wav");
	ASSERT_EQ(info.SetType("audio/x-ape"), B_OK);
	// SetType replaces the value in the same attribute that was set from outside.
	EXPECT_EQ(GetFattr(dir.File("text"), "user.mime_type"), "audio/x-ape");
	ASSERT_EQ(info.GetType(type), B_OK);
	EXPECT_STREQ(type, "audio/x-ape");

	BNodeInfo unset;
	EXPECT_NE(unset.GetType(type), B_OK);
}

TEST(Entry, PathsLinksParentsAndNames)
{
	TempDir dir;
	WriteFile(dir.File("file"), "x");
	ASSERT_EQ(symlink("file", dir.File("link").c_str()), 0);
	ASSERT_EQ(symlink("nowhere", dir.File("dangling").c_str()), 0);
	// A link to itself can never be resolved.
	ASSERT_EQ(symlink("loop", dir.File("loop").c_str()), 0);

	// Without the second argument the entry is the link itself; with true, as below, it is the
	// target, and GetName gives the target's name.
	BEntry link(dir.File("link").c_str());
	ASSERT_EQ(link.InitCheck(), B_OK);
	EXPECT_TRUE(link.IsSymLink());
	EXPECT_FALSE(link.IsFile());
	BEntry followed(dir.File("link").c_str(), true);
	EXPECT_TRUE(followed.IsFile());
	char name[B_FILE_NAME_LENGTH];
	ASSERT_EQ(followed.GetName(name), B_OK);
	EXPECT_STREQ(name, "file");

	BEntry dangling(dir.File("dangling").c_str());
	// The link exists as an entry even though its target does not.
	EXPECT_TRUE(dangling.Exists());
	EXPECT_NE(BEntry(dir.File("loop").c_str(), true).InitCheck(), B_OK);

	// An entry may name a file that does not exist yet, as long as its directory does; with the
	// directory missing too, InitCheck fails.
	BEntry abstract(dir.File("not-yet").c_str());
	EXPECT_EQ(abstract.InitCheck(), B_OK);
	EXPECT_FALSE(abstract.Exists());
	EXPECT_NE(BEntry(dir.File("no/such/place").c_str()).InitCheck(), B_OK);

	// "sub" is never created, so the path has to be tidied as text; looking each part up on the
	// disk would fail.
	BEntry odd((dir.Path() + "/./sub/../file").c_str());
	BPath path;
	ASSERT_EQ(odd.GetPath(&path), B_OK);
	EXPECT_EQ(std::string(path.Path()), dir.File("file"));
	EXPECT_STREQ(path.Leaf(), "file");
	entry_ref ref;
	ASSERT_EQ(odd.GetRef(&ref), B_OK);
	EXPECT_EQ(std::string(ref.path()), dir.File("file"));
	EXPECT_STREQ(ref.name, "file");

	BEntry parent;
	ASSERT_EQ(odd.GetParent(&parent), B_OK);
	EXPECT_TRUE(parent.IsDirectory());
	EXPECT_EQ(std::string(parent.EntryPath()), dir.Path());
	BEntry root("/");
	// The root directory has nothing above it, so this must be an error and not the root again.
	EXPECT_NE(root.GetParent(&parent), B_OK);
	struct stat st;
	EXPECT_EQ(odd.GetStat(&st), B_OK);
	EXPECT_EQ(st.st_size, 1);

	BPath joined(dir.Path().c_str(), "a//b/../c");
	// The doubled slash collapses and "b/.." cancels out. None of these directories exist, so this
	// too is done on the text alone.
	EXPECT_EQ(std::string(joined.Path()), dir.Path() + "/a/c");
	BPath up;
	ASSERT_EQ(joined.GetParent(&up), B_OK);
	EXPECT_EQ(std::string(up.Path()), dir.Path() + "/a");
	EXPECT_EQ(BPath().Path(), nullptr);
}

TEST(Directory, ListsEntriesWithoutFollowing)
{
	TempDir dir;
	// The same kind of awkward name as a shell or a text conversion would spoil; it must come back
	// unchanged in the listing.
	std::string odd = "q\"$`\nname\xff";
	WriteFile(dir.File("a.mp3"), "");
	WriteFile(dir.File(odd), "");
	mkdir(dir.File("x.mp3").c_str(), 0755);
	ASSERT_EQ(symlink("loop", dir.File("loop").c_str()), 0);

	BDirectory d(dir.Path().c_str());
	ASSERT_EQ(d.InitCheck(), B_OK);
	// Two files, a directory and a link; "." and ".." are not counted.
	EXPECT_EQ(d.CountEntries(), 4);
	std::set<std::string> seen;
	BEntry entry;
	int guard = 0;
	// Asks for links to be followed, which fails for "loop": it must neither end the listing nor
	// go missing. The guard stops a listing that never ends.
	while (d.GetNextEntry(&entry, true) == B_OK && guard++ < 10) {
		char name[B_FILE_NAME_LENGTH];
		ASSERT_EQ(entry.GetName(name), B_OK);
		seen.insert(name);
		if (std::string(name) == "x.mp3") {
			EXPECT_TRUE(entry.IsDirectory());
		}
		if (std::string(name) == "loop") {
			EXPECT_TRUE(entry.IsSymLink()) << "an unfollowable link is listed as itself";
		}
	}
	EXPECT_EQ(seen, (std::set<std::string>{"a.mp3", odd, "x.mp3", "loop"}));
	EXPECT_EQ(d.GetNextEntry(&entry), B_ENTRY_NOT_FOUND);
	// A finished listing stays at its end until it is rewound; after that the first entry can be
	// fetched again.
	ASSERT_EQ(d.Rewind(), B_OK);
	entry_ref ref;
	EXPECT_EQ(d.GetNextRef(&ref), B_OK);
	EXPECT_TRUE(d.Contains("a.mp3"));
	EXPECT_FALSE(d.Contains("b.mp3"));

	EXPECT_EQ(BDirectory(dir.File("a.mp3").c_str()).InitCheck(), B_NOT_A_DIRECTORY);
	EXPECT_NE(BDirectory(dir.File("none").c_str()).InitCheck(), B_OK);
	BEntry self;
	ASSERT_EQ(d.GetEntry(&self), B_OK);
	EXPECT_EQ(std::string(self.EntryPath()), dir.Path());
}
