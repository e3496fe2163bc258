#pragma once
// The first start of the system menu in a folder without a files table:
// the pathway to the installation's window file is asked, checked, the
// installation's starting files the folder lacks are copied in, and the
// files table is written with that pathway as the directory of the window
// file (every other entry the current folder).

#include <string>
#include <string_view>

#include "sysmenu/context.h"

namespace orv {

// The drive and directory lines a "Pathway: " answer stands for: blanks
// around it dropped, a leading drive letter ("C:", "c:") split off
// in capitals. The answer
// is a directory prefix: with or without a final "/" or "\"; an answer
// that names the window file itself stands for its folder.
struct Pathway {
  std::string drive;
  std::string path;
};
Pathway ParsePathway(std::string_view answer);

// Asks for the pathway and sets up the folder. True when the files table
// has been written (ctx.files holds it, the window file is loaded and
// ctx.files_table_created is set); false when the program must end, the
// reason already on the screen.
bool CreateFilesTable(SystemMenuContext& ctx);

}  // namespace orv
