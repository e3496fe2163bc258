/*
 * Exercises the start-up configuration of a contact manager: the line-based text files it reads,
 * the settings worked out from them, and the account number counter that several stations share.
 * Parser tests mostly hand lines straight to FromLines and go to disk where stored bytes, line
 * ends or a missing file matter. Derived settings are tested by filling a ContactConfig by hand
 * and calling DeriveContactSettings, while the load tests lay out a small directory tree and let
 * LoadContactConfig do the reading and deriving in one go. The counter tests fork real processes,
 * because the promise they check is about separate programs using one file.
 */
#include "client/config.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <system_error>

#include "platform/files.h"
#include "tests/test_support.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh directory, so fixed names such as ACCOUNT#.DAT cannot meet those of
// another test or of a parallel run.
class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp needs the name to end in XXXXXX and overwrites those letters in place, so the
    // pattern is a writable string and the slash is added only afterwards.
    std::string pattern = (fs::temp_directory_path() / "orvconfigXXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern + "/";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Reads in binary so that CR and LF are compared as stored. A missing file gives an empty
  // string, the same as an empty file.
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Replaces the whole file with exactly these bytes. The temporary stream is closed at the end of
  // the statement, so the next line of a test already sees them.
  void WriteRaw(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  // Ends in a slash, so tests append a file name directly.
  std::string dir_;
};

// Each line carries its own 1-based number: with count 3 and prefix "L" the result is L1, L2, L3.
// A value that has moved to another line can thus be recognised by its text.
std::vector<std::string> NumberedLines(int count, const std::string& prefix) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back(prefix + std::to_string(i));
  return lines;
}

// --- files table ------------------------------------------------------------

TEST_F(ConfigTest, EmptyFilesTableMeansTheCurrentDirectory) {
  // Each of the 11 entries takes two lines, drive and path, so 22 empty lines are a complete table
  // before the END mark.
  std::vector<std::string> lines(22);
  lines.push_back("END");
  const FilesTable t = FilesTable::FromLines(lines, DeviceSettings{});
  for (int e = 1; e <= FilesTable::kEntries; ++e) EXPECT_EQ(t.Directory(e), "") << e;
  EXPECT_EQ(t.PathOf(FilesTable::kSetup, "ORVACNTR.DAT"), "ORVACNTR.DAT");
}

// The six lines given are three drive and path pairs. Entry 1 joins "/srv/orv", which has no final
// slash, with "\DATA\", and entry 3 joins "/mnt/d/", which has one, with "\"; both must come out
// with exactly one slash at each joint. Entry 2 has no drive, so its path stays relative.
TEST_F(ConfigTest, FilesTableMissingLinesAndDriveLetters) {
  const DeviceSettings devices = DeviceSettings::FromText("C:=/srv/orv\nD:=/mnt/d/\n");
  const FilesTable t = FilesTable::FromLines({"C:", "\\DATA\\", "", "lists/", "D:", "\\"}, devices);
  EXPECT_EQ(t.Directory(1), "/srv/orv/DATA/");
  EXPECT_EQ(t.Directory(2), "lists/");
  EXPECT_EQ(t.Directory(3), "/mnt/d/");
  // The lines run out after entry 3, and the remaining entries read as empty instead of making the
  // table invalid.
  for (int e = 4; e <= FilesTable::kEntries; ++e) {
    EXPECT_EQ(t.Drive(e), "");
    EXPECT_EQ(t.Path(e), "");
    EXPECT_EQ(t.Directory(e), "");
  }
  // Entries count from 1 to 11; a number on either side of that range answers with an empty
  // string.
  EXPECT_EQ(t.Directory(0), "");
  EXPECT_EQ(t.Directory(12), "");
  EXPECT_EQ(t.Drive(12), "");
}

