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
  // Runs the system menu in the data directory with `keys`; its screens
  // are then found by name with snap() and final_screen() (it also returns
  // every snapshot, the final screen last: the old way). With `screen`, the program starts up
  // as usual and then runs `screen` instead of the main menu.
  std::vector<std::string> RunMenu(const std::string& keys,
                                   const std::function<void(SystemMenuContext&)>& screen = {}) {
    char old[4096];
    EXPECT_TRUE(::getcwd(old, sizeof old));
    EXPECT_EQ(::chdir(run_dir_.empty() ? dir_.path().c_str() : run_dir_.c_str()), 0);
    started_.clear();
    start_screens_.clear();
    auto clock = MakeFixedClock(DateTime{2026, 12, 22, 10, 5, 0});
    HeadlessTerminal terminal(ParseKeyScript(keys, "test"), *clock);
    {
      SystemMenuContext ctx(terminal, *clock, devices_);
      // No test process is ever replaced: starting a program is recorded
      // and fails as a missing program does.
      ctx.start_program = [this, &terminal](std::string_view name) {
        started_.emplace_back(name);
        start_screens_.push_back(SnapshotText(terminal.screen()));
        return std::string("cannot find the program (test)");
      };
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
      image_ = terminal.screen();  // as last shown, before anything unwound
    }
    shots_ = testing::Snapshots::Of(terminal);
    EXPECT_EQ(::chdir(old), 0);
    return terminal.snapshots();
  }

  // The folder RunMenu runs in; empty: the data directory.
  std::string run_dir_;
  // The programs the run tried to start, in order, and the screen as it
  // was shown when each was started.
  std::vector<std::string> started_;
  std::vector<std::string> start_screens_;
  // The screen at the end of the last run, attributes included.
  ScreenImage image_;

  // The attribute of the cell at (row, column), 1-based, of image_.
  uint8_t AttrAt(int row, int column) const {
    return image_.cells[static_cast<size_t>((row - 1) * 80 + column - 1)].attr;
  }
};

}  // namespace orv
