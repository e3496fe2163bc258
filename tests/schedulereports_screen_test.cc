// The call-again schedule, the active call list report and the labels of
// the active list, run from the main menu on the headless front end: the
// questions on the message line, the jobs they leave in the spool folder
// (compared byte for byte with the reviewed files in tests/golden), Esc at
// each question, and a spool folder that cannot be written.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "contact/schedulereports.h"
#include "exchange/demodata.h"
#include "store/recordfile.h"
#include "tests/contact_fixture.h"

namespace orv {
namespace {

struct ExtraClient {
  const char* name;
  const char* account;
  const char* recall;  // key form
  const char* am_pm;
  const char* phone;
  const char* extension;
  const char* contact;
  std::vector<std::string> calls;  // history dates, oldest first
  const char* address_choice = "";
};

class ScheduleReportsTest : public ContactScreenTest {
 protected:
  void SetUp() override {
    ContactScreenTest::SetUp();
    const ExtraClient clients[] = {
        {"DAVIS;MARY", "A4", "26/12/26", "A", "312-555-0144", "21", "Mary Davis", {"12/01/26"}},
        {"Evans Supply",
         "A5",
         "26/12/28",
         "P",
         "217-555-0190",
         "",
         "Ed Evans",
         {"11/02/26", "11/20/26", "12/03/26", "12/15/26"},
         "2"},
        {"FOX;AL", "A6", "26/12/20", "P", "773-555-0101", "9", "Al Fox", {}, "T"},
    };
    for (const ExtraClient& c : clients) Insert(c);
  }

  void Insert(const ExtraClient& c) {
    RecordManager rm;
    RecordFile file(rm);
    ASSERT_EQ(file.Open(dir_.Path("CLIENTS.BTR")).code(), rm::kOk);
    std::string rec = BlankClientRecord();
    SetField(rec, field::kName, c.name);
    SetField(rec, field::kAccountNumber, c.account);
    SetField(rec, field::kAccountKey, c.account);
    SetField(rec, field::kRecallDate, c.recall);
    SetField(rec, field::kRecallAmPm, c.am_pm);
    SetField(rec, field::kRecallTime, "09:30");
    SetField(rec, field::kPhone1, c.phone);
    SetField(rec, field::kExtension1, c.extension);
    SetField(rec, field::kContact1, c.contact);
    SetField(rec, field::kPriority, "2");
    SetField(rec, field::kAddress1, std::string("1 ") + c.name + " Street");
    SetField(rec, field::kAddress1 + kAddressCity, "Peoria");
    SetField(rec, field::kAddress1 + kAddressState, "IL");
    SetField(rec, field::kZip, "616021234");
    SetField(rec, field::kAddress2, "PO Box 77");
    SetField(rec, field::kAddress2 + kAddressCity, "Decatur");
    SetField(rec, field::kAddress2 + kAddressState, "IL");
    SetField(rec, field::kAddress2 + kAddressZip, "62521");
    SetField(rec, field::kCountry2, "USA");
    SetField(rec, field::kAddressChoice, c.address_choice);
    SetField(rec, field::kLabelFirst, "Attn: Al Fox");
    SetField(rec, field::kLabelFirst + 1, "Fox Hardware");
    SetField(rec, field::kLabelFirst + 2, "9 Main Street");
    SetField(rec, field::kLabelFirst + 3, "Peoria, IL  61602");
    int n = 0;
    for (const std::string& date : c.calls) {
      HistoryLineParts parts;
      parts.date = date;
      parts.time = "10:00";
      parts.initials = "DS";
      parts.objectives = "123";
      parts.evaluations = "YNP";
      parts.results = "123";
      parts.letter = "  ";
      SetField(rec, kFirstHistoryField + n++, BuildHistoryLine(parts));
    }
    SetHistoryCount(rec, n);
    ASSERT_EQ(file.Insert(rec).code(), rm::kOk);
  }

  // The active list TODAY with `entries` of (account, status), in order.
  void MakeList(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<ListEntry> list;
    for (const auto& [account, status] : entries) {
      list.push_back(
          {"Client " + account, account, status == "Called" ? "12/22/26 " : "12/01/26 ", status});
    }
    WriteTodayList(list);
  }

