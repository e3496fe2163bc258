// Clients exchanged with other tools through orvautil, as an office moving
// its contacts runs it: real processes on files in a scratch folder.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "exchange/clientexchange.h"
#include "exchange/csvexchange.h"
#include "exchange/importjournal.h"
#include "platform/files.h"
#include "tests/orvautil_fixture.h"
#include "tests/test_support.h"
#include "tests/teststore.h"

namespace orv {
namespace {

// Runs orvautil as a separate process on files in a scratch folder and judges it by what it leaves
// behind: exit status, summary line, report file and a fresh export. A test makes a client file
// with create or demo, writes a CSV or vCard file and a map, imports it, then exports again and
// reads the result through Rows. Exit status 0 stands for a run with nothing refused, 3 for one
// that finished but refused some rows or left some clients as they were. Imports into the same
// folder name different journals, because a journal is not written over an existing file.
class ExchangeTest : public OrvautilRunTest {
 protected:
  // The rows of an exported CSV (UTF-8), each as a map from header to
  // value (the spreadsheets' safe form of a cell taken back).
  std::vector<std::map<std::string, std::string>> Rows(const std::string& name) {
    // The parse error is not passed on. A file that cannot be parsed gives the same empty list as
    // a file with a header alone, which is why callers assert the row count before they index into
    // the result.
    std::string error;
    const auto rows = ParseCsv(File(name), ',', &error);
    std::vector<std::map<std::string, std::string>> out;
    if (!rows || rows->empty()) return out;
    // Row 0 is the header, so out[0] is the first client. A row shorter than the header yields a
    // map without the last columns, and a later at() on one of those throws and fails the test
    // instead of passing as an empty value.
    for (size_t r = 1; r < rows->size(); ++r) {
      std::map<std::string, std::string> row;
      for (size_t i = 0; i < (*rows)[0].fields.size() && i < (*rows)[r].fields.size(); ++i) {
        // Exports put an apostrophe before a value such as +353..., and this takes it off again,
        // so tests compare with the value in the client file. Tests about the apostrophe itself
        // compare the text of File instead. If two columns had the same header, the later one
        // would win.
        row[(*rows)[0].fields[i]] = SpreadsheetCellValue((*rows)[r].fields[i]);
      }
      out.push_back(row);
    }
    return out;
  }
};

// Values other tools put in contact lists and that must come back as they
// went in: the delimiter, quotes, line breaks in the memo, the PC's box
// characters and accented names.
const char kAwkward[] =
    "Company,Contact,City,Recall,Account,Notes\r\n"
    "\"Smith, Jones & Co\",\"Anna \"\"Nan\"\" Lee\",Boston,2031-12-31,A100,\"first line\n"
    "second, with comma\n\nfourth \"\"quoted\"\"\"\r\n"
    "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 Box Works,\xE2\x94\x82 edge,\xE2\x96\x91,,A101,\r\n"
    "M\xC3\xBCller & S\xC3\xB6hne,Jos\xC3\xA9 Pe\xC3\xB1"
    "a,K\xC3\xB6ln,1999-02-28,A102,"
    "caf\xC3\xA9 cr\xC3\xA8me\r\n";
// The left side is a column of the CSV, the right side the field it fills. Three ways to name the
// target are mixed on purpose: a field's name, its number, and "memo" for the whole block of memo
// lines.
const char kAwkwardMap[] =
    "Company = Client Name\nContact = 4\nCity = 23\nRecall = 42\nAccount = 12\nNotes = memo\n";

// Loads the awkward rows once into SRC.BTR and takes the full export ALL.CSV as the reference. For
// each character set it then exports, lets the template build the map from the exported headers,
// imports into an empty file and exports again. A value lost or changed at any of these steps
// shows up as a difference from ALL.CSV.
TEST_F(ExchangeTest, RoundTripsKeepEveryFieldInEachCharacterSet) {
  Write("IN.CSV", kAwkward);
  Write("IN.MAP", kAwkwardMap);
  ASSERT_EQ(Util("create SRC.BTR").status, 0);
  Outcome load = Util("import-csv SRC.BTR IN.CSV --map IN.MAP --journal J0");
  ASSERT_EQ(load.status, 0) << Err() << load.out;
  // The three clients are the three records of kAwkward. The first one spans four lines of the
  // file because of the breaks inside its quoted memo, so records and lines are not the same
  // count.
  EXPECT_NE(load.out.find("3 created, 0 updated, 0 unchanged, 0 refused"), std::string::npos)
      << load.out;
  // The client file keeps code page 437: the box corner is C9h, u umlaut 81h.
  Outcome get = Util("get SRC.BTR A101 --raw");
  // Sixteen bytes are the whole line: "1" and the tab are 2, the three box characters one byte
  // each, " Box Works" 10 and the newline 1. In UTF-8 the box characters alone would take nine
  // bytes.
  EXPECT_EQ(get.out.substr(0, 16), "1\t\xC9\xCD\xBB Box Works\n");
  // The stored date has a two-digit year with the month in the middle, unlike the display form
  // tested at the end, where the month comes first: 12/31/31. The test dates lie in 2031 and 1999,
  // so the export has to find the right century for both.
  EXPECT_NE(Util("get SRC.BTR A100 --raw").out.find("\n42\t31/12/31\n"), std::string::npos);
  EXPECT_NE(Util("get SRC.BTR A102 --raw").out.find("\n23\tK\x94ln\n"), std::string::npos);

  ASSERT_EQ(Util("export-csv SRC.BTR ALL.CSV").status, 0) << Err();
  // The fixed indexes below rest on the export giving A100, A101 and A102 in that order, which is
  // also the order of the input.
  const auto all = Rows("ALL.CSV");
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].at("Client Name"), "Smith, Jones & Co");
  EXPECT_EQ(all[0].at("Contact 1"), "Anna \"Nan\" Lee");
  EXPECT_EQ(all[0].at("Recall Date"), "2031-12-31");
  EXPECT_EQ(all[0].at("Memo Page 1 Line 2"), "second, with comma");
  EXPECT_EQ(all[2].at("Recall Date"), "1999-02-28");

  const struct {
    const char* encoding;
    const char* fields;  // what this character set can carry
  } cases[] = {
      {"utf-8", "1,4,23,42,12,memo"},
      {"cp437", "1,4,23,42,12,memo"},
      {"cp1252", "1,4,23,42,12,memo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding);
    const std::string enc = c.encoding;
    // Only the listed fields travel through OUT. The comparison with the full ALL.CSV still holds
    // because the list covers every column that kAwkwardMap filled; a further column in the input
    // would have to be added to the lists too.
    ASSERT_EQ(
        Util("export-csv SRC.BTR OUT-" + enc + ".CSV --encoding " + enc + " --fields " + c.fields)
            .status,
        0)
        << Err();
    // The map is made from the headers the export just wrote, so this step also proves that the
    // template recognises the program's own column names. The character set has to be given here
    // and again on import.
    ASSERT_EQ(Util("import-csv --template OUT-" + enc + ".CSV --encoding " + enc + " --map OUT-" +
                   enc + ".MAP")
                  .status,
              0)
        << Err();
    ASSERT_EQ(Util("create DST-" + enc + ".BTR").status, 0);
    Outcome in = Util("import-csv DST-" + enc + ".BTR OUT-" + enc + ".CSV --map OUT-" + enc +
                      ".MAP --encoding " + enc + " --journal J-" + enc);
    // The import itself succeeds, since a question mark is an ordinary character. What cannot hold
    // is the comparison with ALL.CSV, which still has the box characters, so this case is checked
    // separately after the loop.
    if (enc == "cp1252") {
      // The box characters have no place in cp1252: that client came out
      // with "?" and was reported on export.
      EXPECT_EQ(in.status, 0) << Err();
      continue;
    }
    ASSERT_EQ(in.status, 0) << Err();
    ASSERT_EQ(Util("export-csv DST-" + enc + ".BTR BACK-" + enc + ".CSV").status, 0);
    // The files are compared inside EXPECT_TRUE so that a failure prints just the file that came
    // back, not both in full.
    EXPECT_TRUE(File("ALL.CSV") == File("BACK-" + enc + ".CSV")) << File("BACK-" + enc + ".CSV");
  }
  // cp1252 carries the accented names byte for byte: u umlaut is FCh.
  const std::string cp1252 = File("OUT-cp1252.CSV");
  EXPECT_NE(cp1252.find("M\xFCller & S\xF6hne"), std::string::npos);
  // One question mark stands for each character the set cannot carry: three box characters, three
  // marks. The rest of the name is kept.
  EXPECT_NE(cp1252.find("??? Box Works"), std::string::npos);
  // DST-cp1252.BTR was filled from single-byte text, and this export is UTF-8 again. The accented
  // names therefore have to survive cp1252, the client file's code page 437 and UTF-8 in turn.
  ASSERT_EQ(Util("export-csv DST-cp1252.BTR BACK.CSV").status, 0);
  const auto back = Rows("BACK.CSV");
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[2].at("Client Name"), "M\xC3\xBCller & S\xC3\xB6hne");
  EXPECT_EQ(back[2].at("Memo Page 1 Line 1"), "caf\xC3\xA9 cr\xC3\xA8me");

  // Display dates on request.
  ASSERT_EQ(Util("export-csv SRC.BTR D.CSV --fields 12,42 --dates display").status, 0);
  // The whole file is compared, so this also fixes the column order (as asked for in --fields),
  // the CR LF line ends and the empty cell for a client without a recall date.
  EXPECT_EQ(File("D.CSV"),
            "Account Number,Recall Date\r\nA100,12/31/31\r\nA101,\r\nA102,02/28/99\r\n");
}

