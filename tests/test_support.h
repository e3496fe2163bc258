#pragma once
// Helpers shared by the tests: a fresh temporary directory removed at the
// end of the test, a file's bytes and a folder's names, and a locale with
// a decimal comma.

#include <locale.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "formats/text.h"

namespace orv {

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "orvtest.XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string Path(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Every byte of the file at `path` ("" when it cannot be read).
inline std::string FileContents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every name in folder `dir`, sorted.
inline std::vector<std::string> FolderNames(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The locale de_DE.UTF-8, which writes numbers with a decimal comma, for
// the tests that show the programs' numbers read and write the same under
// every locale. Where the machine has not installed it, it is made with
// localedef into a folder of the test's own, which LOCPATH names, so that
// it is found by this process and by the programs it starts. `Available`
// is false (with the reason) only where it cannot be made.
class DecimalCommaLocale {
 public:
  static constexpr const char* kName = "de_DE.UTF-8";

  DecimalCommaLocale() {
    if (Works()) return;
    const std::string made = folder_.Path(kName);
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + made + "' >'" + folder_.Path("localedef.out") + "' 2>&1";
    const int status = std::system(command.c_str());
    // localedef reports warnings with status 1 and still makes the locale.
    if (status == -1 || !std::filesystem::exists(made + "/LC_NUMERIC")) {
      why_not_ = std::string(kName) + " is not installed and localedef could not make it";
      return;
    }
    ::setenv("LOCPATH", folder_.path().c_str(), 1);
    locpath_ = folder_.path();
    if (!Works()) why_not_ = std::string(kName) + " was made but does not load";
  }
  bool Available() const { return why_not_.empty(); }
  const std::string& WhyNot() const { return why_not_; }
  // The environment assignments that run a program under the locale, for
  // a shell command line.
  std::string Environment() const {
    return (locpath_.empty() ? std::string() : "LOCPATH='" + locpath_ + "' ") + "LC_ALL=" + kName +
           " LANG=" + kName;
  }

 private:
  static bool Works() {
    locale_t l = ::newlocale(LC_ALL_MASK, kName, static_cast<locale_t>(0));
    if (l == static_cast<locale_t>(0)) return false;
    ::freelocale(l);
    return true;
  }

  TempDir folder_;
  std::string locpath_;
  std::string why_not_;
};

// Sets every category of this process's locale for as long as it lives,
// and the "C" locale again afterwards.
class ProcessLocale {
 public:
  explicit ProcessLocale(const char* name) : ok_(std::setlocale(LC_ALL, name) != nullptr) {}
  ~ProcessLocale() { std::setlocale(LC_ALL, "C"); }
  ProcessLocale(const ProcessLocale&) = delete;
  ProcessLocale& operator=(const ProcessLocale&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

}  // namespace orv