  // Compares `job` with the reviewed file tests/golden/`name`; on a
  // difference the job is left beside the build for review.
  static void ExpectGolden(const std::string& job, const std::string& name) {
    const std::string path = std::string(ORV_SOURCE_DIR) + "/tests/golden/" + name;
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "missing " << path;
    const std::string expected((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    if (job != expected) {
      const std::string actual = std::string(ORV_BINARY_DIR) + "/golden-actual-" + name;
      std::ofstream(actual, std::ios::binary) << job;
      size_t at = 0;
      while (at < job.size() && at < expected.size() && job[at] == expected[at]) ++at;
      ADD_FAILURE() << name << " differs from byte " << at << "; the job is in " << actual;
    }
  }

  static bool RowHas(const std::string& snap, const std::string& text) {
    return Row(snap, 25).find(text) != std::string::npos;
  }
};

// Column 4 of the main menu opens with one step right.
constexpr char kSchedule[] = "<Right>C";
constexpr char kListReport[] = "<Right>A";
constexpr char kLabels[] = "<Right>L";

TEST_F(ScheduleReportsTest, ScheduleListsTheRangeInRecallOrderWithTheLastThreeCalls) {
  // From 12/24/26 to 12/31/26: BAKER (no calls), DAVIS (one call), Evans
  // (four calls: the newest three), ADAMS; FOX lies before the range and
  // Carter after it.
  Run(std::string(kSchedule) +
      "<snap starting date>12/24/26<Enter><snap ending date>12/31/26<Enter>" +
      "<snap begin question><Enter><snap printed>");
  EXPECT_EQ(Row(snap("starting date"), 25).substr(0, 70),
            "CALL AGAIN SCHEDULE:  Starting Date: 12/22/26  Ending Date: 12/22/26  ");
  EXPECT_TRUE(RowHas(snap("ending date"), "Starting Date: 12/24/26  Ending Date: 12/22/26"))
      << Row(snap("ending date"), 25);
  EXPECT_TRUE(RowHas(snap("begin question"), "Press <enter> to begin  <Esc> to abort "))
      << Row(snap("begin question"), 25);
  const auto jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  ExpectGolden(jobs[0], "schedule_range.prn");
}

// When a report ends the message line names where its job went, in place
// of the file boundary its walk met, and keeps it in sight over the main
// menu's help line until the next key; with help lines off the row is
// then empty.
TEST_F(ScheduleReportsTest, AtTheEndTheMessageLineSaysWhereTheJobWent) {
  // To 12/31/27: the walk reads past the last recall date, to the end of
  // the file.
  const std::string keys = std::string(kSchedule) + "12/24/26<Enter>12/31/27<Enter><Enter>";
  for (const char* help : {"N", "Y"}) {
    SCOPED_TRACE(help);
    SetControlLines({{kControlHelpLines, help}});
    fs::remove_all(dir_.Path("PRINT"));
    Run(keys + "<snap printed><Down><snap next key>");
    const auto names = ListFolder(dir_.Path("PRINT"));
    ASSERT_TRUE(names && names->size() == 1u);
    EXPECT_EQ(TrimRight(Row(snap("printed"), 25)), "Printed: PRINT/" + names->front())
        << snap("printed");
    EXPECT_EQ(TrimRight(Row(snap("next key"), 25)),
              std::string(help) == "N" ? "" : " \u25BA Print the active call list \u25C4")
        << snap("next key");
  }
  // A command destination: the command the job went to.
  devices_.Set("LPT1", "command:cat >/dev/null");
  Run(keys + "<snap printed>");
  EXPECT_EQ(TrimRight(Row(snap("printed"), 25)), "Printed by: cat >/dev/null") << snap("printed");
}

TEST_F(ScheduleReportsTest, ScheduleWhoseEndLiesBeforeItsStartPrintsTheHeaderOnly) {
  Run(std::string(kSchedule) + "12/31/26<Enter>12/24/26<Enter><Enter>");
  const auto jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  ExpectGolden(jobs[0], "schedule_reversed.prn");
}

TEST_F(ScheduleReportsTest, ScheduleRefusesBadDatesAndEscPrintsNothing) {
  const struct {
    const char* keys;
    size_t jobs;
  } kCases[] = {
      {"<Esc>", 0},                                // at the starting date
      {"12/24/26<Enter><Esc>", 0},                 // at the ending date
      {"12/24/26<Enter>12/31/26<Enter><Esc>", 0},  // at the printer's begin question
      {"13/45/26<Enter><Esc>", 0},                 // a refused date, asked again
      {"13/45/26<Enter>12/24/26<Enter>12/31/26<Enter><Enter>", 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.keys);
    fs::remove_all(fs::path(dir_.path()) / "PRINT");
    Run(std::string(kSchedule) + c.keys + "<snap menu>");
    EXPECT_EQ(Jobs().size(), c.jobs);
    // Back on the main screen with the reports column open.
    EXPECT_NE(Row(snap("menu"), 6).find("Daily Call Summary"), std::string::npos) << snap("menu");
  }
  // The refused date is reported and the same question comes back.
  fs::remove_all(fs::path(dir_.path()) / "PRINT");
  Run(std::string(kSchedule) +
      "13/45/26<Enter><snap asked again>12/24/26<Enter><snap ending date>");
  EXPECT_TRUE(RowHas(snap("asked again"), "Starting Date: 12/22/26  Ending Date: 12/22/26"))
      << Row(snap("asked again"), 25);
  EXPECT_TRUE(RowHas(snap("ending date"), "Starting Date: 12/24/26  Ending Date: 12/22/26"))
      << Row(snap("ending date"), 25);
  // After a refused date, and after a starting date typed over with
  // blanks (no range at all), the same range gives the same job.
  for (const char* refused : {"13/45/26<Enter>", "        <Enter>"}) {
    SCOPED_TRACE(refused);
    fs::remove_all(fs::path(dir_.path()) / "PRINT");
    Run(std::string(kSchedule) + refused +
        "<snap asked again>12/24/26<Enter>12/31/26<Enter><Enter>");
    EXPECT_TRUE(RowHas(snap("asked again"), "Starting Date: 12/22/26  Ending Date: 12/22/26"))
        << Row(snap("asked again"), 25);
    const auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    ExpectGolden(jobs[0], "schedule_range.prn");
  }
}

TEST_F(ScheduleReportsTest, ListReportPutsTheFiftySecondLineOnANewPage) {
  // 53 entries, one of them a client that is no longer in the file: 52
  // lines, the 51st the last of page 1, the 52nd alone on page 2.
  std::vector<std::pair<std::string, std::string>> entries;
  const char* accounts[] = {"A1", "A2", "A3", "A4", "A5", "A6"};
  const char* marks[] = {"", "Called", "Next", "C14:30"};
  for (int i = 0; i < 52; ++i) {
    entries.emplace_back(accounts[i % 6], marks[i % 4]);
    if (i == 10) entries.emplace_back("GONE", "");
  }
  MakeList(entries);
  Run(std::string(kListReport) + "<snap begin question><Enter>");
  EXPECT_TRUE(RowHas(snap("begin question"), "Press <enter> to begin  <Esc> to abort "))
      << Row(snap("begin question"), 25);
  const auto jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  ExpectGolden(jobs[0], "list_report_pages.prn");
}

TEST_F(ScheduleReportsTest, ListReportEscAtTheBeginQuestionPrintsNothing) {
  MakeList({{"A1", ""}});
  Run(std::string(kListReport) + "<Esc><snap after Esc>");
  EXPECT_TRUE(Jobs().empty());
  EXPECT_NE(Row(snap("after Esc"), 6).find("Daily Call Summary"), std::string::npos)
      << snap("after Esc");
}

TEST_F(ScheduleReportsTest, LabelsForCalledClientsOnAListWithoutMarksPrintNothing) {
  MakeList({{"A1", ""}, {"A4", "Next"}, {"A5", "C14:30"}});
  Run(std::string(kLabels) + "<snap align question>N<snap which clients>1");
  EXPECT_TRUE(RowHas(snap("align question"), "Align Labels and/or # of Lines (Y/N) "))
      << Row(snap("align question"), 25);
  EXPECT_TRUE(RowHas(snap("which clients"),
                     "Print Labels for: [1] Clients Called  or  [2] All Clients in list "))
      << Row(snap("which clients"), 25);
  // The printer start question comes next; Enter begins.
  fs::remove_all(fs::path(dir_.path()) / "PRINT");
  Run(std::string(kLabels) + "N1<Enter>");
  const auto jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  ExpectGolden(jobs[0], "labels_none_called.prn");
}

TEST_F(ScheduleReportsTest, LabelsWithAnAnswerOutsideOneAndTwoPrintEveryClient) {
  // Address 1, address 2 with its country (Evans) and the stored label
  // lines (FOX); the missing client is skipped.
  MakeList({{"A1", ""}, {"GONE", "Called"}, {"A5", "Called"}, {"A6", "Next"}, {"A4", ""}});
  Run(std::string(kLabels) + "N7<Enter>");
  const auto jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  ExpectGolden(jobs[0], "labels_all.prn");
}

TEST_F(ScheduleReportsTest, LabelAlignmentPrintsATestLabelAndSetsTheBlankLines) {
  // 8 lines a label: a test label with 3 blank lines, then the called
  // clients only, each followed by 3 blank lines. Esc at the line count
  // puts the count back to 1 and prints no test label.
  MakeList({{"A1", ""}, {"A5", "Called"}, {"A4", "Called"}});
  Run(std::string(kLabels) + "Y<Esc>Y8<Enter>X" + "N1<Enter>");
  const auto jobs = Jobs();
  ASSERT_EQ(jobs.size(), 2u);
  ExpectGolden(jobs[0], "labels_test_label.prn");
  ExpectGolden(jobs[1], "labels_called.prn");
  // Esc at the first question prints nothing; so does Esc at the choice.
  for (const char* keys : {"<Esc>", "N<Esc>", "N2<Esc>"}) {
    SCOPED_TRACE(keys);
    fs::remove_all(fs::path(dir_.path()) / "PRINT");
    Run(std::string(kLabels) + keys);
    EXPECT_TRUE(Jobs().empty());
  }
}

TEST_F(ScheduleReportsTest, ASpoolFolderThatCannotBeWrittenShowsThePrinterFault) {
  MakeList({{"A1", ""}});
  // A plain file where the spool folder belongs: the ready test reports
  // the printer unavailable; "T" prints anyway and the first byte fails.
  { std::ofstream(dir_.Path("PRINT")) << "not a folder"; }
  Run(std::string(kListReport) +
      "<snap printer problem>T<snap begin question><Enter><snap printer fault> <snap menu>");
  EXPECT_TRUE(RowHas(snap("printer problem"), "Printer Problem!! [8]  Press <anykey> to continue "))
      << Row(snap("printer problem"), 25);
  EXPECT_TRUE(RowHas(snap("begin question"), "Press <enter> to begin  <Esc> to abort "))
      << Row(snap("begin question"), 25);
  EXPECT_TRUE(RowHas(snap("printer fault"), "Printer Fault--( 68  1770 )--"))
      << Row(snap("printer fault"), 25);
  // After the key: the main screen again.
  EXPECT_NE(Row(snap("menu"), 6).find("Daily Call Summary"), std::string::npos) << snap("menu");
  std::ifstream in(dir_.Path("PRINT"));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "not a folder");
}

// A command destination that fails takes each report to the printer fault
// with the report's own statement, and back to the main client screen.
TEST_F(ScheduleReportsTest, AFailingCommandDestinationIsAPrinterFaultOfTheReport) {
  MakeList({{"A1", "Called"}, {"A4", ""}});
  const struct {
    const char* keys;
    const char* fault;
  } kCases[] = {
      {"<Right>C12/24/26<Enter>12/31/26<Enter><Enter>", "Printer Fault--( 25  1760 )--"},
      {"<Right>A<Enter>", "Printer Fault--( 25  1770 )--"},
      {"<Right>LN2<Enter>", "Printer Fault--( 25  1780 )--"},
      {"<Right>LY8<Enter>", "Printer Fault--( 25  1781 )--"},  // the test label
  };
  devices_.Set("LPT1", "command:cat >/dev/null; exit 4");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.keys);
    Run(std::string(c.keys) + "<snap printer fault> <snap menu>");
    EXPECT_TRUE(RowHas(snap("printer fault"), c.fault)) << Row(snap("printer fault"), 25);
    EXPECT_EQ(Row(snap("menu"), 25).find("Printer Fault"), std::string::npos);
    EXPECT_NE(Row(snap("menu"), 6).find("Daily Call Summary"), std::string::npos) << snap("menu");
  }
}

// Two stations print the same schedule into one spool folder at the same
// moment (the same fixed clock): two whole jobs, neither overwriting the
// other.
TEST_F(ScheduleReportsTest, TwoStationsPrintTheScheduleIntoOneSpoolFolder) {
  const std::string keys = std::string(kSchedule) + "12/24/26<Enter>12/31/26<Enter><Enter>";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Run(keys);
    _exit(status_ == 0 ? 0 : 1);
  }
  Run(keys);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  const auto jobs = Jobs();
  ASSERT_EQ(jobs.size(), 2u);
  for (const std::string& job : jobs) ExpectGolden(job, "schedule_range.prn");
}

