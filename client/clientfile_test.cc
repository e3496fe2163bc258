#include "client/clientfile.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <deque>
#include <fstream>
#include <map>
#include <set>

#include "platform/files.h"
#include "store/recordfile.h"
#include "tests/test_support.h"
#include "tests/teststore.h"

// ClientFileTest runs every case on SQLite files and on a PostgreSQL
// database (tests/teststore.h); none of them looks into a file itself.

namespace orv {
namespace {

// Records what the client-file routine shows; answers key waits from a
// queue (a blank when it is empty).
class RecordingUi : public ClientFileUi {
 public:
  void ClearMessageLine() override { line_.clear(); }
  void ShowMessage(std::string_view text) override {
    line_ += text;
    shown_.push_back(line_);
  }
  Key WaitKey() override {
    ++waits_;
    if (keys_.empty()) return Key::Char(' ');
    const Key k = keys_.front();
    keys_.pop_front();
    return k;
  }
  void ErrorTone() override { ++tones_; }
  void ClearScreenWith(std::string_view text) override { screen_ = text; }

  std::string Shown() const {
    std::string all;
    for (const auto& s : shown_) all += "[" + s + "]";
    return all;
  }
  std::vector<std::string> shown_;
  std::string line_, screen_;
  std::deque<Key> keys_;
  int waits_ = 0, tones_ = 0;
};

class CountingLog : public ClientFileLog {
 public:
  void OnCall(const ClientFileCall& call) override {
    calls_.push_back(std::to_string(call.site) + ":" + std::to_string(call.op) + ":" +
                     std::to_string(call.status));
  }
  void OnChange(int op, std::string_view, const FieldValues&) override { changes_.push_back(op); }
  std::vector<std::string> calls_;
  std::vector<int> changes_;
};

// A record manager that lets other stations write at the worst moment:
// each time an Update has been refused because the record changed and the
// record has been read again, the next of `after_reread` runs before the
// station goes on, unless the station holds the file in a transaction (the
// other station would wait for it).
class InterleavingRecordManager : public RecordManager {
 public:
  using RecordManager::RecordManager;
  int Call(int op, PositionBlock& block, std::string& data, uint16_t& length, std::string& key,
           int key_number) override {
    const int st = RecordManager::Call(op, block, data, length, key, key_number);
    if (op == rm::kBeginTransaction && st == rm::kOk) holding_ = true;
    if (op == rm::kEndTransaction || op == rm::kAbortTransaction) holding_ = false;
    if (op == rm::kUpdate && st == rm::kConflict) {
      refused_ = true;
      ++conflicts;
    }
    if (op == rm::kGetDirect && refused_) {
      refused_ = false;
      if (holding_ || after_reread.empty()) return st;
      auto run = std::move(after_reread.front());
      after_reread.pop_front();
      run();
    }
    return st;
  }
  std::deque<std::function<void()>> after_reread;
  int conflicts = 0;  // Updates refused because the record had changed

 private:
  bool refused_ = false;
  bool holding_ = false;
};

class Station {
 public:
  Station(const std::string& path, Clock& clock, const RecordManager::Options& options,
          ClientFileSettings s = {})
      : rm_(options) {
    s.path = path;
    file_ = std::make_unique<ClientFile>(rm_, ui_, clock, s);
  }
  ClientFile& f() { return *file_; }
  RecordingUi ui_;
  InterleavingRecordManager rm_;
  std::unique_ptr<ClientFile> file_;
};

// Appends a history line to the edit copy of the shown client, dropping
// the oldest when all ten are in use, as recording a call does.
void AddHistoryLine(ClientFile& f, const std::string& line) {
  std::vector<std::string> lines;
  for (int n = kFirstHistoryField; n <= kLastHistoryField; ++n) {
    if (!f.edit()[n].empty()) lines.push_back(f.edit()[n]);
  }
  lines.push_back(line);
  if (lines.size() > kHistoryLines) lines.erase(lines.begin());
  for (int i = 0; i < kHistoryLines; ++i) {
    f.edit()[kFirstHistoryField + i] = i < static_cast<int>(lines.size()) ? lines[i] : "";
  }
  SetHistoryCount(f.record(), static_cast<int>(lines.size()));
}

class ClientFileTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    if (IsSkipped()) return;
    path_ = dir_.Path("CLIENTS.BTR");
    RecordManager rm(options());
    ASSERT_EQ(CreateRecordFile(rm, path_, ClientFileSpec()).code(), rm::kOk);
  }

  // Adds a client with the given name and account number.
  static void Add(ClientFile& f, const std::string& name, const std::string& account = "",
                  const std::string& recall = "") {
    f.NewClient();
    f.edit()[field::kName] = name;
    f.edit()[field::kAccountNumber] = account;
    f.edit()[field::kRecallDate] = recall;
    ASSERT_EQ(f.SaveNew(), rm::kOk);
  }

  static std::string Name(ClientFile& f) { return TrimRight(GetField(f.record(), field::kName)); }

  TempDir dir_;
  std::string path_;
  std::unique_ptr<Clock> clock_ = MakeFixedClock(DateTime{2026, 12, 22, 10, 5, 0});
};

