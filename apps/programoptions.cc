/*
 * Settles a program's command line before it starts work, either answering or refusing what was
 * given or letting the program run.
 */
#include "apps/programoptions.h"

#include <cstdio>

#include "orv_version.h"

namespace orv {

std::string ProgramVersion() {
  std::string version = ORV_VERSION;
  if (std::string_view(ORV_COMMIT).empty()) return version;
  return version + " (commit " + ORV_COMMIT + ")";
}

std::optional<int> AnswerProgramOptions(int argc, char** argv, std::string_view program,
                                        std::string_view help) {
  if (argc <= 1) return std::nullopt;
  const std::string_view arg = argv[1];
  // Copied because %s needs a terminating NUL, which a string_view does not promise; the help text
  // is printed by length instead.
  const std::string name(program);
  // Accepted only as the sole argument; followed by another, it is refused with status 2.
  if (argc == 2 && (arg == "--help" || arg == "-h")) {
    std::printf("usage: %s [--help | --version]\n\n%.*s", name.c_str(),
                static_cast<int>(help.size()), help.data());
    return 0;
  }
  if (argc == 2 && (arg == "--version" || arg == "-V")) {
    std::printf("%s %s\n", name.c_str(), ProgramVersion().c_str());
    return 0;
  }
  std::fprintf(stderr, "%s: unknown option %s\nusage: %s [--help | --version]\n", name.c_str(),
               argv[1], name.c_str());
  return 2;
}

}  // namespace orv
