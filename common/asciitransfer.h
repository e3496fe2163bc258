#pragma once
// The ASCII transfer of the client file: every record image as one text
// line (2482 characters, CR LF), written in physical order, and loaded back
// with the account keys repaired, the recall date checked and duplicates
// stored under a marked key and listed in DUPES.ASC. Loading runs inside
// record-manager transactions.

#include <functional>
#include <string>

#include "common/recordmanager.h"
#include "platform/clock.h"

namespace orv {

struct TransferProgress {
  std::string name;     // client name of the record just done
  long long done = 0;   // records written or added so far
  long long total = 0;  // export: the record count; import: count at opening + added
};

struct TransferResult {
  int status = rm::kOk;      // the failing record-manager status, or 0
  bool file_error = false;   // the text file could not be opened or written
  long long records = 0;     // records exported or added
  long long duplicates = 0;  // import: records stored under a "[D]-" key
};

using ProgressFn = std::function<void(const TransferProgress&)>;

// Writes every record of the client file `client_path` to `text_path`,
// replacing it.
TransferResult ExportAscii(RecordManager& rm, const std::string& client_path,
                           const std::string& text_path, const ProgressFn& progress);

// Makes the 14-character replacement keys of a load: the date and time now
// and a two-digit counter that wraps from 99 to 00. More than a hundred keys
// in one second would repeat, so from the hundred-and-first on in the same
// second two more digits count the hundreds (16 characters, which still
// fit behind "[D]-" in the account key).
class ReplacementKeys {
 public:
  explicit ReplacementKeys(Clock& clock) : clock_(clock) {}
  std::string Next();

 private:
  Clock& clock_;
  int counter_ = 0;
  std::string second_;  // the timestamp of the keys made last
  int in_second_ = 0;   // keys made with that timestamp
};

// Loads `text_path` into the client file `client_path`. Duplicates are
// appended to `dupes_path` (DUPES.ASC). Records added stay when a later
// record fails.
TransferResult ImportAscii(RecordManager& rm, const std::string& client_path,
                           const std::string& text_path, const std::string& dupes_path,
                           ReplacementKeys& keys, const ProgressFn& progress,
                           int records_per_transaction = 2000);

}  // namespace orv
