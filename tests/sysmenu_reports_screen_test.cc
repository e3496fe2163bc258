// The system menu's client list, summary of contacts, mailing labels and
// blank forms, run on the headless front end over a client file made for
// each case: the questions on the message line and the jobs they leave in
// the spool folder, compared byte for byte with the reviewed files in
// tests/golden; halting with Esc; two stations printing at once.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "exchange/demodata.h"
#include "store/recordfile.h"
#include "sysmenu/clientlist.h"
#include "sysmenu/labelsforms.h"
#include "sysmenu/summary.h"
#include "tests/sysmenu_fixture.h"

namespace orv {
namespace {

using Fields = std::map<int, std::string>;

// A history line of a call on `date` of `minutes`, evaluations `evals`
// and call type `type`.
std::string Call(const std::string& date, int minutes, const std::string& evals, char type) {
  HistoryLineParts p;
  p.date = date;
  p.time = "10:00";
  p.minutes = minutes;
  p.initials = "DS";
  p.objectives = "123";
  p.evaluations = evals;
  p.results = "123";
  p.letter = "  ";
  p.call_type = type;
  p.comment = "ok";
  return BuildHistoryLine(p);
}

class SystemMenuReportsTest : public SystemMenuScreenTest {
 protected:
  // Adds a client of `fields` (with history lines `calls`, oldest first,
  // and their count) to the data directory's client file.
  void Add(const Fields& fields, const std::vector<std::string>& calls = {}) {
    RecordManager rm;
    RecordFile file(rm);
    ASSERT_EQ(file.Open(dir_.Path("CLIENTS.BTR")).code(), rm::kOk);
    std::string rec = BlankClientRecord();
    for (const auto& [n, value] : fields) SetField(rec, n, value);
    for (size_t i = 0; i < calls.size(); ++i) {
      SetField(rec, kFirstHistoryField + static_cast<int>(i), calls[i]);
    }
    if (!calls.empty()) SetHistoryCount(rec, static_cast<int>(calls.size()));
    ASSERT_EQ(file.Insert(rec).code(), rm::kOk);
  }

  // Replaces the client file by an empty one.
  void EmptyClientFile() {
    RecordManager rm;
    ASSERT_EQ(rm.Remove(dir_.Path("CLIENTS.BTR")), rm::kOk);
    ASSERT_EQ(CreateRecordFile(rm, dir_.Path("CLIENTS.BTR"), ClientFileSpec()).code(), rm::kOk);
  }

  // The one job the run left.
  std::string OnlyJob() {
    const auto jobs = Jobs();
    EXPECT_EQ(jobs.size(), 1u);
    return jobs.empty() ? std::string() : jobs[0];
  }

