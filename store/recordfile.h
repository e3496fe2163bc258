#pragma once
// A typed handle on one record file, over RecordManager::Call: the handle
// keeps the position block, the record buffer and the key buffer, and each
// operation is a member with its own arguments instead of a call with six.
// Every member makes exactly one record-manager call (Count and Stat one
// Stat), so a loop over the handle makes the same round trips as the same
// loop written with Call.
//
// Statuses are values. An expected outcome (a key not found, the end of
// the file, a duplicate key, a record another station changed) is a
// RecordStatus the caller tests; nothing here throws. A routine the caller
// passes in (a program's own, that shows the statuses on its screen) may
// throw; the handle then stays as that call left it.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "store/recordmanager.h"

namespace orv {

// The outcome of one record-manager call: its status number, with the
// expected outcomes named.
class RecordStatus {
 public:
  constexpr RecordStatus() = default;
  constexpr explicit RecordStatus(int code) : code_(code) {}

  constexpr bool ok() const { return code_ == rm::kOk; }
  // Get Equal found no record of the key value (status 4).
  constexpr bool IsNotFound() const { return code_ == rm::kKeyNotFound; }
  // A read went past the first or the last record (status 9).
  constexpr bool IsEndOfFile() const { return code_ == rm::kEndOfFile; }
  // An Insert or Update would give a key without duplicates a second
  // record (status 5); nothing was written.
  constexpr bool IsDuplicateKey() const { return code_ == rm::kDuplicateKey; }
  // Another station changed or deleted the record since this handle read
  // it (status 80); nothing was written.
  constexpr bool IsConflict() const { return code_ == rm::kConflict; }
  // Open found no file at the path (status 12).
  constexpr bool IsFileNotFound() const { return code_ == rm::kFileNotFound; }
  // Another station (or another handle here) holds the file (status 85).
  constexpr bool IsFileInUse() const { return code_ == rm::kFileInUse; }
  // The status number, for messages and for callers that keep it.
  constexpr int code() const { return code_; }

  friend constexpr bool operator==(RecordStatus, RecordStatus) = default;

 private:
  int code_ = rm::kOk;
};

// The reads along a key; each value is its operation code.
enum class Direction : int {
  kEqual = rm::kGetEqual,
  kNext = rm::kGetNext,
  kPrevious = rm::kGetPrevious,
  kGreater = rm::kGetGreater,
  kGreaterOrEqual = rm::kGetGreaterOrEqual,
  kLess = rm::kGetLess,
  kLessOrEqual = rm::kGetLessOrEqual,
  kFirst = rm::kGetFirst,
  kLast = rm::kGetLast,
};

enum class OpenMode : int { kNormal = rm::kOpenNormal, kReadOnly = rm::kOpenReadOnly };

class RecordFile {
 public:
  // Calls go to `rm` itself.
  explicit RecordFile(RecordManager& rm);
  // Calls go through `routine` (store/recordmanager's RecordCall), which is
  // to pass them on to `rm`: a program that reports the statuses of its
  // calls on its own screen passes its routine. The routine may throw to
  // leave whatever runs over the handle.
  RecordFile(RecordManager& rm, RecordCall routine);
  // Closes the file when it is open, straight on the record manager (past
  // the routine, which may be what is leaving by an exception).
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  RecordStatus Open(const std::string& path, OpenMode mode = OpenMode::kNormal);
  // Opens `path`, making it first with `spec` when it is missing, once
  // however many stations find it missing at the same moment
  // (OpenOrCreateRecordFile).
  RecordStatus OpenOrMake(const std::string& path, const FileSpec& spec,
                          OpenMode mode = OpenMode::kNormal);
  RecordStatus Close();
  // Whether the handle has a file open (a Reset of the record manager
  // closes it without a word).
  bool IsOpen() const { return Definition() != nullptr; }

