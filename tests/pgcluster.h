#pragma once
// A throw-away PostgreSQL cluster for tests: made with initdb in a fresh
// folder, listening only on a unix socket in that folder (no TCP port),
// trusting local connections, removed again at the end. The server
// refuses to run as root, so a root test process runs initdb, pg_ctl and
// the server as the unprivileged `postgres` account and hands it the
// folder. When no cluster can be made (no server installed, no such
// account) Start returns false with the reason in Why(), and the tests
// that need one skip themselves.
//
// The folder is a new /tmp/orvpg.XXXXXX, or one named by the caller (the
// run-wide cluster of a ctest run): whatever a killed run left there,
// a server still running in it included, is swept away before the new
// cluster is made.

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/spawn.h"

namespace orv::testing {

class ScratchPostgres {
 public:
  // A cluster in a new temporary folder.
  ScratchPostgres() = default;
  // A cluster in `folder` (made, or swept and made again, by Start).
  explicit ScratchPostgres(std::string folder) : dir_(std::move(folder)), named_(true) {}
  ScratchPostgres(const ScratchPostgres&) = delete;
  ScratchPostgres& operator=(const ScratchPostgres&) = delete;
  ~ScratchPostgres() {
    if (released_) return;
    Stop();
    std::error_code ignored;
    if (made_) std::filesystem::remove_all(dir_, ignored);
  }

  // Makes the cluster (once) and starts its server; false with Why() set
  // when that cannot be done here.
  bool Start() {
    if (running_) return true;
    if (!made_ && !Make()) return false;
    if (!Run({bin_ + "/pg_ctl", "-D", dir_ + "/data", "-l", dir_ + "/server.log", "-w", "-t", "60",
              "-o", "-k " + dir_ + " -c listen_addresses= -F -c max_connections=400", "start"},
             true)) {
      why_ = "the test server did not start (see " + dir_ + "/server.log)";
      return false;
    }
    running_ = true;
    return true;
  }

  // Stops the server at once (the cluster stays, Start brings it back).
  void Stop() {
    if (!running_) return;
    Run({bin_ + "/pg_ctl", "-D", dir_ + "/data", "-m", "immediate", "-w", "stop"}, true);
    running_ = false;
  }

  // Leaves the server running and the folder in place when this object
  // goes: the run-wide cluster outlives the program that starts it.
  void Release() { released_ = true; }

  // Stops a server still running in `folder` and removes the folder with
  // everything in it. True when nothing is left.
  static bool Sweep(const std::string& folder) {
    std::error_code ec;
    if (!std::filesystem::exists(folder, ec)) return true;
    const std::string pidfile = folder + "/data/postmaster.pid";
    if (std::filesystem::exists(pidfile, ec)) {
      std::string why;
      const std::string bin = BinDir(&why);
      if (!bin.empty()) {
        Run({bin + "/pg_ctl", "-D", folder + "/data", "-m", "immediate", "-w", "-t", "30", "stop"},
            true);
      }
      // A server pg_ctl could not stop (its binaries gone, a damaged data
      // folder): the pid its own folder names, if that is a postgres.
      if (const pid_t pid = ServerPid(pidfile); pid > 0) {
        ::kill(pid, SIGQUIT);
        for (int i = 0; i < 100 && ::kill(pid, 0) == 0; ++i) ::usleep(50000);
      }
    }
    std::filesystem::remove_all(folder, ec);
    return !std::filesystem::exists(folder, ec);
  }

