// Calling on the headless front end with the headless clock: a call from
// the list recorded through the wrap-up, the call-back question, single and
// cold calls, and two stations saving the same client.

#include <gtest/gtest.h>

#include <tuple>

#include "calling/callingsettings.h"
#include "calling/dialcheck.h"
#include "calling/donotcall.h"
#include "client/callarchive.h"
#include "client/clientfile.h"
#include "contact/calllistcontrol.h"
#include "contact/clientcall.h"
#include "contact/dailylog.h"
#include "contact/workingdate.h"
#include "contact/wrapup.h"
#include "platform/cp437.h"
#include "store/recordfile.h"
#include "tests/contact_fixture.h"
#include "tests/quietui.h"

namespace orv {
namespace {

class CallingTest : public ContactScreenTest {
 protected:
  // A call list TODAY with the three clients in the order A1, A2, A3.
  void MakeList() {
    WriteTodayList({{"BAKER;ANNA", "A1"}, {"Carter Tools Inc", "A2"}, {"ADAMS;JOHN", "A3"}});
  }

  // The daily log's records in key 0 order.
  std::vector<std::string> LogRecords() {
    std::vector<std::string> out;
    const auto records = testing::ReadAlongKey({}, dir_.Path("DS.LOG"), kDailyLogLength);
    for (const auto& r : records.value_or(std::vector<testing::StoredRecord>{})) {
      out.push_back(r.data);
    }
    return out;
  }
};

// Column 1, B: Call List Control on the first entry; C calls; 42 minutes
// pass; Esc, S: the wrap-up: evaluations, results with a comment,
// follow-up C (recall page) and N (memo page), E with type O; then R.
constexpr char kCallFromList[] =
    "<Left><Left>B"  // column 1, B
    "C"              // Call List Control: the call
    "<wait 2520>"    // 42 minutes on the telephone
    "<Esc>S"         // call menu: save
    "C"
    "Y<Enter>N<Enter>P<Enter>"  // evaluations
    "R"
    "1<Enter>2<Enter>3<Enter>sent catalog<Enter>"  // results and comment
    "F"
    "C"
    "01/15/27<Enter>10:30<Enter>A<Enter>"  // follow-up C: recall page
    "N"
    "<Esc><Enter>"  // N: memo page, no memo digits
    "<Esc>"         // leave the follow-up menu
    "E"
    "O"   // end: an outgoing call
    "R";  // back to the main menu

TEST_F(CallingTest, CallFromTheListIsRecordedEverywhere) {
  MakeList();
  Run(kCallFromList);
  StoredNames();
  const std::string& rec = records_["BAKER;ANNA"];
  ASSERT_FALSE(rec.empty());
  EXPECT_EQ(HistoryCount(rec), "1 ");
  const std::string line = GetField(rec, 55);
  EXPECT_EQ(line.substr(0, 8), "12/22/26");
  EXPECT_EQ(line.substr(10, 5), "10:47") << line;
  EXPECT_EQ(line.substr(17, 3), "042") << line;
  EXPECT_EQ(line.substr(21, 3), "DS ");
  EXPECT_EQ(line.substr(29, 3), "YNP");
  EXPECT_EQ(line.substr(33, 3), "123");
  EXPECT_EQ(line.substr(40, 7), "C---N--");
  EXPECT_EQ(line.substr(49, 4), "----");
  EXPECT_EQ(line[55], 'O');
  EXPECT_EQ(TrimRight(line.substr(59)), "sent catalog");
  EXPECT_EQ(TrimRight(GetField(rec, field::kRecallDate)), "27/01/15");
  EXPECT_EQ(TrimRight(GetField(rec, field::kRecallTime)), "10:30");
  // The daily log holds the same line; the list marks the entry called.
  const auto log = LogRecords();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].substr(0, 30), FitWidth("BAKER;ANNA", 30));
  EXPECT_EQ(log[0].substr(51, 74), line);
  EXPECT_EQ(TrimRight(log[0].substr(125, 20)), "A1");
  const auto list = Lines("TODAY.CL");
  ASSERT_GE(list.size(), 15u);
  EXPECT_EQ(list[3], "Called");
  EXPECT_EQ(TrimRight(list[2]), "12/22/26");
  // The call archive beside the client file keeps the call for good, with
  // the list it was called from.
  const auto archive =
      testing::ReadAlongKey(store_, CallArchivePath(StoredClientFile()), kCallArchiveLength);
  ASSERT_TRUE(archive);
  ASSERT_EQ(archive->size(), 1u);
  const ArchivedCall call = ParseCallArchiveRecord((*archive)[0].data);
  EXPECT_EQ(call.date + " " + call.time + " " + call.account + " " + call.initials + " " +
                std::to_string(call.minutes) + " " + call.evaluations + " " + call.results + " " +
                call.call_type + " " + call.list + " " + call.client_name,
            "20261222 10:47 A1 DS 42 YNP 123 O TODAY BAKER;ANNA");
  EXPECT_EQ(call.history_line, line);
}

