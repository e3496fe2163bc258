#include "apps/orvautil/commands.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "client/clientfile.h"
#include "client/clientrecord.h"
#include "client/config.h"
#include "client/installation.h"
#include "contact/logs.h"
#include "exchange/asciitransfer.h"
#include "exchange/clientexchange.h"
#include "exchange/csvexchange.h"
#include "exchange/demodata.h"
#include "exchange/importjournal.h"
#include "exchange/vcard.h"
#include "formats/text.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/devices.h"
#include "platform/files.h"
#include "platform/system.h"
#include "store/recordmanager.h"

namespace orv::util {
namespace {

constexpr char kUsage[] =
    "usage: orvautil COMMAND ...\n"
    "\n"
    "Maintenance of the client file (.BTR) and its ASCII transfer file. The\n"
    "record files are those of DATABASE= in ORVADEV.DAT when it names a server.\n"
    "\n"
    "  create FILE                 make an empty client file\n"
    "  stat FILE                   record length, page size, keys and record count\n"
    "  export FILE ASCII           write every record, one line each, to ASCII\n"
    "  import FILE ASCII [--batch N]\n"
    "                              load ASCII into FILE (duplicates go to DUPES.ASC),\n"
    "                              N records per transaction (default 20000)\n"
    "  demo FILE N                 make FILE with N demo clients\n"
    "  walk FILE KEYLETTER [--raw] list the clients in the order of a key (CAZTPD12)\n"
    "  get FILE ACCOUNTKEY [--raw] show fields 1-95 of one client\n"
    "                              (in the locale's character set; --raw: the\n"
    "                              client file's code page 437 bytes as stored)\n"
    "  set FILE ACCOUNTKEY N=VALUE ...\n"
    "                              change fields of one client\n"
    "  setup DIR [--demo N] [--force]\n"
    "                              make DIR a ready data directory (N demo clients)\n"
    "  switch [N [VALUE]]          in a data directory: list the switches of\n"
    "                              ORVASET.DAT with their values and meanings,\n"
    "                              show switch N, or set it to VALUE (\"\" empties it)\n"
    "  export-csv FILE OUT [--fields LIST] [--encoding E] [--dates iso|display]\n"
    "             [--delimiter C] [--plain-cells]\n"
    "                              write the clients as CSV (E: utf-8, cp1252,\n"
    "                              cp437); a value starting with = + - @ gets a\n"
    "                              leading ' so that spreadsheets do not run it\n"
    "                              (--plain-cells: as it is, for other tools)\n"
    "  import-csv FILE IN --map MAP [--encoding E] [--delimiter C]\n"
    "             [--match account|name-zip|none] [--dry-run] [--clear-empty]\n"
    "             [--report R] [--journal J] [--batch N]\n"
    "                              load clients from CSV: matching clients get the\n"
    "                              mapped fields (an empty cell leaves its field\n"
    "                              as it is unless --clear-empty), others are\n"
    "                              added; refused rows and warnings go to R\n"
    "                              (default IMPORT.RPT)\n"
    "  import-csv --template IN [--map MAP] [--encoding E] [--delimiter C]\n"
    "                              write a column map for IN's header (to MAP or out)\n"
    "  export-vcard FILE OUT [--version 3.0|4.0]\n"
    "                              write the clients as vCards\n"
    "  import-vcard FILE IN [--match account|name-zip|none] [--dry-run]\n"
    "             [--clear-empty] [--report R] [--journal J] [--batch N]\n"
    "                              load clients from vCards, as import-csv does\n"
    "  undo JOURNAL                put back what one import changed\n"
    "  history FILE ACCOUNTKEY     a client's changes, newest first: who, when,\n"
    "                              from where, each field's old and new value\n"
    "  migrate --to-server         copy this data directory's client file and daily\n"
    "                              log into the database server that DATABASE= in\n"
    "                              ORVADEV.DAT names, under the names the stations\n"
    "                              open; --from-server copies them back into files\n"
    "  migrate FROM TO [--from-server | --from-database CONN]\n"
    "             [--to-server | --to-database CONN] [--batch N]\n"
    "                              copy one record file (client file, daily log); a\n"
    "                              plain name is a local file, the options put that\n"
    "                              side on a server (CONN: a connection string without\n"
    "                              a password). A target with records is not replaced;\n"
    "                              the copy is made as TO.MIGRATING and renamed when\n"
    "                              complete. Run it while no station works.\n"
    "  --help                      this text\n";

// The meaning of a record-manager status, for error lines.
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

// A status with the storage's own words about the failure when it has any
// (a database server's message), on one line.
std::string StatusText(const RecordManager& rm, int status) {
  std::string why = TrimRight(rm.StoreMessage());
  for (char& c : why) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  return StatusText(status) + (why.empty() ? "" : " (" + why + ")");
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "orvautil: %s\n", message.c_str());
  return 1;
}

// UTF-8 text in the character set of the user's locale, as a terminal
// shows it; a character that set lacks becomes "?".
std::string ForUser(std::string_view utf8) {
  static const std::string codeset = LocaleCodeset();
  if (codeset == "UTF-8" || codeset == "utf8") return std::string(utf8);
  bool lossy = false;
  return ConvertCharset(utf8, "UTF-8", codeset.c_str(), &lossy).value_or(std::string(utf8));
}

// Client text (code page 437) for the user, or as stored when `raw`.
std::string ForUser(std::string_view cp437, bool raw) {
  return raw ? std::string(cp437) : ForUser(Cp437ToUtf8(cp437));
}

void PrintForUser(std::string_view utf8) {
  const std::string text = ForUser(utf8);
  std::fwrite(text.data(), 1, text.size(), stdout);
}

// A file that could not be written, with the reason the writing call gave.
int CannotWrite(const std::string& path) {
  return Fail("cannot write " + path + ": " + LastWriteError());
}

// A record-manager handle on one file with the calls the commands need.
class File {
 public:
  explicit File(RecordManager& rm) : rm_(rm) {}
  ~File() {
    if (block_.IsOpen()) Call(rm::kClose);
  }
  int Open(const std::string& path, int mode = rm::kOpenReadOnly) {
    std::string key = path + '\0';
    uint16_t len = 0;
    return rm_.Call(rm::kOpen, block_, data_, len, key, mode);
  }
  int Call(int op, int key_number = 0) {
    uint16_t len = static_cast<uint16_t>(data_.size());
    return rm_.Call(op, block_, data_, len, key_, key_number);
  }
  std::string& data() { return data_; }
  std::string& key() { return key_; }
  const FileSpec* Definition() const { return rm_.Definition(block_); }
  const PositionBlock* Block() const { return &block_; }

