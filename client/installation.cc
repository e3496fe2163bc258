/*
 * Two lookups lead to the folder of delivered files: the environment first, then places reckoned
 * from the running program. The copying takes such a folder from its caller, goes through its
 * names once and sorts them into copied, kept and failed, so one bad file does not stop the
 * others. The account counter is written separately, from the control file's setting.
 */
#include "client/installation.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "formats/text.h"
#include "platform/files.h"
#include "platform/programstart.h"

// The installation data's folder relative to the programs' folder, as the
// install rules lay them out (GNUInstallDirs: bin/ and share/orvantis/).
#ifndef ORV_DATA_FROM_BIN
#define ORV_DATA_FROM_BIN "../share/orvantis"
#endif

namespace orv {

std::string InstallationFolder() {
  const auto with_slash = [](std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
  };
  // A set but empty variable counts as unset; a folder named here is returned without a look at
  // what it holds.
  if (const char* env = std::getenv("ORVA_INSTALL"); env != nullptr && *env != '\0') {
    return with_slash(env);
  }
  const std::string own = RunningProgramFolder();
  if (own.empty()) return "";
  // The parts are joined as plain text, so `own` has to end in a slash: by default "/usr/bin/"
  // gives "/usr/share/orvantis/".
  for (const char* relative : {ORV_DATA_FROM_BIN, "../data"}) {
    const std::string folder =
        with_slash(std::filesystem::path(own + relative).lexically_normal().string());
    if (FileExists(folder + "ORVAMENU.WIN")) return folder;
  }
  return "";
}

InstallationCopy CopyInstallationFiles(const std::string& installation,
                                       const std::string& data_folder,
                                       const std::vector<std::string_view>& except, bool replace) {
  InstallationCopy result;
  const std::string from = installation.empty() ? "." : installation;
  std::string error;
  const auto names = ListFolder(from, &error);
  if (!names) {
    result.failed.push_back(from + ": " + error);
    return result;
  }
  for (const std::string& name : *names) {
    if (std::find(except.begin(), except.end(), name) != except.end()) continue;
    const std::string source = JoinPath(installation, name);
    if (!FileExists(source)) continue;  // folders and the like
    switch (CopyFileContents(source, JoinPath(data_folder, name), replace, &error)) {
      case CopyOutcome::kCopied:
        result.copied.push_back(name);
        break;
      case CopyOutcome::kExists:
        result.kept.push_back(name);
        break;
      case CopyOutcome::kFailed:
        result.failed.push_back(name + ": " + error);
        break;
    }
  }
  return result;
}

bool WriteFirstAccountCounter(const std::string& path, const ControlFile& control) {
  const long long start =
      static_cast<long long>(LeadingValue(control.Line(kControlAutoAccountNumbers)));
  // PrintNumber sets blanks around the number: a setting of "2500" becomes the line " 2500 ".
  return WriteTextLines(path, {PrintNumber(start)});
}

}  // namespace orv
