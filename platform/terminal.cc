/*
 * Picks the front end at run time from the environment.
 */
#include "platform/terminal.h"

#include <cstdlib>

#include "platform/terminal_curses.h"
#include "platform/terminal_headless.h"

namespace orv {

std::unique_ptr<Terminal> MakeTerminalFromEnvironment(Clock& clock) {
  // An empty ORVA_KEYS counts as unset; clock then goes unused.
  if (const char* keys = std::getenv("ORVA_KEYS"); keys != nullptr && *keys != '\0') {
    return MakeHeadlessTerminalFromEnvironment(clock);
  }
  return MakeCursesTerminal();
}

}  // namespace orv
