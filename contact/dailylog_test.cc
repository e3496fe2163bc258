// The daily log's rotation to ".OLD": records still in its journal go
// with it, and a rotation that cannot be done leaves the log alone. Stations
// that log their first call of the day at the same moment, or while another
// clears the log, lose no call, on either store.

#include "contact/dailylog.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <set>

#include "client/clientfile.h"
#include "store/recordfile.h"
#include "tests/contact_fixture.h"
#include "tests/recordwalk.h"

namespace orv {
namespace {

class DailyLogTest : public ContactScreenTest {
 protected:
  // The account keys of the calls in a log, in key 0 order; "missing"
  // when it cannot be opened.
  std::string Calls(const std::string& name) {
    return testing::LoggedAccounts(testing::ReadAlongKey({}, dir_.Path(name), kDailyLogLength));
  }

  // A station that logs a call and is killed before it closes the log, so
  // that the call is only in the log's write-ahead journal.
  void LogCallAndDie(const std::string& account) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      RecordManager rm;
      const std::string path = dir_.Path("DS.LOG");
      if (!FileExists(path) && !CreateRecordFile(rm, path, DailyLogSpec()).ok()) _exit(1);
      RecordFile log(rm);
      if (!log.Open(path).ok()) _exit(1);
      std::string client = BlankClientRecord();
      SetField(client, field::kName, "LATE;CALL");
      SetField(client, field::kAccountKey, account);
      _exit(log.Insert(DailyLogRecord(client, "a call")).ok() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_GT(FileSize(dir_.Path("DS.LOG-wal")), 0);
  }
};

TEST_F(DailyLogTest, RotationKeepsACallStillInTheJournal) {
  LogCallAndDie("L1");
  LogCallAndDie("L2");
  Run("", [](ContactContext& ctx) { CreateDailyLog(ctx); });
  EXPECT_EQ(Calls("DS.OLD"), "L1,L2,");
  EXPECT_EQ(Calls("DS.LOG"), "") << "a new empty log";
  EXPECT_FALSE(FileExists(dir_.Path("DS.OLD-wal")) && FileSize(dir_.Path("DS.OLD-wal")) > 0);
}

TEST_F(DailyLogTest, RotationThatCannotBeDoneLeavesTheLog) {
  LogCallAndDie("L1");
  fs::create_directory(dir_.Path("DS.OLD"));  // in the way of the old log
  const auto snaps = Run("<snap> ", [](ContactContext& ctx) { CreateDailyLog(ctx); });
  ASSERT_FALSE(snaps.empty());
  EXPECT_NE(Row(snaps[0], 25).find("Bad Log File--"), std::string::npos) << snaps[0];
  EXPECT_EQ(Calls("DS.LOG"), "L1,") << "the log stays as it was";
}

// The daily log with the client file on either store.
class DailyLogOnEitherStoreTest : public OnEitherStore<ContactScreenTest> {
 protected:
  // A log as the record manager names it: its path, or its name on the
  // server.
  std::string LogFile(const std::string& name) const {
    return store_.database.empty() ? dir_.Path(name) : name;
  }
  std::set<std::string> Logged(const std::string& name) {
    std::set<std::string> out;
    const auto records = testing::ReadAlongKey(store_, LogFile(name), kDailyLogLength);
    for (const auto& r : records.value_or(std::vector<testing::StoredRecord>{})) {
      out.insert(TrimRight(r.data.substr(125, 20)));
    }
    return out;
  }
  void RemoveLogs() {
    RecordManager rm(store_);
    ASSERT_EQ(rm.Remove(LogFile("DS.LOG")), rm::kOk);
    ASSERT_EQ(rm.Remove(LogFile("DS.OLD")), rm::kOk);
  }

  // The current client of a station: a call of client `account`.
  static void CallOf(ContactContext& ctx, const std::string& account) {
    SetField(ctx.file->record(), field::kAccountKey, account);
    SetField(ctx.file->record(), kFirstHistoryField, "12/22/26  10:05   001    call");
    SetHistoryCount(ctx.file->record(), 1);
  }