  // The folder of initdb and pg_ctl: /usr/local/bin, PATH, what
  // pg_config names, or the newest /usr/lib/postgresql/*/bin (Debian
  // keeps the server there, off PATH). "" with `why` set when none has
  // both.
  static std::string BinDir(std::string* why) {
    std::vector<std::string> candidates = {"/usr/local/bin"};
    if (const char* path = std::getenv("PATH")) {
      std::stringstream in(path);
      for (std::string dir; std::getline(in, dir, ':');) {
        if (!dir.empty()) candidates.push_back(dir);
      }
    }
    if (FILE* p = ::popen("pg_config --bindir 2>/dev/null", "r")) {
      char line[4096];
      if (std::fgets(line, sizeof line, p)) {
        std::string dir = line;
        while (!dir.empty() && (dir.back() == '\n' || dir.back() == '\r')) dir.pop_back();
        if (!dir.empty()) candidates.push_back(dir);
      }
      ::pclose(p);
    }
    std::vector<std::pair<int, std::string>> versions;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
      const std::string v = e.path().filename().string();
      if (!v.empty() &&
          std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        versions.emplace_back(std::atoi(v.c_str()), e.path().string() + "/bin");
      }
    }
    std::sort(versions.rbegin(), versions.rend());
    for (const auto& [version, dir] : versions) candidates.push_back(dir);
    for (const std::string& dir : candidates) {
      if (::access((dir + "/initdb").c_str(), X_OK) == 0 &&
          ::access((dir + "/pg_ctl").c_str(), X_OK) == 0) {
        return dir;
      }
    }
    *why = "no PostgreSQL server installed (no initdb and pg_ctl found)";
    return "";
  }

  // A libpq connection string for database `dbname` of this cluster.
  std::string Conninfo(const std::string& dbname = "postgres") const {
    return ServerConninfo() + " dbname=" + dbname;
  }
  // The server and user, without a database.
  std::string ServerConninfo() const { return "host=" + dir_ + " user=" + std::string(kSuperuser); }
  // The folder of the cluster and of its socket.
  const std::string& Folder() const { return dir_; }
  const std::string& Why() const { return why_; }

 private:
  static constexpr const char* kSuperuser = "orvtest";
  static constexpr const char* kServerAccount = "postgres";

  bool Make() {
    bin_ = BinDir(&why_);
    if (bin_.empty()) return false;
    uid_t uid = 0;
    gid_t gid = 0;
    if (::geteuid() == 0) {
      const passwd* pw = ::getpwnam(kServerAccount);
      if (!pw) {
        why_ = "running as root and there is no postgres account to run the server";
        return false;
      }
      uid = pw->pw_uid;
      gid = pw->pw_gid;
    }
    if (named_) {
      if (!Sweep(dir_)) {
        why_ = "cannot remove what an earlier run left in " + dir_;
        return false;
      }
      if (::mkdir(dir_.c_str(), 0700) != 0) {
        why_ = "cannot make the folder " + dir_;
        return false;
      }
    } else {
      std::string tmpl = "/tmp/orvpg.XXXXXX";
      if (!::mkdtemp(tmpl.data())) {
        why_ = "no temporary folder";
        return false;
      }
      dir_ = tmpl;
    }
    made_ = true;
    if (::geteuid() == 0 && ::chown(dir_.c_str(), uid, gid) != 0) {
      why_ = "cannot hand the folder " + dir_ + " to the postgres account";
      return false;
    }
    if (!Run({bin_ + "/initdb", "-D", dir_ + "/data", "-A", "trust", "-U", kSuperuser, "-E", "UTF8",
              "--no-sync", "--no-locale"},
             true)) {
      why_ = "initdb failed";
      return false;
    }
    return true;
  }

  // The server's pid from its pid file, when that process is a postgres
  // server still running; else 0.
  static pid_t ServerPid(const std::string& pidfile) {
    std::ifstream in(pidfile);
    long pid = 0;
    if (!(in >> pid) || pid <= 1) return 0;
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    if (!std::getline(comm, name) || (name != "postgres" && name != "postmaster")) return 0;
    return static_cast<pid_t>(pid);
  }

  // Runs `argv` to its end; as the server account when `as_server` and
  // this process is root. True when it exited with 0.
  static bool Run(std::vector<std::string> argv, bool as_server) {
    if (as_server && ::geteuid() == 0) {
      argv.insert(argv.begin(), {"runuser", "-u", kServerAccount, "--"});
    }
    const pid_t pid = SpawnHelper(argv, -1);
    if (pid < 0) return false;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  std::string dir_;
  std::string bin_;
  std::string why_;
  bool named_ = false;
  bool made_ = false;
  bool running_ = false;
  bool released_ = false;
};

}  // namespace orv::testing
