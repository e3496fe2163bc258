/*
 * Tests the ASCII transfer against real record files in a temporary directory, and with it the
 * replacement key generator, the history line builder and the demo client records. The fixture
 * creates an empty client file and a clock that stands still, so the generated keys can be written
 * out as literals. Load tests write a text file, import it, then read the client file back in
 * account-key order and compare it with the returned counts and DUPES.ASC. The key generator is
 * also tested alone, with a callback playing the part of the file. The last test forks a second
 * process that writes to the file during a load.
 */
#include "exchange/asciitransfer.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "client/clientrecord.h"
#include "client/datesub.h"
#include "exchange/demodata.h"
#include "platform/files.h"
#include "store/recordfile.h"
#include "tests/test_support.h"

namespace orv {
namespace {

// Each test gets its own directory, client file and record manager, so no keys or duplicates carry
// over from one test to another.
class AsciiTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    btr_ = dir_.Path("CLIENTS.BTR");
    Create(btr_);
  }
  // A failed ASSERT in a helper such as this or WriteLines ends the helper only; a test body that
  // called it runs on with the failure recorded.
  void Create(const std::string& path) {
    ASSERT_EQ(CreateRecordFile(rm_, path, ClientFileSpec()).code(), rm::kOk);
  }
  void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
    ASSERT_TRUE(WriteTextLines(path, lines));
  }
  // The records of `path` in account-key order.
  std::vector<std::string> Records(const std::string& path) {
    // A file that cannot be opened gives an empty list, not a failure, so comparing two lists from
    // here says little unless the counts are checked as well.
    std::vector<std::string> out;
    {
      // The inner block destroys the RecordFile before the read snapshot is ended.
      RecordFile file(rm_);
      if (!file.Open(path).ok()) return out;
      for (RecordStatus st = file.First(1); st.ok(); st = file.Next(1)) {
        out.push_back(file.record());
      }
    }
    rm_.EndReadSnapshot();
    return out;
  }
  // Builds a full-length record. The recall date is stored as given, unchecked, so that tests can
  // hand the import dates it must convert or refuse.
  static std::string Line(const std::string& name, const std::string& number,
                          const std::string& key, const std::string& recall = "") {
    std::string r = BlankClientRecord();
    SetField(r, field::kName, name);
    SetField(r, field::kAccountNumber, number);
    SetField(r, field::kAccountKey, key);
    SetField(r, field::kRecallDate, recall);
    return r;
  }

  TempDir dir_;
  std::string btr_;
  RecordManager rm_;
  // Replacement keys made from this clock start with 261222093015, the stamp seen in the expected
  // values below. The clock does not move by itself, so keys made in one test differ only in their
  // sequence number until the second is used up.
  std::unique_ptr<Clock> clock_ = MakeFixedClock(DateTime{2026, 12, 22, 9, 30, 15});
};

TEST_F(AsciiTransferTest, ExportThenImportReproducesEveryRecord) {
  const std::string text = dir_.Path("ALL.ASC");
  // The export target exists beforehand, so the export has to replace a file and not just create
  // one.
  WriteLines(text, {});
  ReplacementKeys keys(*clock_);
  {
    DemoClients demo;
    std::vector<std::string> lines;
    for (int i = 0; i < 300; ++i) lines.push_back(demo.Record(static_cast<uint64_t>(i)));
    WriteLines(dir_.Path("DEMO.ASC"), lines);
    // 300 records in batches of 64 make four full batches and a last one of 44, so the commit of a
    // partly filled batch is covered too.
    auto r = ImportAscii(rm_, btr_, dir_.Path("DEMO.ASC"), dir_.Path("DUPES.ASC"), keys, {}, 64);
    ASSERT_EQ(r.status, rm::kOk);
    ASSERT_EQ(r.records, 300);
  }
  auto exported = ExportAscii(rm_, btr_, text, {});
  ASSERT_EQ(exported.status, rm::kOk);
  EXPECT_EQ(exported.records, 300);
  const std::string copy = dir_.Path("COPY.BTR");
  Create(copy);
  auto loaded = ImportAscii(rm_, copy, text, dir_.Path("DUPES.ASC"), keys, {});
  ASSERT_EQ(loaded.status, rm::kOk);
  EXPECT_EQ(loaded.duplicates, 0);
  // Both lists are read in account-key order, so the comparison does not depend on where the
  // records lie in either file.
  EXPECT_EQ(Records(copy), Records(btr_));
  // The import appends to the list only when a batch had duplicates, so a load without them must
  // not even create the file.
  EXPECT_FALSE(FileExists(dir_.Path("DUPES.ASC")));
}

