// The PostgreSQL back end of the record manager.
//
// Every file lives in two fixed tables of the schema `orvantis`, made once
// per database by the first Create: `files` (one row per file: its id, the
// path that names it, the definition exactly as Create received it, the
// record count and the next position) and `records` (file id, position,
// version, data, and one bytea column per key number with an index on
// (file, key, position); a key without duplicates also has a unique index
// on (file, key) that only covers the rows whose `uniq` bit says so). No
// SQL text is ever built from data: the only names are these fixed ones,
// and every value is a bound parameter of a prepared statement.
//
// Connections. Each open file has a connection of its own, as each file of
// the embedded store has its own database connection: the record manager
// keeps one file's read snapshot open while it writes another, steps a
// scan of one file between writes to another, and holds the write
// transactions of several files open at once (the client file and the
// daily log); on one shared connection those would be one transaction. A
// file closed gives its connection back to a few kept for the next Open,
// which then needs neither a new connection nor new prepared statements.
//
// Stations. A station that has a file open holds a shared advisory lock on
// the file's id; Remove, Rename and a Create over an existing file need the
// exclusive one and answer kFileInUse without it. Writers of one file meet
// at the file's row: every write transaction locks it as it begins (one
// writer of a file at a time, as a file of the embedded store has) and
// reads the next position; the commit writes the next position and the
// change of the record count, so positions are never reused and the count
// stays exact. A station waits for another's lock at most the record
// manager's busy timeout (lock_timeout), then gets kFileInUse.
//
// A lost connection (the server went away) makes that call return kIoError;
// the next call connects again, and once the server is back it works. A
// write transaction that was open when the connection went is gone on the
// server: every write until its end, and its end, give kIoError, so nothing
// of it is ever reported as done.

#include <libpq-fe.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "store/recordstore.h"

namespace orv {
namespace store {
namespace {

// The first key of every advisory lock this store takes; the second is a
// file id (0 for the making of the tables).
constexpr int kLockSpace = 0x4F52564E;  // "ORVN"
constexpr int kKeyColumns = 24;
// Rows fetched per round trip of a scan: few for the first page (one for
// a Get Equal or Get Greater or Equal), more as the caller keeps stepping.
constexpr int kFirstPage = 8;
// The read snapshot, begun with the first read inside it.
constexpr const char* kReadSnapshot = "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY";
constexpr int kSecondPage = 64;
constexpr int kPage = 256;
// Connections kept for the next Open.
constexpr size_t kKeptConnections = 4;
// The bytes of COPY rows gathered before they are handed to libpq.
constexpr size_t kCopyChunk = 256 * 1024;

constexpr Oid kInt8 = 20;
constexpr Oid kInt4 = 23;
constexpr Oid kText = 25;
constexpr Oid kBytea = 17;

struct ResultFree {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// The bound parameters of one statement, all sent in binary. The values
// point into the Args (numbers) or at the caller's bytes, which must live
// until the statement has run.
class Args {
 public:
  Args() = default;
  Args(const Args&) = delete;
  Args& operator=(const Args&) = delete;

  Args& Int(int64_t v) {
    char* b = ints_[ints_used_++].data();
    for (int i = 0; i < 8; ++i)
      b[i] = static_cast<char>((static_cast<uint64_t>(v) >> (56 - 8 * i)));
    return Add(b, 8, kInt8);
  }
  Args& Int4(int32_t v) {
    char* b = ints_[ints_used_++].data();
    for (int i = 0; i < 4; ++i)
      b[i] = static_cast<char>((static_cast<uint32_t>(v) >> (24 - 8 * i)));
    return Add(b, 4, kInt4);
  }
  Args& Bytes(std::string_view s) { return Add(s.empty() ? "" : s.data(), s.size(), kBytea); }
  Args& Text(std::string_view s) { return Add(s.empty() ? "" : s.data(), s.size(), kText); }

  int size() const { return n_; }
  const Oid* types() const { return types_.data(); }
  const char* const* values() const { return values_.data(); }
  const int* lengths() const { return lengths_.data(); }
  const int* formats() const { return formats_.data(); }

 private:
  static constexpr int kMax = kKeyColumns + 8;
  Args& Add(const char* p, size_t n, Oid type) {
    values_[n_] = p;
    lengths_[n_] = static_cast<int>(n);
    formats_[n_] = 1;
    types_[n_] = type;
    ++n_;
    return *this;
  }
  std::array<std::array<char, 8>, 8> ints_{};
  int ints_used_ = 0;
  std::array<const char*, kMax> values_{};
  std::array<int, kMax> lengths_{};
  std::array<int, kMax> formats_{};
  std::array<Oid, kMax> types_{};
  int n_ = 0;
};

int64_t Int8At(const PGresult* r, int row, int col) {
  const auto* p = reinterpret_cast<const unsigned char*>(PQgetvalue(r, row, col));
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
  return static_cast<int64_t>(v);
}

std::string_view BytesAt(const PGresult* r, int row, int col) {
  return std::string_view(PQgetvalue(r, row, col), static_cast<size_t>(PQgetlength(r, row, col)));
}

// The status for a statement the server refused.
int StatusOfState(const char* state) {
  if (!state) return rm::kIoError;
  const std::string s(state);
  if (s == "23505") return rm::kDuplicateKey;
  if (s == "55P03" || s == "40P01" || s == "40001") return rm::kFileInUse;
  if (s == "42501" || s == "25006") return rm::kAccessDenied;
  if (s == "53100") return rm::kDiskFull;
  return rm::kIoError;
}

// One connection to the server, with the statements prepared on it.
class Link {
 public:
  Link(PGconn* pg, int lock_timeout_ms) : pg_(pg), lock_timeout_ms_(lock_timeout_ms) {}
  ~Link() { PQfinish(pg_); }
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  // Connects; nullptr with `message` set when the server cannot be had.
  static std::unique_ptr<Link> Connect(const std::string& conninfo, int lock_timeout_ms,
                                       std::string* message) {
    // Defaults for a server reached over the network, before the
    // connection string so that it can set its own: a server that does not
    // answer is given up after a while, and one that is gone (its machine
    // off) is noticed within a minute instead of the system's quarter of
    // an hour.
    const char* keys[] = {
        "connect_timeout",  "keepalives_idle", "keepalives_interval",       "keepalives_count",
        "tcp_user_timeout", "dbname",          "fallback_application_name", nullptr};
    const char* values[] = {"10", "30", "10", "3", "30000", conninfo.c_str(), "orvantis", nullptr};
    PGconn* pg = PQconnectdbParams(keys, values, 1);
    if (!pg) {
      *message = "out of memory";
      return nullptr;
    }
    auto link = std::make_unique<Link>(pg, lock_timeout_ms);
    if (PQstatus(pg) != CONNECTION_OK || !link->Setup()) {
      *message = PQerrorMessage(pg);
      return nullptr;
    }
    return link;
  }

  // Connects again after the connection was lost; false while the server
  // cannot be had.
  bool Reconnect() {
    Settle();
    begin_ = nullptr;
    prepared_.clear();
    PQreset(pg_);
    if (PQstatus(pg_) != CONNECTION_OK || !Setup()) {
      message_ = PQerrorMessage(pg_);
      return false;
    }
    broken_ = false;
    return true;
  }

  bool broken() const { return broken_; }
  bool ok() const { return !broken_ && PQstatus(pg_) == CONNECTION_OK; }
  // The server's words about this connection's last failure, once: the
  // next caller gets "" unless a new failure came.
  std::string TakeMessage() { return std::exchange(message_, std::string()); }
  bool Idle() {
    Settle();
    return !broken_ && PQtransactionStatus(pg_) == PQTRANS_IDLE;
  }

