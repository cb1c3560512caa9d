// The skin file parser, images with their grey twins, and the default skin.
#include "jbx_globals.h"
#include "jbx_gui_skin.h"
#include "jbx_utils_options.h"

#include <Bitmap.h>
#include <PNGWriter.h>

#include "test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>

using namespace cantobox_test;

namespace {

// A temporary home with a settings store whose ShareDir is a temporary
// share directory holding skins/default/.
class SkinTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fOptions.reset(new JBXOptions("/opt/cantobox/cantobox"));
		// The slash at the end is needed because the skin path is appended directly to ShareDir.
		fOptions->SetStrValue("ShareDir", YString(fShare.Path().c_str()) << "/");
		RunCommand({"mkdir", "-p", SkinDir()});
	}
	void TearDown() override
	{
		// The skin goes before the options it was loaded with, and the global pointer is left null
		// once the store is gone.
		fSkin.reset();
		fOptions.reset();
		_opt = nullptr;
	}

	std::string SkinDir() const { return fShare.Path() + "/skins/default"; }
	void WriteSkin(const std::string& text) { WriteFile(SkinDir() + "/skin.txt", text); }

	// Loads the skin and returns what it printed.
	std::string LoadSkin()
	{
		testing::internal::CaptureStdout();
		// The constructor does the whole load, so its output falls between the two capture calls.
		// The old skin is deleted only after the new one is built; pointers got earlier from Int,
		// Color or Image belong to the old one.
		fSkin.reset(new JBXSkin);
		return testing::internal::GetCapturedStdout();
	}

	// A 2 x 1 image: (10, 20, 30, alpha) and (200, 100, 50, 255), red green
	// blue, or with blue the first pixel's blue.
	void WriteImage(const std::string& file, bool alpha, uint8 blue = 30)
	{
		BBitmap b(BRect(0, 0, 1, 0), alpha ? B_RGBA32 : B_RGB32);
		// The bytes of a pixel lie in the order blue, green, red, alpha, and the 8 bytes fill both
		// pixels.
		const uint8 pixels[8] = {blue, 20, 10, 128, 50, 100, 200, 255};
		memcpy(b.Bits(), pixels, 8);
		// A failed ASSERT leaves only this helper, and the calling test goes on.
		ASSERT_EQ(write_png_file((SkinDir() + "/" + file).c_str(), &b), B_OK);
	}

	const int32* Int(const char* name)
	{
		auto found = fSkin->ints.find(name);
		return found == fSkin->ints.end() ? nullptr : found->second;
	}
	const rgb_color* Color(const char* name)
	{
		auto found = fSkin->colors.find(name);
		return found == fSkin->colors.end() ? nullptr : found->second;
	}
	bool HasImage(const char* name) { return fSkin->images.count(name) != 0; }
	// Null has two meanings here: the name is unknown, or it is stored without a picture. HasImage
	// tells them apart. It also comes first because indexing the map with an unknown name would
	// add it.
	BBitmap* Image(const char* name) { return HasImage(name) ? fSkin->images[name] : nullptr; }

	// Members are destroyed in reverse order, so the directories outlast the options and the skin.
	TempHome fHome;
	TempDir fShare;
	std::unique_ptr<JBXOptions> fOptions;
	std::unique_ptr<JBXSkin> fSkin;
};

// The parser skips three lines before the first entry, so each text built on this header has its
// entries from line four on.
const char* kHeader = "# skin\n# header line two\n# three\n";

TEST_F(SkinTest, LoadReportsThePathAndSetsTheGlobal)
{
	WriteSkin(std::string(kHeader) + "INT player_width 300\n");
	std::string out = LoadSkin();
	EXPECT_EQ(out, "load_skin: " + SkinDir() + "/skin.txt\n");
	EXPECT_EQ(_skin, fSkin.get());
	EXPECT_EQ(fSkin->name, YString("default"));
	ASSERT_NE(Int("player_width"), nullptr);
	EXPECT_EQ(*Int("player_width"), 300);
}

TEST_F(SkinTest, MissingFileLeavesTheSkinEmpty)
{
	std::string out = LoadSkin();
	EXPECT_EQ(out,
	          "load_skin: " + SkinDir() + "/skin.txt\nERROR: skin.txt file not found: default\n");
	EXPECT_TRUE(fSkin->images.empty());
	EXPECT_TRUE(fSkin->ints.empty());
	EXPECT_TRUE(fSkin->colors.empty());

	// A FIFO in its place is not waited on.
	ASSERT_EQ(mkfifo((SkinDir() + "/skin.txt").c_str(), 0600), 0);
	// Opening a FIFO for reading normally blocks until a writer comes, so it is part of the check
	// that the load returns at all.
	out = LoadSkin();
	EXPECT_NE(out.find("ERROR: skin.txt file not found: default"), std::string::npos);
}

