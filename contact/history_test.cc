/*
 * Checks how HistoryZoomTexts decodes one history line. Each test builds its line from
 * HistoryLineParts through BuildHistoryLine, or passes an empty one, and decodes it with the
 * tables from Tables(). The first test fixes row, column and text of all 23 entries, the second
 * changes the FullCall() line case by case and looks at one entry, the third covers an empty line
 * and an overlong table text. Because the lines go through BuildHistoryLine, a change to its
 * layout shows up here as well.
 */
#include "contact/history.h"

#include <gtest/gtest.h>

#include "exchange/demodata.h"
#include "formats/text.h"

namespace orv {
namespace {

// Entry 0 of the tables stays empty, which is what a 0 or a blank in the line has to show.
HistoryZoomTables Tables() {
  HistoryZoomTables t;
  for (int d = 1; d <= 9; ++d) {
    t.objectives[static_cast<size_t>(d)] = "Objective " + std::to_string(d);
    t.results[static_cast<size_t>(d)] = "Result " + std::to_string(d);
  }
  t.memo_titles[1] = "Budget talk with the owner";  // longer than 14
  t.memo_titles[2] = "Prices";
  t.memo_titles[3] = "Delivery terms for March";
  t.memo_titles[4] = "Competitor quotes";
  return t;
}

// The base line mixes good and empty codes: objective digit 0, a blank between two results, an
// evaluation X that is no known answer, and follow-up places left as dashes.
HistoryLineParts FullCall() {
  HistoryLineParts p;
  p.date = "12/22/26";
  p.time = "10:05";
  p.minutes = 7;
  p.initials = "JQS";
  p.objectives = "340";
  p.evaluations = "YPX";
  p.results = "9 1";
  p.letter = "07";
  p.follow_up = "CL-PN-R";
  p.memo_pages = "24--";
  p.call_type = 'I';
  p.comment = "Wants a quote";
  return p;
}

// The texts are compared exactly, so trailing blanks count: the time is "10:05" with two blanks
// behind it.
TEST(HistoryZoomTest, AllTwentyThreeTextsAtTheirPlaces) {
  const auto texts = HistoryZoomTexts(BuildHistoryLine(FullCall()), Tables());
  const struct {
    int row, column;
    std::string text;
  } want[kZoomTexts] = {
      {12, 16, "12/22/26"},
      {13, 16, "10:05  "},
      {14, 16, "007 Minute(s)"},
      {15, 16, "JQS"},
      {16, 16, "Objective 3"},
      {16, 36, "Objective 4"},
      {16, 56, ""},  // a digit that is not 1-9: table entry 0
      {17, 16, "Yes"},
      {17, 36, "Partial"},
      {17, 56, "---"},
      {18, 16, "Result 9"},
      {18, 36, ""},
      {18, 56, "Result 1"},
      {19, 16, "Call Ag"},
      {19, 25, "FmLt#07"},
      {19, 34, "-------"},
      {19, 43, "Letter "},
      {19, 52, "Notes  "},
      {19, 61, "-------"},
      {19, 70, "Referal"},
      {20, 16, std::string(16, ' ') + "Prices        " + std::string(18, ' ') + "Competitor qu"},
      {21, 16, "Incoming Call"},
      {22, 16, "Wants a quote  "},
  };
  for (int i = 0; i < kZoomTexts; ++i) {
    const ZoomText& t = texts[static_cast<size_t>(i)];
    EXPECT_EQ(t.row, want[i].row) << "text " << i + 1;
    EXPECT_EQ(t.column, want[i].column) << "text " << i + 1;
    EXPECT_EQ(t.text, want[i].text) << "text " << i + 1;
  }
  // Each memo page has its own place, 16 columns apart. Page 2 starts at offset 16 and page 4 at
  // 48, which leaves 61 - 48 = 13 characters for page 4, one less than the 14 of the others.
  EXPECT_EQ(texts[20].text.size(), 61u);
}

// Each case names the one text it looks at by its number in the list, counted from 1.
TEST(HistoryZoomTest, CodesDecodeByTheirTables) {
  const struct {
    const char* what;
    HistoryLineParts parts;
    int text;  // 1-based
    std::string want;
  } cases[] = {
      {"blank type",
       [] {
         auto p = FullCall();
         p.call_type = ' ';
         return p;
       }(),
       22, "Live Call"},
      {"L type",
       [] {
         auto p = FullCall();
         p.call_type = 'L';
         return p;
       }(),
       22, "Live Call"},
      {"O type",
       [] {
         auto p = FullCall();
         p.call_type = 'O';
         return p;
       }(),
       22, "Outgoing Call"},
      {"N evaluation",
       [] {
         auto p = FullCall();
         p.evaluations = "N  ";
         return p;
       }(),
       8, "No"},
      {"blank evaluation",
       [] {
         auto p = FullCall();
         p.evaluations = "   ";
         return p;
       }(),
       8, "---"},
      {"memo 31--: page 3 second on the screen",
       [] {
         // The place follows the page number and not the order of the digits: "31--" still puts
         // page 1 at offset 0 and page 3 at offset 32.
         auto p = FullCall();
         p.memo_pages = "31--";
         return p;
       }(),
       21, "Budget talk wi" + std::string(18, ' ') + "Delivery terms" + std::string(15, ' ')},
      {"memo digits 0, 5-9 and blanks name nothing",
       [] {
         auto p = FullCall();
         p.memo_pages = "0 59";
         return p;
       }(),
       21, std::string(61, ' ')},
      {"follow-up -L----- letter 07, 2nd column",
       [] {
         auto p = FullCall();
         p.follow_up = "-L-----";
         p.letter = "07";
         return p;
       }(),
       15, "FmLt#07"},
      {"follow-up -L----- letter 07, 1st column",
       [] {
         // The letter number shows only in the place whose code is L; the others keep their dashes
         // although the line carries letter 07.
         auto p = FullCall();
         p.follow_up = "-L-----";
         return p;
       }(),
       14, "-------"},
      {"follow-up -L----- letter 07, last column",
       [] {
         auto p = FullCall();
         p.follow_up = "-L-----";
         return p;
       }(),
       20, "-------"},
      {"a minute",
       [] {
         auto p = FullCall();
         p.minutes = 1;
         return p;
       }(),
       3, "001 Minute(s)"},
  };
  for (const auto& c : cases) {
    const auto texts = HistoryZoomTexts(BuildHistoryLine(c.parts), Tables());
    // The case numbers count from 1 and the array from 0, so text 22, the call type, is texts[21].
    EXPECT_EQ(texts[static_cast<size_t>(c.text - 1)].text, c.want) << c.what;
  }
}

TEST(HistoryZoomTest, ShortOrEmptyLinesAndLongTexts) {
  // An empty line decodes without reading past its end.
  const auto empty = HistoryZoomTexts("", Tables());
  // The missing part of the line reads as blanks, so the date comes back as eight of them rather
  // than as an empty text.
  EXPECT_EQ(empty[0].text, std::string(8, ' '));
  EXPECT_EQ(empty[4].text, "");
  EXPECT_EQ(empty[7].text, "---");
  EXPECT_EQ(empty[13].text, "-------");
  EXPECT_EQ(empty[21].text, "Live Call");
  // Objective and result texts stay inside their 20-column place.
  HistoryZoomTables t = Tables();
  // Objective places start at columns 16, 36 and 56. A 40-character text is cut to 19, so one
  // column stays free before the next place.
  t.objectives[3] = std::string(40, 'O');
  const auto texts = HistoryZoomTexts(BuildHistoryLine(FullCall()), t);
  EXPECT_EQ(texts[4].text, std::string(19, 'O'));
}

}  // namespace
}  // namespace orv