// Three imports go into the same client file one after the other, so the record counts build on
// each other: one client from the sheet, one from the mail client's list, then two from BAD.CSV,
// which makes four at the end.
TEST_F(ExchangeTest, SpreadsheetMailClientAndBadRows) {
  ASSERT_EQ(Util("create C.BTR").status, 0);
  // A spreadsheet's "CSV UTF-8" in a country whose lists use semicolons.
  Write("SHEET.CSV",
        "\xEF\xBB\xBF"
        "Company;Phone;Zip;City\r\n"
        "Acme; Inc;555-0100;02134;Boston\r\n"
        "\"Semi;colon Ltd\";555-0101;10001;New York\r\n");
  Outcome tpl = Util("import-csv --template SHEET.CSV --delimiter ';' --map SHEET.MAP");
  ASSERT_EQ(tpl.status, 0) << Err();
  // The newline in front of the column name ties the match to the start of a line. Without it
  // "City = 23" would also be found inside "Work City = 23".
  EXPECT_NE(File("SHEET.MAP").find("\nCompany = 1\n"), std::string::npos) << File("SHEET.MAP");
  EXPECT_NE(File("SHEET.MAP").find("\nZip = 25\n"), std::string::npos);
  EXPECT_NE(File("SHEET.MAP").find("\nCity = 23\n"), std::string::npos);
  Outcome sheet = Util("import-csv C.BTR SHEET.CSV --map SHEET.MAP --delimiter ';' --journal J1");
  // "Acme; Inc" without quotes is five columns: refused, with its line.
  EXPECT_EQ(sheet.status, 3) << Err();  // done with refusals
  EXPECT_NE(sheet.out.find("1 created, 0 updated, 0 unchanged, 1 refused"), std::string::npos)
      << sheet.out;
  EXPECT_NE(LastReport().find("line 2: 5 columns; the header has 4\r\n"), std::string::npos)
      << LastReport();

  // A mail client's address-book export: the template maps what it knows.
  Write("MAIL.CSV",
        "First Name,Last Name,Display Name,Primary Email,Work Phone,Mobile Number,"
        "Work Address,Work City,Work State,Work ZipCode,Organization,Notes\r\n"
        "Ada,Byron,Ada Byron,ada@example.org,0207 9460000,,12 St James's Sq,London,,SW1Y 4LB,"
        "Analytical Engines,\"met at the fair\r\nsend brochure\"\r\n");
  ASSERT_EQ(Util("import-csv --template MAIL.CSV --map MAIL.MAP").status, 0);
  const std::string map = File("MAIL.MAP");
  EXPECT_NE(map.find("\nOrganization = 1\n"), std::string::npos) << map;
  // The list has both separate name columns and a display name. The display name goes to field 4,
  // and the exported contact further down has the full name just once.
  EXPECT_NE(map.find("\nDisplay Name = 4\n"), std::string::npos);
  EXPECT_NE(map.find("\nWork Phone = 2\n"), std::string::npos);
  EXPECT_NE(map.find("\nWork City = 23\n"), std::string::npos);
  EXPECT_NE(map.find("\nWork ZipCode = 25\n"), std::string::npos);
  EXPECT_NE(map.find("\nNotes = memo\n"), std::string::npos);
  // A column with no counterpart in the client record is still written to the map, with "skip" as
  // its target.
  EXPECT_NE(map.find("\nPrimary Email = skip\n"), std::string::npos);
  ASSERT_EQ(Util("import-csv C.BTR MAIL.CSV --map MAIL.MAP --journal J2").status, 0) << Err();

  // Bad rows among good ones: only the good are loaded.
  Write("BAD.CSV",
        "Company,Zip,Recall\r\n"
        "Good One,11111,2027-01-15\r\n"
        "Too,Many,Columns,Here\r\n"
        "No Such Day,22222,2026-02-30\r\n"
        ",33333,\r\n"
        "\"Name far too long for the thirty characters of the field\",44444,\r\n"
        "Good Two,55555,\r\n");
  Write("BAD.MAP", "Company = 1\nZip = 25\nRecall = 42\n");
  Outcome dry = Util("import-csv C.BTR BAD.CSV --map BAD.MAP --dry-run");
  ASSERT_EQ(dry.status, 3) << Err();  // done with refusals
  // The dry run prints what would happen to each row, with its line in the file. It is given no
  // journal, since there is nothing it could undo.
  EXPECT_NE(dry.out.find("create line 2: Good One\n"), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find("refuse line 4: "), std::string::npos);
  // Of the six data rows two are good. The other four fail for different reasons: too many
  // columns, a day that does not exist, an empty name and a name too long for its field.
  EXPECT_NE(dry.out.find("Dry run, nothing changed: 2 created, 0 updated, 0 unchanged, 4 refused"),
            std::string::npos)
      << dry.out;
  // The two records are those of the sheet and the mail list loaded above, so the dry run added
  // none of its two good rows.
  EXPECT_NE(Util("stat C.BTR").out.find("Records: 2\n"), std::string::npos) << "dry run wrote";
  // The same file is now imported for real and has to give the same counts as the dry run did, 2
  // created and 4 refused.
  Outcome bad = Util("import-csv C.BTR BAD.CSV --map BAD.MAP --journal J3");
  ASSERT_EQ(bad.status, 3) << Err();  // done with refusals
  const std::string report = LastReport();
  EXPECT_NE(report.find("2 created, 0 updated, 0 unchanged, 4 refused\r\n"), std::string::npos)
      << report;
  EXPECT_NE(report.find("line 3: 4 columns; the header has 3\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("line 4: Recall Date \"2026-02-30\" is not a date"), std::string::npos);
  EXPECT_NE(report.find("line 5: the client name is empty\r\n"), std::string::npos);
  EXPECT_NE(report.find("line 6: Client Name is 56 characters long; the field holds 30\r\n"),
            std::string::npos);
  EXPECT_NE(Util("stat C.BTR").out.find("Records: 4\n"), std::string::npos);
  // Asking for "memo" gives one column named Memo with the lines joined by line breaks, where the
  // full export has a column for each memo line. The CR LF typed inside the Notes cell comes back
  // as a plain newline.
  ASSERT_EQ(Util("export-csv C.BTR ALL.CSV --fields 1,2,4,23,25,42,memo").status, 0);
  std::map<std::string, std::map<std::string, std::string>> by_name;
  // Keyed by name, two clients of the same name would fall together, so the size check that
  // follows also proves that the four names differ. It guards the lookups too: an unknown name
  // would insert an empty row, on which at() throws.
  for (const auto& row : Rows("ALL.CSV")) by_name[row.at("Client Name")] = row;
  ASSERT_EQ(by_name.size(), 4u);
  EXPECT_EQ(by_name["Semi;colon Ltd"].at("Address 1 City"), "New York");
  EXPECT_EQ(by_name["Analytical Engines"].at("Contact 1"), "Ada Byron");
  EXPECT_EQ(by_name["Analytical Engines"].at("Memo"), "met at the fair\nsend brochure");
  EXPECT_EQ(by_name["Good One"].at("Recall Date"), "2027-01-15");
  EXPECT_EQ(by_name.count("No Such Day"), 0u);
}

// Compares full exports taken before and after the import, column by column. Cells that the map
// does not name must be equal for all 30 clients; the mapped cells of the two clients in the sheet
// are checked by hand afterwards.
TEST_F(ExchangeTest, ReimportChangesOnlyMappedFieldsAndLogsThem) {
  ASSERT_EQ(Util("demo C.BTR 30").status, 0);
  // Setting field 94 gives this client the change number on which the log check below depends.
  // D000009 is updated by the same import but gets no log line.
  ASSERT_EQ(Util("set C.BTR D000004 94=12").status, 0) << Err();
  ASSERT_EQ(Util("export-csv C.BTR BEFORE.CSV").status, 0);
  Write("NEW.CSV",
        "Account,City,Phone\r\nD000004,Springfield,555-0199\r\nD000009,Shelbyville,\r\n");
  Write("NEW.MAP", "Account = 12\nCity = 23\nPhone = 2\n");
  Outcome r = Util("import-csv C.BTR NEW.CSV --map NEW.MAP --journal J");
  ASSERT_EQ(r.status, 0) << Err();
  // D000009 counts as updated on account of its city alone; its empty telephone cell changes
  // nothing.
  EXPECT_NE(r.out.find("0 created, 2 updated, 0 unchanged, 0 refused"), std::string::npos) << r.out;
  ASSERT_EQ(Util("export-csv C.BTR AFTER.CSV").status, 0);
  const auto before = Rows("BEFORE.CSV");
  const auto after = Rows("AFTER.CSV");
  ASSERT_EQ(before.size(), after.size());
  // The two exports are compared by position. This works because the import adds no client and the
  // export order stays the same, so index i is the same client in both.
  for (size_t i = 0; i < before.size(); ++i) {
    for (const auto& [column, value] : before[i]) {
      const std::string& account = before[i].at("Account Number");
      const bool mapped = (account == "D000004" || account == "D000009") &&
                          (column == "Address 1 City" || column == "Phone 1");
      if (!mapped) {
        EXPECT_EQ(after[i].at(column), value) << account << " " << column;
      }
    }
  }
  // Demo accounts are numbered from 1 and exported in that order, so index 3 is D000004 and index
  // 8 is D000009.
  EXPECT_EQ(after[3].at("Address 1 City"), "Springfield");
  EXPECT_EQ(after[3].at("Phone 1"), "555-0199");
  EXPECT_EQ(after[8].at("Phone 1"), before[8].at("Phone 1"))
      << "an empty cell leaves its field as it is";
  // This makes the check above mean something: had the telephone been empty before the import, an
  // empty cell that cleared it would have gone unnoticed.
  EXPECT_FALSE(before[8].at("Phone 1").empty());
  // The change log names the client and the fields that changed.
  const auto log = ReadTextLines(dir_.Path("C.CHG"));
  ASSERT_TRUE(log.has_value());
  ASSERT_EQ(log->size(), 1u) << "only clients with a change number are logged";
  EXPECT_EQ(log->at(0).substr(0, 7), "D000004");
  // The last nine bytes are a separator, IMP, another separator and the changed fields with two
  // digits each: 02 for the telephone and 23 for the city. The literal is split because the digits
  // after \xB3 would otherwise be read as part of the escape.
  EXPECT_EQ(log->at(0).substr(log->at(0).size() - 9),
            "\xB3"
            "IMP\xB3"
            "0223")
      << log->at(0);
  // Importing the same again changes nothing.
  Outcome again = Util("import-csv C.BTR NEW.CSV --map NEW.MAP --journal J2");
  // Both rows now match what is stored, so they count as unchanged. The second run needs a journal
  // name of its own because J is already there.
  EXPECT_NE(again.out.find("0 created, 0 updated, 2 unchanged, 0 refused"), std::string::npos)
      << again.out;
}

// An import of 10,000 rows is undone after two of its clients were edited. The undo has to leave
// those two alone and restore the other 9,998, which is checked by the counts, row by row, and
// finally on the text of the export.
TEST_F(ExchangeTest, UndoOfALargeImportRestoresAllButClientsChangedSince) {
  ASSERT_EQ(Util("demo C.BTR 5000").status, 0);
  ASSERT_EQ(Util("export-csv C.BTR BEFORE.CSV").status, 0);
  // 5,000 updates of the clients there and 5,000 new clients.
  std::string csv = "Account,Company,City\r\n";
  char line[96];
  for (int i = 1; i <= 10000; ++i) {
    // Rows 1 to 5000 carry the D accounts that demo made and become updates; rows 5001 to 10000
    // carry N accounts and become new clients. The account is padded to six digits to match demo's
    // numbering, as in D000017.
    std::snprintf(line, sizeof line, "%s%06d,Client %d,Town %d\r\n", i <= 5000 ? "D" : "N", i, i,
                  i);
    csv += line;
  }
  Write("BIG.CSV", csv);
  Write("BIG.MAP", "Account = 12\nCompany = 1\nCity = 23\n");
  Outcome r = Util("import-csv C.BTR BIG.CSV --map BIG.MAP --journal BIG.JNL");
  ASSERT_EQ(r.status, 0) << Err();
  EXPECT_NE(r.out.find("5000 created, 5000 updated"), std::string::npos) << r.out;
  // Another station changes one updated and one added client afterwards.
  ASSERT_EQ(Util("set C.BTR D000017 4=Someone").status, 0) << Err();
  ASSERT_EQ(Util("set C.BTR N007777 4=Other").status, 0) << Err();
  Outcome undo = Util("undo BIG.JNL");
  EXPECT_EQ(undo.status, 3) << Err();
  EXPECT_NE(undo.out.find("not undone: D000017: status 80"), std::string::npos) << undo.out;
  EXPECT_NE(undo.out.find("not undone: N007777: status 80"), std::string::npos) << undo.out;
  // One of the 5,000 updates and one of the 5,000 additions stay behind, hence 4,999 of each and 2
  // left. Clients left as they are also turn the exit status into 3.
  EXPECT_NE(undo.out.find("4999 clients put back, 4999 added clients removed, 2 left"),
            std::string::npos)
      << undo.out;
  ASSERT_EQ(Util("export-csv C.BTR AFTER.CSV").status, 0);
  const auto before = Rows("BEFORE.CSV");
  const auto after = Rows("AFTER.CSV");
  // The one extra row is N007777: it was added by the import and then edited, so the undo did not
  // remove it.
  ASSERT_EQ(after.size(), before.size() + 1);
  // Index into the export from before the import. It moves on only for clients that were there
  // then, which keeps the two lists in step past the extra row.
  size_t b = 0;
  for (const auto& row : after) {
    const std::string account = row.at("Account Number");
    if (account == "N007777") {
      EXPECT_EQ(row.at("Contact 1"), "Other");
      continue;
    }
    ASSERT_LT(b, before.size());
    if (account == "D000017") {
      EXPECT_EQ(row.at("Contact 1"), "Someone");
      // The client that was left keeps the later edit and also the name the import gave it. The
      // undo takes a client back as a whole or not at all.
      EXPECT_EQ(row.at("Client Name"), "Client 17");
    } else {
      EXPECT_EQ(row, before[b]) << account;
    }
    ++b;
  }
  // Outside those two the file is back byte for byte.
  std::string expected = File("BEFORE.CSV"), got = File("AFTER.CSV");
  // Cuts one client's row out of the text, from just after the line end before it through its own
  // line end. The account must be present, be neither the first nor the last column and be written
  // without quotes, as the search looks for it between commas. The row must not contain a line
  // break of its own.
  auto drop = [](std::string text, const std::string& account) {
    const size_t at = text.find("," + account + ",");
    const size_t start = text.rfind("\r\n", at) + 2;
    return text.erase(start, text.find("\r\n", at) + 2 - start);
  };
  // N007777 is dropped from the new export alone, since the export from before the import has no
  // such row.
  EXPECT_TRUE(drop(drop(got, "N007777"), "D000017") == drop(expected, "D000017"));
}

