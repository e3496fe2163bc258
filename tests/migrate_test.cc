// orvautil with the record files on a database server: a refused DATABASE
// setting, and migrate between local files and a server.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "calling/callingsettings.h"
#include "client/callarchive.h"
#include "client/clienthistory.h"
#include "client/clientrecord.h"
#include "exchange/demodata.h"
#include "platform/files.h"
#include "store/batchwriter.h"
#include "store/recordfile.h"
#include "store/recordmanager.h"
#include "tests/orvautil_fixture.h"
#include "tests/pgtestdb.h"
#include "tests/recordwalk.h"

namespace orv {
namespace {

// Runs the tests with the device settings of a file in the scratch folder,
// whatever the user running them has in their own configuration folder.
class MigrateTest : public OrvautilRunTest {
 protected:
  void SetUp() override {
    // An empty settings file comes first, so a test starts with no DATABASE line and its record
    // files are local. The variable keeps naming this one path; a test that wants a server
    // rewrites the file behind it, and the programs a test starts inherit the variable.
    Devices({});
    ::setenv("ORVA_DEVICES", dir_.Path("ORVADEV.DAT").c_str(), 1);
  }
  // The path lies in this test's scratch folder, so it must not stay set for later tests in the
  // same process.
  void TearDown() override { ::unsetenv("ORVA_DEVICES"); }
  // `lines` is the whole content of the settings file: a second call replaces the first setting
  // instead of adding to it.
  void Devices(const std::vector<std::string>& lines) {
    ASSERT_TRUE(WriteTextLines(dir_.Path("ORVADEV.DAT"), lines));
  }

