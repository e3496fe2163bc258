// What only the PostgreSQL store has: a database that someone else
// arranged, connection strings that lead nowhere, paths that look like
// SQL, database users with fewer rights, a server that goes away and
// comes back or ends a connection, stations on two connections writing
// one file, and a file with every key column in use. The record manager's and the client
// file's own suites run on this store as well; these cases are beside
// them. Each skips itself where no PostgreSQL server can be had.

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "client/clientfile.h"
#include "client/clientrecord.h"
#include "platform/clock.h"
#include "store/recordmanager.h"
#include "tests/pgtestdb.h"
#include "tests/test_support.h"

namespace orv {
namespace {

constexpr uint16_t kLength = 24;

// Name (10 bytes, duplicates, changeable) and id (5 bytes, unique,
// changeable).
FileSpec Spec() {
  FileSpec s;
  s.record_length = kLength;
  s.page_size = 512;
  const uint16_t dm = rm::kDuplicates | rm::kModifiable;
  s.keys.push_back({{{1, 10, dm}}});
  s.keys.push_back({{{11, 5, rm::kModifiable}}});
  for (int c = 0; c < 256; ++c) s.collating[c] = static_cast<uint8_t>(c);
  return s;
}

std::string Rec(const std::string& name, const std::string& id) {
  std::string r = name;
  r.resize(10, ' ');
  r += id;
  r.resize(15, ' ');
  r.resize(kLength, '.');
  return r;
}

std::string IdOf(const std::string& rec) {
  std::string id = rec.substr(10, 5);
  while (!id.empty() && id.back() == ' ') id.pop_back();
  return id;
}

// A record manager on one database, with the calls the cases make.
class Station {
 public:
  explicit Station(const std::string& conninfo, int busy_timeout_ms = 10000)
      : rm_(Options(conninfo, busy_timeout_ms)) {}

  int Create(const std::string& path) {
    std::string def = Spec().ToCreateBuffer();
    uint16_t len = static_cast<uint16_t>(def.size());
    std::string key = path + '\0';
    return rm_.Call(rm::kCreate, block_, def, len, key, 0);
  }
  int Open(const std::string& path) {
    std::string data, key = path + '\0';
    uint16_t len = 0;
    return rm_.Call(rm::kOpen, block_, data, len, key, rm::kOpenNormal);
  }
  int Close() { return Do(rm::kClose); }
  int Insert(const std::string& name, const std::string& id) {
    record_ = Rec(name, id);
    return Do(rm::kInsert, 0);
  }
  // Gives the current record id `id`.
  int ChangeId(const std::string& id) {
    record_ = Rec(record_.substr(0, 10), id);
    return Do(rm::kUpdate, 1);
  }
  int Get(int op, int key = 0) { return Do(op, key); }
  int Transaction(int op) {
    PositionBlock none;
    std::string data, key;
    uint16_t len = 0;
    return rm_.Call(op, none, data, len, key, 0);
  }
  // The record count from Stat, or -1.
  int64_t Count() {
    std::string data(512, '\0');
    uint16_t len = 512;
    std::string key(64, ' ');
    if (rm_.Call(rm::kStat, block_, data, len, key, 0) != rm::kOk) return -1;
    int64_t n = 0;
    for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<uint8_t>(data[6 + i]);
    return n;
  }
  // The ids in the order of key 1, or the failing status in brackets.
  std::string Ids() {
    std::string out;
    int st = Get(rm::kGetFirst, 1);
    while (st == rm::kOk) {
      out += IdOf(record_) + ",";
      st = Get(rm::kGetNext, 1);
    }
    rm_.EndReadSnapshot();
    return st == rm::kEndOfFile ? out : out + "[" + std::to_string(st) + "]";
  }
  // The position of every record, along key 0.
  std::vector<int64_t> Positions() {
    std::vector<int64_t> out;
    int st = Get(rm::kGetFirst);
    while (st == rm::kOk) {
      std::string pos(4, '\0'), key(64, ' ');
      uint16_t len = 4;
      if (rm_.Call(rm::kGetPosition, block_, pos, len, key, 0) != rm::kOk) break;
      int64_t p = 0;
      for (int i = 3; i >= 0; --i) p = (p << 8) | static_cast<uint8_t>(pos[i]);
      out.push_back(p);
      st = Get(rm::kGetNext);
    }
    rm_.EndReadSnapshot();
    return out;
  }
  std::string Message() const { return rm_.StoreMessage(); }
  RecordManager& rm() { return rm_; }

