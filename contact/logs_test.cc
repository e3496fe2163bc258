/*
 * Drives both logs through a real record file in a temporary directory and compares the written
 * lines column by column. The fixture joins a ClientFile, its AccessLogs and a scripted user
 * interface, so that saves, reads and deletes reach the log through SetLog, and option prompts
 * take their answers from a key queue. A fixed clock makes the timestamps predictable. Start must
 * come before Open where the open itself is to be traced. The last test builds its own logs and
 * lets two processes write to one file.
 */
#include "contact/logs.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <deque>
#include <set>

#include "contact/options.h"
#include "platform/files.h"
#include "store/recordfile.h"
#include "tests/test_support.h"

namespace orv {
namespace {

// A separator is added only when text is already there, so the first column must not be empty; "
// F" or a padded name meets this.
std::string Sep(std::initializer_list<std::string> cols) {
  std::string out;
  for (const auto& c : cols) {
    if (!out.empty()) out += kLogSeparator;
    out += c;
  }
  return out;
}

class ScriptUi : public ClientFileUi {
 public:
  void ClearMessageLine() override { line_.clear(); }
  void ShowMessage(std::string_view t) override {
    // Pieces pile up until the line is cleared and each call stores a snapshot, so shown_.back()
    // is the whole line as last seen, not just its last piece.
    line_ += t;
    shown_.push_back(line_);
  }
  Key WaitKey() override {
    // When the script runs out the answer is Esc, so a prompt that repeats on wrong keys ends
    // instead of looping forever.
    if (keys_.empty()) return Key::Char(kEscChar);
    Key k = keys_.front();
    keys_.pop_front();
    return k;
  }
  void ErrorTone() override {}
  void ClearScreenWith(std::string_view) override {}
  std::string line_;
  std::vector<std::string> shown_;
  std::deque<Key> keys_;
};

class LogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    btr_ = dir_.Path("CLIENTS.BTR");
    RecordManager rm;
    ASSERT_EQ(CreateRecordFile(rm, btr_, ClientFileSpec()).code(), rm::kOk);
    ClientFileSettings s;
    s.path = btr_;
    file_ = std::make_unique<ClientFile>(rm_, ui_, *clock_, s);
    // The timestamp function looks at file_ when it is called, so file_ must exist whenever a line
    // is written, though it need not be open.
    logs_ = std::make_unique<AccessLogs>("JS", dir_.Path("TRANS.LOG"), dir_.Path("CLIENTS.CHG"),
                                         [this] { return file_->Timestamp(); });
    file_->SetLog(logs_.get());
  }
  std::vector<std::string> Lines(const std::string& name) {
    return ReadTextLines(dir_.Path(name)).value_or(std::vector<std::string>{});
  }
  // The name doubles as the account number, so ReadByAccount finds the client by the same text. A
  // failed assertion here leaves only this helper; the calling test goes on.
  void Add(const std::string& name, const std::string& number94) {
    file_->NewClient();
    file_->edit()[field::kName] = name;
    file_->edit()[field::kAccountNumber] = name;
    file_->edit()[field::kChangeNumber] = number94;
    ASSERT_EQ(file_->SaveNew(), rm::kOk);
  }

  TempDir dir_;
  std::string btr_;
  // Appears in the logs as 261222140509.
  std::unique_ptr<Clock> clock_ = MakeFixedClock(DateTime{2026, 12, 22, 14, 5, 9});
  RecordManager rm_;
  ScriptUi ui_;
  std::unique_ptr<ClientFile> file_;
  std::unique_ptr<AccessLogs> logs_;
};

