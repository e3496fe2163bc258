/*
 * Checks the load and export of client files end to end, then the layout of history lines and the
 * records of the demo generator. The transfer tests share a fixture that makes an empty client
 * file through the record manager. They write a text file beside it, run the load or export, and
 * read the stored records back through the same record manager. The clock is fixed, so replacement
 * keys can be compared character by character. One ReplacementKeys object carries its counter
 * across the loads of a test, so the order of the loads decides which keys are expected.
 */
#include "common/asciitransfer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "common/clientrecord.h"
#include "common/datesub.h"
#include "common/demodata.h"
#include "common/test_support.h"
#include "platform/files.h"

namespace orv {
namespace {

class AsciiTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    btr_ = dir_.Path("CLIENTS.BTR");
    Create(btr_);
  }
  // The assertion leaves only this helper when it fails: the test is marked failed, but a test
  // body that called Create goes on.
  void Create(const std::string& path) {
    PositionBlock b;
    std::string def = ClientFileSpec().ToCreateBuffer();
    uint16_t len = static_cast<uint16_t>(def.size());
    // The record manager takes the path from the key buffer up to the first NUL, then drops
    // trailing blanks.
    std::string key = path + '\0';
    ASSERT_EQ(rm_.Call(rm::kCreate, b, def, len, key, 0), rm::kOk);
  }
  void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
    ASSERT_TRUE(WriteTextLines(path, lines));
  }
  // The records of `path` in account-key order.
  std::vector<std::string> Records(const std::string& path) {
    std::vector<std::string> out;
    PositionBlock b;
    std::string data(kClientRecordLength, ' '), key = path + '\0';
    uint16_t len = 0;
    // For Open the last argument is the open mode; in the Get calls below it is the number of the
    // key to read by.
    if (rm_.Call(rm::kOpen, b, data, len, key, 0) != rm::kOk) return out;
    key.assign(128, ' ');
    for (int op = rm::kGetFirst;; op = rm::kGetNext) {
      // Each Get takes the buffer size from len and writes back the number of bytes delivered.
      // With the 0 used for Open, the first Get would return kDataBufferShort and the list would
      // stay empty.
      len = kClientRecordLength;
      // Any status but kOk ends the loop, so a read error gives a short list just as the end of
      // the file does.
      if (rm_.Call(op, b, data, len, key, 1) != rm::kOk) break;
      out.push_back(data.substr(0, kClientRecordLength));
    }
    // Closing the handle rolls back its own read transaction; EndReadSnapshot then ends those of
    // other handles still open in rm_.
    rm_.Call(rm::kClose, b, data, len, key, 0);
    rm_.EndReadSnapshot();
    return out;
  }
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
  // Declared after dir_, so it is destroyed first and closes its files while dir_ still exists.
  RecordManager rm_;
  // Gives the key timestamp 261222093015. The time stands still, so only the counter tells the
  // keys of one test apart.
  std::unique_ptr<Clock> clock_ = MakeFixedClock(DateTime{2026, 12, 22, 9, 30, 15});
};