 private:
  static RecordManager::Options Options(const std::string& conninfo, int busy_timeout_ms) {
    RecordManager::Options o;
    o.database = conninfo;
    o.busy_timeout_ms = busy_timeout_ms;
    return o;
  }
  int Do(int op, int key_number = 0) {
    std::string key(64, ' ');
    if (op == rm::kInsert || op == rm::kUpdate) {
      std::string data = record_;
      uint16_t len = kLength;
      return rm_.Call(op, block_, data, len, key, key_number);
    }
    std::string data(kLength, ' ');
    uint16_t len = kLength;
    const int st = rm_.Call(op, block_, data, len, key, key_number);
    if (st == rm::kOk && op != rm::kClose) record_ = data.substr(0, kLength);
    return st;
  }

  RecordManager rm_;
  PositionBlock block_;
  std::string record_;
};

using testing::Sql;
using testing::Value;

TEST(PgStore, TableSetMadeBySomethingElseIsRefusedAtOpen) {
  const struct {
    const char* what;
    const char* sql;
    bool schema_foreign = true;  // else only the file's row is
  } kCases[] = {
      {"a trigger",
       "CREATE FUNCTION public.touch() RETURNS trigger LANGUAGE plpgsql AS"
       " $$BEGIN RETURN NEW; END$$;"
       " CREATE TRIGGER touch BEFORE INSERT ON orvantis.records"
       " FOR EACH ROW EXECUTE FUNCTION public.touch()"},
      {"a missing index", "DROP INDEX orvantis.records_u1"},
      {"an index of another shape",
       "DROP INDEX orvantis.records_k0; CREATE INDEX records_k0 ON orvantis.records (file, k0)"},
      {"a rule", "CREATE RULE tell AS ON INSERT TO orvantis.records DO ALSO NOTIFY orv"},
      {"row security", "ALTER TABLE orvantis.records ENABLE ROW LEVEL SECURITY"},
      {"a policy", "CREATE POLICY p ON orvantis.files USING (true)"},
      {"an extra column", "ALTER TABLE orvantis.records ADD COLUMN extra integer"},
      {"a column default", "ALTER TABLE orvantis.records ALTER COLUMN ver SET DEFAULT 7"},
      {"a table of another shape",
       "DROP TABLE orvantis.records; CREATE TABLE orvantis.records (file bigint, pos bigint)"},
      {"a view in the table's place",
       "ALTER TABLE orvantis.records RENAME TO kept;"
       " CREATE VIEW orvantis.records AS SELECT * FROM orvantis.kept"},
      {"a table inheriting from ours", "CREATE TABLE public.more () INHERITS (orvantis.records)"},
      {"another table beside ours", "CREATE TABLE orvantis.extra (x integer)"},
      {"a function in the schema",
       "CREATE FUNCTION orvantis.f() RETURNS integer LANGUAGE sql AS 'SELECT 1'"},
      {"a definition that is none", "UPDATE orvantis.files SET definition = '\\x0102'", false},
  };
  TempDir dir;
  const std::string path = dir.Path("CLIENTS.BTR");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    testing::TestDatabase db;
    if (!db.Available()) GTEST_SKIP() << db.Why();
    {
      Station s(db.Conninfo());
      ASSERT_EQ(s.Create(path), rm::kOk);
      ASSERT_EQ(s.Open(path), rm::kOk);
      ASSERT_EQ(s.Insert("ANNA", "1"), rm::kOk);
    }
    ASSERT_EQ(Sql(db.Conninfo(), c.sql), "");
    Station s(db.Conninfo());
    EXPECT_EQ(s.Open(path), rm::kNotRecordFile);
    if (c.schema_foreign) {
      EXPECT_EQ(s.Message(), "the tables of schema orvantis are not the record manager's own");
      EXPECT_NE(s.Create(dir.Path("OTHER.BTR")), rm::kOk) << "nothing is made beside it";
    }
  }
}

TEST(PgStore, ConnectionsThatLeadNowhereGiveAStatusAndTheServersWords) {
  testing::TestDatabase db;
  if (!db.Available()) GTEST_SKIP() << db.Why();
  const std::string kSecret = "s3cr3t-never-shown";
  const struct {
    const char* what;
    std::string conninfo;
  } kCases[] = {
      {"no server at that socket", "host=/nonexistent/folder dbname=orv password=" + kSecret},
      {"not a connection string", "not a = valid ' password=" + kSecret},
      {"a missing database", db.Conninfo() + " dbname=orv_no_such_database password=" + kSecret},
      {"an unknown user", db.Conninfo() + " user=orv_nobody password=" + kSecret},
  };
  TempDir dir;
  const std::string path = dir.Path("CLIENTS.BTR");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Station s(c.conninfo);
    EXPECT_EQ(s.Open(path), rm::kIoError);
    EXPECT_NE(s.Message(), "");
    EXPECT_EQ(s.Message().find(kSecret), std::string::npos) << s.Message();
    EXPECT_NE(s.Create(path), rm::kOk);
    EXPECT_NE(s.rm().Remove(path), rm::kOk);
    EXPECT_NE(s.rm().Rename(path, path + ".OLD"), rm::kOk);
    EXPECT_EQ(s.Get(rm::kGetFirst), rm::kNotOpen);
  }
  // Where the database is fine but holds no file of that name: not found.
  Station s(db.Conninfo());
  EXPECT_EQ(s.Open(path), rm::kFileNotFound) << "before any file was made";
  ASSERT_EQ(s.Create(dir.Path("OTHER.BTR")), rm::kOk);
  EXPECT_EQ(s.Open(path), rm::kFileNotFound);
}

