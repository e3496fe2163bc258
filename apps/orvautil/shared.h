#pragma once
// What the orvautil commands share: the station's record-file settings,
// error lines, the progress line, the making of a client file. Record
// files are read and written through the typed handle (store/recordfile).

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "apps/orvautil/command.h"
#include "client/clientfile.h"
#include "contact/clientmerge.h"
#include "exchange/asciitransfer.h"
#include "formats/text.h"
#include "store/recordfile.h"
#include "store/recordmanager.h"

namespace orv::util {

// The meaning of a record-manager status, for error lines.
std::string StatusText(int status);

// A status with the storage's own words about the failure when it has any
// (a database server's message), on one line.
std::string StatusText(const RecordManager& rm, int status);

// Writes "orvautil: MESSAGE" on standard error; returns 1, the exit status
// of a failed command.
// The message on stderr; kExitFailed.
int Fail(const std::string& message);
// The message on stderr; kExitUsage (a value an option or argument cannot
// take).
int BadValue(const std::string& message);

// UTF-8 text in the character set of the user's locale, as a terminal
// shows it; a character that set lacks becomes "?".
std::string ForUser(std::string_view utf8);

// Client text (code page 437) for the user, or as stored when `raw`.
std::string ForUser(std::string_view cp437, bool raw);

void PrintForUser(std::string_view utf8);

// The days FROM and TO of the first two positional arguments (YYYY-MM-DD
// or MM/DD/YY) as YYYYMMDD; kExitDone, or kExitUsage after the message.
int DateRangeArguments(const Arguments& args, std::string* from, std::string* to);

// A file that could not be written, with the reason the writing call gave.
int CannotWrite(const std::string& path);

// Makes an empty client file at `path`; 0 or the failing status. A file
// that is there is replaced only when no station has it open.
int CreateClientFile(RecordManager& rm, const std::string& path);

// Makes `path` a client file holding `n` demo clients; 0 or the failing
// status.
int MakeDemo(RecordManager& rm, const std::string& path, long long n);

// Where this station's record files live: ORVADEV.DAT's journal mode and
// database server, read once; `error` says why a DATABASE setting is
// refused.
struct StationStore {
  RecordManager::Options options;
  std::string error;
};

const StationStore& Station();

// The record manager's options for this station's files.
RecordManager::Options Options();

// A count on the command line, 0 to 16000000; nullopt for anything else.
std::optional<long long> ParseCount(const std::string& text);

// The value of --batch, 1 to `most`, into *batch (left as it is when the
// option is not given); false after a message when it is no such number.
bool ReadBatch(const Arguments& args, long long most, int* batch);

// What --batch of import and migrate means.
inline constexpr std::string_view kLoadBatchHelp =
    "N records per transaction, 1 to 1000000 (default 20000)";

// The progress line, shown only to a person watching.
bool ShowProgress();

// A transfer's progress line, every 1,000 records.
void Progress(const char* verb, const TransferProgress& p);

// The client file settings of the data directory that is the current
// directory (its control file, switches and account-number file) for the
// client file `path`, or the plain defaults where it has none; `*initials`
// gets the data directory's initials when it has them.
ClientFileSettings DataDirectorySettings(const std::string& path, std::string* initials);

// The initials orvautil's changes of clients are recorded under: those of
// the data directory that is the current directory, else "UTL".
std::string UtilityInitials();

// Keeps the side records of `client_path` (its clients' numbers in
// standard form, beside it) in step with every client `file` writes; the
// side file is opened now, so that it joins the transactions opened
// later. A side record that cannot be written is said once on standard
// error, with what brings them back in step.
void KeepSideRecords(ClientFile& file, RecordManager& rm, const std::string& client_path);

// What a merge of clients of `client_file` moves: the call lists of the
// data directory that is the current directory, when it is one.
MergePlaces MergePlacesOf(const std::string& client_file);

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

// The client file and daily log that the programs open in the data
// directory that is the current directory (files table and control file);
// nullopt when the current directory is none.
std::optional<std::pair<std::string, std::string>> DataDirectoryFiles();

// The client file a calling command works on: `named` (FILE or --file
// FILE), else the one of the data directory that is the current
// directory; nullopt after a message when there is neither.
std::optional<std::string> ClientFileOf(const std::string& named);

}  // namespace orv::util