// Set drops trailing blanks, adds the colon to a bare drive letter and a closing backslash to a
// path, and keeps the case: "c  " becomes "c:" and "DATA  " becomes "DATA\". The one-character
// paths "\" and "X" are stored as they are.
TEST_F(ConfigTest, FilesTableSetNormalisesAndWritesWithEnd) {
  FilesTable t;
  t.Set(1, "c  ", "DATA  ");
  t.Set(2, "", "\\");
  t.Set(3, "D:", "X");
  t.Set(4, "", "SUB\\DIR\\");
  t.Set(12, "Z", "NOWHERE");  // ignored
  EXPECT_EQ(t.Drive(1), "c:");
  EXPECT_EQ(t.Path(1), "DATA\\");
  EXPECT_EQ(t.Path(2), "\\");
  EXPECT_EQ(t.Path(3), "X");
  EXPECT_EQ(t.Path(4), "SUB\\DIR\\");
  // The editing forms take off the colon and the closing backslash that Set added, so passing them
  // to Set again gives the same entry.
  EXPECT_EQ(t.DriveForEditing(1), "c");
  EXPECT_EQ(t.PathForEditing(1), "DATA");
  EXPECT_EQ(t.PathForEditing(2), "\\");  // the root survives an unchanged save

  const std::string path = dir_ + "ORVAFILE.DAT";
  ASSERT_TRUE(t.Write(path));
  // An entry is known only by its position, so an empty drive or path still takes up a line.
  // Entries 2 and 4 have no drive and start with a bare CR LF, and the unused entries 5 to 11 add
  // two empty lines each before END.
  std::string expected = "c:\r\nDATA\\\r\n\r\n\\\r\nD:\r\nX\r\n\r\nSUB\\DIR\\\r\n";
  for (int e = 5; e <= 11; ++e) expected += "\r\n\r\n";
  expected += "END\r\n";
  EXPECT_EQ(Read(path), expected);

  const auto back = FilesTable::Load(path, DeviceSettings{});
  ASSERT_TRUE(back);
  for (int e = 1; e <= FilesTable::kEntries; ++e) {
    EXPECT_EQ(back->Drive(e), t.Drive(e));
    EXPECT_EQ(back->Path(e), t.Path(e));
  }
  // A missing file gives no table at all, which a caller can tell apart from a table of empty
  // entries.
  EXPECT_FALSE(FilesTable::Load(dir_ + "MISSING.DAT", DeviceSettings{}));
}

// --- control file ----------------------------------------------------------

TEST_F(ConfigTest, CommaShiftsOnlyItsOwnGroup) {
  std::vector<std::string> lines = NumberedLines(72, "L");
  lines[2] = "AB,CD";  // line 3
  lines[30] = "N,Y";   // line 31
  const ControlFile c = ControlFile::FromLines(lines, ControlFile::Reading::kContactManager);
  EXPECT_EQ(c.Line(1), "L1");
  EXPECT_EQ(c.Line(3), "AB");
  EXPECT_EQ(c.Line(4), "CD");
  for (int n = 5; n <= 12; ++n) EXPECT_EQ(c.Line(n), "L" + std::to_string(n - 1)) << n;
  for (int n = 13; n <= 30; ++n) EXPECT_EQ(c.Line(n), "L" + std::to_string(n)) << n;
  EXPECT_EQ(c.Line(31), "N");
  EXPECT_EQ(c.Line(32), "Y");
  for (int n = 33; n <= 36; ++n) EXPECT_EQ(c.Line(n), "L" + std::to_string(n - 1)) << n;
  for (int n = 37; n <= 72; ++n) EXPECT_EQ(c.Line(n), "L" + std::to_string(n)) << n;

  // The kWhole reading splits nothing, so each line keeps its number and its comma.
  const ControlFile whole = ControlFile::FromLines(lines, ControlFile::Reading::kWhole);
  EXPECT_EQ(whole.Line(3), "AB,CD");
  EXPECT_EQ(whole.Line(4), "L4");
  EXPECT_EQ(whole.Line(31), "N,Y");

  // Commas outside the two groups are part of the value.
  lines = NumberedLines(72, "L");
  lines[43] = "Call back, then write";  // line 44
  EXPECT_EQ(ControlFile::FromLines(lines, ControlFile::Reading::kContactManager).Line(44),
            "Call back, then write");
}

// A control file has 72 lines. Missing ones read as empty, and numbers outside 1 to 72 read as
// empty and are ignored when set.
TEST_F(ConfigTest, ShortControlFileAndWrite) {
  const ControlFile c =
      ControlFile::FromLines({"MASTER", "Jo Seller", "JS"}, ControlFile::Reading::kContactManager);
  EXPECT_EQ(c.Line(3), "JS");
  for (int n = 4; n <= 72; ++n) EXPECT_EQ(c.Line(n), "") << n;
  EXPECT_EQ(c.Line(0), "");
  EXPECT_EQ(c.Line(73), "");

  ControlFile w = c;
  w.SetLine(72, "last");
  w.SetLine(73, "ignored");
  const std::string path = dir_ + "ORVACNTR.DAT";
  ASSERT_TRUE(w.Write(path));
  const auto lines = ReadTextLines(path);
  ASSERT_TRUE(lines);
  EXPECT_EQ(lines->size(), 72u);
  EXPECT_EQ(lines->back(), "last");
  EXPECT_NE(Read(path).find("JS\r\n\r\n"), std::string::npos);

  WriteRaw(path, "A\nB\n");  // without CR
  const auto lf = ControlFile::Load(path, ControlFile::Reading::kWhole);
  ASSERT_TRUE(lf);
  EXPECT_EQ(lf->Line(2), "B");
  EXPECT_FALSE(ControlFile::Load(dir_ + "NONE.DAT", ControlFile::Reading::kWhole));
}

