/*
 * Tests the key rules of ScriptPageKey on pages built in memory, without screen or files. A table
 * covers each kind of key and the links that lead nowhere, and also counts the keys read; two more
 * tests fix which page number survives a dead link and that answer keys come before digits.
 */
#include "contact/scriptview.h"

#include <gtest/gtest.h>

#include <vector>

namespace orv {
namespace {

// Page 5 of a script: "Y" leads to page 12, "n" to page 30; previous 4,
// next 6.
ScriptPage PageFive() {
  // Fields 5 and 6 hold the answer keys, fields 2 and 3 the pages they lead to; the links to pages
  // 4 and 6 come from FreshScriptPage.
  ScriptPage p = FreshScriptPage(5);
  p.fields[5] = "Y";
  p.fields[2] = "12";
  p.fields[6] = "n";
  p.fields[3] = "30";
  return p;
}

Key Ch(char c) { return Key::Char(static_cast<uint8_t>(c)); }
Key Ext(uint8_t s) { return Key::Extended(s); }

TEST(ScriptPageKeyTest, KeysMoveAsTheViewerDoes) {
  const struct {
    const char* what;
    ScriptPage page;
    std::vector<Key> keys;  // the key, then the keys a second digit may take
    ScriptAction action;
    int page_after;
    bool tone;
    // Counts the first key too: 1 means second_key was never called, 2 that it was called once.
    size_t keys_used;
  } cases[] = {
      {"answer 1", PageFive(), {Ch('Y')}, ScriptAction::kShow, 12, false, 1},
      {"answer 2 exactly as typed", PageFive(), {Ch('n')}, ScriptAction::kShow, 30, false, 1},
      {"y is not Y", PageFive(), {Ch('y')}, ScriptAction::kShow, 5, false, 1},
      {"N is not n", PageFive(), {Ch('N')}, ScriptAction::kShow, 5, false, 1},
      {"PgUp: next", PageFive(), {Ext(scan::kPgUp)}, ScriptAction::kShow, 6, false, 1},
      {"PgDn: previous", PageFive(), {Ext(scan::kPgDn)}, ScriptAction::kShow, 4, false, 1},
      {"Home", PageFive(), {Ext(scan::kHome)}, ScriptAction::kShow, 1, false, 1},
      {"End", PageFive(), {Ext(scan::kEnd)}, ScriptAction::kShow, 99, false, 1},
      {"4 then 2", PageFive(), {Ch('4'), Ch('2')}, ScriptAction::kShow, 42, false, 2},
      {"7 then Enter",
       PageFive(),
       {Ch('7'), Key::Char(kEnterChar)},
       ScriptAction::kShow,
       7,
       false,
       2},
      {"9 then 9", PageFive(), {Ch('9'), Ch('9')}, ScriptAction::kShow, 99, false, 2},
      {"1 then 0", PageFive(), {Ch('1'), Ch('0')}, ScriptAction::kShow, 10, false, 2},
      {"3 then PgUp", PageFive(), {Ch('3'), Ext(scan::kPgUp)}, ScriptAction::kShow, 3, false, 2},
      {"0 does nothing", PageFive(), {Ch('0')}, ScriptAction::kShow, 5, false, 1},
      {"another key shows the page again", PageFive(), {Ch('q')}, ScriptAction::kShow, 5, false, 1},
      {"blank", PageFive(), {Ch(' ')}, ScriptAction::kWait, 5, false, 1},
      {"empty key", PageFive(), {Key{}}, ScriptAction::kWait, 5, false, 1},
      {"Tab", PageFive(), {Key::Char(kTabChar)}, ScriptAction::kChooseScript, 5, false, 1},
      {"Esc", PageFive(), {Key::Char(kEscChar)}, ScriptAction::kLeave, 5, false, 1},
      {"PgDn on page 1", FreshScriptPage(1), {Ext(scan::kPgDn)}, ScriptAction::kShow, 1, true, 1},
      {"PgUp on page 99",
       FreshScriptPage(99),
       {Ext(scan::kPgUp)},
       ScriptAction::kShow,
       99,
       true,
       1},
      {"answer without a target",
       [] {
         ScriptPage p = PageFive();
         // An empty target must act like a link to nowhere: the page stays at 5 and the tone is
         // asked for.
         p.fields[2] = "";
         return p;
       }(),
       {Ch('Y')},
       ScriptAction::kShow,
       5,
       true,
       1},
      {"answer to a page that cannot be",
       [] {
         ScriptPage p = PageFive();
         p.fields[2] = "-3";
         return p;
       }(),
       {Ch('Y')},
       ScriptAction::kShow,
       5,
       true,
       1},
  };
  for (const auto& c : cases) {
    // Starts at 1 because keys[0] is passed directly. A rule that asks for more keys than the case
    // lists makes at() throw, so the test fails instead of reading past the end.
    size_t next = 1;
    const ScriptKeyResult r =
        ScriptPageKey(c.page, c.page.PageNumber(), c.keys[0], [&] { return c.keys.at(next++); });
    EXPECT_EQ(r.action, c.action) << c.what;
    EXPECT_EQ(r.page, c.page_after) << c.what;
    EXPECT_EQ(r.tone, c.tone) << c.what;
    EXPECT_EQ(next, c.keys_used) << c.what << ": keys read";
  }
}

TEST(ScriptPageKeyTest, ALinkToNowhereKeepsThePageStoredOnThePage) {
  // The stored page number wins over the page the viewer thinks it shows;
  // a page without a usable number keeps the shown one.
  ScriptPage p = FreshScriptPage(99);
  // An empty function will do for second_key, since PgUp never asks for another key. The link
  // after page 99 is out of range, so the stored 99 is kept and not the 40 passed in.
  EXPECT_EQ(ScriptPageKey(p, 40, Ext(scan::kPgUp), {}).page, 99);
  // Field 1 is the page's own number; emptied, it is no longer in range and the 40 passed in is
  // returned.
  p.fields[1] = "";
  EXPECT_EQ(ScriptPageKey(p, 40, Ext(scan::kPgUp), {}).page, 40);
  EXPECT_TRUE(ScriptPageKey(p, 40, Ext(scan::kPgUp), {}).tone);
}

TEST(ScriptPageKeyTest, AnswerKeysComeBeforeTheOtherKeys) {
  // A digit used as an answer key follows the answer, not a page number.
  ScriptPage p = PageFive();
  // The answer key changes from Y to 4, while its target in field 2 stays 12.
  p.fields[5] = "4";
  bool asked = false;
  // If the digit rule came first, this 2 would make the page 42 and set `asked`; the checks expect
  // page 12 and no second key.
  const ScriptKeyResult r = ScriptPageKey(p, 5, Ch('4'), [&] {
    asked = true;
    return Ch('2');
  });
  EXPECT_EQ(r.page, 12);
  EXPECT_FALSE(asked);
}

}  // namespace
}  // namespace orv
