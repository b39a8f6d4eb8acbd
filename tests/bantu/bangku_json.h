#pragma once
// The main body of a benchmark program that reports JSON by default.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace kavra {

// Runs every registered benchmark with the command line's options, adding
// --benchmark_format=json unless the line names a format itself. Returns main's exit status.
inline int jalankanBangkuJson(int argc, char** argv) {
  std::vector<char*> arg(argv, argv + argc);
  std::string json = "--benchmark_format=json";
  bool adaFormat = false;
  for (int i = 1; i < argc; ++i) adaFormat |= std::strncmp(argv[i], "--benchmark_format", 18) == 0;
  if (!adaFormat) arg.insert(arg.begin() + 1, json.data());
  int n = static_cast<int>(arg.size());
  benchmark::Initialize(&n, arg.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace kavra