// --- secondary switches and field names -------------------------------------

TEST_F(ConfigTest, SecondarySwitchLines) {
  // The number before the first usable "-" selects the switch. "ABC" and "9" have no such dash and
  // are passed over, "0-Y" and "-3-Y" give numbers below 1 and are not kept, and "5-" is a switch
  // with an empty value, which Get does not distinguish from an absent one.
  const SecondarySwitches s = SecondarySwitches::FromLines(
      {"14-N", "0-Y", "ABC", "-3-Y", "12-Y", "13-2/13/25", "5-", "9", "3-a-b", "7.6-X", "17-Y"});
  EXPECT_EQ(s.Get(14), "N");
  EXPECT_TRUE(s.Is(14, "N"));
  EXPECT_EQ(s.Get(0), "");
  EXPECT_EQ(s.Get(-3), "");
  EXPECT_EQ(s.Get(12), "Y");
  EXPECT_EQ(s.Get(13), "2/13/25");
  EXPECT_EQ(s.Get(5), "");
  EXPECT_EQ(s.Get(9), "");
  EXPECT_EQ(s.Get(3), "a-b");  // everything after the first "-"
  EXPECT_EQ(s.Get(8), "X");    // 7.6 rounds to 8
  EXPECT_EQ(s.Get(99), "");

  ContactConfig config;
  config.switches = s;
  DeriveContactSettings(config);
  // Switch 13 lists the fields, but it counts only because "12-Y" is present as well.
  EXPECT_EQ(config.protected_fields, (std::vector<int>{2, 13, 25}));
  EXPECT_TRUE(config.read_only);
  EXPECT_TRUE(config.transaction_log_on);
  EXPECT_FALSE(config.transaction_log_all);
  EXPECT_FALSE(config.change_log_on);

  // Switch 13 without switch 12 protects nothing; numbers outside the
  // record are dropped.
  config.switches = SecondarySwitches::FromLines({"13-2/13/25", "17-Y", "19-Y", "18-Y", "26-N"});
  // The same config is derived a second time. Fields 2, 13 and 25 and read_only must disappear, so
  // deriving has to overwrite each setting and not merely switch some on.
  DeriveContactSettings(config);
  EXPECT_TRUE(config.protected_fields.empty());
  EXPECT_TRUE(config.transaction_log_all);
  EXPECT_TRUE(config.change_log_on);
  EXPECT_TRUE(config.answer_class_restricted);
  EXPECT_FALSE(config.read_only);
  // 0 and 96 lie outside fields 1 to 95, the empty piece between the two slashes is skipped, and
  // the second 40 is a repeat. What remains keeps the order of the list and is not sorted, hence
  // 40 before 7.
  config.switches = SecondarySwitches::FromLines({"12-Y", "13-0/96/40//40/7"});
  DeriveContactSettings(config);
  EXPECT_EQ(config.protected_fields, (std::vector<int>{40, 7}));
}

// Setting a switch changes only its own line, as the programs read it:
// the first line of the switch (also written "07.6-" or " 8-") gets the
// value and later ones go; a new switch comes before the first higher one.
TEST(SecondarySwitchFileTest, SetInLinesKeepsEveryOtherLine) {
  // Made awkward on purpose: a note without a number, switch 8 present twice (7.6 rounds to 8), an
  // empty switch 13, and "0-Y" out of order.
  const std::vector<std::string> file = {"; notes", "2-6",    "7.6-X", "13-",
                                         "0-Y",     "32-Old", "8-dup"};
  // Setting 8 rewrites "7.6-X" as "8-Y" and removes "8-dup". Setting 5 finds no line of its own
  // and goes in before "7.6-X", the first number above 5, while 36 has nothing above it and goes
  // last. An empty value keeps its line, so "13-" stays.
  const struct {
    int n;
    const char* value;
    std::vector<std::string> want;
  } kCases[] = {
      {32,
       "Jane Roe;Sales",
       {"; notes", "2-6", "7.6-X", "13-", "0-Y", "32-Jane Roe;Sales", "8-dup"}},
      {8, "Y", {"; notes", "2-6", "8-Y", "13-", "0-Y", "32-Old"}},
      {13, "", {"; notes", "2-6", "7.6-X", "13-", "0-Y", "32-Old", "8-dup"}},
      {5, "N", {"; notes", "2-6", "5-N", "7.6-X", "13-", "0-Y", "32-Old", "8-dup"}},
      {1, ",", {"; notes", "1-,", "2-6", "7.6-X", "13-", "0-Y", "32-Old", "8-dup"}},
      {36, "T", {"; notes", "2-6", "7.6-X", "13-", "0-Y", "32-Old", "8-dup", "36-T"}},
  };
  for (const auto& c : kCases) {
    const std::vector<std::string> lines = SecondarySwitches::SetInLines(file, c.n, c.value);
    EXPECT_EQ(lines, c.want) << c.n;
    // Read back, the switch has the value and the others what they had.
    const SecondarySwitches before = SecondarySwitches::FromLines(file);
    const SecondarySwitches after = SecondarySwitches::FromLines(lines);
    // Runs past 36, the highest switch set here, so a change that disturbs an unrelated number
    // also shows.
    for (int n = 1; n <= 40; ++n) {
      EXPECT_EQ(after.Get(n), n == c.n ? std::string(c.value) : before.Get(n)) << c.n << " " << n;
    }
  }
  EXPECT_EQ(SecondarySwitches::SetInLines({}, 4, "1"), (std::vector<std::string>{"4-1"}));
}

