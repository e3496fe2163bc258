// Both programs with their client file on a database server: a refused
// setting, a server that cannot be reached at start-up, a server that goes
// away while a client is being edited and comes back, and the daily log
// kept from call to call on the server.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "contact/clientcall.h"
#include "contact/dailylog.h"
#include "contact/wrapup.h"
#include "formats/errors.h"
#include "store/recordfile.h"
#include "sysmenu/createtransfer.h"
#include "sysmenu/frame.h"
#include "tests/contact_fixture.h"
#include "tests/pgtestdb.h"
#include "tests/recordwalk.h"
#include "tests/sysmenu_fixture.h"

namespace orv {
namespace {

// Every file of the data directory with its size and time of change.
std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> FolderState(
    const std::string& dir) {
  std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> state;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    state[e.path().string()] = {e.is_regular_file() ? e.file_size() : 0, e.last_write_time()};
  }
  return state;
}

struct RefusedSetting {
  const char* line;
  const char* says;
};
constexpr RefusedSetting kRefused[] = {
    {"DATABASE=host=srv dbname=orvantis password=secret", "holds a password"},
    {"DATABASE=postgresql://sales:secret@srv/orvantis", "holds a password"},
    {"DATABASE=postgresql://srv/orvantis?%70assword=secret", "holds a password"},
    {"DATABASE=\\\\SERVER\\ORVANTIS", "is not a PostgreSQL connection string"},
};

// The message on the rows of a snapshot, joined with blanks.
std::string ScreenText(const std::string& snap) {
  std::string text;
  for (int row = 1; row <= 25; ++row) text += TrimRight(ContactScreenTest::Row(snap, row)) + " ";
  return text;
}

TEST_F(ContactScreenTest, ARefusedDatabaseSettingEndsTheProgramBeforeAnyFileIsOpened) {
  for (const RefusedSetting& c : kRefused) {
    devices_ = DeviceSettings::FromText(std::string(c.line) + "\n");
    const auto before = FolderState(dir_.path());
    Run("<snap first key> ");
    const std::string text = ScreenText(final_screen());
    EXPECT_NE(text.find("DATABASE in ORVADEV.DAT " + std::string(c.says)), std::string::npos)
        << c.line << "\n"
        << final_screen();
    EXPECT_EQ(text.find("secret"), std::string::npos) << "the setting is never shown";
    EXPECT_NE(status_, 0) << c.line;
    EXPECT_FALSE(shots_.Has("first key")) << c.line << ": the program ends before it";
    EXPECT_EQ(FolderState(dir_.path()), before) << c.line << ": nothing was written";
  }
}

using SystemMenuDatabaseTest = SystemMenuScreenTest;

TEST_F(SystemMenuDatabaseTest, ARefusedDatabaseSettingEndsTheMenuBeforeAnyFileIsOpened) {
  for (const RefusedSetting& c : kRefused) {
    devices_ = DeviceSettings::FromText(std::string(c.line) + "\n");
    const auto before = FolderState(dir_.path());
    RunMenu("<snap first key> ");
    const std::string text = ScreenText(final_screen());
    EXPECT_NE(text.find("DATABASE in ORVADEV.DAT " + std::string(c.says)), std::string::npos)
        << c.line << "\n"
        << final_screen();
    EXPECT_NE(status_, 0) << c.line;
    EXPECT_FALSE(shots_.Has("first key")) << c.line << ": the program ends before it";
    EXPECT_EQ(FolderState(dir_.path()), before) << c.line << ": nothing was written";
  }
}

TEST_F(ContactScreenTest, AServerThatCannotBeReachedEndsTheStartWithTheClientFileMessage) {
  // A socket folder with no server in it: the connection is refused at once.
  devices_ =
      DeviceSettings::FromText("DATABASE=host=" + dir_.Path("no-server") + " dbname=orvantis\n");
  Run("<snap server problem> <snap after a key>");
  EXPECT_NE(
      Row(snap("server problem"), 25).find("Database Server Problem Press <anykey> to continue"),
      std::string::npos)
      << snap("server problem");
  EXPECT_NE(
      Row(final_screen(), 1).find("Client Data File: CLIENTS.BTR on the database server cannot"),
      std::string::npos)
      << final_screen();
  EXPECT_NE(status_, 0);
}

// The client file on a server of the test's own, which the test stops and
// starts again while the contact manager runs.
class ServerGoesAwayTest : public ContactScreenTest {
 protected:
  ServerGoesAwayTest() {
    if (db_.Available()) store_.database = db_.Conninfo();
  }
  void SetUp() override {
    if (store_.database.empty()) GTEST_SKIP() << db_.Why();
    ContactScreenTest::SetUp();
    ASSERT_TRUE(WriteTextLines(dir_.Path("ORVADEV.DAT"), {"DATABASE=" + store_.database}));
    devices_ = DeviceSettings::LoadFile(dir_.Path("ORVADEV.DAT"));
  }

