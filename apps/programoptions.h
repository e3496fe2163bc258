#pragma once
// The command-line options every program of the system answers before it
// touches any data: --help (what the program is and how it is started),
// --version (the version, and the commit when built from a checkout). Any
// other argument is refused with a usage line.

#include <optional>
#include <string>
#include <string_view>

namespace orv {

// "1.0.0", or "1.0.0 (commit 1a2b3c4d5e6f)" when built from a checkout.
std::string ProgramVersion();

// Answers the program's options: nullopt when there are none and the
// program is to run; otherwise the exit status, the answer already
// written (--help and --version on stdout, status 0; anything else a usage
// line on stderr, status 2). `help` is the text of --help after the
// usage line.
std::optional<int> AnswerProgramOptions(int argc, char** argv, std::string_view program,
                                        std::string_view help);

}  // namespace orv
