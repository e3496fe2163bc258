// Screen tests of the client file functions of the system menu: creating a
// client file, the ASCII export and the ASCII load, with the statuses of
// the system menu's record-manager routine.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

#include "client/clienthistory.h"
#include "formats/errors.h"
#include "formats/text.h"
#include "store/recordfile.h"
#include "sysmenu/clientcalls.h"
#include "sysmenu/createtransfer.h"
#include "sysmenu/frame.h"
#include "tests/sysmenu_fixture.h"

namespace orv {
namespace {

// A record manager that can fail the n-th Insert with a status and lets a
// test look on before each call.
class WatchedRecordManager : public RecordManager {
 public:
  // The hook runs first, then the insert count, then the real call. An insert chosen to fail
  // returns here and never reaches the base class, so nothing of it is stored.
  int Call(int op, PositionBlock& block, std::string& data, uint16_t& length, std::string& key,
           int key_number) override {
    if (before) before(op);
    // The count goes up only for inserts, because && stops at the first false test. With
    // FailingInsert(3, status) inserts 1 and 2 pass, the third returns the status, and a fourth
    // would pass again.
    if (op == rm::kInsert && ++inserts_ == failing_insert) return failing_status;
    return RecordManager::Call(op, block, data, length, key, key_number);
  }

  // May stay empty; Call tests it before use.
  std::function<void(int op)> before;
  // Counted from 1. The default 0 never matches, since the count is at least 1 when the two are
  // compared.
  int failing_insert = 0;
  int failing_status = rm::kOk;

 private:
  // Belongs to this one object, so a run that gets a new manager starts counting from zero.
  int inserts_ = 0;
};

// Returns the base type so that a prepare function can put the result straight into the context's
// rm. A new manager is made per call because the insert count is not reset.
std::unique_ptr<RecordManager> FailingInsert(int n, int status) {
  auto m = std::make_unique<WatchedRecordManager>();
  m->failing_insert = n;
  m->failing_status = status;
  return m;
}

// Runs the client file functions with scripted keys and records how the run ended. Transfer sets
// ending_, and error_ on a run error; the other helpers change or read the files in the test
// folder, so a test can check both the screens and what is on disk.
class CreateTransferScreenTest : public SystemMenuScreenTest {
 protected:
  // How a run of the function ended.
  enum class Ending { kReturned, kBackToMenu, kProgramEnd, kRunError };

  // Runs the client file functions with `keys`, the main menu screen
  // behind them; `prepare` may change the run's context first.
  std::vector<std::string> Transfer(const std::string& keys,
                                    const std::function<void(SystemMenuContext&)>& prepare = {}) {
    // A test often calls Transfer several times on one fixture, so the ending of the run before
    // must not remain. error_ is not reset and means something only when ending_ is kRunError.
    ending_ = Ending::kReturned;
    return RunMenu(keys, [&](SystemMenuContext& c) {
      // Comes before the menu screen and the function itself, so a record manager swapped in here,
      // or removed, is the one the whole function sees.
      if (prepare) prepare(c);
      ShowMenuScreen(c);
      try {
        CreateAndTransfer(c);
        // Reached only when the function returns normally; each of the exceptions below skips the
        // wait. The key script then needs one more key for ReadKey.
        if (then_menu_waits_) {
          // As the main menu does: the line cleared, a key awaited.
          c.line.ClearMessageLine();
          c.keys.ReadKey();
        }
      } catch (const BackToMenu&) {
        ending_ = Ending::kBackToMenu;
      } catch (const ProgramEnd&) {
        ending_ = Ending::kProgramEnd;
      } catch (const RunError& e) {
        ending_ = Ending::kRunError;
        error_ = e;
      }
    });
  }

  // Makes the client file of control line 5 `name`.
  void UseClientFile(const std::string& name) {
    auto lines = Lines("ORVACNTR.DAT");
    ASSERT_GE(lines.size(), 5u);
    lines[4] = name;
    ASSERT_TRUE(WriteTextLines(dir_.Path("ORVACNTR.DAT"), lines));
  }

  // The records of a client file in physical order; nullopt when it cannot
  // be opened.
  std::optional<std::vector<std::string>> Records(const std::string& name) {
    RecordManager rm;
    // Declared after the manager it refers to, so it is destroyed before it. Having a manager of
    // its own, the helper reads what is stored on disk and not the state of the run under test.
    RecordFile file(rm);
    if (!file.Open(dir_.Path(name), OpenMode::kReadOnly).ok()) return std::nullopt;
    // An empty vector means that the file opened and holds no records, which the tests tell apart
    // from nullopt. Stepping ends at the first status that is not ok.
    std::vector<std::string> out;
    while (file.StepDirect().ok()) out.push_back(file.record().substr(0, kClientRecordLength));
    return out;
  }
  std::vector<std::string> Keys(const std::vector<std::string>& records) {
    std::vector<std::string> keys;
    for (const auto& r : records) keys.push_back(TrimRight(GetField(r, field::kAccountKey)));
    return keys;
  }