  // Runs one contact manager per action, each in its own process; once
  // all have started, they do their action at the same moment. A station
  // left with a failure on its message line exits with status 1.
  void AtOnce(const std::vector<std::function<void(ContactContext&)>>& actions) {
    EXPECT_TRUE(
        AtTheSameMoment(static_cast<int>(actions.size()),
                        [&](int station, const std::function<void()>& wait) {
                          const auto snaps = Run("", [&](ContactContext& ctx) {
                            wait();
                            actions[static_cast<size_t>(station)](ctx);
                          });
                          const std::string last = snaps.empty() ? "" : Row(snaps.back(), 25);
                          // Clearing the log may be refused while another station has it
                          // open ("Bad Log File--"); nothing is moved then.
                          const bool failed = last.find("File Error") != std::string::npos ||
                                              (last.find("anykey") != std::string::npos &&
                                               last.find("Bad Log File--") == std::string::npos);
                          if (failed)
                            std::fprintf(stderr, "a station's message line: %s\n", last.c_str());
                          return failed ? 1 : 0;
                        }))
        << "a station met a file error or failed";
  }
};

// Three stations log their first call of the day at the same instant,
// before the log exists: the log is made once and holds all three calls.
TEST_P(DailyLogOnEitherStoreTest, FirstCallsOfThreeStationsAtOnceAreAllLogged) {
  constexpr int kRounds = 15;
  for (int round = 0; round < kRounds; ++round) {
    RemoveLogs();
    std::vector<std::function<void(ContactContext&)>> actions;
    std::set<std::string> expected;
    for (int s = 0; s < 3; ++s) {
      const std::string account = "R" + std::to_string(round) + "S" + std::to_string(s);
      expected.insert(account);
      actions.push_back([account](ContactContext& ctx) {
        CallOf(ctx, account);
        AppendDailyLog(ctx);
      });
    }
    AtOnce(actions);
    ASSERT_EQ(Logged("DS.LOG"), expected) << "round " << round;
  }
}

// One station clears the log (it goes to ".OLD" and an empty one is made)
// while two others log a call, a little later from round to round so that
// the calls meet every step of the clearing: every call is in the old log
// or the new.
TEST_P(DailyLogOnEitherStoreTest, CallsLoggedWhileAnotherStationClearsTheLogStay) {
  constexpr int kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    RemoveLogs();
    const std::string before = "R" + std::to_string(round) + "EARLIER";
    AtOnce({[&](ContactContext& ctx) {
      CallOf(ctx, before);
      AppendDailyLog(ctx);
    }});
    std::set<std::string> expected{before};
    std::vector<std::function<void(ContactContext&)>> actions{
        [](ContactContext& ctx) { CreateDailyLog(ctx); }};
    for (int s = 1; s < 3; ++s) {
      const std::string account = "R" + std::to_string(round) + "S" + std::to_string(s);
      expected.insert(account);
      const useconds_t later = static_cast<useconds_t>((round * 400 + s * 150) % 4000);
      actions.push_back([account, later](ContactContext& ctx) {
        CallOf(ctx, account);
        ::usleep(later);
        AppendDailyLog(ctx);
      });
    }
    AtOnce(actions);
    std::set<std::string> kept = Logged("DS.OLD");
    kept.merge(Logged("DS.LOG"));
    ASSERT_EQ(kept, expected) << "round " << round << " old: "
                              << testing::LoggedAccounts(testing::ReadAlongKey(
                                     store_, LogFile("DS.OLD"), kDailyLogLength))
                              << " new: "
                              << testing::LoggedAccounts(testing::ReadAlongKey(
                                     store_, LogFile("DS.LOG"), kDailyLogLength));
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, DailyLogOnEitherStoreTest, ::testing::Values(kSqlite, kPostgres),
                         StoreName);

}  // namespace
}  // namespace orv