TEST_P(ClientFileTest, MissingFileEndsTheProgramWithItsMessage) {
  Station s(dir_.Path("NOPE.BTR"), *clock_, options());
  EXPECT_THROW(s.f().Open(), ProgramEnd);
  EXPECT_EQ(s.ui_.screen_, "Client Data File: " + dir_.Path("NOPE.BTR") + " Not found");
}

TEST_P(ClientFileTest, NewClientsInTheSameSecondGetTimestampThenMarkedKey) {
  Station s(path_, *clock_, options());
  ASSERT_EQ(s.f().Open(), rm::kOk);
  Add(s.f(), "First");
  Add(s.f(), "Second");
  EXPECT_EQ(s.f().client_count(), 2);
  ASSERT_EQ(s.f().ReadByAccount("261222100500"), rm::kOk);
  EXPECT_EQ(Name(s.f()), "First");
  ASSERT_EQ(s.f().ReadByAccount("@261222100500"), rm::kOk);
  EXPECT_EQ(Name(s.f()), "Second");
  EXPECT_EQ(TrimRight(GetField(s.f().record(), field::kAccountNumber)), "261222100500")
      << "the shown account number keeps its value";
  // A third in the same second cannot meet "@" + timestamp again.
  Add(s.f(), "Third");
  EXPECT_EQ(s.f().client_count(), 3);
  EXPECT_EQ(HistoryCount(s.f().record()), "00");
  // An import adds hundreds in one second: every one gets a key of its
  // own (the counter grows past two digits instead of coming round to
  // keys already taken).
  for (int i = 0; i < 250; ++i) Add(s.f(), "Many " + std::to_string(i));
  EXPECT_EQ(s.f().client_count(), 253);
  ASSERT_EQ(s.f().ReadByAccount("@261222100500" + std::to_string(247)), rm::kOk);
}

TEST_P(ClientFileTest, AutomaticAccountNumbersCountOnFromTheFile) {
  ClientFileSettings settings;
  settings.auto_account_numbers = true;
  settings.account_number_file = dir_.Path("ACCOUNT#.DAT");
  ASSERT_TRUE(WriteTextLines(settings.account_number_file, {" 1000 "}));
  Station s(path_, *clock_, options(), settings);
  ASSERT_EQ(s.f().Open(), rm::kOk);
  Add(s.f(), "Auto");
  EXPECT_EQ(TrimRight(GetField(s.f().record(), field::kAccountNumber)), "1001");
  EXPECT_EQ(TrimRight(GetField(s.f().record(), field::kAccountKey)), "1001");
  Add(s.f(), "Typed", "A-77");
  EXPECT_EQ(TrimRight(GetField(s.f().record(), field::kAccountKey)), "A-77");
  auto lines = ReadTextLines(settings.account_number_file);
  ASSERT_TRUE(lines);
  EXPECT_EQ(Trim((*lines)[0]), "1001");
}

TEST_P(ClientFileTest, SwitchTwentyNineNKeepsTheTimestampKey) {
  ClientFileSettings settings;
  settings.account_handling = "N";
  Station s(path_, *clock_, options(), settings);
  ASSERT_EQ(s.f().Open(), rm::kOk);
  Add(s.f(), "Typed", "A-77");
  EXPECT_EQ(TrimRight(GetField(s.f().record(), field::kAccountKey)), "261222100500");
  EXPECT_EQ(TrimRight(GetField(s.f().record(), field::kAccountNumber)), "A-77");
}

TEST_P(ClientFileTest, BrowseStopsAtTheBoundaryWithMessageAndTone) {
  Station s(path_, *clock_, options());
  ASSERT_EQ(s.f().Open(), rm::kOk);
  Add(s.f(), "bravo", "2");
  Add(s.f(), "Alpha", "1");
  ASSERT_EQ(s.f().First(), rm::kOk);
  EXPECT_EQ(Name(s.f()), "Alpha");
  ASSERT_EQ(s.f().Next(), rm::kOk);
  EXPECT_EQ(Name(s.f()), "bravo");
  EXPECT_EQ(s.f().Next(), rm::kEndOfFile);
  EXPECT_EQ(Name(s.f()), "bravo") << "the shown client stays";
  EXPECT_EQ(s.ui_.line_, "File Boundary ");
  EXPECT_EQ(s.ui_.tones_, 1);
  EXPECT_EQ(s.f().Previous(), rm::kOk);
  EXPECT_EQ(Name(s.f()), "Alpha");
}

TEST_P(ClientFileTest, FindByRecallDateUsesThePartialKeyThenTheLast) {
  Station s(path_, *clock_, options());
  ASSERT_EQ(s.f().Open(), rm::kOk);
  Add(s.f(), "Late", "1", "03/01/27");
  Add(s.f(), "Early", "2", "12/24/26");
  Add(s.f(), "Old", "3", "05/05/99");
  s.f().set_key_number(KeyNumberOfLetter('D'));
  ASSERT_EQ(s.f().Find("26/12/23"), rm::kOk);
  EXPECT_EQ(Name(s.f()), "Early");
  EXPECT_EQ(s.f().as_read()[field::kRecallDate], "26/12/24");
  s.f().LoadEditCopy();
  EXPECT_EQ(s.f().edit()[field::kRecallDate], "12/24/26");
  ASSERT_EQ(s.f().Find("90/01/01"), rm::kOk);
  EXPECT_EQ(Name(s.f()), "Old") << "the key keeps text order: 90/ finds 99/";
  ASSERT_EQ(s.f().Find("99/06/01"), rm::kOk);
  EXPECT_EQ(Name(s.f()), "Old") << "nothing at or after 99/06/01: the last in key order";
  EXPECT_EQ(s.ui_.line_, "File Boundary ");
  s.f().set_key_number(0);
  ASSERT_EQ(s.f().Find("e"), rm::kOk);
  EXPECT_EQ(Name(s.f()), "Early") << "the name key ignores case";
}