TEST(PgStore, PathFullOfQuotesAndSqlIsStoredAndFoundAsItIs) {
  testing::TestDatabase db;
  if (!db.Available()) GTEST_SKIP() << db.Why();
  const std::string path =
      std::string("/data/O'Brien\"s; DROP TABLE orvantis.files; --/$1 \\x00 %s\xff\x01.BTR");
  const std::string renamed = "C:\\ORV\\'); DELETE FROM orvantis.records; --.OLD";
  {
    Station s(db.Conninfo());
    ASSERT_EQ(s.Create(path), rm::kOk);
    ASSERT_EQ(s.Open(path), rm::kOk);
    ASSERT_EQ(s.Insert("ANNA", "1"), rm::kOk);
    ASSERT_EQ(s.Insert("BERT", "2"), rm::kOk);
    EXPECT_EQ(s.Open(path.substr(0, path.size() - 1)), rm::kFileNotFound) << "only the whole path";
  }
  EXPECT_EQ(Value(db.Conninfo(), "SELECT count(*) FROM orvantis.files"), "1");
  EXPECT_EQ(Value(db.Conninfo(), "SELECT encode(path, 'hex') FROM orvantis.files"), [&] {
    static const char* kHex = "0123456789abcdef";
    std::string h;
    for (unsigned char ch : path) {
      h += kHex[ch >> 4];
      h += kHex[ch & 15];
    }
    return h;
  }());
  Station s(db.Conninfo());
  ASSERT_EQ(s.rm().Rename(path, renamed), rm::kOk);
  EXPECT_EQ(s.Open(path), rm::kFileNotFound);
  ASSERT_EQ(s.Open(renamed), rm::kOk);
  EXPECT_EQ(s.Ids(), "1,2,");
  EXPECT_EQ(s.Count(), 2);
  ASSERT_EQ(s.Close(), rm::kOk);
  EXPECT_EQ(s.rm().Remove(renamed), rm::kOk);
  EXPECT_EQ(Value(db.Conninfo(), "SELECT count(*) FROM orvantis.records"), "0");
}

