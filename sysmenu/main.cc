#include "sysmenu/main.h"

#include <array>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "client/installation.h"
#include "formats/errors.h"
#include "formats/text.h"
#include "platform/files.h"
#include "platform/programstart.h"
#include "print/printer.h"
#include "sysmenu/clientlist.h"
#include "sysmenu/createtransfer.h"
#include "sysmenu/firstrun.h"
#include "sysmenu/frame.h"
#include "sysmenu/labelsforms.h"
#include "sysmenu/letterprint.h"
#include "sysmenu/scripts.h"
#include "sysmenu/setup.h"
#include "sysmenu/summary.h"
#include "sysmenu/windows.h"
#include "ui/messageline.h"
#include "ui/pulldownbar.h"

namespace orv {
namespace {

// Statement numbers the error handler reports for failures outside the
// functions.
constexpr int kStatementStartUp = 100;
constexpr int kStatementMenu = 200;
constexpr int kInternalError = 51;
constexpr int kOutOfMemory = 7;
constexpr int kPathClass = 12;  // the editor's class of paths

constexpr uint8_t kScreenColour = 0x0F;  // bright white on black
// The widest value of the configuration (the letter lines): a control line
// longer than this is damaged.
constexpr size_t kLongestControlValue = 63;

// The sections of the main menu: the column of their items' bars, their
// pull-down windows and where window 1 names each on the bar (row 11).
constexpr PullDownColumn kSections[] = {
    {2, menuwin::PullDownOf(1), 2, 5},    // Setup
    {7, menuwin::PullDownOf(2), 9, 7},    // Reports
    {22, menuwin::PullDownOf(3), 22, 8},  // Contacts
    {34, menuwin::PullDownOf(4), 34, 7},  // Scripts
    {47, menuwin::PullDownOf(5), 47, 7},  // Letters
    {60, menuwin::PullDownOf(6), 60, 6},  // Labels
    {60, menuwin::PullDownOf(7), 72, 4},  // Exit
};

void StartContactManager(SystemMenuContext& ctx);
void StartLetterProgram(SystemMenuContext& ctx);
void ReservedItem(SystemMenuContext& ctx);
void EndSystem(SystemMenuContext& ctx);

// Every item of the menu. Items that come with later work say so.
constexpr PullDownItem<SystemMenuContext> kFunctions[] = {
    {1, 'S', SystemConfiguration},      // system configuration
    {1, 'W', FilesTableScreen},         // where the files are
    {2, 'F', FormLetterOptions},        // form letter printing
    {2, 'C', ClientListReport},         // client list report
    {2, 'S', SummaryOfContactsReport},  // summary of contacts report
    {2, 'B', BlankForms},               // blank client information forms
    {3, 'P', StartContactManager},
    {3, 'F', CreateAndTransfer},    // create a client file, ASCII transfer
    {4, 'U', EditScriptPages},      // script pages
    {4, 'W', EditBulletinBoard},    // bulletin board
    {4, 'A', ChooseActiveScript},   // the active script
    {4, 'N', NameScripts},          // script names
    {5, 'F', EditFormLetterNames},  // the list of form letters
    {5, 'L', StartLetterProgram},
    {6, 'S', MailingLabels},  // mailing labels
    {6, 'L', ReservedItem},
    {7, 'E', EndSystem},
};

// Item k of a pull-down on row 15 + k, the bar over the 20 cells inside
// its frame; the open section's name on the bar is 0Eh.
constexpr PullDownBar<SystemMenuContext> kMenuBar = {
    .layout = {.columns = kSections,
               .first_item_row = 16,
               .bar_width = 20,
               .item_attr = 0x70,
               .name_row = 11,
               .mark_open_name = true,
               .name_attr = 0x0E,
               .cursor_on_message_row = true},
    .items = kFunctions,
};
static_assert(ItemsFitTheBar(kMenuBar));

// Ends the program after its message has been shown.
[[noreturn]] void EndProgram(int status) { throw ProgramEnd{status}; }

void ResetRecordManager(SystemMenuContext& ctx) {
  if (!ctx.rm) return;
  std::string data, key(128, ' ');
  uint16_t len = 0;
  PositionBlock none;
  ctx.rm->Call(rm::kReset, none, data, len, key, 0);
}

// Starts `name` in place of the system menu; when it cannot be started,
// `missing` is shown and a key decides: Esc back to the menu, any other
// key tries again.
void StartInPlace(SystemMenuContext& ctx, std::string_view name, std::string_view missing) {
  const std::string blank(80, ' ');
  for (;;) {
    ctx.kit.WriteAt(blank, 22, 1, kAttrNormal);
    ctx.kit.WriteAt(blank, 23, 1, kAttrNormal);
    ctx.kit.WriteAt("Now loading the requested program", 22, 1, kScreenColour);
    ctx.console.Flush();
    const std::string reason = ctx.start_program
                                   ? ctx.start_program(name)
                                   : StartProgram(name, ctx.devices, ctx.terminal, ctx.clock);
    ctx.kit.WriteAt(blank, 22, 1, kAttrNormal);
    ctx.kit.WriteAt(missing, 22, 1, kScreenColour);
    ctx.kit.WriteAt(FitWidth(FitMessage(reason), kScreenCols), 23, 1, kAttrNormal);
    ctx.video.Locate(22, static_cast<int>(missing.size()) + 1, true);
    const Key k = ctx.keys.ReadKey();
    if (k == Key::Char(kEscChar)) throw BackToMenu{};
  }
}

void StartContactManager(SystemMenuContext& ctx) {
  StartInPlace(ctx, "ORVANTIS", "ORVANTIS.EXE is Missing...press [Esc]");
}

void StartLetterProgram(SystemMenuContext& ctx) {
  StartInPlace(ctx, "QUILLO", "QUILLO.EXE is Missing...press [Esc]");
}

void ReservedItem(SystemMenuContext& ctx) {
  ctx.line.Say("This area is for Future expansion or options...press <Enter> ");
  ctx.keys.ReadKey();
  ctx.line.ClearMessageLine();
}

void EndSystem(SystemMenuContext& ctx) {
  ctx.line.ClearScreenWith("The Orvantis(tm) System has been terminated");
  EndProgram(0);
}

// The menu itself, until an item is chosen; ctx.menu keeps where it
// stands. Returns the chosen item.
const PullDownItem<SystemMenuContext>& ChooseFromMenu(SystemMenuContext& ctx) {
  MenuState& m = ctx.menu;
  if (m.section < 1 || m.section > kMenuBar.layout.ColumnCount()) m = MenuState{};
  PullDownPlace place{.column = m.section, .item = m.item};
  ctx.line.ClearMessageLine();
  ctx.kit.ShowWindow(menuwin::kMenuScreen);
  const PullDownItem<SystemMenuContext>& chosen = kMenuBar.Choose(ctx.station, place, false);
  m = MenuState{place.column, place.item, kMenuBar.layout.WindowOf(place.column)};
  return chosen;
}

// One round of the main loop: the screen cleared, the files-table screen
// once after a first start, then the menu and the function chosen.
void MainMenuRound(SystemMenuContext& ctx) {
  ctx.kit.set_message_attribute(kAttrSysMenuMessageLine);
  ctx.video.Clear(kScreenColour);
  if (ctx.files_table_created) {
    ctx.files_table_created = false;
    FilesTableScreen(ctx);
    ctx.video.Clear(kScreenColour);
  }
  const PullDownItem<SystemMenuContext>& chosen = ChooseFromMenu(ctx);
  chosen.run(ctx);
}

// "General Error (" with the statement, the error, the last call site of
// the client-file routine and the menu section, and the question whether
// to end; what failed, in words, on the row above. Y ends (the record
// manager reset); any other key goes back to the menu, except during
// start-up.
void GeneralError(SystemMenuContext& ctx, int statement, int error, std::string_view detail,
                  bool starting) {
  const std::string blank(80, ' ');
  ctx.kit.WriteAt(blank, 24, 1, kAttrNormal);
  ctx.kit.WriteAt(FitWidth(detail, 80), 24, 1, kAttrNormal);
  ctx.line.ClearMessageLine();
  ctx.line.ShowMessage("General Error (" + PrintNumber(statement) + PrintNumber(error) +
                       PrintNumber(ctx.call_site) + PrintNumber(ctx.menu.section) +
                       ")  Abort (Y/N)?");
  const Key k = UpperKey(ctx.keys.ReadKey());
  ctx.line.ClearMessageLine();
  ctx.kit.WriteAt(blank, 24, 1, kAttrNormal);
  if (k == Key::Char('Y') || starting) {
    ResetRecordManager(ctx);
    ctx.video.Clear();
    EndProgram(1);
  }
}

// The one error handler: printer faults are reported and the menu comes
// back; everything else is a general error.
void HandleRunError(SystemMenuContext& ctx, int statement, int error, std::string_view detail,
                    bool starting) {
  if (!starting && IsPrinterError(kSystemMenuPrinter, error)) {
    ctx.printer().ReportFault(error, statement);
    ctx.line.ClearMessageLine();
    return;
  }
  GeneralError(ctx, statement, error, detail, starting);
}

}  // namespace

const PullDownBar<SystemMenuContext>& SystemMenuBar() { return kMenuBar; }

void RunUnderErrorHandler(SystemMenuContext& ctx, int statement, bool starting,
                          const std::function<void()>& step) {
  try {
    step();
  } catch (const BackToMenu&) {
    if (starting) EndProgram(1);
  } catch (const PrinterFailure& e) {
    HandleRunError(ctx, e.statement, e.error, e.what(), starting);
  } catch (const RunError& e) {
    HandleRunError(ctx, e.statement, e.error, e.what(), starting);
  } catch (const KeysExhausted&) {
    throw;  // a key script has ended: the program ends
  } catch (const ProgramEnd&) {
    throw;
  } catch (const std::bad_alloc&) {
    HandleRunError(ctx, statement, kOutOfMemory, "out of memory", starting);
  } catch (const std::exception& e) {
    // Anything else (a file system failure, say) is a general error
    // instead of the end of the program.
    HandleRunError(ctx, statement, kInternalError, e.what(), starting);
  }
}

namespace {

// Waits for a key after a message on the cleared message line.
Key Acknowledge(SystemMenuContext& ctx, std::string_view message) {
  ctx.line.Say(message);
  const Key k = UpperKey(ctx.keys.ReadKey());
  ctx.line.ClearMessageLine();
  return k;
}

// The files as read are checked for what a hand-edited or damaged file can
// hold: a files table with entries missing, a control file with lines
// missing or longer than any value of the configuration. What is found is
// said; the program goes on with the missing entries as the current
// folder, missing lines empty and long lines cut.
void CheckSetupFiles(SystemMenuContext& ctx) {
  if (auto lines = ReadTextLines(std::string(kFilesTableName))) {
    size_t n = 0;
    while (n < lines->size() && TrimRight((*lines)[n]) != "END") ++n;
    const int entries = static_cast<int>(n / 2);
    if (entries < FilesTable::kEntries) {
      Acknowledge(ctx, "ORVAFILE.DAT has " + NumberText(entries) +
                           " of its 11 entries: the others are this folder. Press any key");
    }
  }
  const std::string control_path = ctx.files.PathOf(FilesTable::kSetup, kControlFileName);
  auto lines = ReadTextLines(control_path);
  if (!lines) return;
  const int count = static_cast<int>(lines->size());
  if (count < ControlFile::kLines) {
    Acknowledge(ctx, "ORVACNTR.DAT has " + NumberText(count) +
                         " of its 72 lines: the others are empty. Press any key");
  }
  int first_long = 0, long_lines = 0;
  for (int n = 1; n <= ControlFile::kLines; ++n) {
    if (ctx.control.Line(n).size() > kLongestControlValue) {
      if (first_long == 0) first_long = n;
      ++long_lines;
      ctx.control.SetLine(n, ctx.control.Line(n).substr(0, kLongestControlValue));
    }
  }
  if (long_lines > 0) {
    Acknowledge(ctx, "ORVACNTR.DAT: " + NumberText(long_lines) + " line(s) over " +
                         NumberText(static_cast<long long>(kLongestControlValue)) +
                         " characters cut (first: line " + NumberText(first_long) +
                         "). Press any key");
    ctx.user_key_names[0] = "1=" + ctx.control.Line(22);
    ctx.user_key_names[1] = "2=" + ctx.control.Line(26);
  }
}

}  // namespace

bool StartSystemMenu(SystemMenuContext& ctx) {
  ctx.kit.set_message_attribute(kAttrSysMenuMessageLine);
  ctx.video.Clear(kScreenColour);
  ctx.video.SetCursorShape(0, 13);
  ctx.video.Locate(25, 1, true);
  ctx.console.SetFlags(KeyboardFlags{.caps_lock = true, .num_lock = false});
  // Paths keep the case they are typed in, whatever the lock says.
  ctx.station.case_as_typed_class = kPathClass;
  // The editor first: the first start asks for the pathway with it.
  ctx.station.MakeEditor(SystemMenuClasses(), kSystemMenuEditor);
  // Where the record files live is settled before any file is read: a
  // setting that is refused ends the program with what is wrong with it.
  std::string database_error;
  const std::optional<std::string> database = ctx.devices.Database(&database_error);
  if (!database) {
    ctx.video.Clear();
    int row = 0;
    for (const std::string& line : WrapWords(database_error, kScreenCols)) {
      if (row < kScreenRows - 1) ctx.kit.WriteAt(line, ++row, 1, kAttrNormal);
    }
    ctx.video.Locate(row + 1, 1, true);
    return false;
  }
  ShowRefusedCommands(ctx.line, ctx.devices);

  bool windows_loaded = false;
  SetupRead read = ReadSetupFiles(ctx);
  if (read == SetupRead::kNoFilesTable) {
    const Key k =
        Acknowledge(ctx, "Location of Files List not found...Press [Esc] to abort or [E] to edit");
    if (k != Key::Char('E') || !CreateFilesTable(ctx)) {
      if (k != Key::Char('E')) ctx.video.Clear();
      return false;
    }
    windows_loaded = true;
    read = ReadSetupFiles(ctx);
  }
  if (read == SetupRead::kNoControlFile) {
    Acknowledge(ctx, "System Control File not found...Press [any key] to abort");
    ctx.video.Clear();
    return false;
  }
  if (read == SetupRead::kNoCompanyFile) {
    Acknowledge(ctx, "Company Name File not found...Press any key to continue");
  }
  CheckSetupFiles(ctx);
  if (ctx.files_table_created) {
    // A new folder also needs the account counter the installation may
    // not carry; it starts from the control file's first account number.
    const std::string counter = ctx.files.PathOf(FilesTable::kAccount, kAccountFileName);
    if (!FileExists(counter) && !WriteFirstAccountCounter(counter, ctx.control)) {
      Acknowledge(ctx, "The account counter ACCOUNT#.DAT cannot be written. Press any key");
    }
  }

  if (!windows_loaded) {
    const std::string path = ctx.files.PathOf(FilesTable::kFieldNames, "ORVAMENU.WIN");
    if (const WindowLoad windows = ctx.kit.LoadWindows(path); !windows.ok()) {
      ctx.video.Clear();
      ctx.kit.WriteAt(FitWidth(windows.message, 80), 1, 1, kAttrNormal);
      ctx.kit.WriteAt(FitWidth("Here's what we looked for: " + path, 80), 2, 1, kAttrNormal);
      ctx.kit.WriteAt("Correct entry 4 of ORVAFILE.DAT, or remove ORVAFILE.DAT to be asked for", 3,
                      1, kAttrNormal);
      ctx.kit.WriteAt("the pathway again.", 4, 1, kAttrNormal);
      ctx.video.Locate(5, 1, true);
      return false;
    }
  }
  RecordManager::Options options;
  options.journal_mode = ctx.devices.JournalMode();
  options.database = *database;
  ctx.rm = std::make_unique<RecordManager>(options);
  ctx.menu = MenuState{};
  return true;
}

int RunSystemMenu(SystemMenuContext& ctx) {
  try {
    bool started = false;
    RunUnderErrorHandler(ctx, kStatementStartUp, true, [&] { started = StartSystemMenu(ctx); });
    if (!started) {
      ctx.keys.PollKey();  // the last message reaches the screen
      return 1;
    }
    for (;;) RunUnderErrorHandler(ctx, kStatementMenu, false, [&] { MainMenuRound(ctx); });
  } catch (const ProgramEnd& end) {
    ctx.keys.PollKey();
    return end.exit_status;
  }
}

}  // namespace orv
