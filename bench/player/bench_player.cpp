// The audio engine with an MP3 (60 s, stereo, 44.1 kHz, 192 kbit/s):
//
// - Hook: decoding and delivering the whole song through the engine's buffer
//   function, called back to back on this thread; beside it a plain FFmpeg
//   decode of the same file (demux and decode, no conversion). Both report
//   the CPU time per second of audio as a share of one core.
// - RealTime: five seconds played through a running sound player on SDL's
//   disk driver (paced like a device, written to /dev/null), measured as the
//   process's CPU time; beside it the same sound player running for the same
//   time on a loaded song that is not playing (the device's own cost).
// - StartLatency: from SetPath (or from Play) to the first decoded buffer
//   delivered to the sound player; beside it opening the file and decoding
//   its first buffer with the Media Kit alone.
#include "jbx_mp_musicplayer_beos.h"

#include <MediaFile.h>
#include <MediaTrack.h>
#include <SoundPlayer.h>

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace {

int run(const std::vector<std::string>& argv)
{
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
	posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
	std::vector<char*> args;
	for (const std::string& arg : argv)
		args.push_back(const_cast<char*>(arg.c_str()));
	args.push_back(nullptr);
	pid_t pid;
	int status = -1;
	if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0)
		waitpid(pid, &status, 0);
	posix_spawn_file_actions_destroy(&actions);
	return status;
}

struct BenchDir {
	std::string path;
	~BenchDir()
	{
		if (!path.empty())
			run({"rm", "-rf", path});
	}
};

// The song, made once; the sound goes to SDL's disk driver and /dev/null.
const std::string& song()
{
	static BenchDir dir;
	static std::string path;
	if (path.empty()) {
		setenv("SDL_AUDIODRIVER", "disk", 1);
		setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
		char pattern[] = "/tmp/cantobox-bench-XXXXXX";
		if (!mkdtemp(pattern))
			abort();
		dir.path = pattern;
		path = dir.path + "/song.mp3";
		if (run({"ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i", "sine=f=440:r=44100:d=60", "-f",
		         "lavfi", "-i", "anoisesrc=r=44100:a=0.05:d=60", "-filter_complex", "amix=inputs=2",
		         "-ac", "2", "-b:a", "192k", path}) != 0)
			abort();
	}
	return path;
}

double thread_cpu()
{
	timespec t;
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
	return t.tv_sec + t.tv_nsec / 1e9;
}

