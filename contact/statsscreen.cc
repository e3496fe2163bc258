/*
 * Counts the archived calls in a typed range of days and draws the figures as bar charts in
 * character cells. Free functions such as StatsChartLines turn counted figures into text without
 * touching the screen; StatsScreen owns the form, the reading and the keys. Run alternates two
 * halves: Form checks the entries and sets filter_, then Chart lets Read fill stats_ from filter_
 * and view_, and Draw shows stats_ as it stands. A change of filter_ or view_ must therefore be
 * followed by Read before the next Draw.
 */
#include "contact/statsscreen.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "client/callarchive.h"
#include "contact/frame.h"
#include "formats/text.h"
#include "ui/fieldeditor.h"

namespace orv {
namespace {

// Code page 437 characters of the screen.
constexpr char kFull = '\xDB';
constexpr char kLeftHalf = '\xDD';

constexpr uint8_t kAttrText = 0x1F;  // bright white on blue
constexpr uint8_t kAttrBars = 0x1E;  // yellow on blue: the bars (their numbers say the same)

// Screen places (1-based).
constexpr int kFormRow = 2;     // the range; the filters on the row below
constexpr int kSummaryRow = 5;  // the totals of the range, the average length below
constexpr int kHeadingRow = 7;  // what the columns hold; kStatsChartRows bars below
constexpr int kKeysRow = 23;
constexpr int kInner = 76;  // columns 3 to 78
constexpr int kLabelWidth = 11;

// The form's fields: 1 from, 2 to, 3 salesperson, 4 call list, 5 region,
// 6 result.
constexpr int kFrom = 1, kTo = 2, kSalesperson = 3, kList = 4, kRegion = 5, kResult = 6;
constexpr int kFormFields = 6;
constexpr int kDateClass = 2;   // digits and "/"
constexpr int kUpperClass = 1;  // printable characters, upper-cased

struct Labelled {
  int row, column;
  std::string_view text;
};
constexpr Labelled kFormLabels[] = {
    {kFormRow, 3, "From"},           {kFormRow, 18, "To"},
    {kFormRow, 31, "(MM/DD/YY)"},    {kFormRow + 1, 3, "Salesperson"},
    {kFormRow + 1, 20, "Call list"}, {kFormRow + 1, 40, "Region"},
    {kFormRow + 1, 54, "Result"},    {kFormRow + 1, 64, "(blank: all)"},
};

FieldTable FormTable() {
  FieldTable t{};
  t[kFrom] = FieldAt(kFormRow, 8, 8, kDateClass);
  t[kTo] = FieldAt(kFormRow, 21, 8, kDateClass);
  t[kSalesperson] = FieldAt(kFormRow + 1, 15, 3, kUpperClass);
  t[kList] = FieldAt(kFormRow + 1, 30, 8, kUpperClass);
  t[kRegion] = FieldAt(kFormRow + 1, 47, 5, kUpperClass);
  t[kResult] = FieldAt(kFormRow + 1, 61, 1, kDateClass);
  return t;
}

constexpr std::string_view kKeys =
    "H Hour  D Day  W Week  S Salesperson  L List  R Result  F Funnel  N New  Esc";
static_assert(kKeys.size() <= kInner);

struct ViewName {
  StatsView view;
  char key;
  std::string_view name;
};
constexpr ViewName kViews[] = {
    {StatsView::kHour, 'H', "hour"},     {StatsView::kDay, 'D', "day"},
    {StatsView::kWeek, 'W', "week"},     {StatsView::kSalesperson, 'S', "salesperson"},
    {StatsView::kResult, 'R', "result"}, {StatsView::kList, 'L', "call list"},
    {StatsView::kFunnel, 'F', "funnel"},
};

std::string_view NameOf(StatsView view) {
  for (const ViewName& v : kViews) {
    if (v.view == view) return v.name;
  }
  return "";
}

std::string Line(const char* format, const std::string& label, const std::string& bar,
                 const std::string& a, const std::string& b, const std::string& c) {
  // One byte is one cell in code page 437, so the byte widths of the format line up on the screen.
  // snprintf cuts what would overrun the buffer, and the format must take exactly these five
  // strings in order.
  char buf[160];
  std::snprintf(buf, sizeof buf, format, label.c_str(), bar.c_str(), a.c_str(), b.c_str(),
                c.c_str());
  return FitWidth(buf, kInner);
}

// The widths add up to kInner: 11 + 1 + 40 + 8 + 8 + 8 = 76. The label is cut at 11 so that the
// bar starts at offset 12, where Draw looks for it; the 40 must follow kStatsBarWidth.
constexpr const char* kBarLine = "%-11.11s %-40s%8s%8s%8s";
// The funnel's bars are shorter: its rates take more room.
constexpr int kFunnelBarWidth = 35;
constexpr const char* kFunnelLine = "%-11.11s %-35s%8s%10s%11s";

std::string Summary(const CallStatistics& s) {
  const StatsCounts& t = s.total;
  return FitWidth(std::to_string(t.calls) + " calls   " + std::to_string(t.contacts) +
                      " contacts (" + StatsRate(t.contacts, t.calls) + ")   " +
                      std::to_string(t.meetings) + " meetings (" + StatsRate(t.meetings, t.calls) +
                      ")   " + std::to_string(t.sales) + " sales (" + StatsRate(t.sales, t.calls) +
                      ")",
                  kInner);
}

std::string AverageLine(const CallStatistics& s) {
  return FitWidth(
      "Average length " + StatsAverage(s.total.minutes, s.total.calls) + " minutes a call", kInner);
}

// "12/01/26" for "20261201".
std::string ShownDay(std::string_view d) {
  if (d.size() != 8) return std::string(d);
  return std::string(d.substr(4, 2)) + "/" + std::string(d.substr(6, 2)) + "/" +
         std::string(d.substr(2, 2));
}

}  // namespace

std::string StatsBar(long long value, long long most, int width) {
  if (value <= 0 || most <= 0) return "";
  // Counts in half cells, rounded to the nearest by the added most / 2: value 1 of most 3 at width
  // 40 gives (80 + 1) / 3 = 27 halves, 13 full blocks and a left half.
  long long halves = (value * 2 * width + most / 2) / most;
  // A value of 1 against 1000 rounds to 0 halves and is lifted to 1 so it still shows; a value
  // above most stops at the full width.
  halves = std::clamp(halves, 1LL, 2LL * width);
  std::string bar(static_cast<size_t>(halves / 2), kFull);
  if (halves % 2 != 0) bar += kLeftHalf;
  return bar;
}

StatsBy StatsByOf(StatsView view) {
  switch (view) {
    case StatsView::kHour:
      return StatsBy::kHour;
    case StatsView::kDay:
      return StatsBy::kDay;
    case StatsView::kWeek:
      return StatsBy::kWeek;
    case StatsView::kSalesperson:
      return StatsBy::kSalesperson;
    case StatsView::kResult:
      return StatsBy::kResult;
    case StatsView::kList:
      return StatsBy::kList;
    case StatsView::kFunnel:
      break;
  }
  return StatsBy::kNone;
}

// Divides rounding up: 14 rows make (14 + 13) / 14 = 1 page, 15 rows make 2. The result is never
// 0, because Chart clamps its page between 0 and pages - 1.
int StatsChartPages(const CallStatistics& stats, StatsView view) {
  if (view == StatsView::kFunnel || stats.rows.empty()) return 1;
  return static_cast<int>((stats.rows.size() + kStatsChartRows - 1) / kStatsChartRows);
}

std::vector<std::string> StatsChartLines(const CallStatistics& stats, StatsView view, int page) {
  std::vector<std::string> out;
  if (view == StatsView::kFunnel) {
    const StatsCounts& t = stats.total;
    out.push_back(Line(kFunnelLine, "funnel", "", "count", "% calls", "% contacts"));
    const std::array<std::pair<const char*, long long>, 4> stages = {{{"calls", t.calls},
                                                                      {"contacts", t.contacts},
                                                                      {"meetings", t.meetings},
                                                                      {"sales", t.sales}}};
    // Meetings and sales are made with clients reached: their rate of the
    // contacts too.
    for (size_t i = 0; i < stages.size(); ++i) {
      const auto& [label, n] = stages[i];
      // Bars are measured against the calls, so the first stage fills the width: with 200 calls,
      // 50 contacts get (3500 + 100) / 200 = 18 halves, 9 cells.
      out.push_back(Line(kFunnelLine, label, StatsBar(n, t.calls, kFunnelBarWidth),
                         std::to_string(n), StatsRate(n, t.calls),
                         i < 2 ? "" : StatsRate(n, t.contacts)));
    }
    return out;
  }
  out.push_back(Line(kBarLine, std::string(NameOf(view)), "calls", "calls", "contact", "sale"));
  if (stats.rows.empty()) {
    out.push_back(FitWidth(
        "(no calls from " + ShownDay(stats.filter.from) + " to " + ShownDay(stats.filter.to) + ")",
        kInner));
    return out;
  }
  // The longest is sought over all rows, not just the page's, so bars on different pages share one
  // scale.
  long long most = 0;
  for (const StatsRow& r : stats.rows) most = std::max(most, r.counts.calls);
  const size_t first = static_cast<size_t>(std::max(page, 0)) * kStatsChartRows;
  for (size_t i = first; i < stats.rows.size() && i < first + kStatsChartRows; ++i) {
    const StatsRow& r = stats.rows[i];
    out.push_back(Line(kBarLine, r.label, StatsBar(r.counts.calls, most, kStatsBarWidth),
                       std::to_string(r.counts.calls), StatsRate(r.counts.contacts, r.counts.calls),
                       StatsRate(r.counts.sales, r.counts.calls)));
  }
  return out;
}

namespace {

// One visit to the screen. The typed values and the view live here rather than in Form and Chart,
// so N brings the form back as it was left and the next chart opens in the view last shown.
class StatsScreen {
 public:
  explicit StatsScreen(ContactContext& ctx) : ctx_(ctx) {
    // Starts the range on the first of the month by replacing the day: "12/15/26" becomes "12/" +
    // "01" + "/26".
    values_[kFrom] = ctx.today_display.substr(0, 3) + "01" + ctx.today_display.substr(5);
    values_[kTo] = ctx.today_display;
  }

