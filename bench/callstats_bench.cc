// The call statistics over a big call archive: archives of 100,000 and
// 1,000,000 calls (a year of days, 20 salespeople, 10,000 clients in 50
// states), made once in $ORV_BENCH_DIR (default /tmp/orvbench) with the
// batch writer, then in one run:
//
//   ArchiveStatistics/N/by   what the statistics screen and orvautil stats
//                            do: the archive read along the date key, one
//                            call at a time, counted by day (0), by
//                            salesperson (1) or with a region filter
//                            looked up in the client file (2)
//   VectorFirst/N            the way orvautil stats read it before: every
//                            call of the range into memory, then counted
//                            by day
//
// Each run reports its peak memory (VmHWM, reset before the run): flat
// in the number of calls for ArchiveStatistics, growing with it for
// VectorFirst.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "client/callarchive.h"
#include "client/callstats.h"
#include "client/clientrecord.h"
#include "formats/text.h"
#include "store/batchwriter.h"
#include "store/recordfile.h"
#include "store/recordmanager.h"

namespace orv {
namespace {

using bench::BenchDir;
using bench::PeakMemoryMb;
using bench::ResetPeakMemory;

constexpr int kClients = 10000;

std::string AccountOf(int i) { return "S" + ZeroPad(i, 6); }

const char* const kStates[] = {"AL", "AK", "AZ", "AR", "CA", "CO", "CT", "DE", "FL", "GA",
                               "HI", "ID", "IL", "IN", "IA", "KS", "KY", "LA", "ME", "MD",
                               "MA", "MI", "MN", "MS", "MO", "MT", "NE", "NV", "NH", "NJ",
                               "NM", "NY", "NC", "ND", "OH", "OK", "OR", "PA", "RI", "SC",
                               "SD", "TN", "TX", "UT", "VT", "VA", "WA", "WV", "WI", "WY"};

// The client file of the archives and the archive of `calls` calls beside
// it, made once.
std::string ClientsPath() { return BenchDir() + "/STATS-CLIENTS.BTR"; }

void MakeClients() {
  const std::string path = ClientsPath();
  if (std::filesystem::exists(path + ".done")) return;
  for (const char* s : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(path + s);
  RecordManager rm;
  RecordFile file(rm);
  if (!CreateRecordFile(rm, path, ClientFileSpec()).ok() || !file.Open(path).ok()) std::abort();
  BatchWriter writer(file, {.batch = kLoadBatch, .bulk_load = true});
  for (int i = 0; i < kClients; ++i) {
    std::string rec = BlankClientRecord();
    SetField(rec, field::kName, "CLIENT " + std::to_string(i));
    SetField(rec, field::kAccountKey, AccountOf(i));
    SetField(rec, field::kAddress1 + 3, kStates[i % 50]);
    SetField(rec, field::kZip, ZeroPad(i * 7 % 100000, 5));
    if (!writer.Begin().ok() || !file.Insert(rec).ok() || !writer.Wrote().ok()) std::abort();
  }
  if (!writer.Finish().ok()) std::abort();
  std::ofstream(path + ".done") << "made\n";
}

std::string ArchivePath(long long calls) {
  MakeClients();
  const std::string path = BenchDir() + "/STATS-" + std::to_string(calls) + ".ARC";
  if (std::filesystem::exists(path + ".done")) return path;
  for (const char* s : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(path + s);
  RecordManager rm;
  RecordFile file(rm);
  if (!CreateRecordFile(rm, path, CallArchiveSpec()).ok() || !file.Open(path).ok()) std::abort();
  BatchWriter writer(file, {.batch = kLoadBatch, .bulk_load = true});
  const char* evaluations[] = {"YN ", "PP ", "N  ", "YYY", "NNP", "N  "};
  const char* results[] = {"1  ", "23 ", "   ", "9  ", "   "};
  const char types[] = {'O', 'I', 'L', 'O'};
  for (long long i = 0; i < calls; ++i) {
    // A year of days, in date order as calls are logged.
    const long long day = i * 365 / calls;
    const int month = static_cast<int>(day / 31 % 12) + 1;
    ArchivedCall c;
    c.date = "2026" + ZeroPad(month, 2) + ZeroPad(static_cast<int>(day % 28) + 1, 2);
    c.time = ZeroPad(static_cast<int>(8 + i % 10), 2) + ":" + ZeroPad(static_cast<int>(i % 60), 2);
    c.account = AccountOf(static_cast<int>(i * 7919 % kClients));
    c.initials = "R" + ZeroPad(static_cast<int>(i % 20), 2);
    c.minutes = static_cast<int>(1 + i % 30);
    c.objectives = "12 ";
    c.evaluations = evaluations[i % 6];
    c.results = results[i % 5];
    c.call_type = types[i % 4];
    c.list = i % 3 == 0 ? "" : "LIST" + std::to_string(i % 7);
    c.client_name = "CLIENT";
    if (!writer.Begin().ok() || !file.Insert(CallArchiveRecord(c)).ok()) std::abort();
    if (!writer.Wrote().ok()) std::abort();
  }
  if (!writer.Finish().ok()) std::abort();
  std::ofstream(path + ".done") << "made\n";
  return path;
}

StatsFilter Year() {
  StatsFilter f;
  f.from = "20260101";
  f.to = "20261231";
  return f;
}

void ArchiveStatisticsRun(benchmark::State& state) {
  const std::string archive = ArchivePath(state.range(0));
  StatsFilter f = Year();
  StatsBy by = StatsBy::kDay;
  if (state.range(1) == 1) by = StatsBy::kSalesperson;
  if (state.range(1) == 2) f.region = "IL";
  ResetPeakMemory();
  long long counted = 0;
  for (auto _ : state) {
    RecordManager rm;
    CallStatistics s;
    if (ArchiveStatistics(rm, archive, ClientsPath(), f, by, &s) != rm::kOk) {
      state.SkipWithError("statistics failed");
    }
    counted = s.total.calls;
  }
  state.counters["calls_counted"] = static_cast<double>(counted);
  state.counters["peak_MB"] = PeakMemoryMb();
}
BENCHMARK(ArchiveStatisticsRun)
    ->Name("ArchiveStatistics")
    ->ArgsProduct({{100000, 1000000}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

void VectorFirst(benchmark::State& state) {
  const std::string archive = ArchivePath(state.range(0));
  ResetPeakMemory();
  for (auto _ : state) {
    RecordManager rm;
    std::vector<ArchivedCall> calls;
    if (ReadArchivedCalls(rm, archive, Year(), &calls) != rm::kOk) {
      state.SkipWithError("read failed");
    }
    benchmark::DoNotOptimize(ComputeStats(calls, Year(), StatsBy::kDay));
  }
  state.counters["peak_MB"] = PeakMemoryMb();
}
BENCHMARK(VectorFirst)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

}  // namespace
}  // namespace orv

BENCHMARK_MAIN();
