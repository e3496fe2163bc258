#include "calling/recordfile.h"

namespace orv::calling {

// The record manager's own check of whether a file is there, as the daily
// log makes its file: Create only where nothing is, then Open.
int RecordFile::OpenOrMake(const std::string& path) {
  Close();
  // Made once even when several stations find it missing at the same
  // moment: none makes it over a file another has just made.
  return OpenOrCreateRecordFile(rm_, block_, path, spec_, 0);
}

int RecordFile::Open(const std::string& path, int mode) {
  Close();
  std::string key = path + '\0';
  uint16_t len = 0;
  return rm_.Call(rm::kOpen, block_, data_, len, key, mode);
}

void RecordFile::Close() {
  if (!block_.IsOpen()) return;
  Call(rm::kClose, 0);
}

int RecordFile::Call(int op, int key_number) {
  if (data_.size() < static_cast<size_t>(spec_.record_length)) {
    data_.resize(spec_.record_length, ' ');
  }
  uint16_t len = static_cast<uint16_t>(spec_.record_length);
  return rm_.Call(op, block_, data_, len, key_, key_number);
}

std::string RecordFile::KeyOf(int key_number, std::string_view value) const {
  std::string key(value);
  key.resize(spec_.keys[static_cast<size_t>(key_number)].Length(), ' ');
  return key;
}

int RecordFile::GetEqual(int key_number, std::string_view key) {
  key_ = KeyOf(key_number, key);
  key_.resize(std::max<size_t>(key_.size(), 128), ' ');
  key_number_ = key_number;
  return Call(rm::kGetEqual, key_number);
}

int RecordFile::GetNext() { return Call(rm::kGetNext, key_number_); }

int RecordFile::GetFirst(int key_number) {
  key_number_ = key_number;
  return Call(rm::kGetFirst, key_number);
}

int RecordFile::Insert(const std::string& record) {
  data_ = record;
  return Call(rm::kInsert, key_number_);
}

int RecordFile::Update(const std::string& record) {
  data_ = record;
  return Call(rm::kUpdate, key_number_);
}

int RecordFile::Delete() { return Call(rm::kDelete, key_number_); }

}  // namespace orv::calling
