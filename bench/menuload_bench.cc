// The ASCII load as the system menu runs it (section 3 "F", "L": every call
// through the system menu's record-manager routine, the count on the
// message line after each record, batches of 5,000) against the load of
// `orvautil import` (the same loop called directly, batches of 20,000), on
// the same text, each into a new client file, at 1,000 and 100,000 clients:
//
//   Menu/Load/N      the system menu's function on the headless front end
//   Util/Load/N      ImportAscii
//
// At the end the rate of the menu's load over orvautil's is printed for
// each size, with the peak memory of each run (VmHWM, reset before every
// run). The text files are made once in $ORV_BENCH_DIR (default
// /tmp/orvbench) and kept.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench/bench_support.h"
#include "client/clientrecord.h"
#include "exchange/asciitransfer.h"
#include "exchange/demodata.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/keyscript.h"
#include "platform/terminal_headless.h"
#include "store/recordmanager.h"
#include "sysmenu/context.h"
#include "sysmenu/createtransfer.h"
#include "ui/fieldeditor.h"

namespace orv {
namespace {

using bench::BenchDir;
using bench::PeakMemoryMb;
using bench::ResetPeakMemory;

void RemoveDatabase(const std::string& path) {
  for (const char* s : {"", "-wal", "-shm", "-journal"}) ::unlink((path + s).c_str());
}

// The text of demo clients 0 .. n - 1, made once; its name in BenchDir().
std::string TextFile(long long n) {
  const std::string name = "MENULOAD-" + std::to_string(n) + ".ASC";
  const std::string path = BenchDir() + "/" + name;
  if (FileSize(path) == n * (kClientRecordLength + 2)) return name;
  std::fprintf(stderr, "writing %lld clients to %s\n", n, path.c_str());
  std::ofstream out(path + ".tmp", std::ios::binary);
  DemoClients demo;
  for (long long i = 0; i < n; ++i) out << demo.Record(static_cast<uint64_t>(i)) << "\r\n";
  out.close();
  std::filesystem::rename(path + ".tmp", path);
  return name;
}

// A new, empty client file at `path`.
void NewClientFile(const std::string& path) {
  RemoveDatabase(path);
  RecordManager rm;
  bench::CreateClientFile(rm, path);
}

// Runs every benchmark in BenchDir(), where the system menu finds its
// client file (the files table is empty: every entry is the current
// directory) and writes DUPES.ASC.
struct InBenchDir {
  InBenchDir() { ok = ::chdir(BenchDir().c_str()) == 0; }
  bool ok;
};

void Finish(benchmark::State& state, long long n) {
  state.SetItemsProcessed(n);
  state.counters["peak_MB"] = PeakMemoryMb();
}

long long CountOf(const std::string& path) {
  bench::ClientFileHandle h;
  if (h.Open(path) != rm::kOk) return -1;
  return h.Count();
}

void BM_MenuLoad(benchmark::State& state) {
  static const InBenchDir here;
  const long long n = state.range(0);
  const std::string text = TextFile(n);
  const std::string path = "MENULOAD.BTR";
  auto clock = MakeFixedClock(DateTime{2026, 12, 22, 10, 0, 0});
  for (auto _ : state) {
    state.PauseTiming();
    NewClientFile(path);
    ::unlink("DUPES.ASC");
    HeadlessTerminal terminal(ParseKeyScript("LY" + text + "<Enter>", "bench"), *clock);
    SystemMenuContext ctx(terminal, *clock, DeviceSettings{});
    ctx.control.SetLine(kControlClientFile, "MENULOAD");
    ctx.station.MakeEditor(SystemMenuClasses(), kSystemMenuEditor);
    ctx.rm = std::make_unique<RecordManager>();
    ResetPeakMemory();
    state.ResumeTiming();
    try {
      CreateAndTransfer(ctx);
    } catch (const KeysExhausted&) {
      state.SkipWithError("the load asked for a key");
    }
    state.PauseTiming();
    if (CountOf(path) != n) state.SkipWithError("the load failed");
    state.ResumeTiming();
  }
  Finish(state, n);
}

void BM_UtilLoad(benchmark::State& state) {
  static const InBenchDir here;
  const long long n = state.range(0);
  const std::string text = TextFile(n);
  const std::string path = "UTILLOAD.BTR";
  auto clock = MakeFixedClock(DateTime{2026, 12, 22, 10, 0, 0});
  for (auto _ : state) {
    state.PauseTiming();
    NewClientFile(path);
    ::unlink("DUPES.ASC");
    ResetPeakMemory();
    state.ResumeTiming();
    RecordManager rm;
    ReplacementKeys keys(*clock);
    const TransferResult r = ImportAscii(rm, path, text, "DUPES.ASC", keys, {});
    if (r.status != rm::kOk || r.records != n) state.SkipWithError("the load failed");
  }
  Finish(state, n);
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
}

BENCHMARK(BM_MenuLoad)->Apply(Sizes)->Repetitions(3)->Name("Menu/Load");
BENCHMARK(BM_UtilLoad)->Apply(Sizes)->Repetitions(3)->Name("Util/Load");

// Prints, after the usual table, the menu's load over orvautil's for each
// size (the best repetition of each).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      if (r.run_type != Run::RT_Iteration) continue;
      auto rate = r.counters.find("items_per_second");
      auto peak = r.counters.find("peak_MB");
      if (rate == r.counters.end()) continue;
      std::string name = r.benchmark_name();  // "Menu/Load/1000/iterations:1/..."
      const bool menu = name.rfind("Menu/", 0) == 0;
      name = name.substr(name.find("Load/") + 5);
      const long long size = std::stoll(name.substr(0, name.find('/')));
      Pair& p = pairs_[size];
      double& best = menu ? p.menu : p.util;
      if (rate->second.value > best) {
        best = rate->second.value;
        (menu ? p.menu_mb : p.util_mb) = peak != r.counters.end() ? peak->second.value : 0;
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nsystem menu / orvautil (records per second, peak memory):\n");
    for (const auto& [size, p] : pairs_) {
      std::printf("  %8lld  %9.0f / %9.0f", size, p.menu, p.util);
      if (p.menu > 0 && p.util > 0) std::printf(" = %.2f", p.menu / p.util);
      std::printf("   %6.0f MB / %6.0f MB\n", p.menu_mb, p.util_mb);
    }
  }

 private:
  struct Pair {
    double menu = 0, util = 0, menu_mb = 0, util_mb = 0;
  };
  std::map<long long, Pair> pairs_;
};

}  // namespace
}  // namespace orv

int main(int argc, char** argv) {
  orv::RatioReporter reporter;
  return orv::bench::RunBenchmarks(argc, argv, reporter);
}
