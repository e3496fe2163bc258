/*
 * Lets the user type a date, then a time, and sets the program's own day and clock from them. A
 * good date is stored as soon as it is checked, before the time is asked, so Esc at the time keeps
 * the new date.
 */
#include "contact/workingdate.h"

#include <array>
#include <cstdlib>

#include "client/datesub.h"
#include "contact/windows.h"
#include "formats/text.h"
#include "ui/fieldeditor.h"
#include "ui/lineinput.h"

namespace orv {

void WorkingDateAndTime(ContactContext& ctx) {
  if (ctx.Switch(kSwitchWorkingDate) == "N") return;
  ShownWindow w(ctx.kit, win::kWorkingDate);
  std::array<std::string, 3> values = {"", ctx.today_display,
                                       SystemTimeText(ctx.clock.Now()).substr(0, 5)};
  EditScreen screen;
  screen.table[1] = FieldAt(20, 4, 8, 2);
  screen.table[2] = FieldAt(20, 14, 6, 2);
  screen.values = values;
  screen.options.text_attribute = ctx.data_colour;
  screen.options.fill_attribute = ctx.station.fill_colour;
  ctx.kit.WriteAt(values[2], 20, 14, ctx.data_colour);
  for (;;) {
    if (EditFields(*ctx.station.editor, screen, 1, 1, 1) == Key::Char(kEscChar)) return;
    const DateCheck d =
        CheckEnteredDate(ctx.station, values[1], DateForm::kDisplay, ctx.today_display);
    if (!d.bad) {
      ctx.today_display = d.text;
      break;
    }
    // A refused date is replaced by the day in force, so the next try starts from a good one.
    values[1] = ctx.today_display;
  }
  ctx.line.ClearMessageLine();
  for (;;) {
    values[2] = SystemTimeText(ctx.clock.Now()).substr(0, 5);
    if (EditFields(*ctx.station.editor, screen, 2, 2, 2) == Key::Char(kEscChar)) return;
    const std::string t = Trim(values[2]);
    if (t.empty()) return;
    DateTime now = ctx.clock.Now();
    // -1 fails the range test, so a text without a colon or with nothing before it is refused;
    // "9:30" gives 9 and 30.
    int h = -1, m = -1;
    const size_t colon = t.find(':');
    if (colon != std::string::npos && colon > 0) {
      h = std::atoi(t.substr(0, colon).c_str());
      m = std::atoi(t.substr(colon + 1).c_str());
    }
    if (h >= 0 && h < 24 && m >= 0 && m < 60) {
      now.hour = h;
      now.minute = m;
      now.second = 0;
      ctx.clock.Set(now);
      return;
    }
    ctx.line.Say("Bad Time");
  }
}

}  // namespace orv