// The label lines by the address choice of field 50.
TEST(LabelLinesTest, AddressChoiceChoosesTheLines) {
  std::string rec = BlankClientRecord();
  SetField(rec, field::kName, "SMITH;JOHN");
  SetField(rec, field::kAddress1, "1 Elm Street");
  SetField(rec, field::kAddress1 + kAddressCity, "Peoria");
  SetField(rec, field::kAddress1 + kAddressState, "IL");
  SetField(rec, field::kZip, "61602");
  SetField(rec, field::kCountry1, "Canada");
  SetField(rec, field::kAddress2, "PO Box 5");
  SetField(rec, field::kAddress2 + kAddressLine2, "Dock 2");
  SetField(rec, field::kAddress2 + kAddressCity, "Decatur");
  SetField(rec, field::kAddress2 + kAddressState, "IL");
  SetField(rec, field::kAddress2 + kAddressZip, "625211234");
  SetField(rec, field::kLabelFirst, "Stored 1");
  SetField(rec, field::kLabelLast, "Stored 5");
  using Lines = std::vector<std::string>;
  const Lines address1 = {"JOHN SMITH", "1 Elm Street", "Peoria, IL 61602", "Canada", ""};
  const Lines address2 = {"JOHN SMITH", "PO Box 5", "Dock 2", "Decatur, IL 62521-1234", ""};
  const Lines stored = {"Stored 1", "", "", "", "Stored 5"};
  const struct {
    const char* choice;
    Lines lines;
  } kCases[] = {{"", address1},  {"1", address1}, {"X", address1},
                {"2", address2}, {"T", stored},   {"L", stored}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.choice);
    SetField(rec, field::kAddressChoice, c.choice);
    EXPECT_EQ(LabelLinesOf(rec), c.lines);
  }
}

// The dates under "Dates for Last 3 Calls": the newest first, as many as
// there are, at most three; a count above the ten lines is held to ten.
TEST(ScheduleLineTest, DatesOfTheNewestThreeCalls) {
  std::string rec = BlankClientRecord();
  SetField(rec, field::kRecallDate, "26/12/24");
  for (int i = 0; i < kHistoryLines; ++i) {
    SetField(rec, kFirstHistoryField + i, "12/" + ZeroPad(i + 1, 2) + "/26  10:00");
  }
  const struct {
    int count;
    const char* dates;
  } kCases[] = {{0, ""},
                {1, "12/01/26"},
                {2, "12/02/26  12/01/26"},
                {3, "12/03/26  12/02/26  12/01/26"},
                {10, "12/10/26  12/09/26  12/08/26"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.count);
    SetHistoryCount(rec, c.count);
    const std::string line = ScheduleDetailLine(rec);
    EXPECT_EQ(line.substr(0, 8), "12/24/26");
    EXPECT_EQ(line.size() > 96 ? line.substr(96) : "", c.dates);
  }
}

}  // namespace
}  // namespace orv
