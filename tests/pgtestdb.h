#pragma once
// A fresh, empty PostgreSQL database for one test, dropped again at its
// end. The server is the one a ctest fixture started for the whole run
// (ORV_TEST_PGHOST names its socket folder), or else one throw-away
// cluster this test process starts the first time it needs one. Where
// neither can be had, Available() is false and Why() says why, and the
// test skips itself.

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "tests/pgcluster.h"

namespace orv::testing {

// The server of this test process: the run's own (ORV_TEST_PGHOST) or one
// started here on first use. "" with `why` set when there is none.
inline std::string TestServerConninfo(std::string* why) {
  if (const char* host = std::getenv("ORV_TEST_PGHOST"); host && *host) {
    // The run's fixture could not make a server: it left the reason.
    std::ifstream unavailable(std::string(host) + "/unavailable");
    if (std::string reason; std::getline(unavailable, reason)) {
      *why = "no test server: " + reason;
      return "";
    }
    return std::string("host=") + host + " user=orvtest";
  }
  // Stopped and removed when this process ends, never by a child it
  // forked that leaves through exit().
  struct Owned {
    pid_t owner = getpid();
    ScratchPostgres* cluster = new ScratchPostgres;
    ~Owned() {
      if (getpid() == owner) delete cluster;
    }
  };
  static Owned own;
  if (!own.cluster->Start()) {
    *why = own.cluster->Why();
    return "";
  }
  return own.cluster->ServerConninfo();
}

class TestDatabase {
 public:
  TestDatabase() {
    server_ = TestServerConninfo(&why_);
    if (server_.empty()) return;
    static std::atomic<int> counter{0};
    std::random_device rd;
    name_ = "orvt_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + "_" +
            std::to_string(rd() % 1000000);
    // From template0, to which nobody can connect: a session left on
    // template1 would make CREATE DATABASE fail.
    if (!Admin("CREATE DATABASE " + name_ + " TEMPLATE template0")) name_.clear();
  }
  ~TestDatabase() {
    if (!name_.empty()) Admin("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
  }
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  bool Available() const { return !name_.empty(); }
  const std::string& Why() const { return why_; }
  // The connection string of this test's database, as DATABASE= would
  // name it.
  std::string Conninfo() const { return server_ + " dbname=" + name_; }
  // The same server's maintenance database (to look at or tamper with the
  // test database from outside, use Conninfo()).
  std::string ServerConninfo() const { return server_ + " dbname=postgres"; }

 private:
  // Runs one statement on the maintenance database. The database name is
  // made here from numbers only, never from outside input.
  bool Admin(const std::string& sql) {
    PGconn* conn = PQconnectdb(ServerConninfo().c_str());
    bool ok = PQstatus(conn) == CONNECTION_OK;
    if (ok) {
      PGresult* r = PQexec(conn, sql.c_str());
      ok = PQresultStatus(r) == PGRES_COMMAND_OK;
      if (!ok) why_ = PQresultErrorMessage(r);
      PQclear(r);
    } else {
      why_ = PQerrorMessage(conn);
    }
    PQfinish(conn);
    return ok;
  }

  std::string server_;
  std::string name_;
  std::string why_;
};

}  // namespace orv::testing
