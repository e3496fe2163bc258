#pragma once
// The client file as a print-out reads it: opened with its record count,
// then walked record by record along one key, with the print-out's own
// step (its line, its progress, its halt check) after every record. The
// system menu's print-outs (client list, summary of contacts, mailing
// labels) are written against this interface, so that they run the same
// over the program's client-file routine and over a file opened directly
// (benchmarks).

#include <chrono>
#include <functional>
#include <string>

#include "store/recordfile.h"

namespace orv {

class ReportClients {
 public:
  virtual ~ReportClients() = default;
  // Opens the current client file and takes its record count; false when
  // that failed (already reported).
  virtual bool Open() = 0;
  // The record count taken at opening.
  virtual long long Count() const = 0;
  // The file Open opened. Its reads return the record-manager status (a
  // failure has been reported by the program's routine); its record
  // buffer keeps the record read last (2482 bytes).
  virtual RecordFile& file() = 0;
  // Closes the file; harmless when it is not open.
  virtual void Close() = 0;
};

// How a walk over the clients ended.
enum class WalkEnd {
  kEmpty,      // the first read met the end of the file: no records
  kFailed,     // the first read failed otherwise (reported)
  kEndOfFile,  // records were read up to the end of the file
  kHalted,     // `each` asked to stop (the user halted the print-out)
};

// Reads the first record along `key` (0 to 7), then the next ones, calling
// `each` with every record read and its running number (1 for the first),
// until a read fails or `each` returns false. A later read that fails
// otherwise than with the end of the file (reported by the routine) also
// ends the walk as kEndOfFile: printing the same record buffer again would
// never end on a failure that stays.
WalkEnd WalkClients(ReportClients& clients, int key,
                    const std::function<bool(const std::string& record, long long n)>& each);

// When a print-out's progress line ("Printing Record #: n of total") is
// written again: for the first record, for the last one of the count, and
// in between at most every kProgressEveryMs, so that a million records do
// not write the screen a million times.
inline constexpr int kProgressEveryMs = 100;
class ProgressPace {
 public:
  bool Due(long long n, long long total);

 private:
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace orv