  // Compares `job` with the reviewed file tests/golden/`name`; on a
  // difference the job is left beside the build for review.
  static void ExpectGolden(const std::string& job, const std::string& name) {
    const std::string path = std::string(ORV_SOURCE_DIR) + "/tests/golden/" + name;
    std::ifstream in(path, std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    if (!in || job != expected) {
      const std::string actual = std::string(ORV_BINARY_DIR) + "/golden-actual-" + name;
      std::ofstream(actual, std::ios::binary) << job;
      size_t at = 0;
      while (at < job.size() && at < expected.size() && job[at] == expected[at]) ++at;
      ADD_FAILURE() << name << " differs from byte " << at << "; the job is in " << actual;
    }
  }

  static bool RowHas(const std::string& snap, int row, const std::string& text) {
    return Row(snap, row).find(text) != std::string::npos;
  }

  std::vector<std::string> ClientList(const std::string& keys) {
    return RunMenu(keys, [](SystemMenuContext& ctx) { ClientListReport(ctx); });
  }
  std::vector<std::string> Summary(const std::string& keys) {
    return RunMenu(keys, [](SystemMenuContext& ctx) { SummaryOfContactsReport(ctx); });
  }
  std::vector<std::string> Labels(const std::string& keys) {
    return RunMenu(keys, [](SystemMenuContext& ctx) { MailingLabels(ctx); });
  }
  std::vector<std::string> Forms(const std::string& keys) {
    return RunMenu(keys, [](SystemMenuContext& ctx) { BlankForms(ctx); });
  }

  // 55 clients besides the three of the fixture, so that key 1 (custom
  // field 3, "Rep") prints 58 lines: the fixture's three (no rep) first,
  // then R01 to R55.
  void FiftyFiveMore() {
    for (int i = 1; i <= 55; ++i) {
      const std::string n = ZeroPad(i, 2);
      Fields f = {{field::kName, "CLIENT " + n + ";SAM"},
                  {field::kAccountNumber, "L" + n},
                  {field::kAccountKey, "L" + n},
                  {field::kContact1, "Sam Contact " + n},
                  {field::kPhone1, "217-555-01" + n},
                  {field::kType, "Retail"},
                  {field::kAddress1 + kAddressCity, "Springfield"},
                  {field::kAddress1 + kAddressState, "IL"},
                  {field::kZip, "627010" + n.substr(0, 1) + "0" + n.substr(1)},
                  {field::kPriority, std::to_string(i % 3 + 1)},
                  {17, "R" + n},
                  {field::kRecallDate, "27/01/" + ZeroPad(i % 28 + 1, 2)}};
      std::vector<std::string> calls;
      switch (i) {
        case 1:  // every field longer than its column
          f[field::kName] = "WESTINGHOUSE-HAMILTON SUPPLY";
          f[field::kName] += "XX";
          f[field::kContact1] = "Bartholomew Quincy";
          f[field::kType] = "Industrial Wholesale";
          f[field::kAddress1 + kAddressCity] = "Jacksonville Beach";
          f[field::kZip] = "322501234";
          break;
        case 2:  // phones 1 and 2 blank, phone 3 set
          f[field::kPhone1] = "";
          f[field::kPhone3] = "312-555-0102";
          break;
        case 3:  // phone 1 blank, phone 2 set
          f[field::kPhone1] = "";
          f[field::kPhone2] = "312-555-0103";
          break;
        case 4:  // phone 1 below 0: no phone text at all
          f[field::kPhone1] = "-1";
          f[field::kPhone2] = "312-555-0104";
          break;
        case 5:  // phone text that is no number
          f[field::kPhone1] = "none";
          break;
        case 6:  // two calls: the latest is line 2
          calls = {Call("11/02/26", 5, "YNP", 'O'), Call("12/15/26", 7, "YYY", 'I')};
          break;
        case 7:  // no recall date
          f[field::kRecallDate] = "";
          break;
        default:
          break;
      }
      Add(f, calls);
    }
  }
};

TEST_F(SystemMenuReportsTest, ClientListOfFiftyEightClientsBreaksAfterTheFiftySeventh) {
  FiftyFiveMore();
  ClientList("<snap key question>1<snap begin question><Enter>");
  EXPECT_TRUE(RowHas(snap("key question"), 22, "CLIENT LIST REPORT BY KEY:"))
      << snap("key question");
  EXPECT_EQ(Row(snap("key question"), 23).substr(0, 74),
            "Keys: C=Client  A=Account #  Z=Zipcode  T=Type  P=Priority  D=Date(Recall)");
  EXPECT_EQ(Row(snap("key question"), 24).substr(0, 23), "      1=Rep  2=Territor");
  EXPECT_TRUE(RowHas(snap("key question"), 25, "Press Letter or Number of Key Field desired: "));
  // The key rows are blanked; the printer's question follows.
  EXPECT_EQ(Row(snap("begin question"), 22).find_first_not_of(' '), std::string::npos)
      << snap("begin question");
  EXPECT_TRUE(
      RowHas(snap("begin question"), 25, "Press any key to begin printing  or Esc to Abort "));
  // At the end the message line names the job file, in place of what the
  // walk and the closing of the file had shown there.
  const auto names = ListFolder(dir_.Path("PRINT"));
  ASSERT_TRUE(names && names->size() == 1u);
  EXPECT_EQ(TrimRight(Row(final_screen(), 25)), "Printed: PRINT/" + names->front())
      << final_screen();
  ExpectGolden(OnlyJob(), "clientlist_58.prn");
}

TEST_F(SystemMenuReportsTest, KeyChoiceAsksAgainOutsideTheListAndEscPrintsNothing) {
  // "X" and Enter are no keys: the question comes again; Esc then ends
  // without a job.
  ClientList("X<Enter><snap asked again><Esc>");
  EXPECT_TRUE(RowHas(snap("asked again"), 22, "CLIENT LIST REPORT BY KEY:"));
  EXPECT_TRUE(RowHas(snap("asked again"), 25, "Press Letter or Number of Key Field desired: "));
  EXPECT_TRUE(Jobs().empty());
  // Esc at the printer's question prints nothing either.
  Summary("C<Esc>");
  EXPECT_TRUE(Jobs().empty());
}

TEST_F(SystemMenuReportsTest, ARecallDateThatIsNoDateIsReportedAndShownAsRead) {
  // The first client in name order has a recall date of month 13: the
  // date check stops at it with its message, then the report goes on.
  Add({{field::kName, "AAA FIRST"}, {field::kAccountKey, "Z1"}, {field::kRecallDate, "13/45/26"}});
  ClientList("C<Enter><snap bad date> ");
  EXPECT_TRUE(RowHas(snap("bad date"), 25, "Bad Date ! Press [any key] to continue"))
      << Row(snap("bad date"), 25);
  const std::string job = OnlyJob();
  const size_t first = job.find("AAA FIRST");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(job.substr(first + 113, 8), "13/45/26");
}

TEST_F(SystemMenuReportsTest, HaltingWithEscAndYesStopsWithoutEjectOrStatistics) {
  FiftyFiveMore();
  const std::string eject = "\x0c";
  for (const bool summary : {false, true}) {
    SCOPED_TRACE(summary ? "summary" : "client list");
    fs::remove_all(fs::path(dir_.path()) / "PRINT");
    // Esc waits when the first record has been printed; "Y" halts.
    if (summary) {
      Summary("C<Enter><ahead><Esc><snap halt question>Y");
    } else {
      ClientList("C<Enter><ahead><Esc><snap halt question>Y");
    }
    EXPECT_TRUE(RowHas(snap("halt question"), 25, "Halt Report (Y/N)"))
        << Row(snap("halt question"), 25);
    const std::string job = OnlyJob();
    EXPECT_EQ(job.find(eject), std::string::npos);
    EXPECT_EQ(job.find("OBJECTIVES:"), std::string::npos);
    EXPECT_EQ(job.find("STATISTICS"), std::string::npos);
    // The heading and the first client, nothing after it.
    EXPECT_TRUE(job.ends_with(summary ? "0\r\n" : "          \r\n")) << job;
    EXPECT_NE(job.find("ADAMS;JOHN"), std::string::npos);
    EXPECT_EQ(job.find("BAKER;ANNA"), std::string::npos);
  }
  // Any other answer goes on to the end: the same job as without a halt.
  // A key other than Esc typed ahead is taken and passed over.
  for (const char* answer : {"N", " ", "<Esc>", "<ahead>x<ahead><Esc>N"}) {
    SCOPED_TRACE(answer);
    fs::remove_all(fs::path(dir_.path()) / "PRINT");
    ClientList(std::string("1<Enter><ahead><Esc>") + answer);
    ExpectGolden(OnlyJob(), "clientlist_58.prn");
  }
}

TEST_F(SystemMenuReportsTest, TwoStationsPrintTheClientListIntoOneSpoolFolder) {
  FiftyFiveMore();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ClientList("1<Enter>");
    _exit(status_ == 0 ? 0 : 1);
  }
  ClientList("1<Enter>");
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  const auto jobs = Jobs();
  ASSERT_EQ(jobs.size(), 2u);
  for (const std::string& job : jobs) ExpectGolden(job, "clientlist_58.prn");
}

// Another station adds clients while this one prints the client list:
// every insert goes in, and the report is whole (its heading, every
// client it read, the eject code at the end).
TEST_F(SystemMenuReportsTest, AStationAddsClientsWhileTheListPrints) {
  FiftyFiveMore();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    RecordManager rm;
    RecordFile file(rm);
    if (!file.Open(dir_.Path("CLIENTS.BTR")).ok()) _exit(2);
    for (int i = 0; i < 300; ++i) {
      std::string rec = BlankClientRecord();
      SetField(rec, field::kName, "ZZ NEW " + std::to_string(i));
      SetField(rec, field::kAccountKey, "N" + std::to_string(i));
      if (!file.Insert(rec).ok()) _exit(3);
    }
    _exit(0);
  }
  ClientList("C<Enter>");
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string job = OnlyJob();
  EXPECT_TRUE(job.ends_with("\r\n\x0c")) << job.substr(job.size() > 200 ? job.size() - 200 : 0);
  const long long lines = std::count(job.begin(), job.end(), '\n');
  const long long pages = std::count(job.begin(), job.end(), '\x0c');
  const long long clients = lines - 7 * pages;
  EXPECT_GE(clients, 58);
  EXPECT_LE(clients, 358);
  EXPECT_EQ(pages, clients / 57 + 1);  // a break after every 57th, and the end
  // Afterwards the file holds them all.
  fs::remove_all(fs::path(dir_.path()) / "PRINT");
  ClientList("C<Enter>");
  const std::string after = OnlyJob();
  EXPECT_EQ(std::count(after.begin(), after.end(), '\n') -
                7 * std::count(after.begin(), after.end(), '\x0c'),
            358);
}

// 45 clients besides the fixture's three: 48 lines fill page 1 exactly.
// Forty of them had long latest calls (999 minutes), so the total length
// is far above 32,767 minutes.
TEST_F(SystemMenuReportsTest, SummaryOfFortyEightClientsFillsPageOneAndEndsWithStatistics) {
  for (int i = 1; i <= 45; ++i) {
    const std::string n = ZeroPad(i, 2);
    Fields f = {{field::kName, "CLIENT " + n},
                {field::kAccountKey, "S" + n},
                {field::kPriority, std::to_string(i % 3 + 1)},
                {field::kType, "Retail"}};
    std::vector<std::string> calls;
    if (i == 1) {
      // History count 3; line 3 has Y, P, Y and an outgoing call.
      calls = {Call("10/01/26", 3, "NNN", 'I'), Call("11/01/26", 4, "NNN", 'I'),
               Call("12/01/26", 12, "YPY", 'O')};
    } else if (i <= 41) {
      calls = {Call("12/0" + std::to_string(i % 9 + 1) + "/26", 999, "YN ", i % 2 ? 'L' : 'I')};
    } else if (i == 42) {
      calls = {Call("12/20/26", 20, "  P", 'X')};  // a call type that counts nowhere
    }
    Add(f, calls);
  }
  Summary("<snap key question>C<Enter>");
  EXPECT_TRUE(RowHas(snap("key question"), 22, "SUMMARY OF CONTACTS REPORT BY KEY:"));
  ExpectGolden(OnlyJob(), "summary_48.prn");
}

TEST_F(SystemMenuReportsTest, SummaryWhereEveryEvaluatedObjectiveWasMetPrintsPercentOverflow) {
  Add({{field::kName, "DAVIS;MARY"}, {field::kAccountKey, "M1"}},
      {Call("12/01/26", 5, "Y  ", 'O')});
  Add({{field::kName, "EVANS;ED"}, {field::kAccountKey, "M2"}},
      {Call("12/01/26", 4, "N  ", 'I'), Call("12/10/26", 6, " Y ", 'O')});
  Summary("C<Enter>");
  ExpectGolden(OnlyJob(), "summary_all_met.prn");
}

TEST_F(SystemMenuReportsTest, SummaryOverNobodyCalledOrAnEmptyFilePrintsZeroes) {
  // The fixture's three clients were never called: every average and
  // percentage over the called clients is 0.
  Summary("C<Enter>");
  ExpectGolden(OnlyJob(), "summary_none_called.prn");
  // An empty file: the end of the legend and the eject code only.
  fs::remove_all(fs::path(dir_.path()) / "PRINT");
  EmptyClientFile();
  Summary("C<Enter>");
  ExpectGolden(OnlyJob(), "summary_empty.prn");
  // The client list of an empty file: the heading, no eject code.
  fs::remove_all(fs::path(dir_.path()) / "PRINT");
  ClientList("C<Enter>");
  const std::string job = OnlyJob();
  EXPECT_NE(job.find("CLIENT LIST REPORT"), std::string::npos);
  EXPECT_EQ(job.find('\x0c'), std::string::npos);
}

class SystemMenuLabelsTest : public SystemMenuReportsTest {
 protected:
  void SetUp() override {
    SystemMenuReportsTest::SetUp();
    // Address 2 with a blank second line and a country; the stored label
    // lines; "T", which the system menu reads as address 1.
    Add({{field::kName, "EVANS;ED"},
         {field::kAccountKey, "E1"},
         {field::kAddressChoice, "2"},
         {field::kAddress1, "1 First Street"},
         {field::kAddress2, "PO Box 77"},
         {field::kAddress2 + kAddressCity, "Decatur"},
         {field::kAddress2 + kAddressState, "IL"},
         {field::kAddress2 + kAddressZip, "625211234"},
         {field::kCountry2, "USA"}});
    Add({{field::kName, "FOX;AL"},
         {field::kAccountKey, "F1"},
         {field::kAddressChoice, "L"},
         {field::kZip, "00501"},
         {field::kLabelFirst, "Attn: Al Fox"},
         {field::kLabelFirst + 1, "Fox Hardware"},
         {field::kLabelLast, "Peoria, IL  61602"}});
    Add({{field::kName, "  Gray Goods;  "},
         {field::kAccountKey, "G1"},
         {field::kAddressChoice, "T"},
         {field::kAddress1, "5 Gray Lane"},
         {field::kAddress1 + kAddressLine2, "Unit 3"},
         {field::kAddress1 + kAddressCity, "Joliet"},
         {field::kAddress1 + kAddressState, "IL"},
         {field::kZip, "60431"},
         {field::kCountry1, "Canada"}});
  }
};

TEST_F(SystemMenuLabelsTest, FourLinesPerLabelGiveSixLineLabelsInNameOrder) {
  Labels("<snap lines question>4<Enter><snap order question>A<snap begin question><Enter>");
  EXPECT_TRUE(RowHas(snap("lines question"), 25, "Lines per label: "))
      << Row(snap("lines question"), 25);
  EXPECT_TRUE(RowHas(snap("order question"), 25,
                     "Print in what order? [A]lpha by client name  [Z]ipcode order "))
      << Row(snap("order question"), 25);
  EXPECT_TRUE(
      RowHas(snap("begin question"), 25, "Press any key to begin printing  or Esc to Abort "));
  ExpectGolden(OnlyJob(), "menu_labels_6.prn");
}

TEST_F(SystemMenuLabelsTest, NineLinesPerLabelInZipOrderWithTheExtraCode) {
  // Printer entry 6 "Y": the extra code (entry 5) comes first.
  auto control = ReadTextLines(dir_.Path("ORVACNTR.DAT"));
  ASSERT_TRUE(control);
  (*control)[65] = "27:52";
  (*control)[66] = "Y";
  ASSERT_TRUE(WriteTextLines(dir_.Path("ORVACNTR.DAT"), *control));
  Labels("9<Enter>Z<Enter>");
  ExpectGolden(OnlyJob(), "menu_labels_9_zip.prn");
}

TEST_F(SystemMenuLabelsTest, LabelQuestionsAndHalting) {
  // Esc at the line count, another letter at the order, Esc at the
  // printer's question: nothing is printed.
  for (const char* keys : {"<Esc>", "6<Enter>X", "6<Enter>A<Esc>"}) {
    SCOPED_TRACE(keys);
    Labels(keys);
    EXPECT_TRUE(Jobs().empty());
  }
  // Esc after the first label and "Y": one label, nothing after it.
  Labels("5<Enter>A<Enter><ahead><Esc><snap halt question>Y");
  EXPECT_TRUE(RowHas(snap("halt question"), 25, "Halt Printing (Y/N)? "))
      << Row(snap("halt question"), 25);
  // 5 lines a label: no blank line after the text.
  EXPECT_EQ(OnlyJob(), "Gray Goods\r\n5 Gray Lane\r\nUnit 3\r\nJoliet, IL 60431\r\nCanada\r\n");
}

TEST_F(SystemMenuReportsTest, BlankFormsOnTheShippedTemplate) {
  Forms("<snap how many>2<Enter><snap begin question><Enter>");
  EXPECT_TRUE(RowHas(snap("how many"), 25, "How many blank forms do you need? "));
  ExpectGolden(OnlyJob(), "blank_forms_2.prn");
}

TEST_F(SystemMenuReportsTest, BlankFormsIgnorePositionLinesAndKeepEveryLineInside) {
  // Position lines with fields (0105 1440), field 0, field 96 and column
  // 80 place nothing on a blank form; a line longer than 79 is cut; the
  // CUSTOM lines get the labels of the control file.
  ASSERT_TRUE(WriteTextLines(dir_.Path("ORVANTIS.R5"),
                             {"CLIENT: ____________________     TYPE: ______________", "01051440",
                              "CUSTOM 1 :__  CUSTOM 3 :_____  CUSTOM 5 :________________",
                              "151117251942", "CUSTOM 2 :__  CUSTOM 4 :_____  CUSTOM 6 :____",
                              "00059601018002", std::string(85, '='), "", "LAST LINE"}));
  Forms("1<Enter><Enter>");
  ExpectGolden(OnlyJob(), "blank_forms_custom.prn");
}

TEST_F(SystemMenuReportsTest, BlankFormQuestionsAndAMissingTemplate) {
  for (const char* keys : {"<Esc>", "<Enter>", "0<Enter>", "1<Enter><Esc>"}) {
    SCOPED_TRACE(keys);
    Forms(keys);
    EXPECT_TRUE(Jobs().empty());
  }
  // Esc waiting after the first of three forms stops the run there.
  Forms("3<Enter><Enter><ahead><Esc>");
  const std::string job = OnlyJob();
  EXPECT_EQ(std::count(job.begin(), job.end(), '\x0c'), 1);
  // Without the template: a run error before anything is printed.
  fs::remove_all(fs::path(dir_.path()) / "PRINT");
  fs::remove(dir_.Path("ORVANTIS.R5"));
  bool thrown = false;
  RunMenu("1<Enter><Enter>", [&thrown](SystemMenuContext& ctx) {
    try {
      BlankForms(ctx);
    } catch (const RunError& e) {
      thrown = e.error == 53 && e.statement == kStatementFormTemplate;
    }
  });
  EXPECT_TRUE(thrown);
  EXPECT_TRUE(Jobs().empty());
}

// From the main menu: section 2 S, B and C and section 6 S run the
// print-outs, and the menu comes back after each.
TEST_F(SystemMenuReportsTest, TheMainMenuRunsThePrintOuts) {
  const struct {
    const char* keys;
    const char* golden;
  } kCases[] = {
      {"<Left>SC<Enter>", "summary_none_called.prn"},
      {"<Left>B2<Enter><Enter>", "blank_forms_2.prn"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.keys);
    fs::remove_all(fs::path(dir_.path()) / "PRINT");
    RunMenu(c.keys);
    EXPECT_TRUE(RowHas(final_screen(), 11, "Reports")) << final_screen();
    ExpectGolden(OnlyJob(), c.golden);
  }
  fs::remove_all(fs::path(dir_.path()) / "PRINT");
  RunMenu("<Left>CZ<Enter>");
  const std::string list = OnlyJob();
  // Zip order: Carter (10001), BAKER (60601), ADAMS (94105).
  const size_t carter = list.find("Carter"), baker = list.find("BAKER"), adams = list.find("ADAMS");
  EXPECT_TRUE(carter < baker && baker < adams) << list;
  EXPECT_NE(list.find("In order by: Zipcode"), std::string::npos);
  fs::remove_all(fs::path(dir_.path()) / "PRINT");
  RunMenu("<Right><Right><Right>S6<Enter>Z<Enter>");
  EXPECT_EQ(
      OnlyJob(),
      "Carter Tools Inc\r\n1 Carter Tools Inc Street\r\nSpringfield, IL 10001\r\n\r\n\r\n \r\n"
      "ANNA BAKER\r\n1 BAKER;ANNA Street\r\nSpringfield, IL 60601\r\n\r\n\r\n \r\n"
      "JOHN ADAMS\r\n1 ADAMS;JOHN Street\r\nSpringfield, IL 94105\r\n\r\n\r\n \r\n");
}

TEST_F(SystemMenuReportsTest, AFailingCommandDestinationIsAPrinterFaultOfEachPrintOut) {
  devices_.Set("LPT1", "command:cat >/dev/null; exit 4");
  const struct {
    const char* keys;
    void (*run)(SystemMenuContext&);
    int place;
  } kCases[] = {
      {"C<Enter>", ClientListReport, kStatementClientList},
      {"C<Enter>", SummaryOfContactsReport, kStatementSummary},
      {"6<Enter>A<Enter>", MailingLabels, kStatementLabels},
      {"1<Enter><Enter>", BlankForms, kStatementBlankForms},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.place);
    int place = 0, error = 0;
    RunMenu(c.keys, [&](SystemMenuContext& ctx) {
      try {
        c.run(ctx);
      } catch (const PrinterFailure& e) {
        place = e.statement;
        error = e.error;
      }
    });
    EXPECT_EQ(place, c.place);
    EXPECT_EQ(error, 25);
  }
  // Through the main menu: the error handler's printer message, then the
  // menu again.
  RunMenu("<Left>CC<Enter><snap printer problem> <snap menu>");
  EXPECT_TRUE(
      RowHas(snap("printer problem"), 25, "Problem with the printer [ 25  3410 ]--Press Enter"))
      << Row(snap("printer problem"), 25);
  EXPECT_TRUE(RowHas(snap("menu"), 11, "Reports")) << snap("menu");
}

