// orva: the system menu.

#include <clocale>
#include <cstdio>
#include <memory>

#include "apps/programoptions.h"
#include "platform/clock.h"
#include "platform/devices.h"
#include "platform/keyscript.h"
#include "platform/terminal.h"
#include "sysmenu/context.h"
#include "sysmenu/main.h"

namespace {
constexpr std::string_view kHelp =
    "orva is the system menu of the Orvantis system: set-up, the client file,\n"
    "reports, labels and letters, ASCII transfer, scripts. Started in an empty\n"
    "folder it makes that folder a data folder, taking the installation data\n"
    "found beside the program (Enter alone at the pathway question).\n"
    "\n"
    "Environment:\n"
    "  ORVA_DEVICES=FILE    the device settings (default: ORVADEV.DAT in\n"
    "                       $XDG_CONFIG_HOME/orvantis, else in this folder)\n"
    "  ORVA_KEYS=FILE       run headless, keys from FILE\n"
    "  ORVA_SCREEN=FILE     where a headless run writes its screens\n"
    "  ORVA_CLOCK=\"YYYY-MM-DD HH:MM:SS\"  the program's clock starts there\n"
    "  NO_COLOR=1           a monochrome screen\n";
}  // namespace

int main(int argc, char** argv) {
  if (const auto answered = orv::AnswerProgramOptions(argc, argv, "orva", kHelp)) {
    return *answered;
  }
  // Only the character type comes from the environment (the terminal's
  // character set): numbers are written and read with a point under every
  // locale, as the data files keep them.
  std::setlocale(LC_CTYPE, "");
  auto clock = orv::MakeClockFromEnvironment();
  std::unique_ptr<orv::Terminal> terminal;
  try {
    terminal = orv::MakeTerminalFromEnvironment(*clock);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orva: %s\n", e.what());
    return 2;
  }
  auto ctx =
      std::make_unique<orv::SystemMenuContext>(*terminal, *clock, orv::DeviceSettings::Load());
  ctx->console.AddPreWaitHook([c = ctx.get()] {
    if (c->rm) c->rm->EndReadSnapshot();
  });
  int status = 0;
  try {
    status = orv::RunSystemMenu(*ctx);
    terminal->Finish(ctx->video.image());
  } catch (const orv::KeysExhausted&) {
    status = 0;
  }
  ctx.reset();
  return status;
}
