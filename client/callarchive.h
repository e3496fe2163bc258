#pragma once
// The call archive: every call the contact manager records, kept for good
// (the daily log is cleared each day, a client's history keeps its last
// ten calls). A record-manager file beside the client file, named as the
// client file with ".ARC"; every station appends to it as it logs a call
// (made by the first station that finds it missing, as the daily log is),
// and `orvautil archive-import` fills it from the history lines of an
// existing client file.
//
// Record, 170 bytes (1-based positions):
//    1  8  date, YYYYMMDD             58 30  client name
//    9  5  time, HH:MM                88 74  the call's history line
//   14 20  account key               162  1  "L" logged as it was made,
//   34  3  station initials                  "H" imported from a history
//   37  3  length in minutes (001)
//   40  3  objectives  43 3 evaluations  46 3 results
//   49  1  call type (I, O, L)
//   50  8  the call list it was called from (blank: a single or cold call)
//
// Key 0: date and time (duplicates), for a range of days. Key 1: account,
// date, time, initials, length, objectives, evaluations and results, no
// duplicates: one call is in the archive once, however often it is
// imported or logged (a call logged live is in the client's history too).

#include <optional>
#include <string>
#include <string_view>

#include "store/recordmanager.h"

namespace orv {

inline constexpr int kCallArchiveLength = 170;

struct ArchivedCall {
  std::string date;  // YYYYMMDD
  std::string time;  // HH:MM
  std::string account;
  std::string initials;
  int minutes = 0;
  std::string objectives;   // 3 characters
  std::string evaluations;  // 3 characters: Y met, P partly, N not
  std::string results;      // 3 characters
  char call_type = ' ';
  std::string list;  // call list name, "" when not from a list
  std::string client_name;
  std::string history_line;
  char source = 'L';  // 'L' logged, 'H' imported from a history
};

FileSpec CallArchiveSpec();

// The archive of the client file at `client_file_path`: its name with
// ".ARC" in place of its extension.
std::string CallArchivePath(const std::string& client_file_path);

std::string CallArchiveRecord(const ArchivedCall& call);
ArchivedCall ParseCallArchiveRecord(std::string_view record);

// The call of history line `line` of the client record `client_record`;
// nullopt when the line holds no valid date (an empty or damaged line).
std::optional<ArchivedCall> CallOfHistoryLine(std::string_view client_record, std::string_view line,
                                              std::string_view list, char source);

// Appends `call` to the archive at `path`, making the archive first when
// it is missing (once, however many stations find it missing together).
// kOk also when the very same call is there already; else the status.
int AppendCallArchive(RecordManager& rm, const std::string& path, const ArchivedCall& call);

struct ArchiveImport {
  int status = 0;  // kOk, or the status that stopped the import
  long long clients = 0;
  long long calls = 0;    // added to the archive
  long long present = 0;  // already there (logged, or imported before)
  long long damaged = 0;  // history lines without a valid date, left out
};

// Adds the calls of every client's history lines in the client file at
// `client_path` to the archive at `archive_path` (made when missing).
ArchiveImport ImportCallArchive(RecordManager& rm, const std::string& client_path,
                                const std::string& archive_path);

}  // namespace orv
