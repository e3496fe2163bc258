#include "common/recordmanager.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

#include "platform/files.h"

namespace orv {
namespace {

constexpr int kApplicationId = 0x4F52564E;  // "ORVN"
// This limit also keeps each key number inside the 32-bit change mask that WriteCurrent builds,
// one bit for each key.
constexpr int kMaxKeys = 24;
constexpr int kMaxRecordLength = 8192;

// How often a station waiting for a file that another station is writing
// tries again. SQLite's own wait tries only every 100 ms once a third of a
// second has passed, so a station writing in quick batches (a load) would
// keep the others out until it ended and their writes would fail at their
// timeout; trying every few milliseconds, a waiting station gets in during
// the short pause the load makes between two batches.
constexpr int kBusyRetryMs = 3;
// That pause: a few retry intervals.
constexpr int kPauseForWaitingMs = 4 * kBusyRetryMs;

// The busy handler of every connection: `timeout_ms` points at the
// record manager's busy timeout.
int WaitWhileBusy(void* timeout_ms, int tries) {
  if (static_cast<long long>(tries) * kBusyRetryMs >= *static_cast<const int*>(timeout_ms)) {
    return 0;
  }
  sqlite3_sleep(kBusyRetryMs);
  return 1;
}

// Words are stored low byte first, so the bytes 00 02 give 512. Going through uint8_t stops a byte
// of 80 hex or more from being sign-extended over the high half. The caller has to make sure that
// at + 1 lies inside the buffer.
uint16_t Word(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) |
                               (static_cast<uint8_t>(b[at + 1]) << 8));
}

void PutWord(std::string& b, uint16_t w) {
  b.push_back(static_cast<char>(w & 0xFF));
  b.push_back(static_cast<char>(w >> 8));
}

// Overwrites in place, low byte first, so the buffer must already reach to at + bytes. The value
// 258 in two bytes becomes 02 01.
void PutWordAt(std::string& b, size_t at, uint32_t w, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<char>((w >> (8 * i)) & 0xFF);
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

// The kinds of ordered scans a cursor runs. Each is one statement that is
// stepped for as long as the caller keeps moving the same way.
enum Scan : int {
  kAfterSameKey,   // k = ?1 AND pos > ?2, by pos
  kAfterKey,       // k > ?1, by k, pos
  kFromKey,        // k >= ?1
  kAll,            // whole key, ascending
  kBeforeSameKey,  // k = ?1 AND pos < ?2, by pos descending
  kBeforeKey,      // k < ?1, descending
  kUpToKey,        // k <= ?1, descending
  kAllDescending,  // whole key, descending
  kScanCount,
};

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
int OpenDatabase(const std::string& path, int flags, sqlite3** db) {
  const int rc = sqlite3_open_v2(path.c_str(), db, flags, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_db_config(*db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, static_cast<int*>(nullptr));
  }
  return rc;
}

}  // namespace

int KeySpec::Length() const {
  int n = 0;
  for (const auto& s : segments) n += s.length;
  return n;
}

int FileSpec::SegmentCount() const {
  int n = 0;
  for (const auto& k : keys) n += static_cast<int>(k.segments.size());
  return n;
}

// Builds the layout that Parse reads back: a 16-byte header, 16 bytes for each segment, then one
// collating block if a segment asks for it. Segments carry no key number; Parse tells where a key
// ends by the missing kSegmented flag.
std::string FileSpec::ToCreateBuffer() const {
  std::string b;
  PutWord(b, record_length);
  PutWord(b, page_size);
  PutWord(b, static_cast<uint16_t>(keys.size()));
  // Five zero words fill the header from 6 bytes to 16. The same padding follows the three words
  // of each segment.
  for (int i = 0; i < 5; ++i) PutWord(b, 0);
  bool uses_collating = false;
  for (const auto& k : keys) {
    for (const auto& s : k.segments) {
      PutWord(b, s.position);
      PutWord(b, s.length);
      PutWord(b, s.flags);
      for (int i = 0; i < 5; ++i) PutWord(b, 0);
      uses_collating |= (s.flags & rm::kAltCollating) != 0;
    }
  }
  // The block is a marker byte, the name padded or cut to 8 bytes, and the 256-byte table: 265
  // bytes together, the size Parse checks for.
  if (uses_collating) {
    b.push_back(static_cast<char>(0xAC));
    std::string name = collating_name;
    name.resize(8, ' ');
    b += name;
    for (uint8_t c : collating) b.push_back(static_cast<char>(c));
  }
  return b;
}

