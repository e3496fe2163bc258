#include "exchange/asciitransfer.h"

#include "client/clientrecord.h"
#include "client/datesub.h"
#include "formats/text.h"
#include "platform/files.h"
#include "platform/linereader.h"
#include "store/batchwriter.h"

namespace orv {
namespace {

constexpr int kAccountKeyNumber = 1;
// What a duplicate's account key starts with; the replacement key follows.
constexpr char kDuplicateMark[] = "[D]-";

}  // namespace

TransferResult ExportAscii(RecordManager& rm, const std::string& client_path,
                           const std::string& text_path, const ProgressFn& progress) {
  TransferResult result;
  RecordFile file(rm);
  result.status = file.Open(client_path, OpenMode::kReadOnly).code();
  if (result.status != rm::kOk) return result;
  long long total = 0;
  file.Count(&total);
  return ExportOpenFile(file, total, text_path, progress);
}

TransferResult ExportOpenFile(RecordFile& file, long long total, const std::string& text_path,
                              const ProgressFn& progress) {
  TransferResult result;
  OutputFile out;
  if (!out.Open(text_path)) {
    result.file_error = true;
    return result;
  }
  result.text_opened = true;
  RecordStatus st;
  while ((st = file.StepDirect()).ok()) {
    const std::string_view data = std::string_view(file.record()).substr(0, kClientRecordLength);
    if (!out.Write(data) || !out.Write("\r\n")) {
      result.file_error = true;
      break;
    }
    ++result.records;
    if (progress) progress({TrimRight(GetField(data, field::kName)), result.records, total});
  }
  if (!st.ok() && !st.IsEndOfFile()) result.status = st.code();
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
  RecordFile file(rm);
  result.status = file.Open(client_path).code();
  if (result.status != rm::kOk) return result;
  long long at_open = 0;
  file.Count(&at_open);
  return ImportIntoOpenFile(file, at_open, text_path, dupes_path, keys, progress,
                            records_per_transaction);
}

TransferResult ImportIntoOpenFile(RecordFile& file, long long at_open, const std::string& text_path,
                                  const std::string& dupes_path, ReplacementKeys& keys,
                                  const ProgressFn& progress, int records_per_transaction) {
  TransferResult result;
  // Longer lines are cut to the record; only that much of a line is kept.
  LineReader in(text_path, kClientRecordLength);
  if (!in.ok()) {
    result.file_error = true;
    return result;
  }
  result.text_opened = true;

  // A replacement key is in use when the file holds it as an account key,
  // plain or marked.
  auto holds = [&](const std::string& account_key) {
    return file.Equal(kAccountKeyNumber, account_key).ok();
  };
  const ReplacementKeys::Taken taken = [&](const std::string& r) {
    return holds(r) || holds(kDuplicateMark + r);
  };

  // The DUPES.ASC lines of the open batch's duplicates, written once the
  // batch is in the file, all in one locked append; the lines of a batch
  // whose commit failed are not listed.
  std::string dupes;
  BatchWriter batch(
      file, {.batch = records_per_transaction, .bulk_load = true, .progress = [&](long long) {
               if (dupes.empty()) return;
               dupes.resize(dupes.size() - 2);  // the append adds the last line end
               if (!AppendLineLocked(dupes_path, dupes)) result.list_error = true;
               dupes.clear();
             }});
  std::string line;
  while (in.Next(line)) {
    if (line.empty() && in.AtEnd()) break;
    if (const RecordStatus st = batch.Begin(); !st.ok()) {
      result.status = st.code();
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

    RecordStatus st = file.Insert(rec);
    if (st.IsDuplicateKey()) {
      // Stored under a marked key; listed once, with the key it got. No
      // other station writes while the batch is open, so the key made is
      // free; the repeat guards against a key test that failed.
      std::string r;
      for (int tries = 0; st.IsDuplicateKey() && tries < 100; ++tries) {
        r = keys.Next(taken);
        SetField(rec, field::kAccountKey, kDuplicateMark + r);
        st = file.Insert(rec);
      }
      if (st.ok()) {
        ++result.duplicates;
        dupes += rec.substr(0, 30) + " " + kDuplicateMark + r + "\r\n";
      }
    }
    if (!st.ok()) {
      result.status = st.code();
      break;
    }
    ++result.records;
    if (progress) {
      progress({TrimRight(GetField(rec, field::kName)), result.records, at_open + result.records});
    }
    if (st = batch.Wrote(); !st.ok()) {
      result.status = st.code();
      break;
    }
  }
  if (in.error()) result.file_error = true;
  if (const RecordStatus st = batch.Finish(); !st.ok() && result.status == rm::kOk) {
    result.status = st.code();
  }
  return result;
}

}  // namespace orv
