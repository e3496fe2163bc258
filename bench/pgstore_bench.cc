// The record manager on a PostgreSQL server beside the record manager on
// SQLite files and beside plain libpq on the store's own table, in one run.
//
// The run makes a throw-away PostgreSQL cluster (initdb in /tmp/orvpg.*, a
// unix socket there only, fsync off) and removes it at the end. It loads
// 10,000 and 100,000 demo clients into an SQLite client file (kept in
// $ORV_BENCH_DIR, default /tmp/orvbench) and into the server, and then
// measures, all repetitions in random interleaved order:
//
//   SQLite/GetNext/K/N     Get First, then Get Next along key K (0: the
//                          name, 4: the two-letter state, many duplicates)
//                          of N clients, the record manager on SQLite
//   Postgres/GetNext/K/N   the same, the record manager on the server
//   Libpq/Single/K/N       what a careful libpq program does for the same
//                          walk: one SELECT pos, ver, data ... ORDER BY kK,
//                          pos in single-row mode, binary results
//   Libpq/Fetch/K/N        the same SELECT as a cursor read by FETCH 1000
//   Libpq/Keyset/K/N       the walk as pages of 256 rows, each a prepared
//                          SELECT ... WHERE (kK, pos) > (the last row's)
//                          LIMIT 256 in one read-only snapshot (not a
//                          baseline: the paging a store may use, measured
//                          plain to tell its cost from the record
//                          manager's)
//   SQLite/Import/N        the record manager's batched load of N demo
//   Postgres/Import/N      clients into a new file (the demo generator:
//                          bulk-load settings, 20,000 records a
//                          transaction), on SQLite and on the server
//   Libpq/Import/N         the same rows and key columns with plain SQL
//                          into the store's own records table, as the
//                          rows of a file id the store does not use (the
//                          same table, indexes and other files' rows): one
//                          prepared INSERT a row, 20,000 rows a
//                          transaction (no COPY); taken out again before
//                          the next run, as the store's Remove does
//   Libpq/Pipeline/N       the same INSERTs pipelined (a sync every 500),
//                          the fastest plain form without COPY
//   Libpq/Narrow/N         the INSERT loop into a table of the client
//                          file's eight key columns and indexes only (what
//                          a table set of its own per file would cost)
//   Libpq/Copy/N           the same rows into the store's table as one
//                          binary COPY in one transaction: the base of the
//                          bulk paths below
//   Postgres/Migrate/N     what `orvautil migrate` does with the SQLite
//                          demo file of N clients: a new file on the
//                          server, every record copied in physical order,
//                          20,000 a transaction (CopyRecords)
//   Postgres/ImportCsv/N   what `orvautil import-csv` does with N new
//                          clients (each row made as the CSV reader would
//                          give it, one at a time):
//                          each row looked up by its account, the client
//                          made through the client file's own routine,
//                          1,000 rows a transaction with the import journal
//   Postgres/Insert, Libpq/Insert
//                          one record inserted on its own (its own
//                          transaction) into a file of 10,000, beside one
//                          prepared INSERT outside a transaction
//
// Everything is rated by wall-clock time (the server's work is in another
// process). The plain walks read the walked file's rows in the store's
// own records table. Until the store can make files, a plain table of the
// same columns stands in. At the end the ratios are printed: record
// manager on the server / the faster plain walk, and / the plain INSERT
// loop, with the targets (>= 0.5) marked. Every run reports its peak
// memory (`maxrss_MB`, VmHWM reset before the run) and, for the server
// runs, the private memory of the server process serving it
// (`server_MB`).

#include <benchmark/benchmark.h>
#include <endian.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "client/clientfile.h"
#include "client/clientrecord.h"
#include "exchange/asciitransfer.h"
#include "exchange/clientexchange.h"
#include "exchange/demodata.h"
#include "formats/text.h"
#include "platform/clock.h"
#include "store/batchwriter.h"
#include "store/recordfile.h"
#include "store/recordmanager.h"
#include "tests/pgtestdb.h"
#include "tests/quietui.h"

namespace orv {
namespace {

using bench::BenchDir;
using Handle = bench::ClientFileHandle;
using bench::PeakMemoryMb;
using bench::PlainKeys;
using bench::ResetPeakMemory;

constexpr int kKeys = 8;
constexpr int kFetchBlock = 1000;
constexpr int kKeysetPage = 256;
constexpr int kPipelineSync = 500;
const std::vector<int64_t> kWalkKeys = {0, 4};
const std::vector<int64_t> kSizes = {10000, 100000};
constexpr Oid kInt8 = 20;
constexpr Oid kInt4 = 23;
constexpr Oid kBytea = 17;

// --- the server ---------------------------------------------------------------------

struct Server {
  std::unique_ptr<testing::TestDatabase> db;  // on a cluster of the run's own
  std::string conninfo;  // of the benchmark database; empty when there is no server
  std::string why;
  bool store_works = false;
  std::string store_problem;
};

// Destroyed (the cluster stopped and removed) at the end of main, or by
// exit() when the run cannot go on.
std::unique_ptr<Server>& ServerSlot() {
  static std::unique_ptr<Server> s = std::make_unique<Server>();
  return s;
}
Server& TheServer() { return *ServerSlot(); }

using Conn = testing::PgConn;
using Result = testing::PgResult;

Conn Connect(const std::string& conninfo) {
  Conn c(PQconnectdb(conninfo.c_str()));
  if (PQstatus(c.get()) != CONNECTION_OK) {
    std::fprintf(stderr, "cannot connect: %s", PQerrorMessage(c.get()));
    return nullptr;
  }
  // No notices ("table ... does not exist, skipping") in the table.
  PQsetNoticeProcessor(
      c.get(), [](void*, const char*) {}, nullptr);
  return c;
}

// Runs a statement without parameters; false (with the message printed)
// when it fails.
bool Exec(PGconn* c, const std::string& sql) {
  Result r(PQexec(c, sql.c_str()));
  const ExecStatusType s = PQresultStatus(r.get());
  if (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK) return true;
  std::fprintf(stderr, "%s: %s", sql.c_str(), PQresultErrorMessage(r.get()));
  return false;
}

// The private memory (MB) of the server processes serving the benchmark
// database, other than the one serving `monitor`.
double ServerPrivateMb(PGconn* monitor) {
  Result r(PQexec(monitor,
                  "SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND pid <> "
                  "pg_backend_pid()"));
  double mb = 0;
  for (int i = 0; i < PQntuples(r.get()); ++i) {
    std::ifstream in(std::string("/proc/") + PQgetvalue(r.get(), i, 0) + "/status");
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("RssAnon:", 0) == 0) mb += std::stod(line.substr(8)) / 1024.0;
    }
  }
  return mb;
}

// --- the demo clients as plain rows --------------------------------------------------