TEST_P(ClientFileTest, DeletingTheOnlyClientLeavesCountZero) {
  Station s(path_, *clock_, options());
  ASSERT_EQ(s.f().Open(), rm::kOk);
  Add(s.f(), "Only");
  ASSERT_EQ(s.f().First(), rm::kOk);
  ASSERT_EQ(s.f().DeleteShown(), rm::kOk);
  EXPECT_EQ(s.f().client_count(), 0);
  EXPECT_EQ(s.f().CountClients(), rm::kOk);
  EXPECT_EQ(s.f().client_count(), 0);
}

TEST_P(ClientFileTest, ReadOnlyOpenShowsTheMessageAndStoresNothing) {
  {
    Station w(path_, *clock_, options());
    ASSERT_EQ(w.f().Open(), rm::kOk);
    Add(w.f(), "Kept");
  }
  ClientFileSettings settings;
  settings.read_only = true;
  Station s(path_, *clock_, options(), settings);
  ASSERT_EQ(s.f().Open(), rm::kOk);
  ASSERT_EQ(s.f().First(), rm::kOk);
  s.f().LoadEditCopy();
  s.f().edit()[field::kName] = "Changed";
  EXPECT_EQ(s.f().SaveEdited(), rm::kAccessDenied);
  EXPECT_EQ(s.ui_.Shown(),
            "[Read Only - Changes not saved--][Read Only - Changes not saved--Press <anykey> to "
            "continue ]");
  EXPECT_EQ(s.ui_.waits_, 1);
  s.rm_.EndReadSnapshot();
  ASSERT_EQ(s.f().First(), rm::kOk);
  EXPECT_EQ(Name(s.f()), "Kept");
}

TEST_P(ClientFileTest, BadPositioningTurnsIntoGetFirstOnTheNameKey) {
  Station s(path_, *clock_, options());
  ASSERT_EQ(s.f().Open(), rm::kOk);
  Add(s.f(), "B", "2");
  Add(s.f(), "A", "1");
  Station t(path_, *clock_, options());
  ASSERT_EQ(t.f().Open(), rm::kOk);
  t.f().set_key_number(3);
  EXPECT_EQ(t.f().Next(), rm::kOk) << "Get Next without a current record";
  EXPECT_EQ(Name(t.f()), "A");
  EXPECT_EQ(t.f().key_number(), 0);
}

TEST_P(ClientFileTest, OtherStatusesShowFileErrorAndTildeEnds) {
  Station s(path_, *clock_, options());
  ASSERT_EQ(s.f().Open(), rm::kOk);
  Add(s.f(), "A");
  ASSERT_EQ(s.f().First(), rm::kOk);
  s.f().record().replace(0, 4, std::string("\x55\x55\x00\x00", 4));
  s.ui_.keys_.push_back(Key::Char('x'));
  EXPECT_EQ(s.f().CallClientFile(kClientSlot, rm::kGetDirect, 0, "", 28), rm::kBadRecordAddress);
  EXPECT_EQ(s.ui_.shown_.front(), "File Error ( 28  23  43  0  1 ) ");
  s.ui_.keys_.push_back(Key::Char('~'));
  EXPECT_THROW(s.f().CallClientFile(kClientSlot, rm::kGetDirect, 0, "", 28), ProgramEnd);
}

TEST_P(ClientFileTest, ChangeLogHookOnlyForNumberedClients) {
  Station s(path_, *clock_, options());
  CountingLog log;
  s.f().SetLog(&log);
  ASSERT_EQ(s.f().Open(), rm::kOk);
  Add(s.f(), "Blank94");
  s.f().NewClient();
  s.f().edit()[field::kName] = "Seven";
  s.f().edit()[field::kChangeNumber] = "7";
  ASSERT_EQ(s.f().SaveNew(), rm::kOk);
  ASSERT_EQ(s.f().First(), rm::kOk);  // Blank94
  s.f().LoadEditCopy();
  s.f().edit()[2] = "555-1234";
  ASSERT_EQ(s.f().SaveEdited(), rm::kOk);
  ASSERT_EQ(s.f().Next(), rm::kOk);  // Seven
  ASSERT_EQ(s.f().DeleteShown(), rm::kOk);
  EXPECT_EQ(log.changes_, (std::vector<int>{rm::kInsert, rm::kDelete}));
  EXPECT_EQ(log.calls_.front(), "1:0:0");
}

