#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <random>

#include "platform/files.h"
#include "store/recordstore.h"

namespace orv {
namespace store {
namespace {

constexpr int kApplicationId = 0x4F52564E;  // "ORVN"

// The page cache of a bulk load (KiB) and the log size (pages) that starts
// copying the log into the file, and the usual values.
constexpr int kBulkCacheKib = 262144;
constexpr int kBulkCheckpointPages = 65536;
constexpr int kUsualCacheKib = 16384;
constexpr int kUsualCheckpointPages = 1000;
// The log of a long run of updates, copied into the file about every ten
// batches of a thousand updated records.
constexpr int kLongUpdateCheckpointPages = 16384;

// How often a station waiting for a file that another station is writing
// tries again. SQLite's own wait tries only every 100 ms once a third of a
// second has passed, so a station writing in quick batches (a load) would
// keep the others out until it ended and their writes would fail at their
// timeout; trying every few milliseconds, a waiting station gets in during
// the short pause the load makes between two batches.
constexpr int kBusyRetryMs = 3;

// The busy handler of every connection: `timeout_ms` points at the
// record manager's busy timeout.
int WaitWhileBusy(void* timeout_ms, int tries) {
  if (static_cast<long long>(tries) * kBusyRetryMs >= *static_cast<const int*>(timeout_ms)) {
    return 0;
  }
  sqlite3_sleep(kBusyRetryMs);
  return 1;
}

// The status for a failing SQLite result code.
int StatusOf(int rc) {
  switch (rc & 0xFF) {
    case SQLITE_FULL:
      return rm::kDiskFull;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return rm::kAccessDenied;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return rm::kFileInUse;
    case SQLITE_NOTADB:
      return rm::kNotRecordFile;
    case SQLITE_CONSTRAINT:
      return rm::kDuplicateKey;
    default:
      return rm::kIoError;
  }
}

class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, const std::string& sql) {
    if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) !=
        SQLITE_OK) {
      stmt_ = nullptr;
    }
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(Statement&& o) noexcept : stmt_(o.stmt_) { o.stmt_ = nullptr; }
  Statement& operator=(Statement&& o) noexcept {
    std::swap(stmt_, o.stmt_);
    return *this;
  }
  sqlite3_stmt* get() const { return stmt_; }
  explicit operator bool() const { return stmt_ != nullptr; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
int Exec(sqlite3* db, const std::string& sql) { return Exec(db, sql.c_str()); }

std::string ScanSql(int key, Scan scan) {
  const std::string k = "k" + std::to_string(key);
  const std::string cols = "SELECT pos, ver, data FROM records ";
  switch (scan) {
    case kAfterSameKey:
      return cols + "WHERE " + k + " = ?1 AND pos > ?2 ORDER BY pos";
    case kAfterKey:
      return cols + "WHERE " + k + " > ?1 ORDER BY " + k + ", pos";
    case kFromKey:
      return cols + "WHERE " + k + " >= ?1 ORDER BY " + k + ", pos";
    case kAll:
      return cols + "ORDER BY " + k + ", pos";
    case kBeforeSameKey:
      return cols + "WHERE " + k + " = ?1 AND pos < ?2 ORDER BY pos DESC";
    case kBeforeKey:
      return cols + "WHERE " + k + " < ?1 ORDER BY " + k + " DESC, pos DESC";
    case kUpToKey:
      return cols + "WHERE " + k + " <= ?1 ORDER BY " + k + " DESC, pos DESC";
    case kAllDescending:
      return cols + "ORDER BY " + k + " DESC, pos DESC";
    default:
      return {};
  }
}

// One object of a file's schema as sqlite_master lists it.
struct SchemaObject {
  std::string type, name, table, sql;
  auto operator<=>(const SchemaObject&) const = default;
};

// Exactly the schema Create makes for `spec`, in the order it makes it:
// the definition table, the records table with one column per key, its
// AUTOINCREMENT counter and one index per key. Open refuses a file whose schema is anything else,
// so that no trigger, view or changed index put in by someone else ever runs inside this station's
// reads and writes. The statement texts must stay as they are: files made earlier hold them.
std::vector<SchemaObject> SchemaOf(const FileSpec& spec) {
  std::vector<SchemaObject> out;
  out.push_back({"table", "orv_file", "orv_file",
                 "CREATE TABLE orv_file(name TEXT PRIMARY KEY, value BLOB) WITHOUT ROWID"});
  std::string records =
      "CREATE TABLE records(pos INTEGER PRIMARY KEY AUTOINCREMENT,"
      " ver INTEGER NOT NULL, data BLOB NOT NULL";
  for (size_t k = 0; k < spec.keys.size(); ++k) records += ", k" + std::to_string(k) + " BLOB";
  records += ")";
  out.push_back({"table", "records", "records", records});
  out.push_back(
      {"table", "sqlite_sequence", "sqlite_sequence", "CREATE TABLE sqlite_sequence(name,seq)"});
  for (size_t k = 0; k < spec.keys.size(); ++k) {
    const std::string n = std::to_string(k);
    out.push_back(
        {"index", "records_k" + n, "records",
         std::string(spec.keys[k].AllowsDuplicates() ? "CREATE INDEX" : "CREATE UNIQUE INDEX") +
             " records_k" + n + " ON records(k" + n + ")"});
  }
  return out;
}

// The schema as the file holds it, sorted; nullopt when it
// cannot be read.
std::optional<std::vector<SchemaObject>> SchemaIn(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, sql FROM sqlite_master", -1, &st,
                         nullptr) != SQLITE_OK) {
    sqlite3_finalize(st);
    return std::nullopt;
  }
  auto text = [st](int col) {
    const unsigned char* t = sqlite3_column_text(st, col);
    return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
  };
  std::vector<SchemaObject> out;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) out.push_back({text(0), text(1), text(2), text(3)});
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) return std::nullopt;
  std::sort(out.begin(), out.end());
  return out;
}

