// Reading the data of 10,000 tagged MP3 and Ogg files with YMusicType, beside
// the I/O floor of reading each file's first 128 KiB; their demuxer's tags
// through BMediaFile opened fully and for the tags alone, beside TagLib; and
// decoding an MP3
// through BMediaTrack, beside FFmpeg's own decoding loop on the same file.
#include "jbx_ft_music.h"

#include <MediaFile.h>
#include <MediaTrack.h>
#include <Message.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <fileref.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Times tag reading and MP3 decoding, each against a plainer way of doing the same work on the
// same files. All benchmarks share one Corpus, which the first call of TheCorpus generates with
// the ffmpeg tool before that benchmark's timed loop starts. The tag benchmarks go through all the
// files in each iteration and report files per second. The two decoders instead count the sample
// frames of one long file and report how many seconds of audio they get through per second.
const int kFiles = 10000;

int Run(const std::string& command)
{
	// Both output streams are discarded so that the tools' messages do not mix with the benchmark
	// report.
	return std::system((command + " >/dev/null 2>&1").c_str());
}

// Reads in binary mode so the bytes stay exact; a file that cannot be opened yields an empty
// string.
std::string ReadAll(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream s;
	s << in.rdbuf();
	return s.str();
}

// The generated files, made once per run in a temporary directory.
struct Corpus {
	std::string dir;
	std::vector<std::string> files;
	std::string longMp3;
	double longSeconds = 60.0;

	Corpus()
	{
		char pattern[] = "/tmp/cantobox-bench-XXXXXX";
		const char* tmp = std::getenv("TMPDIR");
		std::string base = tmp != nullptr ? std::string(tmp) + "/cantobox-bench-XXXXXX" : pattern;
		// mkdtemp overwrites the X's in its argument, so the template needs a writable copy with
		// its own terminating zero. TMPDIR, when set, takes the place of /tmp.
		std::vector<char> buffer(base.begin(), base.end());
		buffer.push_back('\0');
		dir = mkdtemp(buffer.data());

		// A few real encodings, then copies of them with their own tags.
		const char* bases[] = {"b0.mp3", "b1.mp3", "b2.ogg", "b3.ogg"};
		// Paired with the names above by index, so b1.mp3 is encoded at 192k and b2.ogg at 112k.
		const char* rates[] = {"128k", "192k", "112k", "160k"};
		std::vector<std::string> data;
		for (int i = 0; i < 4; i++) {
			std::string path = dir + "/" + bases[i];
			// The tones are 330, 440, 550 and 660 Hz, so the four encodings hold different audio.
			Run("ffmpeg -nostdin -y -f lavfi -i sine=frequency=" + std::to_string(330 + 110 * i) +
			    ":duration=4 -ac 2 -b:a " + rates[i] + " -metadata title=Base " + path);
			data.push_back(ReadAll(path));
		}
		for (int i = 0; i < kFiles; i++) {
			// The remainder picks both the data and the extension, which have to agree: 0 and 1
			// are the MP3 bases, 2 and 3 the Ogg ones. File 5 is a copy of b1.mp3 named song5.mp3.
			int which = i % 4;
			std::string path = dir + "/song" + std::to_string(i) + (which < 2 ? ".mp3" : ".ogg");
			// The unnamed stream is closed at the end of this statement, so the copy is completely
			// written before the tag object opens it.
			std::ofstream(path, std::ios::binary) << data[which];
			YMusicType tag{YPath(path.c_str())};
			// The index keeps titles unique while the other fields repeat at different periods.
			// File 100 becomes "Title 100 (Mix 2)" by "Artist 3" on "Album 100", track 1. The
			// benchmarks' checks rely on title and artist being filled in for every file.
			tag.title =
			    ("Title " + std::to_string(i) + " (Mix " + std::to_string(i % 7) + ")").c_str();
			tag.version = "";
			tag.artist = ("Artist " + std::to_string(i % 97)).c_str();
			tag.album = ("Album " + std::to_string(i % 311)).c_str();
			tag.tracknum = 1 + i % 20;
			tag.WriteTagLib();
			files.push_back(path);
		}
		longMp3 = dir + "/long.mp3";
		Run("ffmpeg -nostdin -y -f lavfi -i sine=frequency=440:duration=60 -ac 2 -b:a 192k " +
		    longMp3);
	}
	// Runs when the static corpus is destroyed at normal program exit, after the benchmarks are
	// done with the files.
	~Corpus() { Run("rm -rf '" + dir + "'"); }
};

