// The client information form on the headless front end: main menu 4 S,
// the client chosen by key under "Selected Client Report", the ready
// question, and the job in the spool folder compared byte for byte with
// the reviewed forms under tests/golden.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>

#include "client/config.h"
#include "contact/clientform.h"
#include "formats/errors.h"
#include "print/printer.h"
#include "store/recordfile.h"
#include "tests/contact_fixture.h"

namespace orv {
namespace {

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Golden(const std::string& name) {
  return FileBytes(std::string(ORV_SOURCE_DIR) + "/tests/golden/" + name);
}

// Column 4, S; the key menu's C (client name); `name` searched; Enter at
// the ready question.
std::string PrintFormOf(const std::string& name) {
  return "<Right>S<snap key menu>C" + name + "<Enter><snap ready question><Enter><snap printed>";
}

class ClientFormTest : public ContactScreenTest {
 protected:
  void AddClient(const std::vector<std::pair<int, std::string>>& fields) {
    RecordManager rm;
    RecordFile file(rm);
    ASSERT_EQ(file.Open(dir_.Path("CLIENTS.BTR")).code(), rm::kOk);
    std::string rec = BlankClientRecord();
    for (const auto& [n, value] : fields) SetField(rec, n, value);
    ASSERT_EQ(file.Insert(rec).code(), rm::kOk);
  }

  // A client with every group of the form filled.
  void AddFullClient() {
    std::vector<std::pair<int, std::string>> f = {
        {1, "MORGAN;LINDA"},
        {2, "312-555-0147"},
        {3, "22"},
        {4, "Linda Morgan"},
        {5, "Owner"},
        {6, "312-555-0148"},
        {8, "Tom Reyes"},
        {9, "Buyer"},
        {10, "312-555-0199"},
        {12, "M1001"},
        {95, "M1001"},
        {13, "A"},
        {14, "HARDWARE RETAIL"},
        {15, "NE"},
        {16, "Y"},
        {17, "JB"},
        {18, "1200"},
        {19, "Chicago North"},
        {20, "Trade show"},
        {21, "455 Lake Street"},
        {22, "Unit 3"},
        {23, "Chicago"},
        {24, "IL"},
        {25, "606011234"},
        {26, "PO Box 88"},
        {28, "Evanston"},
        {29, "IL"},
        {30, "60201"},
        {92, "USA"},
        {31, "2"},
        {32, "spring catalog"},
        {33, "5"},
        {34, "price list"},
        {37, "VIP"},
        {38, "NET"},
        {42, "27/01/15"},
        {43, "09:30"},
        {44, "A"},
        {45, "3"},
        {46, "Linda"},
        {47, "Sam Fields;Sales Manager"},
        {50, "1"},
        {55, "12/20/26 10:15 DS 2 Y 1 sent the fall catalog"},
        {56, "12/02/26 14:40 DS 1 P 2 call back after inventory"},
        {65, "Prefers calls before noon"},
        {69, "Pays within 10 days"},
        {81, "LINDA MORGAN"},
        {82, "455 Lake Street"},
        {83, "Unit 3"},
        {84, "Chicago, IL 60601-1234"},
        {86, "Opened a second store in Evanston in 2026; wants the contractor prices"},
        {94, "0007"},
    };
    AddClient(f);
  }

  std::vector<std::string> Jobs() {
    std::vector<std::string> jobs;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir_.Path("PRINT"), ec)) {
      jobs.push_back(e.path().string());
    }
    std::sort(jobs.begin(), jobs.end());
    return jobs;
  }

  // The one finished job; fails the test when there is not exactly one.
  std::string OnlyJob() {
    const auto jobs = Jobs();
    EXPECT_EQ(jobs.size(), 1u);
    return jobs.size() == 1 ? FileBytes(jobs[0]) : "";
  }
};

TEST_F(ClientFormTest, PrintsTheChosenClientOnTheShippedForm) {
  AddFullClient();
  Run(PrintFormOf("MORGAN"));
  EXPECT_NE(Row(snap("key menu"), 3).find("Selected Client Report"), std::string::npos)
      << snap("key menu");
  EXPECT_NE(Row(snap("ready question"), 10).find("MORGAN;LINDA"), std::string::npos)
      << "the chosen client is shown: " << snap("ready question");
  EXPECT_EQ(Row(snap("ready question"), 25).find("Press <enter> to begin  <Esc> to abort "), 0u)
      << Row(snap("ready question"), 25);
  EXPECT_EQ(OnlyJob(), Golden("clientform_full.prn"));
  EXPECT_EQ(Row(snap("printed"), 25).find("Printing"), std::string::npos)
      << "back at the menu: " << Row(snap("printed"), 25);
}

