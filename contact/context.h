#pragma once
// Everything the contact manager keeps for the whole run, in one object
// that is passed to every screen: the station (screen, keys, clock, device
// settings), the configuration, the help image, the open client file and
// its logs, today's date and the main menu's remembered place.

#include <memory>
#include <optional>
#include <string>

#include "common/clientfile.h"
#include "common/config.h"
#include "common/console.h"
#include "common/fieldeditor.h"
#include "common/helplines.h"
#include "common/keyboard.h"
#include "common/recordmanager.h"
#include "common/screen.h"
#include "contact/calllistfile.h"
#include "contact/logs.h"
#include "contact/messageline.h"
#include "contact/readkey.h"
#include "platform/clock.h"
#include "platform/devices.h"
#include "platform/terminal.h"

namespace orv {

struct ContactContext {
  ContactContext(Terminal& terminal_in, Clock& clock_in, DeviceSettings devices_in)
      : terminal(terminal_in),
        clock(clock_in),
        devices(std::move(devices_in)),
        console(video.image(), terminal_in),
        reader(console),
        keys(reader),
        kit(video, ProgramKind::kContactManager,
            ScreenHooks{.beep =
                            [this] {
                              console.Beep();
                              console.HoldMessageRow();
                            },
                        .tone =
                            [this](int, int) {
                              console.Beep();
                              console.HoldMessageRow();
                            },
                        .keyboard_flags = [this] { return KeyboardFlagByte(console.flags()); },
                        .discard_keys = {}}),
        line(kit, keys) {}
  ContactContext(const ContactContext&) = delete;
  ContactContext& operator=(const ContactContext&) = delete;

  Terminal& terminal;
  Clock& clock;
  DeviceSettings devices;
  VideoBuffer video;
  Console console;
  KeyReader reader;
  Keyboard& keys;  // readKey: every screen reads its keys here
  ScreenKit kit;
  MessageLine line;

  ContactConfig config;
  HelpImage help;
  std::unique_ptr<RecordManager> rm;
  std::unique_ptr<ClientFile> file;
  std::unique_ptr<AccessLogs> logs;
  std::unique_ptr<FieldEditor> editor;  // made once the configuration is loaded

  // Colours of control lines 6 to 8.
  uint8_t data_colour = 15;
  uint8_t highlight_colour = 14;
  uint8_t fill_colour = 8;

  // Today's date, made once at start-up.
  std::string today_display;  // MM/DD/YY
  std::string today_key;      // YY/MM/DD
  std::string today_system;   // MM-DD-YYYY

  // The main menu bar's open column and item, kept between commands.
  int menu_column = 1;
  int menu_item = 1;
  // The menu whose help lines are in use (for the error handler).
  int current_menu = 0;
  // The screen's title in the header.
  std::string title = "-------";

  // The call in progress and what calling keeps from call to call.
  struct CallState {
    bool in_call = false;  // call mode: the editor's menu key opens the call menu
    bool on_client_page = false;  // the client page itself is edited in the call: F10 works
    int start_minute = 0;  // minutes since midnight when the call began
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
  } call;

  // The call lists: the master list and the active list.
  CallListState calls;
  // The telephone scripts: the script in use and the page shown last.
  int script_number = 1;
  int script_page = 1;
  std::array<std::string, 9> script_names;

  // The browse menu's item, kept between its openings.
  int browse_item = 1;
  // Blank lines after the five lines of a printed label.
  int label_blank_lines = 1;
  // Help lines are off while the key menu is open.
  bool suppress_menu_help = false;

  // Help lines in the highlight menus (control line 33 "Y") and in the
  // main menu bar (anything but "N").
  bool HelpInMenus() const { return !suppress_menu_help && config.control.Line(33) == "Y"; }
  bool HelpInBar() const { return config.control.Line(33) != "N"; }
  const std::string& Control(int n) const { return config.control.Line(n); }
  const std::string& Switch(int n) const { return config.switches.Get(n); }
};

}  // namespace orv