 private:
  RecordManager& rm_;
  PositionBlock block_;
  std::string data_ = std::string(4096, ' ');
  std::string key_ = std::string(128, ' ');
};

// A file that is there is replaced only when no station has it open.
int CreateClientFile(RecordManager& rm, const std::string& path) {
  return ReplaceRecordFile(rm, path, [&rm](const std::string& at) {
    PositionBlock block;
    std::string def = ClientFileSpec().ToCreateBuffer();
    uint16_t len = static_cast<uint16_t>(def.size());
    std::string key = at + '\0';
    return rm.Call(rm::kCreate, block, def, len, key, 0);
  });
}

// Where this station's record files live: ORVADEV.DAT's journal mode and
// database server, read once; `error` says why a DATABASE setting is
// refused.
struct StationStore {
  RecordManager::Options options;
  std::string error;
};

const StationStore& Station() {
  static const StationStore station = [] {
    StationStore s;
    const DeviceSettings devices = DeviceSettings::Load();
    s.options.journal_mode = devices.JournalMode();
    if (auto database = devices.Database(&s.error)) s.options.database = *database;
    return s;
  }();
  return station;
}

RecordManager::Options Options() { return Station().options; }

int CmdCreate(const std::vector<std::string>& a) {
  if (a.size() != 1) return Fail("create takes one FILE");
  RecordManager rm(Options());
  const int st = CreateClientFile(rm, a[0]);
  if (st != rm::kOk) return Fail("cannot create " + a[0] + ": " + StatusText(rm, st));
  return 0;
}

int CmdStat(const std::vector<std::string>& a) {
  if (a.size() != 1) return Fail("stat takes one FILE");
  RecordManager rm(Options());
  File f(rm);
  int st = f.Open(a[0]);
  if (st != rm::kOk) return Fail("cannot open " + a[0] + ": " + StatusText(rm, st));
  if ((st = f.Call(rm::kStat)) != rm::kOk) return Fail("stat failed: " + StatusText(rm, st));
  const std::string& d = f.data();
  auto word = [&](size_t at) {
    return static_cast<unsigned>(static_cast<uint8_t>(d[at]) | static_cast<uint8_t>(d[at + 1])
                                                                   << 8);
  };
  const unsigned long long count = word(6) | static_cast<unsigned long long>(word(8)) << 16;
  std::printf("File: %s\nRecord length: %u\nPage size: %u\nKeys: %u\nRecords: %llu\n", a[0].c_str(),
              word(0), word(2), word(4), count);
  size_t at = 16;
  const unsigned keys = word(4);
  for (unsigned k = 0; k < keys; ++k) {
    std::printf("Key %u", k);
    if (k < kKeyLetters.size()) std::printf(" (%c)", kKeyLetters[k]);
    std::printf(":");
    for (;;) {
      const unsigned flags = word(at + 4);
      std::printf(" [position %u, length %u, flags %u%s%s%s%s]", word(at), word(at + 2), flags,
                  flags & rm::kDuplicates ? " duplicates" : "",
                  flags & rm::kModifiable ? " modifiable" : "",
                  flags & rm::kSegmented ? " segmented" : "",
                  flags & rm::kAltCollating ? " collating" : "");
      at += 16;
      if (!(flags & rm::kSegmented)) break;
    }
    std::printf("\n");
  }
  if (const FileSpec* spec = f.Definition(); spec && !spec->collating_name.empty()) {
    std::printf("Collating sequence: %s\n", TrimRight(spec->collating_name).c_str());
  }
  return 0;
}

std::optional<long long> ParseCount(const std::string& text) {
  char* end = nullptr;
  const long long n = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || !end || *end || n < 0 || n > 16000000) return std::nullopt;
  return n;
}

// The progress line, shown only to a person watching.
bool ShowProgress() {
  static const bool tty = ::isatty(2) != 0;
  return tty;
}

void Progress(const char* verb, const TransferProgress& p) {
  if (ShowProgress() && p.done % 1000 == 0) {
    std::fprintf(stderr, "\r%-30s %lld %s %lld", p.name.c_str(), p.done, verb, p.total);
    std::fflush(stderr);
  }
}

int CmdExport(const std::vector<std::string>& a) {
  if (a.size() != 2) return Fail("export takes FILE and ASCII");
  RecordManager rm(Options());
  const TransferResult r =
      ExportAscii(rm, a[0], a[1], [](const TransferProgress& p) { Progress("of", p); });
  if (ShowProgress()) std::fprintf(stderr, "\r%-70s\r", "");
  if (r.status != rm::kOk) return Fail("cannot read " + a[0] + ": " + StatusText(r.status));
  if (r.file_error) return CannotWrite(a[1]);
  std::printf("%lld records exported\n", r.records);
  return 0;
}

int CmdImport(const std::vector<std::string>& a) {
  std::vector<std::string> files;
  int batch = kLoadBatch;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == "--batch") {
      const auto n = i + 1 < a.size() ? ParseCount(a[++i]) : std::nullopt;
      if (!n || *n < 1 || *n > 1000000) return Fail("--batch takes a number from 1 to 1000000");
      batch = static_cast<int>(*n);
    } else {
      files.push_back(a[i]);
    }
  }
  if (files.size() != 2) return Fail("import takes FILE and ASCII [--batch N]");
  RecordManager rm(Options());
  auto clock = MakeClockFromEnvironment();
  ReplacementKeys keys(*clock);
  const TransferResult r = ImportAscii(
      rm, files[0], files[1], "DUPES.ASC", keys,
      [](const TransferProgress& p) { Progress("records added...Total:", p); }, batch);
  if (ShowProgress()) std::fprintf(stderr, "\r%-70s\r", "");
  if (r.file_error && r.records == 0) return Fail("cannot read " + files[1]);
  std::printf("%lld records added\n", r.records);
  if (r.duplicates > 0) {
    std::printf("Duplicate Record list stored in DUPES.ASC file. # of Duplicates: %lld\n",
                r.duplicates);
  }
  if (r.status != rm::kOk) return Fail("loading stopped: " + StatusText(r.status));
  if (r.file_error) return Fail("reading " + files[1] + " failed part way");
  if (r.list_error) {
    return Fail("the list of duplicates could not be written to DUPES.ASC: " + LastWriteError());
  }
  return 0;
}

// Makes `path` a client file holding `n` demo clients; 0 or the failing
// status.
int MakeDemo(RecordManager& rm, const std::string& path, long long n) {
  const int st = ReplaceRecordFile(rm, path, [&rm, n](const std::string& at) {
    return MakeDemoFile(rm, at, n, [n](long long done) {
      if (ShowProgress()) std::fprintf(stderr, "\r%lld of %lld clients", done, n);
    });
  });
  if (ShowProgress()) std::fprintf(stderr, "\r%-40s\r", "");
  return st;
}

