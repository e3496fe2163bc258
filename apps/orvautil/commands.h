#pragma once
// orvautil's table of commands and the run of one command line.

#include <string>
#include <string_view>
#include <vector>

#include "apps/orvautil/command.h"

namespace orv::util {

// Runs one orvautil command line; returns the process exit status.
int Main(int argc, char** argv);

// Every command, in the order the help lists them.
std::vector<const Command*> AllCommands();

// The command of that name, or nullptr.
const Command* FindCommand(std::string_view name);

// What `orvautil help` prints: the usage line and every command with its
// synopsis and summary.
std::string Overview();

}  // namespace orv::util
