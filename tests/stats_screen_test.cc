// The call statistics screen on the headless front end: a user opens it
// from the Reports column with T, types a range and filters, reads the
// funnel, switches the grouping, pages, and asks for a range without calls;
// the bars of block characters and the numbers beside them are checked on
// the screen.

#include <gtest/gtest.h>

#include "client/callarchive.h"
#include "contact/statsscreen.h"
#include "tests/contact_fixture.h"

namespace orv {
namespace {

ArchivedCall Call(const std::string& date, const std::string& time, const std::string& account,
                  const std::string& initials, const std::string& evaluations,
                  const std::string& results, char type) {
  ArchivedCall c;
  c.date = date;
  c.time = time;
  c.account = account;
  c.initials = initials;
  c.minutes = 4;
  c.objectives = "1  ";
  c.evaluations = evaluations;
  c.results = results;
  c.call_type = type;
  return c;
}

class StatsScreenTest : public ContactScreenTest {
 protected:
  void Archive(const std::vector<ArchivedCall>& calls) {
    RecordManager rm(store_);
    for (const ArchivedCall& c : calls) {
      ASSERT_EQ(AppendCallArchive(rm, CallArchivePath(StoredClientFile()), c), rm::kOk);
    }
  }
  // Four calls in December: two reached by DS on the 21st (one a sale at a
  // visit), a call of MK on the 22nd that reached nobody, a sale of MK.
  // The first three from the call list TODAY, the last a single call.
  void FourCalls() {
    std::vector<ArchivedCall> calls = {Call("20261221", "09:10", "A1", "DS", "Y  ", "1  ", 'L'),
                                       Call("20261221", "09:40", "A2", "DS", "N  ", "2  ", 'O'),
                                       Call("20261222", "14:05", "A3", "MK", "N  ", "   ", 'O'),
                                       Call("20261222", "15:30", "A3", "MK", "Y  ", "1  ", 'O')};
    for (int i = 0; i < 3; ++i) calls[i].list = "TODAY";
    Archive(calls);
  }
  static bool Has(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
  }
  // The chart's row `i` (0 the column heading) of a snapshot.
  static std::string ChartRow(const std::string& snap, int i) { return Row(snap, 7 + i); }
  // The bar of row `i`: the block characters after the label.
  static std::string BarOf(const std::string& snap, int i) {
    const std::u32string row = DecodeUtf8(ChartRow(snap, i)).value_or(U"");
    std::string bar;
    for (size_t c = 14; c < row.size() && (row[c] == U'\u2588' || row[c] == U'\u258C'); ++c) {
      bar += row[c] == U'\u2588' ? '#' : '|';
    }
    return bar;
  }
  // Enter through the six fields of the form.
  static constexpr const char* kShow = "<enter><enter><enter><enter><enter><enter>";
};

TEST_F(StatsScreenTest, RangeFunnelAndEveryGrouping) {
  FourCalls();
  Run(std::string("<right>T<snap form>") + kShow + "<snap funnel>D<snap day>H<snap hour>" +
      "S<snap salesperson>R<snap result>W<snap week>L<snap list>F<snap funnel again><esc>");
  const std::string& form = snap("form");
  EXPECT_TRUE(Has(Row(form, 1), "Call Statistics")) << form;
  EXPECT_TRUE(Has(Row(form, 2), "From 12/01/26  To 12/22/26")) << form;
  EXPECT_TRUE(Has(Row(form, 3), "Salesperson")) << form;
  EXPECT_TRUE(FrameFaults(form).empty()) << form;

  const std::string& funnel = snap("funnel");
  EXPECT_TRUE(Has(Row(funnel, 5),
                  "4 calls   3 contacts (75.0%)   1 meetings (25.0%)   2 sales "
                  "(50.0%)"))
      << funnel;
  EXPECT_TRUE(Has(Row(funnel, 6), "Average length 4.0 minutes a call")) << funnel;
  EXPECT_TRUE(Has(ChartRow(funnel, 0), "funnel")) << funnel;
  // Calls fill the 35 cells; contacts 3/4 of them (52.5 halves rounded to
  // 53), meetings 1/4 (17.5 halves: 18), sales 1/2 (35 halves); the numbers
  // beside.
  EXPECT_EQ(BarOf(funnel, 1), std::string(35, '#'));
  EXPECT_EQ(BarOf(funnel, 2), std::string(26, '#') + "|");
  EXPECT_EQ(BarOf(funnel, 3), std::string(9, '#'));
  EXPECT_EQ(BarOf(funnel, 4), std::string(17, '#') + "|");
  EXPECT_TRUE(Has(ChartRow(funnel, 2), "3     75.0%            \u2502")) << funnel;
  EXPECT_TRUE(Has(ChartRow(funnel, 3), "1     25.0%      33.3%")) << funnel;
  EXPECT_TRUE(Has(ChartRow(funnel, 4), "2     50.0%      66.7%")) << funnel;
  EXPECT_TRUE(FrameFaults(funnel).empty()) << funnel;

  const std::string& day = snap("day");
  EXPECT_TRUE(Has(ChartRow(day, 0), "day")) << day;
  EXPECT_TRUE(Has(ChartRow(day, 1), "2026-12-21")) << day;
  EXPECT_TRUE(Has(ChartRow(day, 1), "2  100.0%   50.0%")) << day;
  EXPECT_TRUE(Has(ChartRow(day, 2), "2026-12-22")) << day;
  EXPECT_TRUE(Has(ChartRow(day, 2), "2   50.0%   50.0%")) << day;
  EXPECT_EQ(BarOf(day, 1), std::string(40, '#'));

  const std::string& hour = snap("hour");
  EXPECT_TRUE(Has(ChartRow(hour, 1), "09:00")) << hour;
  EXPECT_TRUE(Has(ChartRow(hour, 2), "14:00")) << hour;
  EXPECT_TRUE(Has(ChartRow(hour, 3), "15:00")) << hour;
  EXPECT_EQ(BarOf(hour, 2), std::string(20, '#'));

  EXPECT_TRUE(Has(ChartRow(snap("salesperson"), 1), "DS ")) << snap("salesperson");
  EXPECT_TRUE(Has(ChartRow(snap("salesperson"), 2), "MK ")) << snap("salesperson");
  EXPECT_TRUE(Has(ChartRow(snap("result"), 1), "(none)")) << snap("result");
  EXPECT_TRUE(Has(ChartRow(snap("result"), 2), "1 ")) << snap("result");
  EXPECT_TRUE(Has(ChartRow(snap("result"), 3), "2 ")) << snap("result");
  EXPECT_TRUE(Has(ChartRow(snap("week"), 1), "2026-W52")) << snap("week");
  EXPECT_TRUE(Has(ChartRow(snap("list"), 0), "call list")) << snap("list");
  EXPECT_TRUE(Has(ChartRow(snap("list"), 1), "(none)")) << snap("list");
  EXPECT_TRUE(Has(ChartRow(snap("list"), 1), "1  100.0%  100.0%")) << snap("list");
  EXPECT_TRUE(Has(ChartRow(snap("list"), 2), "TODAY")) << snap("list");
  EXPECT_TRUE(Has(ChartRow(snap("list"), 2), "3   66.7%   33.3%")) << snap("list");
  EXPECT_EQ(Row(snap("funnel again"), 8), Row(funnel, 8));
}

TEST_F(StatsScreenTest, FiltersAndARangeWithoutCalls) {
  FourCalls();
  // Salesperson MK: two calls. Then N, a new range in 2020: zeros.
  Run(std::string("<right>T<enter><enter>MK<enter><enter><enter><enter><snap mk>N") +
      "01/01/20<enter>01/31/20<enter><f3><enter><enter><enter><enter><snap empty>" +
      "D<snap empty by day>N13/45/20<enter><enter><enter><enter><enter><enter><snap bad date>"
      "<esc>");
  EXPECT_TRUE(Has(Row(snap("mk"), 5), "2 calls   1 contacts (50.0%)")) << snap("mk");
  const std::string& empty = snap("empty");
  EXPECT_TRUE(Has(Row(empty, 5), "0 calls   0 contacts (-)   0 meetings (-)   0 sales (-)"))
      << empty;
  EXPECT_TRUE(Has(Row(empty, 6), "Average length - minutes a call")) << empty;
  EXPECT_EQ(BarOf(empty, 1), "");
  EXPECT_TRUE(Has(ChartRow(empty, 1), "calls")) << empty;
  EXPECT_TRUE(Has(ChartRow(empty, 1), "       0         -")) << empty;
  EXPECT_TRUE(Has(ChartRow(snap("empty by day"), 1), "(no calls from 01/01/20 to 01/31/20)"))
      << snap("empty by day");
  EXPECT_TRUE(Has(Row(snap("bad date"), 25), "Bad Date!!")) << snap("bad date");
}

TEST_F(StatsScreenTest, RegionOfTheClientsWhileTheClientFileIsOpen) {
  FourCalls();
  // Every client of the fixture is in IL; zip 10001 is Carter Tools (A2).
  Run(std::string("<right>T<enter><enter><enter><enter>IL<enter><enter><snap il>N") +
      "<enter><enter><enter><enter><f3>100<enter><enter><snap zip>N" +
      "<enter><enter><enter><enter><f3>NY<enter><enter><snap ny><esc>");
  EXPECT_TRUE(Has(Row(snap("il"), 5), "4 calls   3 contacts")) << snap("il");
  EXPECT_TRUE(Has(Row(snap("zip"), 5), "1 calls   1 contacts")) << snap("zip");
  EXPECT_TRUE(Has(Row(snap("ny"), 5), "0 calls   0 contacts")) << snap("ny");
  EXPECT_FALSE(Has(Row(snap("ny"), 25), "cannot be read")) << snap("ny");
}

TEST_F(StatsScreenTest, PagesOfDays) {
  std::vector<ArchivedCall> calls;
  for (int d = 1; d <= 20; ++d) {
    calls.push_back(Call("202612" + ZeroPad(d, 2), "10:00", "A1", "DS", "N  ", "   ", 'O'));
  }
  Archive(calls);
  Run(std::string("<right>T") + kShow + "D<snap page 1><pgdn><snap page 2><esc>");
  EXPECT_TRUE(Has(ChartRow(snap("page 1"), 1), "2026-12-01")) << snap("page 1");
  EXPECT_TRUE(Has(ChartRow(snap("page 1"), 14), "2026-12-14")) << snap("page 1");
  EXPECT_TRUE(Has(Row(snap("page 1"), 24), "Page 1 of 2")) << snap("page 1");
  EXPECT_TRUE(Has(ChartRow(snap("page 2"), 1), "2026-12-15")) << snap("page 2");
  EXPECT_TRUE(Has(Row(snap("page 2"), 24), "Page 2 of 2")) << snap("page 2");
  EXPECT_TRUE(FrameFaults(snap("page 2")).empty()) << snap("page 2");
}

TEST(StatsBarTest, HalfCellsOfTheLongest) {
  const struct {
    long long value, most;
    int width;
    std::string bar;
  } kCases[] = {
      {0, 10, 10, ""},
      {5, 0, 10, ""},
      {10, 10, 10, std::string(10, '\xDB')},
      {5, 10, 10, "\xDB\xDB\xDB\xDB\xDB"},
      {1, 20, 10, "\xDD"},
      {1, 1000, 10, "\xDD"},
      {3, 4, 3, "\xDB\xDB\xDD"},
      {20, 10, 4, std::string(4, '\xDB')},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(StatsBar(c.value, c.most, c.width), c.bar) << c.value << " of " << c.most;
  }
}

}  // namespace
}  // namespace orv
