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

// The names of the fields: FIELDS.LST with the field number cut off the
// end of each line ("Client Name"); "Field N" for a field it does not name.
class ExchangeFieldNames {
 public:
  explicit ExchangeFieldNames(const std::optional<FieldsList>& list);
  std::string NameOf(int target) const;
  // The fields FIELDS.LST names, in its order (the default export columns).
  const std::vector<int>& Listed() const { return listed_; }
  // A target from a field number, a name (any case), "memo" or "skip".
  std::optional<int> Parse(std::string_view text) const;
  // The target a column header most likely means (exact names first, then
  // the usual words of spreadsheets and address books: "Company",
  // "Phone", "Zip", "City" ...); kSkipTarget when nothing fits.
  int Guess(std::string_view header) const;

 private:
  std::vector<std::string> names_;  // by field number, 0..95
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
// The map text for `header`, with the guessed field of every column.
std::string ColumnMapTemplate(const std::vector<std::string>& header,
                              const ExchangeFieldNames& names);

// One incoming client: the line it came from and its values (client
// text) by target; `refused` is set when it could not be read.
struct IncomingClient {
  int line = 0;
  std::vector<std::pair<int, std::string>> values;
  std::string refused;
};

// The checked changes of one incoming client, as the client file's edit
// copy takes them (the recall date in display form); or the reason it is
// refused.
struct CheckedClient {
  std::vector<std::pair<int, std::string>> fields;  // field number, value
  std::string refused;
  bool sets_history = false;
};
CheckedClient CheckIncoming(const IncomingClient& in, const ExchangeFieldNames& names);

enum class MatchBy { kAccount, kNameZip, kNone };

struct ImportOptions {
  MatchBy match = MatchBy::kAccount;
  bool dry_run = false;
  std::string journal_path;  // required unless dry_run
  // Rows per record-manager transaction; 1 writes each client on its own,
  // leaving the file open to the other stations between rows.
  int batch = 1000;
  // Called after a matched client has been read and before it is written
  // (and before each create), with the line.
  std::function<void(int line)> before_write;
  // The names the reasons give the fields; the numbers when not set.
  const ExchangeFieldNames* names = nullptr;
};

struct ImportOutcome {
  long long created = 0;
  long long updated = 0;
  long long unchanged = 0;
  std::vector<std::pair<int, std::string>> refused;  // line, reason
  std::vector<std::string> plan;                     // a dry run's lines: what would be done
  int status = rm::kOk;                              // of the call that stopped the import
  std::string stopped;                               // why it stopped early, "" when it did not
};

// Loads `clients` into the open client file `file`. Each client is checked
// first; a matching client gets only the given fields (through the client
// file's update with its merge when another station changed it), others
// are created. Every write is journalled before the next batch starts.
ImportOutcome ImportClients(RecordManager& rm, ClientFile& file,
                            const std::vector<IncomingClient>& clients,
                            const ImportOptions& options);
// The same with the clients read one at a time: `next` fills its argument
// and says false at the end, so a large file is never held whole.
ImportOutcome ImportClients(RecordManager& rm, ClientFile& file,
                            const std::function<bool(IncomingClient*)>& next,
                            const ImportOptions& options);

// The lines of an import report: the counts, then every refused row.
std::string ImportReport(const std::string& source, const ImportOutcome& outcome);

enum class DateStyle { kIso, kDisplay };

struct CsvExportOptions {
  std::vector<int> columns;  // targets; the header row names them
  ExchangeEncoding encoding = ExchangeEncoding::kUtf8;
  DateStyle dates = DateStyle::kIso;
  char delimiter = ',';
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