// A plain table of the store's columns for the client file's eight keys
// only, an index on (file, key, position) for every key and the account
// key unique: what the plain walks read until the store can make files,
// and what a table set of its own per file would cost a load.
std::string PlainTableSql(const std::string& table) {
  std::string sql = "CREATE TABLE " + table +
                    " (file bigint NOT NULL, pos bigint NOT NULL, ver bigint NOT NULL,"
                    " uniq integer NOT NULL, data bytea NOT NULL";
  for (int k = 0; k < kKeys; ++k) sql += ", k" + std::to_string(k) + " bytea";
  sql += ", PRIMARY KEY (file, pos));";
  const FileSpec spec = ClientFileSpec();
  for (int k = 0; k < kKeys; ++k) {
    const std::string n = std::to_string(k);
    sql += "CREATE INDEX ON " + table + " (file, k" + n + ", pos);";
    if (!spec.keys[k].AllowsDuplicates()) {
      sql += "CREATE UNIQUE INDEX ON " + table + " (file, k" + n + ");";
    }
  }
  return sql;
}

bool MakePlainTable(PGconn* c, const std::string& table) {
  return Exec(c, "DROP TABLE IF EXISTS " + table) && Exec(c, PlainTableSql(table));
}

std::string PlainInsertSql(const std::string& table) {
  std::string sql = "INSERT INTO " + table + " (file, pos, ver, uniq, data";
  for (int k = 0; k < kKeys; ++k) sql += ", k" + std::to_string(k);
  sql += ") VALUES ($1, $2, 1, $3, $4";
  for (int k = 0; k < kKeys; ++k) sql += ", $" + std::to_string(k + 5);
  return sql + ")";
}

// The parameters of one row (file, position, the bits of the keys without
// duplicates, record, keys), bound in binary.
struct RowParams {
  static constexpr int kCount = kKeys + 4;
  std::string record;
  std::vector<std::string> keys;
  char numbers[3][8];
  const char* values[kCount];
  int lengths[kCount];
  int formats[kCount];

  void Fill(const FileSpec& spec, const DemoClients& demo, int64_t file, uint64_t i) {
    record = demo.Record(i);
    keys = PlainKeys(spec, record);
    unsigned unique = 0;
    for (int k = 0; k < kKeys; ++k) {
      if (!spec.keys[k].AllowsDuplicates()) unique |= 1u << k;
    }
    const uint64_t big[2] = {htobe64(static_cast<uint64_t>(file)), htobe64(i + 1)};
    const uint32_t small = htobe32(unique);
    std::memcpy(numbers[0], &big[0], 8);
    std::memcpy(numbers[1], &big[1], 8);
    std::memcpy(numbers[2], &small, 4);
    for (int n = 0; n < 3; ++n) {
      values[n] = numbers[n];
      lengths[n] = n < 2 ? 8 : 4;
    }
    values[3] = record.data();
    lengths[3] = static_cast<int>(record.size());
    for (int k = 0; k < kKeys; ++k) {
      values[k + 4] = keys[k].data();
      lengths[k + 4] = static_cast<int>(keys[k].size());
    }
    for (int& f : formats) f = 1;
  }
};

// Inserts demo clients 0 to n - 1 as the rows of `file` into `table`, one
// prepared INSERT a row, kLoadBatch rows a transaction, each INSERT
// waiting for its answer or all pipelined. False when a statement fails.
bool PlainLoad(PGconn* c, const std::string& table, int64_t file, int64_t n, bool pipeline) {
  if (!Exec(c, "DEALLOCATE ALL")) return false;
  // bigint, bigint, integer, then bytea
  std::vector<Oid> types(RowParams::kCount, kBytea);
  types[0] = types[1] = kInt8;
  types[2] = kInt4;
  Result prepared(
      PQprepare(c, "insert", PlainInsertSql(table).c_str(), RowParams::kCount, types.data()));
  if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK) return false;
  const FileSpec spec = ClientFileSpec();
  DemoClients demo;
  RowParams row;
  if (!pipeline) {
    for (int64_t i = 0; i < n; ++i) {
      if (i % kLoadBatch == 0 && !Exec(c, "BEGIN")) return false;
      row.Fill(spec, demo, file, static_cast<uint64_t>(i));
      Result r(
          PQexecPrepared(c, "insert", RowParams::kCount, row.values, row.lengths, row.formats, 0));
      if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) return false;
      if ((i % kLoadBatch == kLoadBatch - 1 || i == n - 1) && !Exec(c, "COMMIT")) return false;
    }
    return true;
  }
  // Results are read at every sync, so that neither side's buffers fill
  // while the other waits.
  if (PQenterPipelineMode(c) != 1) return false;
  bool ok = true;
  int pending = 0;  // statements sent since the last sync
  auto sync = [&]() {
    if (PQpipelineSync(c) != 1) return false;
    for (;;) {
      Result r(PQgetResult(c));
      if (!r) continue;  // the end of one statement's results
      const ExecStatusType s = PQresultStatus(r.get());
      if (s == PGRES_PIPELINE_SYNC) break;
      if (s != PGRES_COMMAND_OK) ok = false;
    }
    pending = 0;
    return ok;
  };
  auto send = [&](const char* sql) {
    ++pending;
    return PQsendQueryParams(c, sql, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
  };
  for (int64_t i = 0; i < n && ok; ++i) {
    if (i % kLoadBatch == 0) ok = send("BEGIN");
    row.Fill(spec, demo, file, static_cast<uint64_t>(i));
    ok = ok && PQsendQueryPrepared(c, "insert", RowParams::kCount, row.values, row.lengths,
                                   row.formats, 0) == 1;
    ++pending;
    if (ok && (i % kLoadBatch == kLoadBatch - 1 || i == n - 1)) ok = send("COMMIT");
    if (ok && (pending >= kPipelineSync || i == n - 1)) ok = sync();
  }
  PQexitPipelineMode(c);
  return ok;
}

