/*
 * Checks the way of a client from CSV text into the client file, stage by stage: splitting rows,
 * decoding character sets, mapping headers to fields, checking values against the record layout,
 * importing, and reading the journal back. Most tests walk a table of cases and name the failing
 * one in the trace. The parsing, naming and checking tests work in memory, while the reader,
 * import and journal tests write into a temporary directory. The import test also starts a second
 * process that changes the same client file, and the journal test compares offsets computed from
 * the entry lengths with what the reader reports.
 */
#include "exchange/clientexchange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <span>

#include "exchange/demodata.h"
#include "exchange/importjournal.h"
#include "formats/text.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tests/quietui.h"
#include "tests/test_support.h"

namespace orv {
namespace {

// Parses each text twice, whole through ParseCsv and in small pieces through CsvReader, and
// expects the same rows from both.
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
    // Fatal on a mismatch, because the loop below indexes both lists with one counter.
    ASSERT_EQ(rows->size(), c.rows.size());
    for (size_t i = 0; i < rows->size(); ++i) {
      EXPECT_EQ((*rows)[i].line, c.rows[i].line) << "row " << i;
      EXPECT_EQ((*rows)[i].fields, c.rows[i].fields) << "row " << i;
    }
    // The same text read piece by piece, whatever the pieces' size: a row,
    // a field, a line break may each be split between two pieces.
    for (size_t piece = 1; piece <= 6; ++piece) {
      SCOPED_TRACE(piece);
      size_t at = 0;
      // The reader pulls its text from this callback, which appends the next piece and says false
      // once the text is used up. The callback holds `at` by reference, so its position lasts from
      // call to call.
      CsvReader reader(
          [&](std::string* text) {
            // The comparison is >= because `at` may step past the end: the three bytes ",,\n" read
            // two at a time leave it at 4. Calling substr from there would throw.
            if (at >= c.text.size()) return false;
            *text += c.text.substr(at, piece);
            at += piece;
            return true;
          },
          c.delimiter);
      std::vector<CsvRecord> read;
      while (auto row = reader.Next()) read.push_back(std::move(*row));
      // Next giving no more rows ends the loop; the empty error text shows that it did not end on
      // bad input.
      EXPECT_EQ(reader.error(), "");
      ASSERT_EQ(read.size(), c.rows.size());
      for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].line, c.rows[i].line) << "row " << i;
        EXPECT_EQ(read[i].fields, c.rows[i].fields) << "row " << i;
      }
    }
  }
}

