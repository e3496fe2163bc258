/*
 * Asks for one-line answers on the message line, turning Esc into nullopt. The date check stands
 * apart: it takes text already typed and shows the refusal there when the date is bad.
 */
#include "ui/lineinput.h"

#include <array>

#include "ui/fieldeditor.h"

namespace orv {

std::optional<std::string> AskLine(Station& station, std::string_view question, int width,
                                   int cls) {
  station.line.Say(question);
  std::optional<CaseAsTyped> case_as_typed;
  // Lives until the function returns, so it covers LineInput; class 0 never sets it, even when the
  // station's class is 0.
  if (cls != 0 && cls == station.case_as_typed_class) case_as_typed.emplace(station.console);
  std::string answer = LineInput(*station.editor, width, cls);
  if (answer == kEscAnswer) return std::nullopt;
  return answer;
}

std::optional<std::string> EditOnMessageLine(
    Station& station, int column, int width, int cls, std::string initial,
    std::function<KeyHookResult(EditState&, Key)> key_hook) {
  // The field edited is number 1, so slot 0 is an empty filler and the answer comes from
  // values[1].
  std::array<std::string, 2> values = {"", std::move(initial)};
  EditScreen screen;
  screen.table[1] = FieldAt(kMessageRow, column, width, cls);
  screen.values = values;
  screen.options.text_attribute = station.kit.message_attribute();
  screen.options.fill_attribute = station.fill_colour;
  screen.options.key_hook = std::move(key_hook);
  if (EditFields(*station.editor, screen, 1, 1, 1) == Key::Char(kEscChar)) return std::nullopt;
  return values[1];
}

DateCheck CheckEnteredDate(Station& station, std::string_view typed, DateForm form,
                           std::string_view today_display) {
  const DateEntryRules& rules = station.date_entry;
  const DateCheck c = rules.check != nullptr ? rules.check(typed, form, today_display)
                                             : CheckDate(typed, form, today_display);
  if (c.bad) {
    station.line.Say(rules.refusal);
    // With tones at 0 the refusal is shown without a sound.
    for (int i = 0; i < rules.tones; ++i) station.kit.ErrorTone();
  }
  return c;
}

}  // namespace orv