  // Starts from a blank record and sets four fields. The recall date goes in exactly as given, in
  // whatever form, so that a test can hand the load a date it has to convert or reject.
  static std::string Client(const std::string& name, const std::string& number,
                            const std::string& key, const std::string& recall = "") {
    std::string r = BlankClientRecord();
    SetField(r, field::kName, name);
    SetField(r, field::kAccountNumber, number);
    SetField(r, field::kAccountKey, key);
    SetField(r, field::kRecallDate, recall);
    return r;
  }

  // Looks through all the screens given, not just the last one, so it also finds a message that a
  // later one has overwritten.
  static bool Shows(const std::vector<std::string>& snaps, const std::string& text) {
    return std::any_of(snaps.begin(), snaps.end(),
                       [&](const std::string& s) { return s.find(text) != std::string::npos; });
  }

  Ending ending_ = Ending::kReturned;
  RunError error_{0, 0};
  // Once set, it holds for every later Transfer of the same test.
  bool then_menu_waits_ = false;
};

// Answers up to the file name: C for create, Y to the first question, the name and Enter. The last
// question, "Correct (Y/N)?", is still open, which is why the tests append "Y".
constexpr char kNewFile[] = "CYNEWFILE<Enter>";

// --- The choice ----------------------------------------------------------

TEST_F(CreateTransferScreenTest, ChoiceShowsTheThreeFunctionsAndOtherKeysLeave) {
  // Esc, a letter that is none of the three choices, and Enter must all leave in the same way.
  for (const char* key : {"<Esc>", "X", "<Enter>"}) {
    Transfer(std::string("<snap choice>") + key);
    const std::string& choice = snap("choice");
    EXPECT_EQ(TrimRight(Row(choice, 25)),
              "[C]reate Orvantis file  [A]SCII File  [L]oad ASCII file");
    EXPECT_NE(Row(choice, 14).find("C   Create a new, empty client file"), std::string::npos);
    EXPECT_NE(Row(choice, 17).find("A   ASCII file of every client in"), std::string::npos);
    EXPECT_NE(Row(choice, 20).find("L   Load an ASCII file into the"), std::string::npos);
    EXPECT_EQ(FrameFaults(choice), std::vector<std::string>{});
    EXPECT_EQ(ending_, Ending::kReturned) << key;
    // Nothing was asked after the choice: the pop-up is gone, the line clear.
    EXPECT_EQ(Row(final_screen(), 14).find("Create a new"), std::string::npos);
    EXPECT_EQ(TrimRight(Row(final_screen(), 25)), "");
  }
}

// --- Create --------------------------------------------------------------

TEST_F(CreateTransferScreenTest, CreateAsksEveryQuestionAndMakesAnEmptyClientFile) {
  const auto screens = Transfer(
      "C<snap create question>Y<snap file name>NEWFILE<snap file name typed><Enter><snap path>Y");
  EXPECT_EQ(TrimRight(Row(snap("create question"), 25)),
            "Create a new Orvantis Client Data file (Y/N)");
  EXPECT_EQ(TrimRight(Row(snap("file name"), 25)), "Assign a file name (1-8 characters): ________");
  // The field is eight places wide, so the seven letters of NEWFILE leave one fill mark.
  EXPECT_EQ(TrimRight(Row(snap("file name typed"), 25)),
            "Assign a file name (1-8 characters): NEWFILE_");
  EXPECT_EQ(TrimRight(Row(snap("path"), 24)), "Path & Filename: NEWFILE.BTR");
  EXPECT_TRUE(Shows(screens, "Ready to create the file. Correct (Y/N)? "));
  EXPECT_FALSE(Shows(screens, "Overwrite"));
  EXPECT_EQ(TrimRight(Row(final_screen(), 25)), "Now creating: NEWFILE.BTR");
  const auto records = Records("NEWFILE.BTR");
  ASSERT_TRUE(records);
  EXPECT_TRUE(records->empty());
  // The file has the client file's definition.
  RecordManager rm;
  RecordFile file(rm);
  ASSERT_EQ(file.Open(dir_.Path("NEWFILE.BTR")).code(), rm::kOk);
  // An ASSERT, because the next check dereferences the pointer.
  ASSERT_NE(file.Definition(), nullptr);
  // Comparing the create buffers compares the two definitions as a whole, without naming each key
  // and length here.
  EXPECT_EQ(file.Definition()->ToCreateBuffer(), ClientFileSpec().ToCreateBuffer());
}

TEST_F(CreateTransferScreenTest, CreateStopsAtEveryRefusal) {
  const struct {
    const char* keys;
    const char* file;
  } kCases[] = {
      {"CN", "NEWFILE.BTR"},                     // the first question, N
      {"C<Esc>NEWFILE<Enter>Y", "NEWFILE.BTR"},  // the first question, Esc
      {"CY<Esc>", "NEWFILE.BTR"},                // no name
      {"CY<Enter>Y", ".BTR"},                    // an empty name
      {"CYNEWFILE<Enter>N", "NEWFILE.BTR"},      // "Ready ... Correct" answered N
      {"CYNEWFILE<Enter><Esc>", "NEWFILE.BTR"},
      {"CYNEWFILE<Enter><Enter>", "NEWFILE.BTR"},
  };
  // Each script stops at a different question. Neither the file nor a NAME.BTR.NEW beside it may
  // be left behind, whichever answer ended the dialogue.
  for (const auto& c : kCases) {
    Transfer(c.keys);
    EXPECT_FALSE(fs::exists(dir_.Path(c.file))) << c.keys;
    EXPECT_FALSE(fs::exists(dir_.Path(std::string(c.file) + ".NEW"))) << c.keys;
  }
}

TEST_F(CreateTransferScreenTest, FileNameTakesOnlyLetters) {
  // The digits are dropped and the letters close up: AB12CD becomes ABCD. Likewise JUNE2026 below
  // makes JUNE.BTR.
  const auto screens = Transfer("CYAB12CD<snap typed><Enter>Y");
  EXPECT_TRUE(Shows(screens, "Assign a file name (1-8 characters): ABCD"));
  EXPECT_TRUE(fs::exists(dir_.Path("ABCD.BTR")));
  Transfer("CYJUNE2026<Enter>Y");
  EXPECT_TRUE(fs::exists(dir_.Path("JUNE.BTR")));
  EXPECT_FALSE(fs::exists(dir_.Path("JUNE2026.BTR")));
}

TEST_F(CreateTransferScreenTest, OverwritingANonEmptyFileIsAskedFirst) {
  ASSERT_EQ(Records("CLIENTS.BTR")->size(), 3u);
  // Three runs go one question further each time: N to the overwrite question, then Y there but N
  // to "Correct", then Y to both. Only the third may touch the three clients.
  Transfer("CYCLIENTS<Enter><snap overwrite question>N");
  EXPECT_EQ(TrimRight(Row(snap("overwrite question"), 25)),
            "File of that name already exists. Overwrite it (Y/N)?");
  EXPECT_EQ(Records("CLIENTS.BTR")->size(), 3u);
  Transfer("CYCLIENTS<Enter>YN");
  EXPECT_EQ(Records("CLIENTS.BTR")->size(), 3u);
  {
    // The old clients' change history, which must not become the history
    // of new clients given the same account keys.
    RecordManager rm;
    // This inner block ends before the next run, so the test's own history objects are gone by the
    // time the client file is overwritten.
    RecordFile history(rm);
    ASSERT_EQ(history.OpenOrMake(dir_.Path("CLIENTS.HST"), ClientHistorySpec()).code(), rm::kOk);
    // One filler record of the right length makes the history a real file with content, so its
    // later absence under the old name means something.
    ASSERT_EQ(history.Insert(std::string(kHistoryRecordLength, 'h')).code(), rm::kOk);
  }
  Transfer("CYCLIENTS<Enter>YY");
  ASSERT_TRUE(Records("CLIENTS.BTR"));
  EXPECT_TRUE(Records("CLIENTS.BTR")->empty());
  EXPECT_FALSE(fs::exists(dir_.Path("CLIENTS.BTR.NEW")));
  EXPECT_FALSE(fs::exists(dir_.Path("CLIENTS.HST")));
  // The old history is renamed, not deleted. The part of the name after "CLIENTS-" is left open,
  // and the hyphen keeps CLIENTS.HST itself from being counted.
  int set_aside = 0;
  for (const auto& entry : fs::directory_iterator(dir_.path())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("CLIENTS-") && name.ends_with(".HST")) ++set_aside;
  }
  EXPECT_EQ(set_aside, 1);
  // An empty file of the name is made again without the question.
  ASSERT_TRUE(WriteFileBytes(dir_.Path("EMPTY.BTR"), {}));
  // One Y after the name is enough here. If the overwrite question came up, it would take that Y
  // and the file would not be made.
  const auto screens = Transfer("CYEMPTY<Enter><snap after the name>Y");
  EXPECT_FALSE(Shows(screens, "Overwrite"));
  EXPECT_TRUE(Records("EMPTY.BTR"));
}

TEST_F(CreateTransferScreenTest, OverwritingAFileOpenAtAnotherStationIsRefused) {
  // The other station is a second record manager in the test itself, which keeps the file open
  // during the whole run.
  RecordManager other;
  RecordFile file(other);
  ASSERT_EQ(file.Open(dir_.Path("CLIENTS.BTR")).code(), rm::kOk);
  const auto screens = Transfer("CYCLIENTS<Enter>YY<snap refused> ", [](SystemMenuContext& c) {
    // A short busy timeout lets the refusal come after a fraction of a second instead of the
    // default wait.
    c.rm = std::make_unique<RecordManager>(RecordManager::Options{.busy_timeout_ms = 200});
  });
  EXPECT_TRUE(Shows(screens, "File Error ( 40  14  85  0  1 )---Press [any key] to continue"));
  EXPECT_EQ(ending_, Ending::kReturned);
  file.Close();
  EXPECT_EQ(Records("CLIENTS.BTR")->size(), 3u);
  EXPECT_FALSE(fs::exists(dir_.Path("CLIENTS.BTR.NEW")));
}

// --- Export and load -------------------------------------------------------

TEST_F(CreateTransferScreenTest, ExportOfAnEmptyFileGivesAnEmptyTextFile) {
  Transfer(std::string(kNewFile) + "Y");
  UseClientFile("NEWFILE");
  const auto screens = Transfer("A<snap export question>Yempty.asc<snap file name><Enter>");
  EXPECT_TRUE(Shows(screens, "Create an ASCII file from the current Orvantis File (Y/N) "));
  EXPECT_TRUE(Shows(screens, "Name of ASCII File-->empty.asc"));
  ASSERT_TRUE(fs::exists(dir_.Path("empty.asc")));
  // No records give no bytes at all: neither a line end nor an end mark is written.
  EXPECT_EQ(fs::file_size(dir_.Path("empty.asc")), 0u);
  EXPECT_EQ(TrimRight(Row(final_screen(), 25)), "Closing Client data file");
}

TEST_F(CreateTransferScreenTest, ExportThenLoadIntoANewFileReproducesEveryRecord) {
  const auto before = Records("CLIENTS.BTR");
  ASSERT_EQ(before->size(), 3u);
  auto screens = Transfer("AYall-1.asc<snap file name><Enter>");
  EXPECT_TRUE(Shows(screens, "Name of ASCII File-->all-1.asc"));
  const auto bytes = ReadFileBytes(dir_.Path("all-1.asc"));
  ASSERT_TRUE(bytes);
  // The text file is the records in physical order, each followed by CR and LF, with nothing
  // before, between or after them. Three clients give 3 * (kClientRecordLength + 2) bytes.
  std::string expected;
  for (const auto& r : *before) expected += r + "\r\n";
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), expected);

  Transfer(std::string(kNewFile) + "Y");
  UseClientFile("NEWFILE");
  screens = Transfer("L<snap load question>Yall-1.asc<Enter>");
  EXPECT_TRUE(Shows(screens, "Transfer an ASCII file to current Orvantis File (Y/N) "));
  EXPECT_FALSE(Shows(screens, "Duplicate Record list"));
  // Equal as sequences, so the load must keep the order as well as every byte of each record.
  EXPECT_EQ(Records("NEWFILE.BTR"), before);
  EXPECT_FALSE(fs::exists(dir_.Path("DUPES.ASC")));
}

