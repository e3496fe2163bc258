#pragma once
// orvautil run as a real process in a scratch folder, for the tests of the
// maintenance and exchange commands.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/test_support.h"

namespace orv {

struct Outcome {
  int status;
  std::string out;
};

class OrvautilRunTest : public ::testing::Test {
 protected:
  // Runs orvautil in the scratch folder on the fixed clock, with `env_`
  // (NAME=VALUE ...) in its environment; standard error goes to ERR.
  Outcome Util(const std::string& args) {
    const std::string cmd = "cd '" + dir_.path() + "' && ORVA_CLOCK='2026-12-22 10:00:00' " + env_ +
                            " '" + std::string(ORV_BINARY_DIR) + "/apps/orvautil' " + args +
                            " 2>ERR";
    Outcome r{0, {}};
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return {-1, {}};
    std::array<char, 65536> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
  }
  // Writes a file of the scratch folder.
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_.Path(name), std::ios::binary) << bytes;
  }
  // What the last run wrote to standard error.
  std::string Err() { return File("ERR"); }
  // The bytes of a file in the scratch folder.
  // The newest import report of the folder (IMPORT-<time>.RPT), "" when
  // there is none.
  std::string LastReport() {
    std::string newest;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
      const std::string name = e.path().filename().string();
      if (name.starts_with("IMPORT-") && name.ends_with(".RPT") && name > newest) newest = name;
    }
    return newest.empty() ? "" : File(newest);
  }
  std::string File(const std::string& name) {
    std::ifstream in(dir_.Path(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  TempDir dir_;
  std::string env_;
};

}  // namespace orv
