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
  ctx.kit.WriteAt(FitWidth(text, 26), 3, 53, static_cast<uint8_t>(ctx.highlight_colour | 0x80));
}

int DefaultMenuItem(const ContactContext& ctx, int line, std::initializer_list<int> items) {
  const int code = static_cast<int>(LeadingValue(ctx.Control(line)));
  int i = 1;
  for (int item : items) {
    if (code == i++) return item;
  }
  return *items.begin();
}

}  // namespace orv