  // Every record of `path` along key `k` with its key bytes, in key order;
  // a record manager on `database` (empty: local files in the scratch
  // folder).
  std::vector<std::string> Walk(const std::string& database, const std::string& path, int k) {
    RecordManager::Options options;
    options.database = database;
    std::vector<std::string> out;
    const auto records = testing::ReadAlongKey(options, database.empty() ? dir_.Path(path) : path,
                                               kClientRecordLength, k, rm::kOpenReadOnly);
    for (const auto& r : records.value_or(std::vector<testing::StoredRecord>{})) {
      out.push_back(r.key + "|" + r.data);
    }
    return out;
  }
  // The definition of `path` as Create would take it again.
  std::string Definition(const std::string& database, const std::string& path) {
    RecordManager::Options options;
    options.database = database;
    RecordManager rm(options);
    RecordFile file(rm);
    if (!file.Open(database.empty() ? dir_.Path(path) : path, OpenMode::kReadOnly).ok()) return "";
    return file.Definition()->ToCreateBuffer();
  }
  // Whether the record manager on `database` finds a file at `path`.
  bool Exists(const std::string& database, const std::string& path) {
    RecordManager::Options options;
    options.database = database;
    RecordManager rm(options);
    return RecordFileExists(rm, database.empty() ? dir_.Path(path) : path);
  }
};

TEST_F(MigrateTest, ARefusedDatabaseSettingStopsEveryCommandBeforeAnyFileIsMade) {
  const struct {
    const char* line;
    const char* says;
  } kCases[] = {
      {"DATABASE=host=srv password=secret", "holds a password"},
      {"DATABASE=postgresql://srv/orvantis?pass%77ord=secret", "holds a password"},
      {"DATABASE=host=srv sslpassword=secret", "holds a password"},
      {"DATABASE=C:\\ORVANTIS", "is not a PostgreSQL connection string"},
  };
  for (const auto& c : kCases) {
    Devices({c.line});
    for (const std::string command :
         {"create NEW.BTR", "demo NEW.BTR 3", "stat NEW.BTR", "setup SUB", "migrate --to-server"}) {
      const Outcome r = Util(command);
      EXPECT_NE(r.status, 0) << c.line << ": " << command;
      EXPECT_NE(Err().find("orvautil: DATABASE in ORVADEV.DAT " + std::string(c.says)),
                std::string::npos)
          << c.line << ": " << command << ": " << Err();
      EXPECT_EQ(Err().find("secret"), std::string::npos);
      EXPECT_FALSE(FileExists(dir_.Path("NEW.BTR"))) << command;
      EXPECT_FALSE(FileExists(dir_.Path("SUB/ORVAFILE.DAT"))) << command;
    }
  }
}

// The help and the usage errors need no record files: a refused DATABASE
// setting does not keep them from answering.
TEST_F(MigrateTest, HelpAndUsageErrorsAnswerWhateverTheDatabaseSetting) {
  Devices({"DATABASE=host=srv password=secret"});
  for (const std::string command :
       {"help", "help migrate", "migrate --help", "create --help", "switch --help"}) {
    const Outcome r = Util(command);
    EXPECT_EQ(r.status, 0) << command << ": " << Err();
    EXPECT_NE(r.out.find("usage: orvautil "), std::string::npos) << command;
    EXPECT_EQ(Err(), "") << command;
  }
  const Outcome r = Util("create");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(Err(), "orvautil: create: missing FILE\nusage: orvautil create FILE\n");
}

TEST_F(MigrateTest, AServerThatCannotBeReachedIsReportedWithItsOwnWords) {
  // The PostgreSQL client library takes a host that is an absolute path as a socket directory.
  // This one doesn't exist, so connecting fails at once, and the test needs neither a server nor a
  // network.
  Devices({"DATABASE=host=" + dir_.Path("no-server") + " dbname=orvantis"});
  for (const std::string command : {"stat CLIENTS.BTR", "walk CLIENTS.BTR C"}) {
    const Outcome r = Util(command);
    EXPECT_NE(r.status, 0) << command;
    EXPECT_NE(Err().find("orvautil: cannot open CLIENTS.BTR: status 2: input/output error ("),
              std::string::npos)
        << command << ": " << Err();
    EXPECT_NE(Err().find("no-server"), std::string::npos) << "the server's message: " << Err();
  }
}

TEST_F(MigrateTest, RefusalsLeaveBothSidesAsTheyWere) {
  ASSERT_EQ(Util("demo A.BTR 30").status, 0) << Err();
  ASSERT_EQ(Util("demo B.BTR 5").status, 0) << Err();
  const auto b_before = Walk("", "B.BTR", 0);
  const struct {
    const char* args;
    const char* says;
  } kCases[] = {
      {"migrate A.BTR B.BTR", "B.BTR holds 5 records already; nothing copied"},
      {"migrate A.BTR A.BTR", "A.BTR is both FROM and TO"},
      {"migrate MISSING.BTR C.BTR", "cannot open MISSING.BTR: status 12"},
      {"migrate A.BTR C.BTR --to-database 'host=srv password=x'", "--to-database holds a password"},
      {"migrate A.BTR C.BTR --to-database 'postgresql://srv/o?pass%77ord=x'",
       "--to-database holds a password"},
      {"migrate A.BTR C.BTR --to-database 'postgresql://srv/o?%70assword=x'",
       "--to-database holds a password"},
      {"migrate A.BTR C.BTR --to-database 'host=srv sslpassword=x'",
       "--to-database holds a password"},
      {"migrate C.BTR A.BTR --from-database 'postgresql://srv/o?pass%77ord=x'",
       "--from-database holds a password"},
      {"migrate C.BTR A.BTR --from-database 'postgresql://u:%78@srv/o'",
       "--from-database holds a password"},
      {"migrate A.BTR C.BTR --to-database nonsense", "--to-database is not a PostgreSQL"},
      {"migrate A.BTR C.BTR --to-server", "name no DATABASE for --to-server"},
      {"migrate A.BTR C.BTR --to-server --to-database host=srv", "name one side twice"},
      {"migrate A.BTR", "migrate takes FROM and TO"},
      {"migrate --to-database host=srv", "no data directory here"},
      {"migrate A.BTR C.BTR --batch 0", "--batch takes a number"},
  };
  for (const auto& c : kCases) {
    const Outcome r = Util(c.args);
    EXPECT_NE(r.status, 0) << c.args;
    EXPECT_NE(Err().find(c.says), std::string::npos) << c.args << ": " << Err();
    EXPECT_FALSE(FileExists(dir_.Path("C.BTR"))) << c.args;
    EXPECT_FALSE(FileExists(dir_.Path("B.BTR.MIGRATING"))) << c.args;
  }
  EXPECT_EQ(Walk("", "B.BTR", 0), b_before);
  EXPECT_EQ(Walk("", "A.BTR", 0).size(), 30u);
}

TEST_F(MigrateTest, LocalToServerAndBackKeepsEveryRecordKeyOrderAndTheDefinition) {
  testing::TestDatabase db;
  if (!db.Available()) GTEST_SKIP() << db.Why();
  ASSERT_EQ(Util("demo A.BTR 150").status, 0) << Err();
  // Duplicates of the name key in an order that is not the name order of
  // anything else: the copy keeps them in insertion order.
  std::vector<std::string> accounts;
  // The walk prints one record per line along key A; the first 20 columns, trimmed, serve below as
  // the account number that `set` takes.
  std::istringstream walk(Util("walk A.BTR A").out);
  for (std::string line; std::getline(walk, line);)
    accounts.push_back(TrimRight(line.substr(0, 20)));
  ASSERT_EQ(accounts.size(), 150u);
  // Positions 100, 5 and 60 are neither rising nor falling, so a copy that sorted the three equal
  // names by account number would show a different order.
  for (const size_t i : {100u, 5u, 60u}) {
    ASSERT_EQ(Util("set A.BTR '" + accounts[i] + "' '1=SAME;NAME'").status, 0) << Err();
  }
  // The quotes keep a connection string with spaces in it as one argument.
  const std::string conn = "'" + db.Conninfo() + "'";
  // Neither batch size divides 150: 40 leaves a last batch of 30, and 7 leaves 3 after 21 full
  // ones, so both directions must also write a partial batch.
  Outcome r = Util("migrate A.BTR CLIENTS.BTR --to-database " + conn + " --batch 40");
  ASSERT_EQ(r.status, 0) << Err();
  EXPECT_EQ(r.out, "150 records of A.BTR copied to CLIENTS.BTR on the database server\n");
  r = Util("migrate CLIENTS.BTR C.BTR --from-database " + conn + " --batch 7");
  ASSERT_EQ(r.status, 0) << Err();
  EXPECT_FALSE(Exists(db.Conninfo(), "CLIENTS.BTR.MIGRATING"));
  EXPECT_FALSE(FileExists(dir_.Path("C.BTR.MIGRATING")));

  EXPECT_EQ(Definition(db.Conninfo(), "CLIENTS.BTR"), Definition("", "A.BTR"));
  EXPECT_EQ(Definition("", "C.BTR"), Definition("", "A.BTR"));
  for (int k = 0; k < 8; ++k) {
    const auto original = Walk("", "A.BTR", k);
    // Guards the comparisons below: without it, walks that all failed would be empty and count as
    // equal.
    ASSERT_EQ(original.size(), 150u) << "key " << k;
    // Compared inside EXPECT_TRUE, so a mismatch reports the key number and not 150 records in
    // full.
    EXPECT_TRUE(Walk(db.Conninfo(), "CLIENTS.BTR", k) == original) << "key " << k;
    EXPECT_TRUE(Walk("", "C.BTR", k) == original) << "key " << k;
  }

  // A second copy onto the server file, now holding records, is refused.
  r = Util("migrate C.BTR CLIENTS.BTR --to-database " + conn);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(Err().find("CLIENTS.BTR on the database server holds 150 records already"),
            std::string::npos)
      << Err();
  EXPECT_EQ(Walk(db.Conninfo(), "CLIENTS.BTR", 0).size(), 150u);
}

TEST_F(MigrateTest, ToServerMovesTheDataDirectoryFilesUnderTheNamesTheStationsOpen) {
  testing::TestDatabase db;
  if (!db.Available()) GTEST_SKIP() << db.Why();
  ASSERT_EQ(Util("setup D --demo 20").status, 0) << Err();
  // A daily log of the control file's initials beside it.
  const auto lines = ReadTextLines(dir_.Path("D/ORVACNTR.DAT"));
  ASSERT_TRUE(lines && lines->size() > 5);
  const std::string client = TrimRight((*lines)[4]) + ".BTR";
  const std::string log = TrimRight((*lines)[2]) + ".LOG";
  // The log has no records, which checks that an empty file is carried over too.
  ASSERT_EQ(Util("demo D/" + log + " 0").status, 0) << Err();

  // Set only after the local files exist: with DATABASE in place, setup would have put the client
  // file on the server.
  Devices({"DATABASE=" + db.Conninfo()});
  Outcome r = Util("stat D/" + client);
  EXPECT_NE(r.status, 0) << "the server has no such file yet";
  // Without FROM and TO, migrate works on the current data directory, so it has to run inside D.
  // The files then get names without the folder, as the later stat expects.
  const std::string cmd = "cd '" + dir_.Path("D") + "' && ORVA_CLOCK='2026-12-22 10:00:00' '" +
                          std::string(ORV_BINARY_DIR) + "/apps/orvautil' migrate --to-server";
  ASSERT_EQ(std::system((cmd + " >" + dir_.Path("OUT") + " 2>" + dir_.Path("ERR")).c_str()), 0)
      << Err();
  EXPECT_NE(File("OUT").find("20 records of " + client + " copied to " + client +
                             " on the database server"),
            std::string::npos)
      << File("OUT");
  EXPECT_NE(File("OUT").find("0 records of " + log + " copied to " + log), std::string::npos)
      << File("OUT");
  // stat reads the server that DATABASE= names, under the station's name.
  r = Util("stat " + client);
  EXPECT_EQ(r.status, 0) << Err();
  EXPECT_NE(r.out.find("Records: 20"), std::string::npos) << r.out;
  EXPECT_EQ(Walk(db.Conninfo(), client, 0), Walk("", "D/" + client, 0));

  // Back into files: the local ones still hold their records.
  ASSERT_NE(std::system((std::string("cd '") + dir_.Path("D") + "' && '" + ORV_BINARY_DIR +
                         "/apps/orvautil' migrate --from-server 2>" + dir_.Path("ERR"))
                            .c_str()),
            0);
  EXPECT_NE(Err().find(client + " holds 20 records already; nothing copied"), std::string::npos)
      << Err();
}

// The change history goes to the server with the client file, so the
// stations there see every client's changes made before; so do the other
// record files beside it: the call archive, the calling records and the
// do-not-call list.
TEST_F(MigrateTest, ToServerTakesTheChangeHistoryAlong) {
  testing::TestDatabase db;
  if (!db.Available()) GTEST_SKIP() << db.Why();
  ASSERT_EQ(Util("setup D --demo 5").status, 0) << Err();
  const auto lines = ReadTextLines(dir_.Path("D/ORVACNTR.DAT"));
  ASSERT_TRUE(lines && lines->size() > 5);
  const std::string client = TrimRight((*lines)[4]) + ".BTR";
  const std::string in_d = "cd '" + dir_.Path("D") + "' && ORVA_CLOCK='2026-12-22 10:00:00' '" +
                           std::string(ORV_BINARY_DIR) + "/apps/orvautil' ";
  const auto run = [&](const std::string& args) {
    return std::system((in_d + args + " >" + dir_.Path("OUT") + " 2>" + dir_.Path("ERR")).c_str());
  };
  ASSERT_EQ(run("set " + client + " D000002 14=Moved"), 0) << Err();
  ASSERT_EQ(run("history " + client + " D000002"), 0) << Err();
  const std::string local = File("OUT");
  ASSERT_NE(local.find("14: "), std::string::npos) << local;
  ASSERT_EQ(run("archive-import " + client), 0) << Err();
  ASSERT_EQ(run("phones " + client), 0) << Err();
  ASSERT_EQ(run("dnc add +12025550143 --reason asked"), 0) << Err();
  ASSERT_EQ(run("dnc list"), 0) << Err();
  const std::string listed = File("OUT");
  ASSERT_NE(listed.find("+12025550143"), std::string::npos) << listed;

  Devices({"DATABASE=" + db.Conninfo()});
  ASSERT_EQ(run("migrate --to-server"), 0) << Err();
  const std::string history = ClientHistoryPath(client);
  EXPECT_NE(File("OUT").find("records of " + history + " copied to " + history), std::string::npos)
      << File("OUT");
  const std::string copied = File("OUT");
  const calling::CallingPaths beside = calling::CallingPaths::Beside(client);
  for (const std::string& path : {CallArchivePath(client), beside.side_file, beside.do_not_call}) {
    EXPECT_NE(copied.find("records of " + path + " copied to " + path), std::string::npos)
        << copied;
  }
  ASSERT_EQ(run("history " + client + " D000002"), 0) << Err();
  EXPECT_EQ(File("OUT"), local);
  ASSERT_EQ(run("dnc list"), 0) << Err();
  EXPECT_EQ(File("OUT"), listed);
}

TEST_F(MigrateTest, SetupOnAServerNamesTheFileAsTheStationsDoAndNeverReplacesIt) {
  testing::TestDatabase db;
  if (!db.Available()) GTEST_SKIP() << db.Why();
  Devices({"DATABASE=" + db.Conninfo()});
  Outcome r = Util("setup D --demo 12");
  ASSERT_EQ(r.status, 0) << Err();
  EXPECT_FALSE(FileExists(dir_.Path("D/CLIENTS.BTR"))) << "no local client file";
  EXPECT_EQ(Walk(db.Conninfo(), "CLIENTS.BTR", 0).size(), 12u)
      << "named as a station working in D opens it";
  // A second data directory for another station finds the office's file.
  r = Util("setup E");
  ASSERT_EQ(r.status, 0) << Err();
  EXPECT_NE(r.out.find("CLIENTS.BTR on the database server is kept"), std::string::npos) << r.out;
  // Plain setup accepts the existing file, but --demo asks for new records and is refused. Even
  // --force, below, leaves the 12 records alone.
  r = Util("setup F --demo 3");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(Err().find("CLIENTS.BTR is on the database server already; not replaced"),
            std::string::npos)
      << Err();
  r = Util("setup D --force");
  EXPECT_EQ(r.status, 0) << Err();
  EXPECT_EQ(Walk(db.Conninfo(), "CLIENTS.BTR", 0).size(), 12u);
}

TEST_F(MigrateTest, AKilledMigrationNeverLeavesTheTargetLookingComplete) {
  ASSERT_EQ(Util("demo A.BTR 3000").status, 0) << Err();
  // With exec the shell is replaced by orvautil, so the process id from fork is the one doing the
  // copy and the kill hits it directly. 3000 records in batches of 20 make 150 batches, which
  // leaves time to interrupt the copy.
  const std::string cmd = "cd '" + dir_.path() + "' && exec '" + std::string(ORV_BINARY_DIR) +
                          "/apps/orvautil' migrate A.BTR B.BTR --batch 20";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Killed as soon as the copy has begun.
  for (int i = 0; i < 5000 && !FileExists(dir_.Path("B.BTR.MIGRATING")); ++i) ::usleep(1000);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Checked only once the child has been waited for, so nothing is still writing.
  EXPECT_FALSE(FileExists(dir_.Path("B.BTR"))) << "only the complete copy takes the name";
  // A second run starts the copy afresh and completes it.
  const Outcome r = Util("migrate A.BTR B.BTR");
  // The half-made copy under the working name must not block this run or add records to it; the
  // walks below have to match exactly.
  ASSERT_EQ(r.status, 0) << Err();
  EXPECT_EQ(Walk("", "B.BTR", 0), Walk("", "A.BTR", 0));
  EXPECT_FALSE(FileExists(dir_.Path("B.BTR.MIGRATING")));
}

// The records of `path` on `database`, or -1 when it cannot be opened.
long long ServerCount(const std::string& database, const std::string& path) {
  RecordManager rm(RecordManager::Options{.database = database});
  RecordFile file(rm);
  long long n = -1;
  if (!file.Open(path, OpenMode::kReadOnly).ok() || !file.Count(&n).ok()) return -1;
  return n;
}

// Runs `cmd` under sh and kills it (SIGKILL: nothing is flushed, closed or
// ended on the server) once `begun` says it has begun and then after
// `after_us` more; false when it ended by itself first.
bool KillWhenBegun(const std::string& cmd, const std::function<bool()>& begun, int after_us) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  for (int i = 0; i < 20000 && !begun(); ++i) {
    if (::waitpid(child, &status, WNOHANG) == child) return false;
    ::usleep(500);
  }
  ::usleep(static_cast<useconds_t>(after_us));
  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  return WIFSIGNALED(status);
}

// The bulk paths onto the server send each batch as one COPY: a run killed
// at a random point of it leaves whole batches on the server, never the
// rows of a batch cut short, and the run made again completes.
TEST_F(MigrateTest, AMigrationToTheServerKilledAnywhereLeavesWholeBatchesAndRunsAgain) {
  testing::TestDatabase db;
  if (!db.Available()) GTEST_SKIP() << db.Why();
  constexpr int kRecords = 6000, kBatch = 500;
  ASSERT_EQ(Util("demo A.BTR " + std::to_string(kRecords)).status, 0) << Err();
  const std::string util = "'" + std::string(ORV_BINARY_DIR) + "/apps/orvautil'";
  const std::string conn = "'" + db.Conninfo() + "'";
  const std::string copy = "CLIENTS.BTR.MIGRATING";
  std::srand(static_cast<unsigned>(::getpid()));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string cmd = "cd '" + dir_.path() + "' && exec " + util +
                            " migrate A.BTR CLIENTS.BTR --to-database " + conn + " --batch " +
                            std::to_string(kBatch) + " >/dev/null 2>&1";
    // Killed at a random moment after its first batch is in.
    const bool killed = KillWhenBegun(
        cmd, [&] { return ServerCount(db.Conninfo(), copy) >= kBatch; }, std::rand() % 20000);
    if (!killed) continue;  // it was faster: nothing to look at
    EXPECT_FALSE(Exists(db.Conninfo(), "CLIENTS.BTR")) << "only a complete copy takes the name";
    const long long kept = ServerCount(db.Conninfo(), copy);
    EXPECT_GE(kept, kBatch);
    EXPECT_EQ(kept % kBatch, 0) << kept << " records";
    // Every record kept is one of the source's, whole.
    const auto source = Walk("", "A.BTR", 0);
    const std::set<std::string> original(source.begin(), source.end());
    const auto held = Walk(db.Conninfo(), copy, 0);
    EXPECT_EQ(static_cast<long long>(held.size()), kept);
    for (const std::string& h : held) ASSERT_TRUE(original.count(h)) << h;
    // A copy left by a killed run is removed before the next.
    RecordManager rm(RecordManager::Options{.database = db.Conninfo()});
    ASSERT_EQ(rm.Remove(copy), rm::kOk);
  }
  Outcome r = Util("migrate A.BTR CLIENTS.BTR --to-database " + conn + " --batch " +
                   std::to_string(kBatch));
  ASSERT_EQ(r.status, 0) << Err();
  for (int k = 0; k < 8; ++k) {
    EXPECT_TRUE(Walk(db.Conninfo(), "CLIENTS.BTR", k) == Walk("", "A.BTR", k)) << "key " << k;
  }
  EXPECT_EQ(ServerCount(db.Conninfo(), "CLIENTS.BTR"), kRecords);
}

