// The daily call summary from the main menu on the headless front end: the
// printed job compared byte for byte with reviewed pages, the clear
// question, the printer-ready test through the station's device settings,
// and destinations that fail while the report prints.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "client/clientfile.h"
#include "contact/dailylog.h"
#include "contact/dailysummary.h"
#include "exchange/demodata.h"
#include "tests/contact_fixture.h"
#include "tests/headless_program.h"
#include "tests/test_support.h"

namespace orv {
namespace {

// From the main menu (column 3): column 4, D.
constexpr char kDailySummary[] = "<Right>D";

struct Call {
  const char* name;
  const char* time;
  int minutes;
  const char* evaluations;
  char type;
};

class DailySummaryTest : public ContactScreenTest {
 protected:
  // The log DS.LOG holding `calls`, made with the program's own record
  // layout and history lines.
  void WriteLog(const std::vector<Call>& calls) {
    RecordManager rm;
    PositionBlock b;
    std::string def = DailyLogSpec().ToCreateBuffer();
    uint16_t len = static_cast<uint16_t>(def.size());
    std::string key = dir_.Path("DS.LOG") + '\0';
    ASSERT_EQ(rm.Call(rm::kCreate, b, def, len, key, 0), rm::kOk);
    key = dir_.Path("DS.LOG") + '\0';
    ASSERT_EQ(rm.Call(rm::kOpen, b, def, len, key, 0), rm::kOk);
    for (const Call& c : calls) {
      std::string client = BlankClientRecord();
      SetField(client, field::kName, c.name);
      SetField(client, field::kPriority, "2");
      SetField(client, field::kType, "Retail");
      SetField(client, field::kAccountKey, "A1");
      HistoryLineParts p;
      p.date = "12/22/26";
      p.time = c.time;
      p.minutes = c.minutes;
      p.initials = "DS";
      p.objectives = "123";
      p.evaluations = c.evaluations;
      p.results = "12 ";
      p.call_type = c.type;
      p.comment = "Spoke with buyer";
      std::string rec = DailyLogRecord(client, BuildHistoryLine(p));
      len = kDailyLogLength;
      key.assign(128, ' ');
      ASSERT_EQ(rm.Call(rm::kInsert, b, rec, len, key, 0), rm::kOk);
    }
  }

  int LogCount(const std::string& name) {
    const auto records = testing::ReadAlongKey({}, dir_.Path(name), kDailyLogLength);
    return records ? static_cast<int>(records->size()) : -1;
  }

