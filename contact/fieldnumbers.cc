/*
 * Lists the client record's fields by number, shows them as a paged window and works the number
 * picked into an answer being typed. AskFieldNumbers runs the message-line editor with a hook for
 * Tab; the hook calls ChooseFieldNumber, which takes its lines from FieldNumberNames, and
 * WithChosenField then puts the pick into the text. The window borrows the message line as well as
 * the cells under it: the cells are put back, but the message line is only cleared, so a caller
 * with a question there has to write it again.
 */
#include "contact/fieldnumbers.h"

#include <algorithm>

#include "client/clientrecord.h"
#include "contact/searchconditions.h"
#include "formats/text.h"
#include "ui/lineinput.h"
#include "ui/picklist.h"

namespace orv {
namespace {

// The window: rows 9 to 23 from column 3, below the search form (rows 1
// to 8) and beside the fill's fields (window 43, from column 50); thirteen
// fields a page.
constexpr int kTop = 9;
constexpr int kLeft = 3;
constexpr int kRows = 15;
constexpr int kColumns = 34;
constexpr int kPageLines = kRows - 2;
constexpr int kNameWidth = kColumns - 7;  // "│ nn " before, " │" after
constexpr uint8_t kFrameAttr = 0x30;      // as the help windows: black on cyan
constexpr uint8_t kBarAttr = 0x70;
constexpr int kNumberClass = 2;

// The bar spans the 32 cells between the side frames. The item count is that of a full page;
// ChooseFieldNumber lowers it for a shorter last page.
constexpr PickListLayout kPage = {.items = kPageLines,
                                  .current_attr = kBarAttr,
                                  .other_attr = kFrameAttr,
                                  .column = kLeft + 1,
                                  .base_row = kTop - 1,
                                  .letters = "",
                                  .width = kColumns - 2,
                                  .paged = true};

// A frame line: `left`, `title` after one line character, line characters
// up to `right`.
std::string FrameLine(char left, std::string_view title, char right) {
  std::string line(kColumns, '\xC4');
  line.front() = left;
  line.back() = right;
  line.replace(2, std::min(title.size(), static_cast<size_t>(kColumns - 4)), title);
  return line;
}

void DrawPage(ContactContext& ctx, const std::vector<FieldNumberName>& names, int page, int pages) {
  ctx.kit.WriteAt(FrameLine('\xDA', " Field Numbers ", '\xBF'), kTop, kLeft, kFrameAttr);
  for (int i = 0; i < kPageLines; ++i) {
    const size_t at = static_cast<size_t>(page * kPageLines + i);
    std::string text;
    // Rows past the last name are still drawn, blank, so a short page leaves nothing of the page
    // shown before it.
    if (at < names.size()) {
      const std::string number = std::to_string(names[at].field);
      text = std::string(number.size() < 2 ? 1 : 0, ' ') + number + ' ' +
             FitWidth(names[at].name, kNameWidth);
    }
    ctx.kit.WriteAt("\xB3 " + FitWidth(text, kColumns - 4) + " \xB3", kTop + 1 + i, kLeft,
                    kFrameAttr);
  }
  const std::string bottom =
      " Page " + std::to_string(page + 1) + " of " + std::to_string(pages) + "  PgUp PgDn ";
  ctx.kit.WriteAt(FrameLine('\xC0', bottom, '\xD9'), kTop + kRows - 1, kLeft, kFrameAttr);
  ctx.kit.JoinFrameEdges(kTop, kLeft, kRows, kColumns);
}

}  // namespace

std::vector<FieldNumberName> FieldNumberNames(const FieldsList& fields, const ControlFile& control,
                                              bool any_phone) {
  std::vector<FieldNumberName> out;
  for (int line = 1; line <= FieldsList::kLines; ++line) {
    const int field = fields.FieldOfLine(line);
    if (field < 1 || field > kFieldCount) continue;
    const std::string& text = fields.Names()[static_cast<size_t>(line - 1)];
    // The last two characters are the field number; a line shorter than that gets an empty name.
    std::string name = TrimRight(text.substr(0, text.size() >= 2 ? text.size() - 2 : 0));
    if (field >= field::kCustomFirst && field <= field::kCustomLast) {
      const std::string label =
          Trim(control.Line(kControlCustomFieldLabel + 2 * (field - field::kCustomFirst)));
      if (!label.empty()) name = label;
    }
    out.push_back({field, std::move(name)});
  }
  if (any_phone) out.push_back({kAnyPhoneField, std::string(kAnyPhoneName)});
  return out;
}

std::optional<int> ChooseFieldNumber(ContactContext& ctx, int current, bool any_phone) {
  const std::vector<FieldNumberName> names =
      FieldNumberNames(ctx.config.fields, ctx.config.control, any_phone);
  // Leaving here keeps the page count at 1 or more, which the modulo below divides by.
  if (names.empty()) return std::nullopt;
  // Rounds up: 27 names make (27 + 12) / 13 = 3 pages.
  const int pages = (static_cast<int>(names.size()) + kPageLines - 1) / kPageLines;
  int page = 0;
  int item = 1;
  // Pages count from 0 and items from 1: a current field at index 15 opens page 1 with the bar on
  // item 3.
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i].field == current) {
      page = static_cast<int>(i) / kPageLines;
      item = static_cast<int>(i) % kPageLines + 1;
    }
  }
  // Has to be taken before the first DrawPage, while the cells still hold the caller's screen.
  const KeptCells under(ctx.video, kTop, kTop + kRows - 1, kLeft, kLeft + kColumns - 1);
  ctx.line.Say(std::string(kArrowsHint) + " highlight  [PgUp] [PgDn] page  " +
               std::string(kEnterGlyph) + " choose  [Esc] back");
  std::optional<int> chosen;
  for (;;) {
    DrawPage(ctx, names, page, pages);
    PickListLayout layout = kPage;
    // Keeps the bar off the blank rows: of 27 names, page 2 has min(13, 27 - 26) = 1 item.
    layout.items = std::min(kPageLines, static_cast<int>(names.size()) - page * kPageLines);
    const PickResult r = RunPickList(ctx.station, layout, item);
    if (r.Paged() != 0) {
      // Adding the page count keeps a step back from page 0 from going negative: (0 - 1 + 3) % 3 =
      // 2, the last page.
      page = (page + r.Paged() + pages) % pages;
      item = 1;
      continue;
    }
    if (r.Chosen()) chosen = names[static_cast<size_t>(page * kPageLines + r.item - 1)].field;
    break;
  }
  ctx.line.ClearMessageLine();
  return chosen;
}