Corpus& TheCorpus()
{
	// Silences the FFmpeg libraries inside this process; the ffmpeg tool runs as a separate
	// process and is silenced by Run.
	av_log_set_level(AV_LOG_QUIET);
	static Corpus corpus;
	return corpus;
}

void BM_YMusicTypeFromPath(benchmark::State& state)
{
	Corpus& corpus = TheCorpus();
	int64_t files = 0, valid = 0;
	for (auto _ : state) {
		for (const std::string& path : corpus.files) {
			YMusicType m{YPath(path.c_str())};
			// Adds 1 only for a file that was recognised and gave an artist.
			valid += m.valid && !m.artist.IsEmpty();
			benchmark::DoNotOptimize(m.length);
		}
		files += corpus.files.size();
	}
	// One miss is enough to void the figure: after 3 iterations over 10,000 files both counts must
	// be 30,000.
	if (valid != files)
		state.SkipWithError("some files were not read");
	state.counters["files_per_s"] =
	    benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsRate);
}

void BM_Read128KiBFloor(benchmark::State& state)
{
	Corpus& corpus = TheCorpus();
	std::vector<char> buffer(128 * 1024);
	int64_t files = 0, bytes = 0;
	for (auto _ : state) {
		for (const std::string& path : corpus.files) {
			int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
			if (fd < 0)
				continue;
			// A single read per file. Four seconds at 192 kbit/s are about 96,000 bytes, which
			// fits the 131,072-byte buffer, so short reads are normal and the real byte count is
			// summed.
			ssize_t n = read(fd, buffer.data(), buffer.size());
			bytes += n > 0 ? n : 0;
			close(fd);
		}
		files += corpus.files.size();
	}
	state.counters["files_per_s"] =
	    benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsRate);
	state.SetBytesProcessed(bytes);
}

// What TagLib alone costs: the file reference with average audio properties
// that the tag reader opens for each file.
void BM_TagLibFileRefOnly(benchmark::State& state)
{
	Corpus& corpus = TheCorpus();
	int64_t files = 0;
	for (auto _ : state) {
		for (const std::string& path : corpus.files) {
			// Constructing the object does the measured work; the isNull call only keeps its
			// result in use.
			TagLib::FileRef file(path.c_str(), true, TagLib::AudioProperties::Average);
			benchmark::DoNotOptimize(file.isNull());
		}
		files += corpus.files.size();
	}
	state.counters["files_per_s"] =
	    benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsRate);
}

// The demuxer's tags of each file, as the tag reader asks for them when
// TagLib leaves one out: opened fully (probing every format, analysing the
// streams) or for the tags alone; beside TagLib alone above.
void MediaFileTags(benchmark::State& state, int32 flags)
{
	Corpus& corpus = TheCorpus();
	int64_t files = 0, tagged = 0;
	for (auto _ : state) {
		for (const std::string& path : corpus.files) {
			BMediaFile file(path.c_str(), flags);
			BMessage data;
			// The corpus wrote a title into each file, so an open that succeeds without delivering
			// one counts as a miss too.
			tagged += file.GetMetaData(&data) == B_OK && data.HasString("title");
		}
		files += corpus.files.size();
	}
	if (tagged != files)
		state.SkipWithError("some tags were not read");
	state.counters["files_per_s"] =
	    benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsRate);
}