// Two stations edit the same client. The second save meets the first
// station's change: only the fields it changed are taken from it, and
// both stations' history lines are kept.
TEST_P(ClientFileTest, ConflictMergesChangedFieldsAndBothHistories) {
  Station a(path_, *clock_, options()), b(path_, *clock_, options());
  ASSERT_EQ(a.f().Open(), rm::kOk);
  ASSERT_EQ(b.f().Open(), rm::kOk);
  a.f().NewClient();
  a.f().edit()[field::kName] = "Shared";
  a.f().edit()[2] = "111";
  a.f().edit()[4] = "Contact";
  a.f().edit()[55] = "12/20/26  09:00   003 ABC first";
  SetHistoryCount(a.f().record(), 1);
  ASSERT_EQ(a.f().SaveNew(), rm::kOk);
  a.rm_.EndReadSnapshot();

  for (Station* s : {&a, &b}) {
    ASSERT_EQ(s->f().First(), rm::kOk);
    s->f().LoadEditCopy();
    s->rm_.EndReadSnapshot();
  }
  // Station b: new phone 1 and a call.
  b.f().edit()[2] = "222";
  b.f().edit()[56] = "12/22/26  10:00   005 XYZ call by b";
  SetHistoryCount(b.f().record(), 2);
  ASSERT_EQ(b.f().SaveEdited(), rm::kOk);
  // Station a, still on its old copy: new contact, recall date and a call.
  a.f().edit()[4] = "New contact";
  a.f().edit()[field::kRecallDate] = "01/15/27";
  a.f().edit()[56] = "12/22/26  10:01   004 ABC call by a";
  SetHistoryCount(a.f().record(), 2);
  ASSERT_EQ(a.f().SaveEdited(), rm::kOk);

  Station c(path_, *clock_, options());
  ASSERT_EQ(c.f().Open(), rm::kOk);
  ASSERT_EQ(c.f().First(), rm::kOk);
  const std::string& r = c.f().record();
  EXPECT_EQ(TrimRight(GetField(r, 2)), "222") << "b's change survives";
  EXPECT_EQ(TrimRight(GetField(r, 4)), "New contact") << "a's change goes in";
  EXPECT_EQ(TrimRight(GetField(r, field::kRecallDate)), "27/01/15");
  EXPECT_EQ(HistoryCount(r), "3 ");
  EXPECT_EQ(TrimRight(GetField(r, 55)), "12/20/26  09:00   003 ABC first");
  EXPECT_EQ(TrimRight(GetField(r, 56)), "12/22/26  10:00   005 XYZ call by b");
  EXPECT_EQ(TrimRight(GetField(r, 57)), "12/22/26  10:01   004 ABC call by a");
}

TEST_P(ClientFileTest, PrepareForWriteBlanksLetterFlagAndTrailer) {
  ClientFileSettings settings;
  settings.store_letters = "Y";
  Station s(path_, *clock_, options(), settings);
  ASSERT_EQ(s.f().Open(), rm::kOk);
  s.f().NewClient();
  s.f().edit()[field::kName] = std::string(40, 'x');
  s.f().edit()[field::kLetterFlag] = "N";
  s.f().record().replace(kTrailerOffset, 3, "zzz");
  s.f().PrepareForWrite();
  EXPECT_EQ(GetField(s.f().record(), field::kLetterFlag), " ");
  EXPECT_EQ(s.f().kept_letter_flag(), "L");
  EXPECT_EQ(s.f().record().substr(kTrailerOffset, kTrailerWidth), std::string(75, ' '));
  EXPECT_EQ(GetField(s.f().record(), field::kName), std::string(30, 'x'));
}

