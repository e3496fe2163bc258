// The duplicate finder in an import (dry run, report, --match duplicates)
// and orvautil merge, run as the programs are.

#include <gtest/gtest.h>

#include "tests/orvautil_fixture.h"

namespace orv {
namespace {

// Drives orvautil as separate processes on a small client file and judges them by exit status,
// printed text and the files they leave. The rows of WriteRows and a re-read ASCII export give the
// finder known matches, and the merge test joins two clients and parts them again. FieldOf and
// Clients read the file back through orvautil itself. The steps inside a test build on one
// another, so their order matters.
class DuplicatesRunTest : public OrvautilRunTest {
 protected:
  // A fatal failure here makes gtest skip the test body, so the client counts in the tests can
  // rely on starting from five.
  void SetUp() override { ASSERT_EQ(Util("demo C.BTR 5").status, 0); }
  // Field `n` of client `account` as orvautil get shows it.
  std::string FieldOf(const std::string& account, int n) {
    const Outcome r = Util("get C.BTR " + account);
    std::istringstream lines(r.out);
    std::string line;
    // The tab is part of the prefix: field 4 looks for "4" and a tab, and so passes over the line
    // of field 42.
    const std::string head = std::to_string(n) + "\t";
    while (std::getline(lines, line)) {
      if (line.starts_with(head)) return line.substr(head.size());
    }
    // An empty field gives "", so "?" tells a client or field that was not printed from one that
    // is blank.
    return "?";
  }
  int Clients() {
    const Outcome r = Util("walk C.BTR A");
    // walk prints one line per client, so the number of newlines is the number of clients.
    return static_cast<int>(std::count(r.out.begin(), r.out.end(), '\n'));
  }
  // A row that is client D000003 written another way (the phone with
  // dots, the street abbreviated), and one new client.
  void WriteRows() {
    std::string phone = FieldOf("D000003", 2);
    std::replace(phone.begin(), phone.end(), '-', '.');
    // The values go in without quotes, so a comma inside the demo name, phone or zip would shift
    // the columns.
    Write("IN.CSV", "Company,Phone,Zip,Contact\r\n" + FieldOf("D000003", 1) + "," + phone + "," +
                        FieldOf("D000003", 25) + ",Ann Other\r\nBrand New Co,555-0000,11111,X\r\n");
    Write("IN.MAP", "Company = 1\nPhone = 2\nZip = 25\nContact = 4\n");
  }
};

TEST_F(DuplicatesRunTest, AnImportNamesTheClientsItsRowsMayBeInTheDryRunAndTheReport) {
  WriteRows();
  const Outcome dry = Util("import-csv C.BTR IN.CSV --map IN.MAP --dry-run --report DRY.RPT");
  EXPECT_EQ(dry.status, 0) << Err();
  EXPECT_NE(dry.out.find("create line 2: "), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find("  possible duplicate of D000003 (score 80: same phone +"),
            std::string::npos)
      << dry.out;
  EXPECT_NE(dry.out.find("1 possible duplicates are listed in DRY.RPT"), std::string::npos);
  EXPECT_NE(File("DRY.RPT").find("Possible duplicates found by the duplicate finder:\r\nline 2: "
                                 "possible duplicate of D000003"),
            std::string::npos)
      << File("DRY.RPT");
  EXPECT_EQ(Clients(), 5);

  const Outcome real = Util("import-csv C.BTR IN.CSV --map IN.MAP --report REAL.RPT");
  EXPECT_EQ(real.status, 0) << Err();
  EXPECT_NE(File("REAL.RPT").find("line 2: possible duplicate of D000003"), std::string::npos)
      << File("REAL.RPT");
  // Both rows are added, 5 + 2 = 7: without --match duplicates a possible duplicate is reported
  // and still becomes a client.
  EXPECT_EQ(Clients(), 7);
}

TEST_F(DuplicatesRunTest, MatchDuplicatesUpdatesTheClientTheFinderMatches) {
  WriteRows();
  const Outcome r = Util("import-csv C.BTR IN.CSV --map IN.MAP --match duplicates --report M.RPT");
  EXPECT_EQ(r.status, 0) << Err();
  EXPECT_EQ(Clients(), 6);  // only the new client is added
  EXPECT_EQ(FieldOf("D000003", 4), "Ann Other");
  EXPECT_NE(File("M.RPT").find("line 2: matched by the duplicate finder with D000003"),
            std::string::npos)
      << File("M.RPT");
  // An unknown word after --match is a usage error, even in a dry run.
  EXPECT_EQ(Util("import-csv C.BTR IN.CSV --map IN.MAP --match twins --dry-run").status, 2);
}

// The ASCII load with --duplicates lists the clients it added that the
// finder matches with clients the file had, beside the account keys of
// DUPES.ASC; without it, only DUPES.ASC.
TEST_F(DuplicatesRunTest, AnAsciiLoadListsTheClientsItAddedThatTheFileHad) {
  ASSERT_EQ(Util("export C.BTR C.ASC").status, 0);
  const Outcome plain = Util("import C.BTR C.ASC");
  EXPECT_EQ(plain.status, 0) << Err();
  EXPECT_EQ(plain.out.find("may be clients the file had"), std::string::npos) << plain.out;
  // The plain load has already added clients. demo makes the file again with five, so the second
  // load ends at 5 + 5 = 10.
  ASSERT_EQ(Util("demo C.BTR 5").status, 0);
  const Outcome r = Util("import C.BTR C.ASC --duplicates");
  EXPECT_EQ(r.status, 0) << Err();
  EXPECT_NE(r.out.find("5 clients added may be clients the file had (orvautil duplicates):\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(" may be D000001 (score 100: same phone +"), std::string::npos) << r.out;
  EXPECT_EQ(Clients(), 10);
}

TEST_F(DuplicatesRunTest, MergeNeedsYesIsNeverProposedAgainAndIsUndone) {
  const std::string keep = File("C.BTR");
  const Outcome shown = Util("merge C.BTR D000001 D000002");
  EXPECT_EQ(shown.status, 3);
  EXPECT_NE(shown.out.find("not merged: add --yes to merge D000002 into D000001"),
            std::string::npos)
      << shown.out;
  EXPECT_EQ(Clients(), 5);
  // Both names are taken before the merge, since D000002 can no longer be read after it.
  const std::string name2 = FieldOf("D000002", 1), name1 = FieldOf("D000001", 1);

  const Outcome merged = Util("merge C.BTR D000001 D000002 --yes");
  EXPECT_EQ(merged.status, 0) << Err();
  EXPECT_EQ(Clients(), 4);
  EXPECT_EQ(Util("get C.BTR D000002").status, 1);
  EXPECT_NE(Util("history C.BTR D000001").out.find("UTL merge: changed"), std::string::npos);
  const Outcome undone = Util("merge C.BTR D000001 --undo");
  EXPECT_EQ(undone.status, 0) << Err();
  EXPECT_EQ(Clients(), 5);
  EXPECT_EQ(FieldOf("D000002", 1), name2);
  EXPECT_EQ(FieldOf("D000001", 1), name1);
  // Merged again and undone from the change history this time.
  ASSERT_EQ(Util("merge C.BTR D000001 D000002 --yes").status, 0) << Err();
  const Outcome history = Util("history C.BTR D000001");
  // history prints the newest change first and starts its line with the change number, so the text
  // up to the first space is what --undo takes.
  const std::string newest = history.out.substr(0, history.out.find(' '));
  EXPECT_NE(history.out.find(" UTL merge: changed"), std::string::npos) << history.out;
  EXPECT_EQ(Util("history C.BTR D000001 --undo " + newest).status, 0) << Err();
  EXPECT_EQ(FieldOf("D000002", 1), name2);
  // The merge was put back through history, and merge --undo has to notice that and refuse with
  // status 3.
  const Outcome twice = Util("merge C.BTR D000001 --undo");
  EXPECT_EQ(twice.status, 3);
  EXPECT_NE(Err().find("the last merge into client D000001 is undone"), std::string::npos) << Err();
}

}  // namespace
}  // namespace orv
