#pragma once
// Reading a record file the way the tests look at what a program stored:
// every record along one key from the first, with its key value.

#include <optional>
#include <string>
#include <vector>

#include "formats/text.h"
#include "store/recordmanager.h"

namespace orv::testing {

struct StoredRecord {
  std::string key;   // the key value, as long as the key is
  std::string data;  // the record as read
};

// The records of `path` (as the record manager opens it: a path, or a
// name on the server `options` names) in the order of key `key_number`;
// nullopt when the file cannot be opened.
inline std::optional<std::vector<StoredRecord>> ReadAlongKey(const RecordManager::Options& options,
                                                             const std::string& path,
                                                             uint16_t record_length,
                                                             int key_number = 0,
                                                             int open_mode = rm::kOpenNormal) {
  RecordManager manager(options);
  PositionBlock block;
  std::string data(record_length, ' '), key = path + '\0';
  uint16_t length = 0;
  if (manager.Call(rm::kOpen, block, data, length, key, open_mode) != rm::kOk) return std::nullopt;
  const size_t key_length = static_cast<size_t>(
      manager.Definition(block)->keys[static_cast<size_t>(key_number)].Length());
  std::vector<StoredRecord> records;
  key.assign(128, ' ');
  for (int op = rm::kGetFirst;; op = rm::kGetNext) {
    length = record_length;
    if (manager.Call(op, block, data, length, key, key_number) != rm::kOk) break;
    records.push_back({key.substr(0, key_length), data.substr(0, length)});
  }
  return records;
}

// The account keys of the calls of a daily log read by ReadAlongKey, each
// followed by ","; "missing" when the log could not be opened.
inline std::string LoggedAccounts(const std::optional<std::vector<StoredRecord>>& log) {
  if (!log) return "missing";
  std::string out;
  for (const StoredRecord& r : *log) out += TrimRight(r.data.substr(125, 20)) + ",";
  return out;
}

}  // namespace orv::testing
