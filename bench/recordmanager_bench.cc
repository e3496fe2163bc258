// The record manager against plain SQLite on the same demo clients.
//
// Every record-manager benchmark "RM/..." has a plain twin "Plain/..." that
// does the same work with hand-written SQL on the same table. Each runs
// several repetitions and the repetitions of all benchmarks are run in
// random interleaved order, so the two sides of a pair share whatever the
// machine is doing meanwhile. At the end the ratio record manager / plain
// of the median rates is printed for each pair.
//
// - Walks: Get Next and Get Previous along every key of 100,000 clients
//   against a plain stepping SELECT in the key's order.
// - Seeks: Get Greater or Equal on the name, Get Equal on the account key.
// - Writes: one-record inserts (one transaction each) against a plain loop
//   that maintains the same eight indexes; a batched load against the best
//   plain bulk load (indexes built after); Update.
// - Scale: Stat and Add (one new client followed by its Stat, as the
//   client screen does) at 1,000, 100,000 and 1,000,000 clients. The twin
//   "Plain/Stat" is the count(*) scan that Stat used to be; "Plain/Add"
//   inserts the same client with plain SQL and does not count. Writes are
//   rated by wall-clock time, the one-record writes over five repetitions.
//
// Files are made once in $ORV_BENCH_DIR (default /tmp/orvbench) and kept;
// the million-client file takes a minute or two the first time.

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
#include <vector>

#include "bench/bench_support.h"
#include "client/clientrecord.h"
#include "exchange/demodata.h"
#include "formats/text.h"
#include "platform/files.h"
#include "store/recordmanager.h"

