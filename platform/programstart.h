#pragma once
// Starting another program in place of the running one, in the same current
// directory, as the programs hand control to each other by name:
//   ORVANTIS, ORVA  the sibling executable orvantis / orva: first in the
//                   folder of the running executable, then on PATH;
//   QUILLO          the letter program: the device setting
//                   QUILLO=command:CMD (run by /bin/sh -c; refused, with
//                   DeviceSettings::CommandsRefused as the reason, when
//                   its file may be changed by others), else an
//                   executable quillo found as above.
// Any other name is looked for as a sibling executable of that name in lower
// case. In a headless run the keys not yet read go on to the next program,
// and so does the program's clock when it is fixed (ORVA_CLOCK).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/devices.h"
#include "platform/terminal.h"

namespace orv {

struct ProgramCommand {
  std::string path;               // the executable
  std::vector<std::string> argv;  // argv[0] first

  bool operator==(const ProgramCommand&) const = default;
};

// The folder of the running executable, ending in "/"; empty when it
// cannot be found.
std::string RunningProgramFolder();

// Finds an executable file `file` in `folder` (when not empty), then in the
// folders of PATH. Empty when there is none.
std::string FindExecutable(const std::string& file, const std::string& folder);

// What starting `name` (any case) runs on this machine. `own_folder` is the
// folder of the running executable (RunningProgramFolder() in the
// programs). nullopt, with the reason in `*error`, when nothing can be
// found to run.
std::optional<ProgramCommand> ResolveProgram(std::string_view name, const DeviceSettings& devices,
                                             const std::string& own_folder, std::string* error);

// Replaces the running process by program `name`: the terminal is released
// (Terminal::Release) and the next program gets its environment settings
// and, when `clock` is fixed, ORVA_CLOCK set to the clock's present moment.
// Returns only when the program could not be started, with the reason; the
// terminal has been taken back (Terminal::Resume) and the environment is as
// it was.
std::string StartProgram(std::string_view name, const DeviceSettings& devices, Terminal& terminal,
                         const Clock& clock);

// The words of a configured command line: split at blanks, with "..." and
// '...' holding blanks inside one word. No shell reads it: nothing in it
// is expanded. Empty when the line has no word or a quote is not closed.
std::vector<std::string> CommandWords(std::string_view line);

// Starts the dialling command `command_line` (its words, CommandWords) with
// "--" (the end of its options) and `dial_string` added as two more
// arguments, never through a shell, its standard input and output on
// /dev/null. It is given `wait_ms` to finish;
// one that runs on (a softphone that stays up for the call) is left
// running. Empty when it was started and did not fail; else the reason.
std::string StartDialler(std::string_view command_line, const std::string& dial_string,
                         int wait_ms = 3000);

}  // namespace orv
