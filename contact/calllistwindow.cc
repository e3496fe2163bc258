#include "contact/calllistwindow.h"

#include <algorithm>
#include <string>
#include <vector>

#include "client/clientrecord.h"
#include "contact/calllistcommands.h"
#include "contact/calllists.h"
#include "contact/windows.h"
#include "formats/text.h"

namespace orv {
namespace {

// Rows of window 9 and the fields of the client page.
constexpr int kClientMiddleTop = 9;
constexpr int kClientMiddleBottom = 17;

// The call-list window: ten entry rows from row 9; the places of the four
// shown slots; the bar over the name and what follows it.
constexpr int kFirstEntryRow = 9;
constexpr int kEntryRows = 10;
struct SlotPlace {
  int column;
  int width;
};
constexpr SlotPlace kNumberPlace{26, 2};
constexpr SlotPlace kNamePlace{30, 30};
constexpr SlotPlace kDatePlace{62, 9};
constexpr SlotPlace kStatusPlace{73, 6};
constexpr int kBarColumn = 30;
constexpr int kBarWidth = 31;
constexpr uint8_t kBarAttr = 112;
constexpr uint8_t kEntryAttr = 0x1F;  // the window's own text colour
// The header of the call-list window (in window 39).
constexpr int kHeaderRow = 20;
constexpr int kHeaderNameColumn = 46;
constexpr int kHeaderCountColumn = 75;
// The zoom's recall line.
constexpr uint8_t kRecallLineAttr = 3;

// The ten rows from entry `top` on, as one batch; rows past the end blank.
void WriteEntryRows(ContactContext& ctx, int top) {
  const CallList& list = ctx.calls.active;
  std::vector<std::string> strings;
  std::vector<int> offsets;
  for (int r = 0; r < kEntryRows; ++r) {
    const int k = top + r;
    const bool shown = k >= 1 && k <= list.count();
    const int row = kFirstEntryRow + r;
    auto add = [&](const SlotPlace& p, const std::string& slot) {
      strings.push_back(FitWidth(shown ? slot : "", static_cast<size_t>(p.width)));
      offsets.push_back(ScreenOffset(row, p.column));
    };
    const CallListEntry blank;
    const CallListEntry& e = shown ? list.entry(k) : blank;
    add(kNumberPlace, e.number);
    add(kNamePlace, e.client_name);
    add(kDatePlace, e.date_column);
    add(kStatusPlace, e.status);
  }
  ctx.kit.WriteStrings(strings, offsets, static_cast<int>(strings.size()), kEntryAttr);
}

void ShowListHelp(ContactContext& ctx) {
  ctx.line.Say(std::string(kArrowsHint) + " to highlight Client.  " + std::string(kEnterGlyph) +
               " Zooms highlighted Client.  [Esc] continue");
}

// The client of the highlighted entry in window 9, its recall date and
// time on the message line, until a key.
void ZoomEntry(ContactContext& ctx, const CallListEntry& e) {
  ClientFile& f = *ctx.file;
  f.set_key_number(1);
  if (f.ReadByAccount(e.account_key) != rm::kOk) {
    ctx.line.Notice("Highlighted Record is not in the Client file--");
    return;
  }
  f.LoadEditCopy();
  f.RememberPosition();
  ShownWindow window(ctx.kit, win::kClientMiddle);
  const FieldValues& v = f.edit();
  // The client page's fields that lie in window 9.
  for (int n = 1; n <= field::kLastClientPageField; ++n) {
    const FieldDef& d = Field(n);
    if (d.row < kClientMiddleTop || d.row > kClientMiddleBottom) continue;
    ctx.kit.WriteAt(FitWidth(v[n], static_cast<size_t>(d.width)), d.row, d.col, ctx.data_colour);
  }
  ctx.video.SetCursorVisible(false);
  ctx.line.ClearMessageLine();
  ctx.line.Show("Recall Date:           Time:        Am/Pm:  ", kRecallLineAttr);
  ctx.kit.WriteAt(FitWidth(v[field::kRecallDate], 8), kMessageRow, 14, kRecallLineAttr);
  ctx.kit.WriteAt(FitWidth(v[field::kRecallTime], 5), kMessageRow, 30, kRecallLineAttr);
  ctx.kit.WriteAt(FitWidth(v[field::kRecallAmPm], 1), kMessageRow, 44, kRecallLineAttr);
  ctx.line.PressAnyKey();
}

// Where the window stands: the entry on its first row and the highlighted
// entry (0 when the list is empty).
struct ListView {
  int top = 1;
  int entry = 0;