TEST_F(LogsTest, ChangeLogLinesForInsertUpdateAndDelete) {
  logs_->Start({.change_log = true});
  ASSERT_EQ(file_->Open(), rm::kOk);
  Add("Seven", "7");
  // A blank or zero change number keeps a client out of the change log: neither these two inserts
  // nor the later update of "Blank" may leave a line.
  Add("Blank", "");
  Add("Zero", "0");
  // No change: no line. Name and recall date: 0142.
  ASSERT_EQ(file_->ReadByAccount("Seven"), rm::kOk);
  file_->LoadEditCopy();
  ASSERT_EQ(file_->SaveEdited(), rm::kOk);
  file_->edit()[field::kName] = "Seven B";
  file_->edit()[field::kRecallDate] = "1/15/27";
  ASSERT_EQ(file_->SaveEdited(), rm::kOk);
  ASSERT_EQ(file_->ReadByAccount("Blank"), rm::kOk);
  file_->LoadEditCopy();
  file_->edit()[2] = "555";
  ASSERT_EQ(file_->SaveEdited(), rm::kOk);
  ASSERT_EQ(file_->ReadByAccount("Seven"), rm::kOk);
  ASSERT_EQ(file_->DeleteShown(), rm::kOk);
  // The same head fits all three lines: renaming to "Seven B" does not alter it, because its first
  // column is the account, still "Seven".
  const std::string head = Sep({FitWidth("Seven", 20), "261222140509", "7   ", "JS "});
  EXPECT_EQ(
      Lines("CLIENTS.CHG"),
      (std::vector<std::string>{head + kLogSeparator + "NEW RECORD ", head + kLogSeparator + "0142",
                                head + kLogSeparator + "DELETED RECORD "}));
}

TEST_F(LogsTest, TransactionLogModes) {
  logs_->Start({.transaction_log = true});
  ASSERT_EQ(file_->Open(), rm::kOk);
  Add("Only", "");
  ASSERT_EQ(file_->First(), rm::kOk);
  // Running off the end is the one failing call, so it alone is written in errors-only mode, as
  // operation 06 with status 09 and "!" in front.
  EXPECT_EQ(file_->Next(), rm::kEndOfFile);
  auto lines = Lines("TRANS.LOG");
  ASSERT_EQ(lines.size(), 1u) << "errors only";
  EXPECT_EQ(lines[0], Sep({"!F", "JS ", "00014", "06", "09", "00", "01", "2482",
                           FitWidth("Only", 20), FitWidth("Only", 14), "261222140509"}));
  // The columns take 2+3+5+2+2+2+2+4+20+14+12 = 68 characters, and ten separators make 78.
  EXPECT_EQ(lines[0].size(), 78u);

  // Switched off and on again through the options, every access.
  ui_.keys_ = {Key::Char('T'), Key::Char(' '), Key::Char('t'), Key::Char('y'), Key::Char(' ')};
  // One queue serves two calls: T and a key switch the log off here, then t, y and a key switch it
  // on again with every access traced.
  RunOptions(ui_, *logs_, *file_, false);
  EXPECT_FALSE(logs_->transaction_log_on());
  RunOptions(ui_, *logs_, *file_, false);
  EXPECT_TRUE(logs_->every_access());
  EXPECT_EQ(ui_.shown_.back(), "Transaction Log is ON - Press <anykey> to continue ");
  ui_.keys_ = {Key::Char('N'), Key::Char(' ')};
  RunOptions(ui_, *logs_, *file_, false);
  EXPECT_EQ(ui_.shown_.back(), "Number of clients in file:  1  -- Press <anykey> to continue ");
  lines = Lines("TRANS.LOG");
  // The old error line, the separator and two traced calls: switching the log on again appends and
  // keeps what was there.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], AccessLogs::SeparatorLine());
  EXPECT_EQ(lines[1].size(), 79u);
  EXPECT_EQ(lines[2], Sep({" F", "JS ", "00005", "15", "00", "00", "01", "2482",
                           std::string(20, ' '), std::string(14, ' '), "261222140509"}))
      << "Stat has blank account and name";
  EXPECT_EQ(lines[3].substr(0, 15), Sep({" F", "JS ", "00010", "22"}));
}