int CmdDemo(const std::vector<std::string>& a) {
  if (a.size() != 2) return Fail("demo takes FILE and N");
  const auto n = ParseCount(a[1]);
  if (!n) return Fail("N must be a number from 0 to 16000000");
  RecordManager rm(Options());
  const int st = MakeDemo(rm, a[0], *n);
  if (st != rm::kOk) return Fail("demo stopped: " + StatusText(rm, st));
  std::printf("%lld demo clients in %s\n", *n, a[0].c_str());
  return 0;
}

// The installation data this orvautil was installed or built with.
std::string InstallFolder() { return InstallationFolder(); }

int CmdSetup(const std::vector<std::string>& a) {
  namespace fs = std::filesystem;
  std::string dir;
  std::optional<long long> demo;
  bool force = false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == "--force") {
      force = true;
    } else if (a[i] == "--demo" && i + 1 < a.size()) {
      demo = ParseCount(a[++i]);
      if (!demo) return Fail("--demo takes a number from 0 to 16000000");
    } else if (dir.empty() && a[i].rfind("--", 0) != 0) {
      dir = a[i];
    } else {
      return Fail("setup takes DIR [--demo N] [--force]");
    }
  }
  if (dir.empty()) return Fail("setup takes DIR [--demo N] [--force]");
  const std::string install = InstallFolder();
  if (!FileExists(install + "/ORVANTIS.WIN") || !FileExists(install + "/ORVACNTR.DAT")) {
    return Fail(install.empty()
                    ? "no installation data beside this program (set ORVA_INSTALL to its folder)"
                    : "no installation data in " + install + " (set ORVA_INSTALL to its folder)");
  }
  const fs::path target(dir);
  if (!force && (FileExists((target / "ORVAFILE.DAT").string()) ||
                 FileExists((target / "ORVACNTR.DAT").string()))) {
    return Fail(dir + " is a data directory already; --force replaces its files");
  }
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec) return Fail("cannot make " + dir + ": " + ec.message());
  const InstallationCopy copy = CopyInstallationFiles(install, dir, {}, true);
  if (!copy.failed.empty()) return Fail("cannot copy " + copy.failed.front());
  const int copied = static_cast<int>(copy.copied.size());
  // The control file names the client file and the first account number.
  const auto control =
      ControlFile::Load((target / "ORVACNTR.DAT").string(), ControlFile::Reading::kWhole);
  if (!control) return Fail("cannot read the control file in " + dir);
  std::string name = Trim(control->Line(5));
  if (name.empty()) name = "CLIENTS";
  if (!WriteFirstAccountCounter((target / "ACCOUNT#.DAT").string(), *control)) {
    return Fail("cannot write ACCOUNT#.DAT in " + dir + ": " + LastWriteError());
  }
  std::string client_file = (target / (name + ".BTR")).string();
  RecordManager rm(Options());
  if (rm.OnServer()) {
    // On a server the client file is named as the stations that work in
    // DIR name it, and one that is there already is the office's own:
    // it is never replaced from here.
    const DeviceSettings devices = DeviceSettings::Load();
    FilesTable files(devices);
    if (auto table = FilesTable::Load((target / kFilesTableName).string(), devices)) {
      files = *table;
    }
    client_file = files.PathOf(FilesTable::kClientFile, name + ".BTR");
    if (RecordFileExists(rm, client_file)) {
      if (demo) {
        return Fail(client_file +
                    " is on the database server already; not replaced by demo "
                    "clients");
      }
      std::printf("%s is ready: %d installation files; %s on the database server is kept\n",
                  dir.c_str(), copied, client_file.c_str());
      return 0;
    }
  }
  const int st = demo ? MakeDemo(rm, client_file, *demo) : CreateClientFile(rm, client_file);
  if (st != rm::kOk) return Fail("cannot make " + client_file + ": " + StatusText(rm, st));
  std::printf("%s is ready: %d installation files, %s with %lld clients\n", dir.c_str(), copied,
              (name + ".BTR").c_str(), demo.value_or(0));
  return 0;
}

// --- switch: the secondary switches of the data directory ------------------

// A switch as `orvautil switch` lists it: its number, its value between
// quotes (as UTF-8) and what it decides, the meanings in one column after
// the widest value a switch takes (28 characters).
std::string SwitchLine(int number, const std::string& value, std::string_view meaning) {
  constexpr size_t kValueColumns = 32;
  char head[16];
  std::snprintf(head, sizeof head, "%2d  ", number);
  const size_t shown = value.size() + 2;  // one column per character, and the quotes
  return head + ("\"" + Cp437ToUtf8(value) + "\"") +
         std::string(shown < kValueColumns ? kValueColumns - shown : 1, ' ') + std::string(meaning);
}

// ORVASET.DAT of the data directory that is the current directory: where
// its files table (entry 1) puts it; nullopt without a files table.
std::optional<std::string> SwitchFilePath() {
  const DeviceSettings devices = DeviceSettings::Load();
  const auto files = FilesTable::Load(std::string(kFilesTableName), devices);
  if (!files) return std::nullopt;
  return files->PathOf(FilesTable::kSetup, kSecondaryFileName);
}

int CmdSwitch(const std::vector<std::string>& a) {
  if (a.size() > 2) return Fail("switch takes N and VALUE at the most (see orvautil --help)");
  const auto path = SwitchFilePath();
  if (!path) {
    return Fail("no data directory here (" + std::string(kFilesTableName) +
                "): run orvautil switch in the folder the programs start in");
  }
  const auto lines = ReadTextLines(*path);
  if (!lines) return Fail("cannot read the switches " + *path);
  const SecondarySwitches switches = SecondarySwitches::FromLines(*lines);
  if (a.empty()) {
    for (const SwitchDefinition& s : kSwitchDefinitions) {
      std::printf("%s\n", SwitchLine(s.number, switches.Get(s.number), s.meaning).c_str());
    }
    // Lines the programs read but do not act on.
    std::set<int> listed;
    for (const std::string& line : *lines) {
      const auto n = SecondarySwitches::NumberOfLine(line);
      if (n && !FindSwitch(*n) && listed.insert(*n).second) {
        std::printf("%s\n", SwitchLine(*n, switches.Get(*n), "(not used by the programs)").c_str());
      }
    }
    return 0;
  }
  char* end = nullptr;
  const long n = std::strtol(a[0].c_str(), &end, 10);
  const SwitchDefinition* s = end && !*end ? FindSwitch(static_cast<int>(n)) : nullptr;
  if (!s) {
    return Fail("no switch " + a[0] + " is used by the programs (orvautil switch lists them)");
  }
  if (a.size() == 1) {
    std::printf("%s\n    at most %d character%s\n",
                SwitchLine(s->number, switches.Get(s->number), s->meaning).c_str(), s->width,
                s->width == 1 ? "" : "s");
    return 0;
  }
  size_t bad_at = 0;
  const auto typed = Utf8ToCp437(a[1], &bad_at);
  if (!typed) {
    return Fail("the value holds a character the system cannot store (byte " +
                std::to_string(bad_at + 1) + "): only the characters of code page 437");
  }
  const std::string value = SwitchValueAsStored(*s, *typed);
  if (const std::string why = CheckSwitchValue(*s, value); !why.empty()) return Fail(why);
  const bool written = UpdateTextLinesLocked(*path, [&](std::vector<std::string> now) {
    return SecondarySwitches::SetInLines(std::move(now), s->number, value);
  });
  if (!written) return Fail("cannot rewrite " + *path + "; it is as it was");
  std::printf("%s\n", SwitchLine(s->number, value, s->meaning).c_str());
  return 0;
}