// CheckSwitchValue returns the full message for the user, or an empty string when the value is
// accepted. The cases sit on both sides of the limits, such as 28 and 29 characters for switch 32.
// Length is judged before content, so "NO" for switch 5 is reported as too long and not as a wrong
// letter.
TEST(SecondarySwitchFileTest, ValuesAreCheckedAgainstTheSwitch) {
  const struct {
    int n;
    std::string value;
    const char* fault;  // "" when the value is taken
  } kCases[] = {
      {32, "Dana Sellers;Sales Manager", ""},
      {32, std::string(28, 's'), ""},
      {32, std::string(29, 's'), "switch 32 takes at most 28 characters, not 29"},
      {5, "N", ""},
      {5, "", ""},
      {5, "NO", "switch 5 takes at most 1 character, not 2"},
      {5, "n", "switch 5 takes a capital letter (Y or N) or nothing"},
      {2, "12", ""},
      {2, " 3", ""},
      {2, "61", "switch 2 takes a number of empty lines from 0 to 60"},
      {16, "x", "switch 16 takes a number of empty lines from 0 to 60"},
      {13, "2/13/25", ""},
      {13, "", ""},
      {13, "2/96", "switch 13 takes field numbers from 1 to 95 separated by \"/\" (2/13/25)"},
      {13, "2//3", "switch 13 takes field numbers from 1 to 95 separated by \"/\" (2/13/25)"},
      {22, "Dear Sir\tor Madam", "switch 22 holds no control characters (tabs, line ends)"},
      {23, "Sehr geehrte(r)", ""},
  };
  for (const auto& c : kCases) {
    const SwitchDefinition* s = FindSwitch(c.n);
    // Must be fatal, because the definition is dereferenced on the next line.
    ASSERT_NE(s, nullptr) << c.n;
    EXPECT_EQ(CheckSwitchValue(*s, c.value), c.fault) << c.n << " " << c.value;
  }
  EXPECT_EQ(FindSwitch(7), nullptr) << "no program reads switch 7";
  // Only the letter switch is changed to a capital; free text such as that of switch 30 keeps its
  // case. The check above refuses a small "n" for switch 5, so typed input needs this conversion
  // before it is checked.
  EXPECT_EQ(SwitchValueAsStored(*FindSwitch(14), "y"), "Y");
  EXPECT_EQ(SwitchValueAsStored(*FindSwitch(30), "encl."), "encl.");
}

