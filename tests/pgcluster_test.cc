// The premises a PostgreSQL store of record files stands on, checked on a
// throw-away cluster: bytea keys ordered like the embedded store's BLOB
// keys (unsigned bytes, a prefix before its extensions, positions breaking
// ties), values only as bound parameters, and a server that goes away and
// comes back. Skipped where no cluster can be made.

#include "tests/pgcluster.h"
#include "tests/pgtestdb.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <memory>
#include <string>
#include <vector>

namespace orv {
namespace {

struct ConnCloser {
  void operator()(PGconn* c) const { PQfinish(c); }
};
struct ResultCloser {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Conn = std::unique_ptr<PGconn, ConnCloser>;
using Result = std::unique_ptr<PGresult, ResultCloser>;

// A statement with bound parameters, each sent as its bytes; text results.
Result Exec(PGconn* c, const char* sql, const std::vector<std::string>& params = {}) {
  std::vector<const char*> values;
  std::vector<int> lengths, formats;
  for (const auto& p : params) {
    values.push_back(p.data());
    lengths.push_back(static_cast<int>(p.size()));
    formats.push_back(1);
  }
  return Result(PQexecParams(c, sql, static_cast<int>(params.size()), nullptr, values.data(),
                             lengths.data(), formats.data(), 0));
}

class PostgresPremiseTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    cluster_ = new testing::ScratchPostgres();
    if (!cluster_->Start()) why_ = cluster_->Why();
  }
  static void TearDownTestSuite() {
    delete cluster_;
    cluster_ = nullptr;
  }
  void SetUp() override {
    if (!why_.empty()) GTEST_SKIP() << why_;
  }
  Conn Connect() const { return Conn(PQconnectdb(cluster_->Conninfo().c_str())); }