int CmdWalk(std::vector<std::string> a) {
  const bool raw = std::erase(a, std::string("--raw")) > 0;
  if (a.size() != 2 || a[1].size() != 1)
    return Fail("walk takes FILE and one KEYLETTER of CAZTPD12 [--raw]");
  const int k = KeyNumberOfLetter(a[1][0]);
  if (k < 0) return Fail("unknown key letter " + a[1] + " (one of CAZTPD12)");
  RecordManager rm(Options());
  File f(rm);
  int st = f.Open(a[0]);
  if (st != rm::kOk) return Fail("cannot open " + a[0] + ": " + StatusText(rm, st));
  const FileSpec* spec = f.Definition();
  const size_t key_length = static_cast<size_t>(spec->keys[static_cast<size_t>(k)].Length());
  std::string out;
  for (st = f.Call(rm::kGetFirst, k); st == rm::kOk; st = f.Call(rm::kGetNext, k)) {
    out += ForUser(std::string_view(f.key()).substr(0, key_length), raw);
    out += '\t';
    out += ForUser(TrimRight(GetField(f.data(), field::kName)), raw);
    out += '\n';
    if (out.size() > 60000) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (st != rm::kEndOfFile) return Fail("walk stopped: " + StatusText(rm, st));
  return 0;
}

// The client-file routine's messages go to standard error; key waits are
// answered at once.
class ConsoleUi : public ClientFileUi {
 public:
  void ClearMessageLine() override {
    if (!line_.empty()) {
      std::fprintf(stderr, "orvautil: %s\n", ForUser(TrimRight(line_), false).c_str());
    }
    line_.clear();
  }
  void ShowMessage(std::string_view text) override { line_ += text; }
  Key WaitKey() override { return Key::Char(' '); }
  void ErrorTone() override {}
  void ClearScreenWith(std::string_view text) override {
    std::fprintf(stderr, "orvautil: %s\n", ForUser(text, false).c_str());
  }
  ~ConsoleUi() override { ClearMessageLine(); }

 private:
  std::string line_;
};

ClientFileSettings DataDirectorySettings(const std::string& path, std::string* initials);

// The initials orvautil's changes are recorded under: the data
// directory's, else "UTL".
std::string UtilityInitials() {
  std::string initials;
  DataDirectorySettings("", &initials);
  return initials.empty() ? "UTL" : initials;
}

int CmdGetOrSet(std::vector<std::string> a, bool set) {
  const bool raw = !set && std::erase(a, std::string("--raw")) > 0;
  if (a.size() < (set ? 3u : 2u) || (!set && a.size() != 2)) {
    return Fail(set ? "set takes FILE, ACCOUNTKEY and N=VALUE ..."
                    : "get takes FILE and ACCOUNTKEY [--raw]");
  }
  std::vector<std::pair<int, std::string>> changes;
  for (size_t i = 2; i < a.size(); ++i) {
    const size_t eq = a[i].find('=');
    const std::string number = eq == std::string::npos ? std::string() : a[i].substr(0, eq);
    char* end = nullptr;
    const long n = number.empty() ? 0 : std::strtol(number.c_str(), &end, 10);
    if (eq == std::string::npos || !end || *end || n < 1 || n > kFieldCount) {
      return Fail("bad change " + a[i] + " (expected FIELD=VALUE, FIELD 1-95)");
    }
    if (!Field(static_cast<int>(n)).Stored()) {
      return Fail("field " + std::to_string(n) + " is not stored in the client file");
    }
    changes.emplace_back(static_cast<int>(n), a[i].substr(eq + 1));
  }
  RecordManager rm(Options());
  ConsoleUi ui;
  auto clock = MakeClockFromEnvironment();
  ClientFileSettings settings;
  settings.path = a[0];
  settings.read_only = !set;
  ClientFile file(rm, ui, *clock, settings);
  ClientHistory history(rm, ClientHistoryPath(a[0]), UtilityInitials(),
                        [&file] { return file.Timestamp(); });
  if (set) file.SetHistory(&history);
  file.set_change_source(change_source::kSet);
  int st = rm::kOk;
  try {
    st = file.Open();
    if (st != rm::kOk) return Fail("cannot open " + a[0] + ": " + StatusText(rm, st));
    st = file.ReadByAccount(a[1]);
    if (st != rm::kOk) return Fail("no client with account key " + a[1]);
    if (set) {
      file.LoadEditCopy();
      for (const auto& [n, v] : changes) file.edit()[n] = v;
      rm.EndReadSnapshot();
      st = file.SaveEdited();
      if (st != rm::kOk) return Fail("not saved: " + StatusText(rm, st));
    }
  } catch (const ProgramEnd&) {
    return 1;
  }
  if (!set) {
    for (int n = 1; n <= kFieldCount; ++n) {
      std::printf("%d\t%s\n", n, ForUser(TrimRight(GetField(file.record(), n)), raw).c_str());
    }
  }
  file.Close();
  return 0;
}

// Command-line words: positional arguments and "--name value" options;
// `flags` are options without a value.
struct Arguments {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;
  std::string error;
};

Arguments ParseArguments(const std::vector<std::string>& a, const std::vector<std::string>& valued,
                         const std::vector<std::string>& flags) {
  Arguments out;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].rfind("--", 0) != 0) {
      out.positional.push_back(a[i]);
    } else if (std::find(flags.begin(), flags.end(), a[i]) != flags.end()) {
      out.options[a[i]] = "1";
    } else if (std::find(valued.begin(), valued.end(), a[i]) != valued.end()) {
      if (i + 1 >= a.size()) {
        out.error = a[i] + " needs a value";
        return out;
      }
      const std::string& name = a[i];
      out.options[name] = a[i + 1];
      ++i;
    } else {
      out.error = "unknown option " + a[i];
      return out;
    }
  }
  return out;
}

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
  const ControlFile* labels = control ? &*control : nullptr;
  for (const std::string& path :
       {std::string(kFieldsListName), InstallFolder() + "/" + std::string(kFieldsListName)}) {
    if (FileExists(path)) {
      if (auto list = FieldsList::Load(path)) return ExchangeFieldNames(list, labels);
    }
  }
  return ExchangeFieldNames(std::nullopt, labels);
}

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