// Opens a connection that never runs code stored in the file's schema
// (functions in views, triggers, defaults and indexes) with side effects.
// A connection belongs to one record manager, which one thread uses at a
// time: it takes no lock of its own on every call (SQLITE_OPEN_NOMUTEX).
int OpenDatabase(const std::string& path, int flags, sqlite3** db) {
  const int rc = sqlite3_open_v2(path.c_str(), db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_db_config(*db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, static_cast<int*>(nullptr));
  }
  return rc;
}

// Opens a connection to the record file `path` and runs its first access
// (`first`, which takes the file's own lock) while the folder is locked
// against changes of names. A file is removed, renamed or made under its
// name only under the folder's exclusive lock, and only while no station
// holds its lock; in WAL mode a connection holds the file's shared lock
// from its first access until it closes. So the file this connection
// opened is the one of that name until it closes; without this, a file
// renamed or replaced between the opening and the first access would be
// read and written with the journal of whatever file has its name now.
// Nobody waits for a file's lock while holding the folder lock: when the
// file is busy the connection goes, the folder lock is let go, and all is
// tried again a moment later, until `timeout_ms`. Returns the SQLite code
// of `first` (SQLITE_BUSY when the time ran out) or of the opening, with
// the connection in `*db` (nullptr when it could not be opened);
// SQLITE_NOTFOUND when no file is at `path`, so that a file taken away
// under a station that is opening it is never mistaken for one it may not
// write.
int OpenWithFirstAccess(const std::string& path, int flags, int timeout_ms,
                        const std::function<int(sqlite3*)>& first, sqlite3** db) {
  for (int waited = 0;; waited += kBusyRetryMs) {
    {
      FolderLock names({path}, FolderLock::kShared);
      *db = nullptr;
      if (!FileExists(path)) return SQLITE_NOTFOUND;
      int rc = OpenDatabase(path, flags, db);
      if (rc != SQLITE_OK) {
        sqlite3_close_v2(*db);
        *db = nullptr;
        return rc;
      }
      sqlite3_extended_result_codes(*db, 0);
      rc = first(*db);
      if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) return rc;
      sqlite3_close_v2(*db);
      *db = nullptr;
      if (waited >= timeout_ms) return SQLITE_BUSY;
    }
    sqlite3_sleep(kBusyRetryMs);
  }
}

// One open file: its connection and prepared statements, its read
// snapshot or write transaction and the scan being stepped.
class SqliteFile : public FileStore {
 public:
  SqliteFile(sqlite3* db, bool read_only) : db_(db), read_only_(read_only) {}

