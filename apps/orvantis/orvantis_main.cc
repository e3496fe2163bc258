// orvantis: the contact manager.

#include "apps/screenprogram.h"
#include "contact/context.h"
#include "contact/main.h"

namespace {
constexpr std::string_view kAbout =
    "orvantis is the contact manager of the Orvantis system: the client file,\n"
    "call lists, calls and their wrap-up, letters, labels and reports. It runs\n"
    "in the current folder, which must be a data folder (run orva there first,\n"
    "or orvautil setup DIR). The menus show every command; F1 shows help.\n";
}  // namespace

int main(int argc, char** argv) {
  return orv::RunScreenProgram<orv::ContactContext>(
      argc, argv, "orvantis", kAbout,
      [](orv::ContactContext& ctx) {
        // The hook ignores the flags it is handed and has the kit update its indicator. It
        // captures a plain pointer to the context, so the context must still exist whenever the
        // console calls the hook.
        ctx.console.AddFlagsHook(
            [c = &ctx](const orv::KeyboardFlags&) { c->kit.UpdateStatusIndicator(); });
      },
      [](orv::ContactContext& ctx) { return orv::RunContactManager(ctx); });
}