  void Run() {
    KeptCells kept(ctx_.video, 1, kScreenRows, 1, kScreenCols);
    ctx_.video.SetCursorVisible(false);
    DrawFrame();
    while (Form()) {
      if (!Chart()) break;
    }
    ctx_.line.ClearMessageLine();
  }

 private:
  void Write(int row, int column, std::string_view text, uint8_t attr = kAttrText) {
    ctx_.kit.WriteAt(text, row, column, attr);
  }
  void Blank(int row) { BlankBoxRow(ctx_, row, kAttrText); }

  void DrawFrame() {
    DrawScreenBox(ctx_, "Call Statistics", {4, 22}, kAttrText);
    for (const Labelled& l : kFormLabels) Write(l.row, l.column, l.text);
    ShowValues();
  }

  void ShowValues() {
    const FieldTable table = FormTable();
    for (int n = 1; n <= kFormFields; ++n) {
      const FieldSpec& f = table[static_cast<size_t>(n)];
      Write(RowOf(f.cell), ColOf(f.cell),
            FitWidth(values_[static_cast<size_t>(n)], static_cast<size_t>(f.width)),
            ctx_.data_colour);
    }
  }

  // The range and filters typed; false for Esc.
  bool Form() {
    for (int r = kSummaryRow; r < 22; ++r) Blank(r);
    Blank(kKeysRow);
    Write(kKeysRow, 3, "Type the range and filters, Enter on the last field shows the figures");
    EditScreen screen;
    screen.table = FormTable();
    screen.values = values_;
    screen.options.text_attribute = ctx_.data_colour;
    screen.options.fill_attribute = ctx_.station.fill_colour;
    int start = kFrom;
    for (;;) {
      if (EditFields(*ctx_.station.editor, screen, kFrom, kFormFields, start) ==
          Key::Char(kEscChar)) {
        return false;
      }
      ShowValues();
      ctx_.video.SetCursorVisible(false);
      StatsFilter f;
      // An empty text from StatsDate marks a date it could not take; the range test relies on both
      // being filled.
      f.from = StatsDate(Trim(values_[kFrom]));
      f.to = StatsDate(Trim(values_[kTo]));
      f.initials = Trim(values_[kSalesperson]);
      f.list = Trim(values_[kList]);
      f.region = Trim(values_[kRegion]);
      const std::string result = Trim(values_[kResult]);
      if (f.from.empty() || f.to.empty()) {
        ctx_.line.Say("Bad Date!!  Dates are MM/DD/YY");
        start = f.from.empty() ? kFrom : kTo;
      } else if (f.to < f.from) {
        // The dates have the year first, so they compare as text in day order. Equal dates pass
        // and make a range of one day.
        ctx_.line.Say("The range ends before it begins");
        start = kTo;
      } else if (!result.empty() && (result[0] < '1' || result[0] > '9')) {
        ctx_.line.Say("A result is 1 to 9");
        start = kResult;
      } else {
        // 0 means every result; otherwise the digit's character is kept, '3' and not the number 3.
        f.result = result.empty() ? 0 : result[0];
        filter_ = f;
        ctx_.line.ClearMessageLine();
        return true;
      }
    }
  }

