// Builds the installation files from their readable sources:
//   installdata SOURCE_FOLDER OUTPUT_FOLDER
// Every text file of SOURCE_FOLDER is written to OUTPUT_FOLDER with CR LF
// line ends (the form the programs write); HELPLINES.TXT becomes the help
// image HELPLINE.DAT and the help document HELPLINE.DOC. The folder
// "scripts" holds the readable sources of the binary script files:
// SCRIPTn.txt (n 1 to 9) becomes the script file SCRIPT99.Sn and
// MESSAGE.txt the bulletin board MESSAGE.DAT.

#include <cstdio>
#include <filesystem>
#include <string>

#include "formats/helplines.h"
#include "formats/scriptfile.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

// Compiles one source of the scripts folder; false (with a message) on a
// fault.
bool CompileScriptSource(const fs::path& path, const fs::path& output) {
  const std::string name = path.filename().string();
  auto lines = orv::ReadTextLines(path.string());
  if (!lines) {
    std::fprintf(stderr, "installdata: cannot read %s\n", path.c_str());
    return false;
  }
  std::string error;
  if (name == "MESSAGE.txt") {
    auto board = orv::ParseBulletinSource(*lines, &error);
    if (board) {
      const std::string out = (output / std::string(orv::kBulletinName)).string();
      std::error_code ec;
      fs::remove(out, ec);
      if (orv::WriteBulletin(out, *board)) return true;
      std::fprintf(stderr, "installdata: cannot write %s\n", out.c_str());
      return false;
    }
  } else if (name.size() == 11 && name.starts_with("SCRIPT") && name[6] >= '1' && name[6] <= '9' &&
             name.ends_with(".txt")) {
    auto pages = orv::ParseScriptSource(*lines, &error);
    if (pages) {
      const std::string out = (output / orv::ScriptFileName(name[6] - '0')).string();
      if (orv::WriteScriptFile(out, *pages)) return true;
      std::fprintf(stderr, "installdata: cannot write %s\n", out.c_str());
      return false;
    }
  } else {
    error = "not a script source (SCRIPT1.txt to SCRIPT9.txt, MESSAGE.txt)";
  }
  std::fprintf(stderr, "installdata: %s: %s\n", path.c_str(), error.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: installdata SOURCE_FOLDER OUTPUT_FOLDER\n");
    return 2;
  }
  const fs::path source = argv[1], output = argv[2];
  std::error_code ec;
  fs::create_directories(output, ec);
  for (const auto& entry : fs::directory_iterator(source, ec)) {
    if (entry.is_directory() && entry.path().filename() == "scripts") {
      std::error_code sub_ec;
      for (const auto& script : fs::directory_iterator(entry.path(), sub_ec)) {
        if (script.is_regular_file() && !CompileScriptSource(script.path(), output)) return 1;
      }
      if (sub_ec) {
        std::fprintf(stderr, "installdata: %s: %s\n", entry.path().c_str(),
                     sub_ec.message().c_str());
        return 1;
      }
      continue;
    }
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
