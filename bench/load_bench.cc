// Loading clients: the ASCII load (`orvautil import`) and the demo generator
// (`orvautil demo`) against the best plain SQLite load with the same safety
// (WAL, synchronous NORMAL, the same page size and page cache, one
// transaction, indexes built after the load), side by side in one run, at
// 1,000, 100,000 and 1,000,000 clients:
//
//   RM/Load/empty/N        ImportAscii of N clients into a new client file
//   RM/Load/held/N         the same into a file that holds 100,000 clients
//   RM/LoadAgain/N         the same N loaded a second time into the file of
//                          RM/Load/empty/N, on a fixed clock: every record is
//                          a duplicate and gets a replacement key
//   RM/Demo/N              MakeDemoFile of N clients
//   Plain/Load/...         plain twins of the above; for the file holding
//                          clients both plain ways are run (indexes kept and
//                          filled as rows come, or dropped and built again
//                          after) and the faster one is the twin
//
// At the end the rate record manager / plain is printed for each pair, with
// the peak memory of each run (VmHWM, reset before every run).
//
// Text files and the file of 100,000 clients are made once in
// $ORV_BENCH_DIR (default /tmp/orvbench) and kept; a million clients take
// about 2.5 GB of text and 2.6 GB of client file.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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
#include "store/recordmanager.h"

namespace orv {
namespace {

using bench::BenchDir;
using bench::CreateClientFile;
using bench::PeakMemoryMb;
using bench::ResetPeakMemory;

constexpr long long kHeld = 100000;
// Demo clients of the held file are numbered from here, so that they never
// meet the loaded ones.
constexpr uint64_t kHeldFirst = 5000000;

void RemoveDatabase(const std::string& path) {
  for (const char* s : {"", "-wal", "-shm", "-journal"}) ::unlink((path + s).c_str());
}

// The text of demo clients first .. first + n - 1, made once.
std::string TextFile(long long n) {
  const std::string path = BenchDir() + "/LOAD-" + std::to_string(n) + ".ASC";
  if (FileSize(path) == n * (kClientRecordLength + 2)) return path;
  std::fprintf(stderr, "writing %lld clients to %s\n", n, path.c_str());
  std::ofstream out(path + ".tmp", std::ios::binary);
  DemoClients demo;
  for (long long i = 0; i < n; ++i) out << demo.Record(static_cast<uint64_t>(i)) << "\r\n";
  out.close();
  std::filesystem::rename(path + ".tmp", path);
  return path;
}

// --- plain SQLite -----------------------------------------------------------

const char* const kPlainIndexes =
    "CREATE INDEX i0 ON records(k0); CREATE UNIQUE INDEX i1 ON records(k1);"
    "CREATE INDEX i2 ON records(k2); CREATE INDEX i3 ON records(k3);"
    "CREATE INDEX i4 ON records(k4); CREATE INDEX i5 ON records(k5);"
    "CREATE INDEX i6 ON records(k6); CREATE INDEX i7 ON records(k7);";
const char* const kDropPlainIndexes =
    "DROP INDEX i0; DROP INDEX i1; DROP INDEX i2; DROP INDEX i3; DROP INDEX i4;"
    "DROP INDEX i5; DROP INDEX i6; DROP INDEX i7;";

// A plain table like the record manager's, the same page size and cache as
// a bulk load of the record manager.
sqlite3* OpenPlain(const std::string& path, bool create) {
  if (create) RemoveDatabase(path);
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db,
               "PRAGMA page_size = 8192; PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
               "PRAGMA cache_size = -262144",
               nullptr, nullptr, nullptr);
  if (create) {
    sqlite3_exec(db,
                 "CREATE TABLE records(pos INTEGER PRIMARY KEY AUTOINCREMENT, ver INTEGER,"
                 " data BLOB, k0 BLOB, k1 BLOB, k2 BLOB, k3 BLOB, k4 BLOB, k5 BLOB, k6 BLOB,"
                 " k7 BLOB)",
                 nullptr, nullptr, nullptr);
  }
  return db;
}

// Inserts records from `next` (false at the end) in one transaction; the
// indexes are built after the rows when `build_after` (dropped first when
// the table has them), else kept and filled row by row.
template <typename Next>
long long PlainInsert(sqlite3* db, Next&& next, bool build_after, bool has_indexes) {
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  if (build_after && has_indexes) sqlite3_exec(db, kDropPlainIndexes, nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO records(ver, data, k0, k1, k2, k3, k4, k5, k6, k7) "
                     "VALUES (1, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
                     -1, &st, nullptr);
  const FileSpec spec = ClientFileSpec();
  std::string rec, key;
  long long n = 0;
  while (next(rec)) {
    sqlite3_bind_blob(st, 1, rec.data(), static_cast<int>(rec.size()), SQLITE_STATIC);
    std::string keys[8];
    for (int k = 0; k < 8; ++k) {
      for (const auto& s : spec.keys[k].segments) {
        const size_t at = keys[k].size();
        keys[k].append(rec, s.position - 1, s.length);
        if (s.flags & rm::kAltCollating) {
          for (size_t i = at; i < keys[k].size(); ++i) {
            keys[k][i] = static_cast<char>(spec.collating[static_cast<uint8_t>(keys[k][i])]);
          }
        }
      }
      sqlite3_bind_blob(st, k + 2, keys[k].data(), static_cast<int>(keys[k].size()), SQLITE_STATIC);
    }
    sqlite3_step(st);
    sqlite3_reset(st);
    ++n;
  }
  sqlite3_finalize(st);
  if (build_after) sqlite3_exec(db, kPlainIndexes, nullptr, nullptr, nullptr);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  return n;
}

// Lines of a text file as records, as the load reads them.
class TextSource {
 public:
  explicit TextSource(const std::string& path) : in_(path, std::ios::binary) {}
  bool operator()(std::string& rec) {
    if (!std::getline(in_, rec)) return false;
    if (!rec.empty() && rec.back() == '\r') rec.pop_back();
    rec.resize(kClientRecordLength, ' ');
    return true;
  }