TEST_F(CreateTransferScreenTest, ProgressCountsRecordsOnTheMessageLine) {
  // What the message line shows before each step of the export and each
  // insert of the load: the count of the record before.
  std::vector<std::string> shown;
  auto watch = [&shown](int watched_op) {
    return [&shown, watched_op](SystemMenuContext& c) {
      auto m = std::make_unique<WatchedRecordManager>();
      m->before = [&shown, &c, watched_op](int op) {
        if (op == watched_op) shown.push_back(TrimRight(c.video.RowText(25)));
      };
      c.rm = std::move(m);
    };
  };
  Transfer("AYall.asc<Enter>", watch(rm::kStepDirect));
  // Three records take four steps. The first finds the line still empty, and the fourth, which
  // meets the end of the file, finds the count of the third record.
  EXPECT_EQ(shown, (std::vector<std::string>{"", "BAKER;ANNA 1 of 3 records",
                                             "Carter Tools Inc 2 of 3 records",
                                             "ADAMS;JOHN 3 of 3 records"}));
  shown.clear();
  Transfer(std::string(kNewFile) + "Y");
  UseClientFile("NEWFILE");
  Transfer("LYall.asc<Enter>", watch(rm::kInsert));
  // Three inserts give only two counts, since no insert follows the third record to show its count
  // to the hook.
  EXPECT_EQ(shown, (std::vector<std::string>{"", "BAKER;ANNA 1 records added...Total: 1",
                                             "Carter Tools Inc 2 records added...Total: 2"}));
}

