#pragma once
// Clients exchanged with other tools: the names of the client fields as
// FIELDS.LST gives them, the column map of an import (which CSV column
// fills which field), the check of one incoming row against the record
// layout, the import itself (matching, create or update through the client
// file's own routine, dry run, journal for undo) and the CSV export.
//
// Client text is code page 437; the recall date is written in ISO form
// (YYYY-MM-DD through the century window) or in display form, and read in
// either. Values that do not fit a field are refused with a reason, never
// cut.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/clientfile.h"
#include "client/config.h"
#include "exchange/csvexchange.h"
#include "store/recordmanager.h"

namespace orv {

// Targets of a column beside the field numbers 1 to 95.
inline constexpr int kSkipTarget = 0;
// The sixteen memo lines as one text, lines separated by line breaks.
inline constexpr int kMemoTarget = 100;
// A person's first and last name, as address books keep them apart: the
// client name is made of them in the name field's "Last;First" form, or,
// when the row names a company for the client, Contact 1 ("First Last").
inline constexpr int kFirstNameTarget = 101;
inline constexpr int kLastNameTarget = 102;

// The names of the fields: FIELDS.LST with the field number cut off the
// end of each line ("Client Name"); "Field N" for a field it does not name.
// The custom fields 15 to 20 go by the labels the control file gives them
// ("Region") where it gives one that no other field has; their FIELDS.LST
// names ("Custom Field 1") are still understood.
class ExchangeFieldNames {
 public:
  explicit ExchangeFieldNames(const std::optional<FieldsList>& list,
                              const ControlFile* control = nullptr);
  std::string NameOf(int target) const;
  // The fields FIELDS.LST names, in its order (the default export columns).
  const std::vector<int>& Listed() const { return listed_; }
  // A target from a field number, a name or label (any case), "memo",
  // "first name", "last name" or "skip".
  std::optional<int> Parse(std::string_view text) const;
  // The target a column header most likely means (exact names first, then
  // the usual words of spreadsheets and address books: "Company",
  // "Phone", "Zip", "City" ...); kSkipTarget when nothing fits.
  int Guess(std::string_view header) const;
  // The same with how sure the guess is: 0 for a field's own name, higher
  // for the words other tools use and higher still for a second choice
  // ("Home City" after "Business City"), so that when two columns would
  // fill one field the surer guess gets it.
  std::pair<int, int> GuessWithRank(std::string_view header) const;

