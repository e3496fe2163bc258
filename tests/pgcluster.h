#pragma once
// A throw-away PostgreSQL cluster for tests: made with initdb in a fresh
// temporary folder, listening only on a unix socket in that folder (no TCP
// port), trusting local connections, removed again at the end. The server
// refuses to run as root, so a root test process runs initdb, pg_ctl and
// the server as the unprivileged `postgres` account and hands it the
// folder. When no cluster can be made (no server installed, no such
// account) Start returns false with the reason in Why(), and the tests
// that need one skip themselves.

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/spawn.h"

namespace orv::testing {

class ScratchPostgres {
 public:
  ScratchPostgres() = default;
  ScratchPostgres(const ScratchPostgres&) = delete;
  ScratchPostgres& operator=(const ScratchPostgres&) = delete;
  ~ScratchPostgres() {
    Stop();
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }

  // Makes the cluster (once) and starts its server; false with Why() set
  // when that cannot be done here.
  bool Start() {
    if (running_) return true;
    if (dir_.empty() && !Make()) return false;
    if (!Run({kPgCtl, "-D", dir_ + "/data", "-l", dir_ + "/server.log", "-w", "-t", "30", "-o",
              "-k " + dir_ + " -c listen_addresses= -F", "start"},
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
    Run({kPgCtl, "-D", dir_ + "/data", "-m", "immediate", "-w", "stop"}, true);
    running_ = false;
  }

  // A libpq connection string for database `dbname` of this cluster.
  std::string Conninfo(const std::string& dbname = "postgres") const {
    return ServerConninfo() + " dbname=" + dbname;
  }
  // The server and user, without a database.
  std::string ServerConninfo() const { return "host=" + dir_ + " user=" + std::string(kSuperuser); }
  const std::string& Why() const { return why_; }

 private:
  static constexpr const char* kInitdb = "/usr/local/bin/initdb";
  static constexpr const char* kPgCtl = "/usr/local/bin/pg_ctl";
  static constexpr const char* kSuperuser = "orvtest";
  static constexpr const char* kServerAccount = "postgres";

  bool Make() {
    if (access(kInitdb, X_OK) != 0 || access(kPgCtl, X_OK) != 0) {
      why_ = "no PostgreSQL server installed";
      return false;
    }
    if (geteuid() == 0) {
      const passwd* pw = getpwnam(kServerAccount);
      if (!pw) {
        why_ = "running as root and there is no postgres account to run the server";
        return false;
      }
      uid_ = pw->pw_uid;
      gid_ = pw->pw_gid;
    }
    std::string tmpl = "/tmp/orvpg.XXXXXX";
    if (!mkdtemp(tmpl.data())) {
      why_ = "no temporary folder";
      return false;
    }
    dir_ = tmpl;
    if (geteuid() == 0 && chown(dir_.c_str(), uid_, gid_) != 0) {
      why_ = "cannot hand the temporary folder to the postgres account";
      return false;
    }
    if (!Run({kInitdb, "-D", dir_ + "/data", "-A", "trust", "-U", kSuperuser, "-E", "UTF8",
              "--no-sync", "--no-locale"},
             true)) {
      why_ = "initdb failed";
      return false;
    }
    return true;
  }

  // Runs `argv` to its end; as the server account when `as_server` and
  // this process is root. True when it exited with 0.
  bool Run(std::vector<std::string> argv, bool as_server) const {
    if (as_server && geteuid() == 0) {
      argv.insert(argv.begin(), {"runuser", "-u", kServerAccount, "--"});
    }
    const pid_t pid = SpawnHelper(argv, -1);
    if (pid < 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  std::string dir_;
  std::string why_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  bool running_ = false;
};

}  // namespace orv::testing
