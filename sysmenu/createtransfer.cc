#include "sysmenu/createtransfer.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "exchange/asciitransfer.h"
#include "formats/errors.h"
#include "formats/text.h"
#include "platform/files.h"
#include "sysmenu/clientcalls.h"
#include "sysmenu/frame.h"
#include "sysmenu/windows.h"
#include "ui/lineinput.h"

namespace orv {
namespace {

// Statement numbers of the failures the error handler reports.
constexpr int kExportTextStatement = 3330;  // the ASCII file cannot be made
constexpr int kLoadTextStatement = 3350;    // the ASCII file cannot be opened
// Error numbers: path or file access error, file not found.
constexpr int kFileAccessError = 75;
constexpr int kFileNotFoundError = 53;

constexpr char kDupesFile[] = "DUPES.ASC";
// Records per transaction of a load. Other stations' writes wait while a
// batch is open: a batch of this size is in the file within about a
// quarter of a second, and costs the load less than a tenth of its speed
// against the 20,000 of orvautil (bench/menuload_bench).
constexpr int kMenuLoadBatch = 5000;
constexpr int kFileNameWidth = 8;
constexpr int kAsciiNameWidth = 50;
constexpr int kLettersClass = 11;
constexpr int kPathClass = 12;
// A running count on the message line reaches the terminal every so many
// records (the screen is otherwise shown only when a key is awaited).
constexpr long long kProgressShownEvery = 250;

constexpr uint8_t kTextColour = 0x0F;
constexpr uint8_t kKeyLetterColour = 0x0E;
constexpr uint8_t kTitleColour = 0x70;

// The three choices, written into the pop-up (window 18, rows 12 to 23,
// columns 6 to 47), which the script names share.
void ShowChoices(SystemMenuContext& ctx) {
  ctx.kit.WriteAt("  Client File and Transfer   ", 12, 14, kTitleColour);
  const struct {
    int row;
    const char* key;
    const char* first;
    const char* second;
  } kChoices[] = {
      {14, "C", "Create a new, empty client file", "under a file name you assign"},
      {17, "A", "ASCII file of every client in", "the current client file"},
      {20, "L", "Load an ASCII file into the", "current client file"},
  };
  for (const auto& c : kChoices) {
    ctx.kit.WriteAt(c.key, c.row, 10, kKeyLetterColour);
    ctx.kit.WriteAt(c.first, c.row, 14, kTextColour);
    ctx.kit.WriteAt(c.second, c.row + 1, 14, kTextColour);
  }
}

// The current client file: files-table entry 10, control line 5, ".BTR".
std::string CurrentClientFile(const SystemMenuContext& ctx) {
  return ctx.files.PathOf(FilesTable::kClientFile,
                          TrimRight(ctx.Control(kControlClientFile)) + ".BTR");
}

// An answer typed on the message line; nullopt for Esc or an empty answer.
std::optional<std::string> AskName(SystemMenuContext& ctx, std::string_view question, int width,
                                   int cls) {
  auto answer = AskLine(ctx.station, question, width, cls);
  if (!answer || TrimRight(*answer).empty()) return std::nullopt;
  return TrimRight(*answer);
}

// True when `text` names the client file `client` or one of its journals:
// writing it as text, or reading it while loading into it, would wreck the
// file.
bool IsClientFile(const std::string& text, const std::string& client) {
  namespace fs = std::filesystem;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    std::error_code ec;
    if (fs::equivalent(text, client + suffix, ec) && !ec) return true;
  }
  return false;
}

void RefuseClientFileAsText(SystemMenuContext& ctx) {
  ctx.line.Say("That is the client data file itself--");
  ctx.kit.Beep();
  PressAnyKeyToContinue(ctx);
}

// Shows the running count of a transfer on the message line.
void ShowProgress(SystemMenuContext& ctx, const std::string& text, long long done) {
  ctx.line.Say(text);
  if (done == 1 || done % kProgressShownEvery == 0) ctx.console.Flush();
}

// The call sites of the export's and the load's reads and writes.
int ExportSite(int op) {
  return op == rm::kStepDirect ? menusite::kExportStep : menusite::kOpenClientFile;
}
int LoadSite(int op) {
  switch (op) {
    case rm::kInsert:
      return menusite::kLoadInsert;
    case rm::kGetEqual:
      return menusite::kLoadKeyTest;
    default:
      return menusite::kLoadBatch;
  }
}

void CreateClientFile(SystemMenuContext& ctx) {
  const Key go = ctx.line.Ask("Create a new Orvantis Client Data file (Y/N) ");
  if (go == Key::Char(kEscChar) || go == Key::Char('N')) return;
  if (auto files = FilesTable::Load(std::string(kFilesTableName), ctx.devices)) {
    ctx.files = std::move(*files);
  }
  const auto name =
      AskName(ctx, "Assign a file name (1-8 characters): ", kFileNameWidth, kLettersClass);
  if (!name) return;
  const std::string path = ctx.files.PathOf(FilesTable::kClientFile, *name + ".BTR");
  ctx.kit.WriteAt("Path & Filename: " + path + " ", 24, 1, kTextColour);
  if (ctx.rm && RecordFileExists(*ctx.rm, path) &&
      ctx.line.Ask("File of that name already exists. Overwrite it (Y/N)? ") != Key::Char('Y')) {
    return;
  }
  if (ctx.line.Ask("Ready to create the file. Correct (Y/N)? ") != Key::Char('Y')) return;
  ctx.line.Say("Now creating: " + path);
  ctx.console.Flush();  // taking the place of a file waits for the stations that have it open
  ClientCalls calls(ctx);
  calls.Create(path);
}

// The ASCII file named for an export or a load, and the client file's
// record count when it was opened.
struct TextFileChoice {
  std::string name;
  long long count = 0;
};

// Opens the current client file (read-only for the export), takes its
// record count and asks for the ASCII file's name. nullopt, with the client
// file closed again, when the user gave no name, the name is the client
// file itself, or the file could not be opened (the routine has reported it).
std::optional<TextFileChoice> OpenAndAskTextFile(SystemMenuContext& ctx, ClientCalls& calls,
                                                 bool read_only) {
  const std::string client = CurrentClientFile(ctx);
  if (calls.Open(client, read_only) != rm::kOk) return std::nullopt;
  const long long count = calls.Count();
  const auto text = AskName(ctx, "Name of ASCII File-->", kAsciiNameWidth, kPathClass);
  if (!text) {
    calls.Close();
    return std::nullopt;
  }
  if (IsClientFile(*text, client)) {
    calls.Close();
    RefuseClientFileAsText(ctx);
    return std::nullopt;
  }
  return TextFileChoice{*text, count};
}

void ExportClientFile(SystemMenuContext& ctx) {
  if (ctx.line.Ask("Create an ASCII file from the current Orvantis File (Y/N) ") !=
      Key::Char('Y')) {
    return;
  }
  ClientCalls calls(ctx, ExportSite);
  const auto choice = OpenAndAskTextFile(ctx, calls, /*read_only=*/true);
  if (!choice) return;
  const std::string& text = choice->name;
  const long long total = choice->count;
  const TransferResult r =
      ExportOpenFile(calls.file(), total, text, [&ctx](const TransferProgress& p) {
        ShowProgress(ctx, p.name + PrintNumber(p.done) + "of" + PrintNumber(p.total) + "records",
                     p.done);
      });
  calls.Close();
  if (!r.text_opened) {
    throw RunError(kExportTextStatement, kFileAccessError,
                   "cannot create " + text + ": " + LastWriteError());
  }
  if (r.file_error) {
    ctx.line.Say("Writing " + text + " failed after" + PrintNumber(r.records) + "records--");
    ctx.kit.Beep();
    PressAnyKeyToContinue(ctx);
  }
}

void LoadAsciiFile(SystemMenuContext& ctx) {
  if (ctx.line.Ask("Transfer an ASCII file to current Orvantis File (Y/N) ") != Key::Char('Y')) {
    return;
  }
  ClientCalls calls(ctx, LoadSite);
  const auto choice = OpenAndAskTextFile(ctx, calls, /*read_only=*/false);
  if (!choice) return;
  const std::string& text = choice->name;
  const long long at_open = choice->count;
  const TransferResult r = ImportIntoOpenFile(
      calls.file(), at_open, text, kDupesFile, ctx.replacement_keys,
      [&ctx](const TransferProgress& p) {
        ShowProgress(ctx,
                     p.name + PrintNumber(p.done) + "records added...Total:" + PrintNumber(p.total),
                     p.done);
      },
      kMenuLoadBatch);
  calls.Close();
  if (!r.text_opened) {
    throw RunError(kLoadTextStatement, kFileNotFoundError, "cannot open " + text);
  }
  if (r.status != rm::kOk) {
    ctx.line.Say(PrintNumber(r.status) + "---");
    PressAnyKeyToContinue(ctx);
  }
  if (r.file_error) {
    ctx.line.Say("Reading " + text + " failed after" + PrintNumber(r.records) + "records--");
    ctx.kit.Beep();
    PressAnyKeyToContinue(ctx);
  }
  if (r.list_error) {
    // The duplicates are in the file; only their list is incomplete.
    ctx.line.Say(std::string(kDupesFile) + " not written: " + LastWriteError() + "-");
    ctx.kit.Beep();
    PressAnyKeyToContinue(ctx);
  }
  if (r.status == rm::kOk && r.duplicates > 0) {
    ctx.kit.WriteAt("Duplicate Record list stored in DUPES.ASC file. # of Duplicates: " +
                        NumberText(r.duplicates),
                    23, 1, kTextColour);
    ctx.line.ClearMessageLine();
    PressAnyKeyToContinue(ctx);
  }
}

}  // namespace

void CreateAndTransfer(SystemMenuContext& ctx) {
  Key choice;
  {
    ShownWindow pop_up(ctx.kit, menuwin::kTransferPopUp);
    ShowChoices(ctx);
    choice = ctx.line.Ask("[C]reate Orvantis file  [A]SCII File  [L]oad ASCII file");
  }
  ctx.line.ClearMessageLine();
  if (choice == Key::Char('C')) {
    CreateClientFile(ctx);
  } else if (choice == Key::Char('A')) {
    ExportClientFile(ctx);
  } else if (choice == Key::Char('L')) {
    LoadAsciiFile(ctx);
  }
}

}  // namespace orv
