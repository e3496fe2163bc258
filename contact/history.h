#pragma once
// The client history window: the calls recorded for the current client
// (history lines 1 to 10, the newest last), a highlight bar to pick one,
// the detail zoom that decodes a line in full, editing the text of one
// line and erasing the whole history.

#include <array>
#include <string>
#include <string_view>

#include "contact/context.h"

namespace orv {

// Window 30 over the current client: the ten history lines of the edit
// copy, then the line menu until Esc. PgUp pages back into the client's
// older calls in the history archive (client/historyarchive), ten a page,
// which are only looked at and zoomed; PgDn comes forward again. Editing and erasing change the
// edit copy and the record buffer together (lines and history count); nothing is written to the
// client file here, the surrounding screen saves. With a history count of 0 it shows "No Client
// History..." and returns after a key.
void HistoryWindow(ContactContext& ctx);

// What the detail zoom decodes a line with.
struct HistoryZoomTables {
  std::array<std::string, 10> objectives{};  // texts of objectives 1 to 9; entry 0 empty
  std::array<std::string, 10> results{};     // texts of results 1 to 9; entry 0 empty
  std::array<std::string, 5> memo_titles{};  // first line of memo pages 1 to 4; entry 0 unused
};
// The objective and result texts of the control file (lines 44 to 52 and
// 53 to 61) and the memo page titles of the edit copy (fields 65, 69, 73,
// 77).
HistoryZoomTables ZoomTablesOf(const ContactContext& ctx);

// One text of the detail zoom at its screen place.
struct ZoomText {
  int row = 0;
  int column = 0;
  std::string text;
};
inline constexpr int kZoomTexts = 23;
// The 23 texts of the detail zoom of history line `line` (74 characters;
// a shorter line reads as padded with blanks), in their order: date, time,
// length, initials, three objectives, three evaluations, three results,
// seven follow-ups, memo pages, call type, comment.
std::array<ZoomText, kZoomTexts> HistoryZoomTexts(std::string_view line,
                                                  const HistoryZoomTables& tables);

}  // namespace orv