TEST_F(ConfigTest, FieldNameList) {
  // The field number is taken from the last two characters of a line, wherever the name ends:
  // "Phone 23" gives 23 and " 5" gives 5. The list is filled up to 88 lines, and 0 stands for no
  // field or no line in both directions of the lookup.
  const FieldsList f =
      FieldsList::FromLines({"Company            01", "Contact            02",
                             "Bad name           XY", "Phone 23", "Again 02", " 5"});
  ASSERT_EQ(f.Names().size(), 88u);
  EXPECT_EQ(f.Names()[0], "Company            01");
  EXPECT_EQ(f.FieldOfLine(1), 1);
  EXPECT_EQ(f.FieldOfLine(3), 0);  // not digits
  EXPECT_EQ(f.FieldOfLine(4), 23);
  EXPECT_EQ(f.FieldOfLine(6), 5);
  EXPECT_EQ(f.FieldOfLine(7), 0);  // missing lines
  EXPECT_EQ(f.Names()[87], "");
  EXPECT_EQ(f.LineOfField(23), 4);
  EXPECT_EQ(f.LineOfField(2), 5);  // the last line naming it
  EXPECT_EQ(f.NameOfField(23), "Phone 23");
  EXPECT_EQ(f.LineOfField(0), 0);
  EXPECT_EQ(f.LineOfField(50), 0);
  EXPECT_EQ(f.NameOfField(50), "");
  EXPECT_EQ(f.FieldOfLine(0), 0);
  EXPECT_EQ(f.FieldOfLine(89), 0);

  std::vector<std::string> many = NumberedLines(100, "Name ");
  const FieldsList g = FieldsList::FromLines(many);
  EXPECT_EQ(g.Names().size(), 88u);
  EXPECT_EQ(g.LineOfField(88), 88);  // "Name 88"
  EXPECT_EQ(g.LineOfField(99), 0);   // line 99 is past the list
}

// --- derived settings -------------------------------------------------------

TEST_F(ConfigTest, KeyLetters) {
  struct Case {
    std::string line4, line37;
    int key_number;
    char key, search;
  } cases[] = {
      {"C", "C", 0, 'C', 'C'},   {"X", "1", 0, 'C', 'C'}, {"Z", "P", 2, 'Z', 'P'},
      {"2", "D", 7, '2', 'D'},   {"", "", 0, 'C', 'C'},   {"CA", "2", 0, 'C', 'C'},
      {"D ", "T ", 5, 'D', 'T'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line4 + "|" + c.line37);
    ContactConfig config;
    config.control.SetLine(4, c.line4);
    config.control.SetLine(37, c.line37);
    DeriveContactSettings(config);
    EXPECT_EQ(config.key_number, c.key_number);
    EXPECT_EQ(config.key_letter, c.key);
    EXPECT_EQ(config.search_key_letter, c.search);
  }
}

// --- account numbers --------------------------------------------------------

TEST_F(ConfigTest, NextAccountNumber) {
  // The file holds the last number given out, with a blank on each side. Taking a number adds one,
  // stores the result and returns it, so 1000 in the file yields 1001.
  const std::string path = dir_ + "ACCOUNT#.DAT";
  WriteRaw(path, " 1000 \r\n");
  EXPECT_EQ(NextAccountNumber(path), 1001);
  EXPECT_EQ(Read(path), " 1001 \r\n");
  EXPECT_EQ(ReadTextLines(path)->front(), " 1001 ");
  EXPECT_EQ(NextAccountNumber(path), 1002);

  const std::string fresh = dir_ + "NEW#.DAT";
  // A missing counter file counts as 0 and is created with the first number.
  EXPECT_EQ(NextAccountNumber(fresh), 1);
  EXPECT_EQ(Read(fresh), " 1 \r\n");
  // When the counter cannot be stored, no number is handed out.
  EXPECT_EQ(NextAccountNumber(dir_ + "no/such/dir/ACCOUNT#.DAT"), std::nullopt);
}

// Two processes take 300 numbers each from a counter at 0. If reading and storing were not one
// indivisible step across processes, both could read the same value and return the same number.
TEST_F(ConfigTest, TwoStationsNeverGetTheSameNumber) {
  const std::string path = dir_ + "ACCOUNT#.DAT";
  WriteRaw(path, " 0 \r\n");
  constexpr int kStations = 2;
  constexpr int kEach = 300;
  std::vector<pid_t> children;
  for (int s = 0; s < kStations; ++s) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Each station logs to its own file, so the logs need no locking of their own.
      std::ofstream out(dir_ + "given" + std::to_string(s));
      for (int i = 0; i < kEach; ++i) {
        const auto n = NextAccountNumber(path);
        // A child must leave through _exit. Returning would let it run the rest of the test and
        // TearDown, which deletes the directory the others still use.
        if (!n) ::_exit(2);
        out << *n << "\n";
      }
      // _exit does not flush C++ streams, so the file is closed first; the stream state then also
      // shows whether the last write succeeded.
      out.close();
      ::_exit(out ? 0 : 3);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    // Waits for both stations before their logs are read. Exit status 2 means no number was
    // obtained and 3 that the log could not be written.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::set<long long> given;
  for (int s = 0; s < kStations; ++s) {
    std::ifstream in(dir_ + "given" + std::to_string(s));
    long long n;
    int count = 0;
    while (in >> n) {
      EXPECT_TRUE(given.insert(n).second) << "number " << n << " given twice";
      ++count;
    }
    EXPECT_EQ(count, kEach);
  }
  // 600 different numbers with 1 as the lowest and 600 as the highest leave no gap, so none was
  // skipped either.
  EXPECT_EQ(given.size(), static_cast<size_t>(kStations * kEach));
  EXPECT_EQ(*given.begin(), 1);
  EXPECT_EQ(*given.rbegin(), kStations * kEach);
  EXPECT_EQ(Read(path), " " + std::to_string(kStations * kEach) + " \r\n");
}