 private:
  std::optional<int> Named(std::string_view folded) const;
  std::vector<std::string> names_;   // by field number, 0..95
  std::vector<std::string> labels_;  // by field number, the custom fields' labels
  std::vector<int> listed_;
};

struct ColumnMapping {
  std::string column;  // the header text
  int target = kSkipTarget;
};

// A map file: lines "COLUMN = FIELD" (the last " = " splits), "#" starts
// a comment line. nullopt and `*error` (with the line number) on a line
// that is neither or names no field.
std::optional<std::vector<ColumnMapping>> ParseColumnMap(std::string_view text,
                                                         const ExchangeFieldNames& names,
                                                         std::string* error);
// The map text for `header`, with the guessed field of every column; no
// field is filled from two columns (the less sure guess takes the like
// field of the second address or the next telephone, or is skipped).
std::string ColumnMapTemplate(const std::vector<std::string>& header,
                              const ExchangeFieldNames& names);

// One incoming client: the line it came from and its values (client
// text) by target; `refused` is set when it could not be read, and
// `warnings` says what its reading changed (characters given their plain
// form).
struct IncomingClient {
  int line = 0;
  std::vector<std::pair<int, std::string>> values;
  std::string refused;
  std::vector<std::string> warnings;
};

// The checked changes of one incoming client, as the client file's edit
// copy takes them (the recall date in display form); or the reason it is
// refused. Reasons and warnings are UTF-8 text.
struct CheckedClient {
  std::vector<std::pair<int, std::string>> fields;  // field number, value
  std::string refused;
  std::vector<std::string> warnings;
  bool sets_history = false;
  // A state longer than the State field (a province, a county, a state
  // written out): the state field and the region, which goes whole on the
  // city or country line of its address.
  std::vector<std::pair<int, std::string>> regions;
  // The client name was given empty, and left out as no change.
  bool name_left_empty = false;
};
// Checks one incoming client against the record layout. A memo flows over
// the memo lines, wrapped at words (what does not fit is left out and
// named in a warning); a telephone number too long for its field loses
// the blanks and marks that only group its digits, with a warning; any
// other value that would be cut refuses the client, as does an empty
// client name. With `keep_empty` false an empty value is no change: it is
// left out (and an empty name refuses only a client to be created).
CheckedClient CheckIncoming(const IncomingClient& in, const ExchangeFieldNames& names,
                            bool keep_empty = true);

// kDuplicates: the duplicate finder's best match scoring at least
// ImportOptions::duplicate_score (ImportOptions::find_duplicate).
enum class MatchBy { kAccount, kNameZip, kNone, kDuplicates };

// A client of the file that an incoming one may be, as the duplicate
// finder says.
struct PossibleDuplicate {
  std::string account;
  int score = 0;
  std::string reasons;  // "same phone +12125550123; same company \"acme\""
};

// Rows per transaction of an import unless told otherwise: a batch of a
// few tenths of a second on SQLite, whose commits then write each page of
// the eight indexes a few times instead of once every thousand rows.
inline constexpr int kImportBatch = 5000;

struct ImportOptions {
  MatchBy match = MatchBy::kAccount;
  bool dry_run = false;
  // An empty value empties the field it is mapped to; without it an empty
  // value leaves the field as it is.
  bool clear_empty = false;
  std::string journal_path;  // required unless dry_run
  // Rows per record-manager transaction; 1 writes each client on its own,
  // leaving the file open to the other stations between rows.
  int batch = kImportBatch;
  // Called after a matched client has been read and before it is written
  // (and before each create), with the line.
  std::function<void(int line)> before_write;
  // The names the reasons give the fields; the numbers when not set.
  const ExchangeFieldNames* names = nullptr;
  // The duplicate finder, set by a caller that has one: the best match of
  // an incoming client (its record image as it would be stored) among
  // the clients of the file, nullopt for none. Every client the import
  // would create is reported with its match; with MatchBy::kDuplicates a
  // match scoring at least `duplicate_score` is updated instead.
  std::function<std::optional<PossibleDuplicate>(std::string_view record)> find_duplicate;
  // Told of every client the import creates (in a dry run: would create),
  // so that the finder compares later rows with it too.
  std::function<void(std::string_view record)> created;
  int duplicate_score = 80;
};

// The texts are UTF-8.
struct ImportOutcome {
  long long created = 0;
  long long updated = 0;
  long long unchanged = 0;
  std::vector<std::pair<int, std::string>> refused;   // line, reason
  std::vector<std::pair<int, std::string>> warnings;  // line, what was changed to fit
  std::vector<std::string> plan;                      // a dry run's lines: what would be done
  // Rows matched with a client by the duplicate finder, and rows created
  // although the finder thinks them a client of the file: line, what it said.
  std::vector<std::pair<int, std::string>> duplicates;
  int status = rm::kOk;  // of the call that stopped the import
  std::string stopped;   // why it stopped early, "" when it did not
};

// Loads `clients` into the open client file `file`. Each client is checked
// first; a matching client gets only the given fields (through the client
// file's update with its merge when another station changed it), others
// are created. The journal entries of every batch are on disk before the
// batch is committed.
ImportOutcome ImportClients(RecordManager& rm, ClientFile& file,
                            const std::vector<IncomingClient>& clients,
                            const ImportOptions& options);
// The same with the clients read one at a time: `next` fills its argument
// and says false at the end, so a large file is never held whole.
ImportOutcome ImportClients(RecordManager& rm, ClientFile& file,
                            const std::function<bool(IncomingClient*)>& next,
                            const ImportOptions& options);

// The lines of an import report (UTF-8, CR LF): the counts, then every
// refused row, then every warning.
std::string ImportReport(const std::string& source, const ImportOutcome& outcome);

enum class DateStyle { kIso, kDisplay };

struct CsvExportOptions {
  std::vector<int> columns;  // targets; the header row names them
  ExchangeEncoding encoding = ExchangeEncoding::kUtf8;
  DateStyle dates = DateStyle::kIso;
  char delimiter = ',';
  // Values are written in the form spreadsheets take as text
  // (SpreadsheetSafeCell); true writes them as they are, for tools that are
  // not spreadsheets.
  bool plain_cells = false;
};

// The value of `target` of one record image as an exchanged file carries
// it (client text; the recall date per `dates`; the memo's lines joined).
std::string ExchangeValue(std::string_view record, int target, DateStyle dates);

struct ExportOutcome {
  long long records = 0;
  int status = rm::kOk;
  bool write_error = false;
  bool lossy = false;  // a character the chosen set lacks was written as "?"
};

// Writes every client of the client file at `path`, in account order.
ExportOutcome ExportCsv(RecordManager& rm, const std::string& path, const std::string& out,
                        const ExchangeFieldNames& names, const CsvExportOptions& options);

// Calls `each` for every record image of the file at `path` in account
// order; the status that ended the walk (kEndOfFile when all were seen).
int ForEachClient(RecordManager& rm, const std::string& path,
                  const std::function<bool(const std::string& record)>& each);

}  // namespace orv