TEST_F(CreateTransferScreenTest, LoadingTwiceMarksEveryRecordOfTheSecondRun) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 5; ++i) {
    // The account key is left blank, so the load has to supply one from the account number. That
    // is why the second run finds N1 to N5 already taken.
    lines.push_back(Client("CLIENT " + std::to_string(i), "N" + std::to_string(i), ""));
  }
  ASSERT_TRUE(WriteTextLines(dir_.Path("FIVE.ASC"), lines));
  Transfer(std::string(kNewFile) + "Y");
  UseClientFile("NEWFILE");
  auto screens = Transfer("LYFIVE.ASC<Enter>");
  EXPECT_FALSE(Shows(screens, "Duplicate Record list"));
  Transfer("LYFIVE.ASC<Enter><snap duplicates> ");
  EXPECT_EQ(TrimRight(Row(snap("duplicates"), 23)),
            "Duplicate Record list stored in DUPES.ASC file. # of Duplicates: 5");
  EXPECT_EQ(TrimRight(Row(snap("duplicates"), 25)), "Press [any key] to continue");
  EXPECT_EQ(TrimRight(Row(final_screen(), 25)), "");

  const auto records = Records("NEWFILE.BTR");
  ASSERT_EQ(records->size(), 10u);
  std::set<std::string> keys;
  std::vector<std::string> marked;
  for (const auto& r : *records) {
    const std::string k = TrimRight(GetField(r, field::kAccountKey));
    keys.insert(k);
    if (k.starts_with("[D]-")) {
      // Cuts off the four characters "[D]-" and keeps the replacement key behind them, to be
      // compared with DUPES.ASC below.
      marked.push_back(k.substr(4));
      // The account number shown stays as it was.
      EXPECT_TRUE(TrimRight(GetField(r, field::kAccountNumber)).starts_with("N"));
    }
  }
  // Five plain keys from the first run and five marked ones from the second, with no two alike.
  EXPECT_EQ(keys.size(), 10u);
  ASSERT_EQ(marked.size(), 5u);
  const auto dupes = Lines("DUPES.ASC");
  ASSERT_EQ(dupes.size(), 5u);
  for (size_t i = 0; i < dupes.size(); ++i) {
    // A line of the list is the name padded to 30 places, a blank and the marked key. The list is
    // in the order in which the records were loaded.
    EXPECT_EQ(dupes[i], PadRight("CLIENT " + std::to_string(i + 1), 30) + " [D]-" + marked[i]);
  }
}

