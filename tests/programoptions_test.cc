// The options the two screen programs answer before they touch any data:
// --help and --version on stdout with status 0, anything else a usage line
// on stderr and status 2; the folder they were started in stays empty.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/test_support.h"

namespace orv {
namespace {

struct Answer {
  int status = -1;
  std::string out;  // stdout and stderr, in that order
};

Answer RunIn(const std::string& folder, const std::string& program, const std::string& args) {
  const std::string cmd = "cd '" + folder + "' && '" + std::string(ORV_BINARY_DIR) + "/apps/" +
                          program + "' " + args + " 2>&1 </dev/null";
  Answer a;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (p == nullptr) return a;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) a.out.append(buf, n);
  const int st = ::pclose(p);
  a.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return a;
}

TEST(ProgramOptionsTest, HelpVersionAndUnknownOptionsTouchNoData) {
  const struct {
    std::string args;
    int status;
    std::string starts;  // what the answer begins with, after "PROGRAM"
  } cases[] = {
      {"--help", 0, " [--help | --version]"},
      {"-h", 0, " [--help | --version]"},
      {"--version", 0, " 1."},
      {"--bogus", 2, ": unknown option --bogus"},
      {"CLIENTS.BTR", 2, ": unknown option CLIENTS.BTR"},
  };
  for (const std::string program : {"orvantis", "orva"}) {
    for (const auto& c : cases) {
      TempDir dir;
      const Answer a = RunIn(dir.path(), program, c.args);
      EXPECT_EQ(a.status, c.status) << program << " " << c.args << "\n" << a.out;
      const std::string expected =
          (c.status == 0 && c.args != "--version" ? "usage: " : "") + program + c.starts;
      EXPECT_EQ(a.out.rfind(expected, 0), 0u) << program << " " << c.args << "\n" << a.out;
      EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << program << " " << c.args;
    }
  }
}

}  // namespace
}  // namespace orv