// Stops at the first breach and puts the reason in *status if a pointer was given. On success
// *status is left alone, so a caller sets it to kOk beforehand.
std::optional<FileSpec> FileSpec::Parse(std::string_view b, int* status) {
  auto fail = [&](int s) -> std::optional<FileSpec> {
    if (status) *status = s;
    return std::nullopt;
  };
  if (b.size() < 16) return fail(rm::kDataBufferShort);
  FileSpec spec;
  spec.record_length = Word(b, 0);
  spec.page_size = Word(b, 2);
  const int key_count = Word(b, 4);
  if (spec.record_length < 4 || spec.record_length > kMaxRecordLength) {
    return fail(rm::kBadRecordLength);
  }
  // Sizes run from 512 to 4096 in steps of 512, so 1536 passes and 1000 does not.
  if (spec.page_size < 512 || spec.page_size > 4096 || spec.page_size % 512 != 0) {
    return fail(rm::kBadPageSize);
  }
  if (key_count < 1 || key_count > kMaxKeys) return fail(rm::kBadKeyCount);
  size_t at = 16;
  bool uses_collating = false;
  for (int k = 0; k < key_count; ++k) {
    KeySpec key;
    for (;;) {
      // Checked for each segment before it is read. A last segment that still carries kSegmented,
      // with no bytes behind it, therefore ends in kDataBufferShort.
      if (at + 16 > b.size()) return fail(rm::kDataBufferShort);
      KeySegment s{Word(b, at), Word(b, at + 2), Word(b, at + 4)};
      at += 16;
      // Positions count from 1. In a 100-byte record a 4-byte segment may start at 97, since 97 +
      // 4 - 1 is 100, but not at 98.
      if (s.position < 1 || s.length < 1 || s.position + s.length - 1 > spec.record_length) {
        return fail(rm::kBadKeyPosition);
      }
      // Duplicates and modifiable apply to the key as a whole, so later segments have to agree
      // with the first one.
      if (!key.segments.empty() &&
          (s.flags & (rm::kDuplicates | rm::kModifiable)) !=
              (key.segments.front().flags & (rm::kDuplicates | rm::kModifiable))) {
        return fail(rm::kBadKeyPosition);
      }
      uses_collating |= (s.flags & rm::kAltCollating) != 0;
      key.segments.push_back(s);
      if (!(s.flags & rm::kSegmented)) break;
      if (key.segments.size() > 24) return fail(rm::kBadKeyLength);
    }
    if (key.Length() > 255) return fail(rm::kBadKeyLength);
    spec.keys.push_back(std::move(key));
  }
  // Starts as a table that maps each byte to itself, so a file without a collating block still has
  // a usable one.
  for (int c = 0; c < 256; ++c) spec.collating[c] = static_cast<uint8_t>(c);
  if (uses_collating) {
    if (at + 265 > b.size() || static_cast<uint8_t>(b[at]) != 0xAC) {
      return fail(rm::kDataBufferShort);
    }
    spec.collating_name = std::string(b.substr(at + 1, 8));
    for (int c = 0; c < 256; ++c) spec.collating[c] = static_cast<uint8_t>(b[at + 9 + c]);
  }
  return spec;
}

// The name ends at the first zero byte, or at the end of the buffer if there is none, and loses
// its trailing blanks. "A.DAT  ", a zero and leftovers give "A.DAT". A blank buffer gives an empty
// name, which Open and OpCreate turn down with kBadFileName.
std::string PathFromKeyBuffer(std::string_view key) {
  const size_t nul = key.find('\0');
  std::string p(key.substr(0, nul));
  while (!p.empty() && p.back() == ' ') p.pop_back();
  return p;
}

// One open file: its connection, its definition and its cursor.
struct RecordManager::OpenFile {
  sqlite3* db = nullptr;
  std::string path;
  FileSpec spec;
  bool read_only = false;
  bool in_read = false;   // a read transaction of ours is open
  bool in_write = false;  // a write transaction of ours is open

  // The cursor. `positioned` says key/pos are a place to move from;
  // `has_record` that the record there is this handle's current record.
  bool positioned = false;
  bool has_record = false;
  int key_number = 0;
  std::string key_bytes;  // collated key of the current place
  int64_t pos = 0;
  int64_t version = 0;
  std::string record;  // the current record as read

  // The statement being stepped for the cursor, if any.
  struct Stream {
    sqlite3_stmt* stmt = nullptr;
    int key = -1;
    Scan scan = kScanCount;
    std::string from_key;  // the key the stream started from (for its second phase)
  } stream;

  std::vector<std::array<Statement, kScanCount>> scans;
  Statement begin, begin_immediate, commit, rollback;
  Statement by_pos, step_after, step_first, count, insert, remove, version_of;
  Statement kept_count, add_to_count;
  std::map<unsigned, Statement> updates;  // by mask of the key columns that change

  // Records inserted less records deleted by this handle's open write
  // transaction; added to the kept count just before the commit.
  int64_t count_change = 0;

  ~OpenFile() {
    StopStream();
    scans.clear();
    updates.clear();
    begin = Statement();
    begin_immediate = Statement();
    commit = Statement();
    rollback = Statement();
    for (Statement* s : {&by_pos, &step_after, &step_first, &count, &insert, &remove, &version_of,
                         &kept_count, &add_to_count}) {
      *s = Statement();
    }
    if (db) {
      if (in_read || in_write) Exec(db, "ROLLBACK");
      sqlite3_close_v2(db);
    }
  }

  void StopStream() {
    if (stream.stmt) sqlite3_reset(stream.stmt);
    stream.stmt = nullptr;
    stream.scan = kScanCount;
    stream.key = -1;
  }

  int Run(Statement& s) {
    const int rc = sqlite3_step(s.get());
    sqlite3_reset(s.get());
    return rc;
  }

  // Makes sure reads see one consistent state until EndReadSnapshot.
  void EnsureRead() {
    if (!in_read && !in_write) {
      if (Run(begin) == SQLITE_DONE) in_read = true;
    }
  }

  void EndRead() {
    StopStream();
    if (in_read) {
      Run(commit);
      in_read = false;
    }
  }

  // Starts a write: inside a record-manager transaction the write
  // transaction is already open; otherwise one is opened for this call.
  int BeginWrite() {
    if (in_write) return rm::kOk;
    EndRead();
    const int rc = Run(begin_immediate);
    if (rc != SQLITE_DONE) return StatusOf(rc);
    in_write = true;
    return rm::kOk;
  }

  // Ends the write transaction unless `keep_open`: commits it (with the
  // change to the record count) when `ok`, else undoes it.
  int FinishWrite(bool keep_open, bool ok) {
    if (keep_open) return rm::kOk;
    int rc = SQLITE_DONE;
    if (ok && count_change != 0) {
      sqlite3_bind_int64(add_to_count.get(), 1, count_change);
      rc = Run(add_to_count);
    }
    count_change = 0;
    if (rc == SQLITE_DONE) rc = Run(ok ? commit : rollback);
    if (rc != SQLITE_DONE && !sqlite3_get_autocommit(db)) Run(rollback);
    in_write = false;
    return rc == SQLITE_DONE ? rm::kOk : StatusOf(rc);
  }

