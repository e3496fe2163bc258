// Keystroke macros on the contact manager's real screens: the macro menu,
// a recording of a client being added and its playback.

#include <gtest/gtest.h>

#include <algorithm>

#include "client/clientrecord.h"
#include "store/recordfile.h"
#include "tests/contact_fixture.h"
#include "tests/headless_program.h"
#include "tests/test_support.h"

namespace orv {
namespace {

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class MacroScreenTest : public ContactScreenTest {
 protected:
  std::string MacroFile() {
    auto bytes = ReadFileBytes(dir_.Path("ADD.MAC"));
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
  }
};

// Add a client with three fields: name, phone and its extension.
constexpr const char* kAddClient = "ANEW;CLIENT<Enter><wait 2>312-555-0000<Enter>77<Esc>S";

TEST_F(MacroScreenTest, AClientAddedWhileRecordingIsAddedAgainByPlaying) {
  Run(std::string(
          "<S-Tab><snap macro menu>R<snap name question>ADD.MAC<Enter><snap position question>"
          "<Enter><snap recording>") +
      kAddClient + "<S-Tab>Q");
  EXPECT_EQ(TrimRight(Row(snap("macro menu"), 25)),
            "Macro=  Pos=-1                   <R>ecord  <P>lay  <Q>uit/Esc  <W>ait");
  EXPECT_EQ(Cells(snap("name question"), 25, 32, 33), "Macro Name->" + Repeat("─", 20) + " ");
  EXPECT_EQ(Cells(snap("position question"), 25, 32, 45),
            "Macro Name->ADD.MAC" + Repeat("─", 13) + " Pos->" + Repeat("─", 6) + " ");
  EXPECT_EQ(Trim(Row(snap("recording"), 25)), "") << "the menu is gone once the macro runs";
  const std::string file = MacroFile();
  ASSERT_EQ(file.size() % 6, 0u);
  // A, the name, Enter, the phone, Enter, 77, Esc, S.
  ASSERT_EQ(file.size() / 6, 1u + 10 + 1 + 12 + 1 + 2 + 1 + 1) << file;
  EXPECT_EQ(file.substr(0, 6), "A 0   ");
  EXPECT_EQ(file.substr(11 * 6, 6), "\r 0   ");
  EXPECT_EQ(file.substr(12 * 6, 6), "3 2   ") << "the pause before the phone";
  const auto first = StoredNames();
  ASSERT_EQ(first.size(), 4u);
  const std::string original = records_["NEW;CLIENT"];
  ASSERT_FALSE(original.empty());
  EXPECT_EQ(TrimRight(GetField(original, field::kPhone1)), "312-555-0000");

  // Playing it adds the same client again, once the person has answered
  // the question the add asks of a client the file holds already; the end
  // of the macro opens the help-line editor of the main menu (Esc leaves
  // it), and the keyboard works again.
  Run("<S-Tab>PADD.MAC<Enter><Enter><snap macro ended>x<snap asked>Y<Esc><snap menu>");
  EXPECT_NE(Row(snap("asked"), 25).find("Add it anyway (Y/N)? "), std::string::npos)
      << snap("asked");
  EXPECT_NE(Row(snap("menu"), 25).find("Add a new client"), std::string::npos)
      << "back on the main menu with its help line: " << snap("menu");
  EXPECT_NE(Row(snap("macro ended"), 25).find("End of Macro. Press a Key"), std::string::npos)
      << snap("macro ended");
  records_.clear();
  std::vector<std::string> stored;
  {
    RecordManager rm;
    RecordFile file(rm);
    ASSERT_EQ(file.Open(dir_.Path("CLIENTS.BTR")).code(), rm::kOk);
    for (RecordStatus st = file.First(0); st.ok(); st = file.Next(0)) {
      if (TrimRight(GetField(file.record(), field::kName)) == "NEW;CLIENT") {
        stored.push_back(file.record());
      }
    }
  }
  ASSERT_EQ(stored.size(), 2u);
  for (int f = 1; f <= kFieldCount; ++f) {
    if (f == field::kAccountNumber || f == field::kAccountKey) continue;
    EXPECT_EQ(GetField(stored[0], f), GetField(stored[1], f)) << "field " << f;
  }
  EXPECT_EQ(TrimRight(GetField(stored[1], field::kAccountNumber)), "1002");
}

TEST_F(MacroScreenTest, QEscAndOtherKeysAtTheMenuSwitchMacrosOff) {
  for (const char* off : {"Q", "<Esc>", "X", "<F1>"}) {
    RemoveFile(dir_.Path("ADD.MAC"));
    Run(std::string("<S-Tab>RADD.MAC<Enter><Enter>AB<S-Tab>") + off + "<snap macros off>A<Esc>");
    EXPECT_EQ(MacroFile(), "A 0   B 0   ") << off;
    EXPECT_EQ(Trim(Row(snap("macros off"), 25)).find("Macro="), std::string::npos) << off;
  }
}

TEST_F(MacroScreenTest, EscAtTheNameAndAFolderAsNameRecordNothing) {
  Run("<S-Tab>RADD.MAC<Esc>AB<Esc>");
  EXPECT_FALSE(FileExists(dir_.Path("ADD.MAC")));
  fs::create_directory(dir_.Path("FOLDER"));
  Run("<S-Tab>RFOLDER<Enter><Enter><snap refused>x");
  EXPECT_NE(
      Row(snap("refused"), 25).find("Can't open macro FOLDER: Is a directory -- Press <anykey>"),
      std::string::npos)
      << snap("refused");
}

// A macro recorded under the name of one of the system's files would
// destroy it for every station; a name with a folder in it would write
// outside the data folder. Both are refused on the message line, nothing
// is written, the macro's name stays as it was, and the program goes on.
TEST_F(MacroScreenTest, NamesOfTheSystemsFilesAndPathsAreRefused) {
  fs::create_directory(dir_.Path("SUB"));
  ASSERT_TRUE(FileExists(dir_.Path("CLIENTS.BTR")));
  const struct {
    const char* name;
    const char* message;
    const char* file;  // what must stay as it was (or not come to be)
  } cases[] = {
      {"CLIENTS.BTR", "CLIENTS.BTR is a System File", "CLIENTS.BTR"},
      {"CLIENTS.BTR-wal", "CLIENTS.BTR-wal is a System File", "CLIENTS.BTR-wal"},
      {"DS.LOG", "DS.LOG is a System File", "DS.LOG"},
      {"CLIENTS.CHG", "CLIENTS.CHG is a System File", "CLIENTS.CHG"},
      {"TRANS.LOG", "TRANS.LOG is a System File", "TRANS.LOG"},
      {"ORVAFILE.DAT", "ORVAFILE.DAT is a System File", "ORVAFILE.DAT"},
      {"orvafile.dat", "orvafile.dat is a System File", "orvafile.dat"},
      {"ORVACNTR.DAT", "ORVACNTR.DAT is a System File", "ORVACNTR.DAT"},
      {"../x", "../x is not a plain File Name", "../x"},
      {"/tmp/orv-abs.mac", "/tmp/orv-abs.mac is not a plain File Name", "/tmp/orv-abs.mac"},
      {"SUB/X.MAC", "SUB/X.MAC is not a plain File Name", "SUB/X.MAC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.file[0] == '/' ? c.file : dir_.Path(c.file);
    const auto before = ReadFileBytes(path);
    for (const char* mode : {"R", "W"}) {
      Run(std::string("<S-Tab>") + mode + c.name +
          "<Enter><Enter><snap refused>x<snap acknowledged>AB<Esc><S-Tab><snap macro menu>Q");
      EXPECT_EQ(Row(snap("refused"), 25)
                    .rfind(std::string(c.message) + " -- Press <anykey> to continue", 0),
                0u)
          << Row(snap("refused"), 25);
      EXPECT_EQ(Trim(Row(snap("acknowledged"), 25)).find("System File"), std::string::npos)
          << "acknowledged";
      EXPECT_EQ(TrimRight(Row(snap("macro menu"), 25)).rfind("Macro=  Pos=", 0), 0u)
          << "the name is not taken: " << Row(snap("macro menu"), 25);
      EXPECT_EQ(ReadFileBytes(path), before);
    }
  }
  EXPECT_EQ(StoredNames().size(), 3u) << "the client file is whole";
  // A plain name of the data folder records as ever.
  Run("<S-Tab>RADD.MAC<Enter><Enter>AB<Esc><S-Tab>Q");
  EXPECT_EQ(MacroFile(), "A 0   B 0   \x1b 0   ");
}

// A reason too long for the line beside the key prompt is shortened at a
// word, and the prompt stays whole.
TEST_F(MacroScreenTest, ALongFailureIsShortenedAtAWordAndKeepsItsKeyPrompt) {
  fs::create_directory(dir_.Path("QUARTERLY_REPORT_MAC"));
  Run("<S-Tab>RQUARTERLY_REPORT_MAC<Enter><Enter><snap refused>x");
  EXPECT_EQ(TrimRight(Row(snap("refused"), 25)),
            "Can't open macro QUARTERLY_REPORT_MAC: Is a... -- Press <anykey> to continue")
      << snap("refused");
}

TEST_F(MacroScreenTest, TodaysDateKeyIsRecordedOnceAndTypesTheDateWhenPlayed) {
  // Ctrl-Y in the name field: the date goes in through the key reader,
  // one key at a time, and only the Ctrl-Y is recorded.
  Run("<S-Tab>RADD.MAC<Enter><Enter>ADATE;CLIENT<C-Y><Esc>S<S-Tab>Q");
  const std::string file = MacroFile();
  EXPECT_NE(file.find("\x19 0   "), std::string::npos);
  EXPECT_EQ(file.find("1 0   2 0   /"), std::string::npos) << "the date itself is not recorded";
  StoredNames();
  EXPECT_EQ(TrimRight(GetField(records_["DATE;CLIENT12/22/26"], field::kName)),
            "DATE;CLIENT12/22/26");
}

// The built program under a locale that writes a decimal comma: the
// pause before the phone is recorded as "2" (no "2,"), and playing the
// macro adds the client a second time (Y to the question of a client the
// file holds already).
TEST_F(MacroScreenTest, TheProgramRecordsAndPlaysTheSameUnderADecimalCommaLocale) {
  DecimalCommaLocale comma;
  if (!comma.Available()) GTEST_SKIP() << comma.WhyNot();
  const ProgramRun recorded = RunBuiltProgram(
      "orvantis", dir_.path(),
      std::string("<S-Tab>RADD.MAC<Enter><Enter>") + kAddClient + "<S-Tab>Q", comma.Environment());
  ASSERT_EQ(recorded.status, 0) << Lines("ERR").size();
  const std::string file = MacroFile();
  ASSERT_EQ(file.size(), 29u * 6) << file;
  EXPECT_EQ(file.substr(12 * 6, 6), "3 2   ") << "the pause before the phone";
  EXPECT_EQ(file.find(','), std::string::npos) << file;

  const ProgramRun played = RunBuiltProgram(
      "orvantis", dir_.path(), "<S-Tab>PADD.MAC<Enter><Enter>xY<Esc>", comma.Environment());
  ASSERT_EQ(played.status, 0);
  ASSERT_FALSE(played.snaps.empty());
  const auto names = StoredNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), "NEW;CLIENT"), 2) << played.shots.Final();
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// A macro that ends while a client field is edited: the end's character
// 205 is no text and leaves the field as the macro typed it.
TEST_F(MacroScreenTest, AMacroEndingInAFieldTypesNothingMore) {
  const std::string macro = "A 0   Z 0   O 0   E 0   ";
  ASSERT_TRUE(
      WriteFileBytes(dir_.Path("ADD.MAC"),
                     std::span(reinterpret_cast<const uint8_t*>(macro.data()), macro.size())));
  Run("<S-Tab>PADD.MAC<Enter><Enter>x<Esc>S");
  StoredNames();
  EXPECT_TRUE(records_.contains("ZOE")) << "stored: " << records_.size();
}

}  // namespace
}  // namespace orv
