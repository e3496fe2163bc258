// Clients exchanged with other tools through orvautil, as an office moving
// its contacts runs it: real processes on files in a scratch folder.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "exchange/csvexchange.h"
#include "platform/files.h"
#include "tests/orvautil_fixture.h"
#include "tests/test_support.h"

namespace orv {
namespace {

class ExchangeTest : public OrvautilRunTest {
 protected:
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_.Path(name), std::ios::binary) << bytes;
  }
  // The rows of an exported CSV (UTF-8), each as a map from header to value.
  std::vector<std::map<std::string, std::string>> Rows(const std::string& name) {
    std::string error;
    const auto rows = ParseCsv(File(name), ',', &error);
    std::vector<std::map<std::string, std::string>> out;
    if (!rows || rows->empty()) return out;
    for (size_t r = 1; r < rows->size(); ++r) {
      std::map<std::string, std::string> row;
      for (size_t i = 0; i < (*rows)[0].fields.size() && i < (*rows)[r].fields.size(); ++i) {
        row[(*rows)[0].fields[i]] = (*rows)[r].fields[i];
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
const char kAwkwardMap[] =
    "Company = Client Name\nContact = 4\nCity = 23\nRecall = 42\nAccount = 12\nNotes = memo\n";

TEST_F(ExchangeTest, RoundTripsKeepEveryFieldInEachCharacterSet) {
  Write("IN.CSV", kAwkward);
  Write("IN.MAP", kAwkwardMap);
  ASSERT_EQ(Util("create SRC.BTR").status, 0);
  Outcome load = Util("import-csv SRC.BTR IN.CSV --map IN.MAP --journal J0");
  ASSERT_EQ(load.status, 0) << Err() << load.out;
  EXPECT_NE(load.out.find("3 created, 0 updated, 0 unchanged, 0 refused"), std::string::npos)
      << load.out;
  // The client file keeps code page 437: the box corner is C9h, u umlaut 81h.
  Outcome get = Util("get SRC.BTR A101");
  EXPECT_EQ(get.out.substr(0, 16), "1\t\xC9\xCD\xBB Box Works\n");
  EXPECT_NE(Util("get SRC.BTR A100").out.find("\n42\t31/12/31\n"), std::string::npos);
  EXPECT_NE(Util("get SRC.BTR A102").out.find("\n23\tK\x94ln\n"), std::string::npos);

  ASSERT_EQ(Util("export-csv SRC.BTR ALL.CSV").status, 0) << Err();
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
    ASSERT_EQ(
        Util("export-csv SRC.BTR OUT-" + enc + ".CSV --encoding " + enc + " --fields " + c.fields)
            .status,
        0)
        << Err();
    ASSERT_EQ(Util("import-csv --template OUT-" + enc + ".CSV --encoding " + enc + " --map OUT-" +
                   enc + ".MAP")
                  .status,
              0)
        << Err();
    ASSERT_EQ(Util("create DST-" + enc + ".BTR").status, 0);
    Outcome in = Util("import-csv DST-" + enc + ".BTR OUT-" + enc + ".CSV --map OUT-" + enc +
                      ".MAP --encoding " + enc + " --journal J-" + enc);
    if (enc == "cp1252") {
      // The box characters have no place in cp1252: that client came out
      // with "?" and was reported on export.
      EXPECT_EQ(in.status, 0) << Err();
      continue;
    }
    ASSERT_EQ(in.status, 0) << Err();
    ASSERT_EQ(Util("export-csv DST-" + enc + ".BTR BACK-" + enc + ".CSV").status, 0);
    EXPECT_TRUE(File("ALL.CSV") == File("BACK-" + enc + ".CSV")) << File("BACK-" + enc + ".CSV");
  }
  // cp1252 carries the accented names byte for byte: u umlaut is FCh.
  const std::string cp1252 = File("OUT-cp1252.CSV");
  EXPECT_NE(cp1252.find("M\xFCller & S\xF6hne"), std::string::npos);
  EXPECT_NE(cp1252.find("??? Box Works"), std::string::npos);
  ASSERT_EQ(Util("export-csv DST-cp1252.BTR BACK.CSV").status, 0);
  const auto back = Rows("BACK.CSV");
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[2].at("Client Name"), "M\xC3\xBCller & S\xC3\xB6hne");
  EXPECT_EQ(back[2].at("Memo Page 1 Line 1"), "caf\xC3\xA9 cr\xC3\xA8me");

  // Display dates on request.
  ASSERT_EQ(Util("export-csv SRC.BTR D.CSV --fields 12,42 --dates display").status, 0);
  EXPECT_EQ(File("D.CSV"),
            "Account Number,Recall Date\r\nA100,12/31/31\r\nA101,\r\nA102,02/28/99\r\n");
}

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
  EXPECT_NE(File("SHEET.MAP").find("\nCompany = 1\n"), std::string::npos) << File("SHEET.MAP");
  EXPECT_NE(File("SHEET.MAP").find("\nZip = 25\n"), std::string::npos);
  EXPECT_NE(File("SHEET.MAP").find("\nCity = 23\n"), std::string::npos);
  Outcome sheet = Util("import-csv C.BTR SHEET.CSV --map SHEET.MAP --delimiter ';' --journal J1");
  // "Acme; Inc" without quotes is five columns: refused, with its line.
  EXPECT_EQ(sheet.status, 0) << Err();
  EXPECT_NE(sheet.out.find("1 created, 0 updated, 0 unchanged, 1 refused"), std::string::npos)
      << sheet.out;
  EXPECT_NE(File("IMPORT.RPT").find("line 2: 5 columns; the header has 4\r\n"), std::string::npos)
      << File("IMPORT.RPT");

  // A mail client's address-book export: the template maps what it knows.
  Write("MAIL.CSV",
        "First Name,Last Name,Display Name,Primary Email,Work Phone,Mobile Number,"
        "Work Address,Work City,Work State,Work ZipCode,Organization,Notes\r\n"
        "Ada,Byron,Ada Byron,ada@example.org,0207 9460000,,12 St James's Sq,London,,SW1Y 4LB,"
        "Analytical Engines,\"met at the fair\r\nsend brochure\"\r\n");
  ASSERT_EQ(Util("import-csv --template MAIL.CSV --map MAIL.MAP").status, 0);
  const std::string map = File("MAIL.MAP");
  EXPECT_NE(map.find("\nOrganization = 1\n"), std::string::npos) << map;
  EXPECT_NE(map.find("\nDisplay Name = 4\n"), std::string::npos);
  EXPECT_NE(map.find("\nWork Phone = 2\n"), std::string::npos);
  EXPECT_NE(map.find("\nWork City = 23\n"), std::string::npos);
  EXPECT_NE(map.find("\nWork ZipCode = 25\n"), std::string::npos);
  EXPECT_NE(map.find("\nNotes = memo\n"), std::string::npos);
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
  ASSERT_EQ(dry.status, 0) << Err();
  EXPECT_NE(dry.out.find("create line 2: Good One\n"), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find("refuse line 4: "), std::string::npos);
  EXPECT_NE(dry.out.find("Dry run, nothing changed: 2 created, 0 updated, 0 unchanged, 4 refused"),
            std::string::npos)
      << dry.out;
  EXPECT_NE(Util("stat C.BTR").out.find("Records: 2\n"), std::string::npos) << "dry run wrote";
  Outcome bad = Util("import-csv C.BTR BAD.CSV --map BAD.MAP --journal J3");
  ASSERT_EQ(bad.status, 0) << Err();
  const std::string report = File("IMPORT.RPT");
  EXPECT_NE(report.find("2 created, 0 updated, 0 unchanged, 4 refused\r\n"), std::string::npos)
      << report;
  EXPECT_NE(report.find("line 3: 4 columns; the header has 3\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("line 4: Recall Date \"2026-02-30\" is not a date"), std::string::npos);
  EXPECT_NE(report.find("line 5: the client name is empty\r\n"), std::string::npos);
  EXPECT_NE(report.find("line 6: Client Name is 56 characters long; the field holds 30\r\n"),
            std::string::npos);
  EXPECT_NE(Util("stat C.BTR").out.find("Records: 4\n"), std::string::npos);
  ASSERT_EQ(Util("export-csv C.BTR ALL.CSV --fields 1,2,4,23,25,42,memo").status, 0);
  std::map<std::string, std::map<std::string, std::string>> by_name;
  for (const auto& row : Rows("ALL.CSV")) by_name[row.at("Client Name")] = row;
  ASSERT_EQ(by_name.size(), 4u);
  EXPECT_EQ(by_name["Semi;colon Ltd"].at("Address 1 City"), "New York");
  EXPECT_EQ(by_name["Analytical Engines"].at("Contact 1"), "Ada Byron");
  EXPECT_EQ(by_name["Analytical Engines"].at("Memo"), "met at the fair\nsend brochure");
  EXPECT_EQ(by_name["Good One"].at("Recall Date"), "2027-01-15");
  EXPECT_EQ(by_name.count("No Such Day"), 0u);
}

TEST_F(ExchangeTest, ReimportChangesOnlyMappedFieldsAndLogsThem) {
  ASSERT_EQ(Util("demo C.BTR 30").status, 0);
  ASSERT_EQ(Util("set C.BTR D000004 94=12").status, 0) << Err();
  ASSERT_EQ(Util("export-csv C.BTR BEFORE.CSV").status, 0);
  Write("NEW.CSV",
        "Account,City,Phone\r\nD000004,Springfield,555-0199\r\nD000009,Shelbyville,\r\n");
  Write("NEW.MAP", "Account = 12\nCity = 23\nPhone = 2\n");
  Outcome r = Util("import-csv C.BTR NEW.CSV --map NEW.MAP --journal J");
  ASSERT_EQ(r.status, 0) << Err();
  EXPECT_NE(r.out.find("0 created, 2 updated, 0 unchanged, 0 refused"), std::string::npos) << r.out;
  ASSERT_EQ(Util("export-csv C.BTR AFTER.CSV").status, 0);
  const auto before = Rows("BEFORE.CSV");
  const auto after = Rows("AFTER.CSV");
  ASSERT_EQ(before.size(), after.size());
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
  EXPECT_EQ(after[3].at("Address 1 City"), "Springfield");
  EXPECT_EQ(after[3].at("Phone 1"), "555-0199");
  EXPECT_EQ(after[8].at("Phone 1"), "") << "an empty cell empties the mapped field";
  // The change log names the client and the fields that changed.
  const auto log = ReadTextLines(dir_.Path("C.CHG"));
  ASSERT_TRUE(log.has_value());
  ASSERT_EQ(log->size(), 1u) << "only clients with a change number are logged";
  EXPECT_EQ(log->at(0).substr(0, 7), "D000004");
  EXPECT_EQ(log->at(0).substr(log->at(0).size() - 9),
            "\xB3"
            "IMP\xB3"
            "0223")
      << log->at(0);
  // Importing the same again changes nothing.
  Outcome again = Util("import-csv C.BTR NEW.CSV --map NEW.MAP --journal J2");
  EXPECT_NE(again.out.find("0 created, 0 updated, 2 unchanged, 0 refused"), std::string::npos)
      << again.out;
}

TEST_F(ExchangeTest, UndoOfALargeImportRestoresAllButClientsChangedSince) {
  ASSERT_EQ(Util("demo C.BTR 5000").status, 0);
  ASSERT_EQ(Util("export-csv C.BTR BEFORE.CSV").status, 0);
  // 5,000 updates of the clients there and 5,000 new clients.
  std::string csv = "Account,Company,City\r\n";
  char line[96];
  for (int i = 1; i <= 10000; ++i) {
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
  EXPECT_NE(undo.out.find("4999 clients put back, 4999 added clients removed, 2 left"),
            std::string::npos)
      << undo.out;
  ASSERT_EQ(Util("export-csv C.BTR AFTER.CSV").status, 0);
  const auto before = Rows("BEFORE.CSV");
  const auto after = Rows("AFTER.CSV");
  ASSERT_EQ(after.size(), before.size() + 1);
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
      EXPECT_EQ(row.at("Client Name"), "Client 17");
    } else {
      EXPECT_EQ(row, before[b]) << account;
    }
    ++b;
  }
  // Outside those two the file is back byte for byte.
  std::string expected = File("BEFORE.CSV"), got = File("AFTER.CSV");
  auto drop = [](std::string text, const std::string& account) {
    const size_t at = text.find("," + account + ",");
    const size_t start = text.rfind("\r\n", at) + 2;
    return text.erase(start, text.find("\r\n", at) + 2 - start);
  };
  EXPECT_TRUE(drop(drop(got, "N007777"), "D000017") == drop(expected, "D000017"));
}