// The first step already meets the end of the file. That must count as success, with the text file
// created but empty.
TEST_F(AsciiTransferTest, ExportingAnEmptyFileMakesAnEmptyText) {
  auto r = ExportAscii(rm_, btr_, dir_.Path("EMPTY.ASC"), {});
  EXPECT_EQ(r.status, rm::kOk);
  EXPECT_EQ(FileSize(dir_.Path("EMPTY.ASC")), 0);
}

TEST_F(AsciiTransferTest, LoadRepairsKeysChecksRecallDatesAndMarksDuplicates) {
  const std::string text = dir_.Path("IN.ASC");
  // The six lines cover the ways the two account fields can arrive: both filled, either one alone,
  // and neither. The short line is padded to a record, so it has no keys either and takes the
  // third fresh key, sequence number 02.
  WriteLines(text, {
                       Line("Both", "A1", "K1", "3/7/88"),
                       Line("Only number", "N2", "", "02/30/88"),
                       Line("Only key", "", "K3", "26/12/31"),
                       Line("Neither", "", ""),
                       Line("Neither too", "", ""),
                       "Short line",
                   });
  ReplacementKeys keys(*clock_);
  auto r = ImportAscii(rm_, btr_, text, dir_.Path("DUPES.ASC"), keys, {});
  ASSERT_EQ(r.status, rm::kOk);
  EXPECT_EQ(r.records, 6);
  EXPECT_EQ(r.duplicates, 0);
  std::map<std::string, std::string> by_name;
  // Keyed by client name, since the account keys are what the load changes.
  for (const auto& rec : Records(btr_)) by_name[TrimRight(GetField(rec, 1))] = rec;
  auto f = [&](const std::string& name, int n) { return TrimRight(GetField(by_name[name], n)); };
  EXPECT_EQ(f("Both", field::kRecallDate), "88/03/07");
  EXPECT_EQ(f("Only number", field::kRecallDate), "") << "a refused date is loaded as blanks";
  EXPECT_EQ(f("Only number", field::kAccountKey), "N2");
  EXPECT_EQ(f("Only key", field::kAccountNumber), "K3");
  EXPECT_EQ(f("Only key", field::kRecallDate), "26/12/31") << "key form kept";
  EXPECT_EQ(f("Neither", field::kAccountKey), "26122209301500");
  EXPECT_EQ(f("Neither", field::kAccountNumber), "26122209301500");
  EXPECT_EQ(f("Neither too", field::kAccountKey), "26122209301501")
      << "the counter tells them apart";
  EXPECT_EQ(by_name["Short line"].size(), static_cast<size_t>(kClientRecordLength));

  // Loading the same file again marks every record that brings its own key
  // and lists it once; records without keys get fresh ones again.
  auto again = ImportAscii(rm_, btr_, text, dir_.Path("DUPES.ASC"), keys, {});
  ASSERT_EQ(again.status, rm::kOk);
  EXPECT_EQ(again.records, 6);
  EXPECT_EQ(again.duplicates, 3);
  auto dupes = ReadTextLines(dir_.Path("DUPES.ASC"));
  ASSERT_TRUE(dupes);
  ASSERT_EQ(dupes->size(), 3u);
  // The generator is shared by both loads. The first used sequence numbers 00 to 02, so the first
  // duplicate of the second load gets 03.
  EXPECT_EQ((*dupes)[0], FitWidth("Both", 30) + " [D]-26122209301503");
  by_name.clear();
  int marked = 0;
  for (const auto& rec : Records(btr_)) {
    // The search is tied to position 0, so this asks whether the key starts with the mark, not
    // whether it contains it.
    if (GetField(rec, field::kAccountKey).rfind("[D]-", 0) == 0) {
      ++marked;
      EXPECT_NE(TrimRight(GetField(rec, field::kAccountNumber)).rfind("[D]-", 0), 0u)
          << "the shown account number is not changed";
    }
  }
  EXPECT_EQ(marked, 3);
}

