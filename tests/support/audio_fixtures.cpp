#include "audio_fixtures.h"

#include "test_support.h"

#include <sys/xattr.h>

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
	std::string value = output.substr(at + name.size() + 2);
	value = value.substr(0, value.find('\n'));
	if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
		value = value.substr(1, value.size() - 2);
	return value;
}

int SetFattr(const std::string& path, const std::string& name, const std::string& value)
{
	return RunCommand({"setfattr", "-n", name, "-v", value, path});
}

} // namespace cantobox_test
