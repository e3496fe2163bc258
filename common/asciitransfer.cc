#include "common/asciitransfer.h"

#include <cstdio>
#include <memory>

#include "common/clientrecord.h"
#include "common/datesub.h"
#include "common/text.h"
#include "platform/files.h"
#include "platform/linereader.h"

namespace orv {
namespace {

constexpr size_t kKeyBufferLength = 50;
constexpr int kAccountKeyNumber = 1;
// What a duplicate's account key starts with; the replacement key follows.
constexpr char kDuplicateMark[] = "[D]-";

struct Session {
  RecordManager& rm;
  PositionBlock block;
  std::string key = std::string(kKeyBufferLength, ' ');

  int Call(int op, std::string& data, int key_number = 0) {
    uint16_t len = static_cast<uint16_t>(std::max<size_t>(data.size(), kClientRecordLength));
    if (data.size() < len) data.resize(len, ' ');
    return rm.Call(op, block, data, len, key, key_number);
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
  Session s{rm};
  result.status = s.Open(client_path, rm::kOpenReadOnly);
  if (result.status != rm::kOk) return result;
  const long long total = s.Count();
  OutputFile out;
  if (!out.Open(text_path)) {
    result.file_error = true;
    s.Close();
    return result;
  }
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
  s.Close();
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
  // Longer lines are cut to the record; only that much of a line is kept.
  LineReader in(text_path, kClientRecordLength);
  if (!in.ok()) {
    result.file_error = true;
    return result;
  }
  Session s{rm};
  result.status = s.Open(client_path, rm::kOpenNormal);
  if (result.status != rm::kOk) return result;
  const long long at_open = s.Count();
  rm.BeginBulkLoad(s.block);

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

  std::string none;
  bool in_transaction = false;
  // DUPES.ASC lines of the open batch; they are written once it is in the
  // file, all in one locked append.
  std::string batch_dupes;
  auto end_transaction = [&] {
    if (!in_transaction) return;
    const int st = s.Call(rm::kEndTransaction, none);
    in_transaction = false;
    if (st != rm::kOk) {
      if (result.status == rm::kOk) result.status = st;
      batch_dupes.clear();
      return;
    }
    if (!batch_dupes.empty()) {
      batch_dupes.resize(batch_dupes.size() - 2);  // the append adds the last line end
      if (!AppendLineLocked(dupes_path, batch_dupes)) result.list_error = true;
      batch_dupes.clear();
    }
  };
  std::string line;
  long long in_batch = 0;
  while (in.Next(line)) {
    if (line.empty() && in.AtEnd()) break;
    if (!in_transaction) {
      const int st = s.Call(rm::kBeginTransaction, none);
      if (st != rm::kOk) {
        result.status = st;
        break;
      }
      in_transaction = true;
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
        batch_dupes += rec.substr(0, 30) + " " + kDuplicateMark + r + "\r\n";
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
      end_transaction();
      in_batch = 0;
      if (result.status != rm::kOk) break;
    }
  }
  if (in.error()) result.file_error = true;
  end_transaction();
  rm.EndBulkLoad(s.block);
  s.Close();
  return result;
}

}  // namespace orv