// With a new recall date required (switch 34), E refuses a recall date
// that is not after today and takes one that is.
TEST_F(CallingTest, AWrapUpNeedsARecallDateAheadWhenTheSwitchSaysSo) {
  MakeList();
  std::vector<std::string> set = Lines("ORVASET.DAT");
  for (std::string& line : set) {
    if (line.rfind("34-", 0) == 0) line = "34-Y";
  }
  ASSERT_TRUE(WriteTextLines(dir_.Path("ORVASET.DAT"), set));
  Run("<Left><Left>B"
      "C"
      "<Esc>S"
      "FC12/01/26<Enter><Enter><Enter><Esc>"  // follow-up C: a recall date before today
      "E<snap refused>x"
      "FC01/15/27<Enter><Enter><Enter><Esc>"  // one after today
      "EO"
      "R");
  EXPECT_NE(Row(snap("refused"), 25).find("Must enter a new recall date--"), std::string::npos)
      << Row(snap("refused"), 25);
  StoredNames();
  const std::string& rec = records_["BAKER;ANNA"];
  EXPECT_EQ(HistoryCount(rec), "1 ");
  EXPECT_EQ(GetField(rec, field::kRecallDate), "27/01/15");
}

// Esc does not leave the wrap-up: it opens again on the item chosen last,
// and only E ends it.
TEST_F(CallingTest, EscInTheWrapUpOpensItAgain) {
  MakeList();
  Run("<Left><Left>B"
      "C"
      "<Esc>S"
      "F<Esc>"                  // the follow-up menu, left at once
      "<Esc>"                   // the wrap-up opens again, on F
      "<Up><Up><Up><Up><Down>"  // round the wrap from F to E
      "<Enter>O"
      "R");
  StoredNames();
  EXPECT_EQ(HistoryCount(records_["BAKER;ANNA"]), "1 ") << "the call was recorded";
}

// F9 on the recall page opened from the call menu brings back the recall
// date as read, in the form the page shows it.
TEST_F(CallingTest, F9OnTheCallsRecallPageRestoresTheDateAsShown) {
  MakeList();
  Run("<Left><Left>B"
      "C"
      "<Esc>C"               // call menu: the recall page
      "01/01/27<Home>"       // a new date typed, back to its start
      "<F9><snap restored>"  // the date as read
      "<Esc><Esc>E<Enter>"
      "R");
  EXPECT_EQ(Cells(snap("restored"), 5, 11, 8), "12/24/26") << snap("restored");
}

TEST_F(CallingTest, EndWithECallBackDefaultIsNowPlusThirty) {
  MakeList();
  Run("<Left><Left>B"
      "C"
      "<wait 600>"
      "<Esc>E"
      "<Enter>"
      "R");
  const auto list = Lines("TODAY.CL");
  ASSERT_GE(list.size(), 15u);
  EXPECT_EQ(list[3], "C10:45") << "10:05 + 10 minutes + 30";
  EXPECT_TRUE(LogRecords().empty()) << "a call ended with E is not logged";
}

