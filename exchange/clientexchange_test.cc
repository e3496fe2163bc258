#include "exchange/clientexchange.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "exchange/demodata.h"
#include "exchange/importjournal.h"
#include "formats/text.h"
#include "platform/clock.h"
#include "tests/test_support.h"

namespace orv {
namespace {

TEST(CsvParseTest, RowsKeepTheirValuesAndTheLineTheyStartOn) {
  const struct {
    const char* name;
    std::string text;
    char delimiter;
    std::vector<CsvRecord> rows;
  } cases[] = {
      {"crlf and quoted delimiter",
       "a,b\r\n\"x,y\",z\r\n",
       ',',
       {{1, {"a", "b"}}, {2, {"x,y", "z"}}}},
      {"doubled quotes", "\"say \"\"hi\"\"\",2\n", ',', {{1, {"say \"hi\"", "2"}}}},
      {"line breaks inside a field",
       "h\n\"one\ntwo\r\nthree\",x\nnext,y\n",
       ',',
       {{1, {"h"}}, {2, {"one\ntwo\r\nthree", "x"}}, {5, {"next", "y"}}}},
      {"blank lines between rows", "h\n\n\r\nrow\n", ',', {{1, {"h"}}, {4, {"row"}}}},
      {"blanks kept, quote inside an unquoted field",
       " lead ,5\" disk\n",
       ',',
       {{1, {" lead ", "5\" disk"}}}},
      {"semicolons, no last line break", "a;\"b;c\";\nx", ';', {{1, {"a", "b;c", ""}}, {2, {"x"}}}},
      {"empty fields", ",,\n", ',', {{1, {"", "", ""}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const auto rows = ParseCsv(c.text, c.delimiter, &error);
    ASSERT_TRUE(rows.has_value()) << error;
    ASSERT_EQ(rows->size(), c.rows.size());
    for (size_t i = 0; i < rows->size(); ++i) {
      EXPECT_EQ((*rows)[i].line, c.rows[i].line) << "row " << i;
      EXPECT_EQ((*rows)[i].fields, c.rows[i].fields) << "row " << i;
    }
  }
}

TEST(CsvParseTest, WrittenRowsReadBackAsWritten) {
  const std::vector<std::string> values = {"plain",      "with,comma", "with \"quote\"",
                                           "two\nlines", " padded ",   ""};
  for (char delimiter : {',', ';', '\t'}) {
    const std::string row = CsvRow(values, delimiter);
    EXPECT_EQ(row.substr(row.size() - 2), "\r\n");
    std::string error;
    const auto rows = ParseCsv(row, delimiter, &error);
    ASSERT_TRUE(rows && rows->size() == 1) << row;
    EXPECT_EQ(rows->front().fields, values) << row;
  }
  EXPECT_EQ(CsvField("a;b", ','), "a;b");
  EXPECT_EQ(CsvField("a;b", ';'), "\"a;b\"");
}

TEST(ExchangeEncodingTest, ConvertsClientTextBothWays) {
  // Box corner, u umlaut and a line break between memo lines.
  const std::string cp437 = "\xC9\xCD M\x81ller\nnext";
  bool lossy = false;
  EXPECT_EQ(Cp437ToExchange(cp437, ExchangeEncoding::kUtf8, &lossy),
            "\xE2\x95\x94\xE2\x95\x90 M\xC3\xBCller\nnext");
  EXPECT_FALSE(lossy);
  EXPECT_EQ(Cp437ToExchange(cp437, ExchangeEncoding::kCp1252, &lossy), "?? M\xFCller\nnext");
  EXPECT_TRUE(lossy);
  EXPECT_EQ(ExchangeToCp437("\xE2\x95\x94\xE2\x95\x90 M\xC3\xBCller\nnext", ExchangeEncoding::kUtf8,
                            nullptr),
            cp437);
  std::string problem;
  EXPECT_FALSE(ExchangeToCp437("\xE2\x82\xAC 5", ExchangeEncoding::kUtf8, &problem));
  EXPECT_NE(problem.find("U+20AC"), std::string::npos) << problem;
  EXPECT_FALSE(ExchangeToCp437("M\xFCller", ExchangeEncoding::kUtf8, &problem));
  EXPECT_NE(problem.find("not valid UTF-8"), std::string::npos) << problem;
  ExchangeEncoding cp1252 = ExchangeEncoding::kCp1252;
  EXPECT_EQ(DecodeExchangeFile("M\xFCller", &cp1252), "M\xC3\xBCller");
  for (ExchangeEncoding asked : {ExchangeEncoding::kCp1252, ExchangeEncoding::kCp437}) {
    EXPECT_EQ(DecodeExchangeFile("\xEF\xBB\xBFM\xC3\xBC", &asked), "M\xC3\xBC");
    EXPECT_EQ(asked, ExchangeEncoding::kUtf8) << "a byte-order mark says UTF-8";
  }
}

TEST(ExchangeCheckTest, RowsAreCheckedAgainstTheRecordLayout) {
  const ExchangeFieldNames names(std::nullopt);
  const struct {
    std::vector<std::pair<int, std::string>> values;
    std::string refused;  // "" when accepted
  } cases[] = {
      {{{1, "Acme"}, {42, "2027-03-01"}}, ""},
      {{{1, "Acme"}, {42, "03/01/27"}}, ""},
      {{{1, "Acme"}, {42, "2027-02-29"}}, "Field 42 \"2027-02-29\" is not a date (1980-2079)"},
      {{{1, "Acme"}, {42, "2091-01-01"}}, "Field 42 \"2091-01-01\" is not a date (1980-2079)"},
      {{{1, "Acme"}, {42, "2027-01-00"}}, "Field 42 \"2027-01-00\" is not a date (1980-2079)"},
      {{{1, "Acme"}, {42, "1/0/27"}}, "Field 42 \"1/0/27\" is not a date (1980-2079)"},
      {{{1, std::string(30, 'x')}}, ""},
      {{{1, std::string(31, 'x')}}, "Field 1 is 31 characters long; the field holds 30"},
      {{{1, "Acme   "}, {2, "555-0100    "}}, ""},  // trailing blanks are padding
      {{{1, "  "}}, "the client name is empty"},
      {{{1, "Acme"}, {23, "two\nlines"}}, "Field 23 holds a line break"},
      {{{1, "Acme"}, {kMemoTarget, std::string(17, '\n')}}, ""},
      {{{1, "Acme"}, {kMemoTarget, std::string(16, '\n') + "x"}},
       "Memo has 17 lines; the memo holds 16"},
  };
  for (const auto& c : cases) {
    IncomingClient in;
    in.line = 7;
    in.values = c.values;
    const CheckedClient checked = CheckIncoming(in, names);
    EXPECT_EQ(checked.refused, c.refused) << c.values.back().second;
  }
  IncomingClient dated{3, {{1, "Acme"}, {42, "2027-03-01"}}, ""};
  EXPECT_EQ(CheckIncoming(dated, names).fields.back(),
            (std::pair<int, std::string>{42, "03/01/27"}))
      << "the edit copy takes the display form";
}

TEST(ExchangeFieldNamesTest, GuessesTheUsualHeaders) {
  const ExchangeFieldNames names(
      FieldsList::FromLines({"Client Name                 01", "Address 1 Zip Code          25"}));
  const struct {
    const char* header;
    int target;
  } cases[] = {
      {"Client Name", 1},
      {"CLIENT_NAME", 1},
      {"Company", 1},
      {"Organization", 1},
      {"Phone", 2},
      {"Business Phone", 2},
      {"Zip", 25},
      {"Postal Code", 25},
      {"Home ZIP", 25},
      {"City", 23},
      {"Work City", 23},
      {"Fax", 10},
      {"Notes", kMemoTarget},
      {"E-mail Address", kSkipTarget},
      {"", kSkipTarget},
  };
  for (const auto& c : cases) EXPECT_EQ(names.Guess(c.header), c.target) << c.header;
  EXPECT_EQ(names.Parse("address 1 zip code"), 25);
  EXPECT_EQ(names.Parse("95"), 95);
  EXPECT_EQ(names.Parse("41"), std::nullopt) << "an evaluation is never stored";
  EXPECT_EQ(names.Parse("Memo"), kMemoTarget);
}

// Answers every message at once.
class QuietUi : public ClientFileUi {
 public:
  void ClearMessageLine() override {}
  void ShowMessage(std::string_view) override {}
  Key WaitKey() override { return Key::Char(' '); }
  void ErrorTone() override {}
  void ClearScreenWith(std::string_view) override {}
};

// Another station changes a client between the import's read and its
// write: both changes end up in the file, and the journal's written image
// holds both.
TEST(ExchangeImportTest, AStationThatChangedTheClientMeanwhileKeepsItsChange) {
  TempDir dir;
  const std::string path = dir.Path("C.BTR");
  {
    RecordManager rm;
    ASSERT_EQ(MakeDemoFile(rm, path, 10), rm::kOk);
  }
  RecordManager rm;
  QuietUi ui;
  auto clock = MakeClockFromEnvironment();
  ClientFileSettings settings;
  settings.path = path;
  ClientFile file(rm, ui, *clock, settings);
  ASSERT_EQ(file.Open(), rm::kOk);
  ImportOptions options;
  options.batch = 1;
  options.journal_path = dir.Path("J");
  int interleaved = 0;
  options.before_write = [&](int line) {
    if (line != 2) return;
    const std::string cmd = "'" + std::string(ORV_BINARY_DIR) + "/apps/orvautil' set '" + path +
                            "' D000003 4=Other-Station 13=Z >/dev/null 2>&1";
    interleaved = std::system(cmd.c_str());
  };
  const std::vector<IncomingClient> rows = {{2, {{12, "D000003"}, {23, "Import City"}}, ""},
                                            {3, {{12, "D000004"}, {23, "Second City"}}, ""}};
  const ImportOutcome r = ImportClients(rm, file, rows, options);
  file.Close();
  ASSERT_EQ(interleaved, 0);
  EXPECT_EQ(r.status, rm::kOk) << r.stopped;
  EXPECT_EQ(r.updated, 2);

  std::string third;
  ForEachClient(rm, path, [&](const std::string& record) {
    if (TrimRight(GetField(record, field::kAccountKey)) == "D000003") third = record;
    return true;
  });
  ASSERT_FALSE(third.empty());
  EXPECT_EQ(TrimRight(GetField(third, 23)), "Import City");
  EXPECT_EQ(TrimRight(GetField(third, 4)), "Other-Station");
  EXPECT_EQ(TrimRight(GetField(third, 13)), "Z");
  std::string error;
  const auto journal = ReadImportJournal(dir.Path("J"), &error);
  ASSERT_TRUE(journal) << error;
  ASSERT_EQ(journal->entries.size(), 2u);
  EXPECT_EQ(journal->entries[0].after, third);
  EXPECT_EQ(TrimRight(GetField(journal->entries[0].before, 4)) == "Other-Station", false);
}

}  // namespace
}  // namespace orv