// Every print-out of the system menu goes to a PDF folder as to any
// printer: one PDF each, its pages read back as text, the message line
// naming it.
TEST_F(SystemMenuReportsTest, EveryPrintOutPrintsToAPdfFolder) {
  if (std::system("pdftotext -v >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  }
  const struct {
    const char* keys;
    void (*run)(SystemMenuContext&);
    const char* text;
  } kCases[] = {
      {"C<Enter>", ClientListReport, "CLIENT LIST REPORT"},
      {"C<Enter>", SummaryOfContactsReport, "SUMMARY OF CONTACTS-STATISTICS SECTION"},
      {"6<Enter>A<Enter>", MailingLabels, "ADAMS;JOHN"},
      {"1<Enter><Enter>", BlankForms, "CLIENT INFORMATION AS OF:"},
  };
  int n = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    const std::string folder = "PDF" + std::to_string(++n);
    devices_.Set("LPT1", "pdf:" + folder);
    RunMenu(c.keys, c.run);
    const auto names = ListFolder(dir_.Path(folder));
    ASSERT_TRUE(names && names->size() == 1u);
    EXPECT_TRUE(names->front().ends_with(".PDF")) << names->front();
    EXPECT_EQ(TrimRight(Row(final_screen(), 25)), "Printed: " + folder + "/" + names->front());
    const std::string pdf = dir_.Path(folder + "/" + names->front());
    ASSERT_EQ(std::system(("pdftotext -layout '" + pdf + "' '" + pdf + ".txt'").c_str()), 0);
    EXPECT_NE(FileContents(pdf + ".txt").find(c.text), std::string::npos)
        << FileContents(pdf + ".txt");
  }
}

}  // namespace
}  // namespace orv