TEST(ClientRecordTest, LayoutMatchesTheFileDefinition) {
  // Every key segment covers exactly the bytes of its field.
  const FileSpec spec = ClientFileSpec();
  const int key_fields[][3] = {{1}, {95}, {25}, {14}, {13}, {42, 44, 43}, {17}, {19}};
  for (int k = 0; k < kKeyCount; ++k) {
    for (size_t s = 0; s < spec.keys[k].segments.size(); ++s) {
      const FieldDef& f = Field(key_fields[k][s]);
      EXPECT_EQ(spec.keys[k].segments[s].position, f.offset + 1) << "key " << k;
      EXPECT_EQ(spec.keys[k].segments[s].length, f.width) << "key " << k;
    }
  }
  EXPECT_EQ(spec.ToCreateBuffer().size(), 88u * 2 + 1 + 8 + 256);
  // Stored fields do not overlap and stay inside the record.
  std::string used(kClientRecordLength, '.');
  for (int n = 1; n <= kFieldCount; ++n) {
    const FieldDef& f = Field(n);
    if (!f.Stored()) continue;
    for (int i = f.offset; i < f.offset + f.width; ++i) {
      ASSERT_LT(i, kClientRecordLength) << n;
      EXPECT_EQ(used[i], '.') << "field " << n << " overlaps at " << i;
      used[i] = 'x';
    }
  }
  EXPECT_EQ(used.substr(kHistoryCountOffset, 2), "..");
  EXPECT_EQ(used.substr(kTrailerOffset), std::string(75, '.'));
  EXPECT_EQ(KeyNumberOfLetter('D'), 5);
  EXPECT_EQ(KeyNumberOfLetter('X'), -1);
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// Fails the next call of operation `op` with `status`, once.
class FailingRecordManager : public RecordManager {
 public:
  using RecordManager::RecordManager;
  int Call(int op, PositionBlock& block, std::string& data, uint16_t& length, std::string& key,
           int key_number) override {
    if (op == fail_op_ && fail_status_ != 0) {
      const int s = fail_status_;
      fail_status_ = 0;
      return s;
    }
    return RecordManager::Call(op, block, data, length, key, key_number);
  }
  int fail_op_ = -1;
  int fail_status_ = 0;
};

TEST_P(ClientFileTest, EveryFailingStatusGetsItsMessage) {
  const struct {
    int status;
    const char* shown;  // the message line when the key wait came (or last)
    int tones;
    int waits;
    bool ends;
  } cases[] = {
      {rm::kAccessDenied, "Read Only - Changes not saved--Press <anykey> to continue ", 0, 1,
       false},
      {rm::kEndOfFile, "File Boundary ", 1, 0, false},
      {rm::kDiskFull, "Disk Full...Press <anykey> to continue ", 0, 1, false},
      {15, "Disk Full...Press <anykey> to continue ", 0, 1, false},
      // On a server its failure is named as the server's.
      {rm::kIoError,
       OnSqlite() ? "Hardware Problem Press <anykey> to continue "
                  : "Database Server Problem Press <anykey> to continue ",
       1, 1, false},
      {rm::kNotLoaded, "Record Manager is Missing..Press <anykey> to continue ", 0, 1, true},
      {rm::kNotOpen, "", 0, 0, false},
      {rm::kKeyNotFound, "", 0, 0, false},
      {rm::kFileInUse, "File Error ( 14  6  85  0  1 ) Press <anykey> to continue ", 0, 1, false},
  };
  for (const auto& c : cases) {
    FailingRecordManager rm(options());
    RecordingUi ui;
    ClientFileSettings settings;
    settings.path = path_;
    ClientFile f(rm, ui, *clock_, settings);
    ASSERT_EQ(f.Open(), rm::kOk);
    Add(f, "A", "1");
    ASSERT_EQ(f.First(), rm::kOk);
    ui.shown_.clear();
    rm.fail_op_ = rm::kGetNext;
    rm.fail_status_ = c.status;
    bool ended = false;
    try {
      EXPECT_EQ(f.Next(), c.status);
    } catch (const ProgramEnd&) {
      ended = true;
    }
    EXPECT_EQ(ui.shown_.empty() ? "" : ui.shown_.back(), c.shown) << c.status;
    EXPECT_EQ(ui.tones_, c.tones) << c.status;
    EXPECT_EQ(ui.waits_, c.waits) << c.status;
    EXPECT_EQ(ended, c.ends) << c.status;
    EXPECT_EQ(Name(f), "A") << "the shown client stays, status " << c.status;
  }
}

TEST_P(ClientFileTest, DuplicateOnUpdateStoresUnderAMarkedKey) {
  Station s(path_, *clock_, options());
  ASSERT_EQ(s.f().Open(), rm::kOk);
  Add(s.f(), "A", "100");
  Add(s.f(), "B", "200");
  ASSERT_EQ(s.f().ReadByAccount("200"), rm::kOk);
  s.f().LoadEditCopy();
  s.f().edit()[field::kAccountNumber] = "100";  // typed over another client's number
  ASSERT_EQ(s.f().SaveEdited(), rm::kOk);
  EXPECT_EQ(TrimRight(GetField(s.f().record(), field::kAccountKey)), "@261222100500");
  EXPECT_EQ(TrimRight(GetField(s.f().record(), field::kAccountNumber)), "100");
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

TEST_P(ClientFileTest, DeleteOfAClientChangedElsewhereDeletesNothing) {
  Station a(path_, *clock_, options()), b(path_, *clock_, options());
  ASSERT_EQ(a.f().Open(), rm::kOk);
  ASSERT_EQ(b.f().Open(), rm::kOk);
  Add(a.f(), "Kept", "K1");
  a.rm_.EndReadSnapshot();
  ASSERT_EQ(a.f().First(), rm::kOk);
  ASSERT_EQ(b.f().First(), rm::kOk);
  b.f().LoadEditCopy();
  b.f().edit()[2] = "555-0001";
  ASSERT_EQ(b.f().SaveEdited(), rm::kOk);
  a.rm_.EndReadSnapshot();
  EXPECT_EQ(a.f().DeleteShown(), rm::kConflict);
  EXPECT_EQ(TrimRight(GetField(a.f().record(), 2)), "555-0001") << "the other version is shown";
  EXPECT_EQ(a.f().CountClients(), rm::kOk);
  EXPECT_EQ(a.f().client_count(), 1);
}

// Station b edits a client while other stations save it: the first one
// before b's Update, each further one between b's re-read after a refused
// Update and b's retry, so b's retries meet conflict after conflict. Every
// station's change must be in the file afterwards, b's history line once.
// With many stations waiting b holds the file for its last retry, and gets
// through.
TEST_P(ClientFileTest, NestedConflictsKeepEveryStationsChange) {
  const std::vector<int> their_fields = {4, 21, 86, 8, 23, 70};
  for (size_t others = 0; others <= their_fields.size(); ++others) {
    SCOPED_TRACE("stations saving meanwhile: " + std::to_string(others));
    TempDir dir;
    const std::string path = dir.Path("CLIENTS.BTR");
    {
      RecordManager rm(options());
      ASSERT_EQ(CreateRecordFile(rm, path, ClientFileSpec()).code(), rm::kOk);
    }
    // The client as everybody first reads it: every stored field set.
    std::map<int, std::string> expected;
    {
      Station setup(path, *clock_, options());
      ASSERT_EQ(setup.f().Open(), rm::kOk);
      setup.f().NewClient();
      for (int n = 1; n <= kFieldCount; ++n) {
        if (!Field(n).Stored() || (n >= kFirstHistoryField && n <= kLastHistoryField)) continue;
        if (n == field::kLetterFlag || n == field::kRecallDate) continue;
        setup.f().edit()[n] = std::string(1, static_cast<char>('A' + n % 26)) + std::to_string(n);
      }
      setup.f().edit()[field::kRecallDate] = "12/30/26";
      setup.f().edit()[field::kAccountNumber] = "ACC-1";
      setup.f().edit()[kFirstHistoryField] = "12/20/26  09:00   003 ABC first";
      SetHistoryCount(setup.f().record(), 1);
      ASSERT_EQ(setup.f().SaveNew(), rm::kOk);
      for (int n = 1; n <= kFieldCount; ++n) {
        if (Field(n).Stored()) expected[n] = TrimRight(GetField(setup.f().record(), n));
      }
    }
    std::vector<std::string> history = {"12/20/26  09:00   003 ABC first"};

    Station b(path, *clock_, options());
    ASSERT_EQ(b.f().Open(), rm::kOk);
    ASSERT_EQ(b.f().First(), rm::kOk);
    b.f().LoadEditCopy();

    auto save_by_other = [&](size_t i) {
      Station other(path, *clock_, options());
      ASSERT_EQ(other.f().Open(), rm::kOk);
      ASSERT_EQ(other.f().First(), rm::kOk);
      other.f().LoadEditCopy();
      const std::string value = "other " + std::to_string(i);
      const std::string line =
          "12/22/26  10:0" + std::to_string(i) + "   001 OT" + std::to_string(i) + " call by other";
      other.f().edit()[their_fields[i]] = value;
      AddHistoryLine(other.f(), line);
      ASSERT_EQ(other.f().SaveEdited(), rm::kOk);
      expected[their_fields[i]] = value;
      history.push_back(line);
    };
    if (others > 0) save_by_other(0);
    for (size_t i = 1; i < others; ++i) b.rm_.after_reread.push_back([&, i] { save_by_other(i); });

    b.f().edit()[2] = "555-0102";
    b.f().edit()[field::kRecallDate] = "01/15/27";
    AddHistoryLine(b.f(), "12/22/26  10:30   005 XYZ call by b");
    ASSERT_EQ(b.f().SaveEdited(), rm::kOk);
    if (others <= 3) {
      EXPECT_TRUE(b.rm_.after_reread.empty()) << "every other station saved";
    }
    expected[2] = "555-0102";
    expected[field::kRecallDate] = "27/01/15";
    history.push_back("12/22/26  10:30   005 XYZ call by b");
    for (int i = 0; i < kHistoryLines; ++i) {
      expected[kFirstHistoryField + i] = i < static_cast<int>(history.size()) ? history[i] : "";
    }

    Station reader(path, *clock_, options());
    ASSERT_EQ(reader.f().Open(), rm::kOk);
    ASSERT_EQ(reader.f().First(), rm::kOk);
    const std::string& r = reader.f().record();
    for (const auto& [n, value] : expected) {
      EXPECT_EQ(TrimRight(GetField(r, n)), value) << "field " << n;
    }
    EXPECT_EQ(HistoryCountValue(r), static_cast<int>(history.size()));
    EXPECT_EQ(b.ui_.Shown(), "") << "no message for a merged save";
  }
}

// Three processes save their own field of one client with increasing
// values. No process may ever read a value of another that is older than
// one it has read before, and at the end every field holds its last value.
// Every station also records a call with each save: no history line may
// ever appear twice.
TEST_P(ClientFileTest, ThreeStationsSavingOneClientNeverLoseAValue) {
  constexpr int kStations = 3;
  constexpr int kSaves = 300;
  constexpr int kFields[kStations] = {2, 6, 10};
  {
    Station setup(path_, *clock_, options());
    ASSERT_EQ(setup.f().Open(), rm::kOk);
    setup.f().NewClient();
    setup.f().edit()[field::kName] = "Shared";
    for (int f : kFields) setup.f().edit()[f] = "0";
    ASSERT_EQ(setup.f().SaveNew(), rm::kOk);
  }
  auto run = [&](int me) -> std::string {
    Station s(path_, *clock_, options());
    if (s.f().Open() != rm::kOk) return "open failed";
    int seen[kStations] = {0, 0, 0};
    auto check = [&](const std::string& when) -> std::string {
      const std::string& r = s.f().record();
      for (int p = 0; p < kStations; ++p) {
        const int v = std::stoi(TrimRight(GetField(r, kFields[p])));
        if (v < seen[p]) {
          return when + ": station " + std::to_string(p) + "'s value went back from " +
                 std::to_string(seen[p]) + " to " + std::to_string(v);
        }
        seen[p] = v;
      }
      std::vector<std::string> lines;
      for (int n = kFirstHistoryField; n <= kLastHistoryField; ++n) {
        const std::string line = TrimRight(GetField(r, n));
        if (line.empty()) continue;
        if (std::find(lines.begin(), lines.end(), line) != lines.end()) {
          return when + ": history line twice: " + line;
        }
        lines.push_back(line);
      }
      return "";
    };
    for (int i = 1; i <= kSaves; ++i) {
      const std::string when = "save " + std::to_string(i);
      s.rm_.EndReadSnapshot();
      if (s.f().First() != rm::kOk) return when + ": read failed";
      if (std::string e = check(when + ", before"); !e.empty()) return e;
      s.f().LoadEditCopy();
      s.f().edit()[kFields[me]] = std::to_string(i);
      AddHistoryLine(s.f(), "station " + std::to_string(me) + " call " + std::to_string(i));
      ::usleep(200);  // the time a user edits: the others save meanwhile
      if (const int st = s.f().SaveEdited(); st != rm::kOk) {
        return when + ": status " + std::to_string(st) + " " + s.ui_.Shown();
      }
      if (std::string e = check(when + ", after"); !e.empty()) return e;
      if (seen[me] != i) return when + ": own value reads " + std::to_string(seen[me]);
    }
    return "";
  };
  // The stations start together once all are there: the parent closes
  // the gate's write end, and each child's read returns.
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  std::vector<pid_t> children;
  for (int me = 0; me < kStations; ++me) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(gate[1]);
      char c;
      while (::read(gate[0], &c, 1) < 0 && errno == EINTR) {
      }
      const std::string error = run(me);
      if (!error.empty()) {
        std::ofstream(dir_.Path("station" + std::to_string(me) + ".txt")) << error;
      }
      ::_exit(error.empty() ? 0 : 1);
    }
    children.push_back(pid);
  }
  ::close(gate[0]);
  ::close(gate[1]);
  for (int me = 0; me < kStations; ++me) {
    int status = 0;
    ASSERT_EQ(::waitpid(children[static_cast<size_t>(me)], &status, 0),
              children[static_cast<size_t>(me)]);
    const auto error = ReadTextLines(dir_.Path("station" + std::to_string(me) + ".txt"));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "station " << me << ": " << (error && !error->empty() ? (*error)[0] : "crashed");
  }
  Station reader(path_, *clock_, options());
  ASSERT_EQ(reader.f().Open(), rm::kOk);
  ASSERT_EQ(reader.f().First(), rm::kOk);
  for (int f : kFields) {
    EXPECT_EQ(TrimRight(GetField(reader.f().record(), f)), std::to_string(kSaves)) << "field " << f;
  }
}

