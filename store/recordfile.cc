/*
 * Turns the handle's members into six-argument record-manager calls that share one position block,
 * record buffer and key buffer. A handle's reads, writes and transactions go through Call, which
 * announces the record buffer's size as the data length and prefers the caller's routine; the
 * bulk-load setting and the functions without a handle go to the manager directly. Opening sizes
 * the buffers from the file's definition, so it comes before the first read. Read notes the key
 * number that key() later cuts the key buffer by.
 */
#include "store/recordfile.h"

#include <algorithm>

namespace orv {
namespace {

// Key buffers are blank-padded to the longest key a file may have, so any
// search value of any key is whole.
constexpr size_t kKeyBufferLength = 255;
// The Stat buffer of a file whose definition is not known here.
constexpr size_t kStatBufferLength = 4096;

// A call that names no open file (Create, the transaction, Reset).
RecordStatus FileLessCall(RecordManager& rm, int op, std::string& data, const std::string& path) {
  // A fresh position block stands for no file. The path travels in the key buffer with a closing
  // NUL; without a path that buffer is all blanks.
  PositionBlock none;
  std::string key = path.empty() ? std::string(kKeyBufferLength, ' ') : path + '\0';
  uint16_t length = static_cast<uint16_t>(data.size());
  return RecordStatus(rm.Call(op, none, data, length, key, 0));
}

RecordStatus FileLessCall(RecordManager& rm, int op) {
  std::string data;
  return FileLessCall(rm, op, data, "");
}

}  // namespace

RecordFile::RecordFile(RecordManager& rm) : rm_(rm), key_(kKeyBufferLength, ' ') {}

RecordFile::RecordFile(RecordManager& rm, RecordCall routine)
    : rm_(rm), routine_(std::move(routine)), key_(kKeyBufferLength, ' ') {}

RecordFile::~RecordFile() {
  if (!IsOpen()) return;
  // A destructor is noexcept by default, so a throw from the routine here would end the program.
  // The local buffer keeps the record buffer out of the close.
  uint16_t length = 0;
  std::string data;
  rm_.Call(rm::kClose, block_, data, length, key_, 0);
}

RecordStatus RecordFile::Open(const std::string& path, OpenMode mode) {
  key_ = path + '\0';
  return Opened(Call(rm::kOpen, static_cast<int>(mode)));
}

RecordStatus RecordFile::OpenOrMake(const std::string& path, const FileSpec& spec, OpenMode mode) {
  // The helper gets this handle's own block and routine, so the file it opens belongs to this
  // handle and Opened can finish as it does for Open.
  return Opened(OpenOrCreateRecordFile(rm_, block_, path, spec, static_cast<int>(mode), routine_));
}

RecordStatus RecordFile::Opened(int status) {
  // Clears the path that Open left in the key buffer, on failure too.
  key_.assign(kKeyBufferLength, ' ');
  if (status == rm::kOk) {
    const FileSpec* spec = Definition();
    // Call announces data_.size(), so the buffer has to be a whole record long before the first
    // read: 16 blanks for a record length of 16.
    data_.assign(spec ? spec->record_length : 0, ' ');
    key_read_ = 0;
  }
  return RecordStatus(status);
}

RecordStatus RecordFile::Close() { return RecordStatus(Call(rm::kClose, 0)); }

RecordStatus RecordFile::Get(Direction direction, int key_number, std::string_view value) {
  // The searches take a value; the steps and the ends none.
  if (direction == Direction::kEqual || direction == Direction::kGreater ||
      direction == Direction::kGreaterOrEqual || direction == Direction::kLess ||
      direction == Direction::kLessOrEqual) {
    key_.assign(value);
    // A shorter value is padded and a longer one kept whole. Steps and ends skip this and pass the
    // key buffer as it stands.
    if (key_.size() < kKeyBufferLength) key_.resize(kKeyBufferLength, ' ');
  }
  return Read(static_cast<int>(direction), key_number);
}

RecordStatus RecordFile::StepDirect() { return RecordStatus(Call(rm::kStepDirect, 0)); }

RecordStatus RecordFile::Insert(std::string_view record, int key_number) {
  // A caller that changed record() in place hands back this very buffer, recognised by its start
  // address, and nothing is copied.
  if (record.data() != data_.data()) data_.assign(record);
  return RecordStatus(Call(rm::kInsert, key_number));
}

RecordStatus RecordFile::Update(std::string_view record, int key_number) {
  if (record.data() != data_.data()) data_.assign(record);
  return RecordStatus(Call(rm::kUpdate, key_number));
}

RecordStatus RecordFile::Insert(std::string&& record, int key_number) {
  data_ = std::move(record);
  return RecordStatus(Call(rm::kInsert, key_number));
}

RecordStatus RecordFile::Update(std::string&& record, int key_number) {
  data_ = std::move(record);
  return RecordStatus(Call(rm::kUpdate, key_number));
}

RecordStatus RecordFile::Delete(int key_number) {
  return RecordStatus(Call(rm::kDelete, key_number));
}

RecordStatus RecordFile::Stat(std::string* out) {
  // With two key segments the buffer is 16 + 32 + 265 = 313 bytes.
  const FileSpec* spec = Definition();
  // The definition's words and the collating sequence fit in this.
  out->assign(spec ? 16 + 16 * static_cast<size_t>(spec->SegmentCount()) + 265 : kStatBufferLength,
              '\0');
  // Stat answers in its own buffer, so the record buffer keeps the record
  // read last, also when the routine leaves by an exception.
  struct Swapped {
    std::string& a;
    std::string& b;
    ~Swapped() { std::swap(a, b); }
  };
  int status;
  {
    // Call works on data_, so the answer buffer takes its place for the call. The inner scope must
    // end before the resize, which needs the answer back in out.
    std::swap(*out, data_);
    const Swapped back{*out, data_};
    status = Call(rm::kStat, 0);
  }
  if (status == rm::kOk) out->resize(length_);
  return RecordStatus(status);
}

RecordStatus RecordFile::Count(long long* records) {
  std::string stat;
  const RecordStatus status = Stat(&stat);
  // The count stands in bytes 6 to 9, so a shorter answer leaves *records alone.
  if (!status.ok() || stat.size() < 10) return status;
  long long n = 0;
  // The low byte comes first, so the loop starts at byte 9: bytes 2C 01 00 00 give 0, 0, 1 and
  // then 256 + 44 = 300. The cast keeps bytes above 7F from turning negative.
  for (int i = 3; i >= 0; --i) n = n << 8 | static_cast<uint8_t>(stat[static_cast<size_t>(6 + i)]);
  *records = n;
  return status;
}

RecordStatus RecordFile::BeginTransaction() { return RecordStatus(Call(rm::kBeginTransaction, 0)); }
RecordStatus RecordFile::EndTransaction() { return RecordStatus(Call(rm::kEndTransaction, 0)); }
RecordStatus RecordFile::AbortTransaction() { return RecordStatus(Call(rm::kAbortTransaction, 0)); }

RecordStatus RecordFile::BeginBulkLoad(RecordManager::BulkInserts inserts) {
  // This does not pass through Call, so the caller's routine never sees it.
  return RecordStatus(rm_.BeginBulkLoad(block_, inserts));
}
RecordStatus RecordFile::EndBulkLoad() { return RecordStatus(rm_.EndBulkLoad(block_)); }

std::string_view RecordFile::key() const {
  const FileSpec* spec = Definition();
  if (!spec || key_read_ < 0 || key_read_ >= static_cast<int>(spec->keys.size())) return {};
  const size_t length = static_cast<size_t>(spec->keys[static_cast<size_t>(key_read_)].Length());
  // The buffer is longer than the key, so a key of 5 bytes is cut to its first 5. The view points
  // into key_ and holds only until that buffer changes.
  return std::string_view(key_).substr(0, length);
}

RecordStatus CreateRecordFile(RecordManager& rm, const std::string& path, const FileSpec& spec) {
  std::string definition = spec.ToCreateBuffer();
  return FileLessCall(rm, rm::kCreate, definition, path);
}

RecordStatus BeginTransaction(RecordManager& rm) { return FileLessCall(rm, rm::kBeginTransaction); }
RecordStatus EndTransaction(RecordManager& rm) { return FileLessCall(rm, rm::kEndTransaction); }
RecordStatus AbortTransaction(RecordManager& rm) { return FileLessCall(rm, rm::kAbortTransaction); }
RecordStatus ResetRecordManager(RecordManager& rm) { return FileLessCall(rm, rm::kReset); }

}  // namespace orv
