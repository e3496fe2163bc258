#pragma once
// The ASCII transfer of the client file: every record image as one text
// line (2482 characters, CR LF), written in physical order, and loaded back
// with the account keys repaired, the recall date checked and duplicates
// stored under a marked key and listed in DUPES.ASC. Loading runs in
// batches (store/batchwriter).

#include <functional>
#include <string>

#include "platform/clock.h"
#include "store/batchwriter.h"
#include "store/recordfile.h"

namespace orv {

struct TransferProgress {
  std::string name;     // client name of the record just done
  long long done = 0;   // records written or added so far
  long long total = 0;  // export: the record count; import: count at opening + added
};

struct TransferResult {
  int status = rm::kOk;      // the failing record-manager status, or 0
  bool text_opened = false;  // the text file was opened (an export: created)
  bool file_error = false;   // the text file could not be opened, read or written
  bool list_error = false;   // import: DUPES.ASC could not be written
  long long records = 0;     // records exported or added
  long long duplicates = 0;  // import: records stored under a "[D]-" key
};

using ProgressFn = std::function<void(const TransferProgress&)>;

// A transfer on a client file its caller has opened works through the
// caller's handle, and so through the routine the handle was given (a
// program that reports the statuses of its calls on its own screen gives
// its own). The routine may throw to leave the transfer: a load then still
// commits the records it has added (and lists their duplicates) and leaves
// the bulk-load setting; the file stays open for its caller.

// Writes every record of the client file `client_path` to `text_path`,
// replacing it.
TransferResult ExportAscii(RecordManager& rm, const std::string& client_path,
                           const std::string& text_path, const ProgressFn& progress);

// The same on a client file already open (read-only will do) holding
// `total` records, the count the progress reports. The step that meets the
// end of the file is the last call; the file stays open.
TransferResult ExportOpenFile(RecordFile& file, long long total, const std::string& text_path,
                              const ProgressFn& progress);

// Makes the replacement account keys of a load: the date and time now as
// YYMMDDHHMMSS and a sequence number within that second: two digits for the
// first hundred keys of the second (14 characters), then four characters:
// "0100" to "9999", then a capital letter and three digits or capitals. A
// key is at most 16 characters, so it fits behind "[D]-" in the account key,
// and more than a million keys fit in one second. Once a second's keys are
// used up, the keys go on with the next second.
//
// One generator never makes a key twice, whatever the clock does. Keys that
// the file holds already (made by an earlier load in the same second, by
// this station or another) are passed over through `taken`, which tells
// whether a key is in use; it is asked about each key before it is handed
// out, and, when the first key of a second is in use, a few times more to
// find where the used keys end.
class ReplacementKeys {
 public:
  using Taken = std::function<bool(const std::string& key)>;

  // Keys a second can hold.
  static constexpr long long kPerSecond = 10000LL + 26LL * 36 * 36 * 36;

  explicit ReplacementKeys(Clock& clock) : clock_(clock) {}
  std::string Next(const Taken& taken = {});

  // The key with sequence number `n` (below kPerSecond) in the second
  // `stamp` (YYMMDDHHMMSS).
  static std::string Make(const std::string& stamp, long long n);

 private:
  // The first sequence number from `next_` on whose key is not taken.
  long long FirstFree(const Taken& taken) const;

  Clock& clock_;
  int64_t second_ = -1;  // the second of the keys made last (seconds since 1970)
  std::string stamp_;    // that second as YYMMDDHHMMSS
  long long next_ = 0;   // the sequence number of the next key in that second
  bool sought_ = false;  // next_ lies past the keys the file held in that second
};

// Loads `text_path` into the client file `client_path`. Duplicates are
// appended to `dupes_path` (DUPES.ASC), the lines of each batch once the
// batch is in the file. Records added stay when a later record fails.
TransferResult ImportAscii(RecordManager& rm, const std::string& client_path,
                           const std::string& text_path, const std::string& dupes_path,
                           ReplacementKeys& keys, const ProgressFn& progress,
                           int records_per_transaction = kLoadBatch);

// The same into a client file already open for writing that held `at_open`
// records when it was opened (the progress counts from there). When the
// text file cannot be opened nothing is called and text_opened is false.
// The file stays open.
TransferResult ImportIntoOpenFile(RecordFile& file, long long at_open, const std::string& text_path,
                                  const std::string& dupes_path, ReplacementKeys& keys,
                                  const ProgressFn& progress,
                                  int records_per_transaction = kLoadBatch);

}  // namespace orv
