#pragma once
// The storage beneath the record manager. The record manager (the
// operation layer) keeps every handle's cursor, builds the collated key
// bytes, checks buffers, key numbers and positioning and maps the
// operation codes; a back end only stores records and their key columns
// and runs ordered scans over them. A back end keeps, per file:
//
// - the definition exactly as Create received it, and refuses at Open a
//   file it did not make, or one that holds anything it did not make, with
//   status 30;
// - records at physical positions that are never reused, each with a
//   version counter that every update raises;
// - one byte string per key, compared in byte order, positions breaking
//   ties, so duplicates come in insertion order; a key without duplicates
//   refuses a second equal value with status 5;
// - the record count, kept in step with every committed insert and delete.
//
// Reads run inside a snapshot that lasts from EnsureRead to EndRead; a
// write ends it and runs in its own transaction unless the record
// manager's transaction holds the file's write transaction open.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/recordmanager.h"

namespace orv {
namespace store {

// The kinds of ordered scan. Each is stepped for as long as the caller
// keeps moving the same way; the first eight run along key k.
enum Scan : int {
  kAfterSameKey,   // key = value AND pos > from_pos, by pos
  kAfterKey,       // key > value, by key, pos
  kFromKey,        // key >= value
  kAll,            // the whole key, ascending
  kBeforeSameKey,  // key = value AND pos < from_pos, by pos descending
  kBeforeKey,      // key < value, descending
  kUpToKey,        // key <= value, descending
  kAllDescending,  // the whole key, descending
  kPhysical,       // pos > from_pos, by pos (the key number is ignored)
  kScanCount,
};

// A record as a scan or a read by position delivers it. `data` stays valid
// until the next call on the file.
struct Row {
  int64_t pos = 0;
  int64_t version = 0;
  std::string_view data;
};

// One open file of a back end.
class FileStore {
 public:
  virtual ~FileStore() = default;

  // Opens the read snapshot unless one (or a write transaction) is open.
  virtual void EnsureRead() = 0;
  // Ends the read snapshot and any scan.
  virtual void EndRead() = 0;

  // One scan at a time: starting one ends the one before. `value` is the
  // collated key value (unused by kAll, kAllDescending and kPhysical).
  virtual int StartScan(int key, Scan scan, const std::string& value, int64_t from_pos) = 0;
  // kOk with the next row, kEndOfFile when the scan is done (it is then
  // ended), or an error status.
  virtual int StepScan(Row* row) = 0;
  virtual void StopScan() = 0;
  // The record at `pos`: kOk, kBadRecordAddress when there is none, or an
  // error status. Ends any scan.
  virtual int ReadAt(int64_t pos, Row* row) = 0;

  // The number of records as this handle sees it, its own uncommitted
  // inserts and deletes included; -1 with `status` set when it cannot be
  // read.
  virtual int64_t Records(int* status) = 0;

  // Opens the file's write transaction (ending the read snapshot) unless
  // it is open already. `one_write`: it holds one write, and FinishWrite
  // follows at once (the store may commit it with the write).
  virtual int BeginWrite(bool one_write) = 0;
  virtual bool InWrite() const = 0;
  // Ends the write transaction unless `keep_open`: commits it when `ok`,
  // else undoes it.
  virtual int FinishWrite(bool keep_open, bool ok) = 0;

  // The writes, inside the write transaction. `keys` holds the collated
  // bytes of every key of `record`. Insert sets `pos` to the new record's
  // position. Update writes only the keys whose bit is set in
  // `changed_keys`. Update and Delete act on the record at `pos` only
  // while its version is `version`; `found` says whether they did.
  virtual int Insert(std::string_view record, const std::vector<std::string>& keys,
                     int64_t* pos) = 0;
  virtual int Update(int64_t pos, int64_t version, std::string_view record, unsigned changed_keys,
                     const std::vector<std::string>& keys, bool* found) = 0;
  virtual int Delete(int64_t pos, int64_t version, bool* found) = 0;

  // Settings for a long run of committed batches, and back to the usual.
  // With `inserts_at_commit` a failed insert may answer only at the commit
  // of its transaction, which then fails (RecordManager::BulkInserts).
  virtual int BeginBulkLoad(bool inserts_at_commit) = 0;
  virtual int EndBulkLoad() = 0;
  // The same for a long run of batches of updates, with the usual memory
  // (`on` false: back to the usual); a store without such settings
  // ignores it.
  virtual int SetLongUpdate(bool on) {
    (void)on;
    return rm::kOk;
  }
};

// A kind of storage: makes, opens, removes and renames files by path.
class Backend {
 public:
  virtual ~Backend() = default;

  // Makes the file `path` with `spec`; it is at its path only once it is
  // whole. With `replace` over any file of that name; without, only when
  // none is there (kFileExists otherwise), checked and made in one step
  // against every other station's Create.
  virtual int Create(const std::string& path, const FileSpec& spec, bool replace) = 0;
  // Opens `path`; read-only when `read_only`, or when only reading is
  // allowed (`*read_only` is then set). Fills `spec` with the stored
  // definition. nullptr with `status` set when it cannot be opened.
  virtual std::unique_ptr<FileStore> Open(const std::string& path, bool* read_only, FileSpec* spec,
                                          int* status) = 0;
  // See RecordManager::Remove and Rename; the record manager has made sure
  // that no handle of its own has the files open.
  virtual int Remove(const std::string& path) = 0;
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  // The storage's own words about the last failure it met (a database
  // server's message, never with a password), for a program to show beside
  // the status; empty when it has none.
  virtual std::string Message() const { return {}; }
};

// How often a station waiting for a file that another station is writing
// tries again, and the pause (a few of those intervals) that
// RecordManager::PauseForWaitingStations makes.
inline constexpr int kBusyRetryMs = 3;
inline constexpr int kPauseForWaitingMs = 4 * kBusyRetryMs;

// The embedded back end: each file is one SQLite database.
std::unique_ptr<Backend> MakeSqliteBackend(const RecordManager::Options& options);

// The server back end: every file is a table set in the PostgreSQL
// database that `options.database` names, found by its path.
std::unique_ptr<Backend> MakePostgresBackend(const RecordManager::Options& options);

}  // namespace store
}  // namespace orv