  ~SqliteFile() override {
    StopScan();
    scans_.clear();
    updates_.clear();
    for (Statement* s : {&begin_, &begin_immediate_, &commit_, &rollback_, &by_pos_, &step_after_,
                         &count_, &insert_, &remove_, &kept_count_, &add_to_count_}) {
      *s = Statement();
    }
    if (db_) {
      if (in_read_ || in_write_) Exec(db_, "ROLLBACK");
      sqlite3_close_v2(db_);
    }
  }

  // Prepares the statements of a file with `keys` keys; false when one of
  // them cannot be prepared.
  bool Prepare(int keys) {
    keys_ = keys;
    scans_.resize(static_cast<size_t>(keys));
    begin_ = Statement(db_, "BEGIN");
    begin_immediate_ = Statement(db_, "BEGIN IMMEDIATE");
    commit_ = Statement(db_, "COMMIT");
    rollback_ = Statement(db_, "ROLLBACK");
    by_pos_ = Statement(db_, "SELECT pos, ver, data FROM records WHERE pos = ?1");
    step_after_ = Statement(db_, "SELECT pos, ver, data FROM records WHERE pos > ?1 ORDER BY pos");
    count_ = Statement(db_, "SELECT count(*) FROM records");
    kept_count_ = Statement(db_, "SELECT value FROM orv_file WHERE name = 'count'");
    add_to_count_ = Statement(db_, "UPDATE orv_file SET value = value + ?1 WHERE name = 'count'");
    remove_ = Statement(db_, "DELETE FROM records WHERE pos = ?1 AND ver = ?2");
    std::string ins = "INSERT INTO records(ver, data";
    std::string vals = ") VALUES (1, ?1";
    for (int k = 0; k < keys; ++k) {
      ins += ", k" + std::to_string(k);
      vals += ", ?" + std::to_string(k + 2);
    }
    insert_ = Statement(db_, ins + vals + ")");
    return begin_ && commit_ && by_pos_ && step_after_ && count_ && insert_ && remove_ &&
           kept_count_ && add_to_count_;
  }

  void EnsureRead() override {
    if (!in_read_ && !in_write_) {
      if (Run(begin_) == SQLITE_DONE) in_read_ = true;
    }
  }

  void EndRead() override {
    StopScan();
    if (in_read_) {
      Run(commit_);
      in_read_ = false;
    }
  }

  int StartScan(int k, Scan scan, const std::string& value, int64_t from_pos) override {
    StopScan();
    sqlite3_stmt* st = nullptr;
    if (scan == kPhysical) {
      st = step_after_.get();
      sqlite3_bind_int64(st, 1, from_pos);
    } else {
      if (k < 0 || k >= keys_ || scan < 0 || scan >= kPhysical) return rm::kBadKeyNumber;
      Statement& s = scans_[k][scan];
      if (!s) s = Statement(db_, ScanSql(k, scan));
      st = s.get();
      if (!st) return rm::kIoError;
      // The scan keeps its own copy of the value: the statement reads it
      // for as long as it is stepped.
      value_ = value;
      if (scan != kAll && scan != kAllDescending) {
        sqlite3_bind_blob(st, 1, value_.data(), static_cast<int>(value_.size()), SQLITE_STATIC);
      }
      if (scan == kAfterSameKey || scan == kBeforeSameKey) sqlite3_bind_int64(st, 2, from_pos);
    }
    stream_ = st;
    return rm::kOk;
  }

  int StepScan(Row* row) override {
    if (!stream_) return rm::kEndOfFile;
    const int rc = sqlite3_step(stream_);
    if (rc == SQLITE_ROW) {
      TakeRow(stream_, row);
      return rm::kOk;
    }
    StopScan();
    return rc == SQLITE_DONE ? rm::kEndOfFile : StatusOf(rc);
  }

  void StopScan() override {
    if (stream_) sqlite3_reset(stream_);
    stream_ = nullptr;
  }