namespace orv {
namespace {

using bench::BenchDir;
using bench::CreateClientFile;
using Handle = bench::ClientFileHandle;
using bench::PlainKeys;

constexpr int kWalkClients = 100000;
constexpr int kKeys = 8;

// The demo file of `clients` clients, made on first use.
const std::string& DemoFile(int clients) {
  static std::map<int, std::string> made;
  auto it = made.find(clients);
  if (it != made.end()) return it->second;
  const std::string p = BenchDir() + "/BENCH-" + std::to_string(clients) + ".BTR";
  Handle h;
  bool ok = FileExists(p) && h.Open(p) == rm::kOk && h.Count() == clients;
  if (ok) h.file.Close();
  if (!ok) {
    std::fprintf(stderr, "making %d demo clients in %s\n", clients, p.c_str());
    CreateClientFile(h.rm, p);
    h.Open(p);
    DemoClients demo;
    h.file.BeginTransaction();
    for (int i = 0; i < clients; ++i) {
      h.file.Insert(demo.Record(static_cast<uint64_t>(i)));
      if (i % 100000 == 99999) {
        h.file.EndTransaction();
        h.file.BeginTransaction();
      }
    }
    h.file.EndTransaction();
    h.file.Close();
  }
  return made[clients] = p;
}

sqlite3* OpenPlain(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_exec(db, "PRAGMA cache_size = -16384; PRAGMA synchronous = NORMAL", nullptr, nullptr,
               nullptr);
  return db;
}

// Copies what earlier benchmarks left in the write-ahead log into the file,
// so that no write benchmark pays for the one before it.
void Checkpoint(const std::string& path) {
  sqlite3* db = OpenPlain(path);
  sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

void SetRss(benchmark::State& state) {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  state.counters["maxrss_MB"] = static_cast<double>(u.ru_maxrss) / 1024.0;
}

// --- walking along every key --------------------------------------------------

void BM_Walk(benchmark::State& state, bool forward) {
  const int k = static_cast<int>(state.range(0));
  Handle h;
  h.Open(DemoFile(kWalkClients));
  const Direction start = forward ? Direction::kFirst : Direction::kLast;
  const Direction step = forward ? Direction::kNext : Direction::kPrevious;
  h.file.Get(start, k);
  for (auto _ : state) {
    if (!h.file.Get(step, k).ok()) h.file.Get(start, k);
    benchmark::DoNotOptimize(h.file.record()[0]);
  }
  state.SetItemsProcessed(state.iterations());
  SetRss(state);
}
void BM_GetNext(benchmark::State& state) { BM_Walk(state, true); }
void BM_GetPrevious(benchmark::State& state) { BM_Walk(state, false); }
BENCHMARK(BM_GetNext)->DenseRange(0, kKeys - 1)->Name("RM/GetNext");
BENCHMARK(BM_GetPrevious)->DenseRange(0, kKeys - 1)->Name("RM/GetPrevious");

void PlainStep(benchmark::State& state, bool descending) {
  const std::string k = "k" + std::to_string(state.range(0));
  sqlite3* db = OpenPlain(DemoFile(kWalkClients));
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
BENCHMARK(BM_PlainStepNext)->DenseRange(0, kKeys - 1)->Name("Plain/GetNext");
BENCHMARK(BM_PlainStepPrevious)->DenseRange(0, kKeys - 1)->Name("Plain/GetPrevious");

// --- seeks --------------------------------------------------------------------

std::vector<std::string> RandomNames(int n) {
  DemoClients demo;
  std::mt19937 rng(7);
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) {
    std::string name = GetField(demo.Record(rng() % kWalkClients), field::kName).substr(0, 4);
    for (auto& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    out.push_back(name);
  }
  return out;
}

void BM_GetGreaterOrEqual(benchmark::State& state) {
  const auto names = RandomNames(4096);
  Handle h;
  h.Open(DemoFile(kWalkClients));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(h.file.GreaterOrEqual(0, names[i++ % names.size()]));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetGreaterOrEqual)->Name("RM/GetGreaterOrEqual");

void BM_PlainSeek(benchmark::State& state) {
  const auto names = RandomNames(4096);
  sqlite3* db = OpenPlain(DemoFile(kWalkClients));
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
  return "D" + ZeroPad(static_cast<long long>(i % kWalkClients) + 1, 6);
}

void BM_GetEqualAccount(benchmark::State& state) {
  Handle h;
  h.Open(DemoFile(kWalkClients));
  std::mt19937 rng(3);
  for (auto _ : state) {
    benchmark::DoNotOptimize(h.file.Equal(1, Account(rng())));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetEqualAccount)->Name("RM/GetEqual");

void BM_PlainEqual(benchmark::State& state) {
  sqlite3* db = OpenPlain(DemoFile(kWalkClients));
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

// --- inserts ----------------------------------------------------------------------

constexpr int kOneByOne = 2000;
constexpr int kBatchTotal = 20000;
constexpr int kBatch = 2000;

// One-record inserts into a fresh file, each its own transaction, as a
// new client is saved.
void BM_InsertOne(benchmark::State& state) {
  const std::string path = BenchDir() + "/INSERT.BTR";
  DemoClients demo;
  uint64_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Handle h;
    CreateClientFile(h.rm, path);
    h.Open(path);
    state.ResumeTiming();
    for (int i = 0; i < kOneByOne; ++i) h.file.Insert(demo.Record(n++));
    state.SetItemsProcessed(state.items_processed() + kOneByOne);
  }
  SetRss(state);
}
BENCHMARK(BM_InsertOne)
    ->Name("RM/InsertOne")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime()
    ->Repetitions(5);

// The same with plain SQL: the same table and eight indexes made first,
// the same page size, journal and synchronous setting, one transaction per
// record.
void BM_PlainInsertOne(benchmark::State& state) {
  const std::string path = BenchDir() + "/PLAINONE.DB";
  const FileSpec spec = ClientFileSpec();
  DemoClients demo;
  uint64_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (const char* s : {"", "-wal", "-shm"}) RemoveFile(path + s);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(
        db,
        "PRAGMA page_size = 8192; PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
        "PRAGMA cache_size = -16384;"
        "CREATE TABLE records(pos INTEGER PRIMARY KEY AUTOINCREMENT, ver INTEGER, data BLOB,"
        " k0 BLOB, k1 BLOB, k2 BLOB, k3 BLOB, k4 BLOB, k5 BLOB, k6 BLOB, k7 BLOB);"
        "CREATE INDEX i0 ON records(k0); CREATE UNIQUE INDEX i1 ON records(k1);"
        "CREATE INDEX i2 ON records(k2); CREATE INDEX i3 ON records(k3);"
        "CREATE INDEX i4 ON records(k4); CREATE INDEX i5 ON records(k5);"
        "CREATE INDEX i6 ON records(k6); CREATE INDEX i7 ON records(k7)",
        nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO records(ver, data, k0, k1, k2, k3, k4, k5, k6, k7) "
                       "VALUES (1, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
                       -1, &st, nullptr);
    state.ResumeTiming();
    for (int i = 0; i < kOneByOne; ++i) {
      sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
      const std::string rec = demo.Record(n++);
      const auto keys = PlainKeys(spec, rec);
      sqlite3_bind_blob(st, 1, rec.data(), static_cast<int>(rec.size()), SQLITE_TRANSIENT);
      for (int k = 0; k < kKeys; ++k) {
        sqlite3_bind_blob(st, k + 2, keys[k].data(), static_cast<int>(keys[k].size()),
                          SQLITE_TRANSIENT);
      }
      sqlite3_step(st);
      sqlite3_reset(st);
      sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    state.PauseTiming();
    sqlite3_finalize(st);
    sqlite3_close(db);
    state.ResumeTiming();
    state.SetItemsProcessed(state.items_processed() + kOneByOne);
  }
}
BENCHMARK(BM_PlainInsertOne)
    ->Name("Plain/InsertOne")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime()
    ->Repetitions(5);

// A batched load into a fresh file, as the import does.
void BM_InsertBatch(benchmark::State& state) {
  const std::string path = BenchDir() + "/INSERT.BTR";
  DemoClients demo;
  uint64_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Handle h;
    CreateClientFile(h.rm, path);
    h.Open(path);
    state.ResumeTiming();
    for (int i = 0; i < kBatchTotal; ++i) {
      if (i % kBatch == 0) h.file.BeginTransaction();
      h.file.Insert(demo.Record(n++));
      if (i % kBatch == kBatch - 1 || i == kBatchTotal - 1) h.file.EndTransaction();
    }
    state.SetItemsProcessed(state.items_processed() + kBatchTotal);
  }
  SetRss(state);
}
BENCHMARK(BM_InsertBatch)
    ->Name("RM/InsertBatch")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// The best plain bulk insert: 8192-byte pages, a large cache, one
// transaction, indexes built after the load.
void BM_PlainInsertBatch(benchmark::State& state) {
  const std::string path = BenchDir() + "/PLAIN.DB";
  const FileSpec spec = ClientFileSpec();
  DemoClients demo;
  uint64_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (const char* s : {"", "-wal", "-shm"}) RemoveFile(path + s);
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
    state.ResumeTiming();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < kBatchTotal; ++i) {
      const std::string rec = demo.Record(n++);
      const auto keys = PlainKeys(spec, rec);
      sqlite3_bind_blob(st, 1, rec.data(), static_cast<int>(rec.size()), SQLITE_TRANSIENT);
      for (int k = 0; k < kKeys; ++k) {
        sqlite3_bind_blob(st, k + 2, keys[k].data(), static_cast<int>(keys[k].size()),
                          SQLITE_TRANSIENT);
      }
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_exec(db,
                 "BEGIN; CREATE INDEX i0 ON records(k0); CREATE UNIQUE INDEX i1 ON records(k1);"
                 "CREATE INDEX i2 ON records(k2); CREATE INDEX i3 ON records(k3);"
                 "CREATE INDEX i4 ON records(k4); CREATE INDEX i5 ON records(k5);"
                 "CREATE INDEX i6 ON records(k6); CREATE INDEX i7 ON records(k7); COMMIT",
                 nullptr, nullptr, nullptr);
    sqlite3_finalize(st);
    sqlite3_close(db);
    state.SetItemsProcessed(state.items_processed() + kBatchTotal);
  }
}
BENCHMARK(BM_PlainInsertBatch)
    ->Name("Plain/InsertBatch")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// --- update -----------------------------------------------------------------------

void BM_Update(benchmark::State& state) {
  Checkpoint(DemoFile(kWalkClients));
  Handle h;
  h.Open(DemoFile(kWalkClients));
  std::mt19937 rng(5);
  int flip = 0;
  std::string rec;
  for (auto _ : state) {
    h.file.Equal(1, Account(rng()));
    // A typical edit: a phone number and the recall date (one key column).
    rec = h.file.record();
    SetField(rec, 2, ++flip % 2 ? "312-555-0100" : "312-555-0101");
    SetField(rec, field::kRecallDate, flip % 2 ? "27/01/15" : "27/01/16");
    benchmark::DoNotOptimize(h.file.Update(rec, 1));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Update)->Name("RM/Update")->UseRealTime()->Repetitions(5);

void BM_PlainUpdate(benchmark::State& state) {
  Checkpoint(DemoFile(kWalkClients));
  sqlite3* db = OpenPlain(DemoFile(kWalkClients));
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
BENCHMARK(BM_PlainUpdate)->Name("Plain/Update")->UseRealTime()->Repetitions(5);

// --- counting and adding at 1,000 to 1,000,000 clients ------------------------------

// Stat as the client screen runs it: after the snapshot of the last key
// wait has ended.
void BM_Stat(benchmark::State& state) {
  Handle h;
  h.Open(DemoFile(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    h.rm.EndReadSnapshot();
    benchmark::DoNotOptimize(h.Count());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Stat)->Arg(1000)->Arg(100000)->Arg(1000000)->Name("RM/Stat");

// What Stat cost before the count was kept: a count(*) over the file.
void BM_PlainStat(benchmark::State& state) {
  sqlite3* db = OpenPlain(DemoFile(static_cast<int>(state.range(0))));
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT count(*) FROM records", -1, &st, nullptr);
  for (auto _ : state) {
    sqlite3_step(st);
    benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainStat)->Arg(1000)->Arg(100000)->Arg(1000000)->Name("Plain/Stat");

// One new client saved and counted, as the client screen does; the client
// is taken out again outside the timing so the file keeps its size.
void BM_Add(benchmark::State& state) {
  const int clients = static_cast<int>(state.range(0));
  Checkpoint(DemoFile(clients));
  Handle h;
  h.Open(DemoFile(clients));
  DemoClients demo(77);
  uint64_t n = 0;
  for (auto _ : state) {
    std::string rec = demo.Record(n);
    const std::string account = "N" + std::to_string(n++);
    SetField(rec, field::kAccountNumber, account);
    SetField(rec, field::kAccountKey, account);
    if (!h.file.Insert(rec).ok()) state.SkipWithError("insert failed");
    benchmark::DoNotOptimize(h.Count());
    state.PauseTiming();
    if (!h.file.Delete().ok()) state.SkipWithError("delete failed");
    state.ResumeTiming();
  }
  if (h.Count() != clients) state.SkipWithError("the count moved");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Add)->Arg(1000)->Arg(100000)->Arg(1000000)->Name("RM/Add")->UseRealTime()->Repetitions(
    5);

// The same new client inserted with plain SQL into the same file (the
// same eight index entries, one transaction), without counting.
void BM_PlainAdd(benchmark::State& state) {
  const int clients = static_cast<int>(state.range(0));
  Checkpoint(DemoFile(clients));
  sqlite3* db = OpenPlain(DemoFile(clients));
  sqlite3_stmt* put = nullptr;
  sqlite3_stmt* out = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO records(ver, data, k0, k1, k2, k3, k4, k5, k6, k7) "
                     "VALUES (1, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
                     -1, &put, nullptr);
  sqlite3_prepare_v2(db, "DELETE FROM records WHERE pos = ?1", -1, &out, nullptr);
  const FileSpec spec = ClientFileSpec();
  DemoClients demo(77);
  uint64_t n = 0;
  for (auto _ : state) {
    std::string rec = demo.Record(n);
    const std::string account = "N" + std::to_string(n++);
    SetField(rec, field::kAccountNumber, account);
    SetField(rec, field::kAccountKey, account);
    const auto keys = PlainKeys(spec, rec);
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_bind_blob(put, 1, rec.data(), static_cast<int>(rec.size()), SQLITE_TRANSIENT);
    for (int k = 0; k < kKeys; ++k) {
      sqlite3_bind_blob(put, k + 2, keys[k].data(), static_cast<int>(keys[k].size()),
                        SQLITE_TRANSIENT);
    }
    if (sqlite3_step(put) != SQLITE_DONE) state.SkipWithError("insert failed");
    sqlite3_reset(put);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    state.PauseTiming();
    sqlite3_bind_int64(out, 1, sqlite3_last_insert_rowid(db));
    sqlite3_step(out);
    sqlite3_reset(out);
    state.ResumeTiming();
  }
  sqlite3_finalize(put);
  sqlite3_finalize(out);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainAdd)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Name("Plain/Add")
    ->UseRealTime()
    ->Repetitions(5);

// Prints, after the usual table, record manager / plain of the median rate
// of each pair, and the rates of the scale benchmarks by size.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(1) ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (!median && r.repetitions > 1) continue;
      auto it = r.counters.find("items_per_second");
      if (it == r.counters.end()) continue;
      std::string name = r.run_name.function_name;
      if (!r.run_name.args.empty()) name += "/" + r.run_name.args;
      rates_[name] = it->second.value;
      cpu_seconds_[name] = r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf(
        "\nrecord manager / plain SQLite (median items per second; the last column the same"
        " by CPU time)\n");
    for (const auto& [name, rate] : rates_) {
      if (name.rfind("RM/", 0) != 0) continue;
      const std::string plain = "Plain/" + name.substr(3);
      auto p = rates_.find(plain);
      if (p == rates_.end() || p->second <= 0) continue;
      std::printf("  %-24s %12.0f / %12.0f = %5.2f   cpu %5.2f\n", name.c_str() + 3, rate,
                  p->second, rate / p->second, cpu_seconds_[plain] / cpu_seconds_[name]);
    }
    std::printf("\nmicroseconds per call by number of clients (wall clock / CPU):\n");
    for (const char* base : {"RM/Stat", "Plain/Stat", "RM/Add", "Plain/Add"}) {
      std::printf("  %-11s", base);
      for (const char* n : {"1000", "100000", "1000000"}) {
        const std::string name = std::string(base) + "/" + n;
        auto it = rates_.find(name);
        std::printf("  %s: %8.1f / %8.1f", n, it == rates_.end() ? 0.0 : 1e6 / it->second,
                    1e6 * cpu_seconds_[name]);
      }
      std::printf("\n");
    }
  }

 private:
  std::map<std::string, double> rates_;
  std::map<std::string, double> cpu_seconds_;  // per iteration
};

}  // namespace
}  // namespace orv

int main(int argc, char** argv) {
  // Repetitions of every benchmark, run in random interleaved order; the
  // command line may still say otherwise.
  std::vector<char*> args(argv, argv + argc);
  static char repetitions[] = "--benchmark_repetitions=3";
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  static char aggregates[] = "--benchmark_report_aggregates_only=true";
  args.insert(args.begin() + 1, {repetitions, interleave, aggregates});
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  for (int clients : {1000, 100000, 1000000}) orv::DemoFile(clients);
  orv::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