TEST_F(CallingTest, SingleCallEndedWithEIsSavedButNotLogged) {
  // Column 1, S: find by name, begin, change the phone, end with E.
  Run("<Left><Left>S"
      "C"
      "baker<Enter>"
      " "
      "<Enter>555-0100<Esc>E");
  StoredNames();
  EXPECT_EQ(TrimRight(GetField(records_["BAKER;ANNA"], 2)), "555-0100");
  EXPECT_EQ(HistoryCount(records_["BAKER;ANNA"]), "00");
  EXPECT_TRUE(LogRecords().empty());
}

// A client listed as a whole: a single call to it is refused before it
// begins, and the client browse does not add it to the active list.
TEST_F(CallingTest, AClientOnTheDoNotCallListIsNeitherCalledNorAdded) {
  MakeList();
  ListDoNotCall("+13125550100", "A1");
  Run("<Left><Left>S"
      "C"
      "baker<Enter>"
      "<snap no call>x<snap after>");
  EXPECT_EQ(TrimRight(Row(snap("no call"), 25)),
            "No call: Do Not Call -- client A1 is on the list--Press <anykey> to continue")
      << snap("no call");
  EXPECT_EQ(snap("after").find("Calling the Client"), std::string::npos) << snap("after");
  StoredNames();
  EXPECT_EQ(HistoryCount(records_["BAKER;ANNA"]), "00");
  EXPECT_TRUE(LogRecords().empty());

  // Column 3, S: the browse, ADAMS first; N: BAKER; A: onto the list.
  Run("SN<snap shown>A<snap not added>x");
  EXPECT_NE(Row(snap("shown"), 10).find("BAKER;ANNA"), std::string::npos) << snap("shown");
  EXPECT_EQ(TrimRight(Row(snap("not added"), 25)),
            "Not added: Do Not Call -- client A1 is on the list--Press <anykey> to continue")
      << snap("not added");
  EXPECT_EQ(Lines("TODAY.CL").size(), 3u * 5 + 1) << "the list keeps its three entries";
}

// A number typed on the client page is in the client's side record once
// the client is saved: orvautil's find --phone finds it at once, and the
// number it replaced no longer finds the client.
TEST_F(CallingTest, FindByPhoneFindsANumberTypedJustNow) {
  const auto find = [&](const std::string& number) {
    const std::string cmd = "cd '" + dir_.path() + "' && '" + std::string(ORV_BINARY_DIR) +
                            "/apps/orvautil' find CLIENTS.BTR --phone '" + number + "' 2>&1";
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
    return out;
  };
  const char* const kSingleCallTyping = "<Left><Left>SCbaker<Enter> <Enter>";
  Run(std::string(kSingleCallTyping) + "212-555-0142<Esc>E");
  EXPECT_EQ(find("(212) 555-0142").substr(0, 3), "A1\t") << find("(212) 555-0142");
  Run(std::string(kSingleCallTyping) + "312-555-0100<Esc>E");
  EXPECT_EQ(find("+13125550100").substr(0, 3), "A1\t") << find("+13125550100");
  EXPECT_EQ(find("2125550142").find("A1\t"), std::string::npos) << find("2125550142");
}

TEST_F(CallingTest, ColdCallInsertsANewClientWithOneHistoryLine) {
  Run("<Left><Left>N"
      "ZENITH;ZOE<Esc>S"
      "E"
      "I");
  const auto names = StoredNames();
  ASSERT_EQ(names.size(), 4u);
  const std::string& rec = records_["ZENITH;ZOE"];
  EXPECT_EQ(HistoryCount(rec), "1 ");
  EXPECT_EQ(GetField(rec, 55)[55], 'I');
  EXPECT_EQ(LogRecords().size(), 1u);
}