TEST_F(CreateTransferScreenTest, RecallDatesAreCheckedOnLoading) {
  ASSERT_TRUE(WriteTextLines(
      dir_.Path("DATES.ASC"),
      {Client("MARCH", "M1", "M1", "3/7/88"), Client("NO SUCH DAY", "M2", "M2", "02/30/88"),
       Client("AS STORED", "M3", "M3", "27/01/10")}));
  Transfer(std::string(kNewFile) + "Y");
  UseClientFile("NEWFILE");
  Transfer("LYDATES.ASC<Enter>");
  const auto records = Records("NEWFILE.BTR");
  ASSERT_EQ(records->size(), 3u);
  // Month/day/year is turned into year/month/day with leading zeros: 3/7/88 becomes 88/03/07. The
  // impossible 02/30/88 becomes eight blanks, though its record is still loaded, and 27/01/10,
  // already in the stored form, stays as it is.
  EXPECT_EQ(GetField((*records)[0], field::kRecallDate), "88/03/07");
  EXPECT_EQ(GetField((*records)[1], field::kRecallDate), "        ");
  EXPECT_EQ(GetField((*records)[2], field::kRecallDate), "27/01/10");
}

TEST_F(CreateTransferScreenTest, ReplacementKeysNeverRepeatOnTheFixedClock) {
  // Records with neither account number nor key, more than a hundred in
  // the one second the headless clock stands on, loaded by two runs of
  // the program.
  std::vector<std::string> lines;
  // 150 records in each of two runs make 300 keys. The second run starts with the clock at the
  // same second, so it must also avoid the keys the first one left in the file.
  for (int i = 0; i < 150; ++i) lines.push_back(Client("NO KEY " + std::to_string(i), "", ""));
  ASSERT_TRUE(WriteTextLines(dir_.Path("NOKEYS.ASC"), lines));
  Transfer(std::string(kNewFile) + "Y");
  UseClientFile("NEWFILE");
  Transfer("LYNOKEYS.ASC<Enter>");
  Transfer("LYNOKEYS.ASC<Enter>");
  const auto records = Records("NEWFILE.BTR");
  ASSERT_EQ(records->size(), 300u);
  std::set<std::string> keys;
  for (const auto& r : *records) {
    const std::string k = TrimRight(GetField(r, field::kAccountKey));
    EXPECT_EQ(TrimRight(GetField(r, field::kAccountNumber)), k);
    // Since all the keys share these twelve digits, only the characters after them can tell the
    // records apart.
    EXPECT_TRUE(k.starts_with("261222100500")) << k;
    keys.insert(k);
  }
  EXPECT_EQ(keys.size(), 300u);
  // Supplying a key where there was none does not count as a duplicate.
  EXPECT_FALSE(fs::exists(dir_.Path("DUPES.ASC")));
}

