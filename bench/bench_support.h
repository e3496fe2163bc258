#pragma once
// What the benchmarks share: the folder their files are made in once and
// kept ($ORV_BENCH_DIR, default /tmp/orvbench), and the peak memory of a run.

#include <malloc.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace orv::bench {

inline std::string BenchDir() {
  const char* env = std::getenv("ORV_BENCH_DIR");
  std::string dir = env && *env ? env : "/tmp/orvbench";
  std::filesystem::create_directories(dir);
  return dir;
}

// Peak memory: reset before a run (with the memory earlier runs freed given
// back first), read after it.
inline void ResetPeakMemory() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

inline double PeakMemoryMb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

}  // namespace orv::bench
