#pragma once
// Helpers shared by the tests: a fresh temporary directory removed at the
// end of the test, a file's bytes and a folder's names, a locale with a
// decimal comma, stations killed in the middle of their work and stations
// that act at the same moment.

#include <locale.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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

// Starts `stations` processes, each running `work(station)` (which should
// keep working longer than `after_us`), and kills them all with SIGKILL
// `after_us` microseconds later, as a station is killed or loses its
// power: wherever each happens to be. Returns once all are gone; false
// when one could not be started or ended before it was killed with a
// failing status.
inline bool KillDuringWork(int stations, const std::function<void(int station)>& work,
                           useconds_t after_us) {
  std::vector<pid_t> pids;
  for (int s = 0; s < stations; ++s) {
    const pid_t pid = ::fork();
    if (pid < 0) break;
    if (pid == 0) {
      work(s);
      ::_exit(0);
    }
    pids.push_back(pid);
  }
  ::usleep(after_us);
  bool ok = static_cast<int>(pids.size()) == stations;
  for (pid_t pid : pids) ::kill(pid, SIGKILL);
  for (pid_t pid : pids) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) ok = false;
  }
  return ok;
}

// Starts `stations` processes that act at the same moment: each runs
// `work(station, wait)` and calls `wait()` once it is ready to act (a
// program started, a file looked at), which returns in every station at
// once when all are waiting. A station's work returns its exit status.
// True when every station started, reached its wait and exited with 0.
inline bool AtTheSameMoment(
    int stations, const std::function<int(int station, const std::function<void()>& wait)>& work) {
  int ready[2], go[2];
  if (::pipe(ready) != 0) return false;
  if (::pipe(go) != 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    return false;
  }
  std::vector<pid_t> pids;
  for (int s = 0; s < stations; ++s) {
    const pid_t pid = ::fork();
    if (pid < 0) break;
    if (pid == 0) {
      ::close(ready[0]);
      ::close(go[1]);
      const auto wait = [&] {
        char c = 'r';
        if (::write(ready[1], &c, 1) != 1) ::_exit(3);
        (void)::read(go[0], &c, 1);  // returns when the gate closes
      };
      ::_exit(work(s, wait));
    }
    pids.push_back(pid);
  }
  ::close(ready[1]);
  ::close(go[0]);
  bool ok = static_cast<int>(pids.size()) == stations;
  // Every station is ready (or gone: its end of the pipe closes).
  for (size_t waiting = 0; waiting < pids.size(); ++waiting) {
    char c;
    if (::read(ready[0], &c, 1) != 1) ok = false;
  }
  ::close(go[1]);
  ::close(ready[0]);
  for (pid_t pid : pids) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      ok = false;
    }
  }
  return ok;
}

}  // namespace orv