double process_cpu()
{
	rusage usage;
	getrusage(RUSAGE_SELF, &usage);
	return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
	       (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double wall()
{
	timespec t;
	clock_gettime(CLOCK_MONOTONIC, &t);
	return t.tv_sec + t.tv_nsec / 1e9;
}

void Hook(benchmark::State& state)
{
	const std::string& path = song();
	double cpu = 0, audio = 0;
	for (auto _ : state) {
		JBXMusicPlayerBeOS engine(NULL);
		engine.SetPath(path.c_str(), JBX_MUSIC_MP3, "", "");
		if (!engine.Initalized()) {
			state.SkipWithError("the song did not load");
			return;
		}
		// Only this thread calls the hook.
		engine.soundPlayer->Stop(true, true);
		engine.Play();
		media_raw_audio_format format = engine.soundPlayer->Format();
		std::vector<char> buffer(engine.bufferSize);
		double start = thread_cpu();
		while (!engine.Ended())
			JBXMusicPlayerBeOS::MusicBuffer(&engine, buffer.data(), buffer.size(), format);
		cpu += thread_cpu() - start;
		audio += engine.Length() / 1000.0;
		benchmark::DoNotOptimize(buffer.data());
		state.SetIterationTime(thread_cpu() - start);
	}
	state.counters["cpu_percent_of_audio_time"] = 100.0 * cpu / audio;
}

void PlainFFmpegDecode(benchmark::State& state)
{
	const std::string& path = song();
	double cpu = 0, audio = 0;
	for (auto _ : state) {
		double start = thread_cpu();
		AVFormatContext* context = NULL;
		if (avformat_open_input(&context, path.c_str(), NULL, NULL) != 0 ||
		    avformat_find_stream_info(context, NULL) < 0) {
			state.SkipWithError("ffmpeg could not open the song");
			return;
		}
		const AVCodec* codec = NULL;
		int stream = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
		AVCodecContext* decoder = avcodec_alloc_context3(codec);
		avcodec_parameters_to_context(decoder, context->streams[stream]->codecpar);
		avcodec_open2(decoder, codec, NULL);
		AVPacket* packet = av_packet_alloc();
		AVFrame* frame = av_frame_alloc();
		int64_t samples = 0;
		while (av_read_frame(context, packet) >= 0) {
			if (packet->stream_index == stream && avcodec_send_packet(decoder, packet) == 0) {
				while (avcodec_receive_frame(decoder, frame) == 0)
					samples += frame->nb_samples;
			}
			av_packet_unref(packet);
		}
		avcodec_send_packet(decoder, NULL);
		while (avcodec_receive_frame(decoder, frame) == 0)
			samples += frame->nb_samples;
		audio += samples / double(decoder->sample_rate);
		av_frame_free(&frame);
		av_packet_free(&packet);
		avcodec_free_context(&decoder);
		avformat_close_input(&context);
		cpu += thread_cpu() - start;
		state.SetIterationTime(thread_cpu() - start);
	}
	state.counters["cpu_percent_of_audio_time"] = 100.0 * cpu / audio;
}

// state.range(0): 1 plays the song, 0 leaves it loaded (silence).
void RealTime(benchmark::State& state)
{
	const std::string& path = song();
	const double seconds = 5.0;
	double cpu = 0, elapsed = 0;
	for (auto _ : state) {
		JBXMusicPlayerBeOS engine(NULL);
		engine.SetPath(path.c_str(), JBX_MUSIC_MP3, "", "");
		if (!engine.Initalized()) {
			state.SkipWithError("the song did not load");
			return;
		}
		if (state.range(0) == 1)
			engine.Play();
		double startCpu = process_cpu(), start = wall();
		usleep(static_cast<useconds_t>(seconds * 1e6));
		cpu += process_cpu() - startCpu;
		elapsed += wall() - start;
		state.SetIterationTime(wall() - start);
		if (state.range(0) == 1 && engine.CurrentPos() < 4000)
			state.SkipWithError("the song did not play in real time");
		engine.Stop();
	}
	state.counters["cpu_percent_of_audio_time"] = 100.0 * cpu / elapsed;
}

// state.range(0): 0 from SetPath, 1 from Play.
void StartLatency(benchmark::State& state)
{
	const std::string& path = song();
	for (auto _ : state) {
		JBXMusicPlayerBeOS engine(NULL);
		double start = wall();
		engine.SetPath(path.c_str(), JBX_MUSIC_MP3, "", "");
		if (!engine.Initalized()) {
			state.SkipWithError("the song did not load");
			return;
		}
		if (state.range(0) == 1) {
			usleep(100000); // the device is running and idle
			start = wall();
		}
		engine.Play();
		// The hook moves the position when it delivers its first buffer.
		while (engine.CurrentPos() == 0 && wall() - start < 5.0)
			usleep(100);
		state.SetIterationTime(wall() - start);
		engine.Stop();
	}
}

void MediaKitFirstBuffer(benchmark::State& state)
{
	const std::string& path = song();
	for (auto _ : state) {
		double start = wall();
		BMediaFile file(path.c_str());
		BMediaTrack* track = file.TrackAt(0);
		media_format format;
		format.type = B_MEDIA_RAW_AUDIO;
		track->DecodedFormat(&format);
		std::vector<char> buffer(format.u.raw_audio.buffer_size);
		int64 frames = 0;
		track->ReadFrames(buffer.data(), &frames);
		benchmark::DoNotOptimize(buffer.data());
		state.SetIterationTime(wall() - start);
	}
}

} // namespace

BENCHMARK(Hook)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(PlainFFmpegDecode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(RealTime)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(StartLatency)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(MediaKitFirstBuffer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