// Loads demo clients 0 to n - 1 as the rows of `file` into `table` with one
// binary COPY in one transaction. False when it fails.
bool PlainCopy(PGconn* c, const std::string& table, int64_t file, int64_t n) {
  std::string sql = "COPY " + table + " (file, pos, ver, uniq, data";
  for (int k = 0; k < kKeys; ++k) sql += ", k" + std::to_string(k);
  sql += ") FROM STDIN (FORMAT binary)";
  if (!Exec(c, "BEGIN")) return false;
  Result started(PQexec(c, sql.c_str()));
  if (PQresultStatus(started.get()) != PGRES_COPY_IN) return false;
  const auto put = [](std::string& out, uint64_t v, int width) {
    for (int i = width - 1; i >= 0; --i) out.push_back(static_cast<char>(v >> (8 * i)));
  };
  std::string buf("PGCOPY\n\377\r\n\0", 11);
  put(buf, 0, 8);
  const FileSpec spec = ClientFileSpec();
  DemoClients demo;
  RowParams row;
  bool ok = true;
  for (int64_t i = 0; i < n && ok; ++i) {
    row.Fill(spec, demo, file, static_cast<uint64_t>(i));
    put(buf, RowParams::kCount + 1, 2);  // the row's parameters and ver, which is 1
    for (int f = 0; f < RowParams::kCount; ++f) {
      put(buf, static_cast<uint64_t>(row.lengths[f]), 4);
      buf.append(row.values[f], static_cast<size_t>(row.lengths[f]));
      if (f == 1) {
        put(buf, 8, 4);
        put(buf, 1, 8);
      }
    }
    if (buf.size() >= 256 * 1024 || i == n - 1) {
      if (i == n - 1) put(buf, 0xFFFF, 2);
      ok = PQputCopyData(c, buf.data(), static_cast<int>(buf.size())) == 1;
      buf.clear();
    }
  }
  ok = PQputCopyEnd(c, ok ? nullptr : "stopped") == 1 && ok;
  Result done(PQgetResult(c));
  ok = ok && PQresultStatus(done.get()) == PGRES_COMMAND_OK;
  while (Result(PQgetResult(c))) {
  }
  return Exec(c, ok ? "COMMIT" : "ROLLBACK") && ok;
}

// --- the files walked ----------------------------------------------------------------

std::string SqlitePath(int64_t n) { return bench::DemoClientFile("PGBENCH", n); }

// The path the server's demo file is opened by; the store names its
// table set after it.
std::string ServerPath(int64_t n) { return "/orvbench/PGBENCH-" + std::to_string(n) + ".BTR"; }

// The file the lone inserts go into, made with this many demo clients.
constexpr int64_t kInsertFile = 10000;
const std::string kInsertPath = "/orvbench/INSERT.BTR";

std::string ImportPath(bool server) {
  return server ? "/orvbench/IMPORT.BTR" : BenchDir() + "/PGBENCH-IMPORT.BTR";
}

// What a plain walk over the demo clients of `n` reads: the rows of file
// `file` of `table`.
struct WalkSource {
  std::string table;
  int64_t file = 0;
};
std::map<int64_t, WalkSource>& WalkSources() {
  static auto* sources = new std::map<int64_t, WalkSource>;
  return *sources;
}

// The id under which the store keeps the file at `path`; 0 when it has no
// such file.
int64_t StoreFileId(PGconn* c, const std::string& path) {
  const char* values[] = {path.data()};
  const int lengths[] = {static_cast<int>(path.size())};
  const int formats[] = {1};
  Result r(PQexecParams(c, "SELECT id FROM orvantis.files WHERE path = $1::bytea", 1, nullptr,
                        values, lengths, formats, 0));
  if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) != 1) return 0;
  return std::atoll(PQgetvalue(r.get(), 0, 0));
}

// Makes the cluster, the database and the walked files. Benchmarks on the
// server skip themselves with the reason when any of it fails.
void Prepare() {
  Server& s = TheServer();
  for (int64_t n : kSizes) SqlitePath(n);
  s.db = std::make_unique<testing::TestDatabase>(testing::kOwnServer);
  if (!s.db->Available()) {
    s.why = "the benchmark database cannot be made: " + s.db->Why();
    return;
  }
  s.conninfo = s.db->Conninfo();
  Conn c = Connect(s.conninfo);
  if (!c) {
    s.conninfo.clear();
    s.why = "cannot connect to the benchmark database";
    return;
  }
  s.store_works = true;
  for (int64_t n : kSizes) {
    std::fprintf(stderr, "loading %lld demo clients into the server\n", static_cast<long long>(n));
    RecordManager rm(RecordManager::Options{.database = s.conninfo});
    const int st = MakeDemoFile(rm, ServerPath(n), n);
    if (st != rm::kOk) {
      s.store_works = false;
      s.store_problem =
          "the PostgreSQL store cannot make the demo file: status " + std::to_string(st);
    }
    WalkSource source{"orvantis.records", s.store_works ? StoreFileId(c.get(), ServerPath(n)) : 0};
    if (source.file == 0) {
      source = {"plain_walk_" + std::to_string(n), n};
      if (!MakePlainTable(c.get(), source.table) ||
          !PlainLoad(c.get(), source.table, source.file, n, true)) {
        std::fprintf(stderr, "cannot load %s\n", source.table.c_str());
        std::exit(1);
      }
    }
    Exec(c.get(), "VACUUM ANALYZE " + source.table);
    std::fprintf(stderr, "plain walks over %lld clients read file %lld of %s\n",
                 static_cast<long long>(n), static_cast<long long>(source.file),
                 source.table.c_str());
    WalkSources()[n] = source;
  }
  if (s.store_works) {
    RecordManager rm(RecordManager::Options{.database = s.conninfo});
    if (MakeDemoFile(rm, kInsertPath, kInsertFile) != rm::kOk) s.store_works = false;
  }
  Exec(c.get(), "CHECKPOINT");
}

// --- walks -----------------------------------------------------------------------------

void SetMemory(benchmark::State& state, PGconn* monitor) {
  state.counters["maxrss_MB"] = PeakMemoryMb();
  if (monitor) state.counters["server_MB"] = ServerPrivateMb(monitor);
}

void RecordManagerWalk(benchmark::State& state, bool server) {
  const int k = static_cast<int>(state.range(0));
  const int64_t n = state.range(1);
  Server& s = TheServer();
  if (server && !s.store_works) {
    state.SkipWithError((s.conninfo.empty() ? s.why : s.store_problem).c_str());
    return;
  }
  ResetPeakMemory();
  Handle h(server ? RecordManager::Options{.database = s.conninfo} : RecordManager::Options{});
  Conn monitor = server ? Connect(s.conninfo) : nullptr;
  if (const int st = h.Open(server ? ServerPath(n) : SqlitePath(n)); st != rm::kOk) {
    state.SkipWithError(("open: status " + std::to_string(st)).c_str());
    return;
  }
  if (!h.file.First(k).ok()) {
    state.SkipWithError("Get First failed");
    return;
  }
  int64_t walked = 0;
  for (auto _ : state) {
    const RecordStatus st = h.file.Next(k);
    if (!st.ok()) {
      if (!st.IsEndOfFile()) {
        state.SkipWithError(("Get Next: status " + std::to_string(st.code())).c_str());
        break;
      }
      h.file.First(k);
    }
    ++walked;
    benchmark::DoNotOptimize(h.file.record()[0]);
  }
  state.SetItemsProcessed(walked);
  SetMemory(state, monitor.get());
}
void BM_SqliteWalk(benchmark::State& state) { RecordManagerWalk(state, false); }
void BM_ServerWalk(benchmark::State& state) { RecordManagerWalk(state, true); }
BENCHMARK(BM_SqliteWalk)->ArgsProduct({kWalkKeys, kSizes})->Name("SQLite/GetNext")->UseRealTime();
BENCHMARK(BM_ServerWalk)->ArgsProduct({kWalkKeys, kSizes})->Name("Postgres/GetNext")->UseRealTime();