  // Every file of the spool folder (hidden temporary files included).
  std::vector<std::string> SpoolFiles() {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir_.Path("PRINT"), ec)) {
      out.push_back(e.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  std::string SpoolJob(const std::string& name) {
    std::ifstream in(dir_.Path("PRINT/" + name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The one job printed, compared byte for byte with tests/golden/`golden`.
  void ExpectGolden(const std::string& golden) {
    const std::vector<std::string> files = SpoolFiles();
    ASSERT_EQ(files.size(), 1u) << "one finished job and nothing else";
    const std::string job = SpoolJob(files[0]);
    std::ifstream in(std::string(ORV_SOURCE_DIR) + "/tests/golden/" + golden, std::ios::binary);
    ASSERT_TRUE(in) << golden;
    std::ostringstream want;
    want << in.rdbuf();
    if (job != want.str()) {
      std::ofstream(std::string(ORV_BINARY_DIR) + "/" + golden + ".actual", std::ios::binary)
          << job;
    }
    EXPECT_TRUE(job == want.str()) << "printed job differs from " << golden << "; see "
                                   << ORV_BINARY_DIR << "/" << golden << ".actual";
  }

  static bool AnyRowHas(const std::vector<std::string>& snaps, int row, const std::string& text) {
    return std::any_of(snaps.begin(), snaps.end(), [&](const std::string& s) {
      return Row(s, row).find(text) != std::string::npos;
    });
  }
};

std::vector<Call> FortyFiveCalls() {
  const char* names[] = {"BAKER;ANNA", "Carter Tools Inc", "ADAMS;JOHN"};
  const char* evaluations[] = {"YN ", "PP ", "   ", "YYY", "NNP"};
  const char types[] = {'O', 'I', 'L', 'O'};
  std::vector<Call> calls;
  static std::vector<std::string> times;
  times.clear();
  for (int i = 0; i < 45; ++i) {
    char t[8];
    std::snprintf(t, sizeof t, "%02d:%02d", 8 + i / 6, (i % 6) * 10);
    times.push_back(t);
  }
  for (int i = 0; i < 45; ++i) {
    calls.push_back({names[i % 3], times[static_cast<size_t>(i)].c_str(), 1 + i % 7,
                     evaluations[i % 5], types[i % 4]});
  }
  return calls;
}

// 45 calls in date and time order: one full page, a page of header and
// footer only, then the statistics; N keeps the log.
TEST_F(DailySummaryTest, FortyFiveCallsPrintTwoPagesAndTheStatistics) {
  WriteLog(FortyFiveCalls());
  const auto screens =
      Run(std::string(kDailySummary) +
          "<snap order question>D<snap ready question><Enter><snap clear question>N");
  EXPECT_TRUE(AnyRowHas(screens, 25, "[A]lpha by Client name   or  [D]ate and Time order "));
  EXPECT_TRUE(AnyRowHas(screens, 25, "Press <enter> to begin  <Esc> to abort "));
  EXPECT_TRUE(AnyRowHas(screens, 25, "Clear the Daily Summary File (Y/N)? "));
  ExpectGolden("daily_summary_45.prn");
  EXPECT_EQ(LogCount("DS.LOG"), 45) << "N keeps the log";
  EXPECT_EQ(LogCount("DS.OLD"), -1);
}

// Calls of 1, 2 and 2 minutes with evaluations Y N blank / P P blank /
// blank, one of each call type, by client name; Y clears the log.
TEST_F(DailySummaryTest, StatisticsOfThreeCallsByName) {
  WriteLog({{"Carter Tools Inc", "09:00", 1, "YN ", 'I'},
            {"ADAMS;JOHN", "09:30", 2, "PP ", 'O'},
            {"BAKER;ANNA", "10:00", 2, "   ", 'L'}});
  Run(std::string(kDailySummary) + "A<Enter>Y");
  ExpectGolden("daily_summary_stats.prn");
  EXPECT_EQ(LogCount("DS.LOG"), 0) << "cleared";
  EXPECT_EQ(LogCount("DS.OLD"), 3) << "the old log is kept";
}

// The contact manager's daily summary printed to a PDF folder: the PDF's
// text is the report's, its statistics page included.
TEST_F(DailySummaryTest, PrintsToAPdfFolder) {
  if (std::system("pdftotext -v >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  }
  devices_.Set("LPT1", "pdf:PDF");
  WriteLog({{"Carter Tools Inc", "09:00", 1, "YN ", 'I'}});
  Run(std::string(kDailySummary) + "A<Enter>N");
  const auto names = FolderNames(dir_.Path("PDF"));
  ASSERT_EQ(names.size(), 1u);
  ASSERT_TRUE(names[0].ends_with(".PDF")) << names[0];
  const std::string pdf = dir_.Path("PDF/" + names[0]);
  ASSERT_EQ(std::system(("pdftotext -layout '" + pdf + "' '" + pdf + ".txt'").c_str()), 0);
  const std::string text = FileContents(pdf + ".txt");
  EXPECT_NE(text.find("Carter Tools Inc"), std::string::npos) << text;
  EXPECT_NE(text.find("Daily Call Summary - Statistical Information"), std::string::npos) << text;
}

// The built program under a locale that writes a decimal comma prints the
// same statistics: the average length is 1.666667 minutes, with a point.
TEST_F(DailySummaryTest, TheProgramPrintsTheSameStatisticsUnderADecimalCommaLocale) {
  DecimalCommaLocale comma;
  if (!comma.Available()) GTEST_SKIP() << comma.WhyNot();
  WriteLog({{"Carter Tools Inc", "09:00", 1, "YN ", 'I'},
            {"ADAMS;JOHN", "09:30", 2, "PP ", 'O'},
            {"BAKER;ANNA", "10:00", 2, "   ", 'L'}});
  ASSERT_EQ(RunBuiltProgram("orvantis", dir_.path(), std::string(kDailySummary) + "A<Enter>Y",
                            comma.Environment())
                .status,
            0);
  ExpectGolden("daily_summary_stats.prn");
}

// Two stations of the same user print the summary into one spool folder at
// the same time: two whole jobs, each the full report.
TEST_F(DailySummaryTest, TwoStationsPrintAtOnce) {
  WriteLog({{"Carter Tools Inc", "09:00", 1, "YN ", 'I'},
            {"ADAMS;JOHN", "09:30", 2, "PP ", 'O'},
            {"BAKER;ANNA", "10:00", 2, "   ", 'L'}});
  const std::string keys = std::string(kDailySummary) + "A<Enter>N";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Run(keys);
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  Run(keys);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the other station failed";
  const std::vector<std::string> files = SpoolFiles();
  ASSERT_EQ(files.size(), 2u);
  std::ifstream in(std::string(ORV_SOURCE_DIR) + "/tests/golden/daily_summary_stats.prn",
                   std::ios::binary);
  std::ostringstream want;
  want << in.rdbuf();
  for (const std::string& f : files) EXPECT_TRUE(SpoolJob(f) == want.str()) << f;
  EXPECT_EQ(LogCount("DS.LOG"), 3);
}

TEST_F(DailySummaryTest, ClearQuestionKeepsTheLogOnNAndEsc) {
  const struct {
    const char* answer;
    bool cleared;
  } kCases[] = {{"N", false}, {"n", false}, {"<Esc>", false}, {"Y", true}, {"X", true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.answer);
    fs::remove(dir_.Path("DS.LOG"));
    fs::remove(dir_.Path("DS.OLD"));
    WriteLog({{"ADAMS;JOHN", "09:30", 2, "PP ", 'O'}});
    Run(std::string(kDailySummary) + "D<Enter>" + c.answer);
    EXPECT_EQ(LogCount("DS.LOG"), c.cleared ? 0 : 1);
    EXPECT_EQ(LogCount("DS.OLD"), c.cleared ? 1 : -1);
  }
}

// A by client name; any other key, Esc included, date and time.
TEST_F(DailySummaryTest, OrderKeyChoosesTheKey) {
  const struct {
    const char* key;
    const char* label;
    const char* first;
  } kCases[] = {{"A", "In order by: Name of Client", "ADAMS;JOHN"},
                {"a", "In order by: Name of Client", "ADAMS;JOHN"},
                {"D", "In order by: Date & Time", "Carter Tools Inc"},
                {"<Esc>", "In order by: Date & Time", "Carter Tools Inc"},
                {"X", "In order by: Date & Time", "Carter Tools Inc"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.key);
    fs::remove_all(dir_.Path("PRINT"));
    fs::remove(dir_.Path("DS.LOG"));
    WriteLog(
        {{"Carter Tools Inc", "09:00", 1, "YN ", 'I'}, {"ADAMS;JOHN", "09:30", 2, "PP ", 'O'}});
    Run(std::string(kDailySummary) + c.key + "<Enter>N");
    const std::vector<std::string> files = SpoolFiles();
    ASSERT_EQ(files.size(), 1u);
    std::istringstream job(SpoolJob(files[0]));
    std::vector<std::string> lines;
    for (std::string line; std::getline(job, line);) lines.push_back(line);
    ASSERT_GT(lines.size(), 8u);
    EXPECT_EQ(lines[4].rfind(c.label, 0), 0u) << lines[4];
    EXPECT_EQ(lines[8].rfind(c.first, 0), 0u) << "first detail line: " << lines[8];
  }
}

TEST_F(DailySummaryTest, EmptyLogPrintsNothing) {
  WriteLog({});
  Run(std::string(kDailySummary) + "D<Enter>");
  EXPECT_TRUE(SpoolFiles().empty()) << "no job, not even the start codes";
}

// The ready test on the station's printer whose status byte the device
// settings give.
TEST_F(DailySummaryTest, ReadyTestReportsAnyStatusButReady) {
  const struct {
    const char* status;
    const char* keys;  // after the order key
    bool problem_shown;
    bool printed;
  } kCases[] = {
      {"144", "<Enter>N", false, true},  // ready: straight to the begin question
      {"208", "T<Enter>N", true, true},  // ready and acknowledge: T prints anyway
      {"16", "X<Esc>", true, false},     // busy and selected: a retry, then Esc
      {"16", "T<Esc>", true, false},     // T, then Esc at the begin question
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.status) + " " + c.keys);
    fs::remove_all(dir_.Path("PRINT"));
    fs::remove(dir_.Path("DS.LOG"));
    WriteLog({{"ADAMS;JOHN", "09:30", 2, "PP ", 'O'}});
    devices_.Set("LPT1STATUS", c.status);
    const auto screens = Run(std::string(kDailySummary) + "D<snap ready test>" + c.keys);
    const std::string problem =
        std::string("Printer Problem!! [") + c.status + "]  Press <anykey> to continue ";
    EXPECT_EQ(AnyRowHas(screens, 25, problem), c.problem_shown);
    EXPECT_EQ(AnyRowHas(screens, 25, "Printer Problem"), c.problem_shown);
    const std::vector<std::string> files = SpoolFiles();
    if (c.printed) {
      ASSERT_EQ(files.size(), 1u);
      EXPECT_NE(SpoolJob(files[0]).find("Daily Call Summary"), std::string::npos);
    } else {
      EXPECT_TRUE(files.empty()) << "Esc leaves no spool file";
    }
    EXPECT_EQ(LogCount("DS.LOG"), 1);
  }
}

// A destination that fails while the report prints: the fault message,
// back to the main client screen, no job file, the log as it was and no
// clear question.
TEST_F(DailySummaryTest, FailingDestinationIsAPrinterFault) {
  const struct {
    const char* what;
    const char* destination;
    bool folder_is_a_file;
    const char* fault;
  } kCases[] = {
      {"command exits non-zero", "command:cat >/dev/null; exit 4", false,
       "Printer Fault--( 25  2706 )--Press <anykey> to continue "},
      {"command stops reading", "command:head -c 100 >/dev/null; exit 1", false,
       "Printer Fault--( 25 "},
      {"spool folder cannot be made", "spool:PRINT", true,
       "Printer Fault--( 68  2701 )--Press <anykey> to continue "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_.Path("PRINT"));
    fs::remove(dir_.Path("DS.LOG"));
    WriteLog(FortyFiveCalls());
    if (c.folder_is_a_file) {
      ASSERT_TRUE(WriteTextLines(dir_.Path("PRINT"), {"not a folder"}));
    }
    devices_.Set("LPT1", c.destination);
    // The fault's key, then a key the main menu shows help for.
    const std::string keys = std::string(kDailySummary) + "D" + (c.folder_is_a_file ? "T" : "") +
                             "<Enter><snap fault>N<Down>";
    const auto screens = Run(keys);
    EXPECT_TRUE(AnyRowHas(screens, 25, c.fault)) << final_screen();
    EXPECT_FALSE(AnyRowHas(screens, 25, "Clear the Daily Summary File"));
    EXPECT_EQ(Row(final_screen(), 25).find("Printer Fault"), std::string::npos);
    EXPECT_NE(Row(final_screen(), 20).find("none"), std::string::npos)
        << "the main client screen: " << final_screen();
    if (!c.folder_is_a_file) {
      EXPECT_TRUE(SpoolFiles().empty()) << "no half job: " << SpoolFiles().size();
    }
    EXPECT_EQ(LogCount("DS.LOG"), 45) << "the log is left as it was";
  }
}

TEST(DailySummaryFigures, AverageAndPercentages) {
  const struct {
    long long total, calls;
    const char* average;
  } kAverages[] = {{5, 3, " 1.666667 "}, {0, 0, " 0 "},         {7, 0, " 0 "},
                   {10, 4, " 2.5 "},     {2, 3, " 0.6666667 "}, {69930999, 70001, " 999 "}};
  for (const auto& a : kAverages) {
    EXPECT_EQ(AverageText(a.total, a.calls), a.average) << a.total << "/" << a.calls;
  }
  const struct {
    long long count, total, percent;
  } kPercents[] = {{1, 4, 25}, {2, 4, 50}, {1, 0, 0},           {0, 0, 0},
                   {1, 3, 33}, {2, 3, 67}, {70000, 70001, 100}, {1, 70001, 0}};
  for (const auto& p : kPercents) {
    EXPECT_EQ(Percentage(p.count, p.total), p.percent) << p.count << "/" << p.total;
  }
}

// No evaluation at all: every objective line prints 0 %.
TEST(DailySummaryFigures, NoEvaluationsPrintZeroPercent) {
  DailyCallCounts counts;
  counts.calls = 2;
  counts.minutes = 3;
  counts.outgoing = 2;
  const auto stats = DailySummaryStatistics({}, 2, counts);
  for (const char* label :
       {"% totally met:    0 %", "% partially met:  0 %", "% not met:        0 %"}) {
    EXPECT_NE(std::find_if(stats.begin(), stats.end(),
                           [&](const std::string& l) { return l.find(label) == 59; }),
              stats.end())
        << label;
  }
  EXPECT_NE(std::find(stats.begin(), stats.end(),
                      "# of outgoing calls:                2                      "
                      "% to total calls: 100 %"),
            stats.end());
}

// Counts stay exact far past 16 bits and past single precision.
TEST(DailySummaryFigures, CountsOfALargeLogAreExact) {
  HistoryLineParts p;
  p.date = "12/22/26";
  p.time = "09:00";
  p.minutes = 999;
  p.initials = "DS";
  p.objectives = "123";
  p.evaluations = "YPN";
  p.call_type = 'I';
  const std::string rec = DailyLogRecord(BlankClientRecord(), BuildHistoryLine(p));
  DailyCallCounts counts;
  for (int i = 0; i < 70001; ++i) counts.Add(LoggedCallLine(rec));
  EXPECT_EQ(counts.calls, 70001);
  EXPECT_EQ(counts.minutes, 69930999);
  EXPECT_EQ(counts.met, 70001);
  EXPECT_EQ(counts.partly, 70001);
  EXPECT_EQ(counts.not_met, 70001);
  EXPECT_EQ(counts.incoming, 70001);
  EXPECT_EQ(counts.outgoing + counts.visits, 0);
  const auto stats = DailySummaryStatistics({}, 3, counts);
  EXPECT_NE(
      std::find(stats.begin(), stats.end(), "Average length of calls:            999  minute(s)"),
      stats.end());
}

}  // namespace
}  // namespace orv