// Two stations, each a process of its own in a data directory of its own,
// record calls on the same 50 clients through one client file: 500 calls
// each, walking the clients in the same order. At the start of every round
// over the clients the two wait for each other and then both take a long
// call on the same client, so that they are sure to meet there and keep
// meeting on the next ones. A call sets the station's own field to the
// number of the call and adds a history line. While they work neither ever reads the
// other's value go back; afterwards every client holds both stations'
// last values, and its ten history lines are the newest calls of both:
// of each station's calls on that client the last ones, in their order,
// none lost and none twice.
TEST_P(ClientFileTest, TwoStationsRecordingCallsOnFiftyClientsLoseNothing) {
  constexpr int kStations = 2;
  constexpr int kClients = 50;
  constexpr int kCalls = 500;
  constexpr int kFields[kStations] = {2, 6};
  auto account = [](int c) { return "C" + std::to_string(100 + c); };
  auto line = [](int me, int c, int call) {
    return "12/22/26  10:00   001 S" + std::to_string(me) + "  client " + std::to_string(c) +
           " call " + std::to_string(call);
  };
  {
    Station setup(path_, *clock_, options());
    ASSERT_EQ(setup.f().Open(), rm::kOk);
    for (int c = 0; c < kClients; ++c) {
      setup.f().NewClient();
      setup.f().edit()[field::kName] = "Client " + std::to_string(c);
      setup.f().edit()[field::kAccountNumber] = account(c);
      for (int f : kFields) setup.f().edit()[f] = "0";
      ASSERT_EQ(setup.f().SaveNew(), rm::kOk);
    }
  }
  TempDir data_dirs[kStations];
  // Station `me`: "" when all went well, else what went wrong; the count
  // of Updates that met the other station's change in `conflicts`.
  // Both stations have the file open before the gate opens (each says so
  // on `ready`), so that they start their calls together however long an
  // Open takes.
  int gate[2], ready[2];
  ASSERT_EQ(::pipe(gate), 0);
  ASSERT_EQ(::pipe(ready), 0);
  // arrived[me]: station `me` tells the other it is at a round's start.
  int arrived[kStations][2];
  for (auto& p : arrived) ASSERT_EQ(::pipe(p), 0);
  auto run = [&](int me, int* conflicts) -> std::string {
    ::close(gate[1]);
    ::close(ready[0]);
    const bool in_dir = ::chdir(data_dirs[me].path().c_str()) == 0;
    Station s(path_, *clock_, options());
    const int opened = in_dir ? s.f().Open() : rm::kFileNotFound;
    char ch = 'r';
    if (::write(ready[1], &ch, 1) != 1) return "cannot say it is ready";
    while (::read(gate[0], &ch, 1) < 0 && errno == EINTR) {
    }
    if (!in_dir) return "no data directory";
    if (opened != rm::kOk) return "open failed";
    const int other = 1 - me;
    std::vector<int> seen(kClients, 0);
    for (int call = 1; call <= kCalls; ++call) {
      const int c = (call - 1) % kClients;
      const std::string when = "call " + std::to_string(call) + " on client " + std::to_string(c);
      // The two meet at a round's start; a station whose partner has
      // ended (its end of the pipe closed) goes on alone.
      const bool meeting = c == 0;
      if (meeting) {
        ch = 'x';
        if (::write(arrived[me][1], &ch, 1) == 1) {
          while (::read(arrived[other][0], &ch, 1) < 0 && errno == EINTR) {
          }
        }
      }
      s.rm_.EndReadSnapshot();
      if (s.f().ReadByAccount(account(c)) != rm::kOk) return when + ": read failed";
      auto check_other = [&](const std::string& at) -> std::string {
        const int v = std::stoi(TrimRight(GetField(s.f().record(), kFields[other])));
        if (v < seen[c]) {
          return when + ", " + at + ": the other station's value went back from " +
                 std::to_string(seen[c]) + " to " + std::to_string(v);
        }
        seen[c] = v;
        return "";
      };
      if (std::string e = check_other("before"); !e.empty()) return e;
      s.f().LoadEditCopy();
      s.f().edit()[kFields[me]] = std::to_string(call);
      AddHistoryLine(s.f(), line(me, c, call));
      ::usleep(meeting ? 20000 : 100);  // the call itself: the other station saves meanwhile
      if (const int st = s.f().SaveEdited(); st != rm::kOk) {
        return when + ": status " + std::to_string(st) + " " + s.ui_.Shown();
      }
      if (std::string e = check_other("after"); !e.empty()) return e;
      if (TrimRight(GetField(s.f().record(), kFields[me])) != std::to_string(call)) {
        return when + ": its own value is not in the stored client";
      }
    }
    *conflicts = s.rm_.conflicts;
    return "";
  };
  std::vector<pid_t> children;
  for (int me = 0; me < kStations; ++me) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(arrived[me][0]);
      ::close(arrived[1 - me][1]);
      ::signal(SIGPIPE, SIG_IGN);
      int conflicts = 0;
      const std::string error = run(me, &conflicts);
      std::ofstream(dir_.Path("station" + std::to_string(me) + ".txt"))
          << (error.empty() ? std::to_string(conflicts) : "error: " + error);
      ::_exit(error.empty() ? 0 : 1);
    }
    children.push_back(pid);
  }
  ::close(ready[1]);
  for (size_t n = 0; n < children.size(); ++n) {
    char ch;
    ssize_t got;
    while ((got = ::read(ready[0], &ch, 1)) < 0 && errno == EINTR) {
    }
    if (got != 1) break;
  }
  ::close(gate[0]);
  ::close(gate[1]);
  ::close(ready[0]);
  for (auto& p : arrived) {
    ::close(p[0]);
    ::close(p[1]);
  }
  int conflicts = 0;
  for (int me = 0; me < kStations; ++me) {
    int status = 0;
    ASSERT_EQ(::waitpid(children[static_cast<size_t>(me)], &status, 0),
              children[static_cast<size_t>(me)]);
    const auto said = ReadTextLines(dir_.Path("station" + std::to_string(me) + ".txt"));
    const std::string text = said && !said->empty() ? (*said)[0] : "crashed";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "station " << me << ": " << text;
    conflicts += std::stoi(text);
  }
  EXPECT_GT(conflicts, 0) << "the stations never met on a client";
  Station reader(path_, *clock_, options());
  ASSERT_EQ(reader.f().Open(), rm::kOk);
  for (int c = 0; c < kClients; ++c) {
    SCOPED_TRACE("client " + std::to_string(c));
    ASSERT_EQ(reader.f().ReadByAccount(account(c)), rm::kOk);
    const std::string& r = reader.f().record();
    // Each station's calls on this client, oldest first.
    std::vector<std::string> calls[kStations];
    for (int me = 0; me < kStations; ++me) {
      for (int call = 1; call <= kCalls; ++call) {
        if ((call - 1) % kClients == c) calls[me].push_back(line(me, c, call));
      }
      EXPECT_EQ(TrimRight(GetField(r, kFields[me])),
                std::to_string(kCalls - (kCalls - 1 - c) % kClients))
          << "station " << me << "'s last value";
    }
    std::vector<std::string> kept[kStations];
    std::set<std::string> distinct;
    for (int n = kFirstHistoryField; n <= kLastHistoryField; ++n) {
      const std::string l = TrimRight(GetField(r, n));
      if (l.empty()) continue;
      EXPECT_TRUE(distinct.insert(l).second) << "twice: " << l;
      kept[l.find(" S1 ") != std::string::npos ? 1 : 0].push_back(l);
    }
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kHistoryLines));
    EXPECT_EQ(HistoryCountValue(r), kHistoryLines);
    for (int me = 0; me < kStations; ++me) {
      ASSERT_LE(kept[me].size(), calls[me].size());
      const std::vector<std::string> newest(
          calls[me].end() - static_cast<std::ptrdiff_t>(kept[me].size()), calls[me].end());
      EXPECT_EQ(kept[me], newest) << "station " << me << "'s newest calls, in order";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, ClientFileTest, ::testing::Values(kSqlite, kPostgres), StoreName);

}  // namespace
}  // namespace orv