// Stations taking account numbers at once are killed at random moments,
// many times over: the counter is never empty or torn and never behind a
// number a station received, so no number is ever given twice.
TEST_F(ConfigTest, KilledStationsNeverLeaveTheAccountCounterBehind) {
  const std::string path = dir_ + "ACCOUNT#.DAT";
  WriteRaw(path, " 1000 \r\n");
  // The fixed seed repeats the same series of delays in each run, although where a kill lands
  // still depends on scheduling.
  std::mt19937 random(20261222);
  std::set<long long> given;
  // Rounds until the stations have taken enough numbers, however slow
  // the machine is today.
  constexpr int kMostRounds = 300;
  // Whichever comes first ends the loop: 100 numbers taken, or 300 rounds, so a very slow machine
  // cannot keep it running forever.
  constexpr size_t kEnough = 100;
  for (int round = 0; round < kMostRounds && given.size() < kEnough; ++round) {
    // The stations loop without end and stop only when killed, after a delay of 500 to 6499
    // microseconds.
    ASSERT_TRUE(KillDuringWork(
        2,
        [&](int station) {
          // A number is in use from the moment the station has it.
          AppendFile used;
          if (!used.Open(dir_ + "used" + std::to_string(station))) ::_exit(2);
          for (;;) {
            // The number is logged only after it has been received. A kill between the two steps
            // loses it from the log, so the counter may run ahead of the logs; that is why the
            // check below is "not greater" and not "equal".
            const auto n = NextAccountNumber(path);
            if (!n) ::_exit(3);
            used.AppendLine(std::to_string(*n));
          }
        },
        static_cast<useconds_t>(500 + random() % 6000)));
    const std::string counter = Read(path);
    // The pattern must match the entire file, so an empty file, a missing line end or leftover
    // digits after it all fail. It is fatal because stoll needs the digits.
    ASSERT_TRUE(std::regex_match(counter, std::regex(" [0-9]+ \r\n")))
        << "round " << round << ": the counter reads \"" << counter << "\"";
    const long long last = std::stoll(counter);
    for (int station = 0; station < 2; ++station) {
      const std::string used = dir_ + "used" + std::to_string(station);
      std::istringstream in(Read(used));
      for (long long n; in >> n;) {
        // The set is kept across rounds, so a counter that fell back after a kill is caught when a
        // later round hands out an old number.
        EXPECT_TRUE(given.insert(n).second) << "round " << round << ": " << n << " given twice";
        EXPECT_LE(n, last) << "round " << round << ": the counter is behind";
      }
      // The next round would otherwise read these numbers again and report them as given twice.
      fs::remove(used);
    }
  }
  ASSERT_FALSE(given.empty()) << "the stations took numbers";
  // What a killed station may leave is cleared by the next number taken,
  // which is above every number in use.
  const auto next = NextAccountNumber(path);
  ASSERT_TRUE(next.has_value());
  EXPECT_GT(*next, *given.rbegin());
  // Only the counter itself may remain, with no lock or temporary file beside it.
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
  EXPECT_EQ(names, std::set<std::string>{"ACCOUNT#.DAT"});
}

// Returns nothing when the start was stored, and the number in force when it was refused: 500 is
// below 1000, so 1000 comes back and the file is unchanged. Storing an equal number is accepted,
// and 0 is accepted even below the current 2500.
TEST_F(ConfigTest, StoreAccountStart) {
  const std::string path = dir_ + "ACCOUNT#.DAT";
  WriteRaw(path, " 1000 \r\n");
  EXPECT_EQ(StoreAccountStart(path, 500), 1000);
  EXPECT_EQ(Read(path), " 1000 \r\n");
  EXPECT_EQ(StoreAccountStart(path, 1000), std::nullopt);
  EXPECT_EQ(StoreAccountStart(path, 2500), std::nullopt);
  EXPECT_EQ(Read(path), " 2500 \r\n");
  EXPECT_EQ(StoreAccountStart(path, 0), std::nullopt);
  EXPECT_EQ(Read(path), " 0 \r\n");
  EXPECT_EQ(StoreAccountStart(dir_ + "EMPTY#.DAT", 7), std::nullopt);
  EXPECT_EQ(Read(dir_ + "EMPTY#.DAT"), " 7 \r\n");
  // An empty result already means success here, so a failed write is thrown, unlike in
  // NextAccountNumber.
  EXPECT_THROW(StoreAccountStart(dir_ + "no/such/ACCOUNT#.DAT", 5), std::system_error);
}