  int ReadAt(int64_t pos, Row* row) override {
    StopScan();
    sqlite3_stmt* st = by_pos_.get();
    sqlite3_bind_int64(st, 1, pos);
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW) {
      sqlite3_reset(st);
      return rc == SQLITE_DONE ? rm::kBadRecordAddress : StatusOf(rc);
    }
    TakeRow(st, row);
    // The row's bytes are copied: resetting the statement frees them.
    row_copy_.assign(row->data);
    row->data = row_copy_;
    sqlite3_reset(st);
    return rm::kOk;
  }

  // The count kept in the file plus this handle's uncommitted change;
  // counted by a scan only in a file that does not keep it yet (opened
  // read-only since it was made by an earlier version).
  int64_t Records(int* status) override {
    sqlite3_stmt* st = kept_count_.get();
    int rc = sqlite3_step(st);
    int64_t n = -1;
    if (rc == SQLITE_ROW && sqlite3_column_type(st, 0) == SQLITE_INTEGER) {
      n = sqlite3_column_int64(st, 0) + count_change_;
    }
    sqlite3_reset(st);
    if (n < 0 && (rc == SQLITE_ROW || rc == SQLITE_DONE)) {
      st = count_.get();
      rc = sqlite3_step(st);
      if (rc == SQLITE_ROW) n = sqlite3_column_int64(st, 0);
      sqlite3_reset(st);
    }
    if (n < 0) *status = StatusOf(rc);
    return n;
  }

  int BeginWrite(bool /*one_write*/) override {
    if (in_write_) return rm::kOk;
    EndRead();
    const int rc = Run(begin_immediate_);
    if (rc != SQLITE_DONE) return StatusOf(rc);
    in_write_ = true;
    return rm::kOk;
  }

  bool InWrite() const override { return in_write_; }

  // The change to the record count goes into the file just before the
  // commit, so it is committed with the records or not at all.
  int FinishWrite(bool keep_open, bool ok) override {
    if (keep_open) return rm::kOk;
    int rc = SQLITE_DONE;
    if (ok && count_change_ != 0) {
      sqlite3_bind_int64(add_to_count_.get(), 1, count_change_);
      rc = Run(add_to_count_);
    }
    count_change_ = 0;
    if (rc == SQLITE_DONE) rc = Run(ok ? commit_ : rollback_);
    if (rc != SQLITE_DONE && !sqlite3_get_autocommit(db_)) Run(rollback_);
    in_write_ = false;
    return rc == SQLITE_DONE ? rm::kOk : StatusOf(rc);
  }

  int Insert(std::string_view record, const std::vector<std::string>& keys, int64_t* pos) override {
    sqlite3_stmt* s = insert_.get();
    sqlite3_bind_blob(s, 1, record.data(), static_cast<int>(record.size()), SQLITE_STATIC);
    for (int i = 0; i < keys_; ++i) {
      sqlite3_bind_blob(s, i + 2, keys[i].data(), static_cast<int>(keys[i].size()), SQLITE_STATIC);
    }
    const int st = StepWrite(s);
    if (st != rm::kOk) return st;
    *pos = sqlite3_last_insert_rowid(db_);
    ++count_change_;
    return rm::kOk;
  }

  int Update(int64_t pos, int64_t version, std::string_view record, unsigned changed_keys,
             const std::vector<std::string>& keys, bool* found) override {
    Statement& u = updates_[changed_keys];
    if (!u) {
      std::string sql = "UPDATE records SET ver = ver + 1, data = ?1";
      for (int i = 0; i < keys_; ++i) {
        if (changed_keys & (1u << i)) {
          sql += ", k" + std::to_string(i) + " = ?" + std::to_string(i + 4);
        }
      }
      sql += " WHERE pos = ?2 AND ver = ?3";
      u = Statement(db_, sql);
    }
    sqlite3_stmt* s = u.get();
    if (!s) return rm::kIoError;
    sqlite3_bind_blob(s, 1, record.data(), static_cast<int>(record.size()), SQLITE_STATIC);
    sqlite3_bind_int64(s, 2, pos);
    sqlite3_bind_int64(s, 3, version);
    for (int i = 0; i < keys_; ++i) {
      if (changed_keys & (1u << i)) {
        sqlite3_bind_blob(s, i + 4, keys[i].data(), static_cast<int>(keys[i].size()),
                          SQLITE_STATIC);
      }
    }
    const int st = StepWrite(s);
    if (st != rm::kOk) return st;
    *found = sqlite3_changes(db_) != 0;
    return rm::kOk;
  }

  int Delete(int64_t pos, int64_t version, bool* found) override {
    sqlite3_stmt* s = remove_.get();
    sqlite3_bind_int64(s, 1, pos);
    sqlite3_bind_int64(s, 2, version);
    const int st = StepWrite(s);
    if (st != rm::kOk) return st;
    *found = sqlite3_changes(db_) != 0;
    if (*found) --count_change_;
    return rm::kOk;
  }

  // A larger page cache (a fixed size, whatever the size of the file) and
  // the write-ahead log copied into the file only after much more has been
  // written, so that each committed batch is cheap.
  int BeginBulkLoad(bool /*inserts_at_commit: each answers at once here*/) override {
    const std::string sql = "PRAGMA cache_size = -" + std::to_string(kBulkCacheKib) +
                            "; PRAGMA wal_autocheckpoint = " + std::to_string(kBulkCheckpointPages);
    return Exec(db_, sql.c_str()) == SQLITE_OK ? rm::kOk : rm::kIoError;
  }

  int EndBulkLoad() override {
    const std::string sql =
        "PRAGMA cache_size = -" + std::to_string(kUsualCacheKib) +
        "; PRAGMA wal_autocheckpoint = " + std::to_string(kUsualCheckpointPages);
    if (Exec(db_, sql.c_str()) != SQLITE_OK) return rm::kIoError;
    return CheckpointNow();
  }

  // Only the write-ahead log is copied into the file less often; the page
  // cache stays as it is.
  int SetLongUpdate(bool on) override {
    const std::string sql = "PRAGMA wal_autocheckpoint = " +
                            std::to_string(on ? kLongUpdateCheckpointPages : kUsualCheckpointPages);
    if (Exec(db_, sql.c_str()) != SQLITE_OK) return rm::kIoError;
    return on ? rm::kOk : CheckpointNow();
  }

  int CheckpointNow() {
    // Outside a transaction the log goes into the file now; stations that
    // are reading keep their snapshot, and what they still need stays in
    // the log.
    if (!in_write_) {
      EndRead();
      sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
    return rm::kOk;
  }

  // A file made before the record count was kept gets it here, once:
  // counted under the write lock, so no other station's write slips in
  // between. When the lock cannot be had the count stays unkept for now
  // and Stat counts by a scan.
  void KeepCount() {
    if (read_only_) return;
    sqlite3_stmt* st = kept_count_.get();
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) return;  // kept already, or not readable now
    if (Run(begin_immediate_) != SQLITE_DONE) return;
    const int done = Exec(db_,
                          "INSERT OR IGNORE INTO orv_file VALUES ('count',"
                          " (SELECT count(*) FROM records))");
    Run(done == SQLITE_OK ? commit_ : rollback_);
    if (!sqlite3_get_autocommit(db_)) Run(rollback_);
  }

 private:
  static int Run(Statement& s) {
    const int rc = sqlite3_step(s.get());
    sqlite3_reset(s.get());
    return rc;
  }

  // Runs the statement of an Insert, Update or Delete.
  static int StepWrite(sqlite3_stmt* s) {
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return rc == SQLITE_DONE ? rm::kOk : StatusOf(rc);
  }

  static void TakeRow(sqlite3_stmt* st, Row* row) {
    row->pos = sqlite3_column_int64(st, 0);
    row->version = sqlite3_column_int64(st, 1);
    const void* blob = sqlite3_column_blob(st, 2);
    const int n = sqlite3_column_bytes(st, 2);
    row->data = std::string_view(static_cast<const char*>(blob), static_cast<size_t>(n));
  }

  sqlite3* db_ = nullptr;
  bool read_only_ = false;
  int keys_ = 0;
  bool in_read_ = false;            // a read transaction of ours is open
  bool in_write_ = false;           // a write transaction of ours is open
  sqlite3_stmt* stream_ = nullptr;  // the scan being stepped
  std::string value_;               // the key value it was started from
  std::string row_copy_;
  std::vector<std::array<Statement, kPhysical>> scans_;
  Statement begin_, begin_immediate_, commit_, rollback_;
  Statement by_pos_, step_after_, count_, insert_, remove_, kept_count_, add_to_count_;
  std::map<unsigned, Statement> updates_;  // by mask of the key columns that change
  // Records inserted less records deleted by the open write transaction;
  // added to the kept count just before the commit.
  int64_t count_change_ = 0;
};

