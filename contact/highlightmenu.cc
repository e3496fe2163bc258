/*
 * Runs a vertical menu as one key loop around a highlight bar. HighlightMenu moves the bar with
 * the arrows, handles the dump and help-editing keys without leaving, and returns on a hot key,
 * Enter, Esc or '/'. The bar keeps the attributes it covers and puts them back when it moves,
 * while ctx.current_menu holds this menu's number until a return restores the caller's.
 */
#include "contact/highlightmenu.h"

#include "contact/asciidump.h"
#include "contact/help.h"

namespace orv {

std::vector<int> ConsecutiveRows(int first_row, int count) {
  std::vector<int> rows;
  for (int i = 0; i < count; ++i) rows.push_back(first_row + i);
  return rows;
}

// Leaving the old place first keeps saved_ to a single strip, and the attributes must be read
// before Recolour changes them.
void HighlightBar::Paint(int row, int column, int width, uint8_t attr) {
  Leave();
  row_ = row;
  column_ = column;
  for (int i = 0; i < width; ++i) saved_.push_back(kit_.video().CellAt(row, column + i).attr);
  kit_.Recolour(row, column, width, attr);
}

void HighlightBar::Leave() {
  for (size_t i = 0; i < saved_.size(); ++i) {
    kit_.Recolour(row_, column_ + static_cast<int>(i), 1, saved_[i]);
  }
  saved_.clear();
}

MenuChoice HighlightMenu(ContactContext& ctx, const HighlightMenuSpec& spec, int initial) {
  const int n = static_cast<int>(spec.rows.size());
  int s = initial >= 1 && initial <= n ? initial : 1;
  const int saved_menu = ctx.current_menu;
  ctx.current_menu = spec.menu_number;
  HighlightBar bar(ctx.kit);
  // An attribute other than bar_attr takes the bar off by restoring the saved colours, so
  // normal_attr itself is not painted.
  auto paint = [&](uint8_t attr) {
    if (attr != spec.bar_attr) {
      bar.Leave();
    } else if (n > 0) {
      bar.Paint(spec.rows[static_cast<size_t>(s - 1)], spec.column, spec.width, attr);
    }
  };
  auto help = [&] {
    if (ctx.HelpInMenus()) ShowHelpLine(ctx, spec.menu_number, s);
  };
  ctx.video.SetCursorVisible(false);
  paint(spec.bar_attr);
  if (!spec.keep_message) help();
  for (;;) {
    const Key k = UpperKey(ctx.keys.ReadKey());
    if (k == Key::Extended(scan::kUp) || k == Key::Extended(scan::kDown)) {
      paint(spec.normal_attr);
      if (k.scan == scan::kUp) {
        s = s == 1 ? n : s - 1;
      } else {
        s = s == n ? 1 : s + 1;
      }
      paint(spec.bar_attr);
      help();
      continue;
    }
    if (!k.IsExtended() && k.ch != 0) {
      const size_t at = spec.hot_keys.find(static_cast<char>(k.ch));
      if (at != std::string::npos) {
        ctx.line.ClearMessageLine();
        // Hot keys may outnumber rows: with 3 rows and "1234567890CE", C returns position 11 while
        // bar and selection stay where they were.
        const int p = static_cast<int>(at) + 1;
        if (p <= n) {
          paint(spec.normal_attr);
          s = p;
          paint(spec.bar_attr);
        }
        ctx.current_menu = saved_menu;
        return MenuChoice{p, k, s};
      }
    }
    if (k == Key::Char(kEnterChar) && n > 0) {
      // Enter reports the row's own hot key as if it had been typed, so callers handle both alike;
      // hot_keys needs a character for every row.
      const char letter = spec.hot_keys[static_cast<size_t>(s - 1)];
      ctx.current_menu = saved_menu;
      return MenuChoice{static_cast<int>(spec.hot_keys.find(letter)) + 1,
                        Key::Char(static_cast<uint8_t>(letter)), s};
    }
    if (k == Key::Char(kEscChar) || k == Key::Char('/')) {
      ctx.line.ClearMessageLine();
      ctx.current_menu = saved_menu;
      return MenuChoice{0, k, s};
    }
    if (k == Key::Char(CtrlChar('A'))) {
      WriteAsciiDump(ctx);
      continue;
    }
    if (k == Key::Char(CtrlChar('D'))) {
      AppendRecordDump(ctx);
      continue;
    }
    if (k == Key::Char(kAlt205Char)) {
      EditHelpLine(ctx, spec.menu_number, s);
      help();
      continue;
    }
    help();
  }
}

MenuChoice WindowMenu(ContactContext& ctx, int window, const HighlightMenuSpec& spec, int initial) {
  ShownWindow w(ctx.kit, window);
  return HighlightMenu(ctx, spec, initial);
}

}  // namespace orv
