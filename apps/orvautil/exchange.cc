// Exchange with other tools: export-csv, import-csv, export-vcard,
// import-vcard and undo.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/orvautil/command.h"
#include "apps/orvautil/families.h"
#include "apps/orvautil/shared.h"
#include "calling/callingsettings.h"
#include "calling/duplicates.h"
#include "client/clientfile.h"
#include "client/config.h"
#include "client/installation.h"
#include "contact/logs.h"
#include "exchange/clientexchange.h"
#include "exchange/csvexchange.h"
#include "exchange/importjournal.h"
#include "exchange/vcard.h"
#include "formats/errors.h"
#include "formats/text.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/devices.h"
#include "platform/files.h"
#include "store/recordmanager.h"

namespace orv::util {
namespace {

// Cuts at each comma without trimming. The list starts with one empty string, so the result is
// never empty: "3,,7" gives "3", "" and "7", and an empty text gives one empty item. Empty items
// are kept for the caller's parser to judge.
std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> out(1);
  for (char c : text) {
    if (c == ',') {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

// The field names: FIELDS.LST of the current directory, else the
// installation's; the custom fields by the labels of the control file of
// the data directory that is the current directory, when there is one.
ExchangeFieldNames FieldNames() {
  std::optional<ControlFile> control;
  if (FileExists(std::string(kControlFileName))) {
    control = ControlFile::Load(std::string(kControlFileName), ControlFile::Reading::kWhole);
  }
  // Null both when there is no control file and when the one there does not load, so a bad control
  // file is no error: the names are then made without labels. The pointer leads into control,
  // which has to stay alive while it is used.
  const ControlFile* labels = control ? &*control : nullptr;
  for (const std::string& path :
       {std::string(kFieldsListName), InstallationFolder() + std::string(kFieldsListName)}) {
    if (FileExists(path)) {
      // A list that exists but does not load is passed over, so the next path still gets its turn.
      if (auto list = FieldsList::Load(path)) return ExchangeFieldNames(list, labels);
    }
  }
  // With no list loaded the names are still built, so callers have no failure to check for.
  return ExchangeFieldNames(std::nullopt, labels);
}

// Without the option *encoding keeps what the caller put there, which makes the caller's starting
// value the default. False is returned with *error set and *encoding untouched.
bool EncodingOption(const Arguments& args, ExchangeEncoding* encoding, std::string* error) {
  auto it = args.options.find("--encoding");
  if (it == args.options.end()) return true;
  const auto e = ParseExchangeEncoding(it->second);
  if (!e) {
    *error = "--encoding takes utf-8, cp1252 or cp437";
    return false;
  }
  *encoding = *e;
  return true;
}

// Follows the same contract as EncodingOption. The size is counted in bytes, so ";" is taken,
// while "||" and a UTF-8 character of several bytes are refused. The quote and the two line end
// characters are refused because CSV gives them a meaning of their own.
bool DelimiterOption(const Arguments& args, char* delimiter, std::string* error) {
  auto it = args.options.find("--delimiter");
  if (it == args.options.end()) return true;
  const std::string& d = it->second;
  if (d == "tab" || d == "\\t") {
    *delimiter = '\t';
  } else if (d.size() == 1 && d[0] != '"' && d[0] != '\r' && d[0] != '\n') {
    *delimiter = d[0];
  } else {
    *error = "--delimiter takes one character (or tab)";
    return false;
  }
  return true;
}

// Checks the options before ExportCsv runs, so a bad value ends the command before the client file
// is read or the output written.
int CmdExportCsv(const Arguments& args) {
  const ExchangeFieldNames names = FieldNames();
  CsvExportOptions options;
  std::string error;
  if (!EncodingOption(args, &options.encoding, &error)) return Fail(error);
  if (!DelimiterOption(args, &options.delimiter, &error)) return Fail(error);
  if (auto it = args.options.find("--dates"); it != args.options.end()) {
    // The value iso is accepted without an assignment; it leaves the date style that
    // CsvExportOptions starts with.
    if (it->second == "display") {
      options.dates = DateStyle::kDisplay;
    } else if (it->second != "iso") {
      return BadValue("--dates takes iso or display");
    }
  }
  if (auto it = args.options.find("--fields"); it != args.options.end()) {
    for (const std::string& item : SplitList(it->second)) {
      // Parse also knows targets that make sense only for an import: skip, first name and last
      // name. They name no single field to write, so they are refused like an unknown name, and
      // one bad item refuses the whole list.
      const auto target = names.Parse(item);
      if (!target || *target == kSkipTarget || *target == kFirstNameTarget ||
          *target == kLastNameTarget) {
        return Fail("no client field \"" + item + "\"");
      }
      // Columns come out in the order of the list, and a field named twice is put in twice.
      options.columns.push_back(*target);
    }
  } else {
    options.columns = names.Listed();
  }
  options.plain_cells = args.options.contains("--plain-cells");
  RecordManager rm(Options());
  const ExportOutcome r = ExportCsv(rm, args.positional[0], args.positional[1], names, options);
  if (r.status != rm::kOk) {
    return Fail("cannot read " + args.positional[0] + ": " + StatusText(r.status));
  }
  if (r.write_error) return CannotWrite(args.positional[1]);
  std::printf("%lld clients exported\n", r.records);
  // Lost characters are a warning and not a failure: the exit status stays 0, and the text goes to
  // standard error, apart from the count on standard output.
  if (r.lossy) {
    std::fprintf(stderr,
                 "orvautil: some characters have no place in the chosen character set and "
                 "were written as \"?\"\n");
  }
  return 0;
}

// The rows of the CSV file `path`, read piece by piece as UTF-8 (or code
// page 437) text; nullopt and `*error` when it cannot be read or is not
// text of the chosen set.
struct CsvSource {
  // Declared before rows because the reader in rows calls back into file. Members are destroyed in
  // reverse order, so the reader goes first.
  ExchangeFileReader file;
  std::optional<CsvReader> rows;
};
std::unique_ptr<CsvSource> OpenCsv(const std::string& path, ExchangeEncoding* encoding,
                                   char delimiter, std::string* error) {
  // The callback below keeps a reference to source->file, so the struct must not move. On the heap
  // its address stays the same while ownership passes to the caller.
  auto source = std::make_unique<CsvSource>();
  // The encoding goes in by pointer, so the caller has to use its variable as it stands after this
  // call when it converts cells later.
  if (!source->file.Open(path, encoding)) {
    *error = source->file.error();
    return nullptr;
  }
  ExchangeFileReader& file = source->file;
  source->rows.emplace([&file](std::string* text) { return file.Read(text); }, delimiter);
  return source;
}

// A header cell as the map file (UTF-8) names it.
std::string HeaderText(const std::string& cell, ExchangeEncoding encoding) {
  const std::string value = SpreadsheetCellValue(cell);
  // Only code page 437 needs converting: text of the other sets comes out of the file reader as
  // UTF-8.
  return encoding == ExchangeEncoding::kCp437 ? Cp437ToUtf8(value) : value;
}

// The change log beside the client file: its name with ".CHG".
std::string ChangeLogPath(const std::string& client_path) {
  std::filesystem::path p(client_path);
  // Replaces the last extension or adds one where there is none: "data/CLIENTS.BTR" gives
  // "data/CLIENTS.CHG", and "data/CLIENTS" gives the same.
  p.replace_extension(".CHG");
  return p.string();
}

// "FOLDER/IMPORT-YYMMDDHHMMSS" for an import into the client file at
// `client_path` at `stamp`, the folder that of the client file (none for
// a file on the server, whose name is no folder of this station), with
// "_2", "_3" ... added while a journal or report of that name is there.
std::string ImportFileStem(const std::string& client_path, const std::string& stamp) {
  std::string folder;
  // The slash is kept in the folder: "data/CLIENTS.BTR" gives "data/", to which the name is simply
  // added. A path without a slash leaves the folder empty, which means the current directory.
  if (Options().database.empty() && client_path.find('/') != std::string::npos) {
    folder = client_path.substr(0, client_path.rfind('/') + 1);
  }
  const std::string base = folder + "IMPORT-" + stamp;
  std::string stem = base;
  // Both names are tested because journal and report share one stem. A dry run can leave a report
  // without a journal, and an import in the same second must not write over that report.
  for (int i = 2; FileExists(stem + ".JNL") || FileExists(stem + ".RPT"); ++i) {
    stem = base + "_" + std::to_string(i);  // after the first in name order
  }
  return stem;
}

// The score from which --match duplicates takes the finder's match for
// the client a row means.
constexpr int kDuplicateMatchScore = 80;

// Loads `clients` into the client file and writes the report (UTF-8);
// the options --match, --batch, --dry-run, --clear-empty, --report and
// --journal.
int RunImport(const std::string& client_path, const std::string& source,
              const std::function<bool(IncomingClient*)>& next, const Arguments& args) {
  MatchBy match = MatchBy::kAccount;
  // An absent option reads as an empty string and keeps kAccount, as the word "account" does. Any
  // other unknown word is refused before a file is opened.
  if (const std::string m = args.Option("--match"); m == "name-zip") {
    match = MatchBy::kNameZip;
  } else if (m == "none") {
    match = MatchBy::kNone;
  } else if (m == "duplicates") {
    match = MatchBy::kDuplicates;
  } else if (!m.empty() && m != "account") {
    return BadValue("--match takes account, name-zip, duplicates or none");
  }
  int batch = kImportBatch;
  if (const std::string b = args.Option("--batch"); !b.empty()) {
    // The range is tested on the wide number before it is narrowed to int. A 0 is refused here as
    // well, since a transaction needs at least one client.
    const auto n = ParseCount(b);
    if (!n || *n < 1 || *n > 100000) return BadValue("--batch takes a number from 1 to 100000");
    batch = static_cast<int>(*n);
  }
  const ExchangeFieldNames names = FieldNames();
  const bool dry_run = !args.Option("--dry-run").empty();
  RecordManager rm(Options());
  ConsoleUi ui;
  auto clock = MakeClockFromEnvironment();
  std::string initials = "IMP";
  // The call gets a pointer to the initials and may change them, even to an empty text, which is
  // why the history and the logs fall back to "IMP" once more.
  ClientFileSettings settings = DataDirectorySettings(client_path, &initials);
  settings.read_only = dry_run;
  ClientFile file(rm, ui, *clock, settings);
  // History and logs take their time from the client file, so their entries and the file's own
  // stamps come from one clock. The callbacks hold file by reference and may be called only while
  // it exists.
  ClientHistory history(rm, ClientHistoryPath(client_path), initials.empty() ? "IMP" : initials,
                        [&file] { return file.Timestamp(); });
  AccessLogs logs(initials.empty() ? "IMP" : initials, "TRANS.LOG", ChangeLogPath(client_path),
                  [&file] { return file.Timestamp(); });
  // A dry run opens the file read-only and also attaches neither log nor history, so no change is
  // recorded that was never made.
  if (!dry_run) {
    logs.Start({.change_log = true});
    file.SetLog(&logs);
    file.SetHistory(&history);
  }
  ImportOptions options;
  options.match = match;
  options.dry_run = dry_run;
  options.clear_empty = !args.Option("--clear-empty").empty();
  options.batch = batch;
  // The options keep a pointer to names and, further down, callbacks that refer to finder. Both
  // have to outlive the call of ImportClients.
  options.names = &names;
  // The journal and the report go beside the client file by default, named
  // by the time of the import so that a folder lists them in order; two
  // imports within one second get names of their own.
  std::string stem = ImportFileStem(client_path, file.Timestamp());
  // A journal path given by the user is passed on as it is. A dry run without one leaves the path
  // empty.
  options.journal_path = args.Option("--journal");
  if (options.journal_path.empty() && !dry_run) options.journal_path = stem + ".JNL";
  // The duplicate finder knows every client of the file, and every client
  // the import adds as it goes.
  std::vector<std::string> problems;
  calling::DuplicateFinder finder(
      calling::CallingSettings::Load(calling::CallingPaths::Beside(client_path).settings, &problems)
          .default_region);
  // A client file that does not exist yet leaves the finder empty without an error; file.Open
  // below decides whether the import can go on. The finder is filled before the import starts, so
  // the first row can already be compared with the clients on file.
  if (RecordFileExists(rm, client_path)) calling::AddClientsOfFile(rm, client_path, &finder);
  // Set whatever --match says, because possible duplicates are reported in the other modes too.
  // Only the first pair is passed on, so the order in which MatchesOf lists its pairs decides
  // which client is offered.
  options.find_duplicate = [&finder](std::string_view record) -> std::optional<PossibleDuplicate> {
    const auto pairs = finder.MatchesOf(record);
    if (pairs.empty()) return std::nullopt;
    return PossibleDuplicate{pairs.front().first, pairs.front().score,
                             calling::ReasonsText(pairs.front())};
  };
  // Lets later rows match clients created by earlier ones: when row 2 adds a client and row 9
  // describes the same one, row 9 can be reported or matched.
  options.created = [&finder](std::string_view record) { finder.Add(record); };
  // The help text in kMatchHelp writes this score out as 80, so the two have to be changed
  // together.
  options.duplicate_score = kDuplicateMatchScore;
  ImportOutcome r;
  // Opening, importing and closing share one try block. Either exception leaves the function at
  // once, so neither the counts nor the report are written after it.
  try {
    const int st = file.Open();
    if (st != rm::kOk) return Fail("cannot open " + client_path + ": " + StatusText(rm, st));
    // Comes after a successful Open and is left out of a dry run, like the log and the history
    // above.
    if (!dry_run) KeepSideRecords(file, rm, client_path);
    r = ImportClients(rm, file, next, options);
    file.Close();
  } catch (const ProgramEnd&) {
    return 1;
  } catch (const RunError& e) {
    // A log beside the client file that cannot be written (its folder is
    // missing on this station): the batch being written was dropped.
    return Fail(std::string(e.what()) + "; the import stopped there");
  }
  for (const std::string& line : r.plan) PrintForUser(line + "\n");
  const std::string report_path =
      args.Option("--report").empty() ? stem + ".RPT" : args.Option("--report");
  const std::string report = ImportReport(source, r);
  // Written even when the import ended with a bad status. A failed write is only remembered at
  // this point, so that the counts and the undo line still reach the user, whose clients may have
  // been changed already.
  const bool report_ok = WriteFileBytes(
      report_path, std::span(reinterpret_cast<const uint8_t*>(report.data()), report.size()));
  std::printf("%s%lld created, %lld updated, %lld unchanged, %zu refused\n",
              dry_run ? "Dry run, nothing changed: " : "", r.created, r.updated, r.unchanged,
              r.refused.size());
  if (!r.refused.empty()) std::printf("Refused rows are listed in %s\n", report_path.c_str());
  if (!r.warnings.empty()) {
    std::printf("%zu changes made to fit the client file are listed in %s\n", r.warnings.size(),
                report_path.c_str());
  }
  if (!r.duplicates.empty()) {
    std::printf("%zu possible duplicates are listed in %s\n", r.duplicates.size(),
                report_path.c_str());
  }
  // Stands before the report check, so a report that cannot be written does not hide how to undo
  // the import. A dry run has nothing to undo and gets no such line.
  if (!dry_run && r.status == rm::kOk) {
    std::printf("Undo with: orvautil undo %s\n", options.journal_path.c_str());
  }
  if (!report_ok) {
    return Fail("the report could not be written to " + report_path + ": " + LastWriteError());
  }
  if (r.status != rm::kOk) return Fail(r.stopped + ": " + StatusText(r.status));
  // Refused rows do not make the import a failure, but they get an exit status of their own, so a
  // script can tell a full load from a partial one.
  return r.refused.empty() ? kExitDone : kExitRefusals;
}

// Which column of a CSV file fills which client field.
using ColumnTargets = std::vector<std::pair<size_t, int>>;

// import-csv --template: a column map for the header row of `in`, to the
// file `out` (which must not be there yet) or, when `out` is empty, to
// standard output.
int WriteColumnMapTemplate(const std::string& in, const std::string& out, ExchangeEncoding encoding,
                           char delimiter, const ExchangeFieldNames& names) {
  std::string error;
  const auto csv = OpenCsv(in, &encoding, delimiter, &error);
  if (!csv) return Fail(error);
  const auto first = csv->rows->Next();
  // Next gives nothing both for a file without rows and for a read that failed. The error text of
  // the file reader tells the two apart.
  if (!first)
    return Fail(csv->file.error().empty() ? in + " holds no header row" : csv->file.error());
  std::vector<std::string> header;
  for (const std::string& column : first->fields) {
    // Uses the same conversion as MapColumns, so that a name written into the template is found
    // again when the map is used on the same file.
    header.push_back(HeaderText(column, encoding));
  }
  const std::string map = ColumnMapTemplate(header, names);
  if (out.empty()) {
    PrintForUser(map);
    return 0;
  }
  // Without this test a second run with --template would write over a map that was edited after
  // the first.
  if (FileExists(out)) return Fail(out + " exists already; not replaced");
  if (!WriteFileBytes(out, std::span(reinterpret_cast<const uint8_t*>(map.data()), map.size()))) {
    return CannotWrite(out);
  }
  std::printf("column map written to %s\n", out.c_str());
  return 0;
}

// The column map of the file `path`; nullopt after a message.
std::optional<std::vector<ColumnMapping>> ReadColumnMap(const std::string& path,
                                                        const ExchangeFieldNames& names) {
  const auto bytes = ReadFileBytes(path);
  if (!bytes) {
    Fail("cannot read the map " + path);
    return std::nullopt;
  }
  std::string error;
  auto map = ParseColumnMap(
      std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), names, &error);
  // The message is printed here, so the caller ends with status 1 and adds none of its own.
  if (!map) Fail(error);
  return map;
}

// Which column of `header` fills which target: every map line must name a
// column of `source`, and no target is filled twice; nullopt after a
// message.
std::optional<ColumnTargets> MapColumns(const std::vector<ColumnMapping>& map,
                                        const std::vector<std::string>& header,
                                        ExchangeEncoding encoding, const ExchangeFieldNames& names,
                                        const std::string& source) {
  ColumnTargets columns;
  std::set<int> targets;
  for (const ColumnMapping& m : map) {
    // Skipped before the lookup, so a skip line may name a column the file lacks, and several skip
    // lines do not count as filling one target twice.
    if (m.target == kSkipTarget) continue;
    // The header size is no valid index and stands for "not found" until a column matches.
    size_t found = header.size();
    for (size_t i = 0; i < header.size(); ++i) {
      // The header cell is trimmed and then compared exactly, case included: " Phone " matches the
      // map's "Phone", but "phone" does not. When two columns have the same name, the first one is
      // taken.
      if (Trim(HeaderText(header[i], encoding)) == m.column) {
        found = i;
        break;
      }
    }
    if (found == header.size()) {
      Fail("the map names a column \"" + m.column + "\" that " + source + " does not have");
      return std::nullopt;
    }
    // The set holds targets and not columns. Columns 2 and 5 both going to field 7 are refused,
    // since one value would replace the other, while column 2 going to fields 7 and 8 passes.
    if (!targets.insert(m.target).second) {
      Fail("the map fills " + names.NameOf(m.target) + " from two columns");
      return std::nullopt;
    }
    columns.emplace_back(found, m.target);
  }
  // Reached when the map is empty or holds nothing but skip lines. Stopping now keeps an import
  // without any values from opening the client file.
  if (columns.empty()) {
    Fail("the map fills no client field");
    return std::nullopt;
  }
  return columns;
}

// One row of the CSV file as the import takes it: the values of the
// mapped columns in code page 437, or the reason the row is refused.
IncomingClient RowToIncoming(const CsvRecord& row, size_t header_size, const ColumnTargets& columns,
                             ExchangeEncoding encoding, const ExchangeFieldNames& names) {
  IncomingClient in;
  in.line = row.line;
  // Too many cells suggest a delimiter inside an unquoted value, which would shift the cells after
  // it into wrong fields. With a header of 5 columns a row of 6 is refused, while a row of 3 is
  // taken.
  if (row.fields.size() > header_size) {
    in.refused = std::to_string(row.fields.size()) + " columns; the header has " +
                 std::to_string(header_size);
  }
  for (const auto& [column, target] : columns) {
    // Stops before the first column when the cell count has already refused the row.
    if (!in.refused.empty()) break;
    // A cell missing at the end of a short row counts as empty: with 3 cells, column index 4 gives
    // "". Under --clear-empty such a cell therefore empties its field just as a blank one does.
    const std::string raw =
        column < row.fields.size() ? SpreadsheetCellValue(row.fields[column]) : std::string();
    std::string problem;
    std::vector<std::string> stand_ins;
    auto value = ExchangeToCp437(raw, encoding, &problem, &stand_ins);
    // The field is named only where the row says something of it.
    const auto label = [&] { return Cp437ToUtf8(names.NameOf(target)); };
    // The first value that cannot be converted ends the row, so a refused row reports one reason
    // even if later cells are bad too. Values gathered before it stay in the result, so refused
    // has to be looked at first.
    if (!value) {
      in.refused = label() + ": " + problem;
      break;
    }
    // These notes do not refuse the row; they travel with it as warnings and are counted after the
    // import.
    for (const std::string& note : stand_ins) in.warnings.push_back(label() + ": " + note);
    in.values.emplace_back(target, std::move(*value));
  }
  return in;
}

// Checks the options, the map and the header row before RunImport is called, so a mistake in any
// of them ends the command with no journal or report made. Rows are then pulled one at a time
// through next, which keeps a large file out of memory.
int CmdImportCsv(const Arguments& args) {
  ExchangeEncoding encoding = ExchangeEncoding::kUtf8;
  char delimiter = ',';
  std::string error;
  if (!EncodingOption(args, &encoding, &error)) return Fail(error);
  if (!DelimiterOption(args, &delimiter, &error)) return Fail(error);
  const ExchangeFieldNames names = FieldNames();

  if (auto it = args.options.find("--template"); it != args.options.end()) {
    if (!args.positional.empty())
      return UsageError(kImportCsvCommand, "import-csv --template takes IN only");
    // With --template the --map option names the file to write; in an import it names the file to
    // read.
    return WriteColumnMapTemplate(it->second, args.Option("--map"), encoding, delimiter, names);
  }

  // The command table marks FILE and IN as optional because --template does without them, so an
  // import has to check their number itself before it uses them.
  if (args.positional.size() != 2 || args.Option("--map").empty()) {
    return UsageError(kImportCsvCommand,
                      "import-csv takes FILE, IN and --map MAP (or --template IN)");
  }
  const std::string& client_path = args.positional[0];
  const std::string& source = args.positional[1];
  const auto map = ReadColumnMap(args.Option("--map"), names);
  if (!map) return 1;
  const auto csv = OpenCsv(source, &encoding, delimiter, &error);
  if (!csv) return Fail(error);
  CsvReader& reader = *csv->rows;
  // Takes the header row off the reader, so the calls made by next go on with the first data row.
  const auto first = reader.Next();
  if (!first) {
    return Fail(csv->file.error().empty() ? source + " holds no header row" : csv->file.error());
  }
  // Refers into first, and next reads its size for each row, so first has to live until RunImport
  // returns.
  const std::vector<std::string>& header = first->fields;
  const auto columns = MapColumns(*map, header, encoding, names, source);
  if (!columns) return 1;

  // Rows are read as the import asks for them.
  const auto next = [&](IncomingClient* out) {
    // False ends the import both at the end of the file and after a read error. RunImport cannot
    // tell them apart, which is why the errors are looked at after it returns.
    const auto read = reader.Next();
    if (!read) return false;
    *out = RowToIncoming(*read, header.size(), *columns, encoding, names);
    return true;
  };
  const int status = RunImport(client_path, source, next, args);
  // A read error replaces the status of an import that may have looked complete. The rows before
  // the error have gone through the import by then, and its counts are already printed.
  if (!reader.error().empty()) return Fail("reading " + source + " failed: " + reader.error());
  if (!csv->file.error().empty()) return Fail(csv->file.error() + "; the import stopped there");
  return status;
}

// Takes the short forms "3" and "4" as well as the full version numbers, and uses 3.0 without the
// option. The version is checked before the client file is read.
int CmdExportVcard(const Arguments& args) {
  VcardVersion version = VcardVersion::k30;
  if (auto it = args.options.find("--version"); it != args.options.end()) {
    if (it->second == "4.0" || it->second == "4") {
      version = VcardVersion::k40;
    } else if (it->second != "3.0" && it->second != "3") {
      return BadValue("--version takes 3.0 or 4.0");
    }
  }
  RecordManager rm(Options());
  const ExportOutcome r = ExportVcards(rm, args.positional[0], args.positional[1], version);
  if (r.status != rm::kOk) {
    return Fail("cannot read " + args.positional[0] + ": " + StatusText(r.status));
  }
  if (r.write_error) return CannotWrite(args.positional[1]);
  std::printf("%lld clients exported\n", r.records);
  return 0;
}

// Reads and parses the whole file before RunImport starts, unlike import-csv, so memory use grows
// with the file. From there on both imports share the same matching, journal and report.
int CmdImportVcard(const Arguments& args) {
  const auto bytes = ReadFileBytes(args.positional[1]);
  if (!bytes) return Fail("cannot read " + args.positional[1]);
  const std::vector<VcardCard> cards =
      ParseVcards(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  // A file without cards fails here, before the client file is opened or a report is made.
  if (cards.empty()) return Fail(args.positional[1] + " holds no vCard");
  const ExchangeFieldNames names = FieldNames();
  // Kept outside the callback so that it lasts from one call to the next. With 3 cards the calls
  // give cards 0, 1 and 2, and the fourth call returns false.
  size_t at = 0;
  return RunImport(
      args.positional[0], args.positional[1],
      [&](IncomingClient* in) {
        if (at == cards.size()) return false;
        *in = VcardToIncoming(cards[at++], &names);
        return true;
      },
      args);
}

// The client file is the one the journal names, so the command takes no FILE. Refused clients do
// not stop the run; they are listed, counted and shown in the exit status.
int CmdUndo(const Arguments& args) {
  const std::vector<std::string>& a = args.positional;
  std::string error;
  const auto journal = ReadImportJournal(a[0], &error);
  if (!journal) return Fail(error);
  // A cut journal is told to the user but is no error, and the undo goes on with the entries that
  // are whole.
  if (journal->cut_bytes > 0) {
    std::printf(
        "%s is cut short: its last %lld bytes (from byte %lld) are not a whole entry; the import "
        "was stopped while it wrote them, before their batch was committed. The %zu whole "
        "entries are undone.\n",
        a[0].c_str(), journal->cut_bytes, journal->cut_at, journal->entries.size());
  }
  RecordManager rm(Options());
  auto clock = MakeClockFromEnvironment();
  ClientHistory history(rm, ClientHistoryPath(journal->client_path), UtilityInitials(),
                        [&clock] { return HistoryTimestamp(clock->Now()); });
  const UndoOutcome r = UndoImport(rm, *journal, &history);
  // Listed before the summary and also when the undo stopped early. The account number is in code
  // page 437 and is converted for printing; the reason is used as it is.
  for (const auto& [account, reason] : r.refused) {
    PrintForUser("not undone: " + Cp437ToUtf8(account) + ": " + reason + "\n");
  }
  // Holds only when this run changed and refused nothing. With 3 clients undone earlier it prints
  // the short message; if 1 is put back now and 2 were undone before, the normal summary follows
  // with "2 undone already".
  if (r.status == rm::kOk && r.refused.empty() && r.restored == 0 && r.removed == 0 &&
      r.already > 0) {
    std::printf("%s was undone already: the clients it names are as they were before the import\n",
                a[0].c_str());
    return 0;
  }
  // Begins a line that the next two conditions may extend; the line end is printed after them.
  std::printf("%lld clients put back, %lld added clients removed, %zu left as they are", r.restored,
              r.removed, r.refused.size());
  if (r.already > 0) std::printf(", %lld undone already", r.already);
  if (r.unwritten > 0) {
    std::printf(", %lld never written (the import stopped before their batch was committed)",
                r.unwritten);
  }
  std::printf("\n");
  // Comes after the summary, so a stopped undo still shows how many clients it had put back.
  if (r.status != rm::kOk) return Fail("undo stopped: " + StatusText(r.status));
  return r.refused.empty() ? kExitDone : kExitRefusals;
}

}  // namespace

// The options export-csv and import-csv share.
constexpr std::string_view kEncodingHelp =
    "the character set of the CSV file (default utf-8; cp437 as the client file holds it)";
constexpr std::string_view kDelimiterHelp =
    "the character between values, or tab (default a comma)";

// The options import-csv and import-vcard share.
constexpr std::string_view kMatchHelp =
    "how a row finds its client: by account number, else account key (the default); by "
    "name and zip code, refusing a row that fits several clients; by the duplicate finder "
    "(orvautil duplicates), its best match scoring 80 or more; or not at all. Whatever the "
    "match, a row that is added although the finder matches it with a client is listed as "
    "a possible duplicate in the dry run and the report";
constexpr std::string_view kDryRunHelp =
    "change nothing; list what the import would do, with the old and new values";
// The empty values include the cells missing at the end of a short CSV row.
constexpr std::string_view kClearEmptyHelp =
    "an empty value empties its field (without, it leaves the field as it is)";
// The default name comes from ImportFileStem, which adds "_2" and so on when the name is taken.
// For a client file on the database server it lies in the current directory.
constexpr std::string_view kReportHelp =
    "where the refused rows and the changes made to fit the client file are listed, in "
    "UTF-8 (default IMPORT-<date and time>.RPT beside the client file)";
// The default applies to a real import; a dry run gets no journal path unless one is given.
constexpr std::string_view kJournalHelp =
    "the journal orvautil undo reads (default IMPORT-<date and time>.JNL beside the client "
    "file)";
// The limits repeat the test in RunImport, and the default is written out apart from kImportBatch,
// so a change to either has to be made here too.
constexpr std::string_view kImportBatchHelp =
    "N clients per transaction, 1 to 100000 (default 5000); 1 leaves the file to other "
    "stations between rows";

// The option names have to match the strings CmdExportCsv looks up, since nothing but the spelling
// connects them. An empty second string goes with an option that is tested for its presence and
// has no value.
const Command kExportCsvCommand = {
    .name = "export-csv",
    .arguments = "FILE OUT",
    .options = {{"--fields", "LIST",
                 "the columns: field numbers or FIELDS.LST names, separated by commas, memo "
                 "for the memo lines (default every field FIELDS.LST names)"},
                {"--encoding", "utf-8|cp1252|cp437", kEncodingHelp},
                {"--dates", "iso|display", "recall dates as YYYY-MM-DD (default) or MM/DD/YY"},
                {"--delimiter", "C", kDelimiterHelp},
                {"--plain-cells", "",
                 "write every value as it is, for tools that are not spreadsheets"}},
    .help =
        "write the clients as CSV\n"
        "\n"
        "Writes every client of FILE as one row of OUT, after a header row of the field "
        "names (the custom fields by the labels the configuration gives them), with the values as "
        "the client file holds them less their trailing "
        "blanks. A value starting with = + - or @ gets a leading ' so that a spreadsheet "
        "does not run it as a formula (not with --plain-cells). A character the chosen set "
        "lacks is written as \"?\" and the export says so.",
    .run = CmdExportCsv,
};

// CmdImportCsv uses this table for its usage errors before it is defined, so an included header
// has to declare it. The synopsis is written by hand with one line for each form of the command,
// so an option added to the list must be added there as well.
const Command kImportCsvCommand = {
    .name = "import-csv",
    .arguments = "[FILE IN]",
    .options =
        {{"--map", "MAP",
          "the column map: a line COLUMN = FIELD for each column (a field number, a "
          "FIELDS.LST name or custom field label, memo, first name, last name or skip); with "
          "--template the file the map is "
          "written to (default standard output)"},
         {"--encoding", "utf-8|cp1252|cp437", kEncodingHelp},
         {"--delimiter", "C", kDelimiterHelp},
         {"--match", "account|name-zip|duplicates|none", kMatchHelp},
         {"--dry-run", "", kDryRunHelp},
         {"--clear-empty", "", kClearEmptyHelp},
         {"--report", "R", kReportHelp},
         {"--journal", "J", kJournalHelp},
         {"--batch", "N", kImportBatchHelp},
         {"--template", "IN",
          "write a column map guessed from the header row of IN (it knows those of "
          "Outlook, Google Contacts and common spreadsheets) instead of importing"}},
    .synopsis =
        "FILE IN --map MAP [--encoding utf-8|cp1252|cp437] [--delimiter C] "
        "[--match account|name-zip|duplicates|none] [--dry-run] [--clear-empty] [--report R] "
        "[--journal J] "
        "[--batch N]\n"
        "--template IN [--map MAP] [--encoding utf-8|cp1252|cp437] [--delimiter C]",
    .help =
        "load clients from CSV\n"
        "\n"
        "Reads IN, a CSV file with a header row, through the column map MAP. Every row is "
        "checked first: a value too wide for its field, a bad recall date or an empty "
        "name refuses the row, which the report lists with what was changed to fit (a "
        "telephone number compacted, the memo flowed over its lines). A row that finds its "
        "client gets the mapped fields, an empty value leaving its field as it is, and is "
        "saved as the contact manager saves, with its merge and "
        "the change log beside FILE (its name with .CHG); the other rows are added as new "
        "clients. Every import writes a journal, which orvautil undo reads.\n"
        "\n"
        "With --template, writes a column map for the header row of IN instead: to MAP "
        "when it is given and not there yet, else to standard output.",
    .run = CmdImportCsv,
};

// CmdExportVcard reads both positional values without checking how many there are, so FILE and OUT
// have to be present before it is run.
const Command kExportVcardCommand = {
    .name = "export-vcard",
    .arguments = "FILE OUT",
    .options = {{"--version", "3.0|4.0", "the vCard version (default 3.0)"}},
    .help =
        "write the clients as vCards\n"
        "\n"
        "Writes every client of FILE as one vCard of OUT.",
    .run = CmdExportVcard,
};

// These are the options RunImport reads, and they stand in the table of import-csv too, so an
// option added to RunImport belongs in both. The ones for map, delimiter, encoding and template
// are absent because cards have no columns.
const Command kImportVcardCommand = {
    .name = "import-vcard",
    .arguments = "FILE IN",
    .options = {{"--match", "account|name-zip|duplicates|none", kMatchHelp},
                {"--dry-run", "", kDryRunHelp},
                {"--clear-empty", "", kClearEmptyHelp},
                {"--report", "R", kReportHelp},
                {"--journal", "J", kJournalHelp},
                {"--batch", "N", kImportBatchHelp}},
    .help =
        "load clients from vCards, as import-csv does\n"
        "\n"
        "Reads the vCards of IN (2.1 with quoted-printable values and CHARSET=, 3.0 or 4.0, as "
        "mail programs write them) and loads them "
        "as import-csv loads rows: a card that finds its client updates it, the others "
        "are added, refused cards are listed in the report, and the journal lets "
        "orvautil undo put it all back.",
    .run = CmdImportVcard,
};

// Takes no options: the journal supplies the client file and the entries, and CmdUndo uses its
// first positional value unchecked.
const Command kUndoCommand = {
    .name = "undo",
    .arguments = "JOURNAL",
    .help =
        "put back what one import changed\n"
        "\n"
        "Goes through the journal of one import, newest client first: a client the "
        "import updated gets back what it held before, a client it added is deleted, "
        "but only where the client file holds exactly what the import wrote. A client "
        "changed since, or gone, is listed and left as it is, and the exit status is 3. The "
        "journal of an import that was stopped is undone as far as it is whole; a journal "
        "undone already is said to be so.",
    .run = CmdUndo,
};
}  // namespace orv::util