TEST_F(CallingTest, ColdCallEndedWithEStoresNoCallsAsDoubleZero) {
  // E ends the call without a history line: the count stays "00", as for
  // every client without calls.
  Run("<Left><Left>N"
      "ZENITH;ZOE<Esc>E");
  const auto names = StoredNames();
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(HistoryCount(records_["ZENITH;ZOE"]), "00");
  EXPECT_TRUE(LogRecords().empty());
}

TEST_F(CallingTest, TheEleventhCallDropsTheOldest) {
  MakeList();
  {
    // BAKER;ANNA has ten calls already.
    RecordManager rm;
    RecordFile file(rm);
    ASSERT_EQ(file.Open(dir_.Path("CLIENTS.BTR")).code(), rm::kOk);
    ASSERT_EQ(file.Equal(1, "A1").code(), rm::kOk);
    std::string data = file.record();
    for (int i = 0; i < 10; ++i) SetField(data, 55 + i, "old call " + std::to_string(i + 1));
    SetHistoryCount(data, 10);
    ASSERT_EQ(file.Update(data, 1).code(), rm::kOk);
  }
  Run(kCallFromList);
  StoredNames();
  const std::string& rec = records_["BAKER;ANNA"];
  EXPECT_EQ(HistoryCount(rec), "10");
  EXPECT_EQ(TrimRight(GetField(rec, 55)), "old call 2");
  EXPECT_EQ(TrimRight(GetField(rec, 63)), "old call 10");
  EXPECT_EQ(GetField(rec, 64).substr(17, 3), "042") << "the new call is line 10";
}

}  // namespace
}  // namespace orv

#include <sys/wait.h>