// The first record keeps the key X and the other 249 get sequence numbers 0 to 248. That crosses
// from the two-digit form (99) to the four-character form (0100), so a clash between the forms
// would show here.
TEST_F(AsciiTransferTest, ManyDuplicatesInOneSecondStayUnique) {
  const std::string text = dir_.Path("IN.ASC");
  std::vector<std::string> lines;
  for (int i = 0; i < 250; ++i) lines.push_back(Line("Same", "X", "X"));
  WriteLines(text, lines);
  ReplacementKeys keys(*clock_);
  auto r = ImportAscii(rm_, btr_, text, dir_.Path("DUPES.ASC"), keys, {});
  ASSERT_EQ(r.status, rm::kOk);
  EXPECT_EQ(r.records, 250);
  EXPECT_EQ(r.duplicates, 249);
  EXPECT_EQ(ReadTextLines(dir_.Path("DUPES.ASC"))->size(), 249u);
}

// The text file is tried before the client file is opened, so the result carries file_error and no
// records.
TEST_F(AsciiTransferTest, MissingTextFileIsReported) {
  ReplacementKeys keys(*clock_);
  auto r = ImportAscii(rm_, btr_, dir_.Path("NONE.ASC"), dir_.Path("DUPES.ASC"), keys, {});
  EXPECT_TRUE(r.file_error);
  EXPECT_EQ(r.records, 0);
}

// Checks the fixed columns of the 74-character line. Minutes are zero-filled to three digits (42
// gives 042), initials are padded to three, memo pages left unset show as dashes, and the comment
// is cut to the 15 characters that remain from column 59.
TEST(HistoryLineTest, FieldsLandInTheirColumns) {
  HistoryLineParts p;
  p.date = "12/22/26";
  p.time = "10:47";
  p.minutes = 42;
  p.initials = "JS";
  p.objectives = "3 5";
  p.evaluations = "N N";
  p.results = "12 ";
  p.letter = "04";
  p.follow_up = "C---N--";
  p.call_type = 'O';
  p.comment = "call back soon, maybe";
  const std::string line = BuildHistoryLine(p);
  ASSERT_EQ(line.size(), 74u);
  EXPECT_EQ(line.substr(0, 8), "12/22/26");
  EXPECT_EQ(line.substr(10, 5), "10:47");
  EXPECT_EQ(line.substr(17, 3), "042");
  EXPECT_EQ(line.substr(21, 3), "JS ");
  EXPECT_EQ(line.substr(25, 3), "3 5");
  EXPECT_EQ(line.substr(29, 3), "N N");
  EXPECT_EQ(line.substr(37, 2), "04");
  EXPECT_EQ(line.substr(40, 7), "C---N--");
  EXPECT_EQ(line.substr(49, 4), "----");
  EXPECT_EQ(line[55], 'O');
  EXPECT_EQ(line.substr(59), "call back soon,");
}