  testing::TestDatabase db_{testing::kOwnServer};
};

TEST_F(ServerGoesAwayTest, ASaveWhileTheServerIsAwayKeepsTheFormAndSavesWhenItIsBack) {
  // Update ADAMS: line 2 of address 1 (field 22, row 20) gets "Suite 9";
  // the server stops while the add/update menu waits, so S meets no
  // server; once the message has been answered the server is started
  // again and S stores the client.
  bool stopped = false, restarted = false;
  after_snap_ = [&](std::string_view latest) {
    if (latest == "typed" && !stopped) {
      db_.StopServer();
      stopped = true;
    } else if (latest == "no server" && stopped && !restarted) {
      restarted = db_.StartServer();
    }
  };
  Run("U<Esc>1<Enter>Suite 9<snap typed><Esc>S"
      "<snap no server> "
      "<snap form back><Esc>S"
      "<snap saved>");
  ASSERT_TRUE(stopped && restarted) << db_.Why();
  EXPECT_NE(Row(snap("typed"), 20).find("Suite 9"), std::string::npos) << snap("typed");
  // The save meets no server: the status path says so and waits.
  EXPECT_NE(Row(snap("no server"), 25).find("Database Server Problem Press <anykey> to continue"),
            std::string::npos)
      << snap("no server");
  // The form is back with what was typed, and its title says it is not
  // saved.
  EXPECT_NE(Row(snap("form back"), 20).find("Suite 9"), std::string::npos) << snap("form back");
  EXPECT_NE(Row(snap("form back"), 3).find("Not Saved - Save Again"), std::string::npos)
      << snap("form back");
  // Saved on the second try: the main menu again, and the client stored.
  EXPECT_EQ(snap("saved").find("Not Saved"), std::string::npos) << snap("saved");
  StoredNames();
  ASSERT_TRUE(records_.contains("ADAMS;JOHN"));
  EXPECT_EQ(TrimRight(GetField(records_["ADAMS;JOHN"], 22)), "Suite 9");
  EXPECT_EQ(records_.size(), 3u);
}

TEST_F(ServerGoesAwayTest, ACallThatCannotBeSavedIsOfferedToBeSavedAgain) {
  // The call's record meets no server; the user answers the message, is
  // asked whether to save it again, and the server is back by the time Y
  // is pressed.
  bool restarted = false;
  after_snap_ = [&](std::string_view latest) {
    if (latest == "no server" && !restarted) restarted = db_.StartServer();
  };
  Run("<snap no server> <snap save again>Y<snap answered>", [&](ContactContext& ctx) {
    ctx.file->LoadEditCopy();
    ctx.file->edit()[22] = "Call note";
    db_.StopServer();
    SaveCall(ctx, CallKind::kSingle);
  });
  ASSERT_TRUE(restarted) << db_.Why();
  EXPECT_NE(Row(snap("no server"), 25).find("Database Server Problem Press <anykey> to continue"),
            std::string::npos)
      << snap("no server");
  EXPECT_EQ(TrimRight(Row(snap("save again"), 25)), "Call Not Saved--Save it again (Y/N)?")
      << snap("save again");
  StoredNames();
  EXPECT_EQ(TrimRight(GetField(records_["ADAMS;JOHN"], 22)), "Call note");
}

// The contact manager with its files on the run's test server.
class OnServerTest : public ContactScreenTest {
 protected:
  OnServerTest() {
    if (db_.Available()) store_.database = db_.Conninfo();
  }
  void SetUp() override {
    if (!db_.Available()) GTEST_SKIP() << db_.Why();
    ContactScreenTest::SetUp();
    devices_ = DeviceSettings::FromText("DATABASE=" + db_.Conninfo() + "\n");
  }
  // The account keys of the calls in a daily log on the server; "missing"
  // when there is none.
  std::string Calls(const std::string& name) {
    return testing::LoggedAccounts(testing::ReadAlongKey(store_, name, kDailyLogLength));
  }

