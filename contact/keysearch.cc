/*
 * Runs the key search as a loop: pick a key from the menu, type a value in that key's field on an
 * empty client page, then position the file with First or Find and show the client. A refused date
 * starts the loop again at the menu; every other path returns.
 */
#include "contact/keysearch.h"

#include <optional>

#include "contact/clientpage.h"
#include "contact/windows.h"
#include "formats/text.h"
#include "ui/fieldeditor.h"
#include "ui/highlightmenu.h"
#include "ui/lineinput.h"

namespace orv {
namespace {

// The key menu: one item per key, chosen by its letter; its items have no
// help lines of their own.
constexpr auto kKeyRows = ConsecutiveRows<16, 8>();
constexpr MenuLayout kKeyMenu = {.window = win::kKeyMenu,
                                 .rows = kKeyRows,
                                 .column = 65,
                                 .width = 12,
                                 .hot_keys = kKeyLetters,
                                 .help_menu = help_menu::kKeys,
                                 .quiet = true};

}  // namespace

bool ChooseClientByKey(ContactContext& ctx) {
  ClientFile& f = *ctx.file;
  for (;;) {
    // The edit copy is emptied on each turn, so the page below starts blank and a refused date
    // does not linger.
    for (auto& v : f.edit()) v.clear();
    // Menu positions count from 1 and key numbers from 0, hence the + 1 here and the - 1 below.
    const MenuChoice c = WindowMenu(ctx.station, kKeyMenu, f.key_number() + 1);
    // The edit copy is already cleared, so leaving the menu goes to the first client and not back
    // to the earlier one.
    if (c.Left()) {
      if (f.First() == rm::kOk) ShowClient(ctx);
      return false;
    }
    const int key = c.position - 1;
    f.set_key_number(key);
    const int search_field = kKeySearchField[static_cast<size_t>(key)];
    ShowClientPage(ctx, ctx.title);
    const bool date_key = key == KeyNumberOfLetter('D');
    std::optional<ShownWindow> recall;
    if (date_key) recall.emplace(ctx.kit, win::kRecallPage);
    EditScreen screen;
    screen.table = ClientFieldTable();
    screen.table[static_cast<size_t>(search_field)].cls = 3;
    // The typed value is read back from f.edit() after EditFields, so values has to refer to that
    // storage.
    screen.values = f.edit();
    screen.options.text_attribute = ctx.data_colour;
    screen.options.fill_attribute = ctx.station.fill_colour;
    screen.options.check_classes = false;
    screen.options.quiet = true;
    EditFields(*ctx.station.editor, screen, search_field, search_field, search_field);
    std::string value = TrimRight(f.edit()[search_field]);
    if (date_key) {
      recall.reset();
      if (!value.empty()) {
        const DateCheck d = CheckEnteredDate(ctx.station, value, DateForm::kKey, ctx.today_display);
        // The key number is already set, so the menu comes up again on the same key.
        if (d.bad) continue;
        value = d.text;
      }
    }
    if (value.empty()) {
      if (f.First() == rm::kOk) ShowClient(ctx);
      return true;
    }
    // True tells that a key was chosen, not that a client was found: when Find fails nothing is
    // shown and the result is the same.
    if (f.Find(value) == rm::kOk) ShowClient(ctx);
    return true;
  }
}

}  // namespace orv