  static testing::ScratchPostgres* cluster_;
  static std::string why_;
};

testing::ScratchPostgres* PostgresPremiseTest::cluster_ = nullptr;
std::string PostgresPremiseTest::why_;

TEST_F(PostgresPremiseTest, ByteaKeysSortLikeTheEmbeddedStore) {
  Conn c = Connect();
  ASSERT_EQ(PQstatus(c.get()), CONNECTION_OK) << PQerrorMessage(c.get());
  Result r(PQexec(c.get(),
                  "CREATE TEMP TABLE t(pos bigint PRIMARY KEY, k bytea NOT NULL);"
                  " CREATE INDEX t_k ON t(k, pos)"));
  ASSERT_EQ(PQresultStatus(r.get()), PGRES_COMMAND_OK) << PQerrorMessage(c.get());
  // Inserted out of order; bytes above 7Fh, NUL bytes, prefixes and
  // duplicates, which must come back by position.
  const std::vector<std::pair<std::string, std::string>> rows = {{"1", std::string("\x80", 1)},
                                                                 {"2", std::string("a\0", 2)},
                                                                 {"3", "a"},
                                                                 {"4", std::string("\x7f", 1)},
                                                                 {"5", "ab"},
                                                                 {"6", "a"},
                                                                 {"7", std::string("\xff\x00", 2)},
                                                                 {"8", ""}};
  for (const auto& [pos, key] : rows) {
    // The position as text, the key as its bytes.
    const char* v[2] = {pos.c_str(), key.data()};
    const int len[2] = {0, static_cast<int>(key.size())};
    const int fmt[2] = {0, 1};
    Result ins(PQexecParams(c.get(), "INSERT INTO t VALUES ($1, $2)", 2, nullptr, v, len, fmt, 0));
    ASSERT_EQ(PQresultStatus(ins.get()), PGRES_COMMAND_OK) << PQerrorMessage(c.get());
  }
  Result sel(PQexec(c.get(), "SELECT pos::text FROM t ORDER BY k, pos"));
  ASSERT_EQ(PQresultStatus(sel.get()), PGRES_TUPLES_OK);
  std::string order;
  for (int i = 0; i < PQntuples(sel.get()); ++i) order += PQgetvalue(sel.get(), i, 0);
  EXPECT_EQ(order, "83625417");
  // A search value compares the same way: five keys lie after "a".
  Result after = Exec(c.get(), "SELECT count(*)::text FROM t WHERE k > $1", {"a"});
  ASSERT_EQ(PQresultStatus(after.get()), PGRES_TUPLES_OK);
  EXPECT_STREQ(PQgetvalue(after.get(), 0, 0), "5");
}

TEST_F(PostgresPremiseTest, DataInParametersNeverRunsAsSql) {
  Conn c = Connect();
  ASSERT_EQ(PQstatus(c.get()), CONNECTION_OK) << PQerrorMessage(c.get());
  Result r(PQexec(c.get(), "CREATE TEMP TABLE files(id bigserial PRIMARY KEY, path text UNIQUE)"));
  ASSERT_EQ(PQresultStatus(r.get()), PGRES_COMMAND_OK);
  const std::string path = "C:\\ORV\\X'); DROP TABLE files; --.BTR";
  Result ins = Exec(c.get(), "INSERT INTO files(path) VALUES ($1)", {path});
  ASSERT_EQ(PQresultStatus(ins.get()), PGRES_COMMAND_OK) << PQerrorMessage(c.get());
  Result sel = Exec(c.get(), "SELECT path FROM files WHERE path = $1", {path});
  ASSERT_EQ(PQntuples(sel.get()), 1);
  EXPECT_EQ(std::string(PQgetvalue(sel.get(), 0, 0), PQgetlength(sel.get(), 0, 0)), path);
}

TEST_F(PostgresPremiseTest, ServerThatGoesAwayIsToldAndComesBack) {
  Conn c = Connect();
  ASSERT_EQ(PQstatus(c.get()), CONNECTION_OK) << PQerrorMessage(c.get());
  cluster_->Stop();
  // The first call after the server went away may still find the
  // connection marked good: it fails with a message of its own, and only
  // later calls see CONNECTION_BAD. A store must judge by the result.
  Result r(PQexec(c.get(), "SELECT 1"));
  EXPECT_NE(PQresultStatus(r.get()), PGRES_TUPLES_OK);
  EXPECT_STRNE(PQerrorMessage(c.get()), "");
  r.reset(PQexec(c.get(), "SELECT 1"));
  EXPECT_NE(PQresultStatus(r.get()), PGRES_TUPLES_OK);
  EXPECT_EQ(PQstatus(c.get()), CONNECTION_BAD);
  ASSERT_TRUE(cluster_->Start()) << cluster_->Why();
  PQreset(c.get());
  ASSERT_EQ(PQstatus(c.get()), CONNECTION_OK) << PQerrorMessage(c.get());
  r.reset(PQexec(c.get(), "SELECT 1"));
  EXPECT_EQ(PQresultStatus(r.get()), PGRES_TUPLES_OK);
}

TEST_F(PostgresPremiseTest, BadConnectionStringsFailWithAMessage) {
  for (const std::string& conninfo :
       {std::string("host=/nonexistent/folder dbname=x"), std::string("not a = valid '"),
        cluster_->Conninfo("no_such_database")}) {
    SCOPED_TRACE(conninfo);
    Conn c(PQconnectdb(conninfo.c_str()));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(PQstatus(c.get()), CONNECTION_BAD);
    EXPECT_STRNE(PQerrorMessage(c.get()), "");
  }
}

// Two test databases on the run's server are apart, and each is gone
// after its test.
TEST(TestDatabaseTest, EachTestHasItsOwnDatabaseDroppedAfterwards) {
  std::string name;
  std::string server;
  {
    testing::TestDatabase a, b;
    if (!a.Available()) GTEST_SKIP() << a.Why();
    ASSERT_TRUE(b.Available()) << b.Why();
    ASSERT_NE(a.Conninfo(), b.Conninfo());
    Conn ca(PQconnectdb(a.Conninfo().c_str()));
    ASSERT_EQ(PQstatus(ca.get()), CONNECTION_OK) << PQerrorMessage(ca.get());
    ASSERT_EQ(PQresultStatus(Exec(ca.get(), "CREATE TABLE t (x int)").get()), PGRES_COMMAND_OK);
    Conn cb(PQconnectdb(b.Conninfo().c_str()));
    Result r = Exec(cb.get(), "SELECT count(*) FROM pg_class WHERE relname = 't'");
    EXPECT_STREQ(PQgetvalue(r.get(), 0, 0), "0");
    name = PQdb(ca.get());
    server = a.ServerConninfo();
  }
  Conn c(PQconnectdb(server.c_str()));
  Result r = Exec(c.get(), "SELECT count(*) FROM pg_database WHERE datname = $1", {name});
  EXPECT_STREQ(PQgetvalue(r.get(), 0, 0), "0");
}

}  // namespace
}  // namespace orv