TEST_F(ExchangeTest, VcardRoundTripsInBothVersionsAndReadsMailClientCards) {
  ASSERT_EQ(Util("demo C.BTR 300").status, 0);
  // Awkward values: separators, a backslash, box characters, a long memo.
  ASSERT_EQ(Util("set C.BTR D000005 \"1=O'BRIEN, JR;Se\xA0n\" '4=A;B,C\\D' 92=\xC9\xCD\xBB "
                 "65='one, two; three' 66='' 67='a line long enough to be folded somewhere "
                 "inside it'")
                .status,
            0)
      << Err();
  const std::string carried = "1,2,3,4,5,6,7,8,9,10,11,12,21,22,23,24,25,26,27,28,29,30,92,93,memo";
  ASSERT_EQ(Util("export-csv C.BTR BEFORE.CSV --fields " + carried).status, 0);
  for (const std::string version : {"3.0", "4.0"}) {
    SCOPED_TRACE(version);
    ASSERT_EQ(Util("export-vcard C.BTR OUT.VCF --version " + version).status, 0) << Err();
    const std::string vcf = File("OUT.VCF");
    EXPECT_EQ(vcf.substr(0, 26), "BEGIN:VCARD\r\nVERSION:" + version + "\r\n");
    std::istringstream lines(vcf);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_LE(line.size(), 76u) << "folded at 75 octets (and the CR)";
    }
    EXPECT_NE(vcf.find("N:O'BRIEN\\, JR;Se\xC3\xA1n;;;\r\nFN:Se\xC3\xA1n O'BRIEN\\, JR\r\n"),
              std::string::npos);
    EXPECT_NE(vcf.find("X-ORVANTIS-CONTACT1:A\\;B\\,C\\\\D\r\n"), std::string::npos);
    EXPECT_NE(vcf.find("NOTE:one\\, two\\; three\\n\\na line long enough"), std::string::npos);
    EXPECT_NE(vcf.find("ORG:Heritage Tools Inc\r\n"), std::string::npos) << "a company";
    ASSERT_EQ(Util("create V" + version + ".BTR").status, 0);
    Outcome in = Util("import-vcard V" + version + ".BTR OUT.VCF --journal J" + version);
    ASSERT_EQ(in.status, 0) << Err();
    EXPECT_NE(in.out.find("300 created, 0 updated, 0 unchanged, 0 refused"), std::string::npos);
    ASSERT_EQ(Util("export-csv V" + version + ".BTR AFTER.CSV --fields " + carried).status, 0);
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
  ASSERT_EQ(mail.status, 0) << Err();
  EXPECT_NE(mail.out.find("2 created, 0 updated, 0 unchanged, 1 refused"), std::string::npos)
      << mail.out;
  EXPECT_NE(File("IMPORT.RPT").find("line 20: the card has no END:VCARD\r\n"), std::string::npos)
      << File("IMPORT.RPT");
  ASSERT_EQ(Util("export-csv M.BTR M.CSV --fields 1,2,3,4,5,6,26,28,30,93,memo").status, 0);
  const auto rows = Rows("M.CSV");
  ASSERT_EQ(rows.size(), 2u);
  const auto& ada = rows[0].at("Client Name") == "Analytical Engines" ? rows[0] : rows[1];
  const auto& charles = rows[0].at("Client Name") == "Analytical Engines" ? rows[1] : rows[0];
  EXPECT_EQ(ada.at("Contact 1"), "Ada Byron");
  EXPECT_EQ(ada.at("Contact 1 Title"), "Director");
  EXPECT_EQ(ada.at("Phone 1"), "020 7946 0");
  EXPECT_EQ(ada.at("Phone 1 Extension"), "12");
  EXPECT_EQ(ada.at("Phone 2"), "+44 7700 900");
  EXPECT_EQ(ada.at("Address 2 Line 1"), "12 St James's Sq");
  EXPECT_EQ(ada.at("Address 2 City"), "London");
  EXPECT_EQ(ada.at("Address 2 Zip Code"), "SW1Y 4LB");
  EXPECT_EQ(ada.at("Country 2"), "UK");
  EXPECT_EQ(ada.at("Memo"), "met at the fair");
  EXPECT_EQ(charles.at("Client Name"), "Babbage;Charles");
  EXPECT_EQ(charles.at("Phone 1"), "+1-555-0100");
  EXPECT_EQ(charles.at("Phone 1 Extension"), "7");

  // The same cards again with name-and-zip matching update, not add; the
  // dry run says so and changes nothing.
  Outcome dry = Util("import-vcard M.BTR MAIL.VCF --match name-zip --dry-run");
  EXPECT_NE(dry.out.find("0 created, 0 updated, 2 unchanged, 1 refused"), std::string::npos)
      << dry.out;
}