// --- the start-up load ------------------------------------------------------

class ContactLoadTest : public ConfigTest {
 protected:
  void SetUp() override {
    // Has to come first, since it creates the directory that the paths below are built on.
    ConfigTest::SetUp();
    // Setup files in SETUP/, field names in NAMES/, letters in LETTERS/,
    // the client file on drive C:.
    for (const char* d : {"SETUP", "NAMES", "LETTERS", "CDRIVE"}) fs::create_directory(dir_ + d);
    devices_ = DeviceSettings::FromText("C:=" + dir_ + "CDRIVE\n");
    // Entries not set here stay empty and resolve to the current directory.
    FilesTable t;
    t.Set(FilesTable::kSetup, "", dir_ + "SETUP");
    t.Set(FilesTable::kFieldNames, "", dir_ + "NAMES");
    t.Set(FilesTable::kLetters, "", dir_ + "LETTERS");
    t.Set(FilesTable::kClientFile, "C", "\\");
    ASSERT_TRUE(t.Write(table_path()));

    std::vector<std::string> control(72);
    control[0] = "MASTER";
    control[2] = "JS";
    control[3] = "A";
    control[4] = "CLIENTS";
    control[36] = "Z";
    ASSERT_TRUE(WriteTextLines(dir_ + "SETUP/ORVACNTR.DAT", control));
    ASSERT_TRUE(WriteTextLines(dir_ + "SETUP/ORVACOMP.DAT", {"Acme", "1 Main St"}));
    // Without "12-Y" the fields of switch 13 would not be protected.
    ASSERT_TRUE(WriteTextLines(dir_ + "SETUP/ORVASET.DAT", {"12-Y", "13-4/5", "18-Y"}));
    ASSERT_TRUE(WriteTextLines(dir_ + "NAMES/FIELDS.LST", {"Company 01"}));
  }
  // Kept outside SETUP/ because the table is what tells the loader where the other directories
  // are.
  std::string table_path() const { return dir_ + "ORVAFILE.DAT"; }

  DeviceSettings devices_;
};

TEST_F(ContactLoadTest, LoadsAndDerives) {
  const ContactConfigLoad load = LoadContactConfig(table_path(), devices_);
  ASSERT_TRUE(load.config);
  EXPECT_TRUE(load.failures.empty());
  const ContactConfig& c = *load.config;
  EXPECT_EQ(c.client_file_path, dir_ + "CDRIVE/CLIENTS.BTR");
  EXPECT_EQ(c.client_file_name, "CLIENTS");
  EXPECT_EQ(c.master_list_path, "MASTER.CLM");  // entry 2 is the current directory
  EXPECT_EQ(c.daily_log_path, "JS.LOG");
  EXPECT_EQ(c.initials, "JS");
  EXPECT_EQ(c.key_number, 1);
  EXPECT_EQ(c.key_letter, 'A');
  EXPECT_EQ(c.search_key_letter, 'Z');
  EXPECT_EQ(c.protected_fields, (std::vector<int>{4, 5}));
  EXPECT_TRUE(c.change_log_on);
  EXPECT_EQ(c.company.lines, (std::vector<std::string>{"Acme", "1 Main St"}));
  EXPECT_EQ(c.fields.LineOfField(1), 1);
  EXPECT_EQ(c.AccountFilePath(), "ACCOUNT#.DAT");

  // FORMLIST.DAT was missing: created with nine empty lines.
  EXPECT_EQ(c.form_list, std::vector<std::string>(9));
  std::string nine_empty_lines;
  for (int i = 0; i < 9; ++i) nine_empty_lines += "\r\n";
  EXPECT_EQ(Read(dir_ + "LETTERS/FORMLIST.DAT"), nine_empty_lines);
}