TEST_F(SkinTest, HeaderLinesAndShortFiles)
{
	// The three header lines are skipped whatever they hold.
	WriteSkin("INT a 1\nINT b 2\nINT c 3\n");
	LoadSkin();
	EXPECT_TRUE(fSkin->ints.empty());
	// The same three lines are skipped again; only the fourth counts, which shows that the skip
	// goes by number and not by content.
	WriteSkin("INT a 1\nINT b 2\nINT c 3\nINT d 4\n");
	LoadSkin();
	EXPECT_EQ(fSkin->ints.size(), 1u);
	EXPECT_NE(Int("d"), nullptr);
}

TEST_F(SkinTest, OnlyTheFirstEntryLineIsTrimmed)
{
	// The first entry may have blanks on both sides. From the second on, a blank before the prefix
	// means that the line matches no prefix and is ignored; "fourth" shows that reading goes on
	// after such lines.
	WriteSkin(std::string(kHeader) +
	          " \t INT first 1 \t\n  INT second 2\n\tINT third 3\nINT fourth 4\n");
	LoadSkin();
	ASSERT_NE(Int("first"), nullptr);
	EXPECT_EQ(*Int("first"), 1);
	EXPECT_EQ(Int("second"), nullptr);
	EXPECT_EQ(Int("third"), nullptr);
	EXPECT_NE(Int("fourth"), nullptr);
}

TEST_F(SkinTest, NamesEndAtTheFirstSpaceElseAtATab)
{
	WriteImage("play.png", true);
	WriteSkin(std::string(kHeader) + "IMG player_play\tplay.png\n" // tab only: split there
	          + "IMG tabbed\tplay.png  more\n"                     // a space further on wins
	          + "INT  8\n"                        // separator right after the prefix
	          + "INT lonely\n"                    // no separator
	          + "int lower 5\n"                   // prefixes are upper case
	          + "INT\tx 5\n"                      // prefix needs its space
	          + "COLOR   spaced    ff0000   \n"); // blanks around name and value
	LoadSkin();
	EXPECT_NE(Image("player_play"), nullptr);
	EXPECT_NE(Image("player_play_gray"), nullptr);
	// Name "tabbed\tplay.png", file "more" (which does not exist).
	EXPECT_FALSE(HasImage("tabbed"));
	EXPECT_FALSE(HasImage("tabbed\tplay.png"));
	// The text after << is evaluated only when the check fails, so begin() is not dereferenced on
	// an empty map.
	EXPECT_TRUE(fSkin->ints.empty()) << fSkin->ints.begin()->first.String();
	EXPECT_EQ(Color("spaced"), nullptr); // "COLOR " then a space: empty name
	// The same line with a file that exists: now the image is stored, and its name contains the
	// tab. The second blank before the file name is skipped.
	WriteSkin(std::string(kHeader) + "IMG tabbed\tplay.png  play.png\n");
	LoadSkin();
	EXPECT_NE(Image("tabbed\tplay.png"), nullptr);
}

TEST_F(SkinTest, ColoursAreSixHexDigits)
{
	// ff8000 splits into ff, 80 and 00, which are 255, 128 and 0. Five or more digits are not
	// needed to be wrong: three and seven are both refused, and upper and lower case both work.
	WriteSkin(std::string(kHeader) + "COLOR orange ff8000\nCOLOR upper 0A0B0C\nCOLOR short f80\n" +
	          "COLOR long ff80001\nCOLOR odd GG0000\n");
	LoadSkin();
	ASSERT_NE(Color("orange"), nullptr);
	EXPECT_EQ(Color("orange")->red, 255);
	EXPECT_EQ(Color("orange")->green, 128);
	EXPECT_EQ(Color("orange")->blue, 0);
	ASSERT_NE(Color("upper"), nullptr);
	EXPECT_EQ(*Color("upper"), make_color(10, 11, 12, 255));
	EXPECT_EQ(Color("short"), nullptr);
	EXPECT_EQ(Color("long"), nullptr);
	// Digits outside 0-F are not rejected: G counts 16, so 16 * 16 + 16.
	ASSERT_NE(Color("odd"), nullptr);
	// 272 does not fit into 8 bits, so 272 - 256 = 16 is stored.
	EXPECT_EQ(Color("odd")->red, uint8(272));

	// The function subtracts 55 from any character that is not a decimal digit: 'A' is 65 and
	// gives 10, 'a' is 97 and gives 42. Lower case therefore has to be changed before it gets
	// here, or ff would not read as 255.
	struct Digit {
		char c;
		int value;
	} digits[] = {{'0', 0}, {'9', 9}, {'A', 10}, {'F', 15}, {'G', 16}, {'a', 42}, {' ', -23}};
	for (const Digit& d : digits)
		EXPECT_EQ(fSkin->html_to_int(d.c), d.value) << d.c;
}

