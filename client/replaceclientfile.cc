/*
 * Swaps in the new client file first and only then renames the old file's side files, so a
 * replacement that fails leaves them under their own names. The side names and the stamped names
 * are worked out from the path text alone; the store is then asked which of them exist.
 */
#include "client/replaceclientfile.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace orv {

std::vector<std::string> AccountKeyedFilesBeside(const std::string& client_path) {
  std::vector<std::string> files;
  for (const char* extension : {".HST", ".CAL", ".HLA", ".MRG", ".DUP"}) {
    files.push_back(std::filesystem::path(client_path).replace_extension(extension).string());
  }
  return files;
}

std::string SetAsideName(const std::string& side_path, const DateTime& when) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "-%04d%02d%02d-%02d%02d%02d", when.year, when.month, when.day,
                when.hour, when.minute, when.second);
  const std::filesystem::path p(side_path);
  std::filesystem::path aside = p;
  aside.replace_filename(p.stem().string() + stamp + p.extension().string());
  return aside.string();
}

int ReplaceClientFile(RecordManager& rm, const std::string& path,
                      const std::function<int(const std::string& at)>& make, const DateTime& when) {
  // Asked before the replacement, since after a successful one a file is at `path` either way.
  const bool replacing = RecordFileExists(rm, path);
  const int st = ReplaceRecordFile(rm, path, make);
  if (st != rm::kOk || !replacing) return st;
  for (const std::string& side : AccountKeyedFilesBeside(path)) {
    if (!RecordFileExists(rm, side)) continue;
    // A name already taken (a second replacement within the second) gets
    // a number: Rename would put the new name over the older records.
    std::string aside = SetAsideName(side, when);
    // Each round starts again from the plain stamped name, so the endings run -2, -3 and do not
    // pile up.
    for (int n = 2; RecordFileExists(rm, aside); ++n) {
      std::filesystem::path p(SetAsideName(side, when));
      aside =
          p.replace_filename(p.stem().string() + "-" + std::to_string(n) + p.extension().string())
              .string();
    }
    const int moved = rm.Rename(side, aside);
    if (moved != rm::kOk) return moved;
  }
  return rm::kOk;
}

}  // namespace orv