TEST_F(ClientFormTest, LongValuesAndLinesNeverLengthenALine) {
  // Fields placed near the edge and over a form line longer than 79,
  // custom labels longer than their 9-character slots.
  ASSERT_TRUE(WriteTextLines(
      dir_.Path("ORVANTIS.R5"),
      {"LONG: " + std::string(90, '*'), "01070186", "EDGE", "01750179", "CUSTOM 1 :__  CUSTOM 3",
       "15111725", "CUSTOM 2", "", "ODD LAST LINE WITHOUT POSITIONS"}));
  SetControlLines({{kControlCustomFieldLabel, "Sales Region"},
                   {kControlCustomFieldLabel + 1, "hint"},
                   {kControlCustomFieldLabel + 2, "Representative"},
                   {kControlCustomFieldLabel + 4, "Territory of the rep"},
                   {kControlCustomFieldLabel + 6, "Yearly Units"}});
  AddClient({{1, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
             {12, "L1"},
             {95, "L1"},
             {15, "XX"},
             {17, "YYYYY"},
             {86, std::string(71, 'Q')}});
  Run(PrintFormOf("WWW"));
  const std::string job = OnlyJob();
  EXPECT_EQ(job, Golden("clientform_long.prn"));
  // Every form line is 79 characters, whatever it was given.
  size_t start = job.find("\r\n\r\n") + 4;
  for (size_t end; (end = job.find("\r\n", start)) != std::string::npos; start = end + 2) {
    EXPECT_EQ(end - start, 79u) << job.substr(start, end - start);
  }
}

TEST_F(ClientFormTest, EscapeAtEitherQuestionPrintsNothing) {
  const struct {
    const char* what;
    const char* keys;
  } kCases[] = {
      {"Esc in the key menu", "<Right>S<Esc><snap after Esc>"},
      {"Esc at the ready question", "<Right>SCADAMS<Enter><Esc><snap after Esc>"},
  };
  for (const auto& c : kCases) {
    Run(c.keys);
    EXPECT_TRUE(shots_.Has("after Esc")) << c.what << ": the program goes on";
    EXPECT_TRUE(Jobs().empty()) << c.what;
  }
}

TEST_F(ClientFormTest, AMissingTemplateIsAnErrorBeforeAnythingIsPrinted) {
  fs::remove(dir_.Path("ORVANTIS.R5"));
  Run("<Right>SCADAMS<Enter><snap error>");
  EXPECT_EQ(Row(snap("error"), 25).find("General Error ( 1790  53 "), 0u) << Row(snap("error"), 25);
  EXPECT_TRUE(Jobs().empty());
}

TEST_F(ClientFormTest, APrinterThatCannotPrintIsReportedAndTIsPrintAnyway) {
  // A file where the spool folder should be: the printer is not ready; T
  // prints anyway and the job fails.
  ASSERT_TRUE(WriteTextLines(dir_.Path("PRINT"), {"not a folder"}));
  Run("<Right>SCADAMS<Enter><snap printer problem>T<snap ready question><Enter><snap printer "
      "fault> <snap menu>");
  EXPECT_EQ(Row(snap("printer problem"), 25).find("Printer Problem!! ["), 0u)
      << Row(snap("printer problem"), 25);
  EXPECT_EQ(Row(snap("ready question"), 25).find("Press <enter> to begin  <Esc> to abort "), 0u)
      << Row(snap("ready question"), 25);
  EXPECT_EQ(Row(snap("printer fault"), 25).find("Printer Fault--("), 0u)
      << Row(snap("printer fault"), 25);
  EXPECT_NE(Row(snap("printer fault"), 25).find(" 179"), std::string::npos)
      << Row(snap("printer fault"), 25);
  EXPECT_EQ(Row(snap("menu"), 25).find("Printer Fault"), std::string::npos) << "back to the menu";
  EXPECT_EQ(FileBytes(dir_.Path("PRINT")), "not a folder\r\n");
}

TEST_F(ClientFormTest, ACommandDestinationThatFailsIsAPrinterFaultOfTheForm) {
  // The command takes the whole form and then fails: the printer fault
  // names the form's end, the main menu returns, nothing goes to the
  // spool folder.
  devices_.Set("LPT1", "command:cat > taken.prn; exit 3");
  Run("<Right>SCADAMS<Enter><Enter><snap printer fault> <snap menu>");
  EXPECT_EQ(Row(snap("printer fault"), 25).find("Printer Fault--("), 0u)
      << Row(snap("printer fault"), 25);
  EXPECT_NE(Row(snap("printer fault"), 25).find(" 1793 )--"), std::string::npos)
      << Row(snap("printer fault"), 25);
  EXPECT_EQ(Row(snap("menu"), 25).find("Printer Fault"), std::string::npos) << "back to the menu";
  EXPECT_EQ(FileBytes(dir_.Path("taken.prn")).substr(0, 2), "\x1B@") << "the job was sent";
  EXPECT_TRUE(Jobs().empty());
}

}  // namespace
}  // namespace orv
