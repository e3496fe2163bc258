#pragma once
// Everything the system menu keeps for the whole run, in one object passed
// to every function of the menu: the station (screen, keys, clock, device
// settings), the files table and control files as read at start-up, the
// menu's remembered place and what the error handler reports.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "client/config.h"
#include "exchange/asciitransfer.h"
#include "platform/clock.h"
#include "platform/devices.h"
#include "platform/terminal.h"
#include "print/printer.h"
#include "store/recordmanager.h"
#include "ui/screenprinterui.h"
#include "ui/station.h"

namespace orv {

// Where the main menu stands: section 1 to 7, item within it, and the
// pull-down window shown. Saved whenever an item is chosen, so the menu
// reopens there; the run starts on section 3, item 1 (the contact manager).
struct MenuState {
  int section = 3;
  int item = 1;
  int window = 4;
};

// Thrown by a function that has reported its failure and goes back to the
// main menu at once (the record manager missing, a refused start).
struct BackToMenu {};

struct SystemMenuContext {
  SystemMenuContext(Terminal& terminal_in, Clock& clock_in, DeviceSettings devices_in)
      : terminal(terminal_in),
        clock(clock_in),
        devices(std::move(devices_in)),
        station(terminal_in, kSystemMenuScreen),
        files(devices) {}
  SystemMenuContext(const SystemMenuContext&) = delete;
  SystemMenuContext& operator=(const SystemMenuContext&) = delete;

  Terminal& terminal;
  Clock& clock;
  DeviceSettings devices;
  Station station;
  // The station's parts every function uses, by their short names.
  VideoBuffer& video = station.video;
  Console& console = station.console;
  Keyboard& keys = station.keys;
  ScreenKit& kit = station.kit;
  MessageLine& line = station.line;

  // Read at start-up (and again after the configuration is saved). The
  // control file is read whole, line by line.
  FilesTable files;
  ControlFile control;
  CompanyFile company;  // no lines when the file was missing
  // True when the files table was made during this start-up: the
  // files-table screen opens once, straight after start-up.
  bool files_table_created = false;
  // The names of the two user-defined keys: "1=" + control line 22 and
  // "2=" + control line 26.
  std::string user_key_names[2] = {"1=", "2="};

  MenuState menu;
  // Starts another program in place of this one (platform/programstart's
  // StartProgram when empty); returns only when it could not, with the
  // reason. Tests put a stand-in here.
  std::function<std::string(std::string_view name)> start_program;
  // The record manager of the run, and the call site of the last call made
  // through the system menu's client-file routine (for "General Error (").
  std::unique_ptr<RecordManager> rm;
  int call_site = 0;
  // The replacement account keys of the ASCII loads of the run: one
  // generator, so that no two keys repeat however many are made.
  ReplacementKeys replacement_keys{clock};

  // The letter print options of the run (tab right, single sheets,
  // letterhead), kept from one letter run to the next.
  LetterPrintOptions letter_options;

  const std::string& Control(int n) const { return control.Line(n); }

  // The printer of every print-out, with the printer entries of the
  // control file as they are now; made when first used.
  Printer& printer() {
    if (!printer_) {
      printer_ui_ = std::make_unique<PrinterUiOver<ScreenPrinterUi>>(kit, keys);
      printer_ =
          std::make_unique<Printer>(kSystemMenuPrinter, PrinterSettings::FromControlFile(control),
                                    *printer_ui_, Printer::DevicesOf(devices));
    }
    return *printer_;
  }
  // Drops the printer so the next print-out takes the settings anew (after
  // the configuration is saved).
  void ResetPrinter() {
    printer_.reset();
    printer_ui_.reset();
  }

 private:
  std::unique_ptr<PrinterUiOver<ScreenPrinterUi>> printer_ui_;
  std::unique_ptr<Printer> printer_;
};

}  // namespace orv