// The first half sends 300 clients through a vCard file in both versions and compares exports of
// the fields a card can carry. The second half reads cards written by other programs and checks
// where their values end up.
TEST_F(ExchangeTest, VcardRoundTripsInBothVersionsAndReadsMailClientCards) {
  ASSERT_EQ(Util("demo C.BTR 300").status, 0);
  // Awkward values: separators, a backslash, box characters, a long memo.
  ASSERT_EQ(Util("set C.BTR D000005 \"1=O'BRIEN, JR;Se\xA0n\" '4=A;B,C\\D' 92=\xC9\xCD\xBB "
                 "65='one, two; three' 66='' 67='a line long enough to be folded somewhere "
                 "inside it'")
                .status,
            0)
      << Err();
  // The comparison covers just these fields. Fields 13 to 20, for example, are not in the list, so
  // a difference there would not fail the test.
  const std::string carried = "1,2,3,4,5,6,7,8,9,10,11,12,21,22,23,24,25,26,27,28,29,30,92,93,memo";
  ASSERT_EQ(Util("export-csv C.BTR BEFORE.CSV --fields " + carried).status, 0);
  for (const std::string version : {"3.0", "4.0"}) {
    SCOPED_TRACE(version);
    ASSERT_EQ(Util("export-vcard C.BTR OUT.VCF --version " + version).status, 0) << Err();
    const std::string vcf = File("OUT.VCF");
    // Both lines are 13 bytes long with their line ends, 26 together, so the version has to come
    // directly after BEGIN.
    EXPECT_EQ(vcf.substr(0, 26), "BEGIN:VCARD\r\nVERSION:" + version + "\r\n");
    std::istringstream lines(vcf);
    for (std::string line; std::getline(lines, line);) {
      // getline removes the newline but leaves the carriage return, so a line folded at the full
      // 75 octets measures 76 here. The limit counts octets, not characters, which matters for
      // accented names in UTF-8.
      EXPECT_LE(line.size(), 76u) << "folded at 75 octets (and the CR)";
    }
    // The semicolon in the client name separates family name and given name, so it stays a
    // separator in N, and FN gives the parts in the other order. The comma belongs to the family
    // name and is escaped in both.
    EXPECT_NE(vcf.find("N:O'BRIEN\\, JR;Se\xC3\xA1n;;;\r\nFN:Se\xC3\xA1n O'BRIEN\\, JR\r\n"),
              std::string::npos);
    EXPECT_NE(vcf.find("X-ORVANTIS-CONTACT1:A\\;B\\,C\\\\D\r\n"), std::string::npos);
    // The two \n in a row are the end of the first memo line and the blank second one. The text
    // searched for is short enough to lie before the first fold; a longer one could be broken by
    // it.
    EXPECT_NE(vcf.find("NOTE:one\\, two\\; three\\n\\na line long enough"), std::string::npos);
    // A client name without a semicolon is treated as a company and written as ORG.
    EXPECT_NE(vcf.find("ORG:Heritage Tools Inc\r\n"), std::string::npos) << "a company";
    ASSERT_EQ(Util("create V" + version + ".BTR").status, 0);
    Outcome in = Util("import-vcard V" + version + ".BTR OUT.VCF --journal J" + version);
    ASSERT_EQ(in.status, 0) << Err();
    EXPECT_NE(in.out.find("300 created, 0 updated, 0 unchanged, 0 refused"), std::string::npos);
    ASSERT_EQ(Util("export-csv V" + version + ".BTR AFTER.CSV --fields " + carried).status, 0);
    // The import is given no map: the properties of the card alone decide the fields. Byte
    // equality over all 300 clients also proves that the order of the clients is kept.
    EXPECT_TRUE(File("BEFORE.CSV") == File("AFTER.CSV"));
  }

  // Cards as a mail client and an address book write them, and a cut one.
  Write("MAIL.VCF",
        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Byron;Ada;;;\r\nFN:Ada Byron\r\n"
        "ORG:Analytical Engines;Research\r\nTITLE:Director\r\n"
        "item1.TEL;TYPE=CELL:+44 7700 900\r\nTEL;TYPE=WORK:020 7946 0\r\n  ext. 12\r\n"
        "EMAIL;TYPE=INTERNET:ada@example.org\r\n"
        "ADR;TYPE=HOME:;;12 St James's Sq;London;;SW1Y 4LB;UK\r\nNOTE:met at the fair\r\n"
        "END:VCARD\r\n"
        "BEGIN:VCARD\nVERSION:4.0\nFN:Charles Babbage\nN:Babbage;Charles;;;\n"
        "TEL;VALUE=uri;TYPE=\"voice,work\":tel:+1-555-0100;ext=7\nEND:VCARD\n"
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cut Short\r\n");
  ASSERT_EQ(Util("create M.BTR").status, 0);
  Outcome mail = Util("import-vcard M.BTR MAIL.VCF --journal JM");
  ASSERT_EQ(mail.status, 3) << Err();  // done with refusals
  // The two complete cards are loaded although the file ends in the middle of a third. The cards
  // use different line ends, CR LF and plain newline, and both are accepted.
  EXPECT_NE(mail.out.find("2 created, 0 updated, 0 unchanged, 1 refused"), std::string::npos)
      << mail.out;
  EXPECT_NE(LastReport().find("line 20: the card has no END:VCARD\r\n"), std::string::npos)
      << LastReport();
  ASSERT_EQ(Util("export-csv M.BTR M.CSV --fields 1,2,3,4,5,6,26,28,30,93,memo").status, 0);
  const auto rows = Rows("M.CSV");
  ASSERT_EQ(rows.size(), 2u);
  // The cards have no account number, so the test does not rely on the order of the two rows and
  // tells them apart by client name.
  const auto& ada = rows[0].at("Client Name") == "Analytical Engines" ? rows[0] : rows[1];
  const auto& charles = rows[0].at("Client Name") == "Analytical Engines" ? rows[1] : rows[0];
  EXPECT_EQ(ada.at("Contact 1"), "Ada Byron");
  EXPECT_EQ(ada.at("Contact 1 Title"), "Director");
  // The work number goes to Phone 1 although the mobile number comes first in the card. Its line
  // is folded: the break and one blank are removed, which leaves "020 7946 0 ext. 12", and the
  // extension goes to a field of its own.
  EXPECT_EQ(ada.at("Phone 1"), "020 7946 0");
  EXPECT_EQ(ada.at("Phone 1 Extension"), "12");
  EXPECT_EQ(ada.at("Phone 2"), "+44 7700 900");
  // The address is marked HOME and therefore fills the fields of the second address, not those of
  // the first.
  EXPECT_EQ(ada.at("Address 2 Line 1"), "12 St James's Sq");
  EXPECT_EQ(ada.at("Address 2 City"), "London");
  EXPECT_EQ(ada.at("Address 2 Zip Code"), "SW1Y 4LB");
  EXPECT_EQ(ada.at("Country 2"), "UK");
  EXPECT_EQ(ada.at("Memo"), "met at the fair");
  // This card has no ORG, so the client name is built from N as family name, semicolon, given
  // name. The first card has one, and there just the part before the semicolon became the client
  // name, without the department.
  EXPECT_EQ(charles.at("Client Name"), "Babbage;Charles");
  // The number arrives as a tel: URI. The scheme is taken off and the ext parameter becomes the
  // extension.
  EXPECT_EQ(charles.at("Phone 1"), "+1-555-0100");
  EXPECT_EQ(charles.at("Phone 1 Extension"), "7");

  // The same cards again with name-and-zip matching update, not add; the
  // dry run says so and changes nothing.
  Outcome dry = Util("import-vcard M.BTR MAIL.VCF --match name-zip --dry-run");
  EXPECT_NE(dry.out.find("0 created, 0 updated, 2 unchanged, 1 refused"), std::string::npos)
      << dry.out;
}

// Two import processes run on the same client file at the same time. Each writes a different field
// of the same 200 clients, so a run that wrote back a whole record from an old reading would wipe
// out the other's field.
TEST_F(ExchangeTest, TwoStationsImportingAtOnceBothKeepTheirChanges) {
  ASSERT_EQ(Util("demo C.BTR 200").status, 0);
  // Each station updates the same 200 clients (one the city, the other the
  // telephone) and adds 1,500 clients of its own.
  std::string a = "Account,City,Company\r\n", b = "Account,Phone,Company\r\n";
  char line[96];
  // Rows 1 to 200 name the shared D accounts. The other 1,500 use the prefix A in one file and B
  // in the other, so the new clients of the two runs cannot meet.
  for (int i = 1; i <= 1700; ++i) {
    std::snprintf(line, sizeof line, "%s%06d,City %d,Client A%d\r\n", i <= 200 ? "D" : "A", i, i,
                  i);
    a += line;
    std::snprintf(line, sizeof line, "%s%06d,555-%04d,Client B%d\r\n", i <= 200 ? "D" : "B", i, i,
                  i);
    b += line;
  }
  Write("A.CSV", a);
  Write("B.CSV", b);
  Write("A.MAP", "Account = 12\nCity = 23\n");
  Write("A-NEW.MAP", "Account = 12\nCity = 23\nCompany = 1\n");
  // Both maps used in the runs also take the company, so the two stations compete for the names of
  // the shared clients. Which name wins depends on timing, and the test checks just the city and
  // the telephone.
  Write("B-NEW.MAP", "Account = 12\nPhone = 2\nCompany = 1\n");
  const std::string util = "'" + std::string(ORV_BINARY_DIR) + "/apps/orvautil'";
  // The subshell starts both imports in the background and waits for them, so the call returns
  // when both have ended. Small batches of 50 give the two runs many chances to interleave. Each
  // has its own journal, report and output file.
  const std::string both = "cd '" + dir_.path() + "' && (" + util +
                           " import-csv C.BTR A.CSV --map A-NEW.MAP --journal JA --report RA "
                           "--batch 50 >OUTA 2>&1 & " +
                           util +
                           " import-csv C.BTR B.CSV --map B-NEW.MAP --journal JB --report RB "
                           "--batch 50 >OUTB 2>&1 & wait)";
  ASSERT_EQ(std::system(both.c_str()), 0);
  // wait without operands gives status 0 however the imports ended, so the outcome of each run is
  // read from its output.
  EXPECT_NE(File("OUTA").find("1500 created, 200 updated"), std::string::npos) << File("OUTA");
  EXPECT_NE(File("OUTB").find("1500 created, 200 updated"), std::string::npos) << File("OUTB");
  ASSERT_EQ(Util("export-csv C.BTR ALL.CSV --fields 12,1,2,23").status, 0);
  const auto rows = Rows("ALL.CSV");
  // 200 shared clients and 1,500 from each station make 3,200. A lost or doubled addition would
  // change this number.
  ASSERT_EQ(rows.size(), 3200u);
  for (const auto& row : rows) {
    const std::string& account = row.at("Account Number");
    // The digits after the prefix are the row number the value was made from: D000017 gives 17 and
    // so "City 17" and "555-0017".
    const int n = std::stoi(account.substr(1));
    if (account[0] != 'D') continue;
    char city[16], phone[16];
    std::snprintf(city, sizeof city, "City %d", n);
    std::snprintf(phone, sizeof phone, "555-%04d", n);
    EXPECT_EQ(row.at("Address 1 City"), city) << account;
    EXPECT_EQ(row.at("Phone 1"), phone) << account;
  }
}

TEST_F(ExchangeTest, NameAndZipMatchingRefusesARowThatFitsSeveralClients) {
  ASSERT_EQ(Util("create C.BTR").status, 0);
  Write("A.CSV",
        "Company,Zip,City\r\nTwin Co,11111,One\r\ntwin co,11111,Two\r\nTwin Co,22222,Three\r\n");
  Write("A.MAP", "Company = 1\nZip = 25\nCity = 23\n");
  // With matching switched off all three rows are added, although the first two agree in zip code
  // and, apart from upper and lower case, in name. Such a pair is what the second import has to
  // stumble over.
  ASSERT_EQ(Util("import-csv C.BTR A.CSV --map A.MAP --match none --journal J1").status, 0);
  Write("B.CSV", "Company,Zip,City\r\nTWIN CO,11111,Four\r\nTwin Co,22222,Five\r\n");
  Outcome r = Util("import-csv C.BTR B.CSV --map A.MAP --match name-zip --journal J2");
  ASSERT_EQ(r.status, 3) << Err();  // done with refusals
  // The first row of B.CSV fits two clients and is refused, because picking one would be a guess.
  // The second fits just the client in zip code 22222 and updates it. "TWIN CO" finds both
  // spellings, so case does not count in the match.
  EXPECT_NE(r.out.find("0 created, 1 updated, 0 unchanged, 1 refused"), std::string::npos) << r.out;
  EXPECT_NE(LastReport().find("line 2: several clients have this name and zip code\r\n"),
            std::string::npos)
      << LastReport();
  ASSERT_EQ(Util("export-csv C.BTR ALL.CSV --fields 1,25,23").status, 0);
  const auto rows = Rows("ALL.CSV");
  ASSERT_EQ(rows.size(), 3u);
  std::multiset<std::string> cities;
  for (const auto& row : rows) cities.insert(row.at("Address 1 City"));
  // "Five" has replaced "Three", and "Four" from the refused row appears nowhere. A multiset is
  // compared because clients without an account number leave the order of the rows open.
  EXPECT_EQ(cities, (std::multiset<std::string>{"Five", "One", "Two"}));
}

TEST_F(ExchangeTest, ImportsWithinOneSecondKeepJournalsOfTheirOwn) {
  ASSERT_EQ(Util("create C.BTR").status, 0);
  Write("A.CSV", "Company\r\nFirst\r\n");
  Write("B.CSV", "Company\r\nSecond\r\n");
  Write("A.MAP", "Company = 1\n");
  // The test clock stands still: both imports have the same timestamp.
  Outcome a = Util("import-csv C.BTR A.CSV --map A.MAP");
  Outcome b = Util("import-csv C.BTR B.CSV --map A.MAP");
  ASSERT_EQ(a.status, 0) << Err();
  ASSERT_EQ(b.status, 0) << Err();
  EXPECT_NE(a.out.find("orvautil undo IMPORT-261222100000.JNL\n"), std::string::npos) << a.out;
  EXPECT_NE(b.out.find("orvautil undo IMPORT-261222100000_2.JNL\n"), std::string::npos) << b.out;
  // Undoing the first journal removes just the client of that import. The client added within the
  // same second by the other one has to stay.
  EXPECT_EQ(Util("undo IMPORT-261222100000.JNL").out,
            "0 clients put back, 1 added clients removed, 0 left as they are\n");
  ASSERT_EQ(Util("export-csv C.BTR ALL.CSV --fields 1").status, 0);
  EXPECT_EQ(File("ALL.CSV"), "Client Name\r\nSecond\r\n");
}

TEST_F(ExchangeTest, BadCommandsAndMapsSayWhatIsWrong) {
  ASSERT_EQ(Util("create C.BTR").status, 0);
  Write("A.CSV", "Company\r\nX\r\n");
  Write("A.MAP", "Company = 1\n");
  Write("WRONG.MAP", "Company = Shoe Size\n");
  Write("NOCOL.MAP", "Firm = 1\n");
  // Each command has a single mistake, and the message has to name it: a wrong option value, an
  // unknown field, a map that is absent or does not fit, or a journal name already in use. In the
  // last of these the existing file A.MAP has to stay as it is.
  const struct {
    const char* args;
    const char* message;
  } cases[] = {
      {"export-csv C.BTR O.CSV --encoding latin9", "--encoding takes utf-8, cp1252 or cp437"},
      {"export-csv C.BTR O.CSV --fields 1,99", "no client field \"99\""},
      {"export-csv C.BTR O.CSV --dates long", "--dates takes iso or display"},
      {"import-csv C.BTR A.CSV", "--map MAP"},
      {"import-csv C.BTR A.CSV --map WRONG.MAP", "map line 1: no client field \"Shoe Size\""},
      {"import-csv C.BTR A.CSV --map NOCOL.MAP", "a column \"Firm\" that A.CSV does not have"},
      {"import-csv C.BTR A.CSV --map A.MAP --match phone", "--match takes account"},
      {"import-csv C.BTR A.CSV --map A.MAP --journal A.MAP", "cannot create the journal A.MAP"},
      {"undo A.CSV", "A.CSV is not an import journal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_NE(Util(c.args).status, 0);
    EXPECT_NE(Err().find(c.message), std::string::npos) << Err();
  }
  // Checked once after the whole list: none of the refused commands may have left a client behind.
  EXPECT_NE(Util("stat C.BTR").out.find("Records: 0\n"), std::string::npos);
}

// Every value of the client whose account key is `account`, by field
// number, from `get` (client text shown as UTF-8).
std::map<int, std::string> Fields(const std::string& get_output) {
  std::map<int, std::string> out;
  std::istringstream lines(get_output);
  for (std::string line; std::getline(lines, line);) {
    const size_t tab = line.find('\t');
    // The line is split at its first tab, so a tab inside a value is kept. Lines without a tab are
    // passed over. Fields with an empty value are in the map too, so callers can use at() on them.
    if (tab != std::string::npos) out[std::stoi(line.substr(0, tab))] = line.substr(tab + 1);
  }
  return out;
}

// Covers an undo run a second time and an undo of a damaged journal. Both times the program must
// say what it did, and both count as success with exit status 0.
TEST_F(ExchangeTest, UndoRunAgainOrOnACutJournalSaysWhatItDid) {
  env_ = "LC_ALL=C.UTF-8";
  ASSERT_EQ(Util("demo C.BTR 20").status, 0);
  ASSERT_EQ(Util("export-csv C.BTR BEFORE.CSV").status, 0);
  // One client twice, a new client, another client: four entries.
  Write("IN.CSV",
        "Account,City,Company\r\nD000003,First Town,\r\nD000003,Second Town,\r\n"
        "N000001,New Town,New Client\r\nD000005,Fifth Town,\r\n");
  Write("IN.MAP", "Account = 12\nCity = 23\nCompany = 1\n");
  // With a batch size of 2 the two entries for D000003 share the first batch, and the new client
  // and D000005 make up the second.
  ASSERT_EQ(Util("import-csv C.BTR IN.CSV --map IN.MAP --journal J1 --batch 2").status, 0) << Err();
  EXPECT_EQ(Fields(Util("get C.BTR D000003").out)[23], "Second Town");
  Outcome undo = Util("undo J1");
  EXPECT_EQ(undo.status, 0) << undo.out;
  // The count is one of journal entries, not of clients: D000003 counts twice and D000005 once.
  // The entries have to be taken back from the last to the first, because the second entry for
  // D000003 holds "First Town" as its earlier state, and just the first holds the original.
  EXPECT_NE(undo.out.find("3 clients put back, 1 added clients removed, 0 left as they are"),
            std::string::npos)
      << undo.out;
  ASSERT_EQ(Util("export-csv C.BTR AFTER.CSV").status, 0);
  EXPECT_TRUE(File("AFTER.CSV") == File("BEFORE.CSV"));
  Outcome again = Util("undo J1");
  EXPECT_EQ(again.status, 0) << again.out;
  // The second run notices that the clients are already as they were and says so, instead of
  // reporting each of them as changed since the import.
  EXPECT_EQ(again.out,
            "J1 was undone already: the clients it names are as they were before the import\n");
  ASSERT_EQ(Util("export-csv C.BTR AFTER.CSV").status, 0);
  EXPECT_TRUE(File("AFTER.CSV") == File("BEFORE.CSV"));

  // A journal cut inside its last entry, as a kill while it was written
  // leaves it: the whole entries are undone, the cut is reported.
  ASSERT_EQ(Util("import-csv C.BTR IN.CSV --map IN.MAP --journal J2 --batch 2").status, 0);
  const std::string journal = File("J2");
  // The cut has to fall inside the fourth entry for the counts below to hold. A change in the size
  // of an entry could move it, and then the 1000 has to be chosen anew.
  Write("J2", journal.substr(0, journal.size() - 1000));
  Outcome cut = Util("undo J2");
  EXPECT_EQ(cut.status, 0) << cut.out << Err();
  EXPECT_NE(cut.out.find("J2 is cut short: its last "), std::string::npos) << cut.out;
  EXPECT_NE(cut.out.find("The 3 whole entries are undone."), std::string::npos) << cut.out;
  // The three whole entries are the two for D000003 and the one for the new client, hence two put
  // back and one removed.
  EXPECT_NE(cut.out.find("2 clients put back, 1 added clients removed, 0 left as they are"),
            std::string::npos)
      << cut.out;
  // The cut entry was the last client's: it keeps what the import wrote.
  EXPECT_EQ(Fields(Util("get C.BTR D000005").out)[23], "Fifth Town");
  // The index 2 is D000003, the third of the demo clients. It is back to its city from before both
  // updates, not to the first of them.
  EXPECT_EQ(Fields(Util("get C.BTR D000003").out)[23], Rows("BEFORE.CSV")[2].at("Address 1 City"));
}

// A journal of the form earlier imports wrote ("2": every client's written
// image whole, an update's read image before it) is still undone: the
// file comes back as it was, every record byte for byte.
TEST_F(ExchangeTest, AJournalOfTheEarlierFormWithWholeImagesIsStillUndone) {
  ASSERT_EQ(Util("demo C.BTR 20").status, 0);
  // Reads the client file directly, not through orvautil, so whole records are compared and not
  // just the fields an export shows. A fresh RecordManager is used for each reading. The
  // end-of-file status proves that the reading ran through to the end and was not broken off by an
  // error.
  const auto records = [&] {
    RecordManager rm;
    std::map<std::string, std::string> out;
    EXPECT_EQ(ForEachClient(rm, dir_.Path("C.BTR"),
                            [&](const std::string& record) {
                              out[TrimRight(GetField(record, field::kAccountKey))] = record;
                              return true;
                            }),
              rm::kEndOfFile);
    return out;
  };
  const auto before = records();
  // Two updates of one client, a new client, an update of another, in
  // batches of two.
  Write("IN.CSV",
        "Account,City,Company\r\nD000003,First Town,\r\nD000003,Second Town,\r\n"
        "N000001,New Town,New Client\r\nD000005,Fifth Town,\r\n");
  Write("IN.MAP", "Account = 12\nCity = 23\nCompany = 1\n");
  ASSERT_EQ(Util("import-csv C.BTR IN.CSV --map IN.MAP --journal J --batch 2").status, 0) << Err();
  // The same import's journal in the earlier form: the written images are
  // those of the file now, and of the first D000003 entry the read image of
  // the second.
  std::string error;
  const auto journal = ReadImportJournal(dir_.Path("J"), &error);
  ASSERT_TRUE(journal) << error;
  ASSERT_EQ(journal->entries.size(), 4u);
  const auto now = records();
  std::string form_2 = "ORVANTIS IMPORT JOURNAL 2 " + journal->client_path + "\n";
  for (size_t i = 0; i < journal->entries.size(); ++i) {
    const JournalEntry& e = journal->entries[i];
    // An entry of the current form keeps a hash of the written record, not the record itself, so
    // the images have to be found elsewhere. Entry 0 was overwritten by entry 1, and its image
    // survives as that entry's earlier state. The other three are what the file holds now.
    const std::string written = i == 0 ? journal->entries[1].before : now.at(e.account);
    // Proves that the image found is the one the import wrote. If it were not, the undo would
    // later take the client for one changed since, and the failure would be harder to trace.
    ASSERT_EQ(ImageHash(written), e.written) << i;
    // The conditional covers the whole right side: a new client gives just "C", an update gives
    // "U" and the image read before it. The written image follows in both cases on the next line.
    form_2 += e.created ? "C\n" : "U\n" + e.before + "\n";
    form_2 += written + "\n";
    // Closes a batch after entries 1 and 3, in line with the batch size of 2 used for the import.
    if (i % 2 == 1) form_2 += "B\n";
  }
  Write("J2", form_2);
  Outcome undo = Util("undo J2");
  EXPECT_EQ(undo.status, 0) << undo.out << Err();
  EXPECT_NE(undo.out.find("3 clients put back, 1 added clients removed, 0 left as they are"),
            std::string::npos)
      << undo.out;
  EXPECT_TRUE(records() == before);
  // Undone already, in either form.
  EXPECT_NE(Util("undo J").out.find("J was undone already"), std::string::npos);
}

TEST_F(ExchangeTest, FormulaLikeValuesAreWrittenSoSpreadsheetsDoNotRunThem) {
  ASSERT_EQ(Util("create C.BTR").status, 0);
  // As a contact manager's export writes them: nothing is quoted for a
  // spreadsheet. One value begins with an apostrophe of its own.
  Write("IN.CSV",
        "Company,Phone,Contact,Priority,Account\r\n"
        "=1+2,+44 20 7946,@SUM(A1:A9),-1,A1\r\n"
        "\"=HYPERLINK(\"\"http://x.test\"\")\",555-0100,Ann,1,A2\r\n");
  Write("IN.MAP", "Company = 1\nPhone = 2\nContact = 4\nPriority = 13\nAccount = 12\n");
  ASSERT_EQ(Util("import-csv C.BTR IN.CSV --map IN.MAP --journal J1").status, 0) << Err();
  // The double quotes are for the shell, so that the apostrophe arrives as part of the value. It
  // tests the awkward case of a value that already looks like the protected form.
  ASSERT_EQ(Util("set C.BTR A2 \"4='=kept as typed\"").status, 0) << Err();

  ASSERT_EQ(Util("export-csv C.BTR SAFE.CSV --fields 1,2,4,13,12").status, 0) << Err();
  // Values that begin with =, +, @ or - get an apostrophe in front, even the plain number -1. The
  // value with an apostrophe of its own gets a second one, since the import takes one off and
  // would otherwise change it. Values such as 555-0100 stay as they are.
  EXPECT_EQ(File("SAFE.CSV"),
            "Client Name,Phone 1,Contact 1,Priority,Account Number\r\n"
            "'=1+2,'+44 20 7946,'@SUM(A1:A9),'-1,A1\r\n"
            "\"'=HYPERLINK(\"\"http://x.test\"\")\",555-0100,''=kept as typed,1,A2\r\n");
  // With --plain-cells the values are written as stored. The quotes around the second name remain,
  // as they are needed by CSV itself on account of the quotes inside.
  ASSERT_EQ(Util("export-csv C.BTR PLAIN.CSV --fields 1,2,4,13,12 --plain-cells").status, 0);
  EXPECT_EQ(File("PLAIN.CSV"),
            "Client Name,Phone 1,Contact 1,Priority,Account Number\r\n"
            "=1+2,+44 20 7946,@SUM(A1:A9),-1,A1\r\n"
            "\"=HYPERLINK(\"\"http://x.test\"\")\",555-0100,'=kept as typed,1,A2\r\n");

  // The safe form comes back as the values it was made of.
  ASSERT_EQ(Util("import-csv --template SAFE.CSV --map SAFE.MAP").status, 0);
  ASSERT_EQ(Util("create D.BTR").status, 0);
  // The import removes the added apostrophes without being told to. The comparison is made on
  // plain exports so that the stored values are compared and not their protected form.
  ASSERT_EQ(Util("import-csv D.BTR SAFE.CSV --map SAFE.MAP --journal J2").status, 0) << Err();
  ASSERT_EQ(Util("export-csv D.BTR BACK.CSV --fields 1,2,4,13,12 --plain-cells").status, 0);
  EXPECT_EQ(File("BACK.CSV"), File("PLAIN.CSV"));
}

TEST_F(ExchangeTest, CustomFieldsGoByTheLabelsTheConfigurationGives) {
  // The installation's control file labels custom fields 1 and 5 "Region"
  // and "Territory".
  ASSERT_TRUE(std::filesystem::copy_file(std::string(ORV_SOURCE_DIR) + "/data/install/ORVACNTR.DAT",
                                         dir_.Path("ORVACNTR.DAT")));
  ASSERT_EQ(Util("demo C.BTR 5").status, 0);
  // Custom fields 1 to 5 are fields 15 to 19, so these two values go to Region and Territory.
  ASSERT_EQ(Util("set C.BTR D000001 15=NE 19='North Shore'").status, 0) << Err();
  ASSERT_EQ(Util("export-csv C.BTR ALL.CSV").status, 0) << Err();
  const std::string header = File("ALL.CSV").substr(0, File("ALL.CSV").find("\r\n"));
  // The five labels stand in the order of fields 15 to 19. The commas at both ends make sure that
  // the labels are whole column names and follow one another directly.
  EXPECT_NE(header.find(",Region,Active,Rep,Units,Territory,Source,"), std::string::npos) << header;
  EXPECT_EQ(header.find("Custom Field"), std::string::npos) << header;
  EXPECT_EQ(Rows("ALL.CSV")[0].at("Territory"), "North Shore");
  // The names are given in lower case although the labels begin with a capital: the match does not
  // depend on case. The header still shows them as the control file writes them.
  ASSERT_EQ(Util("export-csv C.BTR SOME.CSV --fields 12,region,territory").status, 0) << Err();
  EXPECT_EQ(File("SOME.CSV").substr(0, 34), "Account Number,Region,Territory\r\nD");

  // The template maps the labels; a map may name a custom field either way.
  ASSERT_EQ(Util("import-csv --template ALL.CSV --map ALL.MAP").status, 0);
  EXPECT_NE(File("ALL.MAP").find("\nRegion = 15\n"), std::string::npos) << File("ALL.MAP");
  EXPECT_NE(File("ALL.MAP").find("\nTerritory = 19\n"), std::string::npos);
  Write("IN.CSV", "Account Number,Region,Custom Field 5\r\nD000002,SW,South Bank\r\n");
  // One custom field is named by its label and the other by its general name, in the same map and
  // while the labels are in force. Both have to find their field, 15 and 19.
  Write("IN.MAP", "Account Number = 12\nRegion = Region\nCustom Field 5 = Custom Field 5\n");
  ASSERT_EQ(Util("import-csv C.BTR IN.CSV --map IN.MAP --journal J1").status, 0) << Err();
  const auto d2 = Fields(Util("get C.BTR D000002").out);
  EXPECT_EQ(d2.at(15), "SW");
  EXPECT_EQ(d2.at(19), "South Bank");

  // Without a control file the header names them as FIELDS.LST does.
  std::filesystem::remove(dir_.Path("ORVACNTR.DAT"));
  ASSERT_EQ(Util("export-csv C.BTR PLAIN.CSV --fields 15,19").status, 0);
  EXPECT_EQ(File("PLAIN.CSV").substr(0, 31), "Custom Field 1,Custom Field 5\r\n");
}

// Six cards in one file use different versions, character sets and ways of encoding. The four
// readable ones must be loaded with their text converted, and the two unreadable ones refused
// without holding up the cards after them.
TEST_F(ExchangeTest, PhoneCardsOfVcard21AndIphoneCardsImportAsTheyMean) {
  env_ = "LC_ALL=C.UTF-8";
  ASSERT_EQ(Util("create C.BTR").status, 0);
  Write("PHONE.VCF",
        // An Android phone's export: vCard 2.1, quoted-printable UTF-8 with
        // soft line breaks, a mobile number first.
        "BEGIN:VCARD\r\nVERSION:2.1\r\n"
        "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=B6rg;;;\r\n"
        "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=B6rg M=C3=BCller\r\n"
        "TEL;CELL:+49 170 123456\r\nTEL;HOME:030 5550123\r\n"
        "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Kunde seit 2019, m=C3=B6chte den Katalo=\r\n"
        "g=0D=0AR=C3=BCckruf im M=C3=A4rz\r\n"
        "END:VCARD\r\n"
        // An older phone's: ISO-8859-1, quoted-printable and plain 8-bit.
        "BEGIN:VCARD\r\nVERSION:2.1\r\n"
        "ORG;CHARSET=ISO-8859-1:B\xE4"
        "ckerei Schmidt\r\n"
        "TEL;WORK;VOICE:0221 5550100\r\n"
        "ADR;WORK;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:;;Hauptstra=DFe 1;K=F6ln;;50667;"
        "Deutschland\r\n"
        "END:VCARD\r\n"
        // windows-1252, with a euro sign and a dash code page 437 lacks.
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Weber;Karl\r\n"
        "NOTE;CHARSET=WINDOWS-1252;ENCODING=QUOTED-PRINTABLE:Preis 20 =80 =96 netto\r\n"
        "END:VCARD\r\n"
        // Cards that cannot be read say why.
        "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=X-KLINGON:Qapla\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Broken;Bert\r\n"
        "NOTE;ENCODING=QUOTED-PRINTABLE:bad =ZZ here\r\nEND:VCARD\r\n"
        // An iPhone's card with its one number, a mobile.
        "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Apple Inc.//iPhone OS 17.2//EN\r\n"
        "N:Lee;Anna;;;\r\nFN:Anna Lee\r\n"
        "item1.TEL;type=CELL;type=VOICE;type=pref:+1 (555) 010-0199\r\n"
        "item2.ADR;type=HOME;type=pref:;;1 Infinite Loop;Cupertino;CA;95014;United States\r\n"
        "END:VCARD\r\n");
  Outcome r = Util("import-vcard C.BTR PHONE.VCF --journal J1");
  ASSERT_EQ(r.status, 3) << Err();  // done with refusals
  EXPECT_NE(r.out.find("4 created, 0 updated, 0 unchanged, 2 refused"), std::string::npos) << r.out;
  const std::string report = LastReport();
  EXPECT_NE(report.find("line 21: FN: its value is not text of the character set X-KLINGON\r\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("line 25: NOTE: the quoted-printable text is damaged at \"=ZZ\"\r\n"),
            std::string::npos)
      << report;
  // Byte 80h is the euro sign and 96h a dash in windows-1252, and neither is in code page 437.
  // They are replaced by EUR and a hyphen, and the report says so; the card is not refused for it.
  EXPECT_NE(report.find("line 16: Memo: \xE2\x82\xAC written as EUR\r\n"), std::string::npos)
      << report;
  // The number has 14 characters as the phone wrote it and 12 without its blanks. The second
  // number of the same card, 030 5550123, has 11 and keeps its blank.
  EXPECT_NE(report.find("line 1: Phone 1 \"+49 170 123456\" written as \"+49170123456\""),
            std::string::npos)
      << report;

  ASSERT_EQ(Util("export-csv C.BTR ALL.CSV --fields 1,2,4,6,21,23,24,25,92,memo").status, 0);
  std::map<std::string, std::map<std::string, std::string>> by_name;
  for (const auto& row : Rows("ALL.CSV")) by_name[row.at("Client Name")] = row;
  ASSERT_EQ(by_name.size(), 4u) << File("ALL.CSV");
  // The reference stays valid although further lookups may add entries to the map, as a std::map
  // does not move its elements. A name that is absent would give an empty row, and at() would then
  // throw.
  const auto& mueller = by_name["M\xC3\xBCller;J\xC3\xB6rg"];
  EXPECT_EQ(mueller.at("Phone 1"), "+49170123456") << "the card's first number";
  EXPECT_EQ(mueller.at("Phone 2"), "030 5550123");
  // The soft break at the end of "Katalo=" is removed, which restores the word, while =0D=0A is a
  // real line break. The first line, 35 characters long, does not fit a memo line and is wrapped
  // at a blank before "Katalog".
  EXPECT_EQ(mueller.at("Memo"),
            "Kunde seit 2019, m\xC3\xB6"
            "chte den\nKatalog\nR\xC3\xBC"
            "ckruf im M\xC3\xA4rz");
  const auto& baker = by_name
      ["B\xC3\xA4"
       "ckerei Schmidt"];
  EXPECT_EQ(baker.at("Phone 1"), "0221 5550100");
  EXPECT_EQ(baker.at("Address 1 Line 1"),
            "Hauptstra\xC3\x9F"
            "e 1");
  EXPECT_EQ(baker.at("Address 1 City"), "K\xC3\xB6ln");
  EXPECT_EQ(baker.at("Country 1"), "Deutschland");
  EXPECT_EQ(by_name["Weber;Karl"].at("Memo"), "Preis 20 EUR - netto");
  const auto& lee = by_name["Lee;Anna"];
  // Here the mobile number moves up to Phone 1 because the card has no other number. It is also
  // stored without its blanks, brackets and hyphen.
  EXPECT_EQ(lee.at("Phone 1"), "+15550100199") << "a mobile-only card fills phone 1";
  EXPECT_EQ(lee.at("Phone 2"), "");
}

// The classic header of Outlook's "Comma Separated Values" export.
const char kOutlookHeader[] =
    "\"Title\",\"First Name\",\"Middle Name\",\"Last Name\",\"Suffix\",\"Company\","
    "\"Department\",\"Job Title\",\"Business Street\",\"Business Street 2\","
    "\"Business Street 3\",\"Business City\",\"Business State\",\"Business Postal Code\","
    "\"Business Country/Region\",\"Home Street\",\"Home Street 2\",\"Home Street 3\","
    "\"Home City\",\"Home State\",\"Home Postal Code\",\"Home Country/Region\","
    "\"Other Street\",\"Other Street 2\",\"Other Street 3\",\"Other City\",\"Other State\","
    "\"Other Postal Code\",\"Other Country/Region\",\"Assistant's Phone\",\"Business Fax\","
    "\"Business Phone\",\"Business Phone 2\",\"Callback\",\"Car Phone\",\"Company Main Phone\","
    "\"Home Fax\",\"Home Phone\",\"Home Phone 2\",\"ISDN\",\"Mobile Phone\",\"Other Fax\","
    "\"Other Phone\",\"Pager\",\"Primary Phone\",\"Radio Phone\",\"TTY/TDD Phone\",\"Telex\","
    "\"Account\",\"Anniversary\",\"Assistant's Name\",\"Billing Information\",\"Birthday\","
    "\"Business Address PO Box\",\"Categories\",\"Children\",\"Directory Server\","
    "\"E-mail Address\",\"E-mail Type\",\"E-mail Display Name\",\"E-mail 2 Address\","
    "\"E-mail 2 Type\",\"E-mail 2 Display Name\",\"E-mail 3 Address\",\"E-mail 3 Type\","
    "\"E-mail 3 Display Name\",\"Gender\",\"Government ID Number\",\"Hobby\","
    "\"Home Address PO Box\",\"Initials\",\"Internet Free Busy\",\"Keywords\",\"Language\","
    "\"Location\",\"Manager's Name\",\"Mileage\",\"Notes\",\"Office Location\","
    "\"Organizational ID Number\",\"Other Address PO Box\",\"Priority\",\"Private\","
    "\"Profession\",\"Referred By\",\"Sensitivity\",\"Spouse\",\"User 1\",\"User 2\","
    "\"User 3\",\"User 4\",\"Web Page\"";

// One row of an Outlook export: the given columns, the others empty as
// Outlook leaves them.
std::string OutlookRow(const std::map<std::string, std::string>& values) {
  std::string error;
  // The row is built from the same header text the tests write to the file, so values land under
  // the right column whatever their order in the call. A name that is not in the header is passed
  // over without a word, so a misspelt column shows up as an empty cell.
  const auto header = ParseCsv(kOutlookHeader, ',', &error);
  std::vector<std::string> row;
  for (const std::string& column : header->front().fields) {
    const auto it = values.find(column);
    row.push_back(it == values.end() ? "" : it->second);
  }
  // The row comes back with its own line end: the test below joins several of them without adding
  // one.
  return CsvRow(row, ',');
}

// Rows with characters, states and notes that the client record cannot hold as they are. The test
// separates what is adapted and reported from what is refused: punctuation, long numbers and
// surplus memo lines are adapted, a state without room anywhere and a character without a
// substitute are refused.
TEST_F(ExchangeTest, OutlookRowsWithTypographicPunctuationLongNotesAndProvinces) {
  env_ = "LC_ALL=C.UTF-8";
  ASSERT_EQ(Util("create C.BTR").status, 0);
  std::string notes;
  for (int i = 1; i <= 20; ++i) notes += "Call " + std::to_string(i) + " went well.\r\n";
  Write("OUTLOOK.CSV",
        std::string(kOutlookHeader) + "\r\n" +
            OutlookRow({{"First Name", "Se\xC3\xA1n"},
                        {"Last Name",
                         "O\xE2\x80\x99"
                         "Brien"},
                        {"Company",
                         "O\xE2\x80\x99"
                         "Brien & Sons \xE2\x80\x93 Dublin"},
                        {"Job Title", "Owner"},
                        {"Business Street", "12 \xE2\x80\x9CThe Mall\xE2\x80\x9D"},
                        {"Business City", "Dublin"},
                        {"Business State", "Co. Dublin"},
                        {"Business Postal Code", "D02 X285"},
                        {"Business Country/Region", "Ireland"},
                        {"Business Phone", "+353 1 555 0100"},
                        {"Notes",
                         "Met at the trade fair in Cork\xE2\x80\xA6 wants a quote for 40 units "
                         "at \xE2\x82\xAC"
                         "12 each, before Easter."},
                        {"Priority", "Normal"}}) +
            OutlookRow({{"First Name", "Ada"},
                        {"Last Name", "Byron"},
                        {"Business City", "Toronto"},
                        {"Business State", "Ontario"},
                        {"Mobile Phone", "416-555-0199"},
                        {"Notes", notes}}) +
            OutlookRow({{"Company", "Coast Supply"},
                        {"Business City", "Vancouver"},
                        {"Business State", "British Columbia"}}) +
            OutlookRow({{"Company", "\xE5\x8C\x97\xE4\xBA\xAC Trading"}}));
  ASSERT_EQ(Util("import-csv --template OUTLOOK.CSV --map OUTLOOK.MAP").status, 0) << Err();
  // Outlook's priority is a word ("Normal"): that column is left out.
  std::string map = File("OUTLOOK.MAP");
  // The replaced text is 15 characters long including both newlines. If the template stopped
  // mapping this column, find would give npos and replace would throw, so the test cannot go on
  // with a map it did not expect.
  map.replace(map.find("\nPriority = 13\n"), 15, "\nPriority = skip\n");
  Write("OUTLOOK.MAP", map);
  Outcome r = Util("import-csv C.BTR OUTLOOK.CSV --map OUTLOOK.MAP --journal J1");
  ASSERT_EQ(r.status, 3) << Err();  // done with refusals
  EXPECT_NE(r.out.find("2 created, 0 updated, 0 unchanged, 2 refused"), std::string::npos) << r.out;
  const std::string report = LastReport();
  for (const char* line : {
           "line 24: Address 1 State \"British Columbia\" is longer than the field's 2 "
           "characters and fits neither Address 1 City nor Country 1\r\n",
           "line 25: Client Name: the character \xE5\x8C\x97 (U+5317) has no place in the client "
           "file's character set\r\n",
           "line 2: Client Name: \xE2\x80\x99 written as '\r\n",
           "line 2: Client Name: \xE2\x80\x93 written as -\r\n",
           "line 2: Address 1 Line 1: \xE2\x80\x9C written as \"\r\n",
           "line 2: Memo: \xE2\x82\xAC written as EUR\r\n",
           "line 2: Memo: \xE2\x80\xA6 written as ...\r\n",
           "line 2: Address 1 State \"Co. Dublin\" is longer than the field's 2 characters: kept "
           "whole in Address 1 City as \"Dublin, Co. Dublin\"\r\n",
           "line 3: Memo: 4 more lines do not fit the 16 memo lines and are left out: \"Call 17 "
           "went well. / Call 18 went well. / Call 19 went well. / Call 20 went well.\"\r\n",
       }) {
    EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
  }
  ASSERT_EQ(Util("export-csv C.BTR ALL.CSV").status, 0);
  const auto rows = Rows("ALL.CSV");
  ASSERT_EQ(rows.size(), 2u);
  const auto& sean = rows[0].at("Client Name")[0] == 'O' ? rows[0] : rows[1];
  const auto& ada = rows[0].at("Client Name")[0] == 'O' ? rows[1] : rows[0];
  EXPECT_EQ(sean.at("Client Name"), "O'Brien & Sons - Dublin");
  EXPECT_EQ(sean.at("Contact 1"), "Se\xC3\xA1n O'Brien");
  EXPECT_EQ(sean.at("Contact 1 Title"), "Owner");
  EXPECT_EQ(sean.at("Address 1 Line 1"), "12 \"The Mall\"");
  EXPECT_EQ(sean.at("Address 1 City"), "Dublin, Co. Dublin");
  EXPECT_EQ(sean.at("Address 1 State"), "");
  EXPECT_EQ(sean.at("Phone 1"), "+35315550100");
  EXPECT_EQ(sean.at("Memo Page 1 Line 1"), "Met at the trade fair in Cork...");
  EXPECT_EQ(sean.at("Memo Page 1 Line 2"), "wants a quote for 40 units at");
  EXPECT_EQ(sean.at("Memo Page 1 Line 3"), "EUR12 each, before Easter.");
  // Without a company the name columns make the client name, as family name, semicolon, given
  // name, and the contact stays empty. In the first row, which has a company, the same columns
  // filled the contact.
  EXPECT_EQ(ada.at("Client Name"), "Byron;Ada");
  EXPECT_EQ(ada.at("Contact 1"), "");
  EXPECT_EQ(ada.at("Address 1 City"), "Toronto, Ontario");
  // The map sends the mobile column to Phone 2, and it stays there although Phone 1 is empty. This
  // differs from the vCard import, which moves a single mobile number up to Phone 1.
  EXPECT_EQ(ada.at("Phone 2"), "416-555-0199");
  // The memo has four pages of four lines, so this is the sixteenth and last line. Calls 17 to 20
  // are the ones the report lists as left out.
  EXPECT_EQ(ada.at("Memo Page 4 Line 4"), "Call 16 went well.");
}

TEST_F(ExchangeTest, EmptyCellsLeaveFieldsUnlessClearEmptyAndTheDryRunShowsOldAndNew) {
  env_ = "LC_ALL=C.UTF-8";
  ASSERT_EQ(Util("demo C.BTR 10").status, 0);
  ASSERT_EQ(Util("set C.BTR D000002 65='call before noon'").status, 0);
  const auto d2 = Fields(Util("get C.BTR D000002").out);
  const auto d3 = Fields(Util("get C.BTR D000003").out);
  // A sheet whose empty cells mean "nothing known", under a guessed map.
  Write("IN.CSV", "Account,City,Notes\r\nD000002,,\r\nD000003,Springfield,\r\n");
  ASSERT_EQ(Util("import-csv --template IN.CSV --map IN.MAP").status, 0);
  // The comparison runs to the end of the map, so no further column may follow. Above a mapped
  // column the template writes a remark with the name of the field, so a guess can be checked
  // without knowing the field numbers.
  EXPECT_EQ(File("IN.MAP").substr(File("IN.MAP").find("\nAccount =")),
            "\nAccount = 12\n# City: Address 1 City\nCity = 23\n# Notes: Memo\nNotes = memo\n");
  Outcome dry = Util("import-csv C.BTR IN.CSV --map IN.MAP --dry-run");
  ASSERT_EQ(dry.status, 0) << Err();
  EXPECT_NE(dry.out.find("unchanged line 2: D000002\n"), std::string::npos) << dry.out;
  // "Dry run" has to follow directly after the city line. This proves that the city is the one
  // change shown for this client and that its empty Notes cell is not listed.
  EXPECT_NE(dry.out.find("update line 3: D000003 " + d3.at(1) + "\n  Address 1 City: \"" +
                         d3.at(23) + "\" -> \"Springfield\"\nDry run"),
            std::string::npos)
      << dry.out;
  ASSERT_EQ(Util("import-csv C.BTR IN.CSV --map IN.MAP --journal J1").status, 0);
  // All fields are compared, not just the memo, so the row of empty cells has left no trace at
  // all.
  EXPECT_EQ(Fields(Util("get C.BTR D000002").out), d2) << "the memo was kept";
  EXPECT_EQ(Fields(Util("get C.BTR D000003").out).at(23), "Springfield");

  // --clear-empty empties the fields of empty cells, and its dry run says so.
  Outcome clear = Util("import-csv C.BTR IN.CSV --map IN.MAP --clear-empty --dry-run");
  // The same row that counted as unchanged becomes an update once empty cells count as values. The
  // dry run lists the two fields that would be emptied, with the text that would be lost.
  EXPECT_NE(
      clear.out.find("update line 2: D000002 " + d2.at(1) + "\n  Address 1 City: \"" + d2.at(23) +
                     "\" -> \"\"\n  Memo Page 1 Line 1: \"call before noon\" "
                     "-> \"\"\n"),
      std::string::npos)
      << clear.out;
  ASSERT_EQ(Util("import-csv C.BTR IN.CSV --map IN.MAP --clear-empty --journal J2").status, 0);
  const auto cleared = Fields(Util("get C.BTR D000002").out);
  EXPECT_EQ(cleared.at(23), "");
  EXPECT_EQ(cleared.at(65), "");
}

TEST_F(ExchangeTest, OutputIsInTheLocalesCharacterSetAndReportsInUtf8) {
  ASSERT_EQ(Util("create C.BTR").status, 0);
  Write("IN.CSV",
        "Account,Company,City\r\nA1,B\xC3\xA4"
        "ckerei M\xC3\xBCller \xE2\x80\x93 Bio,K\xC3\xB6ln\r\n");
  Write("IN.MAP", "Account = 12\nCompany = 1\nCity = 23\n");
  // The import runs under the plain C locale, where the terminal could not show these letters. The
  // report is checked right after it, before the locale changes.
  env_ = "LC_ALL=C";
  ASSERT_EQ(Util("import-csv C.BTR IN.CSV --map IN.MAP --journal J1").status, 0) << Err();
  // The report file is UTF-8 whatever the terminal.
  EXPECT_NE(LastReport().find("line 2: Client Name: \xE2\x80\x93 written as -\r\n"),
            std::string::npos)
      << LastReport();
  const struct {
    std::string env;
    std::string name;  // field 1 as get and walk print it
  } cases[] = {
      {"LC_ALL=C.UTF-8",
       "B\xC3\xA4"
       "ckerei M\xC3\xBCller - Bio"},
      {"LC_ALL=C", "B?ckerei M?ller - Bio"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.env);
    env_ = c.env;
    // The length is that of the expected line: 2 for "1" and the tab, the name in bytes, and 1 for
    // the newline. Under the C locale each letter outside ASCII is shown as one question mark,
    // although the stored record is unchanged.
    EXPECT_EQ(Util("get C.BTR A1").out.substr(0, 2 + c.name.size() + 1), "1\t" + c.name + "\n");
    EXPECT_NE(Util("walk C.BTR A").out.find("\t" + c.name + "\n"), std::string::npos);
  }
  // --raw gives the stored bytes of code page 437 whatever the locale. The last case of the loop
  // left the C locale in force here, and still no question marks appear.
  EXPECT_EQ(Util("get C.BTR A1 --raw").out.substr(0, 24),
            "1\tB\x84"
            "ckerei M\x81ller - Bio\n");
  // A terminal in ISO-8859-1, where a locale of it can be made here.
  const std::string locales = dir_.Path("locales");
  std::filesystem::create_directory(locales);
  const std::string make =
      "localedef -i C -f ISO-8859-1 '" + locales + "/C.ISO-8859-1' >/dev/null 2>&1";
  // Making the locale depends on what the machine has installed. When it fails the test ends early
  // with a notice and counts as passed on the checks made so far.
  if (std::system(make.c_str()) != 0) {
    std::printf("no ISO-8859-1 locale could be made; that case is left out\n");
    return;
  }
  // LOCPATH makes the C library look for locales in the scratch folder, so nothing has to be
  // installed on the system.
  env_ = "LOCPATH='" + locales + "' LC_ALL=C.ISO-8859-1";
  EXPECT_EQ(Util("get C.BTR A1").out.substr(0, 24),
            "1\tB\xE4"
            "ckerei M\xFCller - Bio\n");
}

TEST_F(ExchangeTest, TemplatesKnowTheHeadersOfOutlookGoogleAndSpreadsheets) {
  const struct {
    const char* tool;
    std::string header;
    std::vector<std::string> mapped;  // every map line that is not "skip", in order
  } cases[] = {
      {"Outlook",
       kOutlookHeader,
       {"First Name = first name",
        "Last Name = last name",
        "Company = 1",
        "Job Title = 5",
        "Business Street = 21",
        "Business Street 2 = 22",
        "Business City = 23",
        "Business State = 24",
        "Business Postal Code = 25",
        "Business Country/Region = 92",
        "Home Street = 26",
        "Home Street 2 = 27",
        "Home City = 28",
        "Home State = 29",
        "Home Postal Code = 30",
        "Home Country/Region = 93",
        "Business Fax = 10",
        "Business Phone = 2",
        "Mobile Phone = 6",
        "Account = 12",
        "Notes = memo",
        "Priority = 13"}},
      {"Google Contacts",
       "First Name,Middle Name,Last Name,Phonetic First Name,Phonetic Middle Name,Phonetic Last "
       "Name,Name Prefix,Name Suffix,Nickname,File As,Organization Name,Organization Title,"
       "Organization Department,Birthday,Notes,Photo,Labels,E-mail 1 - Label,E-mail 1 - Value,"
       "Phone 1 - Label,Phone 1 - Value,Phone 2 - Label,Phone 2 - Value,Address 1 - Label,"
       "Address 1 - Formatted,Address 1 - Street,Address 1 - City,Address 1 - PO Box,Address 1 - "
       "Region,Address 1 - Postal Code,Address 1 - Country,Address 1 - Extended Address",
       {"First Name = first name", "Last Name = last name", "Organization Name = 1",
        "Organization Title = 5", "Notes = memo", "Phone 1 - Value = 2", "Phone 2 - Value = 6",
        "Address 1 - Street = 21", "Address 1 - City = 23", "Address 1 - Region = 24",
        "Address 1 - Postal Code = 25", "Address 1 - Country = 92",
        "Address 1 - Extended Address = 22"}},
      {"Google Contacts, older form",
       "Name,Given Name,Additional Name,Family Name,Notes,E-mail 1 - Type,E-mail 1 - Value,"
       "Phone 1 - Type,Phone 1 - Value,Address 1 - City,Organization 1 - Type,"
       "Organization 1 - Name,Organization 1 - Title",
       {"Name = 4", "Given Name = first name", "Family Name = last name", "Notes = memo",
        "Phone 1 - Value = 2", "Address 1 - City = 23", "Organization 1 - Name = 1",
        "Organization 1 - Title = 5"}},
      {"a spreadsheet",
       "Company,Contact,Phone,Mobile,Fax,Email,Address,City,State,Zip,Country/Region,Notes",
       {"Company = 1", "Contact = 4", "Phone = 2", "Mobile = 6", "Fax = 10", "Address = 21",
        "City = 23", "State = 24", "Zip = 25", "Country/Region = 92", "Notes = memo"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    Write("IN.CSV", c.header + "\r\n");
    // Without --map the template prints the map to standard output. A header line is enough for
    // it, so the files have no data rows.
    Outcome tpl = Util("import-csv --template IN.CSV");
    ASSERT_EQ(tpl.status, 0) << Err();
    std::vector<std::string> mapped;
    std::istringstream lines(tpl.out);
    for (std::string line; std::getline(lines, line);) {
      if (line[0] != '#' && !line.ends_with(" = skip")) mapped.push_back(line);
    }
    // The lists are compared whole and in order, so a column that is mapped by mistake fails the
    // test just as one that is missed. Several similar columns, such as the third street line, are
    // expected to be left out.
    EXPECT_EQ(mapped, c.mapped);
    EXPECT_NE(tpl.out.find("(the client record has no e-mail field)"), std::string::npos)
        << "e-mail columns say why they are not used";
  }
}

// An import killed (SIGKILL) at any moment, on either store: whatever the
// moment, the journal holds every client the file got, and undo puts the
// file back exactly as it was (every record, byte for byte), with nothing
// left over and nothing refused, and every client's change history holds an
// undo for each change the import made (but for a batch killed between the
// commits of the client file and its history file). The journal's last entry may be
// cut short by the kill; a second undo says the journal is undone already.
class KilledImportTest : public OrvautilRunTest, public ::testing::WithParamInterface<StoreKind> {
 protected:
  // Runs before each test. Where the store is not available the test is skipped, and its body does
  // not run. With a database on a server a device file tells orvautil where to find it; the stream
  // is a temporary, so the file is written and closed before a process reads it.
  void SetUp() override {
    if (!store_.Ready()) GTEST_SKIP() << store_.Why();
    if (!store_.options().database.empty()) {
      std::ofstream(dir_.Path("ORVADEV.DAT")) << "DATABASE=" << store_.options().database << "\r\n";
    }
    // This setting reaches the commands run through Util. StartImport does not go through it and
    // sets the same variable itself, so the two have to be kept alike.
    env_ = "ORVA_DEVICES='" + dir_.Path("ORVADEV.DAT") + "'";
  }
  // Every record of the client file, in account order.
  std::vector<std::string> Records(const std::string& name) {
    RecordManager rm(store_.options());
    std::vector<std::string> out;
    // On a server a file is named as orvautil in the scratch folder names it.
    const std::string path = store_.options().database.empty() ? dir_.Path(name) : name;
    // The callback returns true to go on to the next record. The end-of-file status checked
    // afterwards shows that the list is complete; without that check a reading broken off early
    // would look like lost clients.
    const int st = ForEachClient(rm, path, [&](const std::string& record) {
      out.push_back(record);
      return true;
    });
    EXPECT_EQ(st, rm::kEndOfFile);
    return out;
  }
  // Starts `import-csv` as its own process; the pid.
  pid_t StartImport(const std::string& journal) {
    const std::string util = std::string(ORV_BINARY_DIR) + "/apps/orvautil";
    const std::string devices = dir_.Path("ORVADEV.DAT");
    // The process is started directly and not through a shell, so the pid is that of the import
    // itself and the kill signal hits it. The child leaves with _exit on a failure, so that it
    // does not go on running the tests or write out buffers copied from the parent.
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(dir_.path().c_str()) != 0) ::_exit(126);
      ::setenv("ORVA_DEVICES", devices.c_str(), 1);
      ::setenv("ORVA_CLOCK", "2026-12-22 10:00:00", 1);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execl(util.c_str(), "orvautil", "import-csv", "C.BTR", "IN.CSV", "--map", "IN.MAP",
              "--batch", "10", "--journal", journal.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return pid;
  }

  // The change history of every client the journal names got as many
  // changes by this import as by its undo: the history of a batch is in
  // the file when the batch is. The one exception is a kill between the
  // commits of the client file and of the history file, which are two
  // files committed one after the other: the clients of that batch are in
  // the file without their history, and their undo is the one change of
  // the round. Those are counted in `*unlogged`.
  void ExpectEveryImportUndone(const ImportJournal& journal, bool killed, int* unlogged) {
    // Has to run once in each round that left a journal, after the undo, because it compares with
    // the counts of the round before. The history goes on growing over the rounds, so only the
    // difference tells what this round added.
    RecordManager rm(store_.options());
    const std::string path = store_.options().database.empty() ? dir_.Path("C.BTR") : "C.BTR";
    ClientHistory history(rm, ClientHistoryPath(path), "TST", [] { return std::string(); });
    std::set<std::string> seen;
    for (const JournalEntry& e : journal.entries) {
      // A client can have several entries in a journal, but its history is read as a whole.
      // Counting it a second time would compare it with the totals just stored and find no change.
      if (!seen.insert(e.account).second) continue;
      std::vector<ClientChange> changes;
      ASSERT_EQ(history.Read(e.account, &changes), rm::kOk);
      std::pair<int, int> now{0, 0};  // by imports, by undoes
      for (const ClientChange& c : changes) {
        now.first += c.source == change_source::kImport ? 1 : 0;
        now.second += c.source == change_source::kImportUndo ? 1 : 0;
      }
      // A client not met before starts with zero for both counts. The reference lets the
      // assignment below store the new totals for the next round.
      std::pair<int, int>& before = history_counts_[e.account];
      const int imported = now.first - before.first, undone = now.second - before.second;
      before = now;
      // The exception is kept narrow: the import must have been killed, and there must be exactly
      // one undo more than imports. A larger gap, or one in a round that ran to its end, fails the
      // comparison below.
      if (killed && undone == imported + 1) {
        ++*unlogged;
        continue;
      }
      EXPECT_EQ(imported, undone) << e.account;
    }
    history.Close();
    rm.EndReadSnapshot();
  }

  // Totals for each account as of the last round that named it: first the changes made by imports,
  // then those made by undoes. They outlive the single call so that differences can be taken.
  std::map<std::string, std::pair<int, int>> history_counts_;
  testing::TestStore store_{GetParam()};
};

// Each round starts an import, ends it or kills it, undoes it and compares every record with the
// first reading. As each undo restores the file, each round starts from the same state, and an
// error left by one round would stop the test there.
TEST_P(KilledImportTest, UndoAfterAKillAtAnyMomentPutsTheFileBackExactly) {
  ASSERT_EQ(Util("demo C.BTR 100").status, 0) << Err();
  // 100 updates of the clients there and 200 new clients, in batches of 10.
  std::string csv = "Account,Company,City\r\n";
  char line[96];
  for (int i = 1; i <= 300; ++i) {
    std::snprintf(line, sizeof line, "%s%06d,Client %d,Town %d\r\n", i <= 100 ? "D" : "N", i, i, i);
    csv += line;
  }
  Write("IN.CSV", csv);
  Write("IN.MAP", "Account = 12\nCompany = 1\nCity = 23\n");
  const std::vector<std::string> before = Records("C.BTR");
  ASSERT_EQ(before.size(), 100u);

  // The first two rounds run the import to its end; the second, which
  // finds the side files the first made, gives the time an import takes.
  // Each further round kills one somewhere within that time.
  std::mt19937 random(20261222);
  std::chrono::microseconds whole{0};
  int killed = 0, cut = 0, unlogged = 0;
  const int rounds = 13;
  constexpr int kWholeRounds = 2;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string journal = "J" + std::to_string(round);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = StartImport(journal);
    // The later kill depends on this check: if fork failed the pid would be -1, and a signal sent
    // to -1 goes to every process the user may signal.
    ASSERT_GT(pid, 0);
    int status = 0;
    if (round >= kWholeRounds) {
      // The delay is drawn from zero to the full time of an undisturbed run, so a kill can come
      // before the journal exists, in the middle of a batch or close to the end.
      const auto wait = std::uniform_int_distribution<long long>(0, whole.count())(random);
      ::usleep(static_cast<useconds_t>(wait));
      ::kill(pid, SIGKILL);
    }
    // Waiting for the process makes sure that it is gone before its files are read. The status
    // also tells whether it was killed or had already finished by itself.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (round < kWholeRounds) {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      // Measured in both full rounds; the second value replaces the first and is the one used for
      // the kills. It covers the start and end of the process too.
      whole = std::chrono::duration_cast<std::chrono::microseconds>(
          std::chrono::steady_clock::now() - start);
      EXPECT_EQ(Records("C.BTR").size(), 300u);
    }
    // Counts by how the process really ended. An import that was done before the signal came is
    // not counted as killed and is held to the stricter check of its history.
    killed += WIFSIGNALED(status) ? 1 : 0;
    if (!FileExists(dir_.Path(journal))) {
      // Killed before it made its journal: it wrote nothing either.
      EXPECT_TRUE(Records("C.BTR") == before);
      continue;
    }
    std::string error;
    // Read before the undo runs, so that the list of clients comes from the journal as the import
    // left it.
    const auto entries = ReadImportJournal(dir_.Path(journal), &error);
    ASSERT_TRUE(entries) << error;
    Outcome undo = Util("undo " + journal);
    EXPECT_EQ(undo.status, 0) << undo.out << Err();
    // Nobody else has changed the file, so an entry that is refused would mean that the journal
    // and the file disagree about what the import wrote.
    EXPECT_EQ(undo.out.find("not undone"), std::string::npos) << undo.out;
    // A kill during a round gives some leeway here for the one batch between the two commits. The
    // count is added up over all rounds and printed at the end.
    ExpectEveryImportUndone(*entries, WIFSIGNALED(status), &unlogged);
    cut += undo.out.find("is cut short") != std::string::npos ? 1 : 0;
    const std::vector<std::string> after = Records("C.BTR");
    ASSERT_EQ(after.size(), before.size()) << undo.out;
    for (size_t i = 0; i < before.size(); ++i) {
      ASSERT_TRUE(after[i] == before[i]) << "client " << i << "\n" << undo.out;
    }
    // Repeating the undo is tested once, on an import that ran to its end. The file must stay as
    // it is.
    if (round == 0) {
      Outcome again = Util("undo " + journal);
      EXPECT_EQ(again.status, 0) << again.out << Err();
      EXPECT_NE(again.out.find(journal + " was undone already"), std::string::npos) << again.out;
      EXPECT_TRUE(Records("C.BTR") == before);
    }
  }
  // Eleven rounds try to kill an import. At least three must have succeeded, or the test would
  // pass without having tested much; the figures printed below show how the kills fell.
  EXPECT_GE(killed, 3) << "the imports ended before they could be killed";
  std::printf(
      "%d imports killed, %d journals cut short, %d clients written without their "
      "history\n",
      killed, cut, unlogged);
}

// Runs the whole test once for each store, SQLite and PostgreSQL. An unavailable store is reported
// as skipped by SetUp and does not fail the suite.
INSTANTIATE_TEST_SUITE_P(Stores, KilledImportTest, ::testing::Values(kSqlite, kPostgres),
                         StoreName);

}  // namespace
}  // namespace orv
