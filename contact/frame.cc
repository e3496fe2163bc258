/*
 * Draws the parts the screens share: the header texts with the title, the blinking title during a
 * save, and a framed box with its dividers and bottom line. It also turns a control line into the
 * item a menu opens on. The drawing functions write straight to the screen and keep nothing, so
 * what is written later covers what was there.
 */
#include "contact/frame.h"

#include "client/datesub.h"
#include "formats/text.h"

namespace orv {

void WriteScreenHeader(ContactContext& ctx) {
  const uint8_t a = ctx.highlight_colour;
  const FieldValues& v = ctx.file->edit();
  ctx.kit.WriteAt(FitWidth(ctx.calls.active.name, 8), 3, 34, a);
  ctx.kit.WriteAt(FitWidth("[" + NumberText(ctx.calls.active.count()) + "]", 6), 3, 44, a);
  ctx.kit.WriteAt(FitWidth(ctx.title, 26), 3, 53, a);
  ctx.kit.WriteAt(ctx.today_display, 5, 34, a);
  const std::string time = SystemTimeText(ctx.clock.Now()).substr(0, 5);
  ctx.kit.WriteAt(time + " " + FitWidth(v[field::kCode1], 3), 5, 43, a);
  ctx.kit.WriteAt(FitWidth(ctx.config.initials, 3), 5, 66, a);
  ctx.kit.WriteAt(FitWidth(v[field::kChangeNumber], 4), 5, 72, a);
}

void ShowSavingTitle(ContactContext& ctx, std::string_view text) {
  // Bit 7 of a text-mode attribute makes the characters blink; the colour bits stay those of the
  // title.
  ctx.kit.WriteAt(FitWidth(text, 26), 3, 53, static_cast<uint8_t>(ctx.highlight_colour | 0x80));
}

// The value is a position in `items`, not an item: with items 5, 7, 9 a value of 2 gives 7, while
// 0 or 4 gives 5. `items` must not be empty.
int DefaultMenuItem(const ContactContext& ctx, int line, std::initializer_list<int> items) {
  const int code = static_cast<int>(LeadingValue(ctx.Control(line)));
  int i = 1;
  for (int item : items) {
    if (code == i++) return item;
  }
  return *items.begin();
}

namespace {

// A row of the box: its two ends and what fills between them.
std::string BoxRow(char left, char fill, char right) {
  std::string row(kScreenCols, fill);
  row.front() = left;
  row.back() = right;
  return row;
}

}  // namespace

void DrawScreenBox(ContactContext& ctx, std::string_view title, std::initializer_list<int> dividers,
                   uint8_t attr) {
  std::string top = BoxRow('\xDA', '\xC4', '\xBF');
  if (!title.empty()) top.replace(2, title.size() + 2, " " + std::string(title) + " ");
  ctx.kit.WriteAt(top, 1, 1, attr);
  for (int r = 2; r < kScreenRows - 1; ++r)
    ctx.kit.WriteAt(BoxRow('\xB3', ' ', '\xB3'), r, 1, attr);
  // Drawn after the body rows, which would otherwise blank the dividers.
  for (const int r : dividers) ctx.kit.WriteAt(BoxRow('\xC3', '\xC4', '\xB4'), r, 1, attr);
  DrawBoxBottom(ctx, "", attr);
}

void DrawBoxBottom(ContactContext& ctx, std::string_view mark, uint8_t attr) {
  std::string bottom = BoxRow('\xC0', '\xC4', '\xD9');
  if (!mark.empty()) {
    const std::string m = " " + std::string(mark) + " ";
    // Leaves one line character and the corner to the right of the mark.
    bottom.replace(kScreenCols - 2 - m.size(), m.size(), m);
  }
  ctx.kit.WriteAt(bottom, kScreenRows - 1, 1, attr);
}

void BlankBoxRow(ContactContext& ctx, int row, uint8_t attr) {
  // Starts at column 3 and stops two short of the right edge, so the frame and the column next to
  // it on each side stay untouched.
  ctx.kit.WriteAt(std::string(kScreenCols - 4, ' '), row, 3, attr);
}

}  // namespace orv
