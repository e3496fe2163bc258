// The call-again schedule over a client file of 100,000 demo clients,
// beside a plain walk of the same records:
//
//   Schedule/100000   PrintSchedule over every recall date of 2026 and
//                     2027 (the demo clients' recall dates), to a printer
//                     that counts the bytes it is sent
//   Walk/100000       the same records read through the client file along
//                     key 5 with the same range test, nothing formatted or
//                     printed
//
// Each run reports its records per second and its peak memory (VmHWM,
// reset before the run); at the end the time the schedule takes per record
// is printed against the walk's, so the ratio shows what the report adds.
//
// The client file is made once in $ORV_BENCH_DIR (default /tmp/orvbench)
// and kept.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench/bench_support.h"
#include "client/clientfile.h"
#include "client/clientrecord.h"
#include "contact/schedulereports.h"
#include "exchange/demodata.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "print/printer.h"
#include "store/recordmanager.h"

namespace orv {
namespace {

using bench::CountingPrinter;
using bench::PeakMemoryMb;
using bench::ResetPeakMemory;

constexpr long long kClients = 100000;

// The file of 100,000 demo clients, made once.
std::string ClientFilePath() { return bench::DemoClientFile("SCHEDULE", kClients); }

// Nothing is shown; nothing is asked.
class SilentUi final : public ClientFileUi, public PrinterUi {
 public:
  void ClearMessageLine() override {}
  void ShowMessage(std::string_view) override {}
  Key WaitKey() override { return Key::Char(kEnterChar); }
  void ErrorTone() override {}
  void ClearScreenWith(std::string_view) override {}
  void Write(std::string_view, int) override {}
  void Locate(int, int, bool) override {}
  std::optional<Key> PollKey() override { return std::nullopt; }
  void JobEnded(std::string_view) override {}
};

constexpr ScheduleRange kRange = {"01/01/26", "12/31/27", "26/01/01", "27/12/31"};

struct Open {
  Open()
      : clock(MakeFixedClock(DateTime{2026, 12, 22, 10, 5, 0})), file(rm, ui, *clock, Settings()) {
    if (file.Open() != rm::kOk) {
      std::fprintf(stderr, "cannot open the client file\n");
      std::exit(1);
    }
  }
  static ClientFileSettings Settings() {
    ClientFileSettings s;
    s.path = ClientFilePath();
    s.read_only = true;
    return s;
  }
  RecordManager rm;
  SilentUi ui;
  std::unique_ptr<Clock> clock;
  ClientFile file;
};

void BM_Schedule(benchmark::State& state) {
  Open open;
  long long bytes = 0, printed = 0;
  Printer printer(kContactManagerPrinter, PrinterSettings{"1", "27:15", "27:64", "12", "", "N"},
                  open.ui, [&bytes](int) { return std::make_unique<CountingPrinter>(&bytes); });
  const ReportTitles titles{"Orvantis Demo Supply Co.", "Demo Salesperson", "December 22, 2026"};
  ResetPeakMemory();
  for (auto _ : state) {
    PageState page;
    printed = PrintSchedule(open.file, printer, titles, kRange, page);
    printer.EndJob();
  }
  state.SetItemsProcessed(state.iterations() * printed);
  state.counters["records"] = static_cast<double>(printed);
  state.counters["bytes"] = static_cast<double>(bytes / state.iterations());
  state.counters["peak_MB"] = PeakMemoryMb();
}

void BM_Walk(benchmark::State& state) {
  Open open;
  long long walked = 0;
  ResetPeakMemory();
  for (auto _ : state) {
    walked = 0;
    open.file.set_key_number(5);
    int st = open.file.CallClientFile(kClientSlot, rm::kGetGreaterOrEqual, 5, kRange.start_key,
                                      site::kFind);
    while (st == rm::kOk && kRange.end_key >= GetField(open.file.record(), field::kRecallDate)) {
      ++walked;
      st = open.file.Next();
    }
    benchmark::DoNotOptimize(walked);
  }
  state.SetItemsProcessed(state.iterations() * walked);
  state.counters["records"] = static_cast<double>(walked);
  state.counters["peak_MB"] = PeakMemoryMb();
}

BENCHMARK(BM_Schedule)->Name("Schedule/100000")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Walk)->Name("Walk/100000")->Unit(benchmark::kMillisecond)->MinTime(2.0);

// After the table: the schedule against the walk.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      const std::string name = r.benchmark_name();
      const bool walk = name.rfind("Walk/", 0) == 0;
      auto peak = r.counters.find("peak_MB");
      (walk ? walk_ms_ : schedule_ms_) = r.GetAdjustedRealTime();
      (walk ? walk_mb_ : schedule_mb_) = peak != r.counters.end() ? peak->second.value : 0;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nschedule / plain walk of the same records (time, peak memory):\n");
    std::printf("  %10.1f ms / %10.1f ms", schedule_ms_, walk_ms_);
    if (walk_ms_ > 0) std::printf(" = %.2f", schedule_ms_ / walk_ms_);
    std::printf("   %6.0f MB / %6.0f MB\n", schedule_mb_, walk_mb_);
  }

 private:
  double schedule_ms_ = 0, walk_ms_ = 0, schedule_mb_ = 0, walk_mb_ = 0;
};

}  // namespace
}  // namespace orv

int main(int argc, char** argv) {
  orv::RatioReporter reporter;
  return orv::bench::RunBenchmarks(argc, argv, reporter);
}
