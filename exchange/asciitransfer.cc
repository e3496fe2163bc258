#include "exchange/asciitransfer.h"

#include <cstdio>
#include <memory>

#include "client/clientrecord.h"
#include "client/datesub.h"
#include "formats/text.h"
#include "platform/files.h"
#include "platform/linereader.h"

namespace orv {
namespace {

constexpr size_t kKeyBufferLength = 50;
constexpr int kAccountKeyNumber = 1;
// What a duplicate's account key starts with; the replacement key follows.
constexpr char kDuplicateMark[] = "[D]-";

// The calls of one transfer on one open file.
struct Session {
  RecordManager& rm;
  PositionBlock& block;
  const RecordCall* call = nullptr;  // the caller's routine, or null
  std::string key = std::string(kKeyBufferLength, ' ');

  int Call(int op, std::string& data, int key_number = 0) {
    uint16_t len = static_cast<uint16_t>(std::max<size_t>(data.size(), kClientRecordLength));
    if (data.size() < len) data.resize(len, ' ');
    if (call != nullptr && *call) return (*call)(op, block, data, len, key, key_number);
    return rm.Call(op, block, data, len, key, key_number);
  }
  // A call straight to the record manager, past the caller's routine: the
  // clean-up while the routine is leaving by an exception.
  int Direct(int op) {
    std::string data;
    uint16_t len = 0;
    std::string k(kKeyBufferLength, ' ');
    return rm.Call(op, block, data, len, k, 0);
  }
  int Open(const std::string& path, int mode) {
    std::string data;
    uint16_t len = 0;
    std::string k = path + '\0';
    return rm.Call(rm::kOpen, block, data, len, k, mode);
  }
  long long Count() {
    std::string data(kClientRecordLength, '\0');
    if (Call(rm::kStat, data) != rm::kOk) return 0;
    return static_cast<uint8_t>(data[6]) + 256LL * static_cast<uint8_t>(data[7]) +
           65536LL * static_cast<uint8_t>(data[8]) + (1LL << 24) * static_cast<uint8_t>(data[9]);
  }
  void Close() {
    std::string data;
    if (block.IsOpen()) Call(rm::kClose, data);
  }
};

}  // namespace

TransferResult ExportAscii(RecordManager& rm, const std::string& client_path,
                           const std::string& text_path, const ProgressFn& progress) {
  TransferResult result;
  PositionBlock block;
  Session s{rm, block};
  result.status = s.Open(client_path, rm::kOpenReadOnly);
  if (result.status != rm::kOk) return result;
  const long long total = s.Count();
  result = ExportOpenFile({rm, block, {}}, total, text_path, progress);
  s.Close();
  return result;
}

TransferResult ExportOpenFile(const OpenClientFile& file, long long total,
                              const std::string& text_path, const ProgressFn& progress) {
  TransferResult result;
  Session s{file.rm, file.block, &file.call};
  OutputFile out;
  if (!out.Open(text_path)) {
    result.file_error = true;
    return result;
  }
  result.text_opened = true;
  std::string data(kClientRecordLength, ' ');
  int st;
  while ((st = s.Call(rm::kStepDirect, data)) == rm::kOk) {
    if (!out.Write(std::string_view(data).substr(0, kClientRecordLength)) || !out.Write("\r\n")) {
      result.file_error = true;
      break;
    }
    ++result.records;
    if (progress) progress({TrimRight(GetField(data, field::kName)), result.records, total});
  }
  if (st != rm::kEndOfFile && st != rm::kOk) result.status = st;
  if (!out.Finish()) result.file_error = true;
  return result;
}

std::string ReplacementKeys::Make(const std::string& stamp, long long n) {
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  if (n < 100) return stamp + ZeroPad(n, 2);
  if (n < 10000) return stamp + ZeroPad(n, 4);
  long long m = n - 10000;
  std::string tail(4, '0');
  for (int i = 3; i >= 1; --i) {
    tail[static_cast<size_t>(i)] = kDigits[m % 36];
    m /= 36;
  }
  tail[0] = static_cast<char>('A' + m);
  return stamp + tail;
}

long long ReplacementKeys::FirstFree(const Taken& taken) const {
  long long lo = next_;
  if (!taken(Make(stamp_, lo))) return lo;
  // The keys of a second are handed out in order, so the used ones are
  // mostly one run from the start: gallop past it, then halve the gap.
  // Keys in use beyond the end found are still passed over one by one.
  long long step = 1, hi = lo + 1;
  while (hi < kPerSecond && taken(Make(stamp_, hi))) {
    lo = hi;
    step *= 2;
    hi = lo + step;
  }
  if (hi > kPerSecond) hi = kPerSecond;
  while (hi - lo > 1) {
    const long long mid = lo + (hi - lo) / 2;
    if (taken(Make(stamp_, mid))) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return hi;
}

std::string ReplacementKeys::Next(const Taken& taken) {
  auto start_second = [&](int64_t second) {
    second_ = second;
    const DateTime t = FromEpochSeconds(second);
    const std::string key = KeyDate(t);  // YY/MM/DD
    const std::string time = SystemTimeText(t);
    stamp_ = key.substr(0, 2) + key.substr(3, 2) + key.substr(6, 2) + time.substr(0, 2) +
             time.substr(3, 2) + time.substr(6, 2);
    next_ = 0;
    sought_ = false;
  };
  // A clock set back does not take the keys back to a second already used.
  const int64_t now = ToEpochSeconds(clock_.Now());
  if (now > second_) start_second(now);
  for (;;) {
    if (next_ >= kPerSecond) {
      start_second(second_ + 1);
      continue;
    }
    if (taken && !sought_) {
      next_ = FirstFree(taken);
      sought_ = true;
      continue;
    }
    std::string key = Make(stamp_, next_++);
    if (!taken || !taken(key)) return key;
  }
}

TransferResult ImportAscii(RecordManager& rm, const std::string& client_path,
                           const std::string& text_path, const std::string& dupes_path,
                           ReplacementKeys& keys, const ProgressFn& progress,
                           int records_per_transaction) {
  TransferResult result;
  // The text file first: a file that cannot be read leaves the client
  // file untouched.
  if (!LineReader(text_path, 0).ok()) {
    result.file_error = true;
    return result;
  }
  PositionBlock block;
  Session s{rm, block};
  result.status = s.Open(client_path, rm::kOpenNormal);
  if (result.status != rm::kOk) return result;
  const long long at_open = s.Count();
  result = ImportIntoOpenFile({rm, block, {}}, at_open, text_path, dupes_path, keys, progress,
                              records_per_transaction);
  s.Close();
  return result;
}

namespace {

// The open batch of a load: its transaction and the DUPES.ASC lines of its
// duplicates, which are written once the batch is in the file, all in one
// locked append. Left by an exception (the caller's routine gave up), it
// commits what it holds past that routine.
class LoadBatch {
 public:
  LoadBatch(Session& s, const std::string& dupes_path, TransferResult& result)
      : s_(s), dupes_path_(dupes_path), result_(result) {}
  ~LoadBatch() {
    if (open_) End(/*direct=*/true);
  }
  LoadBatch(const LoadBatch&) = delete;
  LoadBatch& operator=(const LoadBatch&) = delete;

  // Starts a batch unless one is open; the failing status, or 0.
  int Begin() {
    if (open_) return rm::kOk;
    std::string none;
    const int st = s_.Call(rm::kBeginTransaction, none);
    open_ = st == rm::kOk;
    return st;
  }
  void AddDuplicate(std::string line) { dupes_ += line + "\r\n"; }
  // Commits the open batch and lists its duplicates; a failing commit
  // becomes the result's status and its duplicates are not listed.
  void End(bool direct = false) {
    if (!open_) return;
    open_ = false;
    std::string none;
    const int st = direct ? s_.Direct(rm::kEndTransaction) : s_.Call(rm::kEndTransaction, none);
    if (st != rm::kOk) {
      if (result_.status == rm::kOk) result_.status = st;
      dupes_.clear();
      return;
    }
    if (!dupes_.empty()) {
      dupes_.resize(dupes_.size() - 2);  // the append adds the last line end
      if (!AppendLineLocked(dupes_path_, dupes_)) result_.list_error = true;
      dupes_.clear();
    }
  }

 private:
  Session& s_;
  const std::string& dupes_path_;
  TransferResult& result_;
  bool open_ = false;
  std::string dupes_;
};

// Ends the bulk-load setting however the load is left.
class BulkLoad {
 public:
  BulkLoad(RecordManager& rm, const PositionBlock& block) : rm_(rm), block_(block) {
    rm_.BeginBulkLoad(block_);
  }
  ~BulkLoad() { rm_.EndBulkLoad(block_); }
  BulkLoad(const BulkLoad&) = delete;
  BulkLoad& operator=(const BulkLoad&) = delete;

 private:
  RecordManager& rm_;
  const PositionBlock& block_;
};

}  // namespace

TransferResult ImportIntoOpenFile(const OpenClientFile& file, long long at_open,
                                  const std::string& text_path, const std::string& dupes_path,
                                  ReplacementKeys& keys, const ProgressFn& progress,
                                  int records_per_transaction) {
  TransferResult result;
  // Longer lines are cut to the record; only that much of a line is kept.
  LineReader in(text_path, kClientRecordLength);
  if (!in.ok()) {
    result.file_error = true;
    return result;
  }
  result.text_opened = true;
  Session s{file.rm, file.block, &file.call};
  BulkLoad bulk(file.rm, file.block);

  // A replacement key is in use when the file holds it as an account key,
  // plain or marked.
  std::string probe(kClientRecordLength, ' ');
  auto holds = [&](const std::string& account_key) {
    s.key = FitWidth(account_key, kKeyBufferLength);
    return s.Call(rm::kGetEqual, probe, kAccountKeyNumber) == rm::kOk;
  };
  const ReplacementKeys::Taken taken = [&](const std::string& r) {
    return holds(r) || holds(kDuplicateMark + r);
  };

  LoadBatch batch(s, dupes_path, result);
  std::string line;
  long long in_batch = 0;
  while (in.Next(line)) {
    if (line.empty() && in.AtEnd()) break;
    if (const int st = batch.Begin(); st != rm::kOk) {
      result.status = st;
      break;
    }
    std::string rec = FitWidth(line, kClientRecordLength);
    // Account number shown (A) and account key (K): each fills the other,
    // and a record with neither gets a fresh key in both.
    std::string a = TrimRight(GetField(rec, field::kAccountNumber));
    std::string k = TrimRight(GetField(rec, field::kAccountKey));
    if (a.empty() && k.empty()) a = k = keys.Next(taken);
    if (k.empty()) k = a;
    if (a.empty()) a = k;
    SetField(rec, field::kAccountNumber, a);
    SetField(rec, field::kAccountKey, k);
    const DateCheck recall = ImportedDateToKey(GetField(rec, field::kRecallDate));
    SetField(rec, field::kRecallDate, recall.bad ? "" : recall.text);

    int st = s.Call(rm::kInsert, rec);
    if (st == rm::kDuplicateKey) {
      // Stored under a marked key; listed once, with the key it got. No
      // other station writes while the batch is open, so the key made is
      // free; the repeat guards against a key test that failed.
      std::string r;
      for (int tries = 0; st == rm::kDuplicateKey && tries < 100; ++tries) {
        r = keys.Next(taken);
        SetField(rec, field::kAccountKey, kDuplicateMark + r);
        st = s.Call(rm::kInsert, rec);
      }
      if (st == rm::kOk) {
        ++result.duplicates;
        batch.AddDuplicate(rec.substr(0, 30) + " " + kDuplicateMark + r);
      }
    }
    if (st != rm::kOk) {
      result.status = st;
      break;
    }
    ++result.records;
    if (progress) {
      progress({TrimRight(GetField(rec, field::kName)), result.records, at_open + result.records});
    }
    if (++in_batch >= records_per_transaction) {
      batch.End();
      in_batch = 0;
      if (result.status != rm::kOk) break;
      RecordManager::PauseForWaitingStations();
    }
  }
  if (in.error()) result.file_error = true;
  batch.End();
  return result;
}

}  // namespace orv