  // Reads the figures of the view; a missing archive is a range without
  // calls.
  void Read() {
    // Starts from empty figures so that nothing of the view before remains when the archive cannot
    // be read. The filter goes in here because StatsChartLines names the range from it when there
    // are no rows.
    stats_ = CallStatistics{};
    stats_.filter = filter_;
    stats_.by = StatsByOf(view_);
    ctx_.line.Say("Counting the archived calls...");
    const std::string client_path = ctx_.config.client_file_path;
    const int st = ArchiveStatistics(*ctx_.rm, CallArchivePath(client_path), client_path, filter_,
                                     stats_.by, &stats_);
    ctx_.line.ClearMessageLine();
    if (st == rm::kFileNotFound) {
      ctx_.line.Say("No calls are archived yet");
    } else if (st != rm::kOk) {
      ctx_.line.Say("The call archive cannot be read: status " + std::to_string(st));
    }
  }

  void Draw(int page, int pages) {
    Write(kSummaryRow, 3, Summary(stats_));
    Write(kSummaryRow + 1, 3, AverageLine(stats_));
    const std::vector<std::string> lines = StatsChartLines(stats_, view_, page);
    // Rows 7 to 21 hold the heading and 14 bars exactly, so kStatsChartRows cannot grow without
    // more rows here.
    for (int r = kHeadingRow; r < 22; ++r) Blank(r);
    for (size_t i = 0; i < lines.size(); ++i) {
      const int row = kHeadingRow + static_cast<int>(i);
      const std::string& l = lines[i];
      Write(row, 3, l);
      // The bar's cells in their own colour; the blocks show it anyway.
      if (i > 0) {
        const size_t bar = static_cast<size_t>(kLabelWidth + 1);
        // Finds where the blocks stop: a bar of 14 cells covers offsets 12 to 25, so the second
        // write starts at column 15 with 14 characters. A line without a bar ends at once and
        // stays in the text colour.
        const size_t end = l.find_first_not_of(std::string{kFull, kLeftHalf}, bar);
        if (end > bar && end != std::string::npos)
          Write(row, 3 + int(bar), l.substr(bar, end - bar), kAttrBars);
      }
    }
    Write(kKeysRow, 3, PadRight(kKeys, kInner));
    DrawBoxBottom(ctx_,
                  pages > 1 ? "Page " + std::to_string(page + 1) + " of " + std::to_string(pages) +
                                  "  PgUp PgDn"
                            : "",
                  kAttrText);
  }