TEST_F(MigrateTest, ADemoFileOnTheServerKilledAnywhereHoldsWholeBatches) {
  testing::TestDatabase db;
  if (!db.Available()) GTEST_SKIP() << db.Why();
  // The demo generator's batches are kLoadBatch records.
  constexpr int kRecords = 3 * kLoadBatch, kBatch = kLoadBatch;
  Devices({"DATABASE=" + db.Conninfo()});
  const std::string cmd = "cd '" + dir_.path() + "' && exec '" + std::string(ORV_BINARY_DIR) +
                          "/apps/orvautil' demo DEMO.BTR " + std::to_string(kRecords) +
                          " >/dev/null 2>&1";
  std::srand(static_cast<unsigned>(::getpid()));
  const bool killed = KillWhenBegun(
      cmd, [&] { return ServerCount(db.Conninfo(), "DEMO.BTR") >= kBatch; }, std::rand() % 20000);
  if (!killed) GTEST_SKIP() << "the demo run ended before it could be killed";
  const long long kept = ServerCount(db.Conninfo(), "DEMO.BTR");
  EXPECT_GE(kept, kBatch);
  EXPECT_LT(kept, kRecords);
  EXPECT_EQ(kept % kBatch, 0) << kept << " records";
  // The count kept agrees with the records there, and each is whole.
  const auto held = Walk(db.Conninfo(), "DEMO.BTR", 1);
  EXPECT_EQ(static_cast<long long>(held.size()), kept);
  for (const std::string& r : held) {
    ASSERT_EQ(r.size() - r.find('|') - 1, static_cast<size_t>(kClientRecordLength));
  }
  // The file takes more records after the kill: its next position and
  // count were left sound.
  RecordManager rm(RecordManager::Options{.database = db.Conninfo()});
  RecordFile file(rm);
  ASSERT_TRUE(file.Open("DEMO.BTR").ok());
  std::string rec = DemoClients().Record(kRecords + 1);
  SetField(rec, field::kAccountKey, "AFTER THE KILL");
  EXPECT_TRUE(file.Insert(std::move(rec)).ok());
  long long n = 0;
  ASSERT_TRUE(file.Count(&n).ok());
  EXPECT_EQ(n, kept + 1);
}