// Stations whose database user may not do everything: one that may only
// read opens the file read-only (writes give status 46); one that may
// read and write the tables but make nothing uses what the database's
// owner made; one given only a schema made empty for it makes the tables
// in it.
TEST(PgStore, StationsWithFewerRightsUseWhatTheyMay) {
  testing::TestDatabase db;
  if (!db.Available()) GTEST_SKIP() << db.Why();
  const std::string tag = std::to_string(getpid());
  const std::string reader = "orv_reader_" + tag, clerk = "orv_clerk_" + tag;
  // The roles belong to the whole server; gone again however the case ends.
  struct Roles {
    std::string db, server;
    std::vector<std::string> names;
    ~Roles() {
      for (const auto& n : names) {
        Sql(db, "DROP OWNED BY " + n);
        Sql(server, "DROP ROLE IF EXISTS " + n);
      }
    }
  } roles{db.Conninfo(), db.ServerConninfo(), {reader, clerk}};
  for (const auto& n : roles.names)
    ASSERT_EQ(Sql(db.ServerConninfo(), "CREATE ROLE " + n + " LOGIN"), "");
  TempDir dir;
  const std::string path = dir.Path("CLIENTS.BTR");
  {
    Station owner(db.Conninfo());
    ASSERT_EQ(owner.Create(path), rm::kOk);
    ASSERT_EQ(owner.Open(path), rm::kOk);
    ASSERT_EQ(owner.Insert("ANNA", "1"), rm::kOk);
  }
  ASSERT_EQ(Sql(db.Conninfo(),
                "REVOKE CREATE ON SCHEMA public FROM PUBLIC;"
                " GRANT USAGE ON SCHEMA orvantis TO " +
                    reader + ", " + clerk + "; GRANT SELECT ON ALL TABLES IN SCHEMA orvantis TO " +
                    reader +
                    "; GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA"
                    " orvantis TO " +
                    clerk),
            "");

  Station r(db.Conninfo() + " user=" + reader);
  ASSERT_EQ(r.Open(path), rm::kOk);
  EXPECT_EQ(r.Ids(), "1,");
  EXPECT_EQ(r.Insert("BERT", "2"), rm::kAccessDenied);
  EXPECT_EQ(r.Count(), 1);

  Station c(db.Conninfo() + " user=" + clerk);
  ASSERT_EQ(c.Create(dir.Path("DAILY.LOG")), rm::kOk) << c.Message();
  ASSERT_EQ(c.Open(dir.Path("DAILY.LOG")), rm::kOk);
  EXPECT_EQ(c.Insert("CALL", "1"), rm::kOk);
  ASSERT_EQ(c.Open(path), rm::kOk);
  EXPECT_EQ(c.Insert("BERT", "2"), rm::kOk);
  EXPECT_EQ(c.Ids(), "1,2,");

  // A fresh database whose owner made the schema empty for the clerk.
  testing::TestDatabase fresh;
  ASSERT_TRUE(fresh.Available()) << fresh.Why();
  roles.db = fresh.Conninfo();  // the grants to drop are in this one now
  Sql(db.Conninfo(), "DROP OWNED BY " + clerk + "; DROP OWNED BY " + reader);
  ASSERT_EQ(Sql(fresh.Conninfo(),
                "REVOKE CREATE ON SCHEMA public FROM PUBLIC;"
                " CREATE SCHEMA orvantis AUTHORIZATION " +
                    clerk),
            "");
  Station maker(fresh.Conninfo() + " user=" + clerk);
  ASSERT_EQ(maker.Create(path), rm::kOk) << maker.Message();
  ASSERT_EQ(maker.Open(path), rm::kOk);
  EXPECT_EQ(maker.Insert("ANNA", "1"), rm::kOk);
  EXPECT_EQ(maker.Count(), 1);
}