  testing::TestDatabase db_;
};

TEST_F(OnServerTest, TheDailyLogIsMadeOnceAndKeepsEveryCall) {
  // The shown client (A3) is logged twice, the log is cleared to DS.OLD,
  // and one more call goes into the new log.
  Run("<snap logged>", [](ContactContext& ctx) {
    AppendDailyLog(ctx);
    AppendDailyLog(ctx);
    CreateDailyLog(ctx);
    AppendDailyLog(ctx);
  });
  ASSERT_EQ(status_, 0) << final_screen();
  EXPECT_EQ(Calls("DS.OLD"), "A3,A3,");
  EXPECT_EQ(Calls("DS.LOG"), "A3,");
  EXPECT_FALSE(FileExists(dir_.Path("DS.LOG"))) << "nothing of the log is a local file";
}

TEST_F(OnServerTest, AFileIsThereWhenTheServerHasIt) {
  RecordManager rm(store_);
  EXPECT_TRUE(RecordFileExists(rm, "CLIENTS.BTR"));
  EXPECT_FALSE(RecordFileExists(rm, "NOSUCH.BTR"));
  // A local file of the name does not make it one of the server's.
  ASSERT_TRUE(WriteTextLines(dir_.Path("LOCAL.BTR"), {"x"}));
  EXPECT_FALSE(RecordFileExists(rm, dir_.Path("LOCAL.BTR")));
  // A server that cannot be reached never makes a file look missing.
  RecordManager::Options away;
  away.database = "host=" + dir_.Path("no-server") + " dbname=orvantis";
  RecordManager unreachable(away);
  EXPECT_TRUE(RecordFileExists(unreachable, "CLIENTS.BTR"));
  // Local files: there and not empty.
  RecordManager local;
  EXPECT_TRUE(RecordFileExists(local, dir_.Path("LOCAL.BTR")));
  ASSERT_TRUE(WriteTextLines(dir_.Path("EMPTY.BTR"), {}));
  EXPECT_FALSE(RecordFileExists(local, dir_.Path("EMPTY.BTR")));
  EXPECT_FALSE(RecordFileExists(local, dir_.Path("NOSUCH.BTR")));
}

// The system menu with the client file on the run's test server.
class SystemMenuOnServerTest : public SystemMenuScreenTest {
 protected:
  SystemMenuOnServerTest() {
    if (db_.Available()) store_.database = db_.Conninfo();
  }
  void SetUp() override {
    if (!db_.Available()) GTEST_SKIP() << db_.Why();
    SystemMenuScreenTest::SetUp();
    devices_ = DeviceSettings::FromText("DATABASE=" + db_.Conninfo() + "\n");
  }
  // The client file functions of section 3 with `keys`.
  std::vector<std::string> Transfer(const std::string& keys) {
    return RunMenu(keys, [](SystemMenuContext& c) {
      ShowMenuScreen(c);
      try {
        CreateAndTransfer(c);
      } catch (const BackToMenu&) {
      }
    });
  }
  // The number of clients in CLIENTS.BTR on the server, -1 when it cannot
  // be opened.
  long long Clients(const std::string& name) {
    RecordManager rm(store_);
    RecordFile file(rm);
    long long n = -1;
    if (!file.Open(name, OpenMode::kReadOnly).ok() || !file.Count(&n).ok()) return -1;
    return n;
  }

  testing::TestDatabase db_;
};

TEST_F(SystemMenuOnServerTest, ANewClientFileOverTheServersOneIsAskedFirst) {
  ASSERT_EQ(Clients("CLIENTS.BTR"), 3);
  Transfer("CYCLIENTS<Enter><snap overwrite question>N");
  EXPECT_EQ(TrimRight(Row(snap("overwrite question"), 25)),
            "File of that name already exists. Overwrite it (Y/N)?");
  EXPECT_EQ(Clients("CLIENTS.BTR"), 3) << "answered N";
  Transfer("CYCLIENTS<Enter>YY");
  EXPECT_EQ(Clients("CLIENTS.BTR"), 0) << "answered Y twice: a new, empty file";
  EXPECT_EQ(Clients("CLIENTS.BTR.NEW"), -1);
  EXPECT_FALSE(FileExists(dir_.Path("CLIENTS.BTR"))) << "nothing of it is a local file";
}

}  // namespace
}  // namespace orv
