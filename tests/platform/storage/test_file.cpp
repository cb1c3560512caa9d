// BFile: open modes, sizes, reads, writes and positions on real files.
#include <Entry.h>
#include <File.h>

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>

using cantobox_test::ReadFile;
using cantobox_test::TempDir;
using cantobox_test::WriteFile;

TEST(File, WriteCreateEraseThenRead)
{
	TempDir dir;
	std::string path = dir.File("a.bin");
	// Longer than the new content on purpose: without B_ERASE_FILE the file would end up as
	// "helloontent that is longer".
	WriteFile(path, "old content that is longer");
	{
		// The inner scope closes the file before it is read back by other means.
		BFile out(path.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
		ASSERT_EQ(out.InitCheck(), B_OK);
		EXPECT_FALSE(out.IsReadable());
		EXPECT_TRUE(out.IsWritable());
		EXPECT_EQ(out.Write("hello", 5), 5);
		EXPECT_EQ(out.Position(), 5);
		EXPECT_LT(out.Read(nullptr, 0), 0) << "write-only file is not readable";
	}
	EXPECT_EQ(ReadFile(path), "hello");

	BFile in(path.c_str(), B_READ_ONLY);
	ASSERT_EQ(in.InitCheck(), B_OK);
	off_t size = -1;
	ASSERT_EQ(in.GetSize(&size), B_OK);
	EXPECT_EQ(size, 5);
	char buf[16];
	EXPECT_EQ(in.Read(buf, 3), 3);
	EXPECT_EQ(std::string(buf, 3), "hel");
	// Three of the five bytes are consumed, so a request for 16 gets the 2 left, and the next one
	// gets 0, which means end of file and not an error.
	EXPECT_EQ(in.Read(buf, sizeof buf), 2) << "short read at the end";
	EXPECT_EQ(in.Read(buf, sizeof buf), 0);
	EXPECT_EQ(in.Seek(1, SEEK_SET), 1);
	EXPECT_EQ(in.Read(buf, 2), 2);
	EXPECT_EQ(std::string(buf, 2), "el");
	// One before the end of five bytes is position 4.
	EXPECT_EQ(in.Seek(-1, SEEK_END), 4);
	EXPECT_LT(in.Write("x", 1), 0) << "read-only file is not writable";
}

TEST(File, OpenFailures)
{
	TempDir dir;
	BFile missing(dir.File("none").c_str(), B_READ_ONLY);
	EXPECT_EQ(missing.InitCheck(), B_ENTRY_NOT_FOUND);
	EXPECT_LT(missing.Read(nullptr, 0), 0);
	off_t size;
	EXPECT_NE(missing.GetSize(&size), B_OK);

	BFile directory(dir.Path().c_str(), B_READ_ONLY);
	EXPECT_EQ(directory.InitCheck(), B_IS_A_DIRECTORY);

	WriteFile(dir.File("exists"), "x");
	BFile exclusive(dir.File("exists").c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS);
	EXPECT_EQ(exclusive.InitCheck(), B_FILE_EXISTS);
	// The refused open must not have truncated or changed the existing file.
	EXPECT_EQ(ReadFile(dir.File("exists")), "x");

	BFile none;
	EXPECT_EQ(none.InitCheck(), B_NO_INIT);
	BFile empty("", B_READ_ONLY);
	EXPECT_EQ(empty.InitCheck(), B_BAD_VALUE);
}

TEST(File, ReadWriteByRefAndOddName)
{
	TempDir dir;
	// Quotes, a backquote, a newline and a byte that is not valid UTF-8: the name must reach the
	// file system byte for byte.
	entry_ref ref(dir.Path().c_str(), "q\"$`x\nname\xff.bin");
	BFile f(&ref, B_READ_WRITE | B_CREATE_FILE);
	ASSERT_EQ(f.InitCheck(), B_OK);
	// Filled with i * 7 cut to a byte, which runs through all 256 values, zero included, before
	// repeating.
	std::string data(100000, '\0');
	for (size_t i = 0; i < data.size(); i++)
		data[i] = static_cast<char>(i * 7);
	size_t done = 0;
	while (done < data.size()) {
		// Write may take fewer bytes than asked, so the loop goes on from where it stopped.
		ssize_t n = f.Write(data.data() + done, data.size() - done);
		ASSERT_GT(n, 0);
		done += n;
	}
	EXPECT_EQ(f.WriteAt(0, "Z", 1), 1);
	char c;
	EXPECT_EQ(f.ReadAt(0, &c, 1), 1);
	EXPECT_EQ(c, 'Z');
	// Mirrors the WriteAt above, so that data again equals the expected file.
	data[0] = 'Z';
	f.Unset();
	EXPECT_EQ(f.InitCheck(), B_NO_INIT);
	EXPECT_EQ(ReadFile(ref.path()), data);

	BEntry entry(ref.path());
	BFile again(&entry, B_READ_ONLY);
	off_t size = 0;
	ASSERT_EQ(again.GetSize(&size), B_OK);
	EXPECT_EQ(size, static_cast<off_t>(data.size()));
}
