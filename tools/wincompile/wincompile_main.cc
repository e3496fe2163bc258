// wincompile: turns a folder of window sources (NN.win, see
// formats/windowsource.h) into a window file.
//
//   wincompile orvantis|orvamenu SOURCE_FOLDER OUTPUT_FILE [-v]
//
// Exit status 0 when the file was written, 1 when a source was refused
// (the reason, naming file and window, goes to stderr), 2 on bad usage.

#include <cstdio>
#include <string>

#include "formats/memoryimage.h"
#include "formats/windowsource.h"

int main(int argc, char** argv) {
  const std::string program = argc > 1 ? argv[1] : "";
  const bool verbose = argc == 5 && std::string(argv[4]) == "-v";
  if ((argc != 4 && !verbose) || (program != "orvantis" && program != "orvamenu")) {
    std::fprintf(stderr, "usage: wincompile orvantis|orvamenu SOURCE_FOLDER OUTPUT_FILE [-v]\n");
    return 2;
  }
  const orv::ProgramKind kind =
      program == "orvantis" ? orv::ProgramKind::kContactManager : orv::ProgramKind::kSystemMenu;
  std::string error;
  const std::optional<orv::CompiledWindows> compiled =
      orv::CompileWindowFolder(argv[2], kind, &error);
  if (!compiled) {
    std::fprintf(stderr, "wincompile: %s\n", error.c_str());
    return 1;
  }
  if (!orv::WriteFileBytes(argv[3], compiled->file)) {
    std::fprintf(stderr, "wincompile: %s: cannot be written\n", argv[3]);
    return 1;
  }
  if (verbose) {
    for (const std::string& note : compiled->notes) std::printf("%s\n", note.c_str());
  }
  std::printf("%s: %d windows, %zu bytes, %zu placeholders\n", argv[3], orv::WindowCount(kind),
              compiled->file.size(), compiled->notes.size());
  return 0;
}
