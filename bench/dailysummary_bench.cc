// The daily call summary of a 10,000-call log against a plain walk of the
// same records in the same order, side by side in one run:
//
//   DailySummary/10000   the report's pages (headers, detail lines, footers
//                        with eject codes, statistics) of every record in
//                        date and time order, printed to a spool folder as
//                        one job
//   PlainWalk/10000      the same records read by the same key, nothing
//                        done with them
//
// Each run reports its peak memory (VmHWM, reset before the run); the
// ratio of the two times shows what the report adds to reading the log.
// The log is made once in $ORV_BENCH_DIR (default /tmp/orvbench).

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_support.h"
#include "client/clientrecord.h"
#include "contact/dailylog.h"
#include "contact/dailysummary.h"
#include "exchange/demodata.h"
#include "print/printer.h"
#include "store/recordmanager.h"

namespace orv {
namespace {

using bench::BenchDir;
using bench::PeakMemoryMb;
using bench::ResetPeakMemory;
using bench::SilentUi;

// A log of `n` calls spread over a day, made once.
std::string LogFile(int n) {
  const std::string path = BenchDir() + "/DAILY-" + std::to_string(n) + ".LOG";
  const std::string done = path + ".done";
  if (std::filesystem::exists(done)) return path;
  for (const char* s : {"", "-wal", "-shm", "-journal"}) ::unlink((path + s).c_str());
  RecordManager rm;
  PositionBlock b;
  std::string def = DailyLogSpec().ToCreateBuffer();
  uint16_t len = static_cast<uint16_t>(def.size());
  std::string key = path + '\0';
  if (rm.Call(rm::kCreate, b, def, len, key, 0) != rm::kOk) std::abort();
  key = path + '\0';
  if (rm.Call(rm::kOpen, b, def, len, key, 0) != rm::kOk) std::abort();
  const char* evaluations[] = {"YN ", "PP ", "   ", "YYY", "NNP"};
  const char types[] = {'O', 'I', 'L'};
  rm.Call(rm::kBeginTransaction, b, def, len, key, 0);
  for (int i = 0; i < n; ++i) {
    std::string client = BlankClientRecord();
    SetField(client, field::kName, "CLIENT " + std::to_string(i * 7919 % n));
    SetField(client, field::kPriority, std::to_string(1 + i % 5));
    SetField(client, field::kType, "Retail");
    SetField(client, field::kAccountKey, "A" + std::to_string(i));
    HistoryLineParts p;
    char t[8];
    std::snprintf(t, sizeof t, "%02d:%02d", (i / 60) % 24, i % 60);
    p.date = "12/22/26";
    p.time = t;
    p.minutes = 1 + i % 30;
    p.initials = "DS";
    p.objectives = "123";
    p.evaluations = evaluations[i % 5];
    p.results = "12 ";
    p.call_type = types[i % 3];
    p.comment = "Spoke with the buyer about the spring order";
    std::string rec = DailyLogRecord(client, BuildHistoryLine(p));
    len = kDailyLogLength;
    key.assign(128, ' ');
    if (rm.Call(rm::kInsert, b, rec, len, key, 0) != rm::kOk) std::abort();
  }
  rm.Call(rm::kEndTransaction, b, def, len, key, 0);
  rm.Call(rm::kClose, b, def, len, key, 0);
  std::ofstream(done) << "ok\n";
  return path;
}

// Reads the log by key 1; calls `each` with every record.
struct LogWalk {
  explicit LogWalk(const std::string& path) : data(kDailyLogLength, ' ') {
    std::string key = path + '\0';
    uint16_t len = 0;
    if (rm.Call(rm::kOpen, block, data, len, key, 0) != rm::kOk) std::abort();
  }
  ~LogWalk() {
    std::string key(128, ' ');
    uint16_t len = 0;
    rm.Call(rm::kClose, block, data, len, key, 0);
  }
  bool Step(int op) {
    std::string key(128, ' ');
    uint16_t len = kDailyLogLength;
    return rm.Call(op, block, data, len, key, 1) == rm::kOk;
  }
  RecordManager rm;
  PositionBlock block;
  std::string data;
};

void BM_DailySummary(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string path = LogFile(n);
  const std::string spool = BenchDir() + "/SPOOL";
  std::filesystem::remove_all(spool);
  SilentUi ui;
  PrinterSettings settings;
  settings.port = "1";
  settings.start_code = "27:64";
  settings.wide_code = "27:15";
  settings.eject_code = "12";
  DailySummaryHeading h{
      "Orvantis Demo Supply Co.",     "Demo Salesperson", "December 22, 2026", "Date & Time",
      "1=Show product,2=Set meeting", "1=Sale made"};
  ResetPeakMemory();
  long long calls = 0;
  for (auto _ : state) {
    Printer printer(kContactManagerPrinter, settings, ui,
                    [&](int lpt) { return OpenSpoolPrinter(lpt, spool); });
    LogWalk walk(path);
    if (!walk.Step(rm::kGetFirst)) std::abort();
    PageState page;
    printer.SetReportWidth(kReportWidth);
    printer.SendPrinterCode(kStartCode);
    printer.SendPrinterCode(kWidePrintCode);
    const DailyCallCounts counts =
        PrintDailySummaryPages(printer, page, h, walk.data, [&](std::string* record) {
          if (!walk.Step(rm::kGetNext)) return false;
          *record = walk.data;
          return true;
        });
    printer.EndJob();
    calls = counts.calls;
    state.PauseTiming();
    std::filesystem::remove_all(spool);
    state.ResumeTiming();
  }
  if (calls != n) state.SkipWithError("not every call was counted");
  state.counters["peak_MB"] = PeakMemoryMb();
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_PlainWalk(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string path = LogFile(n);
  ResetPeakMemory();
  long long seen = 0;
  for (auto _ : state) {
    LogWalk walk(path);
    seen = 0;
    for (int op = rm::kGetFirst; walk.Step(op); op = rm::kGetNext) {
      benchmark::DoNotOptimize(walk.data.data());
      ++seen;
    }
  }
  if (seen != n) state.SkipWithError("not every record was read");
  state.counters["peak_MB"] = PeakMemoryMb();
  state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_DailySummary)->Name("DailySummary")->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWalk)->Name("PlainWalk")->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orv

BENCHMARK_MAIN();
