/*
 * Lets the user edit a default answer on the message line and checks typed dates, reporting a bad
 * one there.
 */
#include "contact/lineedit.h"

#include <array>

#include "common/fieldeditor.h"

namespace orv {

std::optional<std::string> EditOnMessageLine(ContactContext& ctx, int column, int width, int cls,
                                             std::string initial) {
  // The editor's fields count from 1, so element 0 is only a filler and the answer lives in
  // element 1.
  std::array<std::string, 2> values = {"", std::move(initial)};
  EditScreen screen;
  screen.table[1] = FieldAt(kMessageRow, column, width, cls);
  screen.values = values;
  screen.options.text_attribute = ctx.kit.message_attribute();
  screen.options.fill_attribute = ctx.fill_colour;
  // Esc drops whatever was typed; an emptied field comes back as an empty string instead.
  if (EditFields(*ctx.editor, screen, 1, 1, 1) == Key::Char(kEscChar)) return std::nullopt;
  return values[1];
}

DateCheck CheckEnteredDate(ContactContext& ctx, std::string_view typed, DateForm form) {
  const DateCheck c = ContactDateEntry(typed, form, ctx.today_display);
  if (c.bad) {
    ctx.line.Say("Bad Date!!");
    ctx.kit.ErrorTone();
    ctx.kit.ErrorTone();
  }
  return c;
}

}  // namespace orv
