#pragma once
// The change history of every client: who changed it, when, through what,
// and each field's value before and after. It is a record file beside the
// client file (the client file's name with ".HST"), one record per field
// of a change, keyed by account key and time, so a client's changes are
// one stretch of the key in the order they were written. Every store of a
// client passes through the client file (client/clientfile), which writes
// the history; an import's undo writes it beside its own writes.
//
// An added client's change holds every field it was given, a deleted
// client's change every field it had: its last image, from which it can be
// made again.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "client/clientrecord.h"
#include "platform/clock.h"
#include "store/recordfile.h"
#include "store/recordmanager.h"

namespace orv {

// Where a change came from.
namespace change_source {
inline constexpr std::string_view kScreen = "screen";
inline constexpr std::string_view kGlobalChange = "global change";
inline constexpr std::string_view kCallList = "call list";
inline constexpr std::string_view kImport = "import";
inline constexpr std::string_view kImportUndo = "import undo";
inline constexpr std::string_view kSet = "orvautil set";
inline constexpr std::string_view kUndo = "undo";
inline constexpr std::string_view kMerge = "merge";
inline constexpr std::string_view kMergeUndo = "merge undo";
}  // namespace change_source

// The history file of the client file `client_path`: its name with ".HST".
std::string ClientHistoryPath(const std::string& client_path);

inline constexpr int kHistoryRecordLength = 212;
inline constexpr int kHistorySourceWidth = 14;
// The history file's definition: 212-byte records, key 0 the account key
// (20) and the time (12), with duplicates, which keep the order written.
FileSpec ClientHistorySpec();

enum class ChangeKind : char { kAdded = 'A', kChanged = 'C', kDeleted = 'D' };

// One field of a change; values as stored, trailing blanks removed.
struct HistoryField {
  int field = 0;
  std::string before, after;
};

// One stored change of one client.
struct ClientChange {
  std::string account;  // the account key
  std::string time;     // YYMMDDHHMMSS
  std::string tag;      // tells changes of the same second apart
  ChangeKind kind = ChangeKind::kChanged;
  std::string initials;
  std::string source;
  std::vector<HistoryField> fields;  // in field order
};

// The stored fields whose values differ between two record images (an
// empty image stands for none: the before of an added client, the after
// of a deleted one). Field 91, the scratch of a search, is never counted.
std::vector<HistoryField> FieldDifferences(std::string_view before, std::string_view after);

// The 12-digit YYMMDDHHMMSS of `t`, as a change's time.
std::string HistoryTimestamp(const DateTime& t);
// "03/05/27 14:02:11" for "270305140211".
std::string ChangeTimeText(std::string_view time);

// "2 01/02/27 09:30:00 JD screen: changed": change `number` of a list.
std::string ChangeHeading(const ClientChange& change, int number);
// "14 Type: \"Dealer\" -> \"Lead\"" (the name only when not empty).
std::string FieldChangeText(const HistoryField& field, std::string_view name = {});

// The lines `orvautil history` prints for the changes, newest first and
// numbered from the oldest (the newest has the highest number), then one line per field: its number
// (and its name by `name_of`, when given), what it held and what it holds.
std::vector<std::string> ChangeLines(const std::vector<ClientChange>& changes,
                                     const std::function<std::string(int)>& name_of = {});

class ClientHistory {
 public:
  // `initials` are the station's; `timestamp` gives the 12-digit
  // YYMMDDHHMMSS of the moment.
  ClientHistory(RecordManager& rm, std::string path, std::string initials,
                std::function<std::string()> timestamp);
  ~ClientHistory();
  ClientHistory(const ClientHistory&) = delete;
  ClientHistory& operator=(const ClientHistory&) = delete;

  // Opens the file, making it when it is missing. Called before any
  // record-manager transaction, so that the history's writes join the
  // transaction of the client's (an import's batch, a held retry); Record
  // opens it itself otherwise. Returns the status.
  int Open();
  void Close();

  // Appends the change from `before` to `after` (client record images;
  // empty for none) with `source`. Nothing is written when no field
  // differs. The records of one change go in together: in the caller's
  // transaction, or in one of their own. Returns the status.
  int Record(std::string_view before, std::string_view after, std::string_view source);

  // The changes of the client with account key `account`, newest first.
  // A client whose account key was changed (field 95) has, before that
  // change, the changes filed under its old key, followed down the chain
  // of keys it had. Returns the status (kOk also for a client without
  // changes, and when there is no history file yet).
  int Read(std::string_view account, std::vector<ClientChange>* out);
  // The last `most` deletions of the whole file (each with the deleted
  // client's last image), newest first: a walk through every record, in
  // the order written. Returns the status.
  int ReadDeletions(size_t most, std::vector<ClientChange>* out);

  const std::string& path() const { return path_; }
  const std::string& initials() const { return initials_; }

 private:
  // The changes filed under `account` alone, oldest first.
  int ReadStretch(std::string_view account, std::vector<ClientChange>* out);

  RecordManager& rm_;
  std::string path_;
  std::string initials_;
  std::function<std::string()> timestamp_;
  RecordFile file_;
};

}  // namespace orv