  // Runs the statement of an Insert, Update or Delete inside the write
  // begun for it. When it fails, the write is ended (undone, unless a
  // transaction of the caller's holds it) and its status returned.
  int StepWrite(sqlite3_stmt* s, bool keep_open) {
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    if (rc == SQLITE_DONE) return rm::kOk;
    FinishWrite(keep_open, keep_open);
    return StatusOf(rc);
  }

  // The number of records as this handle sees it: the count kept in the
  // file plus this handle's uncommitted change; counted by a scan only in
  // a file that does not keep it yet (opened read-only since it was made
  // by an earlier version). -1 with `status` set when it cannot be read.
  int64_t Records(int* status) {
    sqlite3_stmt* st = kept_count.get();
    int rc = sqlite3_step(st);
    int64_t n = -1;
    if (rc == SQLITE_ROW && sqlite3_column_type(st, 0) == SQLITE_INTEGER) {
      n = sqlite3_column_int64(st, 0) + count_change;
    }
    sqlite3_reset(st);
    if (n < 0 && (rc == SQLITE_ROW || rc == SQLITE_DONE)) {
      st = count.get();
      rc = sqlite3_step(st);
      if (rc == SQLITE_ROW) n = sqlite3_column_int64(st, 0);
      sqlite3_reset(st);
    }
    if (n < 0) *status = StatusOf(rc);
    return n;
  }

  // A file made before the record count was kept gets it here, once:
  // counted under the write lock, so no other station's write slips in
  // between. When the lock cannot be had the count stays unkept for now
  // and Stat counts by a scan.
  void KeepCount() {
    if (read_only) return;
    sqlite3_stmt* st = kept_count.get();
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) return;  // kept already, or not readable now
    if (Run(begin_immediate) != SQLITE_DONE) return;
    const int done = Exec(db,
                          "INSERT OR IGNORE INTO orv_file VALUES ('count',"
                          " (SELECT count(*) FROM records))");
    Run(done == SQLITE_OK ? commit : rollback);
    if (!sqlite3_get_autocommit(db)) Run(rollback);
  }

  // The collated bytes of key k of `rec`.
  std::string KeyOf(int k, std::string_view rec) const {
    // Joins the segments in the order of the definition, which need not be their order in the
    // record. The record must have its full length, because substr throws when a segment starts
    // beyond the end. Collating begins at start, so each segment follows its own flag.
    std::string out;
    out.reserve(static_cast<size_t>(spec.keys[k].Length()));
    for (const auto& s : spec.keys[k].segments) {
      const size_t start = out.size();
      out.append(rec.substr(s.position - 1, s.length));
      if (s.flags & rm::kAltCollating) {
        for (size_t i = start; i < out.size(); ++i) {
          out[i] = static_cast<char>(spec.collating[static_cast<uint8_t>(out[i])]);
        }
      }
    }
    return out;
  }

  // The key of `rec` as it stands in the record (no collating applied).
  std::string RawKeyOf(int k, std::string_view rec) const {
    // Deliver uses this form, so the key buffer shows the record's own spelling, while scans and
    // comparisons work on the collated one.
    std::string out;
    for (const auto& s : spec.keys[k].segments) out.append(rec.substr(s.position - 1, s.length));
    return out;
  }

  // A search value from the key buffer, collated like the stored keys.
  std::string CollateSearch(int k, std::string_view value) const {
    // Bytes behind the key are cut off. Here at counts within the key, not the record: with
    // segments of 3 and 2 bytes the second covers bytes 3 and 4, wherever it lies in the record.
    std::string out(value.substr(0, static_cast<size_t>(spec.keys[k].Length())));
    size_t at = 0;
    for (const auto& s : spec.keys[k].segments) {
      if (s.flags & rm::kAltCollating) {
        for (size_t i = at; i < at + s.length && i < out.size(); ++i) {
          out[i] = static_cast<char>(spec.collating[static_cast<uint8_t>(out[i])]);
        }
      }
      at += s.length;
    }
    return out;
  }

  sqlite3_stmt* StartScan(int k, Scan scan, const std::string& key, int64_t from_pos) {
    StopStream();
    Statement& s = scans[k][scan];
    if (!s) s = Statement(db, ScanSql(k, scan));
    sqlite3_stmt* st = s.get();
    if (!st) return nullptr;
    // The stream keeps its own copy of the key: the statement reads it
    // for as long as it is stepped.
    stream.from_key = key;
    if (scan != kAll && scan != kAllDescending) {
      sqlite3_bind_blob(st, 1, stream.from_key.data(), static_cast<int>(stream.from_key.size()),
                        SQLITE_STATIC);
    }
    if (scan == kAfterSameKey || scan == kBeforeSameKey) sqlite3_bind_int64(st, 2, from_pos);
    stream.stmt = st;
    stream.key = k;
    stream.scan = scan;
    return st;
  }

  // Steps the stream; on a row makes it the current record. Returns
  // kOk, kEndOfFile or an error status.
  int StepStream(int k) {
    for (;;) {
      if (!stream.stmt) return rm::kEndOfFile;
      const int rc = sqlite3_step(stream.stmt);
      if (rc == SQLITE_ROW) {
        TakeRow(stream.stmt, k);
        return rm::kOk;
      }
      if (rc != SQLITE_DONE) {
        const int st = StatusOf(rc);
        StopStream();
        return st;
      }
      // The duplicates of the starting key are done; go on past the key.
      if (stream.scan == kAfterSameKey) {
        const std::string from = stream.from_key;
        StartScan(k, kAfterKey, from, 0);
      } else if (stream.scan == kBeforeSameKey) {
        const std::string from = stream.from_key;
        StartScan(k, kBeforeKey, from, 0);
      } else {
        StopStream();
        return rm::kEndOfFile;
      }
    }
  }

  void TakeRow(sqlite3_stmt* st, int k) {
    pos = sqlite3_column_int64(st, 0);
    version = sqlite3_column_int64(st, 1);
    const void* blob = sqlite3_column_blob(st, 2);
    const int n = sqlite3_column_bytes(st, 2);
    record.assign(static_cast<const char*>(blob), static_cast<size_t>(n));
    record.resize(spec.record_length, ' ');
    key_number = k;
    key_bytes = KeyOf(k, record);
    positioned = true;
    has_record = true;
  }

  bool StreamContinues(int k, bool forward) const {
    if (!stream.stmt || stream.key != k) return false;
    return forward ? (stream.scan <= kAll) : (stream.scan >= kBeforeSameKey);
  }
};