 private:
  std::ifstream in_;
};

// The plain file holding the 100,000 clients, made once.
const std::string& PlainHeldFile() {
  static const std::string path = [] {
    const std::string p = BenchDir() + "/LOADHELD.DB";
    if (FileExists(p) && !FileExists(p + "-wal")) return p;
    std::fprintf(stderr, "making %lld plain clients in %s\n", kHeld, p.c_str());
    sqlite3* db = OpenPlain(p, true);
    DemoClients demo;
    uint64_t i = kHeldFirst;
    PlainInsert(
        db,
        [&](std::string& rec) {
          if (i == kHeldFirst + kHeld) return false;
          rec = demo.Record(i++);
          return true;
        },
        true, false);
    sqlite3_close(db);
    return p;
  }();
  return path;
}

// --- the record manager -------------------------------------------------------

// The client file holding the 100,000 clients, made once.
const std::string& HeldFile() {
  static const std::string path = [] {
    const std::string p = BenchDir() + "/LOADHELD.BTR";
    if (FileExists(p) && !FileExists(p + "-wal")) return p;
    std::fprintf(stderr, "making %lld clients in %s\n", kHeld, p.c_str());
    bench::ClientFileHandle h;
    bench::CreateClientFile(h.rm, p);
    h.Open(p);
    DemoClients demo;
    h.file.BeginTransaction();
    for (uint64_t i = kHeldFirst; i < kHeldFirst + kHeld; ++i) h.file.Insert(demo.Record(i));
    h.file.EndTransaction();
    h.file.Close();
    return p;
  }();
  return path;
}

void CopyFile(const std::string& from, const std::string& to) {
  RemoveDatabase(to);
  std::filesystem::copy_file(from, to);
}

void Finish(benchmark::State& state, long long n) {
  state.SetItemsProcessed(n);
  state.counters["peak_MB"] = PeakMemoryMb();
}

std::string LoadedFile(long long n) { return BenchDir() + "/LOADED-" + std::to_string(n) + ".BTR"; }

void BM_Load(benchmark::State& state, bool held) {
  const long long n = state.range(0);
  const std::string text = TextFile(n);
  const std::string path = held ? BenchDir() + "/LOADINTO.BTR" : LoadedFile(n);
  auto clock = MakeFixedClock(DateTime{2026, 12, 22, 10, 0, 0});
  for (auto _ : state) {
    state.PauseTiming();
    RemoveDatabase(path);
    if (held) {
      CopyFile(HeldFile(), path);
    } else {
      RecordManager rm;
      CreateClientFile(rm, path);
    }
    ::unlink((BenchDir() + "/DUPES.ASC").c_str());
    ResetPeakMemory();
    state.ResumeTiming();
    RecordManager rm;
    ReplacementKeys keys(*clock);
    const TransferResult r = ImportAscii(rm, path, text, BenchDir() + "/DUPES.ASC", keys, {});
    if (r.status != rm::kOk || r.records != n || r.duplicates != 0) {
      state.SkipWithError("the load failed");
    }
  }
  Finish(state, n);
}

// The second load of the same clients: every one is marked as a duplicate.
void BM_LoadAgain(benchmark::State& state) {
  const long long n = state.range(0);
  const std::string text = TextFile(n);
  const std::string first = LoadedFile(n);
  const std::string path = BenchDir() + "/LOADAGAIN.BTR";
  auto clock = MakeFixedClock(DateTime{2026, 12, 22, 10, 0, 0});
  for (auto _ : state) {
    state.PauseTiming();
    if (!FileExists(first) || FileExists(first + "-wal")) {
      state.SkipWithError("RM/Load/empty of the same size runs first");
      break;
    }
    CopyFile(first, path);
    ::unlink((BenchDir() + "/DUPES.ASC").c_str());
    ResetPeakMemory();
    state.ResumeTiming();
    RecordManager rm;
    ReplacementKeys keys(*clock);
    const TransferResult r = ImportAscii(rm, path, text, BenchDir() + "/DUPES.ASC", keys, {});
    if (r.status != rm::kOk || r.records != n || r.duplicates != n) {
      state.SkipWithError("the second load did not mark every record");
    }
  }
  Finish(state, n);
}

void BM_Demo(benchmark::State& state) {
  const long long n = state.range(0);
  const std::string path = BenchDir() + "/DEMO.BTR";
  for (auto _ : state) {
    state.PauseTiming();
    RemoveDatabase(path);
    ResetPeakMemory();
    state.ResumeTiming();
    RecordManager rm;
    if (MakeDemoFile(rm, path, n) != rm::kOk) state.SkipWithError("the demo failed");
  }
  Finish(state, n);
}

void BM_PlainLoad(benchmark::State& state, bool held, bool build_after) {
  const long long n = state.range(0);
  const std::string text = TextFile(n);
  const std::string path = BenchDir() + "/PLAINLOAD.DB";
  for (auto _ : state) {
    state.PauseTiming();
    if (held) {
      CopyFile(PlainHeldFile(), path);
    } else {
      RemoveDatabase(path);
    }
    ResetPeakMemory();
    state.ResumeTiming();
    sqlite3* db = OpenPlain(path, !held);
    TextSource source(text);
    if (PlainInsert(db, source, build_after, held) != n) state.SkipWithError("short load");
    sqlite3_close(db);
  }
  Finish(state, n);
}

void BM_PlainDemo(benchmark::State& state) {
  const long long n = state.range(0);
  const std::string path = BenchDir() + "/PLAINDEMO.DB";
  for (auto _ : state) {
    state.PauseTiming();
    RemoveDatabase(path);
    ResetPeakMemory();
    state.ResumeTiming();
    sqlite3* db = OpenPlain(path, true);
    DemoClients demo;
    long long i = 0;
    PlainInsert(
        db,
        [&](std::string& rec) {
          if (i == n) return false;
          rec = demo.Record(static_cast<uint64_t>(i++));
          return true;
        },
        true, false);
    sqlite3_close(db);
  }
  Finish(state, n);
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)
      ->Arg(100000)
      ->Arg(1000000)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->UseRealTime();
}