// Account numbers past the millionth client keep every digit: no two demo
// clients share one, however many the demo command makes.
TEST(DemoClientsTest, AccountNumbersUniqueBeyondAMillion) {
  // The account is the index plus one with at least six digits, so 999998 gives D999999 and 999999
  // is the first to need a seventh digit.
  const struct {
    uint64_t index;
    const char* account;
  } cases[] = {{0, "D000001"},         {998, "D000999"},      {999998, "D999999"},
               {999999, "D1000000"},   {1000000, "D1000001"}, {1999999, "D2000000"},
               {15999999, "D16000000"}};
  DemoClients demo;
  for (const auto& c : cases) {
    EXPECT_EQ(DemoClients::Account(c.index), c.account);
    const std::string r = demo.Record(c.index);
    EXPECT_EQ(TrimRight(GetField(r, field::kAccountKey)), c.account);
    EXPECT_EQ(TrimRight(GetField(r, field::kAccountNumber)), c.account);
  }
  // These pairs agree in their last six digits, such as D004243 and D1004243, so they would
  // collide if the number were cut to six.
  for (uint64_t i : {0ULL, 1ULL, 4242ULL, 999999ULL}) {
    EXPECT_NE(GetField(demo.Record(i), field::kAccountKey),
              GetField(demo.Record(i + 1000000), field::kAccountKey))
        << i;
  }
}