// An exchanged file read piece by piece gives what the whole file decoded
// gives: a byte-order mark dropped (and the text taken as UTF-8), cp1252
// converted, a file larger than one piece whole; a cp1252 file with a byte
// the set leaves undefined is refused when it is opened, wherever the byte
// is.
TEST(ExchangeFileReaderTest, PiecesMakeTheDecodedText) {
  TempDir dir;
  std::string large;
  // Builds at least 3 MiB (3,145,728 bytes) of cp1252 rows. Each row carries the size reached so
  // far, so no two are alike and a piece lost, repeated or out of order changes the text.
  while (large.size() < (3u << 20))
    large += "Caf\xE9 M\xFCller," + std::to_string(large.size()) + "\r\n";
  const struct {
    // `asked` is the set the caller names and `taken` the one reported back; they differ where a
    // byte-order mark overrides the choice. The mark's literal is kept apart from the "a" after it
    // because a hex escape takes in all hex digits that follow.
    std::string name, bytes;
    ExchangeEncoding asked, taken;
    bool refused;
  } cases[] = {
      {"utf-8", "a,b\r\n\xC3\xA9\r\n", ExchangeEncoding::kUtf8, ExchangeEncoding::kUtf8, false},
      {"byte-order mark",
       "\xEF\xBB\xBF"
       "a\r\n",
       ExchangeEncoding::kCp1252, ExchangeEncoding::kUtf8, false},
      {"cp1252", "\x93q\x94,\x80\r\n", ExchangeEncoding::kCp1252, ExchangeEncoding::kCp1252, false},
      {"cp437 as it is", "\x82\x81\r\n", ExchangeEncoding::kCp437, ExchangeEncoding::kCp437, false},
      {"larger than a piece", large, ExchangeEncoding::kCp1252, ExchangeEncoding::kCp1252, false},
      {"undefined cp1252 byte late in the file", large + "\x81\r\n", ExchangeEncoding::kCp1252,
       ExchangeEncoding::kCp1252, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Path("IN.CSV");
    ASSERT_TRUE(WriteFileBytes(
        path, std::span(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size())));
    // Two copies, since each of the two calls may overwrite the encoding it is given.
    ExchangeEncoding whole_encoding = c.asked, encoding = c.asked;
    const auto whole = DecodeExchangeFile(c.bytes, &whole_encoding);
    ExchangeFileReader reader;
    const bool opened = reader.Open(path, &encoding);
    EXPECT_EQ(opened, !c.refused) << reader.error();
    // The late-byte case has over 3 MiB of good text ahead of the undefined byte 81, and must
    // still fail in Open, before any text has been handed out.
    if (c.refused) {
      EXPECT_FALSE(whole.has_value());
      EXPECT_EQ(reader.error(), path + " is not text of the chosen character set");
      continue;
    }
    EXPECT_EQ(encoding, c.taken);
    std::string text;
    // Read appends to `text` and says false at the end, so the empty loop body collects the whole
    // file.
    while (reader.Read(&text)) {
    }
    EXPECT_EQ(reader.error(), "");
    ASSERT_TRUE(whole.has_value());
    // Compared inside EXPECT_TRUE so that a mismatch does not print two texts of several
    // megabytes.
    EXPECT_TRUE(text == *whole);
  }
  ExchangeFileReader missing;
  ExchangeEncoding encoding = ExchangeEncoding::kUtf8;
  EXPECT_FALSE(missing.Open(dir.Path("NONE.CSV"), &encoding));
  EXPECT_EQ(missing.error(), "cannot read " + dir.Path("NONE.CSV"));
}

// Writes one row with each delimiter and parses it again. The values hold what needs quoting: a
// delimiter, quotes, a line break, blanks at the ends and nothing at all.
TEST(CsvParseTest, WrittenRowsReadBackAsWritten) {
  const std::vector<std::string> values = {"plain",      "with,comma", "with \"quote\"",
                                           "two\nlines", " padded ",   ""};
  for (char delimiter : {',', ';', '\t'}) {
    const std::string row = CsvRow(values, delimiter);
    EXPECT_EQ(row.substr(row.size() - 2), "\r\n");
    std::string error;
    const auto rows = ParseCsv(row, delimiter, &error);
    // Exactly one row must come back; were the line break in "two\nlines" not quoted, it would
    // split the row in two.
    ASSERT_TRUE(rows && rows->size() == 1) << row;
    EXPECT_EQ(rows->front().fields, values) << row;
  }
  // Whether a field is quoted depends on the delimiter in use: the semicolon is plain text in a
  // comma file and needs quotes in a semicolon file.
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
  // Reading is stricter than writing: a character with neither a place in code page 437 nor a
  // plain form fails the conversion and is named by its code point, where writing would put "?".
  EXPECT_FALSE(ExchangeToCp437("\xE4\xB8\xAD 5", ExchangeEncoding::kUtf8, &problem));
  EXPECT_NE(problem.find("U+4E2D"), std::string::npos) << problem;
  // FC can't occur in UTF-8, so cp1252 text read under the wrong set is reported instead of being
  // turned into other characters.
  EXPECT_FALSE(ExchangeToCp437("M\xFCller", ExchangeEncoding::kUtf8, &problem));
  EXPECT_NE(problem.find("not valid UTF-8"), std::string::npos) << problem;
  ExchangeEncoding cp1252 = ExchangeEncoding::kCp1252;
  // The decoded text is UTF-8 whatever the file's set was: the single byte FC comes back as C3 BC.
  EXPECT_EQ(DecodeExchangeFile("M\xFCller", &cp1252), "M\xC3\xBCller");
  // `asked` is a copy that the call may overwrite; after a byte-order mark it must read kUtf8, and
  // the mark's three bytes must be gone from the text.
  for (ExchangeEncoding asked : {ExchangeEncoding::kCp1252, ExchangeEncoding::kCp437}) {
    EXPECT_EQ(DecodeExchangeFile("\xEF\xBB\xBFM\xC3\xBC", &asked), "M\xC3\xBC");
    EXPECT_EQ(asked, ExchangeEncoding::kUtf8) << "a byte-order mark says UTF-8";
  }
}

// Built without a FIELDS.LST, so the reasons speak of "Field 42" and the like.
TEST(ExchangeCheckTest, RowsAreCheckedAgainstTheRecordLayout) {
  const ExchangeFieldNames names(std::nullopt);
  const struct {
    // The date cases cover both written forms and their limits: 2027 is no leap year, so February
    // 29 is refused, as are day 0 and the year 2091, which lies outside the century window. Length
    // is judged without trailing blanks, so a 30-character name passes and one of 31 does not.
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
      // A memo too long for the memo lines is not refused: it flows over
      // them (ExchangeCheckTest.LongNotesFlowOverTheMemoLines).
      {{{1, "Acme"}, {kMemoTarget, std::string(16, '\n') + "x"}}, ""},
  };
  for (const auto& c : cases) {
    IncomingClient in;
    // The line number has no part in the reason: none of the expected texts mentions 7.
    in.line = 7;
    in.values = c.values;
    const CheckedClient checked = CheckIncoming(in, names);
    EXPECT_EQ(checked.refused, c.refused) << c.values.back().second;
  }
  IncomingClient dated{3, {{1, "Acme"}, {42, "2027-03-01"}}, "", {}};
  // Accepted fields come in the order of the values here, so back() is the date. It is given as
  // ISO but leaves as month/day/year, 03/01/27.
  EXPECT_EQ(CheckIncoming(dated, names).fields.back(),
            (std::pair<int, std::string>{42, "03/01/27"}))
      << "the edit copy takes the display form";
}

TEST(ExchangeFieldNamesTest, GuessesTheUsualHeaders) {
  // Two fields have names of their own here; the other headers must be found through the usual
  // words alone.
  const ExchangeFieldNames names(
      FieldsList::FromLines({"Client Name                 01", "Address 1 Zip Code          25"}));
  const struct {
    // Several headers may lead to one target, as "Mobile Phone" and "Home Phone" both give 6:
    // Guess looks at one header at a time, and ColumnMapTemplate is what keeps two columns off one
    // field. A digit in the header can choose the address, so "Address 1 - City" gives 23 and
    // "Address 2 - City" gives 28.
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
      {"First Name", kFirstNameTarget},
      {"Given Name", kFirstNameTarget},
      {"Last Name", kLastNameTarget},
      {"Family Name", kLastNameTarget},
      {"Mobile Phone", 6},
      {"Home Phone", 6},
      {"Job Title", 5},
      {"Business Street", 21},
      {"Business State", 24},
      {"Business Postal Code", 25},
      {"Country/Region", 92},
      {"Phone 1 - Value", 2},
      {"Organization 1 - Name", 1},
      {"Address 1 - City", 23},
      {"Address 2 - City", 28},
      {"Company Main Phone", 2},  // a telephone, not the company
      {"E-mail Display Name", kSkipTarget},
  };
  for (const auto& c : cases) EXPECT_EQ(names.Guess(c.header), c.target) << c.header;
  EXPECT_EQ(names.Parse("address 1 zip code"), 25);
  // A number is taken without the field having a name in the list.
  EXPECT_EQ(names.Parse("95"), 95);
  EXPECT_EQ(names.Parse("41"), std::nullopt) << "an evaluation is never stored";
  EXPECT_EQ(names.Parse("Memo"), kMemoTarget);
  EXPECT_EQ(names.Parse("first name"), kFirstNameTarget);
  EXPECT_EQ(names.Parse("Last Name"), kLastNameTarget);
}

TEST(ExchangeFieldNamesTest, CustomFieldsGoByTheirLabelsWhereEachNamesOneField) {
  std::vector<std::string> lines(28);
  lines[17] = "Region";    // line 18: custom field 1 (15)
  lines[19] = "Priority";  // line 20: custom field 2 (16)
  lines[21] = "Rep";       // line 22: custom field 3 (17)
  lines[23] = "rep";       // line 24: custom field 4 (18)
  lines[27] = "Source";    // line 28: custom field 6 (20)
  const auto control = ControlFile::FromLines(lines, ControlFile::Reading::kWhole);
  const ExchangeFieldNames names(
      FieldsList::FromLines({"Priority                    13", "Custom Field 1              15",
                             "Custom Field 2              16", "Custom Field 6              20"}),
      &control);
  const struct {
    // A label is used where it points to one field alone. Otherwise the FIELDS.LST name stands,
    // and where the list has none either, as for 17 to 19, "Field N". Two fields under one header
    // could not be told apart when an exported file is read back.
    int field;
    const char* name;
  } cases[] = {
      {15, "Region"},          // a label of its own
      {16, "Custom Field 2"},  // "Priority" names field 13 already
      {17, "Field 17"},        // "Rep" and "rep" would be one header for two fields
      {18, "Field 18"},       {19, "Field 19"},  // no label
      {20, "Source"},
  };
  for (const auto& c : cases) EXPECT_EQ(names.NameOf(c.field), c.name) << c.field;
  EXPECT_EQ(names.Parse("region"), 15);
  // The FIELDS.LST name still finds field 15, although NameOf now calls it "Region", so a map
  // written with the old name keeps working.
  EXPECT_EQ(names.Parse("Custom Field 1"), 15);
  // The clashing label is dropped for parsing too: "Priority" means field 13, not custom field 16.
  EXPECT_EQ(names.Parse("Priority"), 13);
  EXPECT_EQ(names.Guess("Source"), 20);
}

// Each pair is tried both ways, since writing and reading must undo each other. In these cases an
// apostrophe is added when the first character after any leading apostrophes is =, +, -, @, a tab
// or a carriage return, and reading removes one under the same condition. That is why "'=x" gains
// a second one: written as it is, it would come back as "=x".
TEST(CsvSafeCellTest, SpreadsheetFormulaCharactersGetAnApostropheAndLoseItOnReading) {
  const struct {
    const char* value;
    const char* cell;
  } cases[] = {
      {"=1+2", "'=1+2"},
      {"+44 20 7946", "'+44 20 7946"},
      {"-5", "'-5"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tx", "'\tx"},
      {"\rx", "'\rx"},
      {"'=x", "''=x"},  // an apostrophe of the value's own stays
      {"''+x", "'''+x"},
      {"plain", "plain"},
      {"'quoted'", "'quoted'"},
      {"a=b", "a=b"},
      {"", ""},
      {"'", "'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SpreadsheetSafeCell(c.value), c.cell) << c.value;
    EXPECT_EQ(SpreadsheetCellValue(c.cell), c.value) << c.cell;
  }
  EXPECT_EQ(SpreadsheetCellValue("'+44 20"), "+44 20") << "as a spreadsheet user types it";
}

TEST(ExchangeEncodingTest, PunctuationTheCodePageLacksTakesItsPlainForm) {
  const struct {
    const char* text;
    const char* cp437;
    // Each replaced character is noted once, in order of first appearance: the first case holds
    // two curly apostrophes and gives one note. The u umlaut has its own code in the code page, so
    // it gives none.
    std::vector<std::string> notes;
  } cases[] = {
      {"O\xE2\x80\x99"
       "Brien \xE2\x80\x99s",
       "O'Brien 's",
       {"\xE2\x80\x99 written as '"}},
      {"\xE2\x80\x9Cquoted\xE2\x80\x9D",
       "\"quoted\"",
       {"\xE2\x80\x9C written as \"", "\xE2\x80\x9D written as \""}},
      {"10\xE2\x80\x93"
       "12 \xE2\x82\xAC",
       "10-12 EUR",
       {"\xE2\x80\x93 written as -", "\xE2\x82\xAC written as EUR"}},
      {"wait\xE2\x80\xA6", "wait...", {"\xE2\x80\xA6 written as ..."}},
      {"a\tb", "a b", {"the tab written as a blank"}},
      {"soft\xC2\xADhyphen", "softhyphen", {"\xC2\xAD written as nothing"}},
      {"M\xC3\xBCller", "M\x81ller", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> notes;
    std::string problem;
    EXPECT_EQ(ExchangeToCp437(c.text, ExchangeEncoding::kUtf8, &problem, &notes), c.cp437)
        << c.text << problem;
    EXPECT_EQ(notes, c.notes) << c.text;
  }
}

// Each case lists the values of one row and what the check makes of them: fields, warnings, and
// regions too long for a state field.
TEST(ExchangeCheckTest, LongNotesFlowOverTheMemoLinesAndValuesFitWithoutLosingMeaning) {
  const ExchangeFieldNames names(std::nullopt);
  using Values = std::vector<std::pair<int, std::string>>;
  const struct {
    const char* name;
    Values values;
    bool keep_empty;
    Values fields;  // fields the check must give, with their values
    // The telephone number is 17 characters as given and exactly 12 without its blanks, brackets
    // and hyphen, so it just fits.
    std::vector<std::string> warnings;
    // "Ontario" is too long for state field 24, so it moves here and is absent from `fields`,
    // while "ON" fits field 29 and stays an ordinary value.
    Values regions;
  } cases[] = {
      {"a long memo line wraps at words",
       {{1, "Acme"},
        {kMemoTarget,
         "Met at the fair in Cork, wants a quote for forty units before Easter\n\nlast"}},
       true,
       {{1, "Acme"},
        {65, "Met at the fair in Cork, wants a"},
        {66, "quote for forty units before"},
        {67, "Easter"},
        {68, ""},
        {69, "last"},
        {70, ""}},
       {},
       {}},
      {"what does not fit the sixteen lines is named",
       {{1, "Acme"}, {kMemoTarget, std::string(17, '\n') + "x\ny"}},
       true,
       {{1, "Acme"}, {65, ""}, {80, ""}},
       {"Memo: 3 more lines do not fit the 16 memo lines and are left out: \"x / y\""},
       {}},
      {"a grouped telephone number loses its grouping",
       {{1, "Acme"}, {2, "+1 (555) 010-0199"}},
       true,
       {{1, "Acme"}, {2, "+15550100199"}},
       {"Field 2 \"+1 (555) 010-0199\" written as \"+15550100199\" to fit its 12 characters"},
       {}},
      {"first and last name make the client name",
       {{kFirstNameTarget, "Ada"}, {kLastNameTarget, "Byron"}},
       true,
       {{1, "Byron;Ada"}},
       {},
       {}},
      {"with a company they make the contact",
       {{kFirstNameTarget, "Ada"}, {kLastNameTarget, "Byron"}, {1, "Engines Ltd"}},
       true,
       {{1, "Engines Ltd"}, {4, "Ada Byron"}},
       {},
       {}},
      {"a long region is kept for the city line",
       {{1, "Acme"}, {24, "Ontario"}, {29, "ON"}},
       true,
       {{1, "Acme"}, {29, "ON"}},
       {},
       {{24, "Ontario"}}},
      {"empty values are no change without keep_empty",
       {{1, "Acme"}, {23, ""}, {kMemoTarget, ""}, {2, "555"}},
       false,
       {{1, "Acme"}, {2, "555"}},
       {},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CheckedClient checked = CheckIncoming({4, c.values, "", {}}, names, c.keep_empty);
    EXPECT_EQ(checked.refused, "");
    for (const auto& [field, value] : c.fields) {
      // Looked up by number because the table names just the telling fields; a memo also yields
      // lines that the case does not list.
      const auto it = std::find_if(checked.fields.begin(), checked.fields.end(),
                                   [&](const auto& f) { return f.first == field; });
      ASSERT_NE(it, checked.fields.end()) << field;
      EXPECT_EQ(it->second, value) << field;
    }
    if (!c.keep_empty) {
      // Here the whole list is compared, to show that the empty city and the empty memo left no
      // entry behind that would clear stored text.
      EXPECT_EQ(checked.fields, c.fields) << "nothing else";
    }
    EXPECT_EQ(checked.warnings, c.warnings);
    EXPECT_EQ(checked.regions, c.regions);
  }
  // A value that would be cut is still refused.
  const CheckedClient cut =
      CheckIncoming({4, {{1, "Acme"}, {2, "+44 20 7946 0958 ext 12"}}, "", {}}, names);
  // Grouping marks may go, but letters may not: without blanks this is "+442079460958ext12", still
  // 18 characters. The reason gives the length as it came in, 23.
  EXPECT_EQ(cut.refused, "Field 2 is 23 characters long; the field holds 12");
}

// Another station changes a client between the import's read and its
// write: both changes end up in the file, and the journal's written image
// holds both.
TEST(ExchangeImportTest, AStationThatChangedTheClientMeanwhileKeepsItsChange) {
  TempDir dir;
  const std::string path = dir.Path("C.BTR");
  {
    // The demo file is made through a record manager of its own, which is gone before the import's
    // manager opens the file.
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
  // One client per write, so no batch transaction spanning several rows is open while the other
  // process writes to the file.
  options.batch = 1;
  options.journal_path = dir.Path("J");
  int interleaved = 0;
  options.before_write = [&](int line) {
    if (line != 2) return;
    // A separate process plays the other station. It sets fields 4 and 13, which the import does
    // not touch, so both sides' changes can stand together. std::system waits for it, so the
    // change is finished before the import goes on.
    const std::string cmd = "'" + std::string(ORV_BINARY_DIR) + "/apps/orvautil' set '" + path +
                            "' D000003 4=Other-Station 13=Z >/dev/null 2>&1";
    interleaved = std::system(cmd.c_str());
  };
  // Field 12 carries the account that the default MatchBy::kAccount looks up, and field 23 is the
  // change itself. The second row shows that the import carries on after a merge.
  const std::vector<IncomingClient> rows = {{2, {{12, "D000003"}, {23, "Import City"}}, "", {}},
                                            {3, {{12, "D000004"}, {23, "Second City"}}, "", {}}};
  const ImportOutcome r = ImportClients(rm, file, rows, options);
  file.Close();
  ASSERT_EQ(interleaved, 0);
  EXPECT_EQ(r.status, rm::kOk) << r.stopped;
  EXPECT_EQ(r.updated, 2);

  std::string third;
  // The callback keeps a copy of the wanted record and returns true so that the walk goes on.
  ForEachClient(rm, path, [&](const std::string& record) {
    if (TrimRight(GetField(record, field::kAccountKey)) == "D000003") third = record;
    return true;
  });
  ASSERT_FALSE(third.empty());
  EXPECT_EQ(TrimRight(GetField(third, 23)), "Import City");
  // Fields 4 and 13 can hold these values only if the other station's write survived the import's.
  EXPECT_EQ(TrimRight(GetField(third, 4)), "Other-Station");
  EXPECT_EQ(TrimRight(GetField(third, 13)), "Z");
  std::string error;
  const auto journal = ReadImportJournal(dir.Path("J"), &error);
  ASSERT_TRUE(journal) << error;
  ASSERT_EQ(journal->entries.size(), 2u);
  // The first entry belongs to the first row. Its hash must equal that of the record now in the
  // file; the hash of an image made before the merge would lack the other station's fields and
  // differ.
  EXPECT_EQ(journal->entries[0].written, ImageHash(third));
  EXPECT_EQ(TrimRight(GetField(journal->entries[0].before, 4)) == "Other-Station", false);
}

// A journal cut short anywhere, as a kill while it was written leaves it,
// gives the entries that are whole and says where the rest begins; the
// entries after the last committed batch are marked so. Journals of
// today's form and of the form "2" (whole images, which earlier imports
// wrote) alike: a batch of a created and an updated client, committed,
// then a batch of one updated client.
TEST(ImportJournalTest, ACutJournalGivesItsWholeEntries) {
  TempDir dir;
  // Images of one repeated letter are enough here: whatever is cut from `after`, such as the
  // 20-character account key, is a run of "a", and from `before` a run of "b".
  const std::string before(kClientRecordLength, 'b'), after(kClientRecordLength, 'a');
  const std::string header_2 = "ORVANTIS IMPORT JOURNAL 2 /data/C.BTR\n";
  const std::string created_2 = "C\n" + after + "\n";
  const std::string updated_2 = "U\n" + before + "\n" + after + "\n";
  // The "B" line after a batch is its commit mark. The last update has none after it, so it must
  // be read as not committed.
  const std::string form_2 = header_2 + created_2 + updated_2 + "B\n" + updated_2;
  {
    ImportJournalWriter writer;
    ASSERT_TRUE(writer.Open(dir.Path("J"), "/data/C.BTR"));
    // An empty `before` records a created client. The calls follow the same order as form_2, so
    // both journals hold the same three entries.
    writer.Add("", after);
    writer.Add(before, after);
    ASSERT_TRUE(writer.WriteBatch());
    // The mark is written after the batch's entries; the batch below is written without one, as
    // when the import dies before its commit.
    ASSERT_TRUE(writer.MarkCommitted());
    writer.Add(before, after);
    ASSERT_TRUE(writer.WriteBatch());
    ASSERT_TRUE(writer.Close());
  }
  const auto bytes = ReadFileBytes(dir.Path("J"));
  ASSERT_TRUE(bytes);
  // A created client: tag, hash, account key field, line break.
  const size_t head_3 = 1 + 16 + 20 + 1;
  const struct {
    std::string whole;
    // Lengths in bytes. Today's entry keeps a hash of the written image in place of the image, so
    // a created client takes 1 + 16 + 20 + 1 = 38 bytes and an update adds the `before` image and
    // a line break. The header has the same length in both forms, so header_2 measures both.
    size_t header, created, updated;
  } forms[] = {
      {std::string(bytes->begin(), bytes->end()), header_2.size(), head_3,
       head_3 + kClientRecordLength + 1},
      {form_2, header_2.size(), created_2.size(), updated_2.size()},
  };
  for (const auto& form : forms) {
    // The first 25 characters reach just to the form's digit, which tells the two journals apart
    // in a failure.
    SCOPED_TRACE(form.whole.substr(0, 25));
    const std::string& whole = form.whole;
    const size_t header = form.header, created = form.created, updated = form.updated;
    // The 2 is the commit mark "B" with its line break. The size check below catches a wrong entry
    // length before the cuts are placed by it.
    const size_t second = header + created + updated + 2;  // where the second batch begins
    ASSERT_EQ(whole.size(), second + updated);
    // Cut within the header, at and within each entry: the whole entries,
    // how many of them are committed, where the cut part begins.
    const struct {
      size_t length;
      size_t entries;
      size_t committed;
      // 0 when no entry is cut, and also when the header itself is. Cut at header + created +
      // updated, both entries are whole but not committed, because the mark is missing; at
      // `second` the mark is there and both count as committed.
      size_t cut_at;
    } cases[] = {
        {0, 0, 0, 0},
        {10, 0, 0, 0},
        {header, 0, 0, 0},
        {header + 1, 0, 0, header},
        {header + created - 1, 0, 0, header},
        {header + created, 1, 0, 0},
        {header + created + kClientRecordLength, 1, 0, header + created},
        {header + created + updated, 2, 0, 0},
        {second, 2, 2, 0},
        {second + 1, 2, 2, second},
        {whole.size() - 1, 2, 2, second},
        {whole.size(), 3, 2, 0},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.length);
      const std::string cut = whole.substr(0, c.length);
      ASSERT_TRUE(WriteFileBytes(
          dir.Path("CUT"), std::span(reinterpret_cast<const uint8_t*>(cut.data()), cut.size())));
      std::string error;
      const auto journal = ReadImportJournal(dir.Path("CUT"), &error);
      // Even an empty file or a part of the header is accepted as a journal without entries, since
      // a kill may come that early.
      ASSERT_TRUE(journal) << error;
      ASSERT_EQ(journal->entries.size(), c.entries);
      for (size_t i = 0; i < c.entries; ++i) {
        const JournalEntry& e = journal->entries[i];
        EXPECT_EQ(e.committed, i < c.committed) << i;
        EXPECT_EQ(e.created, i == 0) << i;
        // Form 2 stores the whole written image and today's form its hash; both must give the same
        // entry.
        EXPECT_EQ(e.written, ImageHash(after));
        EXPECT_EQ(e.account, std::string(20, 'a'));
        EXPECT_EQ(e.before, i == 0 ? "" : before) << i;
      }
      // The client file's path stands in the header, so it is known once the header is whole.
      if (c.length >= header) {
        EXPECT_EQ(journal->client_path, "/data/C.BTR");
      }
      // A cut header counts with all its bytes: length 10 gives 10, though cut_at is 0. Otherwise
      // the count runs from where the cut entry begins, so header + 1 gives 1, and a cut between
      // entries gives 0.
      const size_t cut_bytes = c.length < header ? c.length
                               : c.cut_at > 0    ? c.length - c.cut_at
                                                 : 0;
      EXPECT_EQ(journal->cut_at, static_cast<long long>(c.cut_at));
      EXPECT_EQ(journal->cut_bytes, static_cast<long long>(cut_bytes));
    }
  }
  std::string error;
  // Unlike a cut header, these five bytes do not match the beginning of one, so the file is
  // refused outright and the error names it.
  const std::string hello = "hello";
  ASSERT_TRUE(WriteFileBytes(dir.Path("OTHER"),
                             std::span(reinterpret_cast<const uint8_t*>(hello.data()), 5)));
  EXPECT_FALSE(ReadImportJournal(dir.Path("OTHER"), &error));
  EXPECT_EQ(error, dir.Path("OTHER") + " is not an import journal");
}

}  // namespace
}  // namespace orv