// The names of a record file: the database and its journals.
constexpr const char* kJournalSuffixes[] = {"-wal", "-shm", "-journal"};

bool RemoveJournals(const std::string& path) {
  bool ok = true;
  for (const char* suffix : kJournalSuffixes) ok &= RemoveFile(path + suffix);
  return ok;
}

bool RemoveFileAndJournals(const std::string& path) {
  const bool journals = RemoveJournals(path);
  return RemoveFile(path) && journals;
}

// A connection that has a file to itself: the exclusive lock on the file
// is held until it is closed.
struct Alone {
  sqlite3* db = nullptr;
  ~Alone() { sqlite3_close_v2(db); }
};

class SqliteBackend : public Backend {
 public:
  explicit SqliteBackend(RecordManager::Options options) : options_(std::move(options)) {}

  int Create(const std::string& path, const FileSpec& spec, bool replace) override;
  std::unique_ptr<FileStore> Open(const std::string& path, bool* read_only, FileSpec* spec,
                                  int* status) override;
  int Remove(const std::string& path) override;
  int Rename(const std::string& from, const std::string& to) override;

 private:
  // Opens `path` for this process alone (see Rename); nullptr and
  // `status` when another has it open or it cannot be had.
  std::unique_ptr<Alone> TakeAlone(const std::string& path, int* status);
  // Takes the record file at `path` (when one is there) for this process
  // alone before its names change: kOk with `alone` set or left empty (no
  // file, one gone meanwhile, or one that is no database at all and so has
  // no journal to keep), else the status why not.
  int TakeAloneIfThere(const std::string& path, std::unique_ptr<Alone>* alone);
  // Makes the new file at `at` (a name nobody opens).
  int Build(const std::string& at, const FileSpec& spec);

