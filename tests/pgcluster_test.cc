// The premises a PostgreSQL store of record files stands on, checked on a
// database of the test's own (tests/pgtestdb.h): bytea keys ordered like
// the embedded store's BLOB keys (unsigned bytes, a prefix before its
// extensions, positions breaking ties), values only as bound parameters,
// and a server that goes away and comes back (a server of the test's own).
// Skipped where no server can be had.

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/pgtestdb.h"

namespace orv {
namespace {

using testing::Exec;
using Conn = testing::PgConn;
using Result = testing::PgResult;

// A database of the test's own on the run's server.
class PostgresPremiseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!db_.Available()) GTEST_SKIP() << db_.Why();
  }
  Conn Connect() const { return testing::Connect(db_.Conninfo()); }

  testing::TestDatabase db_;
};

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

// On a server of the test's own, which it stops and starts again.
TEST(PostgresServerTest, ThatGoesAwayIsToldAndComesBack) {
  testing::TestDatabase db(testing::kOwnServer);
  if (!db.Available()) GTEST_SKIP() << db.Why();
  Conn c = testing::Connect(db.Conninfo());
  ASSERT_EQ(PQstatus(c.get()), CONNECTION_OK) << PQerrorMessage(c.get());
  db.StopServer();
  // The first call after the server went away may still find the
  // connection marked good: it fails with a message of its own, and only
  // later calls see CONNECTION_BAD. A store must judge by the result.
  Result r(PQexec(c.get(), "SELECT 1"));
  EXPECT_NE(PQresultStatus(r.get()), PGRES_TUPLES_OK);
  EXPECT_STRNE(PQerrorMessage(c.get()), "");
  r.reset(PQexec(c.get(), "SELECT 1"));
  EXPECT_NE(PQresultStatus(r.get()), PGRES_TUPLES_OK);
  EXPECT_EQ(PQstatus(c.get()), CONNECTION_BAD);
  ASSERT_TRUE(db.StartServer()) << db.Why();
  PQreset(c.get());
  ASSERT_EQ(PQstatus(c.get()), CONNECTION_OK) << PQerrorMessage(c.get());
  r.reset(PQexec(c.get(), "SELECT 1"));
  EXPECT_EQ(PQresultStatus(r.get()), PGRES_TUPLES_OK);
}

TEST_F(PostgresPremiseTest, BadConnectionStringsFailWithAMessage) {
  for (const std::string& conninfo :
       {std::string("host=/nonexistent/folder dbname=x"), std::string("not a = valid '"),
        db_.ConninfoOf("no_such_database")}) {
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