  // The transaction `sql` opens begins with the next statement run through
  // Run, sent with it in one round trip; a read snapshot that reads nothing
  // costs none.
  void BeginWithNext(const char* sql) { begin_ = sql; }
  // Whether a transaction was waiting to begin with the next statement (it
  // no longer is).
  bool DropBegin() { return std::exchange(begin_, nullptr) != nullptr; }
  // Whether a transaction waits to begin with the next statement.
  bool BeginPending() const { return begin_ != nullptr; }

  // Ends the open read-only transaction without waiting for the server's
  // answer, which the next statement collects (a COMMIT that fails has
  // nothing of this station's to lose).
  void CommitWithoutWaiting() {
    Settle();
    if (broken_) return;
    if (PQenterPipelineMode(pg_) == 1 &&
        PQsendQueryParams(pg_, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1 &&
        PQpipelineSync(pg_) == 1) {
      commit_sent_ = true;
      return;
    }
    Settle();
    Exec("COMMIT");
  }

  // Runs a statement of fixed text without parameters.
  int Exec(const char* sql, Result* out = nullptr) {
    Settle();
    if (const char* begin = std::exchange(begin_, nullptr)) {
      if (const int st = Exec(begin); st != rm::kOk) return st;
    }
    Result r(PQexec(pg_, sql));
    const int st = Judge(r.get());
    if (out) *out = std::move(r);
    return st;
  }

  // Runs the statement `name` (prepared from `sql` on its first use on
  // this connection) with `args`; binary results.
  int Run(const std::string& name, const std::string& sql, const Args& args,
          Result* out = nullptr) {
    if (broken_) return rm::kIoError;
    if (const int st = Prepare(name, sql, args); st != rm::kOk) return st;
    if (begin_ || commit_sent_) return RunPipelined(name, args, out);
    Result r(PQexecPrepared(pg_, name.c_str(), args.size(), args.values(), args.lengths(),
                            args.formats(), 1));
    const int st = Judge(r.get());
    if (out) *out = std::move(r);
    return st;
  }

  // Runs the statement `name` as Run does and then COMMIT, in one round
  // trip; `commit` gets the COMMIT's answer.
  int RunThenCommit(const std::string& name, const std::string& sql, const Args& args, Result* out,
                    Result* commit) {
    if (broken_) return rm::kIoError;
    if (const int st = Prepare(name, sql, args); st != rm::kOk) return st;
    Settle();
    return RunPipelined(name, args, out, "COMMIT", commit);
  }

  // A statement run once (the admin work of Create, Open, Remove and
  // Rename): parameters bound, text results.
  int Once(const char* sql, const Args& args, Result* out = nullptr) {
    Settle();
    if (broken_) return rm::kIoError;
    if (const char* begin = std::exchange(begin_, nullptr)) {
      if (const int st = Exec(begin); st != rm::kOk) return st;
    }
    Result r(PQexecParams(pg_, sql, args.size(), args.types(), args.values(), args.lengths(),
                          args.formats(), 0));
    const int st = Judge(r.get());
    if (out) *out = std::move(r);
    return st;
  }

  // COPY FROM STDIN: `sql` starts it, Put sends rows (libpq gathers them
  // into large writes), EndCopy ends it and sets `rows` to the number the
  // server took. A server that refused a row answers at EndCopy.
  int StartCopy(const char* sql) {
    Settle();
    if (broken_) return rm::kIoError;
    if (const char* begin = std::exchange(begin_, nullptr)) {
      if (const int st = Exec(begin); st != rm::kOk) return st;
    }
    Result r(PQexec(pg_, sql));
    if (r && PQresultStatus(r.get()) == PGRES_COPY_IN) return rm::kOk;
    return Judge(r.get());
  }
  bool Put(std::string_view bytes) {
    if (PQputCopyData(pg_, bytes.data(), static_cast<int>(bytes.size())) == 1) return true;
    message_ = PQerrorMessage(pg_);
    broken_ = true;
    prepared_.clear();
    return false;
  }
  int EndCopy(int64_t* rows) {
    *rows = -1;
    if (broken_) return rm::kIoError;
    if (PQputCopyEnd(pg_, nullptr) != 1) return Judge(nullptr);
    int st = rm::kOk;
    bool answered = false;
    while (PGresult* raw = PQgetResult(pg_)) {
      Result r(raw);
      // A connection that went leaves libpq in the copy state.
      if (PQresultStatus(raw) == PGRES_COPY_IN || PQresultStatus(raw) == PGRES_COPY_OUT) {
        st = Judge(nullptr);
        break;
      }
      answered = true;
      if (st == rm::kOk) st = Judge(raw);
      if (st == rm::kOk) *rows = std::atoll(PQcmdTuples(raw));
    }
    if (!answered && st == rm::kOk) st = Judge(nullptr);
    return st;
  }

 private:
  // Prepares the statement `name` from `sql` on its first use on this
  // connection.
  int Prepare(const std::string& name, const std::string& sql, const Args& args) {
    if (prepared_.count(name)) return rm::kOk;
    Settle();
    Result p(PQprepare(pg_, name.c_str(), sql.c_str(), args.size(), args.types()));
    const int st = Judge(p.get());
    if (st == rm::kOk) prepared_.insert(name);
    return st;
  }

  // The answers of a COMMIT sent without waiting, collected; the
  // connection leaves pipeline mode.
  void Settle() {
    if (!commit_sent_) return;
    commit_sent_ = false;
    // The COMMIT's result, a null, then the sync.
    for (bool after_null = false;;) {
      PGresult* r = PQgetResult(pg_);
      if (!r) {
        // Two nulls in a row: nothing more is coming (the connection went).
        if (after_null || PQstatus(pg_) == CONNECTION_BAD) break;
        after_null = true;
        continue;
      }
      after_null = false;
      const ExecStatusType s = PQresultStatus(r);
      if (s != PGRES_PIPELINE_SYNC) Judge(r);
      PQclear(r);
      if (s == PGRES_PIPELINE_SYNC) break;
    }
    if (PQexitPipelineMode(pg_) != 1) {
      broken_ = true;
      prepared_.clear();
    }
  }

  // The pending COMMIT's answers, the pending BEGIN, the prepared
  // statement `name` and the statement `then` (its result in `then_out`)
  // in one round trip.
  int RunPipelined(const std::string& name, const Args& args, Result* out,
                   const char* then = nullptr, Result* then_out = nullptr) {
    const char* begin = std::exchange(begin_, nullptr);
    const bool committing = std::exchange(commit_sent_, false);
    bool sent = committing || PQenterPipelineMode(pg_) == 1;
    if (sent && begin)
      sent = PQsendQueryParams(pg_, begin, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
    sent = sent && PQsendQueryPrepared(pg_, name.c_str(), args.size(), args.values(),
                                       args.lengths(), args.formats(), 1) == 1;
    if (sent && then)
      sent = PQsendQueryParams(pg_, then, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
    sent = sent && PQpipelineSync(pg_) == 1;
    // The answers in the order sent: each statement's result and a null,
    // a sync after each sync.
    int st = rm::kOk;
    const int syncs = committing ? 2 : 1;
    const int named = (committing ? 1 : 0) + (begin ? 1 : 0) + 1;
    const int statements = named + (then ? 1 : 0);
    int seen_syncs = 0, seen_statements = 0;
    Result last;
    for (bool after_null = false; sent && seen_syncs < syncs;) {
      PGresult* raw = PQgetResult(pg_);
      if (!raw) {
        // The end of one statement's results; two nulls in a row: nothing
        // more is coming (the connection went).
        if (after_null || PQstatus(pg_) == CONNECTION_BAD) break;
        after_null = true;
        continue;
      }
      after_null = false;
      Result r(raw);
      const ExecStatusType s = PQresultStatus(raw);
      if (s == PGRES_PIPELINE_SYNC) {
        ++seen_syncs;
        continue;
      }
      ++seen_statements;
      // The COMMIT of the snapshot before says nothing about this read.
      const bool commit_answer = committing && seen_statements == 1;
      if (!commit_answer && st == rm::kOk) st = Judge(raw);
      if (seen_statements == named) {
        last = std::move(r);
      } else if (then && seen_statements == statements && then_out) {
        *then_out = std::move(r);
      }
    }
    if (!sent || seen_syncs < syncs) {
      message_ = PQerrorMessage(pg_);
      broken_ = true;
      prepared_.clear();
      st = rm::kIoError;
    }
    if (PQpipelineStatus(pg_) != PQ_PIPELINE_OFF && PQexitPipelineMode(pg_) != 1) {
      broken_ = true;
      prepared_.clear();
      st = rm::kIoError;
    }
    if (out) *out = std::move(last);
    return st;
  }

  // Session settings of every connection: no schema searched but the
  // system's (so no object someone else made can stand in for ours or for
  // a built-in), lock waits bounded by the busy timeout, and no notices
  // written to the terminal.
  bool Setup() {
    PQsetNoticeProcessor(
        pg_, [](void*, const char*) {}, nullptr);
    const std::string timeout = std::to_string(lock_timeout_ms_);
    Args a;
    a.Text(timeout);
    Result r(PQexecParams(pg_,
                          "SELECT pg_catalog.set_config('search_path', '', false),"
                          " pg_catalog.set_config('lock_timeout', $1, false),"
                          " pg_catalog.set_config('plan_cache_mode', 'force_generic_plan', false)",
                          a.size(), a.types(), a.values(), a.lengths(), a.formats(), 0));
    return r && PQresultStatus(r.get()) == PGRES_TUPLES_OK;
  }

  // kOk for a result that succeeded; else the status, and the connection
  // is marked lost when the failure says so (no result, no SQLSTATE, a
  // connection or shutdown class, or a connection that is bad now).
  int Judge(const PGresult* r) {
    if (r) {
      const ExecStatusType s = PQresultStatus(r);
      if (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK) return rm::kOk;
    }
    message_ = r ? PQresultErrorMessage(r) : PQerrorMessage(pg_);
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    const bool lost = !r || !state || std::strncmp(state, "08", 2) == 0 ||
                      std::strncmp(state, "57P", 3) == 0 || PQstatus(pg_) == CONNECTION_BAD;
    if (lost) {
      broken_ = true;
      prepared_.clear();
      return rm::kIoError;
    }
    return StatusOfState(state);
  }

  PGconn* pg_;
  int lock_timeout_ms_;
  bool broken_ = false;
  std::string message_;
  std::set<std::string> prepared_;
  const char* begin_ = nullptr;  // the begin sent with the next Run
  bool commit_sent_ = false;     // a COMMIT whose answers are not collected
};

// The connections a backend keeps for its next Opens, shared with the open
// files that give theirs back when they close.
struct Pool {
  std::vector<std::unique_ptr<Link>> idle;
  std::string message;  // the server's words about the last failure

  void GiveBack(std::unique_ptr<Link> link, int64_t file_id) {
    if (!link || !link->Idle()) return;
    if (file_id > 0) {
      Args a;
      a.Int4(kLockSpace).Int4(static_cast<int32_t>(file_id));
      if (link->Once("SELECT pg_catalog.pg_advisory_unlock_shared($1, $2)", a) != rm::kOk) return;
    }
    if (idle.size() < kKeptConnections && link->Idle()) idle.push_back(std::move(link));
  }
};

std::string KeyColumn(int k) { return "k" + std::to_string(k); }

// The tables, indexes and constraints as the catalog describes them, one
// line each: exactly what MakeSchemaSql makes. Open refuses a database
// whose schema holds anything else (another table, a trigger, a rule, a
// policy, a changed index), so that nothing someone else put there runs
// inside this station's reads and writes.
std::vector<std::string> ExpectedSchema() {
  std::vector<std::string> out = {
      "rel files rp",
      "rel files_pkey ip",
      "rel files_path_key ip",
      "rel records rp",
      "rel records_pkey ip",
      "col files 1 id bigint not null",
      "col files 2 path bytea not null",
      "col files 3 definition bytea not null",
      "col files 4 count bigint not null",
      "col files 5 next_pos bigint not null",
      "col records 1 file bigint not null",
      "col records 2 pos bigint not null",
      "col records 3 ver bigint not null",
      "col records 4 uniq integer not null",
      "col records 5 data bytea not null",
      "idx CREATE UNIQUE INDEX files_pkey ON orvantis.files USING btree (id)",
      "idx CREATE UNIQUE INDEX files_path_key ON orvantis.files USING btree (path)",
      "idx CREATE UNIQUE INDEX records_pkey ON orvantis.records USING btree (file, pos)",
      "con files files_pkey PRIMARY KEY (id)",
      "con files files_path_key UNIQUE (path)",
      "con records records_pkey PRIMARY KEY (file, pos)",
  };
  for (int k = 0; k < kKeyColumns; ++k) {
    const std::string c = KeyColumn(k);
    out.push_back("rel records_" + c + " ip");
    out.push_back("rel records_u" + std::to_string(k) + " ip");
    out.push_back("col records " + std::to_string(6 + k) + " " + c + " bytea");
    out.push_back("idx CREATE INDEX records_" + c + " ON orvantis.records USING btree (file, " + c +
                  ", pos) WHERE (" + c + " IS NOT NULL)");
    out.push_back("idx CREATE UNIQUE INDEX records_u" + std::to_string(k) +
                  " ON orvantis.records USING btree (file, " + c + ") WHERE ((uniq & " +
                  std::to_string(1u << k) + ") <> 0)");
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The statements that make the tables; the first makes the schema.
std::vector<std::string> MakeSchemaSql() {
  std::vector<std::string> out = {
      "CREATE SCHEMA IF NOT EXISTS orvantis",
      "CREATE TABLE IF NOT EXISTS orvantis.files (id bigint PRIMARY KEY, path bytea NOT NULL"
      " UNIQUE, definition bytea NOT NULL, count bigint NOT NULL, next_pos bigint NOT NULL)",
  };
  std::string records =
      "CREATE TABLE IF NOT EXISTS orvantis.records (file bigint NOT NULL, pos bigint NOT NULL,"
      " ver bigint NOT NULL, uniq integer NOT NULL, data bytea NOT NULL";
  for (int k = 0; k < kKeyColumns; ++k) records += ", " + KeyColumn(k) + " bytea";
  records += ", PRIMARY KEY (file, pos))";
  out.push_back(records);
  for (int k = 0; k < kKeyColumns; ++k) {
    const std::string c = KeyColumn(k);
    out.push_back("CREATE INDEX IF NOT EXISTS records_" + c + " ON orvantis.records (file, " + c +
                  ", pos) WHERE " + c + " IS NOT NULL");
    out.push_back("CREATE UNIQUE INDEX IF NOT EXISTS records_u" + std::to_string(k) +
                  " ON orvantis.records (file, " + c + ") WHERE (uniq & " +
                  std::to_string(1u << k) + ") <> 0");
  }
  return out;
}

// The catalog's description of the schema `orvantis`, sorted in byte
// order like ExpectedSchema.
constexpr const char* kDescribeSchema =
    "WITH ns AS (SELECT oid FROM pg_catalog.pg_namespace WHERE nspname = 'orvantis'),"
    " rels AS (SELECT c.oid, c.relname, c.relkind, c.relpersistence, c.relrowsecurity,"
    " c.relforcerowsecurity FROM pg_catalog.pg_class c WHERE c.relnamespace IN (SELECT oid FROM "
    "ns))"
    " SELECT d FROM ("
    " SELECT 'rel ' || relname || ' ' || relkind::pg_catalog.text || "
    "relpersistence::pg_catalog.text ||"
    " CASE WHEN relrowsecurity OR relforcerowsecurity THEN ' row security' ELSE '' END AS d"
    " FROM rels"
    " UNION ALL SELECT 'col ' || r.relname || ' ' || a.attnum || ' ' || a.attname || ' ' ||"
    " pg_catalog.format_type(a.atttypid, a.atttypmod) ||"
    " CASE WHEN a.attnotnull THEN ' not null' ELSE '' END ||"
    " CASE WHEN a.atthasdef THEN ' default' ELSE '' END ||"
    " CASE WHEN a.attgenerated <> '' OR a.attidentity <> '' THEN ' generated' ELSE '' END"
    " FROM rels r JOIN pg_catalog.pg_attribute a ON a.attrelid = r.oid"
    " WHERE a.attnum > 0 AND NOT a.attisdropped AND r.relkind NOT IN ('i', 'I', 'S')"
    " UNION ALL SELECT 'idx ' || pg_catalog.pg_get_indexdef(i.indexrelid) ||"
    " CASE WHEN i.indisvalid AND i.indisready AND i.indislive THEN '' ELSE ' unusable' END"
    " FROM pg_catalog.pg_index i JOIN rels r ON r.oid = i.indrelid"
    " UNION ALL SELECT 'con ' || r.relname || ' ' || c.conname || ' ' ||"
    " pg_catalog.pg_get_constraintdef(c.oid)"
    " FROM pg_catalog.pg_constraint c JOIN rels r ON r.oid = c.conrelid WHERE c.contype <> 'n'"
    " UNION ALL SELECT 'trigger ' || t.tgname FROM pg_catalog.pg_trigger t"
    " JOIN rels r ON r.oid = t.tgrelid"
    " UNION ALL SELECT 'rule ' || w.rulename FROM pg_catalog.pg_rewrite w"
    " JOIN rels r ON r.oid = w.ev_class"
    " UNION ALL SELECT 'policy ' || p.polname FROM pg_catalog.pg_policy p"
    " JOIN rels r ON r.oid = p.polrelid"
    " UNION ALL SELECT 'inherits ' || h.inhrelid::pg_catalog.text FROM pg_catalog.pg_inherits h"
    " WHERE h.inhrelid IN (SELECT oid FROM rels) OR h.inhparent IN (SELECT oid FROM rels)"
    " UNION ALL SELECT 'function ' || f.proname FROM pg_catalog.pg_proc f"
    " WHERE f.pronamespace IN (SELECT oid FROM ns)"
    " ) s ORDER BY d COLLATE \"C\"";

enum class Schema { kOurs, kMissing, kForeign, kUnreadable };

Schema CheckSchema(Link& link, int* status) {
  Result r;
  *status = link.Run("describe", kDescribeSchema, Args(), &r);
  if (*status != rm::kOk) return Schema::kUnreadable;
  const int n = PQntuples(r.get());
  if (n == 0) return Schema::kMissing;
  static const std::vector<std::string> expected = ExpectedSchema();
  if (static_cast<size_t>(n) != expected.size()) return Schema::kForeign;
  for (int i = 0; i < n; ++i) {
    if (expected[static_cast<size_t>(i)] != PQgetvalue(r.get(), i, 0)) return Schema::kForeign;
  }
  return Schema::kOurs;
}

// The text of a scan's statement. Every one takes the file id ($1), a key
// value ($2), a position ($3) and the number of rows ($4), and returns pos,
// ver, data and the key. `resume` gives the statement that goes on after
// the last row of a page (key $2, pos $3) in the same order.
std::string ScanSql(int k, Scan scan, bool resume) {
  const std::string c = scan == kPhysical ? std::string("pos") : KeyColumn(k);
  const std::string head =
      "SELECT pos, ver, data, " + c + " FROM orvantis.records WHERE file = $1 AND ";
  const std::string up = " ORDER BY " + c + ", pos LIMIT $4";
  const std::string down = " ORDER BY " + c + " DESC, pos DESC LIMIT $4";
  const std::string has = c + " IS NOT NULL AND ";
  switch (scan) {
    case kAfterSameKey:
      return head + c + " = $2 AND pos > $3 ORDER BY pos LIMIT $4";
    case kBeforeSameKey:
      return head + c + " = $2 AND pos < $3 ORDER BY pos DESC LIMIT $4";
    case kPhysical:
      return head + "pos > $3 ORDER BY pos LIMIT $4";
    default:
      break;
  }
  const bool forward = scan <= kAll;
  if (resume)
    return head + has + "(" + c + ", pos) " + (forward ? ">" : "<") + " ($2, $3)" +
           (forward ? up : down);
  switch (scan) {
    case kAfterKey:
      return head + c + " > $2" + up;
    case kFromKey:
      return head + c + " >= $2" + up;
    case kAll:
      return head + c + " IS NOT NULL" + up;
    case kBeforeKey:
      return head + c + " < $2" + down;
    case kUpToKey:
      return head + c + " <= $2" + down;
    case kAllDescending:
      return head + c + " IS NOT NULL" + down;
    default:
      return {};
  }
}

// One open file: its connection, its read snapshot or write transaction
// and the scan being stepped, a page of rows at a time.
class PgFile : public FileStore {
 public:
  PgFile(std::shared_ptr<Pool> pool, std::unique_ptr<Link> link, int64_t id)
      : pool_(std::move(pool)), link_(std::move(link)), id_(id) {}

  Link& link() { return *link_; }

  void SetKeys(const FileSpec& spec) {
    keys_ = static_cast<int>(spec.keys.size());
    unique_mask_ = 0;
    for (int k = 0; k < keys_; ++k) {
      if (!spec.keys[k].AllowsDuplicates()) unique_mask_ |= 1u << k;
    }
  }

  ~PgFile() override {
    StopScan();
    EndCopy();
    const bool unsent = link_->DropBegin();
    if (!link_->broken() && !unsent && (in_read_ || in_write_)) link_->Exec("ROLLBACK");
    pool_->GiveBack(std::move(link_), id_);
  }

  void EnsureRead() override {
    if (in_read_ || in_write_) return;
    if (Ready() != rm::kOk) return;
    link_->BeginWithNext(kReadSnapshot);
    in_read_ = true;
  }

  void EndRead() override {
    StopScan();
    if (!in_read_) return;
    in_read_ = false;
    if (link_->DropBegin() || link_->broken()) return;
    link_->CommitWithoutWaiting();
  }

  int StartScan(int k, Scan scan, const std::string& value, int64_t from_pos) override {
    StopScan();
    if (scan != kPhysical && (k < 0 || k >= keys_ || scan < 0 || scan >= kPhysical)) {
      return rm::kBadKeyNumber;
    }
    scan_.active = true;
    scan_.key = scan == kPhysical ? 0 : k;
    scan_.kind = scan;
    scan_.value = value;
    scan_.pos = from_pos;
    scan_.started = false;
    scan_.last_page = false;
    // A Get Equal or Get Greater or Equal is most often a lone read: its
    // first page is the one row it needs.
    scan_.limit = scan == kFromKey ? 1 : kFirstPage;
    return rm::kOk;
  }

  int StepScan(Row* row) override {
    if (!scan_.active) return rm::kEndOfFile;
    if (scan_.row >= scan_.rows) {
      if (scan_.last_page) {
        StopScan();
        return rm::kEndOfFile;
      }
      const int st = FetchPage();
      if (st != rm::kOk) {
        StopScan();
        return st;
      }
      if (scan_.rows == 0) {
        StopScan();
        return rm::kEndOfFile;
      }
    }
    const PGresult* r = scan_.page.get();
    const int i = scan_.row++;
    row->pos = Int8At(r, i, 0);
    row->version = Int8At(r, i, 1);
    row->data = BytesAt(r, i, 2);
    return rm::kOk;
  }

  void StopScan() override {
    scan_.active = false;
    scan_.page.reset();
    scan_.rows = scan_.row = 0;
  }

  int ReadAt(int64_t pos, Row* row) override {
    StopScan();
    EndCopy();
    int st = Ready();
    if (st != rm::kOk) return st;
    Args a;
    a.Int(id_).Int(pos);
    st = ReadRun("read_at",
                 "SELECT pos, ver, data FROM orvantis.records WHERE file = $1 AND pos = $2", a,
                 &read_);
    if (st != rm::kOk) return Failed(st);
    if (PQntuples(read_.get()) == 0) return rm::kBadRecordAddress;
    row->pos = Int8At(read_.get(), 0, 0);
    row->version = Int8At(read_.get(), 0, 1);
    row->data = BytesAt(read_.get(), 0, 2);
    return rm::kOk;
  }

  int64_t Records(int* status) override {
    // Inside the write transaction the count is the one read as it began
    // and this transaction's own change: no round trip.
    if (in_write_ && !lost_) return count_at_begin_ + count_change_;
    // The count of a write transaction that was lost is no count.
    int st = lost_ ? rm::kIoError : Ready();
    if (st == rm::kOk) {
      Args a;
      a.Int(id_);
      Result r;
      st = ReadRun("count", "SELECT count FROM orvantis.files WHERE id = $1", a, &r);
      if (st == rm::kOk && PQntuples(r.get()) == 1) return Int8At(r.get(), 0, 0) + count_change_;
      if (st == rm::kOk) st = rm::kFileNotFound;
      Failed(st);
    }
    *status = st;
    return -1;
  }

  int BeginWrite(bool one_write) override {
    if (in_write_) return rm::kOk;
    EndRead();
    // The file's row is locked until the commit: no other station writes
    // the file meanwhile (a record read inside a held transaction stays as
    // it was read), and the next position is this transaction's to hand
    // out. Another station's lock is waited for up to the busy timeout.
    // BEGIN goes with it in one round trip. A connection found lost as the
    // transaction starts held nothing of this station's (the server ended
    // it while the station waited, or restarted): it is made again at
    // once, unseen.
    Args a;
    a.Int(id_);
    Result r;
    const auto lock = [&] {
      int st = Ready();
      if (st != rm::kOk) return st;
      link_->BeginWithNext("BEGIN");
      return link_->Run("lock_file",
                        "SELECT GREATEST(f.next_pos, (SELECT COALESCE(MAX(pos), 0) + 1 FROM"
                        " orvantis.records WHERE file = $1)), f.count FROM orvantis.files f"
                        " WHERE id = $1 FOR NO KEY UPDATE",
                        a, &r);
    };
    int st = lock();
    if (st != rm::kOk && link_->broken() && Ready() == rm::kOk) st = lock();
    if (st == rm::kOk && PQntuples(r.get()) != 1) st = rm::kFileNotFound;
    if (st != rm::kOk) {
      if (!link_->broken()) link_->Exec("ROLLBACK");
      return Failed(st);
    }
    next_pos_ = first_pos_ = Int8At(r.get(), 0, 0);
    // No other station changes the count while the row is locked.
    count_at_begin_ = Int8At(r.get(), 0, 1);
    in_write_ = true;
    one_write_ = one_write;
    committed_ = false;
    lost_ = false;
    failed_ = rm::kOk;
    count_change_ = 0;
    return rm::kOk;
  }

  bool InWrite() const override { return in_write_; }

  int FinishWrite(bool keep_open, bool ok) override {
    if (keep_open) return rm::kOk;
    StopScan();
    EndCopy();
    int st = rm::kOk;
    if (committed_) {
      // Committed with its one write.
    } else if (lost_) {
      st = rm::kIoError;
    } else if (!ok || failed_ != rm::kOk) {
      if (!link_->broken()) link_->Exec("ROLLBACK");
      if (ok) st = failed_;
    } else {
      Result r;
      if (next_pos_ != first_pos_ || count_change_ != 0) {
        // The counters and the COMMIT in one round trip.
        Args a;
        a.Int(id_).Int(next_pos_).Int(count_change_);
        st = link_->RunThenCommit("counters",
                                  "UPDATE orvantis.files SET next_pos = GREATEST(next_pos, $2),"
                                  " count = count + $3 WHERE id = $1",
                                  a, nullptr, &r);
      } else {
        st = link_->Exec("COMMIT", &r);
      }
      // A transaction the server had already given up commits as a
      // rollback; one whose counters failed is still open, to be undone.
      if (st == rm::kOk && (!r || std::strcmp(PQcmdStatus(r.get()), "COMMIT") != 0)) {
        st = rm::kIoError;
      }
      if (st != rm::kOk && !link_->broken() && !link_->Idle()) link_->Exec("ROLLBACK");
    }
    in_write_ = false;
    committed_ = false;
    lost_ = false;
    failed_ = rm::kOk;
    count_change_ = 0;
    return st;
  }

  int Insert(std::string_view record, const std::vector<std::string>& keys, int64_t* pos) override {
    int st = WriteReady();
    if (st != rm::kOk) return st;
    if (inserts_at_commit_) return CopyInsert(record, keys, pos);
    if (!insert_sql_.count(keys_)) {
      std::string sql = "INSERT INTO orvantis.records (file, pos, ver, uniq, data";
      std::string values = ") VALUES ($1, $2, 1, $3, $4";
      for (int k = 0; k < keys_; ++k) {
        sql += ", " + KeyColumn(k);
        values += ", $" + std::to_string(5 + k);
      }
      insert_sql_[keys_] = sql + values + ") ON CONFLICT DO NOTHING";
    }
    Args a;
    a.Int(id_).Int(next_pos_).Int4(static_cast<int32_t>(unique_mask_)).Bytes(record);
    for (int k = 0; k < keys_; ++k) a.Bytes(keys[static_cast<size_t>(k)]);
    Result r;
    bool inserted = false;
    if (one_write_) {
      // The write of its own, its counters and the COMMIT in one round
      // trip: the counters change only when the row went in.
      Result commit;
      st = link_->RunThenCommit(
          "insert_alone" + std::to_string(keys_),
          "WITH i AS (" + insert_sql_[keys_] +
              " RETURNING pos) UPDATE orvantis.files f SET next_pos = GREATEST(f.next_pos,"
              " i.pos + 1), count = f.count + 1 FROM i WHERE f.id = $1 RETURNING i.pos",
          a, &r, &commit);
      if (st == rm::kOk && (!commit || std::strcmp(PQcmdStatus(commit.get()), "COMMIT") != 0)) {
        st = rm::kIoError;
      }
      if (st != rm::kOk) return WriteFailed(st);
      committed_ = true;
      inserted = PQntuples(r.get()) == 1;
    } else {
      st = link_->Run("insert" + std::to_string(keys_), insert_sql_[keys_], a, &r);
      if (st != rm::kOk) return WriteFailed(st);
      inserted = std::strcmp(PQcmdTuples(r.get()), "1") == 0;
    }
    // No row: a key without duplicates already holds the value.
    if (!inserted) return rm::kDuplicateKey;
    *pos = next_pos_++;
    ++count_change_;
    return rm::kOk;
  }

  int Update(int64_t pos, int64_t version, std::string_view record, unsigned changed_keys,
             const std::vector<std::string>& keys, bool* found) override {
    EndCopy();
    int st = WriteReady();
    if (st != rm::kOk) return st;
    std::string& sql = update_sql_[changed_keys];
    if (sql.empty()) {
      sql = "UPDATE orvantis.records SET ver = ver + 1, data = $4";
      int n = 5;
      for (int k = 0; k < keys_; ++k) {
        if (changed_keys & (1u << k)) sql += ", " + KeyColumn(k) + " = $" + std::to_string(n++);
      }
      sql += " WHERE file = $1 AND pos = $2 AND ver = $3";
    }
    Args a;
    a.Int(id_).Int(pos).Int(version).Bytes(record);
    for (int k = 0; k < keys_; ++k) {
      if (changed_keys & (1u << k)) a.Bytes(keys[static_cast<size_t>(k)]);
    }
    // A new value of a key without duplicates may meet one that is there:
    // that statement alone is undone, the transaction goes on.
    const bool guarded = (changed_keys & unique_mask_) != 0;
    if (guarded && (st = link_->Exec("SAVEPOINT orv_write")) != rm::kOk) return WriteFailed(st);
    Result r;
    st = link_->Run("update" + std::to_string(changed_keys), sql, a, &r);
    if (guarded && !link_->broken()) {
      const int undo = link_->Exec(st == rm::kOk ? "RELEASE SAVEPOINT orv_write"
                                                 : "ROLLBACK TO SAVEPOINT orv_write");
      if (undo != rm::kOk) return WriteFailed(undo);
      if (st != rm::kOk) return st;
    }
    if (st != rm::kOk) return WriteFailed(st);
    *found = std::strcmp(PQcmdTuples(r.get()), "0") != 0;
    return rm::kOk;
  }

  int Delete(int64_t pos, int64_t version, bool* found) override {
    EndCopy();
    int st = WriteReady();
    if (st != rm::kOk) return st;
    Args a;
    a.Int(id_).Int(pos).Int(version);
    Result r;
    st = link_->Run(
        "delete", "DELETE FROM orvantis.records WHERE file = $1 AND pos = $2 AND ver = $3", a, &r);
    if (st != rm::kOk) return WriteFailed(st);
    *found = std::strcmp(PQcmdTuples(r.get()), "0") != 0;
    if (*found) --count_change_;
    return rm::kOk;
  }

  // Each batch is one transaction already. Inserts that may answer at the
  // commit go in as one COPY per transaction.
  int BeginBulkLoad(bool inserts_at_commit) override {
    inserts_at_commit_ = inserts_at_commit;
    return rm::kOk;
  }
  int EndBulkLoad() override {
    EndCopy();
    inserts_at_commit_ = false;
    if (!in_write_) EndRead();
    return rm::kOk;
  }

 private:
  // Keeps the server's words about a failure for the program to show.
  void Tell() {
    std::string m = link_->TakeMessage();
    if (!m.empty()) pool_->message = std::move(m);
  }

  // Connects again when the connection was lost: the next call after the
  // server is back works. A file removed meanwhile is not found.
  int Ready() {
    if (!link_->broken()) return rm::kOk;
    if (!link_->Reconnect()) {
      Tell();
      return rm::kIoError;
    }
    Args a;
    a.Int4(kLockSpace).Int4(static_cast<int32_t>(id_));
    if (link_->Once("SELECT pg_catalog.pg_advisory_lock_shared($1, $2)", a) != rm::kOk) {
      return rm::kIoError;
    }
    Args b;
    b.Int(id_);
    Result r;
    if (link_->Once("SELECT 1 FROM orvantis.files WHERE id = $1", b, &r) != rm::kOk) {
      return rm::kIoError;
    }
    return PQntuples(r.get()) == 1 ? rm::kOk : rm::kFileNotFound;
  }

  // A read. The first of a snapshot that finds the connection lost held
  // nothing yet: the connection is made again and the read runs once more
  // in a snapshot of its own.
  int ReadRun(const std::string& name, const std::string& sql, const Args& args, Result* out) {
    const bool first = link_->BeginPending();
    int st = link_->Run(name, sql, args, out);
    if (st != rm::kOk && first && link_->broken() && Ready() == rm::kOk) {
      link_->BeginWithNext(kReadSnapshot);
      st = link_->Run(name, sql, args, out);
    }
    return st;
  }

  // A failed read: a lost connection ends the snapshot (it is gone).
  int Failed(int st) {
    Tell();
    if (link_->broken()) {
      in_read_ = false;
      if (in_write_) lost_ = true;
      scan_.active = false;
    }
    return st;
  }

  // Before a write: inside the write transaction, which must still be
  // whole.
  int WriteReady() {
    if (!in_write_) return rm::kIoError;
    if (lost_) return rm::kIoError;
    if (failed_ != rm::kOk) return failed_;
    return rm::kOk;
  }

  // A write the server refused outside a savepoint: the transaction can
  // only be undone now. A lost connection took it with it.
  int WriteFailed(int st) {
    Tell();
    if (link_->broken()) {
      lost_ = true;
    } else {
      failed_ = st;
    }
    return st;
  }

  // An insert of a bulk load whose inserts answer at the commit: a row of
  // the transaction's COPY, which begins with the first. A row the server
  // refuses (a duplicate key) fails the whole COPY, and so the transaction.
  int CopyInsert(std::string_view record, const std::vector<std::string>& keys, int64_t* pos) {
    if (!copying_) {
      std::string sql = "COPY orvantis.records (file, pos, ver, uniq, data";
      for (int k = 0; k < keys_; ++k) sql += ", " + KeyColumn(k);
      sql += ") FROM STDIN (FORMAT binary)";
      if (const int st = link_->StartCopy(sql.c_str()); st != rm::kOk) return WriteFailed(st);
      copying_ = true;
      copy_rows_ = 0;
      // The signature, no flags, no header extension.
      copy_.assign("PGCOPY\n\377\r\n\0", 11);
      PutBig(copy_, 0, 4);
      PutBig(copy_, 0, 4);
    }
    PutBig(copy_, static_cast<uint64_t>(5 + keys_), 2);
    const auto field = [this](std::string_view bytes) {
      PutBig(copy_, bytes.size(), 4);
      copy_.append(bytes);
    };
    const auto number = [this](uint64_t v, int width) {
      PutBig(copy_, static_cast<uint64_t>(width), 4);
      PutBig(copy_, v, width);
    };
    number(static_cast<uint64_t>(id_), 8);
    number(static_cast<uint64_t>(next_pos_), 8);
    number(1, 8);
    number(unique_mask_, 4);
    field(record);
    for (int k = 0; k < keys_; ++k) field(keys[static_cast<size_t>(k)]);
    if (copy_.size() >= kCopyChunk) {
      if (!link_->Put(copy_)) return WriteFailed(rm::kIoError);
      copy_.clear();
    }
    ++copy_rows_;
    *pos = next_pos_++;
    ++count_change_;
    return rm::kOk;
  }

  // Ends the transaction's COPY, if one is open; a refused row or a lost
  // connection fails the transaction.
  void EndCopy() {
    if (!copying_) return;
    copying_ = false;
    PutBig(copy_, 0xFFFF, 2);  // the end of the rows
    int64_t rows = 0;
    int st = link_->Put(copy_) ? link_->EndCopy(&rows) : rm::kIoError;
    copy_.clear();
    if (st == rm::kOk && rows != copy_rows_) st = rm::kIoError;
    if (st != rm::kOk) WriteFailed(st);
  }

  static void PutBig(std::string& out, uint64_t v, int width) {
    for (int i = width - 1; i >= 0; --i) out.push_back(static_cast<char>(v >> (8 * i)));
  }

  int FetchPage() {
    EndCopy();
    int st = Ready();
    if (st != rm::kOk) return Failed(st);
    const bool resume = scan_.started && scan_.kind != kAfterSameKey &&
                        scan_.kind != kBeforeSameKey && scan_.kind != kPhysical;
    const int key_index = scan_.kind == kPhysical ? kKeyColumns : scan_.key;
    std::string& sql = scan_sql_[{key_index, scan_.kind, resume}];
    if (sql.empty()) sql = ScanSql(scan_.key, scan_.kind, resume);
    const std::string name =
        "scan" + std::to_string(key_index) + "_" + std::to_string(scan_.kind) + (resume ? "r" : "");
    Args a;
    a.Int(id_).Bytes(scan_.value).Int(scan_.pos).Int(scan_.limit);
    Result r;
    st = ReadRun(name, sql, a, &r);
    if (st != rm::kOk) return Failed(st);
    scan_.page = std::move(r);
    scan_.rows = PQntuples(scan_.page.get());
    scan_.row = 0;
    scan_.last_page = scan_.rows < scan_.limit;
    scan_.started = true;
    if (scan_.rows > 0) {
      // The next page starts after the last row of this one.
      const int last = scan_.rows - 1;
      scan_.pos = Int8At(scan_.page.get(), last, 0);
      if (scan_.kind != kPhysical && scan_.kind != kAfterSameKey && scan_.kind != kBeforeSameKey) {
        scan_.value.assign(BytesAt(scan_.page.get(), last, 3));
      }
    }
    scan_.limit = scan_.limit < kSecondPage ? kSecondPage : kPage;
    return rm::kOk;
  }

  std::shared_ptr<Pool> pool_;
  std::unique_ptr<Link> link_;
  int64_t id_;
  int keys_ = 0;
  unsigned unique_mask_ = 0;
  bool in_read_ = false;    // a read snapshot of ours is open
  bool in_write_ = false;   // a write transaction of ours is open
  bool one_write_ = false;  // ... for one write, and FinishWrite comes next
  bool committed_ = false;  // ... which committed it already
  bool lost_ = false;       // ... and the connection went with it
  int failed_ = rm::kOk;    // ... or the server refused a write in it
  int64_t next_pos_ = 0;    // ... the next position it hands out
  int64_t first_pos_ = 0;   // ... and the one it began with
  // Records inserted less records deleted by the open write transaction;
  // added to the kept count just before the commit.
  int64_t count_change_ = 0;
  int64_t count_at_begin_ = 0;      // ... and the kept count as it began
  bool inserts_at_commit_ = false;  // the bulk load's inserts answer at the commit
  bool copying_ = false;            // ... and the transaction's COPY is open
  int64_t copy_rows_ = 0;           // ... with this many rows
  std::string copy_;                // ... of which these bytes are not sent yet
  Result read_;                     // the row of the last ReadAt
  struct {
    bool active = false;
    int key = 0;
    Scan kind = kAll;
    std::string value;  // the key to go on from
    int64_t pos = 0;    // the position to go on from
    bool started = false;
    bool last_page = false;
    int limit = kFirstPage;
    Result page;
    int rows = 0;
    int row = 0;
  } scan_;
  std::map<std::tuple<int, int, bool>, std::string> scan_sql_;
  std::map<int, std::string> insert_sql_;
  std::map<unsigned, std::string> update_sql_;
};

class PostgresBackend : public Backend {
 public:
  explicit PostgresBackend(const RecordManager::Options& options)
      : conninfo_(options.database),
        lock_timeout_ms_(std::max(1, options.busy_timeout_ms)),
        pool_(std::make_shared<Pool>()) {}

  int Create(const std::string& path, const FileSpec& spec, bool replace) override;
  std::unique_ptr<FileStore> Open(const std::string& path, bool* read_only, FileSpec* spec,
                                  int* status) override;
  int Remove(const std::string& path) override;
  int Rename(const std::string& from, const std::string& to) override;
  std::string Message() const override { return pool_->message; }

 private:
  // A connection from the kept ones or a new one; nullptr with the
  // message kept when the server cannot be had.
  std::unique_ptr<Link> Take() {
    while (!pool_->idle.empty()) {
      std::unique_ptr<Link> link = std::move(pool_->idle.back());
      pool_->idle.pop_back();
      if (link->ok()) return link;
    }
    return Link::Connect(conninfo_, lock_timeout_ms_, &pool_->message);
  }

  // Opens an admin transaction. A kept connection may have been lost
  // since (the server restarted): it connects again once.
  int Begin(Link& link) {
    int st = link.Exec("BEGIN");
    if (st != rm::kOk && link.broken() && link.Reconnect()) st = link.Exec("BEGIN");
    if (st != rm::kOk) Tell(link);
    return st;
  }

  // Keeps the server's words about a failure of `link`, if it had one.
  void Tell(Link& link) {
    std::string m = link.TakeMessage();
    if (!m.empty()) pool_->message = std::move(m);
  }

  // Ends an admin transaction: commits when `st` is kOk, else rolls back;
  // keeps the server's message of a failure.
  int End(Link& link, int st) {
    if (st != rm::kOk) {
      Tell(link);
      if (!link.broken()) link.Exec("ROLLBACK");
      return st;
    }
    st = link.Exec("COMMIT");
    if (st != rm::kOk) Tell(link);
    return st;
  }

  // The id of the file at `path` (0 when there is none) inside the open
  // transaction.
  int FileId(Link& link, const std::string& path, int64_t* id) {
    Args a;
    a.Bytes(path);
    Result r;
    const int st = link.Once("SELECT id FROM orvantis.files WHERE path = $1", a, &r);
    if (st != rm::kOk) return st;
    *id = PQntuples(r.get()) == 1 ? std::stoll(PQgetvalue(r.get(), 0, 0)) : 0;
    return rm::kOk;
  }

  // Takes the exclusive lock on file `id` for the open transaction:
  // kFileInUse while another session has the file open.
  int TakeAlone(Link& link, int64_t id) {
    Args a;
    a.Int4(kLockSpace).Int4(static_cast<int32_t>(id));
    Result r;
    const int st = link.Once("SELECT pg_catalog.pg_try_advisory_xact_lock($1, $2)", a, &r);
    if (st != rm::kOk) return st;
    return std::strcmp(PQgetvalue(r.get(), 0, 0), "t") == 0 ? rm::kOk : rm::kFileInUse;
  }

  // Removes file `id` and its records inside the open transaction.
  static int Drop(Link& link, int64_t id) {
    Args a;
    a.Int(id);
    int st = link.Once("DELETE FROM orvantis.records WHERE file = $1", a);
    if (st == rm::kOk) st = link.Once("DELETE FROM orvantis.files WHERE id = $1", a);
    return st;
  }

  std::string conninfo_;
  int lock_timeout_ms_;
  std::shared_ptr<Pool> pool_;
};

int PostgresBackend::Create(const std::string& path, const FileSpec& spec, bool replace) {
  std::unique_ptr<Link> link = Take();
  if (!link) return rm::kIoError;
  int st = Begin(*link);
  // One station at a time makes the tables or a file.
  Args lock;
  lock.Int4(kLockSpace).Int4(0);
  if (st == rm::kOk) st = link->Once("SELECT pg_catalog.pg_advisory_xact_lock($1, $2)", lock);
  int check = rm::kOk;
  Schema schema = Schema::kUnreadable;
  if (st == rm::kOk) {
    schema = CheckSchema(*link, &check);
    st = check;
  }
  if (st == rm::kOk && schema == Schema::kMissing) {
    // A schema made empty for us by the database's owner is used as it
    // is: making it again would need a right this station may not have.
    Result r;
    st = link->Once("SELECT 1 FROM pg_catalog.pg_namespace WHERE nspname = 'orvantis'", Args(), &r);
    const bool have_schema = st == rm::kOk && PQntuples(r.get()) == 1;
    const std::vector<std::string> make = MakeSchemaSql();
    for (size_t i = have_schema ? 1 : 0; st == rm::kOk && i < make.size(); ++i) {
      st = link->Exec(make[i].c_str());
    }
    if (st == rm::kOk) {
      schema = CheckSchema(*link, &check);
      st = check;
    }
  }
  if (st == rm::kOk && schema != Schema::kOurs) st = rm::kCreateIoError;
  int64_t old_id = 0;
  if (st == rm::kOk) st = FileId(*link, path, &old_id);
  // Under the lock a file made by another station's Create is seen here.
  if (st == rm::kOk && old_id != 0 && !replace) st = rm::kFileExists;
  if (st == rm::kOk && old_id != 0) {
    st = TakeAlone(*link, old_id);
    if (st == rm::kOk) st = Drop(*link, old_id);
  }
  if (st == rm::kOk) {
    const std::string definition = spec.ToCreateBuffer();
    Args a;
    a.Bytes(path).Bytes(definition);
    st = link->Once(
        "INSERT INTO orvantis.files (id, path, definition, count, next_pos)"
        " SELECT COALESCE(MAX(id), 0) + 1, $1, $2, 0, 1 FROM orvantis.files",
        a);
  }
  st = End(*link, st);
  if (st == rm::kOk || st == rm::kFileExists) pool_->GiveBack(std::move(link), 0);
  if (st == rm::kFileInUse || st == rm::kDiskFull || st == rm::kAccessDenied || st == rm::kOk ||
      st == rm::kFileExists) {
    return st;
  }
  return rm::kCreateIoError;
}

std::unique_ptr<FileStore> PostgresBackend::Open(const std::string& path, bool* read_only,
                                                 FileSpec* spec_out, int* status) {
  std::unique_ptr<Link> link = Take();
  auto fail = [&](int s) -> std::unique_ptr<FileStore> {
    if (link) {
      Tell(*link);
      // A file that is not there leaves the connection as good as it was.
      pool_->GiveBack(std::move(link), 0);
    }
    *status = s;
    return nullptr;
  };
  if (!link) return fail(rm::kIoError);
  int st = rm::kOk;
  Schema schema = CheckSchema(*link, &st);
  if (schema == Schema::kUnreadable && link->broken() && link->Reconnect()) {
    schema = CheckSchema(*link, &st);
  }
  if (schema == Schema::kUnreadable) return fail(st);
  if (schema == Schema::kMissing) return fail(rm::kFileNotFound);
  if (schema == Schema::kForeign) {
    Tell(*link);
    pool_->message = "the tables of schema orvantis are not the record manager's own";
    return fail(rm::kNotRecordFile);
  }
  int64_t id = 0;
  if ((st = FileId(*link, path, &id)) != rm::kOk) return fail(st);
  if (id == 0) return fail(rm::kFileNotFound);
  // The shared lock says the file is open here; a Remove or Rename that
  // got in first has changed the row, so it is read again under the lock.
  Args lock;
  lock.Int4(kLockSpace).Int4(static_cast<int32_t>(id));
  if ((st = link->Once("SELECT pg_catalog.pg_advisory_lock_shared($1, $2)", lock)) != rm::kOk) {
    return fail(st);
  }
  auto file = std::make_unique<PgFile>(pool_, std::move(link), id);
  // From here the file owns the connection (and gives back the lock).
  Link& l = file->link();
  Args a;
  a.Bytes(path);
  Result r;
  st = l.Once(
      "SELECT id, definition,"
      " pg_catalog.has_table_privilege('orvantis.records', 'INSERT, UPDATE, DELETE') AND"
      " pg_catalog.has_table_privilege('orvantis.files', 'UPDATE')"
      " FROM orvantis.files WHERE path = $1",
      a, &r);
  auto fail_open = [&](int s) -> std::unique_ptr<FileStore> {
    Tell(l);
    *status = s;
    return nullptr;
  };
  if (st != rm::kOk) return fail_open(st);
  if (PQntuples(r.get()) != 1 || std::stoll(PQgetvalue(r.get(), 0, 0)) != id) {
    return fail_open(rm::kFileNotFound);
  }
  size_t n = 0;
  unsigned char* raw =
      PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(r.get(), 0, 1)), &n);
  const std::string definition(reinterpret_cast<const char*>(raw), raw ? n : 0);
  PQfreemem(raw);
  int parsed = rm::kOk;
  auto spec = FileSpec::Parse(definition, &parsed);
  if (!spec) return fail_open(rm::kNotRecordFile);
  if (std::strcmp(PQgetvalue(r.get(), 0, 2), "t") != 0) *read_only = true;
  file->SetKeys(*spec);
  *spec_out = std::move(*spec);
  return file;
}

int PostgresBackend::Remove(const std::string& path) {
  if (path.empty()) return rm::kBadFileName;
  std::unique_ptr<Link> link = Take();
  if (!link) return rm::kIoError;
  int st = Begin(*link);
  Schema schema = Schema::kUnreadable;
  if (st == rm::kOk) schema = CheckSchema(*link, &st);
  int64_t id = 0;
  if (st == rm::kOk && schema == Schema::kOurs) st = FileId(*link, path, &id);
  if (st == rm::kOk && id != 0) st = TakeAlone(*link, id);
  if (st == rm::kOk && id != 0) st = Drop(*link, id);
  st = End(*link, st);
  if (st == rm::kOk) pool_->GiveBack(std::move(link), 0);
  return st;
}

int PostgresBackend::Rename(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty() || from == to) return rm::kBadFileName;
  std::unique_ptr<Link> link = Take();
  if (!link) return rm::kIoError;
  int st = Begin(*link);
  Schema schema = Schema::kUnreadable;
  if (st == rm::kOk) schema = CheckSchema(*link, &st);
  int64_t from_id = 0, to_id = 0;
  if (st == rm::kOk && schema == Schema::kOurs) st = FileId(*link, from, &from_id);
  if (st == rm::kOk && from_id == 0) st = rm::kFileNotFound;
  if (st == rm::kOk) st = TakeAlone(*link, from_id);
  if (st == rm::kOk) st = FileId(*link, to, &to_id);
  if (st == rm::kOk && to_id != 0) st = TakeAlone(*link, to_id);
  if (st == rm::kOk && to_id != 0) st = Drop(*link, to_id);
  if (st == rm::kOk) {
    Args a;
    a.Int(from_id).Bytes(to);
    st = link->Once("UPDATE orvantis.files SET path = $2 WHERE id = $1", a);
  }
  st = End(*link, st);
  if (st == rm::kOk) pool_->GiveBack(std::move(link), 0);
  return st;
}

}  // namespace

std::unique_ptr<Backend> MakePostgresBackend(const RecordManager::Options& options) {
  return std::make_unique<PostgresBackend>(options);
}

}  // namespace store
}  // namespace orv