  RecordManager::Options options_;
};

// The file is made whole under a name nobody opens and takes its own
// name in one step, under the folder's exclusive lock: no station ever
// opens it half made, and one made meanwhile by another station is seen
// here and kept.
int SqliteBackend::Create(const std::string& path, const FileSpec& spec, bool replace) {
  FolderLock names({path}, FolderLock::kExclusive);
  const bool there = FileExists(path);
  if (!replace && there && FileSize(path) > 0) return rm::kFileExists;
  // Under the lock nobody else makes this file now, so the name of the new
  // one can be fixed (one left by a station killed while making it goes
  // now); without the lock it must be a name of its own.
  const std::string at =
      path + "-making" + (names.held() ? std::string() : std::to_string(std::random_device{}()));
  int st = Build(at, spec);
  if (st == rm::kOk) {
    // Journals of a file once at this name would be read as this file's.
    // Without the folder lock they may be those of a file another station
    // has made since, and stay.
    if (names.held() || replace) RemoveJournals(path);
    if (there) {
      // Replacing, or taking the place of an empty file a Create cut short
      // long ago.
      if (!RenameFile(at, path)) st = rm::kCreateIoError;
    } else {
      switch (LinkFile(at, path)) {
        case NewFileOutcome::kWritten:
          break;
        case NewFileOutcome::kExists:  // made meanwhile, where the folder has no lock
          st = replace ? rm::kCreateIoError : rm::kFileExists;
          break;
        case NewFileOutcome::kFailed:
          st = rm::kCreateIoError;
          break;
      }
    }
  }
  RemoveFileAndJournals(at);
  return st;
}

