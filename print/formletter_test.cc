#include "print/formletter.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <set>

#include "platform/files.h"
#include "tests/test_support.h"

namespace orv {
namespace {

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Compares `text` with the reviewed file tests/golden/`name`; on a
// difference the text is left beside the build for review.
void ExpectGolden(const std::string& text, const std::string& name) {
  const std::string path = std::string(ORV_SOURCE_DIR) + "/tests/golden/" + name;
  std::ifstream in(path, std::ios::binary);
  const std::string expected((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (!in || text != expected) {
    const std::string actual = std::string(ORV_BINARY_DIR) + "/golden-actual-" + name;
    std::ofstream(actual, std::ios::binary) << text;
    size_t at = 0;
    while (at < text.size() && at < expected.size() && text[at] == expected[at]) ++at;
    ADD_FAILURE() << name << " differs from byte " << at << "; the text is in " << actual;
  }
}

SecondarySwitches Switches() {
  return SecondarySwitches::FromLines(
      {"1-,", "2-3", "3-1", "4-1", "16-2", "22-Dear Sir or Madam", "23-Dear",
       "30-Enclosure:", "31-cc:", "32-Demo Salesperson;Sales Manager", "35-Y"});
}

FieldValues Client() {
  FieldValues v{};
  v[field::kName] = "SMITH;John              ";
  v[field::kAddress1] = "1200 Main Street    ";
  v[field::kAddress1 + kAddressLine2] = "Building 4";
  v[field::kAddress1 + kAddressCity] = "Springfield    ";
  v[field::kAddress1 + kAddressState] = "IL";
  v[field::kAddress1 + kAddressZip] = "627011234";
  v[field::kSalutationName] = "Mr. Smith    ";
  v[field::kLetterNumber] = "2 ";
  v[field::kAddressChoice] = "1";
  return v;
}

LetterContent Content() {
  LetterContent c;
  c.date = "12-22-2026";
  c.company = {"Orvantis Demo Supply Co.", "1200 Commerce Boulevard", "", "Springfield, IL  62701"};
  c.initials = "DS ";
  c.reference_number = 7;
  c.form_letter = 2;
  c.body = std::vector<std::string>{"Thank you for our conversation today.", "",
                                    "We will call again next week."};
  c.signature = "Jane Doe;Sales Manager";
  return c;
}

// Each case is one letter file as stored, compared byte for byte.
TEST(FormLetterFile, LettersAsStored) {
  struct Case {
    const char* golden;
    std::function<void(FieldValues&, LetterContent&)> change;
  };
  const Case cases[] = {
      // "SMITH;John" turned round; both address lines; the signature
      // split at ";"; the reference line.
      {"letter_turned_name.txt", [](FieldValues&, LetterContent&) {}},
      // Line 2 blank: name, line 1, city line, then the country; a blank
      // signature takes switch 32; nobody named: the general salutation.
      {"letter_blank_line2_country.txt",
       [](FieldValues& v, LetterContent& c) {
         v[field::kName] = "Carter Tools Inc   ";
         v[field::kAddress1 + kAddressLine2] = "     ";
         v[field::kCountry1] = "CANADA";
         v[field::kSalutationName] = "   ";
         c.signature = "      ";
       }},
      // Address choice "L", label line 5 blank: four lines as stored.
      {"letter_label_address.txt",
       [](FieldValues& v, LetterContent&) {
         v[field::kAddressChoice] = "L";
         v[field::kLabelFirst] = "Attn: Purchasing  ";
         v[field::kLabelFirst + 1] = "SMITH;John";
         v[field::kLabelFirst + 2] = "PO Box 77";
         v[field::kLabelFirst + 3] = "Springfield, IL  62701";
         v[field::kLabelLast] = "    ";
       }},
      // "Brochure /c" and the copy recipients typed.
      {"letter_enclosure_copies.txt",
       [](FieldValues& v, LetterContent& c) {
         const EnclosureNote note = SplitEnclosure("Brochure /c       ");
         EXPECT_TRUE(note.asks_copies);
         c.enclosure = note.note;
         c.copies_to = "Bob Jones, Regional Office";
         v[field::kAddressChoice] = "2";
         v[field::kAddress2] = "77 Harbour Road";
         v[field::kAddress2 + kAddressCity] = "Portland";
         v[field::kAddress2 + kAddressState] = "ME";
         v[field::kAddress2 + kAddressZip] = "04101";
         v[field::kCountry2] = "USA";
       }},
      // The body file missing: the letter ends after the salutation.
      {"letter_missing_body.txt", [](FieldValues&, LetterContent& c) { c.body.reset(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    FieldValues v = Client();
    LetterContent content = Content();
    c.change(v, content);
    TempDir dir;
    const StoreOutcome out =
        StoreNextLetter(dir.Path("FORML.DAT"), dir.path() + "/", [&](long number) {
          content.reference_number = number;
          return ComposeLetterLines(LetterSettings::FromSwitches(Switches()), v, content);
        });
    ASSERT_EQ(out.result, StoreOutcome::kStored);
    ExpectGolden(FileText(dir.Path("FL00001")), c.golden);
  }
}

TEST(FormLetterFile, PartsFromTheSwitches) {
  // No reference line without switch 35; no empty lines from switches
  // that are no numbers; a switch far too large is held to a page.
  SecondarySwitches s = Switches();
  s.Set(kSwitchReferenceLine, "N");
  s.Set(kSwitchLinesBeforeDate, "x");
  s.Set(kSwitchLinesAfterDate, "100000");
  const LetterSettings settings = LetterSettings::FromSwitches(s);
  EXPECT_EQ(settings.lines_before_date, 0);
  EXPECT_EQ(settings.lines_after_date, LetterSettings::kMostEmptyLines);
  const auto lines = ComposeLetterLines(settings, Client(), Content());
  EXPECT_EQ(lines[0], "12-22-2026");
  for (const std::string& l : lines) EXPECT_EQ(l.find("DS-"), std::string::npos) << l;
}

TEST(FormLetterFile, NamesAndNotes) {
  EXPECT_EQ(TurnedName("SMITH;John   "), "John SMITH");
  EXPECT_EQ(TurnedName("Carter Tools Inc   "), "Carter Tools Inc");
  EXPECT_EQ(TurnedName(";  Cher"), "Cher");
  EXPECT_EQ(SplitEnclosure("Price list   ").note, "Price list");
  EXPECT_FALSE(SplitEnclosure("Price list").asks_copies);
  EXPECT_EQ(SplitEnclosure("/c").note, "");
  EXPECT_EQ(StoredLetterName(4), "FL00004");
  EXPECT_EQ(LetterBodyName(12), "FORML.L12");
  const struct {
    const char* text;
    int number;
  } numbers[] = {{"3", 3}, {" 3", 3}, {"03", 3},  {"99", 99}, {"0", 0},
                 {"", 0},  {"1a", 0}, {"../", 0}, {"-1", 0}};
  for (const auto& n : numbers) EXPECT_EQ(FormLetterNumber(n.text), n.number) << n.text;
}

TEST(FormLetterCounter, ThreeStoredGiveTheFourth) {
  TempDir dir;
  const std::string counter = dir.Path("FORML.DAT");
  auto store = [&] {
    return StoreNextLetter(counter, dir.path() + "/", [](long n) {
      return std::vector<std::string>{"letter " + std::to_string(n)};
    });
  };
  EXPECT_EQ(StoredLetterCount(counter), 0);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(store().result, StoreOutcome::kStored);
  EXPECT_EQ(FileText(counter), "00003");
  const StoreOutcome fourth = store();
  EXPECT_EQ(fourth.number, 4);
  EXPECT_EQ(FileText(counter), "00004");
  EXPECT_EQ(FileText(dir.Path("FL00004")), "letter 4\r\n");
  EXPECT_EQ(StoredLetterCount(counter), 4);

  // A letter file the counter no longer knows (a counter reset by hand) is
  // never written over.
  ASSERT_TRUE(WriteFileBytes(counter, std::vector<uint8_t>{'0', '0', '0', '0', '2'}));
  EXPECT_EQ(store().number, 5);
  EXPECT_EQ(FileText(dir.Path("FL00003")), "letter 3\r\n");

  // Clearing removes 1 to the count, tells each path and resets to 00000.
  std::vector<std::string> told;
  ASSERT_TRUE(ClearStoredLetters(counter, dir.path() + "/",
                                 [&](const std::string& p) { told.push_back(p); }));
  EXPECT_EQ(told.size(), 5u);
  EXPECT_EQ(told.front(), dir.Path("FL00001"));
  EXPECT_EQ(FileText(counter), "00000");
  for (int n = 1; n <= 5; ++n) EXPECT_FALSE(FileExists(dir.Path(StoredLetterName(n))));
  EXPECT_EQ(store().number, 1);
}

TEST(FormLetterCounter, FailedWriteKeepsTheCounter) {
  TempDir dir;
  const std::string counter = dir.Path("FORML.DAT");
  // The letter folder is not there: nothing is stored, the counter stays.
  const StoreOutcome out = StoreNextLetter(counter, dir.Path("missing") + "/",
                                           [](long) { return std::vector<std::string>{"x"}; });
  EXPECT_EQ(out.result, StoreOutcome::kWriteFailed);
  EXPECT_EQ(StoredLetterCount(counter), 0);
}

// Two stations storing letters at once, each in its own process.
TEST(FormLetterCounter, TwoStationsNeverShareANumber) {
  TempDir dir;
  const std::string counter = dir.Path("FORML.DAT");
  const std::string folder = dir.path() + "/";
  constexpr int kEach = 200;
  pid_t pids[2];
  for (int s = 0; s < 2; ++s) {
    pids[s] = ::fork();
    ASSERT_GE(pids[s], 0);
    if (pids[s] == 0) {
      for (int i = 0; i < kEach; ++i) {
        const StoreOutcome out = StoreNextLetter(counter, folder, [&](long n) {
          return std::vector<std::string>{"station " + std::to_string(s), std::to_string(n)};
        });
        if (out.result != StoreOutcome::kStored) ::_exit(1);
      }
      ::_exit(0);
    }
  }
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(FileText(counter), "00400");
  int per_station[2] = {0, 0};
  for (int n = 1; n <= 2 * kEach; ++n) {
    const auto lines = ReadTextLines(dir.Path(StoredLetterName(n)));
    ASSERT_TRUE(lines && lines->size() == 2) << n;
    EXPECT_EQ((*lines)[1], std::to_string(n));
    ++per_station[(*lines)[0] == "station 1" ? 1 : 0];
  }
  EXPECT_EQ(per_station[0], kEach);
  EXPECT_EQ(per_station[1], kEach);
  EXPECT_FALSE(FileExists(dir.Path(StoredLetterName(2 * kEach + 1))));
}

// A station clearing the letters while another stores them: after every
// clear and at the end, the letters on disk are exactly 1 to the counter,
// so no letter is ever left with a number the counter will hand out again.
TEST(FormLetterCounter, ClearingBesideAStationStoringKeepsNumbersAndFilesTogether) {
  TempDir dir;
  const std::string counter = dir.Path("FORML.DAT");
  const std::string folder = dir.path() + "/";
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    for (int i = 0; i < 300; ++i) {
      if (StoreNextLetter(counter, folder, [](long) {
            return std::vector<std::string>{"x"};
          }).result != StoreOutcome::kStored) {
        ::_exit(1);
      }
    }
    ::_exit(0);
  }
  // The letters on disk against the counter, looked at under its lock.
  auto letters_match_counter = [&] {
    bool match = false;
    UpdateFileLocked(counter, [&](std::string bytes) {
      std::set<std::string> expected;
      for (long n = 1; n <= std::atol(bytes.substr(0, 5).c_str()); ++n) {
        expected.insert(StoredLetterName(n));
      }
      std::set<std::string> found;
      for (const std::string& name : ListFolder(dir.path()).value_or(std::vector<std::string>{})) {
        if (name.rfind("FL", 0) == 0) found.insert(name);
      }
      match = found == expected;
      return bytes;
    });
    return match;
  };
  for (int i = 0; i < 30; ++i) {
    // Each removal takes a moment, as on a network drive.
    ASSERT_TRUE(ClearStoredLetters(counter, folder, [](const std::string&) { ::usleep(100); }));
    ::usleep(500);
    EXPECT_TRUE(letters_match_counter()) << "after clear " << i;
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(letters_match_counter());
}

// Stations storing letters at once are killed at random moments, many
// times over: the counter is never empty and never behind the letters on
// disk, every letter there is whole, and no temporary file stays behind.
TEST(FormLetterCounter, KilledStationsNeverLeaveTheCounterBehindTheLetters) {
  TempDir dir;
  const std::string counter = dir.Path("FORML.DAT");
  const std::string folder = dir.path() + "/";
  const auto letter = [](long n) {
    std::vector<std::string> lines;
    for (int i = 0; i < 40; ++i)
      lines.push_back("letter " + std::to_string(n) + " line " + std::to_string(i));
    return lines;
  };
  ASSERT_TRUE(WriteTextLines(counter, {"00000"}));
  std::mt19937 random(20261222);
  long letters = 0;
  // Rounds until the stations have stored enough letters, however slow
  // the machine is today.
  constexpr int kMostRounds = 300;
  constexpr long kEnough = 60;
  for (int round = 0; round < kMostRounds && letters < kEnough; ++round) {
    ASSERT_TRUE(KillDuringWork(
        2,
        [&](int) {
          for (;;) {
            if (StoreNextLetter(counter, folder, letter).result != StoreOutcome::kStored) {
              ::_exit(2);
            }
          }
        },
        static_cast<useconds_t>(500 + random() % 6000)));
    const std::string text = FileText(counter);
    ASSERT_TRUE(text.size() == 7 && text.substr(5) == "\r\n" &&
                std::all_of(text.begin(), text.begin() + 5, ::isdigit))
        << "round " << round << ": the counter reads \"" << text << "\"";
    const long count = std::atol(text.c_str());
    letters = 0;
    for (const std::string& name : ListFolder(dir.path()).value_or(std::vector<std::string>{})) {
      if (name == "FORML.DAT" || name == "FORML.DAT.TMP") continue;
      ASSERT_TRUE(name.size() == 7 && name.rfind("FL", 0) == 0)
          << "round " << round << ": " << name << " left behind";
      const long n = std::atol(name.c_str() + 2);
      EXPECT_LE(n, count) << "round " << round << ": the counter is behind " << name;
      EXPECT_EQ(ReadTextLines(dir.Path(name)), letter(n)) << "round " << round << ": " << name;
      ++letters;
    }
  }
  ASSERT_GT(letters, 0) << "the stations stored letters";
  ASSERT_EQ(StoreNextLetter(counter, folder, letter).result, StoreOutcome::kStored);
  EXPECT_FALSE(FileExists(counter + ".TMP")) << "cleared by the next letter stored";
}

TEST(FormLetterNames, MadeWhenMissingAndWrittenNineLines) {
  TempDir dir;
  const std::string path = dir.Path("FORMLIST.DAT");
  const auto names = ReadFormLetterNames(path);
  ASSERT_TRUE(names);
  EXPECT_EQ(names->size(), 9u);
  EXPECT_EQ(FileText(path), "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
  ASSERT_TRUE(WriteFormLetterNames(path, {"Introduction  ", "Follow-up"}));
  const auto again = ReadFormLetterNames(path);
  ASSERT_TRUE(again);
  EXPECT_EQ((*again)[0], "Introduction");
  EXPECT_EQ((*again)[1], "Follow-up");
  EXPECT_EQ((*again)[8], "");
}

TEST(FormLetterRange, RangesAsTyped) {
  const struct {
    const char* text;
    bool valid;
    long first, last;
  } cases[] = {{"2-5", true, 2, 5}, {"3-", true, 3, 0}, {"-2", true, 1, 2}, {"5-3", true, 5, 3},
               {"0-0", true, 1, 0}, {"-", true, 1, 0},  {"7", false, 0, 0}, {"", false, 0, 0}};
  for (const auto& c : cases) {
    const auto r = ParseLetterRange(c.text);
    ASSERT_EQ(r.has_value(), c.valid) << c.text;
    if (!r) continue;
    EXPECT_EQ(r->first, c.first) << c.text;
    EXPECT_EQ(r->last, c.last) << c.text;
  }
}

}  // namespace
}  // namespace orv
