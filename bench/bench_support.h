#pragma once
// What the benchmarks share: the folder their files are made in once and
// kept ($ORV_BENCH_DIR, default /tmp/orvbench), the demo client files made
// there, a printer that only counts, the client file opened for a report,
// and the peak memory of a run.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/clientrecord.h"
#include "exchange/demodata.h"
#include "platform/files.h"
#include "print/printer.h"
#include "print/reportwalk.h"
#include "store/recordmanager.h"

namespace orv::bench {

inline std::string BenchDir() {
  const char* env = std::getenv("ORV_BENCH_DIR");
  std::string dir = env && *env ? env : "/tmp/orvbench";
  std::filesystem::create_directories(dir);
  return dir;
}

// The client file BenchDir()/PREFIX-N.BTR of `n` demo clients, made the
// first time and kept (a ".done" file marks a finished one).
inline std::string DemoClientFile(const std::string& prefix, long long n) {
  const std::string path = BenchDir() + "/" + prefix + "-" + std::to_string(n) + ".BTR";
  const std::string done = path + ".done";
  if (FileExists(done)) return path;
  for (const char* s : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(path + s);
  RecordManager rm;
  if (MakeDemoFile(rm, path, n) != rm::kOk) {
    std::fprintf(stderr, "cannot make %s\n", path.c_str());
    std::exit(1);
  }
  std::ofstream(done) << "made\n";
  return path;
}

// A printer that takes everything and counts it.
class CountingPrinter final : public PrinterDevice {
 public:
  explicit CountingPrinter(long long* bytes) : bytes_(bytes) {}
  int Write(std::string_view bytes) override {
    *bytes_ += static_cast<long long>(bytes.size());
    return 0;
  }
  void SetWidth(int width) override { width_ = width; }
  int width() const override { return width_; }
  uint8_t Status() override { return kPrinterReady; }
  int EndJob() override { return 0; }

 private:
  long long* bytes_;
  int width_ = 80;
};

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

// The client file opened read-only on the record manager itself.
class DirectClients final : public ReportClients {
 public:
  explicit DirectClients(std::string path) : path_(std::move(path)) {}
  ~DirectClients() override { Close(); }
  bool Open() override {
    record_.assign(kClientRecordLength, ' ');
    if (Call(rm::kOpen, rm::kOpenReadOnly, path_ + '\0') != rm::kOk) return false;
    std::string stat(kClientRecordLength, '\0');
    std::swap(stat, record_);
    const int st = Call(rm::kStat, 0, "");
    std::swap(stat, record_);
    count_ = static_cast<uint8_t>(stat[6]) + 256LL * static_cast<uint8_t>(stat[7]) +
             65536LL * static_cast<uint8_t>(stat[8]);
    return st == rm::kOk;
  }
  long long Count() const override { return count_; }
  int First(int key) override {
    key_ = key;
    return Call(rm::kGetFirst, key, "");
  }
  int Next() override { return Call(rm::kGetNext, key_, ""); }
  const std::string& record() const override { return record_; }
  void Close() override {
    if (block_.IsOpen()) Call(rm::kClose, 0, "");
  }

 private:
  int Call(int op, int key, std::string key_text) {
    key_text.resize(std::max<size_t>(key_text.size(), 50), ' ');
    uint16_t len = kClientRecordLength;
    return rm_.Call(op, block_, record_, len, key_text, key);
  }

  RecordManager rm_;
  PositionBlock block_;
  std::string path_;
  std::string record_;
  long long count_ = 0;
  int key_ = 0;
};

// Nothing is shown; no key is ever waiting.
class SilentUi final : public PrinterUi {
 public:
  void ClearMessageLine() override {}
  void Write(std::string_view, int) override {}
  void Locate(int, int, bool) override {}
  Key WaitKey() override { return Key::Char(kEnterChar); }
  std::optional<Key> PollKey() override { return std::nullopt; }
  void JobEnded(std::string_view) override {}
};

// The main of a benchmark that prints its comparisons through `reporter`
// after the usual table.
inline int RunBenchmarks(int argc, char** argv, benchmark::BenchmarkReporter& reporter) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

inline  // The collated key columns of a client record, as the record manager
        // stores them: segments in order, case folded where the key asks for it.
    std::vector<std::string>
    PlainKeys(const FileSpec& spec, const std::string& rec) {
  std::vector<std::string> keys;
  for (const auto& k : spec.keys) {
    std::string key;
    for (const auto& s : k.segments) {
      const size_t start = key.size();
      key.append(rec, s.position - 1, s.length);
      if (s.flags & rm::kAltCollating) {
        for (size_t i = start; i < key.size(); ++i) {
          key[i] = static_cast<char>(spec.collating[static_cast<uint8_t>(key[i])]);
        }
      }
    }
    keys.push_back(std::move(key));
  }
  return keys;
}

// One client file open in a record manager of its own, with the buffers
// of the calls that walk it.
struct ClientFileHandle {
  explicit ClientFileHandle(RecordManager::Options options = {}) : rm(std::move(options)) {}
  RecordManager rm;
  PositionBlock block;
  std::string data = std::string(kClientRecordLength, ' ');
  std::string key = std::string(128, ' ');
  uint16_t len = kClientRecordLength;

  int Open(const std::string& path) {
    std::string k = path + '\0';
    return rm.Call(rm::kOpen, block, data, len, k, 0);
  }
  int Call(int op, int k = 0) {
    len = kClientRecordLength;
    return rm.Call(op, block, data, len, key, k);
  }
  // The record count Stat reports; -1 when it fails.
  long long Count() {
    std::string stat(1024, '\0');
    uint16_t n = 1024;
    if (rm.Call(rm::kStat, block, stat, n, key, 0) != rm::kOk) return -1;
    long long c = 0;
    for (int i = 3; i >= 0; --i) c = c * 256 + static_cast<uint8_t>(stat[6 + i]);
    return c;
  }
};

}  // namespace orv::bench