TEST_F(AsciiTransferTest, ExportThenImportReproducesEveryRecord) {
  const std::string text = dir_.Path("ALL.ASC");
  WriteLines(text, {});
  ReplacementKeys keys(*clock_);
  {
    DemoClients demo;
    std::vector<std::string> lines;
    for (int i = 0; i < 300; ++i) lines.push_back(demo.Record(static_cast<uint64_t>(i)));
    WriteLines(dir_.Path("DEMO.ASC"), lines);
    // At 64 records per transaction, 300 records take four full batches and a last one of 44, so
    // the load has to carry on across commits.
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
  // Both lists come in account-key order and hold whole record images, so one comparison covers
  // each field, whatever the physical positions.
  EXPECT_EQ(Records(copy), Records(btr_));
  EXPECT_FALSE(FileExists(dir_.Path("DUPES.ASC")));
}

TEST_F(AsciiTransferTest, ExportingAnEmptyFileMakesAnEmptyText) {
  auto r = ExportAscii(rm_, btr_, dir_.Path("EMPTY.ASC"), {});
  EXPECT_EQ(r.status, rm::kOk);
  EXPECT_EQ(FileSize(dir_.Path("EMPTY.ASC")), 0);
}

TEST_F(AsciiTransferTest, LoadRepairsKeysChecksRecallDatesAndMarksDuplicates) {
  const std::string text = dir_.Path("IN.ASC");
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
  // The map keeps one record per name, which is enough here because the six names differ.
  for (const auto& rec : Records(btr_)) by_name[TrimRight(GetField(rec, 1))] = rec;
  auto f = [&](const std::string& name, int n) { return TrimRight(GetField(by_name[name], n)); };
  // 3/7/88 is read as month, day, year and stored year first with leading zeros. 02/30/88 names no
  // real day.
  EXPECT_EQ(f("Both", field::kRecallDate), "88/03/07");
  EXPECT_EQ(f("Only number", field::kRecallDate), "") << "a refused date is loaded as blanks";
  EXPECT_EQ(f("Only number", field::kAccountKey), "N2");
  EXPECT_EQ(f("Only key", field::kAccountNumber), "K3");
  EXPECT_EQ(f("Only key", field::kRecallDate), "26/12/31") << "key form kept";
  EXPECT_EQ(f("Neither", field::kAccountKey), "26122209301500");
  EXPECT_EQ(f("Neither", field::kAccountNumber), "26122209301500");
  EXPECT_EQ(f("Neither too", field::kAccountKey), "26122209301501")
      << "the counter tells them apart";
  // Looking up a missing name would yield an empty string, so the size also shows that the
  // ten-character line was loaded.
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
  // The first load used counters 00 and 01 for the two "Neither" records and 02 for the short
  // line, which has no keys either. The first duplicate of the second load therefore gets 03.
  EXPECT_EQ((*dupes)[0], FitWidth("Both", 30) + " [D]-26122209301503");
  by_name.clear();
  int marked = 0;
  for (const auto& rec : Records(btr_)) {
    // rfind with position 0 tests only the start of the field, so it acts as a prefix check.
    if (GetField(rec, field::kAccountKey).rfind("[D]-", 0) == 0) {
      ++marked;
      EXPECT_NE(TrimRight(GetField(rec, field::kAccountNumber)).rfind("[D]-", 0), 0u)
          << "the shown account number is not changed";
    }
  }
  EXPECT_EQ(marked, 3);
}

TEST_F(AsciiTransferTest, ManyDuplicatesInOneSecondStayUnique) {
  const std::string text = dir_.Path("IN.ASC");
  std::vector<std::string> lines;
  for (int i = 0; i < 250; ++i) lines.push_back(Line("Same", "X", "X"));
  WriteLines(text, lines);
  ReplacementKeys keys(*clock_);
  auto r = ImportAscii(rm_, btr_, text, dir_.Path("DUPES.ASC"), keys, {});
  ASSERT_EQ(r.status, rm::kOk);
  EXPECT_EQ(r.records, 250);
  // The first record keeps X and the other 249 need replacement keys within one second. The
  // two-digit counter covers 100 of them; the remaining 149 depend on the extra digits.
  EXPECT_EQ(r.duplicates, 249);
  EXPECT_EQ(ReadTextLines(dir_.Path("DUPES.ASC"))->size(), 249u);
}

TEST_F(AsciiTransferTest, MissingTextFileIsReported) {
  ReplacementKeys keys(*clock_);
  auto r = ImportAscii(rm_, btr_, dir_.Path("NONE.ASC"), dir_.Path("DUPES.ASC"), keys, {});
  EXPECT_TRUE(r.file_error);
  EXPECT_EQ(r.records, 0);
}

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
  // The comment starts at column 59 of 74, which leaves 15 characters, so the text is cut right
  // after the comma.
  EXPECT_EQ(line.substr(59), "call back soon,");
}

TEST(DemoClientsTest, DeterministicAndVaried) {
  DemoClients a, b;
  EXPECT_EQ(a.Record(42), b.Record(42));
  EXPECT_NE(a.Record(42), a.Record(43));
  int companies = 0, histories = 0, recalls = 0;
  std::set<std::string> types;
  for (uint64_t i = 0; i < 500; ++i) {
    const std::string r = a.Record(i);
    ASSERT_EQ(r.size(), static_cast<size_t>(kClientRecordLength));
    // A name without a semicolon counts as a company; the comparison adds 0 or 1.
    companies += GetField(r, 1).find(';') == std::string::npos;
    histories += HistoryCountValue(r) > 0;
    recalls += !TrimRight(GetField(r, field::kRecallDate)).empty();
    types.insert(TrimRight(GetField(r, field::kType)));
    // Keys count from one: index 0 gives D000001 and index 499 gives D000500.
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
  uint64_t seed = 42;
  auto next = [&] {
    // Unsigned arithmetic wraps at 64 bits by definition, so the fixed seed gives the same bytes
    // on every run. The shift keeps the upper bits, because the low bits of such a generator
    // repeat after short periods.
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<unsigned>(seed >> 33);
  };
  std::string text;
  for (int i = 0; i < 200; ++i) {
    // Lengths run from 0 to 4999, so there are lines both shorter and longer than a record.
    const size_t n = next() % 5000;
    for (size_t j = 0; j < n; ++j) {
      char c = static_cast<char>(next() % 256);
      // A line feed inside the data would split the line and upset the count of 200.
      if (c == '\n') c = ' ';
      text += c;
    }
    text += "\r\n";
  }
  {
    // Binary mode keeps the bytes as they are, where text mode on Windows would expand each line
    // feed. The enclosing block closes the stream, so everything is written before the load reads
    // it.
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
    // Random bytes in the recall field must end up as blanks or as a date in key form.
    EXPECT_TRUE(recall.empty() || IsKeyFormDate(recall)) << recall;
  }
}

}  // namespace
}  // namespace orv