TEST(DemoClientsTest, DeterministicAndVaried) {
  // Two separate generators must agree on the same index: a record depends on its index, not on
  // what was made before it.
  DemoClients a, b;
  EXPECT_EQ(a.Record(42), b.Record(42));
  EXPECT_NE(a.Record(42), a.Record(43));
  // The counts below are loose lower limits out of 500 records. They show that each kind of client
  // occurs often enough, not an exact mix.
  int companies = 0, histories = 0, recalls = 0;
  std::set<std::string> types;
  for (uint64_t i = 0; i < 500; ++i) {
    const std::string r = a.Record(i);
    ASSERT_EQ(r.size(), static_cast<size_t>(kClientRecordLength));
    // A name without a semicolon is counted as a company.
    companies += GetField(r, 1).find(';') == std::string::npos;
    histories += HistoryCountValue(r) > 0;
    recalls += !TrimRight(GetField(r, field::kRecallDate)).empty();
    types.insert(TrimRight(GetField(r, field::kType)));
    EXPECT_EQ(TrimRight(GetField(r, field::kAccountKey)),
              "D" + ZeroPad(static_cast<long long>(i) + 1, 6));
  }
  EXPECT_GT(companies, 100);
  EXPECT_GT(histories, 100);
  EXPECT_GT(recalls, 350);
  EXPECT_GE(types.size(), 10u);
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// Lines of arbitrary bytes and lengths load as whole records, never crash.
TEST_F(AsciiTransferTest, ArbitraryLinesLoadAsWholeRecords) {
  // A fixed seed makes the same bytes on every run, so a failure can be repeated.
  uint64_t seed = 42;
  auto next = [&] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<unsigned>(seed >> 33);
  };
  std::string text;
  for (int i = 0; i < 200; ++i) {
    // Lengths run from 0 to 4999, so lines both shorter and longer than the 2482-character record
    // occur, and the load has to pad some and cut others.
    const size_t n = next() % 5000;
    for (size_t j = 0; j < n; ++j) {
      char c = static_cast<char>(next() % 256);
      // A line feed inside the data would split the line and upset the count of 200. Every other
      // byte value stays in, carriage returns and zero bytes included.
      if (c == '\n') c = ' ';
      text += c;
    }
    text += "\r\n";
  }
  {
    // Binary mode writes the bytes and the CR LF line ends unchanged.
    std::ofstream out(dir_.Path("JUNK.ASC"), std::ios::binary);
    out << text;
  }
  ReplacementKeys keys(*clock_);
  const auto r = ImportAscii(rm_, btr_, dir_.Path("JUNK.ASC"), dir_.Path("DUPES.ASC"), keys, {});
  EXPECT_EQ(r.status, rm::kOk);
  EXPECT_EQ(r.records, 200);
  for (const auto& rec : Records(btr_)) {
    ASSERT_EQ(rec.size(), static_cast<size_t>(kClientRecordLength));
    const std::string recall = TrimRight(GetField(rec, field::kRecallDate));
    // Random bytes in the recall field must end up as blanks or as a date in key form; nothing
    // else may reach the file.
    EXPECT_TRUE(recall.empty() || IsKeyFormDate(recall)) << recall;
  }
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

TEST(ReplacementKeysTest, SequenceNumbersAndTheirForms) {
  // The cases sit on both sides of each change of form. From 10000 on, the rest is written as a
  // letter and three base-36 characters: 10035 leaves 35, giving A00Z, and 10036 leaves 36, which
  // carries to A010. The last number of a second gives ZZZZ.
  const struct {
    long long n;
    const char* key;
  } cases[] = {
      {0, "26122209301500"},       {99, "26122209301599"},
      {100, "2612220930150100"},   {9999, "2612220930159999"},
      {10000, "261222093015A000"}, {10035, "261222093015A00Z"},
      {10036, "261222093015A010"}, {ReplacementKeys::kPerSecond - 1, "261222093015ZZZZ"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReplacementKeys::Make("261222093015", c.n), c.key) << c.n;
  }
}

// Every key of a second is different, the keys fit behind "[D]-", and when
// the second is used up the keys go on in the next one.
TEST(ReplacementKeysTest, NeverRepeatOnAFixedClock) {
  auto clock = MakeFixedClock(DateTime{2026, 12, 22, 9, 30, 15});
  ReplacementKeys keys(*clock);
  // Within one form the keys rise; the three forms cannot meet.
  auto form = [](const std::string& k) {
    // The forms are ranked because plain string order fails between the first two: the key ending
    // in 99 sorts after the one ending in 0100.
    return k.size() == 14 ? 0 : (k[12] >= '0' && k[12] <= '9') ? 1 : 2;
  };
  std::string previous;
  for (long long n = 0; n < ReplacementKeys::kPerSecond; ++n) {
    // Without a callback the generator does no search and simply counts up, which makes it
    // practical to walk through all 1,223,056 keys of the second.
    const std::string k = keys.Next();
    ASSERT_EQ(k.substr(0, 12), "261222093015") << n;
    ASSERT_LE(k.size(), 16u) << n;
    if (n > 0) {
      ASSERT_TRUE(form(previous) < form(k) || (form(previous) == form(k) && previous < k))
          << previous << " then " << k;
    }
    previous = k;
  }
  // The clock still stands at second 15, but the generator has moved on to 16 by itself.
  EXPECT_EQ(keys.Next(), "26122209301600");
  EXPECT_EQ(keys.Next(), "26122209301601");
  // The clock catching up does not bring those keys back.
  clock->Advance(1);
  // The clock now equals the generator's second. Only a later clock starts a new second, so the
  // sequence goes on at 02 instead of starting again at 00.
  EXPECT_EQ(keys.Next(), "26122209301602");
  clock->Advance(1);
  EXPECT_EQ(keys.Next(), "26122209301700");
}

// The sequence number of a replacement key within its second.
long long SequenceOf(const std::string& key) {
  const std::string tail = key.substr(12);
  if (tail[0] >= '0' && tail[0] <= '9') return std::stoll(tail);
  long long m = tail[0] - 'A';
  for (size_t i = 1; i < 4; ++i) {
    m = m * 36 + (tail[i] <= '9' ? tail[i] - '0' : tail[i] - 'A' + 10);
  }
  return 10000 + m;
}

// Keys the file holds already (an earlier load in the same second) are
// passed over; the rest come in order. Where the keys in use are not one
// run from the start, free keys may be left out, but no key in use is given.
TEST(ReplacementKeysTest, KeysInUsePassedOver) {
  auto clock = MakeFixedClock(DateTime{2026, 12, 22, 9, 30, 15});
  // An expected value of zero or more is a sequence number in second 15; -1 and -2 stand for
  // numbers 0 and 1 of second 16. An empty list means the exact keys are not fixed and only the
  // general rules are checked. With 0 to 39, 41, 42, 60 and 61 in use, the search doubles its
  // steps to 63, halves back and settles on 43, so the free key 40 is left out.
  const struct {
    long long used;               // keys 0 .. used-1 are in the file
    std::vector<long long> also;  // and these
    std::vector<long long> expected;
  } cases[] = {
      {0, {}, {0, 1, 2}},
      {1, {}, {1, 2, 3}},
      {3, {}, {3, 4, 5}},
      {5000, {}, {5000, 5001, 5002}},
      {5000, {5001, 5003, 5004}, {}},
      {40, {41, 42, 60, 61}, {}},
      {ReplacementKeys::kPerSecond - 1, {}, {ReplacementKeys::kPerSecond - 1, -1, -2}},
  };
  for (const auto& c : cases) {
    std::set<long long> held(c.also.begin(), c.also.end());
    long long asked = 0;
    const ReplacementKeys::Taken taken = [&](const std::string& k) {
      ++asked;
      // Second 16 is wholly free, which lets the last case run over into it.
      if (k.substr(0, 12) != "261222093015") return false;
      const long long n = SequenceOf(k);
      return n < c.used || held.count(n) > 0;
    };
    ReplacementKeys keys(*clock);
    for (long long e : c.expected) {
      const std::string want = e >= 0 ? ReplacementKeys::Make("261222093015", e)
                                      : ReplacementKeys::Make("261222093016", -e - 1);
      EXPECT_EQ(keys.Next(taken), want) << "used " << c.used;
    }
    // Keys 60 and 61 lie beyond the end the search found, so within these 30 keys the generator
    // must also skip used ones singly.
    if (c.expected.empty()) {
      long long last = -1;
      for (int i = 0; i < 30; ++i) {
        const std::string k = keys.Next(taken);
        EXPECT_FALSE(taken(k)) << k;
        EXPECT_GT(SequenceOf(k), last) << k;
        last = SequenceOf(k);
      }
    }
    // Asking key by key would take thousands of calls for the runs of 5000 and over a million for
    // the last case. Doubling and halving needs a few dozen.
    EXPECT_LT(asked, 200) << "found without asking about every key in use";
  }
}

TEST_F(AsciiTransferTest, LoadLeftByTheCallersRoutineKeepsWhatItAddedAndListsItsDuplicates) {
  // The caller's routine sees every call of the load; it gives up (throws)
  // at the fourth insert. The three records before it are in the file, the
  // duplicate among them is listed, and the file takes further loads.
  const std::string text = dir_.Path("IN.ASC");
  WriteLines(text, {Line("First", "A1", "A1"), Line("Again", "A1", "A1"), Line("Third", "A3", "A3"),
                    Line("Fourth", "A4", "A4"), Line("Fifth", "A5", "A5")});
  struct GiveUp {};
  int inserts = 0;
  std::vector<int> ops;
  RecordFile file(
      rm_, [&](int op, PositionBlock& b, std::string& d, uint16_t& l, std::string& k, int n) {
        ops.push_back(op);
        // The count is of insert calls, not records: First, Again refused, Again under its marked
        // key, Third, and then Fourth, which throws.
        if (op == rm::kInsert && ++inserts == 5) throw GiveUp{};  // the duplicate took two
        return rm_.Call(op, b, d, l, k, n);
      });
  ASSERT_TRUE(file.Open(btr_).ok());
  // Drops the calls made by opening the file, so that the front entry is the first call of the
  // load itself.
  ops.clear();
  ReplacementKeys keys(*clock_);
  EXPECT_THROW(ImportIntoOpenFile(file, 0, text, dir_.Path("DUPES.ASC"), keys, {}), GiveUp);
  EXPECT_EQ(ops.front(), rm::kBeginTransaction);
  file.Close();
  std::vector<std::string> names;
  for (const auto& rec : Records(btr_)) names.push_back(TrimRight(GetField(rec, field::kName)));
  // Again comes last because its key starts with a bracket, which sorts after the capital A of the
  // other two.
  EXPECT_EQ(names, (std::vector<std::string>{"First", "Third", "Again"}));  // by account key
  const auto dupes = ReadTextLines(dir_.Path("DUPES.ASC"));
  ASSERT_TRUE(dupes);
  EXPECT_EQ(*dupes, std::vector<std::string>{FitWidth("Again", 30) + " [D]-26122209301500"});
  // Nothing was left open or in the bulk-load setting: the file loads on.
  auto r = ImportAscii(rm_, btr_, text, dir_.Path("DUPES.ASC"), keys, {});
  EXPECT_EQ(r.status, rm::kOk);
  EXPECT_EQ(r.records, 5);
}

TEST_F(AsciiTransferTest, AStationWritingDuringALoadGetsItsTurnBetweenBatches) {
  // Another station adds clients one by one, waiting at most 400 ms for
  // the file, while a load of many short batches runs for longer than that:
  // each of its writes gets in between two batches, none is refused.
  constexpr int kLoaded = 6000;
  // Demo keys start with D and the station's with S, so a refused insert in the child cannot be a
  // duplicate key.
  std::vector<std::string> lines;
  DemoClients demo;
  for (int i = 0; i < kLoaded; ++i) lines.push_back(demo.Record(static_cast<uint64_t>(i)));
  WriteLines(dir_.Path("MANY.ASC"), lines);
  const std::string stop = dir_.Path("STOP");
  // The child sends one byte after its first insert and the parent waits for it, so the load
  // starts only once the other station is at work.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Exits with the number of clients added, 0 when a write was refused.
    ::close(ready[0]);
    // The child opens its own record manager instead of using the copy of rm_ that the fork left
    // it.
    RecordManager other(RecordManager::Options{.busy_timeout_ms = 400});
    RecordFile file(other);
    if (!file.Open(btr_).ok()) ::_exit(0);
    int added = 0, after = 0;
    // The count travels in the exit status, which holds 0 to 255, so it stops at 250. Otherwise
    // the child goes on until five passes have seen the STOP file, which carries its writes past
    // the end of the load.
    while (after < 5 && added < 250) {
      std::string rec = Line("STATION " + std::to_string(added), "S" + std::to_string(added),
                             "S" + std::to_string(added));
      // _exit skips the exit handlers and the buffered output inherited from the parent, which
      // would otherwise run or be printed twice.
      if (!file.Insert(rec).ok()) ::_exit(0);
      if (++added == 1 && ::write(ready[1], "r", 1) != 1) ::_exit(0);
      if (FileExists(stop)) ++after;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::_exit(added);
  }
  ::close(ready[1]);
  char r = 0;
  // With the parent's write end closed, a child that dies before its first insert makes this read
  // return 0 instead of waiting forever.
  ASSERT_EQ(::read(ready[0], &r, 1), 1);
  ReplacementKeys keys(*clock_);
  const auto loaded =
      ImportAscii(rm_, btr_, dir_.Path("MANY.ASC"), dir_.Path("DUPES.ASC"), keys, {}, 200);
  WriteLines(stop, {});
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  const int added = WEXITSTATUS(status);
  EXPECT_GT(added, 0) << "a write of the other station was refused";
  EXPECT_EQ(loaded.status, rm::kOk);
  EXPECT_EQ(loaded.records, kLoaded);
  // The file must hold the records of both writers, so neither side's inserts were lost.
  EXPECT_EQ(Records(btr_).size(), static_cast<size_t>(kLoaded + added));
}

}  // namespace
}  // namespace orv