// Each case takes away one file of a complete setup and expects exactly one failure. Without the
// company file the load still gives a config; without one of the other four it gives none.
TEST_F(ContactLoadTest, MissingFiles) {
  struct Case {
    std::string file;
    std::string message;
    bool ends;
  } cases[] = {
      {"ORVAFILE.DAT", "Pathway File (ORVAFILE.DAT) Not Found!", true},
      {"SETUP/ORVACNTR.DAT", "Control File (ORVACNTR.DAT) Not Found!", true},
      {"NAMES/FIELDS.LST", "Field Name File (FIELDS.LST) Not Found!", true},
      {"SETUP/ORVASET.DAT", "Secondary Setup File (ORVASET.DAT) Not Found!", true},
      {"SETUP/ORVACOMP.DAT", "Company Address File (ORVACOMP.DAT) Not Found!--", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = dir_ + c.file;
    // Kept so the file can be put back at the end of the loop; otherwise later cases would report
    // earlier files as well.
    const std::string saved = Read(path);
    fs::remove(path);
    const ContactConfigLoad load = LoadContactConfig(table_path(), devices_);
    ASSERT_EQ(load.failures.size(), 1u);
    EXPECT_EQ(load.failures[0].message, c.message);
    EXPECT_EQ(load.failures[0].program_ends, c.ends);
    EXPECT_EQ(load.config.has_value(), !c.ends);
    if (load.config) {
      EXPECT_TRUE(load.config->company.lines.empty());
    }
    WriteRaw(path, saved);
  }

  // A missing company file is reported before a later file ends the program.
  fs::remove(dir_ + "SETUP/ORVACOMP.DAT");
  fs::remove(dir_ + "SETUP/ORVASET.DAT");
  const ContactConfigLoad load = LoadContactConfig(table_path(), devices_);
  // Loading goes on past the company file and stops at the switches, so the order of the failures
  // is the order of reading.
  ASSERT_EQ(load.failures.size(), 2u);
  EXPECT_FALSE(load.failures[0].program_ends);
  EXPECT_TRUE(load.failures[1].program_ends);
  EXPECT_FALSE(load.config);
}

// An existing list is taken at its own length and is not filled up to nine lines.
TEST_F(ContactLoadTest, ExistingFormListIsRead) {
  ASSERT_TRUE(WriteTextLines(dir_ + "LETTERS/FORMLIST.DAT", {"LETTER1", "LETTER2"}));
  const ContactConfigLoad load = LoadContactConfig(table_path(), devices_);
  ASSERT_TRUE(load.config);
  EXPECT_EQ(load.config->form_list, (std::vector<std::string>{"LETTER1", "LETTER2"}));
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

TEST(SystemFileNameTest, TheSystemsOwnFilesByNameAndKind) {
  for (const char* name : {"ORVAFILE.DAT",
                           "ORVACNTR.DAT",
                           "orvacomp.dat",
                           "ORVASET.DAT",
                           "FIELDS.LST",
                           "ACCOUNT#.DAT",
                           "FORMLIST.DAT",
                           "ORVADEV.DAT",
                           "AUTODIAL.DAT",
                           "FORML.DAT",
                           "FORML.L1",
                           "FL00001",
                           "ORVANTIS.WIN",
                           "ORVAMENU.WIN",
                           "ORVANTIS.R5",
                           "HELPLINE.DAT",
                           "HELPLINE.DOC",
                           "MESSAGE.DAT",
                           "SCRIPT99.DAT",
                           "SCRIPT99.S3",
                           "TRANS.LOG",
                           "DUPES.ASC",
                           "ASCII.SM",
                           "DUMP.SM",
                           "AUTOORVA.DAT",
                           "ADDRESS.DAT",
                           "DUMMY",
                           "IMPORT.RPT",
                           "IMPORT-20261222-100000.JNL",
                           "CLIENTS.BTR",
                           "OTHER.BTR",
                           "CLIENTS.BTR-wal",
                           "CLIENTS.BTR-shm",
                           "CLIENTS.BTR-journal",
                           "CLIENTS.BTR.NEW",
                           "CLIENTS.BTR.MIGRATING",
                           "CLIENTS.CHG",
                           "CLIENTS.HST",
                           "CLIENTS.ARC",
                           "CLIENTS.CAL",
                           "CLIENTS.HLA",
                           "CLIENTS.MRG",
                           "CLIENTS.DUP",
                           "calling.dat",
                           "TIMEZONE.DAT",
                           "holidays.dat",
                           "DS.LOG",
                           "DS.OLD",
                           "TODAY.CL",
                           "MASTER.CLM"}) {
    EXPECT_TRUE(IsSystemFileName(name)) << name;
  }
  // Near misses that must stay outside: FL needs exactly five digits, so four or six do not match;
  // .ASC alone is not enough, although DUPES.ASC is listed; and LOGBOOK and CLIENTS lack the
  // extension that would make them count.
  for (const char* name : {"ADD.MAC", "MONDAY", "FL0001", "FL000012", "EXPORT.ASC", "notes.txt",
                           "LOGBOOK", "CLIENTS"}) {
    EXPECT_FALSE(IsSystemFileName(name)) << name;
  }
}

}  // namespace
}  // namespace orv