  // The chart until Esc (false) or N (true: a new range).
  bool Chart() {
    int page = 0;
    Read();
    for (;;) {
      const int pages = StatsChartPages(stats_, view_);
      // PgUp on the first page and PgDn on the last step outside the range; this brings them back
      // before anything is drawn.
      page = std::clamp(page, 0, pages - 1);
      Draw(page, pages);
      const Key k = UpperKey(ctx_.keys.ReadKey());
      if (k == Key::Char(kEscChar)) return false;
      if (k == Key::Char('N')) {
        // The page note belongs to the chart, and Form does not redraw the bottom line.
        DrawBoxBottom(ctx_, "", kAttrText);
        return true;
      }
      if (k == Key::Extended(scan::kPgDn)) ++page;
      if (k == Key::Extended(scan::kPgUp)) --page;
      for (const ViewName& v : kViews) {
        // The key of the view already shown is ignored, which spares a second count of the
        // archive. A new view starts at page 0, as its rows are others.
        if (k == Key::Char(static_cast<uint8_t>(v.key)) && v.view != view_) {
          view_ = v.view;
          page = 0;
          Read();
        }
      }
    }
  }

  ContactContext& ctx_;
  std::array<std::string, kFormFields + 1> values_{};
  StatsFilter filter_;
  StatsView view_ = StatsView::kFunnel;
  CallStatistics stats_;
};

}  // namespace

void CallStatisticsScreen(ContactContext& ctx) { StatsScreen(ctx).Run(); }

}  // namespace orv