int CmdExportCsv(const std::vector<std::string>& a) {
  const Arguments args =
      ParseArguments(a, {"--fields", "--encoding", "--dates", "--delimiter"}, {"--plain-cells"});
  if (!args.error.empty()) return Fail(args.error);
  if (args.positional.size() != 2) return Fail("export-csv takes FILE and OUT");
  const ExchangeFieldNames names = FieldNames();
  CsvExportOptions options;
  std::string error;
  if (!EncodingOption(args, &options.encoding, &error)) return Fail(error);
  if (!DelimiterOption(args, &options.delimiter, &error)) return Fail(error);
  if (auto it = args.options.find("--dates"); it != args.options.end()) {
    if (it->second == "display") {
      options.dates = DateStyle::kDisplay;
    } else if (it->second != "iso") {
      return Fail("--dates takes iso or display");
    }
  }
  if (auto it = args.options.find("--fields"); it != args.options.end()) {
    for (const std::string& item : SplitList(it->second)) {
      const auto target = names.Parse(item);
      if (!target || *target == kSkipTarget || *target == kFirstNameTarget ||
          *target == kLastNameTarget) {
        return Fail("no client field \"" + item + "\"");
      }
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
  if (r.lossy) {
    std::fprintf(stderr,
                 "orvautil: some characters have no place in the chosen character set and "
                 "were written as \"?\"\n");
  }
  return 0;
}

// The text of the CSV file `path` as UTF-8 (or code page 437) text.
std::optional<std::string> ReadCsvText(const std::string& path, ExchangeEncoding* encoding,
                                       std::string* error) {
  const auto bytes = ReadFileBytes(path);
  if (!bytes) {
    *error = "cannot read " + path;
    return std::nullopt;
  }
  auto text = DecodeExchangeFile(std::string(bytes->begin(), bytes->end()), encoding);
  if (!text) *error = path + " is not text of the chosen character set";
  return text;
}

// A header cell as the map file (UTF-8) names it.
std::string HeaderText(const std::string& cell, ExchangeEncoding encoding) {
  const std::string value = SpreadsheetCellValue(cell);
  return encoding == ExchangeEncoding::kCp437 ? Cp437ToUtf8(value) : value;
}

// The client file settings of the data directory that is the current
// directory (its control file, switches and account-number file), or the
// plain defaults where it has none.
ClientFileSettings DataDirectorySettings(const std::string& path, std::string* initials) {
  ClientFileSettings settings;
  settings.path = path;
  const DeviceSettings devices = DeviceSettings::Load();
  FilesTable files(devices);
  if (auto table = FilesTable::Load(std::string(kFilesTableName), devices)) files = *table;
  settings.account_number_file = files.PathOf(FilesTable::kAccount, kAccountFileName);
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

// The change log beside the client file: its name with ".CHG".
std::string ChangeLogPath(const std::string& client_path) {
  std::filesystem::path p(client_path);
  p.replace_extension(".CHG");
  return p.string();
}

// Loads `clients` into the client file and writes the report (UTF-8);
// the options --match, --batch, --dry-run, --clear-empty, --report and
// --journal.
int RunImport(const std::string& client_path, const std::string& source,
              const std::function<bool(IncomingClient*)>& next, const Arguments& args) {
  auto option = [&](const char* name) {
    auto it = args.options.find(name);
    return it == args.options.end() ? std::string() : it->second;
  };
  MatchBy match = MatchBy::kAccount;
  if (const std::string m = option("--match"); m == "name-zip") {
    match = MatchBy::kNameZip;
  } else if (m == "none") {
    match = MatchBy::kNone;
  } else if (!m.empty() && m != "account") {
    return Fail("--match takes account, name-zip or none");
  }
  int batch = 1000;
  if (const std::string b = option("--batch"); !b.empty()) {
    const auto n = ParseCount(b);
    if (!n || *n < 1 || *n > 100000) return Fail("--batch takes a number from 1 to 100000");
    batch = static_cast<int>(*n);
  }
  const ExchangeFieldNames names = FieldNames();
  const bool dry_run = !option("--dry-run").empty();
  RecordManager rm(Options());
  ConsoleUi ui;
  auto clock = MakeClockFromEnvironment();
  std::string initials = "IMP";
  ClientFileSettings settings = DataDirectorySettings(client_path, &initials);
  settings.read_only = dry_run;
  ClientFile file(rm, ui, *clock, settings);
  AccessLogs logs(initials.empty() ? "IMP" : initials, "TRANS.LOG", ChangeLogPath(client_path),
                  [&file] { return file.Timestamp(); });
  ClientHistory history(rm, ClientHistoryPath(client_path), initials.empty() ? "IMP" : initials,
                        [&file] { return file.Timestamp(); });
  if (!dry_run) {
    logs.Start({.change_log = true});
    file.SetLog(&logs);
    file.SetHistory(&history);
  }
  ImportOptions options;
  options.match = match;
  options.dry_run = dry_run;
  options.clear_empty = !option("--clear-empty").empty();
  options.batch = batch;
  options.names = &names;
  options.journal_path = option("--journal");
  if (options.journal_path.empty() && !dry_run) {
    // Two imports within one second get journals of their own.
    const std::string stamp = "IMPORT-" + file.Timestamp();
    options.journal_path = stamp + ".JNL";
    for (int i = 2; FileExists(options.journal_path); ++i) {
      options.journal_path = stamp + "-" + std::to_string(i) + ".JNL";
    }
  }
  ImportOutcome r;
  try {
    const int st = file.Open();
    if (st != rm::kOk) return Fail("cannot open " + client_path + ": " + StatusText(rm, st));
    r = ImportClients(rm, file, next, options);
    file.Close();
  } catch (const ProgramEnd&) {
    return 1;
  }
  for (const std::string& line : r.plan) PrintForUser(line + "\n");
  const std::string report_path = option("--report").empty() ? "IMPORT.RPT" : option("--report");
  const std::string report = ImportReport(source, r);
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
  if (!dry_run && r.status == rm::kOk) {
    std::printf("Undo with: orvautil undo %s\n", options.journal_path.c_str());
  }
  if (!report_ok) {
    return Fail("the report could not be written to " + report_path + ": " + LastWriteError());
  }
  if (r.status != rm::kOk) return Fail(r.stopped + ": " + StatusText(r.status));
  return 0;
}

int CmdImportCsv(const std::vector<std::string>& a) {
  const Arguments args = ParseArguments(a,
                                        {"--map", "--encoding", "--match", "--report", "--journal",
                                         "--batch", "--delimiter", "--template"},
                                        {"--dry-run", "--clear-empty"});
  if (!args.error.empty()) return Fail(args.error);
  ExchangeEncoding encoding = ExchangeEncoding::kUtf8;
  char delimiter = ',';
  std::string error;
  if (!EncodingOption(args, &encoding, &error)) return Fail(error);
  if (!DelimiterOption(args, &delimiter, &error)) return Fail(error);
  const ExchangeFieldNames names = FieldNames();
  auto option = [&](const char* name) {
    auto it = args.options.find(name);
    return it == args.options.end() ? std::string() : it->second;
  };

  if (auto it = args.options.find("--template"); it != args.options.end()) {
    if (!args.positional.empty()) return Fail("import-csv --template takes IN only");
    const auto text = ReadCsvText(it->second, &encoding, &error);
    if (!text) return Fail(error);
    CsvReader reader(*text, delimiter);
    const auto first = reader.Next();
    if (!first) return Fail(it->second + " holds no header row");
    std::vector<std::string> header;
    for (const std::string& column : first->fields) {
      header.push_back(HeaderText(column, encoding));
    }
    const std::string map = ColumnMapTemplate(header, names);
    const std::string out = option("--map");
    if (out.empty()) {
      PrintForUser(map);
      return 0;
    }
    if (FileExists(out)) return Fail(out + " exists already; not replaced");
    if (!WriteFileBytes(out, std::span(reinterpret_cast<const uint8_t*>(map.data()), map.size()))) {
      return CannotWrite(out);
    }
    std::printf("column map written to %s\n", out.c_str());
    return 0;
  }

  if (args.positional.size() != 2 || option("--map").empty()) {
    return Fail("import-csv takes FILE, IN and --map MAP (or --template IN)");
  }
  const std::string& client_path = args.positional[0];
  const std::string& source = args.positional[1];
  const auto map_bytes = ReadFileBytes(option("--map"));
  if (!map_bytes) return Fail("cannot read the map " + option("--map"));
  const auto map = ParseColumnMap(
      std::string_view(reinterpret_cast<const char*>(map_bytes->data()), map_bytes->size()), names,
      &error);
  if (!map) return Fail(error);
  const auto text = ReadCsvText(source, &encoding, &error);
  if (!text) return Fail(error);
  CsvReader reader(*text, delimiter);
  const auto first = reader.Next();
  if (!first) return Fail(source + " holds no header row");

  // Which column fills which target; every map line must name a column.
  const std::vector<std::string>& header = first->fields;
  std::vector<std::pair<size_t, int>> columns;
  std::set<int> targets;
  for (const ColumnMapping& m : *map) {
    if (m.target == kSkipTarget) continue;
    size_t found = header.size();
    for (size_t i = 0; i < header.size(); ++i) {
      if (Trim(HeaderText(header[i], encoding)) == m.column) {
        found = i;
        break;
      }
    }
    if (found == header.size())
      return Fail("the map names a column \"" + m.column + "\" that " + source + " does not have");
    if (!targets.insert(m.target).second) {
      return Fail("the map fills " + names.NameOf(m.target) + " from two columns");
    }
    columns.emplace_back(found, m.target);
  }
  if (columns.empty()) return Fail("the map fills no client field");

  // Rows are read as the import asks for them.
  const auto next = [&](IncomingClient* out) {
    const auto read = reader.Next();
    if (!read) return false;
    const CsvRecord& row = *read;
    IncomingClient& in = *out;
    in = IncomingClient{};
    in.line = row.line;
    if (row.fields.size() > header.size()) {
      in.refused = std::to_string(row.fields.size()) + " columns; the header has " +
                   std::to_string(header.size());
    }
    for (const auto& [column, target] : columns) {
      if (!in.refused.empty()) break;
      const std::string raw =
          column < row.fields.size() ? SpreadsheetCellValue(row.fields[column]) : std::string();
      std::string problem;
      std::vector<std::string> stand_ins;
      const auto value = ExchangeToCp437(raw, encoding, &problem, &stand_ins);
      const std::string label = Cp437ToUtf8(names.NameOf(target));
      if (!value) {
        in.refused = label + ": " + problem;
        break;
      }
      for (const std::string& note : stand_ins) in.warnings.push_back(label + ": " + note);
      in.values.emplace_back(target, *value);
    }
    return true;
  };
  const int status = RunImport(client_path, source, next, args);
  if (!reader.error().empty()) return Fail("reading " + source + " failed: " + reader.error());
  return status;
}

int CmdExportVcard(const std::vector<std::string>& a) {
  const Arguments args = ParseArguments(a, {"--version"}, {});
  if (!args.error.empty()) return Fail(args.error);
  if (args.positional.size() != 2) return Fail("export-vcard takes FILE and OUT");
  VcardVersion version = VcardVersion::k30;
  if (auto it = args.options.find("--version"); it != args.options.end()) {
    if (it->second == "4.0" || it->second == "4") {
      version = VcardVersion::k40;
    } else if (it->second != "3.0" && it->second != "3") {
      return Fail("--version takes 3.0 or 4.0");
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

int CmdImportVcard(const std::vector<std::string>& a) {
  const Arguments args = ParseArguments(a, {"--match", "--report", "--journal", "--batch"},
                                        {"--dry-run", "--clear-empty"});
  if (!args.error.empty()) return Fail(args.error);
  if (args.positional.size() != 2) return Fail("import-vcard takes FILE and IN");
  const auto bytes = ReadFileBytes(args.positional[1]);
  if (!bytes) return Fail("cannot read " + args.positional[1]);
  const std::vector<VcardCard> cards =
      ParseVcards(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (cards.empty()) return Fail(args.positional[1] + " holds no vCard");
  const ExchangeFieldNames names = FieldNames();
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

// history FILE ACCOUNTKEY: the client's changes, newest first.
int CmdHistory(const std::vector<std::string>& a) {
  const Arguments args = ParseArguments(a, {}, {});
  if (!args.error.empty()) return Fail(args.error);
  if (args.positional.size() != 2) return Fail("history takes FILE and ACCOUNTKEY");
  const std::string& path = args.positional[0];
  const std::string& account = args.positional[1];
  RecordManager rm(Options());
  auto clock = MakeClockFromEnvironment();
  ClientHistory history(rm, ClientHistoryPath(path), UtilityInitials(),
                        [&clock] { return HistoryTimestamp(clock->Now()); });
  std::vector<ClientChange> changes;
  const int st = history.Read(account, &changes);
  if (st != rm::kOk) return Fail("cannot read " + history.path() + ": " + StatusText(rm, st));
  if (changes.empty()) {
    std::printf("no changes of %s in %s\n", ForUser(account, false).c_str(),
                history.path().c_str());
    return 0;
  }
  for (const std::string& line : ChangeLines(changes)) {
    std::printf("%s\n", ForUser(line, false).c_str());
  }
  return 0;
}

int CmdUndo(const std::vector<std::string>& a) {
  if (a.size() != 1) return Fail("undo takes JOURNAL");
  std::string error;
  const auto journal = ReadImportJournal(a[0], &error);
  if (!journal) return Fail(error);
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
  for (const auto& [account, reason] : r.refused) {
    PrintForUser("not undone: " + Cp437ToUtf8(account) + ": " + reason + "\n");
  }
  if (r.status == rm::kOk && r.refused.empty() && r.restored == 0 && r.removed == 0 &&
      r.already > 0) {
    std::printf("%s was undone already: the clients it names are as they were before the import\n",
                a[0].c_str());
    return 0;
  }
  std::printf("%lld clients put back, %lld added clients removed, %zu left as they are", r.restored,
              r.removed, r.refused.size());
  if (r.already > 0) std::printf(", %lld undone already", r.already);
  if (r.unwritten > 0) {
    std::printf(", %lld never written (the import stopped before their batch was committed)",
                r.unwritten);
  }
  std::printf("\n");
  if (r.status != rm::kOk) return Fail("undo stopped: " + StatusText(r.status));
  return r.refused.empty() ? 0 : 3;
}

// One side of a migration: a record file at `path`, in the local SQLite
// file of that name (`database` empty) or in the table set of that path on
// the server `database` names.
struct Side {
  std::string path;
  std::string database;
};

std::string Where(const Side& side) {
  return side.database.empty() ? side.path : side.path + " on the database server";
}

// The suffix of the name a migration copies into; the copy takes the
// target's name only once every record is in it.
constexpr char kMigratingSuffix[] = ".MIGRATING";

// The record count in a Stat buffer.
long long StatRecords(const std::string& d) {
  long long n = 0;
  for (int i = 3; i >= 0; --i) n = n << 8 | static_cast<uint8_t>(d[static_cast<size_t>(6 + i)]);
  return n;
}

// Copies the record file `from` to `to`, with the definition (record
// length, keys, collating sequence) of `from`, in physical order, so that
// duplicates of every key keep their order. Refuses a target that holds
// records. The copy is made under the target's name + ".MIGRATING" and
// takes the target's name only when it is complete; on any failure it is
// removed again. `missing` is set (and 1 returned, with no message) when
// `from` is not there and `skip_missing`.
int MigrateFile(const Side& from, const Side& to, int batch, bool skip_missing, bool* missing) {
  if (from.path.empty() || to.path.empty()) return Fail("migrate needs two file names");
  if (from.database == to.database && from.path == to.path) {
    return Fail(Where(from) + " is both FROM and TO");
  }
  RecordManager::Options from_options = Options(), to_options = Options();
  from_options.database = from.database;
  to_options.database = to.database;
  RecordManager source_rm(from_options), target_rm(to_options);
  File source(source_rm);
  int st = source.Open(from.path);
  if (st == rm::kFileNotFound && skip_missing) {
    *missing = true;
    return 1;
  }
  if (st != rm::kOk) return Fail("cannot open " + Where(from) + ": " + StatusText(source_rm, st));
  const FileSpec spec = *source.Definition();
  if ((st = source.Call(rm::kStat)) != rm::kOk) {
    return Fail("cannot count the records of " + Where(from) + ": " + StatusText(source_rm, st));
  }
  const long long total = StatRecords(source.data());

  // The target: missing, or there without records (a file just made).
  {
    File existing(target_rm);
    st = existing.Open(to.path);
    if (st == rm::kOk) {
      if ((st = existing.Call(rm::kStat)) != rm::kOk) {
        return Fail("cannot count the records of " + Where(to) + ": " + StatusText(target_rm, st));
      }
      if (const long long held = StatRecords(existing.data()); held > 0) {
        return Fail(Where(to) + " holds " + std::to_string(held) +
                    " records already; nothing copied (remove it first to replace it)");
      }
    } else if (st != rm::kFileNotFound) {
      return Fail("cannot look at " + Where(to) + ": " + StatusText(target_rm, st) +
                  "; nothing copied");
    }
  }

  const Side temp{to.path + kMigratingSuffix, to.database};
  {
    PositionBlock none;
    std::string def = spec.ToCreateBuffer();
    uint16_t len = static_cast<uint16_t>(def.size());
    std::string key = temp.path + '\0';
    if ((st = target_rm.Call(rm::kCreate, none, def, len, key, 0)) != rm::kOk) {
      return Fail("cannot make " + Where(temp) + ": " + StatusText(target_rm, st));
    }
  }
  long long copied = 0;
  const auto progress = [&] {
    if (ShowProgress())
      std::fprintf(stderr, "\r%-30s %lld of %lld", from.path.c_str(), copied, total);
  };
  {
    File target(target_rm);
    st = target.Open(temp.path, rm::kOpenNormal);
    std::string stopped;
    if (st != rm::kOk) {
      stopped = "cannot open " + Where(temp);
    } else {
      target_rm.BeginBulkLoad(*target.Block());
      bool in_batch = false;
      for (;;) {
        st = source.Call(rm::kStepDirect);
        if (st == rm::kEndOfFile) {
          st = rm::kOk;
          break;
        }
        if (st != rm::kOk) {
          stopped = "reading " + Where(from) + " stopped";
          break;
        }
        if (!in_batch) {
          if ((st = target.Call(rm::kBeginTransaction)) != rm::kOk) {
            stopped = "writing " + Where(temp) + " stopped";
            break;
          }
          in_batch = true;
        }
        target.data().assign(source.data(), 0, spec.record_length);
        if ((st = target.Call(rm::kInsert)) != rm::kOk) {
          stopped = "record " + std::to_string(copied + 1) + " could not be written";
          break;
        }
        if (++copied % batch == 0) {
          in_batch = false;
          if ((st = target.Call(rm::kEndTransaction)) != rm::kOk) {
            stopped = "writing " + Where(temp) + " stopped";
            break;
          }
          progress();
          RecordManager::PauseForWaitingStations();
        }
      }
      if (in_batch) {
        const int end = target.Call(st == rm::kOk ? rm::kEndTransaction : rm::kAbortTransaction);
        if (st == rm::kOk && end != rm::kOk) {
          st = end;
          stopped = "writing " + Where(temp) + " stopped";
        }
      }
      target_rm.EndBulkLoad(*target.Block());
      if (st == rm::kOk) {
        const int counted = target.Call(rm::kStat);
        if (counted != rm::kOk || StatRecords(target.data()) != copied || copied != total) {
          st = counted != rm::kOk ? counted : rm::kIoError;
          stopped = "the copy holds " + std::to_string(StatRecords(target.data())) + " of " +
                    std::to_string(total) + " records";
        }
      }
    }
    if (ShowProgress()) std::fprintf(stderr, "\r%-70s\r", "");
    if (st != rm::kOk) {
      target.Call(rm::kClose);
      target_rm.Remove(temp.path);
      return Fail(stopped + ": " + StatusText(target_rm, st) + "; " + Where(to) + " is unchanged");
    }
  }
  st = target_rm.Rename(temp.path, to.path);
  if (st != rm::kOk) {
    target_rm.Remove(temp.path);
    return Fail("the copy could not take the name " + Where(to) + ": " + StatusText(target_rm, st) +
                "; nothing changed");
  }
  std::printf("%lld records of %s copied to %s\n", copied, Where(from).c_str(), Where(to).c_str());
  return 0;
}

// The server a --from-server / --to-server / --from-database /
// --to-database option names; nullopt after a message when it is refused.
std::optional<std::string> ServerOf(const Arguments& args, const std::string& direction,
                                    bool* named) {
  const bool station = args.options.contains("--" + direction + "-server");
  const auto it = args.options.find("--" + direction + "-database");
  *named = station || it != args.options.end();
  if (station && it != args.options.end()) {
    Fail("--" + direction + "-server and --" + direction + "-database name one side twice");
    return std::nullopt;
  }
  if (station) {
    if (!Station().error.empty()) {
      Fail(Station().error);
      return std::nullopt;
    }
    if (Station().options.database.empty()) {
      Fail("the device settings (" + DeviceSettings::FileToLoad() + ") name no DATABASE for --" +
           direction + "-server");
      return std::nullopt;
    }
    return Station().options.database;
  }
  if (it == args.options.end()) return std::string();
  DeviceSettings given;
  given.Set("DATABASE", it->second);
  std::string error;
  auto database = given.Database(&error);
  if (!database || database->empty()) {
    const std::string setting = "DATABASE in " + std::string(kDeviceFileName);
    if (const size_t at = error.find(setting); at != std::string::npos) {
      error.replace(at, setting.size(), "--" + direction + "-database");
    }
    Fail(error.empty() ? "--" + direction + "-database takes a connection string" : error);
    return std::nullopt;
  }
  return database;
}

// The client file and daily log that the programs open in the data
// directory that is the current directory (files table and control file).
std::optional<std::pair<std::string, std::string>> DataDirectoryFiles() {
  const DeviceSettings devices = DeviceSettings::Load();
  const auto files = FilesTable::Load(std::string(kFilesTableName), devices);
  const auto control =
      ControlFile::Load(std::string(kControlFileName), ControlFile::Reading::kWhole);
  if (!files || !control || !FileExists(std::string(kControlFileName))) return std::nullopt;
  return std::make_pair(
      files->PathOf(FilesTable::kClientFile, TrimRight(control->Line(kControlClientFile)) + ".BTR"),
      files->PathOf(FilesTable::kDailyLog, TrimRight(control->Line(kControlInitials)) + ".LOG"));
}

int CmdMigrate(const std::vector<std::string>& a) {
  const Arguments args = ParseArguments(a, {"--from-database", "--to-database", "--batch"},
                                        {"--from-server", "--to-server"});
  if (!args.error.empty()) return Fail(args.error);
  bool from_named = false, to_named = false;
  const auto from_db = ServerOf(args, "from", &from_named);
  if (!from_db) return 1;
  const auto to_db = ServerOf(args, "to", &to_named);
  if (!to_db) return 1;
  int batch = kLoadBatch;
  if (auto it = args.options.find("--batch"); it != args.options.end()) {
    const auto n = ParseCount(it->second);
    if (!n || *n < 1 || *n > 1000000) return Fail("--batch takes a number from 1 to 1000000");
    batch = static_cast<int>(*n);
  }
  if (args.positional.size() == 2) {
    bool missing = false;
    return MigrateFile({args.positional[0], *from_db}, {args.positional[1], *to_db}, batch, false,
                       &missing);
  }
  if (!args.positional.empty()) return Fail("migrate takes FROM and TO, or no file at all");
  if (from_named == to_named) {
    return Fail("migrate without files takes --to-server or --from-server (see orvautil --help)");
  }
  const auto paths = DataDirectoryFiles();
  if (!paths) {
    return Fail("no data directory here (ORVAFILE.DAT and ORVACNTR.DAT); name FROM and TO");
  }
  bool missing = false;
  int st = MigrateFile({paths->first, *from_db}, {paths->first, *to_db}, batch, false, &missing);
  if (st != 0) return st;
  st = MigrateFile({paths->second, *from_db}, {paths->second, *to_db}, batch, true, &missing);
  if (missing) {
    std::printf("no daily log %s to copy\n", Where({paths->second, *from_db}).c_str());
    return 0;
  }
  return st;
}

}  // namespace

int Main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string cmd = args[0];
  args.erase(args.begin());
  if (cmd == "--help" || cmd == "-h" || cmd == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // The switches are a text file of the data directory, whatever store
  // holds the record files.
  if (cmd == "switch") return CmdSwitch(args);
  // Every other command works on record files: a DATABASE setting that is
  // refused ends it before any file is opened.
  if (!Station().error.empty()) return Fail(Station().error);
  if (cmd == "create") return CmdCreate(args);
  if (cmd == "stat") return CmdStat(args);
  if (cmd == "export") return CmdExport(args);
  if (cmd == "import") return CmdImport(args);
  if (cmd == "demo") return CmdDemo(args);
  if (cmd == "walk") return CmdWalk(args);
  if (cmd == "get") return CmdGetOrSet(args, false);
  if (cmd == "set") return CmdGetOrSet(args, true);
  if (cmd == "setup") return CmdSetup(args);
  if (cmd == "export-csv") return CmdExportCsv(args);
  if (cmd == "import-csv") return CmdImportCsv(args);
  if (cmd == "undo") return CmdUndo(args);
  if (cmd == "history") return CmdHistory(args);
  if (cmd == "migrate") return CmdMigrate(args);
  if (cmd == "export-vcard") return CmdExportVcard(args);
  if (cmd == "import-vcard") return CmdImportVcard(args);
  return Fail("unknown command " + cmd + " (orvautil --help lists the commands)");
}

}  // namespace orv::util