// The walk's SELECT; the file is its parameter $1.
std::string WalkSql(int64_t n, int k) {
  const std::string col = "k" + std::to_string(k);
  return "SELECT pos, ver, data FROM " + WalkSources()[n].table + " WHERE file = $1 AND " + col +
         " IS NOT NULL ORDER BY " + col + ", pos";
}

// The file of the walk as its text parameter.
struct FileParam {
  explicit FileParam(int64_t n) : text(std::to_string(WalkSources()[n].file)) {}
  std::string text;
  const char* values[1] = {text.c_str()};
};

// One walked row, taken out of a binary result as the record manager
// takes its rows.
struct PlainRow {
  int64_t pos = 0;
  int64_t ver = 0;
  std::string data;
  void Take(const PGresult* r, int row) {
    uint64_t v;
    std::memcpy(&v, PQgetvalue(r, row, 0), 8);
    pos = static_cast<int64_t>(be64toh(v));
    std::memcpy(&v, PQgetvalue(r, row, 1), 8);
    ver = static_cast<int64_t>(be64toh(v));
    data.assign(PQgetvalue(r, row, 2), static_cast<size_t>(PQgetlength(r, row, 2)));
  }
};

// The opening of every plain walk: false (the run skipped) without a
// server; else the peak memory is reset and `c` is the walk's connection,
// `monitor` the one that reads the server's memory at the end.
bool OpenPlainWalk(benchmark::State& state, Conn* c, Conn* monitor) {
  Server& s = TheServer();
  if (s.conninfo.empty()) {
    state.SkipWithError(s.why.c_str());
    return false;
  }
  ResetPeakMemory();
  *c = Connect(s.conninfo);
  *monitor = Connect(s.conninfo);
  return true;
}

void EndPlainWalk(benchmark::State& state, int64_t walked, PGconn* monitor) {
  state.SetItemsProcessed(walked);
  SetMemory(state, monitor);
}

// A connection to the run's server; none, with the run skipped, when
// there is no server.
Conn ConnectOrSkip(benchmark::State& state) {
  Server& s = TheServer();
  if (s.conninfo.empty()) {
    state.SkipWithError(s.why.c_str());
    return nullptr;
  }
  return Connect(s.conninfo);
}

// --- lone reads -------------------------------------------------------------------------

// A lone read along the name key, as a screen makes one and then waits for
// a key: Get Equal (or Get Greater or Equal) of one of the first 1,000
// names, then the end of the read snapshot. The names go round.
constexpr int kLoneNames = 1000;

void RecordManagerLoneRead(benchmark::State& state, bool server, int op) {
  const int64_t n = state.range(0);
  Server& s = TheServer();
  if (server && !s.store_works) {
    state.SkipWithError((s.conninfo.empty() ? s.why : s.store_problem).c_str());
    return;
  }
  Handle h(server ? RecordManager::Options{.database = s.conninfo} : RecordManager::Options{});
  if (const int st = h.Open(server ? ServerPath(n) : SqlitePath(n)); st != rm::kOk) {
    state.SkipWithError(("open: status " + std::to_string(st)).c_str());
    return;
  }
  std::vector<std::string> names;
  for (RecordStatus st = h.file.First(0); st.ok() && names.size() < kLoneNames;
       st = h.file.Next(0)) {
    names.emplace_back(h.file.key());
  }
  h.rm.EndReadSnapshot();
  size_t i = 0;
  for (auto _ : state) {
    const std::string& name = names[i++ % names.size()];
    const RecordStatus st =
        op == rm::kGetEqual ? h.file.Equal(0, name) : h.file.GreaterOrEqual(0, name);
    if (!st.ok()) {
      state.SkipWithError(("lone read: status " + std::to_string(st.code())).c_str());
      break;
    }
    h.rm.EndReadSnapshot();
    benchmark::DoNotOptimize(h.file.record()[0]);
  }
  state.SetItemsProcessed(state.iterations());
}

// The same reads as a careful libpq program makes them: one prepared
// SELECT ... LIMIT 1 on the collated key column, outside any transaction;
// or, `in_snapshot`, inside a read-only REPEATABLE READ transaction as the
// store's snapshot is: BEGIN sent with the SELECT in one pipeline, the
// COMMIT sent without waiting and its answer read with the next read's.
void PlainLoneRead(benchmark::State& state, bool equal, bool in_snapshot = false) {
  const int64_t n = state.range(0);
  Conn c = ConnectOrSkip(state);
  if (!c) return;
  const std::string table = WalkSources()[n].table;
  const FileParam file(n);
  Result keys(PQexecParams(
      c.get(),
      ("SELECT k0 FROM " + table + " WHERE file = $1 AND k0 IS NOT NULL ORDER BY k0, pos LIMIT " +
       std::to_string(kLoneNames))
          .c_str(),
      1, nullptr, file.values, nullptr, nullptr, 1));
  std::vector<std::string> names;
  for (int r = 0; r < PQntuples(keys.get()); ++r) {
    names.emplace_back(PQgetvalue(keys.get(), r, 0), PQgetlength(keys.get(), r, 0));
  }
  if (names.empty()) {
    state.SkipWithError("no names");
    return;
  }
  const std::string sql = "SELECT pos, ver, data FROM " + table + " WHERE file = $1 AND " +
                          (equal ? "k0 = $2 ORDER BY pos" : "k0 >= $2 ORDER BY k0, pos") +
                          " LIMIT 1";
  Result prepared(PQprepare(c.get(), "lone", sql.c_str(), 2, nullptr));
  if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK) {
    state.SkipWithError(PQresultErrorMessage(prepared.get()));
    return;
  }
  PlainRow row;
  size_t i = 0;
  bool commit_sent = false;
  const auto snapshot_read = [&](const char* const* values, const int* lengths,
                                 const int* formats) {
    if (!commit_sent) PQenterPipelineMode(c.get());
    PQsendQueryParams(c.get(), "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", 0, nullptr,
                      nullptr, nullptr, nullptr, 0);
    PQsendQueryPrepared(c.get(), "lone", 2, values, lengths, formats, 1);
    PQpipelineSync(c.get());
    Result last;
    for (int syncs = commit_sent ? 2 : 1; syncs > 0;) {
      PGresult* raw = PQgetResult(c.get());
      if (!raw) continue;
      if (PQresultStatus(raw) == PGRES_PIPELINE_SYNC) {
        --syncs;
        PQclear(raw);
      } else if (PQresultStatus(raw) == PGRES_TUPLES_OK) {
        last.reset(raw);
      } else {
        PQclear(raw);
      }
    }
    PQsendQueryParams(c.get(), "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0);
    PQpipelineSync(c.get());
    commit_sent = true;
    return last;
  };
  for (auto _ : state) {
    const std::string& name = names[i++ % names.size()];
    const char* values[2] = {file.text.c_str(), name.data()};
    const int lengths[2] = {0, static_cast<int>(name.size())};
    const int formats[2] = {0, 1};
    Result r(in_snapshot ? snapshot_read(values, lengths, formats).release()
                         : PQexecPrepared(c.get(), "lone", 2, values, lengths, formats, 1));
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) != 1) {
      state.SkipWithError(PQresultErrorMessage(r.get()));
      break;
    }
    row.Take(r.get(), 0);
    benchmark::DoNotOptimize(row.data[0]);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_SqliteEqual(benchmark::State& state) { RecordManagerLoneRead(state, false, rm::kGetEqual); }
