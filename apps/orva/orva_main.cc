// orva: the system menu.

#include <clocale>
#include <cstdio>
#include <memory>

#include "platform/clock.h"
#include "platform/devices.h"
#include "platform/keyscript.h"
#include "platform/terminal.h"
#include "sysmenu/context.h"
#include "sysmenu/main.h"

int main() {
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
