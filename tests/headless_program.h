#pragma once
// A built program (orvantis, orva) run as a process of its own on the
// headless front end: the key script in a file, the snapshots read back
// from the screen file (by name: the <snap NAME> items of the script in
// order), the fixed clock of the tests.

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/snapshots.h"

namespace orv {

struct ProgramRun {
  int status = -1;                 // the exit status; -1 when it did not end by itself
  std::vector<std::string> snaps;  // every snapshot, the final screen last
  testing::Snapshots shots;        // the same by name (<snap NAME>), Final() the last
};

// The path of the built program `name` (orvantis, orva, orvautil).
inline std::string BuiltProgram(const std::string& name) {
  return std::string(ORV_BINARY_DIR) + "/apps/" + name;
}

// Runs `command` through the shell; its exit status, -1 when it did not
// end by itself.
inline int RunShell(const std::string& command) {
  const int st = std::system(command.c_str());
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Runs the built program `name` in `folder` with `keys` (the files KEYS
// and SCREENS of that folder hold the script and the snapshots; standard
// error goes to ERR there). `environment` is put before the program on
// the command line: "NAME=VALUE ..." assignments.
inline ProgramRun RunBuiltProgram(const std::string& name, const std::string& folder,
                                  const std::string& keys, const std::string& environment = "") {
  ProgramRun run;
  if (!WriteTextLines(folder + "/KEYS", {keys})) return run;
  RemoveFile(folder + "/SCREENS");
  run.status = RunShell("cd '" + folder + "' && " + environment +
                        " ORVA_KEYS=KEYS ORVA_SCREEN=SCREENS ORVA_CLOCK='2026-12-22 10:00:00' '" +
                        BuiltProgram(name) + "' 2>ERR");
  std::string snap;
  const auto lines = ReadTextLines(folder + "/SCREENS");
  for (const std::string& line : lines.value_or(std::vector<std::string>{})) {
    if (line == std::string(80, '-')) {
      run.snaps.push_back(snap);
      snap.clear();
    } else {
      snap += line + "\n";
    }
  }
  run.shots = testing::Snapshots::FromScript(run.snaps, keys);
  return run;
}

}  // namespace orv
