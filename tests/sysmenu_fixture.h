#pragma once
// The system menu run on the headless front end in the data directory of
// the contact manager's screen tests (three known clients), for screen
// tests of the system menu.

#include <functional>
#include <string>
#include <vector>

#include "sysmenu/context.h"
#include "sysmenu/main.h"
#include "tests/contact_fixture.h"

namespace orv {

class SystemMenuScreenTest : public ContactScreenTest {
 protected:
  // Runs the system menu in the data directory with `keys`; returns every
  // snapshot, the final screen last. With `screen`, the program starts up
  // as usual and then runs `screen` instead of the main menu.
  std::vector<std::string> RunMenu(const std::string& keys,
                                   const std::function<void(SystemMenuContext&)>& screen = {}) {
    char old[4096];
    EXPECT_TRUE(::getcwd(old, sizeof old));
    EXPECT_EQ(::chdir(dir_.path().c_str()), 0);
    auto clock = MakeFixedClock(DateTime{2026, 12, 22, 10, 5, 0});
    HeadlessTerminal terminal(ParseKeyScript(keys, "test"), *clock);
    {
      SystemMenuContext ctx(terminal, *clock, devices_);
      ctx.console.AddPreWaitHook([&ctx] {
        if (ctx.rm) ctx.rm->EndReadSnapshot();
      });
      try {
        if (screen) {
          status_ = StartSystemMenu(ctx) ? 0 : 1;
          if (status_ == 0) screen(ctx);
        } else {
          status_ = RunSystemMenu(ctx);
        }
        terminal.Finish(ctx.video.image());
      } catch (const KeysExhausted&) {
        status_ = 0;
      }
    }
    EXPECT_EQ(::chdir(old), 0);
    return terminal.snapshots();
  }
};

}  // namespace orv