BENCHMARK_CAPTURE(BM_Load, empty, false)->Apply(Sizes)->Name("RM/Load/empty");
BENCHMARK_CAPTURE(BM_PlainLoad, empty, false, true)->Apply(Sizes)->Name("Plain/Load/empty");
BENCHMARK(BM_LoadAgain)->Apply(Sizes)->Name("RM/LoadAgain");
BENCHMARK_CAPTURE(BM_Load, held, true)->Apply(Sizes)->Name("RM/Load/held");
BENCHMARK_CAPTURE(BM_PlainLoad, held_kept, true, false)->Apply(Sizes)->Name("Plain/Load/held/kept");
BENCHMARK_CAPTURE(BM_PlainLoad, held_built, true, true)
    ->Apply(Sizes)
    ->Name("Plain/Load/held/built");
BENCHMARK(BM_Demo)->Apply(Sizes)->Name("RM/Demo");
BENCHMARK(BM_PlainDemo)->Apply(Sizes)->Name("Plain/Demo");

// Prints, after the usual table, record manager / plain for each pair.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      auto rate = r.counters.find("items_per_second");
      auto peak = r.counters.find("peak_MB");
      if (rate == r.counters.end()) continue;
      // "RM/Load/held/100000" -> "Load/held", 100000
      std::string name = r.benchmark_name();
      name = name.substr(0, name.find("/iterations:"));
      const size_t slash = name.rfind('/');
      std::string what = name.substr(0, slash);
      const std::string size = name.substr(slash + 1);
      const bool plain = what.rfind("Plain/", 0) == 0;
      what = what.substr(plain ? 6 : 3);
      if (plain && what.rfind("Load/held", 0) == 0) what = "Load/held";
      Pair& p = pairs_[{what, std::stoll(size)}];
      double& best = plain ? p.plain : p.rm;
      if (rate->second.value > best) {
        best = rate->second.value;
        (plain ? p.plain_mb : p.rm_mb) = peak != r.counters.end() ? peak->second.value : 0;
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nrecord manager / plain SQLite (records per second, peak memory):\n");
    for (const auto& [k, p] : pairs_) {
      std::printf("  %-10s %8lld  %9.0f / %9.0f", k.first.c_str(), k.second, p.rm, p.plain);
      if (p.plain > 0 && p.rm > 0) std::printf(" = %.2f", p.rm / p.plain);
      std::printf("   %6.0f MB / %6.0f MB\n", p.rm_mb, p.plain_mb);
    }
  }

 private:
  struct Pair {
    double rm = 0, plain = 0, rm_mb = 0, plain_mb = 0;
  };
  std::map<std::pair<std::string, long long>, Pair> pairs_;
};

}  // namespace
}  // namespace orv

int main(int argc, char** argv) {
  orv::RatioReporter reporter;
  return orv::bench::RunBenchmarks(argc, argv, reporter);
}