void BM_MediaFileTagsFullOpen(benchmark::State& state)
{
	MediaFileTags(state, 0);
}

void BM_MediaFileTagsMetadataOnly(benchmark::State& state)
{
	MediaFileTags(state, B_MEDIA_FILE_METADATA_ONLY);
}

void BM_DecodeMp3MediaTrack(benchmark::State& state)
{
	Corpus& corpus = TheCorpus();
	double audioSeconds = 0;
	for (auto _ : state) {
		// The file is opened anew in each iteration, so the cost of opening is part of the figure,
		// as it is in the FFmpeg loop.
		BMediaFile file(corpus.longMp3.c_str());
		BMediaTrack* track = file.TrackAt(0);
		media_format format;
		if (track == nullptr || track->DecodedFormat(&format) != B_OK) {
			state.SkipWithError("cannot decode");
			return;
		}
		// The buffer size comes from the negotiated format, so DecodedFormat has to succeed before
		// the first ReadFrames.
		std::vector<char> buffer(format.u.raw_audio.buffer_size);
		int64 frames = 0, count = 0;
		// Any status other than B_OK ends the loop, be it the end of the track or an error.
		while (track->ReadFrames(buffer.data(), &count, nullptr) == B_OK)
			frames += count;
		audioSeconds += frames / double(format.u.raw_audio.frame_rate);
	}
	// The rate counter divides by the measured time: three iterations over 60 seconds of audio in
	// 0.3 seconds give 600.
	state.counters["x_realtime"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
}

// The baseline: FFmpeg's decoding loop on the same file, without packing.
void BM_DecodeMp3FFmpegLoop(benchmark::State& state)
{
	Corpus& corpus = TheCorpus();
	double audioSeconds = 0;
	for (auto _ : state) {
		AVFormatContext* context = nullptr;
		if (avformat_open_input(&context, corpus.longMp3.c_str(), nullptr, nullptr) < 0) {
			state.SkipWithError("cannot open");
			return;
		}
		avformat_find_stream_info(context, nullptr);
		int index = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
		const AVCodec* codec = avcodec_find_decoder(context->streams[index]->codecpar->codec_id);
		AVCodecContext* c = avcodec_alloc_context3(codec);
		avcodec_parameters_to_context(c, context->streams[index]->codecpar);
		// One thread keeps the decoding on the benchmark's own thread, whose CPU time is what gets
		// measured; work on other threads would be missing from it.
		c->thread_count = 1;
		// Copying the codec parameters does not carry over the unit of the packet timestamps, so
		// it is set separately.
		c->pkt_timebase = context->streams[index]->time_base;
		avcodec_open2(c, codec, nullptr);
		AVPacket* packet = av_packet_alloc();
		AVFrame* frame = av_frame_alloc();
		int64_t samples = 0;
		while (av_read_frame(context, packet) >= 0) {
			if (packet->stream_index == index && avcodec_send_packet(c, packet) >= 0) {
				// A packet can yield no frame or several, so the decoder is drained before the
				// next packet is sent. nb_samples counts per channel, which makes it comparable
				// with the frames of the media track.
				while (avcodec_receive_frame(c, frame) >= 0)
					samples += frame->nb_samples;
			}
			// Each packet read holds a reference to its data, also when it belongs to another
			// stream, so it is released outside the condition.
			av_packet_unref(packet);
		}
		audioSeconds += samples / double(c->sample_rate);
		av_frame_free(&frame);
		av_packet_free(&packet);
		avcodec_free_context(&c);
		avformat_close_input(&context);
	}
	state.counters["x_realtime"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
}

} // namespace

// Benchmarks run in the order registered here, so in a full run the floor has read through the
// files before the tag readers are timed.
BENCHMARK(BM_Read128KiBFloor)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_YMusicTypeFromPath)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TagLibFileRefOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MediaFileTagsFullOpen)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MediaFileTagsMetadataOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DecodeMp3FFmpegLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeMp3MediaTrack)->Unit(benchmark::kMillisecond);
