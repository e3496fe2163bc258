#pragma once
// Reading a record file the way the tests look at what a program stored:
// every record along one key from the first, with its key value.

#include <optional>
#include <string>
#include <vector>

#include "formats/text.h"
#include "store/recordfile.h"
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
  RecordFile file(manager);
  if (!file.Open(path, static_cast<OpenMode>(open_mode)).ok()) return std::nullopt;
  std::vector<StoredRecord> records;
  for (RecordStatus st = file.First(key_number); st.ok(); st = file.Next(key_number)) {
    records.push_back({std::string(file.key()), file.record().substr(0, record_length)});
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
