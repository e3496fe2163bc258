#pragma once
// Realistic demo clients for trying the system out and for benchmarks:
// people ("SURNAME;FIRST NAME") and companies in mixed case, phones, both
// addresses, types, priorities, custom fields, recall dates and times and,
// for some, a call history. The same seed always gives the same clients.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "client/clientrecord.h"
#include "store/batchwriter.h"
#include "store/recordmanager.h"

namespace orv {

// The texts of general objectives 1 to 9 as the installation's control
// file has them (lines 44 to 52): a demo client's objective carries the
// key words of its number.
inline constexpr std::array<std::string_view, 9> kDemoObjectiveTexts = {
    "Show product",  "Set meeting", "Quote price",  "Close sale", "Review quote",
    "Service check", "Get payment", "Get referral", "Update file"};

class DemoClients {
 public:
  explicit DemoClients(uint64_t seed = 1988);
  // The record image (2482 bytes) of demo client number `index` (0-based).
  // Account number and key are Account(index), so every client is unique
  // and the same index always gives the same client.
  std::string Record(uint64_t index) const;
  // The values Record stores, each as made (index: field number; "" for a
  // field left blank): every one fits its field, so the record holds each
  // whole.
  FieldValues Values(uint64_t index) const;

  // "D" and the client's number (index + 1) with at least six digits:
  // D000001 ... D999999, D1000000 ...; different for every index.
  static std::string Account(uint64_t index);

 private:
  uint64_t seed_;
};

// Makes `path` a new client file holding demo clients 0 to n - 1, written
// in batches of `records_per_transaction` as a load is (a run stopped half
// way leaves whole batches; stations writing meanwhile get their turn
// between batches). `progress`, when set, is told the number written after
// each batch. Returns 0 or the failing record-manager status.
int MakeDemoFile(RecordManager& rm, const std::string& path, long long n,
                 const std::function<void(long long)>& progress = {},
                 int records_per_transaction = kLoadBatch);

// A 74-character history line, laid out as the call wrap-up writes it.
struct HistoryLineParts {
  std::string date;  // MM/DD/YY
  std::string time;  // HH:MM
  int minutes = 1;
  std::string initials;
  std::string objectives;   // 3 characters
  std::string evaluations;  // 3 characters
  std::string results;      // 3 characters
  std::string letter;       // 2 characters
  std::string follow_up = "-------";
  std::string memo_pages = "----";
  char call_type = 'O';
  std::string comment;
};
std::string BuildHistoryLine(const HistoryLineParts& p);

}  // namespace orv
