/*
 * Replaces the running process by another program, or starts a dialling command beside it.
 * ResolveProgram turns a program name into a path and an argument list, from the device settings
 * or through FindExecutable. StartProgram then releases the terminal, puts the hand-over values
 * into the environment and calls execv, so the code after that call runs only on failure and takes
 * the earlier steps back. StartDialler splits its command with CommandWords, runs it as a child
 * and keeps in running_dialler the pid of one that outlasts the wait.
 */
#include "platform/programstart.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <utility>

#include "platform/spawn.h"

namespace orv {
namespace {

// Changes only A to Z, whatever the locale; other bytes of a name pass through as they are.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  // A folder's execute bit only means that it may be entered, so the regular-file test has to come
  // with access.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// ORVA_CLOCK as ParseDateTime reads it.
std::string ClockText(const DateTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

// Environment changes that can be taken back.
class EnvironmentChange {
 public:
  void Set(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    // The old value is copied before setenv, which may invalidate the text getenv returned.
    // nullopt marks a variable that was not set, as distinct from one set to "".
    saved_.push_back({name, old != nullptr ? std::optional<std::string>(old) : std::nullopt});
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  void Undo() {
    // Newest first: when a name was set twice, the oldest record holds the original value and must
    // be written last.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
    saved_.clear();
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace

std::string RunningProgramFolder() {
  char path[PATH_MAX];
  // readlink adds no terminating zero, so the string below is built from the count n.
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  const std::string exe(path, static_cast<size_t>(n));
  const size_t slash = exe.rfind('/');
  return slash == std::string::npos ? "" : exe.substr(0, slash + 1);
}

std::string FindExecutable(const std::string& file, const std::string& folder) {
  if (file.empty()) return "";
  // A name with a slash is a path already; neither the folder nor PATH is searched for it.
  if (file.find('/') != std::string::npos) return IsExecutableFile(file) ? file : "";
  if (!folder.empty()) {
    std::string candidate = folder;
    if (candidate.back() != '/') candidate += '/';
    candidate += file;
    if (IsExecutableFile(candidate)) return candidate;
  }
  const char* path = std::getenv("PATH");
  const std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  for (;;) {
    const size_t end = dirs.find(':', start);
    std::string dir =
        dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // An empty PATH entry means the current directory: "/bin::/usr/bin" is searched as "/bin", "."
    // and "/usr/bin".
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + file;
    if (IsExecutableFile(candidate)) return candidate;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return "";
}

std::optional<ProgramCommand> ResolveProgram(std::string_view name, const DeviceSettings& devices,
                                             const std::string& own_folder, std::string* error) {
  const std::string file = Lower(name);
  // A slash is refused here because FindExecutable would take the name as a path and skip its
  // search.
  if (file.empty() || file.find('/') != std::string::npos) {
    *error = "no program is called \"" + std::string(name) + "\"";
    return std::nullopt;
  }
  if (file == "quillo") {
    if (auto setting = devices.Get("QUILLO")) {
      // Asked only once a QUILLO setting exists, so refused commands do not stop the search below
      // when there is none.
      if (!devices.CommandsRefused().empty()) {
        *error = devices.CommandsRefused();
        return std::nullopt;
      }
      std::string command = *setting;
      // The prefix is 8 characters long. A setting without it is run as it stands.
      if (command.starts_with("command:")) command.erase(0, 8);
      if (command.find_first_not_of(' ') == std::string::npos) {
        *error = "the device setting QUILLO names no command";
        return std::nullopt;
      }
      return ProgramCommand{"/bin/sh", {"sh", "-c", command}};
    }
  }
  const std::string path = FindExecutable(file, own_folder);
  if (path.empty()) {
    *error = "cannot find the program " + file +
             (file == "quillo" ? " (set QUILLO=command:... in the device settings)"
                               : " beside this one or on PATH");
    return std::nullopt;
  }
  // argv[0] is the lower-case name, not the path it was found under.
  return ProgramCommand{path, {file}};
}

std::string StartProgram(std::string_view name, const DeviceSettings& devices, Terminal& terminal,
                         const Clock& clock) {
  std::string error;
  // Resolved before the terminal is touched, so an unknown name returns with nothing to take back.
  const auto command = ResolveProgram(name, devices, RunningProgramFolder(), &error);
  if (!command) return error;

  EnvironmentChange environment;
  std::vector<EnvironmentSetting> settings;
  try {
    settings = terminal.Release();
  } catch (const std::exception& e) {
    // The environment has not been changed yet at this point, so only the terminal has to be
    // resumed.
    terminal.Resume();
    return e.what();
  }
  for (const auto& [variable, value] : settings) environment.Set(variable, value);
  if (clock.IsFixed()) environment.Set("ORVA_CLOCK", ClockText(clock.Now()));

  // These pointers borrow the strings of command->argv, which must stay unchanged until execv has
  // read them. The null pointer ends the list.
  std::vector<char*> argv;
  for (const std::string& arg : command->argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  // execv discards the stdio buffers with the rest of the process, so waiting output has to be
  // written first.
  std::fflush(nullptr);
  ::execv(command->path.c_str(), argv.data());

  // errno is turned into text before Undo and Resume, whose own calls may change it.
  error = "cannot start " + command->path + ": " + std::strerror(errno);
  environment.Undo();
  terminal.Resume();
  return error;
}

std::vector<std::string> CommandWords(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  // Tells an empty quoted word from no word: "" gives one empty word, while a run of blanks gives
  // none.
  bool in_word = false;
  char quote = 0;
  for (char c : line) {
    if (quote) {
      if (c == quote) {
        quote = 0;
      } else {
        word += c;
      }
    } else if (c == '"' || c == '\'') {
      // A quote may open inside a word and does not end it: x"a b"'c' is the single word xa bc. A
      // backslash has no special meaning.
      quote = c;
      in_word = true;
    } else if (c == ' ' || c == '\t') {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (quote) return {};
  if (in_word) words.push_back(std::move(word));
  return words;
}

namespace {
// A dialler left running by the last dial, reaped at the next one.
pid_t running_dialler = -1;
}  // namespace

std::string StartDialler(std::string_view command_line, const std::string& dial_string,
                         int wait_ms) {
  // With WNOHANG, 0 means the dialler still runs. Otherwise it has been reaped or is no longer a
  // child to wait for, and its pid must be forgotten because the system may use it again.
  if (running_dialler > 0 && ::waitpid(running_dialler, nullptr, WNOHANG) != 0) {
    running_dialler = -1;
  }
  std::vector<std::string> words = CommandWords(command_line);
  if (words.empty()) return "no dialling command";
  // The options end before the dial string: a number that begins with "-"
  // is never read as one.
  words.push_back("--");
  words.push_back(dial_string);
  int rc = 0;
  const pid_t pid = SpawnHelper(words, -1, &rc);
  if (pid < 0) return words[0] + ": " + std::strerror(rc);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  // waitpid has no time limit, so the child is polled every 5 ms. It is looked at before the
  // deadline is, so even a wait of 0 gets one check.
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
      // 127 is the status by which a shell, among others, reports a command it could not find.
      if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return words[0] + ": not found";
      if (WIFEXITED(status))
        return words[0] + " ended with status " + std::to_string(WEXITSTATUS(status));
      // Without WUNTRACED, waitpid reports only children that have ended, so one that did not exit
      // was killed by a signal.
      return words[0] + " was stopped by signal " + std::to_string(WTERMSIG(status));
    }
    if (r < 0 && errno != EINTR) return {};
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  running_dialler = pid;
  return {};
}

}  // namespace orv