namespace orv {
namespace {

// Station B answers every question at once and shows nothing.
// A station's save of client `account` through the client file at `when`:
// `change` on the edit copy. False when it could not be read or saved.
bool SaveAt(const RecordManager::Options& store, const std::string& path, const char* account,
            const DateTime& when, const std::function<void(ClientFile&, RecordManager&)>& change) {
  RecordManager rm(store);
  QuietUi ui;
  auto clock = MakeFixedClock(when);
  ClientFileSettings s;
  s.path = path;
  ClientFile f(rm, ui, *clock, s);
  if (f.Open() != rm::kOk || f.ReadByAccount(account) != rm::kOk) return false;
  f.LoadEditCopy();
  change(f, rm);
  return f.SaveEdited() == rm::kOk;
}

// Calling with the client file on either store.
using CallingOnEitherStoreTest = OnEitherStore<CallingTest>;

// While this station talks to BAKER;ANNA, station B (another process)
// changes her phone and records a call of its own. This station's save
// then keeps B's phone and history, and adds its own contact and call.
TEST_P(CallingOnEitherStoreTest, TwoStationsRecordCallsOnOneClient) {
  MakeList();
  const std::string path = StoredClientFile();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::usleep(200 * 1000);
    const bool saved = SaveAt(store_, path, "A1", DateTime{2026, 12, 22, 10, 20, 0},
                              [](ClientFile& f, RecordManager& rm) {
                                f.edit()[2] = "999-0000";
                                f.edit()[55] = "12/22/26  10:20   003 XY  call from station B";
                                SetHistoryCount(f.record(), 1);
                                rm.EndReadSnapshot();
                              });
    _exit(!saved);
  }
  // Contact 1 is field 4: three Enters from the name.
  Run(std::string("<Left><Left>B"
                  "C"
                  "<Enter><Enter><Enter>Jane Doe") +
      "<sleep 3>" +
      "<wait 300><Esc>S"
      "E"
      "O"
      "R");
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "station B could not save";
  StoredNames();
  const std::string& rec = records_["BAKER;ANNA"];
  EXPECT_EQ(TrimRight(GetField(rec, 2)), "999-0000") << "station B's change stays";
  EXPECT_EQ(TrimRight(GetField(rec, 4)), "Jane Doe") << "this station's change goes in";
  EXPECT_EQ(HistoryCount(rec), "2 ");
  EXPECT_EQ(TrimRight(GetField(rec, 55)), "12/22/26  10:20   003 XY  call from station B");
  EXPECT_EQ(GetField(rec, 56).substr(17, 3), "005") << "this station's call of five minutes";
}

// Station A has the list TODAY and is calling BAKER;ANNA when station B
// (another process) puts the number of Carter Tools, as B's list has it,
// on the do-not-call list. When A's call ends, Call List Control skips
// Carter Tools, saying why, marks its entry and comes to ADAMS;JOHN.
TEST_P(CallingOnEitherStoreTest, ANumberListedAtAnotherStationSkipsTheNextClient) {
  MakeList();
  const std::string path = StoredClientFile();
  ASSERT_TRUE(
      SaveAt(store_, path, "A2", DateTime{2026, 12, 22, 10, 0, 0},
             [](ClientFile& f, RecordManager&) { f.edit()[field::kPhone1] = "212.555.0123"; }));
  int go[2], done[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t station_b = fork();
  ASSERT_GE(station_b, 0);
  if (station_b == 0) {
    RecordManager rm(store_);
    calling::DoNotCallList list(rm);
    char c = 0;
    if (read(go[0], &c, 1) != 1) _exit(1);
    int st = list.OpenOrMake(calling::CallingPaths::Beside(path).do_not_call);
    if (st == rm::kOk) st = list.Add({"+12125550123", "", "20261222101000", "XY", "caller", ""});
    list.Close();
    if (write(done[1], "x", 1) != 1) _exit(1);
    _exit(st == rm::kOk ? 0 : 2);
  }
  bool listed = false;
  after_snap_ = [&](std::string_view latest) {
    if (latest != "calling" || listed) return;
    listed = true;
    char c = 0;
    ASSERT_EQ(write(go[1], "x", 1), 1);
    ASSERT_EQ(read(done[0], &c, 1), 1);
  };
  Run("<Left><Left>BC<snap calling><Esc>E<Enter><snap skipped>x<snap next>R");
  int status = 0;
  ASSERT_EQ(waitpid(station_b, &status, 0), station_b);
  ASSERT_EQ(WEXITSTATUS(status), 0) << "station B could not list the number";
  EXPECT_NE(snap("calling").find("BAKER;ANNA"), std::string::npos) << snap("calling");
  EXPECT_EQ(TrimRight(Row(snap("skipped"), 25)),
            "Skipped: Do Not Call -- +12125550123 is on the list--Press <anykey> to continue")
      << snap("skipped");
  EXPECT_NE(snap("next").find("Call List Control"), std::string::npos) << snap("next");
  EXPECT_NE(snap("next").find("ADAMS;JOHN"), std::string::npos) << snap("next");
  const auto list = Lines("TODAY.CL");
  ASSERT_GE(list.size(), 10u);
  EXPECT_EQ(TrimRight(list[7]), "DoNotCall") << "Carter Tools' entry";
  EXPECT_EQ(list[8], "Called");
}

// Result 2 means do-not-call. Station A records a call of BAKER;ANNA
// with result 2; station B (another process), which had the list open
// before, refuses its very next dial of her number and the client as a
// whole. The entry tells the result, the station and the client.
TEST_P(CallingOnEitherStoreTest, ADoNotCallResultAtOneStationStopsAnothersNextDial) {
  MakeList();
  const std::string path = StoredClientFile();
  ASSERT_TRUE(WriteTextLines(calling::CallingPaths::Beside(dir_.Path("CLIENTS.BTR")).settings,
                             {"RESULT.2=do-not-call", "RESULT.3=sale"}));
  ASSERT_TRUE(
      SaveAt(store_, path, "A1", DateTime{2026, 12, 22, 10, 0, 0},
             [](ClientFile& f, RecordManager&) { f.edit()[field::kPhone1] = "212-555-0123"; }));
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  const pid_t station_b = fork();
  ASSERT_GE(station_b, 0);
  if (station_b == 0) {
    RecordManager rm(store_);
    QuietUi ui;
    auto clock = MakeFixedClock(DateTime{2026, 12, 22, 10, 0, 0});
    ClientFileSettings s;
    s.path = path;
    ClientFile f(rm, ui, *clock, s);
    if (f.Open() != rm::kOk || f.ReadByAccount("A1") != rm::kOk) _exit(1);
    if (!calling::DialRefusal(rm, path, f.record(), "212-555-0123").empty()) _exit(2);
    char c = 0;
    if (read(go[0], &c, 1) != 1) _exit(1);
    const bool refused =
        calling::DialRefusal(rm, path, f.record(), "(212)5550123") ==
            "Do Not Call -- +12125550123 is on the list" &&
        calling::ClientRefusal(rm, path, f.record()) == "Do Not Call -- client A1 is on the list";
    _exit(refused ? 0 : 3);
  }
  Run(kCallFromList);
  ASSERT_EQ(write(go[1], "x", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(station_b, &status, 0), station_b);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: B could not read, 2: listed too early, 3: not refused";
  RecordManager rm(store_);
  calling::DoNotCallList list(rm);
  ASSERT_EQ(list.OpenOrMake(calling::CallingPaths::Beside(path).do_not_call), rm::kOk);
  const auto entry = list.Find("+12125550123");
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->source, "result 2");
  EXPECT_EQ(entry->initials, "DS");
  EXPECT_EQ(entry->account, "A1");
  EXPECT_EQ(entry->added, "20261222104700");
}

// A do-not-call result on a client with no valid phone: the client is
// listed by its account key, and the user is told so before the call
// ends; the next check refuses the client.
TEST_P(CallingOnEitherStoreTest, ADoNotCallResultWithoutAValidPhoneListsTheClientAndSaysSo) {
  MakeList();
  const std::string path = StoredClientFile();
  ASSERT_TRUE(WriteTextLines(calling::CallingPaths::Beside(dir_.Path("CLIENTS.BTR")).settings,
                             {"RESULT.2=do-not-call"}));
  ASSERT_TRUE(SaveAt(store_, path, "A1", DateTime{2026, 12, 22, 10, 0, 0},
                     [](ClientFile& f, RecordManager&) {
                       f.edit()[field::kPhone1] = "555 01";
                       f.edit()[field::kPhone2] = "";
                       f.edit()[field::kPhone3] = "";
                     }));
  std::string keys = kCallFromList;
  keys.pop_back();  // the R back to the main menu comes after the notice
  Run(keys + "<snap listed>xR");
  EXPECT_EQ(TrimRight(Row(snap("listed"), 25)),
            "Do Not Call -- account A1 listed (no valid phone)--Press <anykey> to continue")
      << snap("listed");
  StoredNames();
  RecordManager rm(store_);
  EXPECT_EQ(calling::ClientRefusal(rm, path, records_["BAKER;ANNA"]),
            "Do Not Call -- client A1 is on the list");
}

INSTANTIATE_TEST_SUITE_P(Stores, CallingOnEitherStoreTest, ::testing::Values(kSqlite, kPostgres),
                         StoreName);

}  // namespace
}  // namespace orv