// A station writing while another holds its transaction on the same file
// waits at most its busy timeout and gets status 85, with nothing of its
// write stored; once the other has committed the same write goes in.
TEST(PgStore, WriterMeetingAnotherStationsTransactionGetsFileInUse) {
  testing::TestDatabase db;
  if (!db.Available()) GTEST_SKIP() << db.Why();
  TempDir dir;
  const std::string path = dir.Path("CLIENTS.BTR");
  Station holder(db.Conninfo());
  Station other(db.Conninfo(), 200);
  ASSERT_EQ(holder.Create(path), rm::kOk);
  ASSERT_EQ(holder.Open(path), rm::kOk);
  ASSERT_EQ(other.Open(path), rm::kOk);
  ASSERT_EQ(holder.Insert("ANNA", "1"), rm::kOk);
  ASSERT_EQ(other.Get(rm::kGetFirst), rm::kOk);
  other.rm().EndReadSnapshot();

  ASSERT_EQ(holder.Transaction(rm::kBeginTransaction), rm::kOk);
  ASSERT_EQ(holder.Insert("BERT", "2"), rm::kOk);
  ASSERT_EQ(holder.Get(rm::kGetFirst), rm::kOk);
  ASSERT_EQ(holder.ChangeId("3"), rm::kOk);
  EXPECT_EQ(other.Insert("CARL", "4"), rm::kFileInUse) << "the file's row is held";
  EXPECT_EQ(other.ChangeId("5"), rm::kFileInUse) << "the record is held";
  EXPECT_EQ(other.Count(), 1);
  ASSERT_EQ(holder.Transaction(rm::kEndTransaction), rm::kOk);

  EXPECT_EQ(other.Insert("CARL", "4"), rm::kOk);
  EXPECT_EQ(other.Ids(), "2,3,4,");
  EXPECT_EQ(other.Count(), 3);
}

// A file with as many keys as a definition may hold: every key column is
// stored, ordered and checked, the last as well as the first.
TEST(PgStore, FileWithTwentyFourKeys) {
  testing::TestDatabase db;
  if (!db.Available()) GTEST_SKIP() << db.Why();
  FileSpec spec;
  spec.record_length = kLength;
  spec.page_size = 512;
  // Key k is byte k + 1; odd keys allow duplicates, even keys do not.
  for (uint16_t k = 0; k < 24; ++k) {
    const uint16_t flags = rm::kModifiable | (k % 2 ? rm::kDuplicates : 0);
    spec.keys.push_back({{{static_cast<uint16_t>(k + 1), 1, flags}}});
  }
  for (int c = 0; c < 256; ++c) spec.collating[c] = static_cast<uint8_t>(c);
  TempDir dir;
  const std::string path = dir.Path("WIDE.BTR");
  RecordManager::Options options;
  options.database = db.Conninfo();
  RecordManager rm(options);
  PositionBlock b;
  std::string def = spec.ToCreateBuffer(), key = path + '\0';
  uint16_t len = static_cast<uint16_t>(def.size());
  ASSERT_EQ(rm.Call(rm::kCreate, b, def, len, key, 0), rm::kOk);
  ASSERT_EQ(rm.Call(rm::kOpen, b, def, len, key, 0), rm::kOk);
  auto call = [&](int op, std::string data, int k, std::string search = std::string(1, ' ')) {
    data.resize(kLength, ' ');
    uint16_t n = kLength;
    search.resize(32, ' ');
    const int st = rm.Call(op, b, data, n, search, k);
    return st == rm::kOk ? data : "[" + std::to_string(st) + "]";
  };
  // Record i holds byte 'a' + i at every key position but the last,
  // which runs the other way.
  for (int i = 0; i < 3; ++i) {
    std::string r(23, static_cast<char>('a' + i));
    r += static_cast<char>('z' - i);
    ASSERT_EQ(call(rm::kInsert, r, 0).substr(0, 24), r);
  }
  EXPECT_EQ(call(rm::kGetFirst, "", 23)[0], 'c') << "key 23 orders by its own byte";
  EXPECT_EQ(call(rm::kGetEqual, "", 22, "b")[0], 'b');
  std::string clash(24, 'q');
  clash[22] = 'a';  // key 22 has no duplicates
  EXPECT_EQ(call(rm::kInsert, clash, 0), "[5]");
  clash[22] = 'q';
  clash[23] = 'z';  // key 23 allows them
  EXPECT_EQ(call(rm::kInsert, clash, 0).substr(0, 24), clash);
  EXPECT_EQ(call(rm::kGetLast, "", 23).substr(0, 24), clash) << "after the older 'z' record";
  clash[0] = 'r';  // all else taken by the record just stored
  EXPECT_EQ(call(rm::kInsert, clash, 0), "[5]");
  // The last key changed by an update, and found by its new value.
  ASSERT_EQ(call(rm::kGetEqual, "", 0, "b")[0], 'b');
  std::string changed(23, 'b');
  changed += 'm';
  EXPECT_EQ(call(rm::kUpdate, changed, 0).substr(0, 24), changed);
  EXPECT_EQ(call(rm::kGetEqual, "", 23, "m").substr(0, 24), changed);
  EXPECT_EQ(call(rm::kGetEqual, "", 23, "y"), "[4]");
}