TEST_F(CreateTransferScreenTest, TheClientFileItselfIsNotTakenAsTheAsciiFile) {
  // Covers writing over the client file, reading it into itself, and writing over the file of the
  // same name with "-wal" added, which is refused with the same message.
  for (const char* keys :
       {"AYCLIENTS.BTR<Enter><snap refused> ", "LYCLIENTS.BTR<Enter><snap refused> ",
        "AYCLIENTS.BTR-wal<Enter><snap refused> "}) {
    const auto screens = Transfer(keys);
    EXPECT_TRUE(Shows(screens, "That is the client data file itself--Press [any key] to continue"))
        << keys;
    EXPECT_EQ(Records("CLIENTS.BTR")->size(), 3u);
  }
}

TEST_F(CreateTransferScreenTest, QuestionsAnsweredOtherwiseDoNothing) {
  // The scripts stop at the question, at the name or at an empty name. In "AYall.asc" the keys run
  // out before Enter, and a name only typed must not create a file.
  for (const char* keys : {"AN", "A<Esc>", "AYall.asc", "AY<Esc>", "LN", "LY<Enter>"}) {
    Transfer(keys);
    EXPECT_EQ(ending_, Ending::kReturned) << keys;
  }
  EXPECT_FALSE(fs::exists(dir_.Path("all.asc")));
  EXPECT_EQ(Records("CLIENTS.BTR")->size(), 3u);
}

// --- The status table ------------------------------------------------------

TEST_F(CreateTransferScreenTest, MissingOrDamagedClientFileIsReported) {
  ASSERT_TRUE(WriteTextLines(dir_.Path("BAD.BTR"), {"this is no client file"}));
  // In the messages the third number tells a missing file (12) from a damaged one (30), and the
  // fourth tells the export (-2) from the load (0).
  const struct {
    const char* file;
    const char* keys;
    const char* message;
  } kCases[] = {
      {"MISSING", "AY<snap error> ", "File Error ( 1  0  12 -2  1 )---Press [any key] to continue"},
      {"MISSING", "LY<snap error> ", "File Error ( 1  0  12  0  1 )---Press [any key] to continue"},
      {"BAD", "AY<snap error> ", "File Error ( 1  0  30 -2  1 )---Press [any key] to continue"},
      {"BAD", "LY<snap error> ", "File Error ( 1  0  30  0  1 )---Press [any key] to continue"},
  };
  for (const auto& c : kCases) {
    UseClientFile(c.file);
    const auto screens = Transfer(c.keys);
    EXPECT_EQ(TrimRight(Row(snap("error"), 25)), c.message) << c.file << c.keys;
    EXPECT_EQ(ending_, Ending::kReturned);
    // The client file is opened before the name is asked for, so the user types no name for a
    // transfer that cannot start.
    EXPECT_FALSE(Shows(screens, "Name of ASCII File")) << c.file << c.keys;
  }
  // Esc at the message ends the program.
  Transfer("AY<Esc>");
  EXPECT_EQ(ending_, Ending::kProgramEnd);
}

TEST_F(CreateTransferScreenTest, MissingRecordManagerGoesBackToTheMenu) {
  // A null manager in the context stands for one that is not loaded. This run leaves through
  // BackToMenu and not by an ordinary return.
  Transfer("AY<snap missing> ", [](SystemMenuContext& c) { c.rm.reset(); });
  EXPECT_EQ(TrimRight(Row(snap("missing"), 25)),
            "File Manager is Missing...Press [any key] to continue");
  EXPECT_EQ(ending_, Ending::kBackToMenu);
}

