#pragma once
// The main() of a screen program (orvantis, orva): its options answered
// before anything is touched, the character type from the locale, the
// clock and the terminal from the environment, the program's context with
// its read snapshot ended before every key wait, the run, and the last
// screen left on the terminal. A headless run whose keys run out ends with
// status 0.

#include <clocale>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "apps/programoptions.h"
#include "platform/clock.h"
#include "platform/devices.h"
#include "platform/keyscript.h"
#include "platform/terminal.h"

namespace orv {

// The environment both screen programs read, for their --help.
inline constexpr std::string_view kScreenProgramEnvironment =
    "\n"
    "Environment:\n"
    "  ORVA_DEVICES=FILE    the device settings (default: ORVADEV.DAT in\n"
    "                       $XDG_CONFIG_HOME/orvantis, else in this folder)\n"
    "  ORVA_KEYS=FILE       run headless, keys from FILE\n"
    "  ORVA_SCREEN=FILE     where a headless run writes its screens\n"
    "  ORVA_CLOCK=\"YYYY-MM-DD HH:MM:SS\"  the program's clock starts there\n"
    "  NO_COLOR=1           a monochrome screen\n";

// `about` is the first part of --help; `prepare` adds the program's own
// hooks to its context; `run` is the program and gives its exit status.
template <class Context>
int RunScreenProgram(int argc, char** argv, const char* name, std::string_view about,
                     const std::function<void(Context&)>& prepare,
                     const std::function<int(Context&)>& run) {
  const std::string help = std::string(about) + std::string(kScreenProgramEnvironment);
  if (const auto answered = AnswerProgramOptions(argc, argv, name, help)) return *answered;
  // Only the character type comes from the environment (the terminal's
  // character set): numbers are written and read with a point under every
  // locale, as the data files keep them.
  std::setlocale(LC_CTYPE, "");
  auto clock = MakeClockFromEnvironment();
  std::unique_ptr<Terminal> terminal;
  try {
    terminal = MakeTerminalFromEnvironment(*clock);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", name, e.what());
    return 2;
  }
  auto ctx = std::make_unique<Context>(*terminal, *clock, DeviceSettings::Load());
  ctx->console.AddPreWaitHook([c = ctx.get()] {
    if (c->rm) c->rm->EndReadSnapshot();
  });
  if (prepare) prepare(*ctx);
  int status = 0;
  try {
    status = run(*ctx);
    terminal->Finish(ctx->video.image());
  } catch (const KeysExhausted&) {
    status = 0;
  }
  ctx.reset();
  return status;
}

}  // namespace orv