// Inside a transaction a write the server refuses for a duplicate key is
// undone alone: the writes before and after it are committed together;
// outside one it changes nothing.
TEST(PgStore, DuplicateKeyInsideATransactionUndoesOnlyItself) {
  testing::TestDatabase db;
  if (!db.Available()) GTEST_SKIP() << db.Why();
  TempDir dir;
  const std::string path = dir.Path("CLIENTS.BTR");
  Station s(db.Conninfo());
  ASSERT_EQ(s.Create(path), rm::kOk);
  ASSERT_EQ(s.Open(path), rm::kOk);
  ASSERT_EQ(s.Insert("ANNA", "1"), rm::kOk);
  ASSERT_EQ(s.Transaction(rm::kBeginTransaction), rm::kOk);
  ASSERT_EQ(s.Insert("BERT", "2"), rm::kOk);
  EXPECT_EQ(s.Insert("CARL", "1"), rm::kDuplicateKey);
  EXPECT_EQ(s.ChangeId("1"), rm::kDuplicateKey) << "BERT may not take ANNA's id";
  EXPECT_EQ(s.ChangeId("3"), rm::kOk);
  ASSERT_EQ(s.Insert("DORA", "4"), rm::kOk);
  ASSERT_EQ(s.Transaction(rm::kEndTransaction), rm::kOk);
  EXPECT_EQ(s.Ids(), "1,3,4,");
  EXPECT_EQ(s.Count(), 3);
  // An insert of its own commits with its counters in one round trip: a
  // duplicate changes neither the records nor the kept count, and the
  // next insert gets a new position.
  EXPECT_EQ(s.Insert("EMIL", "4"), rm::kDuplicateKey);
  EXPECT_EQ(s.Count(), 3);
  ASSERT_EQ(s.Insert("FRED", "5"), rm::kOk);
  EXPECT_EQ(s.Ids(), "1,3,4,5,");
  EXPECT_EQ(Value(db.Conninfo(), "SELECT count FROM orvantis.files"), "4");
  std::vector<int64_t> positions = s.Positions();
  std::sort(positions.begin(), positions.end());
  EXPECT_EQ(std::adjacent_find(positions.begin(), positions.end()), positions.end());
}

// The server stops at once while a station works and starts again: every
// call meanwhile gives status 2, a write that failed is not stored (not
// even half of a transaction), and the station goes on once it is back.
TEST(PgStore, ServerThatGoesAwayAndComesBack) {
  testing::TestDatabase db(testing::kOwnServer);
  if (!db.Available()) GTEST_SKIP() << db.Why();
  const std::string conninfo = db.Conninfo();
  TempDir dir;
  const std::string path = dir.Path("CLIENTS.BTR");
  const std::string log = dir.Path("DAILY.LOG");
  Station s(conninfo, 2000);
  Station day(conninfo, 2000);
  ASSERT_EQ(s.Create(path), rm::kOk);
  ASSERT_EQ(day.Create(log), rm::kOk);
  ASSERT_EQ(s.Open(path), rm::kOk);
  ASSERT_EQ(s.Insert("ANNA", "1"), rm::kOk);
  ASSERT_EQ(s.Insert("BERT", "2"), rm::kOk);
  ASSERT_EQ(s.Get(rm::kGetFirst), rm::kOk) << "a read snapshot is open when the server goes";

  // A write transaction half done when the server goes.
  ASSERT_EQ(s.Transaction(rm::kBeginTransaction), rm::kOk);
  ASSERT_EQ(s.Insert("CARL", "3"), rm::kOk);
  db.StopServer();
  EXPECT_EQ(s.Insert("DORA", "4"), rm::kIoError);
  EXPECT_EQ(s.Insert("EMIL", "5"), rm::kIoError) << "still gone";
  EXPECT_EQ(s.Transaction(rm::kEndTransaction), rm::kIoError) << "never reported as done";
  EXPECT_NE(s.Message(), "");
  // A write of its own and reads while it is away.
  EXPECT_EQ(s.Insert("FRED", "6"), rm::kIoError);
  EXPECT_EQ(s.Get(rm::kGetFirst, 1), rm::kIoError);
  EXPECT_EQ(s.Count(), -1);
  EXPECT_EQ(day.Open(log), rm::kIoError);
  EXPECT_EQ(Station(conninfo).Create(dir.Path("NEW.BTR")), rm::kIoError);

  ASSERT_TRUE(db.StartServer()) << db.Why();
  EXPECT_EQ(s.Ids(), "1,2,") << "nothing of the failed writes is stored";
  EXPECT_EQ(s.Count(), 2);
  EXPECT_EQ(s.Insert("GINA", "7"), rm::kOk);
  EXPECT_EQ(s.Ids(), "1,2,7,");
  EXPECT_EQ(s.Count(), 3);
  // A kept connection that went with the server is made again at Open.
  ASSERT_EQ(s.Close(), rm::kOk);
  db.StopServer();
  ASSERT_TRUE(db.StartServer()) << db.Why();
  ASSERT_EQ(s.Open(path), rm::kOk);
  EXPECT_EQ(s.Ids(), "1,2,7,");
  ASSERT_EQ(day.Open(log), rm::kOk);
  EXPECT_EQ(day.Insert("CALL", "1"), rm::kOk);
  EXPECT_EQ(day.Count(), 1);
}

