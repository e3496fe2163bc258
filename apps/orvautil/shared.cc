/*
 * Gives orvautil's commands their common ground: error lines, checked option values, text in the
 * user's character set, and paths and settings read from the current directory. Station loads the
 * device settings once per run, and Options hands out copies for building record managers. The
 * functions that look for a data directory load the files table and control file again on each
 * call, by relative name, so they depend on the working directory. Errors go through Fail, whose
 * result a command can return directly; helpers that return false or nullopt after a message leave
 * the caller only the exit status to choose.
 */
#include "apps/orvautil/shared.h"

#include <unistd.h>

#include <cstdlib>
#include <map>

#include "calling/sidekeeper.h"
#include "client/callstats.h"
#include "client/clientrecord.h"
#include "client/config.h"
#include "client/replaceclientfile.h"
#include "exchange/csvexchange.h"
#include "exchange/demodata.h"
#include "platform/cp437.h"
#include "platform/devices.h"
#include "platform/files.h"
#include "platform/system.h"

namespace orv::util {

// A code missing from the table still gives a usable line, with the number alone.
std::string StatusText(int status) {
  static const std::map<int, const char*> kTexts = {
      {rm::kIoError, "input/output error"},
      {rm::kNotOpen, "file not open"},
      {rm::kKeyNotFound, "key value not found"},
      {rm::kDuplicateKey, "duplicate key value"},
      {rm::kBadKeyNumber, "invalid key number"},
      {rm::kEndOfFile, "end of file"},
      {rm::kFileNotFound, "file not found"},
      {rm::kDiskFull, "disk full"},
      {rm::kCreateIoError, "the file could not be created"},
      {rm::kNotRecordFile, "not a client data file (or damaged)"},
      {rm::kAccessDenied, "access denied (read-only)"},
      {rm::kConflict, "record changed by another station"},
      {rm::kFileInUse, "file in use by another station"},
  };
  auto it = kTexts.find(status);
  return "status " + std::to_string(status) +
         (it != kTexts.end() ? std::string(": ") + it->second : "");
}

std::string StatusText(const RecordManager& rm, int status) {
  std::string why = TrimRight(rm.StoreMessage());
  for (char& c : why) {
    // A server message may span lines; turning breaks and tabs into blanks keeps the result on one
    // line, as "status N: meaning (message)".
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  return StatusText(status) + (why.empty() ? "" : " (" + why + ")");
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "orvautil: %s\n", message.c_str());
  return kExitFailed;
}

int BadValue(const std::string& message) {
  Fail(message);
  return kExitUsage;
}

std::string ForUser(std::string_view utf8) {
  // The locale's codeset is looked up at the first call and kept for the run.
  static const std::string codeset = LocaleCodeset();
  if (codeset == "UTF-8" || codeset == "utf8") return std::string(utf8);
  bool lossy = false;
  // If the conversion gives no result the UTF-8 text goes out unchanged, so output is never
  // dropped; `lossy` is not reported.
  return ConvertCharset(utf8, "UTF-8", codeset.c_str(), &lossy).value_or(std::string(utf8));
}

std::string ForUser(std::string_view cp437, bool raw) {
  return raw ? std::string(cp437) : ForUser(Cp437ToUtf8(cp437));
}

// Written by length rather than as a format, so percent signs in client text are harmless. No
// newline is added; the caller's text must bring its own.
void PrintForUser(std::string_view utf8) {
  const std::string text = ForUser(utf8);
  std::fwrite(text.data(), 1, text.size(), stdout);
}

// The caller must have made sure that two positional arguments exist. Both outputs are overwritten
// even when the range is refused.
int DateRangeArguments(const Arguments& args, std::string* from, std::string* to) {
  *from = StatsDate(args.positional[0]);
  *to = StatsDate(args.positional[1]);
  if (from->empty() || to->empty()) {
    return BadValue("FROM and TO must be dates, YYYY-MM-DD or MM/DD/YY");
  }
  // With the year first and fixed widths, text order is date order: "20240131" sorts before
  // "20240201". Equal dates pass, giving a range of one day.
  if (*to < *from) return BadValue("TO must not be before FROM");
  return kExitDone;
}

int CannotWrite(const std::string& path) {
  return Fail("cannot write " + path + ": " + LastWriteError());
}

int CreateClientFile(RecordManager& rm, const std::string& path) {
  // The callback must create the file at the path it is handed, `at`, which need not be `path`.
  return ReplaceClientFile(
      rm, path,
      [&rm](const std::string& at) { return CreateRecordFile(rm, at, ClientFileSpec()).code(); },
      MakeClockFromEnvironment()->Now());
}

const StationStore& Station() {
  static const StationStore station = [] {
    StationStore s;
    const DeviceSettings devices = DeviceSettings::Load();
    s.options.journal_mode = devices.JournalMode();
    // A refused setting leaves `database` empty and puts the reason in `error`, so a command that
    // needs the server checks `error` first, as ServerOf does for migrate.
    if (auto database = devices.Database(&s.error)) s.options.database = *database;
    return s;
  }();
  return station;
}

RecordManager::Options Options() { return Station().options; }

std::optional<long long> ParseCount(const std::string& text) {
  char* end = nullptr;
  const long long n = std::strtoll(text.c_str(), &end, 10);
  // The whole text must be a number: "12x" stops at the x and is refused. A value too large for
  // long long comes back from strtoll as the largest one, so the upper limit refuses it too.
  if (text.empty() || !end || *end || n < 0 || n > 16000000) return std::nullopt;
  return n;
}

bool ReadBatch(const Arguments& args, long long most, int* batch) {
  const auto it = args.options.find("--batch");
  if (it == args.options.end()) return true;
  const auto n = ParseCount(it->second);
  // ParseCount's own limit of 16000000 applies even if `most` is higher, which also keeps the
  // value within int. Zero passes ParseCount but is refused here.
  if (!n || *n < 1 || *n > most) {
    BadValue("--batch takes a number from 1 to " + std::to_string(most));
    return false;
  }
  *batch = static_cast<int>(*n);
  return true;
}

bool ShowProgress() {
  // Tests standard error, where the progress line is written, so redirecting standard output does
  // not silence it.
  static const bool tty = ::isatty(2) != 0;
  return tty;
}

void Progress(const char* verb, const TransferProgress& p) {
  // The last update can fall short of the total: with 2500 records the line stops at 2000.
  if (ShowProgress() && p.done % 1000 == 0) {
    std::fprintf(stderr, "\r%-30s %lld %s %lld", p.name.c_str(), p.done, verb, p.total);
    std::fflush(stderr);
  }
}

int MakeDemo(RecordManager& rm, const std::string& path, long long n) {
  const int st = ReplaceClientFile(
      rm, path,
      [&rm, n](const std::string& at) {
        return MakeDemoFile(rm, at, n, [n](long long done) {
          if (ShowProgress()) std::fprintf(stderr, "\r%lld of %lld clients", done, n);
        });
      },
      MakeClockFromEnvironment()->Now());
  // Overwrites the progress line with blanks and returns to its start, on failure as well, so the
  // next message begins on a clean line.
  if (ShowProgress()) std::fprintf(stderr, "\r%-40s\r", "");
  return st;
}

ClientFileSettings DataDirectorySettings(const std::string& path, std::string* initials) {
  ClientFileSettings settings;
  settings.path = path;
  const DeviceSettings devices = DeviceSettings::Load();
  FilesTable files(devices);
  // Without a files table, the one built from the device settings alone still supplies the paths.
  if (auto table = FilesTable::Load(std::string(kFilesTableName), devices)) files = *table;
  settings.account_number_file = files.PathOf(FilesTable::kAccount, kAccountFileName);
  // A successful Load is not enough; the control file must also exist. Otherwise the account and
  // address settings keep their defaults and `*initials` is left untouched, which UtilityInitials
  // relies on.
  if (auto control = ControlFile::Load(std::string(kControlFileName), ControlFile::Reading::kWhole);
      control && FileExists(std::string(kControlFileName))) {
    settings.auto_account_numbers = LeadingValue(control->Line(kControlAutoAccountNumbers)) > 0;
    settings.default_address_choice = control->Line(kControlAddressChoice);
    *initials = TrimRight(control->Line(kControlInitials));
  }
  if (auto switches = SecondarySwitches::Load(std::string(kSecondaryFileName))) {
    settings.account_handling = switches->Get(kSwitchAccountHandling);
    settings.store_letters = switches->Get(kSwitchStoreLetters);
    settings.default_signature = switches->Get(kSwitchDefaultSignature);
  }
  return settings;
}

std::string UtilityInitials() {
  std::string initials;
  DataDirectorySettings("", &initials);
  // Empty covers both no control file and a blank initials line.
  return initials.empty() ? "UTL" : initials;
}

// The client file and daily log that the programs open in the data
// directory that is the current directory (files table and control file).
std::optional<std::pair<std::string, std::string>> DataDirectoryFiles() {
  const DeviceSettings devices = DeviceSettings::Load();
  const auto files = FilesTable::Load(std::string(kFilesTableName), devices);
  const auto control =
      ControlFile::Load(std::string(kControlFileName), ControlFile::Reading::kWhole);
  // Unlike DataDirectorySettings, this needs the files table as well as the control file; without
  // either there is no data directory.
  if (!files || !control || !FileExists(std::string(kControlFileName))) return std::nullopt;
  // Trailing blanks are cut before the extension is added: a client file line of "CLIENTS  " gives
  // CLIENTS.BTR. The log is named after the initials, so changing those points to another log.
  return std::make_pair(
      files->PathOf(FilesTable::kClientFile, TrimRight(control->Line(kControlClientFile)) + ".BTR"),
      files->PathOf(FilesTable::kDailyLog, TrimRight(control->Line(kControlInitials)) + ".LOG"));
}

void KeepSideRecords(ClientFile& file, RecordManager& rm, const std::string& client_path) {
  // The callback holds its own copy of `client_path` because it runs on later writes, after this
  // function has returned.
  file.SetAfterWrite(calling::SideRecordsInStep(rm, client_path, true, [client_path](int status) {
    // One flag serves the whole process: after the first message, failures beside any other client
    // file stay silent too.
    static bool said = false;
    if (said) return;
    said = true;
    std::fprintf(stderr,
                 "orvautil: a calling record beside %s was not written (%s); "
                 "orvautil phones %s brings them up to date\n",
                 client_path.c_str(), StatusText(status).c_str(), client_path.c_str());
  }));
}

MergePlaces MergePlacesOf(const std::string& client_file) {
  MergePlaces places{.client_file = client_file};
  const DeviceSettings devices = DeviceSettings::Load();
  const auto files = FilesTable::Load(std::string(kFilesTableName), devices);
  const auto control =
      ControlFile::Load(std::string(kControlFileName), ControlFile::Reading::kWhole);
  // Outside a data directory only `client_file` is filled in.
  if (!files || !control || !FileExists(std::string(kControlFileName))) return places;
  places.call_list_directory = files->Directory(FilesTable::kCallLists);
  places.master_list =
      files->PathOf(FilesTable::kCallLists, TrimRight(control->Line(kControlMasterList)) + ".CLM");
  return places;
}

std::optional<std::string> ClientFileOf(const std::string& named) {
  // A given name is returned as it stands, without checking that the file exists.
  if (!named.empty()) return named;
  if (auto paths = DataDirectoryFiles()) return paths->first;
  Fail("no data directory here (ORVAFILE.DAT and ORVACNTR.DAT); name the client FILE");
  return std::nullopt;
}

}  // namespace orv::util
