#pragma once
// Everything the contact manager keeps for the whole run, in one object
// that is passed to every screen: the station (screen, keys, clock, device
// settings), the configuration, the help image, the open client file and
// its logs, today's date and the main menu's remembered place.

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "calling/dialcheck.h"
#include "client/clientfile.h"
#include "client/config.h"
#include "client/datesub.h"
#include "contact/calllistfile.h"
#include "contact/logs.h"
#include "platform/clock.h"
#include "platform/devices.h"
#include "platform/terminal.h"
#include "print/printer.h"
#include "store/recordmanager.h"
#include "ui/macros.h"
#include "ui/pulldownbar.h"
#include "ui/screenprinterui.h"
#include "ui/station.h"

namespace orv {

struct ContactContext {
  ContactContext(Terminal& terminal_in, Clock& clock_in, DeviceSettings devices_in)
      : terminal(terminal_in),
        clock(clock_in),
        devices(std::move(devices_in)),
        station(terminal_in, kContactManagerScreen) {
    station.date_entry = {.check = ContactDateEntry, .refusal = "Bad Date!!", .tones = 2};
    station.reader.UseMacros(&macros);
  }
  ContactContext(const ContactContext&) = delete;
  ContactContext& operator=(const ContactContext&) = delete;

  Terminal& terminal;
  Clock& clock;
  DeviceSettings devices;
  Station station;
  // The station's parts every screen uses, by their short names.
  VideoBuffer& video = station.video;
  Console& console = station.console;
  Keyboard& keys = station.keys;  // readKey: every screen reads its keys here
  ScreenKit& kit = station.kit;
  MessageLine& line = station.line;
  // The keystroke macros every key of the program is read through.
  Macros macros{station.console, clock};

  ContactConfig config;
  std::unique_ptr<RecordManager> rm;
  std::unique_ptr<ClientFile> file;
  std::unique_ptr<AccessLogs> logs;
  std::unique_ptr<ClientHistory> history;  // the client file's change history
  // The do-not-call list kept open for the checks made client after client
  // (DoNotCallRefusal); made at the first check, on `rm`.
  std::unique_ptr<calling::DoNotCallCheck> do_not_call;

  // Colours of control lines 6 to 8.
  uint8_t data_colour = 15;
  uint8_t highlight_colour = 14;

  // Today's date, made once at start-up.
  std::string today_display;  // MM/DD/YY
  std::string today_key;      // YY/MM/DD
  std::string today_system;   // MM-DD-YYYY

  // The main menu bar's open column and item, kept between commands.
  PullDownPlace menu_bar;
  // The screen's title in the header.
  std::string title = "-------";

  // The call in progress and what calling keeps from call to call.
  struct CallState {
    bool in_call = false;         // call mode: the editor's menu key opens the call menu
    bool on_client_page = false;  // the client page itself is edited in the call: F10 works
    int start_minute = 0;         // minutes since midnight when the call began
    bool objectives_evaluated = false;
    bool results_entered = false;
    bool follow_up_chosen = false;
    bool future_objectives_set = false;
    std::string follow_up = "-------";
    std::string memo_pages = "----";
    char call_type = ' ';
    bool entry_made = false;      // a history line was built for this call
    char last_call_menu_key = 0;  // kept from call to call
    bool no_log = false;
    bool objectives_step = false;  // the wrap-up's future objectives are being set
    int key_words_emptied = 0;     // bits of fields 32, 34, 36 emptied in this step
    int control_item = 1;          // Call List Control menu, remembered
    int wrap_up_item = 1;
    int follow_up_item = 1;
    // The autodialer counted this call against the limits as it dialled.
    bool attempt_counted = false;
    // The phone (0 to 2) the counted call went to; -1 none on file.
    int attempt_phone = -1;
    // A cold call: the client and its numbers are typed in during the call.
    bool cold = false;
  } call;

  // The call lists: the master list and the active list.
  CallListState calls;
  // The telephone scripts: the script in use and the page shown last.
  int script_number = 1;
  int script_page = 1;
  std::array<std::string, 9> script_names;

  // The modem settings of AUTODIAL.DAT (contact/autodialer.h) and the dial
  // mode of the run: 1 Local, 2 LDS, 3 1+.
  std::array<std::string, 6> autodial;
  int dial_mode = 2;

  // The client search's form: set from the control file at the first
  // search and kept from one search to the next.
  std::array<std::string, 18> search_form{};
  bool search_form_set = false;

  // The letter print options of the run, and the sequence number of the
  // last letter this run stored (the reference line of a letter printed at
  // once; 0 when none).
  LetterPrintOptions letter_options;
  long last_stored_letter = 0;

  // The browse menu's item, kept between its openings.
  int browse_item = 1;
  // Blank lines after the five lines of a printed label.
  int label_blank_lines = 1;
  // Help lines in the main menu bar (control line 33 anything but "N"; in
  // the highlight menus only "Y", kept in the station).
  bool HelpInBar() const { return config.control.Line(kControlHelpLines) != "N"; }
  // The printer of every print-out, over this station's screen and keys,
  // with the printer entries of the control file; made when first used.
  Printer& printer() {
    if (!printer_) {
      printer_ui_ = std::make_unique<PrinterUiOver<ScreenPrinterUi>>(kit, keys);
      printer_ = std::make_unique<Printer>(kContactManagerPrinter,
                                           PrinterSettings::FromControlFile(config.control),
                                           *printer_ui_, Printer::DevicesOf(devices));
    }
    return *printer_;
  }
  const std::string& Control(int n) const { return config.control.Line(n); }
  const std::string& Switch(int n) const { return config.switches.Get(n); }

 private:
  std::unique_ptr<PrinterUiOver<ScreenPrinterUi>> printer_ui_;
  std::unique_ptr<Printer> printer_;
};

}  // namespace orv