namespace orv {
namespace {

TEST_F(CallingTest, ClearingTheDailyLogKeepsTheOldOne) {
  Run("", [](ContactContext& ctx) {
    ASSERT_EQ(ctx.file->ReadByAccount("A1"), rm::kOk);
    ctx.file->LoadEditCopy();
    StoreHistoryLine(ctx, BuildCallHistoryLine(ctx, "   "));
    AppendDailyLog(ctx);
    AppendDailyLog(ctx);
    CreateDailyLog(ctx);
    AppendDailyLog(ctx);
  });
  EXPECT_EQ(LogRecords().size(), 1u) << "the new log";
  RecordManager rm;
  RecordFile file(rm);
  ASSERT_EQ(file.Open(dir_.Path("DS.OLD")).code(), rm::kOk);
  std::string stat;
  ASSERT_EQ(file.Stat(&stat).code(), rm::kOk);
  EXPECT_EQ(static_cast<uint8_t>(stat[6]), 2) << "the old log keeps its two calls";
  EXPECT_EQ(static_cast<uint8_t>(stat[0]) | static_cast<uint8_t>(stat[1]) << 8, 230);
}

TEST_F(CallingTest, WorkingDateAndTimeMoveTheProgramsDayAndClock) {
  std::string shown_date, shown_time;
  Run("12/24/26<Enter>15:30<Enter>", [&](ContactContext& ctx) {
    WorkingDateAndTime(ctx);
    shown_date = ctx.today_display;
    shown_time = SystemTimeText(ctx.clock.Now()).substr(0, 5);
    EXPECT_EQ(ctx.today_key, "26/12/22") << "the recall check keeps the start-up date";
  });
  EXPECT_EQ(shown_date, "12/24/26");
  EXPECT_EQ(shown_time, "15:30");
  Run("13/45/26<Enter><snap bad date>", [&](ContactContext& ctx) { WorkingDateAndTime(ctx); });
  EXPECT_NE(Row(snap("bad date"), 25).find("Bad Date!!"), std::string::npos) << snap("bad date");
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

TEST_F(CallingTest, F10OpensTheScriptsOnlyFromTheClientPageOfACall) {
  // Call List Control, C: the call; then the way to a place, F10 there.
  const struct {
    const char* place;
    const char* keys;
    bool scripts;
  } kCases[] = {
      {"the client page", "", true},
      {"the mailing label", "<C-L>", false},
      {"the custom window", "<F2>", false},
      {"the call menu's memo pages", "<Esc>M", false},
      {"the call menu's recall page", "<Esc>C", false},
      {"the call menu's letter page", "<Esc>L", false},
      {"the wrap-up's evaluations", "<Esc>SC", false},
      {"the wrap-up's results", "<Esc>SR", false},
      {"the wrap-up's future objectives", "<Esc>SA", false},
  };
  MakeList();
  for (const auto& c : kCases) {
    Run(std::string("<Left><Left>BC") + c.keys + "<F10><snap F10>");
    EXPECT_EQ(Cells(snap("F10"), 3, 58, 7) == "Scripts", c.scripts) << c.place << "\n"
                                                                    << snap("F10");
  }
  // F10 in the label leaves the client page as it was once the label closes.
  Run("<Left><Left>BC<snap client page><C-L><F10><Esc><snap label left>");
  for (int row = 4; row <= 11; ++row) {
    EXPECT_EQ(Row(snap("label left"), row), Row(snap("client page"), row)) << "row " << row << "\n"
                                                                           << snap("label left");
  }
}

TEST_F(CallingTest, FramesMeetWhereWindowsAreStacked) {
  const struct {
    const char* place;
    const char* keys;
    std::vector<std::tuple<int, int, const char*>> joins;  // row, column, character
  } kCases[] = {
      {"the call list over the client page (Call List Control, L)",
       "<Left><Left>BL",
       {{8, 24, "┬"},
        {14, 24, "┤"},
        {18, 24, "┤"},
        {19, 24, "└"},
        {19, 41, "┬"},
        {19, 44, "┬"},
        {19, 78, "┬"},
        {19, 79, "┘"}}},
      {"the call list over the main screen (View Active List)",
       "<Left>V",
       {{19, 24, "┴"}, {19, 41, "┬"}, {19, 44, "┬"}, {19, 78, "┬"}, {19, 79, "┘"}}},
      {"the list selection over the status panel", "<Left>A", {{19, 62, "┴"}, {19, 78, "┤"}}},
      {"Call List Control over the client page", "<Left><Left>B", {{14, 49, "┼"}, {14, 76, "┼"}}},
      {"the script viewer after page 99 and Home",
       "<Left><Left>BC<F10><End><Home>",
       {{21, 47, "╚"}, {21, 48, "═"}, {21, 58, "═"}, {8, 47, "╢"}}},
      {"the empty history window", "<Left><Left>BC<Esc>H", {{12, 2, "╔"}, {12, 23, "═"}}},
      {"the key menu on the client page's bottom frame",
       "<Left><Left>S",
       {{24, 63, "╧"}, {24, 78, "╧"}}},
      {"the view menu on the client page's bottom frame",
       "<Left><Left>BV",
       {{24, 63, "╧"}, {24, 78, "╧"}}},
      {"the status marks over the client page",
       "<Left><Left>BM<Esc>",
       {{14, 4, "┬"}, {18, 4, "┤"}}},
      {"the editing help over the letter page", "<Left><Left>BC<Esc>L<F1><Enter>", {{9, 36, "╩"}}},
  };
  MakeList();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.place);
    Run(std::string(c.keys) + "<snap stacked>");
    const std::string& stacked = snap("stacked");
    for (const auto& [row, column, want] : c.joins) {
      EXPECT_EQ(Cells(stacked, row, column, 1), want) << "row " << row << " column " << column;
    }
    EXPECT_EQ(FrameFaults(stacked), std::vector<std::string>()) << stacked;
  }
  // The page label over the viewer's frame: "Page:  1 " and the frame on.
  Run("<Left><Left>BC<F10><End><Home><snap page 1>");
  EXPECT_EQ(Cells(snap("page 1"), 21, 49, 11), "Page:  1 ══");
}

TEST_F(CallingTest, FutureObjectivesAfterTheEvaluationKeepWhatWasTyped) {
  // The wrap-up in the order C, R, F, A, E: A shows the evaluations blank
  // while the next call's objectives are set, and the line records the
  // evaluations typed with C.
  MakeList();
  Run("<Left><Left>B"
      "C"
      "<Esc>S"
      "C"
      "Y<Enter>P<Enter>N<Enter>"
      "R"
      "4<Enter><Enter><Enter><Enter>"
      "F"
      "C"
      "01/15/27<Enter>10:30<Enter>A<Enter>"
      "<Esc>"
      "A"
      "<snap future objectives>"
      "2<Enter><Esc>"
      "E"
      "O"
      "R");
  for (int n = 39; n <= 41; ++n) {
    const FieldDef& f = Field(n);
    EXPECT_EQ(Row(snap("future objectives"), f.row).substr(static_cast<size_t>(f.col - 1), 1), " ")
        << "evaluation " << n - 38 << " is shown blank: " << snap("future objectives");
  }
  StoredNames();
  const std::string& rec = records_["BAKER;ANNA"];
  EXPECT_EQ(HistoryCount(rec), "1 ");
  const std::string line = GetField(rec, 55);
  EXPECT_EQ(line.substr(29, 3), "YPN") << line;
  EXPECT_EQ(line.substr(33, 3), "4  ") << line;
  EXPECT_EQ(line.substr(40, 7), "C------") << line;
  EXPECT_EQ(TrimRight(GetField(rec, 31)), "2") << "the next call's objective";
}

TEST_F(CallingTest, FutureObjectivesStartFromTheGeneralObjectives) {
  // A: the next call's objectives: number 2 in field 31, Enter into its
  // key words, which are emptied and filled with general objective 2.
  MakeList();
  Run("<Left><Left>B"
      "C"
      "<Esc>S"
      "A"
      "2<Enter><Esc>"
      "E"
      "O"
      "R");
  StoredNames();
  const std::string& rec = records_["BAKER;ANNA"];
  EXPECT_EQ(TrimRight(GetField(rec, 31)), "2");
  EXPECT_EQ(TrimRight(GetField(rec, 32)), "Set meeting");
}

}  // namespace
}  // namespace orv
