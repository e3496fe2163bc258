// orva: the system menu.

#include "apps/screenprogram.h"
#include "sysmenu/context.h"
#include "sysmenu/main.h"

namespace {
constexpr std::string_view kAbout =
    "orva is the system menu of the Orvantis system: set-up, the client file,\n"
    "reports, labels and letters, ASCII transfer, scripts. Started in an empty\n"
    "folder it makes that folder a data folder, taking the installation data\n"
    "found beside the program (Enter alone at the pathway question).\n";
}  // namespace

// Hands the whole run to RunScreenProgram, whose result becomes the exit status. The empty braces
// take the place where orvantis passes a callable that prepares its context; orva has nothing to
// prepare.
int main(int argc, char** argv) {
  return orv::RunScreenProgram<orv::SystemMenuContext>(
      argc, argv, "orva", kAbout, {},
      [](orv::SystemMenuContext& ctx) { return orv::RunSystemMenu(ctx); });
}
