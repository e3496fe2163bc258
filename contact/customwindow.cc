/*
 * Shows the custom window while the callback runs, handing it the attribute the fields were drawn
 * in so that edited text keeps its colour.
 */
#include "contact/customwindow.h"

#include "contact/clientpage.h"
#include "contact/windows.h"

namespace orv {
namespace {

constexpr uint8_t kCustomAttr = 14;

}  // namespace

void CustomWindow(ContactContext& ctx, const std::function<void(uint8_t attr)>& edit) {
  ShownWindow w(ctx.kit, win::kCustom);
  ShowFields(ctx, ctx.file->edit(), field::kCustomWindowFirst, field::kCustomWindowLast,
             kCustomAttr);
  edit(kCustomAttr);
}

}  // namespace orv
