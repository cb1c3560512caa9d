// Silences the program's progress lines (std::cout and standard output)
// while a benchmark runs; the benchmark's own report comes after.
#ifndef CANTOBOX_BENCH_QUIET_H
#define CANTOBOX_BENCH_QUIET_H

#include <cstdio>
#include <iostream>
#include <unistd.h>

struct Quiet {
	Quiet() : out(std::cout.rdbuf(nullptr))
	{
		fflush(stdout);
		fd = dup(1);
		null = fopen("/dev/null", "w");
		if (null != nullptr)
			dup2(fileno(null), 1);
	}
	~Quiet()
	{
		std::cout.rdbuf(out);
		fflush(stdout);
		dup2(fd, 1);
		close(fd);
		if (null != nullptr)
			fclose(null);
	}
	Quiet(const Quiet&) = delete;
	Quiet& operator=(const Quiet&) = delete;

	std::streambuf* out;
	int fd;
	FILE* null;
};

#endif