int SqliteBackend::Build(const std::string& path, const FileSpec& spec) {
  RemoveFileAndJournals(path);
  // SQLite would make the file with a fixed mode; made here it follows the
  // umask, so a folder shared by a group gives the whole group write access
  // (the journal files then take the same mode).
  if (!CreateEmptyFile(path)) return rm::kCreateIoError;
  sqlite3* db = nullptr;
  if (OpenDatabase(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &db) != SQLITE_OK) {
    sqlite3_close_v2(db);
    return rm::kCreateIoError;
  }
  std::string schema =
      "PRAGMA page_size = 8192; PRAGMA application_id = " + std::to_string(kApplicationId) +
      "; BEGIN;";
  for (const SchemaObject& o : SchemaOf(spec)) {
    if (o.type != "table" || o.name != "sqlite_sequence") schema += " " + o.sql + ";";
  }
  int rc = Exec(db, schema.c_str());
  if (rc == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db, "INSERT INTO orv_file VALUES ('definition', ?1), ('count', 0)", -1,
                            &st, nullptr);
    if (rc == SQLITE_OK) {
      const std::string canonical = spec.ToCreateBuffer();
      sqlite3_bind_blob(st, 1, canonical.data(), static_cast<int>(canonical.size()),
                        SQLITE_TRANSIENT);
      rc = sqlite3_step(st) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
    }
    sqlite3_finalize(st);
  }
  if (rc == SQLITE_OK) rc = Exec(db, "COMMIT");
  if (rc == SQLITE_OK && options_.journal_mode != "rollback") {
    rc = Exec(db, "PRAGMA journal_mode = WAL");
  }
  sqlite3_close_v2(db);
  if (rc != SQLITE_OK) {
    RemoveFile(path);
    return rc == SQLITE_FULL ? rm::kDiskFull : rm::kCreateIoError;
  }
  return rm::kOk;
}

std::unique_ptr<FileStore> SqliteBackend::Open(const std::string& path, bool* read_only,
                                               FileSpec* spec_out, int* status) {
  auto fail = [status](int s) -> std::unique_ptr<FileStore> {
    *status = s;
    return nullptr;
  };
  // A file that is not one of ours (or is damaged) must be told apart
  // before anything is written to it; reading its mark is the first access.
  int app = 0;
  const auto read_mark = [&app](sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA application_id", -1, &st, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) app = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
  };
  if (!FileExists(path)) return fail(rm::kFileNotFound);
  if (FileSize(path) == 0) return fail(rm::kNotRecordFile);
  sqlite3* db = nullptr;
  int rc =
      OpenWithFirstAccess(path, SQLITE_OPEN_READWRITE, options_.busy_timeout_ms, read_mark, &db);
  if (db == nullptr && rc != SQLITE_BUSY && rc != SQLITE_NOTFOUND) {
    rc = OpenWithFirstAccess(path, SQLITE_OPEN_READONLY, options_.busy_timeout_ms, read_mark, &db);
    if (db != nullptr) *read_only = true;
  }
  if (rc == SQLITE_NOTFOUND) return fail(rm::kFileNotFound);
  if (db == nullptr) return fail(rc == SQLITE_BUSY ? rm::kFileInUse : rm::kAccessDenied);
  // The file owns the connection from here on.
  auto f = std::make_unique<SqliteFile>(db, *read_only);
  sqlite3_busy_handler(db, WaitWhileBusy, &options_.busy_timeout_ms);
  if (app != kApplicationId) {
    return fail((rc == SQLITE_NOTADB || rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE)
                    ? rm::kNotRecordFile
                    : StatusOf(rc));
  }
  std::string definition;
  sqlite3_stmt* st = nullptr;
  rc = sqlite3_prepare_v2(db, "SELECT value FROM orv_file WHERE name = 'definition'", -1, &st,
                          nullptr);
  if (rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
    definition.assign(static_cast<const char*>(sqlite3_column_blob(st, 0)),
                      static_cast<size_t>(sqlite3_column_bytes(st, 0)));
  }
  sqlite3_finalize(st);
  int parsed = rm::kOk;
  auto spec = FileSpec::Parse(definition, &parsed);
  if (!spec) return fail(rm::kNotRecordFile);
  const auto schema = SchemaIn(db);
  if (!schema) return fail(StatusOf(sqlite3_errcode(db)));
  auto expected = SchemaOf(*spec);
  std::sort(expected.begin(), expected.end());
  if (*schema != expected) return fail(rm::kNotRecordFile);

  if (options_.journal_mode == "rollback") {
    Exec(db, "PRAGMA journal_mode = DELETE");
  } else if (!*read_only) {
    Exec(db, "PRAGMA journal_mode = WAL");
  }
  Exec(db, "PRAGMA synchronous = NORMAL");
  Exec(db, "PRAGMA cache_size = -" + std::to_string(kUsualCacheKib));
  if (*read_only) Exec(db, "PRAGMA query_only = 1");
  if (!f->Prepare(static_cast<int>(spec->keys.size()))) return fail(rm::kNotRecordFile);
  f->KeepCount();
  *spec_out = std::move(*spec);
  return f;
}