TEST_F(ExchangeTest, TwoStationsImportingAtOnceBothKeepTheirChanges) {
  ASSERT_EQ(Util("demo C.BTR 200").status, 0);
  // Each station updates the same 200 clients (one the city, the other the
  // telephone) and adds 1,500 clients of its own.
  std::string a = "Account,City,Company\r\n", b = "Account,Phone,Company\r\n";
  char line[96];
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
  Write("B-NEW.MAP", "Account = 12\nPhone = 2\nCompany = 1\n");
  const std::string util = "'" + std::string(ORV_BINARY_DIR) + "/apps/orvautil'";
  const std::string both = "cd '" + dir_.path() + "' && (" + util +
                           " import-csv C.BTR A.CSV --map A-NEW.MAP --journal JA --report RA "
                           "--batch 50 >OUTA 2>&1 & " +
                           util +
                           " import-csv C.BTR B.CSV --map B-NEW.MAP --journal JB --report RB "
                           "--batch 50 >OUTB 2>&1 & wait)";
  ASSERT_EQ(std::system(both.c_str()), 0);
  EXPECT_NE(File("OUTA").find("1500 created, 200 updated"), std::string::npos) << File("OUTA");
  EXPECT_NE(File("OUTB").find("1500 created, 200 updated"), std::string::npos) << File("OUTB");
  ASSERT_EQ(Util("export-csv C.BTR ALL.CSV --fields 12,1,2,23").status, 0);
  const auto rows = Rows("ALL.CSV");
  ASSERT_EQ(rows.size(), 3200u);
  for (const auto& row : rows) {
    const std::string& account = row.at("Account Number");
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
  ASSERT_EQ(Util("import-csv C.BTR A.CSV --map A.MAP --match none --journal J1").status, 0);
  Write("B.CSV", "Company,Zip,City\r\nTWIN CO,11111,Four\r\nTwin Co,22222,Five\r\n");
  Outcome r = Util("import-csv C.BTR B.CSV --map A.MAP --match name-zip --journal J2");
  ASSERT_EQ(r.status, 0) << Err();
  EXPECT_NE(r.out.find("0 created, 1 updated, 0 unchanged, 1 refused"), std::string::npos) << r.out;
  EXPECT_NE(File("IMPORT.RPT").find("line 2: several clients have this name and zip code\r\n"),
            std::string::npos)
      << File("IMPORT.RPT");
  ASSERT_EQ(Util("export-csv C.BTR ALL.CSV --fields 1,25,23").status, 0);
  const auto rows = Rows("ALL.CSV");
  ASSERT_EQ(rows.size(), 3u);
  std::multiset<std::string> cities;
  for (const auto& row : rows) cities.insert(row.at("Address 1 City"));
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
  EXPECT_NE(b.out.find("orvautil undo IMPORT-261222100000-2.JNL\n"), std::string::npos) << b.out;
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
  EXPECT_NE(Util("stat C.BTR").out.find("Records: 0\n"), std::string::npos);
}

}  // namespace
}  // namespace orv