// What the client file shows on the message line, with its tones and key
// waits.
class MessageLine : public ClientFileUi {
 public:
  void ClearMessageLine() override { line.clear(); }
  void ShowMessage(std::string_view text) override {
    line += text;
    shown += "[" + line + "]";
  }
  Key WaitKey() override {
    ++waits;
    return Key::Char(' ');
  }
  void ErrorTone() override { ++tones; }
  void ClearScreenWith(std::string_view text) override { screen = text; }
  std::string line, shown, screen;
  int waits = 0, tones = 0;
};

// The server ends a station's connection while the station waits for a
// key (an administrator's command, a restart between two calls): the next
// read and the next write find out as they begin, connect again and work,
// with no status shown.
TEST(PgStore, ConnectionEndedBetweenCallsIsMadeAgainUnseen) {
  testing::TestDatabase db;
  if (!db.Available()) GTEST_SKIP() << db.Why();
  TempDir dir;
  const std::string path = dir.Path("CLIENTS.BTR");
  Station s(db.Conninfo());
  ASSERT_EQ(s.Create(path), rm::kOk);
  ASSERT_EQ(s.Open(path), rm::kOk);
  ASSERT_EQ(s.Insert("ANNA", "1"), rm::kOk);
  auto end_connections = [&] {
    ASSERT_EQ(Value(db.Conninfo(),
                    "SELECT count(*) FILTER (WHERE pg_terminate_backend(pid, 5000))"
                    " FROM pg_stat_activity WHERE datname = current_database()"
                    " AND application_name = 'orvantis'"),
              "1");
  };
  end_connections();
  EXPECT_EQ(s.Ids(), "1,");
  end_connections();
  EXPECT_EQ(s.Insert("BERT", "2"), rm::kOk);
  EXPECT_EQ(s.Ids(), "1,2,");
  EXPECT_EQ(s.Count(), 2);
}

