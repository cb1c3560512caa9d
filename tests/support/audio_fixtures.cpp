/*
 * Makes audio files for the tests and reads and writes extended attributes. Sines come from
 * ffmpeg, run as a command, or are computed here and written straight into a WAV. The attribute
 * helpers run getfattr and setfattr, while the probe calls setxattr() itself. No state is kept
 * between calls, and a failed command is reported through the return value.
 */
#include "audio_fixtures.h"

#include "test_support.h"

#include <sys/xattr.h>

#include <cmath>
#include <cstdint>

#include <vector>

namespace cantobox_test {

bool MakeSine(const std::string& path, const SineParams& params, std::string* error)
{
	std::string source = "sine=frequency=" + std::to_string(params.frequency) +
	                     ":sample_rate=" + std::to_string(params.rate) +
	                     ":duration=" + std::to_string(params.seconds);
	std::vector<std::string> argv = {"ffmpeg",
	                                 "-nostdin",
	                                 "-v",
	                                 "error",
	                                 "-y",
	                                 "-f",
	                                 "lavfi",
	                                 "-i",
	                                 source,
	                                 "-ac",
	                                 std::to_string(params.channels)};
	// ffmpeg applies options to the next file named, so these go after the input and before the
	// output path, which is added last.
	if (!params.codec.empty())
		argv.insert(argv.end(), {"-c:a", params.codec});
	if (!params.bitrate.empty())
		argv.insert(argv.end(), {"-b:a", params.bitrate});
	for (const auto& tag : params.tags)
		argv.insert(argv.end(), {"-metadata", tag.first + "=" + tag.second});
	argv.push_back(path);
	std::string output;
	int status = RunCommand(argv, &output);
	if (status != 0 && error != nullptr)
		*error = "ffmpeg failed (" + std::to_string(status) + "): " + output;
	return status == 0;
}

bool UserXattrsWork(const std::string& dir)
{
	std::string probe = dir + "/.xattr-probe";
	WriteFile(probe, "x");
	// Support depends on the file system, so it is tried on a real file in that directory.
	bool works = setxattr(probe.c_str(), "user.cantobox.probe", "1", 1, 0) == 0;
	std::remove(probe.c_str());
	return works;
}

std::string GetFattr(const std::string& path, const std::string& name, const std::string& encoding)
{
	std::string output;
	if (RunCommand({"getfattr", "--absolute-names", "-e", encoding, "-n", name, path}, &output) !=
	    0)
		return std::string();
	// Output: "# file: ...", then name=value; text values are quoted.
	size_t at = output.find("\n" + name + "=");
	if (at == std::string::npos)
		return std::string();
	// Skips the newline, the name and the "=", hence the 2. The newline in the search keeps the
	// name from matching in the middle of a line.
	std::string value = output.substr(at + name.size() + 2);
	value = value.substr(0, value.find('\n'));
	// Text values come in quotes and hex values without, so the quotes are removed only as a pair.
	if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
		value = value.substr(1, value.size() - 2);
	return value;
}

int SetFattr(const std::string& path, const std::string& name, const std::string& value)
{
	return RunCommand({"setfattr", "-n", name, "-v", value, path});
}

void WriteWav(const std::string& path, const WavParams& p)
{
	int bytes = p.bits / 8;
	long frames = std::lrint(p.seconds * p.rate);
	std::string data;
	data.reserve((size_t)frames * (size_t)(p.channels * bytes));
	for (long n = 0; n < frames; n++) {
		double v = std::sin(2 * M_PI * p.frequency * (double)n / p.rate);
		for (int c = 0; c < p.channels; c++) {
			if (p.bits == 8) {
				// 8-bit WAV samples are unsigned around 128: a peak of 127 spans 1 to 255.
				data.push_back((char)(uint8_t)(128 + std::lrint(p.peak * v)));
				continue;
			}
			int16_t s = (int16_t)std::lrint(p.peak * v);
			data.push_back((char)(s & 0xff));
			data.push_back((char)((s >> 8) & 0xff));
		}
	}
	auto le = [](std::string& out, uint32_t v, int n) {
		for (int i = 0; i < n; i++)
			out.push_back((char)((v >> (8 * i)) & 0xff));
	};
	std::string out = "RIFF";
	// One second with the default parameters is 44100 * 4 = 176400 data bytes, so this field holds
	// 176436.
	le(out, (uint32_t)(36 + data.size()), 4);
	out += "WAVEfmt ";
	le(out, 16, 4);
	le(out, 1, 2);
	le(out, (uint32_t)p.channels, 2);
	le(out, (uint32_t)p.rate, 4);
	le(out, (uint32_t)(p.rate * p.channels * bytes), 4);
	le(out, (uint32_t)(p.channels * bytes), 2);
	le(out, (uint32_t)p.bits, 2);
	out += "data";
	le(out, (uint32_t)data.size(), 4);
	out += data;
	WriteFile(path, out);
}

} // namespace cantobox_test
