// Builds the installation files from their readable sources:
//   installdata SOURCE_FOLDER OUTPUT_FOLDER
// Every text file of SOURCE_FOLDER is written to OUTPUT_FOLDER with CR LF
// line ends (the form the programs write); HELPLINES.TXT becomes the help
// image HELPLINE.DAT and the help document HELPLINE.DOC.

#include <cstdio>
#include <filesystem>
#include <string>

#include "common/helplines.h"
#include "platform/files.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: installdata SOURCE_FOLDER OUTPUT_FOLDER\n");
    return 2;
  }
  const fs::path source = argv[1], output = argv[2];
  std::error_code ec;
  fs::create_directories(output, ec);
  for (const auto& entry : fs::directory_iterator(source, ec)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    auto lines = orv::ReadTextLines(entry.path().string());
    if (!lines) {
      std::fprintf(stderr, "installdata: cannot read %s\n", entry.path().c_str());
      return 1;
    }
    if (name == "HELPLINES.TXT") {
      std::string error;
      auto records = orv::ParseHelpSource(*lines, &error);
      if (!records) {
        std::fprintf(stderr, "installdata: %s: %s\n", entry.path().c_str(), error.c_str());
        return 1;
      }
      records->resize(orv::kHelpRecords);
      if (!orv::WriteHelpImage((output / "HELPLINE.DAT").string(), *records) ||
          !orv::WriteHelpDocument((output / "HELPLINE.DOC").string(), *records)) {
        std::fprintf(stderr, "installdata: cannot write the help files\n");
        return 1;
      }
      continue;
    }
    if (!orv::WriteTextLines((output / name).string(), *lines)) {
      std::fprintf(stderr, "installdata: cannot write %s\n", (output / name).c_str());
      return 1;
    }
  }
  if (ec) {
    std::fprintf(stderr, "installdata: %s: %s\n", source.c_str(), ec.message().c_str());
    return 1;
  }
  return 0;
}
