#include "contact/main.h"

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "client/datesub.h"
#include "contact/asciidump.h"
#include "contact/autodialer.h"
#include "contact/calllistcontrol.h"
#include "contact/calllistmenu.h"
#include "contact/calllists.h"
#include "contact/calllistwindow.h"
#include "contact/clientadd.h"
#include "contact/clientbrowse.h"
#include "contact/clientcall.h"
#include "contact/clientdelete.h"
#include "contact/clientform.h"
#include "contact/clientupdate.h"
#include "contact/dailysummary.h"
#include "contact/duplicatescreen.h"
#include "contact/frame.h"
#include "contact/macros.h"
#include "contact/options.h"
#include "contact/schedulereports.h"
#include "contact/scriptview.h"
#include "contact/siderecords.h"
#include "contact/statsscreen.h"
#include "contact/windows.h"
#include "contact/workingdate.h"
#include "formats/errors.h"
#include "formats/text.h"
#include "platform/files.h"
#include "platform/programstart.h"
#include "print/printer.h"
#include "store/recordfile.h"
#include "ui/pulldownbar.h"

namespace orv {
namespace {

// Statement numbers the error handler reports for failures outside the
// commands.
constexpr int kStatementStartUp = 100;
constexpr int kStatementMenu = 200;
constexpr int kInternalError = 51;
// The hundreds of the statement numbers of the printing helpers.
constexpr int kPrintingStatements = 17;

void RunOptionsCommand(ContactContext& ctx) {
  RunOptions(ctx.line, *ctx.logs, *ctx.file, ctx.Switch(kSwitchLogOptions) == "N",
             [&ctx] { DuplicatesScreen(ctx); });
}

void ExitCommand(ContactContext& ctx);

void BulletinFromMenu(ContactContext& ctx) { BulletinBoard(ctx, false); }

void BrowseFromMenu(ContactContext& ctx) { BrowseClients(ctx, {.add = AddShownClientToList}); }

// The main menu bar: per column the screen column of its items, its
// pull-down window and where row 4 names it (for the mouse; the names are
// not marked); item i of every column on row i + 5.
constexpr PullDownColumn kBarColumns[] = {
    {.item_column = 4, .window = win::PullDownOf(1), .name_column = 4, .name_width = 7},
    {.item_column = 15, .window = win::PullDownOf(2), .name_column = 15, .name_width = 10},
    {.item_column = 31, .window = win::PullDownOf(3), .name_column = 31, .name_width = 7},
    {.item_column = 47, .window = win::PullDownOf(4), .name_column = 47, .name_width = 7},
    {.item_column = 58, .window = win::PullDownOf(5), .name_column = 58, .name_width = 4},
};

// Every item of the bar, column by column in screen order: its hot key
// and its command.
constexpr PullDownItem<ContactContext> kCommands[] = {
    {.column = 1, .key = 'B', .run = CallFromList},
    {.column = 1, .key = 'R', .run = CallFromList},
    {.column = 1, .key = 'S', .run = CallSingle},
    {.column = 1, .key = 'N', .run = ColdCall},
    {.column = 2, .key = 'A', .run = SelectList},
    {.column = 2, .key = 'P', .run = FillList},
    {.column = 2, .key = 'V', .run = ViewList},
    {.column = 2, .key = 'R', .run = EditList},
    {.column = 2, .key = 'D', .run = DeleteList},
    {.column = 2, .key = 'N', .run = NewList},
    {.column = 2, .key = 'L', .run = BulletinFromMenu},
    {.column = 2, .key = 'C', .run = WorkingDateAndTime},
    {.column = 2, .key = 'S', .run = SetGeneralObjective},
    {.column = 3, .key = 'A', .run = AddClient},
    {.column = 3, .key = 'S', .run = BrowseFromMenu},
    {.column = 3, .key = 'U', .run = UpdateClient},
    {.column = 3, .key = 'D', .run = DeleteClient},
    {.column = 3, .key = 'O', .run = RunOptionsCommand},
    {.column = 4, .key = 'D', .run = PrintDailySummary},
    {.column = 4, .key = 'L', .run = ActiveListLabels},
    {.column = 4, .key = 'C', .run = CallAgainSchedule},
    {.column = 4, .key = 'A', .run = ActiveListReport},
    {.column = 4, .key = 'S', .run = ClientInformationForm},
    // The reports' window has no row left: T works as a key of the column.
    {.column = 4, .key = 'T', .run = CallStatisticsScreen, .key_only = true},
    {.column = 5, .key = 'E', .run = ExitCommand},
};

// The items' highlight is 15 over the 20 cells from the item's column;
// F1 shows window 48; help lines of menu number = column.
constexpr PullDownBar<ContactContext> kMainBar = {
    .layout = {.columns = kBarColumns,
               .first_item_row = 6,
               .bar_width = 20,
               .item_attr = 15,
               .name_row = 4,
               .help_window = win::kHelpMainMenu,
               .help_lines = true},
    .items = kCommands,
};
static_assert(ItemsFitTheBar(kMainBar));

// Thrown by the exit menu's choices, caught by RunContactManager.
struct ExitRequest {
  bool close_client_file = true;
};

uint8_t ColourOf(const std::string& line, uint8_t fallback) {
  const std::string t = Trim(line);
  if (t.empty()) return fallback;
  const double v = LeadingValue(t);
  return v >= 0 && v <= 255 ? static_cast<uint8_t>(v) : fallback;
}

// Ends the program at start-up: cleared screen and the message.
bool EndWith(ContactContext& ctx, const std::string& message) {
  ctx.line.ClearScreenWith(message);
  return false;
}

// The same for a message that may be longer than a screen row: it is
// broken at blanks over the first rows.
bool EndWithLong(ContactContext& ctx, const std::string& message) {
  const std::vector<std::string> lines = WrapWords(message, kScreenCols);
  ctx.line.ClearScreenWith(lines.empty() ? "" : lines.front());
  int row = 1;
  for (size_t i = 1; i < lines.size() && row < kScreenRows - 1; ++i) {
    ctx.kit.WriteAt(lines[i], ++row, 1, kAttrNormal);
  }
  ctx.video.Locate(row + 1, 1, true);
  return false;
}

void ExitSequence(ContactContext& ctx, bool close_client_file) {
  if (close_client_file && ctx.file) ctx.file->Close();
  SaveCallLists(ctx, true);
  if (!close_client_file && ctx.rm) ResetRecordManager(*ctx.rm);
  ctx.logs.reset();
  ctx.video.Clear();
  if (ctx.Switch(kSwitchNoExitMenu) == "Y") throw ProgramEnd{0};
  ctx.line.ClearMessageLine();
  ctx.line.ShowMessage("Exit to: [1]=System Menu  [2]=Quillo  [3]=DOS ");
  const Key k = ctx.keys.ReadKey();
  const int choice = !k.IsExtended() && k.ch >= '1' && k.ch <= '3' ? k.ch - '0' : 3;
  if (choice == 3) {
    ctx.line.ClearMessageLine();  // answered: nothing of the program stays behind
    throw ProgramEnd{0};
  }
  const std::string reason =
      StartProgram(choice == 1 ? "ORVA" : "QUILLO", ctx.devices, ctx.terminal, ctx.clock);
  if (choice == 1) {
    ctx.line.ClearScreenWith("System Menu (ORVA.EXE) Not found...Exit to DOS Completed");
  } else {
    // The reason says what to set up; it is broken at words, never cut.
    EndWithLong(ctx, "Letter program (QUILLO) could not be started: " + reason);
  }
  ctx.keys.PollKey();  // show the message before ending
  throw ProgramEnd{1};
}

void ExitCommand(ContactContext& ctx) {
  const Key k = ctx.line.Ask("Are you sure (Y/N)? ");
  ctx.line.ClearMessageLine();
  if (k == Key::Char('Y')) throw ExitRequest{true};
}

// Writes the failure to the error log, when there is one.
void LogRunError(ContactContext& ctx, int statement, int error) {
  const int site = ctx.file ? ctx.file->last_site() : 0;
  if (ctx.logs) {
    try {
      ctx.logs->WriteErrorLine(statement, error, site, ctx.station.help_place.menu,
                               ctx.file ? ctx.file->key_number() : 0,
                               ctx.file ? std::string_view(ctx.file->record()) : "");
    } catch (const RunError&) {
      // The log itself failed; the report still reaches the user.
    }
  }
}

// The one error handler: logs the failure, reports it and goes back to the
// main menu, or to the exit menu when the user answers Esc.
// `detail` is what failed, in words (a file that cannot be written and
// why); a general error shows it on the row above its message.
void HandleRunError(ContactContext& ctx, int statement, int error, std::string_view detail = {}) {
  const int site = ctx.file ? ctx.file->last_site() : 0;
  LogRunError(ctx, statement, error);
  ctx.line.ClearMessageLine();
  // A printer fault of the printing helpers' statements is reported as one.
  if (IsPrinterError(kContactManagerPrinter, error) && statement / 100 == kPrintingStatements) {
    ctx.line.ShowMessage("Printer Fault--(" + PrintNumber(error) + PrintNumber(statement) + ")--");
    ctx.line.PressAnyKey();
    return;
  }
  const std::string blank(kScreenCols, ' ');
  if (!detail.empty()) ctx.kit.WriteAt(FitWidth(detail, kScreenCols), 24, 1, kAttrNormal);
  ctx.line.ShowMessage("General Error (" + PrintNumber(statement) + PrintNumber(error) +
                       PrintNumber(site) + PrintNumber(ctx.station.help_place.menu) + ") ");
  const Key answer = ctx.line.PressAnyKey();
  if (!detail.empty()) ctx.kit.WriteAt(blank, 24, 1, kAttrNormal);
  if (answer == Key::Char(kEscChar)) throw ExitRequest{false};
}

// The printer error trap: the print-out is abandoned and its daily log
// closed, the fault is shown with its code and place, and after a key the
// main client screen returns.
void HandlePrinterFailure(ContactContext& ctx, const PrinterFailure& failure) {
  if (!IsPrinterError(kContactManagerPrinter, failure.error)) {
    HandleRunError(ctx, failure.statement, failure.error);
    return;
  }
  LogRunError(ctx, failure.statement, failure.error);
  if (ctx.file) CloseDailyLog(ctx);
  ctx.printer().ReportFault(failure.error, failure.statement);
  ctx.line.ClearMessageLine();
}

void ShowStatusPanel(ContactContext& ctx) {
  ctx.kit.ShowWindow(win::kStatusPanel);
  WriteListHeader(ctx);
}

// One round of the main menu: reset, draw, choose, run.
void MainMenuRound(ContactContext& ctx) {
  ctx.title = "-------";
  ctx.call.in_call = false;
  ctx.call.on_client_page = false;
  ResetScriptPage(ctx);
  ctx.kit.set_message_attribute(ctx.data_colour);
  for (auto& v : ctx.file->edit()) v.clear();
  ctx.station.help_place.menu = ctx.menu_bar.column;
  // A stray Esc typed ahead during the last command is shown, not taken
  // as a menu key.
  if (auto ahead = ctx.keys.PollKey(); ahead && *ahead == Key::Char(kEscChar)) {
    ctx.keys.ReadKey();
    ctx.line.ClearMessageLine();
    ctx.line.PressAnyKey();
  }
  ctx.video.Clear();
  ctx.kit.ShowWindow(win::kMainScreen);
  ShowStatusPanel(ctx);
  const PullDownItem<ContactContext>& command =
      kMainBar.Choose(ctx.station, ctx.menu_bar, ctx.HelpInBar());
  ctx.kit.HideWindow(kMainBar.layout.WindowOf(ctx.menu_bar.column));
  ctx.station.help_place.menu = ctx.menu_bar.column;
  command.run(ctx);
}

}  // namespace

const PullDownBar<ContactContext>& MainMenuBar() { return kMainBar; }

bool StartContactManager(ContactContext& ctx) {
  AddDumpKeys(ctx);
  InstallMacroScreen(ctx);
  ctx.video.Clear();
  // Where the client file lives is settled before any file is read: a
  // setting that is refused ends the program with what is wrong with it.
  std::string database_error;
  const std::optional<std::string> database = ctx.devices.Database(&database_error);
  if (!database) return EndWithLong(ctx, database_error);
  ShowRefusedCommands(ctx.line, ctx.devices);
  ContactConfigLoad load = LoadContactConfig("ORVAFILE.DAT", ctx.devices);
  for (const ConfigFailure& f : load.failures) {
    if (f.program_ends) {
      EndWith(ctx, f.message);
      if (!f.advice.empty()) {
        ctx.kit.WriteAt(f.advice, 2, 1, kAttrNormal);
        ctx.video.Locate(3, 1, true);
      }
      return false;
    }
    ctx.line.Notice(f.message);
  }
  if (!load.config) return EndWith(ctx, "Control File (ORVACNTR.DAT) Not Found!");
  ctx.config = std::move(*load.config);
  ContactConfig& cfg = ctx.config;
  ctx.autodial = LoadAutodialFile(cfg.files.PathOf(FilesTable::kSetup, "AUTODIAL.DAT"));
  LoadScriptList(ctx);
  LoadCallListsAtStartUp(ctx);

  ctx.data_colour = ColourOf(ctx.Control(kControlDataColour), 15);
  ctx.highlight_colour = ColourOf(ctx.Control(kControlHighlightColour), 14);
  ctx.station.fill_colour = ColourOf(ctx.Control(kControlFillColour), 8);
  ctx.station.help_in_menus = ctx.Control(kControlHelpLines) == "Y";
  ctx.kit.set_message_attribute(ctx.data_colour);
  ctx.video.SetCursorShape(0, 7);

  const std::string help_path = cfg.files.PathOf(FilesTable::kHelp, "HELPLINE.DAT");
  if (!FileExists(help_path)) return EndWith(ctx, "Help Messages file not found ");
  const std::string window_path = cfg.files.PathOf(FilesTable::kWindows, "ORVANTIS.WIN");
  if (!FileExists(window_path)) return EndWith(ctx, "Windows File not found");
  const WindowLoad windows = ctx.kit.LoadWindows(window_path);
  if (!windows.ok()) return EndWith(ctx, windows.message);
  std::string error;
  auto help = HelpImage::Load(help_path, &error);
  if (!help) return EndWith(ctx, error);
  ctx.station.help = std::move(*help);

  ctx.station.MakeEditor(ContactManagerClasses(cfg.answer_class_restricted), kContactManagerEditor);
  const DateTime now = ctx.clock.Now();
  ctx.today_display = DisplayDate(now);
  ctx.today_key = KeyDate(now);
  ctx.today_system = SystemDateText(now);

  RecordManager::Options options;
  options.journal_mode = ctx.devices.JournalMode();
  options.database = *database;
  ctx.rm = std::make_unique<RecordManager>(options);
  ClientFileSettings settings;
  settings.path = cfg.client_file_path;
  settings.read_only = cfg.read_only;
  settings.account_handling = ctx.Switch(kSwitchAccountHandling);
  settings.store_letters = ctx.Switch(kSwitchStoreLetters);
  settings.default_signature = ctx.Switch(kSwitchDefaultSignature);
  settings.default_address_choice = ctx.Control(kControlAddressChoice);
  settings.auto_account_numbers = LeadingValue(ctx.Control(kControlAutoAccountNumbers)) > 0;
  settings.account_number_file = cfg.AccountFilePath();
  ctx.file = std::make_unique<ClientFile>(*ctx.rm, ctx.line, ctx.clock, settings);
  ctx.file->SetToday(ctx.today_display);
  ctx.logs = std::make_unique<AccessLogs>(
      cfg.initials, "TRANS.LOG",
      cfg.files.PathOf(FilesTable::kClientFile, cfg.client_file_name + ".CHG"),
      [&ctx] { return ctx.file->Timestamp(); });
  ctx.logs->Start({.transaction_log = cfg.transaction_log_on,
                   .every_access = cfg.transaction_log_all,
                   .change_log = cfg.change_log_on});
  ctx.file->SetLog(ctx.logs.get());
  ctx.history =
      std::make_unique<ClientHistory>(*ctx.rm, ClientHistoryPath(cfg.client_file_path),
                                      cfg.initials, [&ctx] { return ctx.file->Timestamp(); });
  ctx.file->SetHistory(ctx.history.get());
  UndoMergesFromTheHistory(ctx);
  KeepSideRecordsInStep(ctx);

  ctx.line.ClearMessageLine();
  // A missing file ends the program with its own message; a file that
  // cannot be used at all ends it too, rather than letting the user type
  // clients that could never be stored.
  if (const int st = ctx.file->Open(); st != rm::kOk) {
    std::string message =
        "Client Data File: " + cfg.client_file_path +
        (ctx.rm->OnServer() ? " on the database server" : "") +
        (st == rm::kNotRecordFile ? " is not a client data file or is damaged"
                                  : " cannot be opened (status " + NumberText(st) + ")");
    if (!ctx.rm->OnServer()) return EndWith(ctx, message);
    // The server's own words say what is wrong: no such database, a login
    // refused, no server at that address.
    std::string why = TrimRight(ctx.rm->StoreMessage());
    for (char& c : why) {
      if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    }
    return EndWithLong(ctx, message + (why.empty() ? "" : ": " + why));
  }
  ctx.line.ClearMessageLine();
  // Open before any write, whose transaction it then joins; a history that
  // cannot be opened says so at the first change.
  if (!cfg.read_only) ctx.history->Open();
  ctx.file->CountClients();
  ctx.file->set_key_number(cfg.key_number);
  if (ctx.file->First() == rm::kOk) ctx.file->RememberPosition();
  const int column = static_cast<int>(LeadingValue(ctx.Control(kControlStartColumn)));
  ctx.menu_bar =
      PullDownPlace{.column = column >= 1 && column <= kMainBar.layout.ColumnCount() ? column : 1};
  return true;
}

int RunContactManager(ContactContext& ctx) {
  try {
    try {
      if (!StartContactManager(ctx)) {
        ctx.keys.PollKey();
        return 1;
      }
    } catch (const RunError& e) {
      return EndWith(ctx, std::string("General Error (") + PrintNumber(e.statement) +
                              PrintNumber(e.error) + ") " + e.what()),
             1;
    }
    for (;;) {
      try {
        MainMenuRound(ctx);
      } catch (const PrinterFailure& e) {
        HandlePrinterFailure(ctx, e);
      } catch (const RunError& e) {
        HandleRunError(ctx, e.statement, e.error, e.what());
      } catch (const KeysExhausted&) {
        throw;  // a key script has ended: the program ends
      } catch (const std::bad_alloc&) {
        HandleRunError(ctx, kStatementMenu, 7);
      } catch (const std::exception&) {
        // Anything else (a file system failure, say) is reported as a
        // general error instead of ending the program.
        HandleRunError(ctx, kStatementMenu, kInternalError);
      }
    }
  } catch (const ExitRequest& request) {
    try {
      ExitSequence(ctx, request.close_client_file);
    } catch (const ProgramEnd& end) {
      return end.exit_status;
    }
  } catch (const ProgramEnd& end) {
    ctx.keys.PollKey();
    return end.exit_status;
  }
  return 0;
}

}  // namespace orv
