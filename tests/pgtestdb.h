#pragma once
// The one PostgreSQL fixture of the tests: a fresh, empty database for one
// test, dropped again at its end.
//
// Usually the database is on the server a ctest fixture started for the
// whole run (ORV_TEST_PGHOST names its socket folder), or else on one
// throw-away cluster this test process starts the first time it needs one.
// A test that stops the server and starts it again (a server that goes
// away while a station works) asks for a server of its own instead
// (TestDatabase(kOwnServer)): the run's server must stay up for every
// other test. Where no server can be had, Available() is false and Why()
// says why, and the test skips itself.
//
// Beside it, the few libpq helpers the tests use to look at a database
// from outside the record manager.

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/pgcluster.h"

namespace orv::testing {

struct PgConnCloser {
  void operator()(PGconn* c) const { PQfinish(c); }
};
struct PgResultCloser {
  void operator()(PGresult* r) const { PQclear(r); }
};
using PgConn = std::unique_ptr<PGconn, PgConnCloser>;
using PgResult = std::unique_ptr<PGresult, PgResultCloser>;

inline PgConn Connect(const std::string& conninfo) { return PgConn(PQconnectdb(conninfo.c_str())); }

// A statement with bound parameters, each sent as its bytes; text results.
inline PgResult Exec(PGconn* c, const char* sql, const std::vector<std::string>& params = {}) {
  std::vector<const char*> values;
  std::vector<int> lengths, formats;
  for (const auto& p : params) {
    values.push_back(p.data());
    lengths.push_back(static_cast<int>(p.size()));
    formats.push_back(1);
  }
  return PgResult(PQexecParams(c, sql, static_cast<int>(params.size()), nullptr, values.data(),
                               lengths.data(), formats.data(), 0));
}

// Runs SQL on a database from outside the record manager, as another
// program with access to the database could. Empty on success, else the
// server's message.
inline std::string Sql(const std::string& conninfo, const std::string& sql) {
  const PgConn c = Connect(conninfo);
  if (PQstatus(c.get()) != CONNECTION_OK) return PQerrorMessage(c.get());
  const PgResult r(PQexec(c.get(), sql.c_str()));
  const ExecStatusType st = PQresultStatus(r.get());
  return st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK ? "" : PQresultErrorMessage(r.get());
}

// The one value a query returns, as text ("" when none).
inline std::string Value(const std::string& conninfo, const std::string& sql) {
  const PgConn c = Connect(conninfo);
  const PgResult r(PQexec(c.get(), sql.c_str()));
  if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) != 1) return "";
  return PQgetvalue(r.get(), 0, 0);
}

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

// Asks TestDatabase for a server that only this test uses.
struct OwnServer {};
inline constexpr OwnServer kOwnServer{};

class TestDatabase {
 public:
  // On the run's server.
  TestDatabase() {
    server_ = TestServerConninfo(&why_);
    MakeDatabase();
  }
  // On a cluster of the test's own, which StopServer and StartServer stop
  // and start; removed with the database.
  explicit TestDatabase(OwnServer) : own_(std::make_unique<ScratchPostgres>()) {
    if (own_->Start()) {
      server_ = own_->ServerConninfo();
    } else {
      why_ = own_->Why();
    }
    MakeDatabase();
  }
  ~TestDatabase() {
    if (!name_.empty() && (!own_ || running_))
      Admin("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
  }
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  bool Available() const { return !name_.empty(); }
  const std::string& Why() const { return why_; }
  // The connection string of this test's database, as DATABASE= would
  // name it.
  std::string Conninfo() const { return ConninfoOf(name_); }
  // The same server's maintenance database (to look at or tamper with the
  // test database from outside, use Conninfo()).
  std::string ServerConninfo() const { return ConninfoOf("postgres"); }
  // Database `dbname` of the same server (one that is not there, say).
  std::string ConninfoOf(const std::string& dbname) const { return server_ + " dbname=" + dbname; }

  // A server of the test's own only: stops it at once, or starts it again
  // (false with Why() set when it does not start).
  void StopServer() {
    own_->Stop();
    running_ = false;
  }
  bool StartServer() {
    running_ = own_->Start();
    if (!running_) why_ = own_->Why();
    return running_;
  }

 private:
  // Creates the database on server_, if there is one. Its name is made
  // here from numbers only, never from outside input.
  void MakeDatabase() {
    if (server_.empty()) return;
    static std::atomic<int> counter{0};
    std::random_device rd;
    name_ = "orvt_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + "_" +
            std::to_string(rd() % 1000000);
    // From template0, to which nobody can connect: a session left on
    // template1 would make CREATE DATABASE fail.
    if (!Admin("CREATE DATABASE " + name_ + " TEMPLATE template0")) name_.clear();
  }
  // Runs one statement on the maintenance database.
  bool Admin(const std::string& sql) {
    const std::string error = Sql(ServerConninfo(), sql);
    if (!error.empty()) why_ = error;
    return error.empty();
  }

  std::unique_ptr<ScratchPostgres> own_;
  bool running_ = true;
  std::string server_;
  std::string name_;
  std::string why_;
};

}  // namespace orv::testing
