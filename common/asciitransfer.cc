#include "common/asciitransfer.h"

#include <cstdio>
#include <fstream>
#include <memory>

#include "common/clientrecord.h"
#include "common/datesub.h"
#include "common/text.h"
#include "platform/files.h"

namespace orv {
namespace {

constexpr size_t kKeyBufferLength = 50;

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
  std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(text_path.c_str(), "wb"), &std::fclose);
  if (!out) {
    result.file_error = true;
    s.Close();
    return result;
  }
  std::string data(kClientRecordLength, ' ');
  int st;
  while ((st = s.Call(rm::kStepDirect, data)) == rm::kOk) {
    if (std::fwrite(data.data(), 1, kClientRecordLength, out.get()) != kClientRecordLength ||
        std::fwrite("\r\n", 1, 2, out.get()) != 2) {
      result.file_error = true;
      break;
    }
    ++result.records;
    if (progress) progress({TrimRight(GetField(data, field::kName)), result.records, total});
  }
  if (st != rm::kEndOfFile && st != rm::kOk) result.status = st;
  if (std::fflush(out.get()) != 0) result.file_error = true;
  s.Close();
  return result;
}

std::string ReplacementKeys::Next() {
  const DateTime t = clock_.Now();
  const std::string key = KeyDate(t);  // YY/MM/DD
  const std::string time = SystemTimeText(t);
  const std::string stamp = key.substr(0, 2) + key.substr(3, 2) + key.substr(6, 2) +
                            time.substr(0, 2) + time.substr(3, 2) + time.substr(6, 2);
  if (stamp != second_) {
    second_ = stamp;
    in_second_ = 0;
  }
  std::string r = stamp + ZeroPad(counter_, 2);
  if (in_second_ >= 100) r += ZeroPad(in_second_ / 100 % 100, 2);
  counter_ = (counter_ + 1) % 100;
  ++in_second_;
  return r;
}

TransferResult ImportAscii(RecordManager& rm, const std::string& client_path,
                           const std::string& text_path, const std::string& dupes_path,
                           ReplacementKeys& keys, const ProgressFn& progress,
                           int records_per_transaction) {
  TransferResult result;
  std::ifstream in(text_path, std::ios::binary);
  if (!in) {
    result.file_error = true;
    return result;
  }
  Session s{rm};
  result.status = s.Open(client_path, rm::kOpenNormal);
  if (result.status != rm::kOk) return result;
  const long long at_open = s.Count();
  std::string none;
  bool in_transaction = false;
  auto end_transaction = [&] {
    if (in_transaction) {
      const int st = s.Call(rm::kEndTransaction, none);
      if (st != rm::kOk && result.status == rm::kOk) result.status = st;
      in_transaction = false;
    }
  };
  std::string line;
  long long in_batch = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() && in.peek() == EOF) break;
    std::string rec = FitWidth(line, kClientRecordLength);
    // Account number shown (A) and account key (K): each fills the other,
    // and a record with neither gets a fresh key in both.
    std::string a = TrimRight(GetField(rec, field::kAccountNumber));
    std::string k = TrimRight(GetField(rec, field::kAccountKey));
    if (a.empty() && k.empty()) a = k = keys.Next();
    if (k.empty()) k = a;
    if (a.empty()) a = k;
    SetField(rec, field::kAccountNumber, a);
    SetField(rec, field::kAccountKey, k);
    const DateCheck recall = ImportedDateToKey(GetField(rec, field::kRecallDate));
    SetField(rec, field::kRecallDate, recall.bad ? "" : recall.text);

    if (!in_transaction) {
      const int st = s.Call(rm::kBeginTransaction, none);
      if (st != rm::kOk) {
        result.status = st;
        break;
      }
      in_transaction = true;
    }
    int st = s.Call(rm::kInsert, rec);
    if (st == rm::kDuplicateKey) {
      // Stored under a marked key; listed once, with the key it got.
      std::string r;
      for (int tries = 0; st == rm::kDuplicateKey && tries < 20000; ++tries) {
        r = keys.Next();
        SetField(rec, field::kAccountKey, "[D]-" + r);
        st = s.Call(rm::kInsert, rec);
      }
      if (st == rm::kOk) {
        ++result.duplicates;
        if (!AppendLineLocked(dupes_path, rec.substr(0, 30) + " [D]-" + r)) {
          result.file_error = true;
        }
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
  end_transaction();
  s.Close();
  return result;
}

}  // namespace orv