  // Reads along key `key_number`; `value` is the search value of Equal,
  // Greater, Less and the like (blank-padded to the key's length). The
  // record lands in record() and its key in key(); a failed read leaves
  // both as they were, and the current place too.
  RecordStatus Get(Direction direction, int key_number, std::string_view value = {});
  RecordStatus First(int key_number) { return Read(rm::kGetFirst, key_number); }
  RecordStatus Last(int key_number) { return Read(rm::kGetLast, key_number); }
  RecordStatus Next(int key_number) { return Read(rm::kGetNext, key_number); }
  RecordStatus Previous(int key_number) { return Read(rm::kGetPrevious, key_number); }
  RecordStatus Equal(int key_number, std::string_view value) {
    return Get(Direction::kEqual, key_number, value);
  }
  RecordStatus GreaterOrEqual(int key_number, std::string_view value) {
    return Get(Direction::kGreaterOrEqual, key_number, value);
  }
  // The next record in physical order (the first one after Open), which
  // is also the order a copy keeps duplicates in; end of file after the
  // last.
  RecordStatus StepDirect();

  // Writes. `record` is the whole record image; Insert makes the new
  // record the current one, Update and Delete act on the current record
  // (the one read or written last) and only on the version read.
  // `key_number` is the key the current place is then on.
  RecordStatus Insert(std::string_view record, int key_number = 0);
  RecordStatus Update(std::string_view record, int key_number = 0);
  // The same taking the record's own buffer instead of copying it (a
  // record made for the write alone).
  RecordStatus Insert(std::string&& record, int key_number = 0);
  RecordStatus Update(std::string&& record, int key_number = 0);
  RecordStatus Delete(int key_number = 0);

  // The record count Stat reports, into `records`; left as it was when
  // Stat fails.
  RecordStatus Count(long long* records);
  // The whole Stat buffer (definition and count) into `out`.
  RecordStatus Stat(std::string* out);

  // The record-manager transaction, made through this handle's routine:
  // one write transaction over every open file of the record manager.
  RecordStatus BeginTransaction();
  RecordStatus EndTransaction();
  RecordStatus AbortTransaction();

  // The bulk-load setting of this file (RecordManager::BeginBulkLoad).
  RecordStatus BeginBulkLoad(
      RecordManager::BulkInserts inserts = RecordManager::BulkInserts::kEach);
  RecordStatus EndBulkLoad();

  // The record buffer: the record read or written last (the record length
  // once the file is open).
  const std::string& record() const { return data_; }
  // The record buffer itself, to change a record read in place before its
  // Update (which then copies nothing); its length is to stay.
  std::string& record() { return data_; }
  // The key of the record read last, as it stands in the record, along the
  // key it was read by.
  std::string_view key() const;
  // The definition of the open file, or nullptr.
  const FileSpec* Definition() const { return rm_.Definition(block_); }
  RecordManager& manager() const { return rm_; }

 private:
  int Call(int op, int key_number) {
    length_ = static_cast<uint16_t>(data_.size());
    if (routine_) return routine_(op, block_, data_, length_, key_, key_number);
    return rm_.Call(op, block_, data_, length_, key_, key_number);
  }
  // A read along key `key_number` that takes no search value.
  RecordStatus Read(int op, int key_number) {
    const int status = Call(op, key_number);
    if (status == rm::kOk || status == rm::kDataBufferShort) key_read_ = key_number;
    return RecordStatus(status);
  }
  // After a successful Open: the buffers for the file's records.
  RecordStatus Opened(int status);

  RecordManager& rm_;
  RecordCall routine_;
  PositionBlock block_;
  std::string data_;
  std::string key_;
  uint16_t length_ = 0;
  int key_read_ = 0;  // the key number of the last read
};

// Calls on the record manager as a whole. They go through Call as every
// other call does, so a record manager that fails on purpose fails them
// too.
RecordStatus CreateRecordFile(RecordManager& rm, const std::string& path, const FileSpec& spec);
RecordStatus BeginTransaction(RecordManager& rm);
RecordStatus EndTransaction(RecordManager& rm);
RecordStatus AbortTransaction(RecordManager& rm);
// Closes every file of the record manager and drops an open transaction.
RecordStatus ResetRecordManager(RecordManager& rm);

}  // namespace orv