TEST_F(CreateTransferScreenTest, ExportEndsAtTheFileBoundaryWhichStaysInSight) {
  // The step past the last record meets the end of the file: "File
  // Boundary " with the beep, which stays on the terminal until the next
  // key although the menu clears the line.
  then_menu_waits_ = true;
  Transfer("AYall.asc<Enter><snap boundary> ");
  EXPECT_EQ(TrimRight(Row(snap("boundary"), 25)), "File Boundary");
  // Meeting the end is how the export normally finishes, so all three records are in the file in
  // spite of the beep and the message.
  EXPECT_EQ(Lines("all.asc").size(), 3u);
}

TEST_F(CreateTransferScreenTest, LoadStopsAtAFailingInsertAndKeepsWhatWasAdded) {
  Transfer("AYall.asc<Enter>");
  Transfer(std::string(kNewFile) + "Y");
  UseClientFile("NEWFILE");
  const struct {
    int status;
    const char* first_message;
  } kCases[] = {
      {rm::kIoError, "Hardware Problem Press [any key] to continue"},
      {rm::kDiskFull, "File Error ( 9  2  18  0  1 )---Press [any key] to continue"},
  };
  for (const auto& c : kCases) {
    // The pass before left two records in NEWFILE. Without removing it, the overwrite question
    // would come up and take the Y meant for the last question.
    ASSERT_TRUE(fs::remove(dir_.Path("NEWFILE.BTR")));
    Transfer(std::string(kNewFile) + "Y");
    // Two messages follow one another, so the script has two blanks, one to dismiss each. The
    // failing manager is made for this run alone, so its third insert is the third record of
    // all.asc.
    Transfer("LYall.asc<Enter><snap failed insert> <snap stopped> ",
             [&](SystemMenuContext& ctx) { ctx.rm = FailingInsert(3, c.status); });
    EXPECT_EQ(TrimRight(Row(snap("failed insert"), 25)), c.first_message);
    EXPECT_EQ(TrimRight(Row(snap("stopped"), 25)),
              PrintNumber(c.status) + "---Press [any key] to continue");
    EXPECT_EQ(ending_, Ending::kReturned);
    const auto records = Records("NEWFILE.BTR");
    ASSERT_TRUE(records);
    // The records added before the failure are not taken back: with insert 3 failing, 2 remain.
    EXPECT_EQ(records->size(), 2u) << c.status;
  }
  // Esc at the file error ends the program; what was added stays.
  ASSERT_TRUE(fs::remove(dir_.Path("NEWFILE.BTR")));
  Transfer(std::string(kNewFile) + "Y");
  Transfer("LYall.asc<Enter><Esc>",
           [](SystemMenuContext& ctx) { ctx.rm = FailingInsert(3, rm::kDiskFull); });
  EXPECT_EQ(ending_, Ending::kProgramEnd);
  EXPECT_EQ(Records("NEWFILE.BTR")->size(), 2u);
}

TEST_F(CreateTransferScreenTest, AnAsciiFileThatCannotBeOpenedGoesToTheErrorHandler) {
  Transfer("LYnone.asc<Enter>");
  EXPECT_EQ(ending_, Ending::kRunError);
  // The statement number tells the two directions apart: 3350 for opening the file to load, 3330
  // below for creating the export.
  EXPECT_EQ(error_.statement, 3350);
  EXPECT_EQ(error_.error, 53);
  Transfer("AYno/such/folder/all.asc<Enter>");
  EXPECT_EQ(ending_, Ending::kRunError);
  EXPECT_EQ(error_.statement, 3330);
  EXPECT_EQ(error_.error, 75);
  EXPECT_EQ(Records("CLIENTS.BTR")->size(), 3u);
}

// Links someone put into the shared data folder under the export's name or
// DUPES.ASC, pointing at another user's file: neither is written through;
// the export goes to the error handler with the reason, the load says the
// list was not written, and the file the links point at stays as it was.
TEST_F(CreateTransferScreenTest, TheExportAndTheDuplicatesListAreNeverWrittenThroughALink) {
  const std::string target = dir_.Path("elsewhere.txt");
  ASSERT_TRUE(WriteTextLines(target, {"another user's file"}));
  fs::create_symlink(target, dir_.Path("EXPORT.ASC"));
  Transfer("AYEXPORT.ASC<Enter>");
  EXPECT_EQ(ending_, Ending::kRunError);
  EXPECT_EQ(error_.statement, 3330);
  // The copy kept in error_ carries the reason as text too, so the test can check that the link
  // was named as the cause.
  EXPECT_STREQ(error_.what(), "cannot create EXPORT.ASC: a symbolic link");

  // Key A1 must already be in the client file. Without a duplicate the load has no list to write
  // and would never come to the link DUPES.ASC.
  ASSERT_TRUE(WriteTextLines(dir_.Path("AGAIN.ASC"), {Client("CLIENT 1", "N1", "A1")}));
  fs::create_symlink(target, dir_.Path("DUPES.ASC"));
  Transfer("LYAGAIN.ASC<Enter><snap refused> <snap after a key> ");
  // rfind with position 0 can match only at the start of the row, so this checks how the message
  // begins.
  EXPECT_EQ(Row(snap("refused"), 25).rfind("DUPES.ASC not written: a symbolic link-", 0), 0u)
      << Row(snap("refused"), 25);
  EXPECT_EQ(Records("CLIENTS.BTR")->size(), 4u) << "the duplicate is in the file, marked";
  EXPECT_EQ(Lines("elsewhere.txt"), std::vector<std::string>{"another user's file"});
  // The link itself must also remain; replacing it with a regular file would leave the target
  // unchanged but still fail here.
  EXPECT_TRUE(fs::is_symlink(dir_.Path("EXPORT.ASC")));
}

