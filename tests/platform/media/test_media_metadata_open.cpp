// A media file opened for its tags reports what a fully opened one does:
// the same tags, tracks, lengths and formats, over the real-world collection
// and over generated files, some of them named for another format.
#include <MediaFile.h>
#include <MediaTrack.h>
#include <Message.h>

#include "audio_fixtures.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

using namespace cantobox_test;

namespace {

// Everything a file reports, as text. With tagsFirst the tags are asked
// before anything that needs the streams analysed.
std::string Report(const std::string& path, int32 flags, bool tagsFirst)
{
	BMediaFile file(path.c_str(), flags);
	std::ostringstream out;
	std::string tags;
	// Writes to tags and not to out, so the report has the same layout whichever order the calls
	// come in.
	auto readTags = [&] {
		BMessage data;
		status_t status = file.GetMetaData(&data);
		std::ostringstream text;
		text << "tags " << status;
		char* name;
		type_code type;
		// Stops at the first index without a string entry. The order of the entries goes into the
		// text too, so the same tags listed in another order make the reports differ.
		for (int32 i = 0; data.GetInfo(B_STRING_TYPE, i, &name, &type) == B_OK; i++) {
			BString value;
			data.FindString(name, &value);
			text << " [" << name << "=" << value.String() << "]";
		}
		tags = text.str();
	};
	if (tagsFirst)
		readTags();
	int32 tracks = file.CountTracks();
	out << "init " << file.InitCheck() << " tracks " << tracks;
	for (int32 i = 0; i < tracks; i++) {
		BMediaTrack* track = file.TrackAt(i);
		// A missing track is written into the text and not failed here, so both opens have to
		// agree on it.
		if (track == nullptr) {
			out << " (no track)";
			continue;
		}
		media_format format;
		status_t status = track->DecodedFormat(&format);
		const media_raw_audio_format& raw = format.u.raw_audio;
		out << " | " << track->InitCheck() << " " << track->Duration() << " us, " << status << " "
		    << raw.format << " " << raw.channel_count << " " << raw.frame_rate;
	}
	if (!tagsFirst)
		readTags();
	return out.str() + "\n" + tags;
}

void ExpectSameReports(const std::vector<std::string>& paths)
{
	for (const std::string& path : paths) {
		// Each report opens the file anew. A file that cannot be opened passes as long as both
		// opens give the same text for it.
		std::string full = Report(path, 0, false);
		std::string fast = Report(path, B_MEDIA_FILE_METADATA_ONLY, true);
		EXPECT_EQ(fast, full) << path;
	}
}

// The test of skip keeps substr from throwing when skip lies past the end; a count that runs past
// the end just stops there. The prefix goes on after the cut, so count does not include it.
void CopyBytes(const std::string& from, const std::string& to, size_t skip = 0,
               size_t count = std::string::npos, const std::string& prefix = "")
{
	std::string data = ReadFile(from);
	data = skip < data.size() ? data.substr(skip, count) : "";
	WriteFile(to, prefix + data);
}

} // namespace

TEST(MediaMetadataOpen, RealWorldFilesReportTheSame)
{
	CANTOBOX_NEED_REAL_WORLD("");
	std::string dir = RealWorldDataDir();
	std::vector<std::string> paths;
	DIR* listing = opendir(dir.c_str());
	ASSERT_NE(listing, nullptr) << dir;
	while (struct dirent* entry = readdir(listing)) {
		std::string name = entry->d_name;
		if (name != "." && name != ".." && name != "README.md")
			paths.push_back(dir + "/" + name);
	}
	closedir(listing);
	// readdir gives the names in no set order.
	std::sort(paths.begin(), paths.end());
	// A nearly empty directory would otherwise pass with hardly anything compared.
	ASSERT_GT(paths.size(), 10u);
	ExpectSameReports(paths);
}