TEST_F(SkinTest, NumbersReadLikeDecimalConversion)
{
	// Reading stops at the first character that is no digit, so 4px gives 4 and abc gives 0. A
	// number too large ends at the highest int32, and a repeated name keeps its last value.
	WriteSkin(std::string(kHeader) + "INT px 4px\nINT neg -12\nINT plus +7\nINT word abc\n" +
	          "INT big 99999999999\nINT same 1\nINT same 2\n");
	LoadSkin();
	struct Case {
		const char* name;
		int32 value;
	} cases[] = {{"px", 4},   {"neg", -12},       {"plus", 7},
	             {"word", 0}, {"big", INT32_MAX}, {"same", 2}};
	for (const Case& k : cases) {
		ASSERT_NE(Int(k.name), nullptr) << k.name;
		EXPECT_EQ(*Int(k.name), k.value) << k.name;
	}
}

TEST_F(SkinTest, ImagesAndTheirGreyTwins)
{
	WriteImage("alpha.png", true);
	WriteImage("plain.png", false);
	WriteFile(SkinDir() + "/broken.png", "not a picture");
	WriteSkin(std::string(kHeader) + "IMG a alpha.png\nIMG p plain.png\nIMG gone nothing.png\n" +
	          "IMG broken broken.png\n");
	LoadSkin();
	BBitmap* a = Image("a");
	BBitmap* gray = Image("a_gray");
	ASSERT_NE(a, nullptr);
	ASSERT_NE(gray, nullptr);
	EXPECT_EQ(a->ColorSpace(), B_RGBA32);
	EXPECT_EQ(gray->ColorSpace(), B_RGBA32);
	EXPECT_EQ(gray->Bounds(), a->Bounds());
	const uint8* g = static_cast<const uint8*>(gray->Bits());
	// floor(33 * 30 / 100) + floor(33 * 20 / 100) + floor(33 * 10 / 100) = 9 + 6 + 3
	EXPECT_EQ(g[0], 18);
	EXPECT_EQ(g[1], 18);
	EXPECT_EQ(g[2], 18);
	// Alpha is copied and not mixed in, so the twin has the same transparent parts.
	EXPECT_EQ(g[3], 128);
	// 16 + 33 + 66
	EXPECT_EQ(g[4], 115);
	EXPECT_EQ(g[7], 255);
	// The original keeps its colours.
	EXPECT_EQ(static_cast<const uint8*>(a->Bits())[0], 30);

	ASSERT_NE(Image("p"), nullptr);
	EXPECT_EQ(Image("p")->ColorSpace(), B_RGB32);
	// Only images with an alpha channel get a twin, so a caller can't count on one for each name.
	EXPECT_FALSE(HasImage("p_gray"));
	EXPECT_FALSE(HasImage("gone"));
	// A missing file leaves no entry, but a file that can't be decoded leaves its name with a null
	// picture. Finding a name is therefore not enough; the pointer has to be checked too.
	EXPECT_TRUE(HasImage("broken"));
	EXPECT_EQ(Image("broken"), nullptr);
	EXPECT_FALSE(HasImage("broken_gray"));
}

