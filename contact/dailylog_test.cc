// The daily log's rotation to ".OLD": records still in its journal go
// with it, and a rotation that cannot be done leaves the log alone.

#include "contact/dailylog.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "client/clientfile.h"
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
      PositionBlock b;
      const std::string path = dir_.Path("DS.LOG");
      std::string data = DailyLogSpec().ToCreateBuffer(), key = path + '\0';
      uint16_t len = static_cast<uint16_t>(data.size());
      if (!FileExists(path) && rm.Call(rm::kCreate, b, data, len, key, 0) != rm::kOk) _exit(1);
      if (rm.Call(rm::kOpen, b, data, len, key, 0) != rm::kOk) _exit(1);
      std::string client = BlankClientRecord();
      SetField(client, field::kName, "LATE;CALL");
      SetField(client, field::kAccountKey, account);
      data = DailyLogRecord(client, "a call");
      len = kDailyLogLength;
      key.assign(128, ' ');
      _exit(rm.Call(rm::kInsert, b, data, len, key, 0) == rm::kOk ? 0 : 1);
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

}  // namespace
}  // namespace orv