void BM_SqliteGe(benchmark::State& state) {
  RecordManagerLoneRead(state, false, rm::kGetGreaterOrEqual);
}
void BM_ServerEqual(benchmark::State& state) { RecordManagerLoneRead(state, true, rm::kGetEqual); }
void BM_ServerGe(benchmark::State& state) {
  RecordManagerLoneRead(state, true, rm::kGetGreaterOrEqual);
}
void BM_PlainEqual(benchmark::State& state) { PlainLoneRead(state, true); }
void BM_PlainGe(benchmark::State& state) { PlainLoneRead(state, false); }
void BM_PlainEqualInSnapshot(benchmark::State& state) { PlainLoneRead(state, true, true); }
BENCHMARK(BM_SqliteEqual)->ArgsProduct({kSizes})->Name("SQLite/GetEqual")->UseRealTime();
BENCHMARK(BM_SqliteGe)->ArgsProduct({kSizes})->Name("SQLite/GetGE")->UseRealTime();
BENCHMARK(BM_ServerEqual)->ArgsProduct({kSizes})->Name("Postgres/GetEqual")->UseRealTime();
BENCHMARK(BM_ServerGe)->ArgsProduct({kSizes})->Name("Postgres/GetGE")->UseRealTime();
BENCHMARK(BM_PlainEqual)->ArgsProduct({kSizes})->Name("Libpq/Equal")->UseRealTime();
BENCHMARK(BM_PlainGe)->ArgsProduct({kSizes})->Name("Libpq/GE")->UseRealTime();
BENCHMARK(BM_PlainEqualInSnapshot)
    ->ArgsProduct({kSizes})
    ->Name("Libpq/EqualInSnapshot")
    ->UseRealTime();

// The walk as one query in single-row mode: the rows stream in as the
// server sends them; at the end the query is sent again.
void BM_PlainSingle(benchmark::State& state) {
  const int k = static_cast<int>(state.range(0));
  const int64_t n = state.range(1);
  Conn c, monitor;
  if (!OpenPlainWalk(state, &c, &monitor)) return;
  const std::string sql = WalkSql(n, k);
  const FileParam file(n);
  auto start = [&]() {
    return PQsendQueryParams(c.get(), sql.c_str(), 1, nullptr, file.values, nullptr, nullptr, 1) ==
               1 &&
           PQsetSingleRowMode(c.get()) == 1;
  };
  if (!start()) {
    state.SkipWithError(PQerrorMessage(c.get()));
    return;
  }
  PlainRow row;
  int64_t walked = 0;
  for (auto _ : state) {
    Result r(PQgetResult(c.get()));
    if (PQresultStatus(r.get()) == PGRES_TUPLES_OK) {
      while (Result(PQgetResult(c.get()))) {
      }
      if (!start()) break;
      r.reset(PQgetResult(c.get()));
    }
    if (PQresultStatus(r.get()) != PGRES_SINGLE_TUPLE) {
      state.SkipWithError(PQresultErrorMessage(r.get()));
      break;
    }
    row.Take(r.get(), 0);
    ++walked;
    benchmark::DoNotOptimize(row.data[0]);
  }
  EndPlainWalk(state, walked, monitor.get());
}
BENCHMARK(BM_PlainSingle)->ArgsProduct({kWalkKeys, kSizes})->Name("Libpq/Single")->UseRealTime();

// The walk as a cursor in a read-only snapshot, read a block at a time.
void BM_PlainFetch(benchmark::State& state) {
  const int k = static_cast<int>(state.range(0));
  const int64_t n = state.range(1);
  Conn c, monitor;
  if (!OpenPlainWalk(state, &c, &monitor)) return;
  const std::string declare = "DECLARE walk NO SCROLL CURSOR FOR " + WalkSql(n, k);
  const std::string fetch = "FETCH " + std::to_string(kFetchBlock) + " FROM walk";
  const FileParam file(n);
  auto start = [&]() {
    if (!Exec(c.get(), "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")) return false;
    Result r(PQexecParams(c.get(), declare.c_str(), 1, nullptr, file.values, nullptr, nullptr, 0));
    return PQresultStatus(r.get()) == PGRES_COMMAND_OK;
  };
  if (!start()) {
    state.SkipWithError("cannot declare the cursor");
    return;
  }
  Result block;
  int at = 0;
  PlainRow row;
  int64_t walked = 0;
  for (auto _ : state) {
    if (!block || at == PQntuples(block.get())) {
      block.reset(PQexecParams(c.get(), fetch.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 1));
      at = 0;
      if (PQresultStatus(block.get()) == PGRES_TUPLES_OK && PQntuples(block.get()) == 0) {
        if (!Exec(c.get(), "COMMIT") || !start()) break;
        block.reset(PQexecParams(c.get(), fetch.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 1));
      }
      if (PQresultStatus(block.get()) != PGRES_TUPLES_OK || PQntuples(block.get()) == 0) {
        state.SkipWithError(PQresultErrorMessage(block.get()));
        break;
      }
    }
    row.Take(block.get(), at++);
    ++walked;
    benchmark::DoNotOptimize(row.data[0]);
  }
  EndPlainWalk(state, walked, monitor.get());
}
BENCHMARK(BM_PlainFetch)->ArgsProduct({kWalkKeys, kSizes})->Name("Libpq/Fetch")->UseRealTime();

