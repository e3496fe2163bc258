#pragma once
// The history archive: the call lines a client keeps beyond the ten of
// its record (fields 55 to 64), as a merge of two clients leaves them.
// A record file beside the client file (its name with ".HLA"), made once
// by the first station that needs it, on both stores; one record per line,
// keyed by account key and the line's date and time, so that a client's
// lines are one stretch of the key in date order.

#include <string>
#include <string_view>
#include <vector>

#include "store/recordfile.h"
#include "store/recordmanager.h"

namespace orv {

inline constexpr int kHistoryArchiveLength = 110;

// The archive of the client file `client_path`: its name with ".HLA".
std::string HistoryArchivePath(const std::string& client_path);
FileSpec HistoryArchiveSpec();

// "202703051402": the date and time of a call line (MM/DD/YY at 1, HH:MM
// at 11) in an order that sorts, the year through the century window;
// twelve zeros for a line without a valid date, which sorts first.
std::string CallLineOrder(std::string_view line);

// `lines` in date order, oldest first; lines of the same minute keep the
// order they had.
std::vector<std::string> InDateOrder(std::vector<std::string> lines);

class HistoryArchive {
 public:
  HistoryArchive(RecordManager& rm, std::string path) : path_(std::move(path)), file_(rm) {}
  // Opens the archive, making it when it is missing.
  int Open();
  void Close() {
    if (file_.IsOpen()) file_.Close();
  }
  // Adds `lines` (74 characters each, blanks at the end removed or not)
  // to the client `account`.
  int Append(std::string_view account, const std::vector<std::string>& lines);
  // The archived lines of `account`, oldest first, blanks at the ends
  // removed. kOk also for none and when the archive is not there.
  int Lines(std::string_view account, std::vector<std::string>* out);
  // Takes one archived line of `account` off for each of `lines`.
  int Remove(std::string_view account, const std::vector<std::string>& lines);
  // Gives every archived line of `from` to `to`; the lines moved go to
  // `moved`.
  int Move(std::string_view from, std::string_view to, std::vector<std::string>* moved);

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  RecordFile file_;
};

}  // namespace orv
