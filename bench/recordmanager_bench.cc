// The record manager against plain SQLite on the same 100,000 demo clients.
// Every record-manager benchmark has a plain twin ("Plain/...") that does the
// same work with hand-written SQL on the same table; at the end the ratio
// record manager / plain is printed for each pair.
//
// The file is made once in $ORV_BENCH_DIR (default /tmp/orvbench) and kept.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "common/clientrecord.h"
#include "common/demodata.h"
#include "common/recordmanager.h"
#include "common/text.h"
#include "platform/files.h"

namespace orv {
namespace {

constexpr int kClients = 100000;

std::string BenchDir() {
  const char* env = std::getenv("ORV_BENCH_DIR");
  std::string dir = env && *env ? env : "/tmp/orvbench";
  std::filesystem::create_directories(dir);
  return dir;
}

int CreateClientFile(RecordManager& rm, const std::string& path) {
  PositionBlock b;
  std::string def = ClientFileSpec().ToCreateBuffer();
  uint16_t len = static_cast<uint16_t>(def.size());
  std::string key = path + '\0';
  return rm.Call(rm::kCreate, b, def, len, key, 0);
}

struct Handle {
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
};

// The shared demo file, made on first use.
const std::string& DemoFile() {
  static const std::string path = [] {
    const std::string p = BenchDir() + "/BENCH.BTR";
    Handle h;
    bool ok = FileExists(p) && h.Open(p) == rm::kOk;
    if (ok) {
      std::string stat(1024, '\0');
      uint16_t len = 1024;
      ok = h.rm.Call(rm::kStat, h.block, stat, len, h.key, 0) == rm::kOk &&
           static_cast<uint8_t>(stat[6]) + 256 * static_cast<uint8_t>(stat[7]) +
                   65536 * static_cast<uint8_t>(stat[8]) ==
               kClients;
      h.Call(rm::kClose);
    }
    if (!ok) {
      std::fprintf(stderr, "making %d demo clients in %s\n", kClients, p.c_str());
      CreateClientFile(h.rm, p);
      h.Open(p);
      DemoClients demo;
      h.Call(rm::kBeginTransaction);
      for (int i = 0; i < kClients; ++i) {
        h.data = demo.Record(static_cast<uint64_t>(i));
        h.Call(rm::kInsert);
      }
      h.Call(rm::kEndTransaction);
      h.Call(rm::kClose);
    }
    return p;
  }();
  return path;
}

sqlite3* OpenPlain(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_exec(db, "PRAGMA cache_size = -16384; PRAGMA synchronous = NORMAL", nullptr, nullptr,
               nullptr);
  return db;
}

void SetRss(benchmark::State& state) {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  state.counters["maxrss_MB"] = static_cast<double>(u.ru_maxrss) / 1024.0;
}

// --- stepping along a key ---------------------------------------------------

void BM_GetNext(benchmark::State& state) {
  const int k = static_cast<int>(state.range(0));
  Handle h;
  h.Open(DemoFile());
  h.Call(rm::kGetFirst, k);
  for (auto _ : state) {
    if (h.Call(rm::kGetNext, k) != rm::kOk) h.Call(rm::kGetFirst, k);
    benchmark::DoNotOptimize(h.data[0]);
  }
  state.SetItemsProcessed(state.iterations());
  SetRss(state);
}
BENCHMARK(BM_GetNext)->Arg(0)->Arg(4)->Name("RM/GetNext");

void BM_GetPrevious(benchmark::State& state) {
  const int k = static_cast<int>(state.range(0));
  Handle h;
  h.Open(DemoFile());
  h.Call(rm::kGetLast, k);
  for (auto _ : state) {
    if (h.Call(rm::kGetPrevious, k) != rm::kOk) h.Call(rm::kGetLast, k);
    benchmark::DoNotOptimize(h.data[0]);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetPrevious)->Arg(0)->Arg(4)->Name("RM/GetPrevious");

void PlainStep(benchmark::State& state, bool descending) {
  const std::string k = "k" + std::to_string(state.range(0));
  sqlite3* db = OpenPlain(DemoFile());
  const std::string sql = "SELECT pos, ver, data FROM records ORDER BY " + k +
                          (descending ? " DESC, pos DESC" : ", pos");
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
  std::string copy;
  for (auto _ : state) {
    if (sqlite3_step(st) != SQLITE_ROW) {
      sqlite3_reset(st);
      sqlite3_step(st);
    }
    copy.assign(static_cast<const char*>(sqlite3_column_blob(st, 2)),
                static_cast<size_t>(sqlite3_column_bytes(st, 2)));
    benchmark::DoNotOptimize(copy[0]);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations());
}
void BM_PlainStepNext(benchmark::State& state) { PlainStep(state, false); }
void BM_PlainStepPrevious(benchmark::State& state) { PlainStep(state, true); }
BENCHMARK(BM_PlainStepNext)->Arg(0)->Arg(4)->Name("Plain/GetNext");
BENCHMARK(BM_PlainStepPrevious)->Arg(0)->Arg(4)->Name("Plain/GetPrevious");

// --- seeks --------------------------------------------------------------------

std::vector<std::string> RandomNames(int n) {
  DemoClients demo;
  std::mt19937 rng(7);
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) {
    std::string name = GetField(demo.Record(rng() % kClients), field::kName).substr(0, 4);
    for (auto& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    out.push_back(name);
  }
  return out;
}

void BM_GetGreaterOrEqual(benchmark::State& state) {
  const auto names = RandomNames(4096);
  Handle h;
  h.Open(DemoFile());
  size_t i = 0;
  for (auto _ : state) {
    h.key = FitWidth(names[i++ % names.size()], 128);
    benchmark::DoNotOptimize(h.Call(rm::kGetGreaterOrEqual, 0));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetGreaterOrEqual)->Name("RM/GetGreaterOrEqual");

void BM_PlainSeek(benchmark::State& state) {
  const auto names = RandomNames(4096);
  sqlite3* db = OpenPlain(DemoFile());
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT pos, ver, data FROM records WHERE k0 >= ?1 ORDER BY k0, pos LIMIT 1",
                     -1, &st, nullptr);
  size_t i = 0;
  std::string copy;
  for (auto _ : state) {
    const std::string k = FitWidth(names[i++ % names.size()], 30);
    sqlite3_bind_blob(st, 1, k.data(), static_cast<int>(k.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW) {
      copy.assign(static_cast<const char*>(sqlite3_column_blob(st, 2)),
                  static_cast<size_t>(sqlite3_column_bytes(st, 2)));
    }
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainSeek)->Name("Plain/GetGreaterOrEqual");

std::string Account(uint64_t i) {
  return "D" + ZeroPad(static_cast<long long>(i % kClients) + 1, 6);
}

void BM_GetEqualAccount(benchmark::State& state) {
  Handle h;
  h.Open(DemoFile());
  std::mt19937 rng(3);
  for (auto _ : state) {
    h.key = FitWidth(Account(rng()), 128);
    benchmark::DoNotOptimize(h.Call(rm::kGetEqual, 1));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetEqualAccount)->Name("RM/GetEqual");

void BM_PlainEqual(benchmark::State& state) {
  sqlite3* db = OpenPlain(DemoFile());
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT pos, ver, data FROM records WHERE k1 = ?1", -1, &st, nullptr);
  std::mt19937 rng(3);
  std::string copy;
  for (auto _ : state) {
    const std::string k = FitWidth(Account(rng()), 20);
    sqlite3_bind_blob(st, 1, k.data(), static_cast<int>(k.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW) {
      copy.assign(static_cast<const char*>(sqlite3_column_blob(st, 2)),
                  static_cast<size_t>(sqlite3_column_bytes(st, 2)));
    }
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainEqual)->Name("Plain/GetEqual");

// --- writes -----------------------------------------------------------------------

// Inserts into a fresh file: batched (as the import does) or one
// transaction per record.
void BM_Insert(benchmark::State& state) {
  const int batch = static_cast<int>(state.range(0));
  const std::string path = BenchDir() + "/INSERT.BTR";
  DemoClients demo;
  uint64_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Handle h;
    CreateClientFile(h.rm, path);
    h.Open(path);
    state.ResumeTiming();
    const int total = batch > 1 ? 20000 : 2000;
    for (int i = 0; i < total; ++i) {
      if (batch > 1 && i % batch == 0) h.Call(rm::kBeginTransaction);
      h.data = demo.Record(n++);
      h.Call(rm::kInsert);
      if (batch > 1 && (i % batch == batch - 1 || i == total - 1)) h.Call(rm::kEndTransaction);
    }
    state.SetItemsProcessed(state.items_processed() + total);
  }
  SetRss(state);
}
BENCHMARK(BM_Insert)
    ->Arg(1)
    ->Arg(2000)
    ->Name("RM/Insert")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The best plain bulk insert: 8192-byte pages, a large cache, one
// transaction, indexes built after the load.
void BM_PlainBulkInsert(benchmark::State& state) {
  const int batch = static_cast<int>(state.range(0));
  const std::string path = BenchDir() + "/PLAIN.DB";
  DemoClients demo;
  uint64_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (const char* s : {"", "-wal", "-shm"}) ::unlink((path + s).c_str());
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(
        db,
        "PRAGMA page_size = 8192; PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
        "PRAGMA cache_size = -262144;"
        "CREATE TABLE records(pos INTEGER PRIMARY KEY AUTOINCREMENT, ver INTEGER, data BLOB,"
        " k0 BLOB, k1 BLOB, k2 BLOB, k3 BLOB, k4 BLOB, k5 BLOB, k6 BLOB, k7 BLOB)",
        nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO records(ver, data, k0, k1, k2, k3, k4, k5, k6, k7) "
                       "VALUES (1, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
                       -1, &st, nullptr);
    const FileSpec spec = ClientFileSpec();
    state.ResumeTiming();
    const int total = batch > 1 ? 20000 : 2000;
    for (int i = 0; i < total; ++i) {
      if (batch == 1 || i == 0) sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
      const std::string rec = demo.Record(n++);
      sqlite3_bind_blob(st, 1, rec.data(), static_cast<int>(rec.size()), SQLITE_TRANSIENT);
      for (int k = 0; k < 8; ++k) {
        std::string key;
        for (const auto& s : spec.keys[k].segments) key.append(rec, s.position - 1, s.length);
        sqlite3_bind_blob(st, k + 2, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
      }
      sqlite3_step(st);
      sqlite3_reset(st);
      if (batch == 1) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    if (batch > 1) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_exec(db,
                 "BEGIN; CREATE INDEX i0 ON records(k0); CREATE UNIQUE INDEX i1 ON records(k1);"
                 "CREATE INDEX i2 ON records(k2); CREATE INDEX i3 ON records(k3);"
                 "CREATE INDEX i4 ON records(k4); CREATE INDEX i5 ON records(k5);"
                 "CREATE INDEX i6 ON records(k6); CREATE INDEX i7 ON records(k7); COMMIT",
                 nullptr, nullptr, nullptr);
    sqlite3_finalize(st);
    sqlite3_close(db);
    state.SetItemsProcessed(state.items_processed() + total);
  }
}
BENCHMARK(BM_PlainBulkInsert)
    ->Arg(1)
    ->Arg(2000)
    ->Name("Plain/Insert")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_Update(benchmark::State& state) {
  Handle h;
  h.Open(DemoFile());
  std::mt19937 rng(5);
  int flip = 0;
  for (auto _ : state) {
    h.key = FitWidth(Account(rng()), 128);
    h.Call(rm::kGetEqual, 1);
    // A typical edit: a phone number and the recall date (one key column).
    SetField(h.data, 2, ++flip % 2 ? "312-555-0100" : "312-555-0101");
    SetField(h.data, field::kRecallDate, flip % 2 ? "27/01/15" : "27/01/16");
    benchmark::DoNotOptimize(h.Call(rm::kUpdate, 1));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Update)->Name("RM/Update");

void BM_PlainUpdate(benchmark::State& state) {
  sqlite3* db = OpenPlain(DemoFile());
  sqlite3_stmt* get = nullptr;
  sqlite3_stmt* put = nullptr;
  sqlite3_prepare_v2(db, "SELECT pos, ver, data FROM records WHERE k1 = ?1", -1, &get, nullptr);
  sqlite3_prepare_v2(db, "UPDATE records SET data = ?1, ver = ver + 1, k5 = ?2 WHERE pos = ?3", -1,
                     &put, nullptr);
  std::mt19937 rng(5);
  int flip = 0;
  for (auto _ : state) {
    const std::string k = FitWidth(Account(rng()), 20);
    sqlite3_bind_blob(get, 1, k.data(), static_cast<int>(k.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(get) != SQLITE_ROW) {
      sqlite3_reset(get);
      continue;
    }
    const int64_t pos = sqlite3_column_int64(get, 0);
    std::string rec(static_cast<const char*>(sqlite3_column_blob(get, 2)),
                    static_cast<size_t>(sqlite3_column_bytes(get, 2)));
    sqlite3_reset(get);
    SetField(rec, 2, ++flip % 2 ? "312-555-0100" : "312-555-0101");
    SetField(rec, field::kRecallDate, flip % 2 ? "27/01/15" : "27/01/16");
    const std::string k5 = rec.substr(459, 8) + rec.substr(472, 1) + rec.substr(467, 5);
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_bind_blob(put, 1, rec.data(), static_cast<int>(rec.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(put, 2, k5.data(), static_cast<int>(k5.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(put, 3, pos);
    sqlite3_step(put);
    sqlite3_reset(put);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  sqlite3_finalize(get);
  sqlite3_finalize(put);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainUpdate)->Name("Plain/Update");

// Prints, after the usual table, record manager / plain for each pair.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      auto it = r.counters.find("items_per_second");
      if (it != r.counters.end()) rates_[r.benchmark_name()] = it->second.value;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nrecord manager / plain SQLite (items per second):\n");
    for (const auto& [name, rate] : rates_) {
      if (name.rfind("RM/", 0) != 0) continue;
      const std::string plain = "Plain/" + name.substr(3);
      auto p = rates_.find(plain);
      if (p == rates_.end() || p->second <= 0) continue;
      std::printf("  %-28s %10.0f / %10.0f = %.2f\n", name.c_str() + 3, rate, p->second,
                  rate / p->second);
    }
  }

 private:
  std::map<std::string, double> rates_;
};

}  // namespace
}  // namespace orv

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  orv::DemoFile();
  orv::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