// The walk as keyset pages: every page a prepared statement that starts
// after the last row of the page before.
void BM_PlainKeyset(benchmark::State& state) {
  const int k = static_cast<int>(state.range(0));
  const int64_t n = state.range(1);
  Conn c, monitor;
  if (!OpenPlainWalk(state, &c, &monitor)) return;
  const std::string col = "k" + std::to_string(k);
  const std::string head = "SELECT pos, ver, data, " + col + " FROM " + WalkSources()[n].table +
                           " WHERE file = $1 AND " + col + " IS NOT NULL";
  const std::string tail = " ORDER BY " + col + ", pos LIMIT " + std::to_string(kKeysetPage);
  const Oid types[] = {kInt8, kBytea, kInt8};
  Result first(PQprepare(c.get(), "first", (head + tail).c_str(), 1, types));
  Result next(PQprepare(c.get(), "next",
                        (head + " AND (" + col + ", pos) > ($2, $3)" + tail).c_str(), 3, types));
  if (PQresultStatus(first.get()) != PGRES_COMMAND_OK ||
      PQresultStatus(next.get()) != PGRES_COMMAND_OK ||
      !Exec(c.get(), "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")) {
    state.SkipWithError("cannot prepare the pages");
    return;
  }
  const uint64_t file = htobe64(static_cast<uint64_t>(WalkSources()[n].file));
  uint64_t last_pos = 0;
  std::string last_key;
  Result page;
  int at = 0;
  PlainRow row;
  int64_t walked = 0;
  for (auto _ : state) {
    if (!page || at == PQntuples(page.get())) {
      const bool more = page && PQntuples(page.get()) == kKeysetPage;
      const char* values[] = {reinterpret_cast<const char*>(&file), last_key.data(),
                              reinterpret_cast<const char*>(&last_pos)};
      const int lengths[] = {8, static_cast<int>(last_key.size()), 8};
      const int formats[] = {1, 1, 1};
      if (more) page.reset(PQexecPrepared(c.get(), "next", 3, values, lengths, formats, 1));
      // At the end the walk starts again.
      if (!more || (PQresultStatus(page.get()) == PGRES_TUPLES_OK && PQntuples(page.get()) == 0)) {
        page.reset(PQexecPrepared(c.get(), "first", 1, values, lengths, formats, 1));
      }
      at = 0;
      if (PQresultStatus(page.get()) != PGRES_TUPLES_OK || PQntuples(page.get()) == 0) {
        state.SkipWithError(PQresultErrorMessage(page.get()));
        break;
      }
      const int end = PQntuples(page.get()) - 1;
      // Kept as the server sent it (big-endian) and sent back the same way.
      std::memcpy(&last_pos, PQgetvalue(page.get(), end, 0), 8);
      last_key.assign(PQgetvalue(page.get(), end, 3),
                      static_cast<size_t>(PQgetlength(page.get(), end, 3)));
    }
    row.Take(page.get(), at++);
    ++walked;
    benchmark::DoNotOptimize(row.data[0]);
  }
  EndPlainWalk(state, walked, monitor.get());
}
BENCHMARK(BM_PlainKeyset)->ArgsProduct({kWalkKeys, kSizes})->Name("Libpq/Keyset")->UseRealTime();

// --- the batched import -------------------------------------------------------------------