std::unique_ptr<Alone> SqliteBackend::TakeAlone(const std::string& path, int* status) {
  auto d = std::make_unique<Alone>();
  // In exclusive locking mode the first write transaction takes the file's
  // exclusive lock and keeps it. In WAL mode every other open connection
  // holds a shared lock on the file for as long as it is open, so the lock
  // is only had when no other station has the file open; with a rollback
  // journal it waits for the other stations' transactions to end.
  const auto take = [](sqlite3* db) {
    int rc = Exec(db, "PRAGMA locking_mode = EXCLUSIVE");
    if (rc == SQLITE_OK) rc = Exec(db, "BEGIN EXCLUSIVE");
    if (rc == SQLITE_OK) rc = Exec(db, "COMMIT");
    return rc;
  };
  int rc = OpenWithFirstAccess(path, SQLITE_OPEN_READWRITE, options_.busy_timeout_ms, take, &d->db);
  if (d->db == nullptr && rc != SQLITE_BUSY) {
    *status = rc == SQLITE_NOTFOUND ? rm::kFileNotFound : rm::kAccessDenied;
    return nullptr;
  }
  if (rc != SQLITE_OK) {
    *status = StatusOf(rc);
    return nullptr;
  }
  sqlite3_busy_handler(d->db, WaitWhileBusy, &options_.busy_timeout_ms);
  // Records still only in the write-ahead log go into the file; the log is
  // left empty.
  sqlite3_stmt* st = nullptr;
  rc = sqlite3_prepare_v2(d->db, "PRAGMA wal_checkpoint(TRUNCATE)", -1, &st, nullptr);
  int busy = 1;
  if (rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) busy = sqlite3_column_int(st, 0);
  rc = sqlite3_errcode(d->db);
  sqlite3_finalize(st);
  if (busy != 0) {
    *status =
        rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE ? rm::kFileInUse : StatusOf(rc);
    return nullptr;
  }
  // The journal names are removed by the caller while the lock is held;
  // closing must not remove files of those names made after the rename.
  int persist = 1;
  sqlite3_file_control(d->db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
  return d;
}

int SqliteBackend::TakeAloneIfThere(const std::string& path, std::unique_ptr<Alone>* alone) {
  if (!FileExists(path) || FileSize(path) == 0) return rm::kOk;
  int status = rm::kOk;
  *alone = TakeAlone(path, &status);
  return *alone || status == rm::kNotRecordFile || status == rm::kFileNotFound ? rm::kOk : status;
}

int SqliteBackend::Remove(const std::string& path) {
  if (path.empty()) return rm::kBadFileName;
  std::unique_ptr<Alone> alone;
  const int taken = TakeAloneIfThere(path, &alone);
  if (taken != rm::kOk) return taken;
  FolderLock names({path}, FolderLock::kExclusive);
  return RemoveFileAndJournals(path) ? rm::kOk : rm::kAccessDenied;
}

int SqliteBackend::Rename(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty() || from == to) return rm::kBadFileName;
  if (!FileExists(from)) return rm::kFileNotFound;
  // A file that is no database at all has nothing in a journal to keep.
  std::unique_ptr<Alone> alone_from, alone_to;
  int taken = TakeAloneIfThere(from, &alone_from);
  if (taken == rm::kOk) taken = TakeAloneIfThere(to, &alone_to);
  if (taken != rm::kOk) return taken;
  FolderLock names({from, to}, FolderLock::kExclusive);
  if (!FileExists(from)) return rm::kFileNotFound;
  if (!RemoveFileAndJournals(to) || !RemoveJournals(from) || !RenameFile(from, to)) {
    return rm::kAccessDenied;
  }
  return rm::kOk;
}

}  // namespace

std::unique_ptr<Backend> MakeSqliteBackend(const RecordManager::Options& options) {
  return std::make_unique<SqliteBackend>(options);
}

}  // namespace store
}  // namespace orv