std::string WithChosenField(std::string_view answer, int chosen) {
  const size_t comma = answer.find(',');
  const std::string number = std::to_string(chosen);
  // Everything after the first comma is replaced, so "1,2,3" with 5 chosen becomes "1,5".
  return comma == std::string_view::npos ? number
                                         : std::string(answer.substr(0, comma + 1)) + number;
}

std::optional<std::string> AskFieldNumbers(ContactContext& ctx, std::string_view question,
                                           int width) {
  ctx.line.Say(question);
  const auto hook = [&](EditState& st, Key k) {
    if (k != Key::Char(kTabChar)) return KeyHookResult::kDefault;
    const std::string typed = st.value();
    const size_t comma = typed.find(',');
    // The window opens on the number the pick will replace: 3 for "21,3", 7 for "7".
    const int current = static_cast<int>(
        LeadingValue(comma == std::string::npos ? typed : typed.substr(comma + 1)));
    // Field 96 is not offered here, as any_phone stays false. Esc in the window leaves the typed
    // answer as it was.
    if (const std::optional<int> chosen = ChooseFieldNumber(ctx, current)) {
      st.value() = WithChosenField(typed, *chosen).substr(0, static_cast<size_t>(width));
    }
    ctx.line.Say(question);  // the window's hint stood there
    return KeyHookResult::kHandled;
  };
  const auto answer = EditOnMessageLine(ctx.station, static_cast<int>(question.size()) + 1, width,
                                        kNumberClass, "", hook);
  ctx.line.ClearMessageLine();
  return answer;
}

}  // namespace orv