void RecordManagerImport(benchmark::State& state, bool server) {
  const int64_t n = state.range(0);
  Server& s = TheServer();
  if (server && !s.store_works) {
    state.SkipWithError((s.conninfo.empty() ? s.why : s.store_problem).c_str());
    return;
  }
  const RecordManager::Options options =
      server ? RecordManager::Options{.database = s.conninfo} : RecordManager::Options{};
  Conn monitor = server ? Connect(s.conninfo) : nullptr;
  double peak = 0;
  double server_mb = 0;
  for (auto _ : state) {
    state.PauseTiming();
    RecordManager rm(options);
    rm.Remove(ImportPath(server));
    ResetPeakMemory();
    state.ResumeTiming();
    const int st = MakeDemoFile(rm, ImportPath(server), n);
    state.PauseTiming();
    if (st != rm::kOk) {
      state.SkipWithError(("load: status " + std::to_string(st)).c_str());
      break;
    }
    peak = std::max(peak, PeakMemoryMb());
    // The store keeps the file's connection for the next Open.
    if (monitor) server_mb = std::max(server_mb, ServerPrivateMb(monitor.get()));
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["maxrss_MB"] = peak;
  if (monitor) state.counters["server_MB"] = server_mb;
}
void BM_SqliteImport(benchmark::State& state) { RecordManagerImport(state, false); }
void BM_ServerImport(benchmark::State& state) { RecordManagerImport(state, true); }

// How a plain load goes: into the store's own records table (as the rows
// of a file id the store never hands out here), each INSERT waiting for
// its answer or pipelined; or into a new narrow table.
enum class PlainWay { kInsert, kPipeline, kNarrow, kCopy };
constexpr int64_t kPlainFile = 1000000;

void PlainImport(benchmark::State& state, PlainWay way) {
  const int64_t n = state.range(0);
  Conn c = ConnectOrSkip(state);
  if (!c) return;
  Result has_store(PQexec(c.get(), "SELECT to_regclass('orvantis.records') IS NOT NULL"));
  const bool in_store = way != PlainWay::kNarrow && PQntuples(has_store.get()) == 1 &&
                        PQgetvalue(has_store.get(), 0, 0)[0] == 't';
  const std::string table = in_store                   ? "orvantis.records"
                            : way == PlainWay::kNarrow ? "plain_narrow"
                                                       : "plain_import";
  const std::string clear =
      "DELETE FROM orvantis.records WHERE file = " + std::to_string(kPlainFile);
  double peak = 0;
  bool ok = true;
  for (auto _ : state) {
    state.PauseTiming();
    ok = in_store ? Exec(c.get(), clear) : Exec(c.get(), "DROP TABLE IF EXISTS " + table);
    ResetPeakMemory();
    state.ResumeTiming();
    // Like the store's Create, a new table is part of the load.
    if (ok && !in_store) ok = MakePlainTable(c.get(), table);
    ok = ok && (way == PlainWay::kCopy
                    ? PlainCopy(c.get(), table, kPlainFile, n)
                    : PlainLoad(c.get(), table, kPlainFile, n, way == PlainWay::kPipeline));
    state.PauseTiming();
    peak = std::max(peak, PeakMemoryMb());
    state.ResumeTiming();
    if (!ok) {
      state.SkipWithError("the plain load failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["maxrss_MB"] = peak;
  Conn monitor = Connect(TheServer().conninfo);
  state.counters["server_MB"] = ServerPrivateMb(monitor.get());
  if (in_store) Exec(c.get(), clear);
}
void BM_PlainImport(benchmark::State& state) { PlainImport(state, PlainWay::kInsert); }
void BM_PlainPipeline(benchmark::State& state) { PlainImport(state, PlainWay::kPipeline); }
void BM_PlainNarrow(benchmark::State& state) { PlainImport(state, PlainWay::kNarrow); }
void BM_PlainCopy(benchmark::State& state) { PlainImport(state, PlainWay::kCopy); }

// The bulk paths of the store on the server. Each run makes its file anew;
// the file is made (Create) outside the timing, as the base's table is
// there already.
enum class Bulk { kMigrate, kImportCsv };

const std::string kBulkPath = "/orvbench/BULK.BTR";
const std::string kBulkJournal = BenchDir() + "/PGBENCH-BULK.JNL";

// Demo client `i` as import-csv has it once its CSV row is read: every
// listed field as the export writes it.
IncomingClient CsvRow(const DemoClients& demo, int64_t i) {
  static const ExchangeFieldNames names(std::nullopt);
  const std::string record = demo.Record(static_cast<uint64_t>(i));
  IncomingClient in;
  in.line = static_cast<int>(i + 2);
  for (int target : names.Listed()) {
    in.values.emplace_back(target, TrimRight(ExchangeValue(record, target, DateStyle::kIso)));
  }
  return in;
}

int RunBulk(Bulk way, RecordManager& rm, int64_t n) {
  if (way == Bulk::kMigrate) {
    RecordManager local;
    RecordFile from(local), to(rm);
    RecordStatus st = from.Open(SqlitePath(n), OpenMode::kReadOnly);
    if (st.ok()) st = to.Open(kBulkPath);
    if (!st.ok()) return st.code();
    const RecordCopy r = CopyRecords(from, to, {.batch = kLoadBatch});
    return r.copied == n ? r.status.code() : rm::kIoError;
  }
  QuietUi ui;
  auto clock = MakeClockFromEnvironment();
  ClientFileSettings settings;
  settings.path = kBulkPath;
  ClientFile file(rm, ui, *clock, settings);
  file.Open();
  ImportOptions options;
  options.journal_path = kBulkJournal;
  options.match = MatchBy::kAccount;
  // The rows made one at a time, as a CSV is read.
  const DemoClients demo;
  int64_t at = 0;
  const ImportOutcome out = ImportClients(
      rm, file,
      [&](IncomingClient* in) {
        if (at == n) return false;
        *in = CsvRow(demo, at++);
        return true;
      },
      options);
  file.Close();
  return out.created == n ? out.status : rm::kIoError;
}

void BulkOnServer(benchmark::State& state, Bulk way) {
  const int64_t n = state.range(0);
  Server& s = TheServer();
  if (!s.store_works) {
    state.SkipWithError((s.conninfo.empty() ? s.why : s.store_problem).c_str());
    return;
  }
  Conn monitor = Connect(s.conninfo);
  double peak = 0, server_mb = 0;
  for (auto _ : state) {
    state.PauseTiming();
    RecordManager rm(RecordManager::Options{.database = s.conninfo});
    rm.Remove(kBulkPath);
    ::unlink(kBulkJournal.c_str());
    const RecordStatus made = CreateRecordFile(rm, kBulkPath, ClientFileSpec());
    ResetPeakMemory();
    state.ResumeTiming();
    const int st = made.ok() ? RunBulk(way, rm, n) : made.code();
    state.PauseTiming();
    if (st != rm::kOk) {
      state.SkipWithError(("bulk run: status " + std::to_string(st)).c_str());
      break;
    }
    peak = std::max(peak, PeakMemoryMb());
    server_mb = std::max(server_mb, ServerPrivateMb(monitor.get()));
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["maxrss_MB"] = peak;
  state.counters["server_MB"] = server_mb;
}
void BM_ServerMigrate(benchmark::State& state) { BulkOnServer(state, Bulk::kMigrate); }
void BM_ServerImportCsv(benchmark::State& state) { BulkOnServer(state, Bulk::kImportCsv); }

#define ORV_IMPORT(fn, name)          \
  BENCHMARK(fn)                       \
      ->ArgsProduct({kSizes})         \
      ->Name(name)                    \
      ->Unit(benchmark::kMillisecond) \
      ->Iterations(1)                 \
      ->UseRealTime()
ORV_IMPORT(BM_SqliteImport, "SQLite/Import");
ORV_IMPORT(BM_ServerImport, "Postgres/Import");
ORV_IMPORT(BM_PlainImport, "Libpq/Import");
ORV_IMPORT(BM_PlainPipeline, "Libpq/Pipeline");
ORV_IMPORT(BM_PlainNarrow, "Libpq/Narrow");
ORV_IMPORT(BM_PlainCopy, "Libpq/Copy");
ORV_IMPORT(BM_ServerMigrate, "Postgres/Migrate");
ORV_IMPORT(BM_ServerImportCsv, "Postgres/ImportCsv");
#undef ORV_IMPORT

// --- lone inserts -------------------------------------------------------------------------

// One record inserted on its own into a server file that began with 10,000
// demo clients, beside a plain prepared INSERT of the same row outside a
// transaction.

void BM_ServerInsert(benchmark::State& state) {
  Server& s = TheServer();
  if (!s.store_works) {
    state.SkipWithError((s.conninfo.empty() ? s.why : s.store_problem).c_str());
    return;
  }
  Handle h(RecordManager::Options{.database = s.conninfo});
  if (const int st = h.Open(kInsertPath); st != rm::kOk) {
    state.SkipWithError(("open: status " + std::to_string(st)).c_str());
    return;
  }
  DemoClients demo;
  std::vector<std::string> records;
  for (int i = 0; i < 256; ++i) records.push_back(demo.Record(kInsertFile + i));
  // Every insert a new account key (the one unique key), in every run.
  static size_t i = 0;
  for (auto _ : state) {
    std::string rec = records[i++ % records.size()];
    SetField(rec, field::kAccountKey, "INS" + std::to_string(i));
    const RecordStatus st = h.file.Insert(std::move(rec));
    if (!st.ok()) {
      state.SkipWithError(("insert: status " + std::to_string(st.code())).c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ServerInsert)->Name("Postgres/Insert")->UseRealTime();

void BM_PlainInsert(benchmark::State& state) {
  Conn c = ConnectOrSkip(state);
  if (!c) return;
  std::vector<Oid> types(RowParams::kCount, kBytea);
  types[0] = types[1] = kInt8;
  types[2] = kInt4;
  Result prepared(PQprepare(c.get(), "insert", PlainInsertSql("orvantis.records").c_str(),
                            RowParams::kCount, types.data()));
  if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK) {
    state.SkipWithError(PQresultErrorMessage(prepared.get()));
    return;
  }
  const FileSpec spec = ClientFileSpec();
  DemoClients demo;
  RowParams row;
  static uint64_t i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    row.Fill(spec, demo, kPlainFile, i++);
    state.ResumeTiming();
    Result r(PQexecPrepared(c.get(), "insert", RowParams::kCount, row.values, row.lengths,
                            row.formats, 0));
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
      state.SkipWithError(PQresultErrorMessage(r.get()));
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainInsert)->Name("Libpq/Insert")->UseRealTime();

// --- the comparison -----------------------------------------------------------------------

// Prints, after the usual table, the median rates side by side and the
// ratios the server store is held to.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(1) ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (!median && r.repetitions > 1) continue;
      if (r.error_occurred) continue;
      auto it = r.counters.find("items_per_second");
      if (it == r.counters.end()) continue;
      std::string name = r.run_name.function_name;
      if (!r.run_name.args.empty()) name += "/" + r.run_name.args;
      rates_[name] = it->second.value;
      if (auto m = r.counters.find("maxrss_MB"); m != r.counters.end()) rss_[name] = m->second;
      if (auto m = r.counters.find("server_MB"); m != r.counters.end()) server_[name] = m->second;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nGet Next, records per second (median); ratios to the faster plain walk\n");
    std::printf("  %-10s %9s %9s %9s %9s %9s   %-9s %-9s %-9s %s\n", "key/N", "Postgres", "SQLite",
                "single", "fetch", "keyset", "PG/plain", "SQL/plain", "PG/keyset", "PG >= 0.5");
    for (int64_t k : kWalkKeys) {
      for (int64_t n : kSizes) {
        const std::string c = std::to_string(k) + "/" + std::to_string(n);
        const double pg = Rate("Postgres/GetNext/" + c), lite = Rate("SQLite/GetNext/" + c);
        const double single = Rate("Libpq/Single/" + c), fetch = Rate("Libpq/Fetch/" + c);
        const double keyset = Rate("Libpq/Keyset/" + c);
        const double plain = std::max(single, fetch);
        std::printf("  %-10s %9.0f %9.0f %9.0f %9.0f %9.0f   %-9s %-9s %-9s %s\n", c.c_str(), pg,
                    lite, single, fetch, keyset, Ratio(pg, plain).c_str(),
                    Ratio(lite, plain).c_str(), Ratio(pg, keyset).c_str(), Target(pg, plain));
      }
    }
    std::printf("\nbatched import, records per second (median); ratios to the plain INSERT loop\n");
    std::printf("  %-7s %9s %9s %9s %9s %9s   %-9s %-9s %-9s %-9s %s\n", "N", "Postgres", "SQLite",
                "insert", "pipeline", "narrow", "PG/insert", "PG/pipe", "PG/narrow", "SQL/ins",
                "PG >= 0.5");
    for (int64_t n : kSizes) {
      const std::string c = std::to_string(n);
      const double pg = Rate("Postgres/Import/" + c), lite = Rate("SQLite/Import/" + c);
      const double insert = Rate("Libpq/Import/" + c), pipe = Rate("Libpq/Pipeline/" + c);
      const double narrow = Rate("Libpq/Narrow/" + c);
      std::printf("  %-7s %9.0f %9.0f %9.0f %9.0f %9.0f   %-9s %-9s %-9s %-9s %s\n", c.c_str(), pg,
                  lite, insert, pipe, narrow, Ratio(pg, insert).c_str(), Ratio(pg, pipe).c_str(),
                  Ratio(pg, narrow).c_str(), Ratio(lite, insert).c_str(), Target(pg, insert));
    }
    std::printf(
        "\nbulk paths against one binary COPY of the same rows, records per second"
        " (median)\n");
    std::printf("  %-7s %9s %9s %9s %9s   %-9s %-9s %-9s %s\n", "N", "COPY", "demo", "migrate",
                "csv", "demo/C", "migr/C", "csv/C", "targets: 1/1.3 1/1.3 1/2");
    for (int64_t n : kSizes) {
      const std::string c = std::to_string(n);
      const double copy = Rate("Libpq/Copy/" + c), demo = Rate("Postgres/Import/" + c);
      const double migrate = Rate("Postgres/Migrate/" + c), csv = Rate("Postgres/ImportCsv/" + c);
      std::printf("  %-7s %9.0f %9.0f %9.0f %9.0f   %-9s %-9s %-9s %s %s %s\n", c.c_str(), copy,
                  demo, migrate, csv, Ratio(demo, copy).c_str(), Ratio(migrate, copy).c_str(),
                  Ratio(csv, copy).c_str(), Meets(migrate, copy, 1 / 1.3),
                  Meets(demo, copy, 1 / 1.3), Meets(csv, copy, 0.5));
    }
    std::printf("\nlone calls, plain libpq / record manager on the server (target >= 1/1.3)\n");
    const struct {
      const char* what;
      const char* ours;
      const char* plain;
    } lone[] = {{"Get Equal 10,000", "Postgres/GetEqual/10000", "Libpq/Equal/10000"},
                {"Get Equal 100,000", "Postgres/GetEqual/100000", "Libpq/Equal/100000"},
                {"... in a snapshot", "Postgres/GetEqual/100000", "Libpq/EqualInSnapshot/100000"},
                {"Get GE 100,000", "Postgres/GetGE/100000", "Libpq/GE/100000"},
                {"Insert", "Postgres/Insert", "Libpq/Insert"}};
    for (const auto& l : lone) {
      const double ours = Rate(l.ours), plain = Rate(l.plain);
      std::printf("  %-18s %8.1f us %8.1f us   %-6s %s\n", l.what, ours > 0 ? 1e6 / ours : 0,
                  plain > 0 ? 1e6 / plain : 0, Ratio(ours, plain).c_str(),
                  Meets(ours, plain, 1 / 1.3));
    }
    std::printf("\npeak memory, MB (this process / the server process serving it)\n");
    for (const auto& [name, mb] : rss_) {
      auto srv = server_.find(name);
      if (srv == server_.end()) {
        std::printf("  %-26s %7.1f\n", name.c_str(), mb);
      } else {
        std::printf("  %-26s %7.1f / %6.1f\n", name.c_str(), mb, srv->second);
      }
    }
  }

 private:
  double Rate(const std::string& name) const {
    auto it = rates_.find(name);
    return it == rates_.end() ? 0 : it->second;
  }
  static std::string Ratio(double a, double b) {
    if (a <= 0 || b <= 0) return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", a / b);
    return buf;
  }
  static const char* Meets(double a, double b, double target) {
    if (a <= 0 || b <= 0) return "-";
    return a / b >= target ? "met" : "MISSED";
  }
  static const char* Target(double a, double b) {
    if (a <= 0 || b <= 0) return "not measured";
    return a / b >= 0.5 ? "met" : "MISSED";
  }

  std::map<std::string, double> rates_;
  std::map<std::string, double> rss_;
  std::map<std::string, double> server_;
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
  orv::Prepare();
  if (!orv::TheServer().why.empty()) {
    std::fprintf(stderr, "no PostgreSQL server: %s\n", orv::TheServer().why.c_str());
  }
  if (!orv::TheServer().store_problem.empty()) {
    std::fprintf(stderr, "%s\n", orv::TheServer().store_problem.c_str());
  }
  orv::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // The cluster is stopped and its folder removed.
  orv::ServerSlot().reset();
  return 0;
}