TEST_F(LogsTest, ReadOnlyOpenIsLoggedWithMinusTwo) {
  logs_->Start({.transaction_log = true, .every_access = true});
  ClientFileSettings s;
  s.path = btr_;
  s.read_only = true;
  ClientFile ro(rm_, ui_, *clock_, s);
  ro.SetLog(logs_.get());
  ASSERT_EQ(ro.Open(), rm::kOk);
  auto lines = Lines("TRANS.LOG");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(0, 21), Sep({" F", "JS ", "00001", "00", "00", "-2"}));
}

TEST_F(LogsTest, OptionsPromptAndLockedSwitches) {
  ASSERT_EQ(file_->Open(), rm::kOk);
  ui_.keys_ = {Key::Char('x'), Key::Char(kEscChar)};
  RunOptions(ui_, *logs_, *file_, false);
  // The prompt arrives in two pieces, so index 1 is the first complete one; shown twice, it leaves
  // four snapshots.
  EXPECT_EQ(ui_.shown_[1], "OPTIONS: [N]umber of Clients [T]ransactions(OFF) [C]hanges(OFF)");
  EXPECT_EQ(ui_.shown_.size(), 4u) << "a wrong key shows the prompt again";
  ui_.keys_ = {Key::Char('C')};
  RunOptions(ui_, *logs_, *file_, true);
  EXPECT_FALSE(logs_->change_log_on()) << "switch 24 N: nothing changes";
  ui_.keys_ = {Key::Char('c'), Key::Char(' ')};
  RunOptions(ui_, *logs_, *file_, false);
  EXPECT_TRUE(logs_->change_log_on());
  EXPECT_EQ(ui_.shown_.back(), "Changes Log is ON - Press <anykey> to continue ");
}

TEST_F(LogsTest, ErrorLine) {
  logs_->Start({.transaction_log = true});
  std::string rec = BlankClientRecord();
  SetField(rec, field::kName, "Some Client Name");
  SetField(rec, field::kAccountKey, "A1");
  // The numbers are padded with zeros to their columns (123 becomes 00123) and the name is cut to
  // 14 characters, giving "Some Client Na".
  logs_->WriteErrorLine(123, 5, 15, 3, 0, rec);
  auto lines = Lines("TRANS.LOG");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], Sep({"*E", "JS ", "00123", "05", "15", "03", "00", "0000", FitWidth("A1", 20),
                           "Some Client Na", "261222140509"}));
}

// Two processes append to one change log at once: every line arrives whole.
TEST_F(LogsTest, TwoStationsAppendWithoutLosingLines) {
  const std::string path = dir_.Path("SHARED.CHG");
  // Each process builds its own AccessLogs after the fork, so no open file is shared and only the
  // lock on the change log keeps the writers apart.
  auto write_many = [&](const std::string& who) {
    AccessLogs logs(who, dir_.Path("T.LOG"), path, [] { return std::string("261222000000"); });
    logs.Start({.change_log = true});
    std::string rec = BlankClientRecord();
    // Without a number other than zero here, no line would be written.
    SetField(rec, field::kChangeNumber, "9");
    FieldValues as_read;
    for (int i = 0; i < 400; ++i) {
      SetField(rec, field::kAccountKey, who + std::to_string(i));
      logs.OnChange(rm::kInsert, rec, as_read);
    }
  };
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    write_many("B");
    // Leaves at once, so the child neither runs the remaining tests nor destroys the fixture,
    // whose temporary directory the parent still needs.
    _exit(0);
  }
  write_many("A");
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const auto lines = ReadTextLines(path).value();
  // Two writers of 400 lines each; a smaller count means that one append overwrote another.
  ASSERT_EQ(lines.size(), 800u);
  std::set<std::string> keys;
  for (const auto& l : lines) {
    // The widths add up to 54, the last 11 being "NEW RECORD "; a torn or merged line would have
    // another length.
    ASSERT_EQ(l.size(), 20u + 1 + 12 + 1 + 4 + 1 + 3 + 1 + 11) << l;
    keys.insert(TrimRight(l.substr(0, 20)));
  }
  // Keys run from A0 to A399 and B0 to B399, so 800 different ones show that no line stands in for
  // another.
  EXPECT_EQ(keys.size(), 800u);
}

}  // namespace
}  // namespace orv