// An import into a server file whose name holds a folder this station does
// not have: the change log beside it cannot be written, and the import says
// so and fails instead of ending the program, leaving the file unchanged.
TEST_F(MigrateTest, ImportOntoAServerFileWhoseLogFolderIsMissingFailsWithAMessage) {
  testing::TestDatabase db;
  if (!db.Available()) GTEST_SKIP() << db.Why();
  Devices({"DATABASE=" + db.Conninfo()});
  const std::string file = dir_.Path("NO-SUCH-FOLDER") + "/CLIENTS.BTR";
  ASSERT_EQ(Util("demo " + file + " 3").status, 0) << Err();
  const auto before = Walk(db.Conninfo(), file, 0);
  ASSERT_EQ(before.size(), 3u);
  std::istringstream walk(Util("walk " + file + " A").out);
  std::string account;
  std::getline(walk, account);
  account = TrimRight(account.substr(0, 20));
  Write("IN.CSV", "Company,Account\r\nRenamed Firm," + account + "\r\nNew Firm,NEW1\r\n");
  Write("IN.MAP", "Company = Client Name\nAccount = 12\n");
  const Outcome r = Util("import-csv " + file + " IN.CSV --map IN.MAP --journal J");
  EXPECT_EQ(r.status, 1) << Err();
  EXPECT_NE(
      Err().find("orvautil: cannot append to " + dir_.Path("NO-SUCH-FOLDER") + "/CLIENTS.CHG"),
      std::string::npos)
      << Err();
  EXPECT_EQ(Err().find("terminate"), std::string::npos) << Err();
  EXPECT_TRUE(Walk(db.Conninfo(), file, 0) == before);
}

}  // namespace
}  // namespace orv
