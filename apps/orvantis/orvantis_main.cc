// orvantis: the contact manager.

#include <clocale>
#include <cstdio>
#include <memory>

#include "apps/programoptions.h"
#include "contact/context.h"
#include "contact/main.h"
#include "platform/clock.h"
#include "platform/devices.h"
#include "platform/keyscript.h"
#include "platform/terminal.h"

namespace {
constexpr std::string_view kHelp =
    "orvantis is the contact manager of the Orvantis system: the client file,\n"
    "call lists, calls and their wrap-up, letters, labels and reports. It runs\n"
    "in the current folder, which must be a data folder (run orva there first,\n"
    "or orvautil setup DIR). The menus show every command; F1 shows help.\n"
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
  if (const auto answered = orv::AnswerProgramOptions(argc, argv, "orvantis", kHelp)) {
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
    std::fprintf(stderr, "orvantis: %s\n", e.what());
    return 2;
  }
  auto ctx = std::make_unique<orv::ContactContext>(*terminal, *clock, orv::DeviceSettings::Load());
  ctx->console.AddPreWaitHook([c = ctx.get()] {
    if (c->rm) c->rm->EndReadSnapshot();
  });
  ctx->console.AddFlagsHook(
      [c = ctx.get()](const orv::KeyboardFlags&) { c->kit.UpdateStatusIndicator(); });
  int status = 0;
  try {
    status = orv::RunContactManager(*ctx);
    terminal->Finish(ctx->video.image());
  } catch (const orv::KeysExhausted&) {
    status = 0;
  }
  ctx.reset();
  return status;
}
