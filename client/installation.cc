#include "client/installation.h"

#include <algorithm>

#include "formats/text.h"
#include "platform/files.h"

namespace orv {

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
  return WriteTextLines(path, {PrintNumber(start)});
}

}  // namespace orv