  void FromTop(int count) {
    top = 1;
    entry = count > 0 ? 1 : 0;
  }
  void Clamp(int count) {
    if (count == 0) {
      FromTop(0);
      return;
    }
    entry = std::clamp(entry, 1, count);
    top = std::clamp(top, std::max(1, entry - kEntryRows + 1), entry);
  }
  int BarRow() const { return kFirstEntryRow + entry - top; }
  // The entry shown on the row `k` clicked on, between the number's first
  // cell and the status's last; 0 for a click elsewhere or on a blank row.
  int EntryAt(Key k, int count) const {
    const int row = k.row - kFirstEntryRow;
    const int shown = top + row;
    const int left = kNumberPlace.column;
    const int width = kStatusPlace.column + kStatusPlace.width - left;
    if (row < 0 || row >= kEntryRows || shown > count) return 0;
    return k.ClickedIn(k.row, left, width) ? shown : 0;
  }
};

void DrawList(ContactContext& ctx, const ListView& view) {
  WriteListHeader(ctx);
  WriteEntryRows(ctx, view.top);
  if (view.entry >= 1) ctx.kit.Recolour(view.BarRow(), kBarColumn, kBarWidth, kBarAttr);
  ctx.video.SetCursorVisible(false);
}

}  // namespace

void WriteListName(ContactContext& ctx, const std::string& name) {
  ctx.kit.WriteAt(FitWidth(name, 8), kHeaderRow, kHeaderNameColumn, ctx.highlight_colour);
}

void WriteListHeader(ContactContext& ctx) {
  WriteListName(ctx, ctx.calls.active.name);
  ctx.kit.WriteAt(FitWidth(NumberText(ctx.calls.active.count()), 2), kHeaderRow, kHeaderCountColumn,
                  ctx.highlight_colour);
}

int BrowseList(ContactContext& ctx, void (*browse_for_list)(ContactContext&)) {
  const CallList& list = ctx.calls.active;
  ShownWindow panel(ctx.kit, win::kStatusPanel);
  ShownWindow window(ctx.kit, win::kCallList);
  ListView view;
  view.FromTop(list.count());
  int command = 1;
  for (;;) {
    view.Clamp(list.count());
    DrawList(ctx, view);
    ShowListHelp(ctx);
    const Key k = UpperKey(ctx.keys.ReadKey());
    if (k == Key::Extended(scan::kUp)) {
      --view.entry;
      view.top = std::min(view.top, std::max(view.entry, 1));
    } else if (k == Key::Extended(scan::kDown)) {
      view.entry = std::min(view.entry + 1, list.count());
      view.top = std::max(view.top, view.entry - kEntryRows + 1);
    } else if (k == Key::Extended(scan::kPgUp)) {
      view.entry = std::max(view.entry - kEntryRows, 1);
      view.top = view.entry;
    } else if (k == Key::Extended(scan::kPgDn)) {
      view.entry = std::min(view.entry + kEntryRows, list.count());
      view.top = view.entry - kEntryRows + 1;
    } else if (k.IsClick()) {
      // A click on an entry's row moves the bar there; the second press of
      // a double click zooms it as Enter does.
      const int clicked = view.EntryAt(k, list.count());
      if (clicked == 0) continue;
      view.entry = clicked;
      if (k.IsDoubleClick() && ValidEntry(ctx, view.entry)) ZoomEntry(ctx, list.entry(view.entry));
    } else if (k == Key::Char(kEnterChar)) {
      if (ValidEntry(ctx, view.entry)) ZoomEntry(ctx, list.entry(view.entry));
    } else if (k == Key::Char(kEscChar)) {
      if (browse_for_list == nullptr) break;
      const AfterCommand after = RunCommandMenu(ctx, view.entry, &command, browse_for_list);
      if (after == AfterCommand::kLeave) break;
      if (after == AfterCommand::kFromTop) view.FromTop(list.count());
    }
  }
  ctx.line.ClearMessageLine();
  view.Clamp(list.count());
  return view.entry;
}

}  // namespace orv