// A station editing a client when the server goes away: the save shows
// the client file's message for status 2 on a server, what was typed stays in the edit
// copy, and saving again once the server is back stores it.
TEST(PgStore, ClientFileTellsOfTheServerGoneAndKeepsWhatWasTyped) {
  testing::TestDatabase db(testing::kOwnServer);
  if (!db.Available()) GTEST_SKIP() << db.Why();
  RecordManager::Options options;
  options.database = db.Conninfo();
  options.busy_timeout_ms = 2000;
  TempDir dir;
  ClientFileSettings settings;
  settings.path = dir.Path("CLIENTS.BTR");
  {
    RecordManager rm(options);
    PositionBlock b;
    std::string def = ClientFileSpec().ToCreateBuffer();
    uint16_t len = static_cast<uint16_t>(def.size());
    std::string key = settings.path + '\0';
    ASSERT_EQ(rm.Call(rm::kCreate, b, def, len, key, 0), rm::kOk);
  }
  RecordManager rm(options);
  MessageLine ui;
  auto clock = MakeFixedClock(DateTime{2026, 12, 22, 10, 5, 0});
  ClientFile f(rm, ui, *clock, settings);
  ASSERT_EQ(f.Open(), rm::kOk);
  f.NewClient();
  f.edit()[field::kName] = "Anna Arden";
  ASSERT_EQ(f.SaveNew(), rm::kOk);
  ASSERT_EQ(f.First(), rm::kOk);
  f.LoadEditCopy();
  f.edit()[field::kName] = "Anna Typed";
  f.edit()[field::kPhone1] = "555-0101";

  db.StopServer();
  EXPECT_EQ(f.SaveEdited(), rm::kIoError);
  EXPECT_EQ(ui.shown,
            "[Database Server Problem ][Database Server Problem Press <anykey> to continue ]");
  EXPECT_EQ(ui.tones, 1);
  EXPECT_EQ(ui.waits, 1);
  EXPECT_EQ(f.edit()[field::kName], "Anna Typed") << "what was typed is still there";
  EXPECT_EQ(f.edit()[field::kPhone1], "555-0101");

  ASSERT_TRUE(db.StartServer()) << db.Why();
  ui.shown.clear();
  ASSERT_EQ(f.SaveEdited(), rm::kOk);
  EXPECT_EQ(ui.shown, "");
  ASSERT_EQ(f.First(), rm::kOk);
  EXPECT_EQ(TrimRight(GetField(f.record(), field::kName)), "Anna Typed");
  EXPECT_EQ(TrimRight(GetField(f.record(), field::kPhone1)), "555-0101");
  EXPECT_EQ(f.CountClients(), rm::kOk);
  EXPECT_EQ(f.client_count(), 1);
}

// Two processes, each a station with its own connections. Their first
// Creates meet in an empty database, then both insert into one file, in
// transactions and one by one: every record has a position of its own and
// the count is exact.
TEST(PgStore, TwoStationsInsertingIntoOneFile) {
  testing::TestDatabase db;
  if (!db.Available()) GTEST_SKIP() << db.Why();
  TempDir dir;
  auto run_two = [&](const std::function<bool(int)>& body) {
    pid_t kids[2];
    for (int i = 0; i < 2; ++i) {
      kids[i] = fork();
      ASSERT_GE(kids[i], 0);
      if (kids[i] == 0) _exit(body(i) ? 0 : 1);
    }
    for (pid_t k : kids) {
      int status = 0;
      ASSERT_EQ(waitpid(k, &status, 0), k);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
  };
  run_two([&](int i) {
    Station s(db.Conninfo());
    return s.Create(dir.Path("OWN" + std::to_string(i) + ".BTR")) == rm::kOk;
  });
  const std::string path = dir.Path("SHARED.BTR");
  {
    Station s(db.Conninfo());
    ASSERT_EQ(s.Create(path), rm::kOk);
  }
  constexpr int kEach = 150;
  run_two([&](int i) {
    Station s(db.Conninfo());
    if (s.Open(path) != rm::kOk) return false;
    // Station 0 writes in batches of ten, station 1 one record at a time.
    for (int n = 0; n < kEach; ++n) {
      const bool batched = i == 0;
      if (batched && n % 10 == 0 && s.Transaction(rm::kBeginTransaction) != rm::kOk) return false;
      if (s.Insert("P" + std::to_string(i), std::to_string(i * 1000 + n)) != rm::kOk) return false;
      if (batched && n % 10 == 9 && s.Transaction(rm::kEndTransaction) != rm::kOk) return false;
    }
    return true;
  });
  Station s(db.Conninfo());
  ASSERT_EQ(s.Open(path), rm::kOk);
  EXPECT_EQ(s.Count(), 2 * kEach);
  const std::vector<int64_t> positions = s.Positions();
  EXPECT_EQ(positions.size(), static_cast<size_t>(2 * kEach));
  EXPECT_EQ(std::set<int64_t>(positions.begin(), positions.end()).size(), positions.size());
  for (const std::string own : {"OWN0.BTR", "OWN1.BTR"}) {
    Station o(db.Conninfo());
    EXPECT_EQ(o.Open(dir.Path(own)), rm::kOk) << own;
  }
}

}  // namespace
}  // namespace orv