// --- Two stations ------------------------------------------------------------

// One station holds the client file open and adds clients one by one while
// the other loads an ASCII file into it through the system menu: every
// record of both is in the file afterwards.
TEST_F(CreateTransferScreenTest, LoadGoesOnBesideAStationAddingClients) {
  constexpr int kLoaded = 6000;  // more than one batch
  std::vector<std::string> lines;
  for (int i = 0; i < kLoaded; ++i) {
    lines.push_back(Client("LOADED " + std::to_string(i), "L" + std::to_string(i), ""));
  }
  ASSERT_TRUE(WriteTextLines(dir_.Path("MANY.ASC"), lines));
  const std::string client = dir_.Path("CLIENTS.BTR");
  const std::string stop = dir_.Path("STOP");
  // Carries a single byte from the child to say that it has the file open and has added its first
  // client.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The other station: adds clients until told to stop, then at least
    // fifty more; exits with the number it added (or 255 on a failure).
    ::close(ready[0]);
    // Created after the fork, so that the two processes share no open file or manager state.
    RecordManager other;
    RecordFile file(other);
    // _exit ends the child at once, without running the parent's exit handlers or the destructors
    // of the test fixture a second time.
    if (!file.Open(client).ok()) ::_exit(255);
    int added = 0;
    bool told = false;
    int after = 0;
    // The number added is passed back as the exit status, which holds only 0 to 255. The limit of
    // 250 keeps it clear of 255, the mark of a failure.
    while (after < 50 && added < 250) {
      std::string rec = Client("STATION " + std::to_string(added), "S" + std::to_string(added),
                               "S" + std::to_string(added));
      if (!file.Insert(rec).ok()) ::_exit(255);
      ++added;
      // Sent only after the first insert, so the load cannot start before this station is really
      // at work.
      if (added == 1 && ::write(ready[1], "r", 1) != 1) ::_exit(255);
      other.EndReadSnapshot();
      if (!told) told = fs::exists(stop);
      if (told) ++after;
      // Spreads the inserts out over the load: 250 of them take at least half a second instead of
      // being over at once.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    file.Close();
    ::_exit(added);
  }
  ::close(ready[1]);
  char r = 0;
  // Waits for the child's byte. The parent's own write end was closed above, so if the child dies
  // first, read returns 0 and the test fails instead of waiting forever.
  ASSERT_EQ(::read(ready[0], &r, 1), 1);
  ::close(ready[0]);
  Transfer("LYMANY.ASC<Enter>");
  // Written only once the load has returned, so the child is not told to stop while records are
  // still coming in.
  ASSERT_TRUE(WriteTextLines(stop, {}));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child ended by a signal has no exit status to read as a count.
  ASSERT_TRUE(WIFEXITED(status));
  const int added = WEXITSTATUS(status);
  ASSERT_NE(added, 255);
  ASSERT_GE(added, 50);

  const auto records = Records("CLIENTS.BTR");
  ASSERT_TRUE(records);
  EXPECT_EQ(records->size(), static_cast<size_t>(3 + kLoaded + added));
  std::set<std::string> keys;
  for (const auto& k : Keys(*records)) keys.insert(k);
  // The load had only account numbers, so L0 to L5999 must turn up as keys. A record marked as a
  // duplicate would start with "[D]-" and not be found. The prefixes L and S keep the two stations
  // from using the same key.
  for (int i = 0; i < kLoaded; ++i) EXPECT_TRUE(keys.contains("L" + std::to_string(i))) << i;
  for (int i = 0; i < added; ++i) EXPECT_TRUE(keys.contains("S" + std::to_string(i))) << i;
}

}  // namespace
}  // namespace orv