RecordManager::RecordManager() : RecordManager(Options{}) {}
RecordManager::RecordManager(Options options) : options_(std::move(options)) {}
RecordManager::~RecordManager() { CloseAll(); }

// Callers' blocks keep their handles, but Find no longer knows them, so a later call that needs
// the file gets kNotOpen.
void RecordManager::CloseAll() {
  files_.clear();
  in_transaction_ = false;
}

RecordManager::OpenFile* RecordManager::Find(const PositionBlock& block) const {
  auto it = files_.find(block.handle_);
  return it == files_.end() ? nullptr : it->second.get();
}

const FileSpec* RecordManager::Definition(const PositionBlock& block) const {
  const OpenFile* f = Find(block);
  return f ? &f->spec : nullptr;
}

void RecordManager::PauseForWaitingStations() { sqlite3_sleep(kPauseForWaitingMs); }

// Ends the scan and the read of each open file. Cursors stay, and the next read calls EnsureRead
// again and goes on from the saved place.
void RecordManager::EndReadSnapshot() {
  for (auto& [h, f] : files_) f->EndRead();
}

int RecordManager::Create(const std::string& path, std::string_view definition) {
  int status = rm::kOk;
  auto spec = FileSpec::Parse(definition, &status);
  if (!spec) return status;
  for (const char* suffix : {"-wal", "-shm", "-journal", ""}) RemoveFile(path + suffix);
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
  for (const SchemaObject& o : SchemaOf(*spec)) {
    if (o.type != "table" || o.name != "sqlite_sequence") schema += " " + o.sql + ";";
  }
  int rc = Exec(db, schema.c_str());
  if (rc == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db, "INSERT INTO orv_file VALUES ('definition', ?1), ('count', 0)", -1,
                            &st, nullptr);
    if (rc == SQLITE_OK) {
      const std::string canonical = spec->ToCreateBuffer();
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

int RecordManager::Open(PositionBlock& block, const std::string& path, int mode) {
  if (path.empty()) return rm::kBadFileName;
  if (!FileExists(path)) return rm::kFileNotFound;
  if (FileSize(path) == 0) return rm::kNotRecordFile;
  auto f = std::make_unique<OpenFile>();
  f->path = path;
  f->read_only = mode == rm::kOpenReadOnly;
  int rc = OpenDatabase(path, SQLITE_OPEN_READWRITE, &f->db);
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(f->db);
    f->db = nullptr;
    rc = OpenDatabase(path, SQLITE_OPEN_READONLY, &f->db);
    if (rc != SQLITE_OK) return rm::kAccessDenied;
    f->read_only = true;
  }
  sqlite3_busy_handler(f->db, WaitWhileBusy, &options_.busy_timeout_ms);
  sqlite3_extended_result_codes(f->db, 0);
  // A file that is not one of ours (or is damaged) must be told apart
  // before anything is written to it.
  sqlite3_stmt* st = nullptr;
  rc = sqlite3_prepare_v2(f->db, "PRAGMA application_id", -1, &st, nullptr);
  int app = 0;
  if (rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) app = sqlite3_column_int(st, 0);
  rc = sqlite3_errcode(f->db);
  sqlite3_finalize(st);
  if (app != kApplicationId) {
    return (rc == SQLITE_NOTADB || rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE)
               ? rm::kNotRecordFile
               : StatusOf(rc);
  }
  std::string definition;
  rc = sqlite3_prepare_v2(f->db, "SELECT value FROM orv_file WHERE name = 'definition'", -1, &st,
                          nullptr);
  if (rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
    definition.assign(static_cast<const char*>(sqlite3_column_blob(st, 0)),
                      static_cast<size_t>(sqlite3_column_bytes(st, 0)));
  }
  sqlite3_finalize(st);
  int status = rm::kOk;
  auto spec = FileSpec::Parse(definition, &status);
  if (!spec) return rm::kNotRecordFile;
  const auto schema = SchemaIn(f->db);
  if (!schema) return StatusOf(sqlite3_errcode(f->db));
  auto expected = SchemaOf(*spec);
  std::sort(expected.begin(), expected.end());
  if (*schema != expected) return rm::kNotRecordFile;
  f->spec = std::move(*spec);

  if (options_.journal_mode == "rollback") {
    Exec(f->db, "PRAGMA journal_mode = DELETE");
  } else if (!f->read_only) {
    Exec(f->db, "PRAGMA journal_mode = WAL");
  }
  Exec(f->db, "PRAGMA synchronous = NORMAL");
  Exec(f->db, "PRAGMA cache_size = -16384");
  if (f->read_only) Exec(f->db, "PRAGMA query_only = 1");

  const int keys = static_cast<int>(f->spec.keys.size());
  f->scans.resize(static_cast<size_t>(keys));
  f->begin = Statement(f->db, "BEGIN");
  f->begin_immediate = Statement(f->db, "BEGIN IMMEDIATE");
  f->commit = Statement(f->db, "COMMIT");
  f->rollback = Statement(f->db, "ROLLBACK");
  f->by_pos = Statement(f->db, "SELECT pos, ver, data FROM records WHERE pos = ?1");
  f->step_after =
      Statement(f->db, "SELECT pos, ver, data FROM records WHERE pos > ?1 ORDER BY pos");
  f->count = Statement(f->db, "SELECT count(*) FROM records");
  f->kept_count = Statement(f->db, "SELECT value FROM orv_file WHERE name = 'count'");
  f->add_to_count = Statement(f->db, "UPDATE orv_file SET value = value + ?1 WHERE name = 'count'");
  f->version_of = Statement(f->db, "SELECT ver FROM records WHERE pos = ?1");
  f->remove = Statement(f->db, "DELETE FROM records WHERE pos = ?1 AND ver = ?2");
  std::string ins = "INSERT INTO records(ver, data";
  std::string vals = ") VALUES (1, ?1";
  for (int k = 0; k < keys; ++k) {
    ins += ", k" + std::to_string(k);
    vals += ", ?" + std::to_string(k + 2);
  }
  f->insert = Statement(f->db, ins + vals + ")");
  if (!f->begin || !f->commit || !f->by_pos || !f->step_after || !f->count || !f->insert ||
      !f->remove || !f->version_of || !f->kept_count || !f->add_to_count) {
    return rm::kNotRecordFile;
  }
  f->KeepCount();
  if (in_transaction_ && !f->read_only) {
    if (f->Run(f->begin_immediate) != SQLITE_DONE) return rm::kFileInUse;
    f->in_write = true;
  }
  if (block.IsOpen()) files_.erase(block.handle_);
  block.handle_ = next_handle_++;
  files_[block.handle_] = std::move(f);
  return rm::kOk;
}

// A connection that has a file to itself: the exclusive lock on the file
// is held until it is closed.
struct RecordManager::Database {
  sqlite3* db = nullptr;
  ~Database() { sqlite3_close_v2(db); }
};

bool RecordManager::IsOpenHere(const std::string& path) const {
  for (const auto& [h, f] : files_) {
    if (f->path == path) return true;
  }
  return false;
}

std::unique_ptr<RecordManager::Database> RecordManager::TakeAlone(const std::string& path,
                                                                  int* status) {
  auto d = std::make_unique<Database>();
  if (OpenDatabase(path, SQLITE_OPEN_READWRITE, &d->db) != SQLITE_OK) {
    *status = rm::kAccessDenied;
    return nullptr;
  }
  sqlite3_busy_handler(d->db, WaitWhileBusy, &options_.busy_timeout_ms);
  sqlite3_extended_result_codes(d->db, 0);
  // In exclusive locking mode the first write transaction takes the file's
  // exclusive lock and keeps it. In WAL mode every other open connection
  // holds a shared lock on the file for as long as it is open, so the lock
  // is only had when no other station has the file open; with a rollback
  // journal it waits for the other stations' transactions to end.
  int rc = Exec(d->db, "PRAGMA locking_mode = EXCLUSIVE");
  if (rc == SQLITE_OK) rc = Exec(d->db, "BEGIN EXCLUSIVE");
  if (rc == SQLITE_OK) rc = Exec(d->db, "COMMIT");
  if (rc != SQLITE_OK) {
    *status = StatusOf(rc);
    return nullptr;
  }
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

int RecordManager::Remove(const std::string& path) {
  if (path.empty()) return rm::kBadFileName;
  if (IsOpenHere(path)) return rm::kFileInUse;
  std::unique_ptr<Database> alone;
  if (FileExists(path) && FileSize(path) > 0) {
    int status = rm::kOk;
    alone = TakeAlone(path, &status);
    if (!alone && status != rm::kNotRecordFile) return status;
  }
  bool ok = true;
  for (const char* suffix : {"-wal", "-shm", "-journal", ""}) ok &= RemoveFile(path + suffix);
  return ok ? rm::kOk : rm::kAccessDenied;
}

int RecordManager::Rename(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty() || from == to) return rm::kBadFileName;
  if (!FileExists(from)) return rm::kFileNotFound;
  if (IsOpenHere(from) || IsOpenHere(to)) return rm::kFileInUse;
  // A file that is no database at all has nothing in a journal to keep.
  std::unique_ptr<Database> alone;
  if (FileSize(from) > 0) {
    int status = rm::kOk;
    alone = TakeAlone(from, &status);
    if (!alone && status != rm::kNotRecordFile) return status;
  }
  const int replaced = Remove(to);
  if (replaced != rm::kOk) return replaced;
  bool ok = true;
  for (const char* suffix : {"-wal", "-shm", "-journal"}) ok &= RemoveFile(from + suffix);
  if (!ok || !RenameFile(from, to)) return rm::kAccessDenied;
  return rm::kOk;
}

// Every operation and the member that carries it out; `on_file` when it
// needs the block's open file (status 3 without one).
const RecordManager::Operation RecordManager::kOperations[] = {
    {rm::kOpen, false, &RecordManager::OpOpen},
    {rm::kClose, true, &RecordManager::OpClose},
    {rm::kInsert, true, &RecordManager::OpInsert},
    {rm::kUpdate, true, &RecordManager::OpUpdate},
    {rm::kDelete, true, &RecordManager::OpDelete},
    {rm::kGetEqual, true, &RecordManager::OpGetByKey},
    {rm::kGetNext, true, &RecordManager::OpGetNextOrPrevious},
    {rm::kGetPrevious, true, &RecordManager::OpGetNextOrPrevious},
    {rm::kGetGreater, true, &RecordManager::OpGetByKey},
    {rm::kGetGreaterOrEqual, true, &RecordManager::OpGetByKey},
    {rm::kGetLess, true, &RecordManager::OpGetByKey},
    {rm::kGetLessOrEqual, true, &RecordManager::OpGetByKey},
    {rm::kGetFirst, true, &RecordManager::OpGetByKey},
    {rm::kGetLast, true, &RecordManager::OpGetByKey},
    {rm::kCreate, false, &RecordManager::OpCreate},
    {rm::kStat, true, &RecordManager::OpStat},
    {rm::kBeginTransaction, false, &RecordManager::OpBeginTransaction},
    {rm::kEndTransaction, false, &RecordManager::OpEndTransaction},
    {rm::kAbortTransaction, false, &RecordManager::OpEndTransaction},
    {rm::kGetPosition, true, &RecordManager::OpGetPosition},
    {rm::kGetDirect, true, &RecordManager::OpGetDirect},
    {rm::kStepDirect, true, &RecordManager::OpStepDirect},
    {rm::kReset, false, &RecordManager::OpReset},
};

// data, length and key serve as input and output, and for Open key_number carries the mode. An
// unknown operation gives kBadOperation. The file is looked up before the handler runs, so a
// handler marked on_file can use r.file without a check of its own.
int RecordManager::Call(int op, PositionBlock& block, std::string& data, uint16_t& length,
                        std::string& key, int key_number) {
  for (const Operation& o : kOperations) {
    if (o.op != op) continue;
    Request r{op, block, data, length, key, key_number, nullptr};
    if (o.on_file) {
      r.file = Find(block);
      if (!r.file) return rm::kNotOpen;
    }
    return (this->*o.run)(r);
  }
  return rm::kBadOperation;
}

// Hands over the current record, cut to the length offered. For a 100-byte record and a length of
// 40, 40 bytes are copied, length stays 40 and the status is kDataBufferShort, yet the cursor has
// moved and the key is delivered. A negative k leaves the key buffer alone.
int RecordManager::Deliver(Request& r, int k) {
  const OpenFile& f = *r.file;
  const uint16_t rec_len = f.spec.record_length;
  if (r.data.size() < rec_len) r.data.resize(rec_len, ' ');
  const size_t n = std::min<size_t>(r.length, rec_len);
  std::memcpy(r.data.data(), f.record.data(), n);
  const int status = r.length < rec_len ? rm::kDataBufferShort : rm::kOk;
  r.length = static_cast<uint16_t>(n);
  if (k >= 0) {
    const std::string raw = f.RawKeyOf(k, f.record);
    // A short key buffer grows to fit; a longer one keeps what stands behind the key.
    if (r.key.size() < raw.size()) r.key.resize(raw.size(), ' ');
    std::memcpy(r.key.data(), raw.data(), raw.size());
  }
  return status;
}

bool RecordManager::KeyOk(const Request& r) const {
  return r.key_number >= 0 && r.key_number < static_cast<int>(r.file->spec.keys.size());
}

int RecordManager::OpOpen(Request& r) {
  return Open(r.block, PathFromKeyBuffer(r.key), r.key_number);
}

int RecordManager::OpCreate(Request& r) {
  const std::string path = PathFromKeyBuffer(r.key);
  if (path.empty()) return rm::kBadFileName;
  // Takes the smaller of the stated length and the bytes present, so an overlong length does not
  // read past the data.
  return Create(path,
                std::string_view(r.data).substr(0, std::min<size_t>(r.length, r.data.size())));
}

int RecordManager::OpReset(Request& r) {
  // Reset closes the files of all blocks of this manager, not just the caller's, and ends the
  // transaction state.
  CloseAll();
  r.block.handle_ = 0;
  return rm::kOk;
}

int RecordManager::OpClose(Request& r) {
  files_.erase(r.block.handle_);
  r.block.handle_ = 0;
  return rm::kOk;
}

int RecordManager::OpBeginTransaction(Request&) {
  if (in_transaction_) return rm::kTransactionActive;
  for (auto& [h, f] : files_) {
    if (f->read_only) continue;
    const int st = f->BeginWrite();
    if (st != rm::kOk) {
      for (auto& [h2, g] : files_) {
        if (g->in_write) g->FinishWrite(false, false);
      }
      return st;
    }
  }
  in_transaction_ = true;
  return rm::kOk;
}

// End (keep the changes) and Abort (undo them).
int RecordManager::OpEndTransaction(Request& r) {
  if (!in_transaction_) return rm::kNoTransaction;
  in_transaction_ = false;
  int status = rm::kOk;
  for (auto& [h, f] : files_) {
    if (!f->in_write) continue;
    f->StopStream();
    const int st = f->FinishWrite(false, r.op == rm::kEndTransaction);
    if (status == rm::kOk) status = st;
  }
  return status;
}

// Get First, Get Last and the searches by a key value.
int RecordManager::OpGetByKey(Request& r) {
  OpenFile* f = r.file;
  if (!KeyOk(r)) return rm::kBadKeyNumber;
  const int k = r.key_number;
  const int op = r.op;
  std::string search;
  if (op != rm::kGetFirst && op != rm::kGetLast) {
    if (r.key.size() < static_cast<size_t>(f->spec.keys[k].Length())) return rm::kKeyBufferShort;
    search = f->CollateSearch(k, r.key);
  }
  f->EnsureRead();
  static constexpr struct {
    int op;
    Scan scan;
  } kScanOf[] = {{rm::kGetFirst, kAll},
                 {rm::kGetLast, kAllDescending},
                 {rm::kGetEqual, kFromKey},
                 {rm::kGetGreater, kAfterKey},
                 {rm::kGetGreaterOrEqual, kFromKey},
                 {rm::kGetLess, kBeforeKey},
                 {rm::kGetLessOrEqual, kUpToKey}};
  Scan scan = kAll;
  for (const auto& s : kScanOf) {
    if (s.op == op) scan = s.scan;
  }
  // Keep the old place in case nothing is found.
  const bool was_positioned = f->positioned, had_record = f->has_record;
  const int old_key = f->key_number;
  const int64_t old_pos = f->pos, old_version = f->version;
  std::string old_bytes = f->key_bytes, old_record = f->record;
  if (!f->StartScan(k, scan, search, 0)) return rm::kIoError;
  int st = f->StepStream(k);
  if (st == rm::kOk && op == rm::kGetEqual && f->key_bytes != search) st = rm::kKeyNotFound;
  if (st != rm::kOk) {
    f->StopStream();
    f->positioned = was_positioned;
    f->has_record = had_record;
    f->key_number = old_key;
    f->pos = old_pos;
    f->version = old_version;
    f->key_bytes = std::move(old_bytes);
    f->record = std::move(old_record);
    if (st == rm::kEndOfFile && op == rm::kGetEqual) return rm::kKeyNotFound;
    return st;
  }
  return Deliver(r, k);
}

int RecordManager::OpGetNextOrPrevious(Request& r) {
  OpenFile* f = r.file;
  if (!KeyOk(r)) return rm::kBadKeyNumber;
  const int k = r.key_number;
  if (!f->positioned) return rm::kBadPositioning;
  if (k != f->key_number) return rm::kDifferentKeyNumber;
  const bool forward = r.op == rm::kGetNext;
  f->EnsureRead();
  if (!f->StreamContinues(k, forward)) {
    const std::string from = f->key_bytes;
    if (!f->StartScan(k, forward ? kAfterSameKey : kBeforeSameKey, from, f->pos)) {
      return rm::kIoError;
    }
  }
  // At the end the current place stays where it was.
  const int64_t old_pos = f->pos, old_version = f->version;
  const bool had_record = f->has_record;
  const int st = f->StepStream(k);
  if (st != rm::kOk) {
    f->pos = old_pos;
    f->version = old_version;
    f->has_record = had_record;
    return st;
  }
  return Deliver(r, k);
}

int RecordManager::OpGetPosition(Request& r) {
  const OpenFile* f = r.file;
  if (!f->has_record) return rm::kBadPositioning;
  if (r.data.size() < 4) r.data.resize(4, ' ');
  // Low byte first, the form OpGetDirect reads back: position 513 becomes 01 02 00 00. Four bytes
  // hold the low 32 bits of the position.
  PutWordAt(r.data, 0, static_cast<uint32_t>(f->pos), 4);
  r.length = 4;
  return rm::kOk;
}

int RecordManager::OpGetDirect(Request& r) {
  OpenFile* f = r.file;
  if (!KeyOk(r)) return rm::kBadKeyNumber;
  const std::string& d = r.data;
  if (d.size() < 4) return rm::kDataBufferShort;
  const int64_t p = static_cast<uint8_t>(d[0]) | (static_cast<uint8_t>(d[1]) << 8) |
                    (static_cast<uint8_t>(d[2]) << 16) |
                    (static_cast<int64_t>(static_cast<uint8_t>(d[3])) << 24);
  f->EnsureRead();
  f->StopStream();
  sqlite3_stmt* st = f->by_pos.get();
  sqlite3_bind_int64(st, 1, p);
  const int rc = sqlite3_step(st);
  if (rc != SQLITE_ROW) {
    sqlite3_reset(st);
    return rc == SQLITE_DONE ? rm::kBadRecordAddress : StatusOf(rc);
  }
  f->TakeRow(st, r.key_number);
  sqlite3_reset(st);
  return Deliver(r, r.key_number);
}

int RecordManager::OpStepDirect(Request& r) {
  OpenFile* f = r.file;
  const int keys = static_cast<int>(f->spec.keys.size());
  f->EnsureRead();
  if (!(f->stream.stmt && f->stream.key == keys)) {
    f->StopStream();
    sqlite3_stmt* st = f->step_after.get();
    sqlite3_bind_int64(st, 1, f->has_record || f->positioned ? f->pos : 0);
    f->stream.stmt = st;
    f->stream.key = keys;  // marks the physical-order stream
    f->stream.scan = kAll;
  }
  const int rc = sqlite3_step(f->stream.stmt);
  if (rc != SQLITE_ROW) {
    f->StopStream();
    return rc == SQLITE_DONE ? rm::kEndOfFile : StatusOf(rc);
  }
  f->TakeRow(f->stream.stmt, f->key_number < keys ? f->key_number : 0);
  return Deliver(r, -1);
}

int RecordManager::OpStat(Request& r) {
  OpenFile* f = r.file;
  f->EnsureRead();
  int status = rm::kOk;
  const int64_t records = f->Records(&status);
  if (records < 0) return status;
  std::string out(16, '\0');
  PutWordAt(out, 0, f->spec.record_length, 2);
  PutWordAt(out, 2, f->spec.page_size, 2);
  PutWordAt(out, 4, static_cast<uint32_t>(f->spec.keys.size()), 2);
  PutWordAt(out, 6, static_cast<uint32_t>(std::min<int64_t>(records, 0xFFFFFFFF)), 4);
  for (const auto& k : f->spec.keys) {
    for (const auto& s : k.segments) {
      std::string seg(16, '\0');
      PutWordAt(seg, 0, s.position, 2);
      PutWordAt(seg, 2, s.length, 2);
      PutWordAt(seg, 4, s.flags, 2);
      out += seg;
    }
  }
  const std::string def = f->spec.ToCreateBuffer();
  const size_t collating_at = 16 + 16 * static_cast<size_t>(f->spec.SegmentCount());
  if (def.size() > collating_at) out += def.substr(collating_at);
  if (r.length < out.size()) return rm::kDataBufferShort;
  if (r.data.size() < out.size()) r.data.resize(out.size());
  std::memcpy(r.data.data(), out.data(), out.size());
  r.length = static_cast<uint16_t>(out.size());
  return rm::kOk;
}

int RecordManager::OpInsert(Request& r) {
  OpenFile* f = r.file;
  const uint16_t rec_len = f->spec.record_length;
  if (f->read_only) return rm::kAccessDenied;
  if (r.length < rec_len || r.data.size() < rec_len) return rm::kDataBufferShort;
  if (!KeyOk(r)) return rm::kBadKeyNumber;
  const bool keep_open = in_transaction_;
  int st = f->BeginWrite();
  if (st != rm::kOk) return st;
  f->StopStream();
  const std::string_view rec(r.data.data(), rec_len);
  const int keys = static_cast<int>(f->spec.keys.size());
  sqlite3_stmt* s = f->insert.get();
  sqlite3_bind_blob(s, 1, rec.data(), rec_len, SQLITE_STATIC);
  std::vector<std::string> k(static_cast<size_t>(keys));
  for (int i = 0; i < keys; ++i) {
    k[i] = f->KeyOf(i, rec);
    sqlite3_bind_blob(s, i + 2, k[i].data(), static_cast<int>(k[i].size()), SQLITE_STATIC);
  }
  st = f->StepWrite(s, keep_open);
  if (st != rm::kOk) return st;
  f->pos = sqlite3_last_insert_rowid(f->db);
  f->version = 1;
  f->record.assign(rec);
  f->key_number = r.key_number;
  f->key_bytes = k[r.key_number];
  f->positioned = f->has_record = true;
  ++f->count_change;
  st = f->FinishWrite(keep_open, true);
  if (st != rm::kOk) return st;
  Deliver(r, r.key_number);
  r.length = rec_len;
  return rm::kOk;
}

int RecordManager::OpUpdate(Request& r) { return WriteCurrent(r, false); }
int RecordManager::OpDelete(Request& r) { return WriteCurrent(r, true); }

// Update and Delete: both act on the current record and only on the
// version of it this handle read; a record another handle changed or
// deleted meanwhile gives status 80 and nothing is written. Update writes
// only the key columns whose bytes change.
int RecordManager::WriteCurrent(Request& r, bool remove) {
  OpenFile* f = r.file;
  const uint16_t rec_len = f->spec.record_length;
  if (f->read_only) return rm::kAccessDenied;
  if (!remove && (r.length < rec_len || r.data.size() < rec_len)) return rm::kDataBufferShort;
  if (!f->has_record) return rm::kBadPositioning;
  if (!remove && !KeyOk(r)) return rm::kBadKeyNumber;
  const bool keep_open = in_transaction_;
  int st = f->BeginWrite();
  if (st != rm::kOk) return st;
  f->StopStream();

  const int keys = static_cast<int>(f->spec.keys.size());
  const std::string_view rec(r.data.data(), remove ? 0 : rec_len);
  std::vector<std::string> k;
  sqlite3_stmt* s = nullptr;
  if (remove) {
    s = f->remove.get();
    sqlite3_bind_int64(s, 1, f->pos);
    sqlite3_bind_int64(s, 2, f->version);
  } else {
    unsigned mask = 0;
    k.resize(static_cast<size_t>(keys));
    for (int i = 0; i < keys; ++i) {
      k[i] = f->KeyOf(i, rec);
      if (k[i] != f->KeyOf(i, f->record)) {
        if (!f->spec.keys[i].Modifiable()) {
          f->FinishWrite(keep_open, keep_open);
          return rm::kKeyNotModifiable;
        }
        mask |= 1u << i;
      }
    }
    Statement& u = f->updates[mask];
    if (!u) {
      std::string sql = "UPDATE records SET ver = ver + 1, data = ?1";
      for (int i = 0; i < keys; ++i) {
        if (mask & (1u << i)) sql += ", k" + std::to_string(i) + " = ?" + std::to_string(i + 4);
      }
      sql += " WHERE pos = ?2 AND ver = ?3";
      u = Statement(f->db, sql);
    }
    s = u.get();
    sqlite3_bind_blob(s, 1, rec.data(), rec_len, SQLITE_STATIC);
    sqlite3_bind_int64(s, 2, f->pos);
    sqlite3_bind_int64(s, 3, f->version);
    for (int i = 0; i < keys; ++i) {
      if (mask & (1u << i)) {
        sqlite3_bind_blob(s, i + 4, k[i].data(), static_cast<int>(k[i].size()), SQLITE_STATIC);
      }
    }
  }
  st = f->StepWrite(s, keep_open);
  if (st != rm::kOk) return st;
  if (sqlite3_changes(f->db) == 0) {
    f->FinishWrite(keep_open, keep_open);
    return rm::kConflict;
  }
  if (remove) --f->count_change;
  st = f->FinishWrite(keep_open, true);
  if (st != rm::kOk) return st;
  if (remove) {
    f->has_record = false;  // the place stays, so Get Next finds the record after it
    return rm::kOk;
  }
  ++f->version;
  f->record.assign(rec);
  f->key_number = r.key_number;
  f->key_bytes = k[r.key_number];
  Deliver(r, r.key_number);
  r.length = rec_len;
  return rm::kOk;
}

namespace {

// The page cache of a bulk load (KiB) and the log size (pages) that starts
// copying the log into the file. The usual values are Open's.
constexpr int kBulkCacheKib = 262144;
constexpr int kBulkCheckpointPages = 65536;
constexpr int kUsualCacheKib = 16384;
constexpr int kUsualCheckpointPages = 1000;

}  // namespace

int RecordManager::BeginBulkLoad(const PositionBlock& block) {
  OpenFile* f = Find(block);
  if (!f) return rm::kNotOpen;
  if (f->read_only) return rm::kAccessDenied;
  const std::string sql = "PRAGMA cache_size = -" + std::to_string(kBulkCacheKib) +
                          "; PRAGMA wal_autocheckpoint = " + std::to_string(kBulkCheckpointPages);
  return Exec(f->db, sql.c_str()) == SQLITE_OK ? rm::kOk : rm::kIoError;
}

int RecordManager::EndBulkLoad(const PositionBlock& block) {
  OpenFile* f = Find(block);
  if (!f) return rm::kNotOpen;
  if (f->read_only) return rm::kAccessDenied;
  const std::string sql = "PRAGMA cache_size = -" + std::to_string(kUsualCacheKib) +
                          "; PRAGMA wal_autocheckpoint = " + std::to_string(kUsualCheckpointPages);
  if (Exec(f->db, sql.c_str()) != SQLITE_OK) return rm::kIoError;
  // Outside a transaction the log goes into the file now; stations that are
  // reading keep their snapshot, and what they still need stays in the log.
  if (!f->in_write) {
    f->EndRead();
    sqlite3_wal_checkpoint_v2(f->db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  }
  return rm::kOk;
}

}  // namespace orv
