#pragma once
// A handle on one of calling's record files (the side records, the
// do-not-call list): opened, or made first when missing, with a fixed
// definition, and read and written a whole record at a time through the
// record manager, so both stores hold them.

#include <string>
#include <string_view>

#include "store/recordmanager.h"

namespace orv::calling {

class RecordFile {
 public:
  RecordFile(RecordManager& rm, FileSpec spec) : rm_(rm), spec_(std::move(spec)) {}
  ~RecordFile() { Close(); }
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Opens `path`, making the file with this handle's definition first when
  // none is there. Returns the status.
  int OpenOrMake(const std::string& path);
  // Opens a file that must be there (kFileNotFound otherwise), in `mode`.
  int Open(const std::string& path, int mode = rm::kOpenNormal);
  void Close();
  bool IsOpen() const { return block_.IsOpen(); }

  // Reads the first record whose key `key_number` equals `key` (padded
  // with blanks to the key's length). kOk, kKeyNotFound or a failure.
  int GetEqual(int key_number, std::string_view key);
  // The next record in the order of the key of the last read; kEndOfFile
  // after the last.
  int GetNext();
  int GetFirst(int key_number);
  // Inserts `record`; kDuplicateKey when a unique key is taken.
  int Insert(const std::string& record);
  // Replaces the record read last; kConflict when another station changed
  // or deleted it since.
  int Update(const std::string& record);
  int Delete();
  // Ends the read snapshot, so the next read sees other stations' writes.
  void Refresh() { rm_.EndReadSnapshot(); }

  // The record read last, `record_length` bytes.
  const std::string& record() const { return data_; }
  // The key bytes of the last read's key.
  std::string KeyOf(int key_number, std::string_view value) const;
  const FileSpec& spec() const { return spec_; }

 private:
  int Call(int op, int key_number);
  RecordManager& rm_;
  FileSpec spec_;
  PositionBlock block_;
  std::string data_;
  std::string key_ = std::string(128, ' ');
  int key_number_ = 0;
};

}  // namespace orv::calling