TEST_F(SkinTest, AReplacedImageTakesItsGreyTwinAlong)
{
	WriteImage("first.png", true);       // grey 18 in the first pixel
	WriteImage("second.png", true, 200); // 66 + 6 + 3
	WriteImage("plain.png", false);
	WriteFile(SkinDir() + "/broken.png", "not a picture");
	// For "own" the first line makes a twin with grey 18, the second puts the plain image in its
	// place, and the third makes a new twin with 66 + 6 + 3 = 75.
	WriteSkin(std::string(kHeader) +
	          "IMG again first.png\nIMG again second.png\n" // a new twin
	          "IMG flat first.png\nIMG flat plain.png\n"    // no twin any more
	          "IMG bad first.png\nIMG bad broken.png\n"     // no twin any more
	          "IMG kept first.png\nIMG kept missing.png\n"  // nothing replaced
	          "IMG own first.png\nIMG own_gray plain.png\nIMG own second.png\n");
	LoadSkin();
	ASSERT_NE(Image("again_gray"), nullptr);
	EXPECT_EQ(static_cast<const uint8*>(Image("again_gray")->Bits())[0], 75);
	EXPECT_EQ(static_cast<const uint8*>(Image("again")->Bits())[0], 200);

	ASSERT_NE(Image("flat"), nullptr);
	EXPECT_EQ(Image("flat")->ColorSpace(), B_RGB32);
	// A twin left over here would be the grey form of first.png beside a different picture.
	EXPECT_FALSE(HasImage("flat_gray"));
	EXPECT_TRUE(HasImage("bad"));
	EXPECT_FALSE(HasImage("bad_gray"));

	// A missing file must change nothing: the image and its twin both stay, here with the 18 of
	// first.png.
	ASSERT_NE(Image("kept_gray"), nullptr);
	EXPECT_EQ(static_cast<const uint8*>(Image("kept_gray")->Bits())[0], 18);

	// A line of its own replaces a twin, and a later image of the base
	// name makes a new twin again.
	ASSERT_NE(Image("own_gray"), nullptr);
	EXPECT_EQ(Image("own_gray")->ColorSpace(), B_RGBA32);
	EXPECT_EQ(static_cast<const uint8*>(Image("own_gray")->Bits())[0], 75);
}

TEST_F(SkinTest, CarriageReturnsStayInTheValues)
{
	WriteImage("play.png", true);
	// The carriage return becomes part of the value. The file name then matches no file, and the
	// colour has seven characters instead of six. The number still reads as 5, because reading
	// stops at the return.
	WriteSkin("a\r\nb\r\nc\r\nIMG play play.png\r\nINT n 5\r\nCOLOR c ff8000\r\n");
	LoadSkin();
	EXPECT_FALSE(HasImage("play"));
	ASSERT_NE(Int("n"), nullptr);
	EXPECT_EQ(*Int("n"), 5);
	EXPECT_EQ(Color("c"), nullptr);
}

TEST_F(SkinTest, LastLineWithoutLineFeedIsRead)
{
	WriteSkin(std::string(kHeader) + "INT first 1\nINT last 2");
	LoadSkin();
	ASSERT_NE(Int("last"), nullptr);
	EXPECT_EQ(*Int("last"), 2);
	// Here one line is both the first entry, which is trimmed, and the last one, which has no line
	// feed.
	WriteSkin(std::string(kHeader) + "INT only 3");
	LoadSkin();
	ASSERT_NE(Int("only"), nullptr);
}

// Every name the program looks up is in the default skin that ships with it.
TEST(DefaultSkin, HoldsEveryImageAndNumberTheProgramUses)
{
	TempHome home;
	JBXOptions options("/opt/cantobox/cantobox");
	// The skin comes from the source tree, so the test needs no installed copy.
	options.SetStrValue("ShareDir", CANTOBOX_SOURCE_DIR "/share/jbx/");
	testing::internal::CaptureStdout();
	JBXSkin skin;
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
	// A name that the program starts to look up has to be added here by hand, or its absence from
	// the skin goes unnoticed.
	const char* images[] = {
	    "player_prev",         "player_play",      "player_pause",      "player_stop",
	    "player_next",         "player_shuffle",   "player_repeat",     "tool_import",
	    "tool_options",        "tool_fullscreen",  "tool_nofullscreen", "location_library",
	    "location_cd",         "location_ipod",    "location_all",      "top_back",
	    "music_star",          "playlist_current", "playlist_next",     "playlist_played",
	    "playlist_alert",      "dnd_icon",         "status_logo_copy",  "status_logo_write",
	    "status_button_abort", "win_resize",       "warning_32",        "cantobox"};
	for (const char* name : images) {
		auto found = skin.images.find(name);
		ASSERT_NE(found, skin.images.end()) << name;
		ASSERT_NE(found->second, nullptr) << name;
		EXPECT_GE(found->second->PixelWidth(), 6) << name;
		if (found->second->ColorSpace() == B_RGBA32) {
			// Indexing adds a null entry for an unknown name, so a missing twin fails this check
			// instead of crashing.
			EXPECT_NE(skin.images[YString(name) << "_gray"], nullptr) << name;
		}
	}
	for (const char* name : {"player_width", "list_space", "player_space", "bottom_height"}) {
		auto found = skin.ints.find(name);
		ASSERT_NE(found, skin.ints.end()) << name;
		EXPECT_GT(*found->second, 0) << name;
	}
	// The options live on this function's stack, so the global must not keep pointing to them
	// after the return.
	_opt = nullptr;
}

} // namespace