TEST(MediaMetadataOpen, GeneratedAndMisnamedFilesReportTheSame)
{
	TempDir dir;
	SineParams params;
	params.seconds = 1.5;
	params.tags = {{"title", "Sine \"one\""}, {"artist", "Gen"}, {"album", "Set"}};
	std::vector<std::string> made;
	for (const char* name : {"a.mp3", "a.ogg", "a.flac", "a.wav", "a.m4a", "a.opus"}) {
		std::string error;
		ASSERT_TRUE(MakeSine(dir.File(name), params, &error)) << name << ": " << error;
		made.push_back(dir.File(name));
	}
	SineParams mono = params;
	mono.channels = 1;
	mono.rate = 22050;
	mono.tags["track"] = "4/9";
	ASSERT_TRUE(MakeSine(dir.File("mono.mp3"), mono));
	ASSERT_TRUE(MakeSine(dir.File("mono.wav"), mono));
	// From here on paths grows by odd files, while made keeps the well-named ones that the last
	// loop expects to open with their tags.
	std::vector<std::string> paths = made;
	paths.push_back(dir.File("mono.mp3"));
	paths.push_back(dir.File("mono.wav"));

	// One format under another's name.
	const struct {
		const char* from;
		const char* to;
	} misnamed[] = {{"a.ogg", "ogg.mp3"},  {"a.flac", "flac.wav"}, {"a.wav", "wav.mp3"},
	                {"a.mp3", "mp3.ogg"},  {"a.m4a", "m4a.flac"},  {"a.mp3", "mp3.m4a"},
	                {"a.opus", "opus.ape"}};
	for (const auto& copy : misnamed) {
		CopyBytes(dir.File(copy.from), dir.File(copy.to));
		paths.push_back(dir.File(copy.to));
	}
	// An ID3v2 tag in front of a FLAC stream; an MP3 cut after its first
	// frames; its ID3 tag alone; empty and random files.
	std::string mp3 = ReadFile(dir.File("a.mp3"));
	ASSERT_EQ(mp3.compare(0, 3, "ID3"), 0);
	// The size sits in bytes 6 to 9, seven bits each, highest first, and leaves out the ten header
	// bytes. Bytes 0, 0, 2, 1 give 2 * 128 + 1 = 257, so the tag takes 267. The mask also undoes
	// the sign extension of a negative char.
	size_t tagBytes = 10 + ((mp3[6] & 0x7f) << 21 | (mp3[7] & 0x7f) << 14 | (mp3[8] & 0x7f) << 7 |
	                        (mp3[9] & 0x7f));
	CopyBytes(dir.File("a.flac"), dir.File("id3.flac"), 0, std::string::npos,
	          mp3.substr(0, tagBytes));
	CopyBytes(dir.File("a.mp3"), dir.File("cut.mp3"), 0, tagBytes + 1200);
	CopyBytes(dir.File("a.mp3"), dir.File("tagonly.mp3"), 0, tagBytes);
	// In the usual WAV layout 30 bytes end inside the fmt chunk, so the description of the samples
	// is incomplete.
	CopyBytes(dir.File("a.wav"), dir.File("cut.wav"), 0, 30);
	WriteFile(dir.File("empty.mp3"), "");
	std::string noise;
	unsigned state = 12345;
	for (int i = 0; i < 20000; i++) {
		// A fixed seed and unsigned wraparound give the same bytes on each run. The shift skips
		// the lowest bits, which repeat after short periods in such a generator.
		state = state * 1103515245u + 12345u;
		noise += static_cast<char>(state >> 16);
	}
	WriteFile(dir.File("noise.mp3"), noise);
	WriteFile(dir.File("noise.flac"), "fLaC" + noise);
	for (const char* name :
	     {"id3.flac", "cut.mp3", "tagonly.mp3", "cut.wav", "empty.mp3", "noise.mp3", "noise.flac"})
		paths.push_back(dir.File(name));
	ExpectSameReports(paths);

	// The made files are read, with their tags, by the quick open too.
	for (const std::string& path : made) {
		// Equal reports could also come from two opens that fail alike, so the results themselves
		// are checked here.
		BMediaFile file(path.c_str(), B_MEDIA_FILE_METADATA_ONLY);
		BMessage data;
		ASSERT_EQ(file.GetMetaData(&data), B_OK) << path;
		EXPECT_STREQ(data.GetString("title", ""), "Sine \"one\"") << path;
		EXPECT_EQ(file.CountTracks(), 1) << path;
	}
}
